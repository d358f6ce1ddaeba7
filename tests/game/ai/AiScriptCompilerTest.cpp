/*
 * Compiles short rule scripts, from strings or from files held in memory, and checks what ends up
 * in the rule set: condition records, the shared entry list, watch lists, link records and the
 * exact error or warning text. The fixture's one rule set is compiled into again and again, so the
 * checks also show that a new compile discards the previous result. Names used ahead of their
 * definition are recorded as links and patched after the whole script has been read. Class names
 * are shared between tests, so the fixture resets them around each one. The last test runs the
 * starter scripts through the same compiler.
 */
#include "game/ai/AiScriptCompiler.h"

#include "game/platform/support/DebugLog.h"
#include "gamedata/defs/ClassNames.h"
#include "tests/game/ai/AiTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace aitest;

namespace {

// Marks an empty watch list, and the end of a chain in the dumped entry list.
const DWORD N = kAiNone;

class AiScriptCompilerTest : public ::testing::Test {
protected:
    // The class table outlives the fixture: a test that adds a class would otherwise shift what
    // later tests look up. Resetting on both sides also covers tests outside this fixture.
    void SetUp() override { ResetClassNames(); }
    void TearDown() override { ResetClassNames(); }

    AiRuleSet rs;
};

TEST_F(AiScriptCompilerTest, ConditionForms) {
    struct Case {
        const char* condition;
        WORD type;
        DWORD argument;
        DWORD value;
    };
    // Class numbers are looked up after the reset in SetUp, so the table below does not depend on
    // their actual values.
    const DWORD peon = GetClass("peon");
    const DWORD castle = GetClass("castle");
    const DWORD knight = GetClass("knight");
    // A left-out count reads as 1. A percentage sets bit 15 over the number, so 50% becomes 0x8000
    // | 50, or 32818. Plain numbers are cut to 32767, as food 70000 shows, which keeps them clear
    // of that bit. Class and resource conditions keep the number in value; time and random keep it
    // in argument and leave value at 0.
    const Case cases[] = {
        {"peons", AICOND_CLASS, peon, 1},
        {"PEON 1", AICOND_CLASS, peon, 1},
        {"Castle 2", AICOND_CLASS, castle, 2},
        {"units", AICOND_CLASS, 0, 1},
        {"units 50%", AICOND_CLASS, 0, 0x8000 | 50},
        {"gold 100", AICOND_RESOURCE, 0, 100},
        {"stone 1", AICOND_RESOURCE, 1, 1},
        {"wood 5", AICOND_RESOURCE, 3, 5},
        {"food 70000", AICOND_RESOURCE, 2, 32767},
        {"time 600", AICOND_TIME, 600, 0},
        {"time 10%", AICOND_TIME, 0x8000 | 10, 0},
        {"random 10%", AICOND_RANDOM, 10, 0},
        {"random 99999", AICOND_RANDOM, 32767, 0},
        {"extern \"Attack now\"", AICOND_EXTERN, 0, 0},
        {"civ european", AICOND_CIV, 1, 0},
        {"civ arabian", AICOND_CIV, 2, 0},
        {"civ asian", AICOND_CIV, 3, 0},
        {"difficulty easy", AICOND_DIFFICULTY, 0, 0},
        {"difficulty normal", AICOND_DIFFICULTY, 1, 0},
        {"difficulty hard", AICOND_DIFFICULTY, 2, 0},
        {"enemy knights 3", AICOND_ENEMY, knight, 3},
        {"enemy units 25%", AICOND_ENEMY, 0, 0x8000 | 25},
        {"ally units", AICOND_ALLY, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // Every case compiles into the same set. The counts of exactly one rule and one condition
        // below hold only if the case before was cleared away.
        ASSERT_EQ(CompileText(&rs, std::string("rule r when ") + c.condition + " end"), "");
        ASSERT_EQ(rs.GetRuleCount(), 1u);
        ASSERT_EQ(rs.GetConditionCount(), 1u);
        const TAiCondition& cond = rs.GetCondition(0);
        EXPECT_EQ(cond.type, c.type);
        EXPECT_EQ(cond.argument, c.argument);
        EXPECT_EQ(cond.value, c.value);
        EXPECT_EQ(rs.GetRule(0).condCount, 1u);
        // condStart is a position in the entry list, not a condition number; the entry found there
        // holds the number, here 0 for the only condition.
        EXPECT_EQ(rs.GetListEntry(rs.GetRule(0).condStart), 0u);
    }
    // Quoted texts are stored upper-cased.
    ASSERT_EQ(CompileText(&rs, "rule r when extern \"Attack now\" say \"Go, go!\" end"), "");
    // An extern condition holds the plain offset of its text, so the first text may sit at 0.
    EXPECT_STREQ(rs.GetText(rs.GetCondition(0).argument), "ATTACK NOW");
    // A rule's say is the text offset plus one, which leaves 0 free to mean that the rule says
    // nothing. The reader has to take the one off again.
    EXPECT_STREQ(rs.GetText(rs.GetRule(0).say - 1), "GO, GO!");
}

TEST_F(AiScriptCompilerTest, CommentsOnlyAndEmptyFile) {
    EXPECT_EQ(CompileText(&rs, "; nothing here\r\n   \t\n;; and here"), "");
    EXPECT_EQ(rs.GetRuleCount(), 0u);
    EXPECT_EQ(CompileText(&rs, ""), "");
    EXPECT_EQ(rs.GetRuleCount(), 0u);
    // Even without rules the byte form is not empty: 8 bytes remain.
    EXPECT_EQ(Bytes(rs).size(), 8u);
}

TEST_F(AiScriptCompilerTest, CaseDoesNotMatter) {
    const char* lower =
        "critical rule attack when knights 5, gold 200 have 2 barracks trigger go say \"now\" end";
    AiRuleSet upper;
    // Names and quoted texts are upper-cased as well as keywords, so the two sets must match byte
    // for byte and not just in structure.
    ASSERT_EQ(CompileText(&rs, lower), "");
    ASSERT_EQ(CompileText(&upper, "CRITICAL RULE ATTACK WHEN KNIGHTS 5, GOLD 200 HAVE 2 BARRACKS TRIGGER GO "
                                  "SAY \"NOW\" END"),
              "");
    EXPECT_EQ(Bytes(rs), Bytes(upper));
}

TEST_F(AiScriptCompilerTest, RulesListsAndWatchLists) {
    ASSERT_EQ(CompileText(&rs,
                          "RULE a WHEN peons 5, gold 100 TRIGGER go END\n"
                          "RULE b WHEN TRIGGER go, NOT RULE a HAVE 2 barracks FORGET THIS, c SAY \"hi\" END\n"
                          "CRITICAL RULE c WHEN time 10 END\n"),
              "");
    const std::string n = std::to_string(N);
    // In the dump, c3+2 means two conditions from list entry 3, t is the same for triggers and f
    // for FORGET, while h2/45 is HAVE 2 of class 45. Condition values are in hex, so gold 100
    // shows as C3,0,64. NOT a is stored as C1,0,0 followed by C8,3,0, which points back at
    // condition 3. After the eight list entries come six watch nodes, each a rule number and the
    // position of the next node.
    EXPECT_EQ(Dump(rs), "RA:2 c0+2 t2+1; RB:2 c3+2 h2/45 f5+2 s'HI'; RC:3 c7+1; "
                        "C4,1,5; C3,0,64; C2,0,0; C1,0,0; C8,3,0; C5,10,0; "
                        "L0,1,0,2,4,1,2,5,0," +
                            n + ",0," + n + ",1," + n + ",1," + n + ",1," + n + ",2," + n + "; TGO");
    EXPECT_EQ(Watch(rs, rs.GetClassWatch(1)), std::vector<DWORD>{0});
    EXPECT_EQ(Watch(rs, rs.GetResourceWatch(0)), std::vector<DWORD>{0});
    EXPECT_EQ(Watch(rs, rs.GetTriggerWatch(0)), std::vector<DWORD>{1});
    // Rule b uses rule a only under a NOT, yet it must still be woken when a changes.
    EXPECT_EQ(Watch(rs, rs.GetRuleWatch(0)), std::vector<DWORD>{1});
    // A HAVE clause registers its rule under the wanted class just as a class condition does.
    EXPECT_EQ(Watch(rs, rs.GetClassWatch(45)), std::vector<DWORD>{1});
    // Nothing signals that time has passed, so a rule with a time condition has to be looked at in
    // every cycle.
    EXPECT_EQ(Watch(rs, rs.GetEveryCycleWatch()), std::vector<DWORD>{2});
    EXPECT_EQ(rs.GetPercentageWatch(), N);
    EXPECT_EQ(rs.GetRuleWatch(1), N);
    EXPECT_EQ(rs.GetResourceWatch(3), N);
    // The forward reference to C stays recorded, resolved.
    ASSERT_EQ(rs.GetLinkCount(), 1u);
    // Only C needs a link, since THIS is known at once. Entries 5 and 6 are b's FORGET list,
    // holding rules 1 and 2, so the patched place is entry 6.
    EXPECT_EQ(rs.GetLink(0).patchKind, AILINK_LISTENTRY);
    EXPECT_EQ(rs.GetLink(0).index, 6u);
    EXPECT_EQ(rs.GetTriggerState(0), 0);
}

TEST_F(AiScriptCompilerTest, EveryCycleAndPercentageLists) {
    ASSERT_EQ(CompileText(&rs, "rule p when units 10%, archers 3 have 50% archer end\n"
                               "rule q when enemy units, ally knight, random 5, extern \"x\", civ asian, "
                               "difficulty normal end"),
              "");
    // HAVE uses the same percentage mark as conditions: 50% is stored as 0x8000 | 50.
    EXPECT_EQ(rs.GetRule(0).haveCount, 0x8000 | 50);
    EXPECT_EQ(rs.GetRule(0).haveClass, 4);
    // The class word units is class 0, so its percentage condition lands in that class's watch
    // list and in the percentage list too.
    EXPECT_EQ(Watch(rs, rs.GetClassWatch(0)), std::vector<DWORD>{0});
    EXPECT_EQ(Watch(rs, rs.GetClassWatch(4)), (std::vector<DWORD>{0, 0})); // condition and HAVE
    EXPECT_EQ(Watch(rs, rs.GetPercentageWatch()), std::vector<DWORD>{0});  // pushed once
    // Rule q has six conditions but appears four times, so not every kind is pushed here, and
    // repeats of one rule are kept, unlike in the percentage list.
    EXPECT_EQ(Watch(rs, rs.GetEveryCycleWatch()), (std::vector<DWORD>{1, 1, 1, 1}));
    EXPECT_EQ(Watch(rs, rs.GetClassWatch(8)), std::vector<DWORD>{}); // ALLY counts every cycle
}

TEST_F(AiScriptCompilerTest, NotIsFollowedDown) {
    ASSERT_EQ(CompileText(&rs, "rule a when not not gold 5 end rule b when not rule a end"), "");
    // Cutting at " L" leaves out the entry list, so only rules and conditions are compared.
    // Operands are written before the NOT that uses them: gold is condition 0, the inner NOT is 1
    // and points at 0, the outer NOT is 2 and points at 1.
    EXPECT_EQ(Dump(rs).substr(0, Dump(rs).find(" L")),
              "RA:2 c0+1; RB:2 c1+1; C3,0,5; C8,0,0; C8,1,0; C1,0,0; C8,3,0;");
    // The rule's list names the outermost NOT, from which the chain is walked down.
    EXPECT_EQ(rs.GetListEntry(0), 2u);
    EXPECT_EQ(rs.GetListEntry(1), 4u);
    // The watch belongs to the innermost condition: gold is what changes, however many NOTs stand
    // before it.
    EXPECT_EQ(Watch(rs, rs.GetResourceWatch(0)), std::vector<DWORD>{0});
    EXPECT_EQ(Watch(rs, rs.GetRuleWatch(0)), std::vector<DWORD>{1});
}

TEST_F(AiScriptCompilerTest, LongScriptsStayWithinBounds) {
    // A long NOT chain is no recursion.
    std::string nots;
    for (int i = 0; i < 200000; ++i)
        nots += "not ";
    ASSERT_EQ(CompileText(&rs, "rule a when " + nots + "gold 1 end"), "");
    // 200000 NOTs plus the gold condition. Gold takes index 0, so the outermost NOT, the one the
    // rule lists, is 200000.
    EXPECT_EQ(rs.GetConditionCount(), 200001u);
    EXPECT_EQ(rs.GetListEntry(0), 200000u);
    EXPECT_EQ(Watch(rs, rs.GetResourceWatch(0)), std::vector<DWORD>{0});
    // Many rules referring to each other compile in reasonable time.
    std::string script;
    // Each rule waits for the next one, so all 20000 references point forward and have to be
    // linked at the end. Rule r20000 closes the chain without a condition of its own.
    for (int i = 0; i < 20000; ++i)
        script += "rule r" + std::to_string(i) + " when rule r" + std::to_string(i + 1) + " end\n";
    script += "rule r20000 end";
    ASSERT_EQ(CompileText(&rs, script), "");
    EXPECT_EQ(rs.GetRuleCount(), 20001u);
    EXPECT_EQ(rs.GetCondition(19999).argument, 20000u);
    EXPECT_EQ(Watch(rs, rs.GetRuleWatch(20000)), std::vector<DWORD>{19999});
}

TEST_F(AiScriptCompilerTest, ForwardReferencesAreLinked) {
    ASSERT_EQ(CompileText(&rs, "rule a when rule b, trigger t forget b, c end\n"
                               "rule b trigger t end rule c end"),
              "");
    // B is the second rule, so its number 1 replaces the open reference once the script is read.
    EXPECT_EQ(rs.GetCondition(0).argument, 1u);
    EXPECT_EQ(rs.GetCondition(1).argument, 0u);
    EXPECT_EQ(rs.GetListEntry(rs.GetRule(0).forgetStart), 1u);
    EXPECT_EQ(rs.GetListEntry(rs.GetRule(0).forgetStart + 1), 2u);
    // Rule b and trigger t in the conditions, and b and c in the FORGET list. A name used twice
    // gets a link for each use, because each use has its own place to patch.
    EXPECT_EQ(rs.GetLinkCount(), 4u);
    EXPECT_EQ(Watch(rs, rs.GetRuleWatch(1)), std::vector<DWORD>{0});
    EXPECT_EQ(Watch(rs, rs.GetTriggerWatch(0)), std::vector<DWORD>{0});
}

TEST_F(AiScriptCompilerTest, Groups) {
    ASSERT_EQ(CompileText(&rs, "{ }\n"
                               "{ rule x when time 1 end { { } } }\n"
                               "rule y when time 2 end\n"
                               "{ rule z when time 3 end\n"),
              "");
    const std::string n = std::to_string(N);
    // Empty groups leave nothing; a group still open at the end is closed.
    EXPECT_EQ(Dump(rs), "R:40 f2+0; RX:2 c0+1; R:80; RY:2 c1+1; R:40 f6+0; RZ:2 c2+1; R:80; "
                        "C5,1,0; C5,2,0; C5,3,0; L0,1,2,1," +
                            n + ",3,3,5,5");
    EXPECT_EQ(rs.GetGroupDepth(), 0u);
    // Group records have no name but still take a name slot, which keeps rule numbers and name
    // numbers in step.
    EXPECT_EQ(rs.GetRuleNameCount(), rs.GetRuleCount());
    EXPECT_EQ(rs.GetRule(0).say, 0u);
    EXPECT_EQ(rs.GetRule(0).haveClass, 0u);
    // Rule indices equal name indices after removed groups.
    EXPECT_EQ(rs.FindRuleName("Y", 1), 3u);

    std::string deep(32, '{');
    // Depth 32 is the deepest allowed; the 33rd brace is refused in the error cases below. None of
    // these groups is dropped as empty, since the innermost holds a rule: 32 opens, 1 rule and 32
    // closes make 65 records.
    EXPECT_EQ(CompileText(&rs, deep + "rule a end" + std::string(32, '}')), "");
    EXPECT_EQ(rs.GetRuleCount(), 65u);
}

TEST_F(AiScriptCompilerTest, ScriptErrorsWithCaret) {
    struct Case {
        std::string script;
        const char* message;
        const char* line; // null: the script itself
        int column;
    };
    // Columns count from 0: in "RULE a WHEN time 1 random 2 END" the caret stands under random, at
    // 19. The caret marks the token that did not fit, except that a missing quote after SAY or
    // EXTERN marks the keyword itself; after INCLUDE it marks the argument.
    const Case cases[] = {
        {"RULE a WHEN time 1 random 2 END", "Statement expected", nullptr, 19},
        {"}", "Unexpected \"}\"", nullptr, 0},
        {"rule a when time 1 end\n  # bad", "Unrecognized token", "  # BAD", 2},
        {std::string(33, '{'), "Too deeep group nesting", nullptr, 32},
        {"INCLUDE x.ais", "Quote (\") expected", nullptr, 8},
        {"CRITICAL END", "RULE expected", nullptr, 9},
        {"RULE a 5", "Keyword expected", nullptr, 7},
        {"RULE a WHEN time 1 \"x\"", "Unrecognized token", nullptr, 19},
        {"RULE a END RULE a END", "Rule name already used", nullptr, 16},
        {"RULE 5", "Identifier expected", nullptr, 5},
        {"RULE a WHEN 5 END", "Identifier expected", nullptr, 12},
        {"RULE a WHEN difficulty extreme END", "Invalid difficulty", nullptr, 23},
        {"RULE a WHEN civ martian END", "Invalid civilization", nullptr, 16},
        {"RULE a WHEN rule a END", "Recursed rule", nullptr, 17},
        {"RULE a WHEN gold 10% END", "Number expected", nullptr, 17},
        {"RULE a WHEN time END", "Number expected", nullptr, 17},
        {"RULE a WHEN unicorns 2 END", "Bad condition", nullptr, 12},
        {"RULE a WHEN say END", "Bad condition", nullptr, 12},
        {"RULE a WHEN enemy food END", "Bad condition", nullptr, 18},
        {"RULE a TRIGGER end END", "Unexpected keyword", nullptr, 15},
        {"RULE a FORGET x, 5 END", "Identifier expected", nullptr, 17},
        {"RULE a FORGET when END", "Unexpected keyword", nullptr, 14},
        {"RULE a HAVE 2 none END", "Invalid type", nullptr, 14},
        {"RULE a HAVE units END", "Invalid type", nullptr, 12},
        {"RULE a HAVE 2 5 END", "Identifier expected", nullptr, 14},
        {"RULE a HAVE 2 end", "Unexpected keyword", nullptr, 14},
        {"RULE a SAY hello END", "Quote (\") expected", nullptr, 7},
        {"RULE a SAY \"open", "Quote (\") expected", nullptr, 7},
        {"RULE a WHEN extern attack END", "Quote (\") expected", nullptr, 12},
        {"RULE a WHEN enemy 5 END", "Identifier expected", nullptr, 18},
        {"RULE a WHEN ally rule END", "Unexpected keyword", nullptr, 17},
        {"RULE a WHEN rule end END", "Unexpected keyword", nullptr, 17},
        {"RULE a INCLUDE END", "Statement expected", nullptr, 7},
        {"; header\r\nRULE a\r\n  WHEN peon, wood END\r\n", "Number expected", "  WHEN PEON, WOOD END", 18},
        // A clause given twice would restart its list while the count runs on.
        {"RULE a WHEN time 1 WHEN time 2 END", "Duplicate WHEN", nullptr, 19},
        {"RULE a TRIGGER x TRIGGER y END", "Duplicate TRIGGER", nullptr, 17},
        {"RULE a FORGET THIS FORGET THIS END", "Duplicate FORGET", nullptr, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Only the line with the error is quoted, so scripts of several lines give that line
        // separately.
        std::string line = c.line ? c.line : c.script;
        // The quoted line comes back upper-cased, so the expected text is raised the same way.
        // Only letters change, and the caret column stays valid.
        for (char& ch : line)
            if (ch >= 'a' && ch <= 'z')
                ch = char(ch - 'a' + 'A');
        // For "  # bad" with column 2 the last line is two spaces and the caret. Line ends inside
        // a message are CR LF whatever the script uses.
        const std::string want = std::string("data\\ai\\t.ais: ") + c.message + "\r\n" + line + "\r\n" +
                                 std::string(c.column, ' ') + "^";
        EXPECT_EQ(CompileText(&rs, c.script), want);
    }
}

TEST_F(AiScriptCompilerTest, UnresolvedReferencesReportTheName) {
    // The capture has to be in place before the first compile, as it is read only at the end.
    CDebugLogCapture log;
    // A missing name is known only after the whole script is read, so the message gives the name
    // in place of a source line and caret.
    EXPECT_EQ(CompileText(&rs, "rule a when rule ghost end"), "data\\ai\\t.ais: Unresolved rule\r\nGHOST");
    EXPECT_EQ(CompileText(&rs, "rule a when trigger t end rule b forget x end"),
              "data\\ai\\t.ais: Unresolved rule\r\nX"); // the last one is reported
    EXPECT_EQ(CompileText(&rs, "rule a when trigger t end rule b end"),
              "data\\ai\\t.ais: Unresolved trigger\r\nT");
    // Each report also goes to the debug log.
    EXPECT_NE(log.GetText().find("data\\ai\\t.ais: Unresolved trigger\r\nT\n"), std::string::npos);
}

// A number above 32767 is read as 32767, and the compile log says where, once
// for each such number (a number read twice, as an optional count is, is
// named once).
TEST_F(AiScriptCompilerTest, CutNumbersAreNamedInTheCompileLog) {
    CDebugLogCapture log;
    ASSERT_EQ(CompileText(&rs, "rule a\n  when time 1500000, units 40\nend\nrule b when time 32767 end\n"
                               "rule c when castles 99999 end"),
              "");
    EXPECT_EQ(rs.GetCondition(0).argument, 32767u);
    EXPECT_EQ(rs.GetCondition(1).value, 40u);
    EXPECT_EQ(rs.GetCondition(2).argument, 32767u);
    EXPECT_EQ(rs.GetCondition(3).value, 32767u);
    EXPECT_EQ(log.GetText(),
              "data\\ai\\t.ais(2): warning: the number 1500000 is above 32767 and is read as 32767\n"
              "data\\ai\\t.ais(5): warning: the number 99999 is above 32767 and is read as 32767\n");
}

TEST_F(AiScriptCompilerTest, TriggerCountIsBounded) {
    // Trigger watch heads exist one per rule: more triggers than rules is refused.
    EXPECT_EQ(CompileText(&rs, "rule a trigger x, y end"), "data\\ai\\t.ais: Too many triggers\r\n");
    // The trigger count is one byte.
    std::string script;
    // One trigger per rule keeps the script inside the per-rule limit, so only the byte-sized
    // count can stop it.
    for (int i = 0; i < 255; ++i)
        script += "rule r" + std::to_string(i) + " trigger t" + std::to_string(i) + " end\n";
    EXPECT_EQ(CompileText(&rs, script), "");
    EXPECT_EQ(rs.GetTriggerCount(), 255u);
    // T0 exists already and adds nothing; MORE would be the 256th trigger and gets the caret at
    // column 22. With 256 rules the per-rule limit is not what refuses it.
    EXPECT_EQ(CompileText(&rs, script + "rule last trigger t0, more end"),
              "data\\ai\\t.ais: Too many triggers\r\nRULE LAST TRIGGER T0, MORE END\r\n" +
                  std::string(22, ' ') + "^");
}

TEST_F(AiScriptCompilerTest, IncludeTreeWithRelativePaths) {
    CMemoryScripts scripts;
    scripts.Add("data\\ai\\main.ais", "include \"sub\\a.ais\"\nrule m when rule sa end");
    scripts.Add("data\\ai\\sub\\a.ais", "rule sa when rule sb end\ninclude \"b.ais\"");
    scripts.Add("data\\ai\\sub\\b.ais", "rule sb when time 5 end");
    ASSERT_EQ(CompileError(&rs, "main.ais"), "");
    // Included names are looked up from the folder of the file that includes them. They appear in
    // upper case because they come out of the script text, while the folder handed in by the
    // caller keeps its spelling.
    EXPECT_EQ(scripts.Opened(), (std::vector<std::string>{"data\\ai\\main.ais", "data\\ai\\SUB\\A.AIS",
                                                          "data\\ai\\SUB\\B.AIS"}));
    // An include puts its rules in at the place where it stands, so SA and SB come before M. SA's
    // reference to SB is resolved across files, to rule 1.
    EXPECT_EQ(Dump(rs).substr(0, Dump(rs).find(" L")),
              "RSA:2 c0+1; RSB:2 c1+1; RM:2 c2+1; C1,1,0; C5,5,0; C1,0,0;");

    // A name with a folder is used as given.
    ASSERT_EQ(CompileError(&rs, "data/ai/sub/a.ais"), "");
    EXPECT_EQ(scripts.Opened().back(), "data/ai/sub/B.AIS");
    EXPECT_EQ(rs.GetRuleCount(), 2u);

    // An error inside an included file names that file and its line.
    scripts.Add("data\\ai\\sub\\b.ais", "rule sb when\n  time x end");
    EXPECT_EQ(CompileError(&rs, "main.ais"),
              "data\\ai\\SUB\\B.AIS: Number expected\r\n  TIME X END\r\n       ^");
}

TEST_F(AiScriptCompilerTest, IncludeCyclesAreRefused) {
    CMemoryScripts scripts;
    scripts.Add("data\\ai\\a.ais", "rule a end include \"b.ais\"");
    scripts.Add("data\\ai\\b.ais", "include \"a.ais\"");
    // The refusal comes after the quoted name has been read, so the caret stands behind the
    // closing quote: INCLUDE, a space and seven more characters make 15.
    EXPECT_EQ(CompileError(&rs, "a.ais"),
              "data\\ai\\B.AIS: Recursive include\r\nINCLUDE \"A.AIS\"\r\n" + std::string(15, ' ') + "^");
    scripts.Add("data\\ai\\self.ais", "include \"self.ais\"");
    EXPECT_NE(CompileError(&rs, "self.ais").find("Recursive include"), std::string::npos);
    // The same file spelled with dot folders must still be recognised, so paths have to be reduced
    // before they are compared.
    scripts.Add("data\\ai\\sub\\c.ais", "include \"..\\sub\\.\\c.ais\"");
    EXPECT_NE(CompileError(&rs, "data\\ai\\sub\\c.ais").find("Recursive include"), std::string::npos);
    // Distinct files nested without end are cut off as well.
    scripts.Add("data\\ai\\deep.ais", "include \"d\\deep.ais\"");
    std::string path = "data\\ai\\D\\";
    // Every level lives in a folder of its own, so no path repeats and the cycle check never
    // applies; only a limit on nesting can stop the chain.
    for (int i = 0; i < 80; ++i, path += "D\\")
        scripts.Add(path + "deep.ais", "include \"d\\deep.ais\"");
    EXPECT_NE(CompileError(&rs, "deep.ais").find("Too deep include nesting"), std::string::npos);
}

TEST_F(AiScriptCompilerTest, MissingFiles) {
    CMemoryScripts scripts;
    scripts.Add("data\\ai\\a.ais", "include \"gone.ais\"");
    try {
        // With no handler set, a missing file does not come back as an error code but is thrown,
        // with the full path as argument.
        ParseScriptFile(&rs, "nothere.ais", true);
        ADD_FAILURE() << "no error";
    } catch (const CFatalError& e) {
        EXPECT_EQ(e.GetCode(), kErrorFileNotFound);
        EXPECT_EQ(e.GetArgument(), "data\\ai\\nothere.ais");
    }
    // A missing include is as fatal as a missing main script, and the exception names the included
    // file.
    try {
        ParseScriptFile(&rs, "a.ais", true);
        ADD_FAILURE() << "no error";
    } catch (const CFatalError& e) {
        EXPECT_EQ(e.GetArgument(), "data\\ai\\GONE.AIS");
    }
    // A handler that takes the missing file lets the compile fail normally.
    static std::string seen;
    // The handler returns, so the parser goes on and hands the error code to its caller. The
    // lambda captures nothing and reaches the string only because it is static.
    SetMissingFileHandler([](const char* name) { seen = name; });
    EXPECT_EQ(ParseScriptFile(&rs, "a.ais", true), ERR_FILE_FILENOTFOUND);
    // The handler stays set beyond this test unless it is removed, and later missing files would
    // then no longer throw.
    SetMissingFileHandler(nullptr);
    EXPECT_EQ(seen, "data\\ai\\GONE.AIS");
}

TEST_F(AiScriptCompilerTest, ClassNameLookup) {
    // One trailing S is taken off as a plural, so PEONS gives class 1. A lone S leaves no name and
    // PEONSS leaves PEONS, which is no class, so both give -1. NONE is a valid name for class 0,
    // which is why failure cannot be 0.
    EXPECT_EQ(FindAiClassName("PEONS", 5), 1);
    EXPECT_EQ(FindAiClassName("horse_archers", 13), int(GetClass("horse_archer")));
    EXPECT_EQ(FindAiClassName("NONE", 4), 0);
    EXPECT_EQ(FindAiClassName("S", 1), -1);
    EXPECT_EQ(FindAiClassName("PEONSS", 6), -1);
    // Names the definitions add are found too.
    const WORD added = AddClass("golem");
    EXPECT_EQ(FindAiClassName("GOLEMS", 6), int(added));
}

} // namespace

namespace {

TEST_F(AiScriptCompilerTest, StarterScriptsCompile) {
    CFixtureScripts scripts;
    for (const char* name : {"random.ais", "dm.ais"}) {
        SCOPED_TRACE(name);
        // A fresh capture for each script keeps one script's warnings from being blamed on the
        // other.
        CDebugLogCapture log;
        ASSERT_EQ(CompileError(&rs, name), "");
        // Every number of the shipped scripts lies in the language's range.
        EXPECT_EQ(log.GetText().find("warning"), std::string::npos) << log.GetText();
        EXPECT_GT(rs.GetRuleCount(), 20u);
        // A name used before its rule or trigger is written (a civilisation's
        // file waits for the army, which the main script sets later) is
        // patched once the whole script is read: each names what the script
        // holds, and its condition carries that rule or trigger.
        for (DWORD i = 0; i < rs.GetLinkCount(); ++i) {
            const TAiLink& link = rs.GetLink(i);
            const char* linked = rs.GetText(link.nameOffset);
            // The link's table field decides whether the name is searched among rules or triggers.
            // The stored length goes along with the text, so the name's end does not rest on a
            // terminator.
            const DWORD found = link.table == AILINK_RULENAMES ? rs.FindRuleName(linked, link.nameLength)
                                                               : rs.FindTriggerName(linked, link.nameLength);
            ASSERT_NE(found, kAiNone) << std::string(linked, link.nameLength);
            // Links into the entry list are checked only for a known name; a condition link has
            // its patched number compared as well.
            if (link.patchKind == AILINK_CONDITION) {
                EXPECT_EQ(rs.GetCondition(link.index).argument, found);
            }
        }
        EXPECT_EQ(rs.GetTriggerCount(), rs.GetTriggerNameCount());
        EXPECT_NE(rs.FindTriggerName("ARMY", 4), kAiNone);
        EXPECT_EQ(rs.GetGroupDepth(), 0u);
        // Every group-open record names a group-close record behind it.
        for (DWORD i = 0; i < rs.GetRuleCount(); ++i)
            if (rs.GetRule(i).flags & AIRULE_GROUPOPEN) {
                // The forward check also rules out a start of 0, the value an unpatched field
                // would have.
                ASSERT_GT(rs.GetRule(i).forgetStart, i);
                EXPECT_EQ(rs.GetRule(rs.GetRule(i).forgetStart).flags, DWORD(AIRULE_GROUPCLOSE));
            }
    }
    // The default scripts are found by their full names as well.
    EXPECT_EQ(CompileError(&rs, "data\\ai\\random.ais"), "");
}

} // namespace
