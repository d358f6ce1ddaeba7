/*
 * Checks the script language from its text to its effects: operators, variables, functions, object
 * properties and the limits on length and nesting. A text is split at semicolons into statements
 * that run in order, and the value of the last one is returned; a refused statement reports a
 * message to the view and the rest still run. Variables, kingdoms and the recorded view and AI
 * calls outlive a single evaluation, so within a test later checks often depend on earlier ones.
 * The rules must be initialised before anything is evaluated and are freed before the world is
 * torn down.
 */
#include "game/session/ScriptExpression.h"

#include "game/objects/core/GameClock.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/platform/support/NamedPool.h"
#include "game/session/GameSession.h"
#include "game/session/ScenarioRules.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

class ScriptExpressionTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        InitRules();
    }
    void TearDown() override {
        FreeRules();
        CObjectWorldTest::TearDown();
    }

    // Without a context object, names such as $health are plain variables and the object functions
    // cannot be reached, so tests of properties must pass a unit.
    std::int32_t Eval(const char* text, CWVisualObject* context = nullptr) {
        return EvaluateExpression(text, context);
    }
    // Also checks the colour of every message, so each caller that compares texts covers the
    // colour too.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& message : view.messages) {
            EXPECT_EQ(message.colour, kScriptMessageColour);
            texts.push_back(message.text);
        }
        return texts;
    }
    // Searches the table directly instead of evaluating the name, because evaluating an unknown
    // name would create it. The pointer refers to the live record, and null means the name was
    // never recorded.
    const TScriptVariable* FindVariable(const TScriptVariable* table, const char* name) const {
        for (std::size_t i = 0; i < kScriptVariableCount; ++i)
            if (std::strcmp(table[i].name, name) == 0)
                return &table[i];
        return nullptr;
    }
};

// The functions test shares this type but compares only text and value; there the absence of
// messages is checked once, after the loop.
struct TCase {
    const char* text;
    std::int32_t value;
    const char* message; // the one message reported, null for none
};

TEST_F(ScriptExpressionTest, OperatorsPrioritiesAndStatements) {
    // Operators of equal priority group to the right: 10-4-3 is 10-(4-3) = 9 and 8/4/2 is 8/(4/2)
    // = 4. Division and remainder by zero give 0, and sums and products wrap at 32 bits, so
    // 65536*65536 becomes 0. A comma yields its left side.
    const TCase cases[] = {
        {"10-4-3", 9, nullptr},
        {"8/4/2", 4, nullptr},
        {"2*3+4", 10, nullptr},
        {"2*(3+4)", 14, nullptr},
        {"  ( 2 + 3 ) * ( 4 ) ", 20, nullptr},
        {"!0", 1, nullptr},
        {"!7", 0, nullptr},
        {"~0", -1, nullptr},
        {"-5", -5, nullptr},
        {"7/0", 0, nullptr},
        {"7%0", 0, nullptr},
        {"7%3", 1, nullptr},
        {"-7/2", -3, nullptr},
        {"3<4", 1, nullptr},
        {"4<=3", 0, nullptr},
        {"4>=4", 1, nullptr},
        {"5>6", 0, nullptr},
        {"2==2", 1, nullptr},
        {"2!=2", 0, nullptr},
        {"0-1<0", 1, nullptr}, // signed comparison
        {"1&&0", 0, nullptr},
        {"3&&4", 1, nullptr},
        {"0||5", 1, nullptr},
        {"0||0", 0, nullptr},
        {"6&3", 2, nullptr},
        {"6|3", 7, nullptr},
        {"1,2", 1, nullptr},
        {"12abc", 12, nullptr}, // a number is its leading digits
        {"2147483647+1", INT_MIN, nullptr},
        {"65536*65536", 0, nullptr},
        {"1;2;3", 3, nullptr},
        {"4;", 4, nullptr}, // empty statements are passed over
        {"", 0, nullptr},
        {" ; ;", 0, nullptr},
        {"(1+2", 0, kScriptBracketsText},
        {"1+2)", 0, kScriptBracketsText},
        {"3=4", 4, kScriptAssignConstText},
        {"@max(1,2)=4", 4, kScriptAssignConstText},
        {"s = -1", -1, kScriptAssignConstText}, // the minus takes s as its left side
        {"=5", 5, kScriptAssignConstText},
        {"t = -1; t", 0, kScriptAssignConstText}, // no assignment took place
        {"1.5", 0, kScriptUnknownCharacterText},
        {"1\t+ 2", 0, kScriptUnknownCharacterText},
        {"'a'", 0, kScriptUnknownCharacterText},
        {"5;1.5;7", 7, kScriptUnknownCharacterText}, // later statements still run
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Messages add up in the view, so they are cleared before each case; otherwise an earlier
        // complaint would show up in the exact comparison below.
        view.messages.clear();
        EXPECT_EQ(Eval(c.text), c.value);
        if (c.message) {
            EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        } else {
            EXPECT_TRUE(view.messages.empty());
        }
    }
    EXPECT_EQ(Eval(nullptr), 0);
    // Every token went back to the pool, refused statements' too.
    ASSERT_NE(GetRuleNodePool(), nullptr);
    EXPECT_EQ(GetRuleNodePool()->GetBytesInUse(), 0u);
}

// The lowest 32-bit value is built in two statements, since 2147483648 does not fit and
// 0-2147483647-1 would group as 0-(2147483647-1). Divided by -1 its quotient does not fit either,
// which would be undefined in plain C++; the language defines it as wrapping back to the same
// value, with remainder 0. The variable m carries over to the next two evaluations.
TEST_F(ScriptExpressionTest, TheQuotientThatDoesNotFitWraps) {
    EXPECT_EQ(Eval("m=0-2147483647; m=m-1; m/(0-1)"), INT_MIN);
    EXPECT_EQ(Eval("m%(0-1)"), 0);
    EXPECT_EQ(Eval("0-m"), INT_MIN);
}

TEST_F(ScriptExpressionTest, VariablesLiveInTwoTables) {
    EXPECT_EQ(Eval("a=5; a*2"), 10);
    const TScriptVariable* a = FindVariable(GetGlobalVariables(), "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value, 5);

    // The leading # is part of the stored name and selects the other table, so a and #a live side
    // by side: 5 + 1 = 6.
    EXPECT_EQ(Eval("#a=1"), 1);
    EXPECT_EQ(FindVariable(GetGlobalVariables(), "#a"), nullptr);
    ASSERT_NE(FindVariable(GetHashVariables(), "#a"), nullptr);
    EXPECT_EQ(FindVariable(GetHashVariables(), "#a")->value, 1);
    EXPECT_EQ(Eval("a+#a"), 6);

    // Names are compared exactly; reading an unknown one creates it at 0.
    EXPECT_EQ(Eval("A"), 0);
    ASSERT_NE(FindVariable(GetGlobalVariables(), "A"), nullptr);
    // Records are filled in order of first use. #a took no place here, so A directly follows a.
    EXPECT_EQ(GetGlobalVariables()[0].name, std::string("a"));
    EXPECT_EQ(GetGlobalVariables()[1].name, std::string("A"));

    // Chained assignment groups to the right.
    EXPECT_EQ(Eval("x=y=3; x+y"), 6);

    // Clearing the global table leaves the # table alone: a is created again at 0, while #a keeps
    // its 1.
    ClearGlobalVariables();
    EXPECT_EQ(Eval("a"), 0);
    EXPECT_EQ(Eval("#a"), 1);
}

// A name has 32 bytes including its terminator, so 31 characters fit and 32 do not. A refused name
// is not shortened: its assignment is lost and reading it gives 0.
TEST_F(ScriptExpressionTest, NamesThatDoNotFitAndFullTablesAreRefused) {
    const std::string longest(31, 'n');
    const std::string tooLong(32, 'n');
    EXPECT_EQ(Eval((longest + "=7;" + longest).c_str()), 7);
    EXPECT_EQ(Eval((tooLong + "=7;" + tooLong).c_str()), 0);
    EXPECT_EQ(FindScriptVariable(tooLong.c_str()), -1);
    EXPECT_EQ(GetGlobalVariables()[1].name[0], '\0'); // only the 31-character name was recorded

    // The long name from above still holds a record. Without this clearing the loop would run out
    // of room before its last variable.
    ClearScriptVariables();
    for (std::size_t i = 0; i < kScriptVariableCount; ++i)
        Eval(("v" + std::to_string(i) + "=1").c_str());
    EXPECT_EQ(Eval("v0+v255"), 2);
    // With the table full the assignment has nowhere to go, so reading the name back gives 0 and
    // no record appears.
    EXPECT_EQ(Eval("extra=9; extra"), 0);
    EXPECT_EQ(FindScriptVariable("extra"), -1);
    // The '#' table is a table of its own.
    EXPECT_EQ(Eval("#extra=9; #extra"), 9);
}

TEST_F(ScriptExpressionTest, FunctionsOfTheLanguage) {
    AddKingdom(1, 100);
    AddKingdom(2, 40);
    // Diplomacy has a direction: 1 treats 2 as an ally while 2 treats 1 as an enemy. The added 0x1
    // makes @hassharedvision true and leaves shared resources and units at 0.
    SetDiplomacy(1, 2, kDiploAlly | 0x1);
    SetDiplomacy(2, 1, kDiploEnemy);
    // The cases run in order and change the kingdoms, so @gold(1) gives 100 at first and 500 after
    // @setgold. Surplus arguments are ignored up to eight, as @max then still compares the first
    // two; a ninth makes the call yield 0. In @max((1,5),2) the inner comma yields 1, so the
    // result is 2.
    const TCase cases[] = {
        {"@max(3, @min(9, 4))", 4, nullptr},
        {"@min(0-3, 2)", -3, nullptr},
        {"@gold(1)", 100, nullptr},
        {"@GOLD(2)", 40, nullptr},
        {"@go(1)", 100, nullptr}, // an abbreviation calls the first match
        {"@stone(2)+@food(2)+@wood(2)", 120, nullptr},
        {"@gold(3)", 0, nullptr},
        {"@gold(0-1)", 0, nullptr},
        {"@getdiplomacy(1,2)", static_cast<std::int32_t>(kDiploAlly | 0x1), nullptr},
        {"@isally(1,2)", 1, nullptr},
        {"@isally(2,1)", 0, nullptr},
        {"@isenemy(2,1)", 1, nullptr},
        {"@isneutral(1,2)", 0, nullptr},
        {"@hassharedvision(1,2)", 1, nullptr},
        {"@hassharedres(1,2)", 0, nullptr},
        {"@hassharedunits(1,2)", 0, nullptr},
        {"@isally(20,1)", 0, nullptr},
        {"@nosuchfunction(1)", 0, nullptr},
        {"@max(1,2,3,4,5,6,7,8)", 2, nullptr},
        {"@max(1,2,3,4,5,6,7,8,9)", 0, nullptr}, // more arguments than the table holds
        {"@max((1,5),2)", 2, nullptr},
        {"@max(2", 2, nullptr},
        {"@setgold(1, 500)", 500, nullptr},
        {"@gold(1)", 500, nullptr},
        {"@setwood(2, 0-5)", 0, nullptr}, // no negative stock
        {"@setpoplimit(1, 30)", 1, nullptr},
        {"@setpoplimit(5, 30)", 0, nullptr},
        {"@kingdomcanrescue(1, 7)", 1, nullptr},
        {"@kingdomcanrescue(4, 1)", 0, nullptr},
        {"@setai(2, 1)", 1, nullptr},
        {"@setai(2, 4)", 0, nullptr},
        {"@setai(6, 1)", 0, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Eval(c.text), c.value);
    }
    const TKingdom kingdom = *GetKingdom(1); // packed: read by value
    // The unary plus makes a temporary copy. EXPECT_EQ takes its arguments by reference, and a
    // reference must not bind to a packed field. The 7 passed to @kingdomcanrescue is kept as 1.
    EXPECT_EQ(+kingdom.popLimit, 30);
    EXPECT_EQ(+kingdom.canRescue, 1u);
    // Only the accepted @setai call reached the AI; the unknown level 4 and the missing kingdom 6
    // were dropped before it.
    ASSERT_EQ(ai.aiLevels.size(), 1u);
    EXPECT_EQ(ai.aiLevels[0].word, "eco");
    EXPECT_EQ(ai.aiLevels[0].kingdom, 2);
    EXPECT_TRUE(view.messages.empty());
}

// @str returns one fixed value that stands for "the last text written", and GetScriptText turns
// that value alone into a string. Each call overwrites the text of the one before, so -42 is gone
// after @str(5).
TEST_F(ScriptExpressionTest, StrYieldsATextAndNeverAnAddress) {
    EXPECT_EQ(GetScriptText(kScriptTextValue), nullptr); // nothing written yet
    EXPECT_EQ(Eval("@str(0-42)"), kScriptTextValue);
    ASSERT_NE(GetScriptText(kScriptTextValue), nullptr);
    EXPECT_STREQ(GetScriptText(kScriptTextValue), "-42");
    EXPECT_EQ(Eval("@str(5)"), kScriptTextValue);
    EXPECT_STREQ(GetScriptText(kScriptTextValue), "5");
    // Any other value is not a text.
    EXPECT_EQ(GetScriptText(5), nullptr);
    EXPECT_EQ(GetScriptText(0), nullptr);
}

TEST_F(ScriptExpressionTest, GameClockAndRandomFunctions) {
    // The time functions need a clock: once it is destroyed @gettime gives 0 instead of the last
    // hour.
    ASSERT_EQ(CreateGameClock(), 0);
    EXPECT_EQ(Eval("@settime(15)"), 1);
    EXPECT_EQ(Eval("@gettime()"), 15);
    EXPECT_EQ(Eval("@settime(30); @gettime()"), 15); // no such hour
    DestroyGameClock();
    EXPECT_EQ(Eval("@gettime()"), 0);

    // Both bounds are allowed results. The loop shows that no draw leaves 3..5, not that each
    // value turns up.
    for (int i = 0; i < 50; ++i) {
        const std::int32_t value = Eval("@rnd(3, 5)");
        EXPECT_GE(value, 3);
        EXPECT_LE(value, 5);
    }
}

TEST_F(ScriptExpressionTest, ObjectPropertiesWithAContextObject) {
    AddKingdom(1);
    CWVisualObject* unit = Create(1, 10, 12, 1);
    ASSERT_NE(unit, nullptr);
    unit->health = 40;
    unit->maxHealth = 50;
    unit->attack = 7;
    unit->defence = 3;
    unit->level = 2;
    unit->manna = 11;
    unit->maxManna = 20;
    const struct {
        const char* text;
        std::int32_t value;
    } reads[] = {
        {"$health", 40},       {"$MAXHEALTH", 50},
        {"$attack", 7},        {"$defence", 3},
        {"$level", 2},         {"$manna", 11},
        {"$maxmanna", 20},     {"$kingdom", 1},
        {"$x", unit->tileX},   {"$y", unit->tileY},
        {"$isselected", 0},    {"$inholder", 0},
        {"$program", 0},       {"$flags", static_cast<std::int32_t>(unit->GetFlags())},
        {"$race", unit->race}, {"$cargo", 0},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(Eval(r.text, unit), r.value);
    }
    // Without a context object the same names are variables.
    EXPECT_EQ(Eval("$health"), 0);
    ASSERT_NE(FindVariable(GetGlobalVariables(), "$health"), nullptr);

    ai.managerExists = true;
    // An assignment yields the value written in the script, not the one stored: -4 comes back
    // although attack is held at its minimum of 1. The same goes for 70000 below, which is stored
    // as 65535.
    EXPECT_EQ(Eval("$attack=0-4", unit), -4);
    EXPECT_EQ(unit->attack, 1); // at least 1
    EXPECT_EQ(Eval("$defence=0-4; $level=3; $maxhealth=0; $maxmanna=70000", unit), 70000);
    EXPECT_EQ(unit->defence, 0);
    EXPECT_EQ(unit->level, 3);
    EXPECT_EQ(unit->maxHealth, 1);
    EXPECT_EQ(unit->maxManna, 0xFFFF);
    // The AI heard of each change with the value from before it.
    ASSERT_EQ(ai.changes.size(), 5u);
    // The reported figure is attack + defence + level: 7 + 3 + 2 = 12 before the change and 1 + 3
    // + 2 = 6 after it. Five assignments to combat values make five reports.
    EXPECT_EQ(ai.changes[0].oldValue, 7 + 3 + 2);
    EXPECT_EQ(ai.changes[0].newValue, 1 + 3 + 2);

    // Health is not capped by maxHealth, which is 1 by now, so 25 is stored as given.
    EXPECT_EQ(Eval("$health=25", unit), 25);
    EXPECT_EQ(unit->health, 25);
    EXPECT_EQ(ai.changes.size(), 5u); // health is no combat value

    // The result 1 says that the call took place, not the new state; the state is read from flag
    // 0x200, which the argument sets or clears.
    EXPECT_EQ(Eval("@god(1)", unit), 1);
    EXPECT_NE(unit->GetFlags() & 0x200u, 0u);
    EXPECT_EQ(Eval("@god(0)", unit), 1);
    EXPECT_EQ(unit->GetFlags() & 0x200u, 0u);

    EXPECT_EQ(Eval("@select()", unit), 1);
    ASSERT_EQ(view.selected.size(), 1u);
    EXPECT_EQ(Eval("@unselect()", unit), 1);
    EXPECT_TRUE(view.selected.empty());
    EXPECT_EQ(Eval("@select()", unit), 1);
    // Unlike @select and @unselect, this one needs no context object, as it empties the whole
    // selection.
    EXPECT_EQ(Eval("@clearselection()"), 1);
    EXPECT_TRUE(view.selected.empty());
}

TEST_F(ScriptExpressionTest, ObjectFunctionsWithoutContextFallThrough) {
    AddKingdom(1);
    ASSERT_EQ(CreateGameClock(), 0);
    // Without a context object the object functions are passed over: "@sel"
    // then matches nothing, "@sett" still reaches @settime.
    EXPECT_EQ(Eval("@sel()"), 0);
    EXPECT_EQ(Eval("@sett(9)"), 1);
    EXPECT_EQ(Eval("@gettime()"), 9);
    // Full names are passed over as well: each call yields 0 and leaves the selection empty.
    EXPECT_EQ(Eval("@select()"), 0);
    EXPECT_EQ(Eval("@god(1)"), 0);
    EXPECT_EQ(Eval("@build()"), 0);
    EXPECT_TRUE(view.selected.empty());
    DestroyGameClock();
}

TEST_F(ScriptExpressionTest, HealthAtOrBelowZeroIsDamage) {
    AddKingdom(1);
    CWVisualObject* unit = Create(1, 10, 12, 1);
    ASSERT_NE(unit, nullptr);
    unit->health = 30;
    // Zero is not simply stored: the unit also gets its dying flag, as from a deadly blow. The run
    // afterwards lets the death play out and has to end without trouble.
    EXPECT_EQ(Eval("$health=0", unit), 0);
    EXPECT_EQ(unit->health, 0);
    EXPECT_TRUE(unit->GetFlags() & kObjDying);
    RunUntil(10); // the die program takes over
}

TEST_F(ScriptExpressionTest, LocalPlayerValues) {
    AddKingdom(1, 300);
    // Picks the kingdom that $gold, $wood and $food read and write when no context object is
    // given.
    session.settings.localKingdom = 1;
    EXPECT_EQ(Eval("$gold"), 300);
    EXPECT_EQ(Eval("$Wood=12; $wood"), 12);
    EXPECT_EQ(Eval("$food=0-1; $food"), 0);
    GetGameSessionState().difficulty = 2;
    EXPECT_EQ(Eval("$difficulty"), 2);

    // The script's switch is the reverse of the stored flag: $candelobjects=0 sets noDelete to 1.
    EXPECT_EQ(Eval("$candelobjects=0"), 0);
    EXPECT_EQ(GetGameSessionState().noDelete, 1u);
    EXPECT_EQ(Eval("$candelobjects=1"), 1);
    EXPECT_EQ(GetGameSessionState().noDelete, 0u);
    EXPECT_EQ(Eval("$canusediplomacy=0"), 0);
    EXPECT_EQ(GetGameSessionState().diplomacyAllowed, 0);
    // Any value other than 0 is stored as 1, while the expression still yields the 5 it was given.
    EXPECT_EQ(Eval("$canusediplomacy=5"), 5);
    EXPECT_EQ(GetGameSessionState().diplomacyAllowed, 1);
    // Puts back the session state that the script changed, so that later tests do not start with
    // it.
    InitGameSessionState();
}

// Two hundred nested calls pass the depth limit and give 0 where unlimited nesting would give 1;
// eight levels still work. The text has 1 + 200 * 8 = 1601 characters, so the length limit of the
// next test plays no part.
TEST_F(ScriptExpressionTest, DeepNestingEndsWithoutExhaustingTheStack) {
    std::string text = "1";
    for (int i = 0; i < 200; ++i)
        text = "@max(" + text + ",0)";
    EXPECT_EQ(Eval(text.c_str()), 0);
    std::string shallow = "1";
    for (int i = 0; i < 8; ++i)
        shallow = "@max(" + shallow + ",0)";
    EXPECT_EQ(Eval(shallow.c_str()), 1);
    // Long runs of prefix operators and brackets.
    EXPECT_EQ(Eval((std::string(1000, '!') + "0").c_str()), 0);
    // Brackets and prefix operators are not bound by the depth limit for calls: 900 pairs still
    // yield the 3 inside.
    EXPECT_EQ(Eval((std::string(900, '(') + "3" + std::string(900, ')')).c_str()), 3);
}

TEST_F(ScriptExpressionTest, LongTextsAreCut) {
    std::string text(3000, '1');
    text[0] = '9';
    // Only the first 2047 characters count. The replacement fills places 2043 to 2046, so the text
    // ends exactly after ";7+1" and gives 8; one more character would turn the last number into
    // 11.
    text.replace(2043, 4, ";7+1");
    EXPECT_EQ(Eval(text.c_str()), 8);
    std::string cut(2046, ' ');
    cut += "5;6";
    EXPECT_EQ(Eval(cut.c_str()), 5); // the ";6" lies past the work buffer
}

TEST_F(ScriptExpressionTest, CopyTextReplacesLineEnds) {
    char line[16];
    // Each CR and each LF becomes a character of its own, so a CR LF pair leaves two spaces, or
    // two semicolons in the second form. The doubled semicolon is harmless because empty
    // statements are passed over.
    CopyTextAsOneLine(line, sizeof line, "a\r\nb\nc");
    EXPECT_STREQ(line, "a  b c");
    CopyTextAsStatements(line, sizeof line, "a=1\r\nb=2");
    EXPECT_STREQ(line, "a=1;;b=2");
    CopyTextAsOneLine(line, sizeof line, "0123456789abcdefghij");
    // The size includes the terminator: 15 of the 20 characters fit into 16 bytes.
    EXPECT_STREQ(line, "0123456789abcde");
    CopyTextAsOneLine(line, sizeof line, nullptr);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(Eval("a=1\r\nb=2"), 0); // CR and LF are no part of the language
    EXPECT_EQ(Eval(line), 0);
}

// A saved record is 32 bytes of name followed by a 4-byte value, so alpha's value starts at byte
// 32 and the second record at 36. That one is free because #beta went to the other table.
TEST_F(ScriptExpressionTest, VariableTablesRoundTripAndRefuseUnterminatedNames) {
    Eval("alpha=3; #beta=0-9");
    std::vector<std::uint8_t> bytes(kScriptVariableTableSavedSize);
    StoreVariableTable(GetGlobalVariables(), bytes.data());
    EXPECT_EQ(std::memcmp(bytes.data(), "alpha", 6), 0);
    EXPECT_EQ(bytes[32], 3);
    EXPECT_EQ(bytes[36], 0); // the next record is free
    std::vector<TScriptVariable> table(kScriptVariableCount);
    ASSERT_TRUE(LoadVariableTable(table.data(), bytes.data()));
    EXPECT_STREQ(table[0].name, "alpha");
    EXPECT_EQ(table[0].value, 3);

    // Fills the second name completely, leaving no terminator. The first record is still valid, so
    // the 99 planted in its place shows that a refused load writes nothing, not even the good
    // records before the bad one.
    std::memset(bytes.data() + 36, 'x', 32);
    table[0].value = 99;
    EXPECT_FALSE(LoadVariableTable(table.data(), bytes.data()));
    EXPECT_EQ(table[0].value, 99); // nothing changed
}

} // namespace
