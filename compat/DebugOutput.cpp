/*
 * Writes text to standard error if an environment variable, tested on first use and remembered,
 * allows it; null text is ignored.
 */
#include "compat/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool DebugOutputWanted() {
    static const bool wanted = [] {
        const char* value = std::getenv("QUOR_DEBUG_OUTPUT");
        return value != nullptr && *value != 0 && std::strcmp(value, "0") != 0;
    }();
    return wanted;
}

void OutputDebugString(const char* text) {
    if (text != nullptr && DebugOutputWanted())
        std::fputs(text, stderr);
}
