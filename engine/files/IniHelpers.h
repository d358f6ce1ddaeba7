// Opening an ini file through the file system, and reading a comma-separated
// list of numbers from an ini value.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"

#include <cstdint>

class CHashIni;

// Opens `path` (read, others may read and write) and loads it into a new
// CHashIni with 20 section buckets, 500 key buckets and a pool of its own.
// On failure returns null with the error in `*error`; without `error`, a file
// that does not open is reported as a missing file first.
CHashIni* OpenIniFile(const char* path, TError* error);

// Reads up to `n` comma-separated numbers into `values` (all zeroed first);
// each comma advances the item index. Returns the index of the last item + 1,
// or the index reached when the text ends after a comma; 1 for an empty text.
int ParseIntList(const char* text, std::int32_t* values, int n);

// Writes `value` in decimal into `buffer` (12 characters are always enough)
// and returns the buffer.
char* LongToString(std::int32_t value, char* buffer);
