/*
 * Cuts an n x n map into rectangles by player count and decides which slot gets which one.
 * MakePlayerAreas returns the rectangles in a fixed order, and HandOutPlayerAreas returns, for
 * each slot, an index into such a list. The two share no state, so a caller has to pass both the
 * same count for the indexes to match.
 */
#include "gamedata/randommap/PlayerAreas.h"

namespace {

// Takes both column bounds before both row bounds, while the struct holds the corner x0, y0 first.
TPlayerArea Area(int x0, int x1, int y0, int y1) {
    return TPlayerArea{x0, y0, x1, y1};
}

} // namespace

std::vector<TPlayerArea> MakePlayerAreas(int n, int players) {
    const int h = n / 2;
    const int q = n / 4;
    const int t3 = n / 3;
    const int s = n / 6;
    // Rounded down so that two halves of size h fill it exactly: for n = 65, h is 32 and the
    // second half runs from 32 to 63.
    const int even = n & ~1;
    std::vector<TPlayerArea> areas;
    switch (players) {
    case 1:
        areas = {Area(0, n - 1, 0, n - 1)};
        break;
    case 2:
        areas = {Area(0, n - 1, 0, h - 1), Area(0, n - 1, h, even - 1)};
        break;
    case 3:
        areas = {Area(0, h - 1, 0, h - 1), Area(h, even - 1, 0, h - 1), Area(q, h + q - 1, h, even - 1)};
        break;
    case 4:
        areas = {Area(0, h - 1, 0, h - 1), Area(h, even - 1, 0, h - 1), Area(h, even - 1, h, even - 1),
                 Area(0, h - 1, h, even - 1)};
        break;
    case 5:
        areas = {Area(0, t3 - 1, 0, h - 1), Area(t3, 2 * t3 - 1, 0, h - 1),
                 Area(2 * t3, 3 * t3 - 1, 0, h - 1), Area(h, h + t3 - 1, h, 2 * h - 1),
                 Area(s, s + t3 - 1, h, 2 * h - 1)};
        break;
    case 6:
        areas = {Area(0, t3 - 1, 0, h - 1),          Area(t3, 2 * t3 - 1, 0, h - 1),
                 Area(2 * t3, 3 * t3 - 1, 0, h - 1), Area(2 * t3, 3 * t3 - 1, h, 2 * h - 1),
                 Area(t3, 2 * t3 - 1, h, 2 * h - 1), Area(0, t3 - 1, h, h + t3 - 1)};
        break;
    case 7:
        areas = {Area(0, q - 1, 0, h - 1),
                 Area(q, 2 * q - 1, 0, h - 1),
                 Area(2 * q, 3 * q - 1, 0, h - 1),
                 Area(3 * q, 4 * q - 1, 0, h - 1),
                 Area(2 * t3, 3 * t3 - 1, h, 2 * h - 1),
                 Area(t3, 2 * t3 - 1, h, 2 * h - 1),
                 Area(0, t3 - 1, h, h + t3 - 1)};
        break;
    case 8:
        areas = {Area(0, q - 1, 0, h - 1),
                 Area(q, 2 * q - 1, 0, h - 1),
                 Area(2 * q, 3 * q - 1, 0, h - 1),
                 Area(3 * q, 4 * q - 1, 0, h - 1),
                 Area(3 * q, 4 * q - 1, h, 2 * h - 1),
                 Area(2 * q, 3 * q - 1, h, 2 * h - 1),
                 Area(q, 2 * q - 1, h, 2 * h - 1),
                 Area(0, q - 1, h, 2 * h - 1)};
        break;
    default:
        break;
    }
    return areas;
}

std::vector<int> HandOutPlayerAreas(const tagNewMapSettings& settings, int players) {
    // A negative count would become a huge vector length in the size_t cast below.
    if (players < 0)
        players = 0;
    if (players > kRandomMapPlayers)
        players = kRandomMapPlayers;
    std::vector<int> areaOfSlot(std::size_t(players), -1);
    for (int area = 0; area < players; ++area) {
        int best = -1;
        for (int slot = 0; slot < players; ++slot) {
            if (areaOfSlot[std::size_t(slot)] >= 0)
                continue;
            // Order values 3, 1, 2 serve slot 1, then slot 2, then slot 0, which gives the result
            // 2, 0, 1.
            if (best < 0 || settings.order[slot] < settings.order[best])
                best = slot;
        }
        // Earlier rounds served one slot each, so a free one is left and best is not -1.
        areaOfSlot[std::size_t(best)] = area;
    }
    return areaOfSlot;
}
