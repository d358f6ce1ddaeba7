// The event nodes of a map script on a small world.
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/VisualObject.h"
#include "engine/core/ItemList.h"
#include "game/session/Quests.h"
#include "gamedata/defs/ObjectDefs.h"
#include "tests/support/StarterContent.h"
#include "tests/game/session/ScriptNodeTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace scripttest;

// Nodes are built from hand-made map tails and asked for their answer, 1 when the event fires and
// 0 when not. Tests that change the world between two answers keep the node and call Execute
// again; tables of cases use the helper below, which makes a fresh node for each case.
class ScriptEvents : public CScriptWorldTest {
protected:
    // Returns 99 when the factory refuses the kind. No case expects that value, so a missing node
    // fails the comparison instead of passing as "did not fire".
    std::uint32_t Test(std::uint16_t kind, const CTail& tail) {
        auto node = MakeNode(kind, "event", tail);
        return node ? static_cast<CWScriptEvent&>(*node).Test() : 99;
    }
};

// With the all flag both listed units must exist; without it one is enough. The nodes are built
// once and hold handles, so each Execute has to look the units up anew: after b goes, "all" drops
// to 0 while "any" stays at 1 until a is gone too.
TEST_F(ScriptEvents, ObjExistInListModeWithAndWithoutAll) {
    CWVisualObject* a = Create(kFootman, 2, 2, 1);
    CWVisualObject* b = Create(kFootman, 4, 2, 1);
    auto all = MakeNode(kEventObjExist, "all", CTail().Set(ListedSet({a, b}, true)));
    auto any = MakeNode(kEventObjExist, "any", CTail().Set(ListedSet({a, b}, false)));
    EXPECT_EQ(all->Execute(), 1u);
    DestroyObject(b);
    EXPECT_EQ(all->Execute(), 0u);
    EXPECT_EQ(any->Execute(), 1u);
    DestroyObject(a);
    EXPECT_EQ(any->Execute(), 0u);
}

// Existence and destruction are exact opposites here: a building at progress 0 counts as destroyed
// although its object stands on the map. Raising buildProgress flips both answers without
// rebuilding either node.
TEST_F(ScriptEvents, AnUnfinishedBuildingDoesNotExistYet) {
    CWVisualObject* building = Barrack(10, 10, 1, false);
    auto exists = MakeNode(kEventObjExist, "b", CTail().Set(ListedSet({building}, true)));
    auto destroyed = MakeNode(kEventObjDestroyed, "d", CTail().Set(ListedSet({building}, true)));
    EXPECT_EQ(exists->Execute(), 0u);
    EXPECT_EQ(destroyed->Execute(), 1u);
    static_cast<CTestBuilding*>(building)->buildProgress = 1000;
    EXPECT_EQ(exists->Execute(), 1u);
    EXPECT_EQ(destroyed->Execute(), 0u);
}

TEST_F(ScriptEvents, ObjDestroyedCountsTheGoneAndTheDefinitionsCounters) {
    CWVisualObject* a = Create(kFootman, 2, 2, 1);
    CWVisualObject* b = Create(kFootman, 4, 2, 1);
    auto bothGone = MakeNode(kEventObjDestroyed, "gone", CTail().Set(ListedSet({a, b}, true)));
    EXPECT_EQ(bothGone->Execute(), 0u);
    DestroyObject(a);
    EXPECT_EQ(bothGone->Execute(), 0u);
    DestroyObject(b);
    EXPECT_EQ(bothGone->Execute(), 1u);

    // Class mode: the destroyed counters of the kingdoms' definitions.
    TObjectDef* barrack1 = FindObjectDef(kBarrack, 1);
    TObjectDef* barrack2 = FindObjectDef(kBarrack, 2);
    TObjectDef* footman1 = FindObjectDef(kFootman, 1);
    ASSERT_TRUE(barrack1 && barrack2 && footman1);
    // Only the counters are set; nothing is destroyed in the world. Kingdom 1 has lost 2 barracks
    // and 5 footmen, kingdom 2 one barrack.
    barrack1->destroyed = 2;
    barrack2->destroyed = 1;
    footman1->destroyed = 5;
    struct TCase {
        std::int16_t classId;
        std::uint16_t kingdoms;
        const char* n;
        bool atMost;
        std::uint32_t result;
    };
    // The kingdoms field is a bit mask in which bit 0 is kingdom 1 and bit 1 is kingdom 2.
    // Counters of the chosen kingdoms and classes are added, then compared with n: mask 3 gives 2
    // + 1 = 3 barracks, which meets "at least 3" but not "at most 2". The any class in kingdom 1
    // gives 2 + 5 = 7, so 7 passes and 8 fails.
    const TCase cases[] = {
        {kBarrack, 1, "2", false, 1},
        {kBarrack, 1, "3", false, 0},
        {kBarrack, 3, "3", false, 1},
        {kBarrack, 3, "2", true, 0},
        {kScriptClassBuilding, 1, "2", false, 1},
        {kScriptClassUnit, 1, "5", false, 1},
        {kScriptClassFighter, 1, "5", false, 1},
        {kScriptClassAny, 1, "7", false, 1},
        {kScriptClassAny, 1, "8", false, 0},
        {kFootman, 2, "0", true, 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Test(kEventObjDestroyed, CTail().Set(ClassSet(c.classId, c.kingdoms, c.n, c.atMost))),
                  c.result)
            << c.classId << " " << c.kingdoms << " " << c.n;
}

// An empty tail is enough for this kind: Read accepts it and the answer is 0.
TEST_F(ScriptEvents, LeaveHolderNeverFires) {
    EXPECT_EQ(Test(kEventObjLeaveHolder, CTail()), 0u);
}

TEST_F(ScriptEvents, InAreaTestsTheRectangleOrTheWidenedObject) {
    CWVisualObject* a = Create(kFootman, 10, 10, 1);
    CWVisualObject* marker = Create(kFootman, 14, 10, 2);
    struct TCase {
        TScriptArea area;
        std::uint32_t result;
    };
    // Rectangle bounds are inclusive on both sides, so the single cell 10,10 contains the unit,
    // while 0..9 ends one column before it and 11..20 starts one column after it. An object area
    // reaches the radius in each direction from the marker at 14,10.
    const TCase cases[] = {
        {RectArea(10, 10, 10, 10), 1}, {RectArea(0, 0, 9, 20), 0},
        {RectArea(11, 0, 20, 20), 0},  {ObjectArea(marker, "3"), 0}, // 11..17 x 7..13
        {ObjectArea(marker, "4"), 1},                                // 10..18
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Test(kEventObjInArea, CTail().Set(ListedSet({a}, true)).Area(c.area)), c.result);
    // The marker's handle is taken while it still exists. Radius 9 spans 5..23 by 1..19, which
    // holds the unit; once the marker is destroyed the area has no centre and the event stops
    // firing, although the unit has not moved.
    auto gone =
        MakeNode(kEventObjInArea, "gone", CTail().Set(ListedSet({a}, true)).Area(ObjectArea(marker, "9")));
    EXPECT_EQ(gone->Execute(), 1u);
    DestroyObject(marker);
    EXPECT_EQ(gone->Execute(), 0u);
}

TEST_F(ScriptEvents, PlayerDefeatedAndWinReadTheSetupFlags) {
    // The tail is a mask of players: 2 selects player 2 alone, 3 selects players 1 and 2. One
    // flagged player in the mask is enough, as the win event fires with only player 2's flag set.
    auto defeated = MakeNode(kEventPlayerDefeated, "d", CTail().U16(2));
    auto won = MakeNode(kEventPlayerWin, "w", CTail().U16(3));
    EXPECT_EQ(defeated->Execute(), 0u);
    EXPECT_EQ(won->Execute(), 0u);
    GetPlayerSetup(1)->defeated = 1;
    EXPECT_EQ(defeated->Execute(), 0u); // player 1 is not in the mask
    GetPlayerSetup(2)->defeated = 1;
    EXPECT_EQ(defeated->Execute(), 1u);
    GetPlayerSetup(2)->won = 1;
    EXPECT_EQ(won->Execute(), 1u);
}

TEST_F(ScriptEvents, ObjExpressionTestsEachObject) {
    CWVisualObject* a = Create(kFootman, 2, 2, 1);
    CWVisualObject* b = Create(kFootman, 4, 2, 1);
    a->health = 10;
    b->health = 50;
    struct TCase {
        const char* expression;
        bool all;
        std::uint32_t result;
    };
    // The expression runs once for each listed object with that object as its context, and the all
    // flag joins the answers. For $health>20 unit a (10) fails and b (50) passes, so the result is
    // 1 without the flag and 0 with it.
    const TCase cases[] = {
        {"$health>20", false, 1}, {"$health>20", true, 0},        {"$health>5", true, 1},
        {"$x==2", false, 1},      {"n=1\n$kingdom==2", false, 0}, // each line is a statement: the last
                                                                  // decides
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Test(kEventObjExpression, CTail().Set(ListedSet({a, b}, c.all)).Text(c.expression)),
                  c.result)
            << c.expression;
}

// Only holderHandle is set on the unit; the event reads that link, so the barrack needs no record
// of its guest.
TEST_F(ScriptEvents, EnterHolderMatchesTheHolder) {
    CWVisualObject* holder = Barrack(10, 10, 2, true);
    CWVisualObject* other = Barrack(20, 10, 1, true);
    CWVisualObject* a = Create(kFootman, 2, 2, 1);
    a->holderHandle = holder->GetHandle();
    struct TCase {
        TScriptHolder test;
        std::uint32_t result;
    };
    // Mode 0 compares the holder's handle. Mode 1 compares its class and a kingdom mask, where
    // mask 0 accepts any kingdom and mask 2 means kingdom 2.
    const TCase cases[] = {
        {{0, kScriptClassAny, holder->GetHandle(), 0}, 1},
        {{0, kScriptClassAny, other->GetHandle(), 0}, 0},
        {{1, kScriptClassAny, 0, 0}, 1},
        {{1, kScriptClassBuilding, 0, 0}, 1},
        {{1, kScriptClassUnit, 0, 0}, 0},
        {{1, kBarrack, 0, 2}, 1},
        {{1, kBarrack, 0, 1}, 0}, // the holder is of kingdom 2
        {{1, kFootman, 0, 0}, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Test(kEventObjEnterHolder, CTail().Set(ListedSet({a}, true)).Holder(c.test)), c.result)
            << int(c.test.mode) << " " << c.test.classId;
    // Handle 0 means the unit is in no holder, so even the widest test, any class in any kingdom,
    // must fail.
    a->holderHandle = 0;
    EXPECT_EQ(
        Test(kEventObjEnterHolder, CTail().Set(ListedSet({a}, true)).Holder({1, kScriptClassAny, 0, 0})), 0u);
}

} // namespace

namespace {

using namespace scripttest;

// The script that the starter content's hand-made maps carry, loaded and run.
class StarterMapScript : public CScriptWorldTest {
protected:
    // The script gives a quest, so quests are freed first, before the base class frees the rules
    // and deletes the objects.
    void TearDown() override {
        FreeQuests();
        CScriptWorldTest::TearDown();
    }
};

// Plays a whole map script through its two rules. The map can be closed before the run because
// LoadRules has already built the nodes and rules from it.
TEST_F(StarterMapScript, GivesAQuestStartsTheClockAndNoticesTheFall) {
    tagMapHandle* map = OpenMapFile(CStarterContent::Path("MAPS/Two Camps.wmp").c_str());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(LoadRules(map), 0);
    CloseMapFile(map);
    // The quest, the clock, the two chat lines and the camps' greeting.
    EXPECT_EQ(GetScriptActions()->GetCount(), 5u);
    EXPECT_EQ(GetScriptEvents()->GetCount(), 1u);
    EXPECT_EQ(GetScriptRules()->GetCount(), 2u);

    // The first step fires the opening rule, whose actions leave the quest, the timer and the
    // messages checked next.
    RunUntil(1);
    ASSERT_EQ(CountQuests(), 1u);
    EXPECT_EQ(GetQuest(0)->title, "Conquest");
    ASSERT_EQ(GetScriptTimerCount(), 1u);
    ASSERT_FALSE(view.messages.empty());
    EXPECT_EQ(view.messages.back().text, "The realms awake.");
    RunUntil(2001);
    // A negative index means the variable does not exist, so it is checked before it is used on
    // the table. The clock counts down: 2000 ticks pass between the two runs, which puts it at
    // 598000, down from 600000.
    const std::int16_t clock = FindGlobalScriptVariable("Clock");
    ASSERT_GE(clock, 0);
    EXPECT_EQ(GetGlobalVariables()[clock].value, 598000);
    // The opening rule ran once and is gone; the other still waits.
    EXPECT_EQ(GetScriptRules()->GetCount(), 1u);

    // Setting the flag by hand stands for the defeat of player 1. The waiting rule notices it
    // during the next run, prints its line and is removed as well.
    GetPlayerSetup(1)->defeated = 1;
    RunUntil(3001);
    EXPECT_EQ(view.messages.back().text, "The first realm has fallen.");
    EXPECT_EQ(GetScriptRules()->GetCount(), 0u);
}

} // namespace
