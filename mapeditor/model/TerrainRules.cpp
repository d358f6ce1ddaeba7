/*
 * Passes terrain questions on to global library functions and holds no data, so one shared
 * instance can serve every grid.
 */
#include "mapeditor/model/TerrainRules.h"

#include "gamedata/defs/TerrainSets.h"
#include "gamedata/defs/TerrainTiles.h"

#include <algorithm>

bool CTerrainRules::IsTerrainPresent(int a, int b) const {
    // The set keeps one sheet per pair of terrains; cliffs (8, 9) follow the terrain.
    if (a < 0 || b < 0)
        return false;
    // Pairs are kept lower number first: (5, 2) is asked as (2, 5), but (5, 8) stays, since 8
    // means cliffs.
    if (b < 8 && a > b)
        std::swap(a, b);
    return QuorIsTerrainPresent(a, b) != 0;
}

bool CTerrainRules::IsWaterTerrain(int terrain) const {
    // The leading :: picks the global function; without it the method would call itself without
    // end.
    return ::IsWaterTerrain(terrain) != 0;
}

int CTerrainRules::WaterTerrainCount() const {
    return QuorGetWaterTerrainCnt();
}

int CTerrainRules::TerrainCount() const {
    return QuorGetTerrainCnt();
}

const CTerrainRules& CTerrainRules::Library() {
    static const CTerrainRules rules;
    return rules;
}
