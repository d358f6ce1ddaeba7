// The soldier classes: the foot soldiers, riders and warriors whose class
// adds no more than its kind's fixed query answers, the archers that shoot
// arrows, the pikeman who hits back at whoever strikes him in melee, and the
// trader (the caravan). The war machines, ships and the carpet are in
// Machines.h, the mage, priest and monk in Casters.h.
//
// ConstructSoldierClass makes the object of any of these kinds, for the unit
// services' ConstructObject.
#pragma once

#include "game/units/Gatherer.h"
#include "game/units/Unit.h"
#include "game/units/UnitQueries.h"

#include <cstdint>

class CWVisualObject;

// The object flag of a unit that engages enemies on its own.
constexpr std::uint32_t kObjAttacksOnItsOwn = 0x10000;

// A unit class of the kind's table answers that engages enemies on its own.
template <std::uint16_t Kind, class Base = CWUnit> class TSoldierUnit : public TTableUnit<Kind, Base> {
public:
    TSoldierUnit() { this->SetFlags(kObjAttacksOnItsOwn); }
};

class CWFootman final : public TSoldierUnit<3> {};
class CWMaceman final : public TSoldierUnit<5> {};
class CWKnight final : public TSoldierUnit<8> {};
class CWDwarf final : public TSoldierUnit<27> {};
class CWOrk final : public TSoldierUnit<28> {};
class CWEnichar final : public TSoldierUnit<29> {};
class CWJinn final : public TSoldierUnit<30> {};
class CWJihadWarrior final : public TSoldierUnit<33> {};
class CWHorseSamurai final : public TSoldierUnit<34> {};
class CWHeavyCavalry final : public TSoldierUnit<35> {};
class CWSkeleton final : public TSoldierUnit<36> {};
class CWChariot final : public TSoldierUnit<37> {};

// The start points of an arrow by facing direction 0-7, in pixels from the
// unit's drawing origin (its pixel position less the hot spot).
struct TLaunchOffset {
    std::int16_t x;
    std::int16_t y;
};
extern const TLaunchOffset kArcherLaunchOffsets[8];
extern const TLaunchOffset kLongbowLaunchOffsets[8];

// The centre of the pixel rectangle of an object's cells: the point every
// launch aims at.
TShortPoint GetLaunchTarget(CWVisualObject& target);
// An arrow (kind 74) with the image from (x, y) at the target's centre at
// `speed`, for the shooter.
void LaunchArrow(CWUnit& shooter, CWVisualObject& target, std::int16_t x, std::int16_t y, const char* image,
                 std::uint16_t speed);
// An arrow with the image from the shooter's drawing origin plus the offset of
// its facing: the archer's, horse archer's and longbowman's shot. The
// attack sound of the shooter's race plays on `channel`. Nothing for a
// missing target.
void ShootArrow(CWUnit& shooter, CWVisualObject* target, const char* image, const TLaunchOffset offsets[8],
                std::uint32_t channel);

// Archer and horse archer: "arrow" from the offsets of the archer table,
// sound channel 8. Longbowman: "arrow_big" from the longbow table, channel 9.
template <std::uint16_t Kind, const TLaunchOffset* Offsets, std::uint32_t Channel>
class TArcherUnit : public TSoldierUnit<Kind> {
public:
    void StrikeTarget(CWVisualObject* target) override {
        ShootArrow(*this, target, Kind == 6 ? "arrow_big" : "arrow", Offsets, Channel);
    }
};
class CWArcher final : public TArcherUnit<4, kArcherLaunchOffsets, 8> {};
class CWHorseArcher final : public TArcherUnit<10, kArcherLaunchOffsets, 8> {};
class CWLongbowman final : public TArcherUnit<6, kLongbowLaunchOffsets, 9> {};

// The pikeman: a melee blow (damage kind 0) that he survives costs an
// attacker other than a pikeman 20 % of his attack value, at least 1.
class CWPikeman final : public TSoldierUnit<7> {
public:
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;
};
// The damage a pikeman of attack value `attack` deals back: 20 %, at least 1.
std::uint16_t GetPikemanCounterDamage(std::uint32_t attack);

// The trader (caravan): a gatherer that does not attack on its own.
class CWTrader final : public TTableUnit<2, CWGatherer> {
public:
    // "Die" drops the load first; then the gatherer's check.
    std::int32_t ExecuteStep() override;
    // A market, harbour or castle of the trader's own kingdom at the cell
    // offers "unload goods" (program kind 33) with it; else the gatherer's
    // default action.
    std::uint32_t GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& action,
                                   TObjectHandle& target) override;
};

// Makes the object of a soldier, caster, war machine, ship or carpet kind
// (2-8, 10, 12, 17-25, 27-30, 33-37, 136); null for any other kind or when
// memory is short.
CWVisualObject* ConstructSoldierClass(std::uint16_t kind);
