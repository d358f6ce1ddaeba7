// What the object core uses of the game-side engine layer beyond its landed
// support kit (named pools, block pools, lists): the display's light tables,
// the terrain set's number of tile variants, and the display devices that
// the start-up checks the configuration against.
// The display installs its services when it opens; tests install a fake.
// Without an installed display every service does nothing.
#pragma once

#include <cstdint>

class CPlatformServices {
public:
    CPlatformServices() = default;
    CPlatformServices(const CPlatformServices&) = delete;
    CPlatformServices& operator=(const CPlatformServices&) = delete;
    virtual ~CPlatformServices();

    // Rebuilds the darkened colour tables that the display uses while the lit
    // flag is set, from four colour factors and a strength. The display picks
    // the builder of its mode (16-bit or other).
    virtual void BuildLightTables(float red, float green, float blue, float fourth, float strength);
    // The terrain set's tree threshold (its variant count): a cell whose tile
    // index (bits 11-15 of its first word) is above it holds a tree. 0 without
    // a terrain set.
    virtual std::uint16_t GetTreeThreshold();
    // The number of display devices found on this machine (0 without a
    // display).
    virtual std::int32_t GetDisplayDeviceCount();
    // The display layer's own check of the display settings against the
    // devices found; false when they cannot be used.
    virtual bool CheckDisplayConfig();
};

// The installed services (do-nothing defaults when none are installed).
CPlatformServices& GetPlatformServices();
// Installs `services` (not owned); null puts the defaults back.
void SetPlatformServices(CPlatformServices* services);
