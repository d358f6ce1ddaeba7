// The string tables: LOCAL\strings.ini and LOCAL\strings2.ini merged into one
// ini object. A text is found by section and key, optionally with a small
// index; a value of several pieces separated by '|' is stored as K, K1, K2 ...
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"

class CHashIni;

constexpr int kStringBufferSize = 4096;
constexpr int kStringKeySize = 200;
constexpr int kStringValueLimit = 1024;

// 0 on success, 1 on failure (after a message box).
QUOR_API int QuorLoadStrings();
QUOR_API void QuorFreeStrings();
// The text of (section, key) or, for index n > 0, of (section, key + n). Always
// a text: empty when the table or the entry is missing. One static buffer that
// the next call overwrites.
QUOR_API const char* QuorGetString(const char* section, const char* key, WORD index);
const char* GetString(const char* section, const char* key, WORD index);

// Merges one ini file into the table. 0, or 1 when the file does not open; with
// a null `error` a missing file is first reported as a missing data file.
int LoadStringFile(const char* name, TError* error);
// A message box of the library; a null caption becomes "QUOR".
int ShowLibraryMessage(const char* text, const char* caption, UINT flags);

// The table itself (null before loading).
CHashIni* GetStringTable();
