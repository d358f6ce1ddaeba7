/*
 * Checks that a generated map survives being stored as a map file, in memory and on disk. The
 * tests write a map through CreateRandomMap or WriteRandomMap, read it back section by section
 * with ReadBack and compare it with what BuildRandomMap made. The generator module and the map
 * file code keep state outside these objects, so the fixture sets it up before each test and
 * resets it afterwards.
 */
#include "gamedata/randommap/RandomMapFile.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Rnd.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/mapfile/MapFile.h"
#include "gamedata/mapfile/MapFileState.h"
#include "gamedata/randommap/RandomMap.h"
#include "gamedata/randommap/RandomMapState.h"
#include "tests/gamedata/randommap/RandomMapTestData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What a map file holds of a random map, read back section by section.
struct TReadBack {
    std::vector<WORD> tiles;
    std::string kingdoms;
    std::vector<WORD> classes;
    std::vector<std::string> records;
};

// Reads the tiles and the kingdoms, then walks the object records. The map stays open, so closing
// it is left to the caller.
TReadBack ReadBack(tagMapHandle* map) {
    TReadBack r;
    r.tiles.assign(std::size_t(map->mapSize) * std::size_t(map->mapSize), 0);
    EXPECT_EQ(ReadTiles(map, r.tiles.data(), 0xFFFFFFFF, DWORD(r.tiles.size() * 2)), nullptr);
    r.kingdoms.assign(kKingdomInfoSize, '\0');
    EXPECT_EQ(ReadKingdomInfo(map, r.kingdoms.data(), 0xFFFFFFFF, kKingdomInfoSize), nullptr);
    // The cursor belongs to the handle, so it is set back here and not taken as earlier work on
    // the map left it.
    map->objectCursor = -1;
    EXPECT_EQ(OpenTmpFile(map, "objects", 0), nullptr);
    tagTObjectInfo info;
    EXPECT_EQ(GetFirstInfo(map, info), nullptr);
    std::vector<char> buffer(4096);
    while (info.moreRecords) {
        // ReadNextObject moves info on to the following record, so the length and class of the
        // current one must be taken before the call.
        const DWORD length = info.length;
        r.classes.push_back(WORD(DecodeClass(info.storedClass)));
        if (ReadNextObject(map, info, buffer.data(), DWORD(buffer.size())) != nullptr) {
            // The loop has to be left here: after a failed read moreRecords may still be set, and
            // the loop might not end.
            ADD_FAILURE() << "object record";
            break;
        }
        r.records.emplace_back(buffer.data(), length);
    }
    CloseTmpFile(map);
    return r;
}

// Each race is from 1 to 3. A race of 0 would be drawn at random, and two calls with the same
// arguments could then give different records.
tagNewMapSettings Settings(int size, int players, DWORD seed) {
    tagNewMapSettings s;
    const BYTE races[8] = {2, 3, 1, 2, 3, 1, 2, 3};
    CreateMapStruct(&s, WORD(size), BYTE(players), 0, seed, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,
                    races, nullptr, nullptr, 1);
    return s;
}

class RandomMapFile : public ::testing::Test {
protected:
    void SetUp() override {
        InitRandomMapModule();
        WriteRandomMapTestFiles(m_folder);
        ASSERT_EQ(m_folder.Start(), nullptr);
        // UnusableSettingsGiveNoMap expects no current map, so none may be left over from an
        // earlier test.
        ResetMapFileState();
    }
    void TearDown() override {
        ResetMapFileState();
        DoneRandomMapModule();
    }

    CProgramFolder m_folder;
    CRandomMapTestSource m_source;
};

} // namespace

TEST_F(RandomMapFile, MemoryMapHoldsTheGeneratedMap) {
    tagNewMapSettings s = Settings(128, 3, 2024);
    CParityRnd rnd;
    tagMapHandle* map = CreateRandomMap(&s, rnd, m_source);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(GetCurrentMap(), map);
    EXPECT_EQ(std::memcmp(map->magic, "2mrq", 4), 0);
    EXPECT_EQ(+map->mapSize, 128);
    EXPECT_EQ(+map->mapKind, 2);
    EXPECT_EQ(+map->randomFlag, 1);
    EXPECT_EQ(+map->randomSeed, 2024u);
    EXPECT_EQ(+map->playerCount, 3);
    EXPECT_STREQ(map->randomTerrainSet, "testland");
    EXPECT_STREQ(map->title, "Random Created Map");
    EXPECT_STREQ(map->author, "UNKNOWN");
    EXPECT_EQ(+map->version, 7u);

    // Building a map can change its settings and moves the generator on, so the map to compare
    // with comes from a second, equal record and a new generator.
    tagNewMapSettings again = Settings(128, 3, 2024);
    CParityRnd rnd2;
    TRandomMap generated;
    ASSERT_EQ(BuildRandomMap(again, m_source, rnd2, generated), nullptr);
    EXPECT_EQ(+map->objectCount, generated.objects.size());
    const TReadBack back = ReadBack(map);
    EXPECT_EQ(back.tiles, generated.tiles);
    EXPECT_EQ(back.kingdoms, std::string(generated.kingdomInfo.begin(), generated.kingdomInfo.end()));
    ASSERT_EQ(back.classes.size(), generated.objects.size());
    for (std::size_t i = 0; i < back.classes.size(); ++i) {
        const TRandomMapObject& o = generated.objects[i];
        EXPECT_EQ(back.classes[i], o.classId);
        const std::string& rec = back.records[i];
        ASSERT_GE(rec.size(), 56u);
        // The record's own length comes first.
        EXPECT_EQ(std::size_t(LoadLE16(rec.data())), rec.size());
        const int x = std::int16_t(LoadLE16(rec.data() + 8));
        const int y = std::int16_t(LoadLE16(rec.data() + 10));
        // The generated x of an animation is a multiple of 32 and the record holds the quotient,
        // so 320 is stored as 10. Its y is not compared.
        if (o.record == RMREC_ANIMATION) {
            EXPECT_EQ(x, o.x / 32);
            EXPECT_EQ(rec.size(), 116u);
        } else {
            EXPECT_EQ(x, o.x);
            EXPECT_EQ(y, o.y);
        }
        if (o.record == RMREC_RESOURCE) {
            ASSERT_EQ(rec.size(), 72u);
            EXPECT_EQ(LoadLE32(rec.data() + 58), o.amount);
        } else if (o.record == RMREC_FISH) {
            ASSERT_EQ(rec.size(), 60u);
            EXPECT_EQ(LoadLE16(rec.data() + 56), 1000);
        } else if (o.record == RMREC_RUIN) {
            ASSERT_EQ(rec.size(), 88u);
            // The name starts at offset 56 and is compared up to its zero byte, so the padding
            // behind it does not count.
            EXPECT_EQ(std::string(rec.c_str() + 56), o.name);
        } else if (o.record == RMREC_BASE && o.classId == 44) {
            EXPECT_EQ(BYTE(rec[13]), o.race);
            EXPECT_EQ(BYTE(rec[12]), o.block);
        }
    }
    CloseMapFile(map);
    // CloseMapFile also clears the pointer it is passed.
    EXPECT_EQ(map, nullptr);
}

// Writing and reading back a map depends on its size and, apart from that, on
// its player count, never on the two together: nine maps take every size and
// every player count from 0 to 8 once.
TEST_F(RandomMapFile, EveryMapSizeAndPlayerCountOpensAsAMapFile) {
    const int sizes[] = {64, 96, 128, 192, 256, 384, 512};
    for (int players = 0; players <= 8; ++players) {
        // The remainder wraps around the seven sizes: player counts 0 to 6 take each size once, 7
        // goes back to 64 and 8 to 96.
        const int size = sizes[players % 7];
        SCOPED_TRACE(std::to_string(size) + " " + std::to_string(players));
        tagNewMapSettings s = Settings(size, players, DWORD(size + players));
        CParityRnd rnd;
        TRandomMap generated;
        ASSERT_EQ(BuildRandomMap(s, m_source, rnd, generated), nullptr);
        const std::string path =
            m_folder.Dir() + "random" + std::to_string(size) + "_" + std::to_string(players) + ".wmp";
        tagMapHandle* map = CreateMapFile(path.c_str());
        ASSERT_NE(map, nullptr);
        // The count asked for is passed on, not generated.playerCount, which is 0 when one player
        // is asked for. The file is expected to say 1 in that case.
        ASSERT_EQ(WriteRandomMap(map, generated, players), nullptr);
        // The map is flushed and closed first, so that OpenMapFile reads the file and not the
        // handle just written.
        EXPECT_EQ(FlushMapFile(map), nullptr);
        CloseMapFile(map);
        map = OpenMapFile(path.c_str());
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(+map->mapSize, size);
        EXPECT_EQ(+map->playerCount, players);
        const TReadBack back = ReadBack(map);
        EXPECT_EQ(back.tiles, generated.tiles);
        EXPECT_EQ(back.classes.size(), generated.objects.size());
        CloseMapFile(map);
    }
}

TEST_F(RandomMapFile, UnusableSettingsGiveNoMap) {
    tagNewMapSettings s = Settings(100, 2, 1);
    CParityRnd rnd;
    EXPECT_EQ(CreateRandomMap(&s, rnd, m_source), nullptr);
    // A refused request must not leave a half-made map behind as the current one.
    EXPECT_EQ(GetCurrentMap(), nullptr);
    EXPECT_EQ(QuorCreateRandomMap(nullptr), nullptr);
}
