// The sight map: the circle shapes, sight counts added and taken away,
// exploring and its masks, vision shared between kingdoms, and the tile
// variants that sight picks for the view alone.
#include "game/objects/core/PlatformServices.h"
#include "game/objects/object/CircleTables.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>

namespace {

class SightMapTest : public CObjectWorldTest {};

// An object allied with every kingdom.
class CAlliedObject : public CWVisualObject {
public:
    std::uint32_t IsAlliedWith(std::uint8_t) override { return 1; }
};

// Every corner's count, for comparing whole grids.
std::vector<std::uint32_t> AllCounts() {
    std::vector<std::uint32_t> counts;
    for (int y = 0; y <= GetSightMapSize(); ++y)
        for (int x = 0; x <= GetSightMapSize(); ++x)
            counts.push_back(GetSightCount(x, y));
    return counts;
}

// The corners of the circle of radius r that sight and reveal walk: the
// circle offset tables' pairs, dx the outer offset.
std::vector<std::pair<int, int>> Shape(int r) {
    std::vector<std::pair<int, int>> pairs;
    const std::uint8_t* table = GetCircleTable(r);
    for (int i = 0; i < CircleTableCount(table); ++i) {
        std::int16_t dx = 0, dy = 0;
        CircleTablePair(table, i, dx, dy);
        pairs.emplace_back(dx, dy);
    }
    return pairs;
}

TEST_F(SightMapTest, CircleShapesKeepTheCornersWithinTheRadiusOfTheCellCentre) {
    EXPECT_TRUE(Shape(0).empty());
    EXPECT_TRUE(Shape(-1).empty());
    EXPECT_TRUE(Shape(kCircleTableCount).empty());
    // Radius 1: exactly the four corners of the cell, dx the outer loop.
    const std::vector<std::pair<int, int>> one = Shape(1);
    ASSERT_EQ(one.size(), 4u);
    const std::pair<int, int> expected[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(one[i], expected[i]);
    // Every shape against the distance rule as floating point states it.
    for (int r = 1; r < kCircleTableCount; ++r) {
        std::set<std::pair<int, int>> kept;
        for (const auto& o : Shape(r))
            kept.insert(o);
        for (int dx = 1 - r; dx <= r; ++dx) {
            for (int dy = 1 - r; dy <= r; ++dy) {
                const double d = std::sqrt((dx - 0.5) * (dx - 0.5) + (dy - 0.5) * (dy - 0.5));
                const bool inside = static_cast<int>(d + 0.9999999) <= r;
                EXPECT_EQ(kept.count({dx, dy}) != 0, inside) << r << ": " << dx << "," << dy;
            }
        }
        // A sight of that radius counts exactly those corners.
        AdjustSightCircle(r, 32, 32, +1);
        std::size_t counted = 0;
        for (int y = 0; y <= GetSightMapSize(); ++y)
            for (int x = 0; x <= GetSightMapSize(); ++x)
                if (GetSightCount(x, y) != 0) {
                    ++counted;
                    EXPECT_TRUE(kept.count({x - 32, y - 32})) << r << ": " << x << "," << y;
                }
        EXPECT_EQ(counted, kept.size()) << r;
        AdjustSightCircle(r, 32, 32, -1);
    }
}

TEST_F(SightMapTest, CountsAreAddedAndTakenAwaySymmetricallyAndNeverWrap) {
    AdjustSightCircle(1, 10, 10, +1);
    EXPECT_EQ(GetSightCount(10, 10), 1u);
    EXPECT_EQ(GetSightCount(11, 11), 1u);
    EXPECT_EQ(GetSightCount(12, 12), 0u);
    EXPECT_TRUE(IsCellSeen(10, 10));
    EXPECT_FALSE(IsCellSeen(11, 10));
    // A second source over the same corners: seen until both are gone.
    AdjustSightCircle(3, 10, 10, +1);
    AdjustSightCircle(1, 10, 10, -1);
    EXPECT_TRUE(IsCellSeen(10, 10));
    AdjustSightCircle(3, 10, 10, -1);
    EXPECT_FALSE(IsCellSeen(10, 10));
    // Circles over the map's edges count only the corners inside.
    AdjustSightCircle(6, 0, 63, +1);
    EXPECT_EQ(GetSightCount(0, 64), 1u);
    AdjustSightCircle(6, 0, 63, -1);
    // Taking away what is not there leaves the count and the explored bits.
    RevealCircle(2, 30, 30, 1, 1, nullptr);
    const std::uint32_t before = GetSightCorner(30, 30);
    AdjustSightCircle(2, 30, 30, -1);
    EXPECT_EQ(GetSightCorner(30, 30), before);
    EXPECT_EQ(AllCounts(), std::vector<std::uint32_t>(65 * 65, 0));
    // The rectangle form: the corners x..x+w-1, y..y+h-1.
    AdjustSightRect(5, 5, 3, 3, +1);
    EXPECT_EQ(GetSightCount(7, 7), 1u);
    EXPECT_EQ(GetSightCount(8, 7), 0u);
    EXPECT_TRUE(IsCellSeen(6, 6));
    AdjustSightRect(5, 5, 3, 3, -1);
    EXPECT_EQ(AllCounts(), std::vector<std::uint32_t>(65 * 65, 0));
}

TEST_F(SightMapTest, WhereACountStartsOrStopsTheCornersCellsAreRepainted) {
    AdjustSightCircle(1, 4, 4, +1);
    ASSERT_EQ(view.invalidated.size(), 4u);
    EXPECT_EQ(view.invalidated[0].left, 4 * 32 - 32);
    EXPECT_EQ(view.invalidated[0].bottom, 4 * 32 + 31);
    AdjustSightCircle(1, 4, 4, +1); // 1 -> 2: no repaint
    EXPECT_EQ(view.invalidated.size(), 4u);
    AdjustSightCircle(1, 4, 4, -1);
    EXPECT_EQ(view.invalidated.size(), 4u);
    AdjustSightCircle(1, 4, 4, -1); // 1 -> 0
    EXPECT_EQ(view.invalidated.size(), 8u);
}

TEST_F(SightMapTest, WithoutTheFogOfWarCountsNeverChangeButExploringGoesOn) {
    session.settings.fogOfWar = 0;
    AdjustSightCircle(4, 10, 10, +1);
    AdjustSightRect(0, 0, 5, 5, +1);
    EXPECT_EQ(AllCounts(), std::vector<std::uint32_t>(65 * 65, 0));
    RevealCircle(4, 10, 10, 1, 2, nullptr);
    EXPECT_TRUE(IsCornerExplored(10, 10, 2));
}

TEST_F(SightMapTest, ExploringMarksThePlayerAndWhatTheLocalPlayerMaySeeIsUncovered) {
    // Player 2's exploring is not the local player's (1) to see.
    RevealCircle(1, 3, 3, 1, 2, nullptr);
    EXPECT_TRUE(IsCornerExplored(3, 3, 2));
    EXPECT_FALSE(IsCornerExplored(3, 3, 1));
    EXPECT_TRUE(view.minimapCells.empty());
    EXPECT_TRUE(view.invalidated.empty());
    // With 2 sharing its vision with 1, the cells are uncovered.
    SetDiplomacy(1, 2, kDiploSharedVision);
    RevealCircle(1, 20, 20, 1, 2, nullptr);
    EXPECT_EQ(view.minimapCells.size(), 4u);
    // A corner already holding the bits is left alone.
    RevealCircle(1, 20, 20, 1, 2, nullptr);
    EXPECT_EQ(view.minimapCells.size(), 4u);
    // The corners on the map's far edges are explored but are no cells.
    view.minimapCells.clear();
    RevealRect(63, 63, 2, 2, 1, 2, nullptr);
    EXPECT_TRUE(IsCornerExplored(64, 64, 2));
    EXPECT_EQ(view.minimapCells.size(), 1u);
}

TEST_F(SightMapTest, KingdomsNineAndAboveNeverExploreNorReachTheCount) {
    RevealCircle(2, 10, 10, 1, 9, nullptr);
    RevealRect(10, 10, 2, 2, 1, 11, nullptr);
    EXPECT_EQ(GetSightCorner(10, 10), 0u);
    // An object allied with kingdoms 9-11 explores only for players 0-8: the
    // bits of 9-11 would be sight counts.
    for (std::uint8_t k = 9; k <= 11; ++k)
        InitKingdom(k, nullptr, nullptr, 0);
    CAlliedObject* allied = new CAlliedObject();
    RevealCircle(2, 10, 10, 1, 1, allied);
    EXPECT_EQ(GetSightCount(10, 10), 0u);
    EXPECT_EQ(GetSightCorner(10, 10), 0x6u); // players 1 and 2 only
    delete allied;
    // Everything explored: nothing more is marked, and every corner of the
    // map counts as explored for the players 0-8.
    session.settings.exploreAll = 1;
    RevealCircle(2, 40, 40, 1, 1, nullptr);
    EXPECT_EQ(GetSightCorner(40, 40), 0u);
    EXPECT_TRUE(IsCornerExplored(40, 40, 1));
    EXPECT_FALSE(IsCornerExplored(40, 40, 9));
}

TEST_F(SightMapTest, SharedVisionCopiesTheExploredCellsOnce) {
    RevealRect(2, 2, 3, 3, 1, 2, nullptr);
    ShareVision(2, 3);
    EXPECT_TRUE(IsCornerExplored(2, 2, 3));
    EXPECT_TRUE(IsCornerExplored(4, 4, 3));
    EXPECT_FALSE(IsCornerExplored(5, 5, 3));
    EXPECT_TRUE(view.minimapCells.empty()); // the local player is 1
    // Towards the local player, with its entry sharing vision, the cells
    // are uncovered.
    SetDiplomacy(1, 1, kDiploSharedVision);
    ShareVision(2, 1);
    EXPECT_EQ(view.minimapCells.size(), 9u);
    ShareVision(2, 1);
    EXPECT_EQ(view.minimapCells.size(), 9u);
    // Kingdoms without explored bits share nothing and take nothing.
    ShareVision(2, 9);
    ShareVision(10, 2);
    EXPECT_EQ(GetSightCount(2, 2), 0u);
}

TEST_F(SightMapTest, SightPicksTileVariantsForTheViewAndLeavesTheCellAlone) {
    platform.treeThreshold = 4;
    TMapCell* cell = GetMapCell(5, 6);
    const std::uint32_t word = 0x20000000 | (20u << 11);
    cell->word = word;
    GetMapCell(6, 6)->word = 0x20000000 | (3u << 11); // within the count: kept
    AdjustSightCircle(1, 5, 6, +1);
    EXPECT_EQ(cell->word, word);
    EXPECT_EQ(GetCellViewVariant(5, 6), (11 * 6 + 3 * 5) % 4 + 1);
    EXPECT_EQ(GetCellViewVariant(6, 6), 0);
    // Without a terrain set's count nothing is picked (and nothing divides by 0).
    platform.treeThreshold = 0;
    GetMapCell(30, 30)->word = word;
    AdjustSightCircle(1, 30, 30, +1);
    EXPECT_EQ(GetCellViewVariant(30, 30), 0);
}

TEST_F(SightMapTest, TheGridIsMadeOnlyForASizeOfTheMap) {
    EXPECT_NE(InitSightMap(0), 0);
    EXPECT_FALSE(HasSightMap());
    AdjustSightCircle(3, 1, 1, +1); // nothing to count: no fault
    EXPECT_EQ(GetSightCorner(1, 1), 0u);
    EXPECT_NE(InitSightMap(513), 0);
    // Without a grid, not even the first corner is read or written.
    SetSightCorner(0, 0, 5);
    SetCornerWood(0, 0, 3);
    EXPECT_EQ(GetSightCorner(0, 0), 0u);
    EXPECT_EQ(GetCornerWood(0, 0), 0);
    EXPECT_EQ(GetSightCornerRow(0), nullptr);
    ASSERT_EQ(InitSightMap(8), 0);
    EXPECT_EQ(GetSightMapSize(), 8);
    EXPECT_EQ(GetSightCorner(9, 0), 0u);
}

TEST_F(SightMapTest, ARowOfCornersHoldsTheWordsOfItsCorners) {
    ASSERT_EQ(InitSightMap(8), 0);
    for (int y = 0; y <= 8; ++y)
        for (int x = 0; x <= 8; ++x)
            SetSightCorner(x, y, std::uint32_t(y * 100 + x));
    // Every row, the last corner of each and the last row included.
    for (int y = 0; y <= 8; ++y) {
        const std::uint32_t* row = GetSightCornerRow(y);
        ASSERT_NE(row, nullptr) << y;
        for (int x = 0; x <= 8; ++x)
            EXPECT_EQ(row[x], GetSightCorner(x, y)) << x << "," << y;
    }
    EXPECT_EQ(GetSightCornerRow(-1), nullptr);
    EXPECT_EQ(GetSightCornerRow(9), nullptr);
}

// The explored sum kept as corners change equals the sum counted afresh
// after every kind of change: reveals at the map's edges (whose last row and
// column of corners belong to no cell), allied reveals, shared vision, words
// stored whole as a saved game does, and corners explored once more.
TEST_F(SightMapTest, TheKeptExploredSumFollowsEveryChangeOfTheCorners) {
    CAlliedObject allied;
    const std::function<void()> steps[] = {
        [] { RevealCircle(3, 0, 0, 0, 1, nullptr); },
        [] { RevealCircle(5, GetSightMapSize() - 1, GetSightMapSize() - 1, 0, 2, nullptr); },
        [] { RevealRect(GetSightMapSize() - 2, 3, 4, 4, 0, 8, nullptr); },
        [&allied] { RevealCircle(4, 20, 20, 0, 3, &allied); },
        [] { RevealCircle(4, 20, 20, 0, 3, nullptr); }, // nothing new
        [] { ShareVision(3, 5); },
        [] { ShareVision(1, 0); },
        [] { SetSightCorner(7, 7, 0x1FE); },
        [] { SetSightCorner(7, 7, 0); },
        [] { SetSightCorner(GetSightMapSize(), 4, 0x1FF); },
        [] { SetCornerWood(20, 20, 9); },
        [] { AdjustSightCircle(6, 30, 30, +1); },
    };
    EXPECT_EQ(GetExploredSum(), 0u);
    int step = 0;
    for (const auto& change : steps) {
        change();
        EXPECT_EQ(GetExploredSum(), SumExploredCells()) << "after step " << step;
        ++step;
    }
    EXPECT_NE(GetExploredSum(), 0u);
    // A new grid starts from nothing.
    ASSERT_EQ(InitSightMap(16), 0);
    EXPECT_EQ(GetExploredSum(), 0u);
    EXPECT_EQ(SumExploredCells(), 0u);
}

} // namespace
