// What the game-data additions of the platform layer use of the game session:
// its modal message box and the report that the crash handler and the system
// log build in memory. The session defines these; tests link small fakes.
#pragma once

#include "compat/WinTypes.h"

// The game's modal message box; a null caption takes the default caption of
// the string table. Returns the button pressed.
int SystemMessageBox(const char* text, const char* caption, UINT flags);

// The report being built: the text so far runs from the buffer's start to
// `cursor`, which points at its terminating zero; `end` is one past the last
// byte the buffer holds. A null cursor means there is no report buffer.
struct TReportBuffer {
    char* cursor;
    char* end;
};
TReportBuffer& GetReportBuffer();
