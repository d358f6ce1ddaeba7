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
        for (const char* pair : {"00", "01", "11", "12", "22"})
            m_folder.Write(std::string("IMAGES/terrain/test/") + pair + ".bmp", tile);
        m_folder.Write("IMAGES/scenery/fog_trans.bmp", tile);
        m_folder.Write("IMAGES/scenery/explore.bmp", tile);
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
    EXPECT_NE(tiles[0], std::vector<WORD>(64 * 64, 0));
    // The map's size became the current one: the loaded set holds its vertex
    // flags, as the tile expansion left them (flag 0, no fill).
    const TLoadedTerrain* t = GetLoadedTerrain();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->vertexMapSize, 64);
    ASSERT_EQ(t->vertexFlags.size(), 65u * 65u);
    for (DWORD v : t->vertexFlags)
        ASSERT_EQ(v, 0x200u | (1u << 21) | (1u << 23));
}

// Settings from outside name any size: one that no random map has is refused
// before the loaded set's vertex flags are sized by it (65535 would ask for
// 17 GB), and so are more players than a map holds.
TEST_F(LibraryMapSource, UnknownSizesAndPlayerCountsAreRefusedBeforeAnythingIsSized) {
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
