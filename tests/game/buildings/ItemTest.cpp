/*
 * Checks the life of map items from creation through carrying, using, buying, selling, saving and
 * vanishing into fog. Most tests build objects by filling a creation record and passing it to
 * CreateObject, then act on them through units, receivers or the shop, and read the outcome from
 * the treasury, the unit's numbers, the cell word or the object handles. The list of map items and
 * the capture flag are global state shared by these tests. That is why loops over several cases
 * call DeleteAllObjects and then ResetItems before the next case starts.
 */
#include "game/buildings/Items.h"

#include "game/buildings/GameBuildingServices.h"

#include "game/buildings/BuildingClasses.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "tests/game/units/UnitWorld.h"
#include "tests/support/TestSave.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// All five ids are registered to build the same CTestReceiver, so any difference in what they take
// comes from the class id and not from the C++ type.
constexpr std::uint16_t kReceiverKinds[] = {44, 46, 47, 51, 52};
// A cell word of plain land.
constexpr std::uint32_t kLandLayerForTest = 1u << kCellLayerShift;

// A plain building standing for those that take resource bundles.
class CTestReceiver : public CWVisualObject {
public:
    // The flag is set in the constructor, so the object already counts as a building when
    // CreateObject goes on to apply the creation record.
    CTestReceiver() { SetFlags(kObjBuilding); }
};

class CItemTest : public CUnitWorldTest {
protected:
    // The base set-up runs first because the lines below fill in the buildings, session and
    // kingdoms it prepares. Class factories must be registered before a test calls CreateObject
    // for that kind.
    void SetUp() override {
        CUnitWorldTest::SetUp();
        // The lambda captures kind by value: the factory is called long after the loop has ended,
        // when a reference to the loop variable would dangle.
        for (std::uint16_t kind : {kKindItem, kKindResItem, kKindItemPlusplus, kKindItemScroll,
                                   kKindItemMagic, kKindItemHealth, kKindItemSoul, kKindItemFlag})
            buildings.classes[kind] = [kind] { return ConstructItem(kind); };
        // Needed by the fog tests, where an item covered by fog creates an object of this kind by
        // itself.
        buildings.classes[kKindFakeItemPicture] = [] { return ConstructBuildingClass(kKindFakeItemPicture); };
        // Plain holders standing for the buildings that take resource
        // bundles.
        for (std::uint16_t kind : kReceiverKinds)
            buildings.classes[kind] = [] { return new (std::nothrow) CTestReceiver(); };
        // Kingdom 1 acts as the local player in these tests; kingdom 2 serves as the foreign or
        // computer-run one.
        AddKingdom(1);
        AddKingdom(2);
        // A name that already has a definition is skipped, so running SetUp again for the next
        // test does not add a second picture under the same name.
        for (const char* name :
             {"item_sword1", "item_bow1", "item_shield1", "item_potion2", "item_potion3", "item_potion6",
              "item_potion7", "item_gold", "item_stone", "item_food", "item_wood", "item_scroll"})
            if (!FindDrawDef(name))
                AddTestPicture(name, 1, 1);
        session.settings.gameRunning = 1;
        RunUntil(0);
    }
    // Runs in the reverse order of SetUp: objects are deleted while the world they lie in still
    // stands, then the item state is reset, and the base class takes the world down last.
    void TearDown() override {
        DeleteAllObjects();
        ResetItems();
        CUnitWorldTest::TearDown();
    }

    // A soldier that can carry four objects.
    CWUnit* Carrier(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        // A list is added only if the unit came without one. The fixture keeps no pointer to it
        // and does not free it. The capacity of four also limits how many bundles the fog test can
        // hand to one carrier.
        CWUnit* unit = Soldier(x, y, kingdom);
        if (unit && !unit->containedObjects) {
            unit->containedObjects = new ObjList();
            unit->containedObjects->SetCapacity(4);
        }
        return unit;
    }
    // Works like Carrier, but for a building of the given kind and with room for eight objects.
    // Returns null when the creation is refused, so callers check it first.
    CWVisualObject* Receiver(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        CWVisualObject* holder = Create(kind, x, y, kingdom);
        if (holder && !holder->containedObjects) {
            holder->containedObjects = new ObjList();
            holder->containedObjects->SetCapacity(8);
        }
        return holder;
    }
    // Null can mean two things: the record was refused, or the amount was added to a bundle of the
    // same resource already on that cell. Tests that need a new object must therefore use a free
    // cell or another resource.
    CWResitem* Bundle(std::int16_t x, std::int16_t y, std::uint8_t resource, std::uint16_t amount) {
        tagResItemCreateData record;
        CreateObjData(record, x, y, resource, amount, 0);
        return AsResitem(CreateObject(kKindResItem, &record, kCreateScenarioObject));
    }
    // attackWord holds two bonuses, hand in the low byte and bow in the high byte. For example 3 |
    // (4 << 8) is 1027 and gives hand +3 and bow +4.
    CWItemPlusplus* Bonus(std::int16_t x, std::int16_t y, const char* name, std::int16_t attackWord,
                          std::int16_t defenceValue) {
        tagItemAddCreateData record;
        CreateObjData(record, x, y, name, 0);
        record.attack = attackWord;
        record.defence = defenceValue;
        record.bonusFlags = 3;
        return dynamic_cast<CWItemPlusplus*>(CreateObject(kKindItemPlusplus, &record, kCreateScenarioObject));
    }
    // Fills all five effects in one record. A test singles out one effect by passing zero for the
    // others, as the computer player test does with attack 6.
    CWItemHealth* Potion(std::int16_t x, std::int16_t y, std::int16_t power, std::int16_t attackValue,
                         std::int16_t defenceValue, std::uint16_t levelValue, std::uint16_t mannaValue) {
        tagItemAddCreateData record;
        CreateObjData(record, x, y, "item_potion2", 0);
        record.health = power;
        record.attack = attackValue;
        record.defence = defenceValue;
        record.level = levelValue;
        record.manna = mannaValue;
        record.bonusFlags = 4 | 1 | 2 | 8 | 16;
        return dynamic_cast<CWItemHealth*>(CreateObject(kKindItemHealth, &record, kCreateScenarioObject));
    }
    // The bit belongs to the cell and not to one item, so it stays set as long as any item still
    // lies there.
    static bool ItemBit(std::int16_t x, std::int16_t y) {
        return (GetMapCell(x, y)->word & kCellObjectOn) != 0;
    }
    static std::uint32_t Gold(std::uint8_t kingdom) { return GetKingdomTreasury(kingdom)->GetAvailable(0); }

    // Saves one object, deletes the world's objects, loads the object back
    // and saves it again: both streams are returned.
    CWVisualObject* RoundTrip(CWVisualObject* object, std::vector<std::uint8_t>& first,
                              std::vector<std::uint8_t>& second) {
        // Writes the object as a chunk of its own and puts the chunk's id into the module data.
        // The loading half reads that id back first to know which chunk to ask for.
        auto saveOne = [](const CWVisualObject* o, std::vector<std::uint8_t>& out) {
            return WriteTestSave(
                [&](CSaveWriter& w) {
                    WriteSaveU32(w, w.AddSaveChunk(static_cast<const CTimedObject*>(o), kSaveTypeGameObject));
                    return true;
                },
                out);
        };
        if (!saveOne(object, first))
            return nullptr;
        // The world is emptied before loading so that the restored object cannot meet the
        // original. From here on the object argument points to deleted memory and must not be
        // used.
        DeleteAllObjects();
        ResetItems();
        CTestSaveLoad load(first);
        const std::uint32_t id = ReadSaveU32(load.Modules());
        // The pointer goes back through CTimedObject, the same type it was saved as, before it is
        // cast down to CWVisualObject.
        auto* restored = static_cast<CTimedObject*>(LoadSavedObject(load.Modules(), id, kSaveTypeGameObject));
        if (!restored)
            return nullptr;
        auto* loaded = static_cast<CWVisualObject*>(restored);
        // The second save is taken from the loaded object. A field that loading loses or alters
        // shows up as a difference between the two streams.
        if (!saveOne(loaded, second))
            return nullptr;
        return loaded;
    }
};

} // namespace

// ---- Resource bundles ----

TEST_F(CItemTest, BundlesOfOneResourceOnOneCellMergeAndOthersStayApart) {
    CWResitem* gold = Bundle(10, 10, kResourceGold, 30);
    ASSERT_NE(gold, nullptr);
    EXPECT_TRUE(ItemBit(10, 10));
    EXPECT_EQ(Bundle(10, 10, kResourceGold, 45), nullptr); // merged: no new object
    // 30 + 45 = 75: the second bundle's amount went into the first, which keeps its identity, so
    // the gold pointer stays valid.
    EXPECT_EQ(gold->amount, 75);
    // Same cell but another resource: merging needs both to match, so wood becomes an object of
    // its own and the gold amount does not move.
    CWResitem* wood = Bundle(10, 10, kResourceWood, 5);
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(gold->amount, 75);
    CWResitem* elsewhere = Bundle(11, 10, kResourceGold, 7);
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(gold->amount, 75);
    EXPECT_EQ(buildings.GetResourceItemKind(*wood), 255); // the fake's; the game's services below
    ASSERT_NE(GetMapItems(), nullptr);
    // Gold, wood and the bundle on (11, 10). The merged bundle of 45 never entered the list.
    EXPECT_EQ(GetMapItems()->GetCount(), 3u);
    EXPECT_EQ(FindObjectAtCell({10, 10}, FilterFlagsAny, kObjNeedsPass, 0) != nullptr, true);

    // The cell keeps its item bit while one item lies there.
    DestroyObject(gold);
    EXPECT_TRUE(ItemBit(10, 10));
    DestroyObject(wood);
    EXPECT_FALSE(ItemBit(10, 10));
    DestroyObject(elsewhere);
    // When its last item goes, the list itself goes too. Code that reads GetMapItems must expect
    // null on a map without items, not an empty list.
    EXPECT_EQ(GetMapItems(), nullptr);
}

// The numbering ends at 3 for wood, so 4 is the first value out of range. The refusal must come
// before the cell is marked, or the item bit would stay set with nothing lying there.
TEST_F(CItemTest, AResourceOutsideTheGameNumberingIsRefused) {
    EXPECT_EQ(Bundle(10, 10, 4, 30), nullptr);
    EXPECT_FALSE(ItemBit(10, 10));
}

// Receivers take bundles by the game's numbering: 0 gold, 1 stone, 2 food,
// 3 wood.
TEST_F(CItemTest, ReceiversTakeBundlesIntoTheTreasuryByClassAndResource) {
    struct TCase {
        std::uint16_t receiverKind;
        std::uint8_t resource;
        bool taken;
    } cases[] = {
        {44, kResourceGold, true},  {44, kResourceStone, true}, {44, kResourceFood, true},
        {44, kResourceWood, true},  {46, kResourceStone, true}, {46, kResourceWood, true},
        {47, kResourceGold, true},  {47, kResourceStone, true}, {47, kResourceFood, true},
        {47, kResourceWood, false}, {51, kResourceGold, true},  {51, kResourceStone, true},
        {51, kResourceFood, false}, {51, kResourceWood, false}, {52, kResourceGold, false},
    };
    for (const TCase& c : cases) {
        // Each case gets a fresh receiver and bundle, with the receiver ten cells away on both
        // axes so that only TakeInside brings them together.
        CWVisualObject* receiver = Receiver(c.receiverKind, 20, 20);
        ASSERT_NE(receiver, nullptr);
        CWResitem* bundle = Bundle(10, 10, c.resource, 40);
        ASSERT_NE(bundle, nullptr);
        // The handle is read before TakeInside because a bundle that is taken is destroyed in that
        // call. Afterwards only the handle may be used to ask whether it still exists.
        const TObjectHandle handle = bundle->GetHandle();
        const std::uint32_t before = GetKingdomTreasury(1)->GetAvailable(c.resource);
        receiver->TakeInside(bundle);
        const std::uint32_t after = GetKingdomTreasury(1)->GetAvailable(c.resource);
        // The test compares the difference and not the total, so it does not depend on what the
        // treasury holds at the start. A bundle is taken whole or not at all: 40 or 0.
        EXPECT_EQ(after - before, c.taken ? 40u : 0u) << c.receiverKind << "/" << int(c.resource);
        EXPECT_EQ(GetObjectByHandle(handle) == nullptr, c.taken) << c.receiverKind << "/" << int(c.resource);
        // A refused bundle still exists at this point. If it stayed, a later bundle of the same
        // resource on that cell could merge with it, and Bundle would return null.
        DeleteAllObjects();
        ResetItems();
    }
}

// 255 is the answer for an object that is no resource bundle. It cannot be 0, since 0 is gold.
TEST_F(CItemTest, TheGameServicesAnswerTheResourceOfABundle) {
    CGameBuildingServices probe;
    CWResitem* stone = Bundle(10, 10, kResourceStone, 10);
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(probe.GetResourceItemKind(*stone), kResourceStone);
    CWUnit* unit = Carrier(5, 5);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(probe.GetResourceItemKind(*unit), 255);
}

// ---- Bonus items ----

TEST_F(CItemTest, TakingABonusItemAndLeavingItRestoresTheUnitExactly) {
    struct TCase {
        const char* name;
        std::int16_t attackWord; // low byte hand, high byte bow
        std::int16_t defence;
        // The price is 50 gold for each bonus point, hand, bow and defence added together: 12 * 50
        // = 600, 9 * 50 = 450, 15 * 50 = 750, and (3 + 4 + 5) * 50 = 600.
        std::uint32_t price;
    } cases[] = {
        {"item_sword1", 12, 0, 600},
        {"item_bow1", 9 << 8, 0, 450},
        {"item_shield1", 0, 15, 750},
        {"item_sword1", 3 | (4 << 8), 5, 600},
    };
    for (const TCase& c : cases) {
        CWUnit* unit = Carrier(5, 5);
        ASSERT_NE(unit, nullptr);
        // The unit's attack is packed like the item's: hand 10 in the low byte, bow 7 in the high
        // byte.
        unit->attack = 10 | (7 << 8);
        unit->defence = 4;
        CWItemPlusplus* item = Bonus(6, 5, c.name, c.attackWord, c.defence);
        ASSERT_NE(item, nullptr);
        // Filled with ones on purpose: the check below proves that GetSellPrice clears all four
        // entries and does not rely on the caller to do so.
        std::uint32_t cost[4] = {1, 1, 1, 1};
        EXPECT_EQ(item->GetSellPrice(cost), c.price) << c.name;
        EXPECT_EQ(cost[0] + cost[1] + cost[2] + cost[3], 0u);
        ASSERT_EQ(unit->TakeInside(item), 1u);
        // The two halves of the attack word add up separately. In the last case hand becomes 10 +
        // 3 = 13 and bow 7 + 4 = 11, with no carry from one byte into the other.
        EXPECT_EQ(unit->attack & 0xFF, 10 + (c.attackWord & 0xFF)) << c.name;
        EXPECT_EQ(unit->attack >> 8, 7 + (c.attackWord >> 8)) << c.name;
        EXPECT_EQ(unit->defence, 4 + c.defence) << c.name;
        EXPECT_FALSE(ItemBit(5, 5)); // a carried item lies on no cell
        // No cell is named here, so the test learns where the item landed from the item's own tile
        // and looks for the item bit there.
        ASSERT_EQ(unit->PutOutside(item, -1, -1, 8), 1u);
        // Leaving must subtract exactly what taking added. Any remainder would let a player grow a
        // unit by picking the same item up again and again.
        EXPECT_EQ(unit->attack, 10 | (7 << 8)) << c.name;
        EXPECT_EQ(unit->defence, 4) << c.name;
        EXPECT_TRUE(ItemBit(item->tileX, item->tileY));
        DeleteAllObjects();
        ResetItems();
    }
}

TEST_F(CItemTest, BonusInformationShowsOnlyNonZeroBonuses) {
    CWItemPlusplus* item = Bonus(6, 5, "item_sword1", 3 | (4 << 8), 0);
    ASSERT_NE(item, nullptr);
    std::uint8_t record[kObjectInfoSize];
    // The query passes the buffer's address as an integer, so the buffer must hold kObjectInfoSize
    // bytes. A result of 1 means that the record was filled in.
    ASSERT_EQ(item->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record)), 1u);
    CObjectInfoReader info(record);
    EXPECT_STREQ(info.GetValueText(0), "+3");
    EXPECT_STREQ(info.GetValueText(1), "+4");
    // Defence is zero here, so its text is empty and not "+0".
    EXPECT_STREQ(info.GetValueText(2), "");
}

TEST_F(CItemTest, RandomBonusesDrawFromTheGameSequence) {
    CWItemPlusplus* item = Bonus(6, 5, "item_sword1", 0, 0);
    ASSERT_NE(item, nullptr);
    // The same item is drawn again and again, so each call must also clear the bonus of the call
    // before. Otherwise two of the three values would soon be non-zero at once.
    for (int i = 0; i < 30; ++i) {
        item->RandomizeBonus();
        const int bonuses = (item->HandBonus() != 0) + (item->BowBonus() != 0) + (item->defence != 0);
        EXPECT_EQ(bonuses, 1);
        // Just one of the three values is non-zero, so their sum is that value, and it must lie
        // from 5 to 20 with both ends included.
        const int value = item->HandBonus() + item->BowBonus() + item->defence;
        EXPECT_GE(value, 5);
        EXPECT_LE(value, 20);
    }
}

// ---- Potions ----

TEST_F(CItemTest, APotionChangesItsDrinkerAndIsGone) {
    CWUnit* unit = Carrier(5, 5);
    ASSERT_NE(unit, nullptr);
    // Every starting value is set so that each effect can be told apart afterwards: maximum health
    // 100 + 20, health 40 + 20, attack 10 + 5, level 2 + 1.
    unit->maxHealth = 100;
    unit->health = 40;
    unit->attack = 10;
    unit->defence = 3;
    unit->level = 2;
    unit->experience = 50;
    CWItemHealth* potion = Potion(6, 5, 20, 5, -7, 1, 30);
    ASSERT_NE(potion, nullptr);
    std::uint32_t cost[4];
    // The sum is 49, so the price is 2450. The harmful -7 on defence counts against the price and
    // is not ignored.
    EXPECT_EQ(potion->GetSellPrice(cost), 50u * (20 + 5 - 7 + 1 + 30));
    ASSERT_EQ(unit->TakeInside(potion), 1u);
    // UseAt destroys the potion, so its handle has to be taken first; the pointer is dead after
    // the call.
    const TObjectHandle handle = potion->GetHandle();
    // The drinker is not passed in. It is the unit that holds the potion, which is why the potion
    // must be taken inside before it is used.
    potion->UseAt(0, 0, 0);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    EXPECT_EQ(unit->maxHealth, 120);
    EXPECT_EQ(unit->health, 60);
    EXPECT_EQ(unit->attack, 15);
    // 3 - 7 would be -4; the result is held at 0.
    EXPECT_EQ(unit->defence, 0); // never below 0
    EXPECT_EQ(unit->level, 3);
    // Gaining a level starts the count towards the next one afresh, so the 50 points collected
    // before are gone.
    EXPECT_EQ(unit->experience, 0);
    EXPECT_EQ(unit->maxManna, 30);
    EXPECT_EQ(unit->manna, 30);
    EXPECT_EQ(unit->containedObjects->GetCount(), 0u);
}

// This potion lies on the ground and nobody holds it, so there is no one to drink it. It must
// survive the call under the same handle and not be used up for nothing.
TEST_F(CItemTest, APotionWithoutATargetDoesNothing) {
    CWItemHealth* potion = Potion(6, 5, 20, 0, 0, 0, 0);
    ASSERT_NE(potion, nullptr);
    const TObjectHandle handle = potion->GetHandle();
    potion->UseAt(0, 0, 0);
    EXPECT_EQ(GetObjectByHandle(handle), potion);
}

TEST_F(CItemTest, AComputerPlayersUnitDrinksAPotionAsItTakesIt) {
    // Marking kingdom 2 as computer-run is what changes the outcome of TakeInside below.
    ai.computerPlayers.insert(2);
    CWUnit* unit = Carrier(5, 5, 2);
    ASSERT_NE(unit, nullptr);
    unit->attack = 10;
    CWItemHealth* potion = Potion(6, 5, 0, 6, 0, 0, 0);
    ASSERT_NE(potion, nullptr);
    const TObjectHandle handle = potion->GetHandle();
    // There is no call to UseAt: taking the potion already drinks it, 10 + 6 = 16. After this call
    // the potion pointer must not be used, and the unit's slot is free again.
    unit->TakeInside(potion);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    EXPECT_EQ(unit->attack, 16);
    EXPECT_EQ(unit->containedObjects->GetCount(), 0u);
}

// ---- Magic books ----

TEST(ItemRules, MagicBookPricesCountChargesAndRecharge) {
    struct TCase {
        std::uint16_t charges, recharge;
        // The first part is 50 for each charge up to 9999 and a flat 50000 from 10000 on, so the
        // price drops sharply at that limit. The second part fits 500 / recharge + 1 in whole
        // numbers: 1 gives 501, 5 gives 101, 1000 gives 1. A recharge of 0 gives 5001 and must not
        // be divided by.
        std::uint32_t price;
    } cases[] = {
        {1, 0, 50 + 5001},       {10, 5, 500 + 101},      {10, 1000, 500 + 1},
        {9999, 1, 499950 + 501}, {10000, 1, 50000 + 501}, {65535, 0, 50000 + 5001},
    };
    for (const TCase& c : cases) {
        // The book is built directly, without a world or a record, because its price depends on
        // its own fields alone. The recharge is kept in maxManna.
        CWItemMagic book;
        book.charges = c.charges;
        book.maxManna = c.recharge;
        std::uint32_t cost[4];
        EXPECT_EQ(book.GetSellPrice(cost), c.price) << c.charges << "/" << c.recharge;
    }
}

// The draw is an index from 0 to 11 and the result a spell number with gaps, so draw 7 gives spell
// 12. Draws outside the range on either side fall back to spell 0 and do not read past the table.
TEST(ItemRules, RandomSpellsMapOntoTheTwelveBookSpells) {
    const int expected[12] = {0, 1, 3, 4, 6, 9, 10, 12, 14, 16, 17, 19};
    for (int draw = 0; draw < 12; ++draw)
        EXPECT_EQ(MapRandomSpell(draw), expected[draw]);
    EXPECT_EQ(MapRandomSpell(12), 0);
    EXPECT_EQ(MapRandomSpell(-1), 0);
}

// ---- The item shop ----

TEST_F(CItemTest, ShopRecordsFollowThePriceWithoutDividingByZero) {
    CWUnit* unit = Carrier(10, 10);
    ASSERT_NE(unit, nullptr);
    struct TCase {
        // Most bonuses are price / 100 + 1, so 1000 gives 11 and 500 gives 6, and attack bonuses
        // stop at 250. The potion's level divides by 1000 instead: 3000 gives 4. Kind 1 puts its
        // value into the high byte, and seen as a signed word 249 << 8 = 63744 reads -1792, while
        // 250 << 8 = 64000 reads -1536.
        std::uint32_t kind, price;
        std::int32_t potion;
        std::uint16_t classId;
        std::int16_t attack, defence, health;
        std::uint16_t level, manna;
    } cases[] = {
        {1, 1000, 0, kKindItemPlusplus, 11 << 8, 0, 0, 0, 0},
        {1, 24899, 0, kKindItemPlusplus, -1792, 0, 0, 0, 0}, // bow 249
        {1, 25000, 0, kKindItemPlusplus, -1536, 0, 0, 0, 0}, // the attack word 64000
        {3, 500, 0, kKindItemPlusplus, 0, 6, 0, 0, 0},
        {4, 99999, 0, kKindItemPlusplus, 250, 0, 0, 0, 0},
        {5, 300, 0, kKindItemHealth, 0, 0, 4, 0, 0},
        {5, 3000, 1, kKindItemHealth, 0, 0, 0, 4, 0},
        {5, 700, 2, kKindItemHealth, 0, 0, 0, 0, 8},
    };
    for (const TCase& c : cases) {
        std::uint8_t bytes[112];
        std::uint16_t classId = 0;
        // The function writes the record into the caller's buffer, reports the class id through
        // the last argument and returns the number of bytes used.
        const std::size_t length = MakeShopItemRecord(c.kind, c.price, *unit, 0, 0, c.potion, bytes, classId);
        ASSERT_EQ(length, sizeof(tagItemAddCreateData));
        EXPECT_EQ(classId, c.classId);
        tagItemAddCreateData record;
        // The bytes are copied into a real record before its fields are read, as a plain byte
        // array gives no promise about alignment.
        std::memcpy(&record, bytes, sizeof record);
        EXPECT_EQ(record.attack, c.attack) << c.kind << "/" << c.price;
        EXPECT_EQ(record.defence, c.defence) << c.kind << "/" << c.price;
        EXPECT_EQ(record.health, c.health) << c.kind << "/" << c.price;
        EXPECT_EQ(record.level, c.level) << c.kind << "/" << c.price;
        EXPECT_EQ(record.manna, c.manna) << c.kind << "/" << c.price;
        // The owner comes from the unit the item is bought for, here kingdom 1. It also decides
        // whose treasury pays when the record is turned into an object.
        EXPECT_EQ(record.owner, 1);
        EXPECT_TRUE(record.flags & kItemRecordBought);
        // The price travels inside the record, stored low byte first, so the step that creates the
        // item can charge for it.
        EXPECT_EQ(LoadLE32(bytes + kItemPriceOffset), c.price);
    }
    // Books: charges q, recharge 5000 / price, none for a free book.
    for (std::uint32_t price : {0u, 100u, 5000u, 6000u}) {
        std::uint8_t bytes[112];
        std::uint16_t classId = 0;
        ASSERT_EQ(MakeShopItemRecord(2, price, *unit, 3, 4, 0, bytes, classId),
                  sizeof(tagItemMagicCreateData));
        EXPECT_EQ(classId, kKindItemMagic);
        tagItemMagicCreateData record;
        std::memcpy(&record, bytes, sizeof record);
        // Spell 6 is the entry MapRandomSpell gives for 4, so the shop stores the mapped spell and
        // not the raw number.
        EXPECT_EQ(record.spell, 6);
        EXPECT_EQ(record.charges, price / 100 + 1);
        EXPECT_EQ(record.hasCharges, 1);
        // Whole-number division: price 100 gives 50 and 5000 gives 1, but 6000 gives 0, so a dear
        // book has no recharge, just like a free one. The free book still gets one charge, 0 / 100
        // + 1.
        const std::uint32_t recharge = price ? 5000 / price : 0;
        EXPECT_EQ(record.recharge, static_cast<std::int16_t>(recharge)) << price;
        EXPECT_EQ(record.hasRecharge, recharge ? 1 : 0) << price;
    }
    std::uint8_t bytes[112];
    std::uint16_t classId = 0;
    // A kind the shop does not sell gives length 0, which callers must treat as a refusal.
    EXPECT_EQ(MakeShopItemRecord(6, 100, *unit, 0, 0, 0, bytes, classId), 0u);
}

// Buying takes two steps: DropRandomItem only puts a record in the queue, and the gold is checked
// and taken when CreateObject handles that record.
TEST_F(CItemTest, ABoughtItemIsMadeOnlyWhenItsPriceIsPaidInTheSameStep) {
    CWUnit* unit = Carrier(10, 10);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(DropRandomItem(4, 3000, unit->GetHandle()));
    ASSERT_EQ(session.createRecords.size(), 1u);
    // The bytes are copied so that the owner can be changed later without touching the queued
    // record. The record pointer looks into this vector, which therefore must not grow or be
    // replaced while the pointer is in use.
    std::vector<std::uint8_t> bytes = session.createRecords[0].bytes;
    const std::uint16_t classId = session.createRecords[0].classId;
    auto* record = reinterpret_cast<tagObjCreateData*>(bytes.data());

    // One gold short of the price, to test the limit itself.
    GetKingdomTreasury(1)->Set(kResourceGold, 2999);
    EXPECT_EQ(CreateObject(classId, record, 0), nullptr);
    EXPECT_EQ(Gold(1), 2999u); // nothing made, nothing paid

    GetKingdomTreasury(1)->Set(kResourceGold, 3500);
    CWVisualObject* made = CreateObject(classId, record, 0);
    ASSERT_NE(made, nullptr);
    // 3500 - 3000 = 500: the price is taken once, in the same call that makes the item.
    EXPECT_EQ(Gold(1), 500u);
    // The hand bonus for 3000 gold is 3000 / 100 + 1 = 31, as in the shop table.
    EXPECT_EQ(made->attack, 31);

    // A bought record of no kingdom is paid by nobody: refused.
    record->owner = 0;
    EXPECT_EQ(CreateObject(classId, record, 0), nullptr);
    // The shop sells only to the local player's own units.
    CWUnit* foreign = Carrier(20, 20, 2);
    ASSERT_NE(foreign, nullptr);
    EXPECT_FALSE(DropRandomItem(4, 3000, foreign->GetHandle()));
    // The unit is fine here and the kind is not. Both refusals must leave the queue as it was, so
    // the count below is still 1.
    EXPECT_FALSE(DropRandomItem(9, 3000, unit->GetHandle()));
    EXPECT_EQ(session.createRecords.size(), 1u);
}

// Bought items asked for on one cell each take a free cell of their own,
// the first the cell asked for, the others near it: none hides another.
TEST_F(CItemTest, BoughtItemsAskedForOnOneCellEachLieOnACellOfTheirOwn) {
    CWUnit* unit = Carrier(10, 10);
    ASSERT_NE(unit, nullptr);
    GetKingdomTreasury(1)->Set(kResourceGold, 10000);
    std::uint8_t bytes[112];
    std::uint16_t classId = 0;
    ASSERT_NE(MakeShopItemRecord(4, 100, *unit, 0, 0, 0, bytes, classId), 0u);
    auto* record = reinterpret_cast<tagObjCreateData*>(bytes);
    // The shop chooses the cell from the unit's place. The test reads it from the record and does
    // not assume where it lies.
    const std::int16_t askedX = record->x;
    const std::int16_t askedY = record->y;
    std::set<std::pair<int, int>> cells;
    // The same record is used six times without change, so any spreading out must come from
    // CreateObject finding a free cell.
    for (int i = 0; i < 6; ++i) {
        CWVisualObject* made = CreateObject(classId, record, 0);
        ASSERT_NE(made, nullptr);
        if (i == 0) {
            EXPECT_EQ(made->tileX, askedX);
            EXPECT_EQ(made->tileY, askedY);
        }
        // The insertion fails if the cell is already in the set, which is how two items on one
        // cell would be noticed.
        EXPECT_TRUE(cells.insert({made->tileX, made->tileY}).second) << made->tileX << "," << made->tileY;
        // Each item must lie within six cells of the asked one on both axes, so a search that
        // wanders across the map fails here.
        EXPECT_LE(std::abs(made->tileX - askedX), 6);
        EXPECT_LE(std::abs(made->tileY - askedY), 6);
    }
    EXPECT_EQ(Gold(1), 10000u - 6 * 100);
}

// ---- Selling ----

TEST_F(CItemTest, OnlyTheSellingKingdomsCarriedItemsAreSold) {
    CWUnit* own = Carrier(5, 5, 1);
    CWUnit* other = Carrier(8, 8, 2);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    CWItemPlusplus* mine = Bonus(6, 5, "item_sword1", 4, 0);
    CWItemPlusplus* theirs = Bonus(9, 8, "item_sword1", 6, 0);
    CWItemPlusplus* lying = Bonus(12, 12, "item_sword1", 8, 0);
    ASSERT_TRUE(mine && theirs && lying);
    // Read before the sword is taken, so that the last check can show the bonus leaving the unit
    // again with the sale.
    const std::uint16_t ownAttack = own->attack;
    own->TakeInside(mine);
    other->TakeInside(theirs);
    const std::uint32_t gold = Gold(1);
    // Kingdom 1 may sell neither an item carried by kingdom 2 nor one that nobody carries. Both
    // calls return 0 and leave the treasury as it was.
    EXPECT_EQ(SellCarriedItem(theirs->GetHandle(), 1), 0u);
    EXPECT_EQ(SellCarriedItem(lying->GetHandle(), 1), 0u);
    EXPECT_EQ(Gold(1), gold);
    EXPECT_TRUE(ItemHeldByKingdom(mine, nullptr, 1));
    EXPECT_FALSE(ItemHeldByKingdom(theirs, nullptr, 1));
    const TObjectHandle handle = mine->GetHandle();
    // The hand bonus of 4 is worth 4 * 50 = 200. The sum returned is also the sum paid, and the
    // item is gone afterwards.
    EXPECT_EQ(SellCarriedItem(handle, 1), 200u);
    EXPECT_EQ(Gold(1), gold + 200);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    EXPECT_EQ(own->attack, ownAttack); // the bonus left with the item
}

// ---- Capture the flag ----

TEST_F(CItemTest, TheFlagSpawnsOnOpenLandAwayFromObjectsAndThereIsOnlyOne) {
    // All cells become plain land first, and the next loop then marks all but (3, 3) and (12, 12)
    // as taken. This leaves just two places for the flag.
    MakeMap(16);
    for (std::int16_t y = 0; y < 16; ++y)
        for (std::int16_t x = 0; x < 16; ++x)
            GetMapCell(x, y)->word = kLandLayerForTest;
    // Only two cells are open land: the flag goes to one of them.
    for (std::int16_t y = 0; y < 16; ++y)
        for (std::int16_t x = 0; x < 16; ++x)
            if (!((x == 3 && y == 3) || (x == 12 && y == 12)))
                GetMapCell(x, y)->word |= kCellTaken;
    SpawnCaptureFlag();
    CWItemFlag* flag = GetCaptureFlag();
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE((flag->tileX == 3 && flag->tileY == 3) || (flag->tileX == 12 && flag->tileY == 12));
    // A second flag is refused.
    tagItemCreateData record;
    CreateObjData(record, 3, 3, "flag_capture", 0);
    // The record itself is valid; it is refused because a flag already exists. The existing flag
    // must also remain the one GetCaptureFlag returns.
    EXPECT_EQ(CreateObject(kKindItemFlag, &record, kCreateScenarioObject), nullptr);
    EXPECT_EQ(GetCaptureFlag(), flag);
}

// Only (1, 1) and (38, 38) are open. The soldier rules out the first, so a single correct answer
// remains.
TEST_F(CItemTest, TheFlagAvoidsCellsNearUnitsAndBuildings) {
    MakeMap(40);
    for (std::int16_t y = 0; y < 40; ++y)
        for (std::int16_t x = 0; x < 40; ++x)
            GetMapCell(x, y)->word = kLandLayerForTest | kCellTaken;
    GetMapCell(1, 1)->word &= ~kCellTaken;
    GetMapCell(38, 38)->word &= ~kCellTaken;
    ASSERT_NE(Soldier(2, 2, 1), nullptr); // near (1, 1) only
    // Repeated because a single run could pick the right cell by luck even if the distance to the
    // soldier were ignored.
    for (int i = 0; i < 5; ++i) {
        SpawnCaptureFlag();
        ASSERT_NE(GetCaptureFlag(), nullptr);
        EXPECT_EQ(GetCaptureFlag()->tileX, 38);
        EXPECT_EQ(GetCaptureFlag()->tileY, 38);
    }
}

// With every cell taken the search must end and give up. The result is no flag and exactly one
// message box, not an endless search.
TEST_F(CItemTest, WithoutOpenLandNoFlagSpawnsAndThePlayerIsTold) {
    MakeMap(8);
    for (std::int16_t y = 0; y < 8; ++y)
        for (std::int16_t x = 0; x < 8; ++x)
            GetMapCell(x, y)->word = kLandLayerForTest | kCellTaken;
    SpawnCaptureFlag();
    EXPECT_EQ(GetCaptureFlag(), nullptr);
    ASSERT_EQ(session.messageBoxes.size(), 1u);
}

TEST_F(CItemTest, AFlagCarriedToItsOwnCastleScoresAndSpawnsAgain) {
    // The whole map is made open land so that the flag has somewhere to appear again after the
    // score.
    for (std::int16_t y = 0; y < kTestMapSize; ++y)
        for (std::int16_t x = 0; x < kTestMapSize; ++x)
            GetMapCell(x, y)->word = kLandLayerForTest;
    // Without this mode a flag that goes is not replaced, and the last checks would find none.
    SetCaptureFlagGame(true);
    CWVisualObject* castle = Receiver(44, 30, 30, 1);
    ASSERT_NE(castle, nullptr);
    CWUnit* unit = Carrier(33, 30, 1);
    ASSERT_NE(unit, nullptr);
    tagItemCreateData record;
    CreateObjData(record, 34, 30, "flag_capture", 0);
    CWVisualObject* flag = CreateObject(kKindItemFlag, &record, kCreateScenarioObject);
    ASSERT_NE(flag, nullptr);
    ASSERT_EQ(unit->TakeInside(flag), 1u);
    // Taken before the clock runs, because scoring destroys the flag that was carried in.
    const TObjectHandle handle = flag->GetHandle();
    // The score comes as game time passes, not at the moment the flag is taken. The unit starts
    // three cells from its castle, so the test gives no order to move.
    RunUntil(1000);
    ASSERT_EQ(session.scores.size(), 1u);
    EXPECT_EQ(session.scores[0].kingdom, 1);
    EXPECT_EQ(session.scores[0].reason, 5u);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    ASSERT_NE(GetCaptureFlag(), nullptr);
    // A holder handle of 0 means that nobody carries the new flag: it lies on the map, free to be
    // taken.
    EXPECT_EQ(GetCaptureFlag()->holderHandle, 0);
}

// ---- Saving ----

TEST_F(CItemTest, EachItemClassSavesAndLoadsToTheSameBytes) {
    // One maker for each item class under test. They run one at a time inside the loop, so all of
    // them can use cell (10, 10).
    std::vector<std::function<CWVisualObject*()>> makers = {
        [&] { return Bundle(10, 10, kResourceFood, 77); },
        [&] { return Bonus(10, 10, "item_bow1", 7 << 8, 3); },
        [&] { return Potion(10, 10, 5, 0, 2, 1, 0); },
        [&] {
            tagItemMagicCreateData record;
            CreateObjData(record, 10, 10, "item_book1", 9, 0);
            record.charges = 4;
            record.hasRecharge = 1;
            record.recharge = 20;
            return CreateObject(kKindItemMagic, &record, kCreateScenarioObject);
        },
        [&] {
            tagItemScrollCreateData record;
            CreateObjData(record, 10, 10, "item_scroll", 0);
            std::strcpy(record.text, "Line one\nLine two");
            std::strcpy(record.caption1, "Caption");
            record.selector = 3;
            // 65535 is the largest value of 16 bits; it must come back as such and not as -1.
            record.parameter = 65535;
            return CreateObject(kKindItemScroll, &record, kCreateScenarioObject);
        },
        [&] {
            tagItemSoulCreateData record;
            CreateObjData(record, 10, 10, "item_gold", 321, 0);
            return CreateObject(kKindItemSoul, &record, kCreateScenarioObject);
        },
    };
    for (std::size_t i = 0; i < makers.size(); ++i) {
        CWVisualObject* item = makers[i]();
        ASSERT_NE(item, nullptr) << i;
        std::vector<std::uint8_t> first, second;
        CWVisualObject* loaded = RoundTrip(item, first, second);
        ASSERT_NE(loaded, nullptr) << i;
        // Equal bytes alone would not show a field that neither save writes, so the checks below
        // also look at single values of the loaded object.
        EXPECT_EQ(first, second) << i;
        EXPECT_NE(AsItem(loaded), nullptr) << i;
        if (auto* scroll = dynamic_cast<CWItemScroll*>(loaded)) {
            // The line break in the record's text is kept in the title as the byte 3, and it must
            // survive saving in that form.
            EXPECT_STREQ(scroll->title, "Line one\3Line two");
            EXPECT_STREQ(scroll->picture, "IMAGES\\screens\\snowhead.bmp");
            EXPECT_EQ(scroll->parameter, 65535);
        }
        if (auto* bundle = AsResitem(loaded)) {
            EXPECT_EQ(bundle->amount, 77);
        }
        DeleteAllObjects();
        ResetItems();
    }
}

// A spoilt item record is refused whole: nothing of it stands afterwards.
TEST_F(CItemTest, SpoiltItemRecordsAreRefused) {
    struct TCase {
        const char* what;
        std::function<CWVisualObject*()> make;
        // These distances depend on the order in which each class writes its last fields. Adding a
        // field at the end of the saved data moves them, and this table then has to follow.
        std::size_t fromEnd; // the byte changed, counted from the record's end
        std::uint8_t value;
    };
    const TCase cases[] = {
        {"a resource above wood", [&] { return Bundle(10, 10, kResourceGold, 5); }, 3, 4},
        {"an aiming mode other than use or drop", [&] { return Bundle(10, 10, kResourceGold, 5); }, 7, 9},
        {"a spell outside the table",
         [&] {
             tagItemMagicCreateData record;
             CreateObjData(record, 10, 10, "item_book1", 1, 0);
             return CreateObject(kKindItemMagic, &record, kCreateScenarioObject);
         },
         7, 21},
        {"a scroll parameter beyond 16 bits",
         [&] {
             tagItemScrollCreateData record;
             CreateObjData(record, 10, 10, "item_scroll", 0);
             return CreateObject(kKindItemScroll, &record, kCreateScenarioObject);
         },
         2, 1},
    };
    for (const TCase& c : cases) {
        // Each case starts from a good item saved normally, so the refusal can only come from the
        // one change made to its bytes below.
        CWVisualObject* item = c.make();
        ASSERT_NE(item, nullptr) << c.what;
        std::vector<std::uint8_t> good;
        ASSERT_TRUE(WriteTestSave(
            [&](CSaveWriter& w) {
                WriteSaveU32(w, w.AddSaveChunk(static_cast<const CTimedObject*>(item), kSaveTypeGameObject));
                return true;
            },
            good));
        // The item is removed so that the search over the handles at the end finds only what a
        // failed load left behind.
        DeleteAllObjects();
        ResetItems();
        std::size_t offset = 0, size = 0;
        ASSERT_TRUE(FindTestSaveChunk(good, kSaveTypeGameObject, 0, &offset, &size)) << c.what;
        for (int variant = 0; variant < 2; ++variant) {
            // Each variant starts from a fresh copy of the good stream, so the changed byte and
            // the shortened chunk are tested separately.
            std::vector<std::uint8_t> bad = good;
            if (variant == 0) {
                bad[offset + size - c.fromEnd] = c.value;
            } else {
                // Cut short by one byte: the directory gives the chunk one
                // byte less.
                const std::size_t dataStart = GetTestSaveDataOffset(bad);
                const std::uint32_t count = LoadLE32(bad.data());
                for (std::uint32_t r = 0; r < count; ++r) {
                    // A directory entry holds the chunk's size at byte 6 and its offset from the
                    // start of the data at byte 10. The entry is recognised by its offset, and
                    // only its size is lowered; the data itself stays in place.
                    std::uint8_t* entry = &bad[kTestSaveHeaderSize + kTestSaveRecordSize * r];
                    if (dataStart + LoadLE32(entry + 10) == offset)
                        StoreLE32(entry + 6, static_cast<std::uint32_t>(size - 1));
                }
            }
            CTestSaveLoad load(bad);
            const std::uint32_t id = ReadSaveU32(load.Modules());
            EXPECT_EQ(LoadSavedObject(load.Modules(), id, kSaveTypeGameObject), nullptr) << c.what << variant;
            // Returning null is not enough: an object made before the error was noticed would
            // still be registered under a handle, so the low handles are checked one by one.
            for (TObjectHandle h = 1; h < 100; ++h)
                EXPECT_EQ(GetObjectByHandle(h), nullptr) << c.what << variant;
        }
    }
}

TEST_F(CItemTest, TheItemChunkRoundTripsAndRefusesBadInput) {
    CWResitem* bundle = Bundle(10, 10, kResourceWood, 12);
    ASSERT_NE(bundle, nullptr);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveItems(w) == kSaveOk; }, bytes));
    // The module data follows the header and the directory, whose number of entries is stored in
    // the first four bytes.
    const std::size_t data = kTestSaveHeaderSize + kTestSaveRecordSize * LoadLE32(bytes.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[data]), 4), "meti");
    EXPECT_EQ(LoadLE32(&bytes[data + 4]), 0u); // no flag
    // Remembered so that the check after the spoilt loads can show that a failed load leaves the
    // current list in place and does not swap or free it.
    ObjList* kept = GetMapItems();
    {
        std::vector<std::uint8_t> wrong = bytes;
        // A wrong tag has a result of its own, kLoadWrongTag, apart from the kLoadFailed given for
        // damaged contents.
        wrong[data] = 'x';
        CTestSaveLoad load(wrong);
        EXPECT_EQ(LoadItems(load.Modules()), kLoadWrongTag);
    }
    {
        std::vector<std::uint8_t> flag = bytes;
        // The id is a real one, but it names a list and not a flag, so the load must check the
        // kind of chunk and not only that the id exists.
        StoreLE32(&flag[data + 4], LoadLE32(&flag[data + 8])); // the list's id as the flag's
        CTestSaveLoad load(flag);
        EXPECT_EQ(LoadItems(load.Modules()), kLoadFailed);
    }
    {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(data + 6));
        StoreLE32(&cut[4], 6);
        StoreLE32(&cut[0], 0);
        CTestSaveLoad load(cut);
        EXPECT_EQ(LoadItems(load.Modules()), kLoadFailed);
    }
    EXPECT_EQ(GetMapItems(), kept);
    {
        CTestSaveLoad load(bytes);
        ASSERT_EQ(LoadItems(load.Modules()), kLoadOk);
        ASSERT_NE(GetMapItems(), nullptr);
        // The bundle was never deleted, so its handle is still valid and the list read from the
        // stream must contain it.
        EXPECT_TRUE(GetMapItems()->ContainsHandle(bundle->GetHandle(), 0));
        EXPECT_EQ(GetCaptureFlag(), nullptr);
    }
}

// A flag that goes in a capture-the-flag game comes back once, elsewhere or
// at the same cell; outside such a game it does not.
TEST_F(CItemTest, ALostFlagSpawnsAgainOnlyInCaptureTheFlagGames) {
    for (std::int16_t y = 0; y < kTestMapSize; ++y)
        for (std::int16_t x = 0; x < kTestMapSize; ++x)
            GetMapCell(x, y)->word = kLandLayerForTest;
    // The same steps run first outside such a game and then inside one, so the mode is the only
    // difference between the two rounds.
    for (bool game : {false, true}) {
        SetCaptureFlagGame(game);
        SpawnCaptureFlag();
        CWItemFlag* flag = GetCaptureFlag();
        ASSERT_NE(flag, nullptr);
        const TObjectHandle handle = flag->GetHandle();
        DestroyObject(flag);
        // The new flag may be given the handle that the old one has just freed. Finding an object
        // under it is therefore allowed, as long as that object is the new flag.
        EXPECT_EQ(GetObjectByHandle(handle) == nullptr || GetObjectByHandle(handle) == GetCaptureFlag(),
                  true);
        EXPECT_EQ(GetCaptureFlag() != nullptr, game);
        DeleteAllObjects();
        ResetItems();
    }
}

// ---- Fog pictures ----

namespace {

int CountFogPictures() {
    int count = 0;
    // The counter is wider than a handle may be, so it can pass the last local handle and end the
    // loop even if that is the largest handle there is.
    for (std::uint32_t h = kFirstLocalHandle; h <= kLastLocalHandle; ++h)
        if (const CWVisualObject* o = GetObjectByHandle(static_cast<TObjectHandle>(h)))
            count += o->GetClassId() == kKindFakeItemPicture ? 1 : 0;
    return count;
}

} // namespace

// An item the player saw leaves one picture of itself when the fog covers
// it, however often the fog comes and goes over it; the picture goes when
// the fog lifts, and with the item when the item is taken from its cell in
// the fog. Items taken where the player never looks again leave nothing
// behind, so that the local handles do not run out in a long game.
TEST_F(CItemTest, AnItemLeavesOnePictureInTheFogAndTakesItAlongWhenItGoes) {
    std::vector<CWResitem*> bundles;
    for (std::int16_t i = 0; i < 40; ++i) {
        // The bundles fill two rows of twenty: i = 0 lies at (2, 2), 19 at (21, 2) and 20 at (2,
        // 3). Each needs its own cell, since gold on the same cell would merge and return null.
        CWResitem* bundle =
            Bundle(static_cast<std::int16_t>(2 + i % 20), static_cast<std::int16_t>(2 + i / 20), 0, 10);
        ASSERT_NE(bundle, nullptr);
        bundles.push_back(bundle);
    }
    CWResitem* first = bundles[0];
    // Never seen: no picture.
    first->SetFogged(true);
    EXPECT_EQ(CountFogPictures(), 0);
    EXPECT_EQ(first->FindFogPicture(), nullptr);
    // Lifting the fog is what marks the item as seen; the next time the fog comes it leaves a
    // picture.
    first->SetFogged(false);
    // Seen, then fogged: one picture standing for it, where it lies.
    first->SetFogged(true);
    ASSERT_EQ(CountFogPictures(), 1);
    CWVisualObject* picture = first->FindFogPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->tileX, first->tileX);
    EXPECT_EQ(picture->tileY, first->tileY);
    EXPECT_GE(picture->GetHandle(), kFirstLocalHandle);
    // Fogged once more while its picture stands: still one.
    first->ClearFlags(kObjFogged);
    // The fogged flag was cleared directly and not through SetFogged, so the picture still stands
    // when this call treats the fog as new. It must find that picture and not make a second one.
    first->SetFogged(true);
    EXPECT_EQ(CountFogPictures(), 1);
    // The fog lifts over the picture: it goes.
    picture->SetFogged(true);
    // The picture removes itself when its own fog lifts, so the pointer is dead after this call.
    picture->SetFogged(false);
    EXPECT_EQ(CountFogPictures(), 0);
    EXPECT_EQ(first->FindFogPicture(), nullptr);

    // Every bundle seen and left in the fog, then half of them taken away
    // by a carrier there and the other half destroyed.
    for (CWResitem* bundle : bundles) {
        // Each bundle is first shown and then covered, so all 40 count as seen. The first one gets
        // a new picture in place of the one removed above.
        bundle->SetFogged(false);
        bundle->SetFogged(true);
    }
    EXPECT_EQ(CountFogPictures(), 40);
    CWUnit* carrier = Carrier(30, 30);
    ASSERT_NE(carrier, nullptr);
    // Four bundles fill the carrier's list. Each leaves its cell and takes its picture along, so
    // 40 - 4 = 36 remain.
    for (std::size_t i = 0; i < 4; ++i)
        ASSERT_EQ(carrier->TakeInside(bundles[i]), 1u);
    EXPECT_EQ(CountFogPictures(), 36);
    for (std::size_t i = 4; i < bundles.size(); ++i)
        DestroyObject(bundles[i]);
    // The other 36 were destroyed while in the fog, and not one picture may outlive its item, or
    // each would hold on to a local handle.
    EXPECT_EQ(CountFogPictures(), 0);
    EXPECT_TRUE(session.messageBoxes.empty());
}
