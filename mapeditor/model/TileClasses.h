// Classes of a tile word by the terrain rules of a grid: solid land, solid
// water and the path class (0 cliff, 1 land, 2 water, 3 land and water).
#pragma once

#include "compat/WinTypes.h"
#include "mapeditor/model/TerrainRules.h"

class CTileClasses {
public:
    explicit CTileClasses(const CTerrainRules& rules) : m_rules(rules) {}

    bool IsSolidLand(WORD tile) const { return !Water(tile >> 7) && !Water(tile >> 4); }
    bool IsSolidWater(WORD tile) const { return Water(tile >> 7) && Water(tile >> 4); }
    int PathClass(WORD tile) const {
        if (tile & 0x400)
            return 0;
        const bool a = Water(tile >> 7), b = Water(tile >> 4);
        return a && b ? 2 : (!a && !b ? 1 : 3);
    }

private:
    bool Water(int bits) const { return m_rules.IsWaterTerrain(bits & 7); }
    const CTerrainRules& m_rules;
};
