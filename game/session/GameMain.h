// The game program: its entry, the start-up that brings every service up in a
// fixed order, the outer loop around the frame loop, and the shutdown that
// takes everything down again in the reverse order.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Desktop.h"
#include "game/session/NetTestStart.h"

#include <cstdint>
#include <functional>
#include <string>

class CTerminal;
class COSWindow;

// The processor record printed by the crash report and the system log.
struct TCpuInfo {
    std::uint32_t maxFunction = 0;
    char vendor[13] = {}; // EBX, EDX, ECX of function 0, then a zero byte
    std::uint32_t signature = 0;
    std::uint32_t features = 0;
    std::uint32_t cache[4] = {}; // zero when the maximum function is below 2
};

// The game's root window: draws the software cursor over the painted windows
// and turns the application's deactivation and activation into OnDeactivate
// and OnActivate.
class CGameDesktop : public CDesktop {
public:
    explicit CGameDesktop(COSWindow* terminalWindow) : CDesktop(terminalWindow) {}
    void PaintOver(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
};

// How the program was started.
struct TProgramEntry {
    std::string commandLine; // the words after the program name
    bool headless = false;   // run on the memory terminal
    // The size of the desktop the memory terminal starts in (its first mode).
    int headlessDesktopWidth = 1024;
    int headlessDesktopHeight = 768;
    // Tests only: a script of input events played into the terminal
    // (InputScript.h), from the option --input-script FILE.
    std::string inputScript;
    // Tests only: the log of the per-tick synchronisation values
    // (SyncCheck.h), from the option --sync-log FILE.
    std::string syncLog;
    // Tests only: a network game hosted or joined from the command line
    // (NetTestStart.h), from the options --net-host, --net-computers,
    // --net-join and --net-map, in place of the start screen.
    TNetTestStart netStart;
    // Tests only: called after every pass of the frame loop, so that a test
    // that runs the program in its own process can watch it and end it.
    std::function<void()> afterFramePass;
};

// The process-wide objects of the program.
struct TProgramState {
    TProgramEntry entry;
    void* instanceLock = nullptr;
    CWndMsgQueue* queue = nullptr;
    CTerminal* terminal = nullptr;
    COSWindow* window = nullptr;
    CGameDesktop* desktop = nullptr;
    bool displayLoaded = false;
    bool deviceTerminal = false; // the full-screen terminal is in use
    bool memoryTerminal = false;
    // The size of the desktop the window stands on, as the terminal gave it
    // at the start; 0 when not known (and with the full-screen terminal).
    int desktopWidth = 0;
    int desktopHeight = 0;
    WORD savedDisplayMode = 0;
    int pixelFormat = 0; // chosen by SetVideoMode
    int uses565 = 0;
    int useNativeMessageBox = 1;
    bool netStartTried = false;  // the command line's network game was tried
    bool netStartFailed = false; // and could not be had: the program ends with kExitFailed
    DWORD buildStamp = 0;
    TCpuInfo cpu;
    bool stringsLoaded = false;
    bool modulesStarted = false;
    bool gameUiStarted = false;
    bool cursorsLoaded = false;
};

TProgramState& GetProgramState();
// Every program value back to its start (the objects must have been shut down).
void InitProgramState();

// The program's own options, which are answered instead of starting the game.
constexpr char kInstallDesktopSwitch[] = "--install-desktop";
constexpr char kUninstallDesktopSwitch[] = "--uninstall-desktop";
constexpr char kHelpSwitch[] = "--help";
constexpr char kVersionSwitch[] = "--version";
// Tests only: the next word names an input script (InputScript.h).
constexpr char kInputScriptSwitch[] = "--input-script";
// Tests only: the next word names the synchronisation value log.
constexpr char kSyncLogSwitch[] = "--sync-log";
// Tests only: a network game from the command line (NetTestStart.h); each
// takes the next word.
constexpr char kNetHostSwitch[] = "--net-host";
constexpr char kNetComputersSwitch[] = "--net-computers";
constexpr char kNetJoinSwitch[] = "--net-join";
constexpr char kNetMapSwitch[] = "--net-map";

// Exit statuses of the program: 0 only for a normal end.
constexpr int kExitNormal = 0;
// The start-up failed, or a game error ended the program; a message said why.
constexpr int kExitFailed = 1;
// The command line holds an option the program does not know.
constexpr int kExitUsage = 2;
// Another instance runs (255 as the system reports it).
constexpr int kExitAlreadyRunning = -1;

// The text that --help prints.
std::string GetUsageText();

// The option of the command line that the program does not know, or an
// empty string: every word that begins with '-' must be one of the game's
// switches (compared without regard to case; -map, -demo and -record take
// the next word as their file) or one of the program's own options.
std::string FindUnknownOption(int argc, char** argv);

// True when the program runs on the memory terminal: QUOR_HEADLESS asks for
// it (non-empty and not "0"), or the environment names no display at all.
bool ChooseHeadless();

// The process entry. --help and --version print their answer, the desktop
// options install or remove the desktop integration, an unknown option is
// reported with kExitUsage; nothing else is done for them. Otherwise builds
// the command line from the arguments, chooses between a window and the
// headless mode (ChooseHeadless), runs the guarded main routine and releases
// the single-instance lock. The result of GameMain.
int QuorMain(int argc, char** argv);
// The start-up, the outer loop and the shutdown: kExitNormal after a normal
// shutdown; kExitFailed when the start-up failed (its message was shown);
// kExitAlreadyRunning when another instance holds the lock.
int GameMain();

// The single-instance rule: false, after a message, when another instance
// holds the lock.
bool CheckSingleInstance();
void IdentifyCpu(TCpuInfo& record);
void ReadBuildStamp();
DWORD GetBuildStamp();

// Sets the display mode for the screen width (1024 × 768, otherwise width ×
// 600), remembering the mode that was current: 1 on success, 0 without a
// suitable mode. The chosen pixel format goes to the program state.
int SetVideoMode(CTerminal* terminal, int width);

// The frame loop: opens the start screen, then repeats view frame, pump,
// sound, network and simulation until RequestExit or the quit message.
void RunFrameLoop();
// The passes of the frame loop until it ends; `last` is the clock of the
// start (for the memory terminal's clock).
void RunFramePasses(DWORD last);
// One pass of the frame loop while a modal window stands over the game: the
// view's repaint, the input, the sound and the network's events and the
// program's queue, but no step of the session, which waits for the window.
// False, without a pass, once the program is ending or has no terminal.
// `last` is the clock of the previous pass (for the memory terminal's clock).
bool RunModalFramePass(DWORD& last);
// How long the frame loop rests after a pass that began at `passStart`, at
// `now`: until the next frame of the display (`framePeriod` after the pass's
// start) or the first due message of the program's queue (`nextDue`, when
// `hasDue`), whichever comes first; 0 when either is already due.
DWORD GetFrameRest(DWORD passStart, DWORD now, DWORD framePeriod, bool hasDue, DWORD nextDue);

// The queue's hook for close requests (0x600).
int OnCloseRequest(tagWndMsg* msg, LRESULT* result);
void OnDeactivate();
void OnActivate();

// The name of the single-instance lock; the lock a program takes is this
// name keyed by its program folder (InstanceLockName), so that only a second
// start from the same folder counts as the same game.
constexpr char kInstanceLockName[] = "Quor_Dovrane_Ver_01";
std::string InstanceLockName(const std::string& programFolder);
// Removes the temporary files of whole-file writes that were cut short from
// the program folder and its Save, Demos, Logs, ScrnShots (screenshots) and
// Shots (captured frames) folders.
void RemoveWriteLeftovers();
