// The game program's process-wide objects (its terminal, main window and
// desktop, the display's pixel format, the processor record) and how it was
// started. The program fills them at start-up; the session and the
// interface read them.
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
    CDesktop* desktop = nullptr; // the program's root window (CGameDesktop)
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
