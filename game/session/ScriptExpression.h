// The expression language of the scenario scripts: statements separated by
// ';', integer operators, decimal numbers, named variables in two tables
// (names beginning with '#' in their own table), the '$' properties of a
// context object and of the local player, the names of the script's events
// and the '@' functions. Values are signed 32-bit integers that wrap around.
//
// Used by the rules and nodes of a map script, by the computer players, by
// the typed "calc" chat command and by conversations. Everything here runs on
// the game thread; results depend only on the game state, so every machine of
// a lock-step game computes the same values.
#pragma once

#include <cstddef>
#include <cstdint>

class CWVisualObject;

// Bytes of an expression text with its terminator; longer texts are cut.
constexpr std::size_t kScriptTextSize = 2048;
// Bytes of a variable name with its terminator: names of 32 characters or
// more are refused (they read as 0 and are never recorded).
constexpr std::size_t kScriptNameSize = 32;
// Records of each variable table.
constexpr std::size_t kScriptVariableCount = 256;
// The most arguments of an '@' function; a call with more is refused.
constexpr std::size_t kScriptMaxArguments = 8;

// One variable: a NUL-terminated name (empty = free record) and its value.
// Stored as the 32 name bytes and the value, little-endian: 36 bytes.
struct TScriptVariable {
    char name[kScriptNameSize];
    std::int32_t value;
};
constexpr std::size_t kScriptVariableSavedSize = 36;
// One table as it is saved: 256 records, 9216 bytes.
constexpr std::size_t kScriptVariableTableSavedSize = kScriptVariableCount * kScriptVariableSavedSize;

// A token of an expression being parsed: its text, its operator code (0 for
// an operand) and its priority. Tokens come from the "rule nodes" pool.
struct TExpressionToken {
    char text[kScriptTextSize];
    std::uint32_t op;
    std::int16_t priority;
};
// The stored block size of the "rule nodes" pool.
constexpr std::size_t kExpressionTokenBlockSize = 2054;

// The messages that the evaluator adds to the game view's message area (in
// colour kScriptMessageColour). An operator or operand character outside the
// language refuses the statement with kScriptUnknownCharacterText.
extern const char kScriptBracketsText[];         // "Expression: Brackets didn't match"
extern const char kScriptUnknownOperatorText[];  // "Expression: Unknown operator"
extern const char kScriptAssignConstText[];      // "Expression: Assigning value to const/function"
extern const char kScriptUnknownCharacterText[]; // "Expression: Unknown character"
constexpr std::uint32_t kScriptMessageColour = 255;

// The value that '@str' yields: it stands for the shared text that it wrote
// (GetScriptText). A fixed value, so that every machine computes the same.
constexpr std::int32_t kScriptTextValue = 0x53545200;

// Evaluates the statements of `text` (at most kScriptTextSize - 1 bytes are
// read) from left to right and returns the value of the last one; 0 for a
// null text or one without statements. `context` is a game object (for the
// '$' properties and the object functions) or null. A statement with
// unbalanced brackets or a character outside the language yields 0 and is
// reported; the statements after it still run.
std::int32_t EvaluateExpression(const char* text, CWVisualObject* context);

// The value of one name: an '@' function call, a '$' property of the context
// object or of the local player's kingdom, an event of the script (its Test),
// or a variable. An unknown variable is created with value 0 while its table
// has room.
std::int32_t GetScriptValue(const char* name, CWVisualObject* context);

// Assigns a '$' property of the context object or of the local player, or a
// variable (created when new; ignored when its table is full or the name is
// too long).
void SetScriptValue(const char* name, std::int32_t value, CWVisualObject* context);

// The text that an expression's value stands for: the shared '@str' text when
// `value` is kScriptTextValue and '@str' has written it, else null (a number
// is never taken for an address).
const char* GetScriptText(std::int32_t value);

// Copies `source` into `dest` (which holds `capacity` bytes, at least 1),
// cutting it to fit, and replaces each CR and LF by a blank (OneLine) or by
// ';' (Statements: each line of an expression parameter becomes a
// statement). A null source copies an empty text.
void CopyTextAsOneLine(char* dest, std::size_t capacity, const char* source);
void CopyTextAsStatements(char* dest, std::size_t capacity, const char* source);

// ---- The variable tables ----

// The global table (names not beginning with '#') and the '#' table, each of
// kScriptVariableCount records; used records are contiguous from the front.
TScriptVariable* GetGlobalVariables();
TScriptVariable* GetHashVariables();
// The index of the variable `name` in its table, taking the first free record
// (value 0) for a new name; -1 when the table is full or the name is empty or
// too long. The variable is found by exact comparison.
std::int16_t FindScriptVariable(const char* name);
// Empties one table / both tables.
void ClearGlobalVariables();
void ClearScriptVariables();
// A table as it is saved (kScriptVariableTableSavedSize bytes) and read back.
// Reading refuses, changing nothing, a record whose name has no terminator.
void StoreVariableTable(const TScriptVariable* table, std::uint8_t* out);
bool LoadVariableTable(TScriptVariable* table, const std::uint8_t* in);
