/*
 * Makes a finished tower guard, shoot and follow fire orders on top of the building's program
 * machinery. A shot takes two stages: ExecuteStep returns the attack delay once the building lets
 * a shooting command run, and the later program step message reaches StepAttack, which picks a
 * target, calls ShootAt and hands the outcome to RunProgram. holdFire ties the parts together:
 * SetProgram, GetDefaultProgram and GetObjectMenuDef read it, so UsePower changes it before it
 * sets a new program. An order at a bare point works through a temporary marker object, since
 * ShootAt aims only at objects; LeaveStep or Done removes it.
 */
#include "game/buildings/Tower.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/units/Missiles.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Order commands without a name in the program command table.
constexpr std::uint16_t kCmdHoldFire = 76;
constexpr std::uint16_t kCmdAttackType = 120;

// A target entry of an order: bit 31 names an object by the handle in the
// low 16 bits; otherwise a map cell, x in the low and y in the high half.
constexpr std::uint32_t kTargetIsObject = 0x80000000u;

// The spell-effect bit of a cloaked object: a tower does not see it.
constexpr std::uint32_t kEffectCloaked = 0x200;
// The hostile relations whose kingdoms the enemy search walks.
constexpr std::uint32_t kHostileRelations = 0x30;
// The ground marker is made without cost or population check.
constexpr std::uint32_t kMarkerCreateFlags = kCreateNoCost | kCreateNoPopulationCheck;
constexpr std::uint32_t kAttackSoundPriority = 9;

constexpr std::uint32_t kShortDelayMs = 1000;
constexpr std::uint32_t kLongDelayMs = 3000;

// The cannon ball of the keep.
constexpr std::int16_t kCannonArc = 64;
constexpr WORD kCannonStartHeight = 32;
constexpr BYTE kCannonSightRange = 1;
constexpr DWORD kCannonTrailInterval = 100;
constexpr WORD kKeepBallPeriodMs = 25;
constexpr WORD kKeepBallSpeed = 250;
// The rocket arrow of the fire tower.
constexpr BYTE kRocketSightRange = 1;
constexpr DWORD kRocketTrailInterval = 35;

struct TKindSetUp {
    std::uint16_t kind;
    const char* missilePicture;
    std::uint8_t attackKind;
    std::uint32_t attackDelay;
};

// A kind counts as a tower only if it has a row here, because IsTowerKind and ConstructTower go by
// this table. The picture reaches a missile only through the arrow branch of ShootAt; the cannon
// and rocket branches name their own images.
constexpr TKindSetUp kKindSetUps[] = {
    {kKindTowerStone, "arrow_big", 1, kShortDelayMs},
    {kKindTowerWood, "arrow", 1, kShortDelayMs},
    {kKindTowerWood2, "arrow", 1, kShortDelayMs},
    {kKindTowerStone2, "cb_metal_shadow", 2, kLongDelayMs},
    {kKindTowerRocket, "cb_metal_shadow", 5, kLongDelayMs},
};

const TKindSetUp* FindSetUp(std::uint16_t kind) {
    for (const TKindSetUp& setUp : kKindSetUps)
        if (setUp.kind == kind)
            return &setUp;
    return nullptr;
}

// OnMessage and ExecuteStep share this test and must agree: the commands that get the attack delay
// are the ones whose next step fires a missile.
bool IsShootingCommand(std::uint16_t id) {
    return id == kCmdAttack || id == kCmdFindEnemy || id == kCmdAttackGround;
}

// Keeps the value from wrapping in the 16-bit damage fields: 70000 would become 4464 by a plain
// cast but is held at 65535, and a negative value becomes 0.
WORD ClampDamage(std::int32_t value) {
    return static_cast<WORD>(std::clamp<std::int32_t>(value, 0, 0xFFFF));
}

std::int16_t ClampCell(std::int32_t value) {
    // The last cell is kept at 0 or above because std::clamp needs its upper bound not to lie
    // below the lower one, even when the map size is 0.
    const std::int32_t last = std::max<std::int32_t>(GetMapSize() - 1, 0);
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, 0, last));
}

// The pixel point at the centre of an object's cells.
TShortPoint FootprintCentre(const CWVisualObject& object) {
    // A cell is 32 pixels wide, so half the size in pixels is 16 per cell: an object at tileX 10
    // with width 3 has its centre at 320 + 48 = 368.
    return TShortPoint{static_cast<std::int16_t>(object.tileX * 32 + object.width * 16),
                       static_cast<std::int16_t>(object.tileY * 32 + object.length * 16)};
}

// The pixel point at the centre of an object's picture: its pixel position
// plus half a cell per cell of its size.
TShortPoint PixelCentre(const CWVisualObject& object) {
    return TShortPoint{static_cast<std::int16_t>(object.pixelX + object.width * 16),
                       static_cast<std::int16_t>(object.pixelY + object.length * 16)};
}

// The nearest candidate that the tower in `param` may shoot at.
int SelectTowerTarget(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    auto* tower = reinterpret_cast<CWTower*>(param);
    if (!candidate || !tower || candidate == tower || !(candidate->GetFlags() & (kObjUnit | kObjBuilding)))
        return 0;
    if (!IsHostileObject(tower->kingdom, candidate))
        return 0;
    // A filter of 0 lets every class through; otherwise only objects of exactly that class remain.
    if (tower->attackTypeFilter != 0 && candidate->GetClassId() != tower->attackTypeFilter)
        return 0;
    if (!tower->CanShootAt(*candidate) || !tower->CanAttack(candidate, 0))
        return 0;
    // The first acceptable candidate is taken, and a later one replaces it only when strictly
    // nearer, so on equal distance the earlier one stays.
    return !best || ObjectDistance(*tower, *candidate) < ObjectDistance(*tower, *best);
}

} // namespace

bool IsTowerKind(std::uint16_t kind) {
    return FindSetUp(kind) != nullptr;
}

CWVisualObject* ConstructTower(std::uint16_t kind) {
    return IsTowerKind(kind) ? new (std::nothrow) CWTower() : nullptr;
}

// ---- Set-up ----

std::uint32_t CWTower::Init(tagObjCreateData* createData) {
    if (CWBuilding::Init(createData) != 0)
        return 1;
    SetUpKind();
    return 0;
}

void CWTower::SetUpKind() {
    const TKindSetUp* setUp = FindSetUp(GetClassId());
    // A class without a row leaves the missile picture and the attack kind byte as they were.
    if (!setUp)
        return;
    missileDraw = FindDrawDef(setUp->missilePicture);
    movementKind = setUp->attackKind;
}

std::uint32_t CWTower::GetAttackDelay() const {
    // Looked up from the current class at each call instead of being stored, so an upgrade changes
    // the delay without further work and the save record needs no field for it.
    const TKindSetUp* setUp = FindSetUp(GetClassId());
    return setUp ? setUp->attackDelay : kShortDelayMs;
}

bool CWTower::IsCannonOrRocket() const {
    const std::uint16_t kind = GetClassId();
    return kind == kKindTowerStone2 || kind == kKindTowerRocket;
}

void CWTower::OnUpgradeDone() {
    // The definition is remembered before the building's handling, which may replace it; comparing
    // the pointers afterwards tells whether the kind's set-up has to run again.
    const TObjectDef* before = definition;
    CWBuilding::OnUpgradeDone();
    if (definition != before)
        SetUpKind();
}

void CWTower::OnBuilt() {
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, kTowerGuardDelayMs, kMsgTowerGuard, 0, 1);
    CWBuilding::OnBuilt();
}

void CWTower::Done() {
    // Covers a tower that goes away in the middle of the order. The handle is read before SetB(0)
    // overwrites it, and the command is cleared before the marker is destroyed, so a later
    // clean-up finds 0 and does not destroy it twice.
    if (currentCmd && currentCmd->Id() == kCmdAttackGround) {
        const TObjectHandle marker = currentCmd->Handle();
        currentCmd->SetB(0);
        if (CWVisualObject* ground = marker ? GetObjectByHandle(marker) : nullptr)
            DestroyObject(ground);
    }
    CWBuilding::Done();
}

// ---- Programs ----

void CWTower::SetProgram(TProgram* newProgram, std::uint16_t priority) {
    // A refused program is freed here because the caller has handed it over; the caller's own
    // pointer is not cleared and must not be used afterwards. A null program passes through, which
    // the "HoldFire" order relies on to drop the running one.
    if (holdFire && newProgram &&
        (newProgram->Kind() == kProgAttack || newProgram->Kind() == kProgAttackGround)) {
        FreeObjectProgram(&newProgram);
        return;
    }
    CWBuilding::SetProgram(newProgram, priority);
}

TProgram* CWTower::GetDefaultProgram() {
    if (holdFire || (m_flags & kObjDying) || !IsBuilt())
        return nullptr;
    return MakeStationaryAttackProgram(nullptr, 0);
}

std::uint32_t CWTower::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    if (thread->MessageID == kMsgTowerGuard) {
        // An order given since the tower was finished goes on; the tower
        // guards when it ends.
        if (!program)
            SetProgram(MakeStationaryAttackProgram(nullptr, 0), kProgramPriorityDefault);
        return 0;
    }
    if (thread->MessageID == kMsgProgramStep && program && currentCmd && IsShootingCommand(currentCmd->Id()))
        return StepAttack(thread);
    return CWBuilding::OnMessage(thread);
}

std::uint32_t CWTower::StepAttack(TCmdThread* thread) {
    // RunProgram below can end in the tower's own destruction, so scope.Alive() has to be asked
    // before any member is touched again.
    CProgramRunScope scope(this);
    std::uint32_t result = 0;
    if (currentCmd->Id() == kCmdFindEnemy) {
        if (CWVisualObject* enemy = FindEnemy()) {
            // The command that acts on what the search found takes it as
            // its target.
            if (cmdOut)
                cmdOut->SetB(enemy->GetHandle());
            result = ShootAt(enemy->GetHandle());
        }
    } else {
        // The target handed over by cmdIn comes first. When it is 0 or its object no longer
        // exists, the command's own target is used, which for "attack_ground" is the marker.
        TObjectHandle target = cmdIn ? cmdIn->Handle() : 0;
        if (target == 0 || !GetObjectByHandle(target))
            target = currentCmd->Handle();
        result = ShootAt(target);
    }
    const std::uint32_t delay = RunProgram(result != 0 ? 1 : 2);
    // A step that ends its message has its record freed by the manager.
    if (scope.Alive() && delay == 0 && programThread == thread)
        programThread = nullptr;
    return delay;
}

std::int32_t CWTower::ExecuteStep() {
    if (!currentCmd || !program)
        return CWBuilding::ExecuteStep();
    // The id is copied now so that the test after the building's ExecuteStep does not depend on
    // currentCmd still being the same command.
    const std::uint16_t id = currentCmd->Id();
    if (id == kCmdAttackGround) {
        // The point packs x in the low and y in the high 16 bits: 0x00070005 is cell x 5, y 7.
        const std::uint32_t point = cmdIn ? cmdIn->A() : currentCmd->A();
        tagObjCreateData record;
        CreateObjData(record, static_cast<std::int16_t>(point & 0xFFFF),
                      static_cast<std::int16_t>(point >> 16), kKindEnemyGround, 0, kingdom, 0);
        CWVisualObject* marker = CreateObject(kKindEnemyGround, &record, kMarkerCreateFlags);
        // A marker that could not be made is stored as handle 0, which ShootAt answers with no
        // shot.
        currentCmd->SetB(marker ? marker->GetHandle() : 0);
    }
    const std::int32_t result = CWBuilding::ExecuteStep();
    // Only a result of 0 is replaced by the attack delay; any other result of the building is
    // passed on unchanged.
    if (result == 0 && IsShootingCommand(id))
        return static_cast<std::int32_t>(GetAttackDelay());
    return result;
}

std::uint32_t CWTower::LeaveStep() {
    if (currentCmd && currentCmd->Id() == kCmdAttackGround) {
        const TObjectHandle marker = currentCmd->Handle();
        currentCmd->SetB(0);
        if (CWVisualObject* ground = marker ? GetObjectByHandle(marker) : nullptr)
            DestroyObject(ground);
    }
    return CWBuilding::LeaveStep();
}

// ---- Shooting ----

bool CWTower::CanShootAt(const CWVisualObject& target) const {
    if (target.GetFlags() & (kObjDying | kObjInside))
        return false;
    if (target.spellEffects & kEffectCloaked)
        return false;
    // A target at exactly the attack range may still be shot at.
    if (ObjectDistance(*this, target) > GetAttackRange())
        return false;
    if (IsCannonOrRocket()) {
        // The target is refused only when it is near on both axes. For a tower at tileX 10 with
        // width 2 the zone covers columns 8 to 13: a target one cell wide at column 7 or 14 is
        // apart, one at 8 or 13 is not.
        const bool apartX = target.tileX + target.width - 1 < tileX - kTowerDeadZone ||
                            target.tileX > tileX + width - 1 + kTowerDeadZone;
        const bool apartY = target.tileY + target.length - 1 < tileY - kTowerDeadZone ||
                            target.tileY > tileY + length - 1 + kTowerDeadZone;
        if (!apartX && !apartY)
            return false;
    }
    return true;
}

CWVisualObject* CWTower::FindEnemy() {
    const std::int32_t range = GetAttackRange();
    // The search square reaches the attack range beyond each wall and is cut at the map edge:
    // tileX 3 with range 8 gives -5, which becomes 0. Its corners may lie too far away, so
    // SelectTowerTarget still checks each candidate through CanShootAt.
    const TShortRect rect{ClampCell(tileX - range), ClampCell(tileY - range),
                          ClampCell(tileX + width - 1 + range), ClampCell(tileY + length - 1 + range)};
    return SelectBestInRectByBlocks(rect, SelectTowerTarget, reinterpret_cast<std::uintptr_t>(this), 0,
                                    GetKingdomMask(kingdom, kHostileRelations));
}

std::uint32_t CWTower::ShootAt(TObjectHandle targetHandle) {
    CWVisualObject* target = targetHandle ? GetObjectByHandle(targetHandle) : nullptr;
    // Checked at the moment of firing, because an ordered target may have died, moved away or
    // become cloaked during the attack delay.
    if (!target || !CanShootAt(*target))
        return 0;
    const TShortPoint aim = FootprintCentre(*target);
    const std::int32_t value = raceDef ? raceDef->attack : 0;
    switch (GetClassId()) {
    case kKindTowerStone2: {
        const TShortPoint from = PixelCentre(*this);
        tagCannonCreateData ball;
        MakeCannonData(ball, from.x, from.y, aim.x, aim.y, m_handle);
        ball.ballImage = "cb_fire";
        ball.image = "cb_metal_shadow";
        ball.trail = FindDrawDef("trail");
        ball.arc = kCannonArc;
        ball.startHeight = kCannonStartHeight;
        // The cannon ball gives half the attack value directly and all of it as splash; the rocket
        // arrow does the reverse. An attack of 51 makes 25 direct and 51 splash here, 51 direct
        // and 25 splash there.
        ball.directDamage = ClampDamage(value / 2);
        ball.splashDamage = ClampDamage(value);
        ball.sightRange = kCannonSightRange;
        ball.trailInterval = kCannonTrailInterval;
        ball.period = kKeepBallPeriodMs;
        ball.speed = kKeepBallSpeed;
        CreateObject(kKindCannon, &ball, 0);
        break;
    }
    case kKindTowerRocket: {
        const TShortPoint from = PixelCentre(*this);
        tagRocketArrowCreateData rocket;
        MakeRocketArrowData(rocket, from.x, from.y, aim.x, aim.y, m_handle);
        rocket.image = "arrow_rocket";
        rocket.trail = FindDrawDef("rocket_trail");
        rocket.sightRange = kRocketSightRange;
        rocket.trailInterval = kRocketTrailInterval;
        rocket.period = kRocketArrowPeriod;
        rocket.speed = kRocketArrowSpeed;
        rocket.directDamage = ClampDamage(value);
        rocket.splashDamage = ClampDamage(value / 2);
        CreateObject(kKindRocketArrow, &rocket, 0);
        break;
    }
    default: {
        tagArrowCreateData arrow;
        // The arrow starts one cell in from the tower's first cell on both axes, which is the
        // centre of a tower of two by two cells: tileX 10 gives pixel 352.
        MakeArrowData(arrow, static_cast<std::int16_t>((tileX + 1) * 32),
                      static_cast<std::int16_t>((tileY + 1) * 32), aim.x, aim.y, missilePeriod, m_handle,
                      missileDraw ? missileDraw->name : nullptr);
        CreateObject(kKindArrow, &arrow, 0);
        break;
    }
    }
    PlayObjectSound(raceDef ? raceDef->sounds[SND_ATTACK] : nullptr, nullptr, kAttackSoundPriority, m_handle,
                    0, 0);
    return 1;
}

// ---- Orders and menus ----

void CWTower::UsePower(tagOrderDef* order) {
    if (!order)
        return;
    const auto* entries = static_cast<const std::uint32_t*>(order->args);
    // Without an argument array the count is 0, so the cases below that test it never read a
    // missing entry.
    const std::uint32_t count = entries ? order->argCount : 0;
    switch (FindProgramName(order->action)) {
    case kCmdHoldFire:
        holdFire = holdFire ? 0 : 1;
        OnStateChanged(1);
        // An upgrade or technology in the making is not given up for it.
        if (!program || program->Kind() != kProgCreate)
            SetProgram(nullptr, kProgramPriorityDefault);
        return;
    case kCmdAttackGround: {
        if (count == 0)
            return;
        // The hold must be cleared before SetProgram is called, which would otherwise free the new
        // program; the other attack orders below do the same.
        holdFire = 0;
        std::int16_t x = static_cast<std::int16_t>(entries[0] & 0xFFFF);
        std::int16_t y = static_cast<std::int16_t>(entries[0] >> 16);
        // With bit 31 set the entry is no cell, so the x and y split from it are replaced by the
        // object's: 0x80000012 means the object with handle 0x12.
        if (entries[0] & kTargetIsObject) {
            const CWVisualObject* object = GetObjectByHandle(static_cast<TObjectHandle>(entries[0] & 0xFFFF));
            if (!object)
                return;
            x = object->tileX;
            y = object->tileY;
        }
        SetProgram(MakeAttackGroundInPlaceProgram(x, y), kProgramPriorityDefault);
        return;
    }
    case kCmdAttackType: {
        if (count == 0 || !(entries[0] & kTargetIsObject))
            return;
        holdFire = 0;
        CWVisualObject* target = GetObjectByHandle(static_cast<TObjectHandle>(entries[0] & 0xFFFF));
        if (!target || (target->GetFlags() & kObjDying))
            return;
        SetProgram(MakeStationaryAttackProgram(target, target->GetClassId()), kProgramPriorityDefault);
        return;
    }
    case kCmdAttack:
        holdFire = 0;
        CWBuilding::UsePower(order);
        return;
    default:
        CWBuilding::UsePower(order);
        return;
    }
}

tagMenuDef* CWTower::GetObjectMenuDef() {
    const std::uint8_t local = GetGameSettings().localKingdom;
    if (!definition || !IsFriendOf(local))
        return nullptr;
    // Tested before the built and ownership checks, so it also answers for a friendly kingdom's
    // tower; the menus below are for the local player's own.
    if (program && currentCmd && (currentCmd->Id() == kCmdUpgrade || currentCmd->Id() == kCmdTechnology))
        return FindMenuDef("menu_stop");
    if (!IsBuilt() || kingdom != local)
        return nullptr;
    if (IsCannonOrRocket())
        return FindMenuDef(holdFire ? "tower_stone3" : "tower_stone2");
    return GetMenuDef(definition, race);
}

// ---- Save record ----

std::uint32_t CWTower::Save(CSaveWriter& writer) const {
    if (CWBuilding::Save(writer) != 0)
        return 1;
    // The picture is stored by name and looked up again in Load. Load reads the fields in this
    // same order, so both must change together.
    WriteSaveDrawDefName(writer, missileDraw);
    WriteSaveU16(writer, missilePeriod);
    WriteSaveU32(writer, holdFire);
    return 0;
}

std::uint32_t CWTower::Load(CSaveReader& reader) {
    if (CWBuilding::Load(reader) != 0)
        return 1;
    char name[kBuildingPictureNameSize] = {};
    bool ended = false;
    // Reads byte by byte up to and including the zero, so the stream then stands at the period. A
    // name that fills the whole buffer without a zero leaves ended false and is refused below.
    for (std::size_t i = 0; i < sizeof name && !ended; ++i) {
        if (!reader.ReadSaveField(&name[i], 1))
            return 1;
        ended = name[i] == '\0';
    }
    const std::uint16_t savedPeriod = ReadSaveU16(reader);
    const std::uint32_t savedHold = ReadSaveU32(reader);
    if (!ended || reader.Failed())
        return 1;
    // Trailing characters not above the blank are cut from the name.
    for (std::size_t n = std::strlen(name); n > 0 && static_cast<unsigned char>(name[n - 1]) <= ' '; --n)
        name[n - 1] = '\0';
    // An empty name is valid and means no picture; a name that finds none fails the load.
    tagDrawDef* picture = name[0] ? FindDrawDef(name) : nullptr;
    if (name[0] && !picture)
        return 1;
    // The tower's fields are set only after all checks have passed, so a refused record leaves
    // these three untouched, though the building's part has already been read.
    missileDraw = picture;
    missilePeriod = savedPeriod;
    holdFire = savedHold;
    return 0;
}
