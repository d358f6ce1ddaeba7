// Tile codes: the 16-bit value of one map cell. Bits 0-3 the corner pattern of
// a transition tile, bits 4-6 terrain kind B, bits 7-9 terrain kind A, bit 10
// a cliff (blocks paths), bits 11-15 the tree kind standing on it (0 none).
// Water kinds come first: a kind below the loaded set's water count is water.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

constexpr WORD TILE_CLIFF = 0x400;

constexpr int TileKindA(WORD tile) {
    return (tile >> 7) & 7;
}
constexpr int TileKindB(WORD tile) {
    return (tile >> 4) & 7;
}
constexpr int TileTree(WORD tile) {
    return tile >> 11;
}
constexpr WORD MakeTile(int kindA, int kindB, int pattern) {
    return static_cast<WORD>(((kindA & 7) << 7) | ((kindB & 7) << 4) | (pattern & 15));
}

QUOR_API int IsWaterTerrain(int kind);
QUOR_API int IsLandTerrain(int kind);
// A or B is water.
QUOR_API int IsWaterTile(WORD tile);
// A and B are both water.
QUOR_API int IsSolidWaterTile(WORD tile);
// Not both water.
QUOR_API int IsLandTile(WORD tile);
// Neither is water.
QUOR_API int IsSolidLandTile(WORD tile);
// Exactly one of A and B is water.
QUOR_API int IsCoast(WORD tile);
// Path class: 0 cliff; A = B: 2 water, 1 land; A land: 1; both water: 2;
// A water and B land: 3.
QUOR_API int QuorGetPath(WORD tile);
