/*
 * Holds the program's settings in one shared object, fills it from quor.ini at the start and
 * writes the changeable ones back. InitGameConfig restores the defaults, and LoadConfig relies on
 * them: each read offers the value already in the object, which stays when the key is missing.
 * LoadConfig opens the file, mounts the virtual file system and then reads the keys, handing
 * network and graphics values on to settings objects of their own. WriteConfigFile saves during a
 * run and SaveConfig at its end; both open the file afresh and set their keys in it.
 */
#include "game/session/GameConfig.h"

#include "compat/MessageBox.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "engine/files/WholeFileWrite.h"
#include "engine/graphics/GraphicsSettings.h"
#include "game/net/NetSettings.h"
#include "game/session/InterfaceServices.h"
#include "gamedata/Startup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

TGameConfig g_config;

constexpr char kCaption[] = "Quor";

void ShowConfigError(const char* text) {
    MessageBox(nullptr, text, kCaption, MB_OK | MB_TASKMODAL);
}

std::string ConfigPath() {
    return GetConfigFilePath();
}

// The value changes only if Get does not report ERR_NOTFOUND, so a missing key leaves the caller's
// default standing.
void ReadInto(CHashIni& ini, const char* section, const char* key, std::int32_t& value) {
    std::int32_t v = value;
    if (ini.Get(section, key, v) != ERR_NOTFOUND)
        value = v;
}

std::int32_t ReadInt(CHashIni& ini, const char* section, const char* key, std::int32_t value) {
    ReadInto(ini, section, key, value);
    return value;
}

// The result of Get is not looked at, so callers put the default into the buffer before the call.
void ReadText(CHashIni& ini, const char* section, const char* key, char* buffer, std::size_t size) {
    ini.Get(section, key, buffer, DWORD(size));
}

std::int32_t Clamp(std::int32_t v, std::int32_t low, std::int32_t high) {
    return std::min(std::max(v, low), high);
}

// The layout id from the last letter of the layout name, so that writing the
// file back keeps the player's layout; names of other forms leave it alone.
void TakeLayout(TGameConfig& c) {
    // Any name containing "1024" means 1024x768; every other name, an empty one too, means
    // 800x600.
    const bool wide = std::strstr(c.layout, "1024") != nullptr;
    c.screenWidth = wide ? 1024 : 800;
    c.screenHeight = wide ? 768 : 600;
    // Keeps the width the file asked for. FitLayoutToDesktop lowers screenWidth but not this, so
    // WriteConfigKeys still writes the player's own choice.
    c.chosenWidth = c.screenWidth;
    std::size_t len = std::strlen(c.layout);
    if (len == 0)
        return;
    switch (c.layout[len - 1]) {
    case 'H':
    case 'h':
        c.layoutId = 1;
        break;
    case 'L':
    case 'l':
        c.layoutId = 2;
        break;
    case 'R':
    case 'r':
        c.layoutId = 3;
        break;
    default:
        break;
    }
}

} // namespace

std::string GetConfigFilePath() {
    std::string dir = GetProgramDirectory();
    if (dir.empty() || (dir.back() != '\\' && dir.back() != '/'))
        dir += '\\';
    return dir + "quor.ini";
}

TGameConfig& GetGameConfig() {
    return g_config;
}

void InitGameConfig() {
    g_config = TGameConfig{};
    ResetNetSettings();
}

// Speed 0 still scrolls by 16 and each further step adds 8, so speed 3 gives 40.
int GetScrollStep() {
    return g_config.scrollSpeed * 8 + 16;
}

// Returns true only when it has switched the layout. A desktop size of zero or less changes
// nothing, and being short in one direction is enough: 1280x720 is too low for 768 lines, so a
// 1024 layout with id 3 becomes LAYOUT800R.
bool FitLayoutToDesktop(int desktopWidth, int desktopHeight) {
    TGameConfig& c = g_config;
    if (desktopWidth <= 0 || desktopHeight <= 0 || c.screenWidth != 1024 ||
        (desktopWidth >= 1024 && desktopHeight >= 768))
        return false;
    static const char kLetters[] = "HLR";
    // The letters stand in the order of TakeLayout's ids 1 to 3; an id outside that range falls
    // back to 2, the letter L.
    const int style = c.layoutId >= 1 && c.layoutId <= 3 ? c.layoutId : 2;
    std::snprintf(c.layout, sizeof c.layout, "LAYOUT800%c", kLetters[style - 1]);
    c.layoutId = style;
    c.screenWidth = 800;
    c.screenHeight = 600;
    return true;
}

bool UseDeviceTerminal() {
    return g_config.directXDevice >= 0;
}

// The network layer's settings from section NET (NetSettings.h): the ports and
// the lobby address, and the settings for several programs on one machine.
void ReadNetSettings(CHashIni& ini, const TGameConfig& c) {
    // The ports and the beta address come from c, so ReadConfigKeys must have read them before it
    // calls this.
    tagNetSettings& net = GetNetSettings();
    net.wPort1 = c.port1;
    net.wPort2 = c.port2;
    net.wPort3 = c.port3;
    net.wBetaPort = c.betaPort;
    SetBetaIP(c.betaIp);
    char text[64] = "";
    ReadText(ini, "NET", "BINDADDR", text, sizeof text);
    if (!SetBindAddressText(text))
        std::fprintf(stderr, "quor.ini: [NET] BINDADDR=%s is not an address such as 127.0.0.3; not used\n",
                     text);
    // Clears the bind address out of the shared buffer, so that it cannot be taken for a range
    // when BROADCASTRANGE is missing.
    text[0] = 0;
    ReadText(ini, "NET", "BROADCASTRANGE", text, sizeof text);
    if (text[0] && !SetBroadcastRangeText(text))
        std::fprintf(stderr, "quor.ini: [NET] BROADCASTRANGE=%s is not a range such as 1-16; not used\n",
                     text);
    SetDatagramFaults(ReadInt(ini, "NET", "DROPPERCENT", net.wDropPercent),
                      ReadInt(ini, "NET", "DUPPERCENT", net.wDupPercent),
                      ReadInt(ini, "NET", "DELAYMS", std::int32_t(net.dwDelayMs)),
                      ReadInt(ini, "NET", "JITTERMS", std::int32_t(net.dwJitterMs)),
                      DWORD(ReadInt(ini, "NET", "FAULTSEED", std::int32_t(net.dwFaultSeed))));
}

void ReadConfigKeys(CHashIni& ini) {
    TGameConfig& c = g_config;
    ReadInto(ini, "SETUP", "DONESETUP", c.doneSetup);
    ReadText(ini, "DEFAULTS", "LAYOUT", c.layout, sizeof c.layout);
    TakeLayout(c);
    c.hardwareCursor = ReadInt(ini, "DEFAULTS", "HWCURSOR", std::int32_t(c.hardwareCursor)) != 0;
    ReadInto(ini, "DEFAULTS", "SCREENCHOICE", c.startScreen);
    // The file holds frames per second, the program milliseconds per frame: 15 becomes 66 ms, and
    // 66 ms is written back as 15. The lower bound of 1 on the frame time prevents a division by
    // zero, and kWaterFpsMin must stay above zero for the division below.
    const std::int32_t waterFps =
        Clamp(ReadInt(ini, "DEFAULTS", "WATERFPS", std::int32_t(1000 / std::max<DWORD>(c.waterFrameTime, 1))),
              kWaterFpsMin, kWaterFpsMax);
    c.waterFrameTime = DWORD(1000 / waterFps);
    c.rleFirst = ReadInt(ini, "DEFAULTS", "RLEFIRST", std::int32_t(c.rleFirst)) != 0;
    GetGraphicsSettings().preferRle = c.rleFirst != 0;
    c.spGameTick = Clamp(ReadInt(ini, "DEFAULTS", "SPGAMETICK", c.spGameTick), kGameTickMin, kGameTickMax);
    c.mpGameTick = Clamp(ReadInt(ini, "DEFAULTS", "MPGAMETICK", c.mpGameTick), kGameTickMin, kGameTickMax);
    ReadText(ini, "DEFAULTS", "COMMANDLINE", c.commandLine, sizeof c.commandLine);
    // Only a nonzero value sets the two flags; zero leaves both as they were.
    if (ReadInt(ini, "DEFAULTS", "WEATHER", std::int32_t(c.weather)) != 0) {
        c.weather = 1;
        c.weatherOn = 1;
    }
    ReadText(ini, "DEFAULTS", "USERNAME", c.userName, sizeof c.userName);
    c.dayNight = ReadInt(ini, "DEFAULTS", "DAYNIGHT", std::int32_t(c.dayNight)) != 0;
    c.scrollSpeed = Clamp(ReadInt(ini, "DEFAULTS", "SCROLLSPEED", c.scrollSpeed), 0, kScrollSpeedMax);
    c.separateLogFolder = ReadInt(ini, "DEFAULTS", "DIFLOGFOLDER", std::int32_t(c.separateLogFolder)) != 0;
    c.runStartTime = std::int64_t(std::time(nullptr));
    {
        std::string dir = GetProgramDirectory();
        // One byte shorter than kLogsDirSize, to leave room for the separator that may be added.
        // The longest text has kLogsDirSize - 2 characters; the separator then overwrites its
        // terminator, which is why the copy below goes by length and adds a new zero.
        char logs[kLogsDirSize - 1] = {};
        std::snprintf(logs, sizeof logs, "%s", dir.c_str());
        ReadText(ini, "DEFAULTS", "LOGSDIR", logs, sizeof logs);
        std::size_t len = std::strlen(logs);
        if (len > 0 && logs[len - 1] != '\\' && logs[len - 1] != '/')
            logs[len++] = '\\';
        std::memcpy(c.logsDir, logs, len);
        c.logsDir[len] = 0;
    }
    c.directXDevice = std::int16_t(ReadInt(ini, "VIDEO", "DIRECTXDEVICE", c.directXDevice));
    c.bufferInVideoMemory =
        ReadInt(ini, "VIDEO", "BUFFER_IN_VIDEO_MEMORY", std::int32_t(c.bufferInVideoMemory)) != 0;
    // The file's number is one higher than the one kept: 3 is stored as 2, and a kept 2 is offered
    // as the default 3. The unsigned arithmetic lets extreme values wrap without signed overflow.
    c.directDrawDevices =
        std::int32_t(std::uint32_t(ReadInt(ini, "VIDEO", "DIRECTDRAW_DEVICESNUMBER",
                                           std::int32_t(std::uint32_t(c.directDrawDevices) + 1))) -
                     1);
    c.force16 = ReadInt(ini, "VIDEO", "FORCE16", std::int32_t(c.force16)) != 0;
    ReadText(ini, "NET", "BETAIP", c.betaIp, sizeof c.betaIp);
    c.betaPort = std::uint16_t(ReadInt(ini, "NET", "BETAPORT", c.betaPort));
    c.port1 = std::uint16_t(ReadInt(ini, "NET", "PORT1", c.port1));
    c.port2 = std::uint16_t(ReadInt(ini, "NET", "PORT2", c.port2));
    c.port3 = std::uint16_t(ReadInt(ini, "NET", "PORT3", c.port3));
    ReadNetSettings(ini, c);
}

void WriteConfigKeys(CHashIni& ini) {
    const TGameConfig& c = g_config;
    ini.Set("DEFAULTS", "HWCURSOR", std::int32_t(c.hardwareCursor));
    ini.Set("DEFAULTS", "USERNAME", c.userName);
    ini.Set("DEFAULTS", "SCROLLSPEED", c.scrollSpeed);
    ini.Set("DEFAULTS", "WATERFPS", std::int32_t(1000 / std::max<DWORD>(c.waterFrameTime, 1)));
    ini.Set("DEFAULTS", "WEATHER", std::int32_t(c.weather && c.weatherOn ? 1 : 0));
    ini.Set("DEFAULTS", "DAYNIGHT", std::int32_t(c.dayNight ? 1 : 0));
    static const char kLetters[] = "HLR";
    // With any other id the LAYOUT key is not set, so a layout name of another form is not
    // replaced here.
    if (c.layoutId >= 1 && c.layoutId <= 3) {
        char name[kLayoutNameSize];
        std::snprintf(name, sizeof name, "LAYOUT%d%c", c.chosenWidth == 800 ? 800 : 1024,
                      kLetters[c.layoutId - 1]);
        ini.Set("DEFAULTS", "LAYOUT", name);
    }
}

// Returns 0 when the settings were read, otherwise the code of the step that stopped it.
int LoadConfig() {
    const std::string path = ConfigPath();
    TError err = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile(path.c_str(), &err));
    if (!ini) {
        // What is wrong, and where a good file comes from.
        const std::string text =
            "Error loading config file: quor.ini\n" + path +
            " is missing or cannot be read. The content tool (./run.sh runs it) writes a "
            "good one beside the game.";
        ShowConfigError(text.c_str());
        return kConfigNotFound;
    }
    // The roots and packs mount exactly as the library's own start-up does.
    if (InitVirtualFileSystem() != nullptr)
        return kConfigNoRoots;
    // A missing DONESETUP counts as 0, a first run: no other key is read and setup is requested
    // for the exit.
    std::int32_t doneSetup = 0;
    ReadInto(*ini, "SETUP", "DONESETUP", doneSetup);
    if (doneSetup == 0) {
        g_config.runSetupOnExit = 1;
        return kConfigFirstRun;
    }
    ReadConfigKeys(*ini);
    GetInterfaceServices().LoadSoundOptions(*ini);
    // Set only after everything was read; until then WriteConfigFile refuses, so bare defaults
    // never go into the file through it.
    g_config.readFromFile = true;
    return 0;
}

namespace {

// The changeable settings into quor.ini, written beside it and put in its
// place at once: a program that reads it meanwhile, or a write that fails,
// never finds it half written. A failure names the system's reason.
bool WriteSettings(CHashIni* ini, const std::string& path, bool atEnd) {
    WriteConfigKeys(*ini);
    if (atEnd)
        GetInterfaceServices().SaveSoundOptions(ini);
    else
        GetInterfaceServices().WriteSoundOptions(*ini);
    std::string reason;
    // A null result means success. The lambda saves the whole ini, with settings and sound options
    // already set in it, in one write.
    if (VfsWriteReplacing(
            path.c_str(), [ini](CFile* file) { return ini->Save(file); }, &reason) == nullptr)
        return true;
    std::string text = "Error saving config file: quor.ini";
    if (!reason.empty())
        text += " (" + reason + ")";
    ShowConfigError(text.c_str());
    return false;
}

} // namespace

// Returns false without a message when the settings were never read or the file cannot be opened;
// only a failed write shows the error box.
bool WriteConfigFile() {
    if (!g_config.readFromFile)
        return false;
    const std::string path = ConfigPath();
    TError err = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile(path.c_str(), &err));
    // As at the end of the run: a program folder without the file (it
    // cannot have started from it) gets none.
    if (!ini)
        return false;
    return WriteSettings(ini.get(), path, false);
}

void SaveConfig() {
    const std::string path = ConfigPath();
    TError err = nullptr;
    std::unique_ptr<CHashIni> ini(OpenIniFile(path.c_str(), &err));
    if (!ini) {
        // Without a file the sound side still gets its end-of-run call, with null in place of the
        // ini.
        GetInterfaceServices().SaveSoundOptions(nullptr);
        return;
    }
    WriteSettings(ini.get(), path, true);
    // Releases the ini before the pack is unmounted, not at the end of the function.
    ini.reset();
    UnmountPackFile(0);
}
