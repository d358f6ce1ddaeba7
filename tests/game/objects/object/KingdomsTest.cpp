// What the factory uses of the kingdoms: their set-up, population limits,
// the diplomacy entries that share resources, and the treasury's spending
// order and shortage message.
#include "gamedata/defs/ObjectDefs.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class KingdomsTest : public CObjectWorldTest {};

// TKingdom's fields are packed: the checks take them by value (+field).
TEST_F(KingdomsTest, AKingdomIsSetUpOnceWithItsDefaults) {
    TKingdom* k = InitKingdom(4, "Alice", "North", 7);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(+k->inUse, 1u);
    EXPECT_EQ(+k->index, 4);
    EXPECT_EQ(+k->setupSlot, 4);
    EXPECT_EQ(+k->initByte, 7);
    EXPECT_STREQ(k->player, "Alice");
    EXPECT_STREQ(k->name, "North");
    EXPECT_EQ(+k->housingCapacity, 1);
    EXPECT_EQ(+k->popLimit, 200);
    EXPECT_EQ(+k->peonResAmount[9], 10u);
    EXPECT_EQ(+k->expSpeed, 1);
    EXPECT_EQ(+k->mannaRestoration, 2);
    EXPECT_EQ(+k->kungFuExp, -1);
    EXPECT_EQ(+k->canRescue, 1u);
    EXPECT_NE(GetKingdomTreasury(4), nullptr);
    EXPECT_EQ(GetKingdomTreasury(4)->GetKingdomIndex(), 4);
    // A second set-up changes nothing, names included.
    EXPECT_EQ(InitKingdom(4, "Bob", "South", 1), k);
    EXPECT_STREQ(k->player, "Alice");
    // Nature and Rescue keep their own names and no setup slot.
    EXPECT_STREQ(InitKingdom(kKingdomNature, "x", "Forest", 0)->name, "Nature");
    EXPECT_STREQ(InitKingdom(kKingdomRescue, "x", nullptr, 0)->name, "Rescue");
    EXPECT_EQ(+GetKingdom(kKingdomRescue)->setupSlot, 0);
    // Names are cut to their fields.
    TKingdom* longNames = InitKingdom(5, "A player name of more than thirty-two letters", nullptr, 0);
    EXPECT_EQ(std::strlen(longNames->player), kKingdomPlayerSize - 1);
    // Indices outside the table.
    EXPECT_EQ(InitKingdom(12, "x", "y", 0), nullptr);
    EXPECT_EQ(GetKingdom(12), nullptr);
    EXPECT_EQ(GetKingdom(255), nullptr);
    EXPECT_EQ(GetKingdomTreasury(12), nullptr);
    ResetKingdom(4);
    EXPECT_EQ(GetKingdom(4), nullptr);
    EXPECT_EQ(GetKingdomTreasury(4), nullptr);
}

TEST_F(KingdomsTest, ThePopulationIsFullAtTheSmallerOfTheTwoLimits) {
    TKingdom* k = GetKingdom(1);
    EXPECT_EQ(GetPopulationLimit(1), 1); // capacity 1, limit 200
    EXPECT_FALSE(IsPopulationFull(1));
    k->population = 1;
    EXPECT_TRUE(IsPopulationFull(1));
    k->housingCapacity = 50;
    k->popLimit = 20;
    EXPECT_EQ(GetPopulationLimit(1), 20);
    EXPECT_FALSE(IsPopulationFull(1));
    k->population = 20;
    EXPECT_TRUE(IsPopulationFull(1));
    EXPECT_FALSE(IsPopulationFull(6)); // not in use
    EXPECT_EQ(GetPopulationLimit(6), 0);
}

TEST_F(KingdomsTest, SpendingDrawsOnTheOwnStockThenOnTheSharingKingdoms) {
    CTreasury* own = GetKingdomTreasury(1);
    CTreasury* ally = GetKingdomTreasury(2);
    own->Set(kResourceGold, 100);
    ally->Set(kResourceGold, 80);
    EXPECT_EQ(own->GetAvailable(kResourceGold), 100u);
    SetDiplomacy(2, 1, kDiploSharedResources);
    EXPECT_EQ(own->GetAvailable(kResourceGold), 180u);
    EXPECT_FALSE(own->Has(kResourceGold, 181));
    own->Spend(kResourceGold, 181); // more than available: nothing
    EXPECT_EQ(own->GetAmount(kResourceGold), 100u);
    own->Spend(kResourceGold, 150);
    EXPECT_EQ(own->GetAmount(kResourceGold), 0u);
    EXPECT_EQ(ally->GetAmount(kResourceGold), 30u);
    // A kingdom whose own entry lacks the sharing bit sees only the others'.
    SetDiplomacy(1, 1, 0);
    own->Set(kResourceGold, 500);
    EXPECT_EQ(own->GetAvailable(kResourceGold), 30u);
    // Nature sees only the shares of the players.
    InitKingdom(kKingdomNature, "Nature", "Nature", 0);
    SetDiplomacy(kKingdomNature, kKingdomNature, kDiploSharedResources);
    GetKingdomTreasury(kKingdomNature)->Set(kResourceGold, 999);
    EXPECT_EQ(GetKingdomTreasury(kKingdomNature)->GetAvailable(kResourceGold), 0u);
    // The local player's counters are refreshed.
    view.screenNotifications.clear();
    own->Add(kResourceWood, 1);
    ally->Add(kResourceWood, 1);
    ASSERT_EQ(view.screenNotifications.size(), 1u);
    EXPECT_EQ(view.screenNotifications[0], -1);
}

TEST_F(KingdomsTest, TheShortageMessageNamesTheFirstMissingResource) {
    CTreasury* t = GetKingdomTreasury(1);
    const std::uint32_t stock[kSpentResources] = {10, 10, 10, 10};
    t->SetAll(stock);
    struct TCase {
        std::uint32_t cost[kSpentResources]; // gold, stone, food, wood
        const char* text;
    };
    const TCase cases[] = {
        {{11, 10, 10, 11}, "Not enough gold."},
        {{10, 10, 11, 11}, "Not enough wood."},
        {{10, 10, 11, 10}, "Not enough food."},
        {{10, 11, 11, 11}, "Not enough stone."},
        {{10, 10, 10, 10}, ""},
    };
    for (const TCase& c : cases) {
        EXPECT_STREQ(t->GetShortageMessage(c.cost), c.text);
        EXPECT_EQ(t->HasAll(c.cost), c.text[0] == '\0');
    }
}

TEST_F(KingdomsTest, AnObjectIsAffordableByTheCostOfItsRacePart) {
    const TObjectDef* house = FindObjectDef(66, 1);
    std::uint32_t cost[kSpentResources];
    GetRaceCost(house, 2, cost);
    CTreasury* t = GetKingdomTreasury(1);
    t->SetAll(cost);
    EXPECT_TRUE(t->CanAffordObject(house, 2));
    ASSERT_GT(cost[kResourceGold], 0u);
    t->Set(kResourceGold, cost[kResourceGold] - 1);
    EXPECT_FALSE(t->CanAffordObject(house, 2));
    EXPECT_TRUE(t->CanAffordObject(nullptr, 1));
}

} // namespace
