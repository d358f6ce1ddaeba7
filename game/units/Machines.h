// The siege engines (catapult, heavy catapult, ballista), the flying carpet
// and the ships (galleon, hulk, xebec, fishing boat).
//
// The catapults throw a stone (a cannon ball with the stone's pictures) from
// their centre; the ballista shoots a bolt. The galleon and the hulk are the
// warship with their trade capacity; the xebec shoots big arrows at a faster
// pace and has no upgrade chain; the fishing boat fishes, does not fight and
// looks after itself while idle.
#pragma once

#include "game/units/Boat.h"
#include "game/units/FlyingUnit.h"
#include "game/units/Soldiers.h"
#include "game/units/UnitQueries.h"
#include "game/units/WarMachine.h"

#include <cstdint>

// The flight of a catapult's stone and a ballista's bolt: the height at half
// way is half the arc, the start height is above the machine's centre.
constexpr std::int16_t kSiegeArc = 192;
constexpr std::uint16_t kSiegeStartHeight = 48;
constexpr std::uint32_t kSiegeTrailInterval = 250;
constexpr std::uint16_t kSiegeSpeed = 80;
constexpr std::uint8_t kSiegeSightRange = 4;
// The xebec's time between two shots.
constexpr std::uint32_t kXebecRefireTime = 1300;

// The start point of a siege shot: the machine's centre.
TShortPoint GetSiegeLaunchPoint(const CWUnit& machine);

class CWCatapult : public CWWarMachine {
public:
    // A stone ("cb_stone" with the shadow "cb_metal_shadow" and the trail
    // "trail") from the centre at the target's centre, dealing the attack
    // value on a direct hit and half of it around.
    void Launch(CWVisualObject* target) override;
};

class CWHcatapult final : public CWCatapult {};

class CWBallista final : public CWWarMachine {
public:
    // A bolt ("arrow_ballista" with the shadow "arrow_ballista_shadow") from
    // the centre at the target's centre, on the catapult's arc, dealing the
    // attack value.
    void Launch(CWVisualObject* target) override;
};

// The carpet: a flyer that does not attack on its own.
class CWCarpet final : public TTableUnit<22, CWFlyingUnit> {};

// A warship of the kind's table answers that engages enemies on its own.
template <std::uint16_t Kind> class TFightingShip : public TTableUnit<Kind, CWWarship> {
public:
    TFightingShip() { this->SetFlags(kObjAttacksOnItsOwn); }
};

class CWGalleon final : public TFightingShip<23> {};

// The menu entry of a ship without an upgrade chain: for the local player's
// ship "menu_stop" while an upgrade runs, else its definition's menu.
tagMenuDef* GetPlainShipMenu(CWWarship& ship);

// The cargo ship carries no weapon: it shows its own definition's menu, not
// the warship's fighting menus.
class CWHulk final : public TFightingShip<24> {
public:
    tagMenuDef* GetObjectMenuDef() override;
};

class CWXebec final : public TFightingShip<25> {
public:
    CWXebec();
    tagMenuDef* GetObjectMenuDef() override;
    // A big arrow (speed 600) from the pixel of the cell right and below the
    // ship's, sound channel 9.
    void StrikeTarget(CWVisualObject* target) override;
    // The xebec has no upgrades: nothing changes (0).
    std::uint32_t ApplyUpgrade() override;
};

class CWFishingBoat final : public TTableUnit<136, CWWarship> {
public:
    // 10002: the warship's panel without the level line, and the fish it
    // carries ("resfish"); the table's answers; the rest as the warship.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    tagMenuDef* GetObjectMenuDef() override;
    void OnIdleScan() override;
};
