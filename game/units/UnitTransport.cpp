// The unit base's holder, passenger, group and search steps: putting the
// passengers ashore ("Unload"), the nearness test of boarding and unloading
// (command 72), the ferry's "Pick passenger" and "Wait passenger", the
// passenger's "Check transporter", the group steps "Check approach distance"
// and "Wait others", and the searches "Find nearest unit" and "Find nearest
// resource item".
//
// A ferry ("Transport" program) keeps the units it is to carry in the
// program's passenger list; each of them runs a "Use transport" program
// aimed at the ferry. The ferry fetches them one by one, waits for each to
// board, sails to the destination and puts them ashore on the destination's
// land region; then each passenger walks on to the destination.
#include "game/units/Unit.h"

#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/units/Boat.h"

#include <algorithm>
#include <cstdlib>

namespace {

// How far around a given landing point, and around the holder without one,
// the passengers are put ashore.
constexpr std::int32_t kLandingPointReach = 4;
constexpr std::int32_t kLandingHolderReach = 8;
// The ground layer of walkers.
constexpr std::int16_t kGroundLayer = 1;
// A ferry waits this many rounds (one second each) for a passenger that
// does not come, then sails without it.
constexpr std::uint32_t kPassengerPatience = 30;
// A group member waits this many rounds for the others.
constexpr std::uint32_t kGroupPatience = 30;
// The resource kind of food bundles, the only ones a herdsman fetches.
constexpr std::uintptr_t kFoodBundle = 2;
// A ferry meets a passenger at a meeting place after this many picks of it
// in which neither of them moved, and gives it up after as many more on the
// way to the meeting place; the search for the place looks at this many land
// cells.
constexpr std::uint32_t kStallsBeforeMeeting = 3;
constexpr std::uint32_t kStallsBeforeGivingUp = 3;
constexpr std::uint32_t kMeetingMark = 0x8000;
constexpr std::uint32_t kStallMask = 0x7FFF;
constexpr std::size_t kMeetingSearchCells = 4096;
// A meeting place lies this near (in cells, either way) a shore cell; the
// ferry fetches a passenger from this near.
constexpr std::int32_t kMeetingReach = 2;
constexpr std::uint32_t kFetchReach = 2;
// "Find nearest unit" without a radius looks this far.
constexpr std::int32_t kDefaultUnitReach = 10;

CWVisualObject* LiveObject(TObjectHandle handle) {
    CWVisualObject* object = handle ? GetObjectByHandle(handle) : nullptr;
    return object && !(object->GetFlags() & kObjDying) ? object : nullptr;
}

bool HasRoomFor(const CWVisualObject& holder) {
    const ObjList* list = holder.containedObjects;
    return list &&
           (list->GetCapacity() < 0 || list->GetCount() < static_cast<std::uint32_t>(list->GetCapacity()));
}

// The Chebyshev gap between the unit's footprint and a rectangle (0 when
// they touch or overlap).
std::int32_t GapTo(const CWVisualObject& unit, const TShortRect& r) {
    const std::int32_t left = unit.tileX;
    const std::int32_t top = unit.tileY;
    const std::int32_t right = unit.tileX + std::max<std::int32_t>(unit.width, 1) - 1;
    const std::int32_t bottom = unit.tileY + std::max<std::int32_t>(unit.length, 1) - 1;
    const std::int32_t dx = std::max({0, r.left - right, left - r.right});
    const std::int32_t dy = std::max({0, r.top - bottom, top - r.bottom});
    return std::max(dx, dy);
}

// The target of a command as a rectangle of cells: its object's footprint,
// else its area; false when it names a gone object or no place.
bool CommandTargetRect(const TProgramCmd& cmd, TShortRect& out) {
    if (cmd.Handle() != 0) {
        const CWVisualObject* object = LiveObject(cmd.Handle());
        if (!object)
            return false;
        object->GetTileRect(out);
        return true;
    }
    if (cmd.X1() < 0 || cmd.Y1() < 0)
        return false;
    out = TShortRect{cmd.X1(), cmd.Y1(), std::max(cmd.X1(), cmd.X2()), std::max(cmd.Y1(), cmd.Y2())};
    return true;
}

// Whether a passenger still means to ride with a ferry: it lives, and runs
// a "Use transport" program aimed at the ferry, or has one waiting to start
// once the step it is in ends (a walker finishes its step to the next cell
// first).
bool IsRidingWith(const CWVisualObject& passenger, TObjectHandle ferry) {
    if (passenger.GetFlags() & kObjDying)
        return false;
    auto aimed = [ferry](const TProgram* program) {
        return program && program->Kind() == kProgUseTransport && program->Count() > 1 &&
               program->Cmd(1)->Handle() == ferry;
    };
    return aimed(passenger.program) || aimed(passenger.waitingProgram);
}

// A free cell of the ground layer for a passenger, ring by ring around a
// rectangle and row by row within a ring; on a given land region when it is
// not 0. False when none lies within `reach`.
bool FindLandingCell(const TShortRect& around, std::int32_t reach, std::uint8_t region, std::int16_t& outX,
                     std::int16_t& outY) {
    const std::int32_t size = GetMapSize();
    const CLandAnalysis* land = GetLandAnalysis();
    for (std::int32_t r = 0; r <= reach; ++r) {
        const std::int32_t left = around.left - r;
        const std::int32_t right = around.right + r;
        const std::int32_t top = around.top - r;
        const std::int32_t bottom = around.bottom + r;
        for (std::int32_t y = top; y <= bottom; ++y) {
            const bool edgeRow = y == top || y == bottom;
            for (std::int32_t x = left; x <= right; x += edgeRow || right == left ? 1 : right - left) {
                if (x < 0 || y < 0 || x >= size || y >= size)
                    continue;
                const TMapCell* cell = GetMapCell(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
                if (!cell || (cell->word & kCellTerrainMask) != kCellTerrainLand)
                    continue;
                if (region != 0 && land && land->GetRegion(x, y) != region)
                    continue;
                if (!IsCellFree(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kGroundLayer))
                    continue;
                outX = static_cast<std::int16_t>(x);
                outY = static_cast<std::int16_t>(y);
                return true;
            }
        }
    }
    return false;
}

int SelectNearestOwnUnit(CWVisualObject* best, CWVisualObject* candidate, int*, std::uintptr_t param) {
    const auto* looker = reinterpret_cast<const CWVisualObject*>(param);
    if (!candidate || !looker || candidate == looker || !(candidate->GetFlags() & kObjUnit) ||
        (candidate->GetFlags() & (kObjDying | kObjInside)) || candidate->kingdom != looker->kingdom)
        return 0;
    if (!best)
        return 1;
    const std::int32_t b =
        std::max(std::abs(best->tileX - looker->tileX), std::abs(best->tileY - looker->tileY));
    const std::int32_t c =
        std::max(std::abs(candidate->tileX - looker->tileX), std::abs(candidate->tileY - looker->tileY));
    return c < b ? 1 : 0;
}

// A search step's answer: 2 when nothing was found, else 1 with the found
// object as the output command's place and target.
std::uint16_t TargetFound(TProgramCmd* out, const CWVisualObject* found) {
    if (!found)
        return 2;
    if (out) {
        out->SetCell(found->tileX, found->tileY);
        out->SetB(found->GetHandle());
    }
    return 1;
}

} // namespace

std::uint32_t UnloadPassengers(CWVisualObject& holder, std::int16_t x, std::int16_t y, std::uint8_t region) {
    if (!holder.containedObjects)
        return 0;
    const TObjectHandle self = holder.GetHandle();
    TShortRect around{x, y, x, y};
    std::int32_t reach = kLandingPointReach;
    if (x < 0 || y < 0) {
        holder.GetTileRect(around);
        reach = kLandingHolderReach;
    }
    // The passengers in list order; one that finds no cell stays aboard.
    std::vector<TObjectHandle> aboard;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = holder.containedObjects->First(it); object;
         object = holder.containedObjects->Next(it))
        aboard.push_back(object->GetHandle());
    std::uint32_t landed = 0;
    for (const TObjectHandle handle : aboard) {
        CWVisualObject* object = GetObjectByHandle(handle);
        if (!object || object->holderHandle != self)
            continue;
        std::int16_t cellX = 0;
        std::int16_t cellY = 0;
        if (!FindLandingCell(around, reach, region, cellX, cellY) &&
            !(region != 0 && FindLandingCell(around, reach, 0, cellX, cellY)))
            continue;
        if (holder.PutOutside(object, cellX, cellY, 0))
            ++landed;
        if (GetObjectByHandle(self) != &holder || !holder.containedObjects)
            break;
    }
    return landed;
}

// "Unload" (51): every passenger is put ashore near the command's point, or
// around the unit without one, on the land region that the command names
// (0: any).
std::uint16_t CWUnit::UnloadCommandStep() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const auto region = static_cast<std::uint8_t>(currentCmd->A());
    UnloadPassengers(*this, in->X1(), in->Y1(), region);
    return 1;
}

// Command 72: 1 when the unit stands within the command's distance of the
// input command's target (an object or a place), else 2. A unit that is to
// board a ship that is not near asks the ship to come and fetch it.
std::uint16_t CWUnit::NearTargetStep() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const std::uint32_t reach = currentCmd->A();
    TShortRect target{};
    if (!CommandTargetRect(*in, target))
        return 2;
    if (GapTo(*this, target) <= static_cast<std::int32_t>(std::min<std::uint32_t>(reach, 0x7FFF)))
        return 1;
    if (program && program->Kind() == kProgEnterShip) {
        CWVisualObject* ship = LiveObject(in->Handle());
        CWUnit* carrier = AsUnit(ship);
        // An idle ship with room comes; one that is busy (on its way to
        // another boarder, or under orders) is left to its work.
        const TProgram* busy = ship ? (ship->waitingProgram ? ship->waitingProgram : ship->program) : nullptr;
        const bool idle = !busy || busy->Kind() == kProgIdle;
        if (carrier && idle && HasRoomFor(*carrier)) {
            const TObjectHandle self = m_handle;
            carrier->OnBoardingRequest(&self, 1);
        }
    }
    return 2;
}

// "Pick passenger" (83): the next passenger of the ferry's list that is not
// aboard yet becomes the target of the output command (the fetching walk).
// Passengers that died or gave up the ride leave the list. 2 when nobody is
// left to fetch (the ferry sails).
//
// A passenger picked again is one the fetching walk did not reach; that is
// as it should be while the passenger walks to the ferry. When neither of
// them has moved since the last pick, they cannot come near each other (a
// wood along the shore): the ferry sails to a meeting place instead, water
// beside the nearest shore the passenger can walk to, and gives the
// passenger up when there is none or the ferry gets stuck on its way.
// Without that, ferry and passenger wait for each other for ever. The
// command keeps the passenger picked last in the high half of its c, the
// picks without a move in the low half (the meeting mark in its top bit),
// and the two places at that pick as its area.
std::uint16_t CWUnit::PickPassengerStep() {
    ObjList* passengers = GetProgramPassengers(program);
    if (!passengers)
        return 2;
    while (true) {
        std::vector<TObjectHandle> gone;
        CWVisualObject* next = nullptr;
        ObjList::TNode* it = nullptr;
        for (TObjectHandle handle = passengers->GetFirstNode(it); it; handle = passengers->GetNextNode(it)) {
            CWVisualObject* passenger = handle ? GetObjectByHandle(handle) : nullptr;
            if (!passenger || !IsRidingWith(*passenger, m_handle)) {
                gone.push_back(handle);
                continue;
            }
            if (passenger->holderHandle == m_handle)
                continue;
            if (!next)
                next = passenger;
        }
        for (const TObjectHandle handle : gone)
            passengers->RemoveHandle(handle);
        if (!next || !HasRoomFor(*this)) {
            currentCmd->SetC(0);
            return TargetFound(cmdOut, nullptr);
        }
        const TObjectHandle handle = next->GetHandle();
        const std::uint32_t mark = currentCmd->C();
        const bool again = (mark >> 16) == handle;
        const bool moved = !again || currentCmd->X1() != tileX || currentCmd->Y1() != tileY ||
                           currentCmd->X2() != next->tileX || currentCmd->Y2() != next->tileY;
        bool meeting = again && (mark & kMeetingMark) != 0;
        std::uint32_t stalls = again ? mark & kStallMask : 0;
        if (!moved)
            ++stalls;
        else if (!meeting)
            stalls = 0;
        if (!meeting && stalls >= kStallsBeforeMeeting) {
            meeting = true;
            stalls = 0;
        }
        currentCmd->SetArea(tileX, tileY, next->tileX, next->tileY);
        currentCmd->SetC(static_cast<std::uint32_t>(handle) << 16 | (meeting ? kMeetingMark : 0) |
                         std::min(stalls, kStallMask));
        if (!meeting) {
            if (cmdOut)
                cmdOut->SetA(kFetchReach);
            return TargetFound(cmdOut, next);
        }
        std::int16_t meetX = 0;
        std::int16_t meetY = 0;
        if (stalls < kStallsBeforeGivingUp && FindMeetingPlace(*next, meetX, meetY)) {
            if (cmdOut) {
                cmdOut->SetCell(meetX, meetY);
                cmdOut->SetB(0);
                cmdOut->SetA(0);
            }
            return 1;
        }
        // No meeting place, or the ferry does not get there: the passenger
        // is given up (its ride ends) and the next one is fetched.
        passengers->RemoveHandle(handle);
        currentCmd->SetC(0);
    }
}

// A place for the ferry (its top left cell) on the water it floats on, beside
// the nearest land cell that the passenger can walk to: the land is searched
// breadth first from the passenger, the ferry's places around each cell in a
// fixed order. False when no such place lies within the search's reach.
bool CWUnit::FindMeetingPlace(const CWVisualObject& passenger, std::int16_t& outX, std::int16_t& outY) {
    const std::int32_t size = GetMapSize();
    if (size <= 0 || (m_flags & (kObjInside | kObjNotOnMap)))
        return false;
    const CLandAnalysis* land = GetLandAnalysis();
    const std::uint8_t water = land ? land->GetRegion(tileX, tileY) : 0;
    const std::int32_t w = std::max<std::int32_t>(width, 1);
    const std::int32_t h = std::max<std::int32_t>(length, 1);
    auto onWater = [&](std::int32_t x, std::int32_t y) {
        if (x < 0 || y < 0 || x + w > size || y + h > size)
            return false;
        if (land && water != 0)
            for (std::int32_t dy = 0; dy < h; ++dy)
                for (std::int32_t dx = 0; dx < w; ++dx)
                    if (land->GetRegion(x + dx, y + dy) != water)
                        return false;
        return CanStandAt(TShortPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    };
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    std::vector<TShortPoint> queue{TShortPoint{passenger.tileX, passenger.tileY}};
    if (passenger.tileX < 0 || passenger.tileY < 0 || passenger.tileX >= size || passenger.tileY >= size)
        return false;
    seen[static_cast<std::size_t>(passenger.tileY) * size + passenger.tileX] = 1;
    constexpr std::int32_t kSteps[8][2] = {{0, -1}, {1, 0}, {0, 1},  {-1, 0},
                                           {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    // The ferry's own cells are free to it.
    SetCellBlocked(TShortPoint{tileX, tileY}, false);
    bool found = false;
    for (std::size_t i = 0; i < queue.size() && i < kMeetingSearchCells && !found; ++i) {
        const TShortPoint at = queue[i];
        // The ferry's places near the cell (their footprint within the
        // boarding reach of it; a ship keeps off the shore's own cells).
        for (std::int32_t y = at.y - h + 1 - kMeetingReach; y <= at.y + kMeetingReach && !found; ++y)
            for (std::int32_t x = at.x - w + 1 - kMeetingReach; x <= at.x + kMeetingReach && !found; ++x) {
                const bool covers = at.x >= x && at.x < x + w && at.y >= y && at.y < y + h;
                if (!covers && onWater(x, y)) {
                    outX = static_cast<std::int16_t>(x);
                    outY = static_cast<std::int16_t>(y);
                    found = true;
                }
            }
        for (const auto& step : kSteps) {
            const std::int32_t x = at.x + step[0];
            const std::int32_t y = at.y + step[1];
            if (x < 0 || y < 0 || x >= size || y >= size)
                continue;
            std::uint8_t& mark = seen[static_cast<std::size_t>(y) * size + x];
            if (mark || !IsGroundCellPassable(x, y))
                continue;
            mark = 1;
            queue.push_back(TShortPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
        }
    }
    SetCellBlocked(TShortPoint{tileX, tileY}, true);
    return found;
}

// "Wait passenger" (84): 1 while the passenger that the fetching walk names
// is still coming (the ferry waits a second more), 2 once it is aboard, or
// when it died, gave up or kept the ferry waiting too long (it then leaves
// the list and the next one is picked).
std::uint16_t CWUnit::WaitPassengerStep() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    // A walk to a meeting place names no passenger: the one the pick
    // remembers is waited for.
    TObjectHandle handle = in->Handle();
    if (handle == 0 && program)
        for (std::uint16_t i = 1; i < program->Count() && handle == 0; ++i)
            if (program->Cmd(i)->Id() == kCmdPickPassenger)
                handle = static_cast<TObjectHandle>(program->Cmd(i)->C() >> 16);
    CWVisualObject* passenger = handle ? GetObjectByHandle(handle) : nullptr;
    ObjList* passengers = GetProgramPassengers(program);
    // The rounds waited for this passenger: the passenger's handle in the
    // high half of the command's c, the count in the low half.
    const std::uint32_t mark = currentCmd->C();
    std::uint32_t rounds = (mark >> 16) == handle ? (mark & 0xFFFF) : 0;
    if (passenger && passenger->holderHandle == m_handle) {
        currentCmd->SetC(0);
        return 2;
    }
    if (!passenger || !IsRidingWith(*passenger, m_handle) || ++rounds > kPassengerPatience ||
        !HasRoomFor(*this)) {
        if (passengers)
            passengers->RemoveHandle(handle);
        currentCmd->SetC(0);
        return 2;
    }
    currentCmd->SetC(static_cast<std::uint32_t>(handle) << 16 | rounds);
    return 1;
}

// "Check transporter" (85): 1 while the ferry of the ride lives, still
// counts the unit among its passengers and has room; else 2 (the ride is
// given up).
std::uint16_t CWUnit::CheckTransporterStep() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    CWVisualObject* ferry = LiveObject(in->Handle());
    if (!ferry || !HasRoomFor(*ferry))
        return 2;
    const ObjList* passengers = GetProgramPassengers(ferry->program);
    return passengers && passengers->ContainsHandle(m_handle, 0) ? 1 : 2;
}

// "Check approach distance" (79): 1 when the unit stands within the
// command's distance of the area that the gathering walk (the command's
// second result) aims at, else 2 (it walks there first).
std::uint16_t CWUnit::CheckApproachStep() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const std::uint16_t walk = currentCmd->Next2();
    if (!program || walk == 0 || walk >= program->Count())
        return 1;
    TShortRect area{};
    if (!CommandTargetRect(*program->Cmd(walk), area))
        return 1;
    return GapTo(*this, area) <= static_cast<std::int32_t>(std::min<std::uint32_t>(in->A(), 0x7FFF)) ? 1 : 2;
}

// "Wait others" (80): the members of a group (the units of the kingdom whose
// programs of the same kind wait at the same command for the same group
// value) go on together once none of them is still on its way; a member
// waits a second at a time, and goes on alone after a while.
std::uint16_t CWUnit::WaitOthersStep() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    if (!program)
        return 1;
    const std::uint16_t kind = program->Kind();
    const std::uint16_t index = program->Current();
    const std::uint32_t group = in->B();
    std::uint32_t rounds = currentCmd->C();
    bool waiting = false;
    if (const ObjList* units = GetKingdomUnits(kingdom)) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* unit = units->First(it); unit && !waiting; unit = units->Next(it)) {
            const TProgram* other = unit->program;
            if (unit == this || (unit->GetFlags() & (kObjDying | kObjInside)) || !other ||
                other->Kind() != kind || other->Count() <= index)
                continue;
            const TProgramCmd* wait = other->Cmd(index);
            if (wait->Id() != kCmdWaitOthers || wait->B() != group)
                continue;
            // Still on the way: before the waiting command.
            waiting = other->Current() < index;
        }
    }
    if (!waiting || ++rounds > kGroupPatience) {
        currentCmd->SetC(0);
        return 1;
    }
    currentCmd->SetC(rounds);
    return 0;
}

// "Find nearest unit" (82): the nearest other unit of the unit's kingdom
// within the command's radius becomes the target of the output command.
std::uint16_t CWUnit::FindNearestUnitStep() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const std::int32_t radius = in->A() != 0
                                    ? static_cast<std::int32_t>(std::min<std::uint32_t>(in->A(), 0x7FFF))
                                    : kDefaultUnitReach;
    CWVisualObject* found =
        SelectBestInRadius(tileX, tileY, static_cast<std::int16_t>(radius), SelectNearestOwnUnit,
                           reinterpret_cast<std::uintptr_t>(static_cast<CWVisualObject*>(this)), 0);
    return TargetFound(cmdOut, found);
}

// "Find nearest resource item" (67): the nearest bundle of resources lying
// within the command's radius becomes the target of the output command:
// ring by ring around the unit and row by row within a ring (the walk there
// ends next to it). A herdsman takes only food.
std::uint16_t CWUnit::FindResourceItemStep() {
    const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
    const auto radius = static_cast<std::int32_t>(std::min<std::uint32_t>(in->A(), 0x7FFF));
    const std::uintptr_t kind = program && program->Kind() == kProgTendCows ? kFoodBundle : kAnyResource;
    const std::int32_t size = GetMapSize();
    CWVisualObject* found = nullptr;
    for (std::int32_t r = 0; r <= radius && !found; ++r) {
        for (std::int32_t y = tileY - r; y <= tileY + r && !found; ++y) {
            const bool edgeRow = y == tileY - r || y == tileY + r;
            for (std::int32_t x = tileX - r; x <= tileX + r && !found; x += edgeRow || r == 0 ? 1 : 2 * r) {
                if (x < 0 || y < 0 || x >= size || y >= size)
                    continue;
                const TShortPoint cell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
                CWVisualObject* bundle = FindObjectAtCell(cell, FilterResItem, kind, 0);
                if (bundle && !(bundle->GetFlags() & (kObjInside | kObjDying)))
                    found = bundle;
            }
        }
    }
    return TargetFound(cmdOut, found);
}
