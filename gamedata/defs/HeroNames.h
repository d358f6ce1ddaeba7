// Hero names of DATA\heroes.ini, per race, each handed out once.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

#include <string>

constexpr int kMaxHeroNames = 100;

// Race masks: bit 1 << race; comm names suit every race.
constexpr WORD kHeroRaceEuro = 2;
constexpr WORD kHeroRaceArab = 4;
constexpr WORD kHeroRaceAsia = 8;
constexpr WORD kHeroRaceAny = 0xFFFF;

// Clears the list and reads the sections euro, asia, arab and comm, in this
// order (a missing file is reported as a missing data file). Returns 0.
QUOR_API int InitHeroNames();
// The first unused name for the race (0: any race), now marked used; "Hero"
// when none is left.
QUOR_API const char* GetHeroName(int race);
// Every entry of that name (ignoring case) becomes unused.
QUOR_API void FreeHeroName(const char* name);
QUOR_API void DoneHeroNames();

// One name of the list: the races it suits and whether it is handed out.
struct THeroName {
    std::string name;
    WORD raceMask;
    bool used;
};

int GetHeroNameCount();
// Record `index` of the list (0 .. count - 1), or null.
THeroName* GetHeroNameRecord(int index);
