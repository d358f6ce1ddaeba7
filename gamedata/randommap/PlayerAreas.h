// Player areas of a random map: the map is cut into one rectangle per player
// by the player count, and the rectangles are handed to the players in the
// order of their order values.
#pragma once

#include "gamedata/randommap/MapSettings.h"

#include <vector>

// Columns x0 to x1 and rows y0 to y1, both ends included.
struct TPlayerArea {
    int x0;
    int y0;
    int x1;
    int y1;
};

// The areas for `players` (1-8) on an n x n map, in hand-out order; an empty
// list for another count.
std::vector<TPlayerArea> MakePlayerAreas(int n, int players);

// For each of the first `players` slots, the index of the area it gets: areas
// go out in order, each to the slot with the smallest order value among the
// slots not served yet (ties: the lowest slot).
std::vector<int> HandOutPlayerAreas(const tagNewMapSettings& settings, int players);
