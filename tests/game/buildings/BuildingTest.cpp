/*
 * Drives buildings through their life in a small test world: placing, construction, fire,
 * resistance, rally point, production queue and saving. The fixture replaces the definitions of
 * one building kind and of the soldier with round numbers, adds two kingdoms and starts the clock,
 * so that a test can work out gold, times and percentages by hand. A test then creates a building,
 * finishes it by adding its work in one go, gives orders through UsePower and moves time on with
 * RunUntil. Results are read from the treasury, the building's fields and the events and messages
 * collected by the view. Changed definitions are kept before they are edited, because tear-down
 * puts them back for the next test.
 */
#include "game/buildings/Building.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/buildings/BuildingLists.h"
#include "game/buildings/GameBuildingServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "tests/game/buildings/BuildingWorld.h"
#include "tests/support/KeptDefs.h"
#include "tests/support/TestSave.h"

#include <cstring>
#include <string>
#include <typeinfo>

namespace {

constexpr std::uint16_t kBuildingKind = 44;
// Work for the whole building in milliseconds; a new building's buildNeeded equals it, so a
// quarter of the work is 2500.
constexpr std::int32_t kBuildMs = 10000;

class CBuildingTest : public CBuildingWorldTest {
protected:
    // The base world has to exist before kingdoms and pictures are added, and StartRunning comes
    // last because it dispatches the first messages, which should meet finished definitions.
    void SetUp() override {
        CBuildingWorldTest::SetUp();
        // Registers the maker for this kind, so that Create yields a CWBuilding. The nothrow form
        // gives null when memory runs out instead of throwing through the object system.
        buildings.classes[kBuildingKind] = [] { return new (std::nothrow) CWBuilding(); };
        AddKingdom(1);
        AddKingdom(2);
        // A 3 x 2 footprint has no construction picture of its own.
        m_build = FindDrawDef("build3x3");
        // A fatal failure here ends SetUp and the test body is skipped, while TearDown still runs.
        ASSERT_NE(m_build, nullptr);
        m_finished = AddTestPicture("t_finished", 1, 1);
        // The footprint comes from the finished picture: width 3 and height 2 make a building at
        // (10, 10) cover columns 10 to 12 and rows 10 and 11.
        m_finished->objWidth = 3;
        m_finished->objHeight = 2;
        AddTestPicture("fire_small", 2, 1, 10);
        AddTestPicture("fire_big", 2, 1, 10);
        for (std::uint8_t block : {std::uint8_t{1}, std::uint8_t{2}}) {
            // Keep has to come before the edits below, since Restore in TearDown can bring back
            // only what was stored beforehand.
            m_defs.Keep(kBuildingKind, block);
            TObjectDef* def = FindObjectDef(kBuildingKind, block);
            tagRaceDef& part = def->race[0];
            part.pictures[PIC_CURRENT] = m_finished;
            part.pictures[PIC_BASE] = m_finished;
            part.pictures[PIC_C] = nullptr;
            part.sounds[SND_DIE] = nullptr;
            part.buildTime = kBuildMs;
            part.health = 100;
            part.popCount = 5;
            // Index 0 is gold, 1 is stone and 3 is wood, in the order that the refund test reads
            // them.
            const std::int32_t cost[5] = {400, 200, 0, 100, 0};
            std::memcpy(part.cost, cost, sizeof cost);
            // The first entry is the building's own target of 25. Entries 2 and 3 are the aura's
            // amounts for friends and enemies; they stay zero, with hasResistance off, until the
            // aura test sets them.
            def->resistance[0] = 25;
            def->resistance[1] = 2;
            def->resistance[2] = 0;
            def->resistance[3] = 0;
            def->hasResistance = 0;
            def->terrain = 1;
            m_defs.Keep(kSoldierKind, block);
            tagRaceDef& soldier = FindObjectDef(kSoldierKind, block)->race[0];
            // A soldier costs 50 gold and takes 2000 ms, which the queue tests rely on: one order
            // lowers the gold by 50, and three in a row would need 6000 ms.
            const std::int32_t soldierCost[5] = {50, 0, 20, 0, 0};
            std::memcpy(soldier.cost, soldierCost, sizeof soldierCost);
            soldier.buildTime = 2000;
            soldier.pictures[PIC_CURRENT] = m_idle;
        }
        StartRunning();
    }
    // Gives an unfinished building straight from the object system. Nothing is charged for it, so
    // a later refund shows up as a plain gain in gold.
    CWBuilding* Building(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        return AsBuilding(Create(kBuildingKind, x, y, kingdom));
    }
    // Adds the whole of the needed work in one step, which runs the same completion as gradual
    // building. A failed creation is passed on as null for the test to assert.
    CWBuilding* Finished(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        CWBuilding* b = Building(x, y, kingdom);
        if (b)
            b->AddBuildProgress(b->buildNeeded);
        return b;
    }
    std::uint32_t Gold(std::uint8_t kingdom = 1) { return GetKingdomTreasury(kingdom)->GetAvailable(0); }
    tagOrderDef& CreateOrder() {
        tagOrderDef& order = Order("Create", {});
        std::strcpy(order.className, GetClass(kSoldierKind));
        std::strcpy(order.name, "t_make_soldier");
        return order;
    }
    // The query takes its buffer's address as an integer and fills the record in place; the reader
    // then picks the value text of one panel line out of it.
    std::string PanelLine(CWBuilding& b, int line) {
        std::uint8_t record[kObjectInfoSize];
        b.Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record));
        return CObjectInfoReader(record).GetValueText(line);
    }
    // Walks the handles 1 to 1999 and skips those without an object. Objects with higher handles
    // are not counted, so a test that makes very many would need a larger bound.
    std::size_t Count(std::uint16_t kind, std::uint8_t kingdom) {
        std::size_t n = 0;
        for (TObjectHandle h = 1; h < 2000; ++h)
            if (CWVisualObject* o = GetObjectByHandle(h);
                o && o->GetClassId() == kind && o->kingdom == kingdom)
                ++n;
        return n;
    }

    tagDrawDef* m_build = nullptr;
    tagDrawDef* m_finished = nullptr;
};

} // namespace

// ---- Pure rules ----

TEST(BuildingRules, RefundIsWholeBeforeWorkAndHalfTheUnfinishedShareAfter) {
    const std::int32_t cost[4] = {400, 200, 0, 100};
    struct TCase {
        // The refund is cost times the unfinished share, halved and rounded down. At 500 of 1000,
        // gold is 400 * 0.5 / 2 = 100; at 999 of 1000 it is 0.2, which becomes 0. With one unit
        // done of 0xFFFFFFFF the result lies just under 200 and becomes 199. Untouched work skips
        // the halving and gives the full 400.
        std::uint32_t done, needed;
        std::uint32_t gold, stone, wood;
    } cases[] = {
        {0, 1000, 400, 200, 100},     // nothing built: everything back
        {500, 1000, 100, 50, 25},     // half built: a quarter
        {999, 1000, 0, 0, 0},         // f = 0
        {1000, 1000, 0, 0, 0},        // finished: nothing
        {0, 0, 0, 0, 0},              // no work needed counts as finished
        {1, 0xFFFFFFFF, 199, 99, 49}, // no overflow in the share
    };
    for (const TCase& c : cases) {
        // The array starts uninitialised, so the function itself has to write the zeros expected
        // for a finished building.
        std::uint32_t refund[4];
        ComputeBuildingRefund(cost, c.done, c.needed, refund);
        EXPECT_EQ(refund[0], c.gold) << c.done << "/" << c.needed;
        EXPECT_EQ(refund[1], c.stone) << c.done << "/" << c.needed;
        EXPECT_EQ(refund[3], c.wood) << c.done << "/" << c.needed;
    }
}

TEST(BuildingRules, FireLevelsByHealthShareAndNoDivisionByZero) {
    // The limits belong to the worse level: exactly 50, 35 and 15 percent already give levels 1, 2
    // and 3. A maximum of zero counts as no fire, whatever the health.
    struct TCase {
        std::uint16_t health, maximum, level;
    } cases[] = {{51, 100, 0}, {50, 100, 1}, {36, 100, 1},  {35, 100, 2}, {16, 100, 2},
                 {15, 100, 3}, {0, 100, 3},  {100, 100, 0}, {5, 0, 0}};
    for (const TCase& c : cases)
        EXPECT_EQ(GetFireLevel(c.health, c.maximum), c.level) << c.health << "/" << c.maximum;
}

// ---- Placement and cells ----

TEST_F(CBuildingTest, BuildingKindsWithoutAClassOfTheirOwnArePlainBuildings) {
    CGameBuildingServices services;
    for (std::uint16_t kind : {39, 44, 56, 63, 73}) {
        // The caller owns what ConstructObject returns, hence the delete. Deleting null is
        // harmless, so the loop goes on after a failed expectation.
        CWVisualObject* made = services.ConstructObject(kind);
        EXPECT_NE(AsBuilding(made), nullptr) << kind;
        delete made;
    }
    // Not building kinds: a unit and the shipyard (no class).
    for (std::uint16_t kind : {1, 57})
        EXPECT_EQ(services.ConstructObject(kind), nullptr) << kind;
    // Deposits, items and ruins are made by their own classes.
    for (std::uint16_t kind : {76, 79, 83}) {
        CWVisualObject* made = services.ConstructObject(kind);
        // This must be fatal, because typeid on a dereferenced null pointer throws.
        ASSERT_NE(made, nullptr) << kind;
        // Compares the exact dynamic type, so a class derived from CWBuilding also counts as a
        // class of its own.
        EXPECT_NE(typeid(*made), typeid(CWBuilding)) << kind;
        delete made;
    }
}

TEST_F(CBuildingTest, PlacementNeedsFreeCellsOfItsLayerInsideTheMapAndAnExploredCorner) {
    // This building only lends its shape and layer to the checks; the sites asked about lie
    // elsewhere.
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 3);
    EXPECT_EQ(b->CanPlaceAt(20, 20, 2), 1u);
    // Three columns starting at the map size minus 2 end one past the last column, so a single
    // cell outside is enough to refuse the site.
    EXPECT_EQ(b->CanPlaceAt(kTestMapSize - 2, 20, 2), 0u); // runs off the map
    EXPECT_EQ(b->CanPlaceAt(-1, 20, 2), 0u);
    // Cell (21, 21) is in the lower row of the footprint at (20, 20), not its corner, which proves
    // that cells beyond the corner are looked at.
    GetMapCell(21, 21)->word |= 0x40000000; // a placement-mask bit
    EXPECT_EQ(b->CanPlaceAt(20, 20, 2), 0u);
    GetMapCell(21, 21)->word &= ~0x40000000u;
    // Clearing the layer bits leaves layer 0 while the definition's terrain is 1. The bit is set
    // again afterwards, so that later checks do not fail for this reason.
    GetMapCell(22, 21)->word &= ~kCellLayerMask; // water layer 0
    EXPECT_EQ(b->CanPlaceAt(20, 20, 2), 0u);
    GetMapCell(22, 21)->word |= 1u << kCellLayerShift;
    // Without mode 2 the site must have been explored.
    EXPECT_EQ(b->CanPlaceAt(40, 40, 0), 0u);
    b->ExploreAround();
    // Mode 2 accepts the very site that mode 0 refused, so the cells themselves are free.
    EXPECT_EQ(b->CanPlaceAt(40, 40, 2), 1u);
}

TEST_F(CBuildingTest, OccupyBlocksTheFootprintAndRegistersEveryCellUntilVacated) {
    // The building is left unfinished: a construction site already blocks its cells and can be
    // found through them.
    CWBuilding* b = Building(10, 10);
    ASSERT_NE(b, nullptr);
    for (std::int16_t y = 10; y < 12; ++y)
        for (std::int16_t x = 10; x < 13; ++x) {
            EXPECT_FALSE(b->CanStandAt(TShortPoint{x, y})) << x << "," << y;
            EXPECT_EQ(FindObjectAtCell(TShortPoint{x, y}, FilterFlagsAny, kObjBuilding, 0), b);
        }
    // Column 13 is the first one right of the footprint, so blocking must stop exactly at the
    // width.
    EXPECT_TRUE(b->CanStandAt(TShortPoint{13, 10}));
    b->Vacate();
    EXPECT_TRUE(b->CanStandAt(TShortPoint{11, 11}));
    EXPECT_EQ(FindObjectAtCell(TShortPoint{11, 11}, FilterFlagsAny, kObjBuilding, 0), nullptr);
    // Takes the cells again, so that tear-down deletes the building in the state in which it was
    // created.
    b->Occupy();
}

// ---- Construction ----

TEST_F(CBuildingTest, ConstructionShowsItsFrameAndHealthThenTheFinishedBuilding) {
    // Read before the building exists, so that the comparisons below show just this building's
    // share.
    const std::uint16_t housing = GetKingdom(1)->housingCapacity;
    CWBuilding* b = Building(10, 10);
    ASSERT_NE(b, nullptr);
    // No "build3x2": the fallback picture.
    EXPECT_EQ(b->drawDef, m_build);
    EXPECT_EQ(b->buildNeeded, static_cast<std::uint32_t>(kBuildMs));
    EXPECT_FALSE(b->AddBuildProgress(kBuildMs / 4));
    // The frame column follows the share of work done: a quarter of the work selects the column a
    // quarter of the way through the picture.
    EXPECT_EQ(b->drawState->GetFrameColumn(), m_build->cols / 4);
    EXPECT_FALSE(b->AddBuildProgress(kBuildMs / 4));
    EXPECT_EQ(b->drawState->GetFrameColumn(), m_build->cols / 2);
    EXPECT_EQ(b->health, b->maxHealth / 2);
    // Housing counts from completion, not in proportion to progress; half the work adds none of
    // the 5 places.
    EXPECT_EQ(GetKingdom(1)->housingCapacity, housing);
    // Only 5000 of work is left and 10000 is added. The surplus is dropped, so buildDone stops at
    // buildNeeded, and the return value is true for the call that completes the building.
    EXPECT_TRUE(b->AddBuildProgress(kBuildMs));
    EXPECT_EQ(b->buildDone, b->buildNeeded);
    EXPECT_EQ(b->drawDef, m_finished);
    EXPECT_EQ(b->health, b->maxHealth);
    EXPECT_EQ(GetKingdom(1)->housingCapacity, housing + 5);
    ASSERT_FALSE(view.events.empty());
    EXPECT_EQ(view.events.back().kind, 2u);
}

TEST_F(CBuildingTest, ARemovedUnfinishedBuildingRefundsByItsProgress) {
    const std::uint32_t before = Gold();
    CWBuilding* untouched = Building(10, 10);
    ASSERT_NE(untouched, nullptr);
    // No work was done, so the whole price of 400 gold comes back.
    DestroyObject(untouched, 0);
    EXPECT_EQ(Gold(), before + 400);
    CWBuilding* half = Building(10, 10);
    ASSERT_NE(half, nullptr);
    half->AddBuildProgress(kBuildMs / 2);
    DestroyObject(half, 0);
    // Half the work leaves a quarter of the price, 100 gold, on top of the 400 from the first
    // building.
    EXPECT_EQ(Gold(), before + 400 + 100);
    CWBuilding* done = Finished(10, 10);
    ASSERT_NE(done, nullptr);
    DestroyObject(done, 0);
    // A finished building returns nothing, so the total stays at the earlier 400 + 100.
    EXPECT_EQ(Gold(), before + 500);
}

// ---- Fire ----

TEST_F(CBuildingTest, FireEffectsFollowTheHealthShare) {
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    // The cases share one building: the fire grows through three levels, then the health rises to
    // 51 percent and the effects already burning have to go out again.
    struct TCase {
        std::uint16_t percent;
        std::uint16_t level;
        bool slots[3];
    } cases[] = {{50, 1, {true, false, false}},
                 {35, 2, {true, true, false}},
                 {15, 3, {true, true, true}},
                 {51, 0, {false, false, false}}};
    for (const TCase& c : cases) {
        b->health = static_cast<std::uint16_t>(b->maxHealth * c.percent / 100);
        // Health is written directly here, so the fire has to be brought up to date by hand.
        b->UpdateFire();
        EXPECT_EQ(b->fireLevel, c.level) << c.percent;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(b->GetEffect(i) != nullptr, c.slots[i]) << c.percent << " slot " << i;
        EXPECT_EQ(b->fireSoundOn, c.level > 0 ? 1u : 0u);
    }
}

// ---- Resistance ----

TEST_F(CBuildingTest, ResistanceApproachesItsTargetByTenEveryTwoSeconds) {
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->resistanceTarget, 25);
    // Set back to zero because the test follows the climb from there to the target.
    b->capturePoints = 0;
    std::vector<std::uint16_t> seen;
    // Samples at 1000, 3000, 5000 and 7000 ms, with one step between neighbouring samples. The
    // third step is cut from 10 to 5, so the value stops at 25 instead of passing it.
    for (std::uint32_t t = 1000; t <= 7000; t += 2000) {
        RunUntil(t);
        seen.push_back(b->capturePoints);
    }
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{10, 20, 25, 25}));
}

TEST_F(CBuildingTest, AnAuraRaisesTheTargetOfNeighboursByRelation) {
    // Both definitions get the aura, so buildings of either kingdom carry it.
    for (std::uint8_t block : {std::uint8_t{1}, std::uint8_t{2}}) {
        TObjectDef* def = FindObjectDef(kBuildingKind, block);
        def->resistance[2] = 7;
        def->resistance[3] = -3;
        def->hasResistance = 1;
    }
    CWBuilding* own = Finished(10, 10);
    CWBuilding* friendNear = Finished(14, 10);
    CWBuilding* enemyNear = Finished(6, 13, 2);
    CWBuilding* far = Finished(40, 40);
    ASSERT_TRUE(own && friendNear && enemyNear && far);
    // The aura chooses its amount by diplomatic relation, and that includes the relation of a
    // kingdom to itself; this one makes kingdom 1's own buildings friends.
    SetDiplomacy(1, 1, kDiploAlly);
    // The buildings were finished before the relation was set, so their effects have to be applied
    // again.
    ReapplyBuildingEffects();
    const std::int16_t base = 25;
    // This building carries the same aura as the others and still stays at 25, so an aura does not
    // act on its owner.
    EXPECT_EQ(far->resistanceTarget, base);
    EXPECT_GT(friendNear->resistanceTarget, base);
    EXPECT_LT(enemyNear->resistanceTarget, base);
    friendNear->RecalcResistance();
    // A recalculation starts from the definition and adds the neighbour's 7 once, giving 32,
    // however often effects were applied before.
    EXPECT_EQ(friendNear->resistanceTarget, base + 7);
}

// ---- Rally point ----

TEST_F(CBuildingTest, RallyPointSetOutsideAndClearedInsideTheBuilding) {
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    // Targets arrive in pixels with 32 to a cell: 640 and 384 become cell (20, 12).
    EXPECT_TRUE(b->SetDefaultActionTarget(20 * 32, 12 * 32, kProgSetRallyPointDefault));
    EXPECT_EQ(b->rallyX, 20);
    EXPECT_EQ(b->rallyY, 12);
    EXPECT_EQ(b->rallyKind, kRallyDefaultAction);
    b->SetFlags(kObjSelected);
    ASSERT_NE(b->GetRallyFlag(), nullptr);
    // Pixel (357, 352) falls in cell (11, 11), which is inside the footprint. That clears the
    // rally point to -1 and removes its flag, even though the call succeeds.
    EXPECT_TRUE(b->SetDefaultActionTarget(11 * 32 + 5, 11 * 32, kProgSetRallyPoint));
    EXPECT_EQ(b->rallyX, -1);
    EXPECT_EQ(b->rallyY, -1);
    EXPECT_EQ(b->GetRallyFlag(), nullptr);
    EXPECT_FALSE(b->SetDefaultActionTarget(0, 0, 3));
}

// ---- Production queue ----

TEST_F(CBuildingTest, ACreateOrderIsPaidAtOnceAndTheUnitComesOutAtTheEnd) {
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    const std::uint32_t before = Gold();
    b->UsePower(&CreateOrder());
    // Payment is taken when the order is queued; the unit appears only after its 2000 ms.
    EXPECT_EQ(Gold(), before - 50);
    ASSERT_NE(b->program, nullptr);
    EXPECT_EQ(b->program->Kind(), kProgCreate);
    EXPECT_EQ(Count(kSoldierKind, 1), 0u);
    RunUntil(1000);
    EXPECT_EQ(PanelLine(*b, 1).back(), '%');
    RunUntil(3000);
    EXPECT_EQ(Count(kSoldierKind, 1), 1u);
    EXPECT_EQ(b->program, nullptr);
    // Completion must not charge a second time.
    EXPECT_EQ(Gold(), before - 50);
    // The notice of the player's kingdom names the new unit ("Soldier is
    // ready."), not the building that made it.
    ASSERT_FALSE(view.events.empty());
    EXPECT_EQ(view.events.back().kind, 3u);
    const CWVisualObject* named = GetObjectByHandle(view.events.back().handle);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetClassId(), kSoldierKind);
}

TEST_F(CBuildingTest, NotEnoughResourcesQueuesNothingAndTakesNothing) {
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    // 10 gold is less than the soldier's 50. The order must be refused as a whole, with the 10
    // left untouched and a message shown.
    GetKingdomTreasury(1)->Set(0, 10);
    b->UsePower(&CreateOrder());
    EXPECT_EQ(Gold(), 10u);
    EXPECT_EQ(b->program, nullptr);
    EXPECT_FALSE(view.messages.empty());
}

TEST_F(CBuildingTest, StoppingTheQueueRefundsTheRunningAndTheWaitingItems) {
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    const std::uint32_t before = Gold();
    b->UsePower(&CreateOrder());
    b->UsePower(&CreateOrder());
    b->UsePower(&CreateOrder());
    EXPECT_EQ(Gold(), before - 150);
    // At 700 ms the first soldier is under way and two are waiting. Stopping gives back 3 * 50,
    // with no deduction for the progress made.
    RunUntil(700);
    b->UsePower(&Order("Stop", {}));
    EXPECT_EQ(Gold(), before);
    // Long past the 6000 ms that three soldiers would take, so an item left in the queue would
    // have shown itself.
    RunUntil(10000);
    EXPECT_EQ(Count(kSoldierKind, 1), 0u);
}

TEST_F(CBuildingTest, TakingAQueuedItemBackRefundsItOnce) {
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    const std::uint32_t before = Gold();
    // The same definition is used throughout, because CancelOrder finds the queued item by the
    // order it is given.
    tagOrderDef& order = CreateOrder();
    b->UsePower(&order);
    b->UsePower(&order);
    b->CancelOrder(&order);
    // Two were paid for and one was taken back, which leaves a single price of 50 outstanding.
    EXPECT_EQ(Gold(), before - 50);
    b->CancelOrder(&order); // the running one
    EXPECT_EQ(Gold(), before);
    RunUntil(6000);
    EXPECT_EQ(Count(kSoldierKind, 1), 0u);
    EXPECT_EQ(Gold(), before);
}

TEST_F(CBuildingTest, AnEntryWithTwoHundredFiftyQueuedRefusesMore) {
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    // 250 soldiers cost 12500 gold, so the refusal of the next one cannot come from a lack of
    // gold.
    GetKingdomTreasury(1)->Set(0, 100000);
    tagOrderDef& order = CreateOrder();
    for (int i = 0; i < 250; ++i)
        b->UsePower(&order);
    // The query struct carries the order to look up; its address travels as an integer, and the
    // count comes back as the return value.
    TQueryOrderCount count{&order, 0};
    EXPECT_EQ(b->Query(kQueryOrderCount, reinterpret_cast<std::uintptr_t>(&count)), 250u);
    const std::uint32_t gold = Gold();
    b->UsePower(&order);
    EXPECT_EQ(Gold(), gold);
    EXPECT_EQ(b->Query(kQueryOrderCount, reinterpret_cast<std::uintptr_t>(&count)), 250u);
}

TEST_F(CBuildingTest, AFullPopulationHoldsTheItemAtHundredPercentUntilRoomExists) {
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    TKingdom* k = GetKingdom(1);
    // A population of 50 exceeds the housing for 10, so there is no room, although the limit of
    // 100 is not reached.
    k->population = 50;
    k->housingCapacity = 10;
    k->popLimit = 100;
    b->UsePower(&CreateOrder());
    // Taken after the order, so the count covers just the messages of the waiting time.
    const std::size_t messagesBefore = view.messages.size();
    // The work is done after about 2000 ms and the item then waits for some seconds. The building
    // tries again meanwhile but must not repeat its message.
    RunUntil(9000);
    EXPECT_EQ(Count(kSoldierKind, 1), 0u);
    EXPECT_TRUE(b->IsWaitingForPopulation());
    EXPECT_EQ(PanelLine(*b, 1), "100%");
    EXPECT_EQ(view.messages.size(), messagesBefore + 1); // shown once
    k->population = 0;
    // Leaves 2500 ms for the next attempt to notice the room.
    RunUntil(11500);
    EXPECT_EQ(Count(kSoldierKind, 1), 1u);
    EXPECT_FALSE(b->IsWaitingForPopulation());
}

TEST_F(CBuildingTest, ANewUnitWalksToTheRallyPoint) {
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    b->SetDefaultActionTarget(30 * 32, 12 * 32, kProgSetRallyPoint);
    b->UsePower(&CreateOrder());
    // The soldier comes out at about 2000 ms and is still on its long way to column 30, so its
    // move program can be observed.
    RunUntil(2700);
    CWVisualObject* unit = nullptr;
    for (TObjectHandle h = 1; h < 2000 && !unit; ++h)
        if (CWVisualObject* o = GetObjectByHandle(h); o && o->GetClassId() == kSoldierKind)
            unit = o;
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->program, nullptr);
    EXPECT_EQ(unit->program->Kind(), kProgMove);
    EXPECT_GE(unit->tileX, 12); // comes out on the side nearest the rally point
}

// ---- Saving ----

TEST_F(CBuildingTest, BuildingListsChunkRoundTripsAndRefusesBadInput) {
    InitBuildingLists();
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    // The list stores handles, so an ordinary building serves as an entry as well as a deposit
    // would.
    GetDepositList()->Add(b);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveBuildingLists(w) == kSaveOk; }, bytes));
    // The tag reads "gdlb" in the file.
    const std::size_t data = kTestSaveHeaderSize + kTestSaveRecordSize * LoadLE32(bytes.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[data]), 4), "gdlb");
    // The list is freed first, so that the entry found later can only come from the file.
    FreeBuildingLists();
    {
        CTestSaveLoad load(bytes);
        ASSERT_EQ(LoadBuildingLists(load.Modules()), kLoadOk);
        ASSERT_NE(GetDepositList(), nullptr);
        EXPECT_TRUE(GetDepositList()->ContainsHandle(b->GetHandle(), 0));
    }
    // A failed load must leave the present list in place, so the pointer is compared after both
    // refusals.
    ObjList* kept = GetDepositList();
    {
        std::vector<std::uint8_t> wrong = bytes;
        wrong[data] = 'x';
        CTestSaveLoad load(wrong);
        EXPECT_EQ(LoadBuildingLists(load.Modules()), kLoadWrongTag);
    }
    {
        std::vector<std::uint8_t> registry = bytes;
        // The registry id stands right behind the four bytes of the tag. The tag is intact here,
        // so the load gets further and reports a different error.
        StoreLE32(&registry[data + 4], 77); // a field registry nothing restores
        CTestSaveLoad load(registry);
        EXPECT_EQ(LoadBuildingLists(load.Modules()), kLoadFailed);
    }
    EXPECT_EQ(GetDepositList(), kept);
}

TEST_F(CBuildingTest, TheBuildingRecordSavesAndLoadsItsState) {
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    b->SetDefaultActionTarget(20 * 32, 12 * 32, kProgSetRallyPointDefault);
    // A negative value shows that the sign survives saving.
    b->resistanceTarget = -4;
    b->busy = 1;
    b->seen = 1;
    // A health of 10 lies below the last fire limit, so three effects burn and their handles can
    // be compared after loading.
    b->health = 10;
    b->UpdateFire();
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave(
        [&](CSaveWriter& w) {
            // The chunk is written from a CTimedObject pointer, and the load casts back to that
            // same base before going down to the building. Both sides must agree on the type.
            WriteSaveU32(w, w.AddSaveChunk(static_cast<const CTimedObject*>(b), kSaveTypeGameObject));
            return true;
        },
        bytes));
    // Handles are copied now because the building is gone after DeleteAllObjects. Emptying the
    // world also frees the handle that the loaded building has to take again.
    const TObjectHandle handle = b->GetHandle();
    const TObjectHandle fires[3] = {b->effects[0], b->effects[1], b->effects[2]};
    DeleteAllObjects();
    CTestSaveLoad load(bytes);
    const std::uint32_t id = ReadSaveU32(load.Modules());
    auto* object = static_cast<CTimedObject*>(LoadSavedObject(load.Modules(), id, kSaveTypeGameObject));
    ASSERT_NE(object, nullptr);
    CWBuilding* loaded = AsBuilding(static_cast<CWVisualObject*>(object));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetHandle(), handle);
    EXPECT_EQ(loaded->buildDone, static_cast<std::uint32_t>(kBuildMs));
    ASSERT_NE(loaded->drawDef, nullptr);
    EXPECT_STREQ(loaded->drawDef->name, "t_finished");
    EXPECT_EQ(loaded->rallyX, 20);
    EXPECT_EQ(loaded->rallyKind, kRallyDefaultAction);
    EXPECT_EQ(loaded->resistanceTarget, -4);
    EXPECT_EQ(loaded->busy, 1u);
    EXPECT_EQ(loaded->fireLevel, 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(loaded->GetEffect(i), nullptr);
        // The fires are restored under their old handles, since the building refers to them by
        // handle.
        EXPECT_EQ(loaded->effects[i], fires[i]);
    }
}

// A building record whose fields a hostile save spoilt is refused whole:
// nothing of the building stands in the world afterwards.
TEST_F(CBuildingTest, SpoiltBuildingRecordsAreRefused) {
    CWBuilding* b = Finished(10, 10);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->drawDef, nullptr);
    const TObjectHandle handle = b->GetHandle();
    // The length is read while the building still exists; it is needed later to find the start of
    // the name.
    const std::size_t nameLength = std::strlen(b->drawDef->name);
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(WriteTestSave(
        [&](CSaveWriter& w) {
            WriteSaveU32(w, w.AddSaveChunk(static_cast<const CTimedObject*>(b), kSaveTypeGameObject));
            return true;
        },
        good));
    DeleteAllObjects();
    // The record ends with 30 bytes behind the picture name's zero and the
    // effect ids: the fire level, the fire sound, the upgrade class, the seen
    // flag, the resistance target, the rally point, the flag id, busy and the
    // rally kind.
    const std::size_t tail = 4 * kBuildingEffectSlots + 30;
    // The building's chunk among the objects that the save holds: the one
    // whose picture name ends `tail` bytes before its end.
    const std::string name = "t_finished";
    ASSERT_EQ(nameLength, name.size());
    std::size_t offset = 0;
    std::size_t size = 0;
    bool found = false;
    for (std::size_t n = 0; !found && FindTestSaveChunk(good, kSaveTypeGameObject, n, &offset, &size); ++n)
        found = size > tail + 1 + name.size() && std::memcmp(&good[offset + size - tail - 1 - name.size()],
                                                             name.c_str(), name.size() + 1) == 0;
    ASSERT_TRUE(found);
    const std::size_t end = offset + size;
    const std::size_t nameZero = end - tail - 1;
    const std::size_t nameStart = nameZero - nameLength;
    // The fields stand where the layout puts them.
    ASSERT_EQ(good[nameZero], 0);
    ASSERT_EQ(good[nameStart], 't');
    // The fire level opens the last 30 bytes. Its 2 bytes and the 4 of the fire sound put the
    // upgrade class at 24 before the end.
    ASSERT_EQ(LoadLE16(&good[end - 30]), 0); // no fire
    ASSERT_EQ(LoadLE16(&good[end - 24]), 0); // no upgrade
    struct TCase {
        const char* what;
        std::size_t at;
        std::uint8_t bytes[2];
        std::size_t count;
    };
    // The bytes are little-endian, so 0x0F, 0x27 is 9999. In the last case the closing zero is
    // overwritten, and the name runs into the fields behind it.
    const TCase cases[] = {
        {"a fire level above 3", end - 30, {4, 0}, 2},
        {"an upgrade class that names no definition", end - 24, {0x0F, 0x27}, 2},
        {"a rally kind that is none", end - 4, {3, 0}, 2},
        {"a picture that does not exist", nameStart, {'#', 0}, 1},
        {"a picture name that runs on", nameZero, {'x', 0}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy keeps the cases apart, so a refusal comes from the one field changed.
        std::vector<std::uint8_t> bytes = good;
        for (std::size_t i = 0; i < c.count; ++i)
            bytes[c.at + i] = c.bytes[i];
        CTestSaveLoad load(bytes);
        const std::uint32_t id = ReadSaveU32(load.Modules());
        EXPECT_EQ(LoadSavedObject(load.Modules(), id, kSaveTypeGameObject), nullptr);
        // Objects restored along with the refused building are removed before the handle is looked
        // up and the next case loads the same handles.
        DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    }
    // The good record still loads.
    CTestSaveLoad load(good);
    const std::uint32_t id = ReadSaveU32(load.Modules());
    EXPECT_NE(LoadSavedObject(load.Modules(), id, kSaveTypeGameObject), nullptr);
}
