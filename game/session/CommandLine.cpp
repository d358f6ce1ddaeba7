#include "game/session/CommandLine.h"

#include "compat/FileSystem.h"
#include "engine/files/Vfs.h"
#include "gamedata/Versions.h"

#include <cstring>
#include <string>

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

// The end of the token at `rest`: the first blank outside double quotes.
const char* TokenEnd(const char* rest) {
    bool quoted = false;
    const char* p = rest;
    for (; *p; ++p) {
        if (*p == '"')
            quoted = !quoted;
        else if (!quoted && IsBlank(*p))
            break;
    }
    return p;
}

// The extension occurs in the token at `rest`, blanks inside double quotes
// being part of it (the shell and the desktop quote a name with blanks).
bool TokenHasExtension(const char* rest, const char* extension) {
    const char* found = std::strstr(rest, extension);
    return found && found < TokenEnd(rest);
}

// A file name with blanks that came without quotes (the shell split it into
// words, which the program joined again with one blank each): the extension
// ends a word of the rest of the line, and neither a quote nor a switch (a
// word that begins with '-') comes before it. The length of the name, up to
// the end of the word that holds the extension; 0 when there is none.
std::size_t UnquotedNameLength(const char* rest, const char* extension) {
    const char* found = std::strstr(rest, extension);
    if (!found)
        return 0;
    for (const char* p = rest; p < found; ++p) {
        if (*p == '"' || (IsBlank(*p) && p[1] == '-'))
            return 0;
    }
    const char* end = found + std::strlen(extension);
    while (*end && !IsBlank(*end))
        ++end;
    return static_cast<std::size_t>(end - rest);
}

void CopyBounded(char* target, std::size_t size, const char* text) {
    std::size_t len = text ? strnlen(text, size - 1) : 0;
    if (len)
        std::memcpy(target, text, len);
    target[len] = 0;
}

// The file kinds that the command line starts, by extension.
struct TFileKind {
    const char* extension;
    std::int32_t startScreen;
};
constexpr TFileKind kFileKinds[] = {
    {".wdm", START_DEMO},
    {".wmp", START_MAP},
    {".wsv", START_SAVED_GAME},
    {".wcm", START_CAMPAIGN},
};

// Whether a file of that name is there, as a path of the machine or of the
// game's folders.
bool NamedFileExists(const std::string& name) {
    const std::string host = FsResolvePath(name.c_str());
    return (!host.empty() && FsFileExists(host.c_str())) || VfsExists(name.c_str()) != 0;
}

// A name with blanks that came without quotes and names a file that is there,
// read into the start file (the kind whose extension ends the shortest such
// name), the cursor moved past it. False when the rest of the line holds none.
bool ReadUnquotedName(const char** cursor) {
    std::size_t best = 0;
    std::int32_t screen = START_MAIN_MENU;
    for (const TFileKind& kind : kFileKinds) {
        const std::size_t length = UnquotedNameLength(*cursor, kind.extension);
        if (length != 0 && (best == 0 || length < best) && NamedFileExists(std::string(*cursor, length))) {
            best = length;
            screen = kind.startScreen;
        }
    }
    if (best == 0)
        return false;
    TStartSettings& s = GetStartSettings();
    const std::size_t kept = best < sizeof s.startFile - 1 ? best : sizeof s.startFile - 1;
    std::memcpy(s.startFile, *cursor, kept);
    s.startFile[kept] = 0;
    s.startScreen = screen;
    *cursor += best;
    return true;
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
        } else if (ReadUnquotedName(&p)) {
            // The name and its kind are taken.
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
