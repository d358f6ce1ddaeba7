// The names of the program commands and kinds: one table of 300 entries of
// 32 bytes (31 characters and a terminating zero). Entry i (0 to 199) names
// command i, entry 200 + k names kind k; entries without a name hold the empty
// string. The names are program text: the command executor looks order names
// up here, and the interpreter's loop report prints kind names.
#pragma once

#include <cstdint>

constexpr std::uint16_t kProgramNameEntries = 300;
constexpr std::uint16_t kProgramNameSize = 32;
// Entry of kind k: kProgramKindNameBase + k.
constexpr std::uint16_t kProgramKindNameBase = 200;

// Clears every entry and fills in the names. Called once at start-up, before
// any lookup; the lookups fill the table themselves when it was not.
void InitProgramNames();
// The first entry whose name equals `name` (case-insensitive), 0 when none
// does (and for the empty string and null). A name of both a command and a
// kind answers the command id; a kind-only name answers 200 + kind.
std::uint16_t FindProgramName(const char* name);
// The name of a command id; the empty string for an id of 200 or more.
const char* GetProgramCmdName(std::uint16_t id);
// The name of a program kind; the empty string for a kind of 100 or more.
const char* GetProgramKindName(std::uint16_t kind);
// The cursor that the game view shows for a program kind (0 for most).
std::int16_t GetProgramKindCursor(std::uint16_t kind);
