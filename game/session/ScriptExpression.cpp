/*
 * Runs the expression language of map scripts: assignments, arithmetic, comparisons and calls,
 * with 32-bit wrapping results. EvaluateExpression cuts a text at ';' and hands each statement to
 * a CStatement, which sorts it into postfix order and then evaluates it from the last token back.
 * Names met on the way go through GetScriptValue or SetScriptValue, which reach functions,
 * properties of the context object, resources, events and variables. Arguments and events can lead
 * back into EvaluateExpression, so a shared nesting count bounds the depth. The two variable
 * tables outlive the calls and are stored and loaded as fixed records.
 */
#include "game/session/ScriptExpression.h"

#include "compat/DataPath.h"
#include "engine/core/ByteOrder.h"
#include "engine/core/PtrStack.h"
#include "game/buildings/Building.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/platform/support/NamedPool.h"
#include "game/session/GameSession.h"
#include "game/session/ScenarioRules.h"
#include "game/session/ScriptNodes.h"
#include "game/units/Unit.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

const char kScriptBracketsText[] = "Expression: Brackets didn't match";
const char kScriptUnknownOperatorText[] = "Expression: Unknown operator";
const char kScriptAssignConstText[] = "Expression: Assigning value to const/function";
const char kScriptUnknownCharacterText[] = "Expression: Unknown character";

namespace {

// ---- The variable tables ----

std::array<TScriptVariable, kScriptVariableCount> g_globalVariables{};
// Variables whose names begin with '#' are kept apart, so ClearGlobalVariables leaves them
// standing while ClearScriptVariables empties both tables.
std::array<TScriptVariable, kScriptVariableCount> g_hashVariables{};

// The '@str' text and whether it has been written.
char g_strText[20] = {};
bool g_strWritten = false;

// Expressions evaluated inside one another (function arguments, events whose
// test evaluates an expression). Past this depth a nested evaluation yields 0,
// so that an event that names itself cannot exhaust the stack.
constexpr int kMaxNesting = 32;
// Raised on entry to EvaluateExpression and lowered on its way out; a return added between the two
// would use up depth for good.
int g_nesting = 0;

TScriptVariable* TableFor(const char* name) {
    return name[0] == '#' ? g_hashVariables.data() : g_globalVariables.data();
}

// The flag of an object that takes no damage ('@god').
constexpr std::uint32_t kObjInvulnerable = 0x200;

// ---- Wrapping arithmetic ----

std::int32_t Wrap(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}
// Signed overflow is undefined in C++, so the sum is made on unsigned values and read back as
// signed: 2147483647 + 1 gives -2147483648.
std::int32_t Add(std::int32_t a, std::int32_t b) {
    return Wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t Sub(std::int32_t a, std::int32_t b) {
    return Wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t Mul(std::int32_t a, std::int32_t b) {
    return Wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// A divisor of 0 yields 0; the one quotient that does not fit (the smallest
// value by -1) wraps to itself, and its remainder is 0.
std::int32_t Div(std::int32_t a, std::int32_t b) {
    if (b == 0)
        return 0;
    if (b == -1)
        return Sub(0, a);
    return a / b;
}
std::int32_t Mod(std::int32_t a, std::int32_t b) {
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

void Report(const char* text) {
    GetViewServices().AddMessage(text, kScriptMessageColour);
}

// ---- Tokens ----

enum EOperator : std::uint32_t {
    kOpNone = 0,
    kOpSequence,
    kOpAssign,
    kOpOr,
    kOpAnd,
    kOpEqual,
    kOpNotEqual,
    kOpLess,
    kOpGreater,
    kOpLessEqual,
    kOpGreaterEqual,
    kOpAdd,
    kOpSubtract,
    kOpBitAnd,
    kOpBitOr,
    kOpMultiply,
    kOpDivide,
    kOpRemainder,
    kOpNot,
    kOpComplement,
};

struct TOperatorDef {
    const char* text;
    EOperator op;
    // The priority outside brackets. Parse adds 100 per bracket level, so the values must stay
    // less than 100 apart: the weakest operator inside a bracket, ',' at 103, still outranks '!'
    // at 90 outside.
    std::int16_t value;
};

// Two-character operators first: they are recognised before one-character
// ones.
constexpr TOperatorDef kOperators[] = {
    {"||", kOpOr, 10},        {"&&", kOpAnd, 20},          {"==", kOpEqual, 50},     {"!=", kOpNotEqual, 50},
    {"<=", kOpLessEqual, 50}, {">=", kOpGreaterEqual, 50}, {",", kOpSequence, 3},    {"=", kOpAssign, 5},
    {"<", kOpLess, 50},       {">", kOpGreater, 50},       {"+", kOpAdd, 60},        {"-", kOpSubtract, 60},
    {"&", kOpBitAnd, 65},     {"|", kOpBitOr, 65},         {"*", kOpMultiply, 70},   {"/", kOpDivide, 70},
    {"%", kOpRemainder, 70},  {"!", kOpNot, 90},           {"~", kOpComplement, 90},
};

bool IsOperandChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' ||
           c == '#' || c == '_' || c == '@';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The block comes from the rule node pool when there is one, otherwise from the heap. FreeToken
// makes the same choice again when it runs, so the pool must not appear or go away while a token
// is alive. The fields are set by hand because the memory arrives raw.
TExpressionToken* NewToken() {
    void* block = nullptr;
    if (CNamedPool* pool = GetRuleNodePool())
        block = pool->Alloc(sizeof(TExpressionToken));
    else
        block = ::operator new(sizeof(TExpressionToken), std::nothrow);
    if (!block)
        return nullptr;
    auto* token = static_cast<TExpressionToken*>(block);
    token->text[0] = '\0';
    token->op = kOpNone;
    token->priority = 0;
    return token;
}

void FreeToken(TExpressionToken* token) {
    if (!token)
        return;
    if (CNamedPool* pool = GetRuleNodePool())
        pool->Free(token);
    else
        ::operator delete(token);
}

void FreeStack(CPtrStack& stack) {
    while (stack.GetCount() != 0)
        FreeToken(static_cast<TExpressionToken*>(stack.Pop()));
}

// The tokens of one statement in postfix order: the output stack, whose top
// is the last token of the postfix order.
class CStatement {
public:
    // The stacks own their tokens, so copying is ruled out and the destructor frees what a failed
    // parse or an evaluation left behind. Evaluating '1 2' takes the 2 and leaves the 1 to the
    // destructor.
    CStatement() = default;
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;
    ~CStatement() {
        FreeStack(m_output);
        FreeStack(m_operators);
    }

    // Turns the statement into postfix order. False, with the reason
    // reported, when it cannot be parsed.
    bool Parse(const char* text);
    std::int32_t Evaluate(CWVisualObject* context);

private:
    bool PushOperator(EOperator op, std::int16_t priority);
    bool PushOperand(const char* text, std::size_t length);
    TExpressionToken* Pop() { return static_cast<TExpressionToken*>(m_output.Pop()); }
    std::int32_t EvaluateTop(CWVisualObject* context);
    // Drops the top token and everything it takes as operands.
    void SkipTop();

    CPtrStack m_output;
    CPtrStack m_operators;
};

// Sends waiting operators that bind tighter to the output, then lets the new one wait. In 2 * 3 +
// 4 the '+' (60) first moves '*' (70) out, giving 2 3 * 4 + and so 10. In 10 - 4 - 3 the second
// '-' does not move the first, giving 10 4 3 - - and so 10 - (4 - 3) = 9.
bool CStatement::PushOperator(EOperator op, std::int16_t priority) {
    // Operators of equal priority group to the right: only a strictly
    // greater one moves to the output first.
    while (m_operators.GetCount() != 0) {
        auto* top = static_cast<TExpressionToken*>(m_operators.Pop());
        if (top->priority > priority) {
            if (!m_output.Push(top)) {
                // The popped token is on neither stack at this moment, so the destructor would not
                // reach it.
                FreeToken(top);
                return false;
            }
            continue;
        }
        if (!m_operators.Push(top)) {
            FreeToken(top);
            return false;
        }
        break;
    }
    TExpressionToken* token = NewToken();
    if (!token)
        return false;
    token->op = op;
    token->priority = priority;
    if (!m_operators.Push(token)) {
        FreeToken(token);
        return false;
    }
    return true;
}

bool CStatement::PushOperand(const char* text, std::size_t length) {
    TExpressionToken* token = NewToken();
    if (!token)
        return false;
    length = std::min(length, sizeof token->text - 1);
    std::memcpy(token->text, text, length);
    token->text[length] = '\0';
    if (!m_output.Push(token)) {
        FreeToken(token);
        return false;
    }
    return true;
}

// Walks the text once, sending operands straight to the output and operators through PushOperator.
// It does not check that an operator has its operands: that shows in EvaluateTop, where a missing
// one is read as 0 or, for the target of '=', reported.
bool CStatement::Parse(const char* text) {
    std::int32_t level = 0;
    std::size_t i = 0;
    while (text[i] != '\0') {
        const char c = text[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == '(' || c == ')') {
            // Brackets make no token; they shift the priority of the operators inside. In (2 + 3)
            // * 4 the '+' has 160 and so goes out before '*' with 70: 2 3 + 4 *, which is 20.
            level += c == '(' ? 100 : -100;
            ++i;
            continue;
        }
        const TOperatorDef* found = nullptr;
        for (const TOperatorDef& def : kOperators) {
            const std::size_t length = std::strlen(def.text);
            if (std::strncmp(text + i, def.text, length) == 0) {
                found = &def;
                break;
            }
        }
        if (found) {
            const std::int32_t priority = level + found->value;
            // Tokens keep the priority in 16 bits. At 327 open brackets a '*' would have 32770,
            // past 32767, and the cast would turn it into a negative priority.
            if (priority < std::numeric_limits<std::int16_t>::min() ||
                priority > std::numeric_limits<std::int16_t>::max()) {
                Report(kScriptBracketsText);
                return false;
            }
            if (!PushOperator(found->op, static_cast<std::int16_t>(priority)))
                return false;
            i += std::strlen(found->text);
            continue;
        }
        if (!IsOperandChar(c)) {
            // A character of no token would stop the parser where it
            // stands: the statement is refused instead.
            Report(kScriptUnknownCharacterText);
            return false;
        }
        const std::size_t start = i;
        while (IsOperandChar(text[i]))
            ++i;
        // The bracket must follow the name directly. The group stays inside the operand, so its
        // commas and operators are left for CallNamedFunction: '@min(1, 2) + 3' gives the operand
        // '@min(1, 2)', then '+' and 3. An unclosed group runs to the end of the text.
        if (text[start] == '@' && text[i] == '(') {
            // A function call: the whole balanced bracket group.
            int depth = 0;
            do {
                if (text[i] == '(')
                    ++depth;
                else if (text[i] == ')')
                    --depth;
                ++i;
            } while (depth > 0 && text[i] != '\0');
        }
        if (!PushOperand(text + start, i - start))
            return false;
    }
    // The waiting operators go out from the top. Their priorities do not fall towards the top, so
    // the tighter ones go first: 2 + 3 * 4 becomes 2 3 4 * +.
    while (m_operators.GetCount() != 0) {
        auto* top = static_cast<TExpressionToken*>(m_operators.Pop());
        if (!m_output.Push(top)) {
            FreeToken(top);
            return false;
        }
    }
    if (level != 0) {
        Report(kScriptBracketsText);
        return false;
    }
    return true;
}

bool IsPrefix(std::uint32_t op) {
    return op == kOpNot || op == kOpComplement;
}

// Mirrors the pops of EvaluateTop without running anything: an operand is one token, a prefix
// operator takes one operand with it, and the others take two. An empty stack ends the recursion.
void CStatement::SkipTop() {
    TExpressionToken* token = Pop();
    if (!token)
        return;
    const std::uint32_t op = token->op;
    FreeToken(token);
    if (op == kOpNone)
        return;
    SkipTop();
    if (!IsPrefix(op))
        SkipTop();
}

// Takes the top token and, for an operator, calls itself for the right operand and then the left,
// because postfix order read from the end meets the right one first. Side effects therefore happen
// from right to left. For 2 3 4 * + it takes '+', works out 3 * 4 as 12, then reads 2 and returns
// 14.
std::int32_t CStatement::EvaluateTop(CWVisualObject* context) {
    TExpressionToken* token = Pop();
    if (!token)
        return 0;
    if (token->op == kOpNone) {
        std::int32_t value = 0;
        if (IsDigit(token->text[0])) {
            std::uint32_t number = 0;
            // Digits are read up to the first other character, so '12ab' is 12. The unsigned sum
            // wraps for large numbers: 4294967295 becomes -1.
            for (const char* p = token->text; IsDigit(*p); ++p)
                number = number * 10 + static_cast<std::uint32_t>(*p - '0');
            value = Wrap(number);
        } else {
            value = GetScriptValue(token->text, context);
        }
        FreeToken(token);
        return value;
    }
    const std::uint32_t op = token->op;
    FreeToken(token);

    if (op == kOpAssign) {
        const std::int32_t value = EvaluateTop(context);
        // The target is popped, not evaluated, since its name is needed rather than its value. The
        // assigned value is returned as well, so a = b = 3 sets b, then a.
        TExpressionToken* target = Pop();
        if (!target) {
            // Nothing is left to assign to: the right side took the name as
            // its own left operand (`s = -1` reads s - 1) or there was none
            // (`= 5`).
            Report(kScriptAssignConstText);
            return value;
        }
        // Numbers, calls and results of operators cannot take a value. The right side has been
        // evaluated by now and is still what the assignment returns.
        if (target->op != kOpNone || IsDigit(target->text[0]) || target->text[0] == '@') {
            Report(kScriptAssignConstText);
            const bool isOperator = target->op != kOpNone;
            const std::uint32_t targetOp = target->op;
            FreeToken(target);
            // An operator on the left: its operands go with it, unevaluated.
            if (isOperator) {
                SkipTop();
                if (!IsPrefix(targetOp))
                    SkipTop();
            }
            return value;
        }
        SetScriptValue(target->text, value, context);
        FreeToken(target);
        return value;
    }

    // Both operands of a binary operator are evaluated before it is applied, so '&&' and '||' do
    // not stop early: in a == 0 && @setai(1, 2) the call is made whatever a holds.
    const std::int32_t right = EvaluateTop(context);
    if (IsPrefix(op))
        return op == kOpNot ? (right == 0 ? 1 : 0) : Wrap(~static_cast<std::uint32_t>(right));
    // A binary operator with nothing on its left takes 0 there.
    const std::int32_t left = EvaluateTop(context);
    switch (op) {
    case kOpSequence:
        // The right side has been run as well, and first: 'a = 1, b = 2' sets b, then a, and
        // yields 1.
        return left;
    case kOpOr:
        return (left != 0 || right != 0) ? 1 : 0;
    case kOpAnd:
        return (left != 0 && right != 0) ? 1 : 0;
    case kOpEqual:
        return left == right ? 1 : 0;
    case kOpNotEqual:
        return left != right ? 1 : 0;
    case kOpLess:
        return left < right ? 1 : 0;
    case kOpGreater:
        return left > right ? 1 : 0;
    case kOpLessEqual:
        return left <= right ? 1 : 0;
    case kOpGreaterEqual:
        return left >= right ? 1 : 0;
    case kOpAdd:
        return Add(left, right);
    case kOpSubtract:
        return Sub(left, right);
    case kOpBitAnd:
        return left & right;
    case kOpBitOr:
        return left | right;
    case kOpMultiply:
        return Mul(left, right);
    case kOpDivide:
        return Div(left, right);
    case kOpRemainder:
        return Mod(left, right);
    default:
        Report(kScriptUnknownOperatorText);
        return 0;
    }
}

std::int32_t CStatement::Evaluate(CWVisualObject* context) {
    return EvaluateTop(context);
}

std::int32_t EvaluateStatement(const char* text, CWVisualObject* context) {
    CStatement statement;
    if (!statement.Parse(text))
        return 0;
    return statement.Evaluate(context);
}

// ---- Functions ----

std::uint32_t ClampAmount(std::int32_t value) {
    return value < 0 ? 0u : static_cast<std::uint32_t>(value);
}

std::uint16_t ClampWord(std::int32_t value, std::int32_t low) {
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(value, low, 0xFFFF));
}

// The range is tested while the number is signed, since -1 would become a huge index in the cast.
// A kingdom out of range or without a treasury has 0.
std::int32_t AvailableTo(std::int32_t kingdom, int resource) {
    if (kingdom < 0 || kingdom >= kKingdomCount)
        return 0;
    const CTreasury* treasury = GetKingdomTreasury(static_cast<std::uint32_t>(kingdom));
    return treasury ? Wrap(treasury->GetAvailable(resource)) : 0;
}

TKingdom* KingdomInUse(std::int32_t kingdom) {
    if (kingdom < 0 || kingdom >= kKingdomCount)
        return nullptr;
    return GetKingdom(static_cast<std::uint32_t>(kingdom));
}

std::int32_t SetResource(std::int32_t kingdom, int resource, std::int32_t value) {
    if (kingdom < 0 || kingdom >= kKingdomCount)
        return 0;
    CTreasury* treasury = GetKingdomTreasury(static_cast<std::uint32_t>(kingdom));
    if (!treasury)
        return 0;
    // A negative amount would wrap to an enormous stock: it counts as 0.
    treasury->Set(resource, ClampAmount(value));
    return Wrap(treasury->GetAvailable(resource));
}

std::int32_t TestRelation(const std::int32_t* a, std::uint32_t mask) {
    if (a[0] < 0 || a[1] < 0)
        return 0;
    return TestDiplomacy(static_cast<std::uint32_t>(a[0]), static_cast<std::uint32_t>(a[1]), mask) != 0 ? 1
                                                                                                        : 0;
}

enum EFunction {
    kFnGold,
    kFnStone,
    kFnFood,
    kFnWood,
    kFnRnd,
    kFnStr,
    kFnKingdomCanRescue,
    kFnSetAi,
    kFnSelect,
    kFnUnselect,
    kFnClearSelection,
    kFnGod,
    kFnSetTime,
    kFnGetTime,
    kFnMin,
    kFnMax,
    kFnGetDiplomacy,
    kFnIsAlly,
    kFnIsNeutral,
    kFnIsEnemy,
    kFnHasSharedVision,
    kFnHasSharedUnits,
    kFnHasSharedRes,
    kFnSetPopLimit,
    kFnBuild,
    kFnSetFood,
    kFnSetWood,
    kFnSetStone,
    kFnSetGold,
};

struct TFunctionDef {
    const char* name;
    EFunction function;
    bool needsContext; // passed over without a context object
};

// The order matters: CallNamedFunction accepts abbreviations and takes the first entry that fits,
// so '@g' is '@gold' and '@set' is '@setai'. An entry added higher up can change what a shorter
// name calls. Entries whose case in CallFunction uses the context object must say true in the last
// column, because those cases do not test it for null.
constexpr TFunctionDef kFunctions[] = {
    {"@gold", kFnGold, false},
    {"@stone", kFnStone, false},
    {"@food", kFnFood, false},
    {"@wood", kFnWood, false},
    {"@rnd", kFnRnd, false},
    {"@str", kFnStr, false},
    {"@kingdomcanrescue", kFnKingdomCanRescue, false},
    {"@setai", kFnSetAi, false},
    {"@select", kFnSelect, true},
    {"@unselect", kFnUnselect, true},
    {"@clearselection", kFnClearSelection, false},
    {"@god", kFnGod, true},
    {"@settime", kFnSetTime, false},
    {"@gettime", kFnGetTime, false},
    {"@min", kFnMin, false},
    {"@max", kFnMax, false},
    {"@getdiplomacy", kFnGetDiplomacy, false},
    {"@isally", kFnIsAlly, false},
    {"@isneutral", kFnIsNeutral, false},
    {"@isenemy", kFnIsEnemy, false},
    {"@hassharedvision", kFnHasSharedVision, false},
    {"@hassharedunits", kFnHasSharedUnits, false},
    {"@hassharedres", kFnHasSharedRes, false},
    {"@setpoplimit", kFnSetPopLimit, false},
    {"@build", kFnBuild, true},
    {"@setfood", kFnSetFood, false},
    {"@setwood", kFnSetWood, false},
    {"@setstone", kFnSetStone, false},
    {"@setgold", kFnSetGold, false},
};

// Indexed by the second argument of '@setai', 0 to 3: '@setai(2, 3)' gives kingdom 2 the level
// 'full'.
constexpr const char* kAiLevels[] = {"none", "eco", "war", "full"};

// Arguments missing from the call arrive as 0: '@min(5)' compares 5 with 0 and returns 0.
std::int32_t CallFunction(EFunction function, const std::int32_t* a, CWVisualObject* context) {
    switch (function) {
    case kFnGold:
        return AvailableTo(a[0], kResourceGold);
    case kFnStone:
        return AvailableTo(a[0], kResourceStone);
    case kFnFood:
        return AvailableTo(a[0], kResourceFood);
    case kFnWood:
        return AvailableTo(a[0], kResourceWood);
    case kFnRnd:
        return GetGameRandom(a[0], a[1], 0);
    case kFnStr:
        // The longest text, '-2147483648', takes 12 bytes with its terminator and fits. The buffer
        // is shared, so the next '@str' overwrites the text of this one.
        std::snprintf(g_strText, sizeof g_strText, "%d", a[0]);
        g_strWritten = true;
        return kScriptTextValue;
    case kFnKingdomCanRescue: {
        TKingdom* kingdom = KingdomInUse(a[0]);
        if (!kingdom)
            return 0;
        kingdom->canRescue = a[1] != 0 ? 1 : 0;
        return 1;
    }
    case kFnSetAi:
        if (a[1] < 0 || a[1] > 3 || !KingdomInUse(a[0]))
            return 0;
        GetAiServices().SetAiLevel(kAiLevels[a[1]], static_cast<std::uint8_t>(a[0]));
        return 1;
    case kFnSelect:
        GetViewServices().SelectObject(*context);
        return 1;
    case kFnUnselect:
        GetViewServices().DeselectObject(*context);
        return 1;
    case kFnClearSelection:
        GetViewServices().ClearSelection();
        return 1;
    case kFnGod:
        if (a[0] == 0)
            context->ClearFlags(kObjInvulnerable);
        else
            context->SetFlags(kObjInvulnerable);
        return 1;
    case kFnSetTime:
        if (CGameClock* clock = GetGameClock(); clock && a[0] >= 0 && a[0] < 24)
            clock->SetTime(static_cast<std::uint8_t>(a[0]), 0);
        return 1;
    case kFnGetTime: {
        const CGameClock* clock = GetGameClock();
        if (!clock)
            return 0;
        std::uint8_t hours = 0;
        std::uint8_t minutes = 0;
        clock->GetTime(hours, minutes);
        return hours;
    }
    case kFnMin:
        return std::min(a[0], a[1]);
    case kFnMax:
        return std::max(a[0], a[1]);
    case kFnGetDiplomacy:
        if (a[0] < 0 || a[1] < 0)
            return 0;
        return Wrap(GetDiplomacy(static_cast<std::uint32_t>(a[0]), static_cast<std::uint32_t>(a[1])));
    case kFnIsAlly:
        return TestRelation(a, kDiploAlly);
    case kFnIsNeutral:
        return TestRelation(a, kDiploNeutral);
    case kFnIsEnemy:
        return TestRelation(a, kDiploEnemy);
    case kFnHasSharedVision:
        return TestRelation(a, 0x1);
    case kFnHasSharedUnits:
        return TestRelation(a, 0x4);
    case kFnHasSharedRes:
        return TestRelation(a, 0x2);
    case kFnSetPopLimit: {
        TKingdom* kingdom = KingdomInUse(a[0]);
        if (!kingdom)
            return 0;
        kingdom->popLimit = a[1] < 0 ? 0 : ClampWord(a[1], 0);
        return 1;
    }
    case kFnBuild:
        if (CWBuilding* building = AsBuilding(context); building && !building->IsBuilt())
            building->AddBuildProgress(999999);
        return 0;
    case kFnSetFood:
        return SetResource(a[0], kResourceFood, a[1]);
    case kFnSetWood:
        return SetResource(a[0], kResourceWood, a[1]);
    case kFnSetStone:
        return SetResource(a[0], kResourceStone, a[1]);
    case kFnSetGold:
        return SetResource(a[0], kResourceGold, a[1]);
    }
    return 0;
}

// Splits the arguments of a call (the text inside its outer brackets) at the
// commas of the outermost level and evaluates each; false for more than
// kScriptMaxArguments.
bool EvaluateArguments(std::string_view inside, CWVisualObject* context, std::int32_t* values) {
    std::array<std::string_view, kScriptMaxArguments> parts;
    std::size_t count = 0;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= inside.size(); ++i) {
        // One step past the end counts as a comma, which closes the last argument even with a
        // bracket left open. In '3,@max(1,2)' the inner comma is at depth 1, so the parts are '3'
        // and '@max(1,2)'. Empty text gives one empty part, which evaluates to 0.
        const char c = i < inside.size() ? inside[i] : ',';
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ',' && (depth <= 0 || i == inside.size())) {
            // Too many arguments end the call before the first one is evaluated, so nothing in
            // them takes effect.
            if (count == parts.size())
                return false;
            parts[count++] = inside.substr(start, i - start);
            start = i + 1;
        }
    }
    // A part is a view into the call's text without a terminator, so it is copied, and cut if it
    // is longer than the buffer. Evaluating it counts as one more nesting level.
    char text[kScriptTextSize];
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = std::min(parts[i].size(), sizeof text - 1);
        std::memcpy(text, parts[i].data(), length);
        text[length] = '\0';
        values[i] = EvaluateExpression(text, context);
    }
    return true;
}

// Takes a whole call, such as '@gold(2)', or a bare name, whose arguments are then 0. The
// arguments are evaluated before the name is looked up, so their assignments happen even if no
// function fits.
std::int32_t CallNamedFunction(const char* name, CWVisualObject* context) {
    const char* open = std::strchr(name, '(');
    const std::string_view called(name, open ? static_cast<std::size_t>(open - name) : std::strlen(name));
    std::int32_t values[kScriptMaxArguments] = {};
    if (open) {
        // The text inside the outer brackets (to the end when they are not
        // closed).
        std::string_view inside(open + 1);
        int depth = 1;
        for (std::size_t i = 0; i < inside.size(); ++i) {
            if (inside[i] == '(')
                ++depth;
            else if (inside[i] == ')' && --depth == 0) {
                inside = inside.substr(0, i);
                break;
            }
        }
        if (!EvaluateArguments(inside, context, values))
            return 0;
    }
    for (const TFunctionDef& def : kFunctions) {
        if (def.needsContext && !context)
            continue;
        // Compared over the length of the called name, so that an
        // abbreviation calls the first function that begins with it.
        const std::string_view defName(def.name);
        if (called.size() <= defName.size() && EqualNoCase(defName.substr(0, called.size()), called))
            return CallFunction(def.function, values, context);
    }
    return 0;
}

// ---- Properties ----

enum EProperty {
    kPropHealth,
    kPropMaxHealth,
    kPropAttack,
    kPropDefence,
    kPropLevel,
    kPropManna,
    kPropMaxManna,
    // From here on the properties can be read but not set. IsSettableProperty relies on this
    // split, so a new settable property belongs above, with a case in SetObjectProperty.
    kPropKingdom,
    kPropRace,
    kPropX,
    kPropY,
    kPropCargo,
    kPropIsSelected,
    kPropInHolder,
    kPropProgram,
    kPropFlags,
    kPropUnderFog,
    kPropNone,
};

constexpr std::pair<const char*, EProperty> kProperties[] = {
    {"$health", kPropHealth},
    {"$maxhealth", kPropMaxHealth},
    {"$attack", kPropAttack},
    {"$defence", kPropDefence},
    {"$level", kPropLevel},
    {"$manna", kPropManna},
    {"$maxmanna", kPropMaxManna},
    {"$kingdom", kPropKingdom},
    {"$race", kPropRace},
    {"$x", kPropX},
    {"$y", kPropY},
    {"$cargo", kPropCargo},
    {"$isselected", kPropIsSelected},
    {"$inholder", kPropInHolder},
    {"$program", kPropProgram},
    {"$flags", kPropFlags},
    {"$underfog", kPropUnderFog},
};

EProperty FindProperty(const char* name) {
    for (const auto& [text, property] : kProperties)
        if (EqualNoCase(text, name))
            return property;
    return kPropNone;
}

std::int32_t GetProperty(EProperty property, CWVisualObject& object) {
    switch (property) {
    case kPropHealth:
        return object.health;
    case kPropMaxHealth:
        return object.maxHealth;
    case kPropAttack:
        return object.attack;
    case kPropDefence:
        return object.defence;
    case kPropLevel:
        return object.level;
    case kPropManna:
        return object.manna;
    case kPropMaxManna:
        return object.maxManna;
    case kPropKingdom:
        return object.kingdom;
    case kPropRace:
        return object.race;
    case kPropX:
        return object.tileX;
    case kPropY:
        return object.tileY;
    case kPropCargo: {
        CWUnit* unit = AsUnit(&object);
        if (!unit)
            return 0;
        std::uint8_t type = 255;
        std::uint16_t amount = 0;
        unit->GetCarriedResource(type, amount);
        return amount;
    }
    case kPropIsSelected:
        return (object.GetFlags() & kObjSelected) ? 1 : 0;
    case kPropInHolder:
        return object.holderHandle;
    case kPropProgram:
        return object.program ? object.program->Kind() : 0;
    case kPropFlags:
        return Wrap(object.GetFlags());
    case kPropUnderFog:
        return object.IsFogged() ? 1 : 0;
    case kPropNone:
        break;
    }
    return 0;
}

// Sets a combat value of the object: the value, the object's derived state,
// and the AI's view of its combat value.
void SetObjectProperty(EProperty property, std::int32_t value, CWVisualObject& object) {
    if (property == kPropHealth) {
        if (value > 0) {
            object.health = ClampWord(value, 1);
            object.OnStateChanged(0);
        } else {
            // A health of 0 or less is not stored; the object takes 10000 damage instead, so the
            // loss goes through the damage code. Both health paths return before the AI steps
            // below.
            object.TakeDamage(0, 10000, 0);
        }
        return;
    }
    CAiServices& ai = GetAiServices();
    // Read before the field changes: OnCombatValueChange is given the old value next to the
    // object, which by then holds the new one.
    const std::int32_t oldValue = ai.GetCombatValue(object);
    switch (property) {
    case kPropMaxHealth:
        object.maxHealth = ClampWord(value, 1);
        break;
    case kPropAttack:
        object.attack = ClampWord(value, 1);
        break;
    case kPropDefence:
        object.defence = ClampWord(value, 0);
        break;
    case kPropLevel:
        object.level = ClampWord(value, 0);
        break;
    case kPropManna:
        object.manna = ClampWord(value, 0);
        break;
    case kPropMaxManna:
        object.maxManna = ClampWord(value, 0);
        break;
    default:
        return;
    }
    object.OnStateChanged(0);
    if (ai.HasAiManager())
        ai.OnCombatValueChange(object, oldValue);
}

bool IsSettableProperty(EProperty property) {
    return property <= kPropMaxManna;
}

// Turns '$gold' and its kind into a resource index, or -1 for other names. These names mean the
// local kingdom, while '@gold' takes the kingdom as an argument.
int LocalResource(const char* name) {
    if (EqualNoCase(name, "$gold"))
        return kResourceGold;
    if (EqualNoCase(name, "$stone"))
        return kResourceStone;
    if (EqualNoCase(name, "$food"))
        return kResourceFood;
    if (EqualNoCase(name, "$wood"))
        return kResourceWood;
    return -1;
}

std::uint8_t LocalKingdom() {
    return GetSessionServices().GetGameSettings().localKingdom;
}

} // namespace

// ---- The language ----

std::int32_t EvaluateExpression(const char* text, CWVisualObject* context) {
    if (!text)
        return 0;
    if (g_nesting >= kMaxNesting)
        return 0;
    ++g_nesting;
    // The statements are cut apart by writing terminators over the ';', so this works on a copy.
    // Text beyond kScriptTextSize - 1 characters is dropped.
    char work[kScriptTextSize];
    std::size_t length = 0;
    while (length < sizeof work - 1 && text[length] != '\0')
        ++length;
    std::memcpy(work, text, length);
    work[length] = '\0';

    std::int32_t result = 0;
    char* statement = work;
    // The result is that of the last statement that was not empty: 'a = 2; a + 3;' gives 5, since
    // the empty end after the second ';' leaves it alone.
    while (statement) {
        char* end = std::strchr(statement, ';');
        if (end)
            *end = '\0';
        // Empty statements (a trailing ';', a blank line) are passed over.
        if (statement[std::strspn(statement, " ")] != '\0')
            result = EvaluateStatement(statement, context);
        statement = end ? end + 1 : nullptr;
    }
    --g_nesting;
    return result;
}

// The order of the tests decides what a name means: call, property of the context object, local
// resource, difficulty, event, then variable. An event therefore hides a variable of the same
// name. Without a context object '$health' falls through to the later kinds.
std::int32_t GetScriptValue(const char* name, CWVisualObject* context) {
    if (!name || name[0] == '\0')
        return 0;
    if (name[0] == '@')
        return CallNamedFunction(name, context);
    if (context) {
        const EProperty property = FindProperty(name);
        if (property != kPropNone)
            return GetProperty(property, *context);
    }
    const int resource = LocalResource(name);
    if (resource >= 0)
        return AvailableTo(LocalKingdom(), resource);
    if (EqualNoCase(name, "$difficulty"))
        return GetGameSessionState().difficulty;
    if (CWScriptNode* event = FindEventByName(name))
        return Wrap(event->Execute());
    // The lookup creates a missing variable, so even reading an unknown name takes a record. With
    // the table full the index is -1 and the value 0.
    const std::int16_t index = FindScriptVariable(name);
    return index < 0 ? 0 : TableFor(name)[index].value;
}

// Tries the settable names that begin with '$' first. A '$' name that none of them takes, such as
// '$kingdom' or, without a context object, '$health', is stored as a variable. With a full table a
// new variable's value is dropped.
void SetScriptValue(const char* name, std::int32_t value, CWVisualObject* context) {
    if (!name || name[0] == '\0')
        return;
    if (name[0] == '$') {
        if (context) {
            const EProperty property = FindProperty(name);
            if (property != kPropNone && IsSettableProperty(property)) {
                SetObjectProperty(property, value, *context);
                return;
            }
        }
        const int resource = LocalResource(name);
        if (resource >= 0) {
            if (CTreasury* treasury = GetKingdomTreasury(LocalKingdom()))
                treasury->Set(resource, ClampAmount(value));
            return;
        }
        if (EqualNoCase(name, "$candelobjects")) {
            // The script's flag allows deleting and the stored one forbids it, so the value is
            // inverted: '$candelobjects = 0' sets noDelete to 1.
            GetGameSessionState().noDelete = value == 0 ? 1 : 0;
            return;
        }
        if (EqualNoCase(name, "$canusediplomacy")) {
            GetGameSessionState().diplomacyAllowed = value != 0 ? 1 : 0;
            return;
        }
    }
    const std::int16_t index = FindScriptVariable(name);
    if (index >= 0)
        TableFor(name)[index].value = value;
}

// The pointer leads to the shared buffer, so a later '@str' or ClearScriptVariables changes the
// text behind it.
const char* GetScriptText(std::int32_t value) {
    return value == kScriptTextValue && g_strWritten ? g_strText : nullptr;
}

namespace {

void CopyReplacingLineEnds(char* dest, std::size_t capacity, const char* source, char replacement) {
    if (!dest || capacity == 0)
        return;
    std::size_t i = 0;
    if (source) {
        // Leaves room for the terminator, so a capacity of 4 takes 3 characters. Replacement is
        // one for one: a carriage return and line feed become ';;', whose empty statement
        // EvaluateExpression passes over.
        for (; i + 1 < capacity && source[i] != '\0'; ++i)
            dest[i] = (source[i] == '\r' || source[i] == '\n') ? replacement : source[i];
    }
    dest[i] = '\0';
}

} // namespace

void CopyTextAsOneLine(char* dest, std::size_t capacity, const char* source) {
    CopyReplacingLineEnds(dest, capacity, source, ' ');
}

void CopyTextAsStatements(char* dest, std::size_t capacity, const char* source) {
    CopyReplacingLineEnds(dest, capacity, source, ';');
}

// ---- The variable tables ----

TScriptVariable* GetGlobalVariables() {
    return g_globalVariables.data();
}

TScriptVariable* GetHashVariables() {
    return g_hashVariables.data();
}

// Finds or creates: an unknown name gets the first free record, with value 0. Returns -1 for an
// empty name, for one that does not fit with its terminator, and for a new name when the table is
// full. Unlike function and property names, variable names are compared with case.
std::int16_t FindScriptVariable(const char* name) {
    if (!name || name[0] == '\0' || std::strlen(name) >= kScriptNameSize)
        return -1;
    TScriptVariable* table = TableFor(name);
    // The whole table is searched before a free record is taken: a table
    // read from a save may hold gaps.
    std::int16_t free = -1;
    for (std::size_t i = 0; i < kScriptVariableCount; ++i) {
        if (table[i].name[0] == '\0') {
            if (free < 0)
                free = static_cast<std::int16_t>(i);
        } else if (std::strcmp(table[i].name, name) == 0) {
            return static_cast<std::int16_t>(i);
        }
    }
    if (free >= 0) {
        TScriptVariable& record = table[free];
        // The name is cleared to its full size first, since StoreVariableTable writes the whole
        // field and old letters would follow the terminator.
        std::memset(record.name, 0, sizeof record.name);
        std::memcpy(record.name, name, std::strlen(name));
        record.value = 0;
    }
    return free;
}

void ClearGlobalVariables() {
    g_globalVariables.fill(TScriptVariable{});
}

void ClearScriptVariables() {
    g_globalVariables.fill(TScriptVariable{});
    g_hashVariables.fill(TScriptVariable{});
    g_strText[0] = '\0';
    g_strWritten = false;
}

// Writes the name and then the value in little-endian form, so the saved bytes do not depend on
// the machine. The buffer must hold kScriptVariableCount records of kScriptVariableSavedSize, and
// that size must cover the name and 4 bytes.
void StoreVariableTable(const TScriptVariable* table, std::uint8_t* out) {
    for (std::size_t i = 0; i < kScriptVariableCount; ++i) {
        std::uint8_t* record = out + i * kScriptVariableSavedSize;
        std::memcpy(record, table[i].name, kScriptNameSize);
        StoreLE32(record + kScriptNameSize, static_cast<std::uint32_t>(table[i].value));
    }
}

bool LoadVariableTable(TScriptVariable* table, const std::uint8_t* in) {
    // Checks the names of the whole table before the first record is written, so a refused table
    // leaves the old contents in place. The terminator is needed because FindScriptVariable
    // compares with strcmp.
    for (std::size_t i = 0; i < kScriptVariableCount; ++i)
        if (!std::memchr(in + i * kScriptVariableSavedSize, '\0', kScriptNameSize))
            return false;
    for (std::size_t i = 0; i < kScriptVariableCount; ++i) {
        const std::uint8_t* record = in + i * kScriptVariableSavedSize;
        std::memcpy(table[i].name, record, kScriptNameSize);
        table[i].value = static_cast<std::int32_t>(LoadLE32(record + kScriptNameSize));
    }
    return true;
}
