// The game-side engine layer for object-core tests: the light tables asked of
// the display are kept in memory, the terrain's variant count and the
// display devices are fields. It
// installs itself for its lifetime.
#pragma once

#include "game/objects/core/PlatformServices.h"

#include <cstdint>
#include <vector>

class CFakePlatform : public CPlatformServices {
public:
    struct TLightTables {
        float red, green, blue, fourth, strength;
    };

    CFakePlatform();
    ~CFakePlatform() override;

    void BuildLightTables(float red, float green, float blue, float fourth, float strength) override;
    std::uint16_t GetTreeThreshold() override { return treeThreshold; }
    std::int32_t GetDisplayDeviceCount() override { return displayDevices; }
    bool CheckDisplayConfig() override { return displayConfigUsable; }

    std::vector<TLightTables> lightTables;
    std::uint16_t treeThreshold = 0;
    std::int32_t displayDevices = 0;
    bool displayConfigUsable = true;
};
