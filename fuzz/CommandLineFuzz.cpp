// The game's command line: the bytes are the words after the program name
// (and, cut at their first zero, the configured default line), read by the
// parser into the start settings, and walked token by token as the parser
// reads file names.
#include "fuzz/FuzzSupport.h"
#include "game/session/CommandLine.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = text.substr(0, text.find('\0'));

    InitStartSettings();
    SetCommandLine(line.c_str(), nullptr);
    SetCommandLine("", line.c_str());
    ParseCommandLine();
    const TStartSettings& s = GetStartSettings();
    if (strnlen(s.commandLine, sizeof s.commandLine) >= sizeof s.commandLine ||
        strnlen(s.startFile, sizeof s.startFile) >= sizeof s.startFile ||
        strnlen(s.demoFile, sizeof s.demoFile) >= sizeof s.demoFile)
        FuzzFail("a start setting lost its end");
    if (s.startScreen != START_MAIN_MENU && s.startScreen != START_CAMPAIGN &&
        s.startScreen != START_SAVED_GAME && s.startScreen != START_MAP && s.startScreen != START_DEMO)
        FuzzFail("the command line chose a screen it cannot name");

    // Tokens into a small target: each call moves on or stops at a blank,
    // which the caller steps over, so the walk ends within the line.
    const char* cursor = line.c_str();
    std::size_t steps = 0;
    while (*cursor) {
        char token[8];
        const char* before = cursor;
        ReadCommandToken(token, sizeof token, &cursor);
        if (strnlen(token, sizeof token) >= sizeof token)
            FuzzFail("a token lost its end");
        if (cursor == before)
            ++cursor;
        if (++steps > line.size())
            FuzzFail("the token walk does not end");
    }
    InitStartSettings();
    return 0;
}
