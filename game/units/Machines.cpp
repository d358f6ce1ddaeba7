/*
 * Gives the siege engines and some ships their own shots, menus and panel lines on top of their
 * base classes. A siege shot takes the machine's centre and the target's launch point, fills a
 * create record with pictures, flight values and damage, and hands it to CreateObject, so the
 * projectile is an object of its own. The hulk, the xebec and the fishing boat share one menu
 * rule, GetPlainShipMenu.
 */
#include "game/units/Machines.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/Program.h"
#include "game/units/Casters.h"
#include "game/units/Missiles.h"

namespace {

constexpr std::uint16_t kXebecArrowSpeed = 600;
constexpr std::uint32_t kXebecSoundChannel = 9;
constexpr std::uint8_t kCarriedFood = 2;

// Clamps before halving, so the result is at most 32767, and an odd value rounds down: 25 gives
// 12, 70000 gives 32767.
std::uint16_t HalfOf(std::uint32_t value) {
    return static_cast<std::uint16_t>((value > 0xFFFF ? 0xFFFF : value) / 2);
}

// Caps at 65535 because a plain cast would wrap: 70000 would turn into 4464.
std::uint16_t Clamp16(std::uint32_t value) {
    return static_cast<std::uint16_t>(value > 0xFFFF ? 0xFFFF : value);
}

} // namespace

TShortPoint GetSiegeLaunchPoint(const CWUnit& machine) {
    // A cell is 32 pixels wide, so 16 per cell is half the extent: a machine 2 cells wide at
    // pixelX 320 fires from 352.
    return TShortPoint{static_cast<std::int16_t>(machine.pixelX + 16 * machine.width),
                       static_cast<std::int16_t>(machine.pixelY + 16 * machine.length)};
}

void CWCatapult::Launch(CWVisualObject* target) {
    if (!target)
        return;
    const TShortPoint from = GetSiegeLaunchPoint(*this);
    const TShortPoint aim = GetLaunchTarget(*target);
    tagCannonCreateData stone;
    MakeCannonData(stone, from.x, from.y, aim.x, aim.y, m_handle);
    stone.ballImage = "cb_stone";
    stone.image = "cb_metal_shadow";
    stone.trail = FindDrawDef("trail");
    stone.arc = kSiegeArc;
    stone.startHeight = kSiegeStartHeight;
    const std::uint32_t damage = GetAttack();
    stone.directDamage = Clamp16(damage);
    stone.splashDamage = HalfOf(damage);
    stone.sightRange = kSiegeSightRange;
    stone.trailInterval = kSiegeTrailInterval;
    stone.speed = kSiegeSpeed;
    CreateObject(kKindCannon, &stone, 0);
}

void CWBallista::Launch(CWVisualObject* target) {
    if (!target)
        return;
    const TShortPoint from = GetSiegeLaunchPoint(*this);
    const TShortPoint aim = GetLaunchTarget(*target);
    tagBoltCreateData bolt;
    MakeBoltData(bolt, from.x, from.y, aim.x, aim.y, m_handle);
    bolt.boltImage = "arrow_ballista";
    bolt.image = "arrow_ballista_shadow";
    bolt.arc = kSiegeArc;
    bolt.startHeight = kSiegeStartHeight;
    bolt.damage = Clamp16(GetAttack());
    bolt.speed = kSiegeSpeed;
    CreateObject(kKindBolt, &bolt, 0);
}

// ---- Ships ----

tagMenuDef* GetPlainShipMenu(CWWarship& ship) {
    const std::uint8_t local = GetGameSettings().localKingdom;
    // Being a friend is not enough: the ship must also belong to the local kingdom, else there is
    // no menu.
    if (!ship.IsFriendOf(local) || ship.kingdom != local)
        return nullptr;
    // The stop menu lasts only while the counter is below the total: at 3 of 10 it shows, at 10 of
    // 10 the usual menu is back even if the command is still set.
    if (ship.currentCmd && ship.currentCmd->Id() == kCmdUpgrade && ship.program &&
        TUnitCommandState::Counter(*ship.program) < TUnitCommandState::Total(*ship.program))
        return FindMenuDef("menu_stop");
    // The qualified name skips virtual dispatch. A plain call would land in the ship's override,
    // which calls this function again without end.
    return ship.CWKingdomObject::GetObjectMenuDef();
}

tagMenuDef* CWHulk::GetObjectMenuDef() {
    return GetPlainShipMenu(*this);
}

CWXebec::CWXebec() {
    refireTime = kXebecRefireTime;
}

tagMenuDef* CWXebec::GetObjectMenuDef() {
    return GetPlainShipMenu(*this);
}

void CWXebec::StrikeTarget(CWVisualObject* target) {
    if (!target)
        return;
    PlayObjectSound(raceDef ? raceDef->sounds[SND_ATTACK] : nullptr, nullptr, kXebecSoundChannel, m_handle, 0,
                    0);
    LaunchArrow(*this, *target, static_cast<std::int16_t>((tileX + 1) * 32),
                static_cast<std::int16_t>((tileY + 1) * 32), "arrow_big", kXebecArrowSpeed);
}

std::uint32_t CWXebec::ApplyUpgrade() {
    return 0;
}

std::uintptr_t CWFishingBoat::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id != kQueryFillInfo)
        return TTableUnit<136, CWWarship>::Query(id, argument);
    // Goes past the table unit straight to the warship, and does so first, so that the lines set
    // below are written over its panel.
    const std::uintptr_t answer = CWWarship::Query(id, argument);
    if (argument == 0)
        return answer;
    CObjectInfoWriter info(reinterpret_cast<std::uint8_t*>(argument));
    info.SetValue(2, nullptr, "");
    if (carriedType == kCarriedFood && carriedAmount != 0)
        info.SetValuef(3, "resfish", "%u", static_cast<unsigned>(carriedAmount));
    return answer;
}

tagMenuDef* CWFishingBoat::GetObjectMenuDef() {
    return GetPlainShipMenu(*this);
}

void CWFishingBoat::OnIdleScan() {
    RunCasterIdleScan(*this);
}
