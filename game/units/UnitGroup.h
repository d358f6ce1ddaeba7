// CWUnitGroup: the units that took one move or attack order together. They
// share one path search per target and spread over distinct cells around
// it instead of crowding one cell; ordered to a single cell they keep their
// formation. A group lives from the order that made it until one member or
// none is left.
//
// Each target the members head for has a route record: the group's start
// point, the destination rectangle, the target and its margin, the shared
// waypoints and the table of cells that members took on the rectangle's
// border. Records build up per target and go with the group.
#pragma once

#include "game/objects/core/ObjectGeometry.h"
#include "game/objects/core/TimedObject.h"
#include "game/units/UnitGroupSeam.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CWUnit;
class ObjList;
struct TSaveTypeOps;
struct TUnitMove;

using TObjectHandle = std::uint16_t;

// The saved size of a route record.
constexpr std::size_t kRouteRecordSize = 224;
// Taken-cell slots of a record. The last slot always stays empty: it is the
// end mark of the table, so that 32 members can hold a cell of one route.
constexpr std::size_t kRouteTakenSlots = 33;
constexpr std::size_t kRouteTakenCapacity = kRouteTakenSlots - 1;
// A member shares a route whose start lies this near (Chebyshev, exclusive).
constexpr std::int32_t kRouteShareDistance = 10;
// The shared waypoints are cut at the first one this near to the target
// (exclusive); the member walks its own way to its border cell from there.
constexpr std::int32_t kRouteCutDistance = 8;

// One taken border cell: the cell and the member that holds it. An empty
// entry is all 0xFF.
struct TRouteTaken {
    std::int16_t x = -1;
    std::int16_t y = -1;
    TObjectHandle handle = 0xFFFF;

    bool IsEmpty() const { return x == -1 && y == -1 && handle == 0xFFFF; }
};

struct TGroupRoute {
    TShortPoint start{};      // the group's start point for this route
    TShortRect rect{};        // the destination rectangle (margin included)
    TObjectHandle target = 0; // 0 for a plain point or area
    std::uint16_t margin = 0; // cells added around the target
    TUnitMove* waypoints = nullptr;
    std::uint16_t result = 0; // of the path search
    TGroupRoute* next = nullptr;
    std::array<TRouteTaken, kRouteTakenSlots> taken{};
};

class CWUnitGroup : public CTimedObject {
public:
    // An empty group: no members, no routes (what a load fills in).
    CWUnitGroup();
    // An empty group that takes the listed units (AddUnits).
    CWUnitGroup(std::uint16_t count, const TObjectHandle* handles);
    // Frees every route with its waypoints, clears the group pointer of
    // every unit that points to the group and deletes the member list.
    ~CWUnitGroup() override;

    // The unit leaves its old group (when another) and joins this one.
    void AddUnit(CWUnit& unit);
    // The unit leaves: out of the list, its group pointer cleared. With one
    // member or none left the group deletes itself: the caller must not use
    // it afterwards.
    void RemoveUnit(CWUnit& unit);
    // AddUnit for every handle that names a live unit.
    void AddUnits(std::uint16_t count, const TObjectHandle* handles);

    // The member's waypoints to the target: the target object's rectangle
    // (or `targetRect` without one) widened by `margin` and clamped into the
    // map. Members near one another share one path search; towards a single
    // cell each keeps its offset from the group's start point, towards a
    // larger rectangle each walks to a free cell of its own on the
    // rectangle's border. A new list of move records, or null when no path
    // was found.
    TUnitMove* FindDestSlot(CWUnit& unit, const TShortRect& targetRect, TObjectHandle targetHandle,
                            std::uint16_t margin);

    // ---- The taken cells of a route ----

    // False outside the map or when an entry holds the cell.
    static bool IsCellFree(const TGroupRoute& route, TShortPoint cell);
    // Appends an entry after the last one; false (nothing recorded) when the
    // table is full.
    static bool AddTaken(TGroupRoute& route, TShortPoint cell, TObjectHandle handle);
    // Removes the unit's entry and closes the gap.
    static void RemoveTaken(TGroupRoute& route, TObjectHandle handle);
    // The cells of the rectangle's border: 2 x (width + height) - 4 for a
    // rectangle of at least 2 x 2, every cell for a thinner one.
    static std::uint32_t CountBorderCells(const TShortRect& rect);
    // The step-th cell (modulo the border's cells) of a clockwise walk along
    // the rectangle's border that starts at the border cell nearest `from`.
    static TShortPoint NextBorderCell(const TShortRect& rect, TShortPoint from, std::uint32_t step);

    // ---- The saved record of a route (224 bytes) ----

    // i16 start x, y; i16 x1, y1, x2, y2; u16 target; u16 margin; u32 0 (the
    // waypoints follow the record); u16 path result; u32 0 (the chain is
    // rebuilt in saved order); 33 entries of i16 x, i16 y, u16 handle.
    static void EncodeRoute(const TGroupRoute& route, std::uint8_t* out);
    // False for a rectangle or taken cell outside the map or an end slot in
    // use; `route` is then unusable.
    static bool DecodeRoute(const std::uint8_t* in, TGroupRoute& route);

    // The timed object's fields; the member list as a saved list reference;
    // u32 member count; u32 route count; per route its record, u32 waypoint
    // count and the waypoints (i16 x, i16 y). A record cut short, a member
    // count that does not match the list, or a cell outside the map refuses
    // the whole chunk and leaves the group as it was.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    const ObjList* GetMembers() const { return m_members; }
    std::uint32_t GetMemberCount() const { return m_memberCount; }
    const TGroupRoute* GetRoutes() const { return m_routes; }

private:
    static void FreeRoutes(TGroupRoute*& routes);

    ObjList* m_members = nullptr;
    std::uint32_t m_memberCount = 0;
    TGroupRoute* m_routes = nullptr;
};

// How the save registry writes and makes groups again (type 20).
const TSaveTypeOps& GetUnitGroupSaveOps();
bool RegisterUnitGroupSaveType();
