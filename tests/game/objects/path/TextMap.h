// Small maps drawn as text for the path finder and land analysis tests. Each
// character is one cell:
//
//   .  land                     #  closed to every mover
//   ~  water                    =  water open to ground movers (a bridge deck)
//   %  shore (land and water)   ^  a cliff: land higher than the height limit
//   H  high land that ground movers may still enter
//   o  a unit stands here       p  a unit stands here that may be passed
//   G  gate or wall cell        B  a building stands here
//
// The map is made square (the longest row or the row count, whichever is
// larger, padded with land) and the height limit set to kTextMapHeightLimit.
#pragma once

#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint16_t kTextMapHeightLimit = 10;
constexpr std::uint32_t kTextLand = kPathClassLand << kCellClassShift;
constexpr std::uint32_t kTextWater = kPathClassWater << kCellClassShift;
constexpr std::uint32_t kTextHigh = 31u << kCellHeightShift;

inline std::uint32_t TextCellWord(char c) {
    switch (c) {
    case '#':
        return kTextLand | kCellClosed;
    case '~':
        return kTextWater;
    case '=':
        return kTextWater | kCellGroundOpen;
    case '%':
        return kPathClassMixed << kCellClassShift;
    case '^':
        return kTextLand | kTextHigh;
    case 'H':
        return kTextLand | kTextHigh | kCellHighEnterable;
    case 'o':
        return kTextLand | kCellGroundTaken;
    case 'p':
        return kTextLand | kCellGroundTaken | kCellGroundPassable;
    case 'G':
        return kTextLand | kCellGateBits;
    case 'B':
        return kTextLand | kCellGroundTaken | kCellBuildingBit;
    default:
        return kTextLand;
    }
}

// Makes the map from rows of text.
inline void MakeTextMap(const std::vector<std::string>& rows) {
    std::size_t side = rows.size();
    for (const std::string& row : rows)
        side = std::max(side, row.size());
    ASSERT_EQ(CreateGameMap(static_cast<std::int16_t>(side)), 0);
    SetMapHeightLimit(kTextMapHeightLimit);
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            const char c = y < rows.size() && x < rows[y].size() ? rows[y][x] : '.';
            GetMapCell(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))->word = TextCellWord(c);
        }
    }
}

// Sets one cell as a character of the text maps draws it.
inline void SetTextCell(std::int32_t x, std::int32_t y, char c) {
    GetMapCell(x, y)->word = TextCellWord(c);
}
