// The root object's combat values, experience and levels, attack tests,
// definition change, spell effects, blinking, link chain, state
// notifications and selectability.
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/ObjectQueries.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

namespace {

// Sets an object's fields directly, calls one method and compares the fields afterwards with what
// the world recorded: orders panel updates in view, reported changes in ai, and pending messages
// in the thread manager. Units come from Create and have a definition; probes are built by hand
// where a test must choose a class or rectangle, or count calls. A unit's raceDef belongs to its
// definition and not to the unit, so tests that change it put the old values back. Reports to the
// AI are recorded only while ai.managerExists is set.
class VisualObjectStatsTest : public CObjectWorldTest {
protected:
    // The training dummy test casts the result to CTestUnit, so Create has to go on making that
    // type for kind 3.
    CWVisualObject* Unit(std::int16_t x = 5, std::int16_t y = 5, std::uint8_t kingdom = 1) {
        CWVisualObject* unit = Create(3, x, y, kingdom);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
};

// An object of a chosen class, surround rectangle and kingdom, that counts
// the repaints of its marks and what reaches its link slot.
class CProbe : public CWVisualObject {
public:
    // A probe does not pass through Create, so a test that needs it found by handle allocates the
    // handle itself and frees it before the delete.
    explicit CProbe(std::uint16_t id = 3) : classId(id) {}
    std::uint16_t GetClassId() const override { return classId; }
    void GetSurroundRect(TShortRect& rect) const override { rect = surround; }
    void InvalidateMarks() override { ++marks; }
    // The base version does the passing on; without that call a value would stop at the probe it
    // was given to.
    void ForwardToLinked(std::uintptr_t value, std::uint32_t chain) override {
        received.push_back(value);
        CWVisualObject::ForwardToLinked(value, chain);
    }
    // The kingdom asked about is ignored; the test sets the answer in friendOf.
    std::uint32_t IsFriendOf(std::uint8_t) override { return friendOf; }

    std::uint16_t classId;
    TShortRect surround;
    int marks = 0;
    std::vector<std::uintptr_t> received;
    std::uint32_t friendOf = 0;
};

TEST_F(VisualObjectStatsTest, AttackAndDefenceGrowWithTheLevel) {
    CWVisualObject* unit = Unit();
    unit->attack = 10;
    unit->defence = 4;
    unit->level = 3;
    // Attack gains the whole level, 10 + 3 = 13, but defence gains one less, 4 + (3 - 1) = 6. At
    // level 0 the defence bonus is 0 and not -1, so 4 stays 4.
    EXPECT_EQ(unit->GetAttack(), 13u);
    EXPECT_EQ(unit->GetDefence(), 6u);
    unit->level = 0;
    EXPECT_EQ(unit->GetDefence(), 4u);
    // Selected, so each setter also sends the orders panel an update; the two zeros at the end are
    // those two calls.
    unit->SetFlags(kObjSelected);
    unit->SetAttack(-5);
    EXPECT_EQ(unit->attack, 0);
    // Values are held to 16 bits at both ends: -5 becomes 0, and 70000 becomes 65535 where plain
    // truncation would give 4464.
    unit->SetDefence(70000);
    EXPECT_EQ(unit->defence, 0xFFFF);
    EXPECT_EQ(view.ordersPanelUpdates, (std::vector<std::uint32_t>{0, 0}));
}

TEST_F(VisualObjectStatsTest, ExperienceRaisesTheLevelUpToTheKingdomsMaximum) {
    struct TCase {
        const char* what;
        std::uint16_t maxExp;
        std::uint16_t expSpeed;
        std::uint16_t level;
        std::uint16_t experience;
        std::uint32_t points;
        std::uint16_t levelAfter;
        std::uint16_t experienceAfter;
    };
    // A level takes as many points as its number, divided by the kingdom's speed: level 4 at speed
    // 2 needs 2, so 1 + 1 is enough. Experience starts at 0 again after a new level, and at the
    // maximum further points are not kept.
    const TCase cases[] = {
        {"level 0: any gain raises it", 10, 1, 0, 0, 1, 1, 0},
        {"level 3 needs three points", 10, 1, 3, 1, 1, 3, 2},
        {"the third point", 10, 1, 3, 2, 1, 4, 0},
        {"a faster kingdom", 10, 2, 4, 1, 1, 5, 0},
        {"maximum 0: never", 0, 1, 0, 0, 50, 0, 0},
        {"at the maximum", 5, 1, 5, 0, 50, 5, 0},
        {"speed 0 counts as 1", 10, 0, 3, 0, 3, 4, 0},
        {"experience stops at its largest value", 10, 1, 9, 0xFFF0, 0x100, 10, 0},
    };
    CWVisualObject* unit = Unit();
    ai.managerExists = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        GetKingdom(1)->maxExp = c.maxExp;
        GetKingdom(1)->expSpeed = c.expSpeed;
        unit->level = c.level;
        unit->experience = c.experience;
        // One unit serves all rows, so its fields are set anew and the reports cleared; the count
        // below is then this row's alone.
        ai.changes.clear();
        unit->AddExperience(c.points, 0);
        EXPECT_EQ(unit->level, c.levelAfter);
        EXPECT_EQ(unit->experience, c.experienceAfter);
        EXPECT_EQ(ai.changes.size(), c.levelAfter != c.level ? 1u : 0u);
    }
}

TEST_F(VisualObjectStatsTest, ANewLevelIsReportedToTheAiWithTheOldCombatValue) {
    CWVisualObject* unit = Unit();
    unit->attack = 7;
    unit->experience = 3;
    unit->SetLevel(2); // no AI manager: nothing reported
    EXPECT_TRUE(ai.changes.empty());
    EXPECT_EQ(unit->experience, 0);
    ai.managerExists = true;
    unit->SetLevel(5);
    ASSERT_EQ(ai.changes.size(), 1u);
    // The combat value is attack + defence + level, with the stored defence and not GetDefence.
    // The level was 2 before the call, so the two values differ by 3.
    EXPECT_EQ(ai.changes[0].oldValue, 7 + unit->defence + 2);
    EXPECT_EQ(ai.changes[0].newValue, 7 + unit->defence + 5);
}

TEST_F(VisualObjectStatsTest, CanAttackFollowsTheClassesEffectsAndLayers) {
    CWVisualObject* unit = Unit();
    // A unit without an attack picture attacks nothing, so if this were null the refusals below
    // would pass for the wrong reason.
    ASSERT_NE(unit->raceDef->pictures[PIC_ATTACK], nullptr);
    const std::uint8_t range = unit->raceDef->range;
    CProbe target;
    EXPECT_TRUE(unit->CanAttack(&target, 0));
    EXPECT_FALSE(unit->CanAttack(nullptr, 0));
    EXPECT_FALSE(unit->CanAttack(unit, 0));
    for (std::uint16_t never : {72, 76, 78}) {
        CProbe resource(never);
        EXPECT_FALSE(unit->CanAttack(&resource, 0)) << never;
    }
    // Spell effects are bits of a mask; a target under effect 14 cannot be attacked.
    target.spellEffects = 1u << 14;
    EXPECT_FALSE(unit->CanAttack(&target, 0));
    target.spellEffects = 0;
    // A flyer is reached from the ground only by a ranged attacker.
    target.layer = 2;
    unit->raceDef->range = 0;
    EXPECT_FALSE(unit->CanAttack(&target, 0));
    unit->raceDef->range = 4;
    EXPECT_TRUE(unit->CanAttack(&target, 0));
    // A movement-kind 2 attacker does not hit layer 0.
    target.layer = 0;
    unit->movementKind = 2;
    EXPECT_FALSE(unit->CanAttack(&target, 0));
    unit->movementKind = 0;
    // Without an attack picture a unit attacks nothing.
    tagDrawDef* picture = unit->raceDef->pictures[PIC_ATTACK];
    unit->raceDef->pictures[PIC_ATTACK] = nullptr;
    EXPECT_FALSE(unit->CanAttack(&target, 0));
    unit->raceDef->pictures[PIC_ATTACK] = picture;
    unit->raceDef->range = range;
}

TEST_F(VisualObjectStatsTest, ADummyTrainsOnlyUnitsBelowTheirLimits) {
    CWVisualObject* unit = Unit();
    CProbe dummy(133);
    GetKingdom(1)->maxExp = 10;
    // Level 7 is the last that a dummy trains, even though the kingdom's maximum of 10 is not
    // reached. A lower kingdom maximum stops training earlier, as at level 3 below.
    unit->level = 7;
    EXPECT_TRUE(unit->CanAttack(&dummy, 0));
    unit->level = 8;
    EXPECT_FALSE(unit->CanAttack(&dummy, 0));
    unit->level = 3;
    GetKingdom(1)->maxExp = 3;
    EXPECT_FALSE(unit->CanAttack(&dummy, 0));
    GetKingdom(1)->maxExp = 10;
    static_cast<CTestUnit*>(unit)->answers[kQueryNoDummyTraining] = 1;
    EXPECT_FALSE(unit->CanAttack(&dummy, 0));
}

TEST_F(VisualObjectStatsTest, RangesAreMeasuredInHalfCellsFromTheCentre) {
    // A 1 x 1 attacker at (10, 10): its centre is (21, 21) in half cells.
    CWVisualObject* unit = Unit(10, 10);
    const tagRaceDef stock = *unit->raceDef;
    struct TCase {
        TShortRect rect;
        std::uint32_t range;
        bool inRange;
    };
    // The distance runs from the centre to the nearest edge of the rectangle and is compared with
    // twice the range. Cell 13 begins at half cell 26, and 26 - 21 = 5: more than 4 for range 2,
    // but within 6 for range 3.
    const TCase cases[] = {
        {{10, 10, 10, 10}, 0, true},  // its own cell
        {{11, 10, 11, 10}, 0, false}, // next to it, no range
        {{11, 10, 11, 10}, 1, true},  // 1 half cell away
        {{13, 10, 13, 10}, 1, false}, // 5 half cells away
        {{13, 10, 13, 10}, 2, false}, {{13, 10, 13, 10}, 3, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        EXPECT_EQ(unit->IsRectInRange(c.rect, c.range), c.inRange) << i;
    }
    // Diagonal, 3 half cells on both axes: 18 > 16 for range 2, 18 <= 36 for 3.
    EXPECT_FALSE(unit->IsRectInRange({12, 12, 12, 12}, 2));
    EXPECT_TRUE(unit->IsRectInRange({12, 12, 12, 12}, 3));
    // The target's surround rectangle between the minimum and the attack range.
    CProbe target;
    // Cell 14 begins at half cell 28, 7 from the centre. Range 4 reaches 8, so it is in range; a
    // minimum of 4 also means 8 and makes it too close, while a minimum of 2 means 4 and lets it
    // pass.
    target.surround = {14, 10, 14, 10};
    unit->raceDef->range = 4;
    unit->raceDef->minAttackRange = 0;
    EXPECT_TRUE(unit->IsTargetInRange(&target));
    unit->raceDef->minAttackRange = 4;
    EXPECT_FALSE(unit->IsTargetInRange(&target));
    unit->raceDef->minAttackRange = 2;
    EXPECT_TRUE(unit->IsTargetInRange(&target));
    // The root's slot 138 answers yes: its attack test takes no range.
    unit->raceDef->range = 1;
    // Range 1 reaches 2 half cells and the target is 7 away, yet the answer is yes.
    EXPECT_TRUE(unit->CanAttack(&target, 1));
    unit->raceDef->range = stock.range;
    unit->raceDef->minAttackRange = stock.minAttackRange;
}

TEST_F(VisualObjectStatsTest, AChangeOfDefinitionScalesHealthAndTakesTheNewValues) {
    CWVisualObject* unit = Unit();
    TObjectDef* upgrade = FindObjectDef(4, 1);
    ASSERT_NE(upgrade, nullptr);
    tagRaceDef* part = GetRaceDef(upgrade, unit->race);
    // The part belongs to the definition that other objects share, so it is copied whole and put
    // back at the end.
    const tagRaceDef saved = *part;
    part->health = 100;
    part->attack = 12;
    part->defence = -3;
    part->fogRange = 9;
    // Health keeps its share of the maximum: 30 of 60 is half, which becomes 50 of the new 100.
    unit->health = 30;
    unit->maxHealth = 60;
    unit->currentSight = 255;
    const std::int32_t alive = upgrade->alive;
    ai.managerExists = true;
    unit->ChangeObjectDef(upgrade);
    EXPECT_EQ(unit->definition, upgrade);
    EXPECT_EQ(unit->raceDef, part);
    EXPECT_EQ(unit->GetKind(), upgrade->classId);
    EXPECT_EQ(unit->health, 50);
    EXPECT_EQ(unit->maxHealth, 100);
    EXPECT_EQ(unit->attack, 12);
    // The definition's -3 is raised to 0 on the way into the unit.
    EXPECT_EQ(unit->defence, 0);
    EXPECT_EQ(unit->sightRadius, 9);
    EXPECT_EQ(unit->currentSight, 255); // the cell rectangle stays
    EXPECT_EQ(upgrade->alive, alive + 1);
    EXPECT_EQ(ai.changes.size(), 1u);
    // A null definition is ignored and the unit keeps the one it has.
    unit->ChangeObjectDef(nullptr);
    EXPECT_EQ(unit->definition, upgrade);
    *part = saved;
}

TEST_F(VisualObjectStatsTest, SpellEffectsEndOnTheirMessageAndMoveTheirEnd) {
    CWVisualObject* unit = Unit();
    session.SetGameTime(1000);
    unit->StartSpellEffect(3, 500, 77);
    EXPECT_EQ(unit->spellEffects, 1u << 3);
    // The end of effect n is a message numbered 16640 + n, due at the game time plus the duration:
    // 1000 + 500 = 1500. The third argument travels with it as Params.
    TCmdThread* end = Manager().FindThread(unit, 16640 + 3);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->Time, 1500u);
    EXPECT_EQ(end->Params, 77u);
    unit->StartSpellEffect(3, 0, 0); // running, no duration: nothing
    EXPECT_EQ(Manager().FindThread(unit, 16640 + 3)->Time, 1500u);
    // The new end counts from now and not from the old end: 1000 + 2000 = 3000.
    unit->StartSpellEffect(3, 2000, 0); // running: its end moves
    EXPECT_EQ(Manager().FindThread(unit, 16640 + 3)->Time, 3000u);
    unit->StartSpellEffect(9, 0, 0); // no duration: no end message
    EXPECT_EQ(Manager().FindThread(unit, 16640 + 9), nullptr);
    // Effect 40 has no bit in a 32-bit mask; the call must leave both the mask and the running
    // effects as they are.
    unit->StartSpellEffect(40, 10, 0); // no such effect
    EXPECT_EQ(unit->spellEffects, (1u << 3) | (1u << 9));
    unit->EndSpellEffect(3, 0, 0);
    EXPECT_EQ(unit->spellEffects, 1u << 9);
    // Ending a single effect clears only its bit and leaves the message pending, while
    // EndAllSpellEffects below also removes the message of effect 5.
    EXPECT_NE(Manager().FindThread(unit, 16640 + 3), nullptr); // not cancelled
    unit->StartSpellEffect(5, 100, 0);
    unit->EndAllSpellEffects();
    EXPECT_EQ(unit->spellEffects, 0u);
    EXPECT_EQ(Manager().FindThread(unit, 16640 + 5), nullptr);
}

TEST_F(VisualObjectStatsTest, ABlinkStartsOnceAndCanBeCancelled) {
    CProbe* probe = new CProbe();
    session.SetGameTime(200);
    // The first argument reaches the message without its high bit, 0x10005 as 5, and the second is
    // kept as lastBlinkTime. The message falls due 100 ms later, at 200 + 100 = 300.
    probe->PostDelayedCommand(0x10005, 4444);
    probe->PostDelayedCommand(3, 5555); // within 100 ms: nothing more
    EXPECT_EQ(probe->lastBlinkTime, 4444u);
    EXPECT_TRUE(probe->GetFlags() & kObjBlink);
    EXPECT_EQ(probe->marks, 1);
    TCmdThread* blink = Manager().FindThread(probe, 8200);
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(blink->Time, 300u);
    EXPECT_EQ(blink->Params, 5u);
    probe->CancelDelayedCommand();
    EXPECT_FALSE(probe->GetFlags() & kObjBlink);
    EXPECT_EQ(Manager().FindThread(probe, 8200), nullptr);
    // 0xFFFFFFFF as the time means that lastBlinkTime is left alone.
    probe->PostDelayedCommand(1, 0xFFFFFFFF);
    EXPECT_EQ(probe->lastBlinkTime, 4444u);
    // The pending message record is cancelled and forgotten.
    probe->delayedThread = Manager().PostMessage(probe, 50, 77, 0, 0);
    probe->CancelDelayedMessage();
    EXPECT_EQ(probe->delayedThread, nullptr);
    EXPECT_EQ(Manager().FindThread(probe, 77), nullptr);
    // With no pending record the call does nothing, so it may be repeated.
    probe->CancelDelayedMessage();
    delete probe;
}

TEST_F(VisualObjectStatsTest, LinksChainTheNewestFirstAndValuesRunDownTheChain) {
    CProbe* target = new CProbe();
    CProbe* a = new CProbe();
    CProbe* b = new CProbe();
    CProbe* c = new CProbe();
    // Links are stored as handles and not pointers, so each probe needs a handle before it can be
    // linked.
    for (CProbe* p : {target, a, b, c})
        p->SetHandle(AllocObjectHandle(p));
    // Each new link goes in at the head, so linking a, b and c gives the chain c, b, a.
    a->LinkTo(target->GetHandle(), 0);
    b->LinkTo(target->GetHandle(), 0);
    c->LinkTo(target->GetHandle(), 0);
    EXPECT_EQ(target->linkHead, c->GetHandle());
    EXPECT_EQ(c->linkNext, b->GetHandle());
    EXPECT_EQ(b->linkNext, a->GetHandle());
    EXPECT_EQ(a->linkTarget, target->GetHandle());
    c->ForwardToLinked(42, 0);
    EXPECT_EQ(b->received, (std::vector<std::uintptr_t>{42}));
    EXPECT_EQ(a->received, (std::vector<std::uintptr_t>{42}));
    // Unlinking joins the neighbours: c then leads to a. For the head it is the target's linkHead
    // that moves on.
    b->Unlink(0); // from the middle
    EXPECT_EQ(c->linkNext, a->GetHandle());
    c->Unlink(0); // the head
    EXPECT_EQ(target->linkHead, a->GetHandle());
    a->LinkTo(9999, 0); // no such object: nothing
    EXPECT_EQ(a->linkTarget, target->GetHandle());
    // A cycle (as a corrupt save could make) ends the walks.
    a->linkNext = c->GetHandle();
    c->linkNext = a->GetHandle();
    b->linkTarget = target->GetHandle();
    b->Unlink(0);
    a->ForwardToLinked(1, 0);
    EXPECT_FALSE(c->received.empty());
    for (CProbe* p : {target, a, b, c}) {
        // The handle goes first, so the table never leads to a deleted probe.
        FreeObjectHandle(p->GetHandle());
        delete p;
    }
}

TEST_F(VisualObjectStatsTest, StateChangesReachTheOrdersPanelOfTheSelection) {
    CProbe* probe = new CProbe();
    CProbe* holder = new CProbe();
    holder->SetHandle(AllocObjectHandle(holder));
    probe->OnStateChanged(1);
    EXPECT_TRUE(view.ordersPanelUpdates.empty());
    EXPECT_EQ(probe->marks, 0);
    // The probe itself is not selected. Its holder is, found through the handle, and that is
    // enough for the panel to be told.
    probe->holderHandle = holder->GetHandle();
    holder->SetFlags(kObjSelected);
    probe->OnStateChanged(2);
    EXPECT_EQ(view.ordersPanelUpdates, (std::vector<std::uint32_t>{2}));
    view.statusBarOption = 1;
    probe->OnStateChanged(0);
    // The count runs over all three calls, so exactly one repaint was made in total.
    EXPECT_EQ(probe->marks, 1);
    FreeObjectHandle(holder->GetHandle());
    delete probe;
    delete holder;
}

TEST_F(VisualObjectStatsTest, SelectableNeedsTheFlagAndUnderEffectNineFriendship) {
    CProbe probe;
    EXPECT_FALSE(probe.IsSelectable());
    probe.SetFlags(kObjSelectable);
    EXPECT_TRUE(probe.IsSelectable());
    // Dying outweighs the selectable flag, which stays set; clearing only the dying flag makes the
    // probe selectable again for the next step.
    probe.SetFlags(kObjDying);
    EXPECT_FALSE(probe.IsSelectable());
    probe.ClearFlags(kObjDying);
    probe.spellEffects = 1u << 9;
    // Effect 9 makes the answer depend on IsFriendOf, which the probe still answers with 0.
    EXPECT_FALSE(probe.IsSelectable());
    probe.friendOf = 1;
    EXPECT_TRUE(probe.IsSelectable());
}

} // namespace
