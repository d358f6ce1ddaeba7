// Tests of the game utilities: grid geometry, the take-in test, the free-land
// test, block show and hide, the order-button actions, sound variants, the
// configuration checks and roman numerals.
#include "game/objects/world/GameUtilities.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/SoundDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tests pass these kinds to Create. Kind 3 stands for a single unit. Kind 44 must have a
// definition flagged as a building and must create a CTestBuilding, because later tests assert the
// flag and cast to that class.
constexpr std::uint16_t kUnitKind = 3;
constexpr std::uint16_t kCastleKind = 44;

// ---- Geometry ----

TEST(GameUtilitiesGeometryTest, ChebyshevDistanceIsTheLargerAxisDifference) {
    struct Case {
        std::int32_t x1, y1, x2, y2, expected;
    };
    // Both axes are compared by absolute difference and the larger one wins: from (0, 0) to (3,
    // -5) the differences are 3 and 5, so the distance is 5. The last two rows span the whole
    // 16-bit range. Their result of 65535 does not fit a signed 16-bit value, so the subtraction
    // has to be done in 32 bits.
    const Case cases[] = {
        {0, 0, 3, -5, 5},
        {0, 0, 0, 0, 0},
        {3, -5, 0, 0, 5},
        {-7, 2, 1, 3, 8},
        {10, 10, 12, 4, 6},
        {-32768, 0, 32767, 0, 65535},
        {0, -32768, 0, 32767, 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChebyshevDistance(c.x1, c.y1, c.x2, c.y2), c.expected)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    // PointDistance must agree with ChebyshevDistance for the same coordinates packed as short
    // points.
    EXPECT_EQ(PointDistance(TShortPoint{0, 0}, TShortPoint{3, -5}), 5);
    EXPECT_EQ(PointDistance(TShortPoint{-4, 9}, TShortPoint{-4, 9}), 0);
}

TEST(GameUtilitiesGeometryTest, PointInRectCountsTheEdgesAsInside) {
    const TShortRect rect{2, 3, 5, 7};
    struct Case {
        std::int32_t x, y;
        int expected;
    };
    // The first row takes the four corners and one inner cell. The second leaves the rectangle by
    // one cell on the left, right, top and bottom, then on both axes at once, so an off-by-one in
    // a single comparison shows up.
    const Case cases[] = {
        {2, 3, 1}, {5, 7, 1}, {2, 7, 1}, {5, 3, 1}, {3, 5, 1}, // corners and inside
        {1, 3, 0}, {6, 3, 0}, {2, 2, 0}, {2, 8, 0}, {6, 8, 0}, // one step outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInRect(c.x, c.y, rect), c.expected) << c.x << "," << c.y;
    // A one-cell rectangle holds its cell; a reversed one holds nothing.
    EXPECT_EQ(PointInRect(4, 4, TShortRect{4, 4, 4, 4}), 1);
    // PointInRect does not order the edges itself. Here x = 3 would have to be at least 5 and at
    // most 2, so a caller with a dragged or reversed rectangle has to run NormalizeRect first.
    EXPECT_EQ(PointInRect(3, 5, TShortRect{5, 7, 2, 3}), 0);
}

TEST(GameUtilitiesGeometryTest, NormalizeRectOrdersBothAxes) {
    struct Case {
        TShortRect in, out;
    };
    // The axes are swapped independently. {5, 7, 2, 9} exchanges left and right alone, {1, 9, 4,
    // 2} exchanges top and bottom alone, and {8, 6, -3, -1} needs both swaps. The last two rows
    // are already in order and must come back unchanged.
    const Case cases[] = {
        {{5, 7, 2, 9}, {2, 7, 5, 9}}, {{1, 9, 4, 2}, {1, 2, 4, 9}},     {{8, 6, -3, -1}, {-3, -1, 8, 6}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}}, {{-5, -5, 5, 5}, {-5, -5, 5, 5}},
    };
    for (const Case& c : cases) {
        const TShortRect r = NormalizeRect(c.in);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

// Adds the object hash to the test world. The hash is set up after the world and destroyed before
// it, the reverse order. If the hash cannot be created, the fatal assertion in SetUp makes gtest
// skip the test body.
class GameUtilitiesTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        ASSERT_TRUE(InitObjectHash());
    }
    void TearDown() override {
        DestroyObjectHash();
        CObjectWorldTest::TearDown();
    }

    // An object of the kind registered in the hash at its cell.
    CWVisualObject* Place(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom) {
        // Create alone leaves the object out of the hash as far as these tests are concerned, so
        // cell lookups need Place. The check is an EXPECT because gtest's ASSERT macros return
        // void and cannot be used in a function that returns a pointer. Callers therefore test the
        // result again.
        CWVisualObject* object = Create(kind, x, y, kingdom);
        EXPECT_NE(object, nullptr);
        if (object)
            ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                              object->GetHandle());
        return object;
    }
};

TEST_F(GameUtilitiesTest, ObjectCentreAddsHalfTheFootprintTruncated) {
    CWVisualObject* castle = Create(kCastleKind, 10, 20, 1);
    CWVisualObject* unit = Create(kUnitKind, 14, 13, 1);
    ASSERT_NE(castle, nullptr);
    ASSERT_NE(unit, nullptr);
    // The footprint is read from the object's current draw definition instead of being written
    // down here, so the expectations follow the data. The halves use integer division: a width of
    // 3 would add 1.
    const tagDrawDef* drawDef = castle->GetCurrentDrawDef();
    ASSERT_NE(drawDef, nullptr);
    const TShortPoint centre = GetObjectCentre(*castle);
    EXPECT_EQ(centre.x, 10 + drawDef->objWidth / 2);
    EXPECT_EQ(centre.y, 20 + drawDef->objHeight / 2);
    EXPECT_EQ(DistanceToObject(centre.x, centre.y, *castle), 0);
    // Distance to an object is measured from its centre, not from its corner cell or nearest edge.
    // Offsets of -3 and +7 from the centre give 7, the larger of the two.
    EXPECT_EQ(DistanceToObject(centre.x - 3, centre.y + 7, *castle), 7);
    const TShortPoint unitCentre = GetObjectCentre(*unit);
    EXPECT_EQ(ObjectDistance(*castle, *unit), PointDistance(centre, unitCentre));
    EXPECT_EQ(ObjectDistance(*unit, *castle), ObjectDistance(*castle, *unit));
    EXPECT_EQ(ObjectDistance(*unit, *unit), 0);
}

// ---- Cells and blocks ----

TEST_F(GameUtilitiesTest, EmptyLandCellNeedsLandAndNoSynchronisedObject) {
    TMapCell* cell = GetMapCell(5, 6);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(IsEmptyLandCell(5, 6), 0) << "terrain bits 0 are no land";
    struct Case {
        std::uint32_t word;
        int expected;
    };
    // The terrain kind sits in the bits 0x60000, and just the value 0x20000 counts as land. The
    // fourth row sets bits on both sides of that field and is still land. The fifth sets each bit
    // below the field, which leaves terrain 0 and so no land.
    const Case cases[] = {
        {0x20000, 1}, {0x40000, 0}, {0x60000, 0}, {0x20000 | 0x80000 | 0xF800, 1}, {0x1FFFF, 0},
    };
    for (const Case& c : cases) {
        cell->word = c.word;
        EXPECT_EQ(IsEmptyLandCell(5, 6), c.expected) << std::hex << c.word;
    }
    // The loop leaves the cell at 0x1FFFF, which is not land. Without this reset the 0 expected
    // below would come from the terrain and prove nothing about the object.
    cell->word = kCellTerrainLand;
    CWVisualObject* unit = Place(kUnitKind, 5, 6, 1);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(IsEmptyLandCell(5, 6), 0);
    ObjectHash_Remove(5, 6, unit->GetHandle());
    // Taking the unit out of the hash makes the cell free again, although the unit itself still
    // exists. The test therefore depends on the hash entry and not on the object's own
    // coordinates.
    EXPECT_EQ(IsEmptyLandCell(5, 6), 1);
    // An object of this machine only (a local handle) does not count.
    ObjectHash_Insert(5, 6, 64600);
    EXPECT_EQ(IsEmptyLandCell(5, 6), 1);
    ObjectHash_Remove(5, 6, 64600);
    // Outside the map.
    EXPECT_EQ(IsEmptyLandCell(-1, 6), 0);
    // Coordinates start at 0, so kTestMapSize is the first row past the map.
    EXPECT_EQ(IsEmptyLandCell(5, kTestMapSize), 0);
}

TEST_F(GameUtilitiesTest, BlocksShowAndHideTheirObjects) {
    // A block covers 8 by 8 cells, so the cell coordinates are divided by 8: (17, 9) and (22, 14)
    // both fall in block (2, 1), while x = 25 falls in column 3.
    CWVisualObject* a = Create(kUnitKind, 17, 9, 1); // block (2, 1)
    CWVisualObject* b = Create(kUnitKind, 22, 14, 2);
    CWVisualObject* other = Create(kUnitKind, 25, 9, 1); // block (3, 1)
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(other, nullptr);
    // All three start out shown, so a hidden flag found after the attach was set by the attach.
    for (CWVisualObject* object : {a, b, other})
        object->Show();
    TMapBlock* block = GetMapBlockOfCell(17, 9);
    ASSERT_EQ(block, GetMapBlockOfCell(22, 14));
    // Blocks are stored row by row, so block (2, 1) has the index 1 * blocks per row + 2.
    ASSERT_EQ(block, GetMapBlock(1 * GetMapBlocksPerRow() + 2));
    const std::uint16_t kingdomMask = block->kingdomMask;

    // Attaching a block to the view sets the hidden flag on its objects and detaching clears it,
    // the reverse of what the names may suggest. The neighbour in block (3, 1) must keep its
    // state.
    AttachBlockToView(2, 1);
    EXPECT_EQ(block->viewFlags & kBlockAttachedToView, kBlockAttachedToView);
    EXPECT_EQ(block->kingdomMask, kingdomMask) << "the kingdom mask is no view mark";
    EXPECT_NE(a->GetFlags() & kObjHidden, 0u);
    EXPECT_NE(b->GetFlags() & kObjHidden, 0u);
    EXPECT_EQ(other->GetFlags() & kObjHidden, 0u);

    DetachBlockFromView(2, 1);
    EXPECT_EQ(block->viewFlags & kBlockAttachedToView, 0);
    EXPECT_EQ(block->kingdomMask, kingdomMask);
    EXPECT_EQ(a->GetFlags() & kObjHidden, 0u);
    EXPECT_EQ(b->GetFlags() & kObjHidden, 0u);

    // Blocks outside the map are left alone.
    for (const auto& [bx, by] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{8, 0}, std::pair{0, 8}}) {
        AttachBlockToView(bx, by);
        DetachBlockFromView(bx, by);
    }
    EXPECT_EQ(other->GetFlags() & kObjHidden, 0u);
}

// ---- Take-in test ----

// An object of the test's own whose consent (Slot111) and market answer the
// test sets; made outside the factory, it has no handle.
class CProbeObject : public CWVisualObject {
public:
    // The argument is ignored. CanActOn passes this answer on as its own result once a list entry
    // has matched, which is why it is a number here and not a flag.
    std::uint32_t Slot111(std::uintptr_t) override { return consent; }
    std::uint32_t IsMarket() override { return market; }
    // By default a probe consents and is no market, so a test changes just the answer it is about.
    std::uint32_t consent = 1;
    std::uint32_t market = 0;
};

// Lets a test change the definitions of single objects and use probes. It owns the copied
// definitions, the lists they point to and the probes.
class GameUtilitiesObjectsTest : public GameUtilitiesTest {
protected:
    void TearDown() override {
        // The original definitions go back while the objects still exist, so the world is torn
        // down with its own definitions in place. Probes may point at a copied definition, and
        // they are deleted here before the member vectors release those copies.
        for (auto& [object, definition] : m_swapped)
            object->definition = definition;
        for (CWVisualObject* probe : m_probes)
            delete probe;
        GameUtilitiesTest::TearDown();
    }

    // Gives the object a copy of its definition with these accept and enter
    // lists (put back after the test).
    TObjectDef& OwnDefinition(CWVisualObject& object, std::vector<WORD> accept, std::vector<WORD> enter) {
        m_definitions.push_back(std::make_unique<TObjectDef>(*object.definition));
        m_lists.push_back(std::make_unique<std::vector<WORD>>(std::move(accept)));
        m_lists.push_back(std::make_unique<std::vector<WORD>>(std::move(enter)));
        // Builds a class list that points into the given vector without owning it. An empty vector
        // gives a zero count and a null data pointer, so the code under test must not read the
        // entries in that case.
        auto list = [this](std::vector<WORD>& items) {
            m_classLists.push_back(std::make_unique<TClassList>(
                TClassList{static_cast<std::uint32_t>(items.size()), static_cast<std::uint32_t>(items.size()),
                           items.empty() ? nullptr : items.data()}));
            return m_classLists.back().get();
        };
        TObjectDef& definition = *m_definitions.back();
        // The accept list was pushed just before the enter list, so it is the second from the end.
        definition.accept = list(*m_lists[m_lists.size() - 2]);
        definition.enter = list(*m_lists.back());
        // The old pointer has to be saved before the next line replaces it.
        m_swapped.emplace_back(&object, object.definition);
        object.definition = &definition;
        return definition;
    }

    // The definition is borrowed and may be null, as in the market test. The fixture deletes the
    // probe, so a test must not.
    CProbeObject* NewProbe(TObjectDef* definition) {
        auto* probe = new CProbeObject;
        probe->definition = definition;
        m_probes.push_back(probe);
        return probe;
    }

    std::vector<std::pair<CWVisualObject*, TObjectDef*>> m_swapped;
    // Objects hold raw pointers to these definitions, and definitions hold raw pointers to the
    // class lists. Holding each item by unique_ptr keeps its address fixed when the vector grows.
    std::vector<std::unique_ptr<TObjectDef>> m_definitions;
    std::vector<std::unique_ptr<std::vector<WORD>>> m_lists;
    std::vector<std::unique_ptr<TClassList>> m_classLists;
    std::vector<CWVisualObject*> m_probes;
};

TEST_F(GameUtilitiesObjectsTest, CanActOnWalksTheAcceptListThenTheEnterList) {
    struct Case {
        const char* what;
        std::vector<WORD> accept; // of the actor
        std::vector<WORD> enter;  // of the target
        std::function<void(CWVisualObject& actor, CWVisualObject& target)> setUp;
        std::int32_t expected;
    };
    // Serves just to read the class number. Actor and target below are of the same kind, so
    // targetClass names either of them, and otherClass names neither.
    CWVisualObject* sample = Create(kUnitKind, 5, 5, 1);
    ASSERT_NE(sample, nullptr);
    const WORD targetClass = sample->GetClassId();
    const WORD otherClass = static_cast<WORD>(targetClass + 1);
    // Sets what a test object replies to one query. The cast is to a reference, so an object
    // without the test traits throws instead of being skipped.
    auto answer = [](CWVisualObject& object, std::uint32_t id, std::uintptr_t value) {
        dynamic_cast<CTestObjectTraits&>(object).answers[id] = value;
    };
    // Accept entries of the actor are matched against the target, and enter entries of the target
    // against the actor. Numbers from 4096 up name groups instead of single classes. Entry 0 ends
    // just the list it is in: with accept {0, targetClass} and enter {targetClass} the first walk
    // stops at once, yet the second still finds the actor and gives 1. Entries 4100 and 4101 do
    // not match even on layer 2.
    const Case cases[] = {
        {"its class", {targetClass}, {}, nullptr, 1},
        {"another class", {otherClass}, {}, nullptr, 0},
        {"all units, a unit", {4096}, {}, [](auto&, auto& t) { t.definition->flags |= OBJDEF_UNIT; }, 1},
        {"all units, no unit", {4096}, {}, [](auto&, auto& t) { t.definition->flags &= ~OBJDEF_UNIT; }, 0},
        {"infantry", {4097}, {}, [&](auto&, auto& t) { answer(t, kQueryInfantry, 1); }, 1},
        {"infantry, not", {4097}, {}, [&](auto&, auto& t) { answer(t, kQueryInfantry, 0); }, 0},
        {"mounted", {4098}, {}, [&](auto&, auto& t) { answer(t, kQueryMounted, 1); }, 1},
        {"mounted, not", {4098}, {}, [&](auto&, auto& t) { answer(t, kQueryMounted, 0); }, 0},
        {"earth", {4099}, {}, [](auto&, auto& t) { t.layer = 1; }, 1},
        {"earth, a ship", {4099}, {}, [](auto&, auto& t) { t.layer = 2; }, 0},
        {"water and air never", {4100, 4101}, {}, [](auto&, auto& t) { t.layer = 2; }, 0},
        {"a later entry", {otherClass, 4099}, {}, nullptr, 1},
        {"entry 0 ends the accept walk", {0, targetClass}, {}, nullptr, 0},
        {"the enter list names the actor", {}, {targetClass}, nullptr, 1},
        {"enter: all units", {}, {4096}, [](auto& a, auto&) { a.definition->flags |= OBJDEF_UNIT; }, 1},
        {"enter: infantry", {}, {4097}, [&](auto& a, auto&) { answer(a, kQueryInfantry, 1); }, 1},
        {"enter: earth, the actor a ship", {}, {4099}, [](auto& a, auto&) { a.layer = 2; }, 0},
        {"entry 0 ends the enter walk", {}, {0, targetClass}, nullptr, 0},
        {"after accept's entry 0 the enter list", {0, targetClass}, {targetClass}, nullptr, 1},
        {"no entries", {}, {}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New objects are made for each case, so flags, layers and query answers set by one case
        // cannot leak into the next.
        CWVisualObject* actor = Create(kUnitKind, 10, 10, 1);
        CWVisualObject* target = Create(kUnitKind, 11, 10, 1);
        ASSERT_NE(actor, nullptr);
        ASSERT_NE(target, nullptr);
        // Without the holder flag CanActOn answers 0 before it looks at a list, and each case
        // would fail to match.
        actor->SetFlags(kObjHolder);
        OwnDefinition(*actor, c.accept, {});
        OwnDefinition(*target, {}, c.enter);
        // This has to follow OwnDefinition, since several set-ups change definition flags and must
        // reach the private copy, not the definition shared by the kind. A case given nullptr
        // holds an empty function, which tests false.
        if (c.setUp)
            c.setUp(*actor, *target);
        EXPECT_EQ(CanActOn(actor, target), c.expected);
    }
}

TEST_F(GameUtilitiesObjectsTest, CanActOnAsksTheActorAndTheTargetFirst) {
    CWVisualObject* actor = Create(kUnitKind, 10, 10, 1);
    CWVisualObject* target = Create(kUnitKind, 11, 10, 1);
    CWVisualObject* tower = Create(kCastleKind, 20, 20, 1);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(tower, nullptr);
    // Entry 4096 and the unit flag make the lists match from here on, so each 0 below comes from
    // the condition being tested and not from a failed walk.
    OwnDefinition(*actor, {4096}, {});
    OwnDefinition(*target, {}, {}).flags |= OBJDEF_UNIT;
    EXPECT_EQ(CanActOn(actor, target), 0) << "no holder";
    actor->SetFlags(kObjHolder);
    EXPECT_EQ(CanActOn(actor, target), 1);
    EXPECT_EQ(CanActOn(nullptr, target), 0);
    EXPECT_EQ(CanActOn(actor, nullptr), 0);
    actor->SetFlags(kObjDying);
    EXPECT_EQ(CanActOn(actor, target), 0) << "dying";
    actor->ClearFlags(kObjDying);
    // The two flags work as a pair: a target that needs a pass is refused until it also has one.
    // Both stay set for the building checks that follow.
    target->SetFlags(kObjNeedsPass);
    EXPECT_EQ(CanActOn(actor, target), 0) << "no pass";
    target->SetFlags(kObjHasPass);
    EXPECT_EQ(CanActOn(actor, target), 1);

    // A building takes objects in only once it is complete.
    OwnDefinition(*tower, {4096}, {});
    tower->SetFlags(kObjHolder);
    // The building counts as complete when its progress reaches its total. The holder flag and a
    // matching list are not enough while the progress is 0.
    auto& building = dynamic_cast<CTestBuilding&>(*tower);
    building.buildProgress = 0;
    EXPECT_EQ(CanActOn(tower, target), 0);
    building.buildProgress = building.buildTotal;
    EXPECT_EQ(CanActOn(tower, target), 1);

    // A match answers the target's own consent.
    CProbeObject* probe = NewProbe(target->definition);
    probe->consent = 7;
    EXPECT_EQ(CanActOn(actor, probe), 7);
    probe->consent = 0;
    EXPECT_EQ(CanActOn(actor, probe), 0);
}

// ---- Selection and interface ----

tagOrderDef MakeOrder(const char* action, const char* params = "", const char* className = "",
                      std::uint32_t id = 77) {
    tagOrderDef order{};
    std::snprintf(order.action, sizeof order.action, "%s", action);
    std::snprintf(order.params, sizeof order.params, "%s", params);
    std::snprintf(order.className, sizeof order.className, "%s", className);
    order.id = id;
    return order;
}

// Adds a local player's kingdom, a table of spells and a selection list that the view points to.
class GameUtilitiesOrdersTest : public GameUtilitiesObjectsTest {
protected:
    void SetUp() override {
        GameUtilitiesObjectsTest::SetUp();
        // At full population the tests below expect the five spells with the numbers 3, 4, 10, 16
        // and 19 to be stopped and the one with 2 to be issued.
        units.spells = {{"heal", 2},      {"summon_a", 3},  {"summon_b", 4},
                        {"summon_c", 10}, {"summon_d", 16}, {"summon_e", 19}};
        session.settings.localKingdom = 1;
        kingdom = GetKingdom(1);
        ASSERT_NE(kingdom, nullptr);
        // Made after the base set-up, because the list takes its nodes from a pool that has to
        // exist first.
        m_selection = std::make_unique<ObjList>();
        view.selectionList = m_selection.get();
    }
    void TearDown() override {
        // Some tests point the view at lists on their own stack, which are gone by now. The
        // pointers are cleared before anything else is torn down.
        view.selectionList = nullptr;
        view.currentObjectList = nullptr;
        m_selection.reset(); // its nodes go back to the pool before the pool goes
        GameUtilitiesObjectsTest::TearDown();
    }

    // Sets the population to the lower of the two bounds, so it is exactly full: housing 20 and
    // limit 10 give a population of 10.
    void FillPopulation(std::uint16_t housing, std::uint16_t limit) {
        kingdom->housingCapacity = housing;
        kingdom->popLimit = limit;
        kingdom->population = std::min(housing, limit);
    }
    // Nothing placed, issued or opened.
    void ExpectNothingIssued() {
        EXPECT_TRUE(session.orderDefsIssued.empty());
        EXPECT_TRUE(session.commandPackets.empty());
        EXPECT_TRUE(view.placements.empty());
        EXPECT_TRUE(view.ordersPanelUpdates.empty());
    }

    ObjList& Selection() { return *m_selection; }

    TKingdom* kingdom = nullptr;
    std::unique_ptr<ObjList> m_selection;
};

TEST_F(GameUtilitiesOrdersTest, SummoningAtFullPopulationShowsTheLimitAndIssuesNothing) {
    CWVisualObject* mage = Create(kUnitKind, 10, 10, 1);
    ASSERT_NE(mage, nullptr);
    Selection().Add(mage);
    struct Case {
        std::uint16_t housing, limit;
        const char* key;
    };
    // The message depends on which bound is lower. Housing 20 with limit 10 stops at the limit and
    // gives poplimit1, and housing 10 with limit 20 gives poplimit2. The tie at 15 also gives
    // poplimit2, so poplimit1 needs a limit strictly below the housing.
    for (const Case& c : {Case{20, 10, "poplimit1"}, Case{10, 20, "poplimit2"}, Case{15, 15, "poplimit2"}}) {
        for (const char* spell : {"summon_a", "summon_b", "summon_c", "summon_d", "summon_e"}) {
            SCOPED_TRACE(std::string(spell) + " " + c.key);
            FillPopulation(c.housing, c.limit);
            // Messages pile up in the view, and the check below expects exactly one for this pass.
            view.messages.clear();
            const tagOrderDef order = MakeOrder("spell", spell);
            ShowLimitMessage(&order, &Selection());
            ASSERT_EQ(view.messages.size(), 1u);
            EXPECT_EQ(view.messages[0].text, GetString("viewmsg", c.key, 0));
            EXPECT_EQ(view.messages[0].colour, kViewMessageColour);
            ExpectNothingIssued();
        }
    }
}

TEST_F(GameUtilitiesOrdersTest, OtherSpellsAndRoomToGrowIssueTheOrder) {
    CWVisualObject* mage = Create(kUnitKind, 10, 10, 1);
    ASSERT_NE(mage, nullptr);
    Selection().Add(mage);
    FillPopulation(10, 10);
    const tagOrderDef heal = MakeOrder("spell", "heal");
    ShowLimitMessage(&heal, &Selection());
    const tagOrderDef summon = MakeOrder("spell", "summon_a");
    // One below the bound of 10 leaves room, so the same kind of order that was stopped at full
    // population now goes through.
    kingdom->population = 9;
    ShowLimitMessage(&summon, &Selection());
    // Without the local player's kingdom nothing is full.
    session.settings.localKingdom = 5;
    // Kingdom 1 is made full again, so the order would be stopped if its population were still
    // consulted.
    kingdom->population = 10;
    ShowLimitMessage(&summon, &Selection());
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(session.orderDefsIssued, (std::vector<const tagOrderDef*>{&heal, &summon, &summon}));
}

TEST_F(GameUtilitiesOrdersTest, OrderButtonActionsByOrderAndSelection) {
    CWVisualObject* peon = Create(kUnitKind, 10, 10, 1);
    CWVisualObject* castle = Create(kCastleKind, 20, 20, 1);
    ASSERT_NE(peon, nullptr);
    ASSERT_NE(castle, nullptr);
    peon->race = 2;
    // The branches below depend on the definition that the order's class name leads to, so the
    // building flag is asserted first. Otherwise a change in the data would look like a fault in
    // the button logic.
    const TObjectDef* castleDef = FindObjectDef(kCastleKind);
    ASSERT_NE(castleDef, nullptr);
    ASSERT_NE(castleDef->flags & OBJDEF_BUILDING, 0);
    const TObjectDef* unitDef = FindObjectDef(kUnitKind);
    ASSERT_NE(unitDef, nullptr);

    // No order: nothing.
    Selection().Add(peon);
    ShowLimitMessage(nullptr, &Selection());
    ExpectNothingIssued();

    // A building class starts its placement with the first object's race.
    const tagOrderDef build = MakeOrder("build", "", castleDef->className);
    ShowLimitMessage(&build, &Selection());
    EXPECT_EQ(view.placements, std::vector<std::uint16_t>{kCastleKind});
    EXPECT_TRUE(session.orderDefsIssued.empty());
    // ... also with nothing selected.
    ShowLimitMessage(&build, nullptr);
    EXPECT_EQ(view.placements.size(), 2u);

    // An upgrade of a building class, and a unit class, are ordinary orders.
    const tagOrderDef upgrade = MakeOrder("upgrade", "", castleDef->className);
    const tagOrderDef train = MakeOrder("train", "", unitDef->className);
    ShowLimitMessage(&upgrade, &Selection());
    ShowLimitMessage(&train, &Selection());
    EXPECT_EQ(session.orderDefsIssued, (std::vector<const tagOrderDef*>{&upgrade, &train}));
    EXPECT_EQ(view.placements.size(), 2u);

    // A technology of a selected building marks its research, then issues.
    ObjList buildingFirst;
    buildingFirst.Add(castle);
    // The selected flag lets the castle's change reach the orders panel, which is seen below as an
    // update with the value 1.
    castle->SetFlags(kObjSelected);
    const tagOrderDef technology = MakeOrder("technology");
    ShowLimitMessage(&technology, &buildingFirst);
    EXPECT_EQ(buildings.researchMarks, std::vector<const CWVisualObject*>{castle});
    EXPECT_EQ(view.ordersPanelUpdates, std::vector<std::uint32_t>{1});
    EXPECT_EQ(session.orderDefsIssued.back(), &technology);
    // ... but not of a unit.
    ShowLimitMessage(&technology, &Selection());
    EXPECT_EQ(buildings.researchMarks.size(), 1u);
    EXPECT_EQ(session.orderDefsIssued.size(), 4u);

    // Nothing selected (or only the dead): the order's sub-panel opens.
    view.ordersPanelUpdates.clear();
    const tagOrderDef submenu = MakeOrder("menu", "", "", 321);
    ShowLimitMessage(&submenu, nullptr);
    // Handle 60000 belongs to no object, so the list has an entry but no living member and is
    // treated like no selection. The panel that opens is numbered by the order's id, 321.
    ObjList dead;
    dead.AddHandle(60000);
    ShowLimitMessage(&submenu, &dead);
    EXPECT_EQ(view.ordersPanelUpdates, (std::vector<std::uint32_t>{321, 321}));
    EXPECT_EQ(session.orderDefsIssued.size(), 4u);
}

TEST_F(GameUtilitiesOrdersTest, UseOrderOnSelectedBuildingQueuesTheBuildingOrderCommand) {
    CWVisualObject* castle = Create(kCastleKind, 20, 20, 1);
    CWVisualObject* peon = Create(kUnitKind, 10, 10, 1);
    ASSERT_NE(castle, nullptr);
    ASSERT_NE(peon, nullptr);
    const tagOrderDef order = MakeOrder("train", "", "", 0x12345678);

    // Neither call may queue anything: the first has no object to act for, and in the second the
    // first selected object is not a building.
    UseOrderOnSelectedBuilding(&order); // empty selection
    Selection().Add(peon);
    UseOrderOnSelectedBuilding(&order); // a unit first
    EXPECT_TRUE(session.commandPackets.empty());

    ObjList buildingFirst;
    buildingFirst.AddHandle(castle->GetHandle());
    buildingFirst.AddHandle(60000); // dead, skipped
    // The view now points at a list local to this test, and the fixture's TearDown drops that
    // pointer afterwards.
    view.selectionList = &buildingFirst;
    UseOrderOnSelectedBuilding(nullptr);
    EXPECT_TRUE(session.commandPackets.empty());
    UseOrderOnSelectedBuilding(&order);
    ASSERT_EQ(session.commandPackets.size(), 1u);
    const TObjectHandle h = castle->GetHandle();
    // Values are stored low byte first, so the id 0x12345678 becomes 78 56 34 12 and the handle is
    // split the same way. The leading 10 equals the length of the packet in bytes. The dead handle
    // adds neither bytes nor a second packet.
    const std::vector<std::uint8_t> expected = {
        10,   0,    68,   0,   static_cast<std::uint8_t>(h & 0xFF), static_cast<std::uint8_t>(h >> 8),
        0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(session.commandPackets[0], expected);
    EXPECT_TRUE(session.orderDefsIssued.empty());
}

TEST_F(GameUtilitiesOrdersTest, RefreshSelectedObjectNotifiesAMarketWhileAGameRuns) {
    CProbeObject* market = NewProbe(nullptr);
    market->SetFlags(kObjSelected); // its state change reaches the orders panel
    ObjList current;
    current.Add(market);
    view.currentObjectList = &current;

    // Two conditions are needed, a running game and a market as the current object. The calls up
    // to the next check each lack at least one of them, so the panel must stay untouched.
    RefreshSelectedObject(); // no game running
    session.settings.gameRunning = 1;
    RefreshSelectedObject(); // no market
    EXPECT_TRUE(view.ordersPanelUpdates.empty());
    market->market = 1;
    RefreshSelectedObject();
    EXPECT_EQ(view.ordersPanelUpdates, std::vector<std::uint32_t>{0});
    // A null object list has to be tolerated even while a game runs, and the count stays at 1.
    view.currentObjectList = nullptr;
    RefreshSelectedObject();
    EXPECT_EQ(view.ordersPanelUpdates.size(), 1u);
}

// ---- Sound ----

tagSoundDef MakeSound(std::vector<tagSoundVariant>& variants) {
    tagSoundDef sound{};
    sound.variantCount = static_cast<WORD>(variants.size());
    sound.variants = variants.data();
    return sound;
}

// The bounds are given as signed numbers but stored in unsigned words: -1 is kept as 65535, and
// the reader has to turn it back.
tagSoundVariant Variant(std::int16_t low, std::int16_t high, const char* path) {
    tagSoundVariant variant{};
    variant.rangeStart = static_cast<WORD>(low);
    variant.rangeEnd = static_cast<WORD>(high);
    std::snprintf(variant.path, sizeof variant.path, "%s", path);
    return variant;
}

TEST(GameUtilitiesSoundTest, PickSoundVariantDrawsFromTheLocalSequenceOnly) {
    int gameDraws = 0;
    // Counts draws from the game's random sequence. The lambda captures nothing, so it can serve
    // as a plain function pointer, and the counter reaches it through the void pointer.
    SetGameRandomTrace([](std::int32_t, std::int32_t, void* count) { ++*static_cast<int*>(count); },
                       &gameDraws);
    SeedLocalRandom(kLocalRandomSeed);
    // The two ranges cover 0 to 1000 without a gap, so each draw finds a variant and a null result
    // would be an error.
    std::vector<tagSoundVariant> variants = {Variant(0, 499, "low"), Variant(500, 1000, "high")};
    const tagSoundDef sound = MakeSound(variants);
    std::vector<std::string> first;
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const char* path = PickSoundVariant(&sound);
        ASSERT_NE(path, nullptr);
        first.emplace_back(path);
        seen.insert(path);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"low", "high"}));
    // The same local seed gives the same variants again.
    SeedLocalRandom(kLocalRandomSeed);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(first[static_cast<std::size_t>(i)], PickSoundVariant(&sound));
    // A sound draw taken from the game sequence would shift all later numbers of that sequence, so
    // the count must stay 0.
    EXPECT_EQ(gameDraws, 0);
    // The trace holds the address of a local variable and has to be removed before the function
    // returns.
    SetGameRandomTrace(nullptr, nullptr);
}

TEST(GameUtilitiesSoundTest, PickSoundVariantBounds) {
    SeedLocalRandom(kLocalRandomSeed);
    struct Case {
        const char* what;
        std::vector<tagSoundVariant> variants;
        const char* expected; // the path every draw gives, null for none
    };
    // Draws run from 0 to 1000, both included. Read as unsigned, the start -1 of the first case
    // would be 65535 and nothing would match. Where two ranges overlap, the earlier variant wins.
    // A range that lies wholly outside the draws gives null.
    const Case cases[] = {
        {"the bounds are signed", {Variant(-1, 1000, "all")}, "all"},
        {"both bounds included", {Variant(0, 1000, "all")}, "all"},
        {"the first that holds the number", {Variant(0, 1000, "a"), Variant(0, 1000, "b")}, "a"},
        {"draws stop at 1000", {Variant(1001, 2000, "above")}, nullptr},
        {"draws start at 0", {Variant(-50, -1, "below")}, nullptr},
        {"no variants", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // MakeSound needs a vector it can change, and the case is const, so a copy is made that
        // lives as long as the sound.
        std::vector<tagSoundVariant> variants = c.variants;
        const tagSoundDef sound = MakeSound(variants);
        // A single draw could pass by luck, so each case is repeated to try many numbers of the
        // range.
        for (int i = 0; i < 200; ++i) {
            const char* path = PickSoundVariant(&sound);
            if (c.expected) {
                ASSERT_NE(path, nullptr);
                EXPECT_STREQ(path, c.expected);
            } else {
                EXPECT_EQ(path, nullptr);
            }
        }
    }
    EXPECT_EQ(PickSoundVariant(nullptr), nullptr);
    // A count without an array must also give null, so the count alone is not enough to start
    // reading variants.
    tagSoundDef counted{};
    counted.variantCount = 3; // and no variants
    EXPECT_EQ(PickSoundVariant(&counted), nullptr);
}

// ---- Configuration ----

TEST_F(GameUtilitiesTest, ConfigurationChecks) {
    struct Case {
        bool hasSettings;
        std::int16_t device;
        std::int32_t configured, found;
        bool displayLayerOk;
        int displayInvalid, configInvalid;
    };
    // Device numbers start at 0, so with two devices 0 and 1 are valid and 2 is not. The display
    // check fails on a differing count or a number that is too high, but passes for -1, for no
    // devices on either side and for missing settings. The wider check also fails when the
    // settings are missing or the display layer refuses them, and whenever the display check
    // fails.
    const Case cases[] = {
        {false, 0, 1, 1, true, 0, 1}, // no display settings
        {true, 0, 1, 1, false, 0, 1}, // the display layer refuses them
        {true, -1, 3, 1, true, 0, 0}, // no device chosen: the counts do not matter
        {true, 0, 2, 2, true, 0, 0},  // the first of two
        {true, 1, 2, 2, true, 0, 0},  // the last of two
        {true, 2, 2, 2, true, 1, 1},  // beyond the devices found
        {true, 0, 2, 1, true, 1, 1},  // a device less than configured
        {true, 0, 1, 2, true, 1, 1},  // a device more
        {true, 4, 0, 0, true, 0, 0},  // none found, none configured
        {true, 2, 2, 2, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.device) + " " + std::to_string(c.configured) + " " +
                     std::to_string(c.found));
        session.hasDisplaySettings = c.hasSettings;
        session.displaySettings.directXDevice = c.device;
        session.displaySettings.devicesNumber = c.configured;
        platform.displayDevices = c.found;
        platform.displayConfigUsable = c.displayLayerOk;
        EXPECT_EQ(IsDisplayConfigInvalid(), c.displayInvalid);
        EXPECT_EQ(IsConfigInvalid(), c.configInvalid);
    }
}

// ---- Roman numerals ----

TEST(GameUtilitiesRomanTest, ToRomanNumeral) {
    struct Case {
        std::uint32_t n;
        const char* expected;
    };
    // Each decimal digit is written on its own: 944 is 900 + 40 + 4, so CM, XL and IV. 3888 gives
    // the longest text, 15 characters plus the terminator, which the buffer must hold. The range
    // ends at 3999, and 0 and larger numbers give an empty text.
    const Case cases[] = {
        {1, "I"},
        {3, "III"},
        {4, "IV"},
        {5, "V"},
        {8, "VIII"},
        {9, "IX"},
        {14, "XIV"},
        {40, "XL"},
        {90, "XC"},
        {400, "CD"},
        {944, "CMXLIV"},
        {1994, "MCMXCIV"},
        {2024, "MMXXIV"},
        {3888, "MMMDCCCLXXXVIII"},
        {3999, "MMMCMXCIX"},
        {4000, ""},
        {0, ""},
        {0xFFFFFFFF, ""},
    };
    for (const Case& c : cases) {
        char buffer[kRomanNumeralSize];
        // Filling the buffer first exposes a missing terminator, above all where the expected text
        // is empty.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(ToRomanNumeral(c.n, buffer, sizeof buffer), buffer);
        EXPECT_STREQ(buffer, c.expected) << c.n;
    }
}

TEST(GameUtilitiesRomanTest, BuffersAreSharedOrBounded) {
    // Null: the shared buffer, overwritten by the next call.
    char* shared = ToRomanNumeral(12, nullptr, 0);
    ASSERT_NE(shared, nullptr);
    EXPECT_STREQ(shared, "XII");
    // The same address comes back, so the text of an earlier call is lost. A caller that needs two
    // numerals at once has to copy the first or pass its own buffers.
    EXPECT_EQ(ToRomanNumeral(3888, nullptr, 0), shared);
    EXPECT_STREQ(shared, "MMMDCCCLXXXVIII");

    // A numeral that does not fit gives the empty text and writes nothing
    // beyond the buffer.
    char small[9];
    std::memset(small, 'x', sizeof small);
    // MCMXCIV has 7 characters and needs 8 bytes with its terminator, so a size of 8 is an exact
    // fit and 7 is one too few. The array is one byte longer than the size passed, and that byte
    // shows a write past the end.
    EXPECT_STREQ(ToRomanNumeral(1994, small, 8), "MCMXCIV");
    EXPECT_EQ(small[8], 'x');
    std::memset(small, 'x', sizeof small);
    EXPECT_STREQ(ToRomanNumeral(1994, small, 7), "");
    EXPECT_EQ(small[7], 'x');
    EXPECT_EQ(small[8], 'x');
    // With size 0 there is no room even for the terminator, so the result is null. A null buffer
    // with size 0 is a different case and selects the shared one.
    EXPECT_EQ(ToRomanNumeral(5, small, 0), nullptr);
}

TEST(GameUtilitiesRomanTest, AppendRomanDigit) {
    char buffer[8] = "X";
    // The three letters stand for one, five and ten of the current decimal place, so 4 becomes the
    // first letter followed by the second. The digit is added after the X already present.
    EXPECT_TRUE(AppendRomanDigit(buffer, sizeof buffer, 4, "IVX"));
    EXPECT_STREQ(buffer, "XIV");
    EXPECT_TRUE(AppendRomanDigit(buffer, sizeof buffer, 0, "IVX"));
    EXPECT_STREQ(buffer, "XIV");
    // A single digit goes up to 9. On failure the buffer keeps its text, as the check after the
    // next call shows.
    EXPECT_FALSE(AppendRomanDigit(buffer, sizeof buffer, 10, "IVX"));
    // XIV takes 3 characters, LXXX 4 and the terminator 1, which makes 8 and exceeds the 7
    // allowed.
    EXPECT_FALSE(AppendRomanDigit(buffer, 7, 8, "XLC")) << "LXXX would not fit";
    EXPECT_STREQ(buffer, "XIV");
    // The function just appends and does not check that the result is a proper numeral, so the
    // caller has to go from the highest decimal place to the lowest.
    EXPECT_TRUE(AppendRomanDigit(buffer, sizeof buffer, 9, "XLC"));
    EXPECT_STREQ(buffer, "XIVXC");
}

} // namespace
