#include "game/session/CommandLine.h"

#include "gamedata/Versions.h"

#include <cstring>

namespace {

TStartSettings g_start;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// True when `text` begins with `prefix`, compared without regard to case.
bool StartsWith(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (!*text || Lower(*text) != Lower(*prefix))
            return false;
    }
    return true;
}

bool EqualsNoCase(const char* a, const char* b) {
    return StartsWith(a, b) && std::strlen(a) == std::strlen(b);
}

// The extension occurs in the rest of the line with no blank before it.
bool TokenHasExtension(const char* rest, const char* extension) {
    const char* found = std::strstr(rest, extension);
    if (!found)
        return false;
    for (const char* p = rest; p < found; ++p) {
        if (IsBlank(*p))
            return false;
    }
    return true;
}

void CopyBounded(char* target, std::size_t size, const char* text) {
    std::size_t len = text ? strnlen(text, size - 1) : 0;
    if (len)
        std::memcpy(target, text, len);
    target[len] = 0;
}

} // namespace

TStartSettings& GetStartSettings() {
    return g_start;
}

void InitStartSettings() {
    g_start = TStartSettings{};
    SetAlternateNetVersion(false);
}

void SetCommandLine(const char* defaultLine, const char* entryLine) {
    CopyBounded(g_start.commandLine, sizeof g_start.commandLine,
                entryLine && *entryLine ? entryLine : defaultLine);
}

void ReadCommandToken(char* target, std::size_t size, const char** cursor) {
    const char* p = *cursor;
    std::size_t len = 0;
    bool quoted = false;
    for (; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsBlank(*p))
            break;
        if (len + 1 < size)
            target[len++] = *p;
    }
    if (size)
        target[len] = 0;
    *cursor = p;
}

void ParseCommandLine() {
    TStartSettings& s = g_start;
    const char* p = s.commandLine;
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            break;
        if (StartsWith(p, "-map ")) {
            p += 5;
            s.startScreen = START_MAP;
            ReadCommandToken(s.startFile, sizeof s.startFile, &p);
        } else if (StartsWith(p, "-nofog")) {
            p += 6;
            s.fogOfWar = 0;
        } else if (StartsWith(p, "-explore")) {
            p += 8;
            s.exploreMap = 1;
        } else if (StartsWith(p, "-demo ")) {
            p += 6;
            s.startScreen = START_DEMO;
            ReadCommandToken(s.startFile, sizeof s.startFile, &p);
        } else if (StartsWith(p, "-record ")) {
            p += 8;
            s.recordDemo = 1;
            ReadCommandToken(s.demoFile, sizeof s.demoFile, &p);
        } else if (StartsWith(p, "-lockview")) {
            p += 9;
            s.lockView = 1;
        } else if (StartsWith(p, "-dumpvideo")) {
            p += 10;
            s.dumpVideo = 1;
        } else if (StartsWith(p, "-dumpaudio")) {
            p += 10;
            s.dumpAudio = 1;
        } else if (TokenHasExtension(p, ".wdm")) {
            s.startScreen = START_DEMO;
            ReadCommandToken(s.startFile, sizeof s.startFile, &p);
        } else if (TokenHasExtension(p, ".wmp")) {
            s.startScreen = START_MAP;
            ReadCommandToken(s.startFile, sizeof s.startFile, &p);
        } else if (TokenHasExtension(p, ".wsv")) {
            s.startScreen = START_SAVED_GAME;
            ReadCommandToken(s.startFile, sizeof s.startFile, &p);
        } else if (TokenHasExtension(p, ".wcm")) {
            s.startScreen = START_CAMPAIGN;
            ReadCommandToken(s.startFile, sizeof s.startFile, &p);
        } else if (EqualsNoCase(p, "-nonetversioncheck")) {
            s.noNetVersionCheck = 1;
            SetAlternateNetVersion(true);
            break;
        } else if (EqualsNoCase(p, "-multiinst")) {
            s.multiInstance = 1;
            break;
        } else if (EqualsNoCase(p, "-noautosave")) {
            s.autoSave = 0;
            break;
        } else {
            ++p;
            while (*p && *p != '-')
                ++p;
        }
    }
}
