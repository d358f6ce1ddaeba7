// What the game-data additions of the platform layer use of the units: the
// food source that a unit takes food from and the three food sources its
// definition names (the first two give milk, the third meat). The units
// install their services at start-up; tests install a fake. Without them no
// unit tells its food sources.
#pragma once

#include <cstdint>

class CWUnit;

class CGameDataUnitServices {
public:
    CGameDataUnitServices() = default;
    CGameDataUnitServices(const CGameDataUnitServices&) = delete;
    CGameDataUnitServices& operator=(const CGameDataUnitServices&) = delete;
    virtual ~CGameDataUnitServices();

    // The unit's current food source value and the three food source values
    // of its definition record, in order; false when they are not known.
    virtual bool GetFoodSources(const CWUnit* unit, std::int32_t* current, std::int32_t definition[3]);
};

// The installed services (defaults when none are installed).
CGameDataUnitServices& GetGameDataUnitServices();
// Installs `services` (not owned); null puts the defaults back.
void SetGameDataUnitServices(CGameDataUnitServices* services);
