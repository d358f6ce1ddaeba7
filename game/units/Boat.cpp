// The ship classes: CWBoat's water paths and boarding, and CWWarship's
// commands, fires, cannon, upgrades and save record.
#include "game/units/Boat.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "game/units/Missiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint16_t kClassHarbour = 54;
constexpr std::uint16_t kClassFishPatch = 115;
// Program kinds a boat reacts to when a unit wants to board.
constexpr std::uint16_t kProgMoveLoopKind = kProgMoveRepair; // 35
// The flag of a tile that lowers a ship's draw depth.
constexpr std::uint32_t kCellLowDepth = 1u << 21;
// Open water in the terrain bits of a cell.
constexpr std::uint32_t kCellTerrainWater = 0x40000;
// How far around a sinking ship land saves its passengers.
constexpr std::int32_t kSinkLandReach = 5;
// Flags of a unit placed inside another object when made.
constexpr std::uint32_t kObjPlacedInside = kObjNotOnMap;
// A fishing stroke.
constexpr std::uint32_t kFishPerStroke = 4;
constexpr std::uint32_t kFishingStrokeMs = 1400;
// The muzzle of the cannon lies this far from the ship's centre.
constexpr std::int32_t kMuzzleReach = 48;
constexpr std::int32_t kMuzzleSmokeRise = 24;
constexpr std::uint32_t kFoodType = 2;

// Holds a mode only while UnloadStep runs and is put back afterwards; GetShipUnloadMode lets code
// called during the unloading read it.
std::uint8_t g_unloadMode = 0;

// The refire time reached by each level (index: the new level).
constexpr std::uint32_t kRefireByLevel[kWarshipMaxLevel + 1] = {
    0, kWarshipRefireTime, 2400, 1900, 1500, 1200, 800};

// Indexed by the ship's present level. GetObjectMenuDef refuses levels outside 1 to
// kWarshipMaxLevel, so the null entry is not looked up.
const char* const kUpgradeMenus[kWarshipMaxLevel + 1] = {
    nullptr, "e_galleon", "e_galleon2", "e_galleon3", "e_galleon4", "e_galleon5", "e_galleon6"};

// Gives null for handle 0, for a handle that finds no object and for an object that is already
// dying, so callers need a single test.
CWVisualObject* LiveObject(TObjectHandle handle) {
    CWVisualObject* object = handle ? GetObjectByHandle(handle) : nullptr;
    return object && !(object->GetFlags() & kObjDying) ? object : nullptr;
}

// A position without a cell gives 0, which differs from the water value, so IsNearShore would
// count it as shore.
std::uint32_t TerrainOf(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    return cell ? cell->word & kCellTerrainMask : 0;
}

// The first unit of the list that runs a program of `kind`.
CWVisualObject* FirstBoarding(const TObjectHandle* handles, std::uint16_t count, std::uint16_t kind) {
    for (std::uint16_t i = 0; handles && i < count; ++i) {
        CWVisualObject* object = LiveObject(handles[i]);
        if (object && (object->GetFlags() & kObjUnit) && object->program && object->program->Kind() == kind)
            return object;
    }
    return nullptr;
}

} // namespace

std::uint8_t GetShipUnloadMode() {
    return g_unloadMode;
}

// ---- CWBoat ----

void CWBoat::OnBoardingRequest(const TObjectHandle* handles, std::uint16_t count) {
    // A ship without a passenger list cannot take anyone aboard, so the request is ignored.
    if (!containedObjects)
        return;
    // A unit that is entering a ship wins over one that runs the move loop, wherever the two stand
    // in the list. The ship sails to the first such unit's present tile; failing that, it follows
    // the other unit by handle.
    if (CWVisualObject* boarding = FirstBoarding(handles, count, kProgEnterShip)) {
        SetProgram(MakeMoveProgram(boarding->tileX, boarding->tileY, boarding->GetHandle(), 0, 0),
                   kProgramPriorityDefault);
        return;
    }
    if (CWVisualObject* following = FirstBoarding(handles, count, kProgMoveLoopKind))
        SetProgram(MakeMoveLoopProgram(following->GetHandle()), kProgramPriorityDefault);
}

std::uint32_t CWBoat::FindUnitPath(const TShortRect& goal, std::uint16_t depth, TUnitMove*& outMoves,
                                   std::uint16_t& outDepth, std::uint32_t flags) {
    // Size changes only the step cost function; goal, depth and flags go to the shared search as
    // they came.
    return FindPathWith(IsLarge() ? WaterAreaStepCost : WaterStepCost, goal, depth, outMoves, outDepth,
                        flags);
}

// ---- CWWarship: life ----

std::uint32_t CWWarship::Init(tagObjCreateData* createData) {
    if (CWBoat::Init(createData) != 0)
        return 1;
    // The kingdom's bonus enlarges the hold by a percentage, rounded down: capacity 5 with a bonus
    // of 30 gives 5 * 130 / 100 = 6. A ship made inside another object does not get it here. The
    // product is taken in 64 bits and capped, so a large bonus cannot overflow the 32-bit
    // capacity.
    if (!(m_flags & kObjPlacedInside) && containedObjects) {
        const TKingdom* record = GetKingdom(kingdom);
        const std::int64_t bonus = record ? record->objInShips : 0;
        const std::int64_t grown =
            static_cast<std::int64_t>(containedObjects->GetCapacity()) * (100 + bonus) / 100;
        containedObjects->SetCapacity(static_cast<std::int32_t>(std::min<std::int64_t>(grown, 0x7FFFFFFF)));
    }
    // A ship may be made already damaged, so its fires are set from its health at once.
    UpdateFires();
    return 0;
}

void CWWarship::Done() {
    // The fires are objects of their own that the ship holds by handle. They go before the base
    // class ends the ship, while its slots are still valid.
    for (int slot = 0; slot < kWarshipFireSlots; ++slot)
        DestroyFire(slot);
    fires = 0;
    CWBoat::Done();
}

// Null means a slot number out of range, an empty slot or a handle that no longer finds an object;
// AddFire treats the last two alike and fills the slot again.
CWVisualObject* CWWarship::GetFire(int slot) const {
    if (slot < 0 || slot >= kWarshipFireSlots)
        return nullptr;
    return fireHandles[slot] ? GetObjectByHandle(fireHandles[slot]) : nullptr;
}

void CWWarship::DestroyFire(int slot) {
    if (slot < 0 || slot >= kWarshipFireSlots)
        return;
    CWVisualObject* fire = GetFire(slot);
    // The slot is emptied before the fire is destroyed, so nothing that runs during the
    // destruction can reach the fire through the ship.
    fireHandles[slot] = 0;
    if (fire && !fire->IsBeingDestroyed())
        DestroyObject(fire, 0);
}

void CWWarship::AddFire(int slot, const char* animation) {
    // A slot whose fire still exists is left alone, so UpdateFires can ask for the same fire at
    // several stages without restarting its animation.
    if (slot < 0 || slot >= kWarshipFireSlots || GetFire(slot))
        return;
    // Clears a handle that no longer finds its fire, so the slot stays empty if the creation below
    // fails.
    fireHandles[slot] = 0;
    tagAnimCreateData record;
    // Half a 32-pixel tile per tile of size leads to the ship's centre: a ship 3 tiles wide puts
    // the fire 48 pixels from its left edge. The depth is one more than the ship's own.
    CreateObjData(record, static_cast<std::int16_t>(pixelX + 16 * width),
                  static_cast<std::int16_t>(pixelY + 16 * length), animation, 0, kAnimationLoopsForever,
                  static_cast<WORD>(depth + 1), 0, 0, 0, 0, 0, 0);
    if (CWVisualObject* fire = CreateObject(kKindAnimation, &record, 0))
        fireHandles[slot] = fire->GetHandle();
}

void CWWarship::UpdateFires() {
    // The percentage is rounded down, so 101 of 200 health counts as 50 and already lights the
    // first fire, while 31 of 200 counts as 15 and gives stage 3. A maximum of 0 counts as full
    // health, which avoids a division by zero.
    const std::uint32_t percent = maxHealth != 0 ? static_cast<std::uint32_t>(health) * 100 / maxHealth : 100;
    const std::uint16_t stage = percent >= 51 ? 0 : percent >= 36 ? 1 : percent >= 16 ? 2 : 3;
    // The stage equals the number of slots that should burn. Damage or healing within one stage
    // ends here and creates or destroys nothing.
    if (stage == fires)
        return;
    // Each case settles all three slots rather than just the next one, because a heavy hit or a
    // large repair can skip stages in either direction.
    switch (stage) {
    case 0:
        for (int slot = 0; slot < kWarshipFireSlots; ++slot)
            DestroyFire(slot);
        break;
    case 1:
        AddFire(0, "fire_small");
        DestroyFire(1);
        DestroyFire(2);
        break;
    case 2:
        AddFire(0, "fire_small");
        AddFire(1, "fire_small");
        DestroyFire(2);
        break;
    default:
        AddFire(0, "fire_small");
        AddFire(1, "fire_small");
        AddFire(2, "fire_big");
        break;
    }
    fires = stage;
}

void CWWarship::SetPixelPosition(std::int16_t x, std::int16_t y) {
    // The shift must be taken before the base class call, which overwrites the old position. The
    // fires are then moved by the same amount and keep their place on the ship.
    const std::int32_t dx = x - pixelX;
    const std::int32_t dy = y - pixelY;
    CWBoat::SetPixelPosition(x, y);
    if (dx == 0 && dy == 0)
        return;
    for (int slot = 0; slot < kWarshipFireSlots; ++slot)
        if (CWVisualObject* fire = GetFire(slot))
            fire->SetPixelPosition(static_cast<std::int16_t>(fire->pixelX + dx),
                                   static_cast<std::int16_t>(fire->pixelY + dy));
}

void CWWarship::Occupy() {
    CWBoat::Occupy();
    // The tile at tileX, tileY alone decides the depth, even for a ship that covers several tiles.
    // The choice is made again each time the ship occupies its cells.
    const TMapCell* cell = GetMapCell(tileX, tileY);
    SetDepth(cell && (cell->word & kCellLowDepth) ? 99 : 100);
}

// ---- CWWarship: combat ----

std::uint32_t CWWarship::TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) {
    // The base class may destroy the ship on a fatal hit. The handle is copied first, so that the
    // test after the call reads no member of an object that may be gone.
    const TObjectHandle self = m_handle;
    if (CWBoat::TakeDamage(damageKind, amount, attacker) == 0)
        return 0;
    // The fires follow the new health only if the handle still leads to this very object.
    if (GetObjectByHandle(self) == this)
        UpdateFires();
    return 1;
}

std::uint32_t CWWarship::Heal(std::uint16_t amount) {
    const std::uint32_t result = CWBoat::Heal(amount);
    // Runs after the base class has raised the health, so fires that no longer fit the percentage
    // go out at once.
    UpdateFires();
    return result;
}

// Experience has no effect on a warship: its level changes in ApplyUpgrade and Load instead.
void CWWarship::AddExperience(std::uint32_t, std::uint32_t) {}

std::uint32_t CWWarship::GetAttackDuration() {
    return refireTime;
}

std::uint32_t CWWarship::ApplyUpgrade() {
    // Going from level 2 to 3 shortens the refire time from 2400 to 1900. At the top level nothing
    // changes, yet the answer is still 1. The test also keeps the table index in range.
    if (shipLevel < kWarshipMaxLevel) {
        shipLevel = static_cast<std::uint8_t>(shipLevel + 1);
        refireTime = kRefireByLevel[shipLevel];
    }
    return 1;
}

void CWWarship::StrikeTarget(CWVisualObject* target) {
    if (!target)
        return;
    PlayObjectSound(raceDef ? raceDef->sounds[SND_ATTACK] : nullptr, nullptr, 9, m_handle, 0, 0);
    const std::int32_t cx = pixelX + 16 * width;
    const std::int32_t cy = pixelY + 16 * length;
    // Aim at the target's cells: its drawn rectangle follows the local
    // view's options and would part the machines of a network game.
    TShortRect rect;
    target->GetPixelTileRect(rect);
    const std::int32_t tx = (rect.left + rect.right) / 2;
    const std::int32_t ty = (rect.top + rect.bottom) / 2;
    // The longer of the two axis distances serves as the length, so the muzzle lies on a square
    // around the ship and not on a circle. A target 200 right and 100 down gives d = 200 and a
    // muzzle 48 right and 24 down.
    std::int32_t d = std::max(std::abs(tx - cx), std::abs(ty - cy));
    // A target on the same centre would divide by zero; with d = 1 the muzzle is simply the ship's
    // centre.
    if (d == 0)
        d = 1;
    const auto mx = static_cast<std::int16_t>(cx + (tx - cx) * kMuzzleReach / d);
    const auto my = static_cast<std::int16_t>(cy + (ty - cy) * kMuzzleReach / d);

    tagAnimCreateData smoke;
    CreateObjData(smoke, mx, static_cast<std::int16_t>(my - kMuzzleSmokeRise), "explosion_small", 0, 1,
                  kMissileDepth, 0xFFFF, 0, 1, 1, 3, 100);
    CreateObject(kKindAnimation, &smoke, 0);

    tagCannonCreateData ball;
    // The ball is given a point and not the target's handle, so its aim is fixed at the moment of
    // firing. The ship's handle goes along as its source.
    MakeCannonData(ball, mx, my, static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty), m_handle);
    ball.ballImage = "cb_metal";
    ball.image = "cb_metal_shadow";
    ball.trail = FindDrawDef("trail");
    // Without a race definition, or with a negative attack value, the ball does no damage. The
    // splash is half the direct damage rounded down: 25 gives 12.
    const std::int32_t damage = raceDef ? std::max<std::int32_t>(raceDef->attack, 0) : 0;
    ball.directDamage = static_cast<WORD>(damage);
    ball.splashDamage = static_cast<WORD>(damage / 2);
    ball.arc = 64;
    ball.startHeight = 24;
    ball.sightRange = 1;
    ball.trailInterval = 150;
    ball.speed = 300;
    CreateObject(kKindCannon, &ball, 0);
}

// ---- CWWarship: commands ----

TShortRect CWWarship::GrownRect(std::int32_t by) const {
    // The rectangle includes its edges and is cut at the map's border. On a map of 64, a ship of 3
    // by 3 at tile 1, 10 grown by 5 covers 0 to 8 across and 5 to 17 down. The inner maximum keeps
    // the bounds in order when there is no map.
    const std::int32_t last = GetMapSize() - 1;
    auto clamp = [last](std::int32_t v) {
        return static_cast<std::int16_t>(std::clamp(v, 0, std::max(last, 0)));
    };
    return TShortRect{clamp(tileX - by), clamp(tileY - by), clamp(tileX + width - 1 + by),
                      clamp(tileY + length - 1 + by)};
}

// Any cell that is not water counts as shore, not just land; SinkPassengers is stricter and looks
// for land alone.
bool CWWarship::IsNearShore(std::int32_t distance) const {
    if (GetMapSize() <= 0)
        return false;
    const TShortRect area = GrownRect(distance);
    for (std::int32_t y = area.top; y <= area.bottom; ++y)
        for (std::int32_t x = area.left; x <= area.right; ++x)
            if (TerrainOf(x, y) != kCellTerrainWater)
                return true;
    return false;
}

void CWWarship::SinkPassengers() {
    if (!containedObjects || GetMapSize() <= 0)
        return;
    // A single land cell within reach ends the method with the passengers still aboard, and the
    // base class's die step then runs with them. Only a ship far from land loses them here.
    const TShortRect area = GrownRect(kSinkLandReach);
    for (std::int32_t y = area.top; y <= area.bottom; ++y)
        for (std::int32_t x = area.left; x <= area.right; ++x)
            if (TerrainOf(x, y) == kCellTerrainLand)
                return;
    // The handles first: destroying a passenger may change the list.
    std::vector<TObjectHandle> passengers;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* passenger = FirstContained(it); passenger; passenger = NextContained(it))
        passengers.push_back(passenger->GetHandle());
    CAiServices& ai = GetAiServices();
    for (TObjectHandle handle : passengers) {
        // Each handle is looked up again, because destroying one passenger may have taken others
        // with it.
        CWVisualObject* passenger = GetObjectByHandle(handle);
        if (!passenger || passenger->IsBeingDestroyed())
            continue;
        // The AI is told while the unit still exists, as it receives the object itself and not a
        // handle.
        if ((passenger->GetFlags() & kObjUnit) && ai.HasAiManager())
            ai.OnUnitEvent(*passenger);
        // The passenger leaves the list before it is destroyed, so the ship does not keep an entry
        // for a dead object. The list is tested again in each round because the calls in this loop
        // may change the ship.
        if (containedObjects)
            containedObjects->Remove(passenger);
        DestroyObject(passenger, 0);
    }
}

std::int32_t CWWarship::ExecuteStep() {
    if (!currentCmd || !program)
        return CWBoat::ExecuteStep();
    // Operands come from cmdIn when it is set and otherwise from the command itself; the other
    // steps choose the same way. The kind of command is still read from currentCmd.
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    switch (currentCmd->Id()) {
    case kCmdDie:
        // The passengers are dealt with first, because the base class's step goes on with the
        // ship's own death.
        SinkPassengers();
        return CWBoat::ExecuteStep();
    case kCmdAttack: {
        const std::int32_t result = CWBoat::ExecuteStep();
        // In these steps 1 means done, 2 means failed and 0 means still running. Any other answer
        // of the base class is turned into 0, so the attack goes on.
        return result == 1 || result == 2 ? result : 0;
    }
    case kCmdFishing: {
        CWVisualObject* shoal = LiveObject(in->Handle());
        if (!shoal)
            return 2;
        // Opens the fishing that LeaveStep closes with EndFishing; the strokes between them come
        // through OnMessage. The idle picture is shown meanwhile, if the race has one.
        GetBuildingServices().BeginFishing(*shoal, *this);
        if (raceDef && raceDef->pictures[PIC_IDLE])
            SetDrawDef(raceDef->pictures[PIC_IDLE], -1, 0, 0);
        return 0;
    }
    case kCmdShipNearShore:
        // The limit keeps a huge unsigned distance from turning negative in the cast; GrownRect
        // then cuts the area to the map.
        return IsNearShore(static_cast<std::int32_t>(std::min<std::uint32_t>(in->A(), 0x7FFF))) ? 1 : 2;
    default:
        return CWBoat::ExecuteStep();
    }
}

std::uint32_t CWWarship::LeaveStep() {
    // Fishing alone needs an ending of its own here. If the shoal has died meanwhile there is
    // nothing left to close, and the step reports failure.
    if (!currentCmd || currentCmd->Id() != kCmdFishing)
        return CWBoat::LeaveStep();
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    CWVisualObject* shoal = LiveObject(in->Handle());
    return shoal ? GetBuildingServices().EndFishing(*shoal, *this) : 2;
}

std::uint32_t CWWarship::OnMessage(TCmdThread* thread) {
    // Only program step messages with a command in progress are looked at here. A message that
    // IsStepOf does not match to the current command falls through to the base class, as does
    // every other kind.
    if (!thread || thread->MessageID != kMsgProgramStep || !currentCmd)
        return CWBoat::OnMessage(thread);
    switch (currentCmd->Id()) {
    case kCmdUnload:
        if (IsStepOf(thread, kCmdUnload))
            return RunOwnStep(thread, [this](TCmdThread&, std::uint32_t&) { return UnloadStep(); });
        break;
    case kCmdFishing:
        // Of the steps started here, fishing is the one that passes on the delay, since it
        // repeats; the others finish in one go.
        if (IsStepOf(thread, kCmdFishing))
            return RunOwnStep(thread, [this](TCmdThread&, std::uint32_t& d) { return FishingStep(d); });
        break;
    case kCmdFindHarbor:
        if (IsStepOf(thread, kCmdFindHarbor))
            return RunOwnStep(thread, [this](TCmdThread&, std::uint32_t&) { return FindHarborStep(); });
        break;
    case kCmdFindFishPatch:
        if (IsStepOf(thread, kCmdFindFishPatch))
            return RunOwnStep(thread, [this](TCmdThread&, std::uint32_t&) { return FindFishPatchStep(); });
        break;
    case kCmdHasFish:
        if (IsStepOf(thread, kCmdHasFish))
            return RunOwnStep(thread, [this](TCmdThread&, std::uint32_t&) { return HasFishStep(); });
        break;
    default:
        break;
    }
    return CWBoat::OnMessage(thread);
}

std::uint16_t CWWarship::UnloadStep() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    // The old mode is kept and put back, so an unloading that starts inside another leaves the
    // outer one's mode as it was.
    const std::uint8_t saved = g_unloadMode;
    g_unloadMode = static_cast<std::uint8_t>(currentCmd->A());
    // Ashore near the point, on the landing region the command names.
    UnloadPassengers(*this, in->X1(), in->Y1(), g_unloadMode);
    g_unloadMode = saved;
    // The step reports done without asking how many passengers got ashore.
    return 1;
}

std::uint16_t CWWarship::FishingStep(std::uint32_t& delay) {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    CWVisualObject* shoal = LiveObject(in->Handle());
    if (!shoal)
        return 2;
    // The test comes before the subtraction because the amounts are unsigned and an overfull hold
    // would wrap to a huge number. With room for 3 the ship asks for 3 and not the usual 4, and
    // what it is given is cut to the room once more.
    const std::uint32_t room = carriedAmount < kFishingLoad ? kFishingLoad - carriedAmount : 0;
    const std::uint32_t given = GetBuildingServices().TakeFish(*shoal, std::min(kFishPerStroke, room));
    carriedAmount += std::min(given, room);
    carriedType = kFoodType;
    Invalidate(nullptr);
    // A full hold ends the step at once; otherwise the next stroke follows after the delay.
    if (carriedAmount >= kFishingLoad)
        return 1;
    delay = kFishingStrokeMs;
    return 0;
}

std::uint16_t CWWarship::FindHarborStep() {
    const ObjList* buildings = GetKingdomBuildings(kingdom);
    CWVisualObject* best = nullptr;
    std::int32_t bestDistance = 0;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* building = buildings ? buildings->First(it) : nullptr; building;
         building = buildings->Next(it)) {
        // Only finished harbours in the ship's own kingdom list are considered, although
        // GetDefaultAction also accepts an ally's harbour when the player points at it.
        if (building->GetClassId() != kClassHarbour || (building->GetFlags() & kObjDying) ||
            !GetBuildingServices().IsBuildingComplete(*building))
            continue;
        const std::int32_t distance = DistanceToObject(tileX, tileY, *building);
        // The comparison is strict, so of two harbours equally far away the one earlier in the
        // list is kept and the choice is repeatable.
        if (!best || distance < bestDistance) {
            best = building;
            bestDistance = distance;
        }
    }
    if (!best)
        return 2;
    // The handle goes into operand B of the output command for a later step to use. Without an
    // output command the step still answers that a harbour was found.
    if (cmdOut)
        cmdOut->SetB(best->GetHandle());
    return 1;
}

std::uint16_t CWWarship::FindFishPatchStep() {
    // The choice among the patches is left to the building services; this step just passes the
    // result on in operand B, as FindHarborStep does.
    CWVisualObject* patch = GetBuildingServices().FindFishPatch(*this);
    if (!patch)
        return 2;
    if (cmdOut)
        cmdOut->SetB(patch->GetHandle());
    return 1;
}

std::uint16_t CWWarship::HasFishStep() const {
    // Answers 1 for yes and 2 for no. With operand A equal to 2 any amount of fish is enough;
    // otherwise the hold must be full, so a half-filled ship gets 2.
    if (carriedType != kFoodType)
        return 2;
    if (currentCmd->A() == 2 && carriedAmount != 0)
        return 1;
    return carriedAmount < kFishingLoad ? 2 : 1;
}

std::uint32_t CWWarship::CheckCommandAbort() {
    // The base class's reason to abort comes first. The ship's own applies at one point of the
    // transport program, and the cheap tests stand before the search for shore.
    if (const std::uint32_t own = CWBoat::CheckCommandAbort(); own != 0)
        return own;
    if (!program || !currentCmd || program->Kind() != kProgTransport || program->Current() != 6 ||
        !IsNearShore(2))
        return 0;
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    CLandAnalysis* land = GetLandAnalysis();
    // Region 0 stands for no usable landing region, so the ship sails on. Past this test the land
    // analysis is known to exist, which the loops below rely on.
    const std::uint8_t area = land ? land->GetRegion(in->X1(), in->Y1()) : 0;
    if (area == 0)
        return 0;
    // The ship may stop as soon as the border of the area 2 cells around it touches the
    // destination's region; it need not reach the exact point. The first loop checks the top and
    // bottom rows, the second the left and right columns.
    const TShortRect r = GrownRect(2);
    for (std::int32_t x = r.left; x <= r.right; ++x)
        if (land->GetRegion(x, r.top) == area || land->GetRegion(x, r.bottom) == area)
            return 1;
    for (std::int32_t y = r.top; y <= r.bottom; ++y)
        if (land->GetRegion(r.left, y) == area || land->GetRegion(r.right, y) == area)
            return 1;
    return 0;
}

void CWWarship::UsePower(tagOrderDef* order) {
    // Only the fishing order is handled here. Its arguments are checked before anything changes,
    // so an order without them leaves the ship's present work alone.
    if (!order || FindProgramName(order->action) != kCmdFishing) {
        CWBoat::UsePower(order);
        return;
    }
    const auto* entries = static_cast<const std::uint32_t*>(order->args);
    if (!entries || order->argCount == 0)
        return;
    // The program kept from before idling is dropped, so it cannot come back in place of the new
    // order.
    FreeObjectProgram(&preIdleProgram);
    SetFlags(kObjKeptOnStop); // ordered by a player
    UnhookAll();
    // The low 16 bits of the first argument are the shoal's handle. If no program can be made,
    // none is set.
    if (TProgram* made = MakeFishingProgram(static_cast<TObjectHandle>(entries[0] & 0xFFFF)))
        SetProgram(made, kProgramPriorityDefault);
}

namespace {

// Dying patches are refused, so the ship is not sent to a shoal that is about to vanish.
int FilterFishPatch(CWVisualObject* object, int*, std::uintptr_t) {
    return object && !(object->GetFlags() & kObjDying) && object->GetClassId() == kClassFishPatch ? 1 : 0;
}

} // namespace

std::uint32_t CWWarship::GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& action,
                                          TObjectHandle& target) {
    // The point carries x in its low 16 bits and y in its high ones. Pixel 100, 70 lies in cell 3,
    // 2, as a cell is 32 pixels wide.
    const auto px = static_cast<std::int16_t>(pixelPoint & 0xFFFF);
    const auto py = static_cast<std::int16_t>(pixelPoint >> 16);
    const TShortPoint cell{static_cast<std::int16_t>(px / 32), static_cast<std::int16_t>(py / 32)};
    // Fish comes before a harbour, and both come before the base class's choice. The patch is
    // sought first under the pixel and then in the cell, so a click beside its picture still finds
    // it.
    if (Query(kQueryFishes, 0) != 0) {
        CWVisualObject* patch = PickActionObject(TShortPoint{px, py}, FilterFishPatch, 0);
        if (!patch)
            patch = FindObjectAtCell(cell, FilterFishPatch, 0, 0);
        if (patch) {
            action = kProgFishing;
            target = patch->GetHandle();
            return 1;
        }
    }
    if (CWVisualObject* harbour = FindObjectAtCell(cell, FilterByClassId, kClassHarbour, 0)) {
        // A harbour of the ship's own kingdom needs no diplomacy test. One that is neither own nor
        // allied falls through to the base class, which may choose another action.
        if (harbour->kingdom == kingdom || TestDiplomacy(harbour->kingdom, kingdom, kDiploAlly) != 0) {
            action = kProgUnloadResource;
            target = harbour->GetHandle();
            return 1;
        }
    }
    return CWBoat::GetDefaultAction(pixelPoint, action, target);
}

// ---- CWWarship: panel and menu ----

std::uintptr_t CWWarship::Query(std::uint32_t id, std::uintptr_t argument) {
    switch (id) {
    case kQueryFillInfo: {
        // The base class fills the panel first and the level is added after it. The argument is
        // the address of the panel's buffer; 0 means there is none to write to.
        const std::uintptr_t answer = CWBoat::Query(id, argument);
        if (argument != 0) {
            CObjectInfoWriter info(reinterpret_cast<std::uint8_t*>(argument));
            info.SetValuef(2, "levelicon", "%d", shipLevel);
        }
        return answer;
    }
    case kQueryNotLiving:
    case kQueryNoLevel:
        return 1;
    default:
        return CWBoat::Query(id, argument);
    }
}

tagMenuDef* CWWarship::GetObjectMenuDef() {
    // Only the local player's own ships offer a menu; an ally's ship passes the first test but not
    // the second.
    if (!IsFriendOf(GetGameSettings().localKingdom) || kingdom != GetGameSettings().localKingdom)
        return nullptr;
    // While an upgrade is still counting, the stop menu replaces the next upgrade, so a second one
    // cannot be ordered from the menu.
    if (currentCmd && currentCmd->Id() == kCmdUpgrade && program &&
        TUnitCommandState::Counter(*program) < TUnitCommandState::Total(*program))
        return FindMenuDef("menu_stop");
    if (shipLevel < 1 || shipLevel > kWarshipMaxLevel)
        return nullptr;
    return FindMenuDef(kUpgradeMenus[shipLevel]);
}

std::uint32_t CWWarship::GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]) {
    if (!order)
        return 0;
    // The order may name its object in three places: the target wins, then the class name, then
    // the order's own name.
    const char* name =
        order->target[0] ? order->target : (order->className[0] ? order->className : order->name);
    const tagRaceDef* part = GetRaceDef(FindObjectDef(name, kingdom), race);
    if (!part)
        return 0;
    // Negative costs are stored as 0. The answer rests on the first four costs, so an object that
    // has just the fifth gives 0 although that cost is written. If no definition is found, the
    // array is left untouched.
    for (int i = 0; i < 5; ++i)
        costs[i] = part->cost[i] > 0 ? static_cast<std::uint32_t>(part->cost[i]) : 0;
    return costs[0] | costs[1] | costs[2] | costs[3] ? 1 : 0;
}

// ---- CWWarship: save, debug text, checksum ----

std::uint32_t CWWarship::Save(CSaveWriter& writer) const {
    if (CWBoat::Save(writer) != 0)
        return 1;
    for (int slot = 0; slot < kWarshipFireSlots; ++slot) {
        const CWVisualObject* fire = GetFire(slot);
        // An empty slot is written as 0. The fire is handed over as a CTimedObject pointer, and
        // Load casts back through the same type; the two must agree.
        WriteSaveU32(writer,
                     fire ? writer.AddSaveChunk(static_cast<const CTimedObject*>(fire), kSaveTypeGameObject)
                          : 0);
    }
    // Load reads these fields in the same order and widths, after the ids of the fires, so a
    // change here needs the same change there.
    WriteSaveU16(writer, fires);
    WriteSaveU32(writer, refireTime);
    WriteSaveU8(writer, shipLevel);
    return 0;
}

std::uint32_t CWWarship::Load(CSaveReader& reader) {
    if (CWBoat::Load(reader) != 0)
        return 1;
    // Everything is read into local variables and checked before any of the warship's own fields
    // is set, so a bad record leaves them as they were.
    std::uint32_t ids[kWarshipFireSlots];
    for (std::uint32_t& id : ids)
        id = ReadSaveU32(reader);
    const std::uint16_t savedFires = ReadSaveU16(reader);
    const std::uint32_t savedRefire = ReadSaveU32(reader);
    const std::uint8_t savedLevel = ReadSaveU8(reader);
    // The level is later used as an index into the refire and menu tables, so a value outside 1 to
    // kWarshipMaxLevel must not get through.
    if (reader.Failed() || savedFires > kWarshipFireSlots || savedLevel < 1 || savedLevel > kWarshipMaxLevel)
        return 1;
    TObjectHandle handles[kWarshipFireSlots] = {};
    for (int slot = 0; slot < kWarshipFireSlots; ++slot) {
        // Without remapping the slots come out empty. The ids were still read above, because the
        // fields after them would otherwise be read from the wrong place.
        if (ids[slot] == 0 || !reader.IsRemapping())
            continue;
        auto* fire = static_cast<CWVisualObject*>(
            static_cast<CTimedObject*>(LoadSavedObject(reader, ids[slot], kSaveTypeGameObject)));
        if (!fire)
            return 1;
        handles[slot] = fire->GetHandle();
    }
    std::copy(std::begin(handles), std::end(handles), std::begin(fireHandles));
    fires = savedFires;
    refireTime = savedRefire;
    shipLevel = savedLevel;
    return 0;
}

void CWWarship::DumpDebugInfo() {
    CWBoat::DumpDebugInfo();
    SyncLogPrintf("Fires: %d,%d\r\n", fires, kWarshipFireSlots);
    SyncLogPrintf("Refire Time: %d\r\n", static_cast<std::int32_t>(refireTime));
    SyncLogPrintf("Level: %d\r\n", shipLevel);
}

std::uint32_t CWWarship::GetSyncChecksum() {
    // The sum wraps as unsigned arithmetic. The stage of the fires is included, but not their
    // handles.
    return CWBoat::GetSyncChecksum() + shipLevel + fires + refireTime;
}
