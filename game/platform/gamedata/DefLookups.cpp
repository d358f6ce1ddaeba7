/*
 * Answers small questions on definition tables that are already in memory and resets some of their
 * state. The icon lookups turn a game code into an icon name and leave the search to FindIconDef,
 * while the bonus lookup checks its indexes before forming a pointer. The game's CreateObjData
 * runs the library's filler first and then pulls the resulting tile back onto the map.
 */
#include "game/platform/gamedata/DefLookups.h"

#include "game/platform/gamedata/ObjectCoreServices.h"
#include "game/platform/gamedata/UnitServices.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/HeroNames.h"
#include "gamedata/defs/IconDefs.h"

#include <cstdlib>

namespace {

// Takes the pointer by reference and nulls it, so releasing the same block twice does no harm.
template <typename T> void FreeBlock(T*& block) {
    std::free(block);
    block = nullptr;
}

std::int16_t ClampToMap(std::int16_t tile, std::int16_t side) {
    // On a map of side 128, tile 130 becomes 127 and tile -3 becomes 0; without a map side the
    // answer is 0.
    if (tile < 0 || side <= 0)
        return 0;
    return tile > side - 1 ? std::int16_t(side - 1) : tile;
}

} // namespace

void ReleaseDrawDefImages() {
    if (!g_pDrawDef)
        return;
    for (int i = 0; i < g_wDrawDefCount; ++i) {
        tagDrawDef* def = g_pDrawDef[i];
        if (!def)
            continue;
        def->footprintLoaded = 0;
        FreeBlock(def->pFootprintMask);
        FreeBlock(def->pFootprintGrid);
        FreeBlock(def->pPoints);
    }
}

tagIconDef* FindAttackIconDef(std::int16_t kind) {
    if (kind == 0)
        return FindIconDef("attackicon_hand");
    if (kind >= 1 && kind <= 5)
        return FindIconDef("attackicon_bow");
    return nullptr;
}

tagIconDef* FindResourceIconDef(std::int16_t resource, const CWUnit* unit) {
    switch (resource) {
    case 0:
        return FindIconDef("resgold");
    case 1:
        return FindIconDef("resstone");
    case 3:
        return FindIconDef("reswood");
    // Food leaves the switch, because its icon also depends on the unit.
    case 2:
        break;
    default:
        return nullptr;
    }
    std::int32_t source = 0;
    std::int32_t sources[3] = {};
    if (unit && GetGameDataUnitServices().GetFoodSources(unit, &source, sources)) {
        // Milk is tested first, so it wins if the third source equals one of the first two.
        // Without a unit, or when the service answers false, the general food icon is used.
        if (source == sources[0] || source == sources[1])
            return FindIconDef("resmilk");
        if (source == sources[2])
            return FindIconDef("resmeat");
    }
    return FindIconDef("resfood");
}

void ResetHeroNames() {
    for (int i = 0; i < GetHeroNameCount(); ++i)
        GetHeroNameRecord(i)->used = false;
}

TBonusCell* GetBonusCell(std::int16_t row, std::int16_t column) {
    int rows = 0;
    TBonusCell* cells = GetBonusCells(&rows);
    if (!cells || row < 0 || row >= rows || column < 0 || column >= kBonusColumns)
        return nullptr;
    // Cells lie row by row, so row 2, column 3 is cell 2 * kBonusColumns + 3.
    return cells + std::size_t(row) * kBonusColumns + std::size_t(column);
}

namespace game {

void CreateObjData(tagAnimCreateData& rec, std::int16_t pixelX, std::int16_t pixelY, const char* name,
                   std::int16_t a, DWORD b, WORD c, WORD number, DWORD d, BYTE e, BYTE f, BYTE g, BYTE h) {
    ::CreateObjData(rec, pixelX, pixelY, name, a, b, c, number, d, e, f, g, h);
    // The side is asked for on each call, so the clamp follows the map in play. Pixel x 4200 gives
    // tile 131, which a map of side 128 turns into 127.
    const std::int16_t side = GetGameDataObjectServices().GetMapSize();
    rec.x = ClampToMap(rec.x, side);
    rec.y = ClampToMap(rec.y, side);
}

} // namespace game
