/*
 * Decides whether cells can take an object and searches for places that can. FindFreeCell tries
 * random cells on growing rings around a point or a rectangle, while FindFreeRect walks growing
 * rings in a fixed order until a whole rectangle fits; both judge cells through IsCellFree.
 * CRingWalk supplies the fixed order, clipped to the map. The module state holds the cell examined
 * last and the two replaceable step-cost functions.
 */
#include "game/objects/world/MapCells.h"

#include "game/objects/core/GameRandom.h"
#include "game/objects/world/ObjectHash.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectFilters.h"

#include <algorithm>

namespace {

// Call-site tags of the searches' random draws (for the trace only).
constexpr std::int32_t kTagCellSide = 1031;
constexpr std::int32_t kTagCellOffset = 1032;
constexpr std::int32_t kTagRectSide = 1033;
constexpr std::int32_t kTagRectOffset = 1034;

// Direction by the four sector bits; 255 marks combinations that cannot
// occur.
constexpr std::uint8_t kDirectionTable[16] = {6, 5, 7, 255, 255, 255, 0, 255, 255, 4, 255, 255, 255, 3, 1, 2};

// Answers 1 for a cell open on the layer and -1 for one that is blocked or outside the map. The
// layer indexes the bit table, so it must be 0 to 2.
std::int32_t LayerCost(std::int16_t x, std::int16_t y, int layer) {
    const TMapCell* cell = GetMapCell(x, y);
    return cell && !(cell->word & kCellBlockedBits[layer]) ? 1 : -1;
}
std::int32_t DefaultGroundCost(std::int16_t x, std::int16_t y) {
    return LayerCost(x, y, 1);
}
std::int32_t DefaultWaterCost(std::int16_t x, std::int16_t y) {
    return LayerCost(x, y, 2);
}

struct TMapCellsModule {
    // Points into the map's cell array, so it means something only as long as that map exists.
    TMapCell* lastExamined = nullptr;
    TCellStepCostFn ground = DefaultGroundCost;
    TCellStepCostFn water = DefaultWaterCost;
};

TMapCellsModule g_cells;

bool InSearchBounds(std::int32_t x, std::int32_t y) {
    // The last row and column are left out: on a map of 100 cells the search accepts 0 to 98.
    const std::int32_t last = GetMapSize() - 2;
    return x >= 0 && y >= 0 && x <= last && y <= last;
}

bool InRequiredRegion(std::int32_t x, std::int32_t y) {
    const std::uint8_t region = GetRequiredRegion();
    return region == 0 || GetMapCellRegion(x, y) == region;
}

} // namespace

bool IsCellFree(std::int16_t x, std::int16_t y, std::int16_t layer) {
    TMapCell* cell = GetMapCell(x, y);
    if (!cell)
        return false;
    // Recorded before the tests, so a refused cell is remembered too; a position outside the map
    // leaves the earlier value.
    g_cells.lastExamined = cell;
    const std::uint32_t word = cell->word;
    // Layer 0 asks for no particular cell layer; another value must equal the one stored in the
    // cell's word.
    if (layer != 0 && static_cast<std::int16_t>((word & kCellLayerMask) >> kCellLayerShift) != layer)
        return false;
    const std::uint32_t heightClass = (word & kCellHeightMask) >> kCellHeightShift;
    // Height class 0 passes under any limit. With a limit of 4, class 4 passes and class 5 needs
    // the waiver bit.
    if (heightClass != 0 && heightClass > GetMapHeightLimit() && !(word & kCellHeightWaived))
        return false;
    if (word & (kCellTaken | kCellObjectOn))
        return false;
    // Other layer values have no blocked bit, and this check keeps them from indexing past the
    // table.
    if (layer >= 0 && layer <= 2)
        return !(word & kCellBlockedBits[layer]);
    return true;
}

// Null puts the default back, so the stored pointers can be called without a check.
void SetCellStepCosts(TCellStepCostFn ground, TCellStepCostFn water) {
    g_cells.ground = ground ? ground : DefaultGroundCost;
    g_cells.water = water ? water : DefaultWaterCost;
}

TCellStepCostFn GetGroundCellStepCost() {
    return g_cells.ground;
}

TCellStepCostFn GetWaterCellStepCost() {
    return g_cells.water;
}

std::int32_t GroundCellCost(std::int16_t x, std::int16_t y) {
    return g_cells.ground(x, y);
}

std::int32_t WaterCellCost(std::int16_t x, std::int16_t y) {
    return g_cells.water(x, y);
}

TMapCell* GetLastExaminedCell() {
    return g_cells.lastExamined;
}

// A cell without an object, or outside the map, is no obstacle here. Where an object lies, the
// drop needs one that FilterResItem accepts for the key, and even then it is refused while `early`
// is set.
bool CanDropAtCell(std::int16_t x, std::int16_t y, std::uint8_t key, bool early) {
    if (key == kAnyDropKey)
        return true;
    const TMapCell* cell = GetMapCell(x, y);
    if (!cell || !(cell->word & kCellObjectOn))
        return true;
    const TShortPoint point{x, y};
    if (!FindObjectAtCell(point, FilterResItem, key, 0))
        return false;
    return !early;
}

// Tries a fixed number of random cells on each ring before widening it, so a free cell can be
// missed and false does not prove there is none. The outputs are written only on success; a radius
// of 0 or less tries nothing.
bool FindFreeCell(const TShortRect& rect, std::int16_t layer, std::int16_t radius, std::int16_t& outX,
                  std::int16_t& outY, std::int16_t x, std::int16_t y, std::uint8_t key) {
    // If either coordinate is 0, the search runs around the rectangle instead.
    const bool pointMode = x != 0 && y != 0;
    // The edges are included, hence the + 1: left 4 and right 6 make a width of 3.
    const std::int32_t width = rect.right - rect.left + 1;
    const std::int32_t height = rect.bottom - rect.top + 1;
    for (std::int32_t r = 0; r < radius; ++r) {
        for (int tries = 0; tries < kFreeCellTriesPerRing; ++tries) {
            std::int32_t cx = 0;
            std::int32_t cy = 0;
            if (pointMode) {
                // Sides 0 to 3 are left, top, right and bottom of the square at distance r, and
                // the offset runs along the side. Around (10, 10) with r 2, side 1 and offset 3
                // give (11, 8). At r 0 the four sides fall together on the point itself.
                const std::int32_t side = GetGameRandom(0, 3, kTagCellSide);
                const std::int32_t offset = GetGameRandom(0, 2 * r, kTagCellOffset);
                switch (side) {
                case 0:
                    cx = x - r, cy = y - r + offset;
                    break;
                case 1:
                    cx = x - r + offset, cy = y - r;
                    break;
                case 2:
                    cx = x + r, cy = y - r + offset;
                    break;
                default:
                    cx = x - r + offset, cy = y + r;
                    break;
                }
            } else {
                const std::int32_t side = GetGameRandom(0, 3, kTagRectSide);
                // The ring lies r + 1 cells outside the rectangle, so its left and right sides run
                // along the height and the others along the width.
                const std::int32_t span = (side == 0 || side == 2) ? height : width;
                // A side has span + 2 * (r + 1) cells, corners included: a height of 2 at r 0
                // gives 4 cells, offsets 0 to 3.
                const std::int32_t offset = GetGameRandom(0, span + 2 * r + 1, kTagRectOffset);
                switch (side) {
                case 0:
                    cx = rect.left - r - 1, cy = rect.top - r - 1 + offset;
                    break;
                case 1:
                    cx = rect.left - r - 1 + offset, cy = rect.top - r - 1;
                    break;
                case 2:
                    cx = rect.right + r + 1, cy = rect.top - r - 1 + offset;
                    break;
                default:
                    cx = rect.left - r - 1 + offset, cy = rect.bottom + r + 1;
                    break;
                }
            }
            // Tested in 32 bits, before the narrowing below could wrap a far coordinate back into
            // the map. A refused cell still uses up its try.
            if (!InSearchBounds(cx, cy) || !InRequiredRegion(cx, cy))
                continue;
            const auto px = static_cast<std::int16_t>(cx);
            const auto py = static_cast<std::int16_t>(cy);
            if (!IsCellFree(px, py, layer))
                continue;
            if (pointMode && !CanDropAtCell(px, py, key, tries < kFreeCellEarlyTries))
                continue;
            outX = px;
            outY = py;
            return true;
        }
    }
    return false;
}

// A cell outside the map is not free, so the rectangle must lie wholly inside. A width or height
// of 0 or less has no cell to fail and answers true.
bool IsRectFree(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::int16_t layer) {
    for (std::int32_t cy = y; cy < y + height; ++cy)
        for (std::int32_t cx = x; cx < x + width; ++cx)
            if (!IsCellFree(static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy), layer))
                return false;
    return true;
}

// The cells of the ring are candidates for the upper left corner of the rectangle. The walk order
// is fixed, so the same map and ring give the same place.
bool FindFreeRect(const TShortRect& ring, std::int16_t layer, std::int16_t& outX, std::int16_t& outY,
                  std::int16_t width, std::int16_t height) {
    const std::int32_t size = GetMapSize();
    // An edge outside the map walks no cell of its own, wherever it lies:
    // edges beyond are held just outside, which keeps them in 16 bits.
    auto hold = [size](std::int32_t v) { return std::clamp(v, -1, size); };
    std::int32_t left = hold(std::min(ring.left, ring.right)), right = hold(std::max(ring.left, ring.right));
    std::int32_t top = hold(std::min(ring.top, ring.bottom)), bottom = hold(std::max(ring.top, ring.bottom));
    for (;;) {
        const TShortRect current{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                                 static_cast<std::int16_t>(right), static_cast<std::int16_t>(bottom)};
        CRingWalk walk(current, size);
        TShortPoint point;
        // A ring without a cell on the map ends the search, on the first pass as well as after
        // growing.
        if (!walk.First(point))
            return false;
        do {
            // Keeps the rectangle off the last row and column, as InSearchBounds does for single
            // cells: with size 100 and width 4, x may reach 95 and the rectangle ends at 98.
            if (point.x <= size - width - 1 && point.y <= size - height - 1 &&
                IsRectFree(point.x, point.y, width, height, layer)) {
                outX = point.x;
                outY = point.y;
                return true;
            }
        } while (walk.Next(point));
        // Grown until it lies outside the map on every side, where the walk
        // has no first point.
        left = hold(left - 1), top = hold(top - 1), right = hold(right + 1), bottom = hold(bottom + 1);
    }
}

// Four sign tests against lines of slope 2 and 1/2 split the plane into eight sectors, centred on
// the axes and diagonals. From (0, 0) to (0, 5), dx is 0 and dy is 5, so the first and last tests
// hold, the index is 8 + 1 = 9 and the answer 4. Equal points pass no test and answer 6, the same
// as a target straight to the right.
std::uint8_t GetDirection8(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    const std::int32_t dx = x1 - x2;
    const std::int32_t dy = y2 - y1;
    const int index = ((2 * dx + dy > 0) ? 8 : 0) | ((2 * dx - dy > 0) ? 4 : 0) |
                      ((dx - 2 * dy > 0) ? 2 : 0) | ((dx + 2 * dy > 0) ? 1 : 0);
    return kDirectionTable[index];
}

// ---- Ring walk ----

namespace {

// The columns of an edge's row in m_edges: first and last running coordinate, step, the coordinate
// that stays fixed, and whether the edge has cells to visit.
enum { kFrom, kTo, kStep, kFixed, kUsed };

} // namespace

// Prepares the four edges, each clipped to the map; First must then set the position before Next
// is used. For left -2, top 3, right 4, bottom 6 on a large map, the upper edge runs x 0 to 4, the
// right edge y 4 to 6, the lower edge x 3 down to 0, and the left edge is dropped.
CRingWalk::CRingWalk(const TShortRect& rect, std::int32_t mapSize) {
    const std::int32_t x1 = std::min(rect.left, rect.right), x2 = std::max(rect.left, rect.right);
    const std::int32_t y1 = std::min(rect.top, rect.bottom), y2 = std::max(rect.top, rect.bottom);
    const std::int32_t last = mapSize - 1;
    auto in = [last](std::int32_t v) { return v >= 0 && v <= last; };
    auto set = [this](int edge, bool used, std::int32_t from, std::int32_t to, std::int32_t step,
                      std::int32_t fixed) {
        std::int32_t* e = m_edges[edge];
        e[kFrom] = from, e[kTo] = to, e[kStep] = step, e[kFixed] = fixed;
        // Clipping can leave a range empty, and which way round that shows depends on the
        // direction of the step.
        e[kUsed] = used && (step > 0 ? from <= to : from >= to);
    };
    // Upper edge to the right, right edge down, lower edge to the left, left
    // edge up; the corners belong to the edge that reaches them first.
    set(0, in(y1), std::max(x1, 0), std::min(x2, last), 1, y1);
    set(1, in(x2), std::max(y1 + 1, 0), std::min(y2, last), 1, x2);
    set(2, in(y2) && y2 > y1, std::min(x2 - 1, last), std::max(x1, 0), -1, y2);
    set(3, in(x1) && x2 > x1, std::min(y2 - 1, last), std::max(y1 + 1, 0), -1, x1);
}

// Turns the current position into a point, or moves on to the start of the next edge that still
// has cells. m_edge 4 means the walk is over.
bool CRingWalk::Seek(TShortPoint& point) {
    while (m_edge < 4) {
        const std::int32_t* e = m_edges[m_edge];
        if (e[kUsed] && (e[kStep] > 0 ? m_at <= e[kTo] : m_at >= e[kTo])) {
            const bool horizontal = m_edge == 0 || m_edge == 2;
            point.x = static_cast<std::int16_t>(horizontal ? m_at : e[kFixed]);
            point.y = static_cast<std::int16_t>(horizontal ? e[kFixed] : m_at);
            return true;
        }
        // The check comes before the read, as there is no fifth row in m_edges.
        if (++m_edge < 4)
            m_at = m_edges[m_edge][kFrom];
    }
    return false;
}

bool CRingWalk::First(TShortPoint& point) {
    m_edge = 0;
    m_at = m_edges[0][kFrom];
    return Seek(point);
}

bool CRingWalk::Next(TShortPoint& point) {
    // Once ended, further calls keep answering false until First starts the walk again.
    if (m_edge >= 4)
        return false;
    m_at += m_edges[m_edge][kStep];
    return Seek(point);
}
