// Unit combat: the refire rule of the attack step, training on a dummy, the
// capture step, the target search, the idle scan of aggressive units and
// guards, the computer player's retargeting, and the default action.
#include "game/objects/core/ObjList.h"
#include "game/objects/world/ObjectFilters.h"
#include "tests/game/units/UnitWorld.h"

#include <algorithm>

namespace {

// Flag bit the tests hand to SetFlags on a unit that is meant to open fights by itself while it
// stands idle.
constexpr std::uint32_t kAggressive = 0x10000;

class UnitCombatTest : public CUnitWorldTest {
protected:
    // A target that takes no harm from the fight but counts the hits.
    CWUnit* Victim(std::int16_t x, std::int16_t y, std::uint8_t kingdom = 2) {
        CWUnit* unit = Soldier(x, y, kingdom);
        // The tests see a blow only as a change of health, so the victim must outlast a whole run
        // and lose something each time. 60000 still fits the 16-bit health the tests read back,
        // which ends at 65535.
        unit->maxHealth = unit->health = 60000;
        unit->defence = 0;
        return unit;
    }
};

TEST_F(UnitCombatTest, StrikesComeOncePerAttackDuration) {
    CWUnit* attacker = Soldier(10, 10);
    CWUnit* victim = Victim(11, 10);
    attacker->SetProgram(attacker->MakeAttackProgram(victim), kProgramPriorityDefault);
    std::vector<std::uint32_t> hits;
    std::uint16_t health = victim->health;
    for (int i = 0; i < 120; ++i) {
        Step();

        if (victim->health != health) {
            // Taken from the attacker's own time stamp and not from the loop count, so the
            // intervals compare in exact milliseconds however long a Step lasts.
            hits.push_back(attacker->lastActionTime);
            health = victim->health;
        }
    }
    // Three hits give at least two intervals; with fewer than two hits the loop below would
    // compare nothing and pass.
    ASSERT_GE(hits.size(), 3u);
    EXPECT_EQ(attacker->GetAttackDuration(), 1000u);
    for (std::size_t i = 1; i < hits.size(); ++i)
        EXPECT_EQ(hits[i] - hits[i - 1], 1000u);
}

TEST_F(UnitCombatTest, AStepTwoHundredMsAfterAStrikeWaitsTheRestOfTheDuration) {
    CWUnit* attacker = Soldier(10, 10);
    CWUnit* victim = Victim(11, 10);
    attacker->SetProgram(attacker->MakeAttackProgram(victim), kProgramPriorityDefault);
    const std::uint16_t health = victim->health;
    // Stops at the first step that costs health, with the attack command still current. The stamp
    // moved back below then belongs to a strike that really happened.
    for (int i = 0; i < 60 && victim->health == health; ++i)
        Step();
    ASSERT_NE(victim->health, health);
    ASSERT_TRUE(attacker->programThread);
    ASSERT_EQ(attacker->currentCmd->Id(), kCmdAttack);
    // Called 200 ms after the strike, the step asks for the 800 ms left.
    attacker->lastActionTime = attacker->programThread->Time - 200;
    std::uint32_t delay = 0;
    // A result of 0 differs from the 2 that ends an attack: the wait comes back through delay,
    // here 1000 - 200 = 800.
    EXPECT_EQ(attacker->AttackStep(delay), 0);
    EXPECT_EQ(delay, 800u);
}

TEST_F(UnitCombatTest, AFrozenAttackerOrACloakedTargetEndsTheAttackWithTwo) {
    CWUnit* attacker = Soldier(10, 10);
    CWUnit* victim = Victim(11, 10);
    attacker->SetProgram(attacker->MakeAttackProgram(victim), kProgramPriorityDefault);
    // No command may be current in the first steps, hence the null check before Id(). AttackStep
    // is called by hand below, so the attack command has to be the current one by then.
    for (int i = 0; i < 200 && !(attacker->currentCmd && attacker->currentCmd->Id() == kCmdAttack); ++i)
        Step();
    ASSERT_EQ(attacker->currentCmd->Id(), kCmdAttack);
    std::uint32_t delay = 0;
    victim->spellEffects |= 1u << 9;
    EXPECT_EQ(attacker->AttackStep(delay), 2);
    // Cleared before the attacker gets its own bit, so the second 2 can come from the attacker's
    // state alone.
    victim->spellEffects = 0;
    attacker->spellEffects |= 1u << 14;
    EXPECT_EQ(attacker->AttackStep(delay), 2);
    attacker->spellEffects = 0;
}

TEST_F(UnitCombatTest, TrainingOnADummyStopsAboveLevelSevenWhateverTheKingdomAllows) {
    // Raised well above the trainee's level, so the kingdom's limit cannot be what stops the
    // training at level 8.
    GetKingdom(1)->maxExp = 20;
    CWVisualObject* dummy = Create(133, 11, 10, 0);
    ASSERT_NE(dummy, nullptr);
    ASSERT_EQ(dummy->GetClassId(), 133);
    dummy->health = dummy->maxHealth = 60000;
    CWUnit* trainee = Soldier(10, 10);
    trainee->level = 8;
    trainee->SetProgram(trainee->MakeAttackProgram(dummy), kProgramPriorityDefault);
    const std::uint16_t health = dummy->health;
    RunFor(3000);
    EXPECT_EQ(dummy->health, health);
    // Only the level changes between the two runs. The health noted before the first run still
    // serves as the baseline, since that run must have left it as it was.
    trainee->level = 5;
    trainee->SetProgram(trainee->MakeAttackProgram(dummy), kProgramPriorityDefault);
    RunFor(3000);
    EXPECT_LT(dummy->health, health);
}

TEST_F(UnitCombatTest, ACaptureWearsTheResistanceDownUntilTheTargetChangesSides) {
    CWVisualObject* building = Create(50, 12, 10, 2);
    ASSERT_NE(building, nullptr);
    // Kept low so that the capture ends within the 400 steps of the loop, which stops as soon as
    // the building has left kingdom 2.
    building->capturePoints = 12;
    CWUnit* unit = Soldier(10, 10);
    unit->SetProgram(MakeCaptureProgram(building), kProgramPriorityDefault);
    for (int i = 0; i < 400 && building->kingdom == 2; ++i)
        Step();
    EXPECT_EQ(building->kingdom, 1);
}

// ---- Target search and idle scan ----

TEST_F(UnitCombatTest, FindTargetTakesTheNearestEnemyInSight) {
    // The nearer enemy is two columns and one row away, the farther one five columns. Once the
    // nearer is destroyed the search returns the farther, which shows that it was in sight all
    // along and lost on distance only.
    CWUnit* unit = Soldier(20, 20);
    CWUnit* far = Soldier(25, 20, 2);
    CWUnit* near = Soldier(22, 21, 2);
    Soldier(21, 20, 1); // a friend nearer still
    Soldier(40, 40, 2); // out of sight
    EXPECT_EQ(unit->FindTarget(), near);
    DestroyObject(near, 0);
    EXPECT_EQ(unit->FindTarget(), far);
}

TEST_F(UnitCombatTest, AComputerPlayersUnitAsksItsPlayerForATarget) {
    CWUnit* unit = Soldier(20, 20, 2);
    // Thirty cells off in both directions, farther than the soldier that counts as out of sight in
    // the test above, so the unit's own search would not come up with it.
    CWUnit* chosen = Soldier(50, 50, 1);
    ai.managerExists = true;
    ai.computerPlayers.insert(2);
    ai.targetForUnit = [chosen](CWVisualObject&) { return chosen; };
    EXPECT_EQ(unit->FindTarget(), chosen);
    ASSERT_FALSE(ai.targetRequests.empty());
    EXPECT_EQ(ai.targetRequests.back(), unit);
}

TEST_F(UnitCombatTest, AnAggressiveIdleUnitAttacksAnEnemyThatComesNear) {
    CWUnit* unit = Soldier(20, 20);
    unit->SetFlags(kAggressive);
    RunFor(2000);
    ASSERT_TRUE(unit->program);
    EXPECT_EQ(unit->program->Kind(), kProgIdle);
    CWUnit* enemy = Victim(24, 20);
    RunFor(2000);
    ASSERT_TRUE(unit->program);
    EXPECT_EQ(unit->program->Kind(), kProgAttack);
    // Command 1 of the attack program carries the target's handle.
    EXPECT_EQ(unit->program->Cmd(1)->Handle(), enemy->GetHandle());
}

TEST_F(UnitCombatTest, AUnitThatFinishedAPlayersOrderHoldsFireUntilItHasIdled) {
    CWUnit* unit = Soldier(20, 20);
    unit->SetFlags(kAggressive);
    unit->UsePower(&Order("Move", {Point(21, 20)}));
    for (int i = 0; i < 100 && unit->program->Kind() == kProgMove; ++i)
        Step();
    ASSERT_EQ(unit->program->Kind(), kProgIdle);
    // Finishing the order leaves automatic attack off. It is this value, not the range, that holds
    // the unit back: the victim stays where it is and is attacked later, once the value has gone
    // back to 1.
    EXPECT_EQ(unit->GetAutoAttack(), 0u);
    Victim(25, 20); // in sight, out of reach
    RunFor(1600);
    EXPECT_EQ(unit->program->Kind(), kProgIdle);
    RunFor(3000);
    EXPECT_EQ(unit->GetAutoAttack(), 1u);
    EXPECT_EQ(unit->program->Kind(), kProgAttack);
}

TEST_F(UnitCombatTest, AGuardFarFromItsChargeWalksBackBeforeLookingForTargets) {
    CWUnit* charge = Soldier(30, 20);
    CWUnit* guard = Soldier(20, 20);
    guard->SetFlags(kAggressive);
    // The bond is entered at both ends, on the charge and on the guard. Ten cells part the two,
    // while the enemy stands only two cells from the guard.
    charge->AddHookedBy(guard);
    guard->HookTo(charge);
    Victim(22, 20); // an enemy close by
    RunFor(1600);
    ASSERT_TRUE(guard->program);
    EXPECT_EQ(guard->program->Kind(), kProgMove);
    // Command 1 names the charge, so this is the walk back to it and not some other move.
    EXPECT_EQ(guard->program->Cmd(1)->Handle(), charge->GetHandle());
}

TEST_F(UnitCombatTest, AnIdleComputerUnitWithoutATargetRunsItsSubAi) {
    Soldier(20, 20, 2);
    // Kingdom 2 is played by the computer, no enemy is on the map and targetForUnit is left unset,
    // so the idle unit has nothing to attack.
    ai.managerExists = true;
    ai.computerPlayers.insert(2);
    RunFor(2000);
    EXPECT_FALSE(ai.subAiRuns.empty());
}

TEST_F(UnitCombatTest, AComputerUnitHandsItsAttackToABetterTarget) {
    CWUnit* unit = Soldier(10, 10, 2);
    CWUnit* victim = Victim(11, 10, 1);
    CWUnit* better = Victim(10, 11, 1);
    ai.managerExists = true;
    ai.computerPlayers.insert(2);
    ai.targetForUnit = [better](CWVisualObject&) { return better; };
    ai.considerTargetAnswer = 1;
    unit->SetProgram(unit->MakeAttackProgram(victim), kProgramPriorityDefault);
    const std::uint16_t health = victim->health;
    RunFor(3000);
    // The first victim stands on the next cell and would soon have been struck. Its full health
    // shows that the switch came before any blow fell.
    EXPECT_EQ(victim->health, health);
    const bool scanned = std::any_of(ai.reactions.begin(), ai.reactions.end(), [&](const auto& r) {
        return r.scan && r.object == unit && r.target == better;
    });
    EXPECT_TRUE(scanned);
}

// ---- Default action ----

TEST_F(UnitCombatTest, TheDefaultActionFollowsWhatLiesAtThePoint) {
    CWUnit* unit = Soldier(10, 10);
    CWUnit* enemy = Soldier(20, 20, 2);
    CWUnit* own = Soldier(30, 30, 1);
    // Packs the middle of a cell into one value, cells being 32 units wide: cell 20 gives 20 * 32
    // + 16 = 656, with x in the low 16 bits and y in the high ones.
    auto at = [](std::int16_t x, std::int16_t y) {
        return static_cast<std::uint32_t>(x * 32 + 16) | (static_cast<std::uint32_t>(y * 32 + 16) << 16);
    };
    struct TCase {
        std::uint32_t point;
        bool mode1, mode2;
        std::uint16_t action;
        TObjectHandle target;
    };
    const TCase cases[] = {
        {at(40, 40), false, false, kProgMove, 0},
        {at(40, 40), true, false, kProgMoveAdvance, 0},
        {at(40, 40), false, true, kProgMoveSneak, 0},
        {at(20, 20), false, false, kProgAttack, enemy->GetHandle()},
        {at(20, 20), false, true, kProgAttackType, enemy->GetHandle()},
        {at(30, 30), false, false, kProgMove, 0},
    };
    for (const TCase& c : cases) {
        view.pointingMode1 = c.mode1;
        view.pointingMode2 = c.mode2;
        // Both results start at a value no case expects. A target starting at 0 would hide a call
        // that never wrote it, as 0 is the right answer for open ground and for the own unit at
        // (30, 30).
        std::uint16_t action = 0xFFFF;
        TObjectHandle target = 0xFFFF;
        EXPECT_EQ(unit->GetDefaultAction(c.point, action, target), 1u);
        EXPECT_EQ(action, c.action) << c.point;
        EXPECT_EQ(target, c.target) << c.point;
    }
    (void)own;
}

// An attack goes on to the next enemy in sight when its target falls, the
// attacker hooked to the target it fights and to none once no enemy is left.
TEST_F(UnitCombatTest, AnAttackGoesOnToTheNextEnemyAndKeepsItsHooksToTheFight) {
    CWUnit* attacker = Soldier(10, 10);
    CWUnit* first = Soldier(11, 10, 2);
    CWUnit* second = Soldier(13, 11, 2);
    ASSERT_TRUE(attacker && first && second);
    first->maxHealth = first->health = 1;
    second->maxHealth = second->health = 60000;
    second->defence = 0;
    // Noted while the object lives; after its death only the handle can still be looked up.
    const TObjectHandle firstHandle = first->GetHandle();
    attacker->SetProgram(attacker->MakeAttackProgram(first), kProgramPriorityDefault);
    Step();
    EXPECT_EQ(attacker->GetFirstHookedTo(), first);
    const std::uint16_t health = second->health;
    for (int i = 0; i < 200 && second->health == health; ++i)
        Step();
    EXPECT_EQ(GetObjectByHandle(firstHandle), nullptr);
    EXPECT_LT(second->health, health); // the attacker went on to the second enemy
    ASSERT_NE(attacker->program, nullptr);
    EXPECT_EQ(attacker->program->Kind(), kProgAttack);
    EXPECT_EQ(attacker->GetFirstHookedTo(), second);

    // With the second one gone too and nobody left, the attacker lets go.
    DestroyObject(second, 0);
    // The steps give the attacker time to find that its target is gone and that no other is in
    // sight, and to drop the hook.
    for (int i = 0; i < 40; ++i)
        Step();
    EXPECT_EQ(attacker->GetFirstHookedTo(), nullptr);
}

} // namespace
