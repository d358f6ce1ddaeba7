/*
 * Formats debug texts, sends them to the debug output and appends them to one log shared by the
 * whole process.
 */
#include "gamedata/defs/DefsDebug.h"

#include "compat/DebugOutput.h"
#include "compat/MessageBox.h"
#include "gamedata/defs/Strings.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr std::size_t kMaxLog = 64 * 1024;

std::string& Log() {
    static std::string log;
    return log;
}

} // namespace

void DefsDebugText(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    OutputDebugString(buffer);
    std::string& log = Log();
    // Tested before appending, so the last text may carry the log up to 1023 characters past the
    // limit.
    if (log.size() < kMaxLog)
        log += buffer;
}

std::string GetDefsDebugLog() {
    return Log();
}

void ClearDefsDebugLog() {
    Log().clear();
}

void ShowDefsMessage(const char* text) {
    ShowLibraryMessage(text, nullptr, MB_OK);
}
