/*
 * Turns formula text into postfix steps and runs them on an integer stack. LoadEquations passes
 * each named key to AddEquation, and CompileEquation makes the steps and creates the variables it
 * meets. Once cells are bound to those variables, EvaluateEquation reads the cells afresh on each
 * run. Formulas, variables and the scratch stack share one file-wide state. Steps hold variable
 * positions, not names, so variables are never removed singly; ResetEquations empties both tables
 * together.
 */
#include "gamedata/defs/Equations.h"

#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One spelling of an operator. Two kinds may share a spelling, as kOpNegate and kOpSub share '-'.
// A higher precedence binds tighter.
struct TOperator {
    EEquationOp kind;
    const char* text;
    int precedence;
};

// Table order matters: of equally long matches the later entry wins, so a
// plain '+' or '-' reads as the binary operator.
const TOperator kOperators[] = {
    {kOpOpen, "(", 0},       {kOpClose, ")", 0},   {kOpNot, "!", 9},           {kOpComplement, "~", 9},
    {kOpNegate, "-", 8},     {kOpPlus, "+", 8},    {kOpMul, "*", 7},           {kOpDiv, "/", 7},
    {kOpMod, "%", 7},        {kOpAdd, "+", 6},     {kOpSub, "-", 6},           {kOpLess, "<", 5},
    {kOpLessEqual, "<=", 5}, {kOpGreater, ">", 5}, {kOpGreaterEqual, ">=", 5}, {kOpEqual, "==", 5},
    {kOpNotEqual, "!=", 5},  {kOpBitAnd, "&", 4},  {kOpBitOr, "|", 3},         {kOpAnd, "&&", 2},
    {kOpOr, "||", 1},
};

// Parentheses give 0, below every real operator. With a '(' on top of the operator stack the
// precedence test in CompileEquation therefore fails, and the new operator is pushed above it.
int PrecedenceOf(std::int32_t kind) {
    for (const TOperator& op : kOperators) {
        if (op.kind == kind)
            return op.precedence;
    }
    return 0;
}

// The longest operator at `p`; of equally long ones the later entry. Length 0
// when none.
const TOperator* MatchOperator(const char* p, std::size_t* length) {
    const TOperator* best = nullptr;
    std::size_t bestLength = 0;
    for (const TOperator& op : kOperators) {
        std::size_t n = std::strlen(op.text);
        // For the text "<=", the entry "<" matches first with length 1, then "<=" replaces it with
        // length 2.
        if (n >= bestLength && std::strncmp(p, op.text, n) == 0) {
            best = &op;
            bestLength = n;
        }
    }
    *length = bestLength;
    return best;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct TVariable {
    char name[kEquationNameSize];
    // Null until BindEquationVariable sets it. The cell belongs to the binder and must outlive its
    // use by the formulas.
    std::int32_t* cell;
};

struct TEquationState {
    std::vector<TEquation> equations;
    std::vector<TVariable> variables;
    // Scratch space shared by evaluations, so two of them must not run at the same time.
    std::vector<std::int32_t> stack;
    // ResetEquations leaves this alone: the count and its address outlive a reload of the
    // formulas.
    std::int32_t questCounter = 0;
};

TEquationState g_state;

// The match is exact, including case. The position found is what a kStepVariable step stores.
int FindVariableIndex(const char* name) {
    for (std::size_t i = 0; i < g_state.variables.size(); ++i) {
        if (std::strcmp(g_state.variables[i].name, name) == 0)
            return int(i);
    }
    return -1;
}

// Clearing the pointer and count makes a second call harmless and lets EvaluateEquation refuse the
// record.
void FreeCode(TEquation& equation) {
    std::free(equation.code);
    equation.code = nullptr;
    equation.stepCount = 0;
}

} // namespace

std::int32_t& GetQuestCounter() {
    return g_state.questCounter;
}

// Operands go straight to the code, while operators wait in `ops` until a lower precedence, a ')'
// or the end of the text releases them. "2*3+4" gives 2 3 * 4 +: the '+' (6) ranks below the
// waiting '*' (7), so '*' goes out first. Variables created before a syntax error stay in the
// table.
int CompileEquation(const char* text, TEquation* out) {
    std::vector<TEquationStep> code;
    std::vector<std::int32_t> ops;
    bool lastWasOperand = false;
    bool lastWasClose = false;

    const char* p = text;
    while (*p) {
        if (IsBlank(*p)) {
            ++p;
            continue;
        }
        std::size_t opLength = 0;
        const TOperator* op = MatchOperator(p, &opLength);
        if (op) {
            // MatchOperator gives the binary kind for a sign; the unary kinds arise only here. "3
            // - -2" becomes 3 2 negate subtract, which is 5.
            std::int32_t kind = op->kind;
            // A sign at the start or right after an operator other than ')' is unary.
            if ((kind == kOpAdd || kind == kOpSub) && !lastWasOperand && !lastWasClose)
                kind = kind == kOpAdd ? kOpPlus : kOpNegate;
            const int precedence = PrecedenceOf(kind);
            if (kind == kOpClose && ops.empty())
                return -1;
            if (!ops.empty() && kind != kOpOpen && precedence < PrecedenceOf(ops.back())) {
                // Releases operators down to the nearest '('. A ')' also removes that '(' without
                // emitting it, so "(1+2)*3" gives 1 2 + 3 *. In "1+2)" the stack runs out before a
                // '(' is found, and the text is refused.
                bool foundOpen = false;
                while (!ops.empty()) {
                    if (ops.back() == kOpOpen) {
                        if (kind == kOpClose) {
                            ops.pop_back();
                            foundOpen = true;
                        }
                        break;
                    }
                    code.push_back({ops.back(), kStepOperator});
                    ops.pop_back();
                }
                if (kind == kOpClose && !foundOpen)
                    return -1;
                if (kind != kOpClose)
                    ops.push_back(kind);
            } else {
                // A ')' lands here too when a parenthesis is on top, as in "(5)". Both parentheses
                // then reach the code as steps that EvaluateEquation passes over.
                ops.push_back(kind);
            }
            lastWasOperand = false;
            lastWasClose = kind == kOpClose;
            p += opLength;
            continue;
        }

        // A name or a number runs to the next blank or operator.
        const char* start = p;
        // Whatever is neither blank nor operator belongs to the token, so a name may contain
        // digits, dots or underscores after its first letter.
        while (*p && !IsBlank(*p)) {
            std::size_t n;
            if (MatchOperator(p, &n))
                break;
            ++p;
        }
        std::size_t length = std::size_t(p - start);
        if (IsDigit(*start)) {
            // Unsigned arithmetic makes a number that is too large wrap instead of overflowing:
            // 4294967297 reads as 1. Characters after the leading digits of the token are ignored.
            std::int32_t number = 0;
            for (const char* d = start; d < p && IsDigit(*d); ++d)
                number = std::int32_t(std::uint32_t(number) * 10u + std::uint32_t(*d - '0'));
            code.push_back({number, kStepNumber});
        } else if (IsLetter(*start)) {
            // At most 31 characters fit beside the NUL. A longer name is refused, not cut, so two
            // long names can't fall together as one variable.
            if (length >= kEquationNameSize)
                return -1;
            char name[kEquationNameSize];
            std::memcpy(name, start, length);
            name[length] = '\0';
            int index = FindVariableIndex(name);
            if (index < 0) {
                if (g_state.variables.size() >= kMaxEquationVariables)
                    return -1;
                // The new variable has a null cell, and formulas that use it fail until it is
                // bound.
                TVariable variable{};
                std::memcpy(variable.name, name, length + 1);
                g_state.variables.push_back(variable);
                index = int(g_state.variables.size() - 1);
            }
            code.push_back({index, kStepVariable});
        } else {
            return -1;
        }
        lastWasOperand = true;
        lastWasClose = false;
    }
    while (!ops.empty()) {
        code.push_back({ops.back(), kStepOperator});
        ops.pop_back();
    }

    // Text made only of blanks compiles to no steps and a null code pointer. That counts as
    // success here, but EvaluateEquation returns -1 for it.
    out->stepCount = std::int32_t(code.size());
    out->code = nullptr;
    if (!code.empty()) {
        // The block belongs to the equation and comes from malloc because FreeCode releases it
        // with free.
        out->code = static_cast<TEquationStep*>(std::malloc(code.size() * sizeof(TEquationStep)));
        if (!out->code)
            return -1;
        std::memcpy(out->code, code.data(), code.size() * sizeof(TEquationStep));
    }
    return 0;
}

int AddEquation(const char* name, const char* text) {
    if (!name || !text || !*text || std::strlen(text) > kMaxEquationText)
        return -1;
    // Checked before compiling, so a full table never leaves a code block without an owner.
    if (g_state.equations.size() >= kMaxEquations)
        return -1;
    TEquation equation{};
    // The zeroed record supplies the NUL; a name longer than 31 characters is cut.
    std::strncpy(equation.name, name, kEquationNameSize - 1);
    if (CompileEquation(text, &equation) != 0)
        return -1;
    // The record is copied together with its code pointer, so from here the table owns the code.
    // Growing the vector can move the records and invalidate pointers from GetEquation or
    // FindEquation.
    g_state.equations.push_back(equation);
    return 0;
}

namespace {
// LoadEquations reports -1 through the error value as this constant's address.
const char kEquationFailure[] = "-1";
} // namespace

const TError kEquationLoadFailed = kEquationFailure;

// Formulas read before a failure stay in the table, so another attempt needs ResetEquations first.
TError LoadEquations() {
    if (!g_state.equations.empty() || !g_state.variables.empty())
        return kEquationLoadFailed;
    ResetEquations();
    std::unique_ptr<CHashIni> ini(OpenIniFile("DATA\\Equations.ini", nullptr));
    if (!ini)
        return ERR_ALLOCFAIL;
    TError result = nullptr;
    for (tagSection* s = ini->GetFirstSection(); s && !result; s = ini->GetNextSection(s)) {
        for (tagKey* k = ini->GetFirstKey(s); k; k = ini->GetNextKey(k)) {
            const char* name = ini->GetKeyName(k);
            if (!name || !*name)
                continue; // a comment line
            const char* value = ini->GetKeyValue(k);
            // Text beyond 511 characters is cut here, before AddEquation would refuse it. A key
            // with an empty value makes the whole load fail.
            std::string text(value ? value : "", 0, kMaxEquationText);
            if (AddEquation(name, text.c_str()) != 0) {
                result = kEquationLoadFailed;
                break;
            }
        }
    }
    if (!result) {
        // A step pushes at most one value, so the largest step count is enough stack for every
        // loaded formula.
        std::size_t largest = 0;
        for (const TEquation& e : g_state.equations)
            largest = std::max(largest, std::size_t(e.stepCount));
        g_state.stack.assign(largest, 0);
    }
    // Binding must follow the loop, because compiling is what creates variables. When no formula
    // names QuestCount, the -1 result is ignored.
    BindEquationVariable("QuestCount", &g_state.questCounter);
    return result;
}

// The records and names remain, now without code, which is why LoadEquations still refuses to run
// afterwards.
int FreeEquations() {
    for (TEquation& equation : g_state.equations)
        FreeCode(equation);
    g_state.stack.clear();
    g_state.stack.shrink_to_fit();
    return 0;
}

void ResetEquations() {
    FreeEquations();
    g_state.equations.clear();
    g_state.variables.clear();
}

// The address points into a vector, so it may become invalid when a later compile adds a variable
// or the table is reset.
std::int32_t** FindEquationVariable(const char* name) {
    if (!name)
        return nullptr;
    int index = FindVariableIndex(name);
    return index < 0 ? nullptr : &g_state.variables[std::size_t(index)].cell;
}

int BindEquationVariable(const char* name, std::int32_t* cell) {
    std::int32_t** slot = FindEquationVariable(name);
    if (!slot)
        return -1;
    *slot = cell;
    return 0;
}

int GetEquationCount() {
    return int(g_state.equations.size());
}

const TEquation* GetEquation(int index) {
    return index >= 0 && std::size_t(index) < g_state.equations.size()
               ? &g_state.equations[std::size_t(index)]
               : nullptr;
}

const TEquation* FindEquation(const char* name) {
    if (!name || !*name)
        return nullptr;
    for (const TEquation& equation : g_state.equations) {
        if (std::strcmp(equation.name, name) == 0)
            return &equation;
    }
    return nullptr;
}

namespace {

// Add, subtract and multiply run unsigned so that overflow wraps. Both operands are already
// evaluated, so && and || have no short circuit and give 0 or 1.
std::int32_t Apply(std::int32_t kind, std::int32_t a, std::int32_t b) {
    const auto ua = std::uint32_t(a), ub = std::uint32_t(b);
    switch (kind) {
    case kOpMul:
        return std::int32_t(ua * ub);
    case kOpDiv:
        if (b == 0)
            return 0;
        // INT32_MIN / -1 doesn't fit in 32 bits, so the dividend is returned unchanged. Other
        // quotients are cut toward zero: -7 / 2 is -3.
        return (a == INT32_MIN && b == -1) ? a : a / b;
    case kOpMod:
        // A remainder by -1 is 0 anyway; answering early avoids the overflow of INT32_MIN % -1.
        if (b == 0 || b == -1)
            return 0;
        return a % b;
    case kOpAdd:
        return std::int32_t(ua + ub);
    case kOpSub:
        return std::int32_t(ua - ub);
    case kOpLess:
        return a < b;
    case kOpLessEqual:
        return a <= b;
    case kOpGreater:
        return a > b;
    case kOpGreaterEqual:
        return a >= b;
    case kOpEqual:
        return a == b;
    case kOpNotEqual:
        return a != b;
    case kOpBitAnd:
        return a & b;
    case kOpBitOr:
        return a | b;
    case kOpAnd:
        return a && b;
    case kOpOr:
        return a || b;
    default:
        return 0;
    }
}

} // namespace

// Since `value` follows each push, it may hold an intermediate result when -1 is returned. Callers
// must test the return code before relying on it as a full result.
int EvaluateEquation(const TEquation* equation, std::int32_t* value) {
    if (!equation || equation->stepCount <= 0 || !equation->code)
        return -1;
    // A private stack when the shared one is not (yet) as large as this formula.
    std::vector<std::int32_t> local;
    std::int32_t* stack = g_state.stack.data();
    if (g_state.stack.size() < std::size_t(equation->stepCount)) {
        local.resize(std::size_t(equation->stepCount));
        stack = local.data();
    }
    std::size_t top = 0;
    auto push = [&](std::int32_t v) {
        stack[top++] = v;
        if (value)
            *value = v;
    };
    bool lastWasOperator = false;
    for (std::int32_t i = 0; i < equation->stepCount; ++i) {
        const TEquationStep& step = equation->code[i];
        lastWasOperator = false;
        if (step.type == kStepNumber) {
            push(step.value);
        } else if (step.type == kStepVariable) {
            // An equation held by a caller can carry positions from before ResetEquations, so the
            // range is tested on each run.
            if (step.value < 0 || std::size_t(step.value) >= g_state.variables.size())
                return -1;
            const std::int32_t* cell = g_state.variables[std::size_t(step.value)].cell;
            if (!cell)
                return -1;
            push(*cell);
        } else if (step.type == kStepOperator) {
            // Set before the kind is examined, so a formula ending in a skipped step still
            // succeeds: "(5)" writes 5 and returns 0.
            lastWasOperator = true;
            const std::int32_t kind = step.value;
            if (kind < kOpNot || kind > kOpOr || kind == 13)
                continue;
            const bool unary = kind <= kOpPlus;
            if (top < (unary ? 1u : 2u))
                return -1;
            // The right operand was pushed last and comes off first. For 7 2 - this takes b = 2,
            // then a = 7, and pushes 5.
            const std::int32_t b = stack[--top];
            if (unary) {
                switch (kind) {
                case kOpNot:
                    push(b == 0);
                    break;
                case kOpComplement:
                    push(~b);
                    break;
                case kOpNegate:
                    push(std::int32_t(0u - std::uint32_t(b)));
                    break;
                default:
                    push(b);
                    break;
                }
            } else {
                const std::int32_t a = stack[--top];
                push(Apply(kind, a, b));
            }
        }
    }
    return lastWasOperator ? 0 : -1;
}
