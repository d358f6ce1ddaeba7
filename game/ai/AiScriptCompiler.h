// The compiler of AI scripts (.ais): turns one script and the scripts that it
// includes into an AiRuleSet. A script error is fatal: the report (file, message,
// the source line and a caret under the fault) is written to the debug log and
// the fatal error 0x666002 "Bad AI Script" is thrown with it; a script file that
// cannot be opened raises the missing-file error 0x666001 with its path.
#pragma once

#include "engine/core/Errors.h"

class AiRuleSet;

// With `topLevel` set the rule set is emptied first, a name without `\` or `/`
// is looked for under "data\ai\", and after parsing the forward references are
// linked and the watch lists built. With it clear (an INCLUDE) the name is used
// as given and the statements are added to the rule set as it stands.
// Returns null on success, ALLOCFAIL when the text buffer cannot be had, or the
// error of the file read (FILE_FILENOTFOUND when a missing-file handler takes
// the missing file); script errors throw CFatalError.
TError ParseScriptFile(AiRuleSet* ruleSet, const char* name, bool topLevel);

// The class id of an object class name as scripts write it (any case; a final
// S is dropped when the name itself is unknown). -1 when unknown; class 0 is
// "none".
int FindAiClassName(const char* name, unsigned length);
