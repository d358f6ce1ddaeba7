// What the game-data additions of the platform layer use of the game session:
// its modal message box and the report that the crash handler and the system
// log build in memory.
//
// The session installs its services when it starts and takes them away when it
// ends; tests install a fake. Without an installed session the message box is
// the platform layer's and there is no report buffer.
#pragma once

#include "compat/WinTypes.h"

// The report being built: the text so far runs from the buffer's start to
// `cursor`, which points at its terminating zero; `end` is one past the last
// byte the buffer holds. A null cursor means there is no report buffer.
struct TReportBuffer {
    char* cursor = nullptr;
    char* end = nullptr;
};

class CGameDataSessionServices {
public:
    CGameDataSessionServices() = default;
    CGameDataSessionServices(const CGameDataSessionServices&) = delete;
    CGameDataSessionServices& operator=(const CGameDataSessionServices&) = delete;
    virtual ~CGameDataSessionServices();

    // The game's modal message box; a null caption takes the default caption.
    // Returns the button pressed.
    virtual int SystemMessageBox(const char* text, const char* caption, UINT flags);
    // The report buffer of the crash handler and the system log.
    virtual TReportBuffer& GetReportBuffer();
};

// The installed services (defaults when none are installed).
CGameDataSessionServices& GetGameDataSessionServices();
// Installs `services` (not owned); null puts the defaults back.
void SetGameDataSessionServices(CGameDataSessionServices* services);
