// The creature classes: their query answers, the targets the bat and the
// bear refuse, the crusader's anchor (joined, left on death, saved), the
// dragon's breath, the messiah's spells and immunities, the bear's idle
// program and the wandering of the animals.
#include "game/units/Creatures.h"

#include "engine/core/Pools.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/world/GameMap.h"
#include "game/units/Casters.h"
#include "game/units/CrusadeSeam.h"
#include "game/units/Missiles.h"
#include "game/units/Ninja.h"
#include "game/units/UnitQueries.h"
#include "tests/support/TestPictures.h"
#include "tests/game/units/CreatureWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Sets the game random state so that the next draw from lo to hi gives
// `wanted`; false when no state below a million does.
bool ForceNextDraw(std::int32_t lo, std::int32_t hi, std::int32_t wanted) {
    // States are tried in order from 1, so the same range and wanted value give the same state on
    // every run. State 0 is not tried.
    for (std::uint32_t state = 1; state < 1000000; ++state) {
        SetGameRandomState(state);
        if (GetGameRandom(lo, hi, 0) == wanted) {
            // The trial draw has already moved the state on. It is set back so that the caller's
            // next draw repeats the matching one. Any other draw made in between would use up the
            // forced value, so call this right before the step under test.
            SetGameRandomState(state);
            return true;
        }
    }
    // The random state is then left wherever the last trial put it. Callers wrap the call in
    // ASSERT_TRUE so that a test does not go on with an arbitrary draw.
    return false;
}

// Stands in for the crusade services and only notes the calls in order, 'J' for a join and 'L' for
// a leave, each with the anchor's handle first and the crusader's second. Handles are kept instead
// of pointers, so an entry can still be compared once a crusader has died.
class CRecordingCrusade : public CCrusadeServices {
public:
    void JoinCrusade(CWVisualObject& anchor, CWUnit& crusader) override {
        calls.emplace_back('J', anchor.GetHandle(), crusader.GetHandle());
    }
    void LeaveCrusade(CWVisualObject& anchor, CWUnit& crusader) override {
        calls.emplace_back('L', anchor.GetHandle(), crusader.GetHandle());
    }
    std::vector<std::tuple<char, TObjectHandle, TObjectHandle>> calls;
};

// Adds to the creature world only the removal of the crusade services, which a test may have
// pointed at a recorder of its own.
class CreaturesTest : public CCreatureWorldTest {
protected:
    // The recorder is a local of the test body and is already destroyed when TearDown runs. The
    // services are therefore cleared first, so that nothing the base class does to leftover
    // crusaders can call into it.
    void TearDown() override {
        SetCrusadeServices(nullptr);
        CCreatureWorldTest::TearDown();
    }
};

TEST_F(CreaturesTest, EachCreatureAnswersItsOwnQueries) {
    struct TCase {
        std::uint16_t kind;
        std::uint32_t id;
        std::uintptr_t answer;
    };
    // Each row is one kind, one query and the exact answer. The rows with 0 matter as much as the
    // others: a troll or a ghost is not repairable, and a bear is not infantry.
    const TCase cases[] = {
        {kKindCrusader, kQueryMounted, 1},      {kKindNinja, kQueryInfantry, 1},
        {kKindSpy, kQueryInfantry, 1},          {kKindBat, kQueryMagical, 1},
        {kKindBat, kQueryNoDummyTraining, 1},   {kKindTroll, kQueryNotLiving, 1},
        {kKindTroll, kQueryMagical, 1},         {kKindTroll, kQueryNoDummyTraining, 1},
        {kKindTroll, kQueryRepairable, 0},      {kKindBear, kQueryAnimal, 1},
        {kKindGhost, kQueryNotLiving, 1},       {kKindGhost, kQueryInfantry, 1},
        {kKindGhost, kQueryMagical, 1},         {kKindGhost, kQueryRepairable, 0},
        {kKindDragon, kQueryMagical, 1},        {kKindDragon, kQueryNoDummyTraining, 1},
        {kKindCow, kQueryOutsidePopulation, 1}, {kKindCow, kQueryAnimal, 1},
        {kKindEagle, kQueryAnimal, 1},          {kKindBird, kQueryAnimal, 1},
        {kKindBear, kQueryInfantry, 0},
    };
    // Every case gets a fresh creature on a cell of its own. The 21 cases stand in row 4 at
    // columns 4, 6 and so on up to 44, so none is refused its place because of an earlier one.
    std::int16_t x = 4;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " query " << c.id);
        CWUnit* unit = Make<CWUnit>(c.kind, x, 4);
        x = static_cast<std::int16_t>(x + 2);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->Query(c.id, 0), c.answer);
    }
}

TEST_F(CreaturesTest, TheBatAndTheBearRefuseWhatTheyCannotPrey) {
    auto* bat = Make<CWBat>(kKindBat, 10, 10);
    auto* bear = Make<CWBear>(kKindBear, 12, 10);
    ASSERT_TRUE(bat && bear);
    struct TCase {
        const char* label;
        void (*change)(CWVisualObject&);
        bool bat;
        bool bear;
    };
    // The two flags say whether the bat and the bear let the target pass by their own rules. The
    // airborne row is the one that tells them apart: on layer 0 the bat still accepts the target
    // and the bear does not.
    const TCase cases[] = {
        {"plain soldier", [](CWVisualObject&) {}, true, true},
        {"building flag", [](CWVisualObject& o) { o.SetFlags(kObjBuilding); }, false, false},
        {"untargetable", [](CWVisualObject& o) { o.SetFlags(0x4000); }, false, false},
        {"airborne", [](CWVisualObject& o) { o.layer = 0; }, true, false},
    };
    std::int16_t y = 11;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        CWVisualObject* prey = Soldier(11, y++, 2);
        ASSERT_NE(prey, nullptr);
        c.change(*prey);
        // The base class is asked by its qualified name, which bypasses the override. A true in
        // the table thus means only that the creature adds no refusal of its own; if the base
        // class refuses the target, the creature must refuse it too.
        EXPECT_EQ(bat->CanAttack(prey, 0), c.bat && bat->CWFlyingUnit::CanAttack(prey, 0));
        EXPECT_EQ(bear->CanAttack(prey, 0), c.bear && bear->CWUnit::CanAttack(prey, 0));
    }
    // Lifeless targets (query 10009) are no prey either.
    CWVisualObject* troll = Make<CWTroll>(kKindTroll, 14, 14, 2);
    ASSERT_NE(troll, nullptr);
    // The troll answers 1 to kQueryNotLiving, as the query test above checks, and it belongs to
    // kingdom 2 like the other prey, so its kingdom is not what sets it apart from them.
    EXPECT_FALSE(bat->CanAttack(troll, 0));
    EXPECT_FALSE(bear->CanAttack(troll, 0));
    EXPECT_FALSE(bat->CanAttack(nullptr, 0));
}

TEST_F(CreaturesTest, ACrusaderJoinsItsAnchorAndLeavesItWhenItDies) {
    CRecordingCrusade crusade;
    SetCrusadeServices(&crusade);
    auto* crusader = Make<CWCrusader>(kKindCrusader, 10, 10);
    // An ordinary soldier serves as the anchor, since SetCrusadeAnchor takes any visual object and
    // the recorder needs nothing from it but a handle.
    CWVisualObject* anchor = Soldier(20, 20, 1);
    ASSERT_TRUE(crusader && anchor);
    // Taken while the crusader is alive, because the pointer may no longer be used after the death
    // below.
    const TObjectHandle self = crusader->GetHandle();

    // Setting no anchor must not reach the services at all, so the join that follows is the first
    // entry in the list.
    crusader->SetCrusadeAnchor(nullptr);
    EXPECT_TRUE(crusade.calls.empty());
    crusader->SetCrusadeAnchor(anchor);
    ASSERT_EQ(crusade.calls.size(), 1u);
    EXPECT_EQ(crusade.calls[0], std::make_tuple('J', anchor->GetHandle(), self));
    EXPECT_EQ(crusader->GetCrusadeAnchor(), anchor);

    crusader->SetProgram(MakeDieProgram(0), kProgramPriorityDie);
    RunFor(3000);
    // Exactly two entries: the death reports the leave once, and not a second time while the body
    // is being dealt with.
    ASSERT_EQ(crusade.calls.size(), 2u);
    EXPECT_EQ(crusade.calls[1], std::make_tuple('L', anchor->GetHandle(), self));
}

// A unit that dies stops counting for its kingdom in its map block, while
// its body lies there and after it is gone: the block is not left marked as
// held by a kingdom that has nothing in it (a loaded game, which counts the
// blocks from their objects, must find the same marks).
TEST_F(CreaturesTest, ADeadUnitNoLongerMarksItsBlockForItsKingdom) {
    CWVisualObject* soldier = Soldier(20, 20, 2);
    ASSERT_NE(soldier, nullptr);
    // The block belongs to the map and is held by pointer here, because the soldier that leads to
    // it will be gone before the last checks.
    TMapBlock* block = soldier->mapBlock;
    ASSERT_NE(block, nullptr);
    // The soldier is the only object of kingdom 2 in this block, so its death must take the count
    // from 1 to 0 and clear the mask bit with it. Kingdom n has bit n, here 1 << 2 = 4.
    EXPECT_EQ(block->kingdomCount[2], 1);
    EXPECT_NE(block->kingdomMask & (1u << 2), 0u);
    const TObjectHandle handle = soldier->GetHandle();
    soldier->SetProgram(MakeDieProgram(0), kProgramPriorityDie);
    // Watches the body for at most 40 rounds of 500, and stops early once the handle no longer
    // leads to the soldier. The marks are checked in every round, so they must be gone within the
    // first 500 and must not come back.
    for (int step = 0; step < 40 && GetObjectByHandle(handle) == soldier; ++step) {
        RunFor(500);
        EXPECT_EQ(block->kingdomCount[2], 0) << step;
        EXPECT_EQ(block->kingdomMask & (1u << 2), 0u) << step;
    }
    if (GetObjectByHandle(handle) == soldier) {
        // A body that still lies there belongs to kingdom 0, which is why it no longer counts for
        // its old one.
        EXPECT_EQ(soldier->kingdom, 0);
    }
    // Long enough for the body to go as well. If its removal took the soldier off the count a
    // second time, the count would no longer be 0.
    RunFor(60000);
    EXPECT_EQ(block->kingdomCount[2], 0);
    EXPECT_EQ(block->kingdomMask & (1u << 2), 0u);
}

TEST_F(CreaturesTest, ACrusaderKeepsItsAnchorThroughASaveAndRefusesACutRecord) {
    auto* crusader = Make<CWCrusader>(kKindCrusader, 10, 10);
    CWVisualObject* anchor = Soldier(20, 20, 1);
    ASSERT_TRUE(crusader && anchor);
    crusader->SetCrusadeAnchor(anchor);
    const TObjectHandle crusaderHandle = crusader->GetHandle();
    const TObjectHandle anchorHandle = anchor->GetHandle();
    const std::vector<std::uint8_t> good = SaveWorld();

    // The load builds new objects, so the pointers from before it are dead. From here on, objects
    // are found again through their handles, which the save keeps.
    ASSERT_EQ(Reload(good), kLoadOk);
    auto* loaded = dynamic_cast<CWCrusader*>(GetObjectByHandle(crusaderHandle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->crusadeAnchor, anchorHandle);
    // Saving the loaded world must give the same bytes again, which covers the other saved fields
    // too and not just the anchor.
    EXPECT_EQ(SaveBytes(SaveWorldChunks), good);

    // An anchor gone before the save is saved as none.
    DestroyObject(GetObjectByHandle(anchorHandle), 0);
    // Gives the removal time to finish. The save below only proves something if the handle leads
    // to no object by then, which the next line insists on.
    RunFor(100);
    ASSERT_EQ(GetObjectByHandle(anchorHandle), nullptr);
    ASSERT_EQ(Reload(SaveWorld()), kLoadOk);
    loaded = dynamic_cast<CWCrusader*>(GetObjectByHandle(crusaderHandle));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->crusadeAnchor, 0);
}

TEST_F(CreaturesTest, TheDragonBreathesMagicFireBetweenItselfAndItsTarget) {
    const TShortPoint expected[8] = {{0, 90},  {78, 63},   {110, 0},  {78, -63},
                                     {0, -90}, {-63, -63}, {-110, 0}, {-78, 63}};
    for (std::uint8_t facing = 0; facing < 8; ++facing) {
        EXPECT_EQ(GetDragonFireOffset(facing).x, expected[facing].x) << int(facing);
        EXPECT_EQ(GetDragonFireOffset(facing).y, expected[facing].y) << int(facing);
    }
    tagDrawDef* fire = AddTestPicture("dragon_fire", 4, 8, 8);
    ASSERT_NE(fire, nullptr);
    auto* dragon = Make<CWDragon>(kKindDragon, 10, 10);
    CWVisualObject* target = Soldier(14, 10, 2);
    ASSERT_TRUE(dragon && target);
    EXPECT_EQ(dragon->shadowX, 40);
    EXPECT_EQ(dragon->shadowY, 70);
    // The strike is called directly, without a program, so the attack picture, the facing and the
    // visible state are set by hand. Facing 2 is the one whose fire offset is (110, 0).
    dragon->SetDrawDef(m_attack, -1, 0, 0);
    dragon->SetFacing(2);
    dragon->ClearFlags(kObjHidden);
    dragon->attack = 7;
    target->health = target->maxHealth = 100;
    dragon->StrikeTarget(target);
    EXPECT_LT(target->health, 100);

    // The fire: at the middle of the two centres, moved 110 pixels east, in
    // the dragon's facing row.
    CWVisualObject* made = nullptr;
    // StrikeTarget does not hand back the fire it makes, so all handles in use are searched for an
    // animation. Handles start at 1, and with several animations the last one found would be
    // taken.
    for (TObjectHandle handle = 1; handle <= GetHighestHandleInUse(); ++handle)
        if (CWVisualObject* object = GetObjectByHandle(handle); object && object->GetKind() == kKindAnimation)
            made = object;
    ASSERT_NE(made, nullptr);
    // The centres lie at 10 * 32 + 16 = 336 and 14 * 32 + 16 = 464, their middle at 400, and the
    // offset brings it to 510. 510 / 32 = 15, so the fire belongs to column 15, one past the
    // target.
    const std::int32_t middleX = ((10 * 32 + 16) + (14 * 32 + 16)) / 2 + 110;
    EXPECT_EQ(made->tileX, middleX / 32);
    ASSERT_NE(made->drawState, nullptr);
    EXPECT_EQ(made->drawState->GetFrameRow(), 2);
}

TEST_F(CreaturesTest, TheMessiahPicksItsSpellsAndShrugsOffMagicAndCurses) {
    // Draws 0 to 7 each pick a spell, and from 8 on there is none, given as -1. The rows 8 and 30
    // are the two ends of that spell-less range, 30 being the highest draw the tests below force.
    const std::pair<std::int32_t, int> picks[] = {{0, 2},  {1, 0},  {2, 1},  {3, 6},  {4, 12},
                                                  {5, 14}, {6, 17}, {7, 20}, {8, -1}, {30, -1}};
    for (const auto& [draw, spell] : picks)
        EXPECT_EQ(GetMessiahSpell(draw), spell) << draw;

    auto* messiah = Make<CWMessiah>(kKindMessiah, 10, 10);
    ASSERT_NE(messiah, nullptr);
    messiah->health = messiah->maxHealth = 100;
    // The call returns 1 although the health stays at 100, so the return value alone does not tell
    // that damage was done.
    EXPECT_EQ(messiah->TakeDamage(3, 50, 0), 1u);
    EXPECT_EQ(messiah->health, 100);
    // Effect n is kept in bit n of spellEffects. Effect 20 is the one a ghost's blow sets in the
    // test further down.
    for (std::uint8_t effect : {6, 7, 13, 14, 20}) {
        messiah->StartSpellEffect(effect, 1000, 0);
        EXPECT_EQ(messiah->spellEffects & (1u << effect), 0u) << int(effect);
    }
    // The counter-check: effect 5 does take hold, so the messiah refuses chosen effects and not
    // every one.
    messiah->StartSpellEffect(5, 1000, 0);
    EXPECT_NE(messiah->spellEffects & (1u << 5), 0u);
}

TEST_F(CreaturesTest, TheMessiahHealsItselfAtThreeQuartersOfItsHealthAndNotAbove) {
    auto* messiah = Make<CWMessiah>(kKindMessiah, 10, 10);
    CWVisualObject* target = Soldier(11, 10, 2);
    ASSERT_TRUE(messiah && target);
    messiah->maxHealth = 100;
    messiah->maxManna = messiah->manna = 500;
    struct TCase {
        std::uint16_t health;
        bool heals;
    };
    // With a maximum of 100 the limit is 75. 75 itself still heals and 76 does not, so the
    // comparison includes the limit.
    for (const TCase c : {TCase{75, true}, TCase{76, false}}) {
        SCOPED_TRACE(c.health);
        messiah->health = c.health;
        // Filled up again for each case, so that what the first strike spent cannot be the reason
        // why the second does not heal.
        messiah->manna = 500;
        // Draw 0 picks spell 2, the healing one. The draw is forced after the creatures are made
        // and right before the strike, so that nothing else uses it up.
        ASSERT_TRUE(ForceNextDraw(0, 30, 0));
        messiah->StrikeTarget(target);
        if (c.heals)
            EXPECT_GT(messiah->health, c.health);
        else
            EXPECT_EQ(messiah->health, c.health);
    }
}

TEST_F(CreaturesTest, TheMessiahFiresAFlameBoltWhenItDrawsNoSpell) {
    ASSERT_NE(AddTestPicture("flame_bolt", 4, 1, 10), nullptr);
    // The fixture registers only the creature kinds, so the bolt's class has to be added here
    // before a strike can create one.
    units.classes[kKindFlameBolt] = [] { return ConstructMissile(kKindFlameBolt); };
    auto* messiah = Make<CWMessiah>(kKindMessiah, 10, 10);
    CWVisualObject* target = Soldier(15, 10, 2);
    ASSERT_TRUE(messiah && target);
    // Counts what was constructed since the start of the test instead of what is on the map, so a
    // bolt that has already hit and vanished still counts.
    auto bolts = [this] {
        return std::count(units.constructed.begin(), units.constructed.end(), kKindFlameBolt);
    };
    // 20 lies between 8 and 30, where GetMessiahSpell gives -1, so the strike falls back to the
    // bolt.
    ASSERT_TRUE(ForceNextDraw(0, 30, 20));
    messiah->StrikeTarget(target);
    EXPECT_EQ(bolts(), 1);
    // A missing target gets nothing.
    ASSERT_TRUE(ForceNextDraw(0, 30, 20));
    messiah->StrikeTarget(nullptr);
    EXPECT_EQ(bolts(), 1);

    // The bolt flies from the launcher's pixel position + 16 to the centre
    // of the target.
    CWVisualObject* bolt = LaunchFlameBolt(*messiah, target, "flame_bolt", 8);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->GetKind(), kKindFlameBolt);
}

TEST_F(CreaturesTest, AGhostsBlowCursesWithAChanceOf71In1001) {
    struct TCase {
        std::int32_t draw;
        bool curses;
    };
    // A draw from 0 to 1000 has 1001 values, and 0 to 70 are the 71 that curse. The cases take
    // both ends of the range and both sides of the limit.
    for (const TCase c : {TCase{0, true}, TCase{70, true}, TCase{71, false}, TCase{1000, false}}) {
        SCOPED_TRACE(c.draw);
        auto* ghost = Make<CWGhost>(kKindGhost, 10, 10);
        CWVisualObject* target = Soldier(11, 10, 2);
        ASSERT_TRUE(ghost && target);
        ghost->sightRadius = 3;
        // Plenty of manna for the ghost and plenty of health for the target, so that neither a
        // lack of manna nor the target's death decides the outcome, only the draw.
        ghost->manna = ghost->maxManna = 1000;
        target->health = target->maxHealth = 1000;
        ASSERT_TRUE(ForceNextDraw(0, 1000, c.draw));
        ghost->StrikeTarget(target);
        EXPECT_EQ((target->spellEffects & (1u << 20)) != 0, c.curses);
        // Clears the two cells for the next case. The ghost and target pointers are dead after
        // this.
        DeleteAllObjects();
    }
}

TEST_F(CreaturesTest, ADyingDragonIsDrawnAboveTheOthers) {
    auto* dragon = Make<CWDragon>(kKindDragon, 10, 10);
    ASSERT_NE(dragon, nullptr);
    const TObjectHandle handle = dragon->GetHandle();
    // A starting depth well away from 300, so that the value checked at the end can only come from
    // the dying.
    dragon->SetDepth(120);
    dragon->SetProgram(MakeDieProgram(0), kProgramPriorityDie);
    Step();
    CWVisualObject* still = GetObjectByHandle(handle);
    // The body must still be there after one step, otherwise the reads of its command and depth
    // below would use a dead pointer.
    ASSERT_EQ(still, dragon);
    ASSERT_NE(dragon->currentCmd, nullptr);
    EXPECT_EQ(dragon->currentCmd->Id(), kCmdDie);
    EXPECT_EQ(dragon->depth, 300);
}

// Runs each creature twice from the same moment, once straight on and once from a save, and
// compares the two worlds byte by byte. Any state that steers a creature but is missing from the
// save shows up as a difference.
TEST_F(CreaturesTest, EachCreatureSavedMidActionGoesOnAsTheSavedOneDoes) {
    struct TCase {
        const char* label;
        std::uint16_t kind;
        // Sets the creature to work; null leaves it to its idle program.
        void (*start)(CWUnit& unit);
        std::uint32_t before;
        std::uint32_t after;
    };
    const TCase cases[] = {
        {"grazing and wandering cow", kKindCow, nullptr, 1000, 40000},
        {"wandering bear", kKindBear, nullptr, 2000, 40000},
        {"flying eagle", kKindEagle, nullptr, 1500, 20000},
        {"walking ninja", kKindNinja,
         [](CWUnit& u) { u.SetProgram(MakeMoveProgram(40, 40, 0, 0, 0), kProgramPriorityDefault); }, 1200,
         10000},
        {"walking crusader", kKindCrusader,
         [](CWUnit& u) { u.SetProgram(MakeMoveProgram(40, 12, 0, 0, 0), kProgramPriorityDefault); }, 900,
         10000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The definition's own race part is kept here. With a part of the test's own, the loaded
        // creature would get other values than the one that ran straight on, and the worlds would
        // differ for that reason alone.
        CWUnit* unit = Make<CWUnit>(c.kind, 12, 12, 1, false);
        ASSERT_NE(unit, nullptr);
        if (c.start)
            c.start(*unit);
        RunFor(c.before);
        const std::vector<std::uint8_t> saved = SaveWorld();
        RunFor(c.after);
        // SaveBytes and not SaveWorld: the latter would replace the kept map cells with those of
        // this later moment, while the Reload below needs the cells as they were at the first
        // save.
        const std::vector<std::uint8_t> straight = SaveBytes(SaveWorldChunks);
        ASSERT_EQ(Reload(saved), kLoadOk);
        // Turns the clock back to the moment of the save, so that both runs cover the same stretch
        // of time. The cow is saved after 1000, runs on to 41000, and is then loaded and run from
        // 1000 to 41000 again.
        m_time -= c.after;
        RunFor(c.after);
        EXPECT_EQ(SaveBytes(SaveWorldChunks), straight);
        DeleteAllObjects();
    }
}

TEST_F(CreaturesTest, TheBearWandersOffAfterIdling) {
    auto* bear = Make<CWBear>(kKindBear, 30, 30);
    ASSERT_NE(bear, nullptr);
    bool moved = false;
    // The test does not fix when the bear sets off. It looks after every 1000, up to 120 times,
    // and stops at the first change of cell, so a bear that later returns to its start still
    // counts as moved.
    for (int i = 0; i < 120 && !moved; ++i) {
        RunFor(1000);
        moved = bear->tileX != 30 || bear->tileY != 30;
    }
    EXPECT_TRUE(moved);
}

TEST_F(CreaturesTest, TheBearIdlesWandersAndMovesAndStaysInsideAHolder) {
    auto* bear = Make<CWBear>(kKindBear, 10, 10);
    ASSERT_NE(bear, nullptr);
    TProgram* idle = bear->MakeDefaultProgram(0);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->Kind(), kProgBearIdle);
    EXPECT_EQ(idle->Priority(), kProgramPriorityIdle);
    ASSERT_EQ(idle->Count(), 4u);
    // Each row holds the command's id, then what Next gives for 1 to 4, as command numbers counted
    // from 1. Idle leads on to 2, the wander; its first way leads to 3, the move; and the first
    // two ways of the move lead back to 1.
    const std::uint16_t expected[3][5] = {
        {kCmdIdle, 2, 1, 1, 1}, {kCmdWander, 3, 1, 2, 3}, {kCmdMove, 1, 1, 3, 3}};
    for (int i = 0; i < 3; ++i) {
        const TProgramCmd* cmd = idle->Cmd(i + 1);
        EXPECT_EQ(cmd->Id(), expected[i][0]) << i;
        for (int r = 1; r <= 4; ++r)
            EXPECT_EQ(cmd->Next(r), expected[i][r]) << i << " " << r;
    }
    EXPECT_EQ(idle->Cmd(1)->A(), 6u);
    EXPECT_EQ(idle->Cmd(3)->C(), 2u);
    // The program was only asked for and never given to the bear, so the test owns it and must
    // free it.
    FreeObjectProgram(&idle);

    // The flag alone decides which default program is made; the bear is not really put into a
    // holder. It is cleared again at the end so that the bear is not left marked as held.
    bear->SetFlags(kObjInside);
    TProgram* stay = bear->MakeDefaultProgram(0);
    ASSERT_NE(stay, nullptr);
    EXPECT_EQ(stay->Kind(), kProgStayInHolder);
    EXPECT_EQ(stay->Cmd(1)->Id(), kCmdDelay);
    EXPECT_EQ(stay->Cmd(1)->A(), 10000u);
    FreeObjectProgram(&stay);
    bear->ClearFlags(kObjInside);
}

TEST_F(CreaturesTest, WanderingKeepsItsRadiusAndItsMarginFromTheEdges) {
    auto* bear = Make<CWBear>(kKindBear, 3, 60);
    ASSERT_NE(bear, nullptr);
    struct TCase {
        const char* label;
        std::uint32_t radius;
        std::uint32_t margin;
        std::int16_t left, top, right, bottom;
    };
    // The centre is (3, 60) on a map of cells 0 to 63. Radius 2 gives columns 1 to 5 and rows 58
    // to 62. Margin 10 leaves 10 to 53 both ways, although the centre itself lies outside that.
    // The last radius exceeds the map, so only its edges limit the target.
    const TCase cases[] = {
        {"near", 2, 0, 1, 58, 5, 62},
        {"whole map inside a margin", kTestMapSize, 10, 10, 10, 53, 53},
        {"unbounded", 0xFFFF, 0, 0, 0, 63, 63},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        TProgram* p = NewProgram(kProgMove, 2);
        TProgramCmd* in = SetProgramCmd(p, 1, kCmdWander, 2, 2, 1, 2);
        in->SetCell(3, 60);
        in->SetA(c.radius);
        in->SetB(c.margin);
        TProgramCmd* out = SetProgramCmd(p, 2, kCmdMove, 1, 1, 2, 2);
        // WanderStep reads the centre, radius and margin from cmdIn and writes the chosen cell
        // into cmdOut. Setting both by hand lets the step be called alone, without running a
        // program.
        bear->cmdIn = in;
        bear->cmdOut = out;
        bool sawLow = false;
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(WanderStep(*bear), 1u);
            EXPECT_EQ(out->X1(), out->X2());
            EXPECT_GE(out->X1(), c.left);
            EXPECT_LE(out->X1(), c.right);
            EXPECT_GE(out->Y1(), c.top);
            EXPECT_LE(out->Y1(), c.bottom);
            // The bounds alone would also hold for a step that always picks the same cell.
            // Reaching the left column at least once shows that the range is used down to its low
            // end.
            sawLow = sawLow || out->X1() == c.left;
        }
        EXPECT_TRUE(sawLow);
        // With no command to receive the target, the step must answer 2 instead of writing through
        // a null pointer.
        bear->cmdOut = nullptr;
        EXPECT_EQ(WanderStep(*bear), 2u);
        // Both pointers lead into the program, so the bear has to let go of them before the memory
        // is freed.
        bear->cmdIn = nullptr;
        FreeMemory(p);
    }
}

// ---- Birth, fading, impersonation ----

// A summoned kind shows its birth animation once through the animate step,
// then goes on with its default program.
TEST_F(CreaturesTest, ASummonedTrollPlaysItsBirthAnimationOnceAndGoesOn) {
    ASSERT_STREQ(GetUnitBirthAnimation(kKindTroll), "spawn");
    // The starter content draws it; a world without it gets a test picture.
    tagDrawDef* spawn = FindDrawDef("spawn");
    if (!spawn)
        spawn = AddTestPicture("spawn", 5, 8, 10); // 500 ms
    ASSERT_NE(spawn, nullptr);
    // The waits below add up to 800, so an animation of at most 700 is still running at the first
    // look and over at the second. A longer one would make the last check fail without any fault
    // in the troll.
    ASSERT_LE(GetAnimationLength(spawn), 700u);
    auto* troll = Make<CWTroll>(kKindTroll, 10, 10);
    ASSERT_NE(troll, nullptr);
    troll->SetProgram(MakeAnimateProgram(0), kProgramPriorityDefault);
    RunFor(100);
    ASSERT_NE(troll->program, nullptr);
    EXPECT_EQ(troll->program->Kind(), kProgAnimate);
    EXPECT_EQ(troll->GetCurrentDrawDef(), spawn);
    RunFor(700);
    ASSERT_NE(troll->program, nullptr);
    EXPECT_NE(troll->program->Kind(), kProgAnimate);
}

// A crusader fades in: drawn blended, more of it each step, and plainly once
// the fade is over.
TEST_F(CreaturesTest, ACrusaderFadesInAndIsDrawnPlainlyAfterwards) {
    auto* crusader = Make<CWCrusader>(kKindCrusader, 10, 10);
    ASSERT_NE(crusader, nullptr);
    crusader->SetProgram(MakeFadeProgram(1, 30, 0), kProgramPriorityDefault);
    RunFor(60);
    ASSERT_NE(crusader->drawState, nullptr);
    EXPECT_EQ(crusader->drawState->GetDrawMode(), IMAGE_MODE_BLEND);
    // Kept for comparison: the level falls as the fade goes on, so a later reading must be lower
    // while the mode is still blended.
    const int early = crusader->drawState->GetModeLevel();
    RunFor(150);
    EXPECT_EQ(crusader->drawState->GetDrawMode(), IMAGE_MODE_BLEND);
    EXPECT_LT(crusader->drawState->GetModeLevel(), early);
    RunFor(500);
    EXPECT_EQ(crusader->drawState->GetDrawMode(), IMAGE_MODE_NORMAL);
    ASSERT_NE(crusader->program, nullptr);
    EXPECT_NE(crusader->program->Kind(), kProgFade);
}

// A spy walks up to an enemy and takes its kingdom's look; an enemy ninja
// idling near it spends its manna to unmask it, and the spy shows its own
// kingdom again.
TEST_F(CreaturesTest, ASpyImpersonatesAnEnemyAndANinjaUnmasksIt) {
    auto* spy = Make<CWSpy>(kKindSpy, 10, 10, 1);
    CWVisualObject* enemy = Soldier(13, 10, 2);
    ASSERT_TRUE(spy && enemy);
    // A spy has a disguise record from the start. Showing its own kingdom, here 1, is what being
    // undisguised looks like, so the unmasking is checked by that value and not by a null pointer.
    ASSERT_NE(spy->disguise, nullptr);
    EXPECT_EQ(spy->disguise->kingdom, 1);
    spy->SetProgram(MakeImpersonateProgram(enemy->GetHandle()), kProgramPriorityDefault);
    RunFor(10000);
    ASSERT_NE(spy->disguise, nullptr);
    EXPECT_EQ(spy->disguise->kingdom, 2);
    EXPECT_EQ(spy->GetDisguiseKingdom(), 2);
    EXPECT_LT(spy->disguise->value, 100); // the impersonation was paid for

    // The ninja is made only now, so that it cannot disturb the impersonation. It gets no program
    // from the test, so the unmasking has to come from what it does by itself.
    auto* ninja = Make<CWNinja>(kKindNinja, 16, 10, 2);
    ASSERT_NE(ninja, nullptr);
    ninja->SetMaxManna(100);
    ninja->SetManna(100);
    RunFor(5000);
    ASSERT_NE(spy->disguise, nullptr);
    EXPECT_EQ(spy->disguise->kingdom, 1);
    // The spent manna ties the unmasking to the ninja; without this check, a disguise that simply
    // ended by itself would pass as well.
    EXPECT_LT(ninja->GetManna(), 100);
}

} // namespace
