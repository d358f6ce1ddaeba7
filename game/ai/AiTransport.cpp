// Water transport: the crossing of units between two pieces of land by ship,
// for the units of every kingdom, and for computer players their fleet filed
// by water region, the wish for ships and harbours on each water, the search
// for fishing grounds and the building of ships, fishing boats and harbours.
#include "game/ai/AiTransport.h"

#include "game/ai/AiClasses.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/buildings/Fishpatch.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "gamedata/defs/ObjectDefs.h"

#include <algorithm>
#include <vector>

namespace {

// A water must have more cells than this, so at least 60, before FindShipInRegion sets a first
// ship wish for it.
constexpr std::uint32_t kShipWishSize = 59;
constexpr std::uint16_t kMostWantedShips = 4;
// These three are positions in the command list of a transport program, compared with Current or
// passed to Cmd. They must stay in step with the programs that the transport builders make.
constexpr std::uint16_t kTransportLandingCmd = 7;
constexpr std::uint16_t kTransportSailCmd = 6;
constexpr std::uint16_t kTransportWaitCmd = 8;
constexpr std::uint32_t kGroupTransportDistance = 32;
constexpr std::int32_t kHarbourNear = 21;
constexpr std::int32_t kShoalNear = 64;
constexpr std::size_t kMostFishingBoats = 5;
constexpr int kShipRow = 0;
constexpr int kFishRow = 2;

bool IsValidRegion(std::uint8_t r) {
    return r != kRegionNone && r != kRegionGivenUp;
}

bool IsLive(const CWVisualObject* o) {
    return o && !(o->GetFlags() & kAiObjDead);
}

bool IsLiveEntry(const TAiListEntry& e) {
    // The handle is looked up before the object is touched, so an entry whose object is gone is
    // dropped without following its old pointer.
    return e.object && GetObjectByHandle(e.handle) == e.object && IsLive(e.object);
}

std::int32_t Gap(const CWVisualObject* a, const CWVisualObject* b) {
    return DistanceRects(AiObjectRect(a), AiObjectRect(b));
}

// A point without a valid region of its own takes one from the 3 by 3 tiles around it; 0 means
// that none was found there.
std::uint8_t RegionAtPoint(std::int16_t x, std::int16_t y) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land)
        return 0;
    const std::uint8_t r = land->GetRegion(x, y);
    if (IsValidRegion(r))
        return r;
    const std::uint8_t near = FindNearestRegion(x - 1, y - 1, x + 1, y + 1, 0);
    return IsValidRegion(near) ? near : 0;
}

// The occupants and passengers a ship has, against its room.
bool HasPlace(const CWVisualObject* ship, std::uint32_t extra) {
    const ObjList* inside = ship->containedObjects;
    if (!inside)
        return false;
    const std::int32_t capacity = inside->GetCapacity();
    // A negative capacity means no limit. Otherwise one place must remain after `extra`: with room
    // for 6, 4 inside and 2 extra, 6 < 6 fails and the ship is full.
    return capacity < 0 || inside->GetCount() + extra < static_cast<std::uint32_t>(capacity);
}

// Whether a ship can take the unit for a crossing to land region `to`.
bool IsUsableShip(CWVisualObject* ship, CWVisualObject* unit, std::uint8_t to, bool forAi) {
    if (!IsLive(ship) || !HasPlace(ship, 0))
        return false;
    if (unit && unit->kingdom != ship->kingdom)
        return false;
    const TProgram* program = GetCurrentProgram(ship, false);
    // A ship with no program or an idle one is free for any crossing; the checks below are about
    // joining a voyage that is already ordered.
    if (!program || program->Kind() == kProgIdle)
        return true;
    // The landing command at index 7 is read below, so a shorter program cannot be used.
    if (program->Kind() != kProgTransport || program->Count() <= kTransportLandingCmd)
        return false;
    // For a computer player a ship may be joined before command 6 or while it waits at command 8,
    // but not at the other steps.
    if (forAi && !(program->Current() < kTransportSailCmd || program->Current() == kTransportWaitCmd))
        return false;
    const auto landing = static_cast<std::uint8_t>(program->Cmd(kTransportLandingCmd)->A());
    CLandAnalysis* land = GetLandAnalysis();
    // A ship with a voyage is shared only if it lands in the wanted region or in one connected
    // with it.
    if (!land || !IsValidRegion(landing) || !(landing == to || land->AreRegionsConnected(landing, to)))
        return false;
    // BoardShip lists a unit here as soon as it is ordered aboard. Adding the list to the
    // occupants keeps promised places from being given away again.
    const ObjList* passengers = GetProgramPassengers(program);
    return HasPlace(ship, passengers ? passengers->GetCount() : 0);
}

// The first transport ship that the civilisation may have. Whether it can be
// launched yet is not asked: the ship is launched at a harbour, and a
// kingdom without one would otherwise never want the harbour either.
std::uint16_t ShipClassFor(PlayerAi& ai) {
    // The order is the order of preference. A result of 0 means that no class is open to the
    // civilisation, and PlanShips then orders no transport ships.
    for (std::uint16_t kind : {kAiKindHulk, kAiKindXebec, kAiKindGalleon}) {
        const TObjectDef* def = FindObjectDef(kind, ai.Player);
        if (def && IsAvail(def, ai.Civilisation))
            return kind;
    }
    return 0;
}

bool IsWorkingHarbour(const TAiListEntry& e) {
    // PlanShips counts a harbour still under construction as present, but only one that passes
    // this test can launch a ship.
    if (!IsLiveEntry(e))
        return false;
    const CWBuilding* b = AsBuilding(e.object);
    return b && b->IsBuilt();
}

} // namespace

bool IsTransportShipKind(std::uint16_t kind) {
    return kind == kAiKindGalleon || kind == kAiKindHulk || kind == kAiKindXebec;
}

// Takes the water under the object's own tile if there is one. Otherwise it looks around the
// object's rectangle, which is how a harbour on the shore is given its water. Returns 0 when none
// is found.
std::uint8_t WaterRegionOf(const CWVisualObject* object) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land || !object)
        return 0;
    const TMapCell* cell = GetMapCell(object->tileX, object->tileY);
    const std::uint8_t r = land->GetRegion(object->tileX, object->tileY);
    if (cell && (cell->word & kCellTerrainMask) != kCellTerrainLand && IsValidRegion(r) &&
        land->GetRegionRecord(r).kind != kRegionLand)
        return r;
    const TAiRect rect = AiObjectRect(object);
    // Widens the search one tile at a time up to 3, so water close by is taken before water
    // further off.
    for (int w = 1; w <= 3; ++w) {
        const std::uint8_t near = FindNearestRegion(rect.x1 - w, rect.y1 - w, rect.x2 + w, rect.y2 + w, 2);
        if (IsValidRegion(near) && land->GetRegionRecord(near).kind != kRegionLand)
            return near;
    }
    return 0;
}

// The kind of the region is not checked: an object standing on water gets that water's region.
// Callers that need land must test the record, as ArrangeTransport does.
std::uint8_t LandRegionOf(const CWVisualObject* object) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land || !object)
        return 0;
    const std::uint8_t r = land->GetRegion(object->tileX, object->tileY);
    if (IsValidRegion(r))
        return r;
    const TAiRect rect = AiObjectRect(object);
    const std::uint8_t near = FindNearestRegion(rect.x1 - 1, rect.y1 - 1, rect.x2 + 1, rect.y2 + 1, 0);
    return IsValidRegion(near) ? near : 0;
}

// Returns 0 when no crossing applies (a region is unknown, or both ends are the same or
// connected), 1 when the unit was sent to a ship, and 2 when the regions are apart but no
// transport could be arranged. A `region` other than 0 overrides the one found at x, y.
int ArrangeTransport(CWVisualObject* unit, std::int16_t x, std::int16_t y, std::uint8_t region,
                     std::uint32_t mode) {
    CLandAnalysis* land = GetLandAnalysis();
    if (!land || !unit)
        return 0;
    const std::uint8_t a = LandRegionOf(unit);
    const std::uint8_t b = region != 0 ? region : RegionAtPoint(x, y);
    if (!IsValidRegion(a) || !IsValidRegion(b) || a == b || land->AreRegionsConnected(a, b))
        return 0;
    if (land->GetRegionRecord(a).kind != kRegionLand || land->GetRegionRecord(b).kind != kRegionLand)
        return 2;
    const std::uint8_t pair = land->GetPair(a, b);
    // The two lands need a third region in common, the water between them, and must neither touch
    // nor be joined by a bridge.
    if (!(pair & kPairCommonThird) || (pair & (kPairTouch | kPairBridge)))
        return 2;
    CWVisualObject* ship = nullptr;
    AiManager* manager = TheAiManager();
    // A computer player searches its fleet by water, which also updates its ship wishes. Other
    // kingdoms have no such lists, so their units are searched one by one.
    if (PlayerAi* ai = manager ? manager->GetAi(unit->kingdom) : nullptr)
        ship = ai->FindShipForCrossing(a, b, unit);
    else
        ship = FindShipForUnit(unit, x, y);
    if (!ship)
        return 2;
    return BoardShip(unit, ship, x, y, mode) ? 1 : 2;
}

// Picks the usable ship with the smallest gap to the unit; on equal gaps the one found first
// stays.
CWVisualObject* FindShipForUnit(CWVisualObject* unit, std::int16_t x, std::int16_t y) {
    CLandAnalysis* land = GetLandAnalysis();
    if (!land || !unit)
        return nullptr;
    const std::uint8_t a = LandRegionOf(unit);
    const std::uint8_t b = RegionAtPoint(x, y);
    if (!IsValidRegion(a) || !IsValidRegion(b) || a == b)
        return nullptr;
    ObjList* units = GetKingdomUnits(unit->kingdom);
    if (!units)
        return nullptr;
    CWVisualObject* best = nullptr;
    std::int32_t bestGap = 0;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = units->First(it); o; o = units->Next(it)) {
        if (!IsTransportShipKind(o->GetClassId()))
            continue;
        const std::uint8_t w = WaterRegionOf(o);
        // The ship's water must touch both the unit's land and the destination, or the ship could
        // not serve both shores.
        if (!IsValidRegion(w) || !(land->GetPair(w, a) & kPairTouch) || !(land->GetPair(w, b) & kPairTouch))
            continue;
        if (!IsUsableShip(o, unit, b, false))
            continue;
        const std::int32_t gap = Gap(unit, o);
        if (!best || gap < bestGap) {
            best = o;
            bestGap = gap;
        }
    }
    return best;
}

// Orders the unit to use the ship and enters it as a passenger of the ship's transport program,
// which is created if the ship has none. Returns true only once the unit is on that passenger
// list.
bool BoardShip(CWVisualObject* unit, CWVisualObject* ship, std::int16_t x, std::int16_t y,
               std::uint32_t mode) {
    if (!IsLive(unit) || !IsLive(ship))
        return false;
    // The program the unit was given: an approaching group keeps together
    // on the ship.
    const TProgram* saved = unit->program;
    const bool approach = saved && saved->Kind() == kProgApproach;
    TApproachGroup group;
    // The gathering area and value are copied out now, because SetProgram below replaces the
    // program they come from. The count check covers the reads of commands 1 and 2.
    if (approach && saved->Count() > 3) {
        const TProgramCmd* gather = saved->Cmd(2);
        group.area = {gather->X1(), gather->Y1(), gather->X2(), gather->Y2()};
        group.value = saved->Cmd(1)->B();
    }
    const TObjectHandle shipHandle = ship->GetHandle();
    const TObjectHandle unitHandle = unit->GetHandle();
    unit->SetProgram(MakeUseTransportProgram(shipHandle, x, y, mode), kProgramPriorityDefault);
    // Setting a program can have side effects, so both objects are looked up again by handle
    // before their pointers are used further.
    if (GetObjectByHandle(shipHandle) != ship || GetObjectByHandle(unitHandle) != unit)
        return false;
    TProgram* current = GetCurrentProgram(ship, false);
    // A ship that already has a transport program keeps it together with its destination; the unit
    // just joins the voyage.
    if (!current || current->Kind() != kProgTransport) {
        TProgram* sail = approach ? MakeTransportGroupProgram(x, y, group, kGroupTransportDistance)
                                  : MakeTransportProgram(x, y);
        ship->SetProgram(sail, kProgramPriorityDefault);
        if (GetObjectByHandle(shipHandle) != ship)
            return false;
        current = GetCurrentProgram(ship, false);
    }
    // Checked once more because the new program need not have become the current one.
    if (!current || current->Kind() != kProgTransport)
        return false;
    ObjList* passengers = MakeProgramPassengers(current);
    if (!passengers)
        return false;
    passengers->AddUnique(unit);
    return true;
}

// ---- The computer player's fleet ----

CWVisualObject* PlayerAi::FindShipForCrossing(std::uint8_t a, std::uint8_t b, CWVisualObject* unit) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land || a == b || !IsValidRegion(a) || !IsValidRegion(b))
        return nullptr;
    if (land->GetRegionRecord(a).kind != kRegionLand || land->GetRegionRecord(b).kind != kRegionLand ||
        !(land->GetPair(a, b) & kPairCommonThird))
        return nullptr;
    CWVisualObject* best = nullptr;
    std::int32_t bestGap = 0;
    // Asks each water that touches both lands and keeps the ship nearest to the unit. The calls
    // also raise ship wishes, so waters without a usable ship matter too. With a null unit the
    // first usable ship is returned at once.
    for (int w = 1; w < land->GetRegionCount(); ++w) {
        const auto water = static_cast<std::uint8_t>(w);
        if (!(land->GetPair(water, a) & kPairTouch) || !(land->GetPair(water, b) & kPairTouch))
            continue;
        CWVisualObject* ship = FindShipInRegion(water, b, unit);
        if (!ship)
            continue;
        if (!unit)
            return ship;
        const std::int32_t gap = Gap(unit, ship);
        if (!best || gap < bestGap) {
            best = ship;
            bestGap = gap;
        }
    }
    if (best)
        Fold(best->GetHandle());
    return best;
}

// Picks a ship on one water and, as a side effect, adjusts how many ships the AI wants there.
// PlanShips later turns that wish into orders.
CWVisualObject* PlayerAi::FindShipInRegion(std::uint8_t water, std::uint8_t destination,
                                           CWVisualObject* unit) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land || !IsValidRegion(water))
        return nullptr;
    SizeRegionTables();
    if (land->GetRegionRecord(water).cellCount > kShipWishSize && WantedShips[water] == 0)
        WantedShips[water] = 1;
    // No ship of the AI was ever on this water: nothing to choose from.
    if (ShipsByRegion[water].empty())
        return nullptr;
    CWVisualObject* best = nullptr;
    std::int32_t bestGap = 0;
    std::uint32_t ships = 0;
    for (const TAiListEntry& e : ShipsByRegion[water]) {
        if (!IsLiveEntry(e))
            continue;
        // Busy ships are counted as well, since the wish below is compared with the ships that
        // exist, not with those that are free.
        ++ships;
        if (!IsUsableShip(e.object, unit, destination, true))
            continue;
        // Without a unit there is no distance to compare, so the first usable ship will do.
        if (!unit) {
            best = e.object;
            break;
        }
        const std::int32_t gap = Gap(unit, e.object);
        if (!best || gap < bestGap) {
            best = e.object;
            bestGap = gap;
        }
    }
    // The wish rises only when all wanted ships exist and none is usable. With a wish of 1 and one
    // busy ship it becomes 2; further calls leave it at 2 until a second ship is there. It stops
    // at 4.
    if (!best && WantedShips[water] <= ships && WantedShips[water] < kMostWantedShips)
        ++WantedShips[water];
    return best;
}

// The five tables are sized together, so checking one is enough. Before the first call they are
// empty, and code that does not call this must check their size before indexing.
void PlayerAi::SizeRegionTables() {
    if (ShipsByRegion.size() >= kRegionRecords)
        return;
    ShipsByRegion.resize(kRegionRecords);
    HarboursByRegion.resize(kRegionRecords);
    WantedShips.resize(kRegionRecords, 0);
    WantedHarbours.resize(kRegionRecords, 0);
    HarbourSites.resize(kRegionRecords, kAiNoPoint);
}

// The ship is filed under the water it is on now and is not moved when it sails elsewhere. Without
// a water region nearby it is not filed.
void PlayerAi::AddShip(CWVisualObject* ship) {
    const std::uint8_t r = WaterRegionOf(ship);
    if (!IsValidRegion(r))
        return;
    SizeRegionTables();
    AddToList(ShipsByRegion[r], ship);
}

void PlayerAi::RemoveShip(CWVisualObject* ship) {
    // A ship may have sailed on: look in every list.
    for (TAiList& list : ShipsByRegion)
        RemoveFromList(list, ship);
}

void PlayerAi::AddHarbour(CWVisualObject* harbour) {
    const std::uint8_t r = WaterRegionOf(harbour);
    if (!IsValidRegion(r))
        return;
    SizeRegionTables();
    AddToList(HarboursByRegion[r], harbour);
}

void PlayerAi::RemoveHarbour(CWVisualObject* harbour) {
    for (TAiList& list : HarboursByRegion)
        RemoveFromList(list, harbour);
}

// Looks for a shoal that none of the AI's boats works yet, in one water or, with `water` 0, in all
// of them. The best choice is a shoal near a finished harbour, then one in a water that already
// wants a harbour, then any other near home. `harbourOut` is filled only in the first case.
CWVisualObject* PlayerAi::FindFishingSite(CWVisualObject** harbourOut, std::uint8_t water) {
    if (harbourOut)
        *harbourOut = nullptr;
    const CWFishpatchRegistry* registry = GetFishpatchRegistry();
    const ObjList* shoals = registry ? registry->GetList() : nullptr;
    if (!shoals || shoals->GetCount() == 0)
        return nullptr;
    // The shoals that the AI's boats already work.
    std::vector<const CWVisualObject*> worked;
    for (const TAiListEntry& e : FishingBoats) {
        if (!IsLiveEntry(e))
            continue;
        const TProgram* program = GetCurrentProgram(e.object, false);
        if (program && program->Kind() == kProgFishing)
            if (const CWVisualObject* target = AiProgramTarget(e.object))
                worked.push_back(target);
    }
    const std::uint32_t home = PackPoint(HomeX, HomeY);
    CWVisualObject *withHarbour = nullptr, *wantedWater = nullptr, *otherWater = nullptr;
    CWVisualObject* bestHarbour = nullptr;
    std::int32_t harbourGap = 0, wantedGap = 0, otherGap = 0;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* shoal = shoals->First(it); shoal; shoal = shoals->Next(it)) {
        if (!IsLive(shoal) || std::find(worked.begin(), worked.end(), shoal) != worked.end())
            continue;
        const std::uint8_t r = WaterRegionOf(shoal);
        if (!IsValidRegion(r) || (water != 0 && r != water))
            continue;
        bool hasHarbours = false;
        if (r < HarboursByRegion.size())
            for (const TAiListEntry& h : HarboursByRegion[r]) {
                if (!IsLiveEntry(h))
                    continue;
                // Set before the check for a finished harbour: one under construction offers no
                // launch yet, but it keeps the shoal from causing a wish for another harbour on
                // the same water.
                hasHarbours = true;
                if (!IsWorkingHarbour(h))
                    continue;
                const std::int32_t gap = Gap(shoal, h.object);
                // Shoal and harbour are replaced together, so they remain the closest pair over
                // all waters searched.
                if (!withHarbour || gap < harbourGap) {
                    withHarbour = shoal;
                    bestHarbour = h.object;
                    harbourGap = gap;
                }
            }
        if (hasHarbours)
            continue;
        // With no harbour on the water, distance is measured from the AI's home instead.
        const std::int32_t gap = DistancePointRect(home, AiObjectRect(shoal));
        const bool wanted = r < WantedHarbours.size() && WantedHarbours[r] != 0;
        if (wanted && (!wantedWater || gap < wantedGap)) {
            wantedWater = shoal;
            wantedGap = gap;
        } else if (!wanted && (!otherWater || gap < otherGap)) {
            otherWater = shoal;
            otherGap = gap;
        }
    }
    // The limit itself is excluded: a gap of 20 is accepted, while 21 falls through to the shoals
    // without a harbour.
    if (withHarbour && harbourGap < kHarbourNear) {
        if (harbourOut)
            *harbourOut = bestHarbour;
        return withHarbour;
    }
    if (wantedWater && wantedGap < kShoalNear)
        return wantedWater;
    if (otherWater && otherGap < kShoalNear) {
        const std::uint8_t r = WaterRegionOf(otherWater);
        // The tables may still be empty here, so they are sized before the wish is written. From
        // the next call on, this water belongs to the wanted group.
        SizeRegionTables();
        WantedHarbours[r] = 1;
        HarbourSites[r] = PackPoint(otherWater->tileX, otherWater->tileY);
        return otherWater;
    }
    return nullptr;
}

// Orders transport ships, then at most one fishing boat, then at most one harbour. Returns 1 only
// when a harbour was placed; launched ships and boats do not show in the result.
int PlayerAi::PlanShips() {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land)
        return 0;
    // Empty tables give 0 here, and the ship loop does not run.
    const int regions = std::min<int>(land->GetRegionCount(), static_cast<int>(WantedShips.size()));
    std::uint16_t shipClass = ShipClassFor(*this);
    if (shipClass != 0)
        for (int r = 1; r < regions; ++r) {
            std::uint32_t ships = 0;
            for (const TAiListEntry& e : ShipsByRegion[r])
                ships += IsLiveEntry(e) ? 1 : 0;
            if (WantedShips[r] == 0 || WantedShips[r] <= ships)
                continue;
            std::int32_t cost[4];
            GetCost(shipClass, cost);
            // If a hulk is too dear, an enabled xebec is tried at its own price. The switch holds
            // for the remaining waters of this call too.
            if (!CanAfford(cost, kShipRow, 1, false) && shipClass == kAiKindHulk) {
                const TObjectDef* xebec = FindObjectDef(kAiKindXebec, Player);
                if (xebec && IsEnabled(xebec, Civilisation)) {
                    shipClass = kAiKindXebec;
                    GetCost(shipClass, cost);
                }
            }
            // The first ship that cannot be paid for is entered as a demand and ends the ship
            // loop, so lower region numbers go first. Boats and harbours are still considered.
            if (!CanAfford(cost, kShipRow, 1, false)) {
                AddDemand(cost, kShipRow, 1);
                break;
            }
            Fold(static_cast<std::uint32_t>(r));
            bool hasHarbour = false;
            for (const TAiListEntry& h : HarboursByRegion[r]) {
                if (!IsLiveEntry(h))
                    continue;
                hasHarbour = true;
                // An unfinished or busy harbour is passed over, but it has already set hasHarbour,
                // so no further harbour is requested because of it.
                if (!IsWorkingHarbour(h) || h.object->program)
                    continue;
                if (GiveUnitProgram(h.object, MakeCreateProgram(shipClass, kCmdCreate), h.object->tileX,
                                    h.object->tileY, nullptr)) {
                    // Paid only after the harbour has accepted the program.
                    PayCost(cost);
                }
                // One launch attempt per water and call, whether or not the harbour took the
                // order.
                break;
            }
            // The harbour loop at the end of this method reads this wish in the same call.
            if (!hasHarbour)
                WantedHarbours[r] = 1;
        }

    // Fishing boats at an idle harbour by a free shoal.
    const TObjectDef* boat = FindObjectDef(kAiKindFishingBoat, Player);
    if (!IsDeathmatchGame() && FishingBoats.size() < kMostFishingBoats && boat &&
        IsEnabled(boat, Civilisation)) {
        CWVisualObject* harbour = nullptr;
        // A shoal may come back without a harbour; then no boat is ordered, but the search may
        // have left a harbour wish for the loop below.
        if (FindFishingSite(&harbour, 0) && harbour && !harbour->program) {
            std::int32_t cost[4];
            GetCost(kAiKindFishingBoat, cost);
            if (CanAfford(cost, kFishRow, 1, false)) {
                if (GiveUnitProgram(harbour, MakeCreateProgram(kAiKindFishingBoat, kCmdCreate),
                                    harbour->tileX, harbour->tileY, nullptr)) {
                    PayCost(cost);
                }
            } else {
                AddDemand(cost, kFishRow, 1);
            }
        }
    }

    // Harbours on the waters that want one.
    const TObjectDef* harbourDef = FindObjectDef(kAiKindHarbor, Player);
    if (!harbourDef || !IsEnabled(harbourDef, Civilisation))
        return 0;
    // Measured only now, because FindFishingSite may just have sized the tables.
    const int waters = std::min<int>(land->GetRegionCount(), static_cast<int>(WantedHarbours.size()));
    for (int r = 1; r < waters; ++r) {
        std::uint32_t harbours = 0;
        for (const TAiListEntry& e : HarboursByRegion[r])
            harbours += IsLiveEntry(e) ? 1 : 0;
        // Unfinished harbours count, so a wish of 1 is met as soon as building has begun.
        if (WantedHarbours[r] == 0 || WantedHarbours[r] <= harbours)
            continue;
        std::int32_t cost[4];
        GetCost(kAiKindHarbor, cost);
        // The harbour is charged to the ship row if ships are wanted on this water, otherwise to
        // the fishing row.
        const int row = WantedShips[r] != 0 ? kShipRow : kFishRow;
        // A harbour that cannot be paid for ends the planning, so the demand is entered for one
        // water only.
        if (!CanAfford(cost, row, 1, false)) {
            AddDemand(cost, row, 1);
            return 0;
        }
        // The hint is set only while ProduceOne runs, and clearing it afterwards keeps later
        // productions from being tied to this water.
        HarbourRegionHint = static_cast<std::uint8_t>(r);
        CWVisualObject* placed = ProduceOne(kAiKindHarbor);
        HarbourRegionHint = 0;
        // If no harbour could be placed on this water, the next one is tried.
        if (placed)
            return 1;
    }
    return 0;
}
