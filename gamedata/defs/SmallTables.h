// The small tables of the game data: resource amounts (DATA\Res.ini), taunt
// definitions and the class-against-class bonus table (DATA\bonus.ini).
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

#include <cstdint>

// Resource amounts, in the order the record keeps them.
struct TResourceData {
    std::int32_t low[4]; // gold, stone, food, wood
    std::int32_t medium[4];
    std::int32_t high[4];
    std::int32_t goldenRocks;
    std::int32_t unused; // not read
    std::int32_t rocks;
    std::int32_t fishPatch;
    std::int32_t resItemAmount;
    std::int32_t treasury[4]; // gold, stone, food, wood
    std::int32_t weaponAttack;
    std::int32_t armourDefence;
    std::int32_t potionAttack;
    std::int32_t potionDefence;
    std::int32_t potionHealth;
    std::int32_t potionExp;
    std::int32_t potionManna;
};

// Reads DATA\Res.ini into `data`; keys that are missing leave their values,
// and so does a missing file, without an error.
QUOR_API void LoadResourceData(TResourceData* data);

// ---- Taunts ----
constexpr int kMaxTauntDefs = 256;
struct tagTauntDef {
    char name[32];
};
// The library's taunt loader: it has nothing to load and returns 0.
int LoadTauntDefs();
QUOR_API tagTauntDef* FindTauntDef(const char* name);
QUOR_API void FreeTauntDefs();
QUOR_API int GetTauntDefCount();

// ---- Bonus table ----
constexpr int kBonusTargets = 73; // target class ids 0-72
constexpr int kBonusValueSlots = 14;
constexpr int kBonusMarkSlots = 28;

// The values of one (attacker, target) pair, slot attacker race x 3 + target
// race. The cells lie in one array, kBonusTargets to a row of attacker ids;
// the percent marks are kept beside it in the same order.
struct TBonusCell {
    std::int16_t value[kBonusValueSlots];
};
static_assert(sizeof(TBonusCell) == 28);

// Reads DATA\bonus.ini into a cleared table (a missing file is reported as
// missing). Returns 0.
int LoadBonusTable();
void FreeBonusTable();
// The bonus of an attacker class of race `attackerRace` against a target
// class of race `targetRace` (races 1-3, 0 counts as 1); false (and 0) when
// the ids lie outside the table.
QUOR_API bool GetBonus(WORD attacker, WORD target, int attackerRace, int targetRace, std::int16_t& value,
                       BYTE& percent);
// The first cell of the table (row 0, column 0) and the number of rows; null
// and 0 while no table is loaded.
TBonusCell* GetBonusCells(int* rows);
