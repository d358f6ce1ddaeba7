// The worker: carrying and its pictures, the work steps on a small map
// (chopping strokes, milking remainder, building, repairing with a race part
// that has no build time, mining, the bribe price), turning into a jihad
// warrior inside its own step, the default action codes, holders and the
// selection, the idle program, its save record and chunk 'peon'.
#include "game/units/Peon.h"

#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectFilters.h"
#include "tests/game/units/UnitWorld.h"
#include "tests/support/TestSave.h"
#include "tests/support/WorldChunks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Runs the worker through its commands on a small map and checks loads, treasury, buildings and
// trees after measured stretches of time. The fixture gives the work pictures known lengths, so
// strokes can be counted in milliseconds, and puts counting fakes behind the milking and building
// services. A test creates objects with Peon, Building or Cow, hands the peon a program, often of
// one command, and advances the clock with RunFor. Where a peon is replaced or a save is loaded,
// it is found again by its handle. The save test that resumes an action also puts the clock back,
// so that the loaded peon can repeat the same run.
constexpr std::uint8_t kGold = 0;
constexpr std::uint8_t kFood = 2;
constexpr std::uint8_t kWood = 3;
constexpr std::uint16_t kCowKind = 110;
constexpr std::uint16_t kCastleKind = 44;
constexpr std::uint16_t kStorageKind = 51;
constexpr std::uint16_t kLumberKind = 46;
constexpr std::uint32_t kWoodLoad = 10;
constexpr std::uint32_t kFoodLoad = 8;
constexpr std::uint16_t kKindItemFlagForTest = 135;

// The cow's side of milking: counts what it is told.
class CTestMilking : public CMilkingServices {
public:
    bool AcceptMilker(CWVisualObject&, CWVisualObject&) override { return accept; }
    void EndMilking(CWVisualObject&) override { ++ended; }
    bool accept = true;
    int ended = 0;
};

// Deposits and fields for the work steps: an object flagged 0x800 is a
// deposit with `depositLeft` gold that gives `minedLoad` per load; fields
// grow `fieldGrowth` times and remember their farmer.
class CWorkBuildings : public CFakeBuildings {
public:
    // The resource is set to gold even for an object without the 0x800 flag, whose remaining
    // amount is 0, so a caller must judge by the amount.
    std::uint32_t GetDepositRemaining(const CWVisualObject& deposit, std::uint8_t& resource) override {
        resource = kGold;
        return (deposit.GetFlags() & 0x800) ? depositLeft : 0;
    }
    // A load is minedLoad whatever is left: depositLeft is not reduced here, so a deposit lasts
    // until a test sets it to 0.
    std::uint32_t MineDeposit(CWVisualObject&, CWVisualObject&) override {
        ++mined;
        return minedLoad;
    }
    bool TendField(CWVisualObject&) override {
        ++tended;
        // The comparison uses the value before the decrement: with 2 left the answers are true,
        // true, false. The counter goes on falling below zero, so the field stops growing until a
        // test sets a new count.
        return fieldGrowth-- > 0;
    }
    // A null farmer releases the claim by storing handle 0. Objects without the test traits are
    // passed over silently.
    void SetFieldFarmer(CWVisualObject& field, CWVisualObject* farmer) override {
        if (auto* traits = dynamic_cast<CTestObjectTraits*>(&field))
            traits->fieldClaim.worker = farmer ? farmer->GetHandle() : 0;
    }
    CWVisualObject* GetCaptureFlag() override { return flag; }
    CWVisualObject* GetCaptureFlagMarker() override { return marker; }
    CWVisualObject* flag = nullptr;
    CWVisualObject* marker = nullptr;
    std::uint32_t depositLeft = 500;
    std::uint32_t minedLoad = 20;
    int mined = 0;
    int tended = 0;
    int fieldGrowth = 0;
};

class PeonTest : public CUnitWorldTest {
protected:
    // The base class sets up first, since the steps here work on its units table and on kingdom 1.
    // Registering the factory under kKindPeon is what lets the Peon helper cast the created object
    // to CWPeon.
    void SetUp() override {
        CUnitWorldTest::SetUp();
        units.classes[kKindPeon] = [] { return new (std::nothrow) CWPeon(); };
        SetMilkingServices(&milking);
        // The first number sets the length at 250 ms a unit: 4 gives 1000 ms, 2 gives 500, 1 gives
        // 250. The stroke times in the tests below are counted from these.
        m_build = AddTestPicture("t_peon_build", 4, 8, 4); // 1000 ms
        m_chop = AddTestPicture("t_peon_chop", 2, 8, 4);   // 500 ms
        m_work = AddTestPicture("t_peon_work", 1, 8, 4);   // 250 ms
        // The order is the index the tests use: 0 gold, 3 tree, 4 milk, 5 meat. A picture of that
        // name which already exists is taken as it is, so the expected pointer is the one a lookup
        // by name finds.
        for (const char* name :
             {"e_peon_gold", "e_peon_stone", "e_peon_food", "e_peon_tree", "e_peon_milk", "e_peon_meat"})
            m_carry.push_back(FindDrawDef(name) ? FindDrawDef(name) : AddTestPicture(name, 2, 8, 4));
        TKingdom* record = GetKingdom(1);
        ASSERT_NE(record, nullptr);
        record->peonResAmount[kWood] = kWoodLoad;
        record->peonResAmount[kFood] = kFoodLoad;
        // As a map sets it: a kingdom shares everything with itself.
        SetDiplomacy(1, 1, kDiploSharedVision | kDiploSharedResources | kDiploSharedUnits | kDiploAlly);
    }
    void TearDown() override {
        // The service points at a member of this fixture, so it is unhooked before the fixture
        // goes away; the base is torn down last, the reverse of SetUp.
        SetMilkingServices(nullptr);
        ResetPeons();
        CUnitWorldTest::TearDown();
    }

    CWPeon* Peon(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1) {
        tagObjCreateData record = MakeRecord(kKindPeon, x, y, kingdom);
        auto* peon = dynamic_cast<CWPeon*>(CreateObject(kKindPeon, &record, kCreateScenarioObject));
        EXPECT_NE(peon, nullptr);
        if (!peon)
            return nullptr;
        // The peon gets a private copy of its race part, so new pictures do not leak into the
        // shared definition. The peon then points into m_races, which means the entry has to stay
        // where it is for as long as the peon uses it.
        m_races.push_back(*peon->raceDef);
        tagRaceDef& part = m_races.back();
        // Slots from PIC_IDLE up to, but not including, PIC_C are emptied first, so an action
        // without a picture below shows none instead of one whose length the tests do not know.
        for (int slot = PIC_IDLE; slot < PIC_C; ++slot)
            part.pictures[slot] = nullptr;
        part.pictures[PIC_IDLE] = m_idle;
        part.pictures[PIC_ATTACK] = m_attack;
        part.pictures[PIC_BUILD] = m_build;
        part.pictures[PIC_CHOP] = m_chop;
        part.pictures[PIC_DIG] = m_work;
        part.pictures[PIC_MINE] = m_work;
        part.pictures[PIC_MILK] = m_work;
        part.fogRange = 4;
        peon->raceDef = &part;
        return peon;
    }
    // A program of one command `id` aimed at `target` that repeats itself
    // on results 3 and 4 and is its own input command.
    static TProgram* OneCommand(std::uint16_t kind, std::uint16_t id, const CWVisualObject* target) {
        TProgram* program = NewProgram(kind, 1);
        TProgramCmd* cmd = SetProgramCmd(program, 1, id, 0, 0, 1, 1);
        cmd->SetB(target ? target->GetHandle() : 0);
        program->SetCurrent(0);
        return program;
    }
    static void PlantTree(std::int16_t x, std::int16_t y, std::uint8_t wood) {
        // OR can only add bits: the value 5 comes out right if the cell's height bits were 0,
        // while an old 2 would give 7.
        GetMapCell(x, y)->word |= 5u << kCellHeightShift;
        SetCornerWood(x, y, wood);
    }
    // An unfinished test building starts at progress 0, a finished one at its full total. The
    // building is then added to its kingdom's list and hashed under each cell of its present width
    // and length, so a test that enlarges it afterwards must register the added cells itself.
    CWVisualObject* Building(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint8_t kingdom = 1,
                             bool finished = true) {
        CWVisualObject* building = Create(kind, x, y, kingdom);
        EXPECT_NE(building, nullptr);
        if (!building)
            return nullptr;
        if (auto* test = dynamic_cast<CTestBuilding*>(building))
            test->buildProgress = finished ? test->buildTotal : 0;
        // Test buildings do not join their kingdom's list nor register
        // themselves where they stand.
        if (ObjList* list = GetKingdomBuildings(kingdom))
            list->AddHandle(building->GetHandle());
        for (std::int16_t dy = 0; dy < building->length; ++dy)
            for (std::int16_t dx = 0; dx < building->width; ++dx)
                ObjectHash_Insert(static_cast<std::uint16_t>(x + dx), static_cast<std::uint16_t>(y + dy),
                                  building->GetHandle());
        return building;
    }
    // A cow with `milk` and no regeneration of it.
    CWVisualObject* Cow(std::int16_t x, std::int16_t y, std::uint16_t milk) {
        CWVisualObject* cow = Create(kCowKind, x, y, 1);
        EXPECT_NE(cow, nullptr);
        if (!cow)
            return nullptr;
        cow->width = 2; // the milker stands in the cow's rectangle
        cow->maxManna = 600;
        cow->manna = milk;
        return cow;
    }
    // The first object of a kind, null when there is none.
    static CWVisualObject* FindKind(std::uint16_t kind) {
        // Handle 0 is not an object, so the scan starts at 1. The h != 0 test ends the loop should
        // the counter wrap round at the top of its range.
        for (TObjectHandle h = 1; h != 0 && h <= GetHighestHandleInUse(); ++h)
            if (CWVisualObject* object = GetObjectByHandle(h); object && object->GetClassId() == kind)
                return object;
        return nullptr;
    }
    static std::uint32_t Gold(std::uint8_t kingdom) { return GetKingdomTreasury(kingdom)->GetAmount(kGold); }

    CWorkBuildings works;
    CTestMilking milking;
    tagDrawDef* m_build = nullptr;
    tagDrawDef* m_chop = nullptr;
    tagDrawDef* m_work = nullptr;
    std::vector<tagDrawDef*> m_carry;
};

// ---- Carrying ----

TEST_F(PeonTest, ALoadIsStoredAsItsResourceAndShowsItsOwnCarryPicture) {
    CWPeon* peon = Peon(10, 10);
    ASSERT_NE(peon, nullptr);
    struct TCase {
        std::uint8_t type;
        std::uint8_t stored;
        int picture; // index into the carry pictures, -1 none
    };
    // Milk (4) and meat (5) are stored as food and differ in the picture alone; 255 is the empty
    // load, which also drops the amount of 7 to 0.
    for (const TCase& c :
         {TCase{0, 0, 0}, TCase{3, 3, 3}, TCase{4, kFood, 4}, TCase{5, kFood, 5}, TCase{255, 255, -1}}) {
        SCOPED_TRACE(int(c.type));
        peon->SetCarry(c.type, 7, 0);
        EXPECT_EQ(peon->carriedType, c.stored);
        EXPECT_EQ(peon->carryPicture, c.picture < 0 ? nullptr : m_carry[c.picture]);
        if (c.picture >= 0) {
            EXPECT_EQ(peon->GetCurrentDrawDef(), m_carry[c.picture]);
            EXPECT_EQ(peon->carriedAmount, 7u);
        } else {
            EXPECT_EQ(peon->carriedAmount, 0u);
        }
    }
    // A bundle handed over is a load of its own kind; an empty one is not.
    EXPECT_EQ(peon->SetCarriedResource(5, 40, 1), 1u);
    EXPECT_EQ(peon->carriedType, kFood);
    EXPECT_EQ(peon->carryPicture, m_carry[5]);
    EXPECT_EQ(peon->SetCarriedResource(2, 0, 1), 0u);
    EXPECT_EQ(peon->SetCarriedResource(6, 10, 1), 0u);
    EXPECT_EQ(peon->carriedAmount, 40u);
}

// ---- Chopping ----

TEST(PeonChopCellTest, TheTreeIsRightBelowTheCornerUnlessTheRectangleIsOneCellWideOrClampedAtTheEdge) {
    struct TCase {
        TShortRect rect;
        TShortPoint cell;
    };
    // A three-cell span gives its middle: 9 to 11 gives 10. A span of one cell on either axis
    // makes both axes take the top left, so {9,9,9,11} gives 9,9 and not 9,10. A two-cell span
    // from 0 affects its own axis alone: {0,11,1,13} gives column 0 but row 12.
    for (const TCase& c :
         {TCase{{9, 9, 11, 11}, {10, 10}}, TCase{{9, 9, 9, 11}, {9, 9}}, TCase{{9, 9, 11, 9}, {9, 9}},
          TCase{{4, 7, 4, 7}, {4, 7}},
          // A tree on the left or top edge of the map: the walk there
          // clamped its rectangle to two cells from column (row) 0.
          TCase{{0, 11, 1, 13}, {0, 12}}, TCase{{5, 0, 7, 1}, {6, 0}}, TCase{{0, 0, 1, 1}, {0, 0}}}) {
        const TShortPoint cell = GetChopCell(c.rect);
        EXPECT_EQ(cell.x, c.cell.x);
        EXPECT_EQ(cell.y, c.cell.y);
    }
}

TEST_F(PeonTest, AChopTakesSixStrokesPlusOneThenALoadOfWoodAndTheLastWoodFellsTheTree) {
    PlantTree(20, 20, 2);
    CWPeon* peon = Peon(19, 20);
    ASSERT_NE(peon, nullptr);
    peon->SetProgram(MakeChopProgram(20, 20), kProgramPriorityDefault);
    // The chop begins at once; six strokes of 500 ms each come before the
    // seventh step that takes the load.
    RunFor(2900);
    EXPECT_EQ(peon->carriedType, kCarryNothing);
    EXPECT_EQ(GetCornerWood(20, 20), 2);
    // The first look was at 2900 ms, just short of the 3000 that six strokes take; this one at
    // 3200 is past the seventh step.
    RunFor(300);
    EXPECT_EQ(peon->carriedType, kWood);
    EXPECT_EQ(peon->carriedAmount, kWoodLoad);
    EXPECT_EQ(GetCornerWood(20, 20), 1);
    EXPECT_TRUE(IsStandingTree(20, 20));

    // One load lowered the count from 2 to 1, so this direct chop takes the last wood: it returns
    // 0, the count left, and the tree falls.
    EXPECT_EQ(ChopTree(20, 20), 0);
    EXPECT_FALSE(IsStandingTree(20, 20));
}

// A tree of a new map holds no count yet: its first load takes the four-bit
// count round to 15, and it falls with its sixteenth.
TEST_F(PeonTest, ATreeOfANewMapGivesSixteenLoads) {
    PlantTree(20, 20, 0);
    for (int load = 1; load <= 15; ++load) {
        EXPECT_EQ(ChopTree(20, 20), 16 - load) << load;
        EXPECT_TRUE(IsStandingTree(20, 20)) << load;
    }
    EXPECT_EQ(ChopTree(20, 20), 0);
    EXPECT_FALSE(IsStandingTree(20, 20));
}

TEST_F(PeonTest, AChopFromAfarOrAtAFelledTreeEndsAtOnce) {
    PlantTree(20, 20, 1);
    PlantTree(40, 40, 1);
    // The single chop uses up this tree's count of 1, so the second peon finds it felled although
    // it stands right beside it.
    ChopTree(40, 40);
    struct TCase {
        const char* name;
        std::int16_t peonX, peonY, treeX, treeY;
    };
    for (const TCase& c : {TCase{"from afar", 30, 30, 20, 20}, TCase{"a felled tree", 41, 40, 40, 40}}) {
        SCOPED_TRACE(c.name);
        CWPeon* peon = Peon(c.peonX, c.peonY);
        ASSERT_NE(peon, nullptr);
        // A lone chop command has no walk before it, so the distant peon is judged where it
        // stands. The tree is named by its cell, not by a target handle.
        TProgram* program = OneCommand(kProgChop, kCmdChop, nullptr);
        program->Cmd(1)->SetAround(c.treeX, c.treeY);
        peon->SetProgram(program, kProgramPriorityDefault);
        RunFor(1000);
        EXPECT_FALSE(peon->program && peon->program->Kind() == kProgChop);
        EXPECT_EQ(peon->carriedType, kCarryNothing);
    }
    EXPECT_EQ(GetCornerWood(20, 20), 1);
}

// ---- Milking ----

TEST_F(PeonTest, AMilkerTakesThreeAStrokeAndTheRemainderAndKeepsOrDropsItsLoad) {
    struct TCase {
        const char* name;
        std::uint8_t carried;
        std::uint32_t amount;
        std::uint32_t expected;
        bool dropsWood;
    };
    std::int16_t x = 10;
    // The cow holds 7, taken as 3, 3 and 1. Food is added to, 5 + 7 = 12, while wood cannot be
    // mixed with it: the 9 are put down and the peon ends with 7.
    for (const TCase& c :
         {TCase{"empty-handed", kCarryNothing, 0, 7, false}, TCase{"carrying food", kFood, 5, 12, false},
          TCase{"carrying wood", kWood, 9, 7, true}}) {
        SCOPED_TRACE(c.name);
        CWPeon* peon = Peon(static_cast<std::int16_t>(x + 1), 30);
        CWVisualObject* cow = Cow(x, 30, 7);
        ASSERT_TRUE(peon && cow);
        if (c.carried != kCarryNothing)
            peon->SetCarry(c.carried, c.amount, 0);
        // Read after the peon and the cow exist, so a higher handle later on belongs to an object
        // made during the milking, the dropped bundle.
        const TObjectHandle highestBefore = GetHighestHandleInUse();
        const int endedBefore = milking.ended;
        peon->SetProgram(OneCommand(kProgTendCows, kCmdMilkACow, cow), kProgramPriorityDefault);
        RunFor(2000);
        EXPECT_EQ(cow->GetManna(), 0);
        EXPECT_EQ(peon->carriedType, kFood);
        EXPECT_EQ(peon->carriedAmount, c.expected);
        EXPECT_EQ(milking.ended, endedBefore + 1);
        // A load of food shows as milk once the milking is over.
        EXPECT_EQ(peon->carryPicture, m_carry[4]);
        // The wood went down as a bundle.
        EXPECT_EQ(GetHighestHandleInUse() > highestBefore, c.dropsWood);
        x = static_cast<std::int16_t>(x + 10);
    }
}

TEST_F(PeonTest, ACowThatRefusesItsMilkerEndsTheCommand) {
    CWPeon* peon = Peon(11, 30);
    CWVisualObject* cow = Cow(10, 30, 7);
    ASSERT_TRUE(peon && cow);
    milking.accept = false;
    peon->SetProgram(OneCommand(kProgTendCows, kCmdMilkACow, cow), kProgramPriorityDefault);
    RunFor(1000);
    EXPECT_EQ(cow->GetManna(), 7);
    EXPECT_EQ(peon->carriedType, kCarryNothing);
}

// ---- Building and repairing ----

TEST_F(PeonTest, ABuilderAddsItsCycleTimeAStrokeUntilTheBuildingIsDone) {
    CWPeon* peon = Peon(20, 21);
    auto* site = dynamic_cast<CTestBuilding*>(Building(kLumberKind, 20, 20, 1, false));
    ASSERT_TRUE(peon && site);
    // 2000 points are two strokes of 1000, due 500 and 1500 ms after the order; the third look
    // proves that progress stops at the total.
    site->buildTotal = 2000;
    // Long after the peon's last stroke (at 0).
    RunFor(5000);
    peon->SetProgram(OneCommand(kProgBuild, kCmdBuild, site), kProgramPriorityDefault);
    // The build picture's action point (500 ms), then a stroke of 1000
    // points every 1000 ms.
    RunFor(600);
    EXPECT_EQ(site->buildProgress, 1000u);
    RunFor(1000);
    EXPECT_EQ(site->buildProgress, 2000u);
    RunFor(1000);
    EXPECT_EQ(site->buildProgress, 2000u);
    EXPECT_FALSE(peon->program && peon->program->Kind() == kProgBuild);
}

// The build program's walk names the site by its handle only: its
// rectangle starts at the map's corner cell and, for the next site that the
// builder finds, is still that of the last one. A site in the map's corner
// whose footprint covers that cell only in part must still be walked up to
// and built, wherever the builder starts.
TEST_F(PeonTest, ABuilderWalksUpToASiteInTheMapsCornerAndBuildsIt) {
    for (const TShortPoint start : {TShortPoint{0, 4}, TShortPoint{5, 1}, TShortPoint{6, 6}}) {
        SCOPED_TRACE(std::to_string(start.x) + "," + std::to_string(start.y));
        auto* site = dynamic_cast<CTestBuilding*>(Building(kLumberKind, 0, 0, 1, false));
        CWPeon* peon = Peon(start.x, start.y);
        ASSERT_TRUE(peon && site);
        // A site of 2 x 2 cells that cannot be walked on.
        site->width = 2;
        site->length = 2;
        for (std::int16_t y = 0; y < site->length; ++y)
            for (std::int16_t x = 0; x < site->width; ++x) {
                if (x != 0 || y != 0)
                    ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                      site->GetHandle());
                GetMapCell(x, y)->word |= kCellBlockedBits[0] | kCellBlockedBits[1] | kCellBlockedBits[2];
            }
        site->buildTotal = 2000;
        RunFor(5000);
        peon->SetProgram(MakeBuildProgram(site), kProgramPriorityDefault);
        RunFor(20000);
        EXPECT_EQ(site->buildProgress, 2000u);
        // Column and row 2 are the first ones outside the 2 x 2 footprint, so both coordinates at
        // most 2 mean that the builder stands next to the site.
        EXPECT_LE(peon->tileX, site->width);
        EXPECT_LE(peon->tileY, site->length);
        // The blocked bits sit in the map, not in the site, and the next start uses the same
        // corner, so they are cleared by hand.
        for (std::int16_t y = 0; y < site->length; ++y)
            for (std::int16_t x = 0; x < site->width; ++x)
                GetMapCell(x, y)->word &= ~(kCellBlockedBits[0] | kCellBlockedBits[1] | kCellBlockedBits[2]);
        DestroyObject(peon, 0);
        DestroyObject(site, 0);
        RunFor(100);
    }
}

TEST_F(PeonTest, ARepairStrokeFollowsTheTargetsBuildTimeAndNeverDividesByZero) {
    struct TCase {
        std::int32_t buildTime;
        std::uint16_t expected;
    };
    std::int16_t x = 10;
    // Expected is the health one stroke adds: 25 for a build time of 1000, and 2 for a very long
    // one. Build times of 0 and below give the same 2 instead of reaching a division.
    for (const TCase& c : {TCase{1000, 25}, TCase{100000, 2}, TCase{0, 2}, TCase{-5, 2}}) {
        SCOPED_TRACE(c.buildTime);
        CWPeon* peon = Peon(x, 19);
        CWVisualObject* target = Building(kCastleKind, x, 18);
        ASSERT_TRUE(peon && target);
        // The target gets its own copy of the race part, or a blank one if it has none, so the odd
        // build time stays with this building.
        m_races.push_back(target->raceDef ? *target->raceDef : tagRaceDef{});
        m_races.back().buildTime = c.buildTime;
        target->raceDef = &m_races.back();
        target->maxHealth = 100;
        target->health = 50;
        RunFor(1000);
        peon->SetProgram(OneCommand(kProgRepair, kCmdRepair, target), kProgramPriorityDefault);
        // 600 ms covers the first stroke at 500 but not a second, so the gain is that of one
        // stroke.
        RunFor(600);
        EXPECT_EQ(target->health, 50 + c.expected);
        x = static_cast<std::int16_t>(x + 10);
    }
}

// ---- Mining and fields ----

TEST_F(PeonTest, AMinerStrikesSixTimesThenCarriesWhatTheDepositGives) {
    CWPeon* peon = Peon(20, 21);
    CWVisualObject* deposit = Building(76, 20, 20);
    ASSERT_TRUE(peon && deposit);
    deposit->SetFlags(0x800);
    peon->SetProgram(OneCommand(kProgMine, kCmdMine, deposit), kProgramPriorityDefault);
    RunFor(1400); // six strokes of 250 ms end at 1500
    EXPECT_EQ(works.mined, 0);
    RunFor(300);
    EXPECT_EQ(works.mined, 1);
    EXPECT_EQ(peon->carriedType, kGold);
    EXPECT_EQ(peon->carriedAmount, 20u);

    // An exhausted deposit refuses the next miner.
    works.depositLeft = 0;
    CWPeon* late = Peon(21, 21);
    ASSERT_NE(late, nullptr);
    late->SetProgram(OneCommand(kProgMine, kCmdMine, deposit), kProgramPriorityDefault);
    RunFor(2000);
    EXPECT_EQ(works.mined, 1);
    EXPECT_EQ(late->carriedType, kCarryNothing);
}

TEST_F(PeonTest, AMinerCarriesItsLoadsToTheNearestStorage) {
    CWPeon* peon = Peon(20, 21);
    CWVisualObject* deposit = Building(76, 20, 20);
    CWVisualObject* storage = Building(kStorageKind, 26, 21);
    CWVisualObject* farStorage = Building(kStorageKind, 50, 50);
    ASSERT_TRUE(peon && deposit && storage && farStorage);
    deposit->SetFlags(0x800);
    const std::uint32_t before = Gold(1);
    peon->SetProgram(MakeMineProgram(deposit), kProgramPriorityDefault);
    RunFor(20000);
    EXPECT_GE(works.mined, 2);
    EXPECT_GE(Gold(1), before + 2 * works.minedLoad);
    // A load still on the peon's back is not in the treasury yet: with three loads mined and one
    // being carried, 2 x 20 = 40 gold must have arrived.
    EXPECT_EQ(Gold(1) - before, (works.mined - (peon->carriedAmount != 0 ? 1u : 0u)) * works.minedLoad);
    EXPECT_EQ(peon->jobKind, kProgMine);
}

TEST_F(PeonTest, ADiggerBecomesTheFarmerAndTakesFoodWhenItsStrokesRunOut) {
    CWPeon* peon = Peon(20, 20);
    auto* field = dynamic_cast<CTestBuilding*>(Building(63, 20, 20));
    ASSERT_TRUE(peon && field);
    field->SetFlags(0x40000);
    field->isField = true;
    peon->tileX = 20; // it stands on the field
    peon->tileY = 20;
    // At 250 ms a stroke, 1000 growths outlast the 10 seconds below, which use about 40.
    works.fieldGrowth = 1000; // the field never fills
    // No target is given: the peon must find the field it stands on, and its handle then appears
    // in targetHandle.
    peon->SetProgram(OneCommand(kProgDig, kCmdDig, nullptr), kProgramPriorityDefault);
    RunFor(100);
    EXPECT_EQ(field->fieldClaim.worker, peon->GetHandle());
    EXPECT_EQ(peon->targetHandle, field->GetHandle());
    // Strokes that make the field grow do not count: it stays at work.
    RunFor(10000);
    EXPECT_EQ(peon->carriedType, kCarryNothing);
    // Once the field stops growing, the 12 to 18 strokes run out.
    works.fieldGrowth = 0;
    // Eighteen strokes, the longest count, take 4500 ms; the extra 500 covers the stroke under
    // way.
    RunFor(18 * 250 + 500);
    EXPECT_EQ(peon->carriedType, kFood);
    EXPECT_EQ(peon->carriedAmount, kFoodLoad);
    // The farmer lets the field go when the command ends.
    EXPECT_EQ(field->fieldClaim.worker, 0);
}

// ---- Bribe, delivery, jihad ----

TEST_F(PeonTest, ABribeCostsLevelPlusTwentyTimesTenGoldAndIsRefusedWithoutIt) {
    struct TCase {
        std::uint16_t level;
        std::uint32_t gold;
        bool bribed;
    };
    std::int16_t x = 10;
    // The price is (level + 20) x 10: 200 at level 0 and 250 at level 5. The last two rows hold
    // exactly 250 and one gold less, so the limit is tested from both sides.
    for (const TCase& c : {TCase{0, 10000, true}, TCase{5, 250, true}, TCase{5, 249, false}}) {
        SCOPED_TRACE(c.level);
        CWPeon* peon = Peon(x, 10);
        CWUnit* enemy = Soldier(x, 11, 2);
        ASSERT_TRUE(peon && enemy);
        enemy->level = c.level;
        GetKingdomTreasury(1)->Set(kGold, c.gold);
        const std::size_t messages = view.messages.size();
        peon->SetProgram(OneCommand(kProgBribe, kCmdBribe, enemy), kProgramPriorityDefault);
        RunFor(200);
        const std::uint32_t price = (c.level + 20u) * 10u;
        EXPECT_EQ(enemy->kingdom, c.bribed ? 1 : 2);
        EXPECT_EQ(Gold(1), c.bribed ? c.gold - price : c.gold);
        EXPECT_EQ(view.messages.size(), messages + (c.bribed ? 0u : 1u));
        x = static_cast<std::int16_t>(x + 10);
    }
}

// Five workers sent to bribe one enemy: the first buys it; the others find
// it their own kingdom's already and neither pay nor say that gold is short,
// whatever the stock (enough for every one, or for one).
TEST_F(PeonTest, WorkersSentTogetherPayOneBribeForOneUnit) {
    std::int16_t x = 10;
    // The soldier costs 200. A stock of 10000 would pay for five bribes and 250 for one, so a
    // second payment would show as missing gold in the first round and a second attempt as a
    // message in the other.
    for (const std::uint32_t gold : {10000u, 250u}) {
        SCOPED_TRACE(gold);
        CWUnit* enemy = Soldier(x, 11, 2);
        ASSERT_NE(enemy, nullptr);
        std::vector<CWPeon*> peons;
        for (std::int16_t i = 0; i < 5; ++i) {
            CWPeon* peon = Peon(static_cast<std::int16_t>(x - 2 + i), 10);
            ASSERT_NE(peon, nullptr);
            peons.push_back(peon);
        }
        GetKingdomTreasury(1)->Set(kGold, gold);
        const std::size_t messages = view.messages.size();
        for (CWPeon* peon : peons)
            peon->SetProgram(OneCommand(kProgBribe, kCmdBribe, enemy), kProgramPriorityDefault);
        RunFor(400);
        EXPECT_EQ(enemy->kingdom, 1);
        EXPECT_EQ(Gold(1), gold - 200u);
        EXPECT_EQ(view.messages.size(), messages);
        x = static_cast<std::int16_t>(x + 12);
    }
}

TEST_F(PeonTest, DeliveryPaysOnlyAtACastleOrDepot) {
    struct TCase {
        std::uint16_t kind;
        bool paid;
    };
    std::int16_t x = 10;
    for (const TCase& c : {TCase{kCastleKind, true}, TCase{kStorageKind, true}, TCase{40, false}}) {
        SCOPED_TRACE(c.kind);
        CWPeon* peon = Peon(x, 21);
        CWVisualObject* depot = Building(c.kind, x, 18);
        ASSERT_TRUE(peon && depot);
        peon->SetCarry(kGold, 30, 0);
        const std::uint32_t before = Gold(1);
        peon->SetProgram(OneCommand(kProgMine, kCmdDeliverRes, depot), kProgramPriorityDefault);
        RunFor(200);
        EXPECT_EQ(Gold(1), c.paid ? before + 30 : before);
        EXPECT_EQ(peon->carriedAmount, c.paid ? 0u : 30u);
        x = static_cast<std::int16_t>(x + 10);
    }
}

TEST_F(PeonTest, APeonTurnsIntoAJihadWarriorInsideItsOwnStep) {
    CWPeon* peon = Peon(20, 20, 1);
    ASSERT_NE(peon, nullptr);
    const TObjectHandle handle = peon->GetHandle();
    // The definition is fetched now, since the peon itself is gone after the change while the
    // definition lives on with one use less.
    TObjectDef* definition = peon->definition;
    ASSERT_NE(definition, nullptr);
    const std::int32_t uses = definition->alive;
    peon->SetCarry(kWood, 5, 0);
    peon->SetProgram(MakeBecomeJihadWarriorProgram(), kProgramPriorityDefault);
    RunFor(500);
    // The handle may have been given to another object, even the warrior, so the test asks whether
    // it still names a worker and not whether it is empty.
    EXPECT_EQ(dynamic_cast<CWPeon*>(GetObjectByHandle(handle)), nullptr);
    // The worker's definition counts one use less.
    EXPECT_EQ(definition->alive, uses - 1);
    CWVisualObject* warrior = FindKind(kKindJihadWarrior);
    ASSERT_NE(warrior, nullptr);
    EXPECT_EQ(warrior->kingdom, 1);
    EXPECT_EQ(warrior->tileX, 20);
    EXPECT_EQ(warrior->tileY, 20);
    // The load went down as a bundle.
    EXPECT_NE(FindKind(80), nullptr);
    // The game carries on around it.
    RunFor(2000);

    // A hypnotised peon does not turn.
    CWPeon* held = Peon(30, 30);
    ASSERT_NE(held, nullptr);
    // Bit 13 of spellEffects is what holds this peon back: 500 ms are enough for the turn, as
    // shown above, yet the same object is still there.
    held->spellEffects |= 1u << 13; // hypnotised
    held->SetProgram(MakeBecomeJihadWarriorProgram(), kProgramPriorityDefault);
    RunFor(500);
    EXPECT_EQ(GetObjectByHandle(held->GetHandle()), held);
}

// ---- Attacked ----

TEST_F(PeonTest, AnAttackedWorkerFightsAWeakerEnemyAndRunsFromAStrongerOne) {
    struct TCase {
        const char* name;
        std::uint16_t enemyAttack;
        bool busyBuilding;
        bool fights;
        bool runs;
    };
    std::int16_t x = 10;
    // The peon's attack is 5: it strikes back at an enemy with 0 and runs from one with 200. The
    // third enemy is just as weak as the first, but a peon on a build program keeps to its work.
    for (const TCase& c : {TCase{"weaker", 0, false, true, false}, TCase{"stronger", 200, false, false, true},
                           TCase{"while building", 0, true, false, false}}) {
        SCOPED_TRACE(c.name);
        CWPeon* peon = Peon(x, 10);
        CWUnit* enemy = Soldier(static_cast<std::int16_t>(x + 1), 10, 2);
        ASSERT_TRUE(peon && enemy);
        peon->attack = 5;
        enemy->attack = c.enemyAttack;
        enemy->defence = 0;
        enemy->level = 0;
        if (c.busyBuilding)
            peon->SetProgram(MakeBuildProgram(nullptr), kProgramPriorityDefault);
        // Running is asked of the AI as a move request, so it is counted there and not read from
        // the peon's program.
        const std::size_t runs = ai.moveRequests.size();
        EXPECT_EQ(peon->TakeDamage(0, 1, enemy->GetHandle()), 1u);
        EXPECT_EQ(peon->program && peon->program->Kind() == kProgAttack, c.fights);
        EXPECT_EQ(ai.moveRequests.size(), runs + (c.runs ? 1u : 0u));
        x = static_cast<std::int16_t>(x + 10);
    }
}

// ---- Orders ----

TEST_F(PeonTest, OrdersGiveTheirPrograms) {
    CWPeon* peon = Peon(10, 10);
    CWVisualObject* a = Building(kCastleKind, 20, 10);
    CWVisualObject* b = Building(kCastleKind, 24, 10);
    CWUnit* enemy = Soldier(30, 10, 2);
    ASSERT_TRUE(peon && a && b && enemy);
    struct TCase {
        const char* action;
        std::vector<std::uint32_t> entries;
        std::uint16_t kind;
    };
    for (const TCase& c :
         {TCase{"Chop", {Point(40, 40)}, kProgChop},
          TCase{"become_jihad_warrior", {}, kProgBecomeJihadWarrior},
          TCase{"bribe", {Handle(enemy)}, kProgBribe}, TCase{"Repair", {Handle(a)}, kProgRepair}}) {
        SCOPED_TRACE(c.action);
        peon->UsePower(&Order(c.action, c.entries));
        ASSERT_NE(peon->program, nullptr);
        EXPECT_EQ(peon->program->Kind(), c.kind);
        EXPECT_NE(peon->GetFlags() & 0x10000000u, 0u);
    }
    // Several targets: a move and a repair for each, in order.
    peon->UsePower(&Order("Repair", {Handle(a), Handle(b)}));
    ASSERT_NE(peon->program, nullptr);
    const TProgram& repair = *peon->program;
    ASSERT_EQ(repair.Kind(), kProgRepair);
    // Two targets give commands 1 and 2 for a, 3 and 4 for b, and a fifth that is not looked at
    // further. Next1 of command 4 is 0: after the last repair no other target follows.
    ASSERT_EQ(repair.Count(), 5);
    EXPECT_EQ(repair.Cmd(1)->Id(), kCmdMove);
    EXPECT_EQ(repair.Cmd(1)->Handle(), a->GetHandle());
    EXPECT_EQ(repair.Cmd(2)->Id(), kCmdRepair);
    EXPECT_EQ(repair.Cmd(3)->Handle(), b->GetHandle());
    EXPECT_EQ(repair.Cmd(4)->Id(), kCmdRepair);
    EXPECT_EQ(repair.Cmd(4)->Next1(), 0);
}

// ---- Default action ----

TEST_F(PeonTest, TheDefaultActionNamesTheWorkAtThePoint) {
    CWPeon* peon = Peon(5, 5);
    ASSERT_NE(peon, nullptr);
    CWVisualObject* deposit = Building(76, 10, 10);
    CWVisualObject* site = Building(kLumberKind, 14, 10, 1, false);
    auto* freeField = dynamic_cast<CTestBuilding*>(Building(63, 18, 10));
    auto* takenField = dynamic_cast<CTestBuilding*>(Building(63, 22, 10));
    CWVisualObject* castle = Building(kCastleKind, 26, 10);
    CWVisualObject* storage = Building(kStorageKind, 30, 10);
    ASSERT_TRUE(deposit && site && freeField && takenField && castle && storage);
    deposit->SetFlags(0x800);
    for (CTestBuilding* field : {freeField, takenField}) {
        field->SetFlags(0x40000);
        field->isField = true;
    }
    // Claiming this field for the peon makes it a tended one: it is answered with action 1 and no
    // target, the free one with 7 and its handle.
    takenField->fieldClaim.worker = peon->GetHandle();
    PlantTree(40, 40, 3);
    // The wood gives the castle something to receive, action 53, and it lets the check at the end
    // show that a storage is not offered for this load.
    peon->SetCarry(kWood, 10, 0);

    struct TCase {
        const char* name;
        std::int16_t x, y;
        std::uint16_t action;
        const CWVisualObject* target;
    };
    // The tree planted at 40,40 is pointed at in row 39, one cell above its corner, and is named
    // by action 2 without a target handle.
    for (const TCase& c :
         {TCase{"mine", 10, 10, 8, deposit}, TCase{"site", 14, 10, 13, site},
          TCase{"free field", 18, 10, 7, freeField}, TCase{"tended field", 22, 10, 1, nullptr},
          TCase{"castle", 26, 10, 53, castle}, TCase{"tree", 40, 39, 2, nullptr}}) {
        SCOPED_TRACE(c.name);
        std::uint16_t action = 0;
        // Preset to a value no case expects, so a call that leaves target unset would fail the
        // comparison.
        TObjectHandle target = 0xFFFF;
        // Points are in pixels: cell x 32 + 16 is the middle of a cell, so cell 10 gives 336.
        peon->GetDefaultAction(
            Point(static_cast<std::int16_t>(c.x * 32 + 16), static_cast<std::int16_t>(c.y * 32 + 16)), action,
            target);
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(target, c.target ? c.target->GetHandle() : 0);
    }
    // A storage building takes no wood: no delivery there.
    std::uint16_t action = 0;
    TObjectHandle target = 0;
    peon->GetDefaultAction(Point(30 * 32 + 16, 10 * 32 + 16), action, target);
    EXPECT_NE(action, 53);
}

// ---- Holders, idle program, queries ----

TEST_F(PeonTest, TheFlagsPictureFollowsAPeonThatCarriesTheFlag) {
    CWPeon* peon = Peon(10, 10);
    works.flag = Create(kKindItemFlagForTest, 12, 12, 0);
    works.marker = Create(kKindItemFlagForTest, 14, 14, 0);
    ASSERT_TRUE(peon && works.flag && works.marker);
    if (!peon->containedObjects)
        peon->containedObjects = new ObjList(); // a holder of items; the peon frees it
    ASSERT_NE(peon->TakeInside(works.flag), 0u);
    EXPECT_EQ(peon->hasFlag, 1);
    peon->SetPixelPosition(400, 300);
    TShortRect rect;
    peon->GetRect(rect);
    // The marker hangs halfway between column 400, where the peon was put, and its right edge, ten
    // pixels above the top.
    EXPECT_EQ(works.marker->pixelX, (400 + rect.right) / 2);
    EXPECT_EQ(works.marker->pixelY, rect.top - 10);

    // Put down, the flag no longer pulls its picture along.
    ASSERT_NE(peon->PutOutside(works.flag, 10, 12, 4), 0u);
    EXPECT_EQ(peon->hasFlag, 0);
    peon->SetPixelPosition(200, 200);
    // Still the value from the old position: the peon has moved to 200, the marker has stayed.
    EXPECT_EQ(works.marker->pixelX, (400 + rect.right) / 2);
}

TEST_F(PeonTest, APeonSelectedWhenItEnteredIsSelectedWhenItLeavesUnlessTheSelectionChanged) {
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        CWPeon* peon = Peon(changed ? 30 : 10, 10);
        ASSERT_NE(peon, nullptr);
        peon->SetFlags(kObjSelected);
        // Entering a holder stores this counter in selectionStamp, here 4. On leaving, the peon is
        // selected again if the counter still reads 4; at 5 the selection has changed meanwhile
        // and is left alone.
        view.selectionChanges = 4;
        peon->OnEnterHolder(nullptr);
        EXPECT_EQ(peon->selectionStamp, 4u);
        if (changed)
            view.selectionChanges = 5;
        view.selected.clear();
        peon->OnLeaveHolder(nullptr);
        EXPECT_EQ(view.selected.size(), changed ? 0u : 1u);
    }
    CWPeon* unselected = Peon(20, 20);
    ASSERT_NE(unselected, nullptr);
    unselected->OnEnterHolder(nullptr);
    // All bits set marks a peon that was not selected on entry.
    EXPECT_EQ(unselected->selectionStamp, 0xFFFFFFFFu);
}

TEST_F(PeonTest, TheIdleProgramWaitsOrLeavesAHolderThatIsGone) {
    CWPeon* peon = Peon(10, 10);
    ASSERT_NE(peon, nullptr);
    TProgram* idle = peon->MakeDefaultProgram(0);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->Kind(), kProgIdle);
    EXPECT_EQ(idle->Priority(), kProgramPriorityIdle);
    EXPECT_EQ(idle->Cmd(1)->Id(), kCmdIdle);
    // MakeDefaultProgram hands the program to its caller, and no object runs it here, so the test
    // frees it.
    FreeObjectProgram(&idle);

    // The inside flag with handle 0 means that the holder is gone. The peon must come out first
    // and then wait 4000, whereas with a live holder, as below, it stays inside.
    peon->SetFlags(kObjInside);
    peon->holderHandle = 0;
    TProgram* leave = peon->MakeDefaultProgram(0);
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(leave->Kind(), kProgLeaveHolder);
    EXPECT_EQ(leave->Cmd(1)->Id(), kCmdLeaveHolder);
    EXPECT_EQ(leave->Cmd(2)->Id(), kCmdDelay);
    EXPECT_EQ(leave->Cmd(2)->A(), 4000u);
    FreeObjectProgram(&leave);

    CWVisualObject* holder = Building(kCastleKind, 20, 20);
    ASSERT_NE(holder, nullptr);
    peon->holderHandle = holder->GetHandle();
    TProgram* stay = peon->MakeDefaultProgram(0);
    ASSERT_NE(stay, nullptr);
    EXPECT_EQ(stay->Kind(), kProgStayInHolder);
    EXPECT_EQ(stay->Cmd(1)->A(), 10000u);
    FreeObjectProgram(&stay);
    peon->ClearFlags(kObjInside);
}

TEST_F(PeonTest, QueriesAnswerInfantryAndTradeOnlyForRaceThree) {
    CWPeon* peon = Peon(10, 10);
    ASSERT_NE(peon, nullptr);
    EXPECT_EQ(peon->Query(kQueryInfantry, 0), 1u);
    for (const std::uint8_t race : {std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}}) {
        peon->race = race;
        EXPECT_EQ(peon->Query(kQueryTradeCapacity, 0), race == 3 ? 100u : 0u);
    }
}

// ---- Save ----

class PeonSaveTest : public PeonTest {};

TEST_F(PeonSaveTest, AMilkingPeonSavedMidActionCarriesOnIdentically) {
    CWPeon* peon = Peon(11, 30);
    CWVisualObject* cow = Cow(10, 30, 10);
    ASSERT_TRUE(peon && cow);
    peon->SetProgram(OneCommand(kProgTendCows, kCmdMilkACow, cow), kProgramPriorityDefault);
    // 300 ms leave the peon in the middle of the milking, with more than 0 and less than the cow's
    // 10; the two checks below make sure of it, since a finished action would prove nothing about
    // resuming.
    RunFor(300);
    ASSERT_GT(peon->carriedAmount, 0u);
    ASSERT_LT(peon->carriedAmount, 10u);
    const TObjectHandle peonHandle = peon->GetHandle();
    const TObjectHandle cowHandle = cow->GetHandle();
    tagRaceDef* peonPart = peon->raceDef;
    peon->targetRect = TShortRect{1, 2, 3, 4};
    peon->selectionStamp = 77;
    peon->hasFlag = 0;
    const std::vector<std::uint8_t> saved = SaveBytes(SaveWorldChunks);
    const std::vector<TMapCell> cells = Cells();
    const std::uint32_t savedAt = m_time;

    // The first peon runs on and gives the reference: its amount and checksum after another 1000
    // ms are what the loaded peon must reach in the same time.
    RunFor(1000);
    const std::uint32_t amount = peon->carriedAmount;
    const std::uint32_t checksum = peon->GetSyncChecksum();
    ASSERT_EQ(cow->GetManna(), 0);

    ASSERT_EQ(Reload(saved, cells), kLoadOk);
    // The clock goes back too, or the loaded peon would see 1000 ms more gone by since its last
    // stroke than the first one did.
    m_time = savedAt;
    auto* loaded = dynamic_cast<CWPeon*>(GetObjectByHandle(peonHandle));
    ASSERT_NE(loaded, nullptr);
    // The loaded peon takes the definition's race part: the test's own
    // pictures go back.
    loaded->raceDef = peonPart;
    EXPECT_EQ(loaded->targetRect.right, 3);
    EXPECT_EQ(loaded->selectionStamp, 77u);
    EXPECT_EQ(loaded->jobKind, kProgTendCows);
    // Saving again right after the load must give the same bytes; this comes before the run, which
    // changes the peon.
    EXPECT_EQ(SaveBytes(SaveWorldChunks), saved);
    RunFor(1000);
    EXPECT_EQ(loaded->carriedAmount, amount);
    EXPECT_EQ(GetObjectByHandle(cowHandle)->GetManna(), 0);
    EXPECT_EQ(loaded->GetSyncChecksum(), checksum);
}

TEST_F(PeonSaveTest, SpoiltPeonRecordsAreRefused) {
    CWPeon* peon = Peon(11, 30);
    ASSERT_NE(peon, nullptr);
    peon->SetCarry(kWood, 12, 0);
    peon->hasFlag = 0x5A5A;
    const TObjectHandle handle = peon->GetHandle();
    const std::vector<std::uint8_t> good = SaveBytes(SaveWorldChunks);
    const std::vector<TMapCell> cells = Cells();
    // The record ends with the selection stamp (all bits), the flag mark and
    // the last stroke's time (none yet).
    std::size_t n = 0, offset = 0, size = 0;
    ASSERT_TRUE(FindTestSaveChunkEndingWith(
        good, kSaveTypeGameObject, {0xFF, 0xFF, 0xFF, 0xFF, 0x5A, 0x5A, 0, 0, 0, 0}, n, offset, size));
    {
        SCOPED_TRACE("cut within the last stroke's time");
        std::vector<std::uint8_t> bytes = good;
        SetTestSaveChunkSize(bytes, kSaveTypeGameObject, n, static_cast<std::uint32_t>(size - 1));
        EXPECT_EQ(Reload(bytes, cells), kLoadFailed);
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    }
    {
        SCOPED_TRACE("a kept program that was never saved");
        std::vector<std::uint8_t> bytes = good;
        // kept program id, rectangle (8), target (2), stamp (4), flag (2),
        // stroke time (4)
        const std::size_t at = offset + size - 4 - 2 - 4 - 2 - 8 - 4;
        StoreLE32(bytes.data() + at, 0x7FFF0000u);
        EXPECT_EQ(Reload(bytes, cells), kLoadFailed);
        EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    }
    // After the refused loads the untouched bytes must still load, and the picture for wood
    // returns with the load.
    ASSERT_EQ(Reload(good, cells), kLoadOk);
    auto* loaded = dynamic_cast<CWPeon*>(GetObjectByHandle(handle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->carryPicture, m_carry[3]);
    EXPECT_EQ(loaded->hasFlag, 0x5A5A);
}

TEST_F(PeonTest, ChunkPeonKeepsTheThirdAttackPictureAndRefusesBadChunks) {
    tagDrawDef* attack3 = FindDrawDef(kPeonAttack3Name) ? FindDrawDef(kPeonAttack3Name)
                                                        : AddTestPicture(kPeonAttack3Name, 4, 8, 4);
    LoadPeonGraphics();
    ASSERT_EQ(GetPeonAttack3(), attack3);
    const std::vector<std::uint8_t> good = SaveBytes([](CSaveWriter& w) { return SavePeons(w) == kSaveOk; });
    const std::size_t start = GetTestSaveDataOffset(good);
    // The 23 bytes are the tag of 4, which reads backwards because its low byte comes first, 4
    // zero bytes, the name of 14 and its closing zero.
    ASSERT_EQ(std::memcmp(good.data() + start, "noep\0\0\0\0a_peon_attack3", 23), 0);

    ResetPeons();
    {
        CTestSaveLoad load(good);
        EXPECT_EQ(LoadPeons(load.Modules()), kLoadOk);
        EXPECT_EQ(GetPeonAttack3(), attack3);
    }
    struct TCase {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        int expected;
    };
    // The picture is not reset between the cases, so the last check shows that a refused chunk
    // leaves the one in use alone. Byte 5 lies in the four zero bytes after the tag.
    for (const TCase& c : {TCase{"another tag", 0, 'x', kLoadWrongTag},
                           TCase{"a flag that was never saved", 5, 0x42, kLoadFailed}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = good;
        bytes[start + c.at] = c.value;
        CTestSaveLoad load(bytes);
        EXPECT_EQ(LoadPeons(load.Modules()), c.expected);
        EXPECT_EQ(GetPeonAttack3(), attack3);
    }
    {
        SCOPED_TRACE("a name without its end");
        // The data stop after two letters of the name, with no closing zero, so the reader runs
        // out before the name is complete.
        const std::uint8_t cut[] = {'n', 'o', 'e', 'p', 0, 0, 0, 0, 'a', '_'};
        CByteSaveReader reader(cut, sizeof cut);
        EXPECT_EQ(LoadPeons(reader), kLoadFailed);
        EXPECT_EQ(GetPeonAttack3(), attack3);
    }
}

} // namespace
