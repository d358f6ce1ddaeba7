// The search and wander steps in a whole game of "Two Camps": a worker
// gathering resource bundles finds the nearest one lying about, picks it up
// and takes it home; a worker tending cows with no cow to milk wanders about
// near where it stands and comes home again.
#include "tests/support/HeadlessGame.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/MapCells.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t kKindResItem = 80;
constexpr std::uint16_t kKindKeep = 44;
constexpr std::uint8_t kWood = 3;

std::uint32_t Wood(std::uint8_t kingdom) {
    const CTreasury* treasury = GetKingdomTreasury(kingdom);
    return treasury ? treasury->GetAmount(kWood) : 0;
}

CWVisualObject* Bundle(std::int16_t x, std::int16_t y, std::uint16_t amount) {
    tagResItemCreateData record;
    CreateObjData(record, x, y, kWood, amount, 0);
    return CreateObject(kKindResItem, &record, kCreateScenarioObject);
}

CWVisualObject* Keep(CHeadlessGame& game) {
    for (CWVisualObject* building : game.Buildings(1))
        if (building->GetClassId() == kKindKeep)
            return building;
    return nullptr;
}

TEST(UnitSearchGameTest, AGathererFetchesTheNearestBundleAndTakesItHome) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    game.RunTicks(3);
    const std::vector<CWVisualObject*> workers = game.Units(1);
    ASSERT_FALSE(workers.empty());
    CWVisualObject* worker = workers.front();
    const std::int16_t x = worker->tileX;
    const std::int16_t y = worker->tileY;
    // A near bundle and a far one (beyond the search's reach of 8 cells),
    // both on open ground south of the camp.
    CWVisualObject* near = Bundle(x, static_cast<std::int16_t>(y + 5), 30);
    CWVisualObject* far = Bundle(static_cast<std::int16_t>(x + 3), static_cast<std::int16_t>(y + 14), 40);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    const TObjectHandle nearHandle = near->GetHandle();
    const TObjectHandle farHandle = far->GetHandle();
    const std::uint32_t before = Wood(1);

    worker->SetProgram(MakeGatherResourceItemsProgram(x, y), kProgramPriorityDefault);
    game.RunTicks(1500);
    // The near bundle went home with the worker; the far one still lies,
    // out of reach of the search from the worker's place, where it came
    // back to and stopped gathering.
    EXPECT_EQ(GetObjectByHandle(nearHandle), nullptr);
    EXPECT_EQ(GetObjectByHandle(farHandle), far);
    EXPECT_EQ(Wood(1), before + 30);
    EXPECT_LE(std::abs(worker->tileX - x) + std::abs(worker->tileY - y), 5); // others stand about
    ASSERT_NE(worker->program, nullptr);
    EXPECT_NE(worker->program->Kind(), kProgGatherResourceItems);
}

TEST(UnitSearchGameTest, AHerdsmanWithoutCowsWandersNearByAndComesHome) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    game.RunTicks(3);
    const std::vector<CWVisualObject*> workers = game.Units(1);
    ASSERT_FALSE(workers.empty());
    CWVisualObject* worker = workers.front();
    CWVisualObject* home = Keep(game);
    ASSERT_NE(home, nullptr);
    worker->SetProgram(MakeTendCowsProgram(home), kProgramPriorityDefault);
    std::set<std::pair<int, int>> cells;
    int farthest = 0;
    for (int i = 0; i < 120; ++i) {
        game.RunTicks(20);
        cells.insert({worker->tileX, worker->tileY});
        TShortRect r{};
        home->GetTileRect(r);
        const int gap = std::max({0, r.left - worker->tileX, worker->tileX - r.right, r.top - worker->tileY,
                                  worker->tileY - r.bottom});
        farthest = std::max(farthest, gap);
    }
    // It walked to many places, none far from home, and still tends cows.
    EXPECT_GT(cells.size(), 6u);
    EXPECT_LE(farthest, 8);
    ASSERT_NE(worker->program, nullptr);
    EXPECT_EQ(worker->program->Kind(), kProgTendCows);
}

TEST(UnitSearchGameTest, AGroupWaitsAtItsGatheringPlaceForTheOthersAndMovesOnTogether) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    game.RunTicks(3);
    constexpr std::uint16_t kKindSwordsman = 3;
    auto soldier = [](std::int16_t x, std::int16_t y) {
        tagObjCreateData record;
        CreateObjData(record, x, y, kKindSwordsman, 1, 1, 0);
        return CreateObject(kKindSwordsman, &record, kCreateScenarioObject);
    };
    // One soldier next to the gathering place, two far from it.
    CWVisualObject* near = soldier(40, 11);
    CWVisualObject* far1 = soldier(31, 15);
    CWVisualObject* far2 = soldier(32, 15);
    ASSERT_TRUE(near && far1 && far2);
    TApproachGroup group;
    group.area = TShortRect{37, 12, 39, 14};
    group.value = 32;
    constexpr std::int16_t kGoalX = 44;
    constexpr std::int16_t kGoalY = 7;
    for (CWVisualObject* unit : {near, far1, far2})
        unit->SetProgram(MakeApproachProgram(kGoalX, kGoalY, group, 2), kProgramPriorityDefault);

    // The near one is there at once and waits while the others walk up.
    game.RunTicks(60);
    ASSERT_NE(near->program, nullptr);
    EXPECT_EQ(near->program->Kind(), kProgApproach);
    EXPECT_EQ(near->program->Current(), 3); // "Wait others"
    const int nearGoal = std::abs(near->tileX - kGoalX) + std::abs(near->tileY - kGoalY);
    EXPECT_GT(nearGoal, 6);
    // All three end at the goal.
    game.RunTicks(1200);
    for (const CWVisualObject* unit : {near, far1, far2}) {
        EXPECT_LE(std::abs(unit->tileX - kGoalX), 2) << unit->GetHandle();
        EXPECT_LE(std::abs(unit->tileY - kGoalY), 2) << unit->GetHandle();
    }
}

} // namespace
