/*
 * Sorts tile codes into water, land and coast by comparing both of a tile's kinds with the loaded
 * set's water count, so the same code can change class when another set is loaded.
 */
#include "gamedata/defs/TerrainTiles.h"

#include "gamedata/defs/TerrainSets.h"

int IsWaterTerrain(int kind) {
    return kind < QuorGetWaterTerrainCnt() ? 1 : 0;
}

int IsLandTerrain(int kind) {
    return kind >= QuorGetWaterTerrainCnt() ? 1 : 0;
}

int IsWaterTile(WORD tile) {
    return IsWaterTerrain(TileKindA(tile)) || IsWaterTerrain(TileKindB(tile)) ? 1 : 0;
}

int IsSolidWaterTile(WORD tile) {
    return IsWaterTerrain(TileKindA(tile)) && IsWaterTerrain(TileKindB(tile)) ? 1 : 0;
}

int IsLandTile(WORD tile) {
    return IsSolidWaterTile(tile) ? 0 : 1;
}

int IsSolidLandTile(WORD tile) {
    return IsWaterTile(tile) ? 0 : 1;
}

int IsCoast(WORD tile) {
    return IsWaterTerrain(TileKindA(tile)) != IsWaterTerrain(TileKindB(tile)) ? 1 : 0;
}

int QuorGetPath(WORD tile) {
    if (tile & TILE_CLIFF)
        return 0;
    const int a = TileKindA(tile);
    const int b = TileKindB(tile);
    const bool waterA = IsWaterTerrain(a) != 0;
    const bool waterB = IsWaterTerrain(b) != 0;
    if (a == b)
        return waterA ? 2 : 1;
    // Which kind is A matters: with two water kinds, A 1 and B 3 give 3, but A 3 and B 1 give 1.
    if (!waterA)
        return 1;
    return waterB ? 2 : 3;
}
