/*
 * Checks wooden and stone gates: their geometry, passage marks, opening and closing, breaking,
 * placement and saving. A finished gate marks map cells so that units can or cannot walk through,
 * and a repeated check opens or closes it according to the units near it. Orders switch this
 * automatic behaviour or hold the gate as set for a while, and heavy damage overrides both. The
 * tests drive gates through SetOpen and UsePower, let time run with Wait, and read the state and
 * cell words.
 */
#include "game/buildings/Walls.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/buildings/MapFeatures.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/world/GameMap.h"
#include "tests/game/buildings/WallWorld.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Adds a check over a rectangle of cells and a shorter way to let the gate's timed checks run.
class CGateTest : public CWallWorldTest {
protected:
    // Every cell of the rectangle carries (or lacks) the bits.
    static bool AllCells(const TShortRect& r, std::uint32_t bits, bool set) {
        for (std::int16_t y = r.top; y <= r.bottom; ++y)
            for (std::int16_t x = r.left; x <= r.right; ++x)
                if (((CellWord(x, y) & bits) == bits) != set)
                    return false;
        return true;
    }
    // Runs the gate's checks for the time.
    void Wait(std::uint32_t ms) { RunFor(ms); }
};

bool SameRect(const TShortRect& a, const TShortRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// ---- The rules ----

TEST(GateRules, PassagesAndStripsFollowTheOrientationAndTheMaterial) {
    struct TCase {
        std::uint8_t orientation;
        bool stone;
        TShortRect passage, opening, blocking;
    };
    // Orientations 0 and 1 have the passage across columns 12 to 14; for 2 and 3 it lies along
    // rows 21 to 23 instead.
    const TCase cases[] = {
        {0, false, {12, 20, 14, 22}, {12, 20, 14, 20}, {12, 21, 14, 22}},
        {1, false, {12, 19, 14, 20}, {12, 20, 14, 20}, {12, 19, 14, 19}},
        {1, true, {12, 18, 14, 20}, {12, 20, 14, 20}, {12, 18, 14, 19}},
        {2, true, {8, 21, 10, 23}, {10, 21, 10, 23}, {8, 21, 9, 23}},
        {3, false, {10, 21, 12, 23}, {10, 21, 10, 23}, {11, 21, 12, 23}},
    };
    for (const TCase& c : cases) {
        const TGateRects r = GetGateRects(10, 20, c.orientation, c.stone);
        EXPECT_TRUE(SameRect(r.passage, c.passage)) << int(c.orientation) << c.stone;
        EXPECT_TRUE(SameRect(r.opening, c.opening)) << int(c.orientation) << c.stone;
        EXPECT_TRUE(SameRect(r.blocking, c.blocking)) << int(c.orientation) << c.stone;
    }
    // Two frames belong to each orientation, wood first and stone next to it, so orientation 0
    // uses 2 and 3. The order of the bases is not the order of the orientations.
    const std::uint16_t bases[4] = {2, 0, 6, 4};
    for (std::uint8_t o = 0; o < 4; ++o) {
        EXPECT_EQ(GetGateBaseFrame(o, false), bases[o]);
        EXPECT_EQ(GetGateBaseFrame(o, true), bases[o] + 1);
    }
    char name[32];
    FormatGateName(name, sizeof name, true, 3, "_anim");
    EXPECT_STREQ(name, "gs3_anim");
    // 5 comes out as 3, not as 1, so an orientation that is too large is capped rather than
    // wrapped.
    FormatGateName(name, sizeof name, false, 5, "_demol");
    EXPECT_STREQ(name, "gw3_demol");
}

// ---- Building and the passage ----

TEST_F(CGateTest, AGateReplacesWallPiecesUnderItMarksItsPassageWhileBuiltThenStandsClosed) {
    // The gate is 7 wide and covers columns 10 to 16: the piece at 12 must go, while the one at 9
    // just touches it and stays.
    CWWall* under = Piece(kKindWallWood, 12, 20);
    CWWall* outside = Piece(kKindWallWood, 9, 20);
    ASSERT_TRUE(under && outside);
    const TObjectHandle underHandle = under->GetHandle();
    // The last argument leaves the gate unfinished, so the marks used during construction can be
    // seen first.
    CWGateWood* gate = Gate(kKindGateWood, 10, 20, 0, 1, false);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->width, 7);
    EXPECT_EQ(gate->length, 3);
    EXPECT_EQ(GetObjectByHandle(underHandle), nullptr);
    EXPECT_EQ(GetObjectByHandle(outside->GetHandle()), outside);
    EXPECT_EQ(gate->drawDef, FindDrawDef("gw0_build"));
    const TGateRects rects = gate->GetRects();
    EXPECT_TRUE(AllCells(rects.passage, kCellPassageOpen, true));
    EXPECT_FALSE(gate->PassageFree());

    // The whole amount needed is added at once, so the gate is finished by this call.
    gate->AddBuildProgress(gate->buildNeeded);
    EXPECT_EQ(gate->drawDef, FindDrawDef("gw0_anim"));
    EXPECT_EQ(gate->drawState->GetFrameColumn(), kGateFrameStanding);
    EXPECT_EQ(gate->isOpen, 0u);
    EXPECT_EQ(gate->openFrame, kGateWingsClosed);
    // A shut gate marks just the blocking strip as closed; the open mark used during construction
    // is gone from the whole passage.
    EXPECT_TRUE(AllCells(rects.blocking, kCellPassageClosed, true));
    EXPECT_TRUE(AllCells(rects.passage, kCellPassageOpen, false));
    // In this test PassageFree is true for the shut gate but false under construction and when
    // open, although no unit is there. Ask PassageEmpty to learn about units.
    EXPECT_TRUE(gate->PassageFree());
    EXPECT_TRUE(gate->PassageEmpty());
    // The wall piece west of it joins it: a gate is a segment of its material.
    EXPECT_EQ(outside->shape, 2);

    // Open, the whole passage is free to walk: neither mark is left on it.
    gate->SetOpen(1, true);
    EXPECT_TRUE(AllCells(rects.passage, kCellPassageOpen, false));
    EXPECT_TRUE(AllCells(rects.passage, kCellPassageClosed, false));
    EXPECT_FALSE(gate->PassageFree());
}

// Shows that the cell marks really steer path finding. An open gate lets the walker pass, a shut
// one opens for it if automatic opening is on, and otherwise the walker stays on its side.
TEST_F(CGateTest, UnitsWalkThroughAnOpenGateWaitAtAShutOneAndItOpensForThem) {
    // A wall across the map with the gate in it: the passage is the only way.
    for (std::int16_t x = 0; x < kTestMapSize; ++x) {
        // Columns 10 to 16 are left for the gate, so the wall has no other gap.
        if (x < 10 || x > 16) {
            ASSERT_NE(Piece(kKindWallWood, x, 21), nullptr) << x;
        }
    }
    CWGateWood* gate = Gate(kKindGateWood, 10, 20, 0);
    ASSERT_NE(gate, nullptr);
    struct TCase {
        bool open;
        bool autoOpen;
        bool through;
    };
    const TCase cases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
    for (const TCase& c : cases) {
        // The automatic mode is set before the gate is opened or shut, so that the state under
        // test is the last thing changed.
        gate->UsePower(&Order(c.autoOpen ? "gate_subai_on" : "gate_subai_off", {}));
        gate->SetOpen(c.open ? 1 : 0, true);
        CWUnit* walker = Soldier(13, 15);
        ASSERT_NE(walker, nullptr);
        walker->SetProgram(MakeMoveProgram(13, 27, 0, 0, 0), kProgramPriorityDefault);
        Wait(12000);
        // The gate's passage ends at row 22, so a tile beyond it means that the walker got
        // through.
        EXPECT_EQ(walker->tileY > 22, c.through) << c.open << c.autoOpen << " at " << walker->tileY;
        DestroyObject(walker, 0);
        // Gives the gate time for a check without the walker before the next case starts.
        Wait(600);
    }
}

TEST_F(CGateTest, ClosingWithForcePushesUnitsOutOfThePassage) {
    CWGateWood* gate = Gate(kKindGateWood, 10, 20, 0);
    ASSERT_NE(gate, nullptr);
    gate->SetOpen(1, true);
    // The unit stands in the passage, which covers rows 20 to 22 and columns 12 to 14.
    CWUnit* unit = Soldier(13, 21);
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(gate->PassageEmpty());
    gate->SetOpen(0, true);
    ASSERT_NE(unit->program, nullptr);
    // The unit is not moved at once: it is given a move program, which walks it out.
    EXPECT_EQ(unit->program->Kind(), kProgMove);
}

// ---- Automatic opening ----

TEST_F(CGateTest, UnitsWithoutTheAllyBitOpenTheGateAndItClosesWhenTheyAreGone) {
    CWGateWood* gate = Gate(kKindGateWood, 10, 20, 0);
    ASSERT_NE(gate, nullptr);
    ASSERT_EQ(gate->isOpen, 0u);
    // Kingdom 2 is at war with 1: no ally bit.
    CWUnit* stranger = Soldier(13, 25, 2);
    ASSERT_NE(stranger, nullptr);
    Wait(600);
    EXPECT_EQ(gate->isOpen, 1u);
    EXPECT_EQ(gate->clearToClose, 0u);
    // The wings swing from closed to open.
    Wait(1000);
    EXPECT_EQ(gate->openFrame, kGateWingsOpen);
    DestroyObject(stranger, 0);
    Wait(600);
    EXPECT_EQ(gate->isOpen, 0u);
    EXPECT_EQ(gate->clearToClose, 1u);
    Wait(1000);
    EXPECT_EQ(gate->openFrame, kGateWingsClosed);
}

TEST_F(CGateTest, AnAlliedUnitKeepsAnOpenGateOpenOnlyWhileInThePassageAndNeverOpensIt) {
    // Kingdom 2 counts as an ally of the gate's kingdom here; without this line the unit would
    // open the gate as in the test before.
    SetDiplomacy(2, 1, kDiploAlly);
    CWGateWood* gate = Gate(kKindGateWood, 10, 20, 0);
    ASSERT_NE(gate, nullptr);
    CWUnit* friendUnit = Soldier(13, 25, 2);
    ASSERT_NE(friendUnit, nullptr);
    Wait(1200);
    EXPECT_EQ(gate->isOpen, 0u);

    gate->SetOpen(1, true);
    // The unit frees its old cells before it moves and takes the new ones afterwards; moving first
    // would leave the old cells occupied.
    friendUnit->Vacate();
    friendUnit->SetTilePosition(13, 21, 0);
    friendUnit->Occupy();
    Wait(1200);
    EXPECT_EQ(gate->isOpen, 1u);
    friendUnit->Vacate();
    // The same spot from which an enemy opens a gate: an ally there neither opens it nor keeps it
    // open.
    friendUnit->SetTilePosition(13, 25, 0);
    friendUnit->Occupy();
    Wait(1200);
    EXPECT_EQ(gate->isOpen, 0u);
}

// An order starts a hold during which the automatic check does not act. With an enemy near, the
// gate is still shut after 9400 ms and open after 10600 ms, so the hold ends in between.
TEST_F(CGateTest, AGateClosedByHandStaysClosedForTenSecondsThenOpensByItself) {
    CWGateWood* gate = Gate(kKindGateWood, 10, 20, 0);
    ASSERT_NE(gate, nullptr);
    gate->UsePower(&Order("GateOpen", {}));
    EXPECT_EQ(gate->isOpen, 1u);
    EXPECT_EQ(gate->holdTimer, kGateHoldChecks);
    Wait(1000);
    gate->UsePower(&Order("GateClose", {}));
    EXPECT_EQ(gate->isOpen, 0u);
    // The second order sets the timer back to its full value, so the ten seconds count from the
    // closing and not from the opening.
    EXPECT_EQ(gate->holdTimer, kGateHoldChecks);
    CWUnit* stranger = Soldier(13, 25, 2);
    ASSERT_NE(stranger, nullptr);
    Wait(9400);
    EXPECT_EQ(gate->isOpen, 0u);
    Wait(1200);
    EXPECT_EQ(gate->isOpen, 1u);
}

TEST_F(CGateTest, AutomaticOpeningSwitchesByOrderAndAnOffGateDecidesNothing) {
    CWGateWood* gate = Gate(kKindGateWood, 10, 20, 0);
    ASSERT_NE(gate, nullptr);
    // The two digits at the end are automatic opening and open state, so 10 is on and shut, 00 off
    // and shut, 11 on and open.
    EXPECT_STREQ(gate->GetOrdersIconName(), "gate_wood_10");
    gate->UsePower(&Order("gate_subai_off", {}));
    EXPECT_EQ(gate->autoOpen, 0u);
    EXPECT_EQ(gate->clearToClose, 0u);
    EXPECT_STREQ(gate->GetOrdersIconName(), "gate_wood_00");
    ASSERT_NE(Soldier(13, 25, 2), nullptr);
    // With automatic opening on, this is more than twice the time in which an enemy gets the gate
    // opened.
    Wait(1500);
    EXPECT_EQ(gate->isOpen, 0u);
    gate->UsePower(&Order("gate_subai_on", {}));
    EXPECT_EQ(gate->autoOpen, 1u);
    Wait(1100);
    EXPECT_EQ(gate->isOpen, 1u);
    EXPECT_STREQ(gate->GetOrdersIconName(), "gate_wood_11");
}

// ---- Breaking ----

TEST_F(CGateTest, BelowAThirdOfItsHealthTheGateBreaksShutAndMendedItOpens) {
    CWGateWood* gate = Gate(kKindGateWood, 10, 20, 0);
    ASSERT_NE(gate, nullptr);
    gate->SetOpen(1, true);
    // Leaves a third of the health less 3 points, just under the limit. With a maximum of 300 that
    // would be 97 left, and 97 * 100 / 300 = 32.
    gate->TakeDamage(0, kHealth - kHealth / 3 + 3, 0);
    ASSERT_LT(gate->health * 100u / gate->maxHealth, 33u);
    EXPECT_EQ(gate->isBroken, 1u);
    EXPECT_EQ(gate->isOpen, 0u);
    EXPECT_EQ(gate->drawState->GetFrameColumn(), kGateFrameBroken);
    // A broken gate opens for nobody.
    ASSERT_NE(Soldier(13, 25, 2), nullptr);
    // Neither the automatic check nor an order may open a broken gate; both ways are tried.
    Wait(1100);
    EXPECT_EQ(gate->isOpen, 0u);
    gate->UsePower(&Order("GateOpen", {}));
    EXPECT_EQ(gate->isOpen, 0u);

    gate->Heal(kHealth);
    EXPECT_EQ(gate->isBroken, 0u);
    // Mending opens the gate without an order, and the wings stand open at once instead of
    // swinging.
    EXPECT_EQ(gate->isOpen, 1u);
    EXPECT_EQ(gate->openFrame, kGateWingsOpen);
    EXPECT_EQ(gate->drawState->GetFrameColumn(), kGateFrameStanding);
}

TEST_F(CGateTest, AGateWithoutAMaximumHealthNeverBreaks) {
    CWGateWood* gate = Gate(kKindGateWood, 10, 20, 0);
    ASSERT_NE(gate, nullptr);
    // The percentage of health left has the maximum as its divisor, so a zero maximum must be
    // handled before dividing; the gate then counts as whole.
    gate->maxHealth = 0;
    gate->health = 0;
    gate->UpdateFire();
    EXPECT_EQ(gate->isBroken, 0u);
}

// ---- Placement ----

TEST_F(CGateTest, AltAndCtrlTurnThePlacementGhost) {
    tagObjCreateData base = MakeRecord(kKindGateWood, 0, 0, 1);
    // With this flag the object is created without being put on the map, which the check of
    // kObjNotOnMap confirms.
    base.flags |= 0x4;
    auto* ghost = dynamic_cast<CWGateWood*>(CreateObject(kKindGateWood, &base, kCreateLocal));
    ASSERT_NE(ghost, nullptr);
    ASSERT_NE(ghost->GetFlags() & kObjNotOnMap, 0u);
    EXPECT_EQ(ghost->isOpen, 1u);
    struct TStep {
        std::uint32_t event;
        std::uintptr_t key;
        std::uint8_t orientation;
    };
    // Alt held adds 1 and Ctrl held adds 2. The steps build on each other: Alt gives 1, Ctrl as
    // well gives 3, releasing Alt leaves 2 and releasing Ctrl 0.
    const TStep steps[] = {
        {kEventKeyDown, kKeyAlt, 1},   {kEventKeyDown, kKeyControl, 3}, {kEventKeyUp, kKeyAlt, 2},
        {kEventKeyUp, kKeyControl, 0}, {kEventKeyDown, kKeyControl, 2}, {kEventKeyDown, kKeyAlt, 3},
    };
    for (const TStep& step : steps) {
        ghost->OnEvent(step.event, step.key, 0);
        EXPECT_EQ(ghost->orientation, step.orientation);
        // Above 1 the gate runs vertically and its width drops from 7 cells to 3, so the footprint
        // must change along with the picture.
        EXPECT_EQ(ghost->isVertical, step.orientation > 1 ? 1u : 0u);
        EXPECT_EQ(ghost->baseFrame, GetGateBaseFrame(step.orientation, false));
        EXPECT_EQ(ghost->width, step.orientation > 1 ? 3 : 7);
    }
    DestroyObject(ghost, 0);
}

// ---- Records ----

TEST_F(CGateTest, ARecordWithAnOrientationBeyondThreeMakesNoGate) {
    tagGateCreateData record{};
    // Fills the common part of the larger gate record; the size must then be set to the full
    // record, or the gate's own fields would not be counted.
    static_cast<tagObjCreateData&>(record) = MakeRecord(kKindGateWood, 10, 20, 1);
    record.size = sizeof record;
    // The first value outside 0 to 3. Creation must fail without leaving passage marks on the
    // cells around.
    record.direction = 4;
    EXPECT_EQ(CreateObject(kKindGateWood, &record, kCreateScenarioObject), nullptr);
    // Nothing of it stays on the map.
    for (std::int16_t y = 18; y < 26; ++y)
        for (std::int16_t x = 8; x < 20; ++x)
            EXPECT_EQ(CellWord(x, y) & (kCellPassageOpen | kCellPassageClosed), 0u) << x << "," << y;
}

TEST_F(CGateTest, AGateSavesItsFieldsAndItsRecordHoldsTheOrientation) {
    CWGateWood* gate = Gate(kKindGateStone, 20, 20, 3);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->isStone, 1u);
    gate->SetOpen(1, true);
    // This and the next field differ from a fresh gate's values, so a load that just set defaults
    // would be caught.
    gate->holdTimer = 7;
    gate->autoOpen = 0;
    tagObjCreateData* made = gate->MakeCreateData();
    ASSERT_NE(made, nullptr);
    auto* record = static_cast<tagGateCreateData*>(made);
    EXPECT_EQ(record->size, 58);
    EXPECT_EQ(record->classId, kKindGateStone);
    EXPECT_EQ(record->direction, 3);
    // The gate is open, yet its create record says 0: a record describes a new gate, while the
    // saved object keeps the open state.
    EXPECT_EQ(record->open, 0);
    // The caller owns the record and deletes it as the gate record type.
    delete record;

    auto* loaded = dynamic_cast<CWGateWood*>(SaveAndLoad(gate));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->orientation, 3);
    EXPECT_EQ(loaded->isVertical, 1u);
    EXPECT_EQ(loaded->isOpen, 1u);
    EXPECT_EQ(loaded->holdTimer, 7);
    EXPECT_EQ(loaded->autoOpen, 0u);
    // The odd frame for stone shows that the material came back together with the orientation.
    EXPECT_EQ(loaded->baseFrame, GetGateBaseFrame(3, true));
    EXPECT_EQ(loaded->isStone, 1u);
}

TEST_F(CGateTest, AFogPictureOfAGateKeepsItsWingsAndSavesThem) {
    CWGateWood* gate = Gate(kKindGateWood, 20, 20, 2);
    ASSERT_NE(gate, nullptr);
    gate->SetOpen(1, true);
    // Wings halfway through their swing, to show that the picture keeps the moment it was made and
    // not a fully open or shut gate.
    gate->openFrame = 3;
    auto* fake = dynamic_cast<CWFakegate*>(gate->MakeFogGhost());
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->GetKind(), kKindFakeGate);
    EXPECT_EQ(fake->openFrame, 3);
    EXPECT_EQ(fake->orientation, 2);
    EXPECT_EQ(fake->isOpen, 1u);
    EXPECT_EQ(fake->baseFrame, gate->baseFrame);
    // The standing frame is copied as a number, apart from the position of the wings.
    EXPECT_EQ(fake->frame, static_cast<std::uint32_t>(kGateFrameStanding));
    auto* loaded = dynamic_cast<CWFakegate*>(SaveAndLoad(fake));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->openFrame, 3);
    EXPECT_EQ(loaded->orientation, 2);
    EXPECT_EQ(loaded->isOpen, 1u);
    EXPECT_EQ(loaded->baseFrame, GetGateBaseFrame(2, false));
}

TEST_F(CGateTest, ADestroyedGateLeavesItsDemolitionPicture) {
    CWGateWood* gate = Gate(kKindGateWood, 20, 20, 1);
    ASSERT_NE(gate, nullptr);
    gate->DestroySelf(0);
    // The debris is a separate object that outlives the gate; its picture name carries material
    // and orientation, here w for wood and 1.
    CWDebris* debris = FindDebris();
    ASSERT_NE(debris, nullptr);
    EXPECT_EQ(debris->drawState->GetDrawDef(), FindDrawDef("gw1_demol"));
}
