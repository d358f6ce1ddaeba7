// Unit orders: which program each order starts, orders with several targets,
// the Guard order spread over a group, the cloak, experience with elite
// units and the kingdom-wide share, learned spells, the information panel,
// and a unit's death leaving its kingdom once.
#include "game/objects/core/ObjList.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/units/Spells.h"
#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/Strings.h"
#include "tests/game/units/UnitWorld.h"

#include <string>

namespace {

// Gives units orders, experience, spells and die programs on a test map and reads back the state
// this leaves: program and commands, hooks, levels, spell bits, menu, kingdom counts and map
// cells. An order built by Order with a list of target words goes into UsePower, which fills the
// unit's program. Many tests check that program at once; others carry it on with Step or RunFor
// until its effect shows. Units belong to kingdom 1 unless Soldier gets another number. The
// experience and learned-spell fixtures build on this class, and the second also puts back the
// order table it changes, which the tests share.
class UnitOrdersTest : public CUnitWorldTest {};

// ---- Orders to programs ----

TEST_F(UnitOrdersTest, EachOrderStartsItsProgram) {
    // One row of the table: an order's action, the shape of its targets, and the program kind and
    // priority it must lead to.
    struct TCase {
        const char* action;
        int target; // 0 a point, 1 the enemy, 2 two points
        std::uint16_t kind;
        std::uint16_t priority;
    };
    // Several actions share a program kind: the three move actions give kProgMove, and Attack and
    // attack_type give kProgAttack. This table cannot tell those apart; for the moves the next
    // test checks the mode word.
    const TCase cases[] = {
        {"Move", 0, kProgMove, kProgramPriorityDefault},
        {"move_advance", 0, kProgMove, kProgramPriorityDefault},
        {"move_sneak", 0, kProgMove, kProgramPriorityDefault},
        {"Attack", 1, kProgAttack, kProgramPriorityDefault},
        {"attack_type", 1, kProgAttack, kProgramPriorityDefault},
        {"attack_ground", 0, kProgAttackGround, kProgramPriorityDefault},
        {"Patrol", 2, kProgPatrol, kProgramPriorityDefault},
        {"Unload", 0, kProgUnloadUnits, kProgramPriorityDefault},
        {"Explore", 0, kProgExplore, kProgramPriorityDefault},
        {"Murder", 1, kProgMurder, kProgramPriorityDefault},
        {"impersonate", 1, kProgImpersonate, kProgramPriorityDefault},
        {"reveal_self", 0, kProgRevealSelf, kProgramPriorityDefault},
        {"hold_steady", 0, kProgHoldSteady, kProgramPriorityDefault},
    };
    // A fresh pair of units for each row keeps the program left by one order from standing in for
    // the result of the next.
    for (const TCase& c : cases) {
        CWUnit* unit = Soldier(10, 10);
        CWUnit* enemy = Soldier(30, 30, 2);
        ASSERT_TRUE(unit && enemy);
        std::vector<std::uint32_t> entries;
        // Turns the row's target number into order entries. Patrol has 2 and gets the points
        // (20,10) and (20,20); Explore has 0 and gets (20,12). Orders such as reveal_self are
        // given a point as well.
        if (c.target == 1)
            entries = {Handle(enemy)};
        else if (c.target == 2)
            entries = {Point(20, 10), Point(20, 20)};
        else
            entries = {Point(20, 12)};
        unit->UsePower(&Order(c.action, entries));
        // A fatal check, since the lines below go through the pointer. The action is printed
        // because the rows share these checks.
        ASSERT_NE(unit->program, nullptr) << c.action;
        EXPECT_EQ(unit->program->Kind(), c.kind) << c.action;
        EXPECT_EQ(unit->program->Priority(), c.priority) << c.action;
        EXPECT_TRUE(unit->GetFlags() & kObjKeptOnStop) << c.action;
        // Both units go before the next row, which puts its own pair on the same tiles, (10,10)
        // and (30,30).
        DestroyObject(unit, 0);
        DestroyObject(enemy, 0);
    }
}

// The three move orders build the same command and differ in its C word: 0 for Move, 1 for
// move_sneak, 2 for move_advance.
TEST_F(UnitOrdersTest, MoveModesGoToTheMoveCommand) {
    const std::pair<const char*, std::uint32_t> modes[] = {
        {"Move", 0}, {"move_advance", 2}, {"move_sneak", 1}};
    for (const auto& [action, mode] : modes) {
        CWUnit* unit = Soldier(10, 10);
        unit->UsePower(&Order(action, {Point(20, 12)}));
        ASSERT_TRUE(unit->program);
        const TProgramCmd* move = unit->program->Cmd(1);
        EXPECT_EQ(move->Id(), kCmdMove);
        EXPECT_EQ(move->C(), mode) << action;
        EXPECT_EQ(move->X1(), 20);
        EXPECT_EQ(move->Y1(), 12);
        DestroyObject(unit, 0);
    }
}

// Checks the plan first, command by command, and then walks it to see that the unit follows it.
TEST_F(UnitOrdersTest, AMoveWithSeveralTargetsVisitsPointsAndObjectsInTheirOrder) {
    CWUnit* unit = Soldier(5, 5);
    CWUnit* friendUnit = Soldier(15, 5);
    unit->UsePower(&Order("Move", {Point(8, 5), Handle(friendUnit), Point(8, 9)}));
    ASSERT_TRUE(unit->program);
    EXPECT_EQ(unit->program->Kind(), kProgMove);
    // Three targets give a count of 4, because the commands are numbered from 1 and the count is
    // one more than the last number.
    ASSERT_EQ(unit->program->Count(), 4);
    const TProgramCmd* first = unit->program->Cmd(1);
    const TProgramCmd* second = unit->program->Cmd(2);
    const TProgramCmd* third = unit->program->Cmd(3);
    EXPECT_EQ(first->Id(), kCmdMove);
    EXPECT_EQ(first->X1(), 8);
    // A handle of 0 marks a command aimed at a point; the second command carries the friend's
    // handle instead.
    EXPECT_EQ(first->Handle(), 0);
    EXPECT_EQ(second->Handle(), friendUnit->GetHandle());
    EXPECT_EQ(third->X1(), 8);
    EXPECT_EQ(third->Y1(), 9);
    // A next number of 0 ends the chain, so the route does not start over.
    EXPECT_EQ(third->Next1(), 0);

    std::vector<std::pair<int, int>> reached;
    // Ends when the unit leaves the move program, for example on going idle, or after 600 steps if
    // it never arrives. The null check comes first because the program is read again after each
    // step.
    for (int i = 0; i < 600 && unit->program && unit->program->Kind() == kProgMove; ++i) {
        Step();
        // Notes a visit to (8,5) or (8,9) and skips a repeat of the last one noted, so a unit
        // standing on (8,5) for several steps adds one entry.
        if (unit->tileX == 8 && (unit->tileY == 5 || unit->tileY == 9) &&
            (reached.empty() || reached.back() != std::make_pair<int, int>(unit->tileX, unit->tileY)))
            reached.emplace_back(unit->tileX, unit->tileY);
    }
    // front and back need a filled list. They fix the order of the two points, while a second pass
    // over one of them in between is allowed.
    ASSERT_GE(reached.size(), 2u);
    EXPECT_EQ(reached.front(), std::make_pair(8, 5));
    EXPECT_EQ(reached.back(), std::make_pair(8, 9));
}

// Each object target becomes a move and an attack, and the point at (3,3) adds nothing: two
// objects make 4 commands, so the count is 5.
TEST_F(UnitOrdersTest, AnAttackOnSeveralTargetsMovesAndAttacksEachObjectAndSkipsPoints) {
    CWUnit* unit = Soldier(5, 5);
    CWUnit* a = Soldier(30, 30, 2);
    CWUnit* b = Soldier(40, 30, 2);
    // Set before the order is given, because the move command built from it is expected to hold
    // this 2 in its A word.
    unit->raceDef->range = 2;
    unit->UsePower(&Order("Attack", {Handle(a), Point(3, 3), Handle(b)}));
    ASSERT_TRUE(unit->program);
    EXPECT_EQ(unit->program->Kind(), kProgAttack);
    ASSERT_EQ(unit->program->Count(), 5);
    EXPECT_EQ(unit->program->Cmd(1)->Id(), kCmdMove);
    EXPECT_EQ(unit->program->Cmd(1)->A(), 2u);
    EXPECT_EQ(unit->program->Cmd(1)->Handle(), a->GetHandle());
    EXPECT_EQ(unit->program->Cmd(2)->Id(), kCmdAttack);
    EXPECT_EQ(unit->program->Cmd(2)->Handle(), a->GetHandle());
    // Command 3 already belongs to the second enemy, so the skipped point leaves no gap in the
    // numbering.
    EXPECT_EQ(unit->program->Cmd(3)->Handle(), b->GetHandle());
    EXPECT_EQ(unit->program->Cmd(4)->Next1(), 0);
}

// Covers two ways to have no target: an Attack whose single entry names nothing usable, and orders
// with an empty list. The kind is saved as a value, so the comparison needs no pointer to an
// earlier program.
TEST_F(UnitOrdersTest, AnOrderWithoutUsableTargetsLeavesTheProgram) {
    CWUnit* unit = Soldier(5, 5);
    ASSERT_TRUE(unit->program);
    const std::uint16_t kind = unit->program->Kind();
    unit->UsePower(&Order("Attack", {0x80000000u | 4321u}));
    unit->UsePower(&Order("Move", {}));
    unit->UsePower(&Order("Capture", {}));
    ASSERT_TRUE(unit->program);
    EXPECT_EQ(unit->program->Kind(), kind);
}

// Guard number i must start with object i % 3: guards 0 and 3 take the first object, 1 and 4 the
// second, 2 the third.
TEST_F(UnitOrdersTest, AGroupGuardingThreeObjectsSpreadsOverThemInTurn) {
    std::vector<CWUnit*> guarded = {Soldier(20, 20), Soldier(22, 20), Soldier(24, 20)};
    std::vector<CWUnit*> guards;
    for (std::int16_t i = 0; i < 5; ++i)
        guards.push_back(Soldier(static_cast<std::int16_t>(10 + i), 10));
    // One order is built and kept by reference, then handed to the five guards one after another,
    // as a group would receive it.
    tagOrderDef& order = Order("Guard", {Handle(guarded[0]), Handle(guarded[1]), Handle(guarded[2])});
    for (CWUnit* guard : guards)
        guard->UsePower(&order);
    for (std::size_t i = 0; i < guards.size(); ++i) {
        EXPECT_EQ(guards[i]->GetFirstHookedTo(), guarded[i % 3]) << i;
        // The spread changes which object comes first, not how many are guarded: every guard stays
        // hooked to the three, which is why the first object counts five guards below.
        EXPECT_EQ(guards[i]->hookedTo->GetCount(), 3u) << i;
    }
    // Each guarded object knows all its guards.
    EXPECT_EQ(guarded[0]->hookedBy->GetCount(), 5u);
}

TEST_F(UnitOrdersTest, AnOrderDropsThePreIdleProgramAndTheHooks) {
    CWUnit* unit = Soldier(5, 5);
    CWUnit* other = Soldier(9, 9);
    // A hook has two sides, the guarded unit's list and the guard's own, and the test sets up both
    // by hand. The order must undo both, or one unit would go on naming the other.
    other->AddHookedBy(unit);
    unit->HookTo(other);
    unit->preIdleProgram = MakeIdleProgram();
    unit->UsePower(&Order("Move", {Point(7, 5)}));
    EXPECT_EQ(unit->preIdleProgram, nullptr);
    EXPECT_EQ(unit->GetFirstHookedTo(), nullptr);
    // The list itself is gone once its last guard leaves; it does not stay behind empty.
    EXPECT_EQ(other->hookedBy, nullptr);
}

// ---- Experience ----

class UnitExperienceTest : public UnitOrdersTest {
protected:
    // The base set-up runs first because it makes the world the kingdom is looked up in. Fixed
    // maxExp and expSpeed make the level steps predictable; tests that want a level from a single
    // point raise expSpeed to 100.
    void SetUp() override {
        UnitOrdersTest::SetUp();
        record = GetKingdom(1);
        ASSERT_NE(record, nullptr);
        record->maxExp = 30;
        record->expSpeed = 1;
    }
    // Points at the kingdom found by SetUp; the fixture does not own or free it.
    TKingdom* record = nullptr;
};

TEST_F(UnitExperienceTest, ALevelReachingTwelveMakesTheUnitEliteOnce) {
    CWUnit* unit = Soldier(5, 5);
    // One below the elite level, so the single point given below crosses it.
    unit->level = 11;
    unit->experience = 0;
    record->expSpeed = 100; // every point is a level
    unit->AddExperience(1, 0);
    EXPECT_EQ(unit->level, 12);
    EXPECT_TRUE(unit->GetFlags() & kObjNamed);
    // A later level does not name it again.
    unit->SetDisplayName("Kept");
    unit->AddExperience(1, 0);
    EXPECT_EQ(unit->level, 13);
    // The name set by hand is a marker: naming the unit again on the step from 12 to 13 would have
    // replaced it.
    EXPECT_STREQ(unit->GetDisplayName(), "Kept");
}

// The bonus of 7 goes on both values: 50 becomes 57 and 40 becomes 47. The unit stays 10 points
// short of full, so a level does not heal it.
TEST_F(UnitExperienceTest, ARisingLevelAddsTheKingdomsHealthBonus) {
    CWUnit* unit = Soldier(5, 5);
    record->hpBonus = 7;
    record->expSpeed = 100;
    unit->maxHealth = 50;
    unit->health = 40;
    unit->AddExperience(1, 0);
    EXPECT_EQ(unit->maxHealth, 57);
    EXPECT_EQ(unit->health, 47);
}

// Nineteen single points only move the counter. The twentieth sets it back to 0 and gives the
// kingdom's units one point each, the giver included, which is why it ends with 21: 20 of its own
// and 1 from the share.
TEST_F(UnitExperienceTest, TheKingdomShareFiresOnTheTwentiethPoint) {
    CWUnit* giver = Soldier(5, 5);
    CWUnit* other = Soldier(30, 30);
    // High levels with speed 1: single points never raise a level here.
    giver->level = other->level = 25;
    record->kungFuExp = 0;
    for (int i = 0; i < 19; ++i)
        giver->AddExperience(1, 1);
    EXPECT_EQ(record->kungFuExp, 19);
    EXPECT_EQ(other->experience, 0);
    giver->AddExperience(1, 1);
    EXPECT_EQ(record->kungFuExp, 0);
    EXPECT_EQ(other->experience, 1);
    EXPECT_EQ(giver->experience, 21);
}

// A counter of -1 switches the share off. Forty points are enough to expose a counter that still
// moved: from -1 it would reach 20 after 21 of them.
TEST_F(UnitExperienceTest, ANegativeCounterNeverShares) {
    CWUnit* giver = Soldier(5, 5);
    CWUnit* other = Soldier(30, 30);
    giver->level = other->level = 25;
    record->kungFuExp = -1;
    for (int i = 0; i < 40; ++i)
        giver->AddExperience(1, 1);
    EXPECT_EQ(record->kungFuExp, -1);
    EXPECT_EQ(other->experience, 0);
}

// With the counter at 19 the next point fires the share at once. The other unit rises from level 0
// to 1 but keeps 50 health, where experience of its own would have added the bonus of 10.
TEST_F(UnitExperienceTest, TheKingdomShareRaisesNoHealthOnTheLevelsItGives) {
    CWUnit* giver = Soldier(5, 5);
    CWUnit* other = Soldier(30, 30);
    giver->level = 25;
    other->level = 0; // one point raises it
    other->maxHealth = 50;
    record->hpBonus = 10;
    record->kungFuExp = 19;
    giver->AddExperience(1, 1);
    EXPECT_EQ(other->level, 1);
    EXPECT_EQ(other->maxHealth, 50);
}

// The aura needs an elite unit and the kingdom's kungFu set. With a range of 1 it reaches the unit
// one tile away and not the one ten tiles away.
TEST_F(UnitExperienceTest, AnEliteWithAnAuraTeachesTheUnitsInItsRange) {
    CWUnit* elite = Soldier(10, 10);
    CWUnit* near = Soldier(11, 10);
    CWUnit* far = Soldier(20, 10);
    // High levels keep these few points from raising anyone, so the experience fields show the
    // plain sums.
    elite->level = near->level = far->level = 25;
    elite->SetFlags(kObjNamed);
    elite->raceDef->range = 1;
    record->kungFu = 1;
    // The neighbour receives the full 3 points, not a part of them.
    elite->AddExperience(3, 1);
    EXPECT_EQ(near->experience, 3);
    EXPECT_EQ(far->experience, 0);
}

TEST_F(UnitExperienceTest, ADeadUnitLearnsNothing) {
    CWUnit* unit = Soldier(5, 5);
    unit->level = 25;
    unit->SetFlags(kObjDying);
    unit->AddExperience(5, 1);
    EXPECT_EQ(unit->experience, 0);
    // The flag was set by hand with no die program behind it, so it comes off before the world is
    // taken down.
    unit->ClearFlags(kObjDying);
}

// ---- Information panel ----

TEST_F(UnitOrdersTest, TheInfoPanelShowsAttackDefenceLevelAndManna) {
    CWUnit* unit = Soldier(5, 5);
    unit->attack = 9;
    unit->defence = 4;
    unit->level = 2;
    unit->maxManna = 80;
    unit->manna = 30;
    std::uint8_t record[kObjectInfoSize];
    // The query takes the buffer's address as an integer and writes the record there. The caller
    // owns the buffer, which must hold kObjectInfoSize bytes.
    EXPECT_EQ(unit->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record)), 0u);
    CObjectInfoReader info(record);
    EXPECT_EQ(info.GetHealth(), unit->health);
    // Attack and defence are compared with the getters rather than with 9 and 4, since the panel
    // shows what the getters return and not the bare fields.
    EXPECT_EQ(std::string(info.GetValueText(0)), std::to_string(unit->GetAttack()));
    EXPECT_EQ(std::string(info.GetValueText(1)), std::to_string(unit->GetDefence()));
    EXPECT_STREQ(info.GetValueText(2), "2");
    EXPECT_STREQ(info.GetValueText(3), "30");
    EXPECT_EQ(info.GetValueIcon(3), FindIconDef("mannaicon"));
    EXPECT_EQ(info.GetSecondBar(), 30);
    EXPECT_EQ(info.GetSecondBarMax(), 80);
    EXPECT_STREQ(info.GetValueText(4), "");
}

TEST_F(UnitOrdersTest, AnUpgradeShowsItsPercentageWithTwoDigits) {
    CWUnit* unit = Soldier(5, 5);
    TProgram* upgrade = MakeUpgradeProgram(0);
    unit->SetProgram(upgrade, kProgramPriorityDefault);
    ASSERT_TRUE(unit->program && unit->currentCmd);
    // An upgrade of an unknown class ends at once; set the state by hand.
    TProgram* held = NewProgram(kProgUpgrade, 1);
    SetProgramCmd(held, 1, kCmdUpgrade, 0, 0, 1, 1);
    // The unit's old program is freed before its pointer is overwritten. currentCmd and cmdIn must
    // be reset along with it, or they could still point into the freed program.
    FreeObjectProgram(&unit->program);
    unit->program = held;
    unit->currentCmd = held->Cmd(1);
    unit->cmdIn = nullptr;
    TUnitCommandState::SetTotal(*held, 100);
    // 5 of 100 is 5 percent, a single digit, so the text must be padded to "05%".
    TUnitCommandState::SetCounter(*held, 5);
    std::uint8_t record[kObjectInfoSize];
    unit->Query(kQueryFillInfo, reinterpret_cast<std::uintptr_t>(record));
    CObjectInfoReader info(record);
    EXPECT_STREQ(info.GetValueText(3), "05%");
    EXPECT_EQ(info.GetValueIcon(3), FindIconDef("buildicon"));
    unit->currentCmd = nullptr;
}

// An enemy normally gives 2, but under fog it gives the same 0 as an own unit, so the map does not
// betray it.
TEST_F(UnitOrdersTest, TheMinimapDotMarksHostileUnitsOnly) {
    CWUnit* own = Soldier(5, 5, 1);
    CWUnit* enemy = Soldier(9, 9, 2);
    EXPECT_EQ(own->Query(kQueryMinimapDot, 0), 0u);
    EXPECT_EQ(enemy->Query(kQueryMinimapDot, 0), 2u);
    enemy->SetFlags(kObjFogged);
    EXPECT_EQ(enemy->Query(kQueryMinimapDot, 0), 0u);
}

// ---- Spells ----

TEST_F(UnitOrdersTest, ACloakWithoutPowerShowsNotPowerAndKeepsTheProgram) {
    CWUnit* unit = Soldier(5, 5);
    unit->UsePower(&Order("Move", {Point(30, 5)}));
    ASSERT_TRUE(unit->program);
    // Compared later by pointer, so even an equal program built anew would count as a change.
    const TProgram* before = unit->program;
    const std::size_t messages = view.messages.size();
    unit->UsePower(&Order("cloak", {}));
    EXPECT_EQ(view.messages.size(), messages + 1);
    EXPECT_EQ(view.messages.back().text, GetString("viewmsg", "notpower", 0));
    EXPECT_EQ(unit->program, before);
    // spellEffects holds one bit per spell, at the position of the spell's number.
    EXPECT_FALSE(unit->spellEffects & (1u << kCloakSpell));
}

// No step runs between the orders and the checks: both cloak and Uncloak take effect inside
// UsePower, and the manna is paid there too.
TEST_F(UnitOrdersTest, ACloakWithPowerHidesTheUnitAndUncloakShowsIt) {
    CWUnit* unit = Soldier(5, 5);
    unit->maxManna = unit->manna = 1000;
    const std::size_t messages = view.messages.size();
    unit->UsePower(&Order("cloak", {}));
    EXPECT_EQ(view.messages.size(), messages);
    EXPECT_TRUE(unit->spellEffects & (1u << kCloakSpell));
    EXPECT_LT(unit->manna, 1000);
    unit->UsePower(&Order("Uncloak", {}));
    EXPECT_FALSE(unit->spellEffects & (1u << kCloakSpell));
}

TEST_F(UnitOrdersTest, ASpellCostingMoreThanTheMannaWaitsInStepsOfTwoSeconds) {
    CWUnit* unit = Soldier(5, 5);
    unit->maxManna = 200;
    unit->manna = 1;
    const std::uint16_t cost = GetSpellManaCost(kBlessSpell, nullptr);
    ASSERT_GT(cost, 1);
    // The first entry of a spell order is the spell's number and the second its target.
    unit->UsePower(&Order("spell", {static_cast<std::uint32_t>(kBlessSpell), Point(5, 5)}));
    ASSERT_TRUE(unit->program);
    EXPECT_EQ(unit->program->Kind(), kProgCastSpell);
    // Steps on until the spell command itself is current, as other commands may come before it;
    // the limit of 100 keeps a stuck program from hanging the test.
    for (int i = 0; i < 100 && unit->currentCmd && unit->currentCmd->Id() != kCmdSpell; ++i)
        Step();
    ASSERT_TRUE(unit->currentCmd);
    ASSERT_EQ(unit->currentCmd->Id(), kCmdSpell);
    // The builder reads the cost through the unit services, which the test
    // world does not install: the command takes it here.
    unit->currentCmd->SetC(cost);
    if (unit->cmdIn)
        unit->cmdIn->SetC(cost);
    // Set again because the steps above may have changed the manna, and the wait depends on having
    // less than the cost.
    unit->manna = 1;
    std::uint32_t delay = 0;
    // Called directly to see one try: 0 means the command is not finished, and delay comes back as
    // 2000 milliseconds until the next. The spell's bit must still be clear.
    EXPECT_EQ(unit->SpellStep(delay), 0);
    EXPECT_EQ(delay, 2000u);
    EXPECT_FALSE(unit->spellEffects & (1u << kBlessSpell));
}

// The unit blesses itself. The bit and the lower manna show that the spell acted, and the return
// to the idle program shows that its command ended.
TEST_F(UnitOrdersTest, ASpellWithEnoughMannaActsAndEndsItsCommand) {
    CWUnit* unit = Soldier(5, 5);
    unit->maxManna = unit->manna = 1000;
    unit->UsePower(&Order("spell", {static_cast<std::uint32_t>(kBlessSpell), Handle(unit)}));
    RunFor(3000);
    EXPECT_TRUE(unit->spellEffects & (1u << kBlessSpell));
    EXPECT_LT(unit->manna, 1000);
    ASSERT_TRUE(unit->program);
    EXPECT_EQ(unit->program->Kind(), kProgIdle);
}

class UnitLearnedSpellTest : public UnitOrdersTest {
protected:
    // The whole table is copied, up to kMaxOrderDefs and not just the entries in use, and before
    // the new order is added, so the copy holds the untouched state. The added order is there
    // because a spell without one cannot be learned.
    void SetUp() override {
        UnitOrdersTest::SetUp();
        savedCount = GetOrderDefCount();
        savedNextId = GetNextOrderID();
        saved.assign(GetOrderDefTable(), GetOrderDefTable() + kMaxOrderDefs);
        tagOrderDef* order = AddOrderDef("learn_bless", nullptr);
        ASSERT_NE(order, nullptr);
        std::strcpy(order->action, "spell");
        std::strcpy(order->params, " spell_bless ");
    }
    // Undoes SetUp in reverse: the order table first, then the base world.
    void TearDown() override {
        RestoreOrderDefs(saved.data(), savedCount, savedNextId);
        UnitOrdersTest::TearDown();
    }
    std::vector<tagOrderDef> saved;
    int savedCount = 0;
    DWORD savedNextId = 0;
};

// Learning the same spell twice must leave one menu entry and one notice.
TEST_F(UnitLearnedSpellTest, ALearnedSpellJoinsTheUnitsOwnMenuOnce) {
    CWUnit* unit = Soldier(5, 5);
    EXPECT_EQ(unit->HasLearnedSpell(kBlessSpell), 0u);
    unit->LearnSpell(kBlessSpell);
    unit->LearnSpell(kBlessSpell);
    ASSERT_NE(unit->menu, nullptr);
    // The menu's name is made from the unit's handle: handle 17 would give "spells_17". Another
    // unit with that handle would get the same name, which the next test relies on.
    EXPECT_EQ(std::string(unit->menu->name), "spells_" + std::to_string(unit->GetHandle()));
    int entries = 0;
    for (const tagMenuEntry* entry = unit->menu->first; entry; entry = entry->next)
        ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(unit->HasLearnedSpell(kBlessSpell), 1u);
    EXPECT_EQ(unit->HasLearnedSpell(kCurseSpell), 0u);
    ASSERT_EQ(view.notices.size(), 1u);
    EXPECT_EQ(view.notices[0].timeMs, 5000);
    // A spell without an order is not learned: the curse's order taken out
    // of the table (the fixture puts the table back).
    tagOrderDef* table = GetOrderDefTable();
    // Goes through the whole table, as more than one order may name the curse. Emptying the action
    // disables an entry without moving the others.
    for (int i = 0; i < GetOrderDefCount(); ++i)
        if (std::strstr(table[i].params, "spell_curse"))
            table[i].action[0] = '\0';
    unit->LearnSpell(kCurseSpell);
    EXPECT_EQ(unit->HasLearnedSpell(kCurseSpell), 0u);
}

// The second unit's menu has the same name as the first one's, so a menu left over from the first
// would bring the blessing with it. Learning the curse makes the second unit set up its menu and
// so brings that case about.
TEST_F(UnitLearnedSpellTest, AUnitTakingAHandleOverDoesNotInheritTheSpellsLearnedUnderIt) {
    CWUnit* first = Soldier(5, 5);
    const TObjectHandle handle = first->GetHandle();
    first->LearnSpell(kBlessSpell);
    DestroyObject(first, 0);
    tagObjCreateData record = MakeRecord(kSoldierKind, 6, 6, 1, 1, handle);
    CWUnit* second = AsUnit(CreateObject(kSoldierKind, &record, kCreateScenarioObject));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetHandle(), handle);
    second->LearnSpell(kCurseSpell);
    EXPECT_EQ(second->HasLearnedSpell(kBlessSpell), 0u);
}

// ---- Death ----

TEST_F(UnitOrdersTest, ADyingUnitLeavesItsKingdomAndCellsOnce) {
    CWUnit* unit = Soldier(5, 5, 1);
    TKingdom* zero = GetKingdom(0);
    // Kingdom 0 may be missing; the check at the end is then skipped.
    const std::uint16_t zeroPopulation = zero ? zero->population : 0;
    const std::uint16_t population = GetKingdom(1)->population;
    // The kingdom's count of the class, which the computer players and the
    // scenario scripts read, loses the unit once.
    TObjectDef* definition = unit->definition;
    ASSERT_NE(definition, nullptr);
    const std::int32_t alive = definition->alive;
    const std::int32_t destroyed = definition->destroyed;
    // Setting the die program does the leaving at once: the checks below run before any step.
    unit->SetProgram(MakeDieProgram(0), kProgramPriorityDie);
    EXPECT_EQ(unit->kingdom, 0);
    EXPECT_EQ(GetKingdom(1)->population, population - 1);
    EXPECT_EQ(definition->alive, alive - 1);
    EXPECT_EQ(definition->destroyed, destroyed + 1);
    EXPECT_FALSE(GetMapCell(5, 5)->word & kCellOccupied);
    // A unit that steps into the cell keeps it when the dead one goes.
    CWUnit* next = Soldier(5, 5, 1);
    ASSERT_NE(next, nullptr);
    RunFor(3000);
    EXPECT_EQ(GetObjectByHandle(next->GetHandle()), next);
    EXPECT_TRUE(GetMapCell(5, 5)->word & kCellOccupied);
    // One unit lost and one created bring the count back to its start, while destroyed stays one
    // higher. A second leaving at the end of the death would upset both.
    EXPECT_EQ(definition->alive, alive);
    EXPECT_EQ(definition->destroyed, destroyed + 1);
    if (zero) {
        // The dying unit was moved to kingdom 0 but must not change that kingdom's population,
        // either on joining or on its end.
        EXPECT_EQ(zero->population, zeroPopulation);
    }
}

// The same across a save: the cell words and the object hash come back as
// they were saved, so a dead unit that had left its cell before the save
// stands on none after the load. Its end must leave the cell to the unit
// that stepped into it; before, it cleared that unit's cell, others walked
// into it, and a loaded game went on other than the game that was never
// saved.
TEST_F(UnitOrdersTest, ADeadUnitLoadedAfterItLeftItsCellLeavesItToTheNextUnit) {
    CWUnit* unit = Soldier(5, 5, 1);
    // The handle is kept because the reload builds the objects anew and old pointers no longer
    // hold.
    const TObjectHandle handle = unit->GetHandle();
    unit->SetProgram(MakeDieProgram(0), kProgramPriorityDie);
    ASSERT_FALSE(GetMapCell(5, 5)->word & kCellOccupied);
    // A fatal check inside the helper would leave just the helper; this wrapper stops the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(SaveAndReloadWorld());
    CWVisualObject* dead = GetObjectByHandle(handle);
    ASSERT_NE(dead, nullptr);
    EXPECT_FALSE(GetMapCell(5, 5)->word & kCellOccupied);
    CWUnit* next = Soldier(5, 5, 1);
    ASSERT_NE(next, nullptr);
    // The handles must differ, or the lookups below could not tell the dead unit from the new one.
    ASSERT_NE(next->GetHandle(), handle);
    RunFor(3000);
    // dead serves here as a bare address to compare with; the object behind it is gone by now and
    // must not be read.
    EXPECT_NE(GetObjectByHandle(handle), dead) << "the dead unit is gone";
    EXPECT_EQ(GetObjectByHandle(next->GetHandle()), next);
    EXPECT_TRUE(GetMapCell(5, 5)->word & kCellOccupied);
}

} // namespace
