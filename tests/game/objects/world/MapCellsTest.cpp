// The cell services: the free-cell test, the randomised free-cell search
// (the same cell for the same seed), the free-rectangle search on growing
// rings, the ring walk and the eight-way direction.
#include "game/objects/core/GameRandom.h"
#include "game/objects/world/MapCells.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

class MapCellsTest : public CObjectWorldTest {
protected:
    void SetWord(int x, int y, std::uint32_t word) { GetMapCell(x, y)->word = word; }
    // Layer 1 everywhere: what units walk on.
    void MakeLand() {
        for (int i = 0; i < kTestMapSize * kTestMapSize; ++i)
            GetMapCells()[i].word = 1u << kCellLayerShift;
    }
    void Take(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                GetMapCell(x, y)->word |= kCellTaken;
    }
};

TEST_F(MapCellsTest, IsCellFreeReadsLayerHeightOccupiedAndBlockedBits) {
    SetMapHeightLimit(3);
    struct TCase {
        std::uint32_t word;
        std::int16_t layer;
        bool free;
    };
    const std::uint32_t land = 1u << kCellLayerShift;
    const TCase cases[] = {
        {0, 0, true},
        {land, 0, true}, // layer 0 takes any cell layer
        {land, 1, true},
        {land, 2, false},              // another layer
        {land | (3u << 11), 1, true},  // at the height limit
        {land | (4u << 11), 1, false}, // above it
        {land | (4u << 11) | kCellHeightWaived, 1, true},
        {land | kCellTaken, 1, false},
        {land | kCellObjectOn, 1, false},
        {kCellBlockedBits[0], 0, false},
        {land | kCellBlockedBits[0], 1, true}, // the other layer's bit
        {land | kCellBlockedBits[1], 1, false},
        {(2u << kCellLayerShift) | kCellBlockedBits[2], 2, false},
        {3u << kCellLayerShift, 3, true}, // no blocked bit of its own
    };
    for (const TCase& c : cases) {
        SetWord(10, 10, c.word);
        EXPECT_EQ(IsCellFree(10, 10, c.layer), c.free) << std::hex << c.word << " layer " << c.layer;
        EXPECT_EQ(GetLastExaminedCell(), GetMapCell(10, 10));
    }
    EXPECT_FALSE(IsCellFree(-1, 0, 0));
    EXPECT_FALSE(IsCellFree(0, kTestMapSize, 0));
}

TEST_F(MapCellsTest, FindFreeCellGivesTheSameFreeCellForTheSameSeed) {
    MakeLand();
    Take(19, 19, 21, 21); // the centre and its first ring
    auto search = [](std::int16_t x, std::int16_t y, std::int16_t radius) {
        InitGameRandom();
        std::int16_t fx = -1, fy = -1;
        const bool found = FindFreeCell(TShortRect{19, 19, 21, 21}, 1, radius, fx, fy, x, y, kAnyDropKey);
        return std::make_pair(found, std::make_pair(fx, fy));
    };
    const auto first = search(20, 20, 5);
    ASSERT_TRUE(first.first);
    EXPECT_EQ(search(20, 20, 5), first);
    const auto [fx, fy] = first.second;
    EXPECT_TRUE(IsCellFree(fx, fy, 1));
    // The nearest ring with free cells is ring 2.
    EXPECT_EQ(std::max(std::abs(fx - 20), std::abs(fy - 20)), 2);

    // Rectangle mode (a zero coordinate) tries the rings around the rectangle.
    const auto around = search(0, 20, 3);
    ASSERT_TRUE(around.first);
    EXPECT_EQ(search(0, 20, 3), around);
    const auto [rx, ry] = around.second;
    EXPECT_EQ(std::max({19 - rx, rx - 21, 19 - ry, ry - 21}), 1);

    // Radius 0 finds nothing; nor does a search whose rings are all taken.
    EXPECT_FALSE(search(20, 20, 0).first);
    EXPECT_FALSE(search(20, 20, 2).first);
}

TEST_F(MapCellsTest, FindFreeCellStaysInsideItsBoundsAndTheRequiredRegion) {
    MakeLand();
    std::vector<std::uint8_t> regions(kTestMapSize * kTestMapSize, 1);
    for (int x = 0; x < kTestMapSize; ++x)
        regions[40 * kTestMapSize + x] = 2;
    SetMapRegionLayer(regions.data());
    SetRequiredRegion(2);
    InitGameRandom();
    for (int i = 0; i < 20; ++i) {
        std::int16_t fx = -1, fy = -1;
        ASSERT_TRUE(FindFreeCell(TShortRect{}, 1, 8, fx, fy, 30, 36, kAnyDropKey));
        EXPECT_EQ(fy, 40);
    }
    SetRequiredRegion(0);
    // The last row and column are never chosen.
    InitGameRandom();
    for (int i = 0; i < 50; ++i) {
        std::int16_t fx = -1, fy = -1;
        ASSERT_TRUE(
            FindFreeCell(TShortRect{}, 1, 3, fx, fy, kTestMapSize - 2, kTestMapSize - 2, kAnyDropKey));
        EXPECT_LE(fx, kTestMapSize - 2);
        EXPECT_LE(fy, kTestMapSize - 2);
    }
    SetMapRegionLayer(nullptr);
}

TEST_F(MapCellsTest, TheRingWalkGoesClockwiseAndSkipsWhatLiesOutsideTheMap) {
    auto walk = [](TShortRect rect, std::int32_t size) {
        std::vector<std::pair<int, int>> points;
        CRingWalk ring(rect, size);
        TShortPoint p;
        for (bool ok = ring.First(p); ok; ok = ring.Next(p))
            points.emplace_back(p.x, p.y);
        return points;
    };
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ(walk({1, 1, 3, 2}, 10), (P{{1, 1}, {2, 1}, {3, 1}, {3, 2}, {2, 2}, {1, 2}}));
    EXPECT_EQ(walk({2, 2, 2, 2}, 10), (P{{2, 2}}));
    EXPECT_EQ(walk({-1, -1, 1, 1}, 10), (P{{1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(walk({8, 8, 10, 10}, 10), (P{{8, 8}, {9, 8}, {8, 9}})); // (9, 9) lies inside the ring
    EXPECT_TRUE(walk({10, 0, 12, 3}, 10).empty());
    EXPECT_TRUE(walk({-5, -5, 20, 20}, 10).empty());
}

TEST_F(MapCellsTest, FindFreeRectTakesTheFirstFittingPlaceOnGrowingRings) {
    MakeLand();
    Take(9, 9, 12, 12); // a house and the ring around it
    std::int16_t x = -1, y = -1;
    ASSERT_TRUE(FindFreeRect(TShortRect{9, 9, 12, 12}, 1, x, y, 2, 2));
    // Ring 9..12 is taken; on ring 8..13 the walk starts at (8, 8), whose
    // 2 x 2 overlaps the house, and goes right: (13, 8) is the first that fits.
    EXPECT_EQ(x, 13);
    EXPECT_EQ(y, 8);
    EXPECT_TRUE(IsRectFree(x, y, 2, 2, 1));

    // Nothing fits anywhere: the rings grow past the map and the answer is no.
    Take(0, 0, kTestMapSize - 1, kTestMapSize - 1);
    EXPECT_FALSE(FindFreeRect(TShortRect{10, 10, 11, 11}, 1, x, y, 2, 2));
    EXPECT_TRUE(IsRectFree(5, 5, 0, 3, 1)); // an empty rectangle is free
}

TEST_F(MapCellsTest, GetDirection8NamesTheEightSectors) {
    struct TCase {
        int dx, dy; // from (x2, y2) to (x1, y1)
        std::uint8_t direction;
    };
    const TCase cases[] = {
        {0, 5, 0}, {4, 4, 1}, {5, 0, 2}, {4, -4, 3}, {0, -5, 4}, {-4, -4, 5}, {-5, 0, 6},  {-4, 4, 7},
        {0, 0, 6}, {5, 2, 2}, {5, 3, 1}, {2, 5, 0},  {3, 5, 1},  {-5, -2, 6}, {-5, -3, 5},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(
            GetDirection8(static_cast<std::int16_t>(20 + c.dx), static_cast<std::int16_t>(20 + c.dy), 20, 20),
            c.direction)
            << c.dx << "," << c.dy;
}

} // namespace
