// Unit steps in a whole game of "Two Camps": a worker sent to an item picks
// it up, and the orders "item_use" and "item_drop", carried by the command
// stream with the item they mean, use and drop what it carries; a worker
// told to explore walks on from unexplored place to unexplored place.
#include "tests/support/HeadlessGame.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameMap.h"
#include "game/session/CommandIssuers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint16_t kKindItemBonus = 81;
constexpr std::uint16_t kKindItemHealth = 106;
constexpr std::uint32_t kArgumentIsObject = 0x80000000u;
// Free places in the meadow north of kingdom 1's camp.
constexpr std::int16_t kPotionX = 16;
constexpr std::int16_t kSwordX = 18;
constexpr std::int16_t kItemY = 4;
constexpr std::int16_t kDropX = 20;
constexpr std::int16_t kDropY = 6;
constexpr std::uint32_t kWalkTicks = 400;

CWVisualObject* Item(std::uint16_t kind, std::int16_t x, std::int16_t y, const char* name, std::int16_t power,
                     std::int16_t attack) {
    tagItemAddCreateData record;
    CreateObjData(record, x, y, name, 0);
    record.health = power;
    record.attack = attack;
    record.bonusFlags = power ? 4 : 1;
    return CreateObject(kind, &record, kCreateScenarioObject);
}

std::uint32_t Cell(std::int16_t x, std::int16_t y) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16 | static_cast<std::uint16_t>(x);
}

TEST(UnitStepsGameTest, AWorkerPicksUpItemsUsesOneAndDropsTheOther) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    game.RunTicks(3);
    const std::vector<CWVisualObject*> workers = game.Units(1);
    ASSERT_FALSE(workers.empty());
    CWVisualObject* worker = workers.front();
    // The starter workers have room for two items.
    ASSERT_NE(worker->containedObjects, nullptr);
    EXPECT_EQ(worker->containedObjects->GetCapacity(), 2);
    const TObjectHandle self = worker->GetHandle();

    CWVisualObject* potion = Item(kKindItemHealth, kPotionX, kItemY, "item_potion2", 20, 0);
    CWVisualObject* sword = Item(kKindItemBonus, kSwordX, kItemY, "item_sword1", 0, 5);
    ASSERT_NE(potion, nullptr);
    ASSERT_NE(sword, nullptr);
    const TObjectHandle potionHandle = potion->GetHandle();
    const TObjectHandle swordHandle = sword->GetHandle();

    // Sent to each item, the worker walks there and picks it up.
    const std::int16_t attack = worker->attack;
    ASSERT_TRUE(game.OrderAsOwner({worker}, kPotionX, kItemY));
    game.RunTicks(kWalkTicks);
    EXPECT_EQ(potion->holderHandle, self);
    ASSERT_TRUE(game.OrderAsOwner({worker}, kSwordX, kItemY));
    game.RunTicks(kWalkTicks);
    EXPECT_EQ(sword->holderHandle, self);
    EXPECT_EQ(worker->attack, attack + 5); // the sword's bonus counts while carried
    EXPECT_EQ(worker->containedObjects->GetCount(), 2u);

    // The potion, used on the worker itself, is drunk and gone.
    const std::int16_t maxHealth = worker->maxHealth;
    const std::uint32_t use[3] = {Cell(worker->tileX, worker->tileY),
                                  static_cast<std::uint32_t>(self) << 16 | self,
                                  kArgumentIsObject | potionHandle};
    ASSERT_TRUE(IssueExecOrder(worker, "item_use", 3, use, 0));
    game.RunTicks(kWalkTicks);
    EXPECT_EQ(GetObjectByHandle(potionHandle), nullptr);
    EXPECT_EQ(worker->maxHealth, maxHealth + 20);

    // The sword is dropped at the aimed cell: it lies there and its bonus is
    // gone.
    const std::uint32_t drop[3] = {Cell(kDropX, kDropY), static_cast<std::uint32_t>(self) << 16,
                                   kArgumentIsObject | swordHandle};
    ASSERT_TRUE(IssueExecOrder(worker, "item_drop", 3, drop, 0));
    game.RunTicks(kWalkTicks);
    ASSERT_EQ(GetObjectByHandle(swordHandle), sword);
    EXPECT_EQ(sword->holderHandle, 0);
    EXPECT_FALSE(sword->GetFlags() & kObjInside);
    EXPECT_LE(std::abs(sword->tileX - kDropX), 1);
    EXPECT_LE(std::abs(sword->tileY - kDropY), 1);
    EXPECT_EQ(worker->attack, attack);
    EXPECT_EQ(worker->containedObjects->GetCount(), 0u);
}

std::uint32_t ExploredCorners(std::uint8_t kingdom) {
    const std::int32_t size = GetMapSize();
    std::uint32_t count = 0;
    for (std::int32_t y = 0; y <= size; ++y)
        for (std::int32_t x = 0; x <= size; ++x)
            count += IsCornerExplored(x, y, kingdom) ? 1 : 0;
    return count;
}

TEST(UnitStepsGameTest, AnExplorerWalksOnPastItsFirstGoal) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    game.RunTicks(3);
    const std::vector<CWVisualObject*> workers = game.Units(1);
    ASSERT_FALSE(workers.empty());
    CWVisualObject* worker = workers.front();
    const std::int16_t firstX = worker->tileX;
    const std::int16_t firstY =
        static_cast<std::int16_t>(worker->tileY > 2 ? worker->tileY - 2 : worker->tileY + 2);
    const std::uint32_t before = ExploredCorners(1);
    const std::uint32_t goal[1] = {Cell(firstX, firstY)};
    ASSERT_TRUE(IssueExecOrder(worker, "explore", 1, goal, 0));
    game.RunTicks(3000);
    // Long after its first goal the worker is still exploring, far from it,
    // and its kingdom has seen much more of the map.
    ASSERT_NE(worker->program, nullptr);
    EXPECT_EQ(worker->program->Kind(), kProgExplore);
    EXPECT_GT(std::abs(worker->tileX - firstX) + std::abs(worker->tileY - firstY), 8);
    EXPECT_GT(ExploredCorners(1), before + 100);
}

} // namespace
