// The tavern's dice game and item making and the trade orders, in a whole
// game of "Two Camps": the interface only issues commands, and the
// resources of a kingdom change where the command executor carries them
// out, by the game's own generator. Values that a hostile packet could
// carry (resources, odds, stakes, amounts, handles) are checked there.
#include "tests/support/HeadlessGame.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/buildings/Building.h"
#include "game/buildings/Items.h"
#include "game/buildings/Tavern.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/session/CommandExecutor.h"
#include "game/session/CommandIssuers.h"
#include "game/session/CommandPackets.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint16_t kKindTrader = 2;
constexpr std::uint16_t kKindMarketBuilding = 53;
constexpr int kGold = 0;
constexpr int kStone = 1;
constexpr int kWood = 3;

std::vector<TGambleResult> g_results;

void RecordResult(const TGambleResult& result) {
    g_results.push_back(result);
}

class TavernAndMarketGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.IsReady());
        ASSERT_EQ(game.StartMap("Two Camps"), 0);
        game.RunTicks(3);
        m_savedHook = GetGambleResultHook();
        SetGambleResultHook(RecordResult);
        g_results.clear();
    }
    void TearDown() override { SetGambleResultHook(m_savedHook); }

    // A finished building, or a unit, of a kingdom at a free cell.
    static CWVisualObject* Make(std::uint16_t classId, std::int16_t x, std::int16_t y,
                                std::uint8_t kingdom = 1) {
        tagObjCreateData record;
        CreateObjData(record, x, y, classId, 1, kingdom, 0);
        CWVisualObject* object = CreateObject(classId, &record, 0);
        if (CWBuilding* building = object ? AsBuilding(object) : nullptr)
            building->AddBuildProgress(building->buildNeeded);
        return object;
    }
    static CTreasury& Treasury(std::uint8_t kingdom = 1) { return *GetKingdomTreasury(kingdom); }
    // The local player's Exec Order packet for one object, carried out at
    // once: true when the executor applied it.
    static bool Execute(const CWVisualObject& object, const char* order,
                        const std::vector<std::uint32_t>& values) {
        const std::vector<std::uint8_t> packet =
            BuildExecOrderPacket(object.GetHandle(), GetOrderID(order), 0, values);
        return ExecuteCommandPacket(0, packet.data(), packet.size());
    }
    // The draw the game's generator makes next for a throw, leaving it as
    // it was.
    static std::int32_t NextThrow() {
        const std::uint32_t state = GetGameRandomState();
        const std::int32_t draw = GetGameRandom(1, 100, 0);
        SetGameRandomState(state);
        return draw;
    }

    CHeadlessGame game;

private:
    TGambleResultHook m_savedHook = nullptr;
};

} // namespace

TEST(GambleOddsTest, ADrawUpToTheChanceWinsAndPaysTheMultiplier) {
    struct TCase {
        std::uint32_t setting;
        std::int32_t draw;
        bool won;
        std::uint32_t multiplier;
    } cases[] = {
        {0, 1, true, 1},    {0, 50, true, 1},    {0, 51, false, 1}, {1, 33, true, 2},
        {1, 34, false, 2},  {2, 20, true, 5},    {2, 21, false, 5}, {3, 10, true, 10},
        {3, 11, false, 10}, {3, 100, false, 10}, {3, 0, false, 10}, // a draw outside 1-100 never wins
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IsGambleWon(c.setting, c.draw), c.won) << c.setting << " " << c.draw;
        EXPECT_EQ(GetGambleOdds(c.setting).multiplier, c.multiplier) << c.setting;
    }
}

// Over a run of the game generator's states, each throw is decided by the
// very draw the generator makes where the command is carried out: the
// stake goes, or stake x multiplier comes, and the tavern reports it.
TEST_F(TavernAndMarketGameTest, EachThrowTakesTheStakeOrPaysByTheGeneratorsDraw) {
    CWVisualObject* tavern = Make(kKindTavern, 16, 4);
    ASSERT_NE(tavern, nullptr);
    int wins = 0;
    int losses = 0;
    for (std::uint32_t i = 0; i < 40; ++i) {
        const std::uint32_t setting = i % kGambleOddsSettings;
        SetGameRandomState(1000 + i * 7919);
        Treasury().Set(kStone, 1000);
        const std::int32_t draw = NextThrow();
        ASSERT_TRUE(Execute(*tavern, "gamble", {kStone, setting, 100}));
        const bool won = draw <= std::int32_t(GetGambleOdds(setting).chance);
        const std::uint32_t expected = won ? 1000 + 100 * GetGambleOdds(setting).multiplier : 900;
        EXPECT_EQ(Treasury().GetAmount(kStone), expected) << "setting " << setting << " draw " << draw;
        ASSERT_EQ(g_results.size(), i + 1);
        EXPECT_EQ(g_results.back().draw, draw);
        EXPECT_EQ(g_results.back().won, won);
        EXPECT_EQ(g_results.back().kingdom, 1);
        (won ? wins : losses)++;
    }
    EXPECT_GT(wins, 0);
    EXPECT_GT(losses, 0);
}

TEST_F(TavernAndMarketGameTest, ThrowsThatCouldMakeResourcesOutOfNothingAreRefused) {
    CWVisualObject* tavern = Make(kKindTavern, 16, 4);
    CWVisualObject* foreign = Make(kKindTavern, 40, 40, 2);
    ASSERT_TRUE(tavern && foreign);
    Treasury().Set(kGold, 100);
    struct TCase {
        const char* what;
        CWVisualObject* at;
        std::vector<std::uint32_t> values;
    } cases[] = {
        {"a stake above the stock", tavern, {kGold, 0, 101}},
        {"no stake", tavern, {kGold, 0, 0}},
        {"a resource that does not exist", tavern, {4, 0, 50}},
        {"odds that do not exist", tavern, {kGold, 4, 50}},
        {"a stake past the most", tavern, {kGold, 0, kMaxGambleStake + 1}},
        {"too few values", tavern, {kGold, 0}},
        {"another kingdom's tavern", foreign, {kGold, 3, 50}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t state = GetGameRandomState();
        Execute(*c.at, "gamble", c.values);
        EXPECT_EQ(Treasury().GetAmount(kGold), 100u);
        EXPECT_EQ(GetGameRandomState(), state); // no draw was made
        EXPECT_TRUE(g_results.empty());
    }
}

// The interface's throw goes out as a command: nothing changes until the
// command's tick, and then the kingdom's gold has moved by the result.
TEST_F(TavernAndMarketGameTest, AnIssuedThrowChangesTheTreasuryOnlyAtItsTick) {
    CWVisualObject* tavern = Make(kKindTavern, 16, 4);
    ASSERT_NE(tavern, nullptr);
    Treasury().Set(kGold, 500);
    const std::uint32_t values[3] = {kGold, 3, 200};
    ASSERT_TRUE(IssueExecOrder(tavern, "gamble", 3, values, 0));
    EXPECT_EQ(Treasury().GetAmount(kGold), 500u);
    EXPECT_TRUE(g_results.empty());
    game.RunTicks(4);
    ASSERT_EQ(g_results.size(), 1u);
    EXPECT_EQ(Treasury().GetAmount(kGold), g_results[0].won ? 500u + 2000u : 300u);
}

// An item made at the tavern is a purchase command: its price leaves the
// treasury only where the command is carried out, and the item lies on the
// map then.
TEST_F(TavernAndMarketGameTest, AMadeItemIsPaidForAtItsTickAndLiesBesideTheTavern) {
    CWVisualObject* tavern = Make(kKindTavern, 16, 4);
    ASSERT_NE(tavern, nullptr);
    Treasury().Set(kGold, 1000);
    const std::size_t itemsBefore = GetMapItems() ? GetMapItems()->GetCount() : 0;
    ASSERT_TRUE(DropRandomItem(4, 300, tavern->GetHandle()));
    EXPECT_EQ(Treasury().GetAmount(kGold), 1000u);
    game.RunTicks(4);
    EXPECT_EQ(Treasury().GetAmount(kGold), 700u);
    ASSERT_NE(GetMapItems(), nullptr);
    EXPECT_EQ(GetMapItems()->GetCount(), itemsBefore + 1);
    // It lies beside the tavern, on a cell next to its footprint, not under
    // the tavern's picture.
    TShortRect rect;
    tavern->GetTileRect(rect);
    ObjList::TNode* it = nullptr;
    const CWVisualObject* item = nullptr;
    for (CWVisualObject* o = GetMapItems()->First(it); o; o = GetMapItems()->Next(it))
        item = o;
    ASSERT_NE(item, nullptr);
    const bool inside = item->tileX >= rect.left && item->tileX <= rect.right && item->tileY >= rect.top &&
                        item->tileY <= rect.bottom;
    EXPECT_FALSE(inside) << item->tileX << "," << item->tileY;
    EXPECT_TRUE(item->tileX >= rect.left - 1 && item->tileX <= rect.right + 1 &&
                item->tileY >= rect.top - 1 && item->tileY <= rect.bottom + 1)
        << item->tileX << "," << item->tileY;

    // Without the gold nothing is made and nothing paid.
    Treasury().Set(kGold, 200);
    ASSERT_TRUE(DropRandomItem(4, 300, tavern->GetHandle()));
    game.RunTicks(4);
    EXPECT_EQ(Treasury().GetAmount(kGold), 200u);
    EXPECT_EQ(GetMapItems()->GetCount(), itemsBefore + 1);
}

TEST_F(TavernAndMarketGameTest, ATradeRouteFromACommandIsCheckedAndItsLoadClamped) {
    CWVisualObject* trader = Make(kKindTrader, 14, 8);
    CWVisualObject* a = Make(kKindMarketBuilding, 16, 4);
    CWVisualObject* b = Make(kKindMarketBuilding, 40, 6);
    CWVisualObject* building = Make(kKindTavern, 24, 14);
    ASSERT_TRUE(trader && a && b && building);
    const std::uint32_t capacity = std::uint32_t(trader->Query(kQueryTradeCapacity, 0));
    ASSERT_GT(capacity, 50u);
    const std::uint32_t ha = a->GetHandle();
    const std::uint32_t hb = b->GetHandle();
    struct TCase {
        const char* what;
        std::vector<std::uint32_t> route;
        bool taken;
        std::uint32_t load;
    } cases[] = {
        {"a load past the capacity", {ha, kGold, hb, kWood, 0xFFFFFFFFu}, true, capacity},
        {"a load below the least", {ha, kGold, hb, kWood, 10}, true, 50},
        {"a load within", {ha, kStone, hb, kGold, 60}, true, 60},
        {"a resource past wood", {ha, 4, hb, kWood, 100}, false, 0},
        {"a destination that is no market", {ha, kGold, building->GetHandle(), kWood, 100}, false, 0},
        {"a handle of nothing", {ha, kGold, 60000, kWood, 100}, false, 0},
        {"an unsynchronised handle", {kFirstLocalHandle + 1u, kGold, hb, kWood, 100}, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A route that is refused leaves the one before in place.
        const std::uint32_t before = std::uint32_t(trader->Query(kQueryTradeAmount, 0));
        ASSERT_TRUE(Execute(*trader, "trade", c.route));
        if (c.taken) {
            EXPECT_EQ(trader->Query(kQueryTradeAmount, 0), c.load);
            EXPECT_EQ(trader->Query(kQueryTradeSourceMarket, 0), ha);
            EXPECT_EQ(trader->Query(kQueryTradeSourceResource, 0), c.route[1]);
        } else {
            EXPECT_EQ(trader->Query(kQueryTradeAmount, 0), before);
        }
    }
}

TEST_F(TavernAndMarketGameTest, AnExchangeNeverReceivesMoreThanItGives) {
    CWVisualObject* tavern = Make(kKindTavern, 16, 4);
    ASSERT_NE(tavern, nullptr);
    Treasury().Set(kStone, 1000);
    // More received than given: refused whole.
    ASSERT_TRUE(Execute(*tavern, "trade", {kStone, kGold, 500, 600}));
    EXPECT_EQ(Treasury().GetAmount(kStone), 1000u);
    // Ten to one, as the exchange dialog sends it: the price is taken.
    ASSERT_TRUE(Execute(*tavern, "trade", {kStone, kGold, 500, 50}));
    EXPECT_EQ(Treasury().GetAmount(kStone), 500u);
}
