/*
 * Tests the random map source that reads the terrain set loaded in the library, and the functions
 * that build whole maps from that set. The fixture writes a tiny set to a folder, starts the
 * folder and loads the set, in that order, since the source answers from what is loaded. The early
 * tests question the source directly or hand it to BuildRandomMap; the later ones call entry
 * points that take no source and so depend on the loaded set. Teardown frees that set because it
 * lives outside the fixture.
 */
#include "gamedata/randommap/LibraryMapSource.h"

#include "engine/core/Rnd.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/randommap/RandomMap.h"
#include "gamedata/randommap/RandomMapFile.h"
#include "tests/gamedata/randommap/RandomMapTestData.h"

#include <gtest/gtest.h>

namespace {

class LibraryMapSource : public ::testing::Test {
protected:
    void SetUp() override {
        WriteRandomMapTestFiles(m_folder);
        m_folder.Write("IMAGES/terrain/test.terrain.ini",
                       "[terrain]\r\ndir = test\r\nname = Test\r\nwater = 1\r\nground = 2\r\n"
                       "[terrainname]\r\n0 = Water\r\n1 = Grass\r\n2 = Dirt\r\n"
                       "[treename]\r\noak = 2\r\npine = 1\r\n"
                       "[treeterrain]\r\npine = 2\r\n"
                       "[randomterrainset]\r\n01 = 110, 0, 1, 1\r\n21 = 0, 80, 2, 1\r\n"
                       "[randomtreeset]\r\n64 = 0, 90, 1, 1, 4000, 5, 2, 50\r\n");
        const std::string tile = RandomMapTestBmp(32, 32, std::vector<unsigned>(32 * 32, 31));
        // Pair 02 has no file, which is what makes IsTerrainPresent(0, 2) false. The file names
        // put the lower kind first, yet the source must also find the pair when asked for (2, 1).
        for (const char* pair : {"00", "01", "11", "12", "22"})
            m_folder.Write(std::string("IMAGES/terrain/test/") + pair + ".bmp", tile);
        m_folder.Write("IMAGES/scenery/fog_trans.bmp", tile);
        m_folder.Write("IMAGES/scenery/explore.bmp", tile);
        // gp_flowers names land as its terrain and is expected with ground kind 1; go_stones has
        // no terrains line and is expected with 2.
        m_folder.Write("IMAGES/terrain/test.images.ini",
                       "[gp_flowers]\r\nterrains = land\r\n[go_stones]\r\n");
        ASSERT_EQ(m_folder.Start(), nullptr);
        ASSERT_EQ(QuorLoadTerrain("test", 0), 0);
    }
    void TearDown() override {
        QuorFreeTerrain();
        FreeDrawDefs();
    }

    CProgramFolder m_folder;
    CLibraryRandomMapSource m_source;
};

} // namespace

TEST_F(LibraryMapSource, ReadsTheLoadedTerrainSet) {
    EXPECT_EQ(m_source.TerrainSetName(), "test");
    EXPECT_EQ(m_source.WaterCount(), 1);
    EXPECT_TRUE(m_source.IsTerrainPresent(0, 1));
    EXPECT_TRUE(m_source.IsTerrainPresent(2, 1));
    EXPECT_FALSE(m_source.IsTerrainPresent(0, 2));
    // The two digits of a row's key are its kinds, and its values follow as low, high, r and d:
    // "21 = 0, 80, 2, 1" becomes kindA 2, kindB 1, low 0, high 80, r 2, d 1.
    const std::vector<TRandomTerrainRow> rows = m_source.RandomTerrainRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kindA, 0);
    EXPECT_EQ(rows[0].kindB, 1);
    EXPECT_EQ(rows[0].low, 110);
    EXPECT_EQ(rows[1].kindA, 2);
    EXPECT_EQ(rows[1].high, 80);
    EXPECT_EQ(rows[1].r, 2);
    EXPECT_EQ(m_source.RandomTreeRow(0)[4], 4000);
    // A missing row repeats the one before.
    EXPECT_EQ(m_source.RandomTreeRow(6)[7], 50);
    // Trees are numbered through the treename section: oak = 2 takes 1 and 2, pine = 1 takes 3.
    // Pine is tied to kind 2, so kind 1 gets {1, 2} and kind 2 gets all three.
    EXPECT_TRUE(m_source.TreesAllowedOn(0).empty());
    EXPECT_EQ(m_source.TreesAllowedOn(1), (std::vector<int>{1, 2}));
    EXPECT_EQ(m_source.TreesAllowedOn(2), (std::vector<int>{1, 2, 3}));
    bool patch = false;
    bool rock = false;
    for (const TRandomMapDrawDef& def : m_source.DrawDefs()) {
        patch |= def.name == "gp_flowers" && def.groundKind == 1;
        rock |= def.name == "go_stones" && def.groundKind == 2;
    }
    EXPECT_TRUE(patch);
    EXPECT_TRUE(rock);
}

TEST_F(LibraryMapSource, GeneratesTilesOfTheLoadedSet) {
    tagNewMapSettings s;
    CreateMapStruct(&s, 96, 2, 0, 606, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr,
                    nullptr, 0);
    CParityRnd rnd;
    TRandomMap map;
    ASSERT_EQ(BuildRandomMap(s, m_source, rnd, map), nullptr);
    EXPECT_EQ(map.terrainSetName, "test");
    int kinds[3] = {0, 0, 0};
    // A tile word holds the lower kind in bits 7 to 9, the higher one in bits 4 to 6 and the tree
    // from bit 11 up. Tiles with bit 0x400 are left out of the count, as their bits 4 to 6 need
    // not be a kind and could index past the three counters.
    for (WORD t : map.tiles) {
        if (!(t & 0x400))
            ++kinds[(t >> 4) & 7];
        if (t >> 11) {
            EXPECT_GE((t >> 7) & 7, 1);
        }
    }
    EXPECT_GT(kinds[0], 0);
    EXPECT_GT(kinds[1], 0);
}

TEST_F(LibraryMapSource, QuorCreateRandomMapWritesAMemoryMap) {
    const BYTE races[8] = {1, 2, 3, 1, 2, 3, 1, 2};
    std::vector<WORD> tiles[2];
    // Seed and races are fixed, so both rounds must give the same tiles. The settings are deleted
    // before the map is read, so the map must not depend on them.
    for (std::vector<WORD>& t : tiles) {
        tagNewMapSettings* s = CreateMapStruct(nullptr, 64, 2, 3, 4711, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0,
                                               0, 0, 0, 0, races, nullptr, nullptr, 0);
        tagMapHandle* map = QuorCreateRandomMap(s);
        DeleteMapStruct(s);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(+map->mapSize, 64);
        EXPECT_EQ(+map->randomSeed, 4711u);
        EXPECT_STREQ(map->randomTerrainSet, "test");
        t.assign(64 * 64, 0);
        EXPECT_EQ(ReadTiles(map, t.data(), 0xFFFFFFFF, DWORD(t.size() * 2)), nullptr);
        CloseMapFile(map);
    }
    EXPECT_EQ(tiles[0], tiles[1]);
    // Without this check, two reads that left the buffers at zero would pass as equal.
    EXPECT_NE(tiles[0], std::vector<WORD>(64 * 64, 0));
    // The map's size became the current one: the loaded set holds its vertex
    // flags, as the tile expansion left them (flag 0, no fill).
    const TLoadedTerrain* t = GetLoadedTerrain();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->vertexMapSize, 64);
    // Vertices are the corners of the tiles, one more per side than there are tiles: 65 by 65, or
    // 4225, for size 64.
    ASSERT_EQ(t->vertexFlags.size(), 65u * 65u);
    for (DWORD v : t->vertexFlags)
        ASSERT_EQ(v, 0x200u | (1u << 21) | (1u << 23));
}

// Settings from outside name any size: one that no random map has is refused
// before the loaded set's vertex flags are sized by it (65535 would ask for
// 17 GB), and so are more players than a map holds.
TEST_F(LibraryMapSource, UnknownSizesAndPlayerCountsAreRefusedBeforeAnythingIsSized) {
    // A good map first brings the vertex flags to size 64, a known state that each refused call
    // below must leave alone.
    tagNewMapSettings* made = CreateMapStruct(nullptr, 64, 2, 3, 4711, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, nullptr, nullptr, nullptr, 0);
    tagMapHandle* map = QuorCreateRandomMap(made);
    ASSERT_NE(map, nullptr);
    CloseMapFile(map);
    const tagNewMapSettings good = *made;
    DeleteMapStruct(made);

    struct TCase {
        WORD mapSize;
        BYTE playerCount;
    };
    // 100 lies between the valid sizes 96 and 128, and 513 is one past the largest. The last two
    // cases pair a valid size with too many players, 9 being one above the limit.
    const TCase cases[] = {{65535, 2}, {0, 2}, {100, 2}, {513, 2}, {1024, 2}, {64, 9}, {512, 255}};
    for (const TCase& c : cases) {
        tagNewMapSettings s = good;
        s.mapSize = c.mapSize;
        s.playerCount = c.playerCount;
        EXPECT_EQ(QuorCreateRandomMap(&s), nullptr) << c.mapSize << " " << int(c.playerCount);
        const TLoadedTerrain* t = GetLoadedTerrain();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->vertexMapSize, 64) << c.mapSize;
        EXPECT_EQ(t->vertexFlags.size(), 65u * 65u) << c.mapSize;
    }
}

// A working record filled by CreateRandomMap and edited, as the image tool's
// settings dialog does: the same record gives the same map, an edited
// terrain row or tree row another one, a cleared seed a fresh seed each time
// (from the library's generator, which goes on), and rows the generator
// cannot use (a divisor of 0, a kind the set lacks) no map.
TEST_F(LibraryMapSource, AnEditedWorkingRecordMakesTheMapFromItsOwnValues) {
    // Closes the map it is given, so a map can be read only once. The pointer comes in by value,
    // so the caller's variable is stale until it is assigned again. EXPECT is used because the
    // bare return in ASSERT would not compile in a lambda that returns a value.
    const auto tilesOf = [](tagMapHandle* map) {
        std::vector<WORD> t(std::size_t(map->mapSize) * std::size_t(map->mapSize), 0);
        EXPECT_EQ(ReadTiles(map, t.data(), 0xFFFFFFFF, DWORD(t.size() * 2)), nullptr);
        CloseMapFile(map);
        return t;
    };
    tagNewMapSettings s;
    CreateMapStruct(&s, 64, 2, 0, 4711, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr,
                    nullptr, 0);
    tagRndMS work{};
    tagMapHandle* map = CreateRandomMap(&s, work);
    ASSERT_NE(map, nullptr);
    const std::vector<WORD> original = tilesOf(map);
    ASSERT_EQ(work.rows.size(), 2u);
    EXPECT_EQ(work.trees[4], 4000);

    map = CreateRandomMapFrom(&s, work);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(tilesOf(map), original);

    // More water: the base map cut at 250 of 255.
    tagRndMS wet = work;
    wet.rows[0].low = 250;
    map = CreateRandomMapFrom(&s, wet);
    ASSERT_NE(map, nullptr);
    const std::vector<WORD> wetTiles = tilesOf(map);
    const auto water = [](const std::vector<WORD>& t) {
        std::size_t n = 0;
        for (WORD code : t)
            n += ((code >> 4) & 7) == 0;
        return n;
    };
    // The map has 64 * 64 = 4096 tiles, so the water must grow by more than 1024 of them.
    EXPECT_GT(water(wetTiles), water(original) + original.size() / 4);
    EXPECT_EQ(wet.seed, 4711u);

    // No trees where the tree row's range is empty and its scatter is off.
    tagRndMS bare = work;
    // Heights are bytes and end at 255, so a range from 300 to 300 matches none of them.
    bare.trees = {300, 300, 1, 1, 0, 1, 1, 300};
    map = CreateRandomMapFrom(&s, bare);
    ASSERT_NE(map, nullptr);
    const std::vector<WORD> bareTiles = tilesOf(map);
    std::size_t trees = 0, treesBefore = 0;
    for (std::size_t i = 0; i < bareTiles.size(); ++i) {
        trees += (bareTiles[i] >> 11) != 0;
        treesBefore += (original[i] >> 11) != 0;
    }
    EXPECT_LT(trees, treesBefore);

    tagRndMS fresh = work;
    fresh.seed = 0;
    map = CreateRandomMapFrom(&s, fresh);
    ASSERT_NE(map, nullptr);
    CloseMapFile(map);
    // The seed drawn is written back into the record, so it is kept here before the field is
    // cleared for the second draw.
    const DWORD first = fresh.seed;
    fresh.seed = 0;
    map = CreateRandomMapFrom(&s, fresh);
    ASSERT_NE(map, nullptr);
    CloseMapFile(map);
    EXPECT_NE(first, 0u);
    EXPECT_NE(fresh.seed, 0u);
    EXPECT_NE(fresh.seed, first);
    EXPECT_EQ(s.seed, fresh.seed);

    for (const TRandomTerrainRow bad :
         {TRandomTerrainRow{0, 1, 110, 0, 1, 0}, TRandomTerrainRow{0, 9, 110, 0, 1, 1}}) {
        // Each round spoils row 0 of a new copy, so one bad row is enough for the refusal: first d
        // is 0, then kindB is 9 where the set ends at 2.
        tagRndMS broken = work;
        broken.rows[0] = bad;
        EXPECT_EQ(CreateRandomMapFrom(&s, broken), nullptr);
    }
}
