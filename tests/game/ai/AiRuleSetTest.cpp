/*
 * Checks the binary form of a compiled AI rule set: its exact bytes, the round trip through saving
 * and loading, and the refusal of damaged data. The fixture compiles one small script and keeps
 * both the rule set and its saved bytes. Tests work out offsets into those bytes from the set's
 * own counts, then read or overwrite single fields. Damaged copies go to Load, which returns null
 * on success, and a filled target must still save to its old bytes after a refusal, so loading is
 * all or nothing.
 */
#include "game/ai/AiRuleSet.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/ClassNames.h"
#include "tests/game/ai/AiTestScripts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace aitest;

namespace {

// The cursor points straight into the string, so Load reads the caller's memory without a copy
// made here. The distance moved is written on failure too, which lets a test see that a refused
// load left the cursor at its start.
TError LoadBytes(AiRuleSet* rs, const std::string& bytes, std::size_t* consumed = nullptr) {
    TAiLoadCursor cursor;
    cursor.pos = reinterpret_cast<const BYTE*>(bytes.data());
    cursor.end = cursor.pos + bytes.size();
    const BYTE* start = cursor.pos;
    TError e = rs->Load(&cursor);
    if (consumed)
        *consumed = std::size_t(cursor.pos - start);
    return e;
}

// Offsets of the parts of a serialised rule set.
struct Layout {
    std::size_t rules, conditions, triggers, list, ruleWatch, triggerWatch, resourceWatch, classWatch,
        everyCycle, groupStack, groupDepth, links, ruleNames, triggerNames, texts, end;
};
// Each offset builds on the one before, so the rule set must be the one that gave the bytes. With
// the fixture's 5 rules, 6 conditions and 1 trigger, conditions start at 8 + 36 * 5 = 188,
// triggers at 188 + 4 + 60 = 252 and the list at 252 + 1 + 1 = 254. An empty set ends after 8
// bytes and has none of these parts.
Layout LayoutOf(const AiRuleSet& rs) {
    Layout l{};
    const std::size_t n = rs.GetRuleCount();
    l.rules = 8;
    l.conditions = l.rules + 36 * n; // at the count
    l.triggers = l.conditions + 4 + 10 * rs.GetConditionCount();
    l.list = l.triggers + 1 + rs.GetTriggerCount();
    l.ruleWatch = l.list + 4 + 4 * rs.GetListLength();
    l.triggerWatch = l.ruleWatch + 4 * n;
    // The trigger heads are counted by rules, not by triggers, so a set with more triggers than
    // rules has no room for them.
    l.resourceWatch = l.triggerWatch + 4 * n;
    l.classWatch = l.resourceWatch + 16;
    l.everyCycle = l.classWatch + 4 * 513;
    l.groupStack = l.everyCycle + 8;
    l.groupDepth = l.groupStack + 128;
    l.links = l.groupDepth + 4;
    l.ruleNames = l.links + 4 + 14 * rs.GetLinkCount();
    // Name tables start with two words, the number of names and their bytes; the texts start with
    // a byte count alone.
    l.triggerNames = l.ruleNames + 8 + rs.GetRuleNameBytes();
    l.texts = l.triggerNames + 8 + rs.GetTriggerNameBytes();
    l.end = l.texts + 4 + rs.GetTextBytes();
    return l;
}

// GO and rule C are used before they are defined, which gives the two link records. The braces add
// an open and a close record, so the rules are 0 A, 1 open, 2 B, 3 close, 4 C.
const char kScript[] = "rule a when gold 7, not trigger go have 3 peons say \"x\" end\n"
                       "{ rule b when rule c, time 5 trigger go forget a, this end }\n"
                       "critical rule c when enemy units 2 end\n";

class AiRuleSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Class names live outside the fixture, so they are reset before the script's "peons" is
        // looked up and again in TearDown.
        ResetClassNames();
        ASSERT_EQ(CompileText(&compiled, kScript), "");
        bytes = Bytes(compiled);
    }
    void TearDown() override { ResetClassNames(); }

    AiRuleSet compiled;
    std::string bytes;
};

TEST_F(AiRuleSetTest, EmptyRuleSetIsEightBytes) {
    AiRuleSet empty;
    const std::string b = Bytes(empty);
    // The explicit length keeps the zero bytes, which would otherwise end the literal after the
    // tag.
    EXPECT_EQ(b, std::string(" dia\0\0\0\0", 8));
    // Loading it empties a filled rule set.
    std::size_t consumed = 0;
    EXPECT_EQ(LoadBytes(&compiled, b, &consumed), nullptr);
    EXPECT_EQ(consumed, 8u);
    EXPECT_EQ(compiled.GetRuleCount(), 0u);
    // The eight bytes carry no watch heads, so Load itself has to clear the old ones.
    EXPECT_EQ(compiled.GetClassWatch(1), kAiNone);
    EXPECT_EQ(Bytes(compiled), b);
}

TEST_F(AiRuleSetTest, RecordsAreByteExact) {
    const Layout l = LayoutOf(compiled);
    ASSERT_EQ(bytes.size(), l.end);
    EXPECT_EQ(LoadLE32(bytes.data() + 0), kAiRuleSetTag);
    EXPECT_EQ(LoadLE32(bytes.data() + 4), compiled.GetRuleCount());
    // Rule A: flags, conditions 0+2, HAVE 3 peons, no triggers, SAY at text 3 (after
    // the name of the forward reference GO).
    const std::size_t a = l.rules;
    EXPECT_EQ(LoadLE32(bytes.data() + a + 0), DWORD(AIRULE_EXAMINE));
    EXPECT_EQ(LoadLE32(bytes.data() + a + 4), 0u);
    EXPECT_EQ(LoadLE32(bytes.data() + a + 8), 2u);
    EXPECT_EQ(LoadLE16(bytes.data() + a + 12), 3u);
    EXPECT_EQ(LoadLE16(bytes.data() + a + 14), 1u);
    EXPECT_EQ(LoadLE32(bytes.data() + a + 20), 0u);
    // The text offset is stored plus one: offset 3 is written as 4.
    EXPECT_EQ(LoadLE32(bytes.data() + a + 32), 4u);
    // The group-open record names its close record in the FORGET start.
    EXPECT_EQ(LoadLE32(bytes.data() + l.rules + 36 + 0), DWORD(AIRULE_GROUPOPEN));
    EXPECT_EQ(LoadLE32(bytes.data() + l.rules + 36 + 24), 3u);
    // Condition 0: type 3 (gold), argument 0, value 7, in 10 bytes.
    EXPECT_EQ(LoadLE32(bytes.data() + l.conditions), compiled.GetConditionCount());
    EXPECT_EQ(LoadLE16(bytes.data() + l.conditions + 4), 3u);
    EXPECT_EQ(LoadLE32(bytes.data() + l.conditions + 6), 0u);
    EXPECT_EQ(LoadLE32(bytes.data() + l.conditions + 10), 7u);
    EXPECT_EQ(LoadLE16(bytes.data() + l.conditions + 14), 2u); // condition 1: trigger
    EXPECT_EQ(BYTE(bytes[l.triggers]), 1u);
    // Link record 0: the forward reference to trigger GO, 14 bytes.
    ASSERT_EQ(LoadLE32(bytes.data() + l.links), 2u);
    const TAiLink& link = compiled.GetLink(0);
    EXPECT_EQ(LoadLE32(bytes.data() + l.links + 4), link.nameOffset);
    EXPECT_EQ(LoadLE16(bytes.data() + l.links + 8), 2u);
    EXPECT_EQ(LoadLE16(bytes.data() + l.links + 10), AILINK_CONDITION);
    EXPECT_EQ(LoadLE16(bytes.data() + l.links + 12), AILINK_TRIGGERNAMES);
    EXPECT_EQ(LoadLE32(bytes.data() + l.links + 14), 1u);
    EXPECT_EQ(link.nameOffset, 0u);
    EXPECT_EQ(LoadLE16(bytes.data() + l.links + 18 + 6), AILINK_CONDITION); // link 1: rule C
    EXPECT_EQ(bytes.substr(l.texts, 11), std::string("\7\0\0\0GO\0X\0C\0", 11));
    EXPECT_EQ(LoadLE32(bytes.data() + l.groupDepth), 0u);
    // The group's open and close records have empty names, each a lone terminator, so name indices
    // stay equal to rule indices.
    EXPECT_EQ(bytes.substr(l.ruleNames + 8, compiled.GetRuleNameBytes()), std::string("A\0\0B\0\0C\0", 8));
    EXPECT_EQ(bytes.substr(l.triggerNames, 11), std::string("\1\0\0\0\3\0\0\0GO\0", 11));
}

TEST_F(AiRuleSetTest, SaveLoadSaveGivesTheSameBytes) {
    AiRuleSet loaded;
    std::size_t consumed = 0;
    // Load stops at the end of its own data and leaves the bytes after it to the next reader.
    ASSERT_EQ(LoadBytes(&loaded, bytes + "trailing", &consumed), nullptr);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(Bytes(loaded), bytes);
    EXPECT_EQ(Dump(loaded), Dump(compiled));
    EXPECT_EQ(Watch(loaded, loaded.GetEveryCycleWatch()), Watch(compiled, compiled.GetEveryCycleWatch()));
    // A loaded set grows like a compiled one.
    EXPECT_EQ(loaded.AddRuleName("D", 1), 5u);
    EXPECT_EQ(loaded.FindRuleName("D", 1), 5u);
}

TEST_F(AiRuleSetTest, TruncatedDataIsRefused) {
    AiRuleSet target;
    ASSERT_EQ(CompileText(&target, "rule keep when time 1 end"), "");
    const std::string before = Bytes(target);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        // Starts at a value other than zero, so the zero checked below must come from the call.
        std::size_t consumed = 99;
        ASSERT_EQ(LoadBytes(&target, bytes.substr(0, n), &consumed), ERR_INVALIDFORMAT) << n;
        ASSERT_EQ(consumed, 0u);
    }
    EXPECT_EQ(Bytes(target), before);
}

// Each case spoils one field of a valid copy. Huge counts must not wrap when sized: 0x40000000
// list entries of 4 bytes come to 2^32, which is 0 in 32 bits.
TEST_F(AiRuleSetTest, BadCountsAndIndicesAreRefused) {
    const Layout l = LayoutOf(compiled);
    const DWORD n = compiled.GetRuleCount();
    struct Case {
        const char* what;
        std::size_t at;
        DWORD value;
    };
    // Condition order: 0 gold, 1 trigger, 2 not, 3 rule c, 4 time, 5 enemy.
    const Case cases[] = {
        {"tag", 0, 0x61696421},
        {"rule count beyond the data", 4, 0x10000000},
        {"condition range", l.rules + 8, 0xFFFFFFFF},
        {"condition start", l.rules + 4, 0xFFFFFFF0},
        {"trigger range", l.rules + 36 * 2 + 16, 100},
        {"forget range", l.rules + 36 * 2 + 28, 100},
        {"group close index", l.rules + 36 + 24, n},
        {"HAVE class", l.rules + 12, 600u << 16 | 3},
        {"SAY offset", l.rules + 32, 1000},
        {"condition count", l.conditions, 1000},
        {"resource", l.conditions + 4 + 2, 4},
        {"trigger index", l.conditions + 4 + 10 + 2, 1},
        {"NOT pointing forward", l.conditions + 4 + 20 + 2, 2},
        {"rule index", l.conditions + 4 + 30 + 2, n},
        {"enemy class", l.conditions + 4 + 50 + 2, 513},
        {"time turned resource", l.conditions + 4 + 40, AICOND_RESOURCE}, // argument 5
        {"list entry of a condition list", l.list + 4, 100},
        {"list length", l.list, 0x40000000},
        {"rule watch head", l.ruleWatch + 8, compiled.GetListLength()},
        {"every-cycle head", l.everyCycle, compiled.GetListLength() - 1},
        {"class head", l.classWatch + 4 * 1, 5},
        {"group depth", l.groupDepth, 33},
        {"link count", l.links, 1000},
        {"link patch kind", l.links + 4 + 6, 3},
        {"link name", l.links + 4, 1000},
        {"rule-name count", l.ruleNames, n - 1},
        {"rule-name bytes", l.ruleNames + 4, 1000},
        {"trigger-name count", l.triggerNames, 2},
        {"text bytes", l.texts, 1000},
    };
    AiRuleSet target;
    ASSERT_EQ(CompileText(&target, "rule keep when time 1 end"), "");
    const std::string before = Bytes(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = bytes;
        if (std::string(c.what) == "HAVE class") {
            // The class is the upper half of a word shared with the count, so only its two bytes
            // change and the count stays 3.
            StoreLE16(bad.data() + c.at + 2, 600);
        } else if (std::string(c.what) == "time turned resource" ||
                   std::string(c.what) == "link patch kind") {
            // These fields are 16 bits wide; a four-byte store would also overwrite the field
            // behind them. The time condition thus keeps its argument 5, which is no valid
            // resource.
            bad[c.at] = char(BYTE(c.value));
            bad[c.at + 1] = 0;
        } else {
            StoreLE32(bad.data() + c.at, c.value);
        }
        EXPECT_NE(LoadBytes(&target, bad), nullptr);
        EXPECT_EQ(Bytes(target), before);
    }
}

TEST_F(AiRuleSetTest, WatchCyclesAndUnterminatedNamesAreRefused) {
    const Layout l = LayoutOf(compiled);
    AiRuleSet target;
    // A watch pair whose next pair lies at or after itself would loop.
    const DWORD head = LoadLE32(bytes.data() + l.everyCycle);
    ASSERT_NE(head, kAiNone);
    std::string loop = bytes;
    // A pair is a rule index followed by the position of the next pair. Here the next position is
    // the pair's own; requiring it to be lower makes every walk end.
    StoreLE32(loop.data() + l.list + 4 + 4 * (head + 1), head);
    EXPECT_EQ(LoadBytes(&target, loop), ERR_INVALIDFORMAT);
    // A watch pair holding a rule index beyond the rules.
    std::string rule = bytes;
    StoreLE32(rule.data() + l.list + 4 + 4 * head, compiled.GetRuleCount());
    EXPECT_EQ(LoadBytes(&target, rule), ERR_INVALIDFORMAT);
    // The last text must end with its terminator.
    std::string text = bytes;
    // The last byte of the whole form is the terminator of the last text.
    text[l.end - 1] = 'Z';
    EXPECT_EQ(LoadBytes(&target, text), ERR_INVALIDFORMAT);
    std::string names = bytes;
    names[l.ruleNames + 8 + compiled.GetRuleNameBytes() - 1] = 'Z';
    EXPECT_EQ(LoadBytes(&target, names), ERR_INVALIDFORMAT);
    EXPECT_EQ(target.GetRuleCount(), 0u);
}

TEST_F(AiRuleSetTest, MoreTriggersThanRulesIsRefused) {
    // Built by hand: one rule, two triggers; the trigger heads would be too few.
    AiRuleSet rs;
    ASSERT_NE(rs.AddRuleName("A", 1), kAiNone);
    TAiRule rule{};
    rule.flags = AIRULE_EXAMINE;
    ASSERT_NE(rs.AddRule(rule), kAiNone);
    ASSERT_NE(rs.AddTriggerName("X", 1), kAiNone);
    ASSERT_NE(rs.AddTriggerName("Y", 1), kAiNone);
    // One rule gives one trigger head for two triggers. The set can still be saved after this
    // error, so Load has to make the same check.
    EXPECT_EQ(rs.BuildWatchLists(), ERR_INVALIDFORMAT);
    AiRuleSet target;
    EXPECT_EQ(LoadBytes(&target, Bytes(rs)), ERR_INVALIDFORMAT);
}

} // namespace
