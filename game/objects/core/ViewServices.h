// What the object core uses of the in-game interface: the main game screen
// and the main view. The interface installs its services when the game
// screen is built; tests install a fake. Without an installed interface every
// service does nothing.
#pragma once

#include <cstdint>

class CViewServices {
public:
    CViewServices() = default;
    CViewServices(const CViewServices&) = delete;
    CViewServices& operator=(const CViewServices&) = delete;
    virtual ~CViewServices();

    // The main game screen's clock display shows the minute of the day
    // (0-1439); nothing when there is no game screen.
    virtual void SetGameScreenClock(std::uint32_t minuteOfDay);
    // Asks the main view to redraw everything (after a change of light).
    virtual void RedrawMainView();
};

// The installed services (do-nothing defaults when none are installed).
CViewServices& GetViewServices();
// Installs `services` (not owned); null puts the defaults back.
void SetViewServices(CViewServices* services);
