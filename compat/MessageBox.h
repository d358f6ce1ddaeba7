// The one message box of the platform layer. In a window it is shown by the
// window system's backend; in headless runs and tests it is answered
// automatically and written to a log that tests can read.
#pragma once

#include "compat/WinTypes.h"

#include <string>

// Flags and answers, with the values the callers use.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_ICONERROR = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONWARNING = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_TYPEMASK = 0x000F;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A backend shows the box and returns the button pressed.
using MessageBoxBackend = int (*)(HWND owner, const char* text, const char* caption, UINT type);

// Shows a message box through the current backend.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// Installs a backend; null restores the headless one.
void SetMessageBoxBackend(MessageBoxBackend backend);
// True while the headless backend answers the boxes.
bool IsHeadlessMessageBox();
// Installs the window system's own message box, for a program that shows a
// window: a box the person at the screen sees and answers. Where the window
// system cannot show one, the box is answered as headless (and written to
// standard error).
void UseWindowMessageBoxes();

// Headless backend: the answer it gives is the first button of the box
// (OK, Abort, Yes, Retry) unless a test sets another with SetHeadlessMessageBoxAnswer.
void SetHeadlessMessageBoxAnswer(int answer); // 0 = the first button again
// Every box shown headless, one line "caption: text" each.
std::string GetHeadlessMessageBoxLog();
void ClearHeadlessMessageBoxLog();
