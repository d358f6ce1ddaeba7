// The numbered queries: the root's answers and how a class's own answers
// change the ones the root asks again, the spy slots, the 196-byte
// information record, the trade route of the setter, and the minimap dots.
#include "engine/core/ByteOrder.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/IconDefs.h"
#include "game/objects/object/ObjectQueries.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// Checks what objects answer when asked by number, and the small records and rules built on such
// answers. Test units carry a map of their own answers, and an id missing from it falls through to
// the root, which may in turn ask the object another id. The information record is written through
// one class and read back through another over the same bytes, with the raw offsets checked in
// between. Trade routes and minimap dots are decided by plain functions from the values or the
// object handed to them.
class ObjectQueriesTest : public CObjectWorldTest {};

TEST_F(ObjectQueriesTest, TheRootAnswersAFewIdsAndAsksItselfForTwo) {
    struct TCase {
        const char* name;
        std::map<std::uint32_t, std::uintptr_t> answers; // the class's own answers
        std::uint32_t id;
        std::uintptr_t expected;
    };
    // For repairing, the root asks the object whether it is not living, and for training on
    // dummies whether it has no level. The war machine thus gets 1 from its other answer, while
    // the troll's own 0 for repairing wins over its not living. Of the ids asked without any own
    // answer, only the one for a building that is not working gives 1.
    const TCase cases[] = {
        {"living: not repairable", {}, kQueryRepairable, 0},
        {"war machine: repairable by its 10009", {{kQueryNotLiving, 1}}, kQueryRepairable, 1},
        {"troll: not living yet not repairable",
         {{kQueryNotLiving, 1}, {kQueryRepairable, 0}},
         kQueryRepairable,
         0},
        {"levels: trains on dummies", {}, kQueryNoDummyTraining, 0},
        {"catapult: no level, no training", {{kQueryNoLevel, 1}}, kQueryNoDummyTraining, 1},
        {"bat: a level, yet no training",
         {{kQueryNoLevel, 0}, {kQueryNoDummyTraining, 1}},
         kQueryNoDummyTraining,
         1},
        {"not a working building", {}, kQueryNotWorkingBuilding, 1},
        {"a working building", {{kQueryNotWorkingBuilding, 0}}, kQueryNotWorkingBuilding, 0},
        {"no contained objects", {}, kQueryContainedObjects, 0},
        {"an item's picture: none", {}, kQueryItemDrawDef, 0},
        {"not living", {}, kQueryNotLiving, 0},
        {"trade capacity", {}, kQueryTradeCapacity, 0},
        {"minimap dot", {}, kQueryMinimapDot, 0},
        {"outside the population", {}, kQueryOutsidePopulation, 0},
        {"an id between the ids", {}, 10001, 0},
        {"another id between", {}, 10023, 0},
        {"an id past the ids", {}, 10027, 0},
        {"id 0", {}, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The answers are stored under kind 3 before Create, so that the unit made next carries
        // those of this case.
        units.answers[3] = c.answers;
        CWVisualObject* unit = Create(3, 4, 4, 1);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->Query(c.id, 0), c.expected);
        DestroyObject(unit);
    }
}

TEST_F(ObjectQueriesTest, TheContainedObjectsListIsAnsweredByEveryClass) {
    CWVisualObject* holder = Create(kKindVisualObject, 4, 4, 1);
    ASSERT_NE(holder, nullptr);
    ObjList* list =
        reinterpret_cast<ObjList*>(&holder->spareWord); // any address will do: it is only handed back
    holder->containedObjects = list;
    EXPECT_EQ(holder->Query(kQueryContainedObjects, 0), reinterpret_cast<std::uintptr_t>(list));
    // The pointer leads into the holder itself and not to a real list, so it is taken back before
    // anything could use it as one during clean-up.
    holder->containedObjects = nullptr;
}

TEST_F(ObjectQueriesTest, TheRootIsNoSpyAndLendsNobodyItsLooks) {
    CWVisualObject* plain = Create(kKindVisualObject, 4, 4, 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetSpyMasterKingdom(), 0);
    EXPECT_EQ(plain->CanBeImpersonated(), 0u);
    // The setter takes nothing in the root.
    plain->SetQueryValue(kQuerySetTradeRoute, 0);
    // The value set just before is dropped without a trace: the source market still reads 0.
    EXPECT_EQ(plain->Query(kQueryTradeSourceMarket, 0), 0u);
    // A class's own answers are what callers see through the same slots.
    auto* spy = static_cast<CTestUnit*>(Create(14, 5, 5, 1));
    ASSERT_NE(spy, nullptr);
    spy->spyMaster = 5;
    // The call goes through a reference to the root type, as callers make it, so the 5 shows that
    // the slot is virtual and reaches the unit's own answer.
    CWVisualObject& asRoot = *spy;
    EXPECT_EQ(asRoot.GetSpyMasterKingdom(), 5);
}

TEST_F(ObjectQueriesTest, TheInformationRecordIsWrittenFieldByField) {
    std::uint8_t record[kObjectInfoSize];
    // Filling the record with a non-zero byte first shows that Clear writes all of it. Memory that
    // happened to be zero would hide a gap.
    std::memset(record, 0xAB, sizeof record);
    CObjectInfoWriter w(record);
    w.Clear();
    for (std::uint8_t b : record)
        ASSERT_EQ(b, 0);

    tagIconDef* keep = FindIconDef("castle");
    tagIconDef* attack = FindIconDef("attackicon_hand");
    ASSERT_TRUE(keep && attack);
    w.SetIcon(keep);
    w.SetHealth(1234, 2000);
    w.SetSecondBar(17, 40);
    w.SetName(0, "Player 1");
    w.SetName(1, "A name far longer than the thirty-one characters of its line");
    // This form takes the icon by name and formats the text, so 12 becomes "+12", while SetValue
    // takes the icon itself and a finished text.
    w.SetValuef(0, "attackicon_hand", "+%d", 12);
    w.SetValue(5, nullptr, "last");
    w.SetValue(6, attack, "beyond"); // there are six lines only
    w.SetName(2, "beyond");

    EXPECT_EQ(LoadLE32(record + 0), GetIconDefId(keep));
    EXPECT_NE(LoadLE32(record + 0), 0u);
    EXPECT_EQ(LoadLE16(record + 4), 1234);
    EXPECT_EQ(LoadLE16(record + 6), 2000);
    EXPECT_EQ(LoadLE16(record + 8), 17);
    EXPECT_EQ(LoadLE16(record + 10), 40);
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 12), "Player 1");
    // The line holds 31 characters and a terminator, so the name is cut after "thir", and byte 31
    // of the line is 0.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 44)),
              std::string("A name far longer than the thir"));
    EXPECT_EQ(record[44 + 31], 0);
    EXPECT_EQ(LoadLE32(record + 76), GetIconDefId(attack));
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 80), "+12");
    EXPECT_EQ(LoadLE32(record + 176), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 180), "last");
    for (std::size_t i = 96; i < 176; ++i)
        ASSERT_EQ(record[i], 0) << i; // lines 1-4 untouched

    CObjectInfoReader r(record);
    EXPECT_EQ(r.GetIcon(), keep);
    EXPECT_EQ(r.GetHealth(), 1234);
    EXPECT_EQ(r.GetMaxHealth(), 2000);
    EXPECT_EQ(r.GetSecondBar(), 17);
    EXPECT_EQ(r.GetSecondBarMax(), 40);
    EXPECT_STREQ(r.GetName(0), "Player 1");
    // For a line that does not exist the reader gives an empty text, not null, so a caller can
    // print it unchecked. A missing icon does come back as null.
    EXPECT_STREQ(r.GetName(2), "");
    EXPECT_EQ(r.GetValueIcon(0), attack);
    EXPECT_STREQ(r.GetValueText(0), "+12");
    EXPECT_EQ(r.GetValueIcon(5), nullptr);
    EXPECT_EQ(r.GetValueIcon(6), nullptr);
    EXPECT_STREQ(r.GetValueText(6), "");
    // An icon number beyond the table names nothing.
    StoreLE32(record, 100000);
    // The reader was made before the number changed and still sees it: it reads the record's bytes
    // at each call and keeps no copy.
    EXPECT_EQ(r.GetIcon(), nullptr);
}

TEST_F(ObjectQueriesTest, ATradeRouteTakesTheLowPartsOfItsCells) {
    // Markets are taken from the low 16 bits and resources from the low 8: 0x00010034 gives market
    // 0x34 and 0x102 gives resource 2. The amount keeps all 32 bits, as 70000 would not fit into
    // 16.
    const std::uint32_t cells[kTradeRouteCells] = {0xABCD0012, 0xFFFFFF03, 0x00010034, 0x102, 70000};
    const TTradeRoute route = DecodeTradeRoute(cells);
    EXPECT_EQ(route.sourceMarket, 0x12);
    EXPECT_EQ(route.sourceResource, 3);
    EXPECT_EQ(route.destMarket, 0x34);
    EXPECT_EQ(route.destResource, 2);
    EXPECT_EQ(route.amount, 70000u);
    struct TCase {
        std::uint16_t source, dest;
        std::uint32_t distance, length;
    };
    // A route has a length only between two different markets that are at least 12 apart: 11 still
    // gives 0, 12 gives 12.
    for (const TCase& c : {TCase{5, 5, 40, 0}, TCase{5, 6, 11, 0}, TCase{5, 6, 12, 12}, TCase{5, 6, 0, 0}}) {
        TTradeRoute r;
        r.sourceMarket = c.source;
        r.destMarket = c.dest;
        EXPECT_EQ(GetTradeRouteLength(r, c.distance), c.length) << c.distance;
    }
}

// A root object that shares its vision as a test says.
class CSharingObject : public CWVisualObject {
public:
    std::uint32_t SharesVisionWith(std::uint8_t) override { return shares; }
    std::uint32_t shares = 1;
};

TEST_F(ObjectQueriesTest, MinimapDotsFollowTheirClassRules) {
    auto* object = new (std::nothrow) CSharingObject();
    ASSERT_NE(object, nullptr);
    struct TCase {
        const char* name;
        std::uint8_t kingdom;
        std::uint32_t flags;
        std::uint32_t shares;
        std::uint32_t building, unit;
    };
    // Both dots need a kingdom from 1 to 8 and an object out of the fog. A dying object, or one
    // whose vision is not shared, loses the unit's dot but keeps the building's.
    const TCase cases[] = {
        {"seen, player kingdom", 1, 0, 1, 3, 2},
        {"last player kingdom", 8, 0, 1, 3, 2},
        {"neutral", 0, 0, 1, 0, 0},
        {"Rescue", 9, 0, 1, 0, 0},
        {"fogged", 2, kObjFogged, 1, 0, 0},
        {"dying", 2, kObjDying, 1, 3, 0},
        {"vision not shared", 2, 0, 0, 3, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        object->kingdom = c.kingdom;
        // The same object serves all cases, so the flags of the case before are cleared first.
        // Otherwise the fogged case would also hide the dying building.
        object->ClearFlags(kObjFogged | kObjDying);
        object->SetFlags(c.flags);
        object->shares = c.shares;
        EXPECT_EQ(GetBuildingMinimapDot(*object), c.building);
        EXPECT_EQ(GetUnitMinimapDot(*object), c.unit);
    }
    // Items: on the map with a picture.
    EXPECT_EQ(GetItemMinimapDot(*object), kMinimapDotNone);
    CDefImage image;
    object->drawState = &image;
    EXPECT_EQ(GetItemMinimapDot(*object), kMinimapDotPixel);
    // A handle of a holder means that the item is carried and not lying on the map, so its dot
    // goes although it still has a picture.
    object->holderHandle = 12;
    EXPECT_EQ(GetItemMinimapDot(*object), kMinimapDotNone);
    // The picture is a local variable that the object does not own, so it is detached before the
    // object is deleted.
    object->drawState = nullptr;
    delete object;

    EXPECT_EQ(GetDepositMinimapDot(1), kMinimapDot3x3);
    EXPECT_EQ(GetDepositMinimapDot(0), kMinimapDotNone);
    std::int32_t rect[4];
    // The rectangle holds left, top, right and bottom with the last pixel included: 3x3 around
    // (10, 20) runs from 9 to 11 and from 19 to 21. The 2x2 dot grows to the right only, from 10
    // to 11, and a single pixel has right equal to left.
    ASSERT_TRUE(GetMinimapDotRect(kMinimapDot3x3, 10, 20, rect));
    EXPECT_EQ(rect[0], 9);
    EXPECT_EQ(rect[3], 21);
    ASSERT_TRUE(GetMinimapDotRect(kMinimapDot2x2, 10, 20, rect));
    EXPECT_EQ(rect[2], 11);
    ASSERT_TRUE(GetMinimapDotRect(kMinimapDotPixel, 10, 20, rect));
    EXPECT_EQ(rect[2], 10);
    // No dot and a number past the known shapes both return false, so a caller has to check the
    // result before using the rectangle.
    EXPECT_FALSE(GetMinimapDotRect(kMinimapDotNone, 10, 20, rect));
    EXPECT_FALSE(GetMinimapDotRect(4, 10, 20, rect));
}

} // namespace
