// The clipboard, for plain text. While the SDL video subsystem runs (the game
// has a window) text goes to and comes from the desktop's clipboard; without a
// window a clipboard of this process stands in, so tests and headless runs
// behave the same way.
#pragma once

#include "compat/GlobalMemory.h"
#include "compat/WinTypes.h"

#include <string>

constexpr UINT CF_TEXT = 1;

// Opens the clipboard for this caller; FALSE while it is open already.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Drops the clipboard's contents; the clipboard must be open.
BOOL EmptyClipboard();
// Hands a global block of zero-terminated text (CF_TEXT) to the clipboard,
// which owns it from then on; returns the block, or null on failure (the
// caller then still owns it). The clipboard must be open.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard's text as a global block that the clipboard owns, or null when
// it holds none. The clipboard must be open.
HANDLE GetClipboardData(UINT format);

// The desktop's own clipboard, which the functions above use while the window
// system runs: FALSE when it is not running or holds no text.
BOOL GetDesktopClipboardText(std::string* text);
BOOL SetDesktopClipboardText(const char* text);
