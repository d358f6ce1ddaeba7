/*
 * Splits the map into numbered regions of connected land or water and answers whether one piece of
 * land can be reached from another. Build floods the cells through CAreaSearch and traces coasts,
 * then adds bridges, common-neighbour marks and the free-run field that CanPlaceRect reads.
 * Regions live in a byte grid, and what two regions share is a set of bits in a triangular table;
 * queries walk those bits and keep recent answers in two small caches. Free functions reach the
 * object through one registered instance. A change to the bits that queries follow must drop the
 * caches.
 */
#include "game/objects/path/LandAnalysis.h"

#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/AreaSearch.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"

#include <algorithm>
#include <new>

namespace {

// Written ahead of the chunk id by SaveLandAnalysis; LoadLandAnalysis compares it first and
// answers kLoadWrongTag on a mismatch.
const std::uint32_t kLandChunkTag = MakeChunkTag("land");

struct TLandModule {
    CLandAnalysis* instance = nullptr;
};

// Set by the constructor, so the newest object wins. AddBridge, FreeObjectRect and FreeCell put
// their own object here for the length of a call and then restore the old one, because the free
// functions they use look here.
TLandModule g_land;

// The cell kinds of the flood.
constexpr int kKindNone = 0;
// The land and water values must equal kRegionLand and kRegionWater: FloodRegion passes a region's
// kind as the flood's kind, and TLandFlood::Cell compares that with what CellKind returns.
constexpr int kKindLand = 1;
constexpr int kKindWater = 2;
constexpr int kKindMixed = 3;

// Where GetMapCell gives no cell the word reads as 0, so callers can test class, height and flag
// bits without a null check.
std::uint32_t CellWordAt(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    return cell ? cell->word : 0;
}

std::uint32_t ClassOf(std::uint32_t word) {
    return (word & kCellClassMask) >> kCellClassShift;
}

// Height alone does not close a cell: one above the limit still counts as usable when its
// kCellHighEnterable bit is set.
bool TooHigh(std::uint32_t word) {
    const std::uint32_t height = (word & kCellHeightMask) >> kCellHeightShift;
    return height > GetMapHeightLimit() && !(word & kCellHighEnterable);
}

// The map test comes first, so neighbours beyond the edge count as not water, and a square that
// hangs over the edge fails.
bool IsWaterCell(std::int32_t x, std::int32_t y) {
    return IsCellInMap(x, y) && ClassOf(CellWordAt(x, y)) == kPathClassWater;
}

// Water one cell wide is no part of a water region: a water cell passes when
// one of the four 2 x 2 squares that have it as a corner is all water.
bool PassesNarrowWater(std::int32_t x, std::int32_t y) {
    // Each row holds the three other cells of one square. The cell itself is not tested here,
    // since CellKind asks only after it has found water. In a channel one cell wide running east,
    // (x + 1, y) is water but (x, y - 1) and (x, y + 1) are not, so all four squares fail.
    static constexpr std::int8_t kSquares[4][3][2] = {{{-1, 0}, {0, -1}, {-1, -1}},
                                                      {{1, 0}, {0, -1}, {1, -1}},
                                                      {{1, 0}, {0, 1}, {1, 1}},
                                                      {{-1, 0}, {0, 1}, {-1, 1}}};
    for (const auto& square : kSquares) {
        bool water = true;
        for (const auto& offset : square)
            water = water && IsWaterCell(x + offset[0], y + offset[1]);
        if (water)
            return true;
    }
    return false;
}

// Land that is too high and water that is too narrow both fall through to kKindNone, so the flood
// neither claims them nor passes through them. Mixed cells count whatever their height.
int CellKind(std::int32_t x, std::int32_t y) {
    const std::uint32_t word = CellWordAt(x, y);
    const std::uint32_t pathClass = ClassOf(word);
    if (pathClass == kPathClassLand && !TooHigh(word))
        return kKindLand;
    if (pathClass == kPathClassWater && PassesNarrowWater(x, y))
        return kKindWater;
    if (pathClass == kPathClassMixed)
        return kKindMixed;
    return kKindNone;
}

// Applies the same height rule as TooHigh and also refuses a cell with the building bit. The
// answer comes from the map word as it is now, so the map must be changed before the free runs are
// counted again.
bool IsBuildable(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    if (!cell)
        return false;
    const std::uint32_t word = cell->word;
    return ClassOf(word) == kPathClassLand && !(word & kCellBuildingBit) &&
           (((word & kCellHeightMask) >> kCellHeightShift) <= GetMapHeightLimit() ||
            (word & kCellHighEnterable));
}

// The run is stored unshifted in the low bits of word2 and the other bits are kept. A run longer
// than the mask is cut to the mask's value; storing its low bits alone would turn a long run into
// a short one.
void SetFreeRun(std::int32_t x, std::int32_t y, std::uint32_t run) {
    TMapCell* cell = GetMapCell(x, y);
    if (cell)
        cell->word2 = (cell->word2 & ~kFreeRunMask) | (run > kFreeRunMask ? kFreeRunMask : run);
}

// The ring of cells around a rectangle, clockwise, each cell once, cells
// outside the map skipped.
template <class TVisit>
void WalkRing(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, TVisit visit) {
    auto cell = [&visit](std::int32_t x, std::int32_t y) {
        if (IsCellInMap(x, y))
            visit(x, y);
    };
    // Every side leaves out its last corner, which the next side covers, so no corner comes twice.
    // Around the single cell (5, 5) the four loops give (4,4) (5,4), then (6,4) (6,5), then (5,6)
    // (6,6), then (4,5) (4,6): eight cells.
    for (std::int32_t x = x0 - 1; x <= x1; ++x)
        cell(x, y0 - 1);
    for (std::int32_t y = y0 - 1; y <= y1; ++y)
        cell(x1 + 1, y);
    for (std::int32_t x = x0; x <= x1 + 1; ++x)
        cell(x, y1 + 1);
    for (std::int32_t y = y0; y <= y1 + 1; ++y)
        cell(x0 - 1, y);
}

// The cells on the border of a rectangle inside the map: for each column the
// top-row and then the lowest-row cell, then for each row between them the
// left-column and then the right-column cell. A visit that answers true
// ends the walk.
template <class TVisit> bool WalkBorder(const TLandRect& r, TVisit visit) {
    // In a rectangle one row high the top and lowest rows are the same, so each cell is visited
    // twice. A visit must therefore put up with repeats.
    for (std::int32_t x = r.x0; x <= r.x1; ++x) {
        if (IsCellInMap(x, r.y0) && visit(x, r.y0))
            return true;
        if (IsCellInMap(x, r.y1) && visit(x, r.y1))
            return true;
    }
    // The corners were handled with the columns, so this starts one row below the top and stops
    // one above the lowest. With fewer than three rows it does nothing.
    for (std::int32_t y = r.y0 + 1; y < r.y1; ++y) {
        if (IsCellInMap(r.x0, y) && visit(r.x0, y))
            return true;
        if (IsCellInMap(r.x1, y) && visit(r.x1, y))
            return true;
    }
    return false;
}

bool SameRect(const TLandRect& a, const TLandRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

} // namespace

// What the flood of one region hands to its cell callback.
struct TLandFlood {
    CLandAnalysis* self;
    std::uint8_t id;
    int kind;

    // Neither callback sets the found flag, so a search ends only when it has no more cells to
    // spread to.
    static int Cell(CAreaSearch* search, std::int32_t x, std::int32_t y, int* found);
    static int GiveUpCell(CAreaSearch* search, std::int32_t x, std::int32_t y, int* found);
};

// Claims the cells of one region and notes what it borders. Cells of the flood's own kind are
// claimed and spread further; mixed cells are claimed but stop the spread, so a region ends at its
// coast. Contact with a region of the other kind is seen from whichever side is flooded second,
// when its search meets a cell that already carries an id.
int TLandFlood::Cell(CAreaSearch* search, std::int32_t x, std::int32_t y, int*) {
    TLandFlood& flood = *static_cast<TLandFlood*>(search->GetContext());
    CLandAnalysis& land = *flood.self;
    const int kind = CellKind(x, y);
    if (kind == kKindNone)
        return 0;
    TLandRegion& region = land.m_regions[flood.id];
    if (kind == kKindMixed) {
        // The list feeds TraceCoasts and is filled only during Build. Its limit is 64 cells per
        // unit of map size, for example 8192 on a map of size 128; mixed cells beyond it are still
        // counted and claimed, but no trace starts from them.
        if (land.m_building && land.m_mixed.size() < 64u * static_cast<std::uint32_t>(GetMapSize()))
            land.m_mixed.push_back(TCoastCell{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
        // Stops at 0xFFFF, because a count that wrapped round to 0 would make TraceCoasts skip the
        // region.
        if (region.mixedCells < 0xFFFF)
            ++region.mixedCells;
    }
    std::uint8_t& cell = land.m_grid[static_cast<std::size_t>(y) * GetMapSize() + x];
    if (cell == kRegionNone) {
        // An unclaimed cell of the other kind is left alone. When its own region is flooded later,
        // that flood meets this region's cells and makes the link.
        if (kind != kKindMixed && kind != flood.kind)
            return 0;
        cell = flood.id;
        if (kind == kKindMixed)
            return 0;
        ++region.cellCount;
        return 1;
    }
    if (cell == kRegionGivenUp || cell == flood.id)
        return 0;
    // Two regions of the same kind that meet at a mixed cell get no link here. AddCommonThirdLinks
    // may still mark them through a neighbour they share.
    if (land.m_regions[cell].kind != flood.kind)
        land.Link(flood.id, cell);
    // The later region takes the mixed cell over, since during Build CoastStep walks only cells
    // that carry the region's own id. The earlier region loses nothing already recorded: its coast
    // was traced right after its own flood.
    if (kind == kKindMixed)
        cell = flood.id;
    return 0;
}

// Runs over the same piece again from the same seed and turns its id into kRegionGivenUp. A cell
// with another id stops it, and mixed cells are changed but not spread from, as in the first
// flood.
int TLandFlood::GiveUpCell(CAreaSearch* search, std::int32_t x, std::int32_t y, int*) {
    TLandFlood& flood = *static_cast<TLandFlood*>(search->GetContext());
    std::uint8_t& cell = flood.self->m_grid[static_cast<std::size_t>(y) * GetMapSize() + x];
    if (cell != flood.id)
        return 0;
    cell = kRegionGivenUp;
    return CellKind(x, y) != kKindMixed;
}

// Without a map the grid is empty and GetRegion answers kRegionNone. The instance has to be set
// before PublishRegions, which does nothing for an object that is not the registered one.
CLandAnalysis::CLandAnalysis() {
    const std::size_t size = HasGameMap() ? static_cast<std::size_t>(GetMapSize()) : 0;
    m_grid.assign(size * size, kRegionNone);
    m_pairs.assign(kRegionPairBytes, 0);
    g_land.instance = this;
    PublishRegions();
}

// The region layer points into this object's grid, so it must be withdrawn before the memory goes.
// An object that has been replaced as the instance leaves its successor's layer alone.
CLandAnalysis::~CLandAnalysis() {
    if (g_land.instance == this) {
        g_land.instance = nullptr;
        SetMapRegionLayer(nullptr);
    }
}

// Needed again whenever m_grid may have new storage, as after Build and Load, because the raw
// pointer is handed out. A grid whose size does not match the map is published as null.
void CLandAnalysis::PublishRegions() const {
    if (g_land.instance != this)
        return;
    const std::size_t cells = HasGameMap() ? static_cast<std::size_t>(GetMapSize()) * GetMapSize() : 0;
    SetMapRegionLayer(cells != 0 && m_grid.size() == cells ? m_grid.data() : nullptr);
}

CLandAnalysis* GetLandAnalysis() {
    return g_land.instance;
}

std::uint8_t CLandAnalysis::GetRegion(std::int32_t x, std::int32_t y) const {
    if (!IsCellInMap(x, y) || m_grid.size() != static_cast<std::size_t>(GetMapSize()) * GetMapSize())
        return kRegionNone;
    return m_grid[static_cast<std::size_t>(y) * GetMapSize() + x];
}

// Finds the byte for an unordered pair in a triangular table: the larger id picks the row, the
// smaller the place in it. Ids 5 and 2 give 5 * 4 / 2 + 2 = 12 in either order. The ids must
// differ; (3, 3) would give 6, which is the byte of (0, 4).
std::uint8_t& CLandAnalysis::Pair(std::uint8_t a, std::uint8_t b) {
    if (a > b)
        std::swap(a, b);
    return m_pairs[static_cast<std::size_t>(b) * (b - 1) / 2 + a];
}

// Equal ids have no byte of their own, so they answer 0 before the index is formed.
std::uint8_t CLandAnalysis::GetPair(std::uint8_t a, std::uint8_t b) const {
    if (a == b)
        return 0;
    if (a > b)
        std::swap(a, b);
    return m_pairs[static_cast<std::size_t>(b) * (b - 1) / 2 + a];
}

// Records that two regions touch. The touch bit makes repeated contacts along a shared border
// count once. For land 2 and water 5, region 2 gains a water link and region 5 a land link, so
// both kinds must be set before the call. The caches are left to the caller.
void CLandAnalysis::Link(std::uint8_t a, std::uint8_t b) {
    if (a == b)
        return;
    std::uint8_t& pair = Pair(a, b);
    if (pair & kPairTouch)
        return;
    pair |= kPairTouch;
    auto count = [this](std::uint8_t side, std::uint8_t other) {
        if (m_regions[other].kind == kRegionLand)
            ++m_regions[side].landLinks;
        else if (m_regions[other].kind == kRegionWater)
            ++m_regions[side].waterLinks;
    };
    count(a, b);
    count(b, a);
}

// Takes back what Link counted. Both records must still hold their kinds, because these decide
// which counter goes down; GiveUpRegion therefore clears its record last. Unlike Link, this does
// not catch equal ids.
void CLandAnalysis::Unlink(std::uint8_t a, std::uint8_t b) {
    std::uint8_t& pair = Pair(a, b);
    if (!(pair & kPairTouch))
        return;
    pair &= static_cast<std::uint8_t>(~kPairTouch);
    auto count = [this](std::uint8_t side, std::uint8_t other) {
        TLandRegion& region = m_regions[side];
        if (m_regions[other].kind == kRegionLand && region.landLinks)
            --region.landLinks;
        else if (m_regions[other].kind == kRegionWater && region.waterLinks)
            --region.waterLinks;
    };
    count(a, b);
    count(b, a);
}

// Setting the counts to 0 is enough, since lookups read no entry at or beyond them.
void CLandAnalysis::ClearCaches() {
    m_connectionCount = 0;
    m_reachCount = 0;
}

// ---- Build ----

void CLandAnalysis::Build() {
    if (!HasGameMap())
        return;
    const std::int32_t size = GetMapSize();
    m_grid.assign(static_cast<std::size_t>(size) * size, kRegionNone);
    m_pairs.assign(kRegionPairBytes, 0);
    m_regions.fill(TLandRegion{});
    // Region ids start at 1, and loops over the regions start there too.
    m_regionCount = 1;
    m_coasts.clear();
    m_bridges.clear();
    ClearCaches();

    // While this is set, the flood collects mixed cells and CoastStep refuses to leave the
    // region's own cells.
    m_building = true;
    // One bit per cell; the extra byte covers the remainder of the division. TraceCoasts clears
    // the bits again for each region.
    m_visited.assign(static_cast<std::size_t>(size) * size / 8 + 1, 0);
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            // Cells of given-up pieces are skipped here as well, so a small piece is flooded once
            // and not again from each of its cells.
            if (m_grid[static_cast<std::size_t>(y) * size + x] != kRegionNone)
                continue;
            const int kind = CellKind(x, y);
            if (kind != kKindLand && kind != kKindWater)
                continue;
            // The flood fills this list for one region at a time. The id is read before the flood,
            // because FloodRegion raises m_regionCount when it succeeds.
            m_mixed.clear();
            const std::uint8_t id = m_regionCount;
            if (FloodRegion(x, y))
                TraceCoasts(id);
        }
    }
    m_building = false;
    m_visited.clear();
    m_visited.shrink_to_fit();
    m_mixed.clear();
    m_mixed.shrink_to_fit();

    // Bridges look up the regions at both of their ends, so they can be added only after the whole
    // map has been flooded.
    for (std::uint32_t handle = kFirstSyncedHandle; handle <= kLastSyncedHandle; ++handle) {
        CWVisualObject* object = GetObjectByHandle(static_cast<TObjectHandle>(handle));
        if (object && object->GetClassId() == kBridgeClassId)
            AddBridge(object);
    }
    // Runs once the floods have made their touch links, since it reads those of all regions.
    AddCommonThirdLinks();
    BuildFreeRuns();
    PublishRegions();
}

// Floods from one cell under the next free id and keeps the region when it has at least
// kRegionMinCells cells, mixed ones not counted. On failure m_regionCount stays as it was, so the
// next flood uses the same id and record again.
bool CLandAnalysis::FloodRegion(std::int32_t x, std::int32_t y) {
    const std::uint8_t id = m_regionCount;
    TLandRegion& region = m_regions[id];
    region = TLandRegion{};
    region.kind = CellKind(x, y) == kKindLand ? kRegionLand : kRegionWater;
    region.seedX = static_cast<std::uint16_t>(x);
    region.seedY = static_cast<std::uint16_t>(y);

    TLandFlood flood{this, id, region.kind};
    CAreaSearch search;
    search.SetStart(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    search.SetCallbacks(TLandFlood::Cell, nullptr, nullptr);
    search.SetContext(&flood);
    // The search has no cell limit by default, so it finishes inside this call. It must stay so:
    // both the search and its context are locals, and steps left to messages would not run after
    // the return.
    search.Run(1);

    // A flood may run with id kRegionIdLimit, although that id is not kept, so the record array
    // and the pair table need room for it.
    if (region.cellCount >= kRegionMinCells && m_regionCount < kRegionIdLimit) {
        ++m_regionCount;
        return true;
    }
    // Too small, or no id is left: the piece is no region. (A large piece
    // found after the ids have run out is given up the same way, so that its
    // cells never carry an id that is no region.)
    GiveUpRegion(id);
    return false;
}

// Undoes a flood completely so that its id can be used again. The cells are found by a second
// search from the stored seed, so the seed and the ids in the grid must still be those of the
// flood.
void CLandAnalysis::GiveUpRegion(std::uint8_t id) {
    TLandRegion& region = m_regions[id];
    TLandFlood flood{this, id, region.kind};
    CAreaSearch search;
    search.SetStart(static_cast<std::int16_t>(region.seedX), static_cast<std::int16_t>(region.seedY));
    search.SetCallbacks(TLandFlood::GiveUpCell, nullptr, nullptr);
    search.SetContext(&flood);
    search.Run(1);
    for (std::uint32_t k = 0; k < kRegionRecords; ++k) {
        if (k == id)
            continue;
        // Unlink comes before the byte is cleared: it lowers the neighbour's link count only while
        // the touch bit is still set.
        Unlink(id, static_cast<std::uint8_t>(k));
        Pair(id, static_cast<std::uint8_t>(k)) = 0;
    }
    region = TLandRegion{};
}

// ---- Coasts ----

bool CLandAnalysis::CoastStep(std::uint8_t id, std::int32_t& x, std::int32_t& y) const {
    // 0 north, 1 east, 2 south, 3 west, 4 stop, by the low 4 bits of the tile code.
    static constexpr std::uint8_t kDirections[16] = {0, 1, 1, 2, 4, 2, 2, 3, 0, 4, 1, 3, 0, 3, 4, 4};
    static constexpr std::int8_t kDx[4] = {0, 1, 0, -1};
    static constexpr std::int8_t kDy[4] = {-1, 0, 1, 0};
    // The low four bits of the cell word choose the way on. Direction 4 must be caught before kDx
    // and kDy are read, as they have entries for 0 to 3 only.
    const std::uint8_t direction = kDirections[CellWordAt(x, y) & 0xF];
    if (direction == 4)
        return false;
    const std::int32_t nx = x + kDx[direction];
    const std::int32_t ny = y + kDy[direction];
    if (!IsCellInMap(nx, ny))
        return false;
    const std::uint8_t region = GetRegion(nx, ny);
    // Later floods take mixed cells over from earlier regions, so after Build a coast may run on
    // through cells with a higher id. Such a cell is accepted when one of its eight neighbours is
    // a land or water cell of this region. A lower id means that this region's flood did not claim
    // the cell.
    if (region != id) {
        if (m_building || region < id)
            return false;
        static constexpr std::int8_t kAround[8][2] = {{0, -1}, {-1, -1}, {1, -1}, {0, 1},
                                                      {-1, 1}, {1, 1},   {-1, 0}, {1, 0}};
        bool touches = false;
        for (const auto& offset : kAround) {
            const std::int32_t ax = nx + offset[0];
            const std::int32_t ay = ny + offset[1];
            if (IsCellInMap(ax, ay) && GetRegion(ax, ay) == id && CellKind(ax, ay) != kKindMixed) {
                touches = true;
                break;
            }
        }
        if (!touches)
            return false;
    }
    // The position is changed only on success, so after a false answer x and y still hold the last
    // cell of the coast.
    x = nx;
    y = ny;
    return true;
}

// Keeps, for each region, a run of coast start cells closed by an end mark; the cells between are
// found again with CoastStep. If the run is {A} and a trace from B ends at A, B replaces A,
// because walking from B covers both. A trace from C that meets no stored start is appended,
// giving {B, C}.
void CLandAnalysis::RecordCoast(std::uint8_t id, TCoastCell start, const TCoastCell* end) {
    TLandRegion& region = m_regions[id];
    auto same = [](TCoastCell a, TCoastCell b) { return a.x == b.x && a.y == b.y; };
    // The region's first coast opens a new run at the end of the shared list.
    if (region.coastIndex == kNoCoast || region.coastIndex >= m_coasts.size()) {
        region.coastIndex = static_cast<std::uint32_t>(m_coasts.size());
        m_coasts.push_back(start);
        m_coasts.push_back(TCoastCell{kCoastEnd, kCoastEnd});
        return;
    }
    std::size_t i = region.coastIndex;
    std::size_t endAt = m_coasts.size();
    for (; i < m_coasts.size() && !(m_coasts[i].x == kCoastEnd && m_coasts[i].y == kCoastEnd); ++i) {
        if (same(m_coasts[i], start))
            return;
        if (end && endAt == m_coasts.size() && same(m_coasts[i], *end))
            endAt = i;
    }
    if (endAt < m_coasts.size()) {
        m_coasts[endAt] = start;
        return;
    }
    // The new start overwrites the end mark and a fresh mark goes to the end of the list. This
    // works only while the region's run is the last one, which holds in Build because a region's
    // coasts are recorded before the next region is flooded.
    if (i < m_coasts.size())
        m_coasts[i] = start;
    else
        m_coasts.push_back(start);
    m_coasts.push_back(TCoastCell{kCoastEnd, kCoastEnd});
}

// Follows the coast from each mixed cell that no earlier trace has passed. Every step marks a new
// cell or ends the trace, so the walk cannot go round for ever; a closed coast stops when it is
// back at its marked start.
void CLandAnalysis::TraceCoasts(std::uint8_t id) {
    if (m_regions[id].mixedCells == 0 || m_mixed.empty())
        return;
    std::fill(m_visited.begin(), m_visited.end(), 0);
    const std::size_t size = static_cast<std::size_t>(GetMapSize());
    auto bit = [size](std::int32_t x, std::int32_t y) { return static_cast<std::size_t>(y) * size + x; };
    auto visited = [this, &bit](std::int32_t x, std::int32_t y) {
        const std::size_t b = bit(x, y);
        return (m_visited[b / 8] >> (b % 8)) & 1;
    };
    auto mark = [this, &bit](std::int32_t x, std::int32_t y) {
        const std::size_t b = bit(x, y);
        m_visited[b / 8] = static_cast<std::uint8_t>(m_visited[b / 8] | (1u << (b % 8)));
    };
    for (const TCoastCell start : m_mixed) {
        if (visited(start.x, start.y))
            continue;
        mark(start.x, start.y);
        std::int32_t x = start.x;
        std::int32_t y = start.y;
        TCoastCell endCell;
        bool hasEnd = false;
        while (CoastStep(id, x, y)) {
            // The cell run into is handed on as the end. If it is the start of an earlier trace,
            // RecordCoast merges the two; if it lies in the middle of one, both starts are kept.
            if (visited(x, y)) {
                endCell = TCoastCell{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
                hasEnd = true;
                break;
            }
            mark(x, y);
        }
        RecordCoast(id, start, hasEnd ? &endCell : nullptr);
    }
}

// Returns the start cells of the coasts, not every cell along them, and an empty list for a region
// without a coast.
std::vector<TCoastCell> CLandAnalysis::GetRegionCoast(std::uint8_t id) const {
    std::vector<TCoastCell> cells;
    const std::uint32_t index = m_regions[id].coastIndex;
    for (std::size_t i = index; index != kNoCoast && i < m_coasts.size(); ++i) {
        if (m_coasts[i].x == kCoastEnd && m_coasts[i].y == kCoastEnd)
            break;
        cells.push_back(m_coasts[i]);
    }
    return cells;
}

void CLandAnalysis::AddCommonThirdLinks() {
    std::vector<std::uint8_t> touching;
    for (std::uint32_t k = 1; k < m_regionCount; ++k) {
        touching.clear();
        for (std::uint32_t j = 1; j < m_regionCount; ++j) {
            if (j != k && (GetPair(static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(k)) & kPairTouch))
                touching.push_back(static_cast<std::uint8_t>(j));
        }
        // Marks every two regions that touch the same third one. If lands 1 and 3 both touch water
        // 2, the round for k = 2 collects {1, 3} and sets the bit on that pair. Only touch bits
        // are read, so marks set in earlier rounds do not spread.
        for (std::size_t i = 0; i < touching.size(); ++i) {
            for (std::size_t j = i + 1; j < touching.size(); ++j)
                Pair(touching[i], touching[j]) |= kPairCommonThird;
        }
    }
}

// ---- Connectivity ----

bool CLandAnalysis::SearchConnection(std::uint8_t from, std::uint8_t target) {
    // Bit 0 marks regions already entered, which ends the recursion when links form a loop. The
    // caller must clear it in the records before the first call.
    m_regions[from].visited |= 1;
    for (std::uint32_t k = 1; k < m_regionCount; ++k) {
        // Goes on over touching or bridged pairs; sharing a third region is not enough. Since the
        // walk continues through land only, two lands parted by water connect through a bridge or
        // through the direct link that UpdateRegionsForRect makes.
        if (k == from || !(GetPair(from, static_cast<std::uint8_t>(k)) & (kPairTouch | kPairBridge)))
            continue;
        if (k == target)
            return true;
        if (m_regions[k].kind == kRegionLand && !(m_regions[k].visited & 1) &&
            SearchConnection(static_cast<std::uint8_t>(k), target))
            return true;
    }
    return false;
}

// Answers 1 for equal ids even when the region is water, but two different regions must both be
// land. The other answers come from the cache or from a search over the pair table.
int CLandAnalysis::AreRegionsConnected(std::uint8_t a, std::uint8_t b) {
    if (a == kRegionNone || b == kRegionNone || a == kRegionGivenUp || b == kRegionGivenUp)
        return 0;
    if (a == b)
        return 1;
    if (m_regions[a].kind != kRegionLand || m_regions[b].kind != kRegionLand)
        return 0;
    // The most recent answer stands first. A hit at index 2 turns {p, q, hit} into {hit, p, q}.
    // Entries match in the order asked, so (a, b) and (b, a) are kept apart.
    for (std::uint32_t i = 0; i < m_connectionCount; ++i) {
        if (m_connections[i].a == a && m_connections[i].b == b) {
            const TConnectionEntry hit = m_connections[i];
            std::copy_backward(m_connections.begin(), m_connections.begin() + i,
                               m_connections.begin() + i + 1);
            m_connections[0] = hit;
            return static_cast<int>(hit.result);
        }
    }
    for (std::uint32_t k = 1; k < kRegionRecords; ++k)
        m_regions[k].visited &= static_cast<std::uint16_t>(~1u);
    const std::uint32_t result = SearchConnection(a, b) ? 1 : 0;
    // When the cache is full, kept is one less than its size, so the shift drops the oldest entry
    // and makes room at the front.
    const std::uint32_t kept = std::min<std::uint32_t>(m_connectionCount, kLandCacheEntries - 1);
    std::copy_backward(m_connections.begin(), m_connections.begin() + kept, m_connections.begin() + kept + 1);
    m_connections[0] = TConnectionEntry{a, b, result};
    m_connectionCount = kept + 1;
    return static_cast<int>(result);
}

// Tells whether the region at a cell connects to a region on the border of the rectangle; cells
// inside it are not looked at. The cache is keyed by region, not by cell, so other cells of the
// same region share the answer.
int CLandAnalysis::IsRegionReachingRect(std::int32_t x, std::int32_t y, const TLandRect& rect) {
    const std::uint8_t region = GetRegion(x, y);
    if (region == kRegionNone || region == kRegionGivenUp)
        return 0;
    for (std::uint32_t i = 0; i < m_reachCount; ++i) {
        if (m_reaches[i].region == region && SameRect(m_reaches[i].rect, rect)) {
            const TReachEntry hit = m_reaches[i];
            std::copy_backward(m_reaches.begin(), m_reaches.begin() + i, m_reaches.begin() + i + 1);
            m_reaches[0] = hit;
            return static_cast<int>(hit.result);
        }
    }
    const std::int32_t size = GetMapSize();
    std::uint32_t result = 0;
    // Each line of the border remembers the region met just before on it,
    // which is not asked again.
    auto test = [this, region](std::int32_t cx, std::int32_t cy, std::uint8_t& last) {
        const std::uint8_t id = GetRegion(cx, cy);
        if (id == last)
            return false;
        last = id;
        return AreRegionsConnected(region, id) != 0;
    };
    std::uint8_t lastTop = kRegionNone;
    std::uint8_t lastBottom = kRegionNone;
    // Columns are clipped to the map, and a side that lies outside it is skipped. The first
    // connected cell ends the loops.
    for (std::int32_t cx = std::max(rect.x0, 0); cx <= std::min(rect.x1, size - 1) && !result; ++cx) {
        if (rect.y0 >= 0 && rect.y0 < size && test(cx, rect.y0, lastTop))
            result = 1;
        else if (rect.y1 < size && rect.y1 >= 0 && test(cx, rect.y1, lastBottom))
            result = 1;
    }
    std::uint8_t lastLeft = kRegionNone;
    std::uint8_t lastRight = kRegionNone;
    for (std::int32_t cy = std::max(rect.y0 + 1, 0); cy < std::min(rect.y1, size) && !result; ++cy) {
        if (rect.x0 >= 0 && rect.x0 < size && test(rect.x0, cy, lastLeft))
            result = 1;
        else if (rect.x1 < size && rect.x1 >= 0 && test(rect.x1, cy, lastRight))
            result = 1;
    }
    const std::uint32_t kept = std::min<std::uint32_t>(m_reachCount, kLandCacheEntries - 1);
    std::copy_backward(m_reaches.begin(), m_reaches.begin() + kept, m_reaches.begin() + kept + 1);
    m_reaches[0] = TReachEntry{region, rect, result};
    m_reachCount = kept + 1;
    return static_cast<int>(result);
}

// True when some border cell of a lies in a region that reaches the border of b. Neighbouring
// cells mostly repeat the same question, which the cache of IsRegionReachingRect answers without a
// new search.
int CLandAnalysis::AreRectsConnected(const TLandRect& a, const TLandRect& b) {
    return WalkBorder(
               a, [this, &b](std::int32_t x, std::int32_t y) { return IsRegionReachingRect(x, y, b) != 0; })
               ? 1
               : 0;
}

// Takes the first region met in WalkBorder's order on the border itself; no distance is measured
// and nothing outside is searched. A pathClass of 0 accepts cells of any class. It reads the
// registered instance, which is why AddBridge sets it first.
std::uint8_t FindNearestRegion(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               std::uint32_t pathClass) {
    const CLandAnalysis* land = GetLandAnalysis();
    if (!land)
        return kRegionNone;
    std::uint8_t found = kRegionNone;
    WalkBorder(TLandRect{x0, y0, x1, y1}, [land, pathClass, &found](std::int32_t x, std::int32_t y) {
        const std::uint8_t id = land->GetRegion(x, y);
        if (id == kRegionNone || id == kRegionGivenUp)
            return false;
        if (pathClass != 0 && ClassOf(CellWordAt(x, y)) != pathClass)
            return false;
        found = id;
        return true;
    });
    return found;
}

// ---- Bridges ----

// How far past its own ends a bridge looks for the land that a row of
// bridge pieces leads to.
constexpr std::int32_t kBridgeChainCells = 32;

void GetBridgeRegions(CWVisualObject* bridge, std::uint8_t* a, std::uint8_t* b) {
    *a = kRegionNone;
    *b = kRegionNone;
    if (!bridge || !GetLandAnalysis())
        return;
    TShortRect rect;
    bridge->GetSurroundRect(rect);
    // A bridge may be one piece of a longer one laid from bank to bank: an
    // end that meets the next piece (cells open to ground movers over
    // water) goes on past it to the land at the end of the row of pieces.
    const auto endRegion = [](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                              std::int32_t dx, std::int32_t dy) {
        // Moves a strip as wide as the bridge end outwards, one cell at a time, until it meets
        // land. It goes on while some cell of the strip is open to ground movers. A left end at x
        // = 50 looks at columns 50 down to 19, which is 32 positions.
        for (std::int32_t step = 0; step < kBridgeChainCells; ++step) {
            const std::uint8_t found = FindNearestRegion(x0, y0, x1, y1, kPathClassLand);
            if (found != kRegionNone)
                return found;
            bool piece = false;
            for (std::int32_t y = y0; y <= y1 && !piece; ++y)
                for (std::int32_t x = x0; x <= x1 && !piece; ++x)
                    piece = IsCellInMap(x, y) && (CellWordAt(x, y) & kCellGroundOpen) != 0;
            if (!piece)
                break;
            x0 += dx, x1 += dx, y0 += dy, y1 += dy;
        }
        return kRegionNone;
    };
    // With orientation 0 the ends are the left and right sides and the strips move along x;
    // otherwise they are the top and bottom sides and move along y.
    if (GetBuildingServices().GetBridgeOrientation(*bridge) == 0) {
        *a = endRegion(rect.left, rect.top, rect.left, rect.bottom, -1, 0);
        *b = endRegion(rect.right, rect.top, rect.right, rect.bottom, 1, 0);
    } else {
        *a = endRegion(rect.left, rect.top, rect.right, rect.top, 0, -1);
        *b = endRegion(rect.left, rect.bottom, rect.right, rect.bottom, 0, 1);
    }
}

void CLandAnalysis::AddBridge(CWVisualObject* bridge) {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    CLandAnalysis* saved = g_land.instance;
    g_land.instance = this;
    GetBridgeRegions(bridge, &a, &b);
    g_land.instance = saved;
    // A bridge with no region at one end, or with both ends in the same region, joins nothing and
    // is not recorded.
    if (a == kRegionNone || b == kRegionNone || a == b)
        return;
    m_bridges.push_back(TBridgeRecord{bridge, bridge->GetHandle(), a, b});
    // bridges counts the bridges at a region, while bridgeJoined counts the regions they lead to.
    // A second bridge between the same two raises only the first count, and the caches stay valid
    // because no new connection appears.
    ++m_regions[a].bridges;
    ++m_regions[b].bridges;
    std::uint8_t& pair = Pair(a, b);
    if (!(pair & kPairBridge)) {
        pair |= kPairBridge;
        ++m_regions[a].bridgeJoined;
        ++m_regions[b].bridgeJoined;
        ClearCaches();
    }
}

// Finds the record by pointer and uses the regions stored there, so the ends are not worked out
// again from the map. A bridge that AddBridge did not record is ignored.
void CLandAnalysis::RemoveBridge(CWVisualObject* bridge) {
    auto it = std::find_if(m_bridges.begin(), m_bridges.end(),
                           [bridge](const TBridgeRecord& record) { return record.bridge == bridge; });
    if (it == m_bridges.end())
        return;
    const std::uint8_t a = it->a;
    const std::uint8_t b = it->b;
    m_bridges.erase(it);
    TLandRegion& ra = m_regions[a];
    TLandRegion& rb = m_regions[b];
    if (ra.bridges)
        --ra.bridges;
    if (rb.bridges)
        --rb.bridges;
    const bool another = std::any_of(m_bridges.begin(), m_bridges.end(), [a, b](const TBridgeRecord& record) {
        return (record.a == a && record.b == b) || (record.a == b && record.b == a);
    });
    // The pair stays joined while another bridge links the same two regions. With two such
    // bridges, removing one leaves bridges 1 and bridgeJoined 1, and the bit remains; removing the
    // second finds no other record and clears it.
    if (ra.bridges >= ra.bridgeJoined && rb.bridges >= rb.bridgeJoined && another)
        return;
    Pair(a, b) &= static_cast<std::uint8_t>(~kPairBridge);
    if (ra.bridgeJoined)
        --ra.bridgeJoined;
    if (rb.bridgeJoined)
        --rb.bridgeJoined;
    ClearCaches();
}

// ---- Freed ground ----

void UpdateRegionsForRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    CLandAnalysis* land = GetLandAnalysis();
    if (!land || !HasGameMap() ||
        land->m_grid.size() != static_cast<std::size_t>(GetMapSize()) * GetMapSize())
        return;
    std::uint8_t chosen = kRegionNone;
    std::uint32_t best = 0;
    // Picks the land region with the most cells among those around the rectangle. On a tie the one
    // met first stays, as only a larger count replaces it.
    WalkRing(x0, y0, x1, y1, [land, &chosen, &best](std::int32_t x, std::int32_t y) {
        const std::uint8_t id = land->GetRegion(x, y);
        if (id == kRegionNone || id == kRegionGivenUp || land->m_regions[id].kind != kRegionLand)
            return;
        if (chosen == kRegionNone || land->m_regions[id].cellCount > best) {
            chosen = id;
            best = land->m_regions[id].cellCount;
        }
    });
    const std::int32_t size = GetMapSize();
    // The whole rectangle takes the chosen id, whatever its cells held before; with no land region
    // around, they are set to kRegionNone.
    for (std::int32_t y = std::max(y0, 0); y <= std::min(y1, size - 1); ++y) {
        for (std::int32_t x = std::max(x0, 0); x <= std::min(x1, size - 1); ++x)
            land->m_grid[static_cast<std::size_t>(y) * size + x] = chosen;
    }
    if (chosen == kRegionNone)
        return;
    land->ClearCaches();
    // Freed ground can join regions that were apart. If region 1 with 500 cells and region 4 with
    // 80 both border it, the ground goes to 1 and the pair (1, 4) gets the touch bit, which
    // SearchConnection follows even between two lands. Link does not clear the caches, so that is
    // done above.
    WalkRing(x0, y0, x1, y1, [land, chosen](std::int32_t x, std::int32_t y) {
        const std::uint8_t id = land->GetRegion(x, y);
        if (id != kRegionNone && id != kRegionGivenUp && id != chosen)
            land->Link(chosen, id);
    });
}

// Changes only the regions under the object's tile rectangle. The free-run field is not touched
// here, in contrast to FreeCell.
void CLandAnalysis::FreeObjectRect(CWVisualObject* object) {
    if (!object)
        return;
    TShortRect rect;
    object->GetTileRect(rect);
    CLandAnalysis* saved = g_land.instance;
    g_land.instance = this;
    UpdateRegionsForRect(rect.left, rect.top, rect.right, rect.bottom);
    g_land.instance = saved;
}

void CLandAnalysis::FreeCell(std::int32_t x, std::int32_t y) {
    CLandAnalysis* saved = g_land.instance;
    g_land.instance = this;
    UpdateRegionsForRect(x, y, x, y);
    g_land.instance = saved;
    // The free runs are counted from the map word, so the cell's building bit must already be off
    // when FreeCell is called.
    UnblockRect(TLandRect{x, y, x, y});
}

// ---- The free-run field ----

void BuildFreeRuns() {
    const std::int32_t size = GetMapSize();
    for (std::int32_t y = 0; y < size; ++y) {
        std::uint32_t count = 0;
        // Going from right to left lets one counter serve the row. Each buildable cell stores how
        // many buildable cells follow it without a gap, itself not counted: with cells 3, 4 and 5
        // buildable and 6 not, they store 2, 1 and 0. A blocked cell stores 0 as well.
        for (std::int32_t x = size - 1; x >= 0; --x) {
            if (IsBuildable(x, y)) {
                SetFreeRun(x, y, count);
                ++count;
            } else {
                SetFreeRun(x, y, 0);
                count = 0;
            }
        }
    }
}

std::uint32_t GetFreeRun(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    return cell ? (cell->word2 & kFreeRunMask) : 0;
}

void CLandAnalysis::BlockRect(const TLandRect& rect) {
    const std::int32_t size = GetMapSize();
    const std::int32_t x0 = std::max(rect.x0, 0);
    const std::int32_t x1 = std::min(rect.x1, size - 1);
    for (std::int32_t y = std::max(rect.y0, 0); y <= std::min(rect.y1, size - 1); ++y) {
        // Written without asking IsBuildable, so the rectangle is closed even if the map cells do
        // not show the building yet.
        for (std::int32_t x = x0; x <= x1; ++x)
            SetFreeRun(x, y, 0);
        std::uint32_t count = 0;
        // Runs look to the right, so only cells left of the rectangle change. With x0 = 6 the
        // cells 5, 4 and 3 get 0, 1 and 2, up to the first cell that is not buildable; what lies
        // beyond that does not depend on the rectangle.
        for (std::int32_t x = x0 - 1; x >= 0 && IsBuildable(x, y); --x)
            SetFreeRun(x, y, count++);
    }
}

// Each row is counted again as BuildFreeRuns counts it: from the cell right
// of the rectangle (its run plus one when it is buildable) leftwards through
// the rectangle and on until the first cell left of it that is not
// buildable.
void CLandAnalysis::UnblockRect(const TLandRect& rect) {
    const std::int32_t size = GetMapSize();
    const std::int32_t x0 = std::max(rect.x0, 0);
    const std::int32_t x1 = std::min(rect.x1, size - 1);
    if (x0 > x1)
        return;
    for (std::int32_t y = std::max(rect.y0, 0); y <= std::min(rect.y1, size - 1); ++y) {
        std::uint32_t count = 0;
        // Carries on the run to the right of the rectangle. If cell x1 + 1 stores 2, the count
        // starts at 3, so x1 gets 3 and the cell before it 4.
        if (x1 + 1 < size && IsBuildable(x1 + 1, y))
            count = GetFreeRun(x1 + 1, y) + 1;
        for (std::int32_t x = x1; x >= 0; --x) {
            const bool buildable = IsBuildable(x, y);
            // A blocked cell ends the walk only to the left of the rectangle. Inside it the count
            // starts again at 0, since cells further left still have to be written.
            if (x < x0 && !buildable)
                break;
            if (buildable) {
                SetFreeRun(x, y, count);
                ++count;
            } else {
                SetFreeRun(x, y, 0);
                count = 0;
            }
        }
    }
}

// Asks one stored run per row, at the left column, instead of testing every cell. Rectangles that
// are inverted or reach outside the map are refused first, which also keeps the width at 1 or
// more. Since runs are capped at kFreeRunMask, a wider rectangle is refused.
bool CanPlaceRect(const TLandRect& rect) {
    if (!HasGameMap() || rect.x0 < 0 || rect.y0 < 0 || rect.x1 < rect.x0 || rect.y1 < rect.y0 ||
        rect.x1 >= GetMapSize() || rect.y1 >= GetMapSize())
        return false;
    const std::uint32_t width = static_cast<std::uint32_t>(rect.x1 - rect.x0 + 1);
    for (std::int32_t y = rect.y0; y <= rect.y1; ++y) {
        if (GetFreeRun(rect.x0, y) < width)
            return false;
    }
    return true;
}

// ---- Saving ----

std::uint32_t CLandAnalysis::Save(CSaveWriter& writer) const {
    // The order and widths of the fields are the save format, and Load must read them the same
    // way. The grid goes out without its length; Load takes that from the map, so the map must
    // have the same size then.
    writer.WriteSaveField(m_grid.data(), m_grid.size());
    writer.WriteSaveField(m_pairs.data(), m_pairs.size());
    for (const TLandRegion& region : m_regions) {
        WriteSaveU8(writer, region.kind);
        WriteSaveU8(writer, region.spare);
        WriteSaveU16(writer, region.visited);
        WriteSaveU16(writer, region.mixedCells);
        WriteSaveU32(writer, region.cellCount);
        WriteSaveU16(writer, region.landLinks);
        WriteSaveU16(writer, region.waterLinks);
        WriteSaveU16(writer, region.bridges);
        WriteSaveU16(writer, region.bridgeJoined);
        WriteSaveU16(writer, region.seedX);
        WriteSaveU16(writer, region.seedY);
        WriteSaveU32(writer, region.coastIndex);
    }
    WriteSaveU8(writer, m_regionCount);
    WriteSaveU32(writer, static_cast<std::uint32_t>(m_coasts.size()));
    for (const TCoastCell& cell : m_coasts) {
        WriteSaveU16(writer, cell.x);
        WriteSaveU16(writer, cell.y);
    }
    WriteSaveU32(writer, static_cast<std::uint32_t>(m_bridges.size()));
    for (const TBridgeRecord& record : m_bridges) {
        // Only the handle is written, as a pointer means nothing in another session; Load looks
        // the object up again.
        WriteSaveU16(writer, record.handle);
        WriteSaveU8(writer, record.a);
        WriteSaveU8(writer, record.b);
    }
    return 0;
}

std::uint32_t CLandAnalysis::Load(CSaveReader& reader) {
    if (!HasGameMap())
        return 1;
    const std::size_t size = static_cast<std::size_t>(GetMapSize());
    // Everything is read into locals and checked before any member changes, so a bad chunk leaves
    // the object as it was. A non-zero answer means failure.
    std::vector<std::uint8_t> grid(size * size);
    std::vector<std::uint8_t> pairs(kRegionPairBytes);
    if (!reader.ReadSaveField(grid.data(), grid.size()) || !reader.ReadSaveField(pairs.data(), pairs.size()))
        return 1;
    std::array<TLandRegion, kRegionRecords> regions{};
    for (TLandRegion& region : regions) {
        region.kind = ReadSaveU8(reader);
        region.spare = ReadSaveU8(reader);
        region.visited = ReadSaveU16(reader);
        region.mixedCells = ReadSaveU16(reader);
        region.cellCount = ReadSaveU32(reader);
        region.landLinks = ReadSaveU16(reader);
        region.waterLinks = ReadSaveU16(reader);
        region.bridges = ReadSaveU16(reader);
        region.bridgeJoined = ReadSaveU16(reader);
        region.seedX = ReadSaveU16(reader);
        region.seedY = ReadSaveU16(reader);
        region.coastIndex = ReadSaveU32(reader);
        if (region.kind > kRegionWater)
            return 1;
    }
    const std::uint8_t count = ReadSaveU8(reader);
    const std::uint32_t coastCount = ReadSaveU32(reader);
    // Coast runs hold mixed cells and one end mark per region at most.
    if (reader.Failed() || count < 1 || count > kRegionIdLimit || coastCount > size * size + kRegionRecords)
        return 1;
    // Region ids index the records, so one that is neither a special value nor below the region
    // count makes the chunk bad.
    for (const std::uint8_t id : grid) {
        if (id != kRegionNone && id != kRegionGivenUp && id >= count)
            return 1;
    }
    std::vector<TCoastCell> coasts;
    for (std::uint32_t i = 0; i < coastCount; ++i) {
        TCoastCell cell;
        cell.x = ReadSaveU16(reader);
        cell.y = ReadSaveU16(reader);
        if (reader.Failed())
            return 1;
        const bool end = cell.x == kCoastEnd && cell.y == kCoastEnd;
        if (!end && (cell.x >= size || cell.y >= size))
            return 1;
        coasts.push_back(cell);
    }
    // Every run starts inside the list and ends with its mark.
    for (const TLandRegion& region : regions) {
        if (region.coastIndex == kNoCoast)
            continue;
        std::size_t i = region.coastIndex;
        while (i < coasts.size() && !(coasts[i].x == kCoastEnd && coasts[i].y == kCoastEnd))
            ++i;
        if (i >= coasts.size())
            return 1;
    }
    const std::uint32_t bridgeCount = ReadSaveU32(reader);
    if (reader.Failed() || bridgeCount > kLastSyncedHandle)
        return 1;
    std::vector<TBridgeRecord> bridges;
    for (std::uint32_t i = 0; i < bridgeCount; ++i) {
        TBridgeRecord record;
        record.handle = ReadSaveU16(reader);
        record.a = ReadSaveU8(reader);
        record.b = ReadSaveU8(reader);
        if (reader.Failed() || record.a == kRegionNone || record.b == kRegionNone || record.a == record.b ||
            record.a >= count || record.b >= count)
            return 1;
        // The handle must lead to an object at this point, so the objects have to be in the table
        // before the land analysis is loaded.
        record.bridge = GetObjectByHandle(record.handle);
        if (!record.bridge)
            return 1;
        bridges.push_back(record);
    }
    m_grid = std::move(grid);
    m_pairs = std::move(pairs);
    m_regions = regions;
    m_regionCount = count;
    m_coasts = std::move(coasts);
    m_bridges = std::move(bridges);
    // The caches are not saved, and answers from before the load would belong to other regions.
    // The moved grid also brings new storage, so it must be published again.
    ClearCaches();
    PublishRegions();
    return 0;
}

int SaveLandAnalysis(CSaveWriter& writer) {
    WriteSaveU32(writer, kLandChunkTag);
    WriteSaveU32(writer, writer.AddSaveChunk(g_land.instance, kSaveTypeLandAnalysis));
    return kSaveOk;
}

int LoadLandAnalysis(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    // Tested before the tag, so that a read that failed is reported as kLoadFailed and not as a
    // wrong tag.
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kLandChunkTag)
        return kLoadWrongTag;
    const std::uint32_t id = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    // An id of 0 means there is nothing to load. When the reader is not remapping, the id is still
    // read, to keep the place in the stream, but no object is loaded.
    if (id != 0 && reader.IsRemapping() && !LoadSavedObject(reader, id, kSaveTypeLandAnalysis))
        return kLoadFailed;
    return kLoadOk;
}

namespace {

// Turns a failed allocation into null, so the exception does not leave through the function table.
// The constructor also registers the new object as the instance, so it replaces the earlier one
// even before Load fills it.
void* MakeLandAnalysis() {
    try {
        return new CLandAnalysis();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Load and Save answer 0 for success while the table's functions answer true, hence the
// comparisons with 0.
const TSaveTypeOps kLandAnalysisOps = {
    false,
    false,
    MakeLandAnalysis,
    [](void* object, CSaveReader& reader) { return static_cast<CLandAnalysis*>(object)->Load(reader) == 0; },
    [](const void* object, CSaveWriter& writer) {
        return static_cast<const CLandAnalysis*>(object)->Save(writer) == 0;
    },
    [](void* object) { delete static_cast<CLandAnalysis*>(object); },
    nullptr};

} // namespace

const TSaveTypeOps& GetLandAnalysisSaveOps() {
    return kLandAnalysisOps;
}
