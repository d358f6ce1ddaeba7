// Object class ids and names. Every kind of game object has a 16-bit class id
// and a lower-case class name; map files store ids in a grouped form so that
// each group can grow without renumbering the others.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

constexpr int kClassSlots = 513;     // ids 0-512
constexpr int kClassNameSize = 32;   // a name of at most 31 characters and its NUL
constexpr int kBuiltInClasses = 144; // ids 0-143
constexpr int kClassGroups = 6;

// The table as it lies in memory and in saved games: the name slots, followed
// directly by the base ids of groups 1-6.
struct TClassTable {
    char names[kClassSlots][kClassNameSize];
    WORD groupBase[kClassGroups];
};
static_assert(sizeof(TClassTable) == kClassSlots * kClassNameSize + 2 * kClassGroups);

// Case-insensitive search from id 1 up to the first empty slot; 0 for a null or
// unknown name (so `none` is never found by name).
QUOR_API WORD GetClass(const char* name);
// The name in the slot of an id; an id beyond the table answers `none`.
QUOR_API const char* GetClass(WORD id);
// Puts the name into the first empty slot from id 1 on and returns its id. It
// does not look for the same name. 0 when the table is full or the name does
// not fit a slot.
QUOR_API WORD AddClass(const char* name);
// Group in the high 16 bits, distance from the group's base in the low 16 bits.
QUOR_API DWORD EncodeClass(WORD id);
// 0 for a value below 65536 (no class) or an unknown group.
QUOR_API WORD DecodeClass(DWORD value);

// The table itself, for saving and restoring it with a game.
TClassTable& GetClassTable();
// Back to the built-in names only.
void ResetClassNames();
