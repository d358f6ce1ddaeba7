// What the object core asks of the display and the terrain, answered by the
// running program: the light table built for the display's pixel kind, the
// loaded terrain set's tree threshold, and the display devices that the
// configuration is checked against. The program installs it at start-up, and
// so does a headless game that stands for the program, wherever no other
// services were installed first.
#pragma once

#include "game/objects/core/PlatformServices.h"

class CGamePlatformServices : public CPlatformServices {
public:
    // Builds the display's light table (red, green and blue weights, the
    // fourth factor as the scale, the strength as the desaturation) for the
    // pixel kind of the terminal's current mode; 5-6-5 without a terminal.
    void BuildLightTables(float red, float green, float blue, float fourth, float strength) override;
    // The first tree name's variant count of the loaded terrain set.
    std::uint16_t GetTreeThreshold() override;
    // The display devices of the window system (0 without one).
    std::int32_t GetDisplayDeviceCount() override;
    // A display device chosen in the configuration must be one of those
    // found; the window without a device (and a headless run) always serves.
    bool CheckDisplayConfig() override;
};

// Installs the program's platform services where the default still stands.
void InstallGamePlatformServices();
// Takes them out again (only when they are still the installed ones) and
// frees the light table.
void RemoveGamePlatformServices();
