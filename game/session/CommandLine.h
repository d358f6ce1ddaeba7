// The start settings of the game program and the reader of its command line.
#pragma once

#include "game/session/GameConfig.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t kStartFileSize = 260;

// Which screen the frame loop opens first.
enum EStartScreen : std::int32_t {
    START_MAIN_MENU = 0,
    START_SINGLE_PLAYER = 1,
    START_NET_BROWSE = 2,
    START_INTRO = 3,
    START_TITLE_MENU_FIRST = 4, // 4 to 10: the main menu with the title picture on top
    START_TITLE_MENU_LAST = 10,
    START_NOTHING = 11,
    START_MAP_LIST = 12,
    START_CAMPAIGN = 13,
    START_SAVED_GAME = 14,
    START_TITLE = 15,
    START_MAP = 16,
    START_DEMO = 17, // above 17: nothing is opened
};

struct TStartSettings {
    std::int32_t startScreen = START_MAIN_MENU;
    char startFile[kStartFileSize] = "";
    char commandLine[kCommandLineSize] = "";
    char demoFile[kStartFileSize] = "demos\\quor.wdm";
    int recordDemo = 0;
    int fogOfWar = 1;
    int exploreMap = 0;
    int lockView = 0;
    int dumpVideo = 0;
    int dumpAudio = 0;
    int noNetVersionCheck = 0;
    int multiInstance = 0;
    int autoSave = 1;
};

TStartSettings& GetStartSettings();
// Every start setting back to its default (the network version number too).
void InitStartSettings();

// Takes the configured default command line, replaced by `entryLine` when that
// is present and not empty. Either is cut to 200 characters.
void SetCommandLine(const char* defaultLine, const char* entryLine);

// Copies one token from `*cursor` into `target` (at most size - 1 characters,
// always terminated) and moves the cursor past the whole token. A double quote
// toggles the quoted state and is not copied; a blank outside quotes ends the
// token and stays under the cursor.
void ReadCommandToken(char* target, std::size_t size, const char** cursor);

// Reads the command line into the start settings. Switches are compared
// without regard to case; -nonetversioncheck, -multiinst and -noautosave work
// only as the last word of the line; -nonetversioncheck makes the game's
// network version number 666 in place of 33.
void ParseCommandLine();
