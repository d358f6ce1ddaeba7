// Workers at work in a whole game of "Two Camps": sent by the command issuers
// to their camp's gold mine or to the wood beside the camp, they carry loads
// back to the keep and the kingdom's treasury grows; sent with a new farm,
// they put it up; the keep trains a new worker.
#include "tests/support/HeadlessGame.h"

#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameUtilities.h"
#include "game/session/CommandIssuers.h"
#include "game/session/CommandPackets.h"
#include "game/units/Peon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

constexpr std::uint8_t kGold = 0;
constexpr std::uint8_t kStone = 1;
constexpr std::uint8_t kWood = 3;
constexpr std::uint16_t kKindKeep = 44;
constexpr std::uint16_t kKindFarm = 47;
// Kingdom 1's camp: its gold mine, and the middle of the wood beside it.
constexpr std::int16_t kMineX = 38;
constexpr std::int16_t kMineY = 6;
constexpr std::int16_t kWoodX = 20;
constexpr std::int16_t kWoodY = 10;
// A free place in the meadow north-east of the camp for a farm.
constexpr std::int16_t kFarmX = 38;
constexpr std::int16_t kFarmY = 1;
// Enough game for several trips between the work and the keep.
constexpr std::uint32_t kWorkTicks = 1500;
// Game time for a keep to train a worker, with room to spare (ms).
constexpr std::uint32_t kTrainMs = 3 * 60 * 1000;

std::array<std::uint32_t, 4> Resources(std::uint8_t kingdom) {
    std::array<std::uint32_t, 4> amounts{};
    if (const CTreasury* treasury = GetKingdomTreasury(kingdom))
        for (std::uint8_t r = 0; r < 4; ++r)
            amounts[r] = treasury->GetAmount(r);
    return amounts;
}

// The first standing tree of the wood beside kingdom 1's camp, row by row.
bool FindTree(std::int16_t& x, std::int16_t& y) {
    for (std::int16_t ty = kWoodY - 4; ty <= kWoodY + 4; ++ty)
        for (std::int16_t tx = kWoodX - 4; tx <= kWoodX + 4; ++tx)
            if (IsStandingTree(tx, ty)) {
                x = tx;
                y = ty;
                return true;
            }
    return false;
}

// Starts "Two Camps" and gives back kingdom 1's three workers.
std::vector<CWVisualObject*> StartCamps(CHeadlessGame& game) {
    EXPECT_TRUE(game.IsReady());
    EXPECT_EQ(game.StartMap("Two Camps"), 0);
    game.RunTicks(3);
    std::vector<CWVisualObject*> workers = game.Units(1);
    EXPECT_EQ(workers.size(), 3u);
    for (const CWVisualObject* worker : workers)
        EXPECT_EQ(worker->GetClassId(), kKindPeon);
    return workers;
}

// Two workers to the gold mine, the third to a tree of the wood, each with
// its default action there.
void SendToWork(CHeadlessGame& game, const std::vector<CWVisualObject*>& workers) {
    std::int16_t treeX = 0;
    std::int16_t treeY = 0;
    ASSERT_EQ(workers.size(), 3u);
    ASSERT_TRUE(FindTree(treeX, treeY));
    EXPECT_TRUE(game.Order(*workers[0], kMineX, kMineY));
    EXPECT_TRUE(game.Order(*workers[1], kMineX, kMineY));
    EXPECT_TRUE(game.Order(*workers[2], treeX, treeY));
}

TEST(GatheringGameTest, WorkersBringGoldFromTheMineAndWoodFromTheTreesToTheKeep) {
    CHeadlessGame game;
    const std::vector<CWVisualObject*> workers = StartCamps(game);
    const std::array<std::uint32_t, 4> before = Resources(1);
    const std::array<std::uint32_t, 4> otherBefore = Resources(2);
    SendToWork(game, workers);
    game.RunTicks(kWorkTicks);
    const std::array<std::uint32_t, 4> after = Resources(1);
    EXPECT_GT(after[kGold], before[kGold]);
    EXPECT_GT(after[kWood], before[kWood]);
    // Nobody was sent to the stone.
    EXPECT_EQ(after[kStone], before[kStone]);
    // The other kingdom, left alone, gathers nothing.
    EXPECT_EQ(Resources(2), otherBefore);
    // The workers keep at it: still more after another stretch.
    game.RunTicks(kWorkTicks);
    const std::array<std::uint32_t, 4> later = Resources(1);
    EXPECT_GT(later[kGold], after[kGold]);
    EXPECT_GT(later[kWood], after[kWood]);
}

TEST(GatheringGameTest, GatheringRunsTheSameInEveryGame) {
    std::map<std::uint32_t, CHeadlessGame::TTick> first;
    std::array<std::uint32_t, 4> firstResources{};
    {
        CHeadlessGame game;
        SendToWork(game, StartCamps(game));
        game.RunTicks(kWorkTicks);
        first = game.History();
        firstResources = Resources(1);
    }
    CHeadlessGame game;
    SendToWork(game, StartCamps(game));
    game.RunTicks(kWorkTicks);
    EXPECT_EQ(Resources(1), firstResources);
    EXPECT_EQ(game.History(), first);
}

TEST(GatheringGameTest, AWorkerSentWithANewFarmPutsItUp) {
    CHeadlessGame game;
    const std::vector<CWVisualObject*> workers = StartCamps(game);
    ASSERT_FALSE(workers.empty());
    const std::array<std::uint32_t, 4> before = Resources(1);
    tagObjCreateData record;
    CreateObjData(record, kFarmX, kFarmY, kKindFarm, workers[0]->race, 1, 0);
    const std::vector<std::uint8_t> packet = BuildCreateObjectPacket(
        {workers[0]->GetHandle()}, kKindFarm, reinterpret_cast<const std::uint8_t*>(&record), record.size);
    ASSERT_TRUE(QueueCommandPacket(packet.data(), packet.size()));
    auto farm = [&]() -> CWVisualObject* {
        for (CWVisualObject* building : game.Buildings(1))
            if (building->GetClassId() == kKindFarm && building->tileX == kFarmX && building->tileY == kFarmY)
                return building;
        return nullptr;
    };
    game.RunTicks(20);
    ASSERT_NE(farm(), nullptr);
    EXPECT_FALSE(GetBuildingServices().IsBuildingComplete(*farm()));
    // The farm was paid for.
    const std::array<std::uint32_t, 4> paid = Resources(1);
    EXPECT_NE(paid, before);
    for (std::size_t r = 0; r < paid.size(); ++r)
        EXPECT_LE(paid[r], before[r]);
    game.RunTicks(kWorkTicks);
    ASSERT_NE(farm(), nullptr);
    EXPECT_TRUE(GetBuildingServices().IsBuildingComplete(*farm()));
}

TEST(GatheringGameTest, TheKeepOrderedToTrainAWorkerDeliversOne) {
    CHeadlessGame game;
    const std::vector<CWVisualObject*> workers = StartCamps(game);
    const std::vector<CWVisualObject*> buildings = game.Buildings(1);
    ASSERT_FALSE(buildings.empty());
    CWVisualObject* keep = buildings.front();
    ASSERT_EQ(keep->GetClassId(), kKindKeep);
    ASSERT_TRUE(GetBuildingServices().IsBuildingComplete(*keep));
    // The finished keep houses the camp's workers with room for more.
    EXPECT_GT(GetPopulationLimit(1), workers.size());
    EXPECT_FALSE(IsPopulationFull(1));
    const std::array<std::uint32_t, 4> before = Resources(1);
    ASSERT_TRUE(IssueExecOrder(keep, "train_peon", 1, nullptr, 0));
    game.RunTicks(20);
    // The worker was paid for at once.
    const std::array<std::uint32_t, 4> paid = Resources(1);
    EXPECT_LT(paid[kGold], before[kGold]);
    EXPECT_EQ(game.Units(1).size(), workers.size());
    // Within a few minutes of game time the keep sends the new worker out.
    game.RunFor(kTrainMs);
    const std::vector<CWVisualObject*> after = game.Units(1);
    ASSERT_EQ(after.size(), workers.size() + 1);
    const CWVisualObject* trained = nullptr;
    for (const CWVisualObject* unit : after)
        if (std::find(workers.begin(), workers.end(), unit) == workers.end())
            trained = unit;
    ASSERT_NE(trained, nullptr);
    EXPECT_EQ(trained->GetClassId(), kKindPeon);
    EXPECT_EQ(trained->kingdom, 1);
    // It stands outside the keep, next to it.
    EXPECT_FALSE(trained->GetFlags() & kObjInside);
    EXPECT_LE(ObjectDistance(*keep, *trained), 3);
}

} // namespace
