// Cliffs of a random map: chains of 2 x 2 cliff pieces that run from left to
// right across plain land and step up or down where the base heights rise or
// fall. A cliff tile keeps its terrain kind in bits 7-9, has bit 10 set and
// names its piece of the cliff picture grid in bits 0-6 (column in 4-6, row
// in 0-3).
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>
#include <vector>

class CRnd;

constexpr WORD kCliffTileBit = 0x400;
constexpr int kBaseHeightSize = 512;

// A rectangle of the map that a player's shape covers (tiles).
struct TShapeBox {
    int x;
    int y;
    int width;
    int height;
};

// The target number of cliffs for K corners of the second kind of the terrain
// cut: the integer part of sqrt(K) / 16.
int CliffTarget(std::uint32_t cornersOfKindB);

// The cliff pass. `tiles` holds n x n tile codes, changed in place; `heights`
// is the unsampled 512 x 512 base height map. A cliff that would touch a
// tile outside the map, a shape box, water, a transition or another cliff is
// drawn again; after 501 failed attempts at one cliff the pass ends. Returns
// the number of cliffs made.
int MakeRandomCliffs(int n, std::vector<WORD>& tiles, const std::vector<BYTE>& heights, CRnd& rnd, int target,
                     int waterCount, const std::vector<TShapeBox>& boxes);
