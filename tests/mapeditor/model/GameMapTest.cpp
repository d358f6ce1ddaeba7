// The tile grid: tile words from corners, cliff pieces, the map-file
// conversion and its refusal of damaged words, terrain ring blending, cliff
// side clean-up and occupancy flags. Terrain rules come from a small table so
// that every case states which transitions and cliffs exist.
#include "EditorFixtureKit.h"
#include "mapeditor/model/GameMap.h"

#include <gtest/gtest.h>

namespace {

// Five terrains, 0 and 1 water; terrain 2 has cliffs.
const CTableTerrainRules kRules(5, 2, {2});

struct TTileCase {
    const char* name;
    WORD tl, tr, lr, ll; // corner values
    WORD word;
};

TEST(GameMap, TileWordsFromCorners) {
    const TTileCase cases[] = {
        {"one terrain keeps the top-left tree", 2 | 5 << 9, 2, 2, 2, 0x2920},
        {"top two lower", 1, 1, 3, 3, 1 << 7 | 3 << 4 | 2},
        {"top-left alone lower", 2, 4, 4, 4, 2 << 7 | 4 << 4 | 0},
        {"three corners lower, tree", 4 | 3 << 9, 2, 2, 2, 0x1800 | 2 << 7 | 4 << 4 | 13},
    };
    for (const TTileCase& c : cases) {
        CGameMap grid(3, 3, false, &kRules);
        grid.SetCornerBits(0, 0, c.tl, 0xFFFF);
        grid.SetCornerBits(1, 0, c.tr, 0xFFFF);
        grid.SetCornerBits(1, 1, c.lr, 0xFFFF);
        grid.SetCornerBits(0, 1, c.ll, 0xFFFF);
        EXPECT_EQ(grid.GetTile(0, 0), c.word) << c.name;
    }
    CGameMap grid(3, 3, false, &kRules);
    EXPECT_EQ(grid.GetTile(2, 0), 0) << "outside";
    EXPECT_EQ(grid.GetTile(-1, 0), 0) << "outside";
}

TEST(GameMap, CliffPieceTables) {
    struct TPiece {
        int quadrant, shape, side, piece;
    };
    const TPiece pieces[] = {{0, 6, 1, 6},   {1, 6, 1, 20}, {2, 6, 1, 21},  {3, 6, 1, 7},  {2, 6, 0, 15},
                             {1, 12, 1, 70}, {2, 1, 0, 83}, {0, 5, 1, 58},  {3, 5, 1, 59}, {0, 2, 0, 12},
                             {0, 7, 0, -1},  {0, 0, 1, -1}, {2, 15, 1, -1}, {4, 6, 1, -1}};
    for (const TPiece& p : pieces)
        EXPECT_EQ(CGameMap::CliffPiece(p.quadrant, p.shape, p.side), p.piece)
            << p.quadrant << "," << p.shape << "," << p.side;
    // Every shape that forms a cliff has all four quadrants of both sides, and
    // the 80 keys give distinct pieces within 0-83.
    std::vector<int> seen;
    for (int shape : {1, 2, 3, 4, 5, 6, 8, 9, 10, 12})
        for (int side = 0; side < 2; ++side)
            for (int q = 0; q < 4; ++q) {
                const int piece = CGameMap::CliffPiece(q, shape, side);
                ASSERT_GE(piece, 0);
                ASSERT_LT(piece, kCliffPieceCount);
                seen.push_back(piece);
            }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    // The corner tables: (piece, cliff mark, side bit).
    const int corners[][3] = {{0, 0, 0},  {15, 1, 0}, {22, 1, 1}, {29, 1, 1},
                              {57, 1, 1}, {61, 1, 0}, {83, 1, 0}, {84, 0, 0}};
    for (const auto& c : corners) {
        EXPECT_EQ(CGameMap::PieceCornerCliff(c[0]), c[1] != 0) << c[0];
        EXPECT_EQ(CGameMap::PieceCornerSide(c[0]), c[2] != 0) << c[0];
    }
}

TEST(GameMap, CliffBlocksGiveCliffTilesOrLoseTheirMarks) {
    CGameMap grid(5, 5, false, &kRules);
    grid.SetCornerBitsInSquare(0, 0, 5, 2, 0xFFFF);
    // Shape 5: centre, top middle (high side) and lower middle.
    grid.SetCornerBits(1, 1, kCornerCliff, 0);
    grid.SetCornerBits(1, 0, kCornerCliff | kCornerCliffSide, 0);
    grid.SetCornerBits(1, 2, kCornerCliff, 0);
    EXPECT_EQ(grid.GetTile(0, 0), 0x542); // piece 58
    EXPECT_EQ(grid.GetTile(1, 0), 0x552); // piece 72
    EXPECT_EQ(grid.GetTile(1, 1), 0x553); // piece 73
    EXPECT_EQ(grid.GetTile(0, 1), 0x543); // piece 59
    EXPECT_TRUE(grid.GetCorner(1, 1) & kCornerCliff);

    // A block whose centre lacks the mark loses every mark.
    grid.SetCornerBits(3, 2, kCornerCliff, 0);
    grid.SetCornerBits(3, 4, kCornerCliff, 0);
    EXPECT_EQ(grid.GetTile(3, 3), 2 << 7 | 2 << 4);
    EXPECT_FALSE(grid.GetCorner(3, 2) & kCornerCliff);
    EXPECT_FALSE(grid.GetCorner(3, 4) & kCornerCliff);

    // A terrain without cliffs, and a block shape that is no cliff (7).
    CGameMap sand(3, 3, false, &kRules);
    sand.SetCornerBitsInSquare(0, 0, 3, 3 | kCornerCliff, 0xFFFF);
    EXPECT_EQ(sand.GetTile(0, 0), 3 << 7 | 3 << 4);
    EXPECT_EQ(sand.GetCorner(1, 1), 3);
    CGameMap seven(3, 3, false, &kRules);
    seven.SetCornerBitsInSquare(0, 0, 3, 2, 0xFFFF);
    for (TEditPoint p : {TEditPoint{1, 1}, TEditPoint{1, 0}, TEditPoint{2, 1}, TEditPoint{1, 2}})
        seven.SetCornerBits(p, kCornerCliff, 0);
    EXPECT_EQ(seven.GetTile(0, 0), 2 << 7 | 2 << 4);
    EXPECT_FALSE(seven.GetCorner(1, 1) & kCornerCliff);
}

// A 6 x 6 map with a plateau of four cliff blocks, a sand corner and a tree.
CGameMap PlateauMap() {
    CGameMap grid(7, 7, false, &kRules);
    grid.SetCornerBitsInSquare(0, 0, 7, 2, 0xFFFF);
    grid.SetCornerBitsInSquare(5, 5, 2, 3, kCornerTerrain);
    grid.SetCornerBits(5, 0, 4 << kCornerTreeShift, 0);
    for (TEditPoint p : {TEditPoint{1, 1}, TEditPoint{2, 1}, TEditPoint{3, 1}, TEditPoint{1, 3},
                         TEditPoint{2, 3}, TEditPoint{3, 3}})
        grid.SetCornerBits(p, kCornerCliff, 0);
    grid.SetCornerBits(1, 2, kCornerCliff | kCornerCliffSide, 0);
    grid.SetCornerBits(3, 2, kCornerCliff | kCornerCliffSide, 0);
    return grid;
}

TEST(GameMap, TileWordsSurviveLoadAndSave) {
    CGameMap grid = PlateauMap();
    const std::vector<WORD> words = grid.SaveTileWords();
    ASSERT_EQ(words.size(), 36u);
    EXPECT_EQ(words[0 * 6 + 0], 0x400 | 2 << 7 | 0 << 4 | 6); // shape 6, piece 6
    EXPECT_EQ(words[0 * 6 + 5], 4 << 11 | 2 << 7 | 2 << 4);
    EXPECT_NE(words[5 * 6 + 5], 2 << 7 | 2 << 4); // the sand corner blends in

    CGameMap loaded(1, 1, false, &kRules);
    ASSERT_TRUE(loaded.LoadTileWords(words.data(), 6));
    int cols = 0, rows = 0;
    loaded.GetSize(cols, rows);
    EXPECT_EQ(cols, 7);
    EXPECT_EQ(rows, 7);
    EXPECT_EQ(loaded.SaveTileWords(), words);
}

TEST(GameMap, SavedWordsDescribeTheRepairedCorners) {
    // Block (0, 0) runs left to right into block (2, 0), whose centre lacks
    // the mark: repairing (2, 0) takes the right-middle mark from (0, 0) after
    // the tiles of row 0 were worked out.
    CGameMap grid(7, 7, false, &kRules);
    grid.SetCornerBitsInSquare(0, 0, 7, 2, 0xFFFF);
    for (TEditPoint p : {TEditPoint{0, 1}, TEditPoint{1, 1}, TEditPoint{2, 1}})
        grid.SetCornerBits(p, kCornerCliff, 0);
    const std::vector<WORD> words = grid.SaveTileWords();
    EXPECT_FALSE(grid.GetCorner(2, 1) & kCornerCliff);
    EXPECT_EQ(words[0], 0x52C) << "shape 8, piece 40";
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(words[r * 6 + c], grid.GetTile(c, r)) << c << "," << r;
}

TEST(GameMap, DamagedTileWordsAreRefused) {
    CGameMap grid = PlateauMap();
    const std::vector<WORD> good = grid.SaveTileWords();
    struct TDamage {
        const char* name;
        WORD word;
    };
    const TDamage damages[] = {
        {"cliff piece column 14", 0x400 | 2 << 7 | 1 << 4 | 14},
        {"cliff piece row 6", 0x400 | 2 << 7 | 6 << 4 | 0},
        {"cliff terrain beyond the set", 0x400 | 6 << 7},
        {"lower terrain beyond the set", 5 << 7 | 5 << 4},
        {"higher terrain beyond the set", 2 << 7 | 7 << 4 | 3},
    };
    for (const TDamage& d : damages) {
        std::vector<WORD> words = good;
        words[14] = d.word;
        CGameMap loaded(3, 3, false, &kRules);
        EXPECT_FALSE(loaded.LoadTileWords(words.data(), 6)) << d.name;
        int cols = 0, rows = 0;
        loaded.GetSize(cols, rows);
        EXPECT_EQ(cols, 3) << d.name << ": the grid stays as it was";
    }
    CGameMap loaded(3, 3, false, &kRules);
    EXPECT_FALSE(loaded.LoadTileWords(nullptr, 6));
    EXPECT_FALSE(loaded.LoadTileWords(good.data(), 0));
}

TEST(GameMap, TileAndRingValidity) {
    const CTableTerrainRules rules(5, 2, {2}, {{2, 4}});
    CGameMap grid(6, 6, false, &rules);
    grid.SetCornerBitsInSquare(0, 0, 6, 2, 0xFFFF);
    EXPECT_TRUE(grid.IsTileValid(0, 0));
    EXPECT_FALSE(grid.IsTileValid(5, 0)) << "outside";
    grid.SetCornerBits(2, 2, 4, kCornerTerrain); // no transition 2-4
    EXPECT_FALSE(grid.IsTileValid(1, 1));
    EXPECT_FALSE(grid.IsTileValid(2, 2));
    grid.SetCornerBits(2, 2, 3, kCornerTerrain);
    grid.SetCornerBits(3, 2, 1, kCornerTerrain); // three terrains on tile (2, 1)
    EXPECT_FALSE(grid.IsTileValid(2, 1));
    EXPECT_TRUE(grid.IsTileValid(0, 0));
    // Rings of 2 or less visit nothing; the ring round corner (2, 2) meets tile (2, 1).
    EXPECT_TRUE(grid.IsRingValid(2, 1, 2));
    EXPECT_FALSE(grid.IsRingValid(1, 1, 3));
    EXPECT_TRUE(grid.IsRingValid(-3, -3, 4)) << "tiles outside the grid are passed over";
    // Buildable: no water, no cliff mark.
    EXPECT_TRUE(grid.IsBuildableTile(0, 0));
    EXPECT_FALSE(grid.IsBuildableTile(2, 1));
    grid.SetCornerBits(0, 0, kCornerCliff, 0);
    EXPECT_FALSE(grid.IsBuildableTile(0, 0));
    EXPECT_FALSE(grid.IsBuildableTile(5, 5));
}

TEST(GameMap, RingHelpers) {
    CGameMap grid(8, 8, false, &kRules);
    grid.SetCornerBitsInSquare(0, 0, 8, 2, 0xFFFF);
    // The ring (2, 2, 3): corners (2,2) (3,2) (4,2) (4,3) (4,4) (3,4) (2,4) (2,3).
    grid.SetCornerBits(4, 3, 3, kCornerTerrain);
    grid.SetCornerBits(4, 2, 1, kCornerTerrain);
    grid.SetCornerBits(2, 4, 3, kCornerTerrain);
    EXPECT_EQ(grid.FindRingCorner(2, 2, 3, 3).x, 4);
    EXPECT_EQ(grid.FindRingCorner(2, 2, 3, 3).y, 3);
    EXPECT_EQ(grid.FindRingCorner(2, 2, 3, 4).x, -1);
    EXPECT_EQ(grid.FindRingCorner(5, 5, 1, 2).x, 5) << "a ring of one corner is the corner";
    // On the right edge the corner before is the upper neighbour.
    EXPECT_EQ(grid.PickRingTerrain(2, 2, 3, {4, 3}, 3), 1);
    // On the lower edge the right neighbour.
    EXPECT_EQ(grid.PickRingTerrain(2, 2, 3, {2, 4}, 3), 2);
    // At the first corner: the first terrain that differs.
    grid.SetCornerBits(2, 2, 3, kCornerTerrain);
    EXPECT_EQ(grid.PickRingTerrain(2, 2, 3, {2, 2}, 3), 2);
    EXPECT_EQ(grid.MostCommonRingTerrain(2, 2, 3), 2);
    // Best transition for water: terrain 2 dropped by the rules.
    const CTableTerrainRules noGrassShore(5, 2, {2}, {{0, 2}, {0, 3}});
    grid.SetRules(&noGrassShore);
    EXPECT_EQ(grid.BestTransitionTerrain(2, 2, 3, 0), 1);
    grid.PaintRing(2, 2, 3, 4 | kCornerCliff, 3);
    EXPECT_EQ(grid.GetCorner(3, 2), 4 | kCornerCliff);
    EXPECT_EQ(grid.GetCorner(2, 2), 3) << "corners of the kept terrain stay";
}

TEST(GameMap, TerrainBrushBlending) {
    // Transitions everywhere: nothing to blend.
    {
        CGameMap grid(10, 10, false, &kRules);
        grid.SetCornerBitsInSquare(0, 0, 10, 2, 0xFFFF);
        grid.SetCornerBits(4, 4, 4, kCornerTerrain);
        EXPECT_EQ(grid.ApplyTerrainBrush(4, 4, 1, 4), 0);
    }
    // Sand without a transition to grass: the ring is painted grass and the
    // result is -1.
    {
        const CTableTerrainRules rules(5, 2, {2}, {{2, 4}});
        CGameMap grid(10, 10, false, &rules);
        grid.SetCornerBitsInSquare(0, 0, 10, 2 | 3 << kCornerTreeShift, 0xFFFF);
        grid.SetCornerBits(4, 4, 4, 0xFFFF);
        EXPECT_EQ(grid.ApplyTerrainBrush(4, 4, 1, 4), -1);
        for (int c = 3; c <= 5; ++c)
            EXPECT_EQ(grid.GetCorner(c, 3), 2) << "the ring is painted whole, tree cleared";
        EXPECT_EQ(grid.GetCorner(4, 4), 4);
    }
    // Deep water on grass without a shore: a ring of shallows between.
    {
        const CTableTerrainRules rules(5, 2, {2}, {{0, 2}, {0, 3}, {0, 4}});
        CGameMap grid(10, 10, false, &rules);
        grid.SetCornerBitsInSquare(0, 0, 10, 2, 0xFFFF);
        grid.SetCornerBits(4, 4, 0, 0xFFFF);
        EXPECT_EQ(grid.ApplyTerrainBrush(4, 4, 1, 0), 1);
        EXPECT_EQ(grid.GetCorner(3, 3), 1);
        EXPECT_EQ(grid.GetCorner(5, 5), 1);
        EXPECT_EQ(grid.GetCorner(4, 4), 0);
        EXPECT_EQ(grid.GetCorner(2, 2), 2);
    }
}

TEST(GameMap, CliffSideCleanUp) {
    const WORD high = kCornerCliff | kCornerCliffSide, low = kCornerCliff;
    struct TCase {
        const char* name;
        int direction, variant;
        bool highSide;
        WORD n1, n2, n3;          // the neighbours' values before
        bool kept1, kept2, kept3; // whether each keeps its mark
    };
    // Direction 0 tests above, right, left; direction 1 below, right, left.
    const TCase cases[] = {
        {"0: first matches, later cleared", 0, 1, true, high, high, low, true, false, false},
        {"0: first mismatches, second matches", 0, 1, true, low, high, low, false, false, false},
        {"0: second mismatches and stays", 0, 1, true, low, low, high, false, true, false},
        {"0: third matching stays", 0, 1, true, 0, high, high, false, false, true},
        {"1: second matches and stays", 1, 0, false, high, low, low, false, true, false},
        {"1: third matching is cleared", 1, 0, false, 0, high, low, false, false, false},
    };
    for (const TCase& c : cases) {
        CGameMap grid(9, 9, false, &kRules);
        const int col = 4, row = 4;
        const TEditPoint n1 = c.direction == 0 ? TEditPoint{col, row - 1} : TEditPoint{col, row + 1};
        const TEditPoint n2{col + 1, row}, n3{col - 1, row};
        grid.SetCornerBits(n1, c.n1, 0xFFFF);
        grid.SetCornerBits(n2, c.n2, 0xFFFF);
        grid.SetCornerBits(n3, c.n3, 0xFFFF);
        grid.FixCliffSides(col, row, c.direction, c.variant, c.highSide);
        EXPECT_EQ((grid.GetCorner(n1.x, n1.y) & kCornerCliff) != 0, c.kept1) << c.name;
        EXPECT_EQ((grid.GetCorner(n2.x, n2.y) & kCornerCliff) != 0, c.kept2) << c.name;
        EXPECT_EQ((grid.GetCorner(n3.x, n3.y) & kCornerCliff) != 0, c.kept3) << c.name;
    }
    // The placement variant's corners lose mark and side bit.
    CGameMap grid(9, 9, false, &kRules);
    grid.SetCornerBitsInSquare(0, 0, 9, high | 2, 0xFFFF);
    grid.FixCliffSides(4, 4, 0, 2, true);
    EXPECT_EQ(grid.GetCorner(3, 6), 2);
    EXPECT_EQ(grid.GetCorner(4, 7), 2);
    EXPECT_EQ(grid.GetCorner(5, 6), high | 2);
}

TEST(GameMap, WallOccupancyFlags) {
    CGameMap grid(5, 5, true, &kRules);
    grid.MarkWall(1, 1, true);
    grid.MarkWall(2, 1, false);
    EXPECT_EQ(grid.GetTileFlags(1, 1), TILEFLAG_STONE_WALL | TILEFLAG_LAYER1);
    EXPECT_EQ(grid.GetTileFlags(2, 1), TILEFLAG_WOOD_WALL | TILEFLAG_LAYER1);
    EXPECT_EQ(grid.TestTileFlag(1, 1, 1), 1);
    EXPECT_EQ(grid.TestTileFlag(1, 1, 3), 0);
    grid.ClearWall(1, 1);
    EXPECT_EQ(grid.GetTileFlags(1, 1), 0);
    grid.MarkWall(9, 9, true); // outside: nothing
    CGameMap flagless(5, 5, false, &kRules);
    flagless.MarkWall(1, 1, true);
    EXPECT_EQ(flagless.TestTileFlag(1, 1, 1), 0);
}

} // namespace
