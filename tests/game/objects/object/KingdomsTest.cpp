// The kingdoms: their set-up, their lists of objects with the population,
// housing and markets, population limits, rescue, chunk 'king', and the
// treasury's spending order and shortage message.
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/ObjectQueries.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks the kingdom table through its free functions, on a fixture world in which kingdoms 1 and
// 2 are already in use. Kingdoms, treasuries and object lists are reached by kingdom index, and a
// null pointer answers for one not in use. The diplomacy matrix stands apart from the kingdoms but
// decides how much a treasury may draw on, so the spending checks set both. Joining or leaving a
// kingdom moves its counters along with its lists. The chunk tests save this whole state, then
// load it back into a cleared table or load damaged copies over the live one.
class KingdomsTest : public CObjectWorldTest {};

// TKingdom's fields are packed: the checks take them by value (+field).
TEST_F(KingdomsTest, AKingdomIsSetUpOnceWithItsDefaults) {
    // Slot 4 is free until this call, so the values read below are the ones InitKingdom itself
    // gives: the slot number, the two names, the byte passed last and the fixed defaults.
    TKingdom* k = InitKingdom(4, "Alice", "North", 7);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(+k->inUse, 1u);
    EXPECT_EQ(+k->index, 4);
    EXPECT_EQ(+k->setupSlot, 4);
    EXPECT_EQ(+k->initByte, 7);
    EXPECT_STREQ(k->player, "Alice");
    EXPECT_STREQ(k->name, "North");
    // Housing starts at 1 rather than 0, so a kingdom without a house still has room for one: the
    // smaller of 1 and 200.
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
    // The field keeps its last byte for the terminator, so a longer name loses its tail and strlen
    // stops inside the field.
    EXPECT_EQ(std::strlen(longNames->player), kKingdomPlayerSize - 1);
    // Indices outside the table.
    EXPECT_EQ(InitKingdom(12, "x", "y", 0), nullptr);
    // The table holds kingdoms 0 to 11, so 12 is the first index past it and 255 the largest a
    // byte can carry.
    EXPECT_EQ(GetKingdom(12), nullptr);
    EXPECT_EQ(GetKingdom(255), nullptr);
    EXPECT_EQ(GetKingdomTreasury(12), nullptr);
    ResetKingdom(4);
    // The kingdom is looked up again instead of being read through k: after a reset the slot
    // answers null, and its treasury goes with it.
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
    // Now the other limit is the smaller: of 50 and 20 the answer is 20. With 1 inhabitant there
    // is room; at exactly 20 the kingdom is full, so reaching the limit is enough.
    EXPECT_EQ(GetPopulationLimit(1), 20);
    EXPECT_FALSE(IsPopulationFull(1));
    k->population = 20;
    EXPECT_TRUE(IsPopulationFull(1));
    // A kingdom not in use has the limit 0, and comparing 0 inhabitants with 0 would call it full.
    // It has to be told apart first and answered with false.
    EXPECT_FALSE(IsPopulationFull(6)); // not in use
    EXPECT_EQ(GetPopulationLimit(6), 0);
}

TEST_F(KingdomsTest, SpendingDrawsOnTheOwnStockThenOnTheSharingKingdoms) {
    CTreasury* own = GetKingdomTreasury(1);
    CTreasury* ally = GetKingdomTreasury(2);
    own->Set(kResourceGold, 100);
    ally->Set(kResourceGold, 80);
    EXPECT_EQ(own->GetAvailable(kResourceGold), 100u);
    // The entry of row 2, column 1 opens kingdom 2's stock to kingdom 1, and from then on kingdom
    // 1 counts 100 + 80 = 180.
    SetDiplomacy(2, 1, kDiploSharedResources);
    EXPECT_EQ(own->GetAvailable(kResourceGold), 180u);
    EXPECT_FALSE(own->Has(kResourceGold, 181));
    own->Spend(kResourceGold, 181); // more than available: nothing
    EXPECT_EQ(own->GetAmount(kResourceGold), 100u);
    // The own stock goes first: 100 of the 150 empty it, and the remaining 50 come from the ally,
    // 80 - 50 = 30.
    own->Spend(kResourceGold, 150);
    EXPECT_EQ(own->GetAmount(kResourceGold), 0u);
    EXPECT_EQ(ally->GetAmount(kResourceGold), 30u);
    // A kingdom whose own entry lacks the sharing bit sees only the others'.
    SetDiplomacy(1, 1, 0);
    // The own 500 are left out of the sum, because entry (1, 1) no longer has the sharing bit.
    // What remains is the 30 the ally still has.
    own->Set(kResourceGold, 500);
    EXPECT_EQ(own->GetAvailable(kResourceGold), 30u);
    // Nature sees only the shares of the players.
    InitKingdom(kKingdomNature, "Nature", "Nature", 0);
    SetDiplomacy(kKingdomNature, kKingdomNature, kDiploSharedResources);
    GetKingdomTreasury(kKingdomNature)->Set(kResourceGold, 999);
    // Nature's own 999 do not count even though its own entry has the sharing bit, and no player
    // shares with it here, so the sum is 0.
    EXPECT_EQ(GetKingdomTreasury(kKingdomNature)->GetAvailable(kResourceGold), 0u);
    // The local player's counters are refreshed.
    view.screenNotifications.clear();
    // Kingdom 1 is the local player. Its own gain gives the one notification, and the ally's gain
    // adds none although the two share resources.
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
    // With 10 of everything in stock, a cost of 10 is covered and 11 is short. The order of
    // checking is not that of the array: in the second case food and wood are both short and wood
    // is named, and in the fourth stone comes before both.
    const TCase cases[] = {
        {{11, 10, 10, 11}, "Not enough gold."},
        {{10, 10, 11, 11}, "Not enough wood."},
        {{10, 10, 11, 10}, "Not enough food."},
        {{10, 11, 11, 11}, "Not enough stone."},
        {{10, 10, 10, 10}, ""},
    };
    for (const TCase& c : cases) {
        EXPECT_STREQ(t->GetShortageMessage(c.cost), c.text);
        // The message and HasAll must agree: the text is empty exactly when the whole cost is
        // covered.
        EXPECT_EQ(t->HasAll(c.cost), c.text[0] == '\0');
    }
}

TEST_F(KingdomsTest, AnObjectIsAffordableByTheCostOfItsRacePart) {
    const TObjectDef* house = FindObjectDef(66, 1);
    std::uint32_t cost[kSpentResources];
    // The stock is set to exactly the cost of race 2, so the first check shows that an equal
    // amount suffices and the later one that a single gold less does not.
    GetRaceCost(house, 2, cost);
    CTreasury* t = GetKingdomTreasury(1);
    t->SetAll(cost);
    EXPECT_TRUE(t->CanAffordObject(house, 2));
    // The amounts are unsigned: with a gold cost of 0 the subtraction below would wrap to a huge
    // stock, so the test stops here instead.
    ASSERT_GT(cost[kResourceGold], 0u);
    t->Set(kResourceGold, cost[kResourceGold] - 1);
    EXPECT_FALSE(t->CanAffordObject(house, 2));
    // No definition means no cost, so a null one counts as affordable.
    EXPECT_TRUE(t->CanAffordObject(nullptr, 1));
}

// The live objects of a list, in order.
std::vector<CWVisualObject*> ListOf(ObjList* list) {
    std::vector<CWVisualObject*> objects;
    // The node is the cursor of the walk: First sets it and Next moves on from it, until a null
    // object ends the loop.
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* o = list->First(node); o; o = list->Next(node))
        objects.push_back(o);
    return objects;
}

TEST_F(KingdomsTest, ObjectsJoinAndLeaveTheirKingdomsListsAndCounters) {
    CWVisualObject* unit = Create(3, 4, 4, 2);
    CWVisualObject* cow = Create(3, 5, 5, 2);
    auto* house = static_cast<CTestBuilding*>(Create(66, 10, 10, 2));
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(cow, nullptr);
    ASSERT_NE(house, nullptr);
    // The answer has to be in place before the cow joins, since joining is when the population
    // counter is decided.
    static_cast<CTestUnit*>(cow)->answers[kQueryOutsidePopulation] = 1;
    house->buildProgress = house->buildTotal;
    // The place count belongs to the definition the house points at, not to the house, so the end
    // of the test sets it to 0 again. With 5 places the finished house lifts the capacity from 1
    // to 6.
    house->raceDef->popCount = 5;

    EXPECT_EQ(AddKingdomObject(unit, 1), 1u);
    EXPECT_EQ(unit->kingdom, 1);
    AddKingdomObject(cow, 1);
    AddKingdomObject(house, 1);
    TKingdom* k = GetKingdom(1);
    EXPECT_EQ(+k->population, 1); // the cow is outside the population
    EXPECT_EQ(+k->housingCapacity, 6);
    // A new object goes to the head of its list: the cow joined after the unit and stands before
    // it.
    EXPECT_EQ(ListOf(GetKingdomUnits(1)), (std::vector<CWVisualObject*>{cow, unit}));
    EXPECT_EQ(ListOf(GetKingdomBuildings(1)), (std::vector<CWVisualObject*>{house}));
    // Three joins give three refreshes for kingdom 1, also for the cow and the house, which leave
    // the population as it is.
    EXPECT_EQ(view.populationCounters, (std::vector<std::uint8_t>{1, 1, 1}));

    // Housing never falls below 1; the kingdom byte is left as it is.
    k->housingCapacity = 3;
    // 3 - 5 would give -2, and the capacity is held at 1. Removal is given no kingdom index: it
    // goes by the object's kingdom byte, which still says 1 afterwards.
    EXPECT_EQ(RemoveKingdomObject(house, 0), 1u);
    EXPECT_EQ(+k->housingCapacity, 1);
    EXPECT_TRUE(GetKingdomBuildings(1)->IsEmpty());
    EXPECT_EQ(house->kingdom, 1);
    RemoveKingdomObject(unit, 0);
    RemoveKingdomObject(cow, 0);
    EXPECT_EQ(+k->population, 0);
    EXPECT_TRUE(GetKingdomUnits(1)->IsEmpty());
    // Taking out what was never counted leaves the counter at 0.
    RemoveKingdomObject(unit, 1);
    EXPECT_EQ(+k->population, 0);
    // An index past the table and a null object are both refused with 0, where a successful join
    // returns 1.
    EXPECT_EQ(AddKingdomObject(unit, 12), 0u);
    EXPECT_EQ(AddKingdomObject(nullptr, 1), 0u);
    house->raceDef->popCount = 0;
}

// A building that is a market.
class CMarket : public CTestBuilding {
public:
    std::uint32_t IsMarket() override { return 1; }
    void OnStateChanged(std::uint32_t) override { ++refreshes; }
    int refreshes = 0;
};

TEST_F(KingdomsTest, MarketsAreCountedAndTheShownMarketRefreshes) {
    CMarket* market = new CMarket();
    CMarket* shown = new CMarket();
    // An ObjList keeps handles and finds its objects through them, so the shown market needs a
    // handle of its own before it can be added.
    shown->SetHandle(AllocObjectHandle(shown));
    ASSERT_NE(shown->GetHandle(), 0);
    ObjList current;
    current.Add(shown);
    view.currentObjectList = &current;
    AddKingdomObject(market, 2);
    EXPECT_EQ(+GetKingdom(2)->markets, 1);
    // The market on show is not the one that joined: it is told because the number of markets
    // changed, once for the joining and once for the leaving.
    EXPECT_EQ(shown->refreshes, 1);
    RemoveKingdomObject(market, 0);
    EXPECT_EQ(+GetKingdom(2)->markets, 0);
    EXPECT_EQ(shown->refreshes, 2);
    // A second removal finds the counter at 0 and must leave it there instead of wrapping round.
    RemoveKingdomObject(market, 0);
    EXPECT_EQ(+GetKingdom(2)->markets, 0);
    // The view points at a local list, so the pointer has to be cleared before the list goes out
    // of scope. The handle is given back while its object still exists.
    view.currentObjectList = nullptr;
    FreeObjectHandle(shown->GetHandle());
    delete market;
    delete shown;
}

TEST_F(KingdomsTest, OnlyRescuableUnitsOfPlayersThatMayRescueCanBeRescued) {
    CWVisualObject* unit = Create(3, 4, 4, 1);
    ASSERT_NE(unit, nullptr);
    // 7 is a marker, neither 0 nor 1: a rescue that is allowed writes 1 over it, and a refusal for
    // the kingdom's sake leaves it standing.
    std::uint32_t flag = 7;
    EXPECT_FALSE(CanRescueObject(unit, flag));
    unit->SetFlags(kObjRescuable);
    EXPECT_TRUE(CanRescueObject(unit, flag));
    EXPECT_EQ(flag, 1u);
    flag = 7;
    GetKingdom(1)->canRescue = 0;
    EXPECT_FALSE(CanRescueObject(unit, flag));
    EXPECT_EQ(flag, 7u);
    GetKingdom(1)->canRescue = 1;
    unit->kingdom = kKingdomRescue;
    InitKingdom(kKingdomRescue, nullptr, nullptr, 0);
    // The unit still has its rescuable flag, yet belonging to Rescue is enough for a refusal.
    EXPECT_FALSE(CanRescueObject(unit, flag));
    unit->kingdom = 3; // not in use
    EXPECT_FALSE(CanRescueObject(unit, flag));
    unit->kingdom = 1;
}

// ---- Chunk 'king' ----

std::vector<std::uint8_t> ModuleBytes(const std::vector<std::uint8_t>& stream) {
    // The save's own header is skipped, so offsets in the result count from the first byte of the
    // first chunk.
    const std::size_t offset = GetTestSaveDataOffset(stream);
    return {stream.begin() + static_cast<std::ptrdiff_t>(offset), stream.end()};
}

std::vector<std::uint8_t> SaveKingdomChunk() {
    std::vector<std::uint8_t> bytes;
    // EXPECT is needed here: the ASSERT forms return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveKingdoms(w) == kSaveOk; }, bytes));
    return bytes;
}

TEST_F(KingdomsTest, TheKingdomChunkIsWrittenAndReadBackByteForByte) {
    InitKingdom(kKingdomNature, nullptr, nullptr, 3);
    GetKingdom(2)->maxExp = 9;
    GetKingdom(2)->startX = -4;
    SetDiplomacy(1, 2, kDiploAlly | kDiploWantAlly);
    SetDiplomacy(11, 0, 0x12345678);
    GetKingdomTreasury(2)->Set(kResourceManna, 77);
    GetKingdomUnits(1)->AddHandle(700); // a dead handle is saved as id 0
    const std::vector<std::uint8_t> bytes = SaveKingdomChunk();

    // The chunk: the tag, the matrix, then per kingdom its record and ids.
    std::vector<std::uint8_t> chunk = ModuleBytes(bytes);
    std::size_t offset = 0, size = 0;
    ASSERT_TRUE(FindTestSaveChunk(bytes, kSaveTypeObjList, 0, &offset, &size)); // the first object chunk
    // The first object chunk begins where the kingdom chunk ends. Its offset counts from the start
    // of the stream, so the header's length is taken off before cutting.
    chunk.resize(offset - GetTestSaveDataOffset(bytes));
    ASSERT_EQ(chunk.size(), kKingdomChunkSize);
    // The tag takes 4 bytes, the matrix 12 * 12 * 4 = 576, and each kingdom a record of 294 and
    // three ids of 4, which makes 4252 bytes.
    EXPECT_EQ(chunk.size(), 4u + 576 + 12 * (294 + 12));
    // The tag is a 32-bit value stored low byte first, so 'king' reads backwards in the bytes.
    EXPECT_EQ(std::memcmp(chunk.data(), "gnik", 4), 0);
    // The matrix is stored row by row: entry (1, 2) is number 14 and lies at byte 4 + 56 = 60,
    // entry (11, 0) is number 132 and lies at byte 532.
    EXPECT_EQ(LoadLE32(chunk.data() + 4 + 4 * (1 * 12 + 2)), kDiploAlly | kDiploWantAlly);
    EXPECT_EQ(LoadLE32(chunk.data() + 4 + 4 * (11 * 12 + 0)), 0x12345678u);
    const std::uint8_t* second = chunk.data() + 4 + 576 + 2 * 306;
    EXPECT_EQ(LoadLE32(second), 1u); // in use
    EXPECT_EQ(second[4], 2);
    EXPECT_EQ(std::memcmp(second + 12, "Player 2", 9), 0);
    // The start position is signed and 16 bits wide: -4 is stored as 0xFFFC.
    EXPECT_EQ(LoadLE16(second + 164), 0xFFFC);
    EXPECT_EQ(LoadLE16(second + 216), 9);
    // The object ids: in the record's fields and after it, registered in the
    // order buildings, units, treasury (kingdom 1 takes ids 1-3).
    EXPECT_EQ(LoadLE32(second + 82), 4u);
    EXPECT_EQ(LoadLE32(second + 86), 5u);
    EXPECT_EQ(LoadLE32(second + 90), 6u);
    EXPECT_EQ(LoadLE32(second + 294), 4u);
    EXPECT_EQ(LoadLE32(second + 298), 5u);
    EXPECT_EQ(LoadLE32(second + 302), 6u);
    EXPECT_EQ(LoadLE32(chunk.data() + 4 + 576 + 3 * 306 + 294), 0u); // kingdom 3 has none

    // Into a clean table: the same state, saved again to the same bytes.
    ResetKingdoms();
    // The matrix is not part of the kingdom table and needs clearing by itself, or the old entries
    // would satisfy the checks below without being loaded.
    ClearDiplomacy();
    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    ASSERT_EQ(LoadKingdoms(load.Modules()), kLoadOk);
    EXPECT_EQ(GetDiplomacy(1, 2), kDiploAlly | kDiploWantAlly);
    EXPECT_EQ(+GetKingdom(2)->maxExp, 9);
    EXPECT_STREQ(GetKingdom(kKingdomNature)->name, "Nature");
    ASSERT_NE(GetKingdomTreasury(2), nullptr);
    EXPECT_EQ(GetKingdomTreasury(2)->GetAmount(kResourceManna), 77u);
    EXPECT_EQ(GetKingdomTreasury(2)->GetKingdomIndex(), 2);
    // The dead handle was saved as id 0 but keeps its place, so the list comes back with one
    // entry.
    EXPECT_EQ(GetKingdomUnits(1)->GetCount(), 1u);
    EXPECT_EQ(GetKingdomTreasury(3), nullptr);
    // In the file the treasury of kingdom 2 had the id 6. That number serves only to find its
    // chunk, and the live record does not keep it.
    EXPECT_EQ(+GetKingdom(2)->treasuryId, 3u); // the side table's id again
    // Saving again also covers the fields not checked one by one, and shows that the ids are given
    // out in the same order.
    EXPECT_EQ(SaveKingdomChunk(), bytes);
}

TEST_F(KingdomsTest, ABadKingdomChunkIsRefusedAndChangesNothing) {
    SetDiplomacy(3, 3, 0xABCD);
    const std::vector<std::uint8_t> good = SaveKingdomChunk();
    const std::size_t data = GetTestSaveDataOffset(good);
    // This is the record of kingdom 0, and the one of kingdom n lies n * 306 bytes further on, its
    // three ids at 294, 298 and 302 within it.
    const std::size_t firstRecord = data + 4 + 576;
    struct TCase {
        const char* what;
        std::size_t offset; // in the stream
        std::uint32_t value;
    };
    std::size_t treasuryOffset = 0, treasurySize = 0;
    ASSERT_TRUE(FindTestSaveChunk(good, kSaveTypeTreasury, 0, &treasuryOffset, &treasurySize));
    // Each case replaces one 32-bit value of a good stream. Kingdom 1 owns the ids 1 to 3, so 3 in
    // a list's place names its treasury, and 1 in kingdom 2's record names a list already taken.
    const TCase cases[] = {
        {"a record in use under another index", firstRecord + 306 + 4, 5},
        {"a list id naming the treasury", firstRecord + 306 + 294, 3},
        {"a treasury id naming a list", firstRecord + 306 + 302, 1},
        {"an id used twice", firstRecord + 2 * 306 + 294, 1},
        {"an unknown id", firstRecord + 306 + 298, 999},
        {"a treasury of another kingdom", treasuryOffset + 20, 2},
        {"a treasury of no kingdom", treasuryOffset + 20, 12},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bad = good;
        StoreLE32(bad.data() + c.offset, c.value);
        CTestSaveLoad load(bad);
        ASSERT_TRUE(load.IsOpen());
        EXPECT_EQ(LoadKingdoms(load.Modules()), kLoadFailed);
        EXPECT_EQ(GetDiplomacy(3, 3), 0xABCDu);
        // A refused load must not have cleared the table on its way: the treasury would then be
        // null here.
        EXPECT_EQ(GetKingdomTreasury(1)->GetAmount(kResourceGold), kTestKingdomStock);
    }
    // Another module's tag, and a chunk cut short.
    std::vector<std::uint8_t> other = good;
    std::memcpy(other.data() + data, "dnik", 4);
    CTestSaveLoad wrong(other);
    EXPECT_EQ(LoadKingdoms(wrong.Modules()), kLoadWrongTag);
    // The lengths end inside the tag, inside the matrix and one byte before the end. Even the cut
    // tag counts as a failed load, not as another module's tag.
    for (const std::size_t length : {std::size_t{2}, std::size_t{300}, kKingdomChunkSize - 1}) {
        std::vector<std::uint8_t> cut;
        ASSERT_TRUE(WriteTestSave(
            [&](CSaveWriter& w) {
                w.WriteSaveField(good.data() + data, length);
                return true;
            },
            cut));
        CTestSaveLoad shortLoad(cut);
        EXPECT_EQ(LoadKingdoms(shortLoad.Modules()), kLoadFailed) << length;
    }
    EXPECT_NE(GetKingdom(1), nullptr);
    // After all the refused loads the live state still saves to the bytes it gave at the start.
    EXPECT_EQ(SaveKingdomChunk(), good);
}

} // namespace
