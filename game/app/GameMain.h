// The game program: its entry, the start-up that brings every service up in a
// fixed order, the outer loop around the frame loop, and the shutdown that
// takes everything down again in the reverse order.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Desktop.h"
#include "game/session/FrameLoop.h"
#include "game/session/ProgramState.h"

#include <string>

class CTerminal;

// The game's root window: draws the software cursor over the painted windows
// and turns the application's deactivation and activation into OnDeactivate
// and OnActivate.
class CGameDesktop : public CDesktop {
public:
    explicit CGameDesktop(COSWindow* terminalWindow) : CDesktop(terminalWindow) {}
    void PaintOver(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
};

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
