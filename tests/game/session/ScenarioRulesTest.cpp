/*
 * Runs a map's script through loading, playing, lookup, saving and restoring, and checks that
 * damaged input is refused. A test fills a TScript with records, MakeMap writes them as sections
 * of an in-memory map, LoadRules turns that map into global lists, RunUntil advances the clock and
 * Var reads the variables the actions changed. The save tests write those lists with SaveRules,
 * clear them, and read the bytes back with LoadRulesChunk, some after editing the bytes at
 * computed offsets. Lists, variables and conversation services are global, so the fixture has to
 * set them up before each test and take them down after it.
 */
#include "game/session/ScenarioRules.h"

#include "engine/core/ItemList.h"
#include "gamedata/mapfile/MapFile.h"
#include "game/objects/core/SaveFields.h"
#include "game/session/GameSession.h"
#include "game/session/ScriptNodes.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct TRecord {
    std::string name;
    std::uint16_t kind; // a rule's: the number of action names
    std::string tail;   // may hold NULs
};

// A rule's record: the condition and its action names.
TRecord Rule(const std::string& name, const std::string& condition, const std::vector<std::string>& actions) {
    // The record's length is taken from tail.size(), which leaves out a string's own terminator,
    // so each NUL is appended as a real character. Condition "1" with actions "INC " and "double"
    // gives 2 + 5 + 7 = 14 bytes and a kind of 2.
    std::string tail = condition + std::string(1, '\0');
    for (const std::string& action : actions)
        tail += action + std::string(1, '\0');
    return {name, static_cast<std::uint16_t>(actions.size()), tail};
}

// An action whose tail is one text.
TRecord Action(const std::string& name, std::uint16_t kind, const std::string& text) {
    return {name, kind, text + std::string(1, '\0')};
}

// An object-expression event: an object set of kingdom 1 by class, whose
// count is `count`, and an object test.
TRecord ExpressionEvent(const std::string& name, const char* count) {
    // The tail goes through SaveObjectSet rather than being spelled out by hand, so it follows the
    // layout of the set. The closing Text("1") is the object test.
    CScriptBlockWriter tail;
    TScriptObjectSet set;
    set.mode = 1;
    set.kingdoms = 1;
    std::strcpy(set.countExpression, count);
    SaveObjectSet(tail, set);
    tail.Text("1");
    return {name, kEventObjExpression, std::string(tail.Data().begin(), tail.Data().end())};
}

// The content of one test map. An empty rules list matters: the loader then skips the actions and
// events too, which is why tests that only need those still add a rule with condition "0".
struct TScript {
    std::vector<TRecord> actions;
    std::vector<TRecord> events;
    std::vector<TRecord> rules;
    std::vector<std::uint8_t> conv; // the "conv" section, none when empty
};

class ScenarioRulesTest : public CObjectWorldTest {
protected:
    // InitRules has to come before LoadRules, which returns 1 while the rule lists do not exist.
    void SetUp() override {
        CObjectWorldTest::SetUp();
        ResetMapFileState();
        InitRules();
    }
    void TearDown() override {
        // The services go before FreeRules, so a test that loads conversations clears them itself
        // with ClearRules while DestroyFake is still installed.
        SetConversationServices(nullptr);
        FreeRules();
        if (m_map)
            CloseMapFile(m_map);
        ResetMapFileState();
        CObjectWorldTest::TearDown();
    }

    // Writes one section, opening and closing it around its records. An ASSERT here leaves only
    // this function; MakeMap carries on, with the test already marked as failed.
    void WriteRecords(const char* section, const std::vector<TRecord>& records, bool rules) {
        ASSERT_EQ(OpenTmpFile(m_map, section, 1), nullptr);
        for (const TRecord& r : records) {
            tagActionEeventData record{};
            // The record starts zeroed and one byte is held back, so a name that is too long is
            // cut but still ends in a NUL.
            std::strncpy(record.name, r.name.c_str(), sizeof record.name - 1);
            record.kind = r.kind;
            // The length is a WORD, so a tail has to stay under 65536 bytes. The data pointer
            // borrows the tail's own buffer, including any NULs inside it, and needs r to live
            // only until the write returns.
            record.length = static_cast<WORD>(r.tail.size());
            record.data = const_cast<char*>(r.tail.data());
            ASSERT_EQ(rules ? WriteRule(m_map, record) : WriteActionEvent(m_map, record), nullptr);
            // Keeps a running maximum over all three record sections: tails of 6, 14 and 4 bytes
            // leave 14. MakeMap sets it to 0 first; the "conv" bytes are not counted.
            const DWORD largest = m_map->largestData;
            m_map->largestData = std::max<DWORD>(largest, record.length);
        }
        CloseTmpFile(m_map);
    }

    // Builds the map and leaves its handle in m_map, where TearDown finds it. A second call
    // overwrites that handle, so a test that builds several maps closes the previous one first.
    tagMapHandle* MakeMap(const TScript& script) {
        m_map = CreateMemoryMapFile("script");
        // ASSERT macros need a function returning void, so this one uses EXPECT and leaves by
        // hand.
        EXPECT_NE(m_map, nullptr);
        if (!m_map)
            return nullptr;
        m_map->largestData = 0;
        WriteRecords("actions", script.actions, false);
        WriteRecords("events", script.events, false);
        WriteRecords("rules", script.rules, true);
        if (!script.conv.empty()) {
            EXPECT_EQ(OpenTmpFile(m_map, "conv", 1), nullptr);
            EXPECT_EQ(WriteTmpFile(m_map, script.conv.data(), DWORD(script.conv.size())), nullptr);
            CloseTmpFile(m_map);
        }
        // The counts are kept on the handle apart from the sections, so they are set from the same
        // vectors that were written.
        m_map->actionCount = static_cast<WORD>(script.actions.size());
        m_map->eventCount = static_cast<WORD>(script.events.size());
        m_map->ruleCount = static_cast<WORD>(script.rules.size());
        return m_map;
    }

    // A name that was never set reads as 0, so a 0 here cannot tell an unset variable from one
    // holding 0.
    std::int32_t Var(const char* name) { return GetScriptValue(name, nullptr); }
    // Null when the lists do not exist or hold no rule. The pointer dies with the rule, and a rule
    // that finishes without being kept deletes itself, so fetch it again after running the clock.
    CWRule* FirstRule() const {
        CItemList* rules = GetScriptRules();
        return rules && rules->GetHeadNode() ? static_cast<CWRule*>(rules->GetHeadNode()->item) : nullptr;
    }

    tagMapHandle* m_map = nullptr;
};

TEST_F(ScenarioRulesTest, ARuleRunsItsActionsOnceAndGoes) {
    TScript script;
    script.actions = {Action("inc", kActionExpression, "n=n+1"),
                      Action("double", kActionExpression, "d=n*2")};
    // "INC " finds the action "inc", since case and trailing blanks do not count. The order shows
    // in the result: n becomes 1 first, then d = 1*2 = 2; the other way round d would be 0.
    script.rules = {Rule("r1", "1", {"INC ", "double"})};
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    EXPECT_EQ(GetScriptActions()->GetCount(), 2u);
    ASSERT_EQ(GetScriptRules()->GetCount(), 1u);
    EXPECT_STREQ(FirstRule()->GetCondition(), "1");

    RunUntil(0);
    EXPECT_EQ(Var("n"), 0); // 1 ms after loading
    RunUntil(1);
    EXPECT_EQ(Var("n"), 1);
    EXPECT_EQ(Var("d"), 2);
    // The rule deleted itself inside its own message; nothing is left.
    EXPECT_EQ(GetScriptRules()->GetCount(), 0u);
    RunUntil(5000);
    EXPECT_EQ(Var("n"), 1);
    EXPECT_EQ(GetScriptActions()->GetCount(), 2u); // the actions stay
}

// The condition is tested at 1, 1001 and 2001 ms. "go" is set just after the first test, so
// nothing happens until 1001. Once it is back to 0 the kept rule stays in the list but does
// nothing.
TEST_F(ScenarioRulesTest, AKeptRuleRunsAgainWhileItsConditionHolds) {
    TScript script;
    script.actions = {Action("inc", kActionExpression, "n=n+1"), {"keep", kActionKeepRule, ""}};
    script.rules = {Rule("r1", "go", {"inc", "keep"})};
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    RunUntil(1);
    EXPECT_EQ(Var("n"), 0);
    SetScriptValue("go", 1, nullptr);
    RunUntil(1000);
    EXPECT_EQ(Var("n"), 0); // tested once a second
    RunUntil(1001);
    EXPECT_EQ(Var("n"), 1);
    RunUntil(2001);
    EXPECT_EQ(Var("n"), 2);
    EXPECT_EQ(FirstRule()->GetKeepFlag(), 1u);
    SetScriptValue("go", 0, nullptr);
    RunUntil(5001);
    EXPECT_EQ(Var("n"), 2);
    EXPECT_EQ(GetScriptRules()->GetCount(), 1u);
}

TEST_F(ScenarioRulesTest, ConditionTextIsOneLineAndAMissingActionEndsTheSequence) {
    TScript script;
    script.actions = {Action("a", kActionExpression, "x=x+1"), Action("b", kActionExpression, "y=1")};
    // Each line-break character becomes one blank, so "\r\n" leaves two and "\n" one: the
    // condition reads "1  == 1" and still holds.
    script.rules = {Rule("r1", "1\r\n==\n1", {"a", "nothing", "b"})};
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    CWRule* rule = FirstRule();
    ASSERT_NE(rule, nullptr);
    EXPECT_STREQ(rule->GetCondition(), "1  == 1");
    ASSERT_EQ(rule->GetActions().size(), 3u);
    // An unknown name does not fail the load. It keeps its place as a null entry, and the run
    // stops there: "a" has raised x to 1, while "b" behind it never sets y.
    EXPECT_EQ(rule->GetActions()[1], nullptr);
    RunUntil(1);
    EXPECT_EQ(Var("x"), 1);
    EXPECT_EQ(Var("y"), 0);
}

// With a rule count of 0 the load still succeeds, although the map holds an action and an event.
TEST_F(ScenarioRulesTest, AMapWithoutRulesReadsNoActionsOrEvents) {
    TScript script;
    script.actions = {Action("inc", kActionExpression, "n=n+1")};
    script.events = {ExpressionEvent("e", "0")};
    SetScriptValue("g", 4, nullptr);
    SetScriptValue("#h", 5, nullptr);
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    EXPECT_EQ(GetScriptActions()->GetCount(), 0u);
    EXPECT_EQ(GetScriptEvents()->GetCount(), 0u);
    // The global variables start again; the '#' ones carry over.
    EXPECT_EQ(Var("g"), 0);
    EXPECT_EQ(Var("#h"), 5);
}

// Each case breaks one thing and leaves the rest of its script valid, so the result 1 can be put
// down to that one thing.
TEST_F(ScenarioRulesTest, BadScriptsFailTheLoad) {
    struct TBad {
        const char* what;
        TScript script;
    };
    // The short rule passes its length of 4 to std::string because the text holds NULs: its tail
    // has the condition "1" and one name, "a", against a count of 3. The cut action's tail fills
    // its whole length without a NUL.
    const TBad cases[] = {
        {"unknown action kind", {{Action("x", 99, "")}, {}, {Rule("r", "1", {"x"})}, {}}},
        {"unknown event kind", {{}, {Action("e", 1100, "")}, {Rule("r", "1", {})}, {}}},
        {"rule with fewer names than its count", {{}, {}, {{"r", 3, std::string("1\0a\0", 4)}}, {}}},
        {"action tail cut short", {{{"q", kActionAddQuest, "no terminator"}}, {}, {Rule("r", "1", {})}, {}}},
    };
    for (const TBad& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadRules(MakeMap(c.script)), 1);
        ClearRules();
        CloseMapFile(m_map);
        ResetMapFileState();
    }
    EXPECT_EQ(LoadRules(nullptr), 1);
}

TEST_F(ScenarioRulesTest, FindActionByNameIgnoresCaseAndTrailingBlanks) {
    TScript script;
    // These two names are equal once case is ignored, so the lookup has to settle on one: the
    // first in map order wins. The whole name must match, which is why "open" finds nothing.
    script.actions = {Action("Open Gate", kActionExpression, "1"),
                      Action("open gate", kActionExpression, "2")};
    script.events = {ExpressionEvent("Seen", "0")};
    script.rules = {Rule("r", "0", {})};
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    CWScriptNode* first = FindActionByName("OPEN GATE   ");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "Open Gate");
    EXPECT_EQ(FindActionByName("open"), nullptr);
    EXPECT_EQ(FindActionByName(nullptr), nullptr);
    // Events are found exactly.
    EXPECT_NE(FindEventByName("Seen"), nullptr);
    EXPECT_EQ(FindEventByName("seen"), nullptr);
}

TEST_F(ScenarioRulesTest, AnEventThatNamesItselfEndsInsteadOfRecursingForever) {
    TScript script;
    // An object-expression event over a class set whose count expression
    // reads the event itself.
    script.events = {ExpressionEvent("loop", "loop")};
    script.rules = {Rule("r", "0", {})};
    // The event's object set covers kingdom 1, so that kingdom is added before the event is
    // evaluated.
    AddKingdom(1);
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    ASSERT_NE(FindEventByName("loop"), nullptr);
    // The value is not checked. What counts is that the call returns at all, since evaluating
    // "loop" needs the count expression, which asks for "loop" again.
    EXPECT_NO_FATAL_FAILURE(EvaluateExpression("loop", nullptr));
}

// ---- Conversations ----

// Conversation records of the test: u8 length and that many bytes.
struct TFakeConversation {
    std::string name;
};
int g_destroyed = 0;

// Reads one record from the front of the remaining bytes and reports its size through used, so the
// caller can step to the next: "king" is the length byte 4 and four letters, used = 5. An empty or
// cut record gives null and leaves used alone.
Conversation* CreateFake(const std::uint8_t* record, std::size_t size, std::size_t* used) {
    if (size < 1 || record[0] + 1u > size)
        return nullptr;
    *used = record[0] + 1u;
    auto* conversation =
        new TFakeConversation{std::string(reinterpret_cast<const char*>(record + 1), record[0])};
    // The result only poses as a Conversation. It may be handed around as a pointer but not looked
    // into, and has to be freed through DestroyFake, which casts it back.
    return reinterpret_cast<Conversation*>(conversation);
}
void DestroyFake(Conversation* conversation) {
    ++g_destroyed;
    delete reinterpret_cast<TFakeConversation*>(conversation);
}
const TConversationServices kFakeConversations = {CreateFake, DestroyFake};

// The count is written low byte first and is independent of the names, so a test can announce more
// records than it supplies. A name's length has to fit one byte.
std::vector<std::uint8_t> ConvSection(const std::vector<std::string>& names, std::uint16_t count) {
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(count),
                                       static_cast<std::uint8_t>(count >> 8)};
    for (const std::string& name : names) {
        bytes.push_back(static_cast<std::uint8_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    return bytes;
}

TEST_F(ScenarioRulesTest, ConversationsComeThroughTheirModule) {
    TScript script;
    script.conv = ConvSection({"guard", "king"}, 2);
    // Without the module the section is passed over.
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    EXPECT_EQ(GetConversationCount(), 0u);
    CloseMapFile(m_map);

    SetConversationServices(&kFakeConversations);
    g_destroyed = 0;
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    // The script has no rules, yet its conversations load. Indexes start at 0, so 1 is "king" and
    // 2 is past the end, which gives null.
    ASSERT_EQ(GetConversationCount(), 2u);
    EXPECT_EQ(reinterpret_cast<TFakeConversation*>(GetConversation(1))->name, "king");
    EXPECT_EQ(GetConversation(2), nullptr);
    ClearRules();
    EXPECT_EQ(GetConversationCount(), 0u);
    EXPECT_EQ(g_destroyed, 2);
    CloseMapFile(m_map);

    // A count past the table, or past the records, fails the load.
    std::vector<std::string> many(65, "c");
    // All 65 records are really there, so only the size of the table can make this load fail. In
    // the next case the count is small enough, but the second of its two records is missing.
    script.conv = ConvSection(many, 65);
    EXPECT_EQ(LoadRules(MakeMap(script)), 1);
    EXPECT_EQ(GetConversationCount(), 0u);
    CloseMapFile(m_map);
    script.conv = ConvSection({"one"}, 2);
    EXPECT_EQ(LoadRules(MakeMap(script)), 1);
    ClearRules();
    EXPECT_EQ(GetConversationCount(), 0u);
}

// ---- Saving ----

TEST_F(ScenarioRulesTest, ARuleHeldByARepeatedActionResumesWhereItStoodAfterALoad) {
    TScript script;
    script.actions = {Action("wait", kActionDelay, "500"), Action("inc", kActionExpression, "n=n+1")};
    // The first "wait" holds the rule from 1 to 501 ms, then "inc" makes n 1 and the second "wait"
    // takes hold at position 2. Naming both actions twice also lets the test check that repeated
    // entries still share one object after the load.
    script.rules = {Rule("r1", "1", {"wait", "inc", "wait", "inc"})};
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    SetScriptValue("#kept", 8, nullptr);
    RunUntil(1);
    EXPECT_EQ(FirstRule()->GetCurrentPosition(), 0);
    RunUntil(501);
    EXPECT_EQ(Var("n"), 1);
    ASSERT_EQ(FirstRule()->GetCurrentPosition(), 2); // held by the second "wait"

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveRules(w) == kSaveOk; }, bytes));
    ClearRules();
    // Variables are cleared along with the rules, so the n of 1 seen after the load comes from the
    // saved chunk.
    ClearScriptVariables();
    EXPECT_EQ(GetScriptRules()->GetCount(), 0u);

    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    ASSERT_EQ(LoadRulesChunk(load.Modules()), kLoadOk);
    EXPECT_EQ(GetScriptActions()->GetCount(), 2u);
    ASSERT_EQ(GetScriptRules()->GetCount(), 1u);
    CWRule* rule = FirstRule();
    EXPECT_EQ(rule->GetCurrentPosition(), 2);
    EXPECT_EQ(Var("n"), 1);
    EXPECT_EQ(Var("#kept"), 8);
    ASSERT_EQ(rule->GetActions().size(), 4u);
    EXPECT_EQ(rule->GetActions()[0], rule->GetActions()[2]);

    // The delay comes back: the rule goes on with the last "inc" and ends.
    EXPECT_EQ(rule->OnMessage(nullptr), 0u);
    EXPECT_EQ(Var("n"), 2);
    EXPECT_EQ(GetScriptRules()->GetCount(), 0u);
}

TEST_F(ScenarioRulesTest, TheSavedChunkIsLaidOutFieldByField) {
    TScript script;
    script.actions = {Action("inc", kActionExpression, "n=n+1")};
    script.rules = {Rule("r1", "0", {"inc"})};
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    SetScriptValue("v", -2, nullptr);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveRules(w) == kSaveOk; }, bytes));
    // The save starts with its record count. The chunk follows the header and that many directory
    // records, so its place depends on how many objects were saved.
    const std::size_t records = LoadLE32(bytes.data());
    const std::uint8_t* chunk = bytes.data() + kTestSaveHeaderSize + records * kTestSaveRecordSize;
    EXPECT_EQ(std::memcmp(chunk, "elur", 4), 0);
    EXPECT_EQ(LoadLE16(chunk + 4), 0u); // no conversations
    // A variable entry is a name field of 32 bytes followed by its value. The -2 shows that the
    // sign survives.
    EXPECT_STREQ(reinterpret_cast<const char*>(chunk + 6), "v");
    EXPECT_EQ(static_cast<std::int32_t>(LoadLE32(chunk + 6 + 32)), -2);
    // Two variable tables lie between the conversation count and the object lists. Each list is a
    // count followed by a 4-byte reference per object: with one action and no events, the counts
    // fall at 0, 8 and 12.
    const std::uint8_t* counts = chunk + 6 + 2 * kScriptVariableTableSavedSize;
    EXPECT_EQ(LoadLE32(counts), 1u);      // actions
    EXPECT_EQ(LoadLE32(counts + 8), 0u);  // events
    EXPECT_EQ(LoadLE32(counts + 12), 1u); // rules
    EXPECT_EQ(records, 2u);               // the action and the rule
}

TEST_F(ScenarioRulesTest, EveryCutOfTheChunkIsRefusedWithoutLeavingAnything) {
    TScript script;
    script.actions = {Action("inc", kActionExpression, "n=n+1"), Action("wait", kActionDelay, "5")};
    script.events = {ExpressionEvent("e", "0")};
    script.rules = {Rule("r1", "0", {"wait", "inc"}), Rule("r2", "1", {"inc"})};
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveRules(w) == kSaveOk; }, bytes));
    ClearRules();

    const std::size_t records = LoadLE32(bytes.data());
    const std::size_t chunkStart = kTestSaveHeaderSize + records * kTestSaveRecordSize;
    // In order: tag, conversation count, two variable tables, then a count and references for 2
    // actions, 1 event and 2 rules. Apart from the tables that makes 38 bytes. Changing the script
    // above means changing this sum.
    const std::size_t chunkSize = 4 + 2 + 2 * kScriptVariableTableSavedSize + 4 + 2 * 4 + 4 + 4 + 4 + 2 * 4;
    // Cuts from 4 to 20 go byte by byte, through the conversation count and into the first
    // variable name. Steps of 997 then cross the tables, where a full load for each byte would
    // gain little.
    for (std::size_t cut = 4; cut < chunkSize; cut += (cut < 20 || cut > chunkSize - 40) ? 1 : 997) {
        SCOPED_TRACE(cut);
        std::vector<std::uint8_t> shortened = bytes;
        // The module area ends where the chunk is cut: the directory's
        // chunks move up.
        shortened.erase(shortened.begin() + chunkStart + cut, shortened.begin() + chunkStart + chunkSize);
        StoreLE32(shortened.data() + 4, LoadLE32(shortened.data() + 4) - (chunkSize - cut));
        // The bytes behind the chunk have moved forward by the amount removed, so the offset in
        // each directory record drops by the same amount. Without this the load could fail for a
        // wrong offset instead of the short chunk.
        for (std::size_t i = 0; i < records; ++i) {
            std::uint8_t* offset = shortened.data() + kTestSaveHeaderSize + i * kTestSaveRecordSize + 10;
            StoreLE32(offset, LoadLE32(offset) - (chunkSize - cut));
        }
        CTestSaveLoad load(shortened);
        ASSERT_TRUE(load.IsOpen());
        EXPECT_EQ(LoadRulesChunk(load.Modules()), kLoadFailed);
        EXPECT_EQ(GetScriptRules()->GetCount(), 0u);
        EXPECT_EQ(GetScriptActions()->GetCount(), 0u);
        EXPECT_EQ(GetScriptEvents()->GetCount(), 0u);
    }
}

TEST_F(ScenarioRulesTest, BadReferencesAreRefused) {
    TScript script;
    script.actions = {Action("inc", kActionExpression, "n=n+1")};
    script.rules = {Rule("r1", "0", {"inc"})};
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveRules(w) == kSaveOk; }, bytes));
    ClearRules();
    const std::size_t records = LoadLE32(bytes.data());
    const std::size_t chunkStart = kTestSaveHeaderSize + records * kTestSaveRecordSize;
    // Skips the tag, the conversation count, both tables and the action count to reach the only
    // action reference. From there the rule reference is 12 bytes on: past that reference, the
    // event count of 0 and the rule count.
    const std::size_t actionRef = chunkStart + 6 + 2 * kScriptVariableTableSavedSize + 4;
    const std::size_t ruleRef = actionRef + 4 + 4 + 4;
    const std::uint32_t actionId = LoadLE32(bytes.data() + actionRef);
    const std::uint32_t ruleId = LoadLE32(bytes.data() + ruleRef);

    struct TEdit {
        const char* what;
        std::function<void(std::uint8_t*)> edit;
    };
    // The first two edits swap in ids that exist in this save but belong to the other kind of
    // object, so finding an id is not enough: its type has to match the list. The last one fills
    // the whole name field, leaving no room for a NUL.
    const TEdit edits[] = {
        {"the rule named as an action", [&](std::uint8_t* b) { StoreLE32(b + actionRef, ruleId); }},
        {"the action named as a rule", [&](std::uint8_t* b) { StoreLE32(b + ruleRef, actionId); }},
        {"a null action", [&](std::uint8_t* b) { StoreLE32(b + actionRef, 0); }},
        {"an unknown id", [&](std::uint8_t* b) { StoreLE32(b + ruleRef, 77); }},
        {"conversations without their module", [&](std::uint8_t* b) { StoreLE16(b + chunkStart + 4, 1); }},
        {"a variable name without terminator",
         [&](std::uint8_t* b) { std::memset(b + chunkStart + 6, 'A', 32); }},
    };
    for (const TEdit& e : edits) {
        SCOPED_TRACE(e.what);
        // Each edit gets a fresh copy, so the damage never adds up and each refusal belongs to one
        // change.
        std::vector<std::uint8_t> edited = bytes;
        e.edit(edited.data());
        CTestSaveLoad load(edited);
        ASSERT_TRUE(load.IsOpen());
        EXPECT_EQ(LoadRulesChunk(load.Modules()), kLoadFailed);
        EXPECT_EQ(GetScriptRules()->GetCount(), 0u);
        EXPECT_EQ(GetScriptActions()->GetCount(), 0u);
    }

    // Another tag is not this module's chunk.
    std::vector<std::uint8_t> other = bytes;
    std::memcpy(other.data() + chunkStart, "xxxx", 4);
    CTestSaveLoad load(other);
    // A foreign tag has its own result, distinct from kLoadFailed, which lets a caller tell
    // another chunk from a damaged one.
    EXPECT_EQ(LoadRulesChunk(load.Modules()), kLoadWrongTag);
}

TEST_F(ScenarioRulesTest, TheSessionClearsTheScriptWithTheGame) {
    TScript script;
    script.actions = {Action("inc", kActionExpression, "n=n+1")};
    script.rules = {Rule("r1", "0", {"inc"})};
    ASSERT_EQ(LoadRules(MakeMap(script)), 0);
    CGameSessionModules modules;
    // The session's FreeRules only empties the lists; RulesExist stays true. The free function of
    // the same name, called below, removes them, and LoadRules then fails even with a good map.
    modules.FreeRules();
    EXPECT_EQ(GetScriptRules()->GetCount(), 0u);
    EXPECT_EQ(GetScriptActions()->GetCount(), 0u);
    EXPECT_TRUE(RulesExist());
    FreeRules();
    EXPECT_FALSE(RulesExist());
    EXPECT_EQ(LoadRules(m_map), 1);
    // Puts the lists back, so that TearDown's FreeRules meets the state SetUp left.
    InitRules();
}

} // namespace
