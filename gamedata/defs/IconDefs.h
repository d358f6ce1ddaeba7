// Icon definitions of DATA\icons.ini: a named picture with an index.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

#include <cstdint>

class CImage;
struct TObjectDef;

constexpr int kMaxIconDefs = 500;
constexpr int kIconImagePathLimit = 199;

struct tagIconDef {
    char name[32];
    CImage* picture;
    std::int16_t index;
};

// Loads the table (a missing file is reported as a missing data file): each
// section is an icon whose picture comes from its `image` key. Returns 0.
QUOR_API int LoadIconDefs();
QUOR_API void FreeIconDefs();
// Case-insensitive; null when absent.
QUOR_API tagIconDef* FindIconDef(const char* name);
// The icon of a definition's race part; null for no definition.
QUOR_API tagIconDef* FindIconDef(const TObjectDef* def, int race);
// The icon of a class's definition in block 0; class 0 gives null.
QUOR_API tagIconDef* FindIconDef(WORD classId, int race);

int GetIconDefCount();
// A number that names an icon of the table in records that hold 32-bit
// fields (its position + 1); 0 for null or an icon outside the table.
DWORD GetIconDefId(const tagIconDef* icon);
// The icon of such a number; null for 0 or a number beyond the table.
tagIconDef* GetIconDefById(DWORD id);
