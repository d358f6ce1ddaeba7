// The game program's settings, read once at start from quor.ini in the program
// folder and the changeable ones written back once at the end of the run.
#pragma once

#include "compat/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CHashIni;

constexpr std::size_t kLayoutNameSize = 21;   // 20 characters
constexpr std::size_t kCommandLineSize = 201; // 200 characters
constexpr std::size_t kUserNameSize = 65;     // 64 characters
constexpr std::size_t kLogsDirSize = 66;      // 64 characters and the appended backslash
constexpr std::size_t kBetaIpSize = 33;       // 32 characters

// Result of LoadConfig on the first run (the setup has not been done).
constexpr int kConfigFirstRun = 666;
// Results of LoadConfig that end the program: no listed root could be
// registered, or quor.ini could not be read.
constexpr int kConfigNoRoots = 1;
constexpr int kConfigNotFound = 2;

// Bounds of the numbers that would otherwise break the game: a water rate of 0
// divides by zero, a tick of 0 never advances the game.
constexpr std::int32_t kWaterFpsMin = 1;
constexpr std::int32_t kWaterFpsMax = 1000;
constexpr std::int32_t kGameTickMin = 10;
constexpr std::int32_t kGameTickMax = 2000;
constexpr std::int32_t kScrollSpeedMax = 1000;

struct TGameConfig {
    std::int32_t doneSetup = 0;
    int runSetupOnExit = 0; // set on the first run and by a failed configuration check
    char layout[kLayoutNameSize] = "LAYOUT800L";
    int layoutId = 1; // 1 H, 2 L, 3 R
    int screenWidth = 800;
    int screenHeight = 600;
    // The screen width the player chose (the layout name's): the one written
    // back, though a desktop too small for it gave this run the 800 layout.
    int chosenWidth = 800;
    // Set once the settings were read from quor.ini: only then is the file
    // written back while the program runs.
    bool readFromFile = false;
    int hardwareCursor = 0;
    std::int32_t startScreen = 0; // SCREENCHOICE
    DWORD waterFrameTime = 1000 / 7;
    int rleFirst = 1;
    std::int32_t spGameTick = 50;
    std::int32_t mpGameTick = 200;
    char commandLine[kCommandLineSize] = "";
    int weather = 0;   // the setting
    int weatherOn = 0; // its current state
    char userName[kUserNameSize] = "Player";
    int dayNight = 1;
    std::int32_t scrollSpeed = 2;
    int separateLogFolder = 1;
    std::int64_t runStartTime = 0; // seconds since 1970, taken when the settings are read
    char logsDir[kLogsDirSize] = "";
    std::int16_t directXDevice = -1;
    int bufferInVideoMemory = 1;
    std::int32_t directDrawDevices = -1; // DIRECTDRAW_DEVICESNUMBER less one
    int force16 = 0;
    char betaIp[kBetaIpSize] = "127.0.0.1";
    std::uint16_t betaPort = 45002;
    std::uint16_t port1 = 40444;
    std::uint16_t port2 = 40445;
    std::uint16_t port3 = 4446;
};

TGameConfig& GetGameConfig();
// The program's quor.ini: the program folder with a backslash added when it
// has none, then the file name.
std::string GetConfigFilePath();
// Every setting back to its default.
void InitGameConfig();

// The scroll step in pixels: speed × 8 + 16.
int GetScrollStep();
// True when the display device is chosen (DIRECTXDEVICE not negative).
bool UseDeviceTerminal();

// Takes the 800 x 600 layout of the same style when the desktop the program
// starts on is smaller than the chosen screen; true when it did. A size of 0
// (not known) changes nothing.
bool FitLayoutToDesktop(int desktopWidth, int desktopHeight);

// Reads the configuration file and mounts the file system from it. 0 when the
// settings were read; kConfigFirstRun when the setup has not been done (the
// program then runs the setup at its end); a non-zero error otherwise (missing
// file, no listed root could be registered), after a message box.
int LoadConfig();
// Writes the changeable settings back to quor.ini, then unmounts every pack
// archive and memory file.
void SaveConfig();
// Writes the changeable settings into quor.ini at once, the whole file put in
// place of the old one (as the options' OK does); false when the file cannot
// be read, or, after a message box that names the reason, written.
bool WriteConfigFile();

// The key table on an open ini object, in the order the game reads it (the
// file-system and sound sections aside). Missing keys keep their values.
void ReadConfigKeys(CHashIni& ini);
// Sets the changeable keys of DEFAULTS (cursor, name, scroll speed, water
// rate, weather, day and night, layout) in an open ini object.
void WriteConfigKeys(CHashIni& ini);
