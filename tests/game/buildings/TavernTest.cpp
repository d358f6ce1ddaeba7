/*
 * Checks the tavern building: its menus, hire offers, loans, timed conversion of one resource into
 * another, and its save record. A typical test builds a tavern, sets the stock or the kingdom
 * record, sends an order through UsePower and reads back stock, units or menu entries. Offers
 * belong to the tavern, while the loan and the converter flag sit in the kingdom's record. Timed
 * results need RunFor or Step before the check. The record tests empty the offer lists before
 * deleting the saved tavern, because its clean-up would act on orders the load still needs.
 */
#include "game/buildings/Tavern.h"

#include "engine/core/ByteOrder.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "tests/game/buildings/TradeWorld.h"
#include "tests/support/TestSave.h"

#include <cstdio>
#include <string>

namespace {

class CTavernTest : public CTradeWorldTest {
protected:
    TKingdom& Record(std::uint8_t kingdom = 1) { return *GetKingdom(kingdom); }
    // The kingdom's converter-free flag, read by value (the record is packed).
    std::uint32_t ConverterFree() { return Record().secondFlag; }
    // A "Trade" order with the four conversion values.
    tagOrderDef& TradeOrder(std::uint32_t pay, std::uint32_t get, std::uint32_t payAmount,
                            std::uint32_t getAmount) {
        // The values are resource paid, resource received, amount paid, amount received: {1, 0,
        // 100, 40} turns 100 of resource 1 into 40 of resource 0.
        return CUnitWorldTest::Order("Trade", {pay, get, payAmount, getAmount});
    }
    static std::string OwnName(const char* format, TObjectHandle handle) {
        char name[40];
        std::snprintf(name, sizeof name, format, static_cast<unsigned>(handle));
        return name;
    }
    // A tavern whose mercenary menu holds `n` offers.
    CWTavern* TavernWithOffers(int n) {
        CWTavern* tavern = Tavern(10, 10);
        if (!tavern)
            return nullptr;
        for (int i = 0; i < n; ++i)
            tavern->AddOffer(kHireMercenaries);
        return tavern;
    }
};

} // namespace

// ---- Rules ----

TEST(TavernRules, HireCostIsTheMarkedUpUnitCostPlusTheLevel) {
    // The cost is base * count * 160 / 100 plus a level part: 50 * 10 * 1.6 + 2 * 30 = 860. Each
    // level adds 30 to resource 0 and 15 to resources 1 and 3, only where the base cost is not 0,
    // so the second row has 3 * 15 = 45. A result too large for 32 bits stops at 0xFFFFFFFF.
    struct TCase {
        std::int32_t cost[4];
        std::uint32_t count;
        std::uint16_t level;
        std::uint32_t expected[4];
    } cases[] = {
        {{50, 0, 0, 0}, 10, 2, {860, 0, 0, 0}},                       // the worked example
        {{50, 20, 0, 10}, 1, 3, {170, 32 + 45, 0, 16 + 45}},          // level costs only where c is not 0
        {{-5, 0, 0, 0}, 12, 0, {0, 0, 0, 0}},                         // a negative cost counts as 0
        {{0x7FFFFFFF, 0, 0, 0}, 65535, 65535, {0xFFFFFFFF, 0, 0, 0}}, // no wrap
    };
    for (const TCase& c : cases) {
        std::uint32_t out[4];
        ComputeHireCost(c.cost, c.count, c.level, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.expected[i]) << c.count << " " << i;
    }
}

TEST(TavernRules, ConversionRefundIsTheUnpaidShareAndNeverDividesByZero) {
    // The refund is pay * (total - progress) / total, here 100 * 9000 / 12000 = 75. The total is
    // 300 for each unit received, so 40 gold make 12000 and 10 payments make 3000. A total of 0
    // and progress past the total both give 0.
    struct TCase {
        std::uint32_t total, progress, pay, refund;
    } cases[] = {
        {12000, 3000, 100, 75},                     // 100 stone for 40 gold, stopped after 10
        {12000, 12000, 100, 0},                     // paid out
        {0, 0, 100, 0},                             // an amount of 0: no division by 0
        {300, 600, 100, 0},                         // past the total
        {0xFFFFFFF0u, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}, // 64-bit product
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ComputeConversionRefund(c.total, c.progress, c.pay), c.refund)
            << c.total << " " << c.progress;
}

// ---- Menus and offers ----

TEST_F(CTavernTest, EachTavernHasItsOwnMenuWithItsOwnHireMenus) {
    CWTavern* tavern = Tavern(10, 10);
    ASSERT_NE(tavern, nullptr);
    const TObjectHandle h = tavern->GetHandle();
    ASSERT_NE(tavern->ownMenu, nullptr);
    EXPECT_EQ(std::string(tavern->ownMenu->name), OwnName("tavern%u", h));
    const std::vector<std::string> names = EntryNames(tavern->ownMenu);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], OwnName("tavern_merc_%u", h));
    EXPECT_EQ(names[1], OwnName("tavern_hero_%u", h));
    // The entry opens its hire menu by name, so this string must equal the tavern's own menu name.
    // With the race's shared name two taverns could not show separate offers.
    EXPECT_STREQ(tavern->ownMenu->first->order->submenu, names[0].c_str());
    ASSERT_NE(tavern->hireMenus[kHireMercenaries], nullptr);
    EXPECT_EQ(std::string(tavern->hireMenus[kHireMercenaries]->name), names[0]);
    EXPECT_EQ(tavern->hireMenus[kHireHeroes]->first, nullptr);
    // The race's menu itself is untouched.
    EXPECT_EQ(EntryNames(m_tavernMenu)[0], "tavern_merc");
    // A second tavern has menus of its own.
    CWTavern* second = Tavern(20, 10);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->ownMenu, tavern->ownMenu);
    EXPECT_NE(second->hireMenus[kHireMercenaries], tavern->hireMenus[kHireMercenaries]);
}

TEST_F(CTavernTest, OffersComeEveryMinuteWhileTheKingdomIsOfferedThem) {
    Record().mercenariesAllowed = 1;
    Record().heroRecruit = 1;
    Record().mercenariesBonus = 2;
    CWTavern* tavern = Tavern(10, 10);
    ASSERT_NE(tavern, nullptr);
    RunFor(1000);
    ASSERT_EQ(tavern->offers[kHireMercenaries].size(), 1u);
    ASSERT_EQ(tavern->offers[kHireHeroes].size(), 1u);
    const TOffer& mercenaries = tavern->offers[kHireMercenaries][0];
    EXPECT_GE(mercenaries.count, 8u);
    EXPECT_LE(mercenaries.count, 12u);
    EXPECT_EQ(RecordWord(mercenaries.record, 2), kSoldierKind);
    EXPECT_EQ(RecordWord(mercenaries.record, 28), 2u); // level 0 + bonus 2
    EXPECT_STREQ(mercenaries.order->action, "spawn");
    EXPECT_EQ(std::string(mercenaries.order->caption).rfind("Hire ", 0), 0u);
    // The entry shows the count.
    EXPECT_EQ(std::string(tavern->hireMenus[kHireMercenaries]->first->text),
              std::to_string(mercenaries.count));
    const TOffer& hero = tavern->offers[kHireHeroes][0];
    EXPECT_EQ(hero.count, 1u);
    EXPECT_EQ(RecordWord(hero.record, 28), 3u); // hero level 1 + bonus 2

    RunFor(60000);
    EXPECT_EQ(tavern->offers[kHireMercenaries].size(), 2u);
    // Turning the flag off stops new mercenary offers but leaves the two already made. Heroes go
    // on and reach three after the two further minutes.
    Record().mercenariesAllowed = 0;
    RunFor(60000);
    EXPECT_EQ(tavern->offers[kHireMercenaries].size(), 2u);
    EXPECT_EQ(tavern->offers[kHireHeroes].size(), 3u);
}

TEST_F(CTavernTest, AGameOfTypeOneWithSetupTwoWaitsSixMinutesForOffers) {
    session.settings.gameType = 1;
    session.settings.gameSetup = 2;
    Record().mercenariesAllowed = 1;
    CWTavern* tavern = Tavern(10, 10);
    ASSERT_NE(tavern, nullptr);
    // One offer comes at the start and the next about 360 seconds later. At 301 seconds the
    // one-minute pace would already have given six, so a single offer shows the longer wait.
    RunFor(1000 + 300000);
    EXPECT_EQ(tavern->offers[kHireMercenaries].size(), 1u);
    RunFor(60000);
    EXPECT_EQ(tavern->offers[kHireMercenaries].size(), 2u);
}

TEST_F(CTavernTest, ANinthOfferPushesOutTheOldestWhoseOrderIsTakenAgain) {
    CWTavern* tavern = TavernWithOffers(8);
    ASSERT_NE(tavern, nullptr);
    // A reference, so it shows the list after the next AddOffer. The order pointers are copied out
    // first because the entries move up by one.
    std::vector<TOffer>& offers = tavern->offers[kHireMercenaries];
    ASSERT_EQ(offers.size(), 8u);
    tagOrderDef* oldest = offers[0].order;
    tagOrderDef* second = offers[1].order;
    const int orders = GetOrderDefCount();
    tavern->AddOffer(kHireMercenaries);
    ASSERT_EQ(offers.size(), 8u);
    EXPECT_EQ(offers[0].order, second);
    // The freed order serves the new offer: the table did not grow.
    EXPECT_EQ(offers[7].order, oldest);
    EXPECT_EQ(GetOrderDefCount(), orders);
    EXPECT_EQ(EntryNames(tavern->hireMenus[kHireMercenaries]).size(), 8u);
    EXPECT_EQ(EntryNames(tavern->hireMenus[kHireMercenaries]).back(), std::string(oldest->name));
}

// ---- Hiring ----

TEST_F(CTavernTest, HiringPaysTheOfferAndBringsItsUnitsOut) {
    Record().mercenariesBonus = 2;
    CWTavern* tavern = TavernWithOffers(2);
    ASSERT_NE(tavern, nullptr);
    // A copy is needed: hiring removes the offer from the list, while its order and count are
    // still used afterwards.
    TOffer offer = tavern->offers[kHireMercenaries][1];
    std::uint32_t cost[5] = {};
    ASSERT_EQ(tavern->GetObjectCost(offer.order, cost), 1u);
    // Same rule as ComputeHireCost: a group of 10 costs 800 plus 60 for level 2, so 860; groups of
    // 8 and 12 cost 700 and 1020.
    EXPECT_EQ(cost[0], offer.count * 50u * 160 / 100 + 2 * 30);
    EXPECT_EQ(cost[1], 0u);
    EXPECT_EQ(tavern->Query(kQueryOrderCount, 0), 0u);

    const std::uint32_t gold = Stock(0);
    const std::size_t before = Count(kSoldierKind, 1);
    tavern->UsePower(offer.order);
    EXPECT_EQ(Stock(0), gold - cost[0]);
    EXPECT_EQ(Count(kSoldierKind, 1), before + offer.count);
    ASSERT_EQ(tavern->offers[kHireMercenaries].size(), 1u);
    EXPECT_NE(tavern->offers[kHireMercenaries][0].order, offer.order);
    EXPECT_TRUE(IsOfferOrderFree(*offer.order));
    // An order that no offer holds any more hires nobody.
    tavern->UsePower(offer.order);
    EXPECT_EQ(Count(kSoldierKind, 1), before + offer.count);
}

TEST_F(CTavernTest, AHiredHeroComesOutNamedAndAMercenaryDoesNot) {
    CWTavern* tavern = Tavern(10, 10);
    ASSERT_NE(tavern, nullptr);
    tavern->AddOffer(kHireHeroes);
    tavern->AddOffer(kHireMercenaries);
    ASSERT_EQ(tavern->offers[kHireHeroes].size(), 1u);
    ASSERT_EQ(tavern->offers[kHireMercenaries].size(), 1u);
    // Counts named soldiers by walking handles 1 to 3999, since the hero here is of the same
    // soldier kind as the mercenaries and differs by the kObjNamed flag. A null result is skipped.
    auto named = [] {
        std::size_t n = 0;
        for (TObjectHandle h = 1; h < 4000; ++h)
            if (CWVisualObject* o = GetObjectByHandle(h); o && o->GetClassId() == kSoldierKind)
                n += (o->GetFlags() & kObjNamed) != 0;
        return n;
    };
    const std::size_t before = Count(kSoldierKind, 1);
    tavern->UsePower(tavern->offers[kHireHeroes][0].order);
    EXPECT_EQ(Count(kSoldierKind, 1), before + 1);
    EXPECT_EQ(named(), 1u);
    // Gold and room are set high, so that hiring up to 12 mercenaries is not refused for either
    // reason.
    SetStock(0, 1000000);
    Record().population = 0;
    Record().housingCapacity = 100;
    Record().popLimit = 200;
    tavern->UsePower(tavern->offers[kHireMercenaries][0].order);
    EXPECT_GT(Count(kSoldierKind, 1), before + 1);
    EXPECT_EQ(named(), 1u);
}

TEST_F(CTavernTest, HiringWithoutRoomOrMoneyKeepsTheOffer) {
    CWTavern* tavern = TavernWithOffers(1);
    ASSERT_NE(tavern, nullptr);
    tagOrderDef* order = tavern->offers[kHireMercenaries][0].order;
    const std::size_t before = Count(kSoldierKind, 1);
    // Each row blocks hiring for one reason: 10 housed in 10 places under a limit of 20, a limit
    // of 20 reached with housing for 30, or 10 gold against a cost of at least 640.
    struct TCase {
        const char* what;
        std::uint16_t population, housing, limit;
        std::uint32_t gold;
    } cases[] = {
        {"population full below the maximum", 10, 10, 20, 100000},
        {"population at the maximum", 20, 30, 20, 100000},
        {"not enough gold", 0, 100, 200, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Record().population = c.population;
        Record().housingCapacity = c.housing;
        Record().popLimit = c.limit;
        SetStock(0, c.gold);
        view.messages.clear();
        tavern->UsePower(order);
        EXPECT_EQ(Stock(0), c.gold);
        EXPECT_EQ(Count(kSoldierKind, 1), before);
        EXPECT_EQ(tavern->offers[kHireMercenaries].size(), 1u);
        EXPECT_EQ(view.messages.size(), 1u);
    }
}

// ---- Loans ----

TEST_F(CTavernTest, ALoanIsReturnedWithTwoHundredMoreAndTheNextIsLarger) {
    Record().loanAmount = 500;
    CWTavern* tavern = Tavern(10, 10);
    ASSERT_NE(tavern, nullptr);
    SetStock(0, 1000);
    SetStock(1, 1000);
    tavern->UsePower(FindOrderDef("loan_gold"));
    EXPECT_EQ(Stock(0), 1500u);
    // The field stores the resource plus one: gold, resource 0, gives 1 and stone gives 2, which
    // leaves 0 for no loan.
    EXPECT_EQ(Record().loanResType, 1u);
    // One loan at a time.
    tavern->UsePower(FindOrderDef("loan_stone"));
    EXPECT_EQ(Stock(1), 1000u);
    EXPECT_EQ(Record().loanResType, 1u);
    // The menu offers the return now.
    ASSERT_EQ(tavern->GetObjectMenuDef(), tavern->ownMenu);
    EXPECT_EQ(EntryNames(tavern->ownMenu)[2], "loan_return");

    tavern->UsePower(FindOrderDef("loan_return"));
    EXPECT_EQ(Stock(0), 800u);
    EXPECT_EQ(Record().loanResType, 0u);
    // The return took 500 + 200, so 1500 became 800. The size of the next loan does not change at
    // that moment; it rises to 700 within the following minute of game time.
    EXPECT_EQ(Record().loanAmount, 500u);
    RunFor(60000);
    EXPECT_EQ(Record().loanAmount, 700u);
    tavern->GetObjectMenuDef();
    EXPECT_EQ(EntryNames(tavern->ownMenu)[2], "loan");
}

TEST_F(CTavernTest, ALoanThatCannotBeReturnedStaysOutstanding) {
    Record().loanAmount = 500;
    CWTavern* tavern = Tavern(10, 10);
    ASSERT_NE(tavern, nullptr);
    tavern->UsePower(FindOrderDef("loan_stone"));
    ASSERT_EQ(Record().loanResType, 2u);
    // 500 + 200 = 700 is due, so 699 is one short. A failed return takes no part payment, and the
    // debt stays.
    SetStock(1, 699);
    tavern->UsePower(FindOrderDef("loan_return"));
    EXPECT_EQ(Stock(1), 699u);
    EXPECT_EQ(Record().loanResType, 2u);
}

TEST_F(CTavernTest, LoanHintsNameTheAmountAndTheResource) {
    Record().loanAmount = 500;
    CWTavern* tavern = Tavern(10, 10);
    ASSERT_NE(tavern, nullptr);
    EXPECT_TRUE(tavern->ShowOrderHint(FindOrderDef("loan_stone")));
    EXPECT_EQ(view.hintText, "Loan 500 of stone");
    tavern->UsePower(FindOrderDef("loan_gold"));
    EXPECT_TRUE(tavern->ShowOrderHint(FindOrderDef("loan_return")));
    EXPECT_EQ(view.hintText, "Return your loan: 700 of gold");
    EXPECT_FALSE(tavern->ShowOrderHint(FindOrderDef("stop")));
}

// ---- Conversion ----

TEST_F(CTavernTest, AConversionPaysOneEveryHundredFiftyMsAndAStopRefundsTheRest) {
    CWTavern* tavern = Tavern(10, 10);
    ASSERT_NE(tavern, nullptr);
    SetStock(0, 0);
    SetStock(1, 1000);
    tavern->UsePower(&TradeOrder(1, 0, 100, 40));
    EXPECT_EQ(Stock(1), 900u);
    EXPECT_EQ(ConverterFree(), 0u); // the converter is taken
    EXPECT_EQ(tavern->Query(kQueryTradeSourceResource, 0), 1u);
    EXPECT_EQ(tavern->Query(kQueryTavernSecondAmount, 0), 40u);
    EXPECT_EQ(tavern->GetObjectMenuDef(), FindMenuDef("menu_stop"));
    while (Stock(0) < 10)
        Step();
    RunFor(100); // less than the next payment
    ASSERT_EQ(Stock(0), 10u);
    tavern->UsePower(&CUnitWorldTest::Order("Stop", {}));
    // Ten of 40 paid leaves three quarters: 100 * 9000 / 12000 = 75 come back on top of 900. The
    // 100 ms since the tenth payment do not reduce the refund.
    EXPECT_EQ(Stock(1), 975u);
    EXPECT_EQ(ConverterFree(), 1u);
    RunFor(3000);
    EXPECT_EQ(Stock(0), 10u);
}

TEST_F(CTavernTest, AConversionRunsToItsEndAndFreesTheConverter) {
    CWTavern* tavern = Tavern(10, 10);
    ASSERT_NE(tavern, nullptr);
    SetStock(0, 0);
    SetStock(1, 1000);
    tavern->UsePower(&TradeOrder(1, 0, 100, 40));
    // 40 payments at 150 ms take 6000 ms; the extra 500 ms leave room for the last one and the end
    // of the conversion.
    RunFor(40 * 150 + 500);
    EXPECT_EQ(Stock(0), 40u);
    EXPECT_EQ(Stock(1), 900u);
    EXPECT_EQ(ConverterFree(), 1u);
    EXPECT_EQ(tavern->GetObjectMenuDef(), tavern->ownMenu);
}

TEST_F(CTavernTest, BadOrUnaffordableConversionsTakeNothing) {
    CWTavern* tavern = Tavern(10, 10);
    ASSERT_NE(tavern, nullptr);
    // 50 is below the 100 asked for in the first row but covers the other amounts of resource 1,
    // so those rows are refused for their values and not for lack of stock.
    SetStock(1, 50);
    struct TCase {
        const char* what;
        std::uint32_t pay, get, payAmount, getAmount;
    } cases[] = {
        {"not enough to pay", 1, 0, 100, 40},
        {"a resource that does not exist", 9, 0, 10, 40},
        {"nothing received", 1, 0, 10, 0},
        {"nothing paid", 1, 0, 0, 40},
        {"a total past 32 bits", 1, 0, 10, 0xFFFFFFFFu / 300 + 1},
        {"more received than paid", 1, 0, 40, 41},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        tavern->UsePower(&TradeOrder(c.pay, c.get, c.payAmount, c.getAmount));
        EXPECT_EQ(Stock(1), 50u);
        EXPECT_EQ(ConverterFree(), 1u);
        EXPECT_EQ(tavern->program, nullptr);
    }
    // A second conversion waits until the converter is free.
    SetStock(1, 1000);
    tavern->UsePower(&TradeOrder(1, 0, 100, 40));
    // The first conversion took 100 and holds the converter. Had the second been accepted, the
    // stock would be 700 and the amount 90.
    tavern->UsePower(&TradeOrder(1, 2, 200, 90));
    EXPECT_EQ(Stock(1), 900u);
    EXPECT_EQ(tavern->Query(kQueryTavernSecondAmount, 0), 40u);
}

TEST_F(CTavernTest, ATavernDestroyedWhileConvertingFreesTheConverter) {
    CWTavern* tavern = Tavern(10, 10);
    ASSERT_NE(tavern, nullptr);
    tavern->UsePower(&TradeOrder(1, 0, 100, 40));
    ASSERT_EQ(ConverterFree(), 0u);
    // The flag sits in the kingdom's record and outlives the tavern, so destruction has to give it
    // back or later conversions would find the converter taken.
    DestroyObject(tavern);
    EXPECT_EQ(ConverterFree(), 1u);
}

TEST_F(CTavernTest, TheTradeValuesAreSetByQueryIds) {
    CWTavern* tavern = Tavern(10, 10);
    ASSERT_NE(tavern, nullptr);
    const std::uint32_t ids[4] = {kQueryTradeSourceResource, kQueryTradeDestResource, kQueryTradeAmount,
                                  kQueryTavernSecondAmount};
    // The values 2 to 5 all differ, so an id that reached another id's field would be noticed.
    for (std::uint32_t i = 0; i < 4; ++i)
        tavern->SetQueryValue(ids[i], i + 2);
    EXPECT_EQ(tavern->payResource, 2u);
    EXPECT_EQ(tavern->getResource, 3u);
    EXPECT_EQ(tavern->payAmount, 4u);
    EXPECT_EQ(tavern->getAmount, 5u);
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(tavern->Query(ids[i], 0), i + 2);
}

// ---- Save record ----

TEST_F(CTavernTest, TheRecordKeepsMenusOffersAndTheConversion) {
    CWTavern* tavern = TavernWithOffers(3);
    ASSERT_NE(tavern, nullptr);
    tavern->AddOffer(kHireHeroes);
    tavern->UsePower(&TradeOrder(1, 0, 100, 40));
    // Leaves the conversion part-way, 1000 ms into the 6000 it needs, so the saved progress is
    // neither zero nor complete.
    RunFor(1000);
    const std::vector<TOffer> mercenaries = tavern->offers[kHireMercenaries];
    tagMenuDef* own = tavern->ownMenu;
    const std::uint32_t progress = tavern->program->Value();
    ASSERT_GT(progress, 0u);
    const std::vector<std::uint8_t> bytes = SaveObject(tavern);
    // The mid-run state is kept: the load must not run Done's clean-up on
    // the saved tavern's orders, so the saved one goes without it.
    tavern->offers[kHireMercenaries].clear();
    tavern->offers[kHireHeroes].clear();
    DeleteAllObjects();

    CTestSaveLoad load(bytes);
    CWTavern* loaded = LoadObject<CWTavern>(load);
    ASSERT_NE(loaded, nullptr);
    // The menu and the orders are compared by pointer: the load has to find the definitions that
    // already exist, not create new ones.
    EXPECT_EQ(loaded->ownMenu, own);
    ASSERT_EQ(loaded->offers[kHireMercenaries].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded->offers[kHireMercenaries][i].record, mercenaries[i].record);
        EXPECT_EQ(loaded->offers[kHireMercenaries][i].order, mercenaries[i].order);
        EXPECT_EQ(loaded->offers[kHireMercenaries][i].count, mercenaries[i].count);
    }
    EXPECT_EQ(loaded->offers[kHireHeroes].size(), 1u);
    EXPECT_EQ(loaded->payAmount, 100u);
    EXPECT_EQ(loaded->getAmount, 40u);
    EXPECT_EQ(loaded->payResource, 1u);
    ASSERT_NE(loaded->program, nullptr);
    EXPECT_EQ(loaded->program->Value(), progress);
}

TEST_F(CTavernTest, SpoiltTavernRecordsAreRefused) {
    CWTavern* tavern = TavernWithOffers(1);
    ASSERT_NE(tavern, nullptr);
    // Four different bytes make the end of this tavern's chunk easy to find: in little-endian
    // order the value reads 4, 3, 2, 1.
    tavern->payAmount = 0x01020304;
    const std::vector<std::uint8_t> good = SaveObject(tavern);
    tavern->offers[kHireMercenaries].clear();
    DeleteAllObjects();
    // The chunk ends with the conversion values (12 bytes) behind the hero
    // menu's eight empty slots; the mercenary menu's first slot holds the
    // offer: u16 1, u16 size, the record, the order's name, the count.
    std::size_t n = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
    const std::vector<std::uint8_t> tail = {4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(FindTestSaveChunkEndingWith(good, kSaveTypeGameObject, tail, n, offset, size));
    const std::size_t end = offset + size;
    // Find the slot: u16 1 followed by the record's size 56 twice.
    std::size_t slot = 0;
    // The record begins with its own size, so 56 stands once as the slot's size field and again as
    // the record's first word. The scan does not stop at a match; the last one counts.
    for (std::size_t at = offset; at + 6 < end; ++at)
        if (LoadLE16(&good[at]) == 1 && LoadLE16(&good[at + 2]) == 56 && LoadLE16(&good[at + 4]) == 56)
            slot = at;
    ASSERT_NE(slot, 0u);
    // The slot mark and the size field take 4 bytes, then come the 56 record bytes and the order's
    // name. The menu's offer count is the word before its first slot.
    const std::size_t name = slot + 4 + 56;
    const std::size_t count = slot - 2;
    // Each row overwrites one field of the good bytes. The chunk ends with the amount paid at end
    // - 12, the amount received at end - 8 and the resources from end - 4.
    struct TCase {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"a slot mark other than 0 and 1", slot, {2, 0}},
        {"a record shorter than the base record", slot + 2, {40, 0}},
        {"a record size larger than the class's", slot + 2, {57, 0}},
        {"a record whose own size differs", slot + 4, {58, 0}},
        {"a record of a class that is no unit", slot + 6, {kKindTavern, 0}},
        {"an order that does not exist", name, {'#'}},
        {"an offer count that does not match", count, {2, 0}},
        {"an offer count above eight", count, {9, 0}},
        {"a resource that does not exist", end - 4, {5, 0}},
        {"a total past 32 bits", end - 8, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            bytes[c.at + i] = c.bytes[i];
        CTestSaveLoad load(bytes);
        EXPECT_EQ(LoadObject<CWTavern>(load), nullptr);
        // A refused load can leave objects it had already restored; they are destroyed here so
        // that they do not stay around for the next row.
        DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
    }
    // A chunk cut anywhere in the tavern's part is refused too.
    for (std::size_t cut : {std::size_t{12}, std::size_t{40}, end - slot}) {
        std::vector<std::uint8_t> bytes = good;
        SetTestSaveChunkSize(bytes, kSaveTypeGameObject, n, static_cast<std::uint32_t>(size - cut));
        CTestSaveLoad load(bytes);
        EXPECT_EQ(LoadObject<CWTavern>(load), nullptr) << cut;
        DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
    }
    // The unspoilt bytes must still load; otherwise the refusals above could come from the save
    // itself and not from the changes.
    CTestSaveLoad load(good);
    EXPECT_NE(LoadObject<CWTavern>(load), nullptr);
}
