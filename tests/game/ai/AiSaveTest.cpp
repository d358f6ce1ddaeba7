// The computer players in a saved game: a player's saved form round trip
// with its area record chain in order, the refusal of cut or corrupt forms,
// and the module chunk that names the AI manager (none, one that restores
// with its players, one that restores to nothing).
#include "game/ai/AiManager.h"
#include "game/ai/AiSave.h"
#include "game/ai/PlayerAi.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/world/GameMap.h"
#include "tests/support/TestSave.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class AiSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateGameMap(32), 0);
        ASSERT_TRUE(RegisterAiSaveTypes());
    }
    void TearDown() override {
        delete TheAiManager();
        ClearAiReachCache();
        AiActive() = 1;
        DestroyGameMap();
    }

    // A player with something in every part of its form.
    static void Fill(PlayerAi& ai, std::uint8_t player) {
        ai.Setup(player, 2, kAiLevelEconomy | kAiLevelWar);
        ai.HomeKnown = 1;
        ai.HomeX = 12;
        ai.HomeY = 7;
        ai.HomeRegion = 3;
        ai.Stock[4] = 55;
        ai.Reserved[1] = 40;
        ai.StartReserve = 1;
        ai.Demand[4][2] = -3;
        ai.WantedDiggers[3] = 6;
        ai.ResourceOrder[0] = 3;
        ai.ResourceOrder[3] = 0;
        ai.NoWoodLeft = 1;
        ai.WoodPoint = PackPoint(4, 5);
        ai.WoodScanRadius = 9;
        ai.Phase = 4;
        ai.PlannerWord = 0x1234;
        ai.WoodScanCounter = 77;
        ai.Checksum = 0xDEADBEEF;
        ai.NextAttackTime = 900000;
        ai.GroupSerial = 5;
        ai.ForcesSent = 2;
        ai.Peons.push_back({nullptr, 17, 1});
        ai.Diggers[2].push_back({nullptr, 18, 0});
        ai.Army.push_back({nullptr, 21, 300});
        ai.Regions.assign(4, TAiRegionEntry());
        ai.Regions[2].mark1 = 1;
        ai.SizeRegionTables();
        ai.WantedHarbours[7] = 2;
        ai.ShipsByRegion[7].push_back({nullptr, 30, 4});
    }

    static void AddRecords(PlayerAi& ai, std::initializer_list<std::uint16_t> ids) {
        for (std::uint16_t id : ids) {
            ai.AreaChain.push_back(id);
            TAiAreaRecord* record = ai.AreaRecord(id);
            if (!record)
                continue; // an id no area has
            *record = TAiAreaRecord();
            record->id = id;
            record->Priority = 1000 - id;
            record->Wants = kAiWantsTowers | kAiWantsDefend;
            record->NeedForce = id * 10u;
            record->Rated = true;
            record->HostileIncoming.count[kAiBarracks] = static_cast<std::uint16_t>(id);
        }
    }

    static std::vector<std::uint8_t> SaveBytes(const PlayerAi& ai) {
        CByteSaveWriter writer;
        EXPECT_EQ(ai.Save(writer), 0u);
        return writer.out;
    }
};

TEST_F(AiSaveTest, APlayerRoundTripsWithItsRecordChainInOrder) {
    PlayerAi ai;
    Fill(ai, 3);
    AddRecords(ai, {9, 2, 40});
    const std::vector<std::uint8_t> bytes = SaveBytes(ai);

    PlayerAi loaded;
    CByteSaveReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.Load(reader), 0u);
    EXPECT_EQ(reader.Pos(), bytes.size());
    EXPECT_EQ(loaded.Player, 3);
    EXPECT_EQ(loaded.Civilisation, 2);
    EXPECT_EQ(loaded.Level, 3);
    EXPECT_EQ(loaded.HomeX, 12);
    EXPECT_EQ(loaded.HomeY, 7);
    EXPECT_EQ(loaded.HomeRegion, 3);
    EXPECT_EQ(loaded.Stock[4], 55);
    EXPECT_EQ(loaded.Reserved[1], 40);
    EXPECT_EQ(loaded.Demand[4][2], -3);
    EXPECT_EQ(loaded.WantedDiggers[3], 6);
    EXPECT_EQ(loaded.ResourceOrder[0], 3);
    EXPECT_EQ(loaded.WoodPoint, PackPoint(4, 5));
    EXPECT_EQ(loaded.Phase, 4);
    EXPECT_EQ(loaded.PlannerWord, 0x1234);
    EXPECT_EQ(loaded.Checksum, 0xDEADBEEFu);
    EXPECT_EQ(loaded.NextAttackTime, 900000u);
    EXPECT_EQ(loaded.GroupSerial, 5u);
    // Gone objects keep their places (the lists' sizes are in the checksum).
    ASSERT_EQ(loaded.Peons.size(), 1u);
    EXPECT_EQ(loaded.Peons[0].handle, 17);
    EXPECT_EQ(loaded.Peons[0].mark, 1u);
    EXPECT_EQ(loaded.Peons[0].object, nullptr);
    ASSERT_EQ(loaded.Army.size(), 1u);
    EXPECT_EQ(loaded.Army[0].score, 300);
    EXPECT_EQ(loaded.Army[0].handle, 21);
    ASSERT_EQ(loaded.Regions.size(), 4u);
    EXPECT_EQ(loaded.Regions[2].mark1, 1);
    ASSERT_EQ(loaded.WantedHarbours.size(), kRegionRecords);
    EXPECT_EQ(loaded.WantedHarbours[7], 2);
    EXPECT_EQ(loaded.ShipsByRegion[7].size(), 1u);
    // The chain: the same three records in the same order, the first at
    // the head.
    ASSERT_EQ(loaded.AreaChain, (std::vector<std::uint16_t>{9, 2, 40}));
    for (std::uint16_t id : {9, 2, 40}) {
        const TAiAreaRecord* record = loaded.AreaRecord(id);
        EXPECT_EQ(record->id, id);
        EXPECT_EQ(record->Priority, 1000 - id);
        EXPECT_EQ(record->NeedForce, id * 10u);
        EXPECT_TRUE(record->Rated);
        EXPECT_EQ(record->HostileIncoming.count[kAiBarracks], id);
    }
    // Saved again: the same bytes.
    EXPECT_EQ(SaveBytes(loaded), bytes);
}

TEST_F(AiSaveTest, EachRecordOfTheChainTakesItsFixedWidthAndAnEmptyChainOnlyItsEnd) {
    PlayerAi empty;
    Fill(empty, 2);
    PlayerAi three;
    Fill(three, 2);
    AddRecords(three, {1, 2, 3});
    // Key, four strength records of 30 bytes, the wants word, seven u32.
    constexpr std::size_t kRecordBytes = 2 + 4 * 30 + 2 + 7 * 4;
    const std::vector<std::uint8_t> a = SaveBytes(empty);
    const std::vector<std::uint8_t> b = SaveBytes(three);
    EXPECT_EQ(b.size(), a.size() + 3 * kRecordBytes);
}

// Every cut of a saved form is refused, and so are values no player has.
TEST_F(AiSaveTest, CutAndCorruptFormsAreRefused) {
    PlayerAi ai;
    Fill(ai, 4);
    AddRecords(ai, {5, 6});
    const std::vector<std::uint8_t> bytes = SaveBytes(ai);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        PlayerAi loaded;
        CByteSaveReader reader(bytes.data(), cut);
        EXPECT_NE(loaded.Load(reader), 0u) << "cut at " << cut;
    }

    // Changes of single fields that no saved player holds.
    const auto changed = [&](auto&& change) {
        PlayerAi bad;
        Fill(bad, 4);
        AddRecords(bad, {5, 6});
        change(bad);
        return SaveBytes(bad);
    };
    struct TCase {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const TCase cases[] = {
        {"kingdom 13", changed([](PlayerAi& p) { p.Player = kAiSlots; })},
        {"phase 5", changed([](PlayerAi& p) { p.Phase = kAiPhases; })},
        {"resource 4 in the order", changed([](PlayerAi& p) { p.ResourceOrder[1] = 4; })},
        {"an area twice in the chain", changed([](PlayerAi& p) { p.AreaChain.push_back(5); })},
        {"an area past the last", changed([](PlayerAi& p) { AddRecords(p, {kAiMaxAreas + 1}); })},
        {"an army beyond its size", changed([](PlayerAi& p) { p.Army.resize(kAiMaxArmy + 1); })},
    };
    for (const TCase& c : cases) {
        PlayerAi loaded;
        CByteSaveReader reader(c.bytes.data(), c.bytes.size());
        EXPECT_NE(loaded.Load(reader), 0u) << c.what;
    }
}

TEST_F(AiSaveTest, TheChunkOfAGameWithoutComputerPlayersHoldsIdZeroAndLoadsNoManager) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveAi(w) == kSaveOk; }, bytes));
    const std::size_t data = GetTestSaveDataOffset(bytes);
    ASSERT_EQ(bytes.size(), data + 8);
    EXPECT_EQ(LoadLE32(bytes.data() + data), kAiChunkTag);
    EXPECT_EQ(bytes[data], 'i'); // the tag's bytes as stored
    EXPECT_EQ(LoadLE32(bytes.data() + data + 4), 0u);

    new AiManager(); // a running manager goes
    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    EXPECT_EQ(LoadAi(load.Modules()), kLoadOk);
    EXPECT_EQ(TheAiManager(), nullptr);
}

TEST_F(AiSaveTest, TheManagerComesBackWithItsPlayers) {
    auto* manager = new AiManager();
    for (std::uint8_t k : {2, 5}) {
        auto* ai = new PlayerAi();
        Fill(*ai, k);
        manager->SetAi(k, ai);
    }
    // The new area gives each player its record of it.
    manager->CreateArea(kAreaSuffered, 3, {0, 0, 7, 7}, nullptr);
    ASSERT_EQ(manager->GetAi(5)->AreaChain, std::vector<std::uint16_t>{1});
    AiThinkPeriod() = 1000;
    const std::uint32_t checksum = manager->GetAi(5)->Checksum;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveAi(w) == kSaveOk; }, bytes));
    delete manager;
    AiThinkPeriod() = 1500;

    CTestSaveLoad load(bytes);
    ASSERT_EQ(LoadAi(load.Modules()), kLoadOk);
    AiManager* restored = TheAiManager();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(AiThinkPeriod(), 1000u);
    for (int k = 0; k < kAiSlots; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(restored->GetAi(k) != nullptr, k == 2 || k == 5);
    }
    ASSERT_NE(restored->GetAi(5), nullptr);
    EXPECT_EQ(restored->GetAi(5)->Player, 5);
    EXPECT_EQ(restored->GetAi(5)->Checksum, checksum);
    // What the manager derives from its players is there again.
    ASSERT_NE(restored->GetArea(1), nullptr);
    EXPECT_TRUE(restored->GetArea(1)->aiRecords[5]);
    EXPECT_TRUE(restored->GetArea(1)->aiRecords[2]);
    EXPECT_FALSE(restored->GetArea(1)->aiRecords[3]);
    EXPECT_EQ(restored->GetAi(5)->AreaChain, std::vector<std::uint16_t>{1});
}

// A manager id that restores to nothing, or a slot that names what is not
// that kingdom's player, fails the load and leaves no manager.
TEST_F(AiSaveTest, IdsThatRestoreToNothingOrToTheWrongPlayerFailTheLoad) {
    auto* manager = new AiManager();
    auto* ai = new PlayerAi();
    Fill(*ai, 2);
    manager->SetAi(2, ai);
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveAi(w) == kSaveOk; }, good));
    // The player filed under another kingdom's slot.
    manager->SetAi(2, nullptr);
    manager->SetAi(3, ai);
    std::vector<std::uint8_t> misfiled;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveAi(w) == kSaveOk; }, misfiled));
    delete manager;

    const std::size_t data = GetTestSaveDataOffset(good);
    std::vector<std::uint8_t> unknownId = good;
    StoreLE32(unknownId.data() + data + 4, 77);
    // The manager's id pointing at its player's chunk.
    std::vector<std::uint8_t> wrongType = good;
    StoreLE32(wrongType.data() + data + 4, 2);
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(data + 6));
    SetTestSaveChunkSize(good, kSaveTypePlayerAi, 0, 20); // its player cut short

    for (const auto& [what, bytes] :
         {std::pair{"unknown id", unknownId}, std::pair{"wrong type", wrongType},
          std::pair{"misfiled player", misfiled}, std::pair{"player cut short", good}}) {
        SCOPED_TRACE(what);
        CTestSaveLoad load(bytes);
        ASSERT_TRUE(load.IsOpen());
        EXPECT_EQ(LoadAi(load.Modules()), kLoadFailed);
        EXPECT_EQ(TheAiManager(), nullptr);
    }
    CByteSaveReader reader(cut.data() + data, 6);
    EXPECT_EQ(LoadAi(reader), kLoadFailed);
    // Another module's tag changes nothing.
    const std::uint8_t other[8] = {'d', 'n', 'a', 'r', 0, 0, 0, 0};
    CByteSaveReader wrongTag(other, sizeof other);
    EXPECT_EQ(LoadAi(wrongTag), kLoadWrongTag);
}

} // namespace
