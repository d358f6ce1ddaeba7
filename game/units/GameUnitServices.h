// The services that the units, missiles and spells give the object core while
// a game runs: the constructors of their kinds for the object factory, the
// spell facts and the units' default action. A game installs them when it
// starts (with the spell class table and the fire-rain spawner's save type)
// and takes them down when it ends.
#pragma once

#include "game/objects/core/UnitServices.h"
#include "game/platform/gamedata/UnitServices.h"

class CGameUnitServices final : public CUnitServices {
public:
    // The missile kinds, the soldier, caster, war machine and ship classes
    // (ConstructSoldierClass), the creatures (ConstructCreature), the worker
    // (ConstructPeon) and the spell objects (ConstructSpellObject); every
    // other kind has no class here (null).
    CWVisualObject* ConstructObject(std::uint16_t kind) override;
    int FindSpell(const char* name) override;
    std::uint16_t GetSpellRange(int spell, const CWVisualObject* caster) override;
    std::uint16_t GetSpellManaCost(int spell, const CWVisualObject* caster) override;
    void SetSpellCursor(int spell) override;
    bool CanCastSpellAt(int spell, std::int16_t x, std::int16_t y) override;
    // A unit's extra mark: its spell is charging (IsSpellCharging); no for an
    // object of no unit class.
    bool HasExtraManaMark(const CWVisualObject& unit) override;
    // The warship's shore test; no for an object that is no warship.
    bool IsNearCoast(const CWVisualObject& ship, std::int16_t range) override;
    // The unit's own GetDefaultAction; false for an object of no unit class.
    bool GetDefaultAction(CWVisualObject& unit, std::uint32_t pixelPoint, std::uint16_t& programKind,
                          std::uint16_t& target) override;
};

// What the platform layer's game data asks of the units: a worker's food
// sources. Its carry picture is its current source; the race's named milk
// carry picture, its definition's milk carry picture and the race's named meat
// carry picture are the three sources of its definition (the first two give
// milk, the third meat), each told by its draw definition's serial (-1 for a
// missing picture, 0 for no carry picture). False for any other unit.
class CGameUnitFoodSources final : public CGameDataUnitServices {
public:
    bool GetFoodSources(const CWUnit* unit, std::int32_t* current, std::int32_t definition[3]) override;
};

// The lightning (101), the magic cloud (105), the whirlpool (130) and the
// crusade anchor (116), made by their constructors; null for another kind.
CWVisualObject* ConstructSpellObject(std::uint16_t kind);

// Installs the services, the crusade anchor's answer to the crusader, registers the fire-rain spawner's save
// type and fills the spell class table from the loaded order definitions. False when the save type cannot be
// registered.
bool StartUnitServices();
// The end of a game, after its objects are gone and before the thread
// manager goes: the spell class table is cleared, the waiting fire-rain
// spawners are deleted and the default services (the crusader's too) are put
// back.
void StopUnitServices();
