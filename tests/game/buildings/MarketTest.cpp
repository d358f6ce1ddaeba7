/*
 * Checks the market from its plain rule functions up to its save record: offers, buying, selling,
 * the trade rate and the single trade slot. An offer pairs the creation record of an item with a
 * menu order, and UsePower finds what to buy or sell from the order it is given. Tests add offers
 * directly with AddOffer unless the timing itself is tested, and they read kinds and prices from
 * the offers made, because the kind may differ. Objects that a step may remove are followed by
 * handle, not by pointer.
 */
#include "game/buildings/Market.h"

#include "engine/core/ByteOrder.h"
#include "game/buildings/GameBuildingServices.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "tests/game/buildings/TradeWorld.h"
#include "tests/support/TestSave.h"

#include <cstdio>
#include <string>

namespace {

class CMarketTest : public CTradeWorldTest {
protected:
    // The kingdom must already exist, since the result of GetKingdom is dereferenced unchecked.
    TKingdom& Record(std::uint8_t kingdom = 1) { return *GetKingdom(kingdom); }
    CWMarket* MarketWithOffers(int n) {
        CWMarket* market = Market(10, 10);
        if (!market)
            return nullptr;
        for (int i = 0; i < n; ++i)
            market->AddOffer();
        return market;
    }
    // Reads a line as the information panel would: the building fills a raw record through Query,
    // whose argument carries the buffer's address as an integer.
    std::string PanelLine(CWBuilding& b, int line) {
        std::uint8_t record[kObjectInfoSize];
        b.Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record));
        return CObjectInfoReader(record).GetValueText(line);
    }
    // A soldier that carries a sword of `attack`.
    CWItem* CarriedSword(std::uint8_t kingdom, std::int16_t x, std::int16_t attack) {
        CWUnit* unit = Soldier(x, 20, kingdom);
        if (!unit)
            return nullptr;
        // The soldier may have no list of carried objects yet, and one is needed before it takes
        // the sword.
        if (!unit->containedObjects) {
            unit->containedObjects = new ObjList();
            unit->containedObjects->SetCapacity(4);
        }
        tagItemAddCreateData record;
        // The sword is first created on the map in the cell beside the soldier, then moved inside
        // it by TakeInside.
        CreateObjData(record, static_cast<std::int16_t>(x + 1), 20, "item_sword1", 0);
        record.attack = attack;
        record.bonusFlags = 1;
        CWItem* item = AsItem(CreateObject(kKindItemPlusplus, &record, kCreateScenarioObject));
        if (item)
            unit->TakeInside(item);
        return item;
    }
    // The item's handle is written in decimal into both the name and the parameters, so handle 12
    // gives "sellitem_12" and "12".
    tagOrderDef& SellOrder(TObjectHandle item) {
        tagOrderDef& order = CUnitWorldTest::Order("sellitem", {});
        std::snprintf(order.name, sizeof order.name, "sellitem_%u", static_cast<unsigned>(item));
        std::snprintf(order.params, sizeof order.params, "%u", static_cast<unsigned>(item));
        return order;
    }
};

} // namespace

// ---- Rules ----

TEST(MarketRules, TradeRateIsTheValueSharedByTheTradeBuildingsUpToHundred) {
    // The value is divided by the number of buildings, rounded down and capped at 100: 450 / 3 =
    // 150 gives 100, and 299 / 3 gives 99. With no buildings the rule must still answer, here with
    // the cap, instead of dividing by zero.
    struct TCase {
        std::uint32_t value, buildings, rate;
    } cases[] = {{450, 3, 100}, {150, 3, 50}, {1000, 0, 100}, {0, 2, 0}, {299, 3, 99}};
    for (const TCase& c : cases)
        EXPECT_EQ(ComputeTradeRate(c.value, c.buildings), c.rate) << c.value << "/" << c.buildings;
}

// Health and magic items have one picture each here, whatever the bonuses. For the third kind a
// defence bonus wins over an attack bonus; without defence, 0x0500 and 0x0005 give different
// pictures, so it matters which byte of the attack is set.
TEST(MarketRules, OfferPicturesByKindAndBonus) {
    struct TCase {
        std::uint16_t kind;
        std::int16_t defence, attack, picture;
    } cases[] = {
        {kKindItemHealth, 5, 5, 259},        {kKindItemMagic, 0, 0, 256},
        {kKindItemPlusplus, 7, 0x0500, 257}, {kKindItemPlusplus, 0, 0x0500, 255},
        {kKindItemPlusplus, 0, 0x0005, 258},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GetOfferPicture(c.kind, c.defence, c.attack), c.picture) << c.kind << " " << c.attack;
}

// The text may hold other format codes, which are copied as they stand; printf would look for
// arguments that were not passed. Size 12 leaves room for 11 characters and the terminator, which
// cuts 250 to 25, and a null format gives an empty text.
TEST(MarketRules, AHintTextTakesOneNumberAndNothingElseOfItsFormat) {
    struct TCase {
        const char* format;
        std::size_t size;
        const char* text;
    } cases[] = {
        {"Sell for %d gold", 64, "Sell for 250 gold"},
        {"%s %d %d %n", 64, "%s 250 %d %n"}, // only the first number is filled in
        {"Sell for %d gold", 12, "Sell for 25"},
        {nullptr, 8, ""},
    };
    for (const TCase& c : cases) {
        char out[64];
        FormatOneNumber(c.format, 250, out, c.size);
        EXPECT_STREQ(out, c.text);
    }
}

// ---- Menus and offers ----

TEST_F(CMarketTest, EachMarketHasItsOwnMenuAndOfferMenu) {
    CWMarket* market = Market(10, 10);
    ASSERT_NE(market, nullptr);
    char name[40];
    // The handle in the name keeps the offer menus of several markets apart.
    std::snprintf(name, sizeof name, "market_items_%u", static_cast<unsigned>(market->GetHandle()));
    ASSERT_NE(market->ownMenu, nullptr);
    EXPECT_EQ(EntryNames(market->ownMenu)[0], name);
    // The first entry opens the offer menu by name, so this submenu text and the name of itemsMenu
    // must stay equal.
    EXPECT_STREQ(market->ownMenu->first->order->submenu, name);
    ASSERT_NE(market->itemsMenu, nullptr);
    EXPECT_STREQ(market->itemsMenu->name, name);
    EXPECT_EQ(market->GetObjectMenuDef(), market->ownMenu);
    // Not the local player's: no menu.
    CWMarket* other = Market(20, 10, 2);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetObjectMenuDef(), nullptr);
}

TEST_F(CMarketTest, OffersComeEveryMinuteWhileItemsAreOffered) {
    CWMarket* market = Market(10, 10);
    ASSERT_NE(market, nullptr);
    // More than a minute passes with tradeItems at 0, which shows that the timer alone brings no
    // offer.
    RunFor(61000);
    EXPECT_TRUE(market->offers.empty());
    Record().tradeItems = 1;
    RunFor(60000);
    ASSERT_EQ(market->offers.size(), 1u);
    const TOffer& offer = market->offers[0];
    const std::uint16_t kind = RecordWord(offer.record, 2);
    EXPECT_TRUE(kind == kKindItemPlusplus || kind == kKindItemMagic || kind == kKindItemHealth) << kind;
    EXPECT_EQ(LoadLE32(offer.record.data() + 4), 0u);
    EXPECT_STREQ(offer.order->action, "spawn");
    EXPECT_STREQ(offer.order->className, GetClass(kind));
    // rfind with position 0 can match only at the start, so this tests that the caption begins
    // with "Buy ".
    EXPECT_EQ(std::string(offer.order->caption).rfind("Buy ", 0), 0u);
    const auto* head = reinterpret_cast<const tagObjCreateData*>(offer.record.data());
    // The expected picture is worked out from the offer's own record, so the check holds for
    // whichever kind was drawn.
    EXPECT_EQ(offer.order->image, GetOfferPicture(kind, head->defence, head->attack));
    EXPECT_EQ(EntryNames(market->itemsMenu).size(), 1u);
}

// Eight offers is the limit. The ninth shifts the others down by one and reuses the order of the
// offer it pushed out, so the same order address moves from place 0 to place 7.
TEST_F(CMarketTest, ANinthOfferPushesOutTheOldest) {
    CWMarket* market = MarketWithOffers(8);
    ASSERT_NE(market, nullptr);
    ASSERT_EQ(market->offers.size(), 8u);
    tagOrderDef* oldest = market->offers[0].order;
    tagOrderDef* second = market->offers[1].order;
    market->AddOffer();
    ASSERT_EQ(market->offers.size(), 8u);
    EXPECT_EQ(market->offers[0].order, second);
    EXPECT_EQ(market->offers[7].order, oldest);
    EXPECT_EQ(EntryNames(market->itemsMenu).size(), 8u);
}

// ---- Buying and selling ----

TEST_F(CMarketTest, BuyingPaysThePriceAndPutsTheItemAtACorner) {
    CWMarket* market = MarketWithOffers(2);
    ASSERT_NE(market, nullptr);
    // Buys the second of two offers, so that a market which always took the first would fail.
    tagOrderDef* order = market->offers[1].order;
    // Read before the purchase, because the offer and its record are gone afterwards.
    const std::uint16_t kind = RecordWord(market->offers[1].record, 2);
    std::uint32_t cost[5] = {};
    // The panel asks the price on one machine only: asking changes nothing
    // of the game, not even its random sequence.
    const std::uint32_t randomState = GetGameRandomState();
    ASSERT_EQ(market->GetObjectCost(order, cost), 1u);
    EXPECT_EQ(GetGameRandomState(), randomState);
    ASSERT_GT(cost[0], 0u);
    // The price is in gold alone; the other four amounts stay zero.
    EXPECT_EQ(cost[1] + cost[2] + cost[3] + cost[4], 0u);

    const std::uint32_t gold = Stock(0);
    const std::size_t before = Count(kind, 1);
    market->UsePower(order);
    EXPECT_EQ(Stock(0), gold - cost[0]);
    EXPECT_EQ(Count(kind, 1), before + 1);
    ASSERT_EQ(market->offers.size(), 1u);
    EXPECT_NE(market->offers[0].order, order);
}

TEST_F(CMarketTest, AnItemThatCannotBePaidIsNotMadeAndTheOfferStays) {
    CWMarket* market = MarketWithOffers(1);
    ASSERT_NE(market, nullptr);
    const std::uint16_t kind = RecordWord(market->offers[0].record, 2);
    SetStock(0, 0);
    const std::size_t before = Count(kind, 1);
    // Empties the list so that the one message counted below comes from the failed purchase.
    view.messages.clear();
    market->UsePower(market->offers[0].order);
    EXPECT_EQ(Count(kind, 1), before);
    EXPECT_EQ(market->offers.size(), 1u);
    EXPECT_EQ(view.messages.size(), 1u);
}

TEST_F(CMarketTest, OnlyItemsOfTheMarketsOwnUnitsAreSold) {
    CWMarket* market = Market(10, 10);
    ASSERT_NE(market, nullptr);
    CWItem* mine = CarriedSword(1, 30, 4);
    CWItem* theirs = CarriedSword(2, 40, 6);
    ASSERT_TRUE(mine && theirs);
    // A sold item is destroyed, so the later checks look the items up by handle.
    const TObjectHandle mineHandle = mine->GetHandle();
    const TObjectHandle theirsHandle = theirs->GetHandle();
    std::uint32_t cost[4];
    const std::uint32_t price = mine->GetSellPrice(cost);
    ASSERT_GT(price, 0u);
    EXPECT_TRUE(market->ShowOrderHint(&SellOrder(mineHandle)));
    EXPECT_EQ(view.hintText, "Sell for " + std::to_string(price) + " gold");

    const std::uint32_t gold = Stock(0);
    // Neither an item carried by another kingdom's soldier nor a handle with no object behind it
    // brings gold. The first item must also survive the attempt.
    market->UsePower(&SellOrder(theirsHandle));
    market->UsePower(&SellOrder(3999));
    EXPECT_EQ(Stock(0), gold);
    EXPECT_NE(GetObjectByHandle(theirsHandle), nullptr);
    market->UsePower(&SellOrder(mineHandle));
    EXPECT_EQ(Stock(0), gold + price);
    EXPECT_EQ(GetObjectByHandle(mineHandle), nullptr);
}

// ---- Trade ----

TEST_F(CMarketTest, TheTradeRateCountsTheFinishedTradeBuildings) {
    // The last argument leaves the market unfinished: it gives no rate and is not counted in the
    // kingdom's record.
    CWMarket* unfinished = Market(30, 30, 1, false);
    ASSERT_NE(unfinished, nullptr);
    EXPECT_EQ(unfinished->GetOutputRate(), 0u);
    EXPECT_EQ(Record().markets, 0u);
    CWMarket* a = Market(10, 10);
    CWMarket* b = Market(20, 10);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Record().markets, 2u);
    // A harbour counts as a third.
    Record().markets = 3;
    // Shared by three, 450 gives 150 and is capped at 100, while 150 gives 50. Both markets read
    // the same kingdom record, so either can be asked.
    Record().tradeDebit = 450;
    EXPECT_EQ(a->GetOutputRate(), 100u);
    EXPECT_EQ(PanelLine(*a, 1), "100/s");
    Record().tradeDebit = 150;
    EXPECT_EQ(b->GetOutputRate(), 50u);
    EXPECT_EQ(PanelLine(*b, 1), "50/s");
    // The unfinished one shows no rate; a market that goes is counted out.
    EXPECT_EQ(PanelLine(*unfinished, 1), "");
    // Only the finished market lowers the count, from 3 to 2. Destroying the unfinished one must
    // not subtract, because it was never added.
    DestroyObject(a);
    DestroyObject(unfinished);
    EXPECT_EQ(Record().markets, 2u);
}

TEST_F(CMarketTest, OneTraderAtATimeHoldsTheTradeSlot) {
    CGameBuildingServices services;
    CWMarket* market = Market(10, 10);
    CWMarket* unfinished = Market(30, 30, 1, false);
    CWUnit* first = Soldier(20, 20);
    CWUnit* second = Soldier(22, 20);
    ASSERT_TRUE(market && unfinished && first && second);
    // An unfinished market refuses every claim, so this attempt must not depend on whether the
    // slot is free.
    EXPECT_FALSE(services.ClaimTradeSlot(*unfinished, *first));
    EXPECT_TRUE(services.ClaimTradeSlot(*market, *first));
    EXPECT_EQ(market->trader, first->GetHandle());
    EXPECT_FALSE(services.ClaimTradeSlot(*market, *second));
    // Resource 0 has the market's output rate as its stock. Resource 4 has none, and an object
    // that is not a market answers 0 too.
    EXPECT_EQ(services.GetTradeStock(*market, 0), market->GetOutputRate());
    EXPECT_EQ(services.GetTradeStock(*market, 4), 0u);
    EXPECT_EQ(services.GetTradeStock(*second, 0), 0u);
    services.ReleaseTradeSlot(*market);
    EXPECT_TRUE(services.ClaimTradeSlot(*market, *second));
    // A trader that is gone leaves the slot free.
    DestroyObject(second);
    // The slot was not released here. The claim succeeds because the holder no longer exists, so a
    // dead trader cannot block the market.
    EXPECT_TRUE(services.ClaimTradeSlot(*market, *first));
}

TEST_F(CMarketTest, TheBuildingServicesMakeTheTavernAndTheMarket) {
    CGameBuildingServices services;
    for (std::uint16_t kind : {kKindTavern, kKindMarket}) {
        CWVisualObject* made = services.ConstructObject(kind);
        ASSERT_NE(made, nullptr) << kind;
        EXPECT_EQ(kind == kKindMarket, AsMarket(made) != nullptr);
        EXPECT_EQ(kind == kKindTavern, dynamic_cast<CWTavern*>(made) != nullptr);
        // ConstructObject hands over a bare object that the test owns and deletes itself.
        delete made;
    }
}

// ---- Save record ----

TEST_F(CMarketTest, TheRecordKeepsMenusOffersAndTheTrader) {
    CWMarket* market = MarketWithOffers(3);
    ASSERT_NE(market, nullptr);
    // An arbitrary handle is enough, as the record is expected to give back the number unchanged.
    market->trader = 77;
    // A copy, because the market and its own list do not survive until the comparison.
    const std::vector<TOffer> offers = market->offers;
    tagMenuDef* items = market->itemsMenu;
    const std::vector<std::uint8_t> bytes = SaveObject(market);
    // As in a real load, the order table is the saved one: the saved
    // market's clean-up must not mark the orders free.
    market->offers.clear();
    DeleteAllObjects();
    CTestSaveLoad load(bytes);
    CWMarket* loaded = LoadObject<CWMarket>(load);
    ASSERT_NE(loaded, nullptr);
    // Menus and orders are compared by address: the loaded market must find the existing ones
    // again, not make new ones.
    EXPECT_EQ(loaded->itemsMenu, items);
    EXPECT_EQ(loaded->trader, 77u);
    ASSERT_EQ(loaded->offers.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded->offers[i].record, offers[i].record);
        EXPECT_EQ(loaded->offers[i].order, offers[i].order);
    }
}

TEST_F(CMarketTest, SpoiltMarketRecordsAreRefused) {
    CWMarket* market = MarketWithOffers(1);
    ASSERT_NE(market, nullptr);
    const std::uint16_t kind = RecordWord(market->offers[0].record, 2);
    const auto size16 = static_cast<std::uint16_t>(market->offers[0].record.size());
    const std::vector<std::uint8_t> good = SaveObject(market);
    // Emptied before the deletion so that the order named in the saved bytes stays in use;
    // otherwise even the unspoilt record could not be expected to load.
    market->offers.clear();
    DeleteAllObjects();
    // The chunk ends with seven empty slots.
    std::size_t n = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
    // One of the eight slots is filled, and each of the seven empty ones takes two zero bytes,
    // which makes 14.
    const std::vector<std::uint8_t> tail(14, 0);
    ASSERT_TRUE(FindTestSaveChunkEndingWith(good, kSaveTypeGameObject, tail, n, offset, size));
    const std::size_t end = offset + size;
    std::size_t slot = 0;
    // Searches the chunk for the filled slot: a word of 1, the record size, then the record
    // itself, which begins with its own size and its class. The bound keeps all four reads inside
    // the chunk.
    for (std::size_t at = offset; at + 8 < end; ++at)
        if (LoadLE16(&good[at]) == 1 && LoadLE16(&good[at + 2]) == size16 &&
            LoadLE16(&good[at + 4]) == size16 && LoadLE16(&good[at + 6]) == kind)
            slot = at;
    // Zero can stand for "not found" because a chunk lies behind the save's header and never
    // begins at offset 0.
    ASSERT_NE(slot, 0u);
    const std::uint16_t otherKind = kind == kKindItemMagic ? kKindItemHealth : kKindItemMagic;
    // Each case overwrites a few bytes at a place counted from the slot. The offer count lies just
    // before it, at slot - 2, and the order's name follows the record, at slot + 4 + size16.
    // Two-byte values are written low byte first.
    struct TCase {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"a record size other than its class's", slot + 2, {static_cast<std::uint8_t>(size16 + 2), 0}},
        {"a record whose own size differs", slot + 4, {static_cast<std::uint8_t>(size16 - 1), 0}},
        {"a class the market does not sell", slot + 6, {kKindItemScroll, 0}},
        {"a class whose record has another size", slot + 6, {static_cast<std::uint8_t>(otherKind), 0}},
        {"an order that does not exist", slot + 4 + size16, {'#'}},
        {"an offer count that does not match", slot - 2, {0, 0}},
    };
    // The case with another class proves something only if that class has a different record size;
    // with equal sizes the record could be accepted.
    ASSERT_NE(GetClassRecordSize(otherKind), size16);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            bytes[c.at + i] = c.bytes[i];
        CTestSaveLoad load(bytes);
        EXPECT_EQ(LoadObject<CWMarket>(load), nullptr);
        // A refused load can leave objects already restored, which must go before the next case.
        DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
    }
    // The untouched bytes load, so the refusals above come from the changed bytes and not from the
    // test's setup.
    CTestSaveLoad load(good);
    EXPECT_NE(LoadObject<CWMarket>(load), nullptr);
}
