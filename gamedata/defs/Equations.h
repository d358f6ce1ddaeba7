// The formula table of DATA\Equations.ini: named integer formulas over named
// variables, compiled into postfix code when the data is loaded and evaluated
// with the values of the cells the game binds to the variables.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"

#include <cstdint>

constexpr int kMaxEquations = 1000;
constexpr int kMaxEquationVariables = 1000;
constexpr int kEquationNameSize = 32;
constexpr int kMaxEquationText = 511;

enum EEquationStep : std::int32_t {
    kStepNumber = 1,   // value: the number
    kStepVariable = 2, // value: index into the variable table
    kStepOperator = 3, // value: operator kind
};

// Operator kinds, as the evaluator dispatches on them. 13 is not used.
enum EEquationOp : std::int32_t {
    kOpOpen = 1,
    kOpClose = 2,
    kOpNot = 3,
    kOpComplement = 4,
    kOpNegate = 5,
    kOpPlus = 6,
    kOpMul = 7,
    kOpDiv = 8,
    kOpMod = 9,
    kOpAdd = 10,
    kOpSub = 11,
    kOpLess = 12,
    kOpLessEqual = 14,
    kOpGreater = 15,
    kOpGreaterEqual = 16,
    kOpEqual = 17,
    kOpNotEqual = 18,
    kOpBitAnd = 19,
    kOpBitOr = 20,
    kOpAnd = 21,
    kOpOr = 22,
};

struct TEquationStep {
    std::int32_t value;
    std::int32_t type;
};

struct TEquation {
    char name[kEquationNameSize];
    std::int32_t stepCount;
    TEquationStep* code;
};

// Compiles DATA\Equations.ini's formulas, section by section and key by key.
// 0 on success; -1 when formulas are already loaded, a formula is empty or does
// not compile, or a table is full; ALLOCFAIL when no ini object results (a
// missing file is first reported as a missing data file).
QUOR_API TError LoadEquations();
// The error value LoadEquations gives for its -1 results.
extern const TError kEquationLoadFailed;
// Frees every formula's code and the evaluation stack. Loading again needs
// ResetEquations first.
QUOR_API int FreeEquations();
// Frees everything and empties both tables.
void ResetEquations();

// Address of the variable's value slot (the pointer to its bound cell), or null.
QUOR_API std::int32_t** FindEquationVariable(const char* name);
// Binds the variable to a cell; -1 when there is no such variable.
QUOR_API int BindEquationVariable(const char* name, std::int32_t* cell);

// Compiles one formula's text into `out` (its name is left alone), creating the
// variables it names. 0, or -1 on a syntax error or a full variable table.
int CompileEquation(const char* text, TEquation* out);
// Adds a compiled formula under `name` (also used by LoadEquations); 0 or -1.
int AddEquation(const char* name, const char* text);

int GetEquationCount();
const TEquation* GetEquation(int index);
// The first formula, in table order, whose name equals `name` exactly.
const TEquation* FindEquation(const char* name);
// Evaluates a formula: 0 when its last step was an operator, else -1 (a single
// number still writes its value); -1 on an unbound variable or missing operand.
// Every push writes the pushed value to `*value`. Division by zero gives 0.
int EvaluateEquation(const TEquation* equation, std::int32_t* value);

// The library's quest counter, bound to the variable QuestCount.
std::int32_t& GetQuestCounter();
