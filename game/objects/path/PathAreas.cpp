/*
 * Splits the map into square blocks and each block into areas, the pieces of passable ground
 * connected inside it, then searches the graph of those areas for a coarse route. A cell's area id
 * lives in its second word, the records in one chain per block drawn from a pool, and neighbour
 * lists and cached routes point at the records directly. The graph must be built or restored
 * before a search. FindAreaRoute leaves its route in the areas' routeLink chain and may keep it in
 * a slot that later searches join. When ground changes, UpdatePathAreas drops nearby routes,
 * rebuilds the touched blocks and relinks those around them.
 */
#include "game/objects/path/PathAreas.h"

#include "game/objects/core/SaveFields.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/support/FSPtrPool.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

// Areas past this number in the goal's blocks are not marked as candidates, so the search can't
// finish at them.
constexpr std::uint32_t kMaxGoalCandidates = 128;
// The search stops before expanding an area when fewer nodes than this are left.
constexpr std::uint32_t kMinFreeNodes = 8;
constexpr std::uint32_t kAreaOnRoute = 0x4; // a temporary mark while a route is checked for loops
constexpr std::uint32_t kPathChunkTag = MakeChunkTag("path");

struct TPathAreasModule {
    bool ready = false;
    std::int32_t blocksPerRow = 0;
    // Indexed by * blocksPerRow + bx. Each entry heads a chain through next, null for a block
    // without passable ground.
    std::vector<TPathArea*> blocks;
    std::unique_ptr<FSPtrPool> pool;
    // A stored route runs from the goal end at index 0 to the start. Every area in slot i carries
    // bit i in routeMarks, so slot and marks must change together, and no record may be freed
    // while a slot points at it.
    std::vector<TPathArea*> slots[kRouteSlots]; // null-terminated when filled, empty when free
    // Its filled count is the number of non-empty slots.
    TRouteCacheInfo cache;
};

TPathAreasModule g_areas;

// A cell outside the map reads as kNoArea, so callers can probe past the map's edge without a
// check of their own.
std::uint8_t CellArea(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    return cell ? static_cast<std::uint8_t>((cell->word2 & kCellAreaMask) >> kCellAreaShift) : kNoArea;
}

// Only the area bits change. The same word also holds other data, such as the free-run count in
// bits 0-8.
void SetCellArea(std::int32_t x, std::int32_t y, std::uint8_t id) {
    TMapCell* cell = GetMapCell(x, y);
    if (cell)
        cell->word2 = (cell->word2 & ~kCellAreaMask) | (static_cast<std::uint32_t>(id) << kCellAreaShift);
}

// The edges are inclusive, and the last row and column of blocks are cut at the map's edge. On a
// map of 100 cells with 8-cell blocks, block 12 covers cells 96 to 99, not 96 to 103.
TShortRect BlockCells(std::int32_t bx, std::int32_t by) {
    const std::int32_t last = GetMapSize() - 1;
    TShortRect rect;
    rect.left = static_cast<std::int16_t>(bx * kMapBlockCells);
    rect.top = static_cast<std::int16_t>(by * kMapBlockCells);
    rect.right = static_cast<std::int16_t>(std::min<std::int32_t>(bx * kMapBlockCells + 7, last));
    rect.bottom = static_cast<std::int16_t>(std::min<std::int32_t>(by * kMapBlockCells + 7, last));
    return rect;
}

// A block rectangle (in blocks) clamped to the table.
TShortRect ClampBlocks(std::int32_t bx0, std::int32_t by0, std::int32_t bx1, std::int32_t by1) {
    const std::int32_t last = g_areas.blocksPerRow - 1;
    auto clamp = [last](std::int32_t v) {
        return static_cast<std::int16_t>(v < 0 ? 0 : (v > last ? last : v));
    };
    return TShortRect{clamp(bx0), clamp(by0), clamp(bx1), clamp(by1)};
}

// Fills in all eight directions, so cells that meet only at a corner belong to one area. The id is
// written before the calls go on, which ends the recursion: a cell that has an id is turned away.
// The depth is therefore bounded by the cells of one block. The id must not be kNoArea, and the
// cells to fill must hold kNoArea beforehand.
void FloodAreaId(const TShortRect& rect, std::int32_t x, std::int32_t y, std::uint8_t id) {
    if (x < rect.left || x > rect.right || y < rect.top || y > rect.bottom)
        return;
    if (CellArea(x, y) != kNoArea || !IsGroundCellPassable(x, y))
        return;
    SetCellArea(x, y, id);
    FloodAreaId(rect, x - 1, y - 1, id);
    FloodAreaId(rect, x, y - 1, id);
    FloodAreaId(rect, x + 1, y - 1, id);
    FloodAreaId(rect, x - 1, y, id);
    FloodAreaId(rect, x + 1, y, id);
    FloodAreaId(rect, x - 1, y + 1, id);
    FloodAreaId(rect, x, y + 1, id);
    FloodAreaId(rect, x + 1, y + 1, id);
}

// Reads next before the record goes back to the pool, and runs the destructor by hand because
// NewArea builds records with placement new. Neighbour lists and slots that point at these records
// are not touched; the caller has to clear them.
void FreeBlockChain(TPathArea* area) {
    while (area) {
        TPathArea* next = area->next;
        area->~TPathArea();
        g_areas.pool->Free(area);
        area = next;
    }
}

// Copies the routeLink chain from start into the slot, dropping the slot's old route first. The
// chain must be free of loops, which CutRouteLoop sees to, and start must not be null. A route A,
// B, C with its goal at C is stored as C, B, A, null.
void CacheRoute(TPathArea* start, std::uint32_t slot) {
    ClearRouteSlot(slot);
    std::vector<TPathArea*>& areas = g_areas.slots[slot];
    for (TPathArea* area = start; area; area = area->routeLink)
        areas.push_back(area);
    // Goal end first.
    for (std::size_t i = 0, j = areas.size() - 1; i < j; ++i, --j)
        std::swap(areas[i], areas[j]);
    for (TPathArea* area : areas)
        area->routeMarks |= 1u << slot;
    areas.push_back(nullptr);
    ++g_areas.cache.filled;
}

// Checks a goal-end area as the search checks a candidate: true when it is
// a confirmed goal (or becomes one now).
bool ConfirmGoal(TPathArea* area, const TShortRect& goalRect) {
    if (area->state & kAreaConfirmedGoal)
        return true;
    if (!(area->state & kAreaGoalCandidate))
        return false;
    if (AreaTouchesRect(area, goalRect)) {
        area->state |= kAreaConfirmedGoal;
        return true;
    }
    // Without the flag the search does not test this area against the goal again.
    area->state &= ~kAreaGoalCandidate;
    return false;
}

// A route that runs from the search's parents into a cached route may meet
// an area it has already passed; it is cut there, so that the links never
// form a loop.
void CutRouteLoop(TPathArea* start) {
    // Marks each area on the way and stops at the first one already marked. With links S, A, B, X
    // and back to A, the link of X is cut and the route ends at X. The first area is unmarked on
    // entry, so previous is set by the time a mark is met. The second walk then clears every mark.
    TPathArea* previous = nullptr;
    for (TPathArea* area = start; area; area = area->routeLink) {
        if (area->state & kAreaOnRoute) {
            previous->routeLink = nullptr;
            break;
        }
        area->state |= kAreaOnRoute;
        previous = area;
    }
    for (TPathArea* area = start; area && (area->state & kAreaOnRoute); area = area->routeLink)
        area->state &= ~kAreaOnRoute;
}

// Returns null when there is no pool or it gives no memory; the caller must handle that and chain
// the record itself. The position is the middle of the block, not of the area's own cells: edges 8
// and 15 give 8 + 7 / 2 = 11. Areas of the same block thus share one position and one box, and
// only the id tells them apart.
TPathArea* NewArea(const TShortRect& rect, std::uint8_t id) {
    void* block = g_areas.pool ? g_areas.pool->Alloc(SIZE_MAX) : nullptr;
    if (!block)
        return nullptr;
    TPathArea* area = new (block) TPathArea();
    area->x = static_cast<std::int16_t>(rect.left + (rect.right - rect.left) / 2);
    area->y = static_cast<std::int16_t>(rect.top + (rect.bottom - rect.top) / 2);
    area->x0 = rect.left;
    area->y0 = rect.top;
    area->x1 = rect.right;
    area->y1 = rect.bottom;
    area->id = id;
    return area;
}

// The cells of a block that hold an id from `id` up get none.
void DropCellIdsFrom(const TShortRect& rect, std::uint8_t id) {
    // Records are made in rising id order, so when one can't be made, its id and the higher ones
    // have none. Clearing those cells keeps the block's grid from naming an area without a record.
    for (std::int32_t y = rect.top; y <= rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x <= rect.right; ++x) {
            const std::uint8_t cellId = CellArea(x, y);
            if (cellId != kNoArea && cellId >= id)
                SetCellArea(x, y, kNoArea);
        }
    }
}

// The areas of a block as the ids of its cells give them: one record per id
// that a cell holds, chained as BuildBlockAreas chains them (the highest id
// first). A graph is a function of its cells' ids alone, so the graph of a
// saved game's grid is the graph of the game that was saved, whichever
// blocks that game rebuilt and when.
TPathArea* RestoreBlockAreas(std::int32_t bx, std::int32_t by) {
    const TShortRect rect = BlockCells(bx, by);
    bool present[kNoArea] = {};
    for (std::int32_t y = rect.top; y <= rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x <= rect.right; ++x) {
            const std::uint8_t id = CellArea(x, y);
            if (id != kNoArea)
                present[id] = true;
        }
    }
    TPathArea* head = nullptr;
    // An id that no cell holds is skipped, so gaps are allowed. The chain order matters because
    // CollectAreasInBlocks reads the chains in order and stops at its limit.
    for (std::uint32_t id = 0; id < kNoArea; ++id) {
        if (!present[id])
            continue;
        TPathArea* area = NewArea(rect, static_cast<std::uint8_t>(id));
        if (!area) {
            DropCellIdsFrom(rect, static_cast<std::uint8_t>(id));
            return head;
        }
        area->next = head;
        head = area;
    }
    return head;
}

// Builds the whole graph: each block's areas (from the ground, or from the
// ids that the cells hold), then the links, with an empty route cache.
int BuildPathAreas(bool fromCellIds) {
    // Drops any earlier graph first, so a build can be repeated. The ids in the map's cells
    // survive this, which the restoring path needs. Returns 0 on success and 1 for an empty map or
    // when the table or pool can't be allocated.
    DonePathAreas();
    const std::int32_t size = GetMapSize();
    if (size <= 0)
        return 1;
    // Rounds up so that a partial block at the edge counts: with 8-cell blocks, 96 cells give 12
    // blocks and 97 give 13.
    g_areas.blocksPerRow = (size - 1) / kMapBlockCells + 1;
    const std::uint32_t blockCount = static_cast<std::uint32_t>(g_areas.blocksPerRow * g_areas.blocksPerRow);
    try {
        g_areas.blocks.assign(blockCount, nullptr);
        g_areas.pool = std::make_unique<FSPtrPool>();
    } catch (const std::bad_alloc&) {
        DonePathAreas();
        return 1;
    }
    g_areas.pool->SetBlockSize(sizeof(TPathArea), std::max<std::uint32_t>(16, blockCount / 2));
    for (std::int32_t by = 0; by < g_areas.blocksPerRow; ++by) {
        for (std::int32_t bx = 0; bx < g_areas.blocksPerRow; ++bx)
            g_areas.blocks[static_cast<std::size_t>(by * g_areas.blocksPerRow + bx)] =
                fromCellIds ? RestoreBlockAreas(bx, by) : BuildBlockAreas(bx, by);
    }
    // Linking needs a second pass, since a block's neighbours can only be found once their records
    // exist.
    for (std::int32_t by = 0; by < g_areas.blocksPerRow; ++by) {
        for (std::int32_t bx = 0; bx < g_areas.blocksPerRow; ++bx)
            LinkBlockAreas(BlockCells(bx, by));
    }
    g_areas.cache = TRouteCacheInfo{};
    g_areas.cache.threshold = kRouteThresholdStart;
    // Set last: searches, updates and saving do nothing until the graph is complete.
    g_areas.ready = true;
    return 0;
}

} // namespace

// Computes new area ids from the ground, overwriting those in the cells. Returns 0 on success.
int InitPathAreas() {
    return BuildPathAreas(false);
}

// Keeps the ids that the cells already hold, so the map's cells must be in place first. Returns 0
// on success.
int RestorePathAreas() {
    return BuildPathAreas(true);
}

// Routes go first because ClearRouteSlot writes to the records, then the records, then the pool
// they came from. A second call finds no pool and only resets the fields. Cell ids in the map are
// left alone.
void DonePathAreas() {
    if (g_areas.pool) {
        for (std::uint32_t i = 0; i < kRouteSlots; ++i)
            ClearRouteSlot(i);
        for (TPathArea*& head : g_areas.blocks) {
            FreeBlockChain(head);
            head = nullptr;
        }
        DebugLogPrintf("%s", kPathAreasPoolName);
        g_areas.pool.reset();
    }
    for (std::vector<TPathArea*>& slot : g_areas.slots)
        slot.clear();
    g_areas.blocks.clear();
    g_areas.blocks.shrink_to_fit();
    g_areas.blocksPerRow = 0;
    g_areas.cache = TRouteCacheInfo{};
    g_areas.ready = false;
}

bool ArePathAreasReady() {
    return g_areas.ready;
}

// Takes block coordinates, not cells. Null means either a block outside the table or one without
// areas; before a build the table has no rows, so the answer is null for any block.
TPathArea* GetBlockAreas(std::int32_t bx, std::int32_t by) {
    if (bx < 0 || by < 0 || bx >= g_areas.blocksPerRow || by >= g_areas.blocksPerRow)
        return nullptr;
    return g_areas.blocks[static_cast<std::size_t>(by * g_areas.blocksPerRow + bx)];
}

// An id is unique only within its block, so the cell is needed to pick the chain. The map check
// has to come before the division, because -1 / 8 is 0 and would name the first block.
TPathArea* FindPathAreaOfCell(std::int32_t x, std::int32_t y, std::uint8_t id) {
    if (!IsCellInMap(x, y))
        return nullptr;
    for (TPathArea* area = GetBlockAreas(x / kMapBlockCells, y / kMapBlockCells); area; area = area->next) {
        if (area->id == id)
            return area;
    }
    return nullptr;
}

// Clears the block's ids, then scans row by row and floods from each passable cell that has none
// yet. It returns the new chain without storing it: the caller puts it in the table, frees the old
// chain beforehand and links the areas afterwards.
TPathArea* BuildBlockAreas(std::int32_t bx, std::int32_t by) {
    const TShortRect rect = BlockCells(bx, by);
    for (std::int32_t y = rect.top; y <= rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x <= rect.right; ++x)
            SetCellArea(x, y, kNoArea);
    }
    TPathArea* head = nullptr;
    std::uint32_t nextId = 0;
    for (std::int32_t y = rect.top; y <= rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x <= rect.right; ++x) {
            // Ids end below kNoArea, which stands for no area. Ground found after the last id
            // stays without one.
            if (CellArea(x, y) != kNoArea || !IsGroundCellPassable(x, y) || nextId >= kNoArea)
                continue;
            const std::uint8_t id = static_cast<std::uint8_t>(nextId++);
            FloodAreaId(rect, x, y, id);
            // A record is made only when the grid really holds the id after the flood.
            if (CellArea(x, y) != id)
                continue;
            TPathArea* area = NewArea(rect, id);
            if (!area) {
                // The piece without a record is no area: its cells keep none.
                for (std::int32_t cy = rect.top; cy <= rect.bottom; ++cy) {
                    for (std::int32_t cx = rect.left; cx <= rect.right; ++cx) {
                        if (CellArea(cx, cy) == id)
                            SetCellArea(cx, cy, kNoArea);
                    }
                }
                // The areas recorded so far stay in use. Cells not yet scanned still hold kNoArea
                // from the clearing pass, so none of them names a missing record.
                return head;
            }
            area->next = head;
            head = area;
        }
    }
    return head;
}

// Adds a link in one direction only; the way back comes when the other area's block is linked.
// Nothing happens for a cell outside the map or without an area, for a neighbour already listed,
// or when the list is full.
void AddAreaNeighbour(TPathArea* area, std::int32_t x, std::int32_t y) {
    if (!area || !IsCellInMap(x, y))
        return;
    const std::uint8_t id = CellArea(x, y);
    if (id == kNoArea)
        return;
    TPathArea* other = FindPathAreaOfCell(x, y, id);
    if (!other)
        return;
    std::uint32_t count = 0;
    while (count < kAreaNeighbourLimit && area->neighbours[count]) {
        if (area->neighbours[count] == other)
            return;
        ++count;
    }
    if (count >= kAreaNeighbourLimit)
        return;
    area->neighbours[count] = other;
    // The list ends with a null, so the array needs one place more than kAreaNeighbourLimit. The
    // distance sits at the same index as its neighbour.
    area->neighbours[count + 1] = nullptr;
    area->neighbourDistances[count] = PathDistance(area->x, area->y, other->x, other->y);
}

// Links the areas on the block's border to those just outside it. It only adds, so lists that hold
// old links must be emptied first. Areas of the same block get no link between them; had their
// cells touched, the flood would have made them one. The order of the edges fixes the order of the
// neighbours, and which ones are left out when a list is full.
void LinkBlockAreas(const TShortRect& r) {
    auto link = [](std::int32_t x, std::int32_t y, std::int32_t ox, std::int32_t oy) {
        const std::uint8_t id = CellArea(x, y);
        if (id != kNoArea)
            AddAreaNeighbour(FindPathAreaOfCell(x, y, id), ox, oy);
    };
    for (std::int32_t x = r.left; x <= r.right; ++x) {
        // A step may be diagonal, so each border cell looks at three cells outside: from x = 10
        // these are 9, 10 and 11 in the row above.
        for (std::int32_t dx = -1; dx <= 1; ++dx)
            link(x, r.top, x + dx, r.top - 1);
    }
    for (std::int32_t x = r.left; x <= r.right; ++x) {
        for (std::int32_t dx = -1; dx <= 1; ++dx)
            link(x, r.bottom, x + dx, r.bottom + 1);
    }
    for (std::int32_t y = r.top; y <= r.bottom; ++y) {
        for (std::int32_t dy = -1; dy <= 1; ++dy)
            link(r.left, y, r.left - 1, y + dy);
    }
    for (std::int32_t y = r.top; y <= r.bottom; ++y) {
        for (std::int32_t dy = -1; dy <= 1; ++dy)
            link(r.right, y, r.right + 1, y + dy);
    }
    link(r.left, r.top, r.left - 1, r.top - 1);
    link(r.right, r.top, r.right + 1, r.top - 1);
    link(r.left, r.bottom, r.left - 1, r.bottom + 1);
    link(r.right, r.bottom, r.right + 1, r.bottom + 1);
}

// Cuts the rectangle to the area's box, which is its whole block. If the box is fully covered the
// answer is yes without reading cells, as an area has at least one. Otherwise a cell with the
// area's id must lie in the overlap: for a box of 8..15 both ways and a rectangle 14..20 by
// 10..12, six cells are read.
bool AreaTouchesRect(const TPathArea* area, const TShortRect& rect) {
    const std::int32_t x0 = std::max<std::int32_t>(rect.left, area->x0);
    const std::int32_t y0 = std::max<std::int32_t>(rect.top, area->y0);
    const std::int32_t x1 = std::min<std::int32_t>(rect.right, area->x1);
    const std::int32_t y1 = std::min<std::int32_t>(rect.bottom, area->y1);
    if (x0 == area->x0 && y0 == area->y0 && x1 == area->x1 && y1 == area->y1)
        return true;
    if (x0 > x1 || y0 > y1)
        return false;
    for (std::int32_t y = y0; y <= y1; ++y) {
        for (std::int32_t x = x0; x <= x1; ++x) {
            if (CellArea(x, y) == area->id)
                return true;
        }
    }
    return false;
}

// Sixteen times the squared distance, worked out in 64 bits and capped to 32: offsets of 3 and 4
// give 25 * 16 = 400.
std::uint32_t AreaSquaredDistance(const TPathArea* area, std::int32_t x, std::int32_t y) {
    const std::int64_t dx = area->x - x;
    const std::int64_t dy = area->y - y;
    const std::uint64_t value = static_cast<std::uint64_t>(dx * dx + dy * dy) * 16;
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

// The rectangle is in blocks, edges included. Stops when out holds count areas and returns how
// many were stored.
std::uint32_t CollectAreasInBlocks(const TShortRect& blockRect, TPathArea** out, std::uint32_t count) {
    std::uint32_t stored = 0;
    for (std::int32_t by = blockRect.top; by <= blockRect.bottom; ++by) {
        for (std::int32_t bx = blockRect.left; bx <= blockRect.right; ++bx) {
            for (TPathArea* area = GetBlockAreas(bx, by); area; area = area->next) {
                if (stored >= count)
                    return stored;
                out[stored++] = area;
            }
        }
    }
    return stored;
}

// An empty slot returns early, so filled drops only for a slot that held a route. The route's
// areas must still be alive, because their marks are cleared here; their routeLink values stay.
void ClearRouteSlot(std::uint32_t slot) {
    if (slot >= kRouteSlots || g_areas.slots[slot].empty())
        return;
    for (TPathArea* area : g_areas.slots[slot]) {
        if (area)
            area->routeMarks &= ~(1u << slot);
    }
    g_areas.slots[slot].clear();
    --g_areas.cache.filled;
}

// Leaves the graph and the counts of searches and reuses as they are; only the stored routes, the
// rotation and the threshold start over.
void ForgetAreaRoutes() {
    for (std::uint32_t slot = 0; slot < kRouteSlots; ++slot)
        ClearRouteSlot(slot);
    g_areas.cache.filled = 0;
    g_areas.cache.rotating = 0;
    g_areas.cache.threshold = kRouteThresholdStart;
}

TRouteCacheInfo GetRouteCacheInfo() {
    return g_areas.cache;
}

// The list is goal end first and ends with null. The pointer holds only until the slot is cleared
// or refilled.
TPathArea* const* GetRouteSlot(std::uint32_t slot) {
    if (slot >= kRouteSlots || g_areas.slots[slot].empty())
        return nullptr;
    return g_areas.slots[slot].data();
}

// Takes the changed cells, edges included; parts outside the map are clamped. With 8-cell blocks,
// cells 20 to 25 touch blocks 2 and 3: routes are dropped in blocks 0 to 5, blocks 2 and 3 are
// rebuilt, and 1 to 4 are relinked.
void UpdatePathAreas(const TShortRect& rect) {
    if (!g_areas.ready)
        return;
    const std::int32_t bx0 = std::max<std::int32_t>(rect.left, 0) / kMapBlockCells;
    const std::int32_t by0 = std::max<std::int32_t>(rect.top, 0) / kMapBlockCells;
    const std::int32_t bx1 = std::max<std::int32_t>(rect.right, 0) / kMapBlockCells;
    const std::int32_t by1 = std::max<std::int32_t>(rect.bottom, 0) / kMapBlockCells;

    // Must come before the rebuild, since a slot must not keep pointers to records that are about
    // to be freed.
    const TShortRect near = ClampBlocks(bx0 - 2, by0 - 2, bx1 + 2, by1 + 2);
    for (std::int32_t by = near.top; by <= near.bottom; ++by) {
        for (std::int32_t bx = near.left; bx <= near.right; ++bx) {
            for (TPathArea* area = GetBlockAreas(bx, by); area; area = area->next) {
                for (std::uint32_t i = 0; i < kRouteSlots; ++i) {
                    if (area->routeMarks & (1u << i))
                        ClearRouteSlot(i);
                }
            }
        }
    }

    const TShortRect changed = ClampBlocks(bx0, by0, bx1, by1);
    for (std::int32_t by = changed.top; by <= changed.bottom; ++by) {
        for (std::int32_t bx = changed.left; bx <= changed.right; ++bx) {
            TPathArea*& head = g_areas.blocks[static_cast<std::size_t>(by * g_areas.blocksPerRow + bx)];
            FreeBlockChain(head);
            head = BuildBlockAreas(bx, by);
        }
    }

    // Areas one block further out may still point at freed records, so their lists are emptied and
    // built again too.
    const TShortRect ring = ClampBlocks(bx0 - 1, by0 - 1, bx1 + 1, by1 + 1);
    for (std::int32_t by = ring.top; by <= ring.bottom; ++by) {
        for (std::int32_t bx = ring.left; bx <= ring.right; ++bx) {
            for (TPathArea* area = GetBlockAreas(bx, by); area; area = area->next)
                area->neighbours[0] = nullptr;
        }
    }
    for (std::int32_t by = ring.top; by <= ring.bottom; ++by) {
        for (std::int32_t bx = ring.left; bx <= ring.right; ++bx)
            LinkBlockAreas(BlockCells(bx, by));
    }
}

// Returns startArea with the route in the routeLink chain, or null without a graph, a start or any
// progress. The route may end short of the goal: when the search fails, it leads to the best area
// found. A later search may overwrite the links, so they must be used before then.
TPathArea* FindAreaRoute(TPathArea* startArea, std::int32_t, std::int32_t, std::int32_t goalX,
                         std::int32_t goalY, const TShortRect& goalRect) {
    if (!g_areas.ready || !startArea || !IsPathfindingReady())
        return nullptr;
    ++g_areas.cache.searches;
    // Caps the expansions at 256 for small maps and lets them grow with size: 300 cells give 2 *
    // 256 = 512, and 512 cells give 1024.
    const std::uint32_t limit =
        std::max<std::uint32_t>(256, 256 * static_cast<std::uint32_t>(GetMapSize() / 128));

    // The goal candidates and the cached routes that end in one of them.
    TPathArea* candidates[kMaxGoalCandidates];
    const std::int32_t last = GetMapSize() - 1;
    auto cellToBlock = [last](std::int32_t v) {
        return (v < 0 ? 0 : (v > last ? last : v)) / kMapBlockCells;
    };
    const TShortRect goalBlocks{static_cast<std::int16_t>(cellToBlock(goalRect.left)),
                                static_cast<std::int16_t>(cellToBlock(goalRect.top)),
                                static_cast<std::int16_t>(cellToBlock(goalRect.right)),
                                static_cast<std::int16_t>(cellToBlock(goalRect.bottom))};
    const std::uint32_t candidateCount = CollectAreasInBlocks(goalBlocks, candidates, kMaxGoalCandidates);
    // Being in a goal block makes an area only a candidate. Whether its cells touch the goal
    // rectangle is tested when the search reaches it, which saves reading cells for areas it never
    // reaches.
    for (std::uint32_t i = 0; i < candidateCount; ++i)
        candidates[i]->state |= kAreaGoalCandidate;
    std::uint32_t usable = 0;
    for (std::uint32_t i = 0; i < kRouteSlots; ++i) {
        if (!g_areas.slots[i].empty() && (g_areas.slots[i][0]->state & kAreaGoalCandidate))
            usable |= 1u << i;
    }

    ResetPathNodes();
    ResetOpenList();
    // The node array and the open list stay in registers while the search
    // runs, and go back before the nodes are read below.
    TPathSearchLists lists = LoadPathSearchLists();
    // The first node taken after the reset. The scan for a fallback below starts at node 1 and so
    // passes over it.
    TPathNode* start = lists.Take();
    start->x = startArea->x;
    start->y = startArea->y;
    start->area = startArea;
    start->h = AreaSquaredDistance(startArea, goalX, goalY);
    start->f = start->h;
    startArea->node = start;
    lists.Push(start);

    TPathNode* success = nullptr;
    bool throughCache = false;
    std::uint32_t expanded = 0;
    for (;;) {
        TPathNode* node = lists.Pop();
        if (!node || expanded >= limit)
            break;
        ++expanded;
        TPathArea* area = node->area;
        if (area->state & kAreaConfirmedGoal) {
            success = node;
            break;
        }
        if (area->state & kAreaGoalCandidate) {
            if (AreaTouchesRect(area, goalRect)) {
                area->state |= kAreaConfirmedGoal;
                success = node;
                break;
            }
            area->state &= ~kAreaGoalCandidate;
        }
        if (area->routeMarks & usable) {
            std::int32_t confirmed = -1;
            for (std::uint32_t i = 0; i < kRouteSlots && confirmed < 0; ++i) {
                if (!(area->routeMarks & usable & (1u << i)))
                    continue;
                if (ConfirmGoal(g_areas.slots[i][0], goalRect))
                    confirmed = static_cast<std::int32_t>(i);
                else
                    usable &= ~(1u << i);
            }
            if (confirmed >= 0) {
                const std::vector<TPathArea*>& route = g_areas.slots[confirmed];
                std::size_t k = 0;
                while (route[k] && route[k] != area)
                    ++k;
                // An area has one routeLink for all routes, so another search may have changed it.
                // The links are set again from the slot: for C, B, A, null joined at A, A leads to
                // B, B to C, and C ends the route.
                for (std::size_t j = k; j > 0 && route[j]; --j)
                    route[j]->routeLink = route[j - 1];
                route[0]->routeLink = nullptr;
                // Joining pays only if at least two more areas follow. Joined at B in C, B, A,
                // only C would follow, so the cache is switched off for this search and it goes on
                // by itself.
                if (area->routeLink && area->routeLink->routeLink) {
                    success = node;
                    throughCache = true;
                    break;
                }
                usable = 0;
                area->routeLink = nullptr;
            }
        }
        if (lists.FreeNodes() < kMinFreeNodes)
            break;
        for (std::uint32_t i = 0; i < kAreaNeighbourLimit && area->neighbours[i]; ++i) {
            TPathArea* neighbour = area->neighbours[i];
            const std::uint32_t g = node->g + area->neighbourDistances[i];
            // The start has g = 0, so it is never given a parent, and every parent chain ends
            // there. An area already closed goes back on the open list when a cheaper way to it
            // turns up, because the squared estimate is no sure lower bound.
            if (TPathNode* known = neighbour->node) {
                if (known->g <= g)
                    continue;
                known->parent = node;
                known->g = g;
                known->f = known->h + g;
                if (known->open)
                    lists.Decrease(known);
                else
                    lists.Push(known);
                continue;
            }
            TPathNode* fresh = lists.Take();
            if (!fresh)
                continue;
            fresh->x = neighbour->x;
            fresh->y = neighbour->y;
            fresh->area = neighbour;
            fresh->parent = node;
            fresh->g = g;
            fresh->h = AreaSquaredDistance(neighbour, goalX, goalY);
            fresh->f = g + fresh->h;
            neighbour->node = fresh;
            lists.Push(fresh);
        }
    }
    StorePathSearchLists(lists);

    // The areas outlive the nodes, so their node pointers are cleared while the nodes can still
    // name them. A pointer left behind would make the next search take the area for one it has
    // already met.
    const std::uint32_t used = GetUsedPathNodes();
    for (std::uint32_t i = 0; i < used; ++i)
        GetPathNode(i)->area->node = nullptr;
    // ConfirmGoal confirms only marked candidates, so this list covers every area that carries
    // either flag.
    for (std::uint32_t i = 0; i < candidateCount; ++i)
        candidates[i]->state &= ~(kAreaGoalCandidate | kAreaConfirmedGoal);

    // Without success the route leads to the node with the lowest f, and on a tie to the one with
    // the lower h.
    const TPathNode* end = success;
    if (!end) {
        end = start;
        for (std::uint32_t i = 1; i < used; ++i) {
            const TPathNode* node = GetPathNode(i);
            if (node->f < end->f || (node->f == end->f && node->h < end->h))
                end = node;
        }
    }
    // A search that found nothing better than its start has no route; one
    // that succeeded at its start (its start area on a cached route) has.
    TPathArea* result = nullptr;
    if (success || end != start) {
        // A route that joins the cache keeps the end's link into the cached part. Otherwise an old
        // link must be cut, or the route would run on past its end.
        if (!throughCache)
            end->area->routeLink = nullptr;
        for (const TPathNode* node = end; node->parent; node = node->parent)
            node->parent->area->routeLink = node->area;
        CutRouteLoop(startArea);
        result = startArea;
        if (throughCache)
            ++g_areas.cache.reused;
    }
    ResetPathNodes();
    ResetOpenList();

    // Keep the routes of searches that were expensive.
    if (result) {
        // A route is kept when its search used more than 5 nodes and either a slot is free or the
        // count beats the threshold. Replacing a route raises the threshold by 5, and each search
        // whose route is not kept lowers it by 1 down to the floor. At 40 with full slots, a
        // search of 41 nodes is kept and makes it 45.
        if ((used > g_areas.cache.threshold || g_areas.cache.filled < kRouteSlots) && used > 5) {
            std::uint32_t slot = kRouteSlots;
            for (std::uint32_t i = 0; i < kRouteSlots && slot == kRouteSlots; ++i) {
                if (g_areas.slots[i].empty())
                    slot = i;
            }
            if (slot == kRouteSlots) {
                g_areas.cache.threshold += 5;
                slot = g_areas.cache.rotating;
            }
            CacheRoute(startArea, slot);
            g_areas.cache.rotating = (slot + 1) % kRouteSlots;
        } else if (g_areas.cache.threshold > kRouteThresholdFloor) {
            --g_areas.cache.threshold;
        }
    }
    return result;
}

// ---- Chunk 'path' ----

int SavePathAreas(CSaveWriter& writer) {
    // Without a graph nothing is written, not even the tag, and the result is still success.
    if (!g_areas.ready)
        return kSaveOk;
    WriteSaveU32(writer, kPathChunkTag);
    WriteSaveU32(writer, g_areas.cache.threshold);
    WriteSaveU32(writer, g_areas.cache.rotating);
    for (const std::vector<TPathArea*>& slot : g_areas.slots) {
        const std::size_t count = slot.empty() ? 0 : slot.size() - 1;
        WriteSaveU32(writer, static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const TPathArea* area = slot[i];
            // An area is saved as its block's index and its id, as pointers mean nothing in a
            // save. With 13 blocks per row, an area at x0 = 16, y0 = 8 is in block 1 * 13 + 2 =
            // 15.
            const std::int32_t block =
                (area->y0 / kMapBlockCells) * g_areas.blocksPerRow + area->x0 / kMapBlockCells;
            WriteSaveU16(writer, static_cast<std::uint16_t>(block));
            WriteSaveU8(writer, area->id);
        }
    }
    return kSaveOk;
}

// The map's cells must already hold their saved area ids, because the routes name areas by them.
// The whole chunk is read and checked before the present graph is replaced; a failure after that
// point leaves no graph at all.
int LoadPathAreas(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kPathChunkTag)
        return kLoadWrongTag;
    const std::int32_t size = GetMapSize();
    if (size <= 0)
        return kLoadFailed;
    const std::int32_t blocksPerRow = (size - 1) / kMapBlockCells + 1;
    const std::uint32_t blockCount = static_cast<std::uint32_t>(blocksPerRow * blocksPerRow);
    // No route passes more areas than a map can hold.
    const std::uint32_t mostAreas = blockCount * kMapBlockCells * kMapBlockCells;

    struct TSavedArea {
        std::uint16_t block;
        std::uint8_t id;
    };
    std::vector<TSavedArea> saved[kRouteSlots];
    const std::uint32_t threshold = ReadSaveU32(reader);
    const std::uint32_t rotating = ReadSaveU32(reader);
    // The rotation is used as a slot index, so it must be in range.
    if (reader.Failed() || rotating >= kRouteSlots)
        return kLoadFailed;
    for (std::vector<TSavedArea>& slot : saved) {
        const std::uint32_t count = ReadSaveU32(reader);
        if (reader.Failed() || count > mostAreas)
            return kLoadFailed;
        for (std::uint32_t i = 0; i < count; ++i) {
            TSavedArea area;
            area.block = ReadSaveU16(reader);
            area.id = ReadSaveU8(reader);
            if (reader.Failed() || area.block >= blockCount)
                return kLoadFailed;
            slot.push_back(area);
        }
    }

    // Restores rather than builds, since a new flood could number the areas differently from the
    // saved routes.
    if (RestorePathAreas() != 0)
        return kLoadFailed;
    for (std::uint32_t i = 0; i < kRouteSlots; ++i) {
        if (saved[i].empty())
            continue;
        std::vector<TPathArea*>& areas = g_areas.slots[i];
        bool whole = true;
        for (const TSavedArea& entry : saved[i]) {
            TPathArea* area = GetBlockAreas(entry.block % blocksPerRow, entry.block / blocksPerRow);
            while (area && area->id != entry.id)
                area = area->next;
            // An area the grid does not hold, or one that the route passes
            // twice, is not the route of any game.
            if (!area || (area->state & kAreaOnRoute)) {
                whole = false;
                break;
            }
            area->state |= kAreaOnRoute;
            areas.push_back(area);
        }
        // The temporary marks are cleared before the result is judged, so that the next slot's
        // check starts without them.
        for (TPathArea* area : areas)
            area->state &= ~kAreaOnRoute;
        if (!whole) {
            DonePathAreas();
            return kLoadFailed;
        }
        for (TPathArea* area : areas)
            area->routeMarks |= 1u << i;
        areas.push_back(nullptr);
        ++g_areas.cache.filled;
    }
    // Set after the restore, which puts the cache back to its starting values.
    g_areas.cache.threshold = threshold;
    g_areas.cache.rotating = rotating;
    return kLoadOk;
}
