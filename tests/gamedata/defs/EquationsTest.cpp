/*
 * Takes the formula engine from text to result: infix text is compiled into postfix steps, names
 * are bound to the addresses of integers, and the evaluator runs the steps on a stack. Formulas
 * and variables sit in bounded tables that the tests share, so the fixture clears them before and
 * after each test. A variable enters its table when a formula naming it is compiled, which is why
 * binding comes after AddEquation. The last tests read formulas from an ini file in a program
 * folder, which has to be written and started before LoadEquations.
 */
#include "gamedata/defs/Equations.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class EquationsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetEquations(); }
    // Bound variables hold the addresses of a test's locals, which are gone once its body ends, so
    // the tables must be cleared here.
    void TearDown() override { ResetEquations(); }

    // Postfix code as text: numbers, variable names and operator kinds as "#k".
    static std::string Postfix(const char* text) {
        // The formula stays a local, but its variables are numbered through the shared table in
        // order of first appearance: in "a <= b && c != 1" they become v0, v1 and v2.
        TEquation e{};
        if (CompileEquation(text, &e) != 0)
            return "error";
        std::string out;
        for (int i = 0; i < e.stepCount; ++i) {
            const TEquationStep& s = e.code[i];
            if (!out.empty())
                out += ' ';
            if (s.type == kStepNumber)
                out += std::to_string(s.value);
            else if (s.type == kStepVariable)
                out += "v" + std::to_string(s.value);
            else
                out += "#" + std::to_string(s.value);
        }
        // The caller owns the step array of a compiled local and releases it with free, after the
        // text has been built from it.
        std::free(e.code);
        return out;
    }
};

// Equal precedence groups from the right, so 10-4-3 becomes 10 4 3 #11 #11, which is 10-(4-3) = 9.
// A tighter operator is emitted first: 2+3*4 puts #7 before #10. In "(a)*b" the codes #2 and #1
// trail the multiplication; the evaluator passes over them.
TEST_F(EquationsTest, CompilesToPostfixWithRightGrouping) {
    struct Case {
        const char* text;
        const char* postfix;
    } cases[] = {
        {"2*(3+4)", "2 3 4 #10 #7"},
        {"-x", "v0 #5"},
        {"10-4-3", "10 4 3 #11 #11"}, // equal precedence groups from the right
        {"2+3*4", "2 3 4 #7 #10"},
        {"a <= b && c != 1", "v0 v1 #14 v2 1 #18 #21"},
        {"3 - -2", "3 2 #5 #11"},
        {"12abc+1", "12 1 #10"}, // a number keeps its leading digits
        {"!x || ~y", "v0 #3 v1 #4 #22"},
        {"(a)*b", "v0 v1 #7 #2 #1"},
        {"4)", "error"},
        {"1+2)", "error"},
        {"$", "error"},
    };
    for (const Case& c : cases) {
        // Restarts the variable numbering, so that the expected texts can begin at v0 in every
        // row.
        ResetEquations();
        EXPECT_EQ(Postfix(c.text), c.postfix) << c.text;
    }
}

TEST_F(EquationsTest, EvaluatesWithTheDesignedGrouping) {
    std::int32_t gold = 250, level = 3;
    ASSERT_EQ(AddEquation("cost", "100 + level * 50"), 0);
    ASSERT_EQ(AddEquation("sub", "10-4-3"), 0);
    ASSERT_EQ(AddEquation("div", "-7/2"), 0);
    ASSERT_EQ(AddEquation("mod", "-7%2"), 0);
    ASSERT_EQ(AddEquation("zero", "gold/0 + gold%0"), 0);
    ASSERT_EQ(AddEquation("logic", "1<2 && 3>4"), 0);
    ASSERT_EQ(AddEquation("bits", "5|2"), 0);
    ASSERT_EQ(AddEquation("not", "!0"), 0);
    ASSERT_EQ(AddEquation("single", "42"), 0);
    ASSERT_EQ(AddEquation("paren", "(gold)*2"), 0);
    EXPECT_EQ(AddEquation("empty", ""), -1);
    EXPECT_EQ(BindEquationVariable("gold", &gold), 0);
    EXPECT_EQ(BindEquationVariable("level", &level), 0);
    // Binding succeeds for names that a compiled formula mentions: gold comes from "zero" and
    // level from "cost", but no formula names "nothing".
    EXPECT_EQ(BindEquationVariable("nothing", &level), -1);
    ASSERT_NE(FindEquationVariable("gold"), nullptr);
    EXPECT_EQ(*FindEquationVariable("gold"), &gold);

    // A formula that ends in a bare number reports -1 and still writes its value, as "single" does
    // with 42. For the others, cost is 100 + 3*50 = 250 and sub is 10-(4-3) = 9.
    struct Case {
        const char* name;
        int result;
        std::int32_t value;
    } cases[] = {{"cost", 0, 250}, {"sub", 0, 9},  {"div", 0, -3}, {"mod", 0, -1},     {"zero", 0, 0},
                 {"logic", 0, 0},  {"bits", 0, 7}, {"not", 0, 1},  {"single", -1, 42}, {"paren", 0, 500}};
    for (const Case& c : cases) {
        std::int32_t v = -999;
        EXPECT_EQ(EvaluateEquation(FindEquation(c.name), &v), c.result) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }
}

// Postfix items as the evaluator sees them, one operator code at a time: every
// code from 3 to 22, the codes it ignores, and the cases without a defined
// arithmetic result.
TEST_F(EquationsTest, EvaluatesEveryOperatorCode) {
    struct Item {
        std::int32_t type;
        std::int32_t value;
    };
    constexpr std::int32_t N = kStepNumber, O = kStepOperator;
    constexpr std::int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    // Arithmetic wraps at 32 bits: 65536*65537 is 2^32 + 65536, which leaves 65536. Division by
    // zero and INT32_MIN / -1, both undefined in C++, have fixed answers here. The cell receives
    // the last value pushed even when evaluation then stops: 5 followed by a lone + leaves 5,
    // while an operator on an empty stack pushes nothing and leaves the starting -999.
    struct Case {
        const char* what;
        std::vector<Item> items;
        int result;
        std::int32_t value;
    } cases[] = {
        {"grouping: 2 + 3 * 4", {{N, 2}, {N, 3}, {N, 4}, {O, kOpMul}, {O, kOpAdd}}, 0, 14},
        {"grouping: (2 + 3) * 4", {{N, 2}, {N, 3}, {O, kOpAdd}, {N, 4}, {O, kOpMul}}, 0, 20},
        {"3 ! of 0", {{N, 0}, {O, 3}}, 0, 1},
        {"3 ! of 5", {{N, 5}, {O, 3}}, 0, 0},
        {"4 ~", {{N, 5}, {O, 4}}, 0, -6},
        {"5 unary -", {{N, 7}, {O, 5}}, 0, -7},
        {"5 unary - wraps", {{N, kMin}, {O, 5}}, 0, kMin},
        {"6 unary +", {{N, -7}, {O, 6}}, 0, -7},
        {"7 *", {{N, 6}, {N, -7}, {O, 7}}, 0, -42},
        {"7 * wraps", {{N, 65536}, {N, 65537}, {O, 7}}, 0, 65536},
        {"8 / truncates toward zero", {{N, -7}, {N, 2}, {O, 8}}, 0, -3},
        {"8 / by a negative", {{N, 7}, {N, -2}, {O, 8}}, 0, -3},
        {"8 / by zero gives 0", {{N, 9}, {N, 0}, {O, 8}}, 0, 0},
        {"8 / of the most negative by -1", {{N, kMin}, {N, -1}, {O, 8}}, 0, kMin},
        {"9 % takes the sign of a", {{N, -7}, {N, 2}, {O, 9}}, 0, -1},
        {"9 % by a negative", {{N, 7}, {N, -2}, {O, 9}}, 0, 1},
        {"9 % by zero gives 0", {{N, 9}, {N, 0}, {O, 9}}, 0, 0},
        {"9 % of the most negative by -1", {{N, kMin}, {N, -1}, {O, 9}}, 0, 0},
        {"10 + wraps", {{N, kMax}, {N, 1}, {O, 10}}, 0, kMin},
        {"11 - is a minus b", {{N, 3}, {N, 5}, {O, 11}}, 0, -2},
        {"11 - wraps", {{N, kMin}, {N, 1}, {O, 11}}, 0, kMax},
        {"12 < is signed", {{N, -1}, {N, 1}, {O, 12}}, 0, 1},
        {"12 < false", {{N, 2}, {N, 1}, {O, 12}}, 0, 0},
        {"14 <=", {{N, 2}, {N, 2}, {O, 14}}, 0, 1},
        {"15 >", {{N, 3}, {N, 4}, {O, 15}}, 0, 0},
        {"16 >=", {{N, 4}, {N, 5}, {O, 16}}, 0, 0},
        {"16 >= equal", {{N, 5}, {N, 5}, {O, 16}}, 0, 1},
        {"17 ==", {{N, 4}, {N, 4}, {O, 17}}, 0, 1},
        {"18 !=", {{N, 4}, {N, 4}, {O, 18}}, 0, 0},
        {"19 &", {{N, 6}, {N, 3}, {O, 19}}, 0, 2},
        {"20 |", {{N, 5}, {N, 2}, {O, 20}}, 0, 7},
        {"21 && of 1 < 2 and 3 > 4", {{N, 1}, {N, 2}, {O, 12}, {N, 3}, {N, 4}, {O, 15}, {O, 21}}, 0, 0},
        {"21 && of two non-zero values", {{N, 2}, {N, -3}, {O, 21}}, 0, 1},
        {"22 ||", {{N, 0}, {N, 5}, {O, 22}}, 0, 1},
        {"22 || of zeros", {{N, 0}, {N, 0}, {O, 22}}, 0, 0},
        // Ignored codes change nothing, but still count as an operator at the end.
        {"code 13 is ignored", {{N, 5}, {O, 13}}, 0, 5},
        {"codes outside 3 to 22 are ignored", {{N, 5}, {O, 2}, {O, 23}, {O, -1}}, 0, 5},
        {"an item of another kind is skipped", {{N, 5}, {9, 1}}, -1, 5},
        {"a single number writes its value and reports -1", {{N, 42}}, -1, 42},
        {"a number after the last operator", {{N, 1}, {N, 2}, {O, 10}, {N, 8}}, -1, 8},
        {"an operator without operands", {{O, 10}}, -1, -999},
        {"an operator with one operand too few", {{N, 5}, {O, 10}}, -1, 5},
        {"a unary operator on an empty stack", {{O, 5}}, -1, -999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TEquationStep> code;
        // TEquationStep takes the value first and the type second, the reverse of Item, so the two
        // are swapped on the way in.
        for (const Item& item : c.items)
            code.push_back({item.value, item.type});
        TEquation formula{};
        formula.stepCount = std::int32_t(code.size());
        // The formula borrows the vector's storage, so the pointer is taken after the last
        // push_back, which may still move the array.
        formula.code = code.data();
        std::int32_t value = -999;
        EXPECT_EQ(EvaluateEquation(&formula, &value), c.result);
        EXPECT_EQ(value, c.value);
    }
    // A formula of no items leaves the cell alone; a null cell is allowed.
    TEquation empty{};
    std::int32_t value = 77;
    EXPECT_EQ(EvaluateEquation(&empty, &value), -1);
    EXPECT_EQ(value, 77);
    TEquationStep two[] = {{2, kStepNumber}, {3, kStepNumber}, {kOpMul, kStepOperator}};
    TEquation product{"product", 3, two};
    EXPECT_EQ(EvaluateEquation(&product, nullptr), 0);
}

TEST_F(EquationsTest, LookupAndFailures) {
    ASSERT_EQ(AddEquation("Cost", "x + 1"), 0);
    EXPECT_EQ(FindEquation(""), nullptr);
    EXPECT_EQ(FindEquation(nullptr), nullptr);
    EXPECT_EQ(FindEquation("cost"), nullptr); // names are case-sensitive
    ASSERT_NE(FindEquation("Cost"), nullptr);

    // An unbound variable stops the evaluation; the cell keeps the last push.
    ASSERT_EQ(AddEquation("partial", "7 + x"), 0);
    std::int32_t v = 0;
    EXPECT_EQ(EvaluateEquation(FindEquation("partial"), &v), -1);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(EvaluateEquation(nullptr, &v), -1);

    // An operator without operands is refused rather than read off the stack.
    ASSERT_EQ(AddEquation("bare", "*"), 0);
    EXPECT_EQ(EvaluateEquation(FindEquation("bare"), &v), -1);

    // The tables are bounded.
    for (int i = GetEquationCount(); i < kMaxEquations; ++i)
        ASSERT_EQ(AddEquation(("f" + std::to_string(i)).c_str(), "1"), 0);
    // Filling began at the current count because Cost, partial and bare already held slots, so
    // exactly the last free slot was used before this call.
    EXPECT_EQ(AddEquation("one_too_many", "1"), -1);
    ResetEquations();
    std::string many;
    for (int i = 0; i < kMaxEquationVariables; ++i) {
        many = "v" + std::to_string(i);
        ASSERT_EQ(AddEquation(many.c_str(), many.c_str()), 0);
    }
    // Each formula above named one new variable, so the variable table is full and the unseen name
    // "another" finds no slot.
    EXPECT_EQ(AddEquation("more", "another"), -1);
}

} // namespace

#include "engine/core/FatalError.h"
#include "tests/gamedata/ProgramFolder.h"

namespace {

TEST_F(EquationsTest, LoadsTheFileOnceInSectionAndKeyOrder) {
    CProgramFolder folder;
    folder.Write("quor.ini", "[ROOTS]\r\n");
    folder.Write("DATA/Equations.ini", "[costs]\r\n; comment\r\nfarm=50 + "
                                       "10*level\r\nquests=QuestCount*2\r\n[other]\r\nbig=(1+2)*(3+4)-5\r\n");
    ASSERT_EQ(folder.Start(), nullptr);
    ASSERT_EQ(LoadEquations(), nullptr);
    ASSERT_EQ(GetEquationCount(), 3);
    EXPECT_STREQ(GetEquation(0)->name, "farm");
    EXPECT_STREQ(GetEquation(2)->name, "big");
    GetQuestCounter() = 4;
    std::int32_t v = 0;
    // No test code binds QuestCount; the load connects it to the counter behind GetQuestCounter.
    // The 4 was stored after loading, so the evaluator reads the live value: 4*2 = 8.
    EXPECT_EQ(EvaluateEquation(FindEquation("quests"), &v), 0);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(EvaluateEquation(FindEquation("big"), &v), 0);
    EXPECT_EQ(v, 16);
    EXPECT_EQ(LoadEquations(), kEquationLoadFailed); // no second load without a restart
    FreeEquations();
    // Freeing the formulas does not lift the refusal to load twice.
    EXPECT_EQ(LoadEquations(), kEquationLoadFailed);
}

TEST_F(EquationsTest, LoadStopsAtABadFormula) {
    CProgramFolder folder;
    folder.Write("quor.ini", "[ROOTS]\r\n");
    folder.Write("DATA/Equations.ini", "[a]\r\ngood=1\r\nbad=2)\r\nlater=3\r\n");
    ASSERT_EQ(folder.Start(), nullptr);
    EXPECT_EQ(LoadEquations(), kEquationLoadFailed);
    // The formula before the bad one stays in the table, and "later" is not reached.
    EXPECT_EQ(GetEquationCount(), 1);
    // A repeated load is refused with the same code as a bad formula, so without a reset the next
    // check could pass without the empty formula being read.
    ResetEquations();
    folder.Write("DATA/Equations.ini", "[a]\r\nempty=\r\n");
    EXPECT_EQ(LoadEquations(), kEquationLoadFailed);
}

TEST_F(EquationsTest, MissingFile) {
    CProgramFolder folder;
    folder.Write("quor.ini", "[ROOTS]\r\n");
    ASSERT_EQ(folder.Start(), nullptr);
    EXPECT_THROW(LoadEquations(), CFatalError);
    SetMissingFileHandler([](const char*) {});
    // When the handler returns instead of throwing, the load goes on to report ERR_ALLOCFAIL. The
    // earlier attempt that threw does not count as a load, or this one would give
    // kEquationLoadFailed.
    EXPECT_EQ(LoadEquations(), ERR_ALLOCFAIL);
    SetMissingFileHandler(nullptr);
}

} // namespace
