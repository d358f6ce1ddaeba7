// The parameter blocks of the script nodes, the collection of object sets,
// the factories, the saved form of every node and what each action does on a
// small world.
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/FogRevealer.h"
#include "game/session/GameSession.h"
#include "game/session/Quests.h"
#include "gamedata/defs/ObjectDefs.h"
#include "tests/game/session/ScriptNodeTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace scripttest;

// ---- Parameter blocks ----

TEST(ScriptParams, BlocksComeBackAsTheyWereWritten) {
    // Most fields get a value that a default would hardly have, so a field that is skipped or read
    // in the wrong order shows up in the comparison below.
    TScriptObjectSet set;
    set.mode = 0;
    set.compare = 1;
    set.classId = kScriptClassFighter;
    set.kingdoms = 0x81;
    set.all = 1;
    set.reserved = 7;
    set.count = 3;
    // 600 and 65535 need both bytes of the stored word. 65535 also shows that a handle is read
    // back unsigned, since a signed word would give -1.
    set.handles[0] = 5, set.handles[1] = 600, set.handles[2] = 65535;
    std::strcpy(set.countExpression, "a+1");
    TScriptArea area = RectArea(1, 2, 300, 4);
    std::strcpy(area.radiusExpression, "3");
    TScriptHolder holder{1, kScriptClassBuilding, 42, 0x0F};

    CTail tail;
    tail.Set(set).Area(area).Holder(holder);
    const std::vector<std::uint8_t> bytes = tail.Bytes();
    // 10 head bytes + 6 handles + "a+1"; 1 + 16 + 2 + "3"; 7.
    ASSERT_EQ(bytes.size(), 10u + 6 + 4 + 19 + 2 + 7);

    // One reader walks over the three blocks, which follow each other without a separator. A block
    // that reads one byte too many or too few shifts the next one, so the reads must come in the
    // order of the writes and end with nothing left.
    CScriptBlockReader in(bytes.data(), bytes.size());
    TScriptObjectSet readSet;
    TScriptArea readArea;
    TScriptHolder readHolder;
    ASSERT_TRUE(ReadObjectSet(in, readSet));
    ASSERT_TRUE(ReadAreaParam(in, readArea));
    ASSERT_TRUE(ReadHolderParam(in, readHolder));
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(readSet.compare, 1);
    EXPECT_EQ(readSet.classId, kScriptClassFighter);
    EXPECT_EQ(readSet.kingdoms, 0x81);
    EXPECT_EQ(readSet.reserved, 7);
    ASSERT_EQ(readSet.count, 3);
    EXPECT_EQ(readSet.handles[2], 65535);
    EXPECT_STREQ(readSet.countExpression, "a+1");
    EXPECT_EQ(readArea.x2, 300);
    EXPECT_EQ(readArea.object, 0); // rectangle mode
    EXPECT_STREQ(readArea.radiusExpression, "3");
    EXPECT_EQ(readHolder.classId, kScriptClassBuilding);
    EXPECT_EQ(readHolder.holder, 42);
    EXPECT_EQ(readHolder.kingdoms, 0x0F);

    // Every shorter block is refused.
    for (std::size_t size = 0; size < 10 + 6 + 4; ++size) {
        // The object set takes the first 20 bytes: head, three handles and "a+1" with its
        // terminator. Sizes 0 to 19 therefore cut it in each of these parts, and at 19 just the
        // terminator is missing.
        CScriptBlockReader cut(bytes.data(), size);
        TScriptObjectSet s;
        EXPECT_FALSE(ReadObjectSet(cut, s)) << size;
    }
}

TEST(ScriptParams, TextsAreTrimmedAndBounded) {
    struct TCase {
        const char* text;
        std::size_t capacity;
        bool ok;
        const char* read;
    };
    // The capacity includes the terminator, so 8 has room for seven characters. Spaces are cut
    // before the length is judged: the fourth text is 13 characters long but fits once trimmed,
    // while the eight characters of the third do not.
    const TCase cases[] = {
        {"  name  ", 8, true, "name"},
        {"1234567", 8, true, "1234567"},
        {"12345678", 8, false, ""},
        {"   1234567   ", 8, true, "1234567"},
        {"", 1, true, ""},
    };
    for (const TCase& c : cases) {
        CTail tail;
        tail.Text(c.text);
        const auto bytes = tail.Bytes();
        CScriptBlockReader in(bytes.data(), bytes.size());
        // Left without a value on purpose of the check below: the reader has to terminate the
        // buffer even when it refuses the text, or the comparison with "" would read stray bytes.
        char out[16];
        EXPECT_EQ(in.Text(out, c.capacity), c.ok) << c.text;
        EXPECT_STREQ(out, c.read) << c.text;
    }
    // A text without its terminator fails.
    const char unterminated[] = {'a', 'b'};
    // The array holds two characters and no zero, so the reader has to stop at the given size
    // instead of searching on for an end.
    CScriptBlockReader in(unterminated, sizeof unterminated);
    char out[8];
    EXPECT_FALSE(in.Text(out, sizeof out));
}

TEST(ScriptParams, MoreThanSixtyFourListedHandlesAreRefused) {
    CTail tail;
    // The ten head bytes are written one by one, ending in a count of 65. The 65 handles and the
    // closing text really follow, so the refusal comes from the count and not from a block that is
    // too short.
    tail.U8(0).U8(0).U16(0xFFFF).U16(0).U8(1).U8(0).U16(65);
    for (int i = 0; i < 65; ++i)
        tail.U16(static_cast<std::uint16_t>(i + 1));
    tail.Text("");
    const auto bytes = tail.Bytes();
    CScriptBlockReader in(bytes.data(), bytes.size());
    TScriptObjectSet set;
    EXPECT_FALSE(ReadObjectSet(in, set));
    // A refused set is left with a count of 0, so code that walks its handles anyway finds none
    // instead of running past the 64 places.
    EXPECT_EQ(set.count, 0);

    // The node holding such a set is refused as a whole.
    std::unique_ptr<CWScriptNode> node(CreateAction(kActionDestroyObj));
    // The record points into this copy, which is writable where the bytes above are const. The
    // vector has to live until Read has returned.
    std::vector<std::uint8_t> data = bytes;
    tagActionEeventData record{};
    std::strcpy(record.name, "kill");
    record.kind = kActionDestroyObj;
    record.length = static_cast<WORD>(data.size());
    record.data = data.data();
    // Read answers 0 for a refusal, the reverse of Load on the same nodes, where 0 means success.
    EXPECT_EQ(node->Read(record), 0);
}

TEST(ScriptParams, QuestIdHashesTheNameAsSignedBytes) {
    // The id starts at 0 and is multiplied by 5 before each character is added: "ab" gives 97 * 5
    // + 98 = 583. Quests are found again by this number, so a change to the formula breaks the
    // link between a name and its quest.
    EXPECT_EQ(ScriptQuestId(""), 0u);
    EXPECT_EQ(ScriptQuestId("a"), 97u);
    EXPECT_EQ(ScriptQuestId("ab"), 97u * 5 + 98);
    // A byte above 127 counts as negative.
    EXPECT_EQ(ScriptQuestId("\xFF"), 0xFFFFFFFFu);
}

// ---- Factories and saved nodes ----

TEST(ScriptNodeFactories, MakeEveryKindAndNothingElse) {
    // The kinds run from 0 without a gap, so a new action number inside the range has to be known
    // to the factory as well.
    for (std::uint16_t kind = 0; kind <= kLastActionKind; ++kind) {
        std::unique_ptr<CWScriptNode> node(CreateAction(kind));
        ASSERT_NE(node, nullptr) << kind;
        EXPECT_EQ(node->GetKind(), kind);
        EXPECT_STREQ(node->GetName(), "");
        EXPECT_FALSE(node->IsEvent());
    }
    for (std::uint16_t kind = kFirstEventKind; kind <= kLastEventKind; ++kind) {
        std::unique_ptr<CWScriptNode> node(CreateEvent(kind));
        ASSERT_NE(node, nullptr) << kind;
        EXPECT_EQ(node->GetKind(), kind);
        EXPECT_TRUE(node->IsEvent());
    }
    // An unknown number gives null, not some default node. The two factories also keep apart: 0 is
    // a valid action kind, yet CreateEvent refuses it below.
    for (std::uint16_t kind : {28, 999, 1000, 65535})
        EXPECT_EQ(CreateAction(kind), nullptr) << kind;
    for (std::uint16_t kind : {0, 27, 999, 1008})
        EXPECT_EQ(CreateEvent(kind), nullptr) << kind;
}

class ScriptNodeSaves : public CScriptWorldTest {};

// A tail for every kind, with values in every field.
CTail TailOf(std::uint16_t kind) {
    // Shared by the kinds that take a set or an area. The four corners of the area differ, so two
    // swapped coordinates change the saved bytes.
    TScriptObjectSet set = ClassSet(kScriptClassUnit, 3, "2", true);
    TScriptArea area = RectArea(1, 2, 3, 4);
    CTail t;
    // The order of the calls in each case is the order in which the node reads its parameters.
    // Strings carry their own terminator, so a field left out here would shift whatever follows
    // it.
    switch (kind) {
    case kActionAddQuest:
        return t.Text("Find the well").Text("Well");
    case kActionRemoveQuest:
    case kActionStopTimer:
    case kActionLoadMap:
    case kActionSendChatMessage:
    case kActionConversation:
        return t.Text("x1");
    case kActionChangeDiplSettings:
        return t.U8(1).U8(2).U32(0x41);
    case kActionChangeObjOwner:
    case kActionLockUnlockUnits:
        return t.Set(set).U8(2);
    case kActionSetObjProp:
    case kEventObjExpression:
        return t.Set(set).Text("$health=1");
    case kActionExpression:
    case kActionDelay:
        return t.Text("a=1");
    case kActionSetTimer:
        return t.Text("3000").U8(1);
    case kActionPlayerLose:
    case kActionPlayerWin:
        // The word is a mask of players with bit 0 for player 1, so 5 stands for players 1 and 3.
        return t.U16(5).Text("next.wmp");
    case kActionLockView:
        return t.Text("7").Area(area);
    case kActionShowStoryScreen:
        return t.Text("Once\nupon").Text("a").Text("b").Text("c").Text("1").U8(1);
    case kActionShowMessage:
        return t.Text("Hello").Text("a").Text("b");
    case kActionSpawnObj:
        return t.U16(kFootman).Text("2").U8(1).Area(area).U8(1);
    case kActionObjOrder:
        return t.Set(set).Area(area).U16(kScriptOrderMove);
    case kActionScrollView:
        return t.Area(area).Area(area);
    case kActionExploreArea:
        return t.Area(area).Text("5000").U8(3);
    case kActionChangePlayerStatus:
        return t.U8(2).U8(1).U8(0);
    case kActionDestroyObj:
    case kActionAppearObj:
    case kActionEraseObj:
    case kEventObjExist:
    case kEventObjDestroyed:
        return t.Set(set);
    case kEventObjEnterHolder:
        return t.Set(set).Holder(TScriptHolder{1, kScriptClassAny, 0, 0});
    case kEventObjInArea:
        return t.Set(set).Area(area);
    case kEventPlayerDefeated:
    case kEventPlayerWin:
        return t.U16(3);
    default:
        // For kinds without parameters, such as kActionUnlockView. A new kind that has parameters
        // needs its own case, otherwise the round trip below tries to build it from an empty tail.
        return t;
    }
}

TEST_F(ScriptNodeSaves, EveryNodeLoadsWhatItSavedAndRefusesItCutShort) {
    // Both ranges go through the same checks, so actions and events cannot drift apart in how they
    // are saved.
    std::vector<std::uint16_t> kinds;
    for (std::uint16_t kind = 0; kind <= kLastActionKind; ++kind)
        kinds.push_back(kind);
    for (std::uint16_t kind = kFirstEventKind; kind <= kLastEventKind; ++kind)
        kinds.push_back(kind);
    for (std::uint16_t kind : kinds) {
        SCOPED_TRACE(kind);
        // The trailing spaces of the name are dropped on reading, which the name check below
        // relies on.
        auto node = MakeNode(kind, "node name  ", TailOf(kind));
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->GetName(), "node name");
        const std::vector<std::uint8_t> saved = SaveNode(*node);
        // The saved head takes 34 bytes: the kind word and 32 more. The parameters start right
        // behind it, so a node without parameters saves exactly the head.
        ASSERT_GE(saved.size(), 34u);
        EXPECT_EQ(LoadLE16(saved.data()), kind);

        // Made again through its save type, read back, saved the same.
        const TSaveTypeOps* ops =
            FindSaveType(kind >= kFirstEventKind ? kSaveTypeScriptEvent : kSaveTypeScriptAction);
        // From here the node is rebuilt the way a save is loaded: the save type is looked up,
        // makes an empty node from the kind number, and then fills it from the chunk.
        ASSERT_NE(ops, nullptr);
        ASSERT_NE(ops->makeByKind, nullptr);
        auto* again = static_cast<CWScriptNode*>(ops->makeByKind(kind));
        ASSERT_NE(again, nullptr);
        CChunkReader reader(saved);
        // The load function of the save type reports success as true, while Load of a node reports
        // it as 0. Mixing up the two turns a failure into a success.
        EXPECT_TRUE(ops->load(again, reader));
        EXPECT_TRUE(reader.AtEnd());
        // Comparing the second save byte by byte covers the whole stored state, without naming the
        // fields of each kind.
        EXPECT_EQ(SaveNode(*again), saved);
        // The node came from makeByKind as a raw pointer and goes back through the same save type.
        // No check that could leave the test early stands between the null test and this call.
        ops->discard(again);

        // Cut anywhere after the kind word, the chunk is refused.
        for (std::size_t size = 2; size < saved.size(); ++size) {
            // A fresh node for each size, so nothing read from a longer or shorter piece can help
            // the next one. The sizes start at 2 because the kind word itself stays whole here.
            std::unique_ptr<CWScriptNode> cut(kind >= kFirstEventKind ? CreateEvent(kind)
                                                                      : CreateAction(kind));
            CChunkReader shortReader(std::vector<std::uint8_t>(saved.begin(), saved.begin() + size));
            EXPECT_NE(cut->Load(shortReader), 0u) << size;
        }
    }
    // A chunk of another kind is refused by the node.
    auto quest = MakeNode(kActionAddQuest, "q", TailOf(kActionAddQuest));
    // The chunk is complete and valid, but its kind word does not match the node, so it has to be
    // refused before its parameters are taken for those of another kind.
    std::unique_ptr<CWScriptNode> other(CreateAction(kActionRemoveQuest));
    CChunkReader reader(SaveNode(*quest));
    EXPECT_NE(other->Load(reader), 0u);
}

TEST_F(ScriptNodeSaves, RunTimeWordsOfTheTimerAndTheDelayAreSaved) {
    auto timer = MakeNode(kActionSetTimer, "t", TailOf(kActionSetTimer));
    // Expression "3000", then the count-down flag as a u32.
    const auto saved = SaveNode(*timer);
    // Head of 34, then "3000" with its terminator in 5 bytes, then the flag in 4. The flag
    // therefore starts at 34 + 5 = 39.
    ASSERT_EQ(saved.size(), 34u + 5 + 4);
    EXPECT_EQ(LoadLE32(saved.data() + 39), 1u);

    auto delay = MakeNode(kActionDelay, "d", CTail().Text("500"));
    // The first call starts the wait and sets the flag that the next save has to contain. Saving
    // before this call would not show it.
    EXPECT_EQ(delay->Execute(), 500u);
    const auto waiting = SaveNode(*delay);
    // "500" takes 4 bytes with its terminator, so the waiting flag is found at 34 + 4 = 38.
    ASSERT_EQ(waiting.size(), 34u + 4 + 4);
    EXPECT_EQ(LoadLE32(waiting.data() + 38), 1u);
    // A loaded waiting delay ends on its next call.
    std::unique_ptr<CWScriptNode> loaded(CreateAction(kActionDelay));
    CChunkReader reader(waiting);
    ASSERT_EQ(loaded->Load(reader), 0u);
    // If the flag were lost in the save, the loaded delay would begin afresh and answer 500 again,
    // and the rule would wait twice.
    EXPECT_EQ(loaded->Execute(), 0u);
}

// ---- Object sets ----

class ScriptCollect : public CScriptWorldTest {};

TEST_F(ScriptCollect, ListModeCountsTheLivingListedObjects) {
    CWVisualObject* a = Create(kFootman, 2, 2, 1);
    CWVisualObject* b = Create(kFootman, 4, 2, 1);
    ASSERT_TRUE(a && b);
    CWAKeepRule node; // the default object test
    // The two sets list the same objects and differ in the last argument: with true each listed
    // object has to be there, with false one of them is enough.
    const TScriptObjectSet all = ListedSet({a, b}, true);
    const TScriptObjectSet any = ListedSet({a, b}, false);
    ObjList found;
    EXPECT_TRUE(CollectScriptObjects(all, node, found));
    EXPECT_EQ(found.GetCount(), 2u);
    // The list keeps the order of the set.
    EXPECT_EQ(found.GetAt(0), a);

    DestroyObject(b);
    ObjList afterAll;
    // The result is false because one of the two is missing, yet the survivor is still put on the
    // list. Callers have to go by the result and not by whether the list is empty.
    EXPECT_FALSE(CollectScriptObjects(all, node, afterAll));
    EXPECT_EQ(afterAll.GetCount(), 1u);
    ObjList afterAny;
    EXPECT_TRUE(CollectScriptObjects(any, node, afterAny));

    DestroyObject(a);
    ObjList none;
    // With no listed object left, even the weaker form fails.
    EXPECT_FALSE(CollectScriptObjects(any, node, none));
    // An empty list with "all" holds.
    ObjList empty;
    // Nothing is listed, so nothing is missing: 0 of 0 objects are there and the condition holds.
    EXPECT_TRUE(CollectScriptObjects(ListedSet({}, true), node, empty));
}

TEST_F(ScriptCollect, ClassModeComparesTheCountWithN) {
    // The test classes join their kingdom's lists here (the kingdom object
    // classes do it in their Init).
    for (CWVisualObject* object :
         {Create(kFootman, 2, 2, 1), Create(kFootman, 3, 2, 1), Create(kFootman, 4, 2, 2),
          Barrack(10, 10, 1, true), Barrack(14, 10, 1, false)}) // under construction: never collected
        ASSERT_EQ(AddKingdomObject(object, object->kingdom), 1u);
    CWAKeepRule node;
    // kingdoms is a bit mask with bit 0 for kingdom 1, so 3 means kingdoms 1 and 2, and 4 means
    // kingdom 3. n is an expression kept as text. atMost turns "at least n" into "at most n".
    // listed is the length of the list, which can differ from the number that is compared.
    struct TCase {
        std::int16_t classId;
        std::uint16_t kingdoms;
        const char* n;
        bool atMost;
        bool result;
        std::uint32_t listed;
    };
    // In the fifth case kingdom 1 lists its two units and the finished barrack, three objects, but
    // just the two units are counted, so "at least 3" fails. In the fourth, 3 units are more than
    // "at most 2". Asking for at least 0 holds even for a kingdom that has nothing.
    const TCase cases[] = {
        {kScriptClassUnit, 1, "2", false, true, 2},     // two units of kingdom 1
        {kScriptClassUnit, 1, "3", false, false, 2},    //
        {kScriptClassUnit, 3, "3", false, true, 3},     // both kingdoms
        {kScriptClassUnit, 3, "2", true, false, 3},     // at most 2
        {kScriptClassAny, 1, "3", false, false, 3},     // the building joins but is not counted
        {kScriptClassAny, 1, "2", false, true, 3},      //
        {kScriptClassBuilding, 1, "1", false, true, 1}, // buildings count for the building class
        {kScriptClassFighter, 1, "2", false, true, 2},  // kind 3 is a fighter
        {kBarrack, 1, "1", false, true, 1},             // a named building class
        {kFootman, 2, "1", false, true, 1},             //
        {kScriptClassUnit, 4, "0", false, true, 0},     // kingdom 3 holds nothing
        {kScriptClassUnit, 0x80, "1", false, false, 0}, // kingdom 8 is not in use
    };
    for (const TCase& c : cases) {
        ObjList found;
        EXPECT_EQ(CollectScriptObjects(ClassSet(c.classId, c.kingdoms, c.n, c.atMost), node, found), c.result)
            << c.classId << " " << c.kingdoms << " " << c.n;
        // The list is checked apart from the result, since it is filled in the failing cases too.
        EXPECT_EQ(found.GetCount(), c.listed) << c.classId << " " << c.kingdoms;
    }
}

// ---- Actions ----

class ScriptActions : public CScriptWorldTest {
protected:
    void SetUp() override {
        CScriptWorldTest::SetUp();
        // The order test finds these definitions by name and compares their ids with those in the
        // issued commands, so a name it expects has to be added here as well. An attack on a point
        // has its own entry, attack_ground.
        for (const char* name : {"move", "attack", "attack_ground", "capture", "unload", "pick_item",
                                 "patrol", "move_advance", "guard"})
            AddTestOrder(name, "Move");
    }
    void TearDown() override {
        // Quests and session state live outside the fixture. Without this reset a quest, a pause
        // reason or the network flag set by one test would still be there in the next.
        FreeQuests();
        InitGameSessionState();
        CScriptWorldTest::TearDown();
    }
    // The commands scheduled since `from` of them were.
    std::vector<TCommandFields> Issued(std::size_t from) {
        // The caller notes the number of commands before it acts and passes it here, so earlier
        // commands of the same test are left out.
        std::vector<TCommandFields> found;
        const auto& commands = lockstep->GetCommands();
        for (std::size_t i = from; i < commands.size(); ++i) {
            const tagSessionCommand& c = commands[i];
            TCommandFields f;
            // ReadCommandPacket returns null when the packet is good. A bad one is reported as a
            // failure, but its fields are still added, so the number of entries matches the number
            // of commands.
            EXPECT_EQ(ReadCommandPacket(c.packet.data(), c.packet.size(), f), nullptr);
            found.push_back(f);
        }
        return found;
    }
    std::int32_t Global(const char* name) {
        // A missing variable gives -1. The tests here expect values of 0 and more, so a variable
        // that was never made cannot pass for a right one.
        const std::int16_t index = FindGlobalScriptVariable(name);
        return index >= 0 ? GetGlobalVariables()[index].value : -1;
    }
};

TEST_F(ScriptActions, QuestsAreAddedByTheirNameAndRemovedByIt) {
    // The first text becomes the body of the quest and the second its title. The id comes from the
    // name of the node itself.
    auto add = MakeNode(kActionAddQuest, "Well", CTail().Text("Find the well").Text("Well quest"));
    EXPECT_EQ(add->Execute(), 0u);
    ASSERT_EQ(CountQuests(), 1u);
    EXPECT_EQ(GetQuest(0)->id, ScriptQuestId("Well"));
    EXPECT_EQ(GetQuest(0)->title, "Well quest");
    EXPECT_EQ(GetQuest(0)->text, "Find the well");
    // The remove action hashes its parameter and not its own name, "done". The text therefore has
    // to match the name of the node that added the quest.
    auto remove = MakeNode(kActionRemoveQuest, "done", CTail().Text("Well"));
    EXPECT_EQ(remove->Execute(), 0u);
    EXPECT_EQ(CountQuests(), 0u);
}

TEST_F(ScriptActions, DiplomacyTakesTheWishedBitsAndKeepsTheRelation) {
    auto change = MakeNode(kActionChangeDiplSettings, "peace", CTail().U8(1).U8(2).U32(0x41));
    // The low bit stays where it is, while 0x40 moves up by 24 bits to 0x40000000. This happens
    // when the node is read, before it is executed.
    EXPECT_EQ(static_cast<CWAChangeDiplSettings&>(*change).GetFlags(), 0x40000001u);
    SetDiplomacy(1, 2, kDiploEnemy);
    change->Execute();
    // The relation bits stay as they were; the wish goes to the upper bits.
    EXPECT_EQ(GetDiplomacy(1, 2) & 0x70u, static_cast<std::uint32_t>(kDiploEnemy));
}

TEST_F(ScriptActions, OwnerChangesOnlyWhenTheSetHolds) {
    CWVisualObject* a = Create(kFootman, 2, 2, 1);
    CWVisualObject* b = Create(kFootman, 4, 2, 1);
    AddKingdom(3);
    // Both nodes are made while b still exists, because ListedSet takes the objects themselves.
    // Afterwards the nodes differ just in whether one missing object spoils the set.
    auto change = MakeNode(kActionChangeObjOwner, "c", CTail().Set(ListedSet({a, b}, true)).U8(3));
    auto changeAny = MakeNode(kActionChangeObjOwner, "c", CTail().Set(ListedSet({a, b}, false)).U8(3));
    DestroyObject(b);
    change->Execute(); // "all" fails: nothing changes
    EXPECT_EQ(a->kingdom, 1);
    // One living object is enough for this set, so a goes over to kingdom 3 although b is gone.
    changeAny->Execute();
    EXPECT_EQ(a->kingdom, 3);
}

TEST_F(ScriptActions, PropertiesAndExpressionsAct) {
    CWVisualObject* a = Create(kFootman, 2, 2, 1);
    // Gives the unit a maximum above the 7 that the script assigns.
    a->maxHealth = 100;
    // Lines of an expression run in order. A name with $ is a property of the collected object and
    // a plain name is a global variable, so x receives the 7 that the first line has just stored.
    auto set =
        MakeNode(kActionSetObjProp, "p", CTail().Set(ListedSet({a}, false)).Text("$health=7\nx=$health"));
    set->Execute();
    EXPECT_EQ(a->health, 7);
    EXPECT_EQ(Global("x"), 7);
    // The second line reads what the first one set: 2 * 21 = 42.
    auto expression = MakeNode(kActionExpression, "e", CTail().Text("y=2\ny=y*21"));
    expression->Execute();
    EXPECT_EQ(Global("y"), 42);
}

TEST_F(ScriptActions, ACountDownTimerReachesZeroAndStops) {
    // The timer takes its name from the node and keeps its value in the global variable of that
    // name. The text is the start value and the last byte chooses counting down.
    auto set = MakeNode(kActionSetTimer, "clock", CTail().Text("3000").U8(1));
    EXPECT_EQ(set->Execute(), 0u);
    // The start value is visible at once, before the first second has passed.
    EXPECT_EQ(Global("clock"), 3000);
    ASSERT_EQ(GetScriptTimerCount(), 1u);
    // The variable falls by 1000 each second and reaches 0 after the third. The last two entries
    // check that it stays there and does not go below zero.
    const std::int32_t expected[] = {2000, 1000, 0, 0, 0};
    for (std::uint32_t second = 1; second <= 5; ++second) {
        RunUntil(second * 1000);
        EXPECT_EQ(Global("clock"), expected[second - 1]) << second;
    }
    // The ended timer has no message left but stays on the list.
    EXPECT_EQ(Manager().FindObjectThread(GetScriptTimer(0)), nullptr);
    EXPECT_EQ(GetScriptTimerCount(), 1u);
}

TEST_F(ScriptActions, ACountUpTimerRunsUntilItIsStopped) {
    auto set = MakeNode(kActionSetTimer, "up", CTail().Text("0").U8(0));
    set->Execute();
    // After 2500 ms two full steps are done, so the variable shows 2000. The half second begun is
    // not added.
    RunUntil(2500);
    EXPECT_EQ(Global("up"), 2000);
    auto stopOther = MakeNode(kActionStopTimer, "s", CTail().Text("UP"));
    stopOther->Execute(); // names compare exactly
    EXPECT_EQ(GetScriptTimerCount(), 1u);
    auto stop = MakeNode(kActionStopTimer, "s", CTail().Text("up"));
    stop->Execute();
    EXPECT_EQ(GetScriptTimerCount(), 0u);
    // Stopping takes the timer off the list but leaves its variable, which keeps the last value
    // however long the game goes on.
    RunUntil(5000);
    EXPECT_EQ(Global("up"), 2000);
}

TEST_F(ScriptActions, ATimerComesBackFromItsSaveOnItsVariable) {
    auto set = MakeNode(kActionSetTimer, "t", CTail().Text("5000").U8(1));
    set->Execute();
    CWScriptTimer* timer = GetScriptTimer(0);
    ASSERT_NE(timer, nullptr);
    CChunkWriter writer;
    ASSERT_EQ(timer->Save(writer), 0u);
    // kind, handle, flags; count-down, step, name, index.
    ASSERT_EQ(writer.bytes.size(), 8u + 4 + 4 + 32 + 2);

    // Loaded into a second timer while the first one still exists, which is why the list holds two
    // timers afterwards.
    CWScriptTimer loaded;
    CChunkReader reader(writer.bytes);
    ASSERT_EQ(loaded.Load(reader), 0u);
    EXPECT_STREQ(loaded.GetName(), "t");
    EXPECT_EQ(loaded.GetVariableIndex(), timer->GetVariableIndex());
    EXPECT_TRUE(loaded.IsCountingDown());
    EXPECT_EQ(GetScriptTimerCount(), 2u);

    // An index outside the table, or a step of 0, is refused.
    std::vector<std::uint8_t> badIndex = writer.bytes;
    // The index is the last field, so its word is found by counting back from the end and stays
    // right if fields are added before it.
    StoreLE16(badIndex.data() + badIndex.size() - 2, 256);
    CWScriptTimer refused;
    CChunkReader badReader(badIndex);
    EXPECT_NE(refused.Load(badReader), 0u);
    std::vector<std::uint8_t> badStep = writer.bytes;
    // The step lies behind the 8 head bytes and the 4 of the count-down flag, at offset 12. A
    // timer with a step of 0 would never move its variable and so never end.
    StoreLE32(badStep.data() + 12, 0);
    CChunkReader stepReader(badStep);
    EXPECT_NE(refused.Load(stepReader), 0u);
}

TEST_F(ScriptActions, LoseAndWinMarkThePlayersAndNameTheNextMap) {
    struct TCase {
        std::uint16_t kind;
        std::uint16_t mask;
        std::uint32_t won1, out1, won2, out2;
    };
    // The action also decides for the players outside the mask: when player 1 loses, player 2
    // wins, and when player 1 wins, player 2 is out. With mask 3 both win and nobody is out.
    const TCase cases[] = {
        {kActionPlayerLose, 1, 0, 1, 1, 0},
        {kActionPlayerWin, 1, 1, 0, 0, 1},
        {kActionPlayerWin, 3, 1, 0, 1, 0},
    };
    for (const TCase& c : cases) {
        // Marks from the case before would otherwise remain in the table and could make this one
        // pass or fail wrongly.
        InitPlayerSetupTable();
        const int checks = session.defeatChecks;
        auto node = MakeNode(c.kind, "end", CTail().U16(c.mask).Text("  next.wmp "));
        node->Execute();
        EXPECT_EQ(GetPlayerSetup(1)->won, c.won1);
        EXPECT_EQ(GetPlayerSetup(1)->out, c.out1);
        EXPECT_EQ(GetPlayerSetup(2)->won, c.won2);
        EXPECT_EQ(GetPlayerSetup(2)->out, c.out2);
        EXPECT_STREQ(GetScriptFollowUpMap(), "next.wmp");
        // Each execution asks for one defeat check, measured as a difference because the counter
        // runs on over the cases.
        EXPECT_EQ(session.defeatChecks, checks + 1);
    }
}

TEST_F(ScriptActions, LoadMapWinsForTheLocalPlayerOutsideNetworkGames) {
    // This action carries no player mask, so the mark goes to whoever is the local player.
    GetPlayerSetupTable().localPlayer = 1;
    auto node = MakeNode(kActionLoadMap, "go", CTail().Text("second.wmp"));
    // In a network game the action does nothing: neither the win nor the map name is set. The same
    // node then works once the flag is cleared, so the refusal leaves nothing behind in it.
    GetGameSessionState().networkGame = 1;
    node->Execute();
    EXPECT_EQ(GetPlayerSetup(1)->won, 0u);
    EXPECT_STREQ(GetScriptFollowUpMap(), "");
    GetGameSessionState().networkGame = 0;
    node->Execute();
    EXPECT_EQ(GetPlayerSetup(1)->won, 1u);
    EXPECT_STREQ(GetScriptFollowUpMap(), "second.wmp");
    GetGameSessionState().networkGame = 0;
}

TEST_F(ScriptActions, ChatShowsTheTextOrTheStrText) {
    struct TCase {
        const char* text;
        const char* shown;
    };
    // A text that starts with @ is evaluated, and the result replaces it when it is a string:
    // @str(2*21) shows "42". @max(1, 2) yields the number 2, so the written text is shown
    // unchanged.
    const TCase cases[] = {
        {"Hello there", "Hello there"}, {"@str(5)", "5"},
        {"@str(2*21)", "42"},           {"@max(1, 2)", "@max(1, 2)"}, // a number is never taken for a text
        {"@min(0, 1)", "@min(0, 1)"},                                 // 0: the text itself
    };
    for (const TCase& c : cases) {
        // Emptied for each case, so that entry 0 is the message of this one.
        view.messages.clear();
        auto node = MakeNode(kActionSendChatMessage, "chat", CTail().Text(c.text));
        node->Execute();
        ASSERT_EQ(view.messages.size(), 1u) << c.text;
        EXPECT_EQ(view.messages[0].text, c.shown);
        EXPECT_EQ(view.messages[0].colour, 255u);
    }
}

TEST_F(ScriptActions, StoryScreenAndMessageHoldTheRuleWhileOpen) {
    auto story = MakeNode(kActionShowStoryScreen, "s",
                          CTail().Text("Line one\nLine two").Text("T").Text("b").Text("c").Text("6*7").U8(1));
    // Any non-zero pause reason keeps the screen closed. The answer of 100 holds the rule, and the
    // node tries again on its next call.
    GetGameSessionState().pauseReasons = 4;
    EXPECT_EQ(story->Execute(), 100u); // paused: not opened yet
    EXPECT_TRUE(scriptUi.stories.empty());
    GetGameSessionState().pauseReasons = 0;
    EXPECT_EQ(story->Execute(), 100u);
    ASSERT_EQ(scriptUi.stories.size(), 1u);
    // The line break reaches the interface as the single character with value 3. The octal escape
    // ends there because L is not an octal digit.
    EXPECT_EQ(scriptUi.stories[0], "Line one\3Line two");
    EXPECT_EQ(scriptUi.storyTitles[0], "T");
    EXPECT_EQ(scriptUi.storyFlags[0], 1);
    // The fifth text is an expression and arrives evaluated: 6 * 7 = 42.
    EXPECT_EQ(scriptUi.storyValues[0], 42);
    // While the screen is open the node just keeps the rule waiting and must not open a second
    // one. The count of 2 further down confirms it.
    EXPECT_EQ(story->Execute(), 100u);
    // Stands for the player closing the screen. The node notices it on its next call, lets the
    // rule go on and forgets that it had opened anything.
    scriptUi.storyOpen = false;
    EXPECT_EQ(story->Execute(), 0u);
    // Run again (a kept rule), it opens again.
    EXPECT_EQ(story->Execute(), 100u);
    EXPECT_EQ(scriptUi.stories.size(), 2u);

    auto message = MakeNode(kActionShowMessage, "m", CTail().Text("Beware").Text("a").Text("b"));
    EXPECT_EQ(message->Execute(), 100u);
    EXPECT_EQ(message->Execute(), 100u);
    scriptUi.messageOpen = false;
    EXPECT_EQ(message->Execute(), 0u);
    EXPECT_EQ(message->Execute(), 100u);
    // Five calls opened two messages: the first one, and the one after closing. The calls between
    // them added nothing.
    EXPECT_EQ(scriptUi.scriptMessages, (std::vector<std::string>{"Beware", "Beware"}));
}

TEST_F(ScriptActions, SpawnPlacesTheCountInTheRectangle) {
    TObjectDef* definition = FindObjectDef(kBarrack, 1);
    ASSERT_NE(definition, nullptr);
    // Read before anything is spawned and compared again at the end.
    const std::int32_t destroyed = definition->destroyed;
    struct TCase {
        std::uint16_t classId;
        const char* count;
        std::size_t made;
    };
    // A count of zero or below makes nothing. -2 has to be treated as negative, since taken as an
    // unsigned number it would ask for billions of objects.
    const TCase cases[] = {{kFootman, "3", 3}, {kFootman, "0", 0}, {kFootman, "-2", 0}, {kBarrack, "1", 1}};
    for (const TCase& c : cases) {
        // Objects of earlier cases stay in the world, so the new ones are found by comparing the
        // handles 1 to 199 before and after.
        std::set<CWVisualObject*> before;
        for (TObjectHandle h = 1; h < 200; ++h)
            if (CWVisualObject* o = GetObjectByHandle(h))
                before.insert(o);
        auto spawn =
            MakeNode(kActionSpawnObj, "spawn",
                     CTail().U16(c.classId).Text(c.count).U8(2).Area(RectArea(20, 20, 40, 40)).U8(1));
        EXPECT_EQ(spawn->Execute(), 0u);
        std::size_t made = 0;
        for (TObjectHandle h = 1; h < 200; ++h) {
            CWVisualObject* o = GetObjectByHandle(h);
            if (!o || before.count(o))
                continue;
            ++made;
            EXPECT_EQ(o->GetClassId(), c.classId);
            EXPECT_EQ(o->kingdom, 2);
            // Allows 8 tiles on either side of the rectangle: 20 - 8 = 12 and 40 + 8 = 48.
            EXPECT_GE(o->tileX, 12); // within the rectangle or the rings around it
            EXPECT_LE(o->tileX, 48);
        }
        EXPECT_EQ(made, c.made) << c.classId << " " << c.count;
    }
    // The probes are not counted as destroyed buildings.
    EXPECT_EQ(definition->destroyed, destroyed);
}

TEST_F(ScriptActions, OrdersMarkEveryObjectTarget) {
    CWVisualObject* unit = Create(kFootman, 2, 2, 1);
    CWVisualObject* enemy = Create(kFootman, 9, 9, 2);
    ASSERT_TRUE(unit && enemy);
    // A command parameter is a plain 32-bit word. The top bit tells an object handle from a packed
    // pair of tile coordinates, so each object target has to carry it.
    const std::uint32_t enemyArgument = 0x80000000u | enemy->GetHandle();
    // (20 + 21 + 1) / 2 = 21 in both directions.
    const std::uint32_t point = (21u << 16) | 21u; // the centre of 20..21 x 20..21 rounds up
    struct TCase {
        std::uint16_t order;
        bool toObject;
        const char* name;
        std::vector<std::uint32_t> parameters;
    };
    // The same order kind can lead to different commands: an attack aimed at a point becomes
    // attack_ground. Patrol is the one with two parameters, the unit's own tile 2, 2 as the start
    // and then the target.
    const TCase cases[] = {
        {kScriptOrderMove, true, "move", {enemyArgument}},
        {kScriptOrderMove, false, "move", {point}},
        {kScriptOrderAttack, true, "attack", {enemyArgument}},
        {kScriptOrderAttack, false, "attack_ground", {point}},
        {kScriptOrderCapture, true, "capture", {enemyArgument}},
        {kScriptOrderPickItem, true, "pick_item", {enemyArgument}},
        {kScriptOrderGuard, true, "guard", {enemyArgument}},
        {kScriptOrderMoveAdvance, false, "move_advance", {point}},
        {kScriptOrderUnload, false, "unload", {point}},
        {kScriptOrderPatrol, false, "patrol", {(2u << 16) | 2u, point}},
    };
    // The order kind as a word, and as the one byte the map editor stores.
    for (const bool oneByte : {false, true})
        for (const TCase& c : cases) {
            const std::size_t before = lockstep->GetCommands().size();
            const TScriptArea area = c.toObject ? ObjectArea(enemy) : RectArea(20, 20, 21, 21);
            CTail tail;
            // The order kind is the last field, so the two forms differ just in the length of the
            // record, and the node has to accept both.
            tail.Set(ListedSet({unit}, true)).Area(area);
            if (oneByte)
                tail.U8(static_cast<std::uint8_t>(c.order));
            else
                tail.U16(c.order);
            auto order = MakeNode(kActionObjOrder, "o", tail);
            ASSERT_NE(order, nullptr) << c.name;
            order->Execute();
            const auto issued = Issued(before);
            // One unit in the set gives one command.
            ASSERT_EQ(issued.size(), 1u) << c.name;
            EXPECT_EQ(issued[0].orderId, FindOrderDef(c.name)->id) << c.name;
            EXPECT_EQ(issued[0].parameters, c.parameters) << c.name;
        }
    // Order kind 4, and an area object that is gone, give no order.
    const std::size_t before = lockstep->GetCommands().size();
    MakeNode(kActionObjOrder, "o", CTail().Set(ListedSet({unit}, true)).Area(ObjectArea(enemy)).U16(4))
        ->Execute();
    // Made while the enemy still exists, because ObjectArea takes the object. When the node runs,
    // its area refers to an object that is gone.
    auto toGone =
        MakeNode(kActionObjOrder, "o", CTail().Set(ListedSet({unit}, true)).Area(ObjectArea(enemy)).U16(1));
    DestroyObject(enemy);
    toGone->Execute();
    EXPECT_TRUE(Issued(before).empty());

    // Kind 0 places the object on the point's tile.
    MakeNode(kActionObjOrder, "o", CTail().Set(ListedSet({unit}, true)).Area(RectArea(30, 31, 30, 31)).U16(0))
        ->Execute();
    // The position has changed as soon as Execute returns, with no time run in between. The pixel
    // position is the middle of the tile, at 32 pixels a tile: 30 * 32 + 16 = 976.
    EXPECT_EQ(unit->tileX, 30);
    EXPECT_EQ(unit->tileY, 31);
    EXPECT_EQ(unit->pixelX, 30 * 32 + 16);
    EXPECT_EQ(unit->pixelY, 31 * 32 + 16);
}

TEST_F(ScriptActions, DestroyKillsAndEraseRemovesQuietly) {
    CWVisualObject* a = Create(kFootman, 2, 2, 1);
    CWVisualObject* b = Create(kFootman, 4, 2, 1);
    // The handles are kept because the objects must not be touched through their pointers once
    // they are gone.
    const TObjectHandle ha = a->GetHandle();
    const TObjectHandle hb = b->GetHandle();
    MakeNode(kActionEraseObj, "erase", CTail().Set(ListedSet({b}, false)))->Execute();
    // Erasing takes effect at once, while the destroyed unit below needs time to die.
    EXPECT_EQ(GetObjectByHandle(hb), nullptr);
    // The AI is told about the erased unit. The pointer is compared as a value here and not
    // followed.
    EXPECT_EQ(ai.unitEvents, std::vector<CWVisualObject*>{b});
    MakeNode(kActionDestroyObj, "kill", CTail().Set(ListedSet({a}, false)))->Execute();
    // The object dies through its death program.
    for (std::uint32_t ms = 100; ms <= 5000 && GetObjectByHandle(ha); ms += 100)
        RunUntil(ms);
    EXPECT_EQ(GetObjectByHandle(ha), nullptr);
}

TEST_F(ScriptActions, DelayHoldsTheRuleOnce) {
    auto zero = MakeNode(kActionDelay, "d", CTail().Text("0"));
    // A delay of 0 lets the rule go on at once and never enters the waiting state.
    EXPECT_EQ(zero->Execute(), 0u);
    auto half = MakeNode(kActionDelay, "d", CTail().Text("250*2"));
    // The calls alternate: the first returns the evaluated time, 250 * 2 = 500, the second ends
    // the wait, and the third starts a new one, as a kept rule needs.
    EXPECT_EQ(half->Execute(), 500u);
    EXPECT_EQ(half->Execute(), 0u);
    EXPECT_EQ(half->Execute(), 500u);
}

TEST_F(ScriptActions, LockAndUnlockUnits) {
    CWVisualObject* a = Create(kFootman, 2, 2, 1);
    // Selection is held in two places, the view and the flag on the object, and both are set so
    // that the lock meets a selected unit.
    view.SelectObject(*a);
    a->SetFlags(kObjSelected);
    MakeNode(kActionLockUnlockUnits, "lock", CTail().Set(ListedSet({a}, false)).U8(0))->Execute();
    EXPECT_TRUE(a->GetFlags() & kObjectFlagScriptLocked);
    // Locking also takes the unit out of the selection. The last byte of the node chooses: 0 locks
    // and 1 unlocks.
    EXPECT_EQ(view.deselected, std::vector<CWVisualObject*>{a});
    MakeNode(kActionLockUnlockUnits, "unlock", CTail().Set(ListedSet({a}, false)).U8(1))->Execute();
    EXPECT_FALSE(a->GetFlags() & kObjectFlagScriptLocked);
}

TEST_F(ScriptActions, PlayerStatusChecksDefeatWhenAFlagClears) {
    struct TCase {
        std::uint8_t a, b;
        int checks;
    };
    // From A = 1, B = 1.
    const TCase cases[] = {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 1}};
    for (const TCase& c : cases) {
        // Both flags are raised again, since a flag already at 0 could not fall in the next case.
        GetPlayerSetup(2)->statusA = 1;
        GetPlayerSetup(2)->statusB = 1;
        const int before = session.defeatChecks;
        MakeNode(kActionChangePlayerStatus, "st", CTail().U8(2).U8(c.a).U8(c.b))->Execute();
        EXPECT_EQ(GetPlayerSetup(2)->statusA, c.a);
        EXPECT_EQ(GetPlayerSetup(2)->statusB, c.b);
        EXPECT_EQ(session.defeatChecks - before, c.checks);
    }
    // A player number outside the table does nothing.
    MakeNode(kActionChangePlayerStatus, "st", CTail().U8(200).U8(0).U8(0))->Execute();
}

TEST_F(ScriptActions, ViewActionsGoToTheInterface) {
    CWVisualObject* a = Create(kFootman, 6, 7, 1);
    // The number is an expression, here 7. An object area passes on the handle with the object's
    // tile, while a rectangle gives handle 0 and its first corner, 10, 11.
    MakeNode(kActionLockView, "l", CTail().Text("3+4").Area(ObjectArea(a)))->Execute();
    MakeNode(kActionLockView, "l", CTail().Text("1").Area(RectArea(10, 11, 20, 21)))->Execute();
    EXPECT_EQ(scriptUi.locks,
              (std::vector<CScriptInterface::TLock>{{a->GetHandle(), 6, 7, 7}, {0, 10, 11, 1}}));
    MakeNode(kActionUnlockView, "u", CTail())->Execute();
    EXPECT_EQ(scriptUi.unlocks, 1);
    MakeNode(kActionScrollView, "s", CTail().Area(RectArea(0, 0, 9, 9)).Area(ObjectArea(a)))->Execute();
    // Unlike the lock, scrolling goes by the centre of a rectangle: (0 + 9 + 1) / 2 = 5. An object
    // area gives the object's tile.
    EXPECT_EQ(scriptUi.viewScrolls, (std::vector<CScriptInterface::TScroll>{{5, 5, 6, 7}}));
    // Made before the object is destroyed, since ObjectArea needs it. With one end of the way
    // gone, the action scrolls nowhere and the count stays at 1.
    auto toGone = MakeNode(kActionScrollView, "s", CTail().Area(RectArea(0, 0, 9, 9)).Area(ObjectArea(a)));
    DestroyObject(a);
    toGone->Execute();
    EXPECT_EQ(scriptUi.viewScrolls.size(), 1u);
}

TEST_F(ScriptActions, ExploreMakesARevealerOfTheLocalKingdom) {
    MakeNode(kActionExploreArea, "x", CTail().Area(RectArea(10, 10, 17, 17)).Text("2000").U8(0))->Execute();
    CWVisualObject* revealer = nullptr;
    // The action does not hand out what it made, so the revealer is searched for by its class
    // among the handles.
    for (TObjectHandle h = 1; h < 200; ++h)
        if (CWVisualObject* o = GetObjectByHandle(h); o && o->GetClassId() == kKindFogRevealer)
            revealer = o;
    ASSERT_NE(revealer, nullptr);
    EXPECT_EQ(revealer->kingdom, 1);
    // The centre of 10 to 17 rounds up: (10 + 17 + 1) / 2 = 14.
    EXPECT_EQ(revealer->tileX, 14);
    EXPECT_EQ(revealer->sightRadius, 4); // (8 + 8) / 4
}

// The callbacks below capture nothing and so work on these variables. This one stays null, so the
// callback answers that no object appeared.
CWVisualObject* g_appeared = nullptr;
std::vector<TObjectHandle> g_appearAsked;
std::vector<std::string> g_conversations;

TEST_F(ScriptActions, AppearAndConversationUseTheirModules) {
    CWVisualObject* present = Create(kFootman, 2, 2, 1);
    // Emptied first because the variable outlives a single run of the test.
    g_appearAsked.clear();
    SetAppearMapObject([](TObjectHandle handle) {
        g_appearAsked.push_back(handle);
        return g_appeared;
    });
    TScriptObjectSet set = ListedSet({present}, true);
    // Adds handle 150, which belongs to no object here, behind the living one. The index uses the
    // old count, which is then raised to 2.
    set.handles[set.count++] = 150;
    MakeNode(kActionAppearObj, "a", CTail().Set(set))->Execute();
    EXPECT_EQ(g_appearAsked, std::vector<TObjectHandle>{150}); // only the empty slot

    g_conversations.clear();
    auto talk = MakeNode(kActionConversation, "c", CTail().Text("Elder"));
    EXPECT_EQ(talk->Execute(), 0u); // nothing installed: nothing happens
    SetStartConversation([](const char* name) { g_conversations.push_back(name); });
    // As with the story screen, a paused game holds the rule with 100 and starts nothing. The
    // single "Elder" at the end shows that the refused call was not made up for twice.
    GetGameSessionState().pauseReasons = 2;
    EXPECT_EQ(talk->Execute(), 100u);
    GetGameSessionState().pauseReasons = 0;
    // Once started, the conversation does not hold the rule: the node answers 0 at once.
    EXPECT_EQ(talk->Execute(), 0u);
    EXPECT_EQ(g_conversations, std::vector<std::string>{"Elder"});
}

} // namespace
