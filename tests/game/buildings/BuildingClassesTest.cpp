/*
 * Builds, finishes, damages, saves and destroys buildings in a small test world and checks what
 * each class does beyond common building behaviour. The fixture installs the class constructors
 * and small pictures, then rewrites the object definitions so that sizes, health and damage are
 * known numbers. A typical test makes a building already finished, drives it through calls, flags
 * or game time, and reads the result from the object, its kingdom or the map cells. Several tests
 * check an object after it may have been destroyed, so they keep its handle and look it up again
 * instead of using the old pointer.
 */
#include "game/buildings/BuildingClasses.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/buildings/BuildingLists.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"
#include "tests/game/buildings/BuildingWorld.h"
#include "tests/support/FakeView.h"
#include "tests/support/KeptDefs.h"
#include "tests/support/TestSave.h"

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Build time put into the definitions that SetUp rewrites. The tests finish buildings by adding
// progress directly, so they do not wait for it to pass.
constexpr std::int32_t kBuildMs = 1000;

// Fixture with three kingdoms and a 2 x 2 footprint for the listed classes other than the bridge,
// so a building at (10, 10) covers cells 10 to 11 both ways.
class CBuildingClassesTest : public CBuildingWorldTest {
protected:
    // The order matters: pictures are added before the definitions, because FindDrawDef looks them
    // up by name, and StartRunning comes last, when classes, kingdoms and definitions are in
    // place.
    void SetUp() override {
        CBuildingWorldTest::SetUp();
        // Each lambda captures its kind by value because it is called long after the loop variable
        // has gone. The fake building is listed here but not in the definition loop below, so its
        // definition is left as it is.
        for (std::uint16_t kind : {kKindCastle, kKindAcademy, kKindHarbor, kKindBridge, kKindDummy,
                                   kKindMagicgateway, kKindHouse, kKindStorage, kKindFakeBuilding})
            buildings.classes[kind] = [kind] { return ConstructBuildingClass(kind); };
        AddKingdom(1);
        AddKingdom(2);
        AddKingdom(3);
        m_picture = AddTestPicture("t_class_building", 1, 1);
        m_picture->objWidth = 2;
        m_picture->objHeight = 2;
        // The bridge's pictures with footprints of 4 x 3 and 3 x 4 cells.
        m_defs.Picture("bridge_horz", 4, 3);
        m_defs.Picture("bridge_horz_build", 4, 3);
        m_defs.Picture("bridge_vert", 3, 4);
        m_defs.Picture("bridge_vert_build", 3, 4);
        // The picture that a horizontal bridge's piece is expected to show after a load.
        m_defs.Picture("bridge_horz1", 1, 1);
        // One picture for each look from 0 to 3; the dummy test builds the expected name from the
        // look in the same way.
        for (int look = 0; look < 4; ++look)
            m_defs.Picture(("dummy_" + std::to_string(look)).c_str(), 1, 1);
        for (std::uint16_t kind : {kKindCastle, kKindAcademy, kKindHarbor, kKindBridge, kKindDummy,
                                   kKindMagicgateway, kKindHouse, kKindStorage}) {
            for (std::uint8_t block : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}}) {
                // A kind need not have a definition for each of the four blocks; those without one
                // are skipped.
                TObjectDef* def = FindObjectDef(kind, block);
                if (!def)
                    continue;
                // Comes before the first write below, so that m_defs is given the definition while
                // it is still unaltered.
                m_defs.Keep(kind, block);
                def->terrain = 1;
                def->hasResistance = 0;
                tagRaceDef& part = def->race[0];
                const char* name = kind == kKindBridge ? "bridge_horz" : "t_class_building";
                part.pictures[PIC_CURRENT] = FindDrawDef(name);
                part.pictures[PIC_BASE] = FindDrawDef(name);
                part.pictures[PIC_C] = nullptr;
                part.sounds[SND_DIE] = nullptr;
                part.buildTime = kBuildMs;
                part.health = 1000;
                part.defence = 0;
                part.popCount = 0;
                // Five places are enough for the healing test, which puts three wounded units and
                // then a whole one into the castle.
                part.holderCapacity = kind == kKindCastle ? 5 : 0;
                // With these factors and a defence of 0 a hit takes exactly its amount: 450 brings
                // 1000 health down to 550. The dummy test counts on that.
                for (auto& factors : part.damage) {
                    factors[0] = 100;
                    factors[1] = 0;
                }
            }
        }
        StartRunning();
    }
    // Leaves the building unfinished, for tests of what happens before completion. The result can
    // be null, so callers check it before use.
    CWBuilding* Make(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        return AsBuilding(Create(kind, x, y, kingdom));
    }
    // Adds all the needed progress in one step, so the effects of completion have taken place when
    // it returns, without running the game clock. A failed creation is passed on as null.
    CWBuilding* Finished(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        CWBuilding* b = Make(kind, x, y, kingdom);
        if (b)
            b->AddBuildProgress(b->buildNeeded);
        return b;
    }
    // Saves the object and loads it back in place of the original.
    CWVisualObject* SaveAndLoad(CWVisualObject* object) {
        // The bytes must be taken first, since the next call empties the whole world and not just
        // this object. Afterwards every older object pointer is dead and only the returned one may
        // be used.
        const std::vector<std::uint8_t> bytes = SaveTestObject(object);
        DeleteAllObjects();
        CTestSaveLoad load(bytes);
        return LoadTestObject(load);
    }
    std::uint16_t Academy(std::uint8_t kingdom) { return GetKingdom(kingdom)->academy; }

    tagDrawDef* m_picture = nullptr;
};

} // namespace

// ---- Academy ----

TEST_F(CBuildingClassesTest, FinishedAcademiesGiveTheirKingdomTenEachAndTakeItWithThem) {
    CWBuilding* first = Finished(kKindAcademy, 10, 10);
    CWBuilding* second = Finished(kKindAcademy, 20, 10);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Academy(1), 20);
    // Takes back only the ten that this academy gave: 20 - 10 = 10. The ten of the second one then
    // move with it from kingdom 1 to kingdom 2.
    DestroyObject(first, 0);
    EXPECT_EQ(Academy(1), 10);
    second->ChangeKingdom(2);
    EXPECT_EQ(Academy(1), 0);
    EXPECT_EQ(Academy(2), 10);
    // An academy that was never finished neither takes from its kingdom when
    // it goes nor moves anything when it changes hands.
    CWBuilding* unfinished = Make(kKindAcademy, 30, 10, 2);
    ASSERT_NE(unfinished, nullptr);
    unfinished->ChangeKingdom(3);
    EXPECT_EQ(Academy(2), 10);
    EXPECT_EQ(Academy(3), 0);
    // Kingdom 3 holds 0 here, so a wrong subtraction would show at once: 0 - 10 wraps to 65526 in
    // the 16 bits that Academy returns.
    DestroyObject(unfinished, 0);
    EXPECT_EQ(Academy(3), 0);
}

// ---- Castle healing ----

TEST_F(CBuildingClassesTest, ACastleHealsEveryUnitInsideByTwoASecondUntilAllAreWhole) {
    CWBuilding* castle = Finished(kKindCastle, 10, 10);
    ASSERT_NE(castle, nullptr);
    std::vector<CWUnit*> wounded;
    // Health missing from each unit. At two a second the gaps go 2, 4, 5 to 0, 2, 3 after one
    // second and to 0, 0, 0 after three. The odd 5 makes the last step heal a single point, which
    // checks that healing stops at maxHealth.
    const std::uint16_t missing[] = {2, 4, 5};
    for (int i = 0; i < 3; ++i) {
        CWUnit* unit = Soldier(static_cast<std::int16_t>(14 + i), 14);
        ASSERT_NE(unit, nullptr);
        unit->health = static_cast<std::uint16_t>(unit->maxHealth - missing[i]);
        ASSERT_EQ(castle->TakeInside(unit), 1u);
        wounded.push_back(unit);
    }
    auto* healer = static_cast<CWCastle*>(castle);
    // Taking in a wounded unit has already started the healing; no other call is needed.
    EXPECT_EQ(healer->healing, 1u);
    RunFor(1000);
    EXPECT_EQ(wounded[0]->health, wounded[0]->maxHealth);
    EXPECT_EQ(wounded[1]->health, wounded[1]->maxHealth - 2);
    EXPECT_EQ(wounded[2]->health, wounded[2]->maxHealth - 3);
    // Two more seconds cover the largest gap left, 3 points, and let the castle notice that nobody
    // is wounded, which puts healing back to 0.
    RunFor(2000);
    for (CWUnit* unit : wounded)
        EXPECT_EQ(unit->health, unit->maxHealth);
    EXPECT_EQ(healer->healing, 0u);
    // Whole units coming in start nothing.
    CWUnit* whole = Soldier(20, 20);
    ASSERT_NE(whole, nullptr);
    castle->TakeInside(whole);
    EXPECT_EQ(healer->healing, 0u);
}

// ---- Harbour ----

TEST_F(CBuildingClassesTest, TheHarbourStandsWhereTheShoreCrossesItsRingOnce) {
    // A 2 x 2 harbour at (10, 10) on water; its ring is the 4 x 4 square
    // from (9, 9), 12 cells walked clockwise from the top-left corner.
    const std::vector<TShortPoint> ring = {{9, 9},   {10, 9},  {11, 9},  {12, 9}, {12, 10}, {12, 11},
                                           {12, 12}, {11, 12}, {10, 12}, {9, 12}, {9, 11},  {9, 10}};
    // The ring closes on itself, so land in cells 11 and 0 is one stretch, (9, 10) beside (9, 9),
    // and is accepted. Land in cells 0 and 5 has water on both sides of each, which makes two
    // shores and is refused.
    struct TCase {
        const char* what;
        std::string land; // one letter per ring cell: L land, W water
        std::uint32_t expected;
    } cases[] = {
        {"all water", "WWWWWWWWWWWW", 0},
        {"one cell of land", "WWLWWWWWWWWW", 1},
        {"land across the walk's start", "LWWWWWWWWWWL", 1},
        {"two separate shores", "LWWWWLWWWWWW", 0},
        // At most 2 * (2 + 2) - 5 = 3 cells of land.
        {"three cells of land", "WWWWWLLLWWWW", 1},
        {"four cells of land", "WWWWLLLLWWWW", 0},
        {"all land", "LLLLLLLLLLLL", 0},
    };
    // A local object that never enters the object table. CanPlaceAt works from the footprint and
    // layer set here, so no picture or definition is involved.
    CWHarbor harbour;
    harbour.width = 2;
    harbour.length = 2;
    harbour.layer = 1;
    // Replaces only the layer bits of the cell's word and keeps its other flags.
    auto setLayer = [](std::int32_t x, std::int32_t y, std::uint32_t layer) {
        TMapCell* cell = GetMapCell(x, y);
        cell->word = (cell->word & ~kCellLayerMask) | (layer << kCellLayerShift);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The footprint and the whole ring are written again for each case, so no case inherits
        // land from the one before.
        for (std::int32_t y = 10; y <= 11; ++y)
            for (std::int32_t x = 10; x <= 11; ++x)
                setLayer(x, y, 2);
        for (std::size_t i = 0; i < ring.size(); ++i)
            setLayer(ring[i].x, ring[i].y, c.land[i] == 'L' ? 1 : 2);
        EXPECT_EQ(harbour.CanPlaceAt(10, 10, 0x2), c.expected);
    }
    // A footprint cell of the harbour's own layer, or one taken, refuses.
    setLayer(11, 11, 1);
    EXPECT_EQ(harbour.CanPlaceAt(10, 10, 0x2), 0u);
    setLayer(11, 11, 2);
    GetMapCell(10, 10)->word |= kCellWaterTaken;
    EXPECT_EQ(harbour.CanPlaceAt(10, 10, 0x2), 0u);
}

TEST_F(CBuildingClassesTest, AFinishedHarbourTradesThroughItsOneSlotAndCountsAsATradeBuilding) {
    CWBuilding* built = Make(kKindHarbor, 10, 10);
    ASSERT_NE(built, nullptr);
    auto* harbour = static_cast<CWHarbor*>(built);
    // Soldiers act as the traders; the slot is not refused to them for not being ships.
    CWUnit* ship = Soldier(20, 20);
    CWUnit* other = Soldier(22, 20);
    ASSERT_NE(ship, nullptr);
    EXPECT_FALSE(harbour->ClaimTradeSlot(*ship)) << "no trade while unfinished";
    // Read before completion, so that the checks measure only this harbour's share: one more when
    // it is finished, and back to this number once it is destroyed.
    const std::uint16_t before = GetKingdom(1)->markets;
    harbour->AddBuildProgress(harbour->buildNeeded);
    EXPECT_EQ(GetKingdom(1)->markets, before + 1);
    EXPECT_TRUE(harbour->ClaimTradeSlot(*ship));
    EXPECT_FALSE(harbour->ClaimTradeSlot(*other));
    // Takes no unit as argument: it frees the slot whoever holds it, and the trader refused a
    // moment ago can then claim it.
    harbour->ReleaseTradeSlot();
    EXPECT_TRUE(harbour->ClaimTradeSlot(*other));
    // A trader that died holding the slot does not keep it.
    DestroyObject(other, 0);
    EXPECT_TRUE(harbour->ClaimTradeSlot(*ship));
    DestroyObject(harbour, 0);
    EXPECT_EQ(GetKingdom(1)->markets, before);
}

// ---- Bridge ----

TEST_F(CBuildingClassesTest, ABridgeClosesEveryCellWhileBuiltAndOnlyItsLongEdgesOnceFinished) {
    // Both directions use the same tile. The bridge is destroyed at the end of each pass, and the
    // cells are checked to be clear before the other one is built there.
    for (std::uint8_t vertical : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        tagBridgeCreateData record{};
        static_cast<tagObjCreateData&>(record) = MakeRecord(kKindBridge, 10, 10, 1);
        // Set after the base part has been copied in, so that it gives the length of the whole
        // bridge record, with vertical included.
        record.size = sizeof record;
        record.vertical = vertical;
        auto* bridge = dynamic_cast<CWBridge*>(CreateObject(kKindBridge, &record, kCreateScenarioObject));
        ASSERT_NE(bridge, nullptr);
        EXPECT_EQ(bridge->orientation, vertical);
        EXPECT_EQ(bridge->kingdom, 0) << "a bridge belongs to nobody";
        // The footprint turns with the bridge and matches the pictures from SetUp: 4 x 3 when
        // horizontal, 3 x 4 when vertical.
        const std::int16_t w = vertical ? 3 : 4;
        const std::int16_t h = vertical ? 4 : 3;
        ASSERT_EQ(bridge->width, w);
        ASSERT_EQ(bridge->length, h);
        // While the bridge is being built its cells already count as open ground, but the closed
        // flag is set on them as well.
        for (std::int16_t y = 10; y < 10 + h; ++y)
            for (std::int16_t x = 10; x < 10 + w; ++x)
                EXPECT_EQ(GetMapCell(x, y)->word & (kCellGroundOpen | kCellClosed),
                          kCellGroundOpen | kCellClosed)
                    << x << "," << y;
        bridge->AddBuildProgress(bridge->buildNeeded);
        for (std::int16_t y = 10; y < 10 + h; ++y) {
            for (std::int16_t x = 10; x < 10 + w; ++x) {
                // A horizontal bridge keeps rows 10 and 12 closed and opens row 11 over its four
                // columns. A vertical one keeps columns 10 and 12 closed and opens column 11.
                const bool edge = vertical ? (x == 10 || x == 10 + w - 1) : (y == 10 || y == 10 + h - 1);
                EXPECT_EQ((GetMapCell(x, y)->word & kCellClosed) != 0, edge) << x << "," << y;
                EXPECT_NE(GetMapCell(x, y)->word & kCellGroundOpen, 0u);
            }
        }
        // Destruction must clear both flags. A leftover ground flag would leave the cells marked
        // as open with no bridge there.
        DestroyObject(bridge, 0);
        for (std::int16_t y = 10; y < 10 + h; ++y)
            for (std::int16_t x = 10; x < 10 + w; ++x)
                EXPECT_EQ(GetMapCell(x, y)->word & (kCellGroundOpen | kCellClosed), 0u);
    }
}

TEST_F(CBuildingClassesTest, UnitsOnABridgeHoldItUpUnlessSomeoneDestroysIt) {
    CWBuilding* bridge = Finished(kKindBridge, 10, 10);
    ASSERT_NE(bridge, nullptr);
    // Cell (11, 11) lies in the middle row of the horizontal 4 x 3 bridge, the row that is open
    // once it is finished.
    CWUnit* unit = Soldier(11, 11);
    ASSERT_NE(unit, nullptr);
    const TObjectHandle bridgeHandle = bridge->GetHandle();
    const TObjectHandle unitHandle = unit->GetHandle();
    // A handle of 0 names no destroyer. With a unit on it the bridge ignores the call, and both
    // objects must still be found.
    bridge->DestroySelf(0);
    EXPECT_EQ(GetObjectByHandle(bridgeHandle), bridge);
    EXPECT_EQ(GetObjectByHandle(unitHandle), unit);
    CWUnit* killer = Soldier(20, 20, 2);
    ASSERT_NE(killer, nullptr);
    // With a real destroyer the same call goes through and the unit on the bridge is lost with it.
    // The killer stands at (20, 20), off the bridge.
    bridge->DestroySelf(killer->GetHandle());
    EXPECT_EQ(GetObjectByHandle(unitHandle), nullptr);
}

// ---- Dummy ----

TEST_F(CBuildingClassesTest, ADummyGivesAPointOfExperienceForEachHitThatCrossesAMultipleOf200) {
    CWBuilding* dummy = Finished(kKindDummy, 10, 10);
    ASSERT_NE(dummy, nullptr);
    CWUnit* trainee = Soldier(13, 10);
    ASSERT_NE(trainee, nullptr);
    // Far from its next level, so that the points add up.
    GetKingdom(1)->maxExp = 100;
    GetKingdom(1)->expSpeed = 1;
    trainee->level = 50;
    trainee->experience = 0;
    dummy->maxHealth = 1000;
    dummy->health = 1000;
    // A hit gains one point or none, however many multiples it passes. Landing exactly on a
    // multiple counts, so comparing health / 200 before and after would not do: for 500 -> 400
    // both divisions give 2, yet a point is due.
    struct THit {
        std::uint16_t amount;
        std::uint16_t gained;
    } hits[] = {
        {450, 1}, // 1000 -> 550 crosses 800 and 600: still one point
        {50, 0},  // 550 -> 500 stays above 400
        {100, 1}, // 500 -> 400 reaches 400
        {399, 1}, // 400 -> 1 crosses 200
    };
    // The order of the hits matters, since each starts from the health the last one left. Together
    // they take 999 of the 1000 points, so the dummy survives.
    for (const THit& hit : hits) {
        const std::uint16_t before = trainee->experience;
        EXPECT_EQ(dummy->TakeDamage(1, hit.amount, trainee->GetHandle()), 1u);
        EXPECT_EQ(trainee->experience - before, hit.gained) << hit.amount;
    }
    const std::uint16_t before = trainee->experience;
    // Health is down to 1 after the hits, so it is set directly for the smallest hit that can
    // reach a multiple.
    dummy->health = 201;
    dummy->TakeDamage(1, 1, trainee->GetHandle()); // 201 -> 200 crosses 200
    EXPECT_EQ(trainee->experience - before, 1);
    EXPECT_EQ(dummy->Query(kQueryNotCapturable, 0), 1u);
    EXPECT_EQ(dummy->Query(kQueryRepairable, 0), 0u);
    EXPECT_EQ(dummy->Query(kQueryNotWorkingBuilding, 0), 1u);
    // The look picks the picture, so the picture's name must end in the same number.
    auto* own = static_cast<CWDummy*>(dummy);
    EXPECT_LE(own->look, 3);
    ASSERT_NE(own->drawDef, nullptr);
    EXPECT_EQ(std::string(own->drawDef->name), "dummy_" + std::to_string(own->look));
}

// ---- Magic gateway ----

TEST_F(CBuildingClassesTest, AMagicGatewayPassesToTheOneKingdomStandingAroundIt) {
    CWBuilding* gateway = Finished(kKindMagicgateway, 10, 10, 1);
    ASSERT_NE(gateway, nullptr);
    gateway->rallyX = 20;
    gateway->rallyY = 20;
    // The gateway covers cells 10 to 11 both ways, so (12, 10) touches its right side and (9, 11)
    // its left.
    CWUnit* two = Soldier(12, 10, 2);
    CWUnit* three = Soldier(9, 11, 3);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);
    two->SetFlags(kObjRescuable);
    three->SetFlags(kObjRescuable);
    auto* own = static_cast<CWMagicgateway*>(gateway);
    EXPECT_EQ(own->FindCapturer(), 0) << "two kingdoms around it: nobody takes it";
    // A kingdom that may not rescue does not count; one whose tavern is busy
    // converting (its second flag cleared) still does.
    GetKingdom(3)->canRescue = 0;
    GetKingdom(2)->secondFlag = 0;
    EXPECT_EQ(own->FindCapturer(), 2);
    // Makes kingdom 3 count again, so two kingdoms compete once more and a second of game time
    // leaves the owner unchanged.
    GetKingdom(3)->canRescue = 1;
    RunFor(1000);
    EXPECT_EQ(gateway->kingdom, 1);
    // Leaves kingdom 2 alone at the gateway. The next second hands it over, and the rally point
    // set by the old owner is reset to -1.
    DestroyObject(three, 0);
    RunFor(1000);
    EXPECT_EQ(gateway->kingdom, 2);
    EXPECT_EQ(gateway->rallyX, -1);
    // The hit is accepted, as the return value of 1 shows, but takes no health.
    EXPECT_EQ(gateway->TakeDamage(1, 500, two->GetHandle()), 1u);
    EXPECT_EQ(gateway->health, gateway->maxHealth);
    // The order to die has no effect either: the gateway stays in the object table and keeps its
    // kingdom.
    tagOrderDef& die = Order("Die", {});
    gateway->UsePower(&die);
    EXPECT_EQ(gateway->kingdom, 2);
    EXPECT_NE(GetObjectByHandle(gateway->GetHandle()), nullptr);
}

// ---- Stores ----

TEST_F(CBuildingClassesTest, AStoreTakesInOnlyObjectsThatNeedAPass) {
    CWBuilding* store = Finished(kKindStorage, 10, 10);
    ASSERT_NE(store, nullptr);
    CWUnit* unit = Soldier(14, 14);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(store->TakeInside(unit), 0u);
    EXPECT_FALSE(StoreAccepts(unit));
    // The flag is the only thing that changes between the two StoreAccepts calls, so it alone
    // turns the refusal into acceptance.
    unit->SetFlags(kObjNeedsPass);
    EXPECT_TRUE(StoreAccepts(unit));
    EXPECT_FALSE(StoreAccepts(nullptr));
}

// ---- Save and load ----

TEST_F(CBuildingClassesTest, EachClassKeepsItsOwnFieldsThroughASave) {
    // Each case sets a field in make and looks for it in check. The dynamic_cast to a reference
    // throws if the object comes back as another class, so check covers the type as well as the
    // value.
    struct TCase {
        const char* what;
        std::function<CWVisualObject*()> make;
        std::function<void(CWVisualObject&)> check;
    } cases[] = {
        {"castle",
         [&] {
             auto* castle = static_cast<CWCastle*>(Finished(kKindCastle, 10, 10));
             castle->healing = 1;
             return castle;
         },
         [](CWVisualObject& o) { EXPECT_EQ(dynamic_cast<CWCastle&>(o).healing, 1u); }},
        {"dummy",
         [&] {
             auto* dummy = static_cast<CWDummy*>(Finished(kKindDummy, 10, 10));
             dummy->look = 2;
             return dummy;
         },
         [](CWVisualObject& o) { EXPECT_EQ(dynamic_cast<CWDummy&>(o).look, 2); }},
        {"harbour",
         [&] {
             auto* harbour = static_cast<CWHarbor*>(Finished(kKindHarbor, 10, 10));
             // Written straight into the field. The check only needs the same number back, so no
             // trader has to exist.
             harbour->trader = 77;
             return harbour;
         },
         [](CWVisualObject& o) { EXPECT_EQ(dynamic_cast<CWHarbor&>(o).trader, 77); }},
        {"bridge",
         [&] {
             tagBridgeCreateData record{};
             static_cast<tagObjCreateData&>(record) = MakeRecord(kKindBridge, 10, 10, 1);
             record.size = sizeof record;
             record.vertical = 1;
             // kCreateBuilt makes the bridge finished from the start, so no build progress is
             // added here.
             return CreateObject(kKindBridge, &record, kCreateScenarioObject | kCreateBuilt);
         },
         [](CWVisualObject& o) {
             auto& bridge = dynamic_cast<CWBridge&>(o);
             EXPECT_EQ(bridge.orientation, 1u);
             EXPECT_EQ(bridge.piece, nullptr);
         }},
        {"horizontal bridge", [&] { return Finished(kKindBridge, 10, 10); },
         [](CWVisualObject& o) {
             // Unlike the vertical bridge, which has no piece, a horizontal one must have its
             // piece and the piece's picture again after the load.
             auto& bridge = dynamic_cast<CWBridge&>(o);
             EXPECT_EQ(bridge.orientation, 0u);
             ASSERT_NE(bridge.piece, nullptr);
             EXPECT_STREQ(bridge.piece->GetDrawDef()->name, "bridge_horz1");
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        CWVisualObject* made = c.make();
        ASSERT_NE(made, nullptr);
        // Copied now because SaveAndLoad deletes the object behind made.
        const TObjectHandle handle = made->GetHandle();
        CWVisualObject* loaded = SaveAndLoad(made);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetHandle(), handle);
        c.check(*loaded);
        // The cases all build on tile (10, 10), so the loaded object has to go before the next one
        // is made.
        DeleteAllObjects();
    }
}

TEST_F(CBuildingClassesTest, ADummyRecordWithALookAboveThreeIsRefused) {
    auto* dummy = static_cast<CWDummy*>(Finished(kKindDummy, 10, 10));
    ASSERT_NE(dummy, nullptr);
    // Three is the highest look accepted, and it also serves as the mark by which the chunk is
    // found below.
    dummy->look = 3;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave(
        [&](CSaveWriter& w) {
            // The chunk's id is written to the stream so that the load below can read it back and
            // ask for this same object.
            WriteSaveU32(w, w.AddSaveChunk(static_cast<const CTimedObject*>(dummy), kSaveTypeGameObject));
            return true;
        },
        bytes));
    DeleteAllObjects();
    // The dummy's chunk ends with its look.
    std::size_t offset = 0;
    std::size_t size = 0;
    bool found = false;
    // Tries the chunks in turn until one ends in the byte 3. Testing found first keeps offset and
    // size at the match, and size > 0 stops an empty chunk from reading the byte before it.
    for (std::size_t n = 0; !found && FindTestSaveChunk(bytes, kSaveTypeGameObject, n, &offset, &size); ++n)
        found = size > 0 && bytes[offset + size - 1] == 3;
    ASSERT_TRUE(found);
    // Only this byte changes, one above the limit, so the refusal can come from nothing but the
    // look.
    bytes[offset + size - 1] = 4;
    CTestSaveLoad load(bytes);
    const std::uint32_t id = ReadSaveU32(load.Modules());
    EXPECT_EQ(LoadSavedObject(load.Modules(), id, kSaveTypeGameObject), nullptr);
    // The refused load may already have restored objects, which are removed here so that they do
    // not outlive the test.
    DestroyStrayObjects(load.GetRestoredObjects(kSaveTypeGameObject));
}

// ---- Fake objects ----

TEST_F(CBuildingClassesTest, AFakeStandsForABuildingInTheFogAndGoesWhenTheFogLifts) {
    CWBuilding* castle = Finished(kKindCastle, 10, 10);
    ASSERT_NE(castle, nullptr);
    castle->seen = 1;
    // Taking a building that has been seen out of the fog is what creates its fake, so seen has to
    // be set first.
    castle->SetFogged(false);
    ASSERT_NE(castle->fakeHandle, 0);
    auto* fake = dynamic_cast<CWFakeObject*>(GetObjectByHandle(castle->fakeHandle));
    ASSERT_NE(fake, nullptr);
    EXPECT_GE(fake->GetHandle(), 64536) << "a fake takes a local handle";
    EXPECT_EQ(fake->standsForHandle, castle->GetHandle());
    EXPECT_EQ(fake->width, castle->width);
    EXPECT_EQ(fake->length, castle->length);
    EXPECT_EQ(fake->Query(kQueryFake, 0), 1u);
    EXPECT_EQ(fake->Query(kQueryMinimapDot, 0), 2u);
    EXPECT_EQ(fake->GetCurrentDrawDef(), castle->GetCurrentDrawDef());
    // Going into the fog leaves the fake standing. Coming out again destroys it within the call,
    // so its handle is copied in between.
    fake->SetFogged(true);
    ASSERT_EQ(GetObjectByHandle(castle->fakeHandle), fake);
    const TObjectHandle fakeHandle = fake->GetHandle();
    fake->SetFogged(false);
    EXPECT_EQ(GetObjectByHandle(fakeHandle), nullptr);
    EXPECT_EQ(castle->fakeHandle, 0) << "the building forgets its fake";
    // A record that names nothing makes no fake.
    tagFakeCreateData record{};
    static_cast<tagObjCreateData&>(record) = MakeRecord(kKindFakeBuilding, 10, 10, 1);
    record.size = sizeof record;
    record.standsFor = 0;
    EXPECT_EQ(CreateObject(kKindFakeBuilding, &record, kCreateScenarioObject), nullptr);
    // This time the building is named, but the size covers only the common part of the record, and
    // creation is refused as well.
    record.size = sizeof(tagObjCreateData);
    record.standsFor = castle->GetHandle();
    EXPECT_EQ(CreateObject(kKindFakeBuilding, &record, kCreateScenarioObject), nullptr);
}

// A saved fake does not keep what it stands for, nor its building the fake:
// after a load they are tied again by tile and footprint, so that the
// building, seen again, leaves no second fake beside the first.
TEST_F(CBuildingClassesTest, AfterALoadAFakeIsTiedAgainToItsBuilding) {
    CWBuilding* castle = Finished(kKindCastle, 10, 10);
    CWBuilding* other = Finished(kKindAcademy, 20, 20);
    ASSERT_TRUE(castle && other);
    castle->seen = 1;
    castle->SetFogged(false);
    auto* fake = dynamic_cast<CWFakeObject*>(GetObjectByHandle(castle->fakeHandle));
    ASSERT_NE(fake, nullptr);
    // As a load leaves them.
    fake->standsForHandle = 0;
    // The link has two sides and a copy of the kingdom. All three are cleared by hand, which gives
    // the state after a load without saving anything.
    fake->standsForKingdom = 0;
    castle->fakeHandle = 0;
    other->seen = 1; // seen, but no fake stands on its tile

    RelinkFogFakes();
    EXPECT_EQ(castle->fakeHandle, fake->GetHandle());
    EXPECT_EQ(fake->standsForHandle, castle->GetHandle());
    EXPECT_EQ(fake->standsForKingdom, castle->kingdom);
    EXPECT_EQ(other->fakeHandle, 0);
    // A second fake would need a handle of its own, so an unchanged highest handle shows that none
    // was made.
    const TObjectHandle highest = GetHighestHandleInUse();
    castle->SetFogged(false);
    EXPECT_EQ(GetHighestHandleInUse(), highest) << "no second fake";
    // The fake, out of the fog, goes and its building forgets it.
    fake->SetFogged(true);
    fake->SetFogged(false);
    EXPECT_EQ(castle->fakeHandle, 0);
}

// Sharing vision lifts the fog from a kingdom's objects one after the
// other; a fake among them destroys itself on the way, and the walk goes on
// with the others without touching it again.
TEST_F(CBuildingClassesTest, SharedVisionLiftsTheFogPastAFakeThatDestroysItself) {
    // Kingdom 2 is the one watching, and kingdom 1, which owns the objects below, will share its
    // vision with it.
    session.settings.localKingdom = 2;
    session.settings.fogOfWar = 1;
    CWBuilding* castle = Finished(kKindCastle, 10, 10, 1);
    ASSERT_NE(castle, nullptr);
    CWVisualObject* fake = CreateFakeFor(*castle, kKindFakeBuilding);
    ASSERT_NE(fake, nullptr);
    const TObjectHandle handle = fake->GetHandle();
    // Sets the flag directly, so the object counts as fogged when the walk comes to it.
    fake->SetFlags(kObjFogged);
    CWBuilding* other = Finished(kKindAcademy, 20, 20, 1);
    ASSERT_NE(other, nullptr);
    other->SetFlags(kObjFogged);
    ApplySharedVision(1, 2, true);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    // The academy can only lose its fog if the walk carried on after the fake was gone.
    EXPECT_EQ(other->GetFlags() & kObjFogged, 0u);
}

// A deposit's fake keeps the deposit's resource and amount, and shows on the
// minimap while something was left; an item's fake shows as an item.
TEST_F(CBuildingClassesTest, DepositAndItemFakesKeepWhatTheirMinimapDotNeeds) {
    // SetUp registers only the fake building, so the two other kinds of fake are added here.
    buildings.classes[kKindFakeResource] = [] { return ConstructBuildingClass(kKindFakeResource); };
    buildings.classes[kKindFakeItemPicture] = [] { return ConstructBuildingClass(kKindFakeItemPicture); };
    CWBuilding* stands = Finished(kKindStorage, 10, 10);
    ASSERT_NE(stands, nullptr);
    auto* fake = dynamic_cast<CWFakeresource*>(CreateFakeFor(*stands, kKindFakeResource));
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->Query(kQueryMinimapDot, 0), 0u) << "nothing known to be left";
    EXPECT_EQ(fake->Query(kQueryFake, 0), 1u);
    // Stands in for a deposit seen with 500 left. The dot changes from 0, nothing to show, to 3,
    // where a building's fake answers 2 and an item's fake 1.
    fake->resource = 3;
    fake->remaining = 500;
    EXPECT_EQ(fake->Query(kQueryMinimapDot, 0), 3u);
    auto* loaded = dynamic_cast<CWFakeresource*>(SaveAndLoad(fake));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->resource, 3);
    EXPECT_EQ(loaded->remaining, 500u);
    EXPECT_EQ(loaded->constructionPhase, 0xFFFF);

    // SaveAndLoad removed the first store together with everything else, so the item's fake needs
    // a new one to stand for.
    stands = Finished(kKindStorage, 10, 10);
    ASSERT_NE(stands, nullptr);
    CWVisualObject* item = CreateFakeFor(*stands, kKindFakeItemPicture);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Query(kQueryMinimapDot, 0), 1u);
}

// A finished house shows one of its picture's phases, the same on its
// overlay; its panel shows the population for its own player only.
TEST_F(CBuildingClassesTest, AHouseTakesARandomPhaseAndShowsThePopulationToItsPlayer) {
    // One column and four rows: the phase is the row of the picture, 0 to 3.
    tagDrawDef* phases = AddTestPicture("t_house_phases", 1, 4);
    ASSERT_NE(phases, nullptr);
    phases->objWidth = 2;
    phases->objHeight = 2;
    for (std::uint8_t block : {std::uint8_t{1}, std::uint8_t{2}}) {
        tagRaceDef& part = FindObjectDef(kKindHouse, block)->race[0];
        part.pictures[PIC_CURRENT] = phases;
        part.pictures[PIC_BASE] = phases;
        part.popCount = 7;
    }
    session.settings.localKingdom = 1;
    GetKingdom(1)->popLimit = 150;
    // The phase is the draw the house makes when finished.
    std::set<int> seen;
    // The houses start at x = 4, 7, 10 and so on up to 25. Each is two cells wide, so a free
    // column is left between them.
    for (std::uint32_t i = 0; i < 8; ++i) {
        CWBuilding* house = Make(kKindHouse, static_cast<std::int16_t>(4 + 3 * i), 4);
        ASSERT_NE(house, nullptr);
        // The generator is put into the same state twice, first to learn the number and then to
        // let the house draw it. This holds only while the phase is the first number drawn during
        // completion; an earlier draw there would shift the result.
        SetGameRandomState(1 + i * 7919);
        const int expected = GetGameRandom(0, 3, 22);
        SetGameRandomState(1 + i * 7919);
        house->AddBuildProgress(house->buildNeeded);
        ASSERT_NE(house->drawState, nullptr);
        EXPECT_EQ(house->drawState->GetFrameRow(), expected);
        seen.insert(expected);
    }
    // At least two different phases must turn up, or a house that always took the same one would
    // pass.
    EXPECT_GT(seen.size(), 1u);
    CWBuilding* own = Finished(kKindHouse, 30, 30);
    ASSERT_NE(own, nullptr);
    CWBuilding* foreign = Finished(kKindHouse, 40, 40, 2);
    ASSERT_NE(foreign, nullptr);
    const TKingdom* record = GetKingdom(1);
    std::uint8_t info[kObjectInfoSize];
    // Query takes a plain integer argument, so the buffer's address is passed as a number and the
    // house writes its panel data there.
    own->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(info));
    const std::string title = CObjectInfoReader(info).GetName(0);
    // Gives text of the form "name (population/limit)". A missing name becomes an empty string,
    // because std::string must not be built from a null pointer.
    const std::string expected = std::string(own->GetDisplayName() ? own->GetDisplayName() : "") + " (" +
                                 std::to_string(record->population) + "/" +
                                 std::to_string(GetPopulationLimit(1)) + ")";
    EXPECT_EQ(title, expected);
    EXPECT_STREQ(CObjectInfoReader(info).GetValueText(1), "7");
    // Kingdom 1 is the local player, so the house of kingdom 2 shows its bare name, without the
    // population figures. The same buffer is filled again.
    foreign->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(info));
    EXPECT_STREQ(CObjectInfoReader(info).GetName(0),
                 foreign->GetDisplayName() ? foreign->GetDisplayName() : "");
}

// The blacksmith's first overlay steps every 300 ms and rests 5 seconds
// each time it wraps to its first frame; its second steps every 250 ms.
TEST_F(CBuildingClassesTest, WorkshopOverlaysStepInBurstsOnTheirOwnMessages) {
    // Made directly, not through the object table, so the test owns both workshops and deletes
    // them at the end.
    auto* smith = dynamic_cast<CWWorkshop*>(ConstructBuildingClass(kKindBlacksmith));
    ASSERT_NE(smith, nullptr);
    auto* church = dynamic_cast<CWWorkshop*>(ConstructBuildingClass(kKindChurch));
    ASSERT_NE(church, nullptr);
    tagDrawDef* three = AddTestPicture("t_smith_anvil", 3, 1);
    tagDrawDef* two = AddTestPicture("t_smith_fire", 2, 1);
    smith->SetAnimation(0, three);
    smith->SetAnimation(1, two);
    church->SetAnimation(1, two);
    EXPECT_EQ(church->GetAnimation(1), nullptr) << "the church has one overlay";
    TCmdThread first{};
    first.MessageID = kMsgWorkshopFirst;
    TCmdThread second{};
    second.MessageID = kMsgWorkshopSecond;
    // The calls in a braced list run from left to right, so the delays come in order. Three frames
    // step 0 -> 1 -> 2 -> 0, and the third step, the wrap, brings the long rest.
    const std::uint32_t delays[] = {smith->OnMessage(&first), smith->OnMessage(&first),
                                    smith->OnMessage(&first)};
    EXPECT_EQ(delays[0], 300u);
    EXPECT_EQ(delays[1], 300u);
    EXPECT_EQ(delays[2], 5000u) << "wrapped to frame 0";
    EXPECT_EQ(smith->GetAnimation(0)->GetFrameColumn(), 0);
    // The second overlay keeps its own frame: it goes from 0 to 1 here, while the three steps of
    // the first have left it untouched.
    EXPECT_EQ(smith->OnMessage(&second), 250u);
    EXPECT_EQ(smith->GetAnimation(1)->GetFrameColumn(), 1);
    EXPECT_EQ(church->OnMessage(&second), 0u) << "not the church's message";
    delete smith;
    delete church;
}
