// Sound definitions of DATA\sounds.ini: a named sound with weighted variants,
// and the priorities of named sounds.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

constexpr int kMaxSoundDefs = 1000;
constexpr int kMaxSoundPriorities = 100;
constexpr int kSoundPathSize = 64;
// The weight range of a definition made for a sound no file names.
constexpr WORD kDefaultSoundRange = 1000;

// Variant k covers [sum of the earlier weights, that sum + its weight).
struct tagSoundVariant {
    WORD rangeStart;
    WORD rangeEnd;
    char path[kSoundPathSize]; // SOUND\ + file name
};
static_assert(sizeof(tagSoundVariant) == 68);

struct tagSoundDef {
    char name[32];
    WORD variantCount;
    tagSoundVariant* variants;
};

// Loads the table: 0, or 1 when no ini object results (a missing file is first
// reported as a missing data file).
QUOR_API int LoadSoundDefs();
QUOR_API void FreeSoundDefs();
// The definition of that name (case-insensitive). An unknown name gets a new
// definition with one variant of range 0-1000 and path SOUND\ + name (or the
// name itself when no such file exists). Null for a null or empty name, and
// when the table is full.
QUOR_API tagSoundDef* FindSoundDef(const char* name);
// The priority of a sound, 0 when not listed.
QUOR_API BYTE FindSoundPriority(const char* name);

int GetSoundDefCount();
