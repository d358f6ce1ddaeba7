#include "game/app/GameMain.h"

#include "compat/Display.h"
#include "compat/DisplayInput.h"
#include "compat/FileSystem.h"
#include "compat/DataPath.h"
#include "compat/MessageBox.h"
#include "compat/Process.h"
#include "compat/Timer.h"
#include "compat/WindowSystem.h"
#include "engine/core/ByteOrder.h"
#include "engine/core/FatalError.h"
#include "engine/core/Pools.h"
#include "engine/files/Vfs.h"
#include "engine/files/WholeFileWrite.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/GraphicsTables.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/PixelTables.h"
#include "game/platform/display/ProgramIcon.h"
#include "game/platform/display/SDLTerminal.h"
#include "game/platform/gamedata/CdPacks.h"
#include "game/session/CommandLine.h"
#include "game/session/CrashHandler.h"
#include "game/session/GameConfig.h"
#include "game/session/GameSession.h"
#include "game/session/Demo.h"
#include "game/session/InputScript.h"
#include "game/app/ProgramSeams.h"
#include "game/session/ProgramServices.h"
#include "game/session/ScenarioLoader.h"
#include "game/session/SyncCheck.h"
#include "game/session/ShellIntegration.h"
#include "game/session/StartScreens.h"
#include "game/ui/frontend/FrontEnd.h"
#include "game/ui/frontend/MoviePlayer.h"
#include "game/ui/ingame/InGameInterface.h"
#include "gamedata/Versions.h"
#include "gamedata/defs/Strings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The program's process-wide objects (ProgramState.h).
TProgramState& g_program = GetProgramState();

constexpr DWORD kRootTableCapacity = 128;

// Message boxes of the start-up and shutdown: the platform's own, with the
// text of the string tables when they are loaded.
int ShowMessage(const char* section, const char* key, UINT style, const char* argument = nullptr,
                int number1 = 0, int number2 = 0) {
    const char* text = g_program.stringsLoaded ? GetString(section, key, 0) : "";
    char formatted[1024];
    if (!text || !*text) {
        std::snprintf(formatted, sizeof formatted, "%s", key);
    } else if (argument) {
        std::snprintf(formatted, sizeof formatted, "%s %s", text, argument);
    } else if (std::strstr(text, "%d")) {
        // The text names the numbers itself ("%d x %d").
        std::string safe;
        int numbers = 0;
        for (const char* p = text; *p; ++p) {
            if (*p == '%' && p[1] == 'd' && numbers < 2) {
                safe += std::to_string(numbers++ == 0 ? number1 : number2);
                ++p;
            } else {
                safe += *p;
            }
        }
        std::snprintf(formatted, sizeof formatted, "%s", safe.c_str());
    } else {
        std::snprintf(formatted, sizeof formatted, "%s", text);
    }
    return MessageBox(nullptr, formatted, "Quor", style);
}

// The crash report's picture of the screen: the main window's back buffer,
// read in place without locking or allocating.
bool ReadMainFrame(TCrashFrame& frame) {
    COSWindow* window = g_program.window;
    CBitmap* bitmap = window ? window->GetBackBitmap() : nullptr;
    THandleEntry* entry = bitmap ? GetHandleEntry(bitmap->GetBitsHandle()) : nullptr;
    if (!entry)
        return false;
    frame.bits = entry->lockCount ? entry->address : GetHandlePool().Find(entry->block);
    frame.width = bitmap->GetWidth();
    frame.height = bitmap->GetHeight();
    frame.stride = bitmap->GetStride();
    frame.bitsPerPixel = bitmap->GetBitsPerPixel();
    frame.is565 = g_program.uses565 != 0;
    return frame.bits != nullptr;
}

// After a game error's Cancel: the desktop's display mode back and the
// display let go of, before the report is written.
void ShutDownDisplayForCrash() {
    TProgramState& p = g_program;
    if (!p.terminal)
        return;
    if (!p.deviceTerminal && p.savedDisplayMode)
        p.terminal->SetMode(p.savedDisplayMode);
    if (p.window)
        p.terminal->RemoveWindow(p.window);
    p.window = nullptr;
    delete p.terminal;
    p.terminal = nullptr;
}

// The display's terminal: the full-screen one when chosen and possible, else
// the windowed one, else (no display, or asked for) the memory terminal.
bool CreateTerminal() {
    TProgramState& p = g_program;
    TGameConfig& config = GetGameConfig();
    p.displayLoaded = !p.entry.headless && LoadDirectDraw() == 0;
    if (p.displayLoaded && UseDeviceTerminal()) {
        // A display number that this machine does not have is no display to
        // fill: the game says so and runs in a window, as it does when the
        // display refuses its mode.
        const int displays = EnumerateDisplayDevices();
        if (config.directXDevice < displays)
            p.terminal = CreateDXTerminal(p.queue, config.directXDevice);
        if (p.terminal) {
            p.deviceTerminal = true;
            p.terminal->SetOption(TOPT_VIDEOMEMORY, config.bufferInVideoMemory);
            p.terminal->SetOption(TOPT_FLIP, 0);
        }
        if (!p.terminal || !SetVideoMode(p.terminal, config.screenWidth)) {
            ShowMessage("err", "dxfailed", MB_OK | MB_ICONERROR);
            config.directXDevice = -1;
            delete p.terminal;
            p.terminal = nullptr;
            p.deviceTerminal = false;
        }
    }
    if (!p.terminal && p.displayLoaded)
        p.terminal = CreateOSTerminal(p.queue);
    if (!p.terminal) {
        p.terminal = new CMemoryTerminal(p.queue, p.entry.headlessDesktopWidth, p.entry.headlessDesktopHeight,
                                         PIXEL_KIND_565);
        p.memoryTerminal = true;
    }
    // A window stands on the desktop it starts on: one smaller than the
    // chosen screen gets the 800 x 600 layout, so that the whole game stays
    // in reach.
    if (!p.deviceTerminal) {
        int width = 0, height = 0, format = 0;
        if (p.terminal->GetModeInfo(p.terminal->GetCurrentMode(), &width, &height, &format)) {
            p.desktopWidth = width;
            p.desktopHeight = height;
            FitLayoutToDesktop(width, height);
        }
    }
    if (!p.deviceTerminal && !SetVideoMode(p.terminal, config.screenWidth)) {
        ShowMessage("err", "vmode", MB_OK | MB_ICONERROR, nullptr, config.screenWidth, config.screenHeight);
        delete p.terminal;
        p.terminal = nullptr;
        return false;
    }
    return true;
}

// The main window and its drawing surfaces; with the full-screen terminal a
// failure is tried once more with the back buffer in the other memory.
bool CreateMainWindow() {
    TProgramState& p = g_program;
    TGameConfig& config = GetGameConfig();
    p.window = p.terminal->CreateWindow();
    if (!p.window)
        return false;
    const TRect rect = {0, 0, std::int16_t(config.screenWidth - 1), std::int16_t(config.screenHeight - 1)};
    p.window->SetRect(&rect, 1);
    if (p.window->SetBackBuffer(p.pixelFormat) == nullptr)
        return true;
    if (!p.deviceTerminal)
        return false;
    config.bufferInVideoMemory = !config.bufferInVideoMemory;
    p.terminal->SetOption(TOPT_VIDEOMEMORY, config.bufferInVideoMemory);
    return SetVideoMode(p.terminal, config.screenWidth) && p.window->SetBackBuffer(p.pixelFormat) == nullptr;
}

int RunGameMain();

void Shutdown() {
    TProgramState& p = g_program;
    CProgramServices& services = GetProgramServices();
    p.useNativeMessageBox = 1;
    if (!p.deviceTerminal && p.savedDisplayMode && p.terminal)
        p.terminal->SetMode(p.savedDisplayMode);
    if (p.cursorsLoaded) {
        services.FreeCursors();
        p.cursorsLoaded = false;
    }
    delete p.desktop;
    p.desktop = nullptr;
    if (p.terminal) {
        if (p.window)
            p.terminal->RemoveWindow(p.window);
        p.window = nullptr;
        delete p.terminal;
        p.terminal = nullptr;
    }
    // No frame to read and no display to let go of once the terminal is gone.
    SetCrashFrameSource(nullptr);
    SetCrashDisplayShutdown(nullptr);
    SetQuitRequestHandler(nullptr);
    delete p.queue;
    p.queue = nullptr;
    if (p.displayLoaded) {
        UnloadDirectDraw();
        p.displayLoaded = false;
    }
    if (p.gameUiStarted) {
        services.DoneGameUi();
        p.gameUiStarted = false;
    }
    if (p.modulesStarted) {
        services.DoneGameModules();
        DoneGraphics();
        p.modulesStarted = false;
    }
    if (p.stringsLoaded) {
        QuorFreeStrings();
        p.stringsLoaded = false;
    }
    FreeInputScript();
    CloseSyncValueLog();
    ClearCdPacksPath();
    if (GetGameConfig().runSetupOnExit)
        services.RunSetupProgram();
    UnmountPackFile(0);
    DoneBuiltinRoots();
    DoneDiskService();
    DoneRootTable();
}

} // namespace

void CGameDesktop::PaintOver(CDC* dc, const TRect* clip) {
    CDesktop::PaintOver(dc, clip);
    GetProgramServices().DrawSoftwareCursor(dc);
}

LRESULT CGameDesktop::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage == TEV_DEACTIVATED) {
        OnDeactivate();
        return 0;
    }
    if (msg->dwMessage == TEV_ACTIVATED) {
        OnActivate();
        return 0;
    }
    return CDesktop::OnMessage(msg);
}

void RemoveWriteLeftovers() {
    VfsRemoveWriteLeftovers("SAVE\\");
    const char* program = GetProgramDirectory();
    if (!program || !*program)
        return;
    std::string folder = program;
    if (!IsPathSeparator(folder.back()))
        folder += '\\';
    // The folders below it are named with the separator the program's
    // folder ends in, which the host's file service takes.
    const char separator = folder.back();
    VfsRemoveWriteLeftovers(folder.c_str());
    VfsRemoveWriteLeftovers((folder + "Demos" + separator).c_str());
    // The screenshots and the captured frames are written whole too.
    VfsRemoveWriteLeftovers((folder + "ScrnShots" + separator).c_str());
    VfsRemoveWriteLeftovers((folder + "Shots" + separator).c_str());
    if (const char* logs = GetLogsFolderPath(); logs && *logs)
        VfsRemoveWriteLeftovers(logs);
}

std::string InstanceLockName(const std::string& programFolder) {
    return FolderLockName(kInstanceLockName, programFolder);
}

bool CheckSingleInstance() {
    bool held = false;
    g_program.instanceLock = CreateNamedLock(InstanceLockName(GetProgramDirectory()).c_str(), &held);
    if (!g_program.instanceLock && held) {
        MessageBox(nullptr, "You are already running Quor: Dovrane!", "Quor", MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void IdentifyCpu(TCpuInfo& record) {
    record = TCpuInfo{};
    const TCpuRegisters r = ReadCpuRegisters();
    if (!r.available)
        return;
    record.maxFunction = r.maxFunction;
    for (int i = 0; i < 3; ++i)
        StoreLE32(record.vendor + i * 4, r.vendor[i]);
    record.signature = r.signature;
    record.features = r.features;
    if (r.maxFunction >= 2) {
        for (int i = 0; i < 4; ++i)
            record.cache[i] = r.cache[i];
    }
}

void ReadBuildStamp() {
    if (DWORD stamp = GetProgramFileTime()) {
        g_program.buildStamp = stamp;
        SetExeTimeDateStamp(stamp);
    }
}

DWORD GetBuildStamp() {
    return g_program.buildStamp;
}

int SetVideoMode(CTerminal* terminal, int width) {
    const int height = width == 1024 ? 768 : 600;
    const WORD current = terminal->GetCurrentMode();
    g_program.savedDisplayMode = current;
    int w = 0, h = 0, format = 0;
    terminal->GetModeInfo(current, &w, &h, &format);
    if (g_program.deviceTerminal || w != width || h != height ||
        (format != PIXEL_KIND_555 && format != PIXEL_KIND_565)) {
        format = PIXEL_KIND_565;
        WORD mode = FindMode(terminal, width, height, PIXEL_KIND_565);
        if (mode == NO_DISPLAY_MODE) {
            format = PIXEL_KIND_555;
            mode = FindMode(terminal, width, height, PIXEL_KIND_555);
        }
        if (mode == NO_DISPLAY_MODE || !terminal->SetMode(mode))
            return 0;
    }
    if (GetGameConfig().force16)
        format = PIXEL_KIND_565;
    g_program.pixelFormat = format;
    g_program.uses565 = format == PIXEL_KIND_565;
    return 1;
}

int OnCloseRequest(tagWndMsg* msg, LRESULT* result) {
    if (!msg || msg->dwMessage != TEV_CLOSE)
        return 1;
    CProgramServices& services = GetProgramServices();
    if (!services.HasSession()) {
        QuitTerminal();
        GetFrameLoopState().restart = 0;
    } else {
        // The game's own yes/no box: during a game it is drawn in the game.
        services.ResumeSessionIfPaused();
        const std::string question = g_program.stringsLoaded ? GetString("q", "quit", 0) : "quit";
        const std::string caption = g_program.stringsLoaded ? GetString("q", "quit_title", 0) : "Quor";
        if (SystemMessageBox(question.c_str(), caption.c_str(), MB_YESNO) == 1)
            services.IssueQuitGame();
    }
    if (result)
        *result = 1;
    return 0;
}

void OnDeactivate() {
    TFrameLoopState& loop = GetFrameLoopState();
    if (!g_program.window || loop.appDeactivated)
        return;
    // Only a pause that the deactivation itself sets is undone by the
    // activation; a game the player had paused stays paused.
    const TGameSessionState& game = GetGameSessionState();
    loop.pausedByDeactivation = game.gameExists && !game.gameOver && game.pauseReasons == 0 ? 1 : 0;
    if (!IsNetworkGame())
        PauseGame(kPauseDeactivated, 0);
    CloseMovieOnDeactivate();
    GetProgramServices().OnDeactivate();
    loop.appDeactivated = 1;
}

void OnActivate() {
    TFrameLoopState& loop = GetFrameLoopState();
    if (!g_program.window || !loop.appDeactivated)
        return;
    if (loop.pausedByDeactivation && !IsNetworkGame())
        ResumeGame();
    loop.pausedByDeactivation = 0;
    GetProgramServices().OnActivate();
    if (g_program.desktop) {
        TRect rect{};
        g_program.window->GetRect(&rect, 1);
        g_program.desktop->InvalidateRect(&rect, nullptr, 0);
    }
    loop.appDeactivated = 0;
}

void RunFrameLoop() {
    TProgramState& p = g_program;
    TFrameLoopState& loop = GetFrameLoopState();
    loop.running = 1;
    if (WantsNetTestStart(p.entry.netStart) && !p.netStartTried) {
        // The command line's network game in place of the first start
        // screen; the program ends when it cannot be had.
        p.netStartTried = true;
        if (!RunNetTestStart(p.entry.netStart)) {
            p.netStartFailed = true;
            loop.running = 0;
            return;
        }
    } else {
        OpenStartScreen(p.desktop);
    }
    DWORD last = GetTickCount();
    // The loop is a guarded region of its own: a game error thrown inside it
    // ends the program once it has been shown.
    SetCrashContext("Main process");
    try {
        RunFramePasses(last);
    } catch (const CFatalError& error) {
        HandleThrownGameError(error, "Main process");
        std::exit(kExitFailed);
    }
    SetCrashContext("QuorMain");
}

int GameMain() {
    // The production side of every seam the program stands on, where no test
    // has put its own; taken out again however the run ends.
    struct TSeams {
        TSeams() {
            InstallFrontEnd();
            InstallProgramSeams();
            InstallInGameInterface();
        }
        ~TSeams() {
            RemoveScenarioLoader();
            RemoveInGameInterface();
            RemoveProgramSeams();
            RemoveFrontEnd();
        }
    } seams;
    return RunGameMain();
}

namespace {

int RunGameMain() {
    TProgramState& p = g_program;
    CProgramServices& services = GetProgramServices();
    TGameConfig& config = GetGameConfig();

    // The file system's root table and disk service, then the standard roots.
    if (InitRootTable(kRootTableCapacity) != 0 || InitDiskService() != nullptr)
        return kExitFailed;
    if (InitBuiltinRoots() != nullptr)
        return kExitFailed;

    // Every step that fails leaves the start-up with kExitFailed (after its
    // message); only the end of the outer loop is a normal end.
    int result = kExitFailed;
    try {
        do {
            if (FindCdPacksPath() != 0)
                break;
            const int loaded = LoadConfig();
            if (loaded != 0 && loaded != kConfigFirstRun)
                break;
            // The logs now go where the settings say.
            UpdateCrashSettings();
            p.stringsLoaded = QuorLoadStrings() == 0;
            if (loaded == kConfigFirstRun) {
                ShowMessage("err", "first", MB_OK | MB_ICONINFORMATION);
                break;
            }
            if (!p.stringsLoaded)
                break;

            GetStartSettings().startScreen = config.startScreen;
            SetCommandLine(config.commandLine, p.entry.commandLine.c_str());
            ParseCommandLine();
            if (!GetStartSettings().multiInstance && !CheckSingleInstance()) {
                result = kExitAlreadyRunning;
                break;
            }
            // The only game of this folder clears what writes cut short by
            // a kill or a crash left (another game could be writing them).
            if (p.instanceLock)
                RemoveWriteLeftovers();
            IdentifyCpu(p.cpu);
            ReadBuildStamp();

            p.queue = new CWndMsgQueue(100, 10);
            p.queue->AddHook(OnCloseRequest, 0);
            if (!CreateTerminal())
                break;
            SetQuitRequestHandler(QuitTerminal);
            if (!CreateMainWindow()) {
                ShowMessage("err", "offscreen", MB_OK | MB_ICONERROR);
                break;
            }
            SetCrashFrameSource(ReadMainFrame);
            SetCrashDisplayShutdown(ShutDownDisplayForCrash);
            p.window->Open();
            p.window->SetTitle("Quor");
            p.terminal->SetOption(TOPT_NOSCREENSAVER, 1);
            p.window->SetOption(WOPT_ICON, PROGRAM_ICON_ID);
            // After the window system's start-up, whose own handlers the
            // flag's replace.
            InstallTerminationFlag();

            SetScreenKind(p.pixelFormat);
            if (InitGameGraphics(true) != nullptr)
                break;
            p.modulesStarted = true;
            if (!services.InitGameModules())
                break;
            p.desktop = new CGameDesktop(p.window);
            p.useNativeMessageBox = 0;
            services.ShowLoadingScreen("game_init");
            if (!services.CheckHardwareConfig()) {
                config.runSetupOnExit = 1;
                ShowMessage("err", "invalidcfg", MB_OK | MB_ICONERROR);
                break;
            }
            // The in-game start-up chain runs in a guarded region of its
            // own: a game error thrown there ends the program.
            SetCrashContext("Initializing Quor");
            try {
                InstallScenarioLoader();
                services.InitGameUi();
            } catch (const CFatalError& error) {
                HandleThrownGameError(error, "Initializing Quor");
                std::exit(kExitFailed);
            }
            SetCrashContext("QuorMain");
            p.gameUiStarted = true;
            services.LoadCursors(config.hardwareCursor);
            p.cursorsLoaded = true;
            services.HideLoadingScreen();
            services.CreateGameScreen(p.desktop);
            if (!p.entry.inputScript.empty() && !LoadInputScript(p.entry.inputScript))
                break;
            if (!p.entry.syncLog.empty() && !OpenSyncValueLog(p.entry.syncLog.c_str())) {
                std::fprintf(stderr, "quor: the synchronisation log %s cannot be written\n",
                             p.entry.syncLog.c_str());
                break;
            }

            do {
                GetFrameLoopState().restart = 0;
                RunFrameLoop();
                services.DestroyGame();
                services.FreeSessionData();
            } while (GetFrameLoopState().restart);
            services.WriteSystemLog();
            result = p.netStartFailed || HasInputScriptFailed() || HasDemoWriteFailed() ? kExitFailed
                                                                                        : kExitNormal;
        } while (false);
    } catch (...) {
        // The crash handler reports it; what exists is still let go of.
        Shutdown();
        throw;
    }

    Shutdown();
    return result;
}

} // namespace

namespace {

// The game's switches (CommandLine.cpp reads them); those of kFileSwitches
// take the next word as their file.
const char* const kGameSwitches[] = {"-nofog",     "-explore",           "-lockview",  "-dumpvideo",
                                     "-dumpaudio", "-nonetversioncheck", "-multiinst", "-noautosave"};
const char* const kFileSwitches[] = {"-map", "-demo", "-record"};
// The program's test options that take the next word.
const char* const kTestValueSwitches[] = {kInputScriptSwitch,  kSyncLogSwitch, kNetHostSwitch,
                                          kNetComputersSwitch, kNetJoinSwitch, kNetMapSwitch};

bool SameNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

template <std::size_t N> bool OneOf(const char* word, const char* const (&list)[N]) {
    for (const char* known : list)
        if (SameNoCase(word, known))
            return true;
    return false;
}

} // namespace

std::string GetUsageText() {
    return "Usage: quor [switches] [FILE]\n"
           "Starts the game. A saved game (.wsv), demo (.wdm), campaign (.wcm) or map (.wmp)\n"
           "named as FILE is started at once; otherwise the start screen of quor.ini opens.\n"
           "\n"
           "Game switches (the same as COMMANDLINE in quor.ini):\n"
           "  -map FILE           open the map FILE in the custom-map setup\n"
           "  -demo FILE          play the demo FILE\n"
           "  -record FILE        record the games of this run into the demo FILE\n"
           "  -nofog              play without fog of war\n"
           "  -explore            start with the whole map explored\n"
           "  -lockview           let a demo being played lead the view\n"
           "  -dumpvideo          save the main view's frames\n"
           "  -dumpaudio          save the game's sound\n"
           "  -nonetversioncheck  list network games of every version (as the last word)\n"
           "  -multiinst          let another instance run beside this one (as the last word)\n"
           "  -noautosave         never save the game by itself (as the last word)\n"
           "\n"
           "Program options:\n"
           "  --help              print this text\n"
           "  --version           print the version\n"
           "  --install-desktop   show the game in the desktop's menu and open its files with it\n"
           "  --uninstall-desktop remove what --install-desktop wrote\n"
           "  --input-script FILE play the input events of FILE (for tests and screenshots)\n"
           "  --sync-log FILE     write every tick's synchronisation value to FILE (for tests)\n"
           "  --net-host N        host a network game of N people on TCP/IP, and start it when\n"
           "                      they have joined (for tests; with --net-map)\n"
           "  --net-computers N   the hosted game's computer kingdoms\n"
           "  --net-join HOST     join the network game hosted at HOST (for tests; with --net-map)\n"
           "  --net-map FILE      the map of the network game\n"
           "\n"
           "Without a display (no DISPLAY or WAYLAND_DISPLAY), or with QUOR_HEADLESS=1, the game\n"
           "runs headless: no window, messages on standard error, SIGINT or SIGTERM to end it.\n";
}

static const char* const kProgramOptions[] = {kHelpSwitch, "-h", kVersionSwitch, kInstallDesktopSwitch,
                                              kUninstallDesktopSwitch};

// The program's own option of the command line (the first one given), or
// null; the file of a file switch is no option, whatever it is called.
static const char* FindProgramOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!word || word[0] != '-')
            continue;
        if (OneOf(word, kFileSwitches) || OneOf(word, kTestValueSwitches)) {
            ++i;
            continue;
        }
        for (const char* option : kProgramOptions)
            if (std::strcmp(word, option) == 0)
                return option;
    }
    return nullptr;
}

std::string FindUnknownOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!word || word[0] != '-')
            continue;
        if (OneOf(word, kFileSwitches) || OneOf(word, kTestValueSwitches)) {
            ++i; // its file, whatever it is called
            continue;
        }
        bool known = OneOf(word, kGameSwitches);
        for (const char* option : kProgramOptions)
            known = known || std::strcmp(word, option) == 0;
        if (!known)
            return word;
    }
    return {};
}

namespace {

// A count of the network options: a whole number from 0 to 8.
bool ReadCount(const char* text, int* count) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 8)
        return false;
    *count = static_cast<int>(value);
    return true;
}

// Stores the value of a test option; false when a count is not one.
bool TakeTestOption(TProgramEntry& entry, const char* option, const char* value) {
    if (SameNoCase(option, kInputScriptSwitch))
        entry.inputScript = value;
    else if (SameNoCase(option, kSyncLogSwitch))
        entry.syncLog = value;
    else if (SameNoCase(option, kNetHostSwitch))
        return ReadCount(value, &entry.netStart.people);
    else if (SameNoCase(option, kNetComputersSwitch))
        return ReadCount(value, &entry.netStart.computers);
    else if (SameNoCase(option, kNetJoinSwitch))
        entry.netStart.join = value;
    else if (SameNoCase(option, kNetMapSwitch))
        entry.netStart.map = value;
    return true;
}

} // namespace

bool ChooseHeadless() {
    const std::string headless = GetEnvironmentText("QUOR_HEADLESS");
    if (!headless.empty())
        return headless != "0";
    return !IsDisplayNamed();
}

int QuorMain(int argc, char** argv) {
    // An option the program does not know is reported before anything runs;
    // the program's own options are answered, and no game starts.
    const std::string unknown = FindUnknownOption(argc, argv);
    if (!unknown.empty()) {
        std::fprintf(stderr, "quor: unknown option '%s'\nTry 'quor --help' for the options it knows.\n",
                     unknown.c_str());
        return kExitUsage;
    }
    if (const char* option = FindProgramOption(argc, argv)) {
        if (std::strcmp(option, kVersionSwitch) == 0) {
            std::printf("quor %s\n", GetQuorVersionStr());
            return kExitNormal;
        }
        if (std::strcmp(option, kInstallDesktopSwitch) == 0)
            return InstallDesktopIntegration(FsGetProgramDirectory());
        if (std::strcmp(option, kUninstallDesktopSwitch) == 0)
            return UninstallDesktopIntegration(FsGetProgramDirectory());
        std::fputs(GetUsageText().c_str(), stdout);
        return kExitNormal;
    }
    TProgramEntry entry;
    for (int i = 1; i < argc; ++i) {
        if (OneOf(argv[i], kTestValueSwitches)) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quor: %s needs a value\n", argv[i]);
                return kExitUsage;
            }
            if (!TakeTestOption(entry, argv[i], argv[i + 1])) {
                std::fprintf(stderr, "quor: %s %s: not a number from 0 to 8\n", argv[i], argv[i + 1]);
                return kExitUsage;
            }
            ++i;
            continue;
        }
        if (!entry.commandLine.empty())
            entry.commandLine += ' ';
        const bool blanks = std::strchr(argv[i], ' ') != nullptr;
        if (blanks)
            entry.commandLine += '"';
        entry.commandLine += argv[i];
        if (blanks)
            entry.commandLine += '"';
    }
    if (WantsNetTestStart(entry.netStart)) {
        const std::string wrong = CheckNetTestStart(entry.netStart);
        if (!wrong.empty()) {
            std::fprintf(stderr, "quor: %s\n", wrong.c_str());
            return kExitUsage;
        }
    }
    entry.headless = ChooseHeadless();
    g_program.entry = entry;
    // A person at a window sees the messages in boxes of the window system;
    // headless they go to standard error.
    if (!entry.headless)
        UseWindowMessageBoxes();

    // The whole main routine is the guarded region "QuorMain": faults go to
    // the crash handler, a game error thrown out of it ends the routine.
    InitCrashHandler();
    SetCrashContext("QuorMain");
    int result;
    try {
        result = GameMain();
    } catch (const CFatalError& error) {
        HandleThrownGameError(error, "QuorMain");
        result = kExitFailed;
    }
    SetCrashFrameSource(nullptr);
    SetCrashDisplayShutdown(nullptr);
    DoneCrashHandler();
    if (g_program.instanceLock) {
        ReleaseNamedLock(g_program.instanceLock);
        g_program.instanceLock = nullptr;
    }
    SetMessageBoxBackend(nullptr);
    return result;
}
