// The money ledger and the digger allocation of a computer player: the
// demand rows counted in their order of priority, the reserve of the first
// lumber camp, and the peons shared out over the resources.
#include "game/ai/AiManager.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/PlayerAi.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

namespace {

class AiEconomyTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        m_ai.Setup(1, 1, 1);
        for (int r = 0; r < 4; ++r)
            m_ai.Stock[r] = 0;
    }
    // `n` free peons (the allocation only counts them).
    void FreePeons(int n) {
        m_ai.FreePeons.clear();
        for (int i = 0; i < n; ++i)
            m_ai.FreePeons.push_back({});
    }

    PlayerAi m_ai;
};

TEST_F(AiEconomyTest, CanAffordCountsTheRowsBeforeItsOwn) {
    struct TCase {
        const char* what;
        int rows;
        std::int32_t count;
        bool useReserve;
        bool hasCastle;
        bool expected;
    };
    const TCase cases[] = {
        {"no row", 0, 1, false, false, true},
        {"row 0", 1, 1, false, false, true},
        {"rows 0 and 1 take all", 2, 1, false, false, true},
        {"row 2 too: short by 10", 3, 1, false, false, false},
        {"the reserve pays", 3, 1, true, false, true},
        {"no reserve once a castle stands", 3, 1, true, true, false},
        {"five at once", 0, 5, false, false, true},
        {"six at once", 0, 6, false, false, false},
    };
    for (const TCase& c : cases) {
        PlayerAi ai;
        ai.Setup(1, 1, 1);
        ai.Stock[0] = 100;
        ai.Reserved[0] = 20;
        ai.Demand[0][0] = 50;
        ai.Demand[1][0] = 30;
        ai.Demand[2][0] = 10;
        ai.Demand[3][0] = 1000; // the rows after the asking one never count
        if (c.hasCastle)
            ai.Castles.push_back({});
        const std::int32_t cost[4] = {20, 0, 0, 0};
        EXPECT_EQ(ai.CanAfford(cost, c.rows, c.count, c.useReserve), c.expected) << c.what;
    }
}

TEST_F(AiEconomyTest, ReserveMovesMoneyAndNeverGivesBackMoreThanWasHeld) {
    const std::int32_t cost[4] = {10, 20, 0, 5};
    m_ai.Stock[0] = 50;
    m_ai.Reserve(cost);
    EXPECT_EQ(m_ai.Stock[0], 40);
    EXPECT_EQ(m_ai.Reserved[1], 20);
    m_ai.Unreserve(cost);
    m_ai.Unreserve(cost);
    EXPECT_EQ(m_ai.Stock[0], 50);
    EXPECT_EQ(m_ai.Reserved[0], 0);
    EXPECT_EQ(m_ai.Stock[1], 0);
}

TEST_F(AiEconomyTest, DiggersFollowTheDemand) {
    struct TCase {
        const char* what;
        int peons;
        std::int32_t demand[5][4];
        std::int32_t stock[4];
        std::uint8_t unavailable[4];
        std::uint16_t wanted[4];
    };
    const TCase cases[] = {
        {"no peons", 0, {{100, 0, 0, 0}}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"the stock covers every need", 8, {{100, 50, 0, 0}}, {200, 50, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // 100 gold weighs as 150 against 150 stone.
        {"gold weighs half as much again", 6, {{100, 150, 0, 0}}, {0, 0, 0, 0}, {0, 0, 0, 0}, {3, 3, 0, 0}},
        // The script's row weighs 3 / 2, the defence row 1 / 2.
        {"rows weigh differently",
         4,
         {{0}, {0}, {0}, {0, 0, 0, 100}, {0, 0, 300, 0}},
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {0, 0, 2, 2}},
        // 4 x 150 / 250 = 2 gold, 4 x 100 / 250 = 1 wood; the one left goes
        // to the first in order: equal quotients put the higher index first.
        {"the rest in resource order", 4, {{100, 0, 0, 100}}, {0, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 2}},
        // 9 x 150 / 350 = 3 gold, 2 stone, 2 wood; the two left go to the
        // first in order, food (whose demand is largest) and wood, unless the
        // food in stock has reached its plenty.
        {"food below its plenty shares the rest",
         9,
         {{100, 100, 200, 100}},
         {0, 0, 500, 0},
         {0, 0, 0, 0},
         {3, 2, 1, 3}},
        {"food piled up gets none of the rest",
         9,
         {{100, 100, 200, 100}},
         {0, 0, 5000, 0},
         {0, 0, 0, 0},
         {3, 3, 0, 3}},
        {"a resource without sites gets none",
         3,
         {{100, 0, 0, 0}, {0}, {0}, {0, 200, 0, 0}},
         {0, 0, 0, 0},
         {0, 1, 0, 0},
         {3, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        PlayerAi ai;
        ai.Setup(1, 1, 1);
        ai.FreePeons.assign(static_cast<std::size_t>(c.peons), {});
        for (int r = 0; r < 4; ++r) {
            ai.Stock[r] = c.stock[r];
            ai.ResourceUnavailable[r] = c.unavailable[r];
            for (int row = 0; row < 5; ++row)
                ai.Demand[row][r] = c.demand[row][r];
        }
        const std::uint32_t before = ai.Checksum;
        ai.AllocateDiggers();
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(ai.WantedDiggers[r], c.wanted[r]) << c.what << ", resource " << r;
        EXPECT_NE(ai.Checksum, before) << c.what << ": the deficit is folded in";
    }
}

// Each living field of the kingdom keeps a food digger: with a shortfall the
// farmers come from the resource wanting the most, so stone's single digger
// stays; without one the other resources keep the diggers they have. While
// the food in stock covers the ledger, the fields keep at most half of the
// peons; with food piled up they keep none.
TEST_F(AiEconomyTest, EveryFieldKeepsAFarmer) {
    AddKingdom(1);
    struct TCase {
        const char* what;
        int fields;
        int freePeons;
        int goldDiggers;
        std::int32_t stock[4];
        std::uint16_t wanted[4];
    };
    // 100 gold weighs 150 against 50 stone: 3 gold and 1 stone of 4 peons.
    const TCase cases[] = {
        {"no field", 0, 4, 0, {0, 0, 0, 0}, {3, 1, 0, 0}},
        {"one field", 1, 4, 0, {0, 0, 0, 0}, {2, 1, 1, 0}},
        {"two fields", 2, 4, 0, {0, 0, 0, 0}, {1, 1, 2, 0}},
        {"no shortfall, no field", 0, 3, 2, {200, 50, 0, 0}, {0, 0, 0, 0}},
        {"no shortfall, two fields", 2, 3, 2, {200, 50, 0, 0}, {2, 0, 2, 0}},
        {"no shortfall, more fields than free peons", 3, 1, 2, {200, 50, 0, 0}, {2, 0, 1, 0}},
        // The food in stock covers the ledger: the fields keep half of the
        // peons, the other half gathers what is short.
        {"food in stock, three fields of four peons", 3, 4, 0, {0, 0, 500, 0}, {1, 1, 2, 0}},
        // Food piled up: the fields keep no farmer, and wither.
        {"food piled up, two fields", 2, 4, 0, {0, 0, 5000, 0}, {3, 1, 0, 0}},
    };
    std::vector<CWVisualObject*> fields;
    for (int i = 0; i < 3; ++i) {
        fields.push_back(Create(63, static_cast<std::int16_t>(4 + 3 * i), 4, 1));
        ASSERT_NE(fields.back(), nullptr);
    }
    for (const TCase& c : cases) {
        PlayerAi ai;
        ai.Setup(1, 1, 1);
        ai.FreePeons.assign(static_cast<std::size_t>(c.freePeons), {});
        ai.Diggers[kAiGold].assign(static_cast<std::size_t>(c.goldDiggers), {});
        for (int i = 0; i < c.fields; ++i)
            ai.Fields.push_back(
                {fields[static_cast<std::size_t>(i)], fields[static_cast<std::size_t>(i)]->GetHandle()});
        ai.Demand[0][kAiGold] = 100;
        ai.Demand[0][kAiStone] = 50;
        for (int r = 0; r < 4; ++r)
            ai.Stock[r] = c.stock[r];
        ai.AllocateDiggers();
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(ai.WantedDiggers[r], c.wanted[r]) << c.what << ", resource " << r;
    }
}

TEST_F(AiEconomyTest, TheSkirmishGameAllocatesNoDigger) {
    session.settings.gameType = 1;
    session.settings.gameSetup = 2;
    FreePeons(10);
    m_ai.Demand[0][0] = 1000;
    m_ai.AllocateDiggers();
    for (std::uint16_t w : m_ai.WantedDiggers)
        EXPECT_EQ(w, 0);
}

} // namespace
