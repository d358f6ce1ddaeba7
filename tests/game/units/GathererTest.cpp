// The gatherer: the profit of a trade delivery, the trade route and its
// distance, a trader delivering and loading at a market (profit, partial
// stock, a treasury that cannot pay, a market that refuses it), carrying,
// and its save record (byte-exact round trip, spoilt records refused).
#include "game/units/Gatherer.h"

#include "game/objects/core/SaveTypes.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "tests/game/units/UnitWorld.h"
#include "tests/support/WorldChunks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <limits>

namespace {

// Drives a trader through complete trades against fake trade buildings and compares the treasury,
// the cargo and the slot calls with worked figures. A route is set on the trader first, then a
// one-command program sends it to a market, where it hands over what it carries and buys the
// resource that the route names for that market. Progress depends on game time, so each check
// follows a RunFor long enough for the expected purchase or retry. The save tests reuse the same
// world and spoil single bytes of a good save.
constexpr std::uint16_t kMarketKind = 53;
constexpr std::uint8_t kGold = 0;
constexpr std::uint8_t kWood = 3;

// Has a public constructor, so the fixture's class table can create it in place of a soldier.
class CTestTrader : public CWGatherer {
public:
    CTestTrader() = default;
};

// Trade buildings that take any trader while `open` and offer `stock` of
// every resource.
class CTradeBuildings : public CFakeBuildings {
public:
    // Refused claims are recorded too, so the list counts attempts and not granted slots.
    bool ClaimTradeSlot(CWVisualObject& market, CWVisualObject& trader) override {
        claims.emplace_back(market.GetHandle(), trader.GetHandle());
        return open;
    }
    void ReleaseTradeSlot(CWVisualObject& market) override { releases.push_back(market.GetHandle()); }
    // The figure is never lowered by a purchase: a stock of 30 offers 30 again at the next
    // attempt.
    std::uint32_t GetTradeStock(CWVisualObject&, std::uint8_t) override { return stock; }

    bool open = true;
    std::uint32_t stock = 1000;
    std::vector<std::pair<TObjectHandle, TObjectHandle>> claims;
    std::vector<TObjectHandle> releases;
};

class GathererTest : public CUnitWorldTest {
protected:
    void SetUp() override {
        CUnitWorldTest::SetUp();
        // Soldier() creates objects through this table, and the cast in Trader() is valid only
        // because this entry yields a CTestTrader.
        units.classes[kSoldierKind] = [] { return new (std::nothrow) CTestTrader(); };
    }

    CTestTrader* Trader(std::int16_t x, std::int16_t y) { return static_cast<CTestTrader*>(Soldier(x, y)); }
    CWVisualObject* Market(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        // The expectation reports a failure but does not stop the test, so callers still check the
        // pointer before using it.
        CWVisualObject* market = Create(kMarketKind, x, y, kingdom);
        EXPECT_NE(market, nullptr);
        return market;
    }
    static void SetRoute(CWGatherer& trader, const CWVisualObject* a, std::uint8_t resourceA,
                         const CWVisualObject* b, std::uint8_t resourceB, std::uint32_t load) {
        // The order of the cells is fixed: market A, its resource, market B, its resource, the
        // load size. A missing market is passed as handle 0. The array lives only for the duration
        // of the call.
        std::uint32_t cells[kTradeRouteCells] = {a ? a->GetHandle() : 0u, resourceA, b ? b->GetHandle() : 0u,
                                                 resourceB, load};
        trader.SetQueryValue(kQuerySetTradeRoute, reinterpret_cast<std::uintptr_t>(cells));
    }
    // A program of one "Trade" command at the market.
    static TProgram* TradeAt(const CWVisualObject& market, std::uint32_t parameter) {
        TProgram* program = NewProgram(kProgTrade, 1);
        TProgramCmd* cmd = SetProgramCmd(program, 1, kCmdTrade, 0, 0, 1, 1);
        // The command names the market by handle and not by pointer, which lets a test destroy the
        // market before the program runs.
        cmd->SetB(market.GetHandle());
        cmd->SetA(parameter);
        return program;
    }
    // Serves as the test for an unfinished trade: it turns false once the trader has no program or
    // one of another kind.
    static bool Trading(const CWUnit* unit) { return unit->program && unit->program->Kind() == kProgTrade; }
    static std::uint32_t Stock(std::uint8_t kingdom, int resource) {
        return GetKingdomTreasury(kingdom)->GetAmount(resource);
    }

    CTradeBuildings trade;
};

// The delivery is the amount plus amount * distanceA * (40 + bonus) / (distanceB * 100), with the
// fraction dropped. Half the map with bonus 10 gives 50 * 32 * 50 / 6400 = 12.5, so 62 arrive.
TEST(GathererTradeTest, DeliveryGrowsWithTheRouteAndTheKingdomBonus) {
    struct TCase {
        const char* label;
        std::uint32_t amount;
        std::int32_t distanceA;
        std::int32_t distanceB;
        std::uint32_t bonus;
        std::uint32_t expected;
    };
    // A reference distance of zero or less must skip the division and return the bare amount. The
    // route is not limited to the reference distance: 200 against 64 adds 125 to 100. In the last
    // row the sum no longer fits 32 bits and must stop at the maximum, not wrap.
    const TCase cases[] = {
        {"half the map, no bonus", 50, 32, 64, 0, 60},
        {"half the map, bonus 10", 50, 32, 64, 10, 62},
        {"whole numbers only", 7, 20, 64, 0, 7 + 7 * 20 * 40 / 6400},
        {"a short route", 50, 0, 64, 0, 50},
        {"no reference distance", 50, 32, 0, 0, 50},
        {"a negative reference distance", 50, 32, -5, 0, 50},
        {"a route longer than the map", 100, 200, 64, 0, 100 + 100 * 200 * 40 / 6400},
        {"capped at the u32 range", 0xF0000000u, 0x7FFF, 1, 0xFFFF,
         std::numeric_limits<std::uint32_t>::max()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GetTradeDelivery(c.amount, c.distanceA, c.distanceB, c.bonus), c.expected);
    }
}

TEST_F(GathererTest, ARouteKeepsItsDistanceOnlyWhenTheMarketsAreTwelveOrMoreApart) {
    CTestTrader* trader = Trader(5, 5);
    ASSERT_NE(trader, nullptr);
    // The map size is the reference that a route's length is measured against when the profit is
    // worked out.
    EXPECT_EQ(trader->distanceB, kTestMapSize);
    EXPECT_EQ(trader->carriedType, kCarryNothing);
    EXPECT_EQ(trader->loadSize, kDefaultLoadSize);
    CWVisualObject* a = Market(10, 20);
    CWVisualObject* near = Market(21, 20);
    // This market is 12 columns and 10 rows from the first, and the expected distance is 12, so
    // the larger of the two differences counts and not their sum.
    CWVisualObject* far = Market(22, 30);
    ASSERT_TRUE(a && near && far);

    struct TCase {
        const char* label;
        const CWVisualObject* second;
        std::int16_t distance;
    };
    const TCase cases[] = {
        {"11 apart", near, 0},
        {"12 apart", far, 12},
        {"the same market", a, 0},
        {"no second market", nullptr, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetRoute(*trader, a, kGold, c.second, kWood, 40);
        EXPECT_EQ(trader->distanceA, c.distance);
    }
    // The last case left the trader without a second market, so the full route is set again before
    // it is queried.
    SetRoute(*trader, a, kGold, far, kWood, 40);
    EXPECT_EQ(trader->Query(kQueryTradeSourceMarket, 0), a->GetHandle());
    EXPECT_EQ(trader->Query(kQueryTradeDestMarket, 0), far->GetHandle());
    EXPECT_EQ(trader->Query(kQueryTradeSourceResource, 0), kGold);
    EXPECT_EQ(trader->Query(kQueryTradeDestResource, 0), kWood);
    EXPECT_EQ(trader->Query(kQueryTradeAmount, 0), 40u);
}

TEST_F(GathererTest, TradeCapacityFollowsTheRace) {
    CTestTrader* trader = Trader(5, 5);
    ASSERT_NE(trader, nullptr);
    // Races 0 and 4 lie on either side of those with a capacity and must give 0.
    const std::pair<std::uint8_t, std::uintptr_t> cases[] = {{0, 0}, {1, 500}, {2, 300}, {3, 100}, {4, 0}};
    for (const auto& [race, capacity] : cases) {
        trader->race = race;
        EXPECT_EQ(trader->Query(kQueryTradeCapacity, 0), capacity) << int(race);
    }
}

TEST_F(GathererTest, ATraderDeliversWithProfitAndLoadsAFullLoad) {
    CTestTrader* trader = Trader(20, 12);
    CWVisualObject* a = Market(10, 10);
    CWVisualObject* b = Market(42, 10);
    ASSERT_TRUE(trader && a && b);
    GetKingdom(1)->tradeProfit = 10;
    SetRoute(*trader, a, kGold, b, kWood, 50);
    ASSERT_EQ(trader->distanceA, 32);
    // The trader arrives at market A with the resource of market B, so one visit covers both
    // halves of a trade: it delivers wood and then buys gold.
    trader->SetCarry(kWood, 50, 0);
    const std::uint32_t gold = Stock(1, kGold);
    const std::uint32_t wood = Stock(1, kWood);

    trader->SetProgram(TradeAt(*a, 1), kProgramPriorityDefault);
    RunFor(500);

    EXPECT_FALSE(Trading(trader));
    // 50 wood over half the map at 40 + 10 percent: 50 + 12.
    EXPECT_EQ(Stock(1, kWood), wood + 62);
    // Buying costs the treasury one unit for each unit loaded; the bonus raises only what is
    // delivered.
    EXPECT_EQ(Stock(1, kGold), gold - 50);
    EXPECT_EQ(trader->carriedType, kGold);
    EXPECT_EQ(trader->carriedAmount, 50u);
    ASSERT_EQ(trade.claims.size(), 1u);
    EXPECT_EQ(trade.claims[0].first, a->GetHandle());
    // The one slot claimed is given back exactly once when the trade ends.
    EXPECT_EQ(trade.releases, std::vector<TObjectHandle>{a->GetHandle()});
}

TEST_F(GathererTest, MarketsCloseTogetherYieldNoProfit) {
    CTestTrader* trader = Trader(20, 12);
    CWVisualObject* a = Market(10, 10);
    // Ten tiles apart is below the limit of twelve, so the route's distance is stored as 0 and the
    // profit term vanishes.
    CWVisualObject* b = Market(20, 10);
    ASSERT_TRUE(trader && a && b);
    SetRoute(*trader, a, kGold, b, kWood, 50);
    trader->SetCarry(kGold, 50, 0);
    const std::uint32_t gold = Stock(1, kGold);
    const std::uint32_t wood = Stock(1, kWood);
    trader->SetProgram(TradeAt(*b, 1), kProgramPriorityDefault);
    RunFor(500);
    // At market B it delivers A's gold unchanged and buys B's wood.
    EXPECT_EQ(Stock(1, kGold), gold + 50);
    EXPECT_EQ(Stock(1, kWood), wood - 50);
    EXPECT_EQ(trader->carriedType, kWood);
}

TEST_F(GathererTest, APartialStockIsBoughtInStepsASecondApart) {
    CTestTrader* trader = Trader(20, 12);
    CWVisualObject* a = Market(10, 10);
    CWVisualObject* b = Market(42, 10);
    ASSERT_TRUE(trader && a && b);
    SetRoute(*trader, a, kGold, b, kWood, 50);
    trade.stock = 30;
    const std::uint32_t gold = Stock(1, kGold);
    trader->SetProgram(TradeAt(*a, 1), kProgramPriorityDefault);
    // The first purchase takes the 30 on offer and leaves the load 20 short, so the program keeps
    // running. At the next attempt only the missing 20 of the 30 are taken.
    RunFor(300);
    EXPECT_TRUE(Trading(trader));
    EXPECT_EQ(trader->carriedAmount, 30u);
    RunFor(1000);
    EXPECT_FALSE(Trading(trader));
    EXPECT_EQ(trader->carriedAmount, 50u);
    EXPECT_EQ(Stock(1, kGold), gold - 50);
}

TEST_F(GathererTest, ATreasuryThatCannotPayMakesTheTraderWait) {
    CTestTrader* trader = Trader(20, 12);
    CWVisualObject* a = Market(10, 10);
    CWVisualObject* b = Market(42, 10);
    ASSERT_TRUE(trader && a && b);
    SetRoute(*trader, a, kGold, b, kWood, 50);
    // With 20 in the treasury and a load of 50 wanted, nothing is bought at all: unlike a short
    // market stock, a short treasury does not lead to a partial purchase.
    GetKingdomTreasury(1)->Set(kGold, 20);
    trader->SetProgram(TradeAt(*a, 1), kProgramPriorityDefault);
    RunFor(3000);
    EXPECT_TRUE(Trading(trader));
    EXPECT_EQ(trader->carriedAmount, 0u);
    EXPECT_EQ(Stock(1, kGold), 20u);
    GetKingdomTreasury(1)->Set(kGold, 80);
    // Slightly more than a second is enough for the waiting trader to try again; 80 less the load
    // of 50 leaves 30.
    RunFor(1100);
    EXPECT_FALSE(Trading(trader));
    EXPECT_EQ(trader->carriedAmount, 50u);
    EXPECT_EQ(Stock(1, kGold), 30u);
}

TEST_F(GathererTest, AMarketThatRefusesOrVanishesEndsTheTrade) {
    CTestTrader* trader = Trader(20, 12);
    CWVisualObject* a = Market(10, 10);
    ASSERT_TRUE(trader && a);
    SetRoute(*trader, a, kGold, a, kWood, 50);
    trade.open = false;
    const std::uint32_t gold = Stock(1, kGold);
    trader->SetProgram(TradeAt(*a, 1), kProgramPriorityDefault);
    RunFor(300);
    EXPECT_FALSE(Trading(trader));
    EXPECT_EQ(Stock(1, kGold), gold);
    // A slot that was never granted must not be released, or another trader's claim could be given
    // up.
    EXPECT_TRUE(trade.releases.empty());

    // The market is willing again, so only its disappearance can end the second trade.
    trade.open = true;
    // The program has to be built before the market is destroyed, because TradeAt reads the handle
    // from the live object.
    TProgram* program = TradeAt(*a, 1);
    DestroyObject(a, 0);
    trader->SetProgram(program, kProgramPriorityDefault);
    RunFor(300);
    EXPECT_FALSE(Trading(trader));
    EXPECT_EQ(trader->carriedAmount, 0u);
}

TEST_F(GathererTest, SetCarryStoresMannaAsFoodAndRefusesUnknownTypes) {
    CTestTrader* trader = Trader(20, 12);
    ASSERT_NE(trader, nullptr);
    std::uint8_t type = 0;
    std::uint16_t amount = 0;
    // An empty trader returns 0 but still writes the type, which was 0 and would otherwise read as
    // gold.
    EXPECT_EQ(trader->GetCarriedResource(type, amount), 0u);
    EXPECT_EQ(type, kCarryNothing);

    trader->SetCarry(4, 12, 0);
    EXPECT_EQ(trader->GetCarriedResource(type, amount), 1u);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(amount, 12);
    // An unknown type leaves the whole cargo alone, the amount as well as the type.
    trader->SetCarry(9, 5, 0);
    EXPECT_EQ(trader->carriedType, 2);
    EXPECT_EQ(trader->carriedAmount, 12u);
    trader->SetCarry(kGold, 100000, 0);
    EXPECT_EQ(trader->GetCarriedResource(type, amount), 1u);
    // The caller's amount has 16 bits and is capped: 100000 reads as 65535, where plain truncation
    // would give 34464.
    EXPECT_EQ(amount, 0xFFFF);
}

// ---- Save ----

class GathererSaveTest : public GathererTest {};

TEST_F(GathererSaveTest, AGathererRoundTripsByteExactAndSpoiltRecordsAreRefused) {
    CTestTrader* trader = Trader(20, 12);
    CWVisualObject* a = Market(10, 10);
    CWVisualObject* b = Market(42, 10);
    ASSERT_TRUE(trader && a && b);
    // The load of 45 and the cargo of 33 differ, so fields swapped in the record would show up
    // after loading.
    SetRoute(*trader, a, 1, b, kWood, 45);
    trader->SetCarry(kWood, 33, 0);
    const TObjectHandle handle = trader->GetHandle();
    const TObjectHandle marketA = a->GetHandle();
    const std::uint32_t checksum = trader->GetSyncChecksum();
    const std::vector<std::uint8_t> good = SaveBytes(SaveWorldChunks);
    const std::vector<TMapCell> cells = Cells();

    ASSERT_EQ(Reload(good, cells), kLoadOk);
    const auto* loaded = dynamic_cast<CTestTrader*>(GetObjectByHandle(handle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->carriedType, kWood);
    EXPECT_EQ(loaded->carriedAmount, 33u);
    EXPECT_EQ(loaded->loadSize, 45u);
    EXPECT_EQ(loaded->resourceA, 1);
    EXPECT_EQ(loaded->marketA, marketA);
    EXPECT_EQ(loaded->distanceA, 32);
    EXPECT_EQ(loaded->distanceB, kTestMapSize);
    // The checksum method is not const, hence the cast; an equal result shows that the loaded
    // trader matches the saved one for synchronisation.
    EXPECT_EQ(const_cast<CTestTrader*>(loaded)->GetSyncChecksum(), checksum);
    EXPECT_EQ(SaveBytes(SaveWorldChunks), good);

    // The trader's record ends with its part: distance A 32, distance B 64.
    std::size_t n = 0, offset = 0, size = 0;
    ASSERT_TRUE(
        FindTestSaveChunkEndingWith(good, kSaveTypeGameObject, {32, 0, kTestMapSize, 0}, n, offset, size));
    // Counting back from the end of the chunk finds the gatherer's own part, and the check below
    // confirms that its byte 2 is the carried type before the loop spoils it.
    const std::size_t at = offset + size - kGathererSaveSize;
    ASSERT_EQ(good[at + 2], kWood);
    // Type 4 is refused although SetCarry accepts it, because it is stored as 2 and so is not a
    // type that a trader holds. 200 stands for values far outside the range.
    for (const std::uint8_t type : {std::uint8_t{4}, std::uint8_t{200}}) {
        SCOPED_TRACE(int(type));
        std::vector<std::uint8_t> bytes = good;
        bytes[at + 2] = type;
        EXPECT_EQ(Reload(bytes, cells), kLoadFailed);
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    }
    {
        SCOPED_TRACE("cut before the last field");
        std::vector<std::uint8_t> bytes = good;
        // The record is declared one byte shorter, so its final two-byte distance can no longer be
        // read in full.
        SetTestSaveChunkSize(bytes, kSaveTypeGameObject, n, static_cast<std::uint32_t>(size - 1));
        EXPECT_EQ(Reload(bytes, cells), kLoadFailed);
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    }
    // Loading the good save once more shows that the refused ones left nothing behind that blocks
    // a later load.
    ASSERT_EQ(Reload(good, cells), kLoadOk);
    EXPECT_NE(GetObjectByHandle(handle), nullptr);
}

} // namespace
