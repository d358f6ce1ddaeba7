/*
 * Gives soldier classes their arrow shots, the pikeman's counter-blow and the trader's unloading
 * order, and builds a unit object from its class number. A shot runs from ShootArrow, which finds
 * the launch point from the shooter's picture and facing, to LaunchArrow, which aims at the middle
 * of the target's cells and creates the arrow object. The pikeman and the trader each let their
 * base class do the common work and add their own step before or after it. Apart from constant
 * tables the code keeps no state of its own.
 */
#include "game/units/Soldiers.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "game/units/Casters.h"
#include "game/units/Machines.h"
#include "game/units/Missiles.h"

#include <new>

namespace {

constexpr std::uint16_t kClassMarket = 53;
constexpr std::uint16_t kClassHarbor = 54;
constexpr std::uint16_t kArrowSpeed = 500;
constexpr std::uint16_t kClassPikeman = 7;

// A building (flag 0x20) of the kingdom in param.
int FilterOwnBuilding(CWVisualObject* object, int*, std::uintptr_t param) {
    // The search passes the kingdom as a pointer-sized number, so it is narrowed to the kingdom's
    // 8 bits before comparing. A null object is rejected first.
    return object && (object->GetFlags() & kObjBuilding) &&
                   object->kingdom == static_cast<std::uint8_t>(param)
               ? 1
               : 0;
}

} // namespace

// One pixel offset for each of the eight facings, indexed by the shooter's facing. The entries
// must stay in facing order.
const TLaunchOffset kArcherLaunchOffsets[8] = {{34, 36}, {44, 35}, {50, 30}, {50, 22},
                                               {43, 16}, {33, 16}, {27, 22}, {27, 30}};
const TLaunchOffset kLongbowLaunchOffsets[8] = {{48, 45}, {53, 51}, {62, 58}, {68, 49},
                                                {71, 43}, {66, 37}, {58, 39}, {50, 39}};

TShortPoint GetLaunchTarget(CWVisualObject& target) {
    // The pixel rectangle of the target's cells: the same on every machine,
    // unlike its drawn rectangle, which follows the local view's options
    // and selection.
    TShortRect rect;
    target.GetPixelTileRect(rect);
    // The sums are made in int, so two large 16-bit edges do not overflow before halving: edges 64
    // and 96 give 80.
    return TShortPoint{static_cast<std::int16_t>((rect.left + rect.right) / 2),
                       static_cast<std::int16_t>((rect.top + rect.bottom) / 2)};
}

void LaunchArrow(CWUnit& shooter, CWVisualObject& target, std::int16_t x, std::int16_t y, const char* image,
                 std::uint16_t speed) {
    // The aim is taken once, at launch. The arrow record gets this point and the shooter's handle,
    // but not the target's.
    const TShortPoint aim = GetLaunchTarget(target);
    tagArrowCreateData record;
    MakeArrowData(record, x, y, aim.x, aim.y, speed, shooter.GetHandle(), image);
    CreateObject(kKindArrow, &record, 0);
}

void ShootArrow(CWUnit& shooter, CWVisualObject* target, const char* image, const TLaunchOffset offsets[8],
                std::uint32_t channel) {
    // Without a target there is neither a sound nor an arrow.
    if (!target)
        return;
    shooter.PlayObjectSound(shooter.raceDef ? shooter.raceDef->sounds[SND_ATTACK] : nullptr, nullptr, channel,
                            shooter.GetHandle(), 0, 0);
    const tagDrawDef* def = shooter.drawState ? shooter.drawState->GetDrawDef() : nullptr;
    // The mask keeps the index within the eight entries: a facing of 9 would use entry 1.
    const TLaunchOffset offset = offsets[shooter.GetFacing() & 7];
    // Subtracting the hot spot moves from the unit's position to the picture's corner, from which
    // the offset counts. With pixelX 300, hotX 40 and the archer's first offset 34, x is 294. With
    // no picture the hot spot counts as 0.
    const auto x = static_cast<std::int16_t>(shooter.pixelX - (def ? def->hotX : 0) + offset.x);
    const auto y = static_cast<std::int16_t>(shooter.pixelY - (def ? def->hotY : 0) + offset.y);
    LaunchArrow(shooter, *target, x, y, image, kArrowSpeed);
}

// ---- Pikeman ----

std::uint16_t GetPikemanCounterDamage(std::uint32_t attack) {
    // A fifth of the attack, rounded down but kept within 1 to 65535: 27 gives 5, 4 gives 1
    // instead of 0, and 400000 gives 65535 instead of wrapping in 16 bits.
    const std::uint32_t damage = attack / 5;
    if (damage == 0)
        return 1;
    return static_cast<std::uint16_t>(damage > 0xFFFF ? 0xFFFF : damage);
}

std::uint32_t CWPikeman::TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) {
    // The base class applies the damage first, and its 0 ends the matter with no counter-blow.
    if (CWUnit::TakeDamage(damageKind, amount, attacker) == 0)
        return 0;
    // Only damage of kind 0 with a known attacker is answered; the hit still counts, so the result
    // is 1.
    if (damageKind != 0 || attacker == 0)
        return 1;
    CWVisualObject* striker = GetObjectByHandle(attacker);
    // The handle may no longer lead to an object. Other pikemen are left out because the
    // counter-blow is itself of kind 0 and names this unit as attacker, so two pikemen would
    // answer each other in endless recursion.
    if (!striker || striker == this || (striker->GetFlags() & kObjDying) ||
        striker->GetClassId() == kClassPikeman)
        return 1;
    striker->TakeDamage(0, GetPikemanCounterDamage(GetAttack()), m_handle);
    return 1;
}

// ---- Trader ----

std::int32_t CWTrader::ExecuteStep() {
    // The load is dropped before the base class runs the step, while the die command is still
    // current.
    if (currentCmd && program && currentCmd->Id() == kCmdDie)
        DropCarriedResource(nullptr);
    return CWGatherer::ExecuteStep();
}

std::uint32_t CWTrader::GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& action,
                                         TObjectHandle& target) {
    // The point packs x in the low 16 bits and y in the high 16. Cells are 32 pixels wide, so
    // pixel (100, 70) lies in cell (3, 2).
    const auto px = static_cast<std::int16_t>(pixelPoint & 0xFFFF);
    const auto py = static_cast<std::int16_t>(pixelPoint >> 16);
    const TShortPoint cell{static_cast<std::int16_t>(px / 32), static_cast<std::int16_t>(py / 32)};
    if (CWVisualObject* object = FindObjectAtCell(cell, FilterOwnBuilding, kingdom, 0)) {
        const std::uint16_t classId = object->GetClassId();
        // Other buildings of the trader's kingdom, like an empty cell, fall through to the
        // gatherer's choice.
        if (classId == kClassMarket || classId == kClassHarbor || classId == kClassCastle) {
            action = kProgUnloadResource;
            target = object->GetHandle();
            return 1;
        }
    }
    return CWGatherer::GetDefaultAction(pixelPoint, action, target);
}

// ---- Construction ----

namespace {

template <class T> CWVisualObject* Make() {
    // A failed allocation gives null instead of throwing, so callers of ConstructSoldierClass get
    // null both for that and for an unlisted number.
    return new (std::nothrow) T();
}

} // namespace

CWVisualObject* ConstructSoldierClass(std::uint16_t kind) {
    switch (kind) {
    case 2:
        return Make<CWTrader>();
    case 3:
        return Make<CWFootman>();
    case 4:
        return Make<CWArcher>();
    case 5:
        return Make<CWMaceman>();
    case 6:
        return Make<CWLongbowman>();
    case 7:
        return Make<CWPikeman>();
    case 8:
        return Make<CWKnight>();
    case 10:
        return Make<CWHorseArcher>();
    case 12:
        return Make<CWMonk>();
    case 17:
        return Make<CWMage>();
    case 18:
        return Make<CWPriest>();
    case 19:
        return Make<CWCatapult>();
    case 20:
        return Make<CWHcatapult>();
    case 21:
        return Make<CWBallista>();
    case 22:
        return Make<CWCarpet>();
    case 23:
        return Make<CWGalleon>();
    case 24:
        return Make<CWHulk>();
    case 25:
        return Make<CWXebec>();
    case 27:
        return Make<CWDwarf>();
    case 28:
        return Make<CWOrk>();
    case 29:
        return Make<CWEnichar>();
    case 30:
        return Make<CWJinn>();
    case 33:
        return Make<CWJihadWarrior>();
    case 34:
        return Make<CWHorseSamurai>();
    case 35:
        return Make<CWHeavyCavalry>();
    case 36:
        return Make<CWSkeleton>();
    case 37:
        return Make<CWChariot>();
    case 136:
        return Make<CWFishingBoat>();
    default:
        return nullptr;
    }
}
