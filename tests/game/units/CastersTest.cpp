// The casters: the monk who becomes a priest (paid for, or refused with the
// shortage message), his menu entry, the priest's attack, blows, exorcism,
// healing offer and searches, the casters' idle look-around, and the mage's
// flame bolt and raising of the dead.
#include "game/units/Casters.h"

#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "game/units/FireRainSpell.h"
#include "game/units/Spells.h"
#include "tests/game/units/SoldierWorld.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Places priests, monks and mages in a small simulated world, gives them an order, a strike or a
// hand-built program, and checks what is left behind: objects, blows, messages, treasury amounts,
// program kinds. SetUp gives the tests kingdoms 1 and 2, and most units stand a few cells apart so
// that distance decides what a search or scan picks. Methods that act at once are checked straight
// after the call, while effects that come from a running program need RunFor first. Expected
// prices, texts and attack values are mostly read from the game's own data instead of being
// written out.
class CastersTest : public CSoldierWorldTest {
protected:
    // The spells are taken down while the base class's world still stands, the reverse of the
    // order in SetUp.
    void TearDown() override {
        TakeDownSpells();
        CSoldierWorldTest::TearDown();
    }
    // The base world has to exist before kingdoms can be added to it. A failed ASSERT here leaves
    // SetUp early, and gtest then skips the test body, so no test runs with half of the setup.
    void SetUp() override {
        CSoldierWorldTest::SetUp();
        ASSERT_TRUE(RegisterFireRainSpellSaveType());
        AddKingdom(1);
        AddKingdom(2);
        // Each kingdom shares everything with itself and is its own ally.
        for (std::uint8_t k : {1, 2})
            SetDiplomacy(k, k, kDiploSharedVision | kDiploSharedResources | kDiploSharedUnits | kDiploAlly);
    }
    // Reads the price from the definition of kind 18 for the given kingdom and race, so the tests
    // follow the content data when prices change. The caller provides room for kSpentResources
    // amounts.
    static void PriestCost(std::uint8_t kingdom, std::uint8_t race, std::uint32_t cost[kSpentResources]) {
        GetRaceCost(FindObjectDef(static_cast<WORD>(18), kingdom), race, cost);
    }
};

// The change replaces the object: kind 12 must be gone and a kind 18 unit must stand on the same
// cell, for the same kingdom, under the same handle. That is why the handle is stored first and
// `monk` is not used after the program has run.
TEST_F(CastersTest, AMonkPaysForAndBecomesAPriestOnHisCell) {
    auto* monk = Make<CWMonk>(12, 10, 11);
    ASSERT_NE(monk, nullptr);
    const TObjectHandle handle = monk->GetHandle();
    CTreasury* treasury = GetKingdomTreasury(1);
    ASSERT_NE(treasury, nullptr);
    std::uint32_t cost[kSpentResources] = {};
    PriestCost(1, monk->race, cost);
    std::uint32_t before[kSpentResources] = {};
    // Taken before the order, because the last check compares the treasury with this amount less
    // the price.
    treasury->GetAvailableAll(before);
    // Selection is recorded twice, in the view's list and as a flag on the unit. Both are set so
    // that the test can check that the priest takes the monk's place in the list.
    view.SelectObject(*monk);
    monk->SetFlags(kObjSelected);

    monk->UsePower(&Order("become_priest", {}));
    RunFor(500);

    EXPECT_TRUE(Objects(12).empty());
    const std::vector<CWVisualObject*> priests = Objects(18);
    ASSERT_EQ(priests.size(), 1u);
    CWVisualObject* priest = priests[0];
    EXPECT_NE(dynamic_cast<CWPriest*>(priest), nullptr);
    EXPECT_EQ(priest->tileX, 10);
    EXPECT_EQ(priest->tileY, 11);
    EXPECT_EQ(priest->kingdom, 1);
    EXPECT_EQ(priest->GetHandle(), handle);
    ASSERT_FALSE(view.selected.empty());
    EXPECT_EQ(view.selected.back(), priest);
    std::uint32_t after[kSpentResources] = {};
    treasury->GetAvailableAll(after);
    // The amounts are unsigned, so this holds without wrapping only when the treasury starts with
    // at least the price in each of the four resources.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(after[r], before[r] - cost[r]) << r;
}

// An empty treasury must leave the monk as he was, with exactly one message for the player. The
// same refusal in kingdom 2 must add none.
TEST_F(CastersTest, AMonkWhoseKingdomCannotPayStaysAMonk) {
    auto* monk = Make<CWMonk>(12, 10, 11);
    ASSERT_NE(monk, nullptr);
    std::uint32_t cost[kSpentResources] = {};
    PriestCost(1, monk->race, cost);
    // With a price of zero an empty treasury could still pay, and the refusal would not be tested
    // at all.
    ASSERT_TRUE(cost[0] || cost[1] || cost[2] || cost[3]) << "the priest costs nothing in this content";
    std::uint32_t none[kSpentResources] = {};
    GetKingdomTreasury(1)->SetAll(none);
    // The count before the order is kept so that messages already in the view do not matter.
    const std::size_t messages = view.messages.size();

    monk->UsePower(&Order("become_priest", {}));
    RunFor(500);

    EXPECT_EQ(GetObjectByHandle(monk->GetHandle()), monk);
    EXPECT_TRUE(Objects(18).empty());
    ASSERT_EQ(view.messages.size(), messages + 1);
    // The treasury is still empty here, so asking it again for the same price gives the text that
    // the refusal should have shown.
    EXPECT_EQ(view.messages.back().text, GetKingdomTreasury(1)->GetShortageMessage(cost));
    EXPECT_FALSE(monk->currentCmd && monk->currentCmd->Id() == kCmdBecomePriest);

    // Another player's monk fails quietly.
    auto* foreign = Make<CWMonk>(12, 30, 30, 2);
    ASSERT_NE(foreign, nullptr);
    GetKingdomTreasury(2)->SetAll(none);
    foreign->UsePower(&Order("become_priest", {}));
    RunFor(500);
    EXPECT_EQ(view.messages.size(), messages + 1);
    EXPECT_TRUE(Objects(18).empty());
}

// The running upgrade is put in the monk's place by hand, so the menu is read in that state
// without playing an upgrade through. Level 2 is the highest level that still gets the plain stop
// menu, and level 3 the first with the priest entry.
TEST_F(CastersTest, AMonkAboveLevelTwoOffersThePriestEntryEvenWhileUpgrading) {
    auto* monk = Make<CWMonk>(12, 10, 11);
    ASSERT_NE(monk, nullptr);
    // An upgrade that runs: its counter below its total.
    TProgram* upgrade = NewProgram(kProgUpgrade, 1);
    SetProgramCmd(upgrade, 1, kCmdUpgrade, 0, 0, 1, 1);
    upgrade->SetCurrent(1);
    TUnitCommandState::SetTotal(*upgrade, 10);
    TUnitCommandState::SetCounter(*upgrade, 2);
    // The monk's own program and command are set aside and put back at the end. He must not keep
    // pointers to the upgrade once it has been freed.
    TProgram* ownProgram = monk->program;
    TProgramCmd* ownCmd = monk->currentCmd;
    monk->program = upgrade;
    monk->currentCmd = upgrade->Cmd(1);
    struct TCase {
        std::uint16_t level;
        const char* menu;
    };
    // The loop uses EXPECT, not ASSERT, so a wrong menu at one level still reaches the lines that
    // restore the monk's program and free the upgrade.
    for (const TCase& c : {TCase{2, "menu_stop"}, TCase{3, "a_monk_priest"}, TCase{7, "a_monk_priest"}}) {
        monk->level = c.level;
        EXPECT_EQ(monk->GetObjectMenuDef(), FindMenuDef(c.menu)) << c.level;
    }
    monk->program = ownProgram;
    monk->currentCmd = ownCmd;
    FreeObjectProgram(&upgrade);
}

// The value of movementKind picks the kind of strike: 0 gives a direct blow, 5 launches a bolt.
// The kingdom's bonus of 5 is checked in GetAttack and again in the blow that arrives.
TEST_F(CastersTest, APriestStrikesOrExorcisesWithHisKingdomsBonus) {
    auto* priest = Make<CWPriest>(18, 10, 10);
    CBlowRecorder* target = Recorder(11, 10);
    ASSERT_TRUE(priest && target);
    priest->attack = 12;
    priest->level = 0;
    priest->movementKind = 0;
    // The qualified call goes past the priest's override and gives the attack without the bonus,
    // the base for both later comparisons.
    const std::uint32_t plain = priest->CWUnit::GetAttack();
    GetKingdom(1)->priestAttackBonus = 5;
    EXPECT_EQ(priest->GetAttack(), plain + 5);

    priest->StrikeTarget(target);
    ASSERT_EQ(target->blows.size(), 1u);
    EXPECT_EQ(target->blows[0].kind, 0);
    EXPECT_EQ(target->blows[0].amount, plain + 5);
    EXPECT_EQ(target->blows[0].attacker, priest->GetHandle());
    EXPECT_TRUE(Objects(kKindFlameBolt).empty());

    // Exorcising: an "exorcism" bolt and no blow.
    priest->movementKind = 5;
    // A precondition for the next strike: with mode 0 here the bolt checks below would fail for
    // another reason than the strike itself.
    ASSERT_NE(priest->GetAttackMode(), 0u);
    priest->StrikeTarget(target);
    // This is still the one blow from the plain strike; exorcising must not add a second.
    EXPECT_EQ(target->blows.size(), 1u);
    const tagFlameBoltCreateData* bolt = OnlyRecord<CRecordedFlameBolt>(kKindFlameBolt);
    ASSERT_NE(bolt, nullptr);
    EXPECT_STREQ(bolt->image, "exorcism");
    EXPECT_EQ(bolt->sourceX, priest->pixelX + 16);
    EXPECT_EQ(bolt->sourceY, priest->pixelY + 16);
    EXPECT_EQ(bolt->period, 50);
    EXPECT_EQ(bolt->speed, 500);
    // The priest is still in the exorcising mode, so a null target must be ignored without
    // launching a second bolt.
    priest->StrikeTarget(nullptr);
    EXPECT_EQ(Objects(kKindFlameBolt).size(), 1u);
}

// Outside the exorcising mode the priest's answer is compared with that of CWVisualObject, which
// shows he adds no limit of his own there. In mode 5 the footman is refused, while the mage is
// again judged by the base rule.
TEST_F(CastersTest, AnExorcistAttacksOnlyMagicalTargets) {
    auto* priest = Make<CWPriest>(18, 10, 10);
    CWUnit* footman = Make(3, 11, 10, 2);
    CWUnit* mage = Make(17, 11, 11, 2);
    ASSERT_TRUE(priest && footman && mage);
    EXPECT_FALSE(priest->CanAttack(nullptr, 0));
    priest->movementKind = 0;
    EXPECT_EQ(priest->CanAttack(footman, 0), priest->CWVisualObject::CanAttack(footman, 0));
    priest->movementKind = 5;
    EXPECT_FALSE(priest->CanAttack(footman, 0));
    EXPECT_EQ(priest->CanAttack(mage, 0), priest->CWVisualObject::CanAttack(mage, 0));
    // The mode goes back to 0 afterwards, so this flag is the one thing that differs from the
    // first footman check, and it alone must bring the refusal.
    footman->SetFlags(0x4000);
    priest->movementKind = 0;
    EXPECT_FALSE(priest->CanAttack(footman, 0));
}

TEST_F(CastersTest, APriestOffersToHealDamagedLivingAllies) {
    auto* priest = Make<CWPriest>(18, 10, 10);
    CWUnit* friendUnit = Make(3, 14, 10, 1);
    CWUnit* machine = Make(19, 20, 10, 1);
    ASSERT_TRUE(priest && friendUnit && machine);
    // Points at the middle of the object as a player would. The action and target are passed by
    // reference and are not reset between calls, so after the first offer the second call has to
    // overwrite kProgHeal for its check to pass.
    auto pointAt = [this, priest](CWVisualObject& object, std::uint16_t& action, TObjectHandle& target) {
        const TShortPoint centre = Centre(object);
        return priest->GetDefaultAction(Point(centre.x, centre.y), action, target);
    };
    std::uint16_t action = 0;
    TObjectHandle target = 0;

    GetKingdom(1)->heal = 1;
    friendUnit->health = static_cast<std::uint16_t>(friendUnit->maxHealth / 2);
    EXPECT_EQ(pointAt(*friendUnit, action, target), 1u);
    EXPECT_EQ(action, kProgHeal);
    EXPECT_EQ(target, friendUnit->GetHandle());

    // Not without the kingdom's healing, not a unit at full health, not a
    // machine.
    GetKingdom(1)->heal = 0;
    pointAt(*friendUnit, action, target);
    EXPECT_NE(action, kProgHeal);
    GetKingdom(1)->heal = 1;
    friendUnit->health = friendUnit->maxHealth;
    pointAt(*friendUnit, action, target);
    EXPECT_NE(action, kProgHeal);
    // Healing was switched on again above and the machine is a damaged unit of the priest's own
    // kingdom, so neither of those conditions can explain the refusal.
    machine->health = static_cast<std::uint16_t>(machine->maxHealth / 2);
    pointAt(*machine, action, target);
    EXPECT_NE(action, kProgHeal);
}

// A priest's heal program heals: its spell step casts the heal that the step
// names, not the number its walk keeps (the heal's range). Before, a heal
// of range 0 was cast as spell 0, a fire rain at the priest's feet that
// burnt the priest's own side.
TEST_F(CastersTest, AHealProgramCastsTheHealNotTheNumberItsWalkKeeps) {
    auto* priest = Make<CWPriest>(18, 10, 10);
    CWUnit* friendUnit = Make(3, 11, 10, 1);
    ASSERT_TRUE(priest && friendUnit);
    GetKingdom(1)->heal = 1;
    // Gives him plenty to cast with; the last check then shows that the heal was really paid for.
    priest->SetMaxManna(1000);
    priest->SetManna(1000);
    const std::uint16_t wounded = static_cast<std::uint16_t>(friendUnit->maxHealth / 2);
    friendUnit->health = wounded;
    TProgram* heal = MakeHealProgram(priest, friendUnit->GetHandle());
    ASSERT_NE(heal, nullptr);
    // The walk keeps the range where a cast program keeps its spell.
    heal->Cmd(2)->SetA(kFireRainSpell);
    priest->SetProgram(heal, kProgramPriorityDefault);
    RunFor(3000);
    EXPECT_EQ(GetFireRainSpellCount(), 0u);
    EXPECT_GT(friendUnit->health, wounded);
    EXPECT_LT(priest->GetManna(), 1000u);
}

// Runs a search command of the priest that names `named` (0 none) and hands
// what it finds to a second command, which waits; the handle handed on, or
// -1 when the search found nothing and the program ended.
int RunPriestSearch(CWPriest& priest, std::uint16_t command, TObjectHandle named,
                    const std::function<void(std::uint32_t)>& run) {
    TProgram* search = NewProgram(kProgHeal, 2);
    SetProgramCmd(search, 1, command, 2, 0, 1, 2)->SetB(named);
    // The wait is far longer than the 300 that the search is run for, so the second command is
    // still current when its operand is read.
    SetProgramCmd(search, 2, kCmdDelay, 0, 0, 2, 2)->SetA(100000);
    search->SetCurrent(0);
    priest.SetProgram(search, kProgramPriorityDefault);
    run(300);
    // After a failed search the priest may have no program or a different one, so the pointers are
    // tested before they are used, and both the program kind and the command must match.
    if (!priest.program || priest.program->Kind() != kProgHeal || !priest.currentCmd ||
        priest.currentCmd->Id() != kCmdDelay)
        return -1;
    // The mask keeps the result between 0 and 65535, so a handle can't be mistaken for the -1 of a
    // failed search.
    return static_cast<int>(priest.program->Cmd(2)->B() & 0xFFFF);
}

TEST_F(CastersTest, APriestFindsADamagedAllyOrKeepsTheOneNamed) {
    auto* priest = Make<CWPriest>(18, 10, 10);
    CWUnit* near = Make(3, 12, 10, 1);
    CWUnit* far = Make(3, 14, 12, 1);
    CWUnit* beyond = Make(3, 30, 30, 1);
    // A damaged enemy nearest of all (one that does not attack).
    CWUnit* enemy = Recorder(11, 11, 2);
    ASSERT_TRUE(priest && near && far && beyond && enemy);
    // With a sight of 6, `near` (2 cells away) and `far` (4 cells) can be found, while `beyond`,
    // 20 cells off on both axes, can't.
    priest->raceDef->fogRange = 6;
    for (CWUnit* unit : {near, far, beyond, enemy})
        unit->health = static_cast<std::uint16_t>(unit->maxHealth / 2);
    // RunPriestSearch is a free function outside the fixture, so it gets RunFor handed in.
    auto run = [this](std::uint32_t ms) { RunFor(ms); };

    EXPECT_EQ(RunPriestSearch(*priest, kCmdFindDamagedUnit, 0, run), near->GetHandle());
    // `near` is closer, so getting `far` back shows that a valid named unit goes before the
    // nearest one.
    EXPECT_EQ(RunPriestSearch(*priest, kCmdFindDamagedUnit, far->GetHandle(), run), far->GetHandle());
    // A named unit that is whole again is not kept.
    far->health = far->maxHealth;
    EXPECT_EQ(RunPriestSearch(*priest, kCmdFindDamagedUnit, far->GetHandle(), run), near->GetHandle());
    // Nobody damaged within sight: the search fails.
    near->health = near->maxHealth;
    // `beyond` and the enemy are still damaged, so the failure also shows that distance and
    // kingdom rule them out.
    EXPECT_EQ(RunPriestSearch(*priest, kCmdFindDamagedUnit, 0, run), -1);
}

// The candidates are set against a priest of level 5. `master` is the closest monk but has level 5
// too, and an equal level is not enough. The footman has the lowest level of all and stands next
// to the priest, yet may not be chosen. That leaves `novice` as the nearest fit, and `far` with
// level 4 when he is named.
TEST_F(CastersTest, APriestFindsAMonkOfTheThirdRaceWithLessExperienceToTrain) {
    auto* priest = Make<CWPriest>(18, 10, 10);
    CWUnit* novice = Make(12, 12, 10, 1, 3);
    CWUnit* far = Make(12, 15, 13, 1, 3);
    CWUnit* master = Make(12, 11, 11, 1, 3);
    CWUnit* otherRace = Make(3, 11, 10, 1, 1);
    ASSERT_TRUE(priest && novice && far && master && otherRace);
    priest->raceDef->fogRange = 6;
    priest->level = 5;
    novice->level = 1;
    far->level = 4;
    master->level = 5;
    otherRace->level = 0;
    auto run = [this](std::uint32_t ms) { RunFor(ms); };

    EXPECT_EQ(RunPriestSearch(*priest, kCmdFindUnitToTrain, 0, run), novice->GetHandle());
    EXPECT_EQ(RunPriestSearch(*priest, kCmdFindUnitToTrain, far->GetHandle(), run), far->GetHandle());
    // The named unit must be of lower level and of the third race.
    EXPECT_EQ(RunPriestSearch(*priest, kCmdFindUnitToTrain, master->GetHandle(), run), novice->GetHandle());
    EXPECT_EQ(RunPriestSearch(*priest, kCmdFindUnitToTrain, otherRace->GetHandle(), run),
              novice->GetHandle());
}

// The mage's strike deals no blow of its own: it creates a bolt aimed at the middle of the target,
// and the target's list of blows stays empty.
TEST_F(CastersTest, TheMageThrowsAFlameBolt) {
    auto* mage = Make<CWMage>(17, 10, 10);
    CBlowRecorder* target = Recorder(15, 12);
    ASSERT_TRUE(mage && target);
    mage->StrikeTarget(target);
    const tagFlameBoltCreateData* bolt = OnlyRecord<CRecordedFlameBolt>(kKindFlameBolt);
    ASSERT_NE(bolt, nullptr);
    EXPECT_STREQ(bolt->image, "flame_bolt");
    EXPECT_EQ(bolt->sourceX, mage->pixelX + 16);
    EXPECT_EQ(bolt->targetX, Centre(*target).x);
    EXPECT_EQ(bolt->targetY, Centre(*target).y);
    EXPECT_EQ(bolt->drawMode, 3);
    EXPECT_EQ(bolt->drawLevel, 100u);
    EXPECT_EQ(bolt->launcher, mage->GetHandle());
    EXPECT_TRUE(target->blows.empty());
}

TEST_F(CastersTest, TheRaiseDeadOrderRaisesTheCorpsesAroundTheMage) {
    auto* mage = Make<CWMage>(17, 10, 10);
    CWUnit* corpse = Make(3, 14, 12, 2);
    ASSERT_TRUE(mage && corpse);
    mage->SetMaxManna(1000);
    mage->SetManna(200);
    // The corpse lies 4 cells across and 2 down from the mage, within this radius.
    mage->sightRadius = 5;
    const TObjectHandle corpseHandle = corpse->GetHandle();
    // A corpse lies on its cell without taking it.
    corpse->SetFlags(kObjDying);
    GetMapCell(14, 12)->word &= ~kCellOccupied;

    // There is no RunFor after the order, so the raising and its cost must be complete when
    // UsePower returns.
    mage->UsePower(&Order("raisedead", {}));

    EXPECT_LT(mage->GetManna(), 200);
    EXPECT_NE(GetObjectByHandle(corpseHandle), corpse);
    CWVisualObject* skeleton = FindObjectAtCell(TShortPoint{14, 12}, FilterFlagsAny, kObjUnit, 0);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_NE(dynamic_cast<CWSkeleton*>(skeleton), nullptr);
    // The corpse belonged to kingdom 2, so the skeleton's kingdom comes from the mage.
    EXPECT_EQ(skeleton->kingdom, 1);
}

TEST_F(CastersTest, PriestsAndMonksStartAtTheirKingdomsLevel) {
    // Set before the units are made, because the level is expected on them right after creation.
    // The mage shows that the bonus does not reach other casters.
    GetKingdom(1)->monkInitExp = 4;
    auto* priest = Make<CWPriest>(18, 10, 10);
    auto* monk = Make<CWMonk>(12, 12, 10);
    auto* mage = Make<CWMage>(17, 14, 10);
    ASSERT_TRUE(priest && monk && mage);
    EXPECT_EQ(priest->level, 4);
    EXPECT_EQ(monk->level, 4);
    EXPECT_NE(mage->level, 4);
}

// Calls the scan directly and compares the kind of program before and after. The first two rows
// both have an enemy in sight: a leader at x 16 is 6 cells away and comes before the fight, while
// one at x 13 is exactly 3 away and does not.
TEST_F(CastersTest, AnIdleMageFollowsItsLeaderAndTakesOnEnemiesInSight) {
    struct TCase {
        const char* what;
        std::int16_t leaderX; // 0: no leader
        bool enemy;
        bool holdsSight;
        int program; // the program kind afterwards, -1 unchanged
    };
    const TCase cases[] = {
        {"back to a leader more than 3 cells away", 16, true, false, kProgMove},
        {"a leader 3 cells away is near enough", 13, true, false, kProgAttack},
        {"an enemy in sight", 0, true, false, kProgAttack},
        {"a unit that holds its sight back stays", 0, true, true, -1},
        {"nothing to do", 0, false, false, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the units of the previous row, whose enemy or leader would otherwise still be
        // there for this mage.
        DeleteAllObjects();
        auto* mage = Make<CWMage>(17, 10, 10);
        ASSERT_NE(mage, nullptr);
        mage->raceDef->fogRange = 6;
        if (c.leaderX != 0) {
            CWUnit* leader = Make(3, c.leaderX, 10, 1);
            ASSERT_NE(leader, nullptr);
            // The hook is kept on both sides, so leader and mage are each told about the other.
            leader->AddHookedBy(mage);
            mage->HookTo(leader);
        }
        if (c.enemy) {
            // The enemy stands 4 cells away, inside the sight of 6 set above.
            ASSERT_NE(Recorder(10, 14, 2), nullptr);
        }
        if (c.holdsSight)
            mage->SetFlags(0x200);
        const int before = mage->program ? mage->program->Kind() : -1;
        mage->OnIdleScan();
        const int after = mage->program ? mage->program->Kind() : -1;
        EXPECT_EQ(after, c.program == -1 ? before : c.program);
    }
}

} // namespace
