/*
 * Checks that cliffs are cut only into plain land, clear of water, transition tiles and shape
 * boxes, and that a seed repeats them. The helpers fill a map with one kind and run
 * MakeRandomCliffs on it over one fixed height map, so the outcome hangs on the seed, the target,
 * the tiles and the boxes alone. The tests then compare or inspect the changed tile words.
 */
#include "gamedata/randommap/RandomCliffs.h"

#include "engine/core/Rnd.h"
#include "gamedata/randommap/FractalHeights.h"

#include <gtest/gtest.h>

namespace {

// With this value kind 0 counts as water, and kinds 1 and 2 as land.
constexpr int kWater = 1;

std::vector<BYTE> BaseHeights(DWORD seed) {
    CParityRnd rnd;
    rnd.SetSeed(seed);
    std::vector<BYTE> h(std::size_t(kBaseHeightSize) * kBaseHeightSize);
    GenerateFractalHeightMap(kBaseHeightSize, h.data(), rnd, 5, 1, 0, 255);
    return h;
}

// 144 is 128 + 16, so the kind lands in bits 7 to 9 and again in bits 4 to 6: kind 2 gives 288, a
// tile of one kind throughout.
std::vector<WORD> Land(int n, int kind) {
    return std::vector<WORD>(std::size_t(n) * n, WORD(kind * 144));
}

int RunCliffs(int n, std::vector<WORD>& tiles, DWORD seed, int target,
              const std::vector<TShapeBox>& boxes = {}) {
    static const std::vector<BYTE> heights = BaseHeights(42);
    CParityRnd rnd;
    rnd.SetSeed(seed);
    return MakeRandomCliffs(n, tiles, heights, rnd, target, kWater, boxes);
}

} // namespace

// The result is rounded down: for 1023 the root is 31.98, and over 16 that is still 1, while 1024
// gives 32 / 16 = 2.
TEST(RandomCliffs, TargetIsTheRootOverSixteen) {
    EXPECT_EQ(CliffTarget(0), 0);
    EXPECT_EQ(CliffTarget(255), 0);
    EXPECT_EQ(CliffTarget(256), 1);
    EXPECT_EQ(CliffTarget(1023), 1);
    EXPECT_EQ(CliffTarget(1024), 2);
    EXPECT_EQ(CliffTarget(512u * 512u), 32);
}

TEST(RandomCliffs, CliffTilesKeepTheirKindAndLieOnPlainLandOnly) {
    for (int n : {64, 128, 256}) {
        std::vector<WORD> tiles = Land(n, 2);
        // A lake and a transition strip the cliffs must avoid, and a shape box.
        for (int y = 30; y < 40; ++y) {
            for (int x = 30; x < 50; ++x)
                tiles[std::size_t(y) * n + x] = 0;
            tiles[std::size_t(y) * n + 26] = WORD(1 << 7 | 2 << 4 | 5);
        }
        const std::vector<WORD> before = tiles;
        const std::vector<TShapeBox> boxes = {{40, 44, 10, 6}};
        const int made = RunCliffs(n, tiles, 777, 4, boxes);
        EXPECT_GE(made, 1) << n;
        int cliffTiles = 0;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const WORD t = tiles[std::size_t(y) * n + x];
                const WORD b = before[std::size_t(y) * n + x];
                if (t == b)
                    continue;
                ++cliffTiles;
                EXPECT_TRUE(t & kCliffTileBit);
                EXPECT_EQ((t >> 7) & 7, (b >> 7) & 7);
                EXPECT_EQ(t >> 11, 0);
                EXPECT_EQ(b, WORD(2 * 144)) << "cliff on water, transition or cliff at " << x << "," << y;
                // The box covers columns 40 to 49 and rows 44 to 49; the check also wants column
                // 50 and row 50 free.
                EXPECT_FALSE(x >= 40 && x <= 50 && y >= 44 && y <= 50) << "inside the shape box";
                // On a cliff tile bits 4 to 6 are not a kind, as they may reach 5 on a map whose
                // highest kind is 2. The ground's kind is kept in bits 7 to 9 only.
                EXPECT_LE((t >> 4) & 7, 5);
                EXPECT_LE(t & 15, 13);
            }
        }
        EXPECT_EQ(cliffTiles % 4, 0);
        EXPECT_GE(cliffTiles, 4 * 4) << n;
    }
}

TEST(RandomCliffs, SameSeedSameCliffs) {
    std::vector<WORD> a = Land(192, 1);
    std::vector<WORD> b = Land(192, 1);
    EXPECT_EQ(RunCliffs(192, a, 31337, 3), RunCliffs(192, b, 31337, 3));
    EXPECT_EQ(a, b);
    std::vector<WORD> c = Land(192, 1);
    RunCliffs(192, c, 31338, 3);
    EXPECT_NE(a, c);
}

TEST(RandomCliffs, TargetZeroStillMakesOneCliff) {
    std::vector<WORD> tiles = Land(64, 1);
    EXPECT_EQ(RunCliffs(64, tiles, 5, 0), 1);
}

TEST(RandomCliffs, NoRoomGivesUpAndLeavesTheTiles) {
    // The two boxes below take rows 0 to 47 and 48 to 95, so no cell is free and the search must
    // end by itself.
    std::vector<WORD> tiles = Land(96, 1);
    const std::vector<WORD> before = tiles;
    // All land inside the players' boxes.
    EXPECT_EQ(RunCliffs(96, tiles, 9, 3, {{0, 0, 96, 48}, {0, 48, 96, 48}}), 0);
    EXPECT_EQ(tiles, before);
    std::vector<WORD> water = Land(64, 0);
    EXPECT_EQ(RunCliffs(64, water, 9, 3), 0);
    EXPECT_EQ(water, Land(64, 0));
}

// Tiles are stored row by row, so one step right of column 511 would be column 0 of the next row.
TEST(RandomCliffs, CliffsOnTheWidestMapNeverWrapIntoTheNextRow) {
    // Cliffs start at column 24 or further and only move right: a cliff tile
    // left of that would be one that ran off the right edge.
    for (DWORD seed = 1; seed <= 6; ++seed) {
        std::vector<WORD> tiles = Land(512, 1);
        const int made = RunCliffs(512, tiles, seed, 32);
        EXPECT_GE(made, 1);
        for (int y = 0; y < 512; ++y) {
            for (int x = 0; x < 24; ++x)
                ASSERT_FALSE(tiles[std::size_t(y) * 512 + x] & kCliffTileBit) << seed << " " << x << "," << y;
        }
    }
}
