// The start of an editor program: the window system is set up, the
// application object's InitInstance runs, then its event loop until the main
// window ends; the desktop's end of session asks the main window first.
#pragma once

#include "compat/mfc/AfxTypes.h"

namespace mfc {

// Sent to the main window when the desktop session ends; a zero answer asks
// to keep the session.
constexpr UINT WM_QUERYENDSESSION = 0x0011;

// Runs the application object made by the program (AfxGetApp). Returns the
// program's exit code: 1 when there is no application or InitInstance
// refuses (ExitInstance runs in both ends).
int AfxRunProgram(int argc, char** argv);

// Ends the event loop with `code` once the current event is done.
void AfxPostQuitMessage(int code);

// Handles the window system's pending events (deferred deletions, repaints)
// without waiting for more.
void AfxPumpPendingMessages();

} // namespace mfc
