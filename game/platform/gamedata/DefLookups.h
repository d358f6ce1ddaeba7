// Small operations of the game on the definition tables that the library
// loads (draw, icon, hero name and bonus tables), and the game's form of the
// animation record filler. None of them loads a file.
#pragma once

#include "compat/WinTypes.h"
#include "gamedata/defs/SmallTables.h"
#include "gamedata/mapfile/ObjCreateData.h"

#include <cstdint>

class CWUnit;
struct tagIconDef;

// For every draw definition: frees the footprint mask, footprint grid and
// point list that its first use loaded, and clears its loaded mark, so that
// the next use loads them again. The definitions stay.
void ReleaseDrawDefImages();

// The icon of an attack kind: 0 the hand, 1 to 5 the bow; null otherwise or
// when the icon table has no such icon.
tagIconDef* FindAttackIconDef(std::int16_t kind);

// The icon of a resource: 0 gold, 1 stone, 3 wood, 2 food; null for any other
// index. For food with a unit: milk when the unit's food source is the first
// or second of its definition's, meat when it is the third, else food.
tagIconDef* FindResourceIconDef(std::int16_t resource, const CWUnit* unit);

// Every hero name may be handed out again.
void ResetHeroNames();

// Columns of the bonus table: one per target class id.
constexpr int kBonusColumns = kBonusTargets;
// The cell at row x kBonusColumns + column of the bonus table (row: the
// attacker's class id, column: the target's); null when no table is loaded or
// the cell lies outside it.
TBonusCell* GetBonusCell(std::int16_t row, std::int16_t column);

namespace game {

// The library's animation record (class 82, 116 bytes, tile = pixel / 32
// rounded toward zero), with the tile x and y then each clamped to 0 .. map
// side - 1 of the current game map.
void CreateObjData(tagAnimCreateData& rec, std::int16_t pixelX, std::int16_t pixelY, const char* name,
                   std::int16_t a, DWORD b, WORD c, WORD number, DWORD d, BYTE e, BYTE f, BYTE g, BYTE h);

} // namespace game
