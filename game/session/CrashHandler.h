// The crash handler and the logs. The game's own errors ("File not found",
// "Bad AI Script", "Error creating game") are shown in a message box and the
// game goes on; every other fault is a crash: the handler saves the screen as
// LOGS\error.bmp, writes LOGS\error.log with the fault, the registers, the
// stack, the loaded modules and the system information, and ends the program
// with exit code -1. The same system information goes to LOGS\Quor.log when
// the game ends normally.
//
// Faults arrive as signals (compat/Exceptions.h), so everything the crash
// path runs — the log buffer and its formatter, the report writers, the
// screenshot — allocates nothing and uses only signal-safe services; the
// paths and texts it needs are prepared when the handler is installed.
#pragma once

#include "compat/Exceptions.h"
#include "compat/WinTypes.h"

#include <cstddef>
#include <cstdint>

class CFatalError;

// The result of CrashFilter for an accepted game error: execution goes on
// behind the point that raised it.
constexpr int kCrashContinue = -1;
// For a game error that was thrown and cannot go on: the guarded frame that
// caught it ends as handled.
constexpr int kCrashHandled = 1;

constexpr std::size_t kCrashLogSize = 64 * 1024;

// The log buffer of the reports: ReportPrintf appends (printf form: flags '-' and '0', a width,
// a precision for texts, the sizes h, l, ll, z and the conversions d i u x X
// c s p %); text past the buffer's end is dropped. Signal-safe, unlike the
// platform layer's LogPrintf, which formats through the C library.
void ReportPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ResetLog();
const char* GetLogText();
std::size_t GetLogLength();
// The buffer as a place to append text formatted elsewhere: the cursor at its
// terminating zero and one past its last byte. Text written there, ended by a
// zero, becomes part of the log.
char* GetLogCursor();
char* GetLogEnd();
// Writes the buffer's text to a host file (created or replaced); false when
// the file cannot be created. Signal-safe.
bool WriteLogFile(const char* path);

// Decides about an exception. A game error (exactly one of the three game
// codes) is shown in a message box captioned "QUOR Error" with OK and
// Cancel: OK gives kCrashContinue when the error is continuable and
// kCrashHandled when it was thrown. Anything else, or Cancel, is a crash:
// the screenshot, the display let go of (outside a signal), error.log, and
// the end of the program with exit code -1 — the call then does not return.
int CrashFilter(TExceptionPointers* pointers, const char* contextName);
// The exception's name; "Unknown exception" for codes the table lacks.
const char* GetExceptionName(const TExceptionRecord& record);
// The remark line of an exception into the log buffer.
void WriteExceptionRemarks(const TExceptionRecord& record);
// The system information and the section "-- Exception Information".
void WriteExceptionInfo(TExceptionPointers* pointers, const char* contextName);
// The section "-- System Information"; `full` adds the processor's speed.
void WriteSystemInfo(int full);
// The "Modules:" list of the exception report.
void DumpModules();
// Saves the display's current frame as error.bmp; false when there is no
// frame or the file cannot be written.
bool SaveErrorScreenshot();
// After the main loop: the system information into LOGS\Quor.log.
void WriteSystemLog();

// A game error that may go on (the missing-file handler raises "File not
// found" this way): returns when the player chose OK; Cancel ends the program
// with the crash report. `detail` is the file name or the script's message.
void RaiseGameError(DWORD code, const char* detail);
// A game error that was thrown and caught by a guarded frame: kCrashHandled
// after OK; Cancel, or an error that is no game error, ends the program.
int HandleThrownGameError(const CFatalError& error, const char* contextName);

// The processor, from the start-up's processor record.
const char* GetCpuVendorName();
// The model's name by vendor, family and model; "unknown family and model".
const char* GetCpuDescription();
// The processor's clock in MHz, 0 when unknown.
int MeasureCpuSpeed();
// Total physical memory in MB, rounded up.
int GetPhysicalMemoryMB();

// What the report shows of the display: its current frame, read in place.
struct TCrashFrame {
    const void* bits = nullptr;
    int width = 0, height = 0, stride = 0; // stride in bytes, top row first
    int bitsPerPixel = 0;                  // 16, 24 or 32
    bool is565 = true;                     // for 16 bits: 5-6-5, else 5-5-5
};
// Fills the frame without allocating; false when there is none.
using TCrashFrameSource = bool (*)(TCrashFrame& frame);
void SetCrashFrameSource(TCrashFrameSource source);
// Restores the desktop's video mode and lets go of the display after a game
// error's Cancel (a signal leaves that to the system, which releases both
// with the process).
void SetCrashDisplayShutdown(void (*shutdown)());
using TCrashDisplayShutdown = void (*)();
// The installed functions; null while none is.
TCrashFrameSource GetCrashFrameSource();
TCrashDisplayShutdown GetCrashDisplayShutdown();

// Values of the system information that the subsystems above keep current.
struct TSystemInfoValues {
    const char* audio = nullptr; // null: "off"; else the output's name
    const char* audioDevice = "";
    int inGame = 0;
};
TSystemInfoValues& GetSystemInfoValues();

// The context name of the guarded region that runs now ("QuorMain",
// "Initializing Quor", "Main process"); a fault names it in its report.
void SetCrashContext(const char* contextName);
const char* GetCrashContext();

// The number that names the log subfolder with DIFLOGFOLDER ("%X"); the run's
// start time at first, raised by the session flow.
DWORD GetLogFolderNumber();
void SetLogFolderNumber(DWORD number);
// The host paths of the log files as the settings make them.
const char* GetErrorLogPath();
const char* GetErrorBitmapPath();
const char* GetSystemLogPath();
// The host paths of the LOGS folder and of the run's log folder (LOGS/%X/
// with DIFLOGFOLDER, else LOGS/), each ending in a separator.
const char* GetLogsFolderPath();
const char* GetRunLogFolderPath();
// True when DIFLOGFOLDER puts the run's logs into a folder of their own.
bool HasSeparateLogFolder();

// Prepares the log paths and texts from the settings (logs folder,
// DIFLOGFOLDER, the folder number); again after the settings change.
void UpdateCrashSettings();
// UpdateCrashSettings, then catches the faults and the missing-file errors.
void InitCrashHandler();
// Lets go of both handlers; the state is back to its start.
void DoneCrashHandler();
