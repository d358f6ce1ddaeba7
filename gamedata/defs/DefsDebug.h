// Debug texts of the definition loaders and the random map generator: handed
// to the debug output channel (standard error only when QUOR_DEBUG_OUTPUT asks
// for it) and kept in a bounded log that tests can read.
#pragma once

#include <string>

void DefsDebugText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string GetDefsDebugLog();
void ClearDefsDebugLog();

// Shows a library message box with the caption "QUOR".
void ShowDefsMessage(const char* text);
