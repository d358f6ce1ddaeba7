// What the object core uses of the network session. The session installs its
// services while it exists; tests install a fake. Without a session, delays
// stay as they are.
#pragma once

#include <cstdint>

class CNetServices {
public:
    CNetServices() = default;
    CNetServices(const CNetServices&) = delete;
    CNetServices& operator=(const CNetServices&) = delete;
    virtual ~CNetServices();

    // Scales a duration by the session's game speed s: ms x s / 10 when
    // s >= 10, else (s + 10) x ms / 20. Delays that depend on the game speed
    // go through it.
    virtual std::uint32_t ScaleBySpeed(std::uint32_t ms);
};

// The installed services (defaults when none are installed).
CNetServices& GetNetServices();
// Installs `services` (not owned); null puts the defaults back.
void SetNetServices(CNetServices* services);

// Shorthand for the installed session's ScaleBySpeed.
std::uint32_t ScaleBySpeed(std::uint32_t ms);
