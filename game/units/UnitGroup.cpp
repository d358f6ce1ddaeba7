/*
 * Plans the ways of units ordered together and tracks who belongs and which cells are spoken for.
 * FindDestSlot finds or makes a route in m_routes, shifts its waypoints by the unit's offset, cuts
 * them near the target and adds a tail to a border cell noted in the route's taken table.
 * Membership is held twice, in m_members with its count and in the units' group pointers; AddUnit
 * and RemoveUnit change both sides, and RemoveUnit may end the object. Load builds its data aside
 * before it replaces what the group holds.
 */
#include "game/units/UnitGroup.h"

#include "engine/core/ByteOrder.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/units/Unit.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// A placement test that does not ask whether the kingdom saw the cell.
constexpr std::uint32_t kPlaceUnseenCell = 0x2;

// The fixed fields end with the u32 at offset 22, so the entries start at 26: 26 + 33 x 6 = 224,
// the record size that the assertion holds fast.
constexpr std::size_t kRouteTakenOffset = 26;
constexpr std::size_t kRouteTakenEntrySize = 6;
static_assert(kRouteTakenOffset + kRouteTakenSlots * kRouteTakenEntrySize == kRouteRecordSize);

// Distance in king's steps, a diagonal counting as one: (2,3) to (5,1) gives max(3, 2) = 3.
std::int32_t Chebyshev(TShortPoint a, TShortPoint b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// The Chebyshev distance from a cell to a rectangle (0 inside).
std::int32_t DistanceToRect(TShortPoint cell, const TShortRect& rect) {
    // Each axis gives the gap to the nearer edge, or 0 within the span: for columns 4 to 6, a cell
    // at column 9 gives 3.
    const std::int32_t dx =
        cell.x < rect.left ? rect.left - cell.x : (cell.x > rect.right ? cell.x - rect.right : 0);
    const std::int32_t dy =
        cell.y < rect.top ? rect.top - cell.y : (cell.y > rect.bottom ? cell.y - rect.bottom : 0);
    return std::max(dx, dy);
}

// Takes 32 bits so that a coordinate plus margin or offset cannot wrap before it is clamped. The
// upper bound is held at 0 or more, since std::clamp needs ordered bounds.
std::int16_t ClampToMap(std::int32_t value) {
    const std::int32_t last = std::max<std::int32_t>(GetMapSize() - 1, 0);
    return static_cast<std::int16_t>(std::clamp(value, 0, last));
}

bool SameRect(const TShortRect& a, const TShortRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Two opposite corners inside the map and in order are enough: every cell between them is then
// inside too.
bool RectInMap(const TShortRect& rect) {
    return IsCellInMap(rect.left, rect.top) && IsCellInMap(rect.right, rect.bottom) &&
           rect.left <= rect.right && rect.top <= rect.bottom;
}

// Appends a cell unless it repeats the last one (a clamped copy may repeat).
void AppendCell(std::vector<TShortPoint>& cells, TShortPoint cell) {
    if (cells.empty() || cells.back().x != cell.x || cells.back().y != cell.y)
        cells.push_back(cell);
}

// A chain of move records from the pool with the cells in order; null for
// none or when the pool is short.
TUnitMove* MakeMoves(const std::vector<TShortPoint>& cells) {
    if (cells.empty())
        return nullptr;
    // Sized once before linking, because the records point at one another and a growing vector
    // would move them. The chain is only scaffolding that dies on return; the caller gets the list
    // from CopyMoveList.
    std::vector<TUnitMove> chain(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        chain[i].x = cells[i].x;
        chain[i].y = cells[i].y;
        chain[i].next = i + 1 < cells.size() ? &chain[i + 1] : nullptr;
    }
    return CopyMoveList(chain.data());
}

} // namespace

// ---- Members ----

CWUnitGroup::CWUnitGroup() {
    SetSaveType(kSaveTypeUnitGroup);
    m_members = new ObjList();
}

// The delegated constructor makes the member list first; AddUnits needs it.
CWUnitGroup::CWUnitGroup(std::uint16_t count, const TObjectHandle* handles) : CWUnitGroup() {
    if (count != 0 && handles)
        AddUnits(count, handles);
}

CWUnitGroup::~CWUnitGroup() {
    FreeRoutes(m_routes);
    // Every unit that points to the group lets go of it, listed or not: a
    // loaded game may hold units whose group does not list them.
    const TObjectHandle highest = GetHighestHandleInUse();
    // The counter is wider than a handle: with 0xFFFF as the highest handle, a 16-bit counter
    // would wrap to 0 and the loop would never end. Handle 0 stands for no object and is left out.
    for (std::uint32_t handle = 1; handle <= highest; ++handle)
        if (CWUnit* unit = AsUnit(GetObjectByHandle(static_cast<TObjectHandle>(handle)));
            unit && unit->group == this)
            unit->group = nullptr;
    delete m_members;
    m_members = nullptr;
}

// Takes the head by reference and leaves it null, so the same call serves m_routes and the
// half-built chain of a failed load.
void CWUnitGroup::FreeRoutes(TGroupRoute*& routes) {
    while (routes) {
        TGroupRoute* next = routes->next;
        FreeMoveList(routes->waypoints);
        delete routes;
        routes = next;
    }
}

// Adding a member again changes nothing, so a handle listed twice counts once. The old group may
// delete itself inside RemoveUnit, so it must not be touched after that call.
void CWUnitGroup::AddUnit(CWUnit& unit) {
    if (unit.group == this)
        return;
    if (unit.group)
        unit.group->RemoveUnit(unit);
    unit.group = this;
    ++m_memberCount;
    m_members->Add(&unit);
}

void CWUnitGroup::RemoveUnit(CWUnit& unit) {
    if (unit.group != this)
        return;
    m_members->Remove(&unit);
    if (m_memberCount > 0)
        --m_memberCount;
    // Cleared before the count below, which goes by this pointer.
    unit.group = nullptr;
    // The members that still point to the group decide too: a group loaded
    // with a list that names units of no group still ends with its last
    // real member.
    std::uint32_t staying = 0;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = m_members->First(it); object; object = m_members->Next(it))
        if (const CWUnit* member = AsUnit(object); member && member->group == this)
            ++staying;
    // Either count can end the group. When one of two members leaves, the count falls to 1 and the
    // destructor clears the other's pointer. Nothing may touch the object after this, and it must
    // have been made with new.
    if (m_memberCount <= 1 || staying <= 1)
        delete this;
}

// Handles without an object, or with one that is no unit, are skipped. Units may come from the
// same old group: if taking the first ends that group, the second arrives with a null pointer and
// is simply added.
void CWUnitGroup::AddUnits(std::uint16_t count, const TObjectHandle* handles) {
    for (std::uint16_t i = 0; i < count; ++i) {
        CWVisualObject* object = GetObjectByHandle(handles[i]);
        if (!object || !(object->GetFlags() & kObjUnit))
            continue;
        if (CWUnit* unit = AsUnit(object))
            AddUnit(*unit);
    }
}

// ---- Routes ----

TUnitMove* CWUnitGroup::FindDestSlot(CWUnit& unit, const TShortRect& targetRect, TObjectHandle targetHandle,
                                     std::uint16_t margin) {
    if (GetMapSize() <= 0)
        return nullptr;
    CWVisualObject* target = targetHandle ? GetObjectByHandle(targetHandle) : nullptr;
    // The corners may come in any order and are sorted here. A target object's own rectangle
    // replaces them; a handle that names no object leaves the passed rectangle in use.
    TShortRect base{std::min(targetRect.left, targetRect.right), std::min(targetRect.top, targetRect.bottom),
                    std::max(targetRect.left, targetRect.right), std::max(targetRect.top, targetRect.bottom)};
    if (target)
        target->GetTileRect(base);
    const TShortRect dest{ClampToMap(base.left - margin), ClampToMap(base.top - margin),
                          ClampToMap(base.right + margin), ClampToMap(base.bottom + margin)};
    const TShortPoint here{unit.tileX, unit.tileY};
    const TObjectHandle self = unit.GetHandle();

    TGroupRoute* route = nullptr;
    // With a target handle the handle decides and the rectangle is not compared; without one the
    // widened, clamped rectangles must be equal. In both cases the margin must match and the route
    // must start near this unit.
    for (TGroupRoute* r = m_routes; r; r = r->next) {
        const bool sameTarget =
            targetHandle ? r->target == targetHandle : r->target == 0 && SameRect(r->rect, dest);
        if (sameTarget && r->margin == margin && Chebyshev(r->start, here) < kRouteShareDistance) {
            route = r;
            break;
        }
    }
    if (route) {
        // A member that asks again gives up its former cell first, so it does not block itself
        // from that cell or hold two.
        RemoveTaken(*route, self);
    } else {
        // The start point: the unit's cell, drawn towards every other member
        // nearby, one midpoint at a time.
        TShortPoint start = here;
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* member = m_members->First(it); member; member = m_members->Next(it)) {
            if (member == &unit)
                continue;
            const TShortPoint cell{member->tileX, member->tileY};
            // Nearness is measured from the unit's own cell, not from the start point as it
            // shifts, so the choice of members does not depend on list order.
            if (Chebyshev(cell, here) >= kRouteShareDistance)
                continue;
            // Later members weigh more: from column 10, members at columns 14 and 18 draw the
            // start to 12 and then to 15.
            start.x = static_cast<std::int16_t>((start.x + cell.x) / 2);
            start.y = static_cast<std::int16_t>((start.y + cell.y) / 2);
        }
        // Must start null: the path search takes the list passed in as spare records for the new
        // path.
        TUnitMove* path = nullptr;
        if (!unit.FindUnitPathFrom(start, dest, 0, path))
            return nullptr;
        auto* made = new (std::nothrow) TGroupRoute();
        if (!made) {
            FreeMoveList(path);
            return nullptr;
        }
        made->start = start;
        made->rect = dest;
        made->target = targetHandle;
        made->margin = margin;
        made->waypoints = path;
        made->result = 1;
        // New routes go to the front, so the search above meets the latest one first.
        made->next = m_routes;
        m_routes = made;
        route = made;
    }

    // The shared waypoints moved by the unit's offset from the start point.
    const std::int32_t dx = here.x - route->start.x;
    const std::int32_t dy = here.y - route->start.y;
    std::vector<TShortPoint> cells;
    for (const TUnitMove* move = route->waypoints; move; move = move->next)
        AppendCell(cells, TShortPoint{ClampToMap(move->x + dx), ClampToMap(move->y + dy)});
    // Towards a single cell the members keep their formation.
    if (dest.left == dest.right && dest.top == dest.bottom)
        return MakeMoves(cells);

    // The cut is measured from the target itself, without the margin; without a target object,
    // from the destination rectangle.
    TShortRect near = dest;
    if (target)
        target->GetTileRect(near);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (DistanceToRect(cells[i], near) < kRouteCutDistance) {
            // The first waypoint within the cut distance is kept: the member's own tail starts
            // there.
            cells.resize(i + 1);
            break;
        }
    }
    // Without shared waypoints the tail starts from the unit's own cell.
    const TShortPoint from = cells.empty() ? here : cells.back();
    const std::uint32_t border = CountBorderCells(dest);
    // Tries border cells from the one nearest the end of the shared part onwards, and takes the
    // first that is unclaimed, usable and reachable. If none is, the member gets the shared part
    // alone, or null when that is empty.
    for (std::uint32_t step = 0; step < border; ++step) {
        const TShortPoint cell = NextBorderCell(dest, from, step);
        if (!IsCellFree(*route, cell))
            continue;
        // The unit's own cell skips the standing tests, since its own presence there could make
        // them fail.
        const bool own = cell.x == here.x && cell.y == here.y;
        if (!own && !unit.CanStandAt(cell) && !unit.CanPlaceAt(cell.x, cell.y, kPlaceUnseenCell))
            continue;
        TUnitMove* tail = nullptr;
        if (!unit.FindUnitPathFrom(from, TShortRect{cell.x, cell.y, cell.x, cell.y}, 0, tail))
            continue;
        // Recorded only once a path to the cell exists, so a cell that cannot be reached stays
        // open to other members.
        AddTaken(*route, cell, self);
        for (const TUnitMove* move = tail; move; move = move->next)
            AppendCell(cells, TShortPoint{move->x, move->y});
        // The tail's cells were copied into the vector, so its records go back here.
        FreeMoveList(tail);
        break;
    }
    return MakeMoves(cells);
}

bool CWUnitGroup::IsCellFree(const TGroupRoute& route, TShortPoint cell) {
    if (!IsCellInMap(cell.x, cell.y))
        return false;
    for (const TRouteTaken& entry : route.taken) {
        // Entries stand without gaps, so the first empty one ends the table.
        if (entry.IsEmpty())
            break;
        if (entry.x == cell.x && entry.y == cell.y)
            return false;
    }
    return true;
}

bool CWUnitGroup::AddTaken(TGroupRoute& route, TShortPoint cell, TObjectHandle handle) {
    // Stops at the capacity of 32, not at the 33 slots, so the end mark stays empty.
    for (std::size_t i = 0; i < kRouteTakenCapacity; ++i) {
        if (!route.taken[i].IsEmpty())
            continue;
        route.taken[i] = TRouteTaken{cell.x, cell.y, handle};
        return true;
    }
    return false;
}

void CWUnitGroup::RemoveTaken(TGroupRoute& route, TObjectHandle handle) {
    std::size_t used = 0;
    while (used < kRouteTakenSlots && !route.taken[used].IsEmpty())
        ++used;
    for (std::size_t i = 0; i < used; ++i) {
        if (route.taken[i].handle != handle)
            continue;
        // Moves the later entries down one and blanks the last used slot: with three entries,
        // removing the first puts the second and third in slots 0 and 1 and empties slot 2.
        // Without this, readers would stop at the gap.
        std::copy(route.taken.begin() + static_cast<std::ptrdiff_t>(i + 1),
                  route.taken.begin() + static_cast<std::ptrdiff_t>(used),
                  route.taken.begin() + static_cast<std::ptrdiff_t>(i));
        route.taken[used - 1] = TRouteTaken{};
        return;
    }
}

// A 4 x 3 rectangle has 2 x 7 - 4 = 10 border cells, the four corners being counted once. A
// reversed rectangle gives 0.
std::uint32_t CWUnitGroup::CountBorderCells(const TShortRect& rect) {
    const std::int32_t w = rect.right - rect.left + 1;
    const std::int32_t h = rect.bottom - rect.top + 1;
    if (w <= 0 || h <= 0)
        return 0;
    if (w == 1 || h == 1)
        return static_cast<std::uint32_t>(w * h);
    return static_cast<std::uint32_t>(2 * (w + h) - 4);
}

TShortPoint CWUnitGroup::NextBorderCell(const TShortRect& rect, TShortPoint from, std::uint32_t step) {
    const std::uint32_t count = CountBorderCells(rect);
    if (count == 0)
        return TShortPoint{rect.left, rect.top};
    const std::int32_t w = rect.right - rect.left + 1;
    const std::int32_t h = rect.bottom - rect.top + 1;
    // The position of a border cell on the clockwise walk from the top-left
    // corner: along the top, down the right side, back along the bottom and
    // up the left side.
    auto cellAt = [&](std::int32_t index) -> TShortPoint {
        // Thin rectangles are a plain line; the four-sided walk would visit their cells twice.
        if (w == 1)
            return TShortPoint{rect.left, static_cast<std::int16_t>(rect.top + index)};
        if (h == 1)
            return TShortPoint{static_cast<std::int16_t>(rect.left + index), rect.top};
        if (index < w)
            return TShortPoint{static_cast<std::int16_t>(rect.left + index), rect.top};
        // Takes off one less than the side's length, so the corner just passed is index 0 of the
        // next side. For 4 x 3, index 3 is the top-right corner, 4 lies below it, 5 is the
        // bottom-right corner, 8 the bottom-left and 9 the cell above that.
        index -= w - 1;
        if (index < h)
            return TShortPoint{rect.right, static_cast<std::int16_t>(rect.top + index)};
        index -= h - 1;
        if (index < w)
            return TShortPoint{static_cast<std::int16_t>(rect.right - index), rect.bottom};
        index -= w - 1;
        return TShortPoint{rect.left, static_cast<std::int16_t>(rect.bottom - index)};
    };
    // The walk starts at the border cell nearest the starting cell (straight
    // distance; the first on the walk among equally near ones).
    std::uint32_t first = 0;
    std::int32_t best = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const TShortPoint cell = cellAt(static_cast<std::int32_t>(i));
        const std::int32_t dx = cell.x - from.x;
        const std::int32_t dy = cell.y - from.y;
        const std::int32_t d = dx * dx + dy * dy;
        // A negative best means no cell was measured yet; the strict comparison keeps the earlier
        // of two equal cells.
        if (best < 0 || d < best) {
            best = d;
            first = i;
        }
    }
    return cellAt(static_cast<std::int32_t>((first + step % count) % count));
}

// ---- Save ----

void CWUnitGroup::EncodeRoute(const TGroupRoute& route, std::uint8_t* out) {
    std::fill(out, out + kRouteRecordSize, std::uint8_t{0});
    StoreLE16(out + 0, static_cast<std::uint16_t>(route.start.x));
    StoreLE16(out + 2, static_cast<std::uint16_t>(route.start.y));
    StoreLE16(out + 4, static_cast<std::uint16_t>(route.rect.left));
    StoreLE16(out + 6, static_cast<std::uint16_t>(route.rect.top));
    StoreLE16(out + 8, static_cast<std::uint16_t>(route.rect.right));
    StoreLE16(out + 10, static_cast<std::uint16_t>(route.rect.bottom));
    StoreLE16(out + 12, route.target);
    StoreLE16(out + 14, route.margin);
    StoreLE32(out + 16, 0);
    StoreLE16(out + 20, route.result);
    StoreLE32(out + 22, 0);
    for (std::size_t i = 0; i < kRouteTakenSlots; ++i) {
        std::uint8_t* entry = out + kRouteTakenOffset + i * kRouteTakenEntrySize;
        StoreLE16(entry + 0, static_cast<std::uint16_t>(route.taken[i].x));
        StoreLE16(entry + 2, static_cast<std::uint16_t>(route.taken[i].y));
        StoreLE16(entry + 4, route.taken[i].handle);
    }
}

// Fills only what the record holds; Load sets the waypoints and the chain link. The bytes at 16
// and 22 are not read.
bool CWUnitGroup::DecodeRoute(const std::uint8_t* in, TGroupRoute& route) {
    route.start =
        TShortPoint{static_cast<std::int16_t>(LoadLE16(in + 0)), static_cast<std::int16_t>(LoadLE16(in + 2))};
    route.rect =
        TShortRect{static_cast<std::int16_t>(LoadLE16(in + 4)), static_cast<std::int16_t>(LoadLE16(in + 6)),
                   static_cast<std::int16_t>(LoadLE16(in + 8)), static_cast<std::int16_t>(LoadLE16(in + 10))};
    route.target = LoadLE16(in + 12);
    route.margin = LoadLE16(in + 14);
    route.result = LoadLE16(in + 20);
    if (!RectInMap(route.rect) || !IsCellInMap(route.start.x, route.start.y))
        return false;
    // Checks the rules that IsCellFree and AddTaken rely on, as a gap or a used end slot would
    // break their scans.
    bool ended = false;
    for (std::size_t i = 0; i < kRouteTakenSlots; ++i) {
        const std::uint8_t* entry = in + kRouteTakenOffset + i * kRouteTakenEntrySize;
        TRouteTaken& taken = route.taken[i];
        taken.x = static_cast<std::int16_t>(LoadLE16(entry + 0));
        taken.y = static_cast<std::int16_t>(LoadLE16(entry + 2));
        taken.handle = LoadLE16(entry + 4);
        if (taken.IsEmpty()) {
            ended = true;
            continue;
        }
        // Entries stand together before the first empty one, and the end
        // slot stays empty.
        if (ended || i == kRouteTakenCapacity || !IsCellInMap(taken.x, taken.y))
            return false;
    }
    return true;
}

// The order of the writes is the format: Load reads the same fields in the same order, each count
// ahead of its items.
std::uint32_t CWUnitGroup::Save(CSaveWriter& writer) const {
    if (CTimedObject::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, writer.AddSaveChunk(m_members, kSaveTypeObjList));
    WriteSaveU32(writer, m_memberCount);
    std::uint32_t routes = 0;
    for (const TGroupRoute* route = m_routes; route; route = route->next)
        ++routes;
    WriteSaveU32(writer, routes);
    for (const TGroupRoute* route = m_routes; route; route = route->next) {
        std::uint8_t record[kRouteRecordSize];
        EncodeRoute(*route, record);
        writer.WriteSaveField(record, sizeof record);
        std::uint32_t count = 0;
        for (const TUnitMove* move = route->waypoints; move; move = move->next)
            ++count;
        WriteSaveU32(writer, count);
        for (const TUnitMove* move = route->waypoints; move; move = move->next) {
            WriteSaveU16(writer, static_cast<std::uint16_t>(move->x));
            WriteSaveU16(writer, static_cast<std::uint16_t>(move->y));
        }
    }
    return 0;
}

std::uint32_t CWUnitGroup::Load(CSaveReader& reader) {
    // A refused chunk leaves the members and routes as they were (the base
    // fields are those of a group made empty for the load).
    if (CTimedObject::Load(reader) != 0)
        return 1;
    const std::uint32_t listId = ReadSaveU32(reader);
    const std::uint32_t memberCount = ReadSaveU32(reader);
    const std::uint32_t routeCount = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;

    // Records are read one by one: a count larger than the chunk fails at
    // the chunk's end before anything is made of it.
    TGroupRoute* head = nullptr;
    TGroupRoute* tail = nullptr;
    auto fail = [&]() {
        FreeRoutes(head);
        return 1u;
    };
    for (std::uint32_t i = 0; i < routeCount; ++i) {
        std::uint8_t record[kRouteRecordSize];
        if (!reader.ReadSaveField(record, sizeof record))
            return fail();
        auto* route = new (std::nothrow) TGroupRoute();
        if (!route)
            return fail();
        (tail ? tail->next : head) = route;
        // The route joins the chain before it is decoded, so fail() frees it too. Appending at the
        // tail keeps the saved order, which decides the route FindDestSlot meets first.
        tail = route;
        if (!DecodeRoute(record, *route))
            return fail();
        const std::uint32_t count = ReadSaveU32(reader);
        if (reader.Failed())
            return fail();
        std::vector<TShortPoint> cells;
        for (std::uint32_t n = 0; n < count; ++n) {
            const auto x = static_cast<std::int16_t>(ReadSaveU16(reader));
            const auto y = static_cast<std::int16_t>(ReadSaveU16(reader));
            if (reader.Failed() || !IsCellInMap(x, y))
                return fail();
            // Grown cell by cell rather than sized from the count, so an inflated count runs into
            // the end of the chunk instead of a huge allocation.
            cells.push_back(TShortPoint{x, y});
        }
        if (!cells.empty()) {
            std::vector<TUnitMove> chain(cells.size());
            for (std::size_t n = 0; n < cells.size(); ++n)
                chain[n] = TUnitMove{cells[n].x, cells[n].y, n + 1 < cells.size() ? &chain[n + 1] : nullptr};
            route->waypoints = CopyMoveList(chain.data());
            if (!route->waypoints)
                return fail();
        }
    }

    // The list is fetched only after every route has passed, so until then fail() has just the
    // routes to free.
    ObjList* members = nullptr;
    if (listId != 0 && reader.IsRemapping()) {
        members = static_cast<ObjList*>(LoadSavedObject(reader, listId, kSaveTypeObjList));
        if (!members || members->GetCount() != memberCount) {
            delete members;
            return fail();
        }
    }
    if (!members)
        members = new ObjList();
    // Nothing from here on can fail, so the old list and routes are given up only now, and the
    // group takes over the new ones.
    delete m_members;
    m_members = members;
    m_memberCount = memberCount;
    FreeRoutes(m_routes);
    m_routes = head;
    return 0;
}

const TSaveTypeOps& GetUnitGroupSaveOps() {
    static const TSaveTypeOps ops = MakeTimedSaveTypeOps<CWUnitGroup>();
    return ops;
}

bool RegisterUnitGroupSaveType() {
    return RegisterSaveType(kSaveTypeUnitGroup, &GetUnitGroupSaveOps());
}
