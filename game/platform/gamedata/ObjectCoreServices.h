// What the game-data additions of the platform layer use of the object core:
// the side of the game map. The object core installs its services when a map
// is loaded; tests install a fake. Without them there is no map (side 0).
#pragma once

#include <cstdint>

class CGameDataObjectServices {
public:
    CGameDataObjectServices() = default;
    CGameDataObjectServices(const CGameDataObjectServices&) = delete;
    CGameDataObjectServices& operator=(const CGameDataObjectServices&) = delete;
    virtual ~CGameDataObjectServices();

    // The side length in cells of the current game map (it is square); 0 while
    // no map is loaded.
    virtual std::int16_t GetMapSize();
};

// The installed services (defaults when none are installed).
CGameDataObjectServices& GetGameDataObjectServices();
// Installs `services` (not owned); null puts the defaults back.
void SetGameDataObjectServices(CGameDataObjectServices* services);
