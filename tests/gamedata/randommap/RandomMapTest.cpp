#include "gamedata/randommap/RandomMap.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Rnd.h"
#include "gamedata/defs/DefsDebug.h"
#include "gamedata/randommap/MapSettings.h"
#include "gamedata/randommap/PlayerAreas.h"
#include "gamedata/randommap/RandomMapState.h"
#include "tests/gamedata/randommap/PlainHeights.h"
#include "tests/gamedata/randommap/RandomMapTestData.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

class RandomMapGen : public ::testing::Test {
protected:
    void SetUp() override {
        InitRandomMapModule();
        WriteRandomMapTestFiles(m_folder);
        ASSERT_EQ(m_folder.Start(), nullptr);
    }
    void TearDown() override { DoneRandomMapModule(); }

    TRandomMap Build(tagNewMapSettings& s) {
        CParityRnd rnd;
        TRandomMap map;
        EXPECT_EQ(BuildRandomMap(s, m_source, rnd, map), nullptr);
        return map;
    }

    CProgramFolder m_folder;
    CRandomMapTestSource m_source;
};

std::vector<const TRandomMapObject*> OfClass(const TRandomMap& map, WORD classId) {
    std::vector<const TRandomMapObject*> out;
    for (const TRandomMapObject& o : map.objects) {
        if (o.classId == classId)
            out.push_back(&o);
    }
    return out;
}

} // namespace

TEST_F(RandomMapGen, SameSettingsAndSeedGiveTheSameMapTwice) {
    tagNewMapSettings a = RandomMapTestSettings(128, 4, 4242);
    tagNewMapSettings b = RandomMapTestSettings(128, 4, 4242);
    const std::string first = RandomMapTestBytes(Build(a));
    EXPECT_EQ(first, RandomMapTestBytes(Build(b)));
    tagNewMapSettings c = RandomMapTestSettings(128, 4, 4243);
    EXPECT_NE(first, RandomMapTestBytes(Build(c)));
}

// A helper program (RandomMapChild.cpp) builds the same map in a process of
// its own and writes its bytes.
TEST_F(RandomMapGen, AnotherProcessMakesTheSameMap) {
    const std::filesystem::path out = std::filesystem::path(m_folder.Dir()) / "child.map";
    const std::string command = std::string("'") + QUOR_RANDOMMAP_CHILD + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    std::stringstream child;
    child << in.rdbuf();
    tagNewMapSettings s = RandomMapChildSettings();
    const std::string here = RandomMapTestBytes(Build(s));
    EXPECT_GT(here.size(), std::size_t(192 * 192 * 2));
    EXPECT_EQ(child.str(), here);
}

// Where the castles go depends on the size and the player count together, so
// every pair is built; the decorations placed around them (patches, rocks,
// cliffs, animals, trees, items) do not depend on the player count, so they are
// built once per size, with every player, and left out of the other pairs.
TEST_F(RandomMapGen, EveryMapSizeAndPlayerCountGenerates) {
    TRandomMapTestOptions bare;
    bare.patches = bare.rocks = bare.cliffs = bare.animals = bare.trees = bare.items = 0;
    for (int size : {64, 96, 128, 192, 256, 384, 512}) {
        for (int players = 0; players <= 8; ++players) {
            tagNewMapSettings s = RandomMapTestSettings(size, players, DWORD(size * 10 + players),
                                                        players == 8 ? TRandomMapTestOptions() : bare);
            const TRandomMap map = Build(s);
            ASSERT_EQ(map.tiles.size(), std::size_t(size) * size);
            const int expected = players == 1 ? 0 : players;
            EXPECT_EQ(map.playerCount, expected);
            // Every player stands in a castle of its own.
            EXPECT_EQ(int(OfClass(map, 44).size()), expected) << size << " " << players;
            for (int slot = 0; slot < expected; ++slot)
                EXPECT_GE(map.castleX[std::size_t(slot)], 0) << size << " " << players << " " << slot;
        }
    }
}

TEST_F(RandomMapGen, CastlesTowersAndResourcesFollowTheShapes) {
    tagNewMapSettings s = RandomMapTestSettings(256, 4, 1717);
    const TRandomMap map = Build(s);
    const int n = 256;
    std::vector<int> occupied(std::size_t(n) * n, 0);
    auto cover = [&](const TRandomMapObject& o, int w, int h) {
        for (int y = o.y; y < o.y + h; ++y) {
            for (int x = o.x; x < o.x + w; ++x) {
                ASSERT_TRUE(x >= 0 && y >= 0 && x < n && y < n);
                EXPECT_EQ(occupied[std::size_t(y) * n + x]++, 0) << "overlap at " << x << "," << y;
            }
        }
    };
    for (int slot = 0; slot < 4; ++slot) {
        const TShapeBox& box = map.shapeBoxes[std::size_t(slot)];
        const TPlayerArea area = MakePlayerAreas(n, 4)[std::size_t(map.areaOfSlot[std::size_t(slot)])];
        EXPECT_GE(box.x, area.x0);
        EXPECT_GE(box.y, area.y0);
        EXPECT_LE(box.x + box.width - 1, area.x1);
        EXPECT_LE(box.y + box.height - 1, area.y1);
        // The castle (4 x 4) stands one tile inside the castle square of the
        // shape (12 x 12 from s / 2 - 6).
        const int c0 = box.width / 2 - 6;
        EXPECT_GE(map.castleX[std::size_t(slot)], box.x + c0 + 1);
        EXPECT_LE(map.castleX[std::size_t(slot)] + 4, box.x + c0 + 12 - 1);
        EXPECT_GE(map.castleY[std::size_t(slot)], box.y + c0 + 1);
        EXPECT_LE(map.castleY[std::size_t(slot)] + 4, box.y + c0 + 12 - 1);
        // The castle's position is in the player's kingdom record.
        const BYTE* k = map.kingdomInfo.data() + (s.number[slot] - 1) * kKingdomRecordSize;
        EXPECT_EQ(LoadLE16(k + 84), map.castleX[std::size_t(slot)]);
        EXPECT_EQ(LoadLE16(k + 86), map.castleY[std::size_t(slot)]);
        EXPECT_EQ(k[88], s.race[slot]);
    }
    for (const TRandomMapObject* o : OfClass(map, 44))
        cover(*o, 4, 4);
    const auto towers = OfClass(map, 40);
    EXPECT_EQ(towers.size(), 12u);
    for (const TRandomMapObject* o : towers)
        cover(*o, 2, 2);
    // Resources: one near object of the level's amount and two far ones, per player and kind.
    for (WORD cls : {WORD(76), WORD(78)}) {
        const auto list = OfClass(map, cls);
        EXPECT_GE(list.size(), 4u);
        EXPECT_LE(list.size(), 12u);
        int nearAmounts = 0;
        for (const TRandomMapObject* o : list) {
            cover(*o, 2, 2);
            EXPECT_EQ(o->record, RMREC_RESOURCE);
            EXPECT_EQ(o->amount % 100, 0u);
            EXPECT_GE(o->amount, 3700u);
            EXPECT_LE(o->amount, 5200u);
            nearAmounts += o->amount == 3700;
            const WORD t = map.tiles[std::size_t(o->y) * n + o->x];
            EXPECT_GE((t >> 4) & 7, 1) << "resource on water";
        }
        EXPECT_GE(nearAmounts, 4);
    }
    // Objects are written as castles, then per player gold and stone, then the peons.
    std::size_t i = 0;
    while (i < map.objects.size() && map.objects[i].classId == 40)
        ++i;
    for (int c = 0; c < 4; ++c, ++i)
        EXPECT_EQ(map.objects[i].classId, 44);
    EXPECT_TRUE(map.objects[i].classId == 76 || map.objects[i].classId == 78);
    EXPECT_EQ(OfClass(map, 1).size(), 12u);
    // Starting resources of the Medium row for the active kingdoms only.
    for (int k = 0; k < kRandomMapPlayers; ++k) {
        const BYTE* r = map.kingdomInfo.data() + k * kKingdomRecordSize;
        char name[32];
        std::snprintf(name, sizeof(name), "Kingdom%d", k);
        EXPECT_STREQ(reinterpret_cast<const char*>(r), name);
        EXPECT_EQ(r[64], k < 4 ? 1 : 0);
        EXPECT_EQ(r[66], k + 1);
        EXPECT_EQ(LoadLE16(r + 68), k < 4 ? 1000 : 0);
        EXPECT_EQ(LoadLE16(r + 80), k < 4 ? 400 : 0);
    }
}

TEST_F(RandomMapGen, RuinsLeaveOneGoldAndOneStonePerPlayer) {
    TRandomMapTestOptions o;
    o.ruins = 1;
    o.resources = 2;
    tagNewMapSettings s = RandomMapTestSettings(192, 3, 555, o);
    const TRandomMap map = Build(s);
    EXPECT_EQ(OfClass(map, 76).size(), 3u);
    EXPECT_EQ(OfClass(map, 78).size(), 3u);
    for (WORD cls : {WORD(76), WORD(78)}) {
        for (const TRandomMapObject* r : OfClass(map, cls))
            EXPECT_EQ(r->amount, 5200u);
    }
    const auto ruins = OfClass(map, 83);
    EXPECT_GE(ruins.size(), 1u);
    EXPECT_LE(ruins.size(), 4u);
    for (const TRandomMapObject* r : ruins) {
        EXPECT_EQ(r->record, RMREC_RUIN);
        EXPECT_TRUE(r->name == "gr_ruin1" || r->name == "gr_ruin2");
        EXPECT_EQ(r->block, 10);
    }
}

TEST_F(RandomMapGen, OnePlayerMeansAMapWithoutPlayers) {
    tagNewMapSettings s = RandomMapTestSettings(96, 1, 11);
    const TRandomMap map = Build(s);
    EXPECT_EQ(s.playerCount, 0);
    EXPECT_TRUE(OfClass(map, 44).empty());
    EXPECT_TRUE(OfClass(map, 40).empty());
    EXPECT_TRUE(OfClass(map, 76).empty());
    for (int k = 0; k < kRandomMapPlayers; ++k)
        EXPECT_EQ(map.kingdomInfo[std::size_t(k) * kKingdomRecordSize + 64], 0);
}

TEST_F(RandomMapGen, ZeroSeedIsReplacedByTheSeedUsed) {
    tagNewMapSettings s = RandomMapTestSettings(64, 2, 1);
    s.seed = 0;
    const TRandomMap map = Build(s);
    EXPECT_NE(s.seed, 0u);
    EXPECT_EQ(map.seed, s.seed);
    tagNewMapSettings again = RandomMapTestSettings(64, 2, s.seed);
    EXPECT_EQ(RandomMapTestBytes(Build(again)), RandomMapTestBytes(map));
    // CreateMapStruct gives fresh seeds of its own.
    tagNewMapSettings* a = CreateMapStruct(nullptr, 64, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, nullptr, nullptr, nullptr, 0);
    tagNewMapSettings* b = CreateMapStruct(nullptr, 64, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, nullptr, nullptr, nullptr, 0);
    EXPECT_NE(a->seed, 0u);
    EXPECT_NE(a->seed, b->seed);
    for (int i = 0; i < kRandomMapPlayers; ++i) {
        EXPECT_GE(a->race[i], 1);
        EXPECT_LE(a->race[i], 3);
        EXPECT_EQ(a->number[i], i + 1);
    }
    DeleteMapStruct(a);
    DeleteMapStruct(b);
}

TEST_F(RandomMapGen, PlainMapHasOneKindAndNoPlayersBuildings) {
    TRandomMapTestOptions o;
    o.plain = 1;
    o.trees = 0;
    tagNewMapSettings s = RandomMapTestSettings(64, 2, 3, o);
    const TRandomMap map = Build(s);
    for (WORD t : map.tiles)
        EXPECT_EQ(t, 144);
    EXPECT_TRUE(OfClass(map, 44).empty());
    EXPECT_TRUE(OfClass(map, 72).empty());
    EXPECT_TRUE(OfClass(map, 115).empty());
}

TEST_F(RandomMapGen, TilesTreesCliffsAndObjectsAreConsistent) {
    tagNewMapSettings s = RandomMapTestSettings(256, 2, 8080);
    const TRandomMap map = Build(s);
    const int n = 256;
    int trees = 0;
    for (WORD t : map.tiles) {
        const int a = (t >> 7) & 7;
        if (t & kCliffTileBit) {
            EXPECT_EQ(t >> 11, 0);
            continue;
        }
        const int b = (t >> 4) & 7;
        EXPECT_LE(a, b);
        EXPECT_LE(b, 2);
        if (t >> 11) {
            ++trees;
            EXPECT_GE(a, 1) << "tree on water";
            EXPECT_LE(t >> 11, 4);
            if (a == 2 && b == 2) {
                EXPECT_EQ(t >> 11, 4);
            }
        }
    }
    EXPECT_GT(trees, 30);
    EXPECT_GE(map.cliffs, 1);
    EXPECT_EQ(map.cornersA + map.cornersB, std::uint32_t(n * n));
    // Water objects on water, land objects on land.
    for (const TRandomMapObject& o : map.objects) {
        if (o.record == RMREC_ANIMATION)
            continue;
        const WORD t = map.tiles[std::size_t(o.y) * n + o.x];
        if (o.classId == 115) {
            EXPECT_EQ((t >> 4) & 7, 0);
        } else if (o.classId != 112) {
            EXPECT_GE((t >> 7) & 7, 1) << o.classId;
        }
    }
    for (const TRandomMapObject* o : OfClass(map, 112)) {
        EXPECT_GE(o->x, 16);
        EXPECT_LE(o->x, n - 17);
    }
    EXPECT_EQ(OfClass(map, 110).size(), 0u);
    EXPECT_EQ(OfClass(map, 72).size(), 1u);
    for (const TRandomMapObject& o : map.objects) {
        if (o.record == RMREC_ITEM_MAGIC) {
            EXPECT_TRUE(o.name == "item_book1" || o.name == "item_book2" || o.name == "item_book3");
            EXPECT_GE(o.values[1], 1);
            EXPECT_LE(o.values[1], 5);
        } else if (o.record == RMREC_ITEM_POTION) {
            EXPECT_GE(o.values[1], 2);
            EXPECT_LE(o.values[1], 50);
        } else if (o.record == RMREC_ANIMATION) {
            EXPECT_EQ(o.x % 32, 0);
            EXPECT_TRUE(o.name == "gp_flowers" || o.name == "go_rock") << o.name;
        }
    }
}

TEST_F(RandomMapGen, HardestSettingsEnd) {
    // The largest map with every player and option, and a crowded small one.
    tagNewMapSettings big = RandomMapTestSettings(512, 8, 0xC0FFEE);
    EXPECT_EQ(Build(big).playerCount, 8);
    TRandomMapTestOptions o;
    o.resources = 2;
    o.style = 1;
    tagNewMapSettings crowded = RandomMapTestSettings(64, 8, 77, o);
    EXPECT_EQ(Build(crowded).playerCount, 8);
}

TEST_F(RandomMapGen, BadSettingsAreRefused) {
    CParityRnd rnd;
    TRandomMap map;
    tagNewMapSettings s = RandomMapTestSettings(100, 2, 1);
    EXPECT_EQ(BuildRandomMap(s, m_source, rnd, map), ERR_BADPARAMS);
    s = RandomMapTestSettings(64, 9, 1);
    EXPECT_EQ(BuildRandomMap(s, m_source, rnd, map), ERR_BADPARAMS);
}

TEST_F(RandomMapGen, MapTypesSetTheShareOfWater) {
    std::uint32_t water[6] = {};
    for (int style : {1, 2, 3, 5}) {
        TRandomMapTestOptions o;
        o.style = BYTE(style);
        tagNewMapSettings s = RandomMapTestSettings(128, 2, 999, o);
        const TRandomMap map = Build(s);
        water[style] = map.cornersA;
        EXPECT_EQ(map.cornersA + map.cornersB, 128u * 128u);
        // Whatever the cut, the players' shapes are land.
        for (int slot = 0; slot < 2; ++slot) {
            const WORD t =
                map.tiles[std::size_t(map.castleY[std::size_t(slot)]) * 128 + map.castleX[std::size_t(slot)]];
            EXPECT_GE((t >> 7) & 7, 1) << style;
        }
    }
    // Islands (threshold 190) hold more water than type 3 (130); type 5 cuts at 0.
    EXPECT_GT(water[1], water[3]);
    EXPECT_LT(water[5], 128u * 128u / 50);
}

namespace {

// Water below 128 and grass above, rough as 3/2, and no shapes.
class CCutOnlySource : public CRandomMapTestSource {
public:
    std::vector<TRandomTerrainRow> RandomTerrainRows() const override { return {{0, 1, 128, 0, 3, 2}}; }
    bool LoadShape(const char*, TRandomMapShape&) const override { return false; }
};

} // namespace

// The tiles of a 512 map without players, cut from heights computed by a plain
// implementation of the height map: the corner of a cell takes water at or
// below the threshold, and the four corners give the tile code.
TEST_F(RandomMapGen, TilesFollowTheDescribedHeightsCellByCell) {
    TRandomMapTestOptions o;
    o.cliffs = 0;
    o.trees = 0;
    tagNewMapSettings s = RandomMapTestSettings(512, 0, 666, o);
    const CCutOnlySource source;
    CParityRnd rnd;
    TRandomMap map;
    ASSERT_EQ(BuildRandomMap(s, source, rnd, map), nullptr);
    const CPlainHeights heights(512, 666, 3, 2, 0, 255);
    const int n = 512;
    auto corner = [&](int x, int y) {
        return heights.At(std::min(x, n - 1), std::min(y, n - 1)) <= 128 ? 0 : 1;
    };
    const int pattern[16] = {15, 6, 10, 2, 12, 4, 8, 0, 13, 5, 9, 1, 11, 3, 7, 15};
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int a = corner(x, y), b = corner(x + 1, y), c = corner(x, y + 1), e = corner(x + 1, y + 1);
            const int d = c != a ? c : (e == a ? b : e);
            const int m = 8 + 4 * (a == b) + 2 * (a == e) + (a == c);
            const int code = std::min(a, d) << 7 | std::max(a, d) << 4 | pattern[a >= d ? m : 15 - m];
            ASSERT_EQ(map.tiles[std::size_t(y) * n + x], code) << "tile " << x << "," << y;
        }
    }
}

// Every castle and gold or stone placement is named in the debug log, in the
// order of placement.
TEST_F(RandomMapGen, PlacementsAreWrittenToTheDebugLog) {
    ClearDefsDebugLog();
    tagNewMapSettings s = RandomMapTestSettings(192, 3, 808);
    const TRandomMap map = Build(s);
    std::string expected;
    int castles = 0;
    for (const std::string& line : map.debug) {
        expected += line;
        castles += line.rfind("Castle - x: ", 0) == 0;
    }
    EXPECT_EQ(castles, 3);
    EXPECT_NE(expected.find("Res Gold - x: "), std::string::npos);
    EXPECT_NE(expected.find("Res Stone - x: "), std::string::npos);
    EXPECT_EQ(GetDefsDebugLog(), expected);
    const TRandomMapObject* castle = OfClass(map, 44).front();
    char line[64];
    std::snprintf(line, sizeof(line), "Castle - x: %d, y: %d\n", castle->x, castle->y);
    EXPECT_NE(expected.find(line), std::string::npos);
}

// A race of 0 is drawn when the settings are made; the generator itself draws
// none, so a record that still holds 0 gives the same map as one of race 1.
TEST_F(RandomMapGen, TheGeneratorDrawsNoRace) {
    tagNewMapSettings zero = RandomMapTestSettings(128, 4, 2024);
    tagNewMapSettings one = zero;
    for (int slot = 0; slot < 4; ++slot) {
        zero.race[slot] = 0;
        one.race[slot] = 1;
    }
    const TRandomMap a = Build(zero);
    const TRandomMap b = Build(one);
    ASSERT_EQ(a.objects.size(), b.objects.size());
    EXPECT_EQ(a.tiles, b.tiles);
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        EXPECT_EQ(a.objects[i].classId, b.objects[i].classId);
        EXPECT_EQ(a.objects[i].x, b.objects[i].x);
        EXPECT_EQ(a.objects[i].y, b.objects[i].y);
    }
    // CreateMapStruct draws 1-3 for every slot whose race is 0.
    tagNewMapSettings drawn;
    CreateMapStruct(&drawn, 128, 4, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr,
                    nullptr, 0);
    for (int slot = 0; slot < kRandomMapPlayers; ++slot) {
        EXPECT_GE(drawn.race[slot], 1);
        EXPECT_LE(drawn.race[slot], 3);
    }
}

// Towers of one player never share a cell, over many seeds and sizes, even
// where candidates of two sides of the shape overlap.
TEST_F(RandomMapGen, TowersNeverOverlap) {
    for (int size : {64, 128}) {
        for (DWORD seed = 1; seed <= 16; ++seed) {
            tagNewMapSettings s = RandomMapTestSettings(size, 2, seed);
            const TRandomMap map = Build(s);
            std::map<std::pair<int, int>, int> cells;
            for (const TRandomMapObject* o : OfClass(map, 40)) {
                for (int y = o->y; y < o->y + 2; ++y) {
                    for (int x = o->x; x < o->x + 2; ++x) {
                        const int before = cells[std::make_pair(x, y)]++;
                        ASSERT_EQ(before, 0) << "size " << size << " seed " << seed;
                    }
                }
            }
        }
    }
}

namespace {

// Trees whose weight is 0 (a divisor above 100) on every height.
class CHeavyTreeSource : public CRandomMapTestSource {
public:
    std::array<int, 8> RandomTreeRow(int) const override { return {0, 255, 1, 1, 4000, 200, 200, 50}; }
};

} // namespace

// A weight of 0 makes the range of the tree draw empty: no tree grows.
TEST_F(RandomMapGen, TreesOfWeightZeroNeverGrow) {
    TRandomMapTestOptions o;
    o.cliffs = 0;
    tagNewMapSettings s = RandomMapTestSettings(128, 0, 99, o);
    const CHeavyTreeSource source;
    CParityRnd rnd;
    TRandomMap map;
    ASSERT_EQ(BuildRandomMap(s, source, rnd, map), nullptr);
    for (WORD code : map.tiles)
        ASSERT_EQ(code >> 11, 0);
}

// The settings as saved games and demos keep them: every field at its offset,
// and back again unchanged.
TEST(NewMapSettingsRecord, StoresEveryFieldAtItsOffsetAndReadsItBack) {
    const BYTE races[8] = {1, 2, 3, 0, 1, 2, 3, 1};
    const BYTE orders[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    const BYTE numbers[8] = {11, 12, 13, 14, 15, 16, 17, 18};
    tagNewMapSettings* s =
        CreateMapStruct(nullptr, 384, 6, 5, 0x12345678, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xA1B2,
                        0xC3D4E5F6, 0x77, races, orders, numbers, 0x99);
    BYTE out[kNewMapSettingsStoredSize + 1];
    out[kNewMapSettingsStoredSize] = 0xEE;
    StoreNewMapSettings(*s, out);
    EXPECT_EQ(out[kNewMapSettingsStoredSize], 0xEE);
    EXPECT_EQ(LoadLE16(out + 0), 384);
    EXPECT_EQ(out[2], 6);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(LoadLE32(out + 4), 0x12345678u);
    EXPECT_EQ(out[8], 5);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(out[9 + i], i + 1) << "option " << i + 1;
    EXPECT_EQ(out[23], 0);
    EXPECT_EQ(LoadLE16(out + 24), 0xA1B2);
    EXPECT_EQ(LoadLE32(out + 26), 0xC3D4E5F6u);
    EXPECT_EQ(out[30], 0x77);
    EXPECT_EQ(out[31 + 1], 2);
    EXPECT_EQ(out[39], 8);
    EXPECT_EQ(out[47 + 7], 18);
    EXPECT_EQ(out[55], 0x99);

    const tagNewMapSettings back = LoadNewMapSettings(out);
    BYTE again[kNewMapSettingsStoredSize];
    StoreNewMapSettings(back, again);
    EXPECT_EQ(std::memcmp(out, again, sizeof again), 0);
    EXPECT_EQ(back.race[3], s->race[3]); // a random race was drawn once, and kept
    DeleteMapStruct(s);
}
