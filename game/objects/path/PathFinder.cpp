#include "game/objects/path/PathFinder.h"

#include "game/objects/core/CorePools.h"
#include "game/objects/path/PathAreas.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

constexpr std::uint32_t kSearchCountWrap = 11; // the search counter restarts after this many
constexpr std::int32_t kMaxGridSide = std::int32_t(kPathPageGridSide) * 8;
constexpr std::uint32_t kGroundLimit = 128;
constexpr std::uint32_t kGroundAreaLimit = 1024;
constexpr std::uint32_t kOtherLimit = 2048;
constexpr std::uint32_t kMinFreeNodes = 8;
constexpr std::uint32_t kTileWidth = 8;
constexpr std::uint32_t kTileHeight = 4;
constexpr std::uint32_t kTileCells = kTileWidth * kTileHeight;
static_assert(kPathNodeCount < 0xFFFF, "a node's index and one fit the cell grid's 16 bits");

struct TPathfindingModule {
    bool ready = false;
    CNamedPool* movePool = nullptr;
    // The node of every cell of the map in the running search, as its index
    // in the node array plus one (0: none), kept between searches; a search
    // clears the slots it used. The grid is laid out in tiles of 8 x 4 cells,
    // 64 bytes each, so that a cell's neighbours mostly share its cache line.
    std::vector<std::uint16_t> cellNodes;
    std::int32_t tilesPerRow = 0;
    // A cell's slot is the sum of the part of its row and that of its column.
    std::vector<std::uint32_t> rowSlots;
    std::vector<std::uint32_t> columnSlots;
    std::int32_t gridSide = 0;
    std::vector<TPathNode> nodes;
    std::vector<std::uint32_t> places; // each node's place in the open list
    std::uint32_t usedNodes = 0;
    // The open list, 1-based: each entry holds its node's f beside the node's
    // index, so that the heap is ordered without visiting the nodes.
    std::vector<THeapEntry> heap;
    std::uint32_t heapCount = 0;
    bool topTaken = false; // the top was popped and still sits at the root
    TPathCostFunc aiRule = nullptr;
    // Records of an old path that the path being written takes before the
    // pool's (FindPathReusing).
    TUnitMove* spare = nullptr;
    TPathStats stats;
    // The area route of the running search: the waypoints, the current one
    // and the remaining length behind it.
    std::vector<TPathArea*> route;
    std::size_t waypoint = 0;
    std::uint32_t remaining = 0;
};

TPathfindingModule g_path;

inline TPathSearchLists LoadLists() {
    return {g_path.heap.data(),
            static_cast<std::uint32_t>(g_path.heap.size()),
            g_path.heapCount,
            g_path.topTaken,
            g_path.nodes.data(),
            g_path.places.data(),
            static_cast<std::uint32_t>(g_path.nodes.size()),
            g_path.usedNodes};
}

inline void StoreLists(const TPathSearchLists& lists) {
    g_path.heapCount = lists.count;
    g_path.topTaken = lists.topTaken;
    g_path.usedNodes = lists.used;
}

std::uint32_t CellWord(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    return cell ? cell->word : kCellClosed;
}

std::uint32_t PathClass(std::uint32_t word) {
    return (word & kCellClassMask) >> kCellClassShift;
}

bool IsTooHigh(std::uint32_t word) {
    const std::uint32_t height = (word & kCellHeightMask) >> kCellHeightShift;
    return height > GetMapHeightLimit() && !(word & kCellHighEnterable);
}

bool PassableBlocks(const TPathRequest* request) {
    return request && (request->flags & kPathPassableBlocks);
}

// 16 for a straight step or without a previous cell, 22 for a diagonal one.
int StepCost(const TPathNode* from, std::int32_t x, std::int32_t y) {
    if (!from || from->x == x || from->y == y)
        return kStraightStepCost;
    return kDiagonalStepCost;
}

bool GroundRuleBlocks(const TPathRequest* request, std::uint32_t word) {
    if (word & kCellClosed)
        return true;
    if (!(word & kCellGroundOpen) && (PathClass(word) != kPathClassLand || IsTooHigh(word)))
        return true;
    if ((word & kCellGroundTaken) && !((word & kCellGroundPassable) && !PassableBlocks(request)))
        return true;
    return false;
}

// floor(sqrt(value)): the double square root is correctly rounded, and a
// double holds every 32-bit value exactly, so the result is exact for every
// 32-bit input (the same on every machine).
inline std::uint32_t ISqrt(std::uint32_t value) {
    return static_cast<std::uint32_t>(std::sqrt(static_cast<double>(value)));
}

// PathDistance of the offsets below kNearSide on both axes, looked up: the
// estimates of a search mostly measure to a goal or a waypoint close by, and
// the 8 KB table stays in the first-level cache where the square root's
// latency would stall every new node.
constexpr std::int32_t kNearSide = 64;

// floor(sqrt(value)) digit by digit, for the table made at compile time.
constexpr std::uint32_t BitwiseSquareRoot(std::uint32_t value) {
    std::uint32_t root = 0;
    std::uint32_t bit = 1u << 30;
    while (bit > value)
        bit >>= 2;
    while (bit) {
        if (value >= root + bit) {
            value -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

struct TNearDistances {
    std::uint16_t value[kNearSide * kNearSide] = {};
    constexpr TNearDistances() {
        for (std::int32_t dy = 0; dy < kNearSide; ++dy) {
            for (std::int32_t dx = 0; dx < kNearSide; ++dx)
                value[dy * kNearSide + dx] =
                    static_cast<std::uint16_t>(BitwiseSquareRoot(std::uint32_t(dx * dx + dy * dy) * 256));
        }
    }
};

constexpr TNearDistances g_nearDistances;
static_assert(g_nearDistances.value[4 * kNearSide + 3] == 80 && g_nearDistances.value[kNearSide + 1] == 22);

// PathDistance between two cells given in 16-bit coordinates: the same
// value, without the saturation test that offsets this small never need.
inline std::uint32_t MapDistance(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    const std::uint32_t dx = static_cast<std::uint32_t>(ax > bx ? ax - bx : bx - ax);
    const std::uint32_t dy = static_cast<std::uint32_t>(ay > by ? ay - by : by - ay);
    if (dx < std::uint32_t(kNearSide) && dy < std::uint32_t(kNearSide))
        return g_nearDistances.value[dy * kNearSide + dx];
    const std::uint64_t squared = (std::uint64_t(dx) * dx + std::uint64_t(dy) * dy) * 256;
    if (squared > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    return ISqrt(static_cast<std::uint32_t>(squared));
}

// ---- The cell grid ----

// Makes the grid fit the map; false when the map is too large or memory is
// short.
bool PrepareCellGrid(std::int32_t size) {
    if (size <= 0 || size > kMaxGridSide)
        return false;
    if (g_path.gridSide == size)
        return true;
    const std::int32_t tilesPerRow = (size + std::int32_t(kTileWidth) - 1) / std::int32_t(kTileWidth);
    const std::int32_t tileRows = (size + std::int32_t(kTileHeight) - 1) / std::int32_t(kTileHeight);
    try {
        g_path.cellNodes.assign(std::size_t(tilesPerRow) * std::size_t(tileRows) * kTileCells, 0);
        g_path.rowSlots.resize(std::size_t(size));
        g_path.columnSlots.resize(std::size_t(size));
    } catch (const std::bad_alloc&) {
        g_path.cellNodes.clear();
        g_path.gridSide = 0;
        return false;
    }
    g_path.gridSide = size;
    g_path.tilesPerRow = tilesPerRow;
    for (std::uint32_t i = 0; i < std::uint32_t(size); ++i) {
        g_path.rowSlots[i] =
            i / kTileHeight * std::uint32_t(tilesPerRow) * kTileCells + i % kTileHeight * kTileWidth;
        g_path.columnSlots[i] = i / kTileWidth * kTileCells + i % kTileWidth;
    }
    return true;
}

// The slot of a cell of the map (x and y are never negative).
inline std::uint32_t CellSlot(std::int32_t x, std::int32_t y) {
    const std::uint32_t ux = static_cast<std::uint32_t>(x);
    const std::uint32_t uy = static_cast<std::uint32_t>(y);
    const std::uint32_t tile =
        uy / kTileHeight * static_cast<std::uint32_t>(g_path.tilesPerRow) + ux / kTileWidth;
    return tile * kTileCells + uy % kTileHeight * kTileWidth + ux % kTileWidth;
}

inline TPathNode* NodeOfSlot(std::uint32_t slot) {
    const std::uint16_t index = g_path.cellNodes[slot];
    return index ? &g_path.nodes[index - 1u] : nullptr;
}

inline void SetSlotNode(std::uint32_t slot, const TPathNode* node) {
    g_path.cellNodes[slot] = static_cast<std::uint16_t>(node - g_path.nodes.data() + 1);
}

// ---- The open list: a binary heap on f with a lazily removed top ----

// The same, one operation at a time on the module's lists.
inline TPathNode* TakeNode() {
    TPathSearchLists lists = LoadLists();
    TPathNode* node = lists.Take();
    StoreLists(lists);
    return node;
}

inline std::uint32_t FreeNodes() {
    return static_cast<std::uint32_t>(g_path.nodes.size()) - g_path.usedNodes;
}

inline void OpenPush(TPathNode* node) {
    TPathSearchLists lists = LoadLists();
    lists.Push(node);
    StoreLists(lists);
}

inline TPathNode* OpenPop() {
    TPathSearchLists lists = LoadLists();
    TPathNode* node = lists.Pop();
    StoreLists(lists);
    return node;
}

inline void OpenDecrease(TPathNode* node) {
    TPathSearchLists lists = LoadLists();
    lists.Decrease(node);
    StoreLists(lists);
}

// ---- The search ----

// Looks up the coarse route of a ground mover and sets up its waypoints.
void PlanAreaRoute(const TPathRequest& request, std::int32_t goalX, std::int32_t goalY) {
    g_path.route.clear();
    g_path.waypoint = 0;
    g_path.remaining = 0;
    const TMapCell* cell = GetMapCell(request.startX, request.startY);
    if (!cell || !ArePathAreasReady())
        return;
    const std::uint8_t id = static_cast<std::uint8_t>((cell->word2 & kCellAreaMask) >> kCellAreaShift);
    if (id == kNoArea)
        return;
    TPathArea* start = FindPathAreaOfCell(request.startX, request.startY, id);
    if (!start)
        return;
    const TShortRect goalRect{request.goalX0, request.goalY0, request.goalX1, request.goalY1};
    TPathArea* route = FindAreaRoute(start, request.startX, request.startY, goalX, goalY, goalRect);
    if (!route)
        return;
    for (TPathArea* area = route->routeLink; area; area = area->routeLink)
        g_path.route.push_back(area);
    if (g_path.route.size() < 2) {
        g_path.route.clear();
        return;
    }
    g_path.route.pop_back();
    for (std::size_t i = 0; i + 1 < g_path.route.size(); ++i)
        g_path.remaining += PathDistance(g_path.route[i]->x, g_path.route[i]->y, g_path.route[i + 1]->x,
                                         g_path.route[i + 1]->y);
    const TPathArea* last = g_path.route.back();
    g_path.remaining += PathDistance(last->x, last->y, goalX, goalY);
}

struct TOffset {
    std::int8_t dx;
    std::int8_t dy;
};

constexpr TOffset kAllNeighbours[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
constexpr TOffset kEast[3] = {{1, 0}, {1, -1}, {1, 1}};
constexpr TOffset kWest[3] = {{-1, 0}, {-1, 1}, {-1, -1}};
constexpr TOffset kSouth[3] = {{0, 1}, {1, 1}, {-1, 1}};
constexpr TOffset kNorth[3] = {{0, -1}, {1, -1}, {-1, -1}};
constexpr TOffset kSouthEast[5] = {{1, 1}, {1, -1}, {1, 0}, {0, 1}, {-1, 1}};
constexpr TOffset kNorthEast[5] = {{1, -1}, {0, -1}, {1, 0}, {1, 1}, {-1, -1}};
constexpr TOffset kSouthWest[5] = {{-1, 1}, {1, 1}, {0, 1}, {-1, 0}, {-1, -1}};
constexpr TOffset kNorthWest[5] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 1}, {-1, 0}};

// The neighbours to try from a node whose parent was expanded just before:
// those ahead in its direction of travel.
const TOffset* NeighboursOf(std::int32_t dx, std::int32_t dy, std::uint32_t& count) {
    count = 3;
    if (dy == 0 && dx > 0)
        return kEast;
    if (dy == 0 && dx < 0)
        return kWest;
    if (dx == 0 && dy > 0)
        return kSouth;
    if (dx == 0 && dy < 0)
        return kNorth;
    count = 5;
    if (dx > 0 && dy > 0)
        return kSouthEast;
    if (dx > 0 && dy < 0)
        return kNorthEast;
    if (dx < 0 && dy > 0)
        return kSouthWest;
    if (dx < 0 && dy < 0)
        return kNorthWest;
    count = 8;
    return kAllNeighbours;
}

void EndSearch() {
    for (std::uint32_t i = 0; i < g_path.usedNodes; ++i) {
        if (g_path.nodes[i].slot != kNoSlot) {
            g_path.cellNodes[g_path.nodes[i].slot] = 0;
            g_path.nodes[i].slot = kNoSlot;
        }
    }
    ResetPathNodes();
    ResetOpenList();
    g_path.route.clear();
    g_path.waypoint = 0;
    if (++g_path.stats.searches >= kSearchCountWrap)
        g_path.stats.searches = 0;
}

// Writes the way from the start to `end` in front of the request's list;
// false (nothing written) when the pool runs out.
bool WritePath(TPathRequest& request, const TPathNode* end) {
    TUnitMove* added = nullptr; // the new records, first of the path first
    TUnitMove* last = nullptr;  // the record of the end node
    std::uint32_t count = 0;
    for (const TPathNode* node = end; node->parent; node = node->parent) {
        TUnitMove* move = g_path.spare;
        if (move)
            g_path.spare = move->next;
        else
            move = static_cast<TUnitMove*>(g_path.movePool->Alloc(SIZE_MAX));
        if (!move) {
            FreeMoveList(added);
            return false;
        }
        move->x = node->x;
        move->y = node->y;
        move->next = added;
        added = move;
        if (!last)
            last = move;
        ++count;
    }
    std::uint32_t sum = static_cast<std::uint32_t>(g_path.stats.checksum);
    for (const TUnitMove* move = added; move; move = move->next)
        sum += static_cast<std::uint32_t>(std::int32_t(move->x) ^ std::int32_t(move->y));
    g_path.stats.checksum = static_cast<std::int32_t>(sum);
    if (last) {
        last->next = request.moves;
        request.moves = added;
    }
    request.stepCount = count;
    return true;
}

// The step costs of a search: through the request's callback, or the
// ground rule tested in line (the same answers as GroundStepCost).
struct TCallbackRule {
    const TMapCell* cells;
    TPathRequest* request;
    int Cost(const TPathNode* from, std::int32_t x, std::int32_t y, bool) const {
        return request->cost(request, from, x, y);
    }
};

struct TGroundRule {
    const TMapCell* cells;
    std::int32_t size;
    std::uint32_t heightLimit;
    bool passableBlocks;
    // The bits of the height class a plain cell may have at most: a height
    // class above the limit makes the cell too high (the classes stop at 31).
    std::uint32_t plainHeightBits;

    TGroundRule(const TMapCell* mapCells, std::int32_t mapSize, std::uint32_t limit, bool blocks)
        : cells(mapCells), size(mapSize), heightLimit(limit), passableBlocks(blocks),
          plainHeightBits((limit < 31 ? limit : 31) << kCellHeightShift) {}

    int Cost(const TPathNode*, std::int32_t x, std::int32_t y, bool diagonal) const {
        const std::uint32_t word = cells[std::size_t(y) * std::size_t(size) + std::size_t(x)].word;
        const int step = diagonal ? kDiagonalStepCost : kStraightStepCost;
        // Most cells are plain land: not closed, not opened to ground movers
        // whatever the ground, of the land class, nobody on it, and not too
        // high. The rule below answers the step cost for them too.
        constexpr std::uint32_t kPlainBits =
            kCellClosed | kCellGroundOpen | kCellClassMask | kCellGroundTaken;
        if ((word & kPlainBits) == (kPathClassLand << kCellClassShift) &&
            (word & kCellHeightMask) <= plainHeightBits)
            return step;
        if (word & kCellClosed)
            return kStepImpossible;
        if (!(word & kCellGroundOpen)) {
            if (PathClass(word) != kPathClassLand)
                return kStepImpossible;
            if (((word & kCellHeightMask) >> kCellHeightShift) > heightLimit && !(word & kCellHighEnterable))
                return kStepImpossible;
        }
        if ((word & kCellGroundTaken) && !((word & kCellGroundPassable) && !passableBlocks))
            return kStepImpossible;
        return step;
    }
};

// GoalWithinRadius: in the goal rectangle, or inside the outer rectangle
// and nearer to the goal rectangle than the radius.
inline bool WithinRadius(const TPathRequest& request, std::int32_t x, std::int32_t y) {
    if (x >= request.goalX0 && x <= request.goalX1 && y >= request.goalY0 && y <= request.goalY1)
        return true;
    if (x < request.outerX0 || x > request.outerX1 || y < request.outerY0 || y > request.outerY1)
        return false;
    const std::int32_t nx = x < request.goalX0 ? request.goalX0 : (x > request.goalX1 ? request.goalX1 : x);
    const std::int32_t ny = y < request.goalY0 ? request.goalY0 : (y > request.goalY1 ? request.goalY1 : y);
    const std::uint32_t squared = static_cast<std::uint32_t>((x - nx) * (x - nx) + (y - ny) * (y - ny));
    return squared < request.radius;
}

// The goal test of a search: through the request's callback, or the usual
// GoalWithinRadius in line.
struct TCallbackGoal {
    bool Test(TPathRequest& request, const TPathNode* node) const {
        return request.goal(&request, node) != 0;
    }
};

struct TRadiusGoal {
    bool Test(TPathRequest& request, const TPathNode* node) const {
        return WithinRadius(request, node->x, node->y);
    }
};

// How a cell search ended: the goal node (null when the goal was not
// reached) and the most promising node, the smallest f and the first
// created of equal ones.
struct TSearchEnd {
    const TPathNode* reached;
    const TPathNode* best;
};

// The best-first loop of FindPath from the start node, which is already in
// the open list. The most promising node is followed as nodes are made and
// improved: f only ever goes down, so this gives the same node as a scan of
// all of them at the end.
// The area route of a search in locals: the waypoints, the current one and
// the remaining length behind it.
struct TRouteView {
    TPathArea* const* waypoints;
    std::size_t size;
    std::size_t waypoint;
    std::uint32_t remaining;

    static TRouteView Load() {
        return {g_path.route.data(), g_path.route.size(), g_path.waypoint, g_path.remaining};
    }
    void Store() const {
        g_path.waypoint = waypoint;
        g_path.remaining = remaining;
    }

    // The estimate of a cell: five times its distance to the goal without a
    // route; along a route, the distance to the goal and four times the
    // way through the current waypoint (or the distance itself, should that
    // way be much longer).
    std::uint32_t Estimate(std::int32_t x, std::int32_t y, std::int32_t goalX, std::int32_t goalY) const {
        const std::uint32_t d = MapDistance(x, y, goalX, goalY);
        if (waypoint >= size)
            return 5 * d;
        if (d == 0)
            return 0;
        const TPathArea* area = waypoints[waypoint];
        std::uint32_t length = MapDistance(x, y, area->x, area->y) + remaining;
        if (d - d / 8 + 128 > length)
            length = d;
        return d + 4 * length;
    }

    // Moves on to the next waypoint once the node stands in the current one
    // (a node's cell lies in the map: the search takes no other).
    void Pass(const TPathNode* node, const TMapCell* cells, std::int32_t mapSize) {
        if (waypoint >= size)
            return;
        const TPathArea* area = waypoints[waypoint];
        if (node->x < area->x0 || node->x > area->x1 || node->y < area->y0 || node->y > area->y1)
            return;
        const TMapCell& cell = cells[std::size_t(node->y) * std::size_t(mapSize) + std::size_t(node->x)];
        if (((cell.word2 & kCellAreaMask) >> kCellAreaShift) != area->id)
            return;
        if (waypoint + 1 < size) {
            const TPathArea* next = waypoints[waypoint + 1];
            const std::uint32_t step = PathDistance(area->x, area->y, next->x, next->y);
            remaining = remaining > step ? remaining - step : 0;
        }
        ++waypoint;
    }
};

template <class TRule, class TGoal>
TSearchEnd RunCellSearch(TPathRequest& request, std::uint32_t limit, std::int32_t goalX, std::int32_t goalY,
                         std::int32_t size, const TRule& ruleOfSearch, const TGoal& goal,
                         const TPathNode* start) {
    // Copies that the stores into the nodes cannot touch, kept in registers.
    const TRule rule = ruleOfSearch;
    const std::uint32_t* const rowSlots = g_path.rowSlots.data();
    const std::uint32_t* const columnSlots = g_path.columnSlots.data();
    std::uint16_t* const cellNodes = g_path.cellNodes.data();
    TPathSearchLists lists = LoadLists();
    TRouteView route = TRouteView::Load();
    std::uint32_t expandedEights = g_path.stats.expandedEights;
    std::uint32_t neighbourSets = g_path.stats.neighbourSets;
    auto finish = [&](const TPathNode* reached, const TPathNode* best) {
        StoreLists(lists);
        route.Store();
        g_path.stats.expandedEights = expandedEights;
        g_path.stats.neighbourSets = neighbourSets;
        return TSearchEnd{reached, best};
    };
    const TPathNode* best = start;
    const TPathNode* previous = nullptr;
    std::uint32_t expanded = 0;
    for (;;) {
        TPathNode* node = lists.Pop();
        if (!node)
            return finish(nullptr, best);
        if (expanded >= limit)
            return finish(nullptr, best);
        ++expanded;
        if ((expanded & 7) == 0)
            ++expandedEights;
        route.Pass(node, rule.cells, size);

        std::uint32_t count = 8;
        const TOffset* offsets = kAllNeighbours;
        if (node->parent && node->parent == previous)
            offsets = NeighboursOf(node->x - node->parent->x, node->y - node->parent->y, count);
        previous = node;
        if (goal.Test(request, node))
            return finish(node, best);
        if (lists.FreeNodes() < kMinFreeNodes)
            return finish(nullptr, best);
        ++neighbourSets;
        const std::int32_t nodeX = node->x;
        const std::int32_t nodeY = node->y;
        const std::uint32_t nodeG = node->g;
        // Away from the map's edges no neighbour needs the bounds test.
        const bool inside = nodeX > 0 && nodeY > 0 && nodeX < size - 1 && nodeY < size - 1;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::int32_t x = nodeX + offsets[i].dx;
            const std::int32_t y = nodeY + offsets[i].dy;
            if (!inside && (x < 0 || y < 0 || x >= size || y >= size))
                continue;
            const int cost = rule.Cost(node, x, y, offsets[i].dx != 0 && offsets[i].dy != 0);
            if (cost < 0)
                continue;
            const std::uint32_t g = nodeG + static_cast<std::uint32_t>(cost);
            const std::uint32_t slot = rowSlots[y] + columnSlots[x];
            if (const std::uint16_t knownIndex = cellNodes[slot]) {
                TPathNode* known = &lists.nodes[knownIndex - 1u];
                if (known->g <= g)
                    continue;
                known->parent = node;
                known->g = g;
                known->f = known->h + g;
                if (known->f < best->f || (known->f == best->f && known < best))
                    best = known;
                if (known->open)
                    lists.Decrease(known);
                else
                    lists.Push(known);
                continue;
            }
            TPathNode* fresh = lists.TakeCell(x, y, node, g, route.Estimate(x, y, goalX, goalY), slot);
            if (!fresh)
                continue;
            if (fresh->f < best->f)
                best = fresh;
            cellNodes[slot] = static_cast<std::uint16_t>(lists.used);
            lists.Push(fresh);
        }
    }
}

// Whether an object can stand on a cell: a ground mover where a ground walk
// may step, a ship where a ship's may.
std::int32_t GroundCellRule(std::int16_t x, std::int16_t y) {
    return GroundStepCost(nullptr, nullptr, x, y);
}
std::int32_t WaterCellRule(std::int16_t x, std::int16_t y) {
    return WaterStepCost(nullptr, nullptr, x, y);
}

} // namespace

int InitPathfinding() {
    DonePathfinding();
    try {
        g_path.nodes.assign(kPathNodeCount, TPathNode{});
        g_path.places.assign(kPathNodeCount, 0);
        g_path.heap.assign(kPathNodeCount + 1, THeapEntry{0, 0});
        g_path.route.reserve(64);
    } catch (const std::bad_alloc&) {
        DonePathfinding();
        return 1;
    }
    g_path.movePool = NewRecordPool<TUnitMove>(kUnitMovesPoolName, kUnitMovesPoolBlocks);
    if (!g_path.movePool) {
        DonePathfinding();
        return 1;
    }
    g_path.usedNodes = 0;
    g_path.heapCount = 0;
    g_path.topTaken = false;
    g_path.stats = TPathStats{};
    g_path.ready = true;
    SetCellStepCosts(GroundCellRule, WaterCellRule);
    return 0;
}

void DonePathfinding() {
    g_path.spare = nullptr;
    g_path.cellNodes.clear();
    g_path.cellNodes.shrink_to_fit();
    g_path.gridSide = 0;
    g_path.nodes.clear();
    g_path.nodes.shrink_to_fit();
    g_path.places.clear();
    g_path.places.shrink_to_fit();
    g_path.heap.clear();
    g_path.heap.shrink_to_fit();
    delete g_path.movePool;
    g_path.movePool = nullptr;
    g_path.route.clear();
    g_path.usedNodes = 0;
    g_path.heapCount = 0;
    g_path.topTaken = false;
    g_path.ready = false;
    g_path.stats = TPathStats{};
    SetCellStepCosts(nullptr, nullptr);
}

bool IsPathfindingReady() {
    return g_path.ready;
}

TPathStats GetPathStats() {
    return g_path.stats;
}

void SetPathChecksum(std::int32_t checksum) {
    g_path.stats.checksum = checksum;
}

void SetAiStepCostRule(TPathCostFunc rule) {
    g_path.aiRule = rule;
}

TPathCostFunc GetAiStepCostRule() {
    return g_path.aiRule;
}

std::uint32_t IntegerSquareRoot(std::uint32_t value) {
    return ISqrt(value);
}

std::uint32_t PathDistance(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    const std::int64_t dx = std::int64_t(ax) - bx;
    const std::int64_t dy = std::int64_t(ay) - by;
    const std::uint64_t squared = static_cast<std::uint64_t>(dx * dx + dy * dy) * 256;
    // Cells stay far below 2^16, so the square fits in 32 bits; beyond that
    // the distance saturates.
    if (squared > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    return ISqrt(static_cast<std::uint32_t>(squared));
}

// ---- Nodes and open list ----

TPathSearchLists LoadPathSearchLists() {
    return LoadLists();
}

void StorePathSearchLists(const TPathSearchLists& lists) {
    StoreLists(lists);
}

TPathNode* TakePathNode() {
    return TakeNode();
}

std::uint32_t GetFreePathNodes() {
    return FreeNodes();
}

std::uint32_t GetUsedPathNodes() {
    return g_path.usedNodes;
}

TPathNode* GetPathNode(std::uint32_t i) {
    return i < g_path.usedNodes ? &g_path.nodes[i] : nullptr;
}

void ResetPathNodes() {
    g_path.usedNodes = 0;
}

void ResetOpenList() {
    g_path.heapCount = 0;
    g_path.topTaken = false;
}

void PushOpen(TPathNode* node) {
    OpenPush(node);
}

TPathNode* PopOpen() {
    return OpenPop();
}

void DecreaseOpen(TPathNode* node) {
    OpenDecrease(node);
}

// ---- FindPath ----

int FindPath(TPathRequest& request) {
    if (!g_path.ready || !HasGameMap() || !request.cost || !request.goal)
        return 0;
    const std::int32_t size = GetMapSize();
    if (!IsCellInMap(request.startX, request.startY))
        return 0;

    // The goal, the outer rectangle and the squared radius.
    auto clamp = [size](std::int32_t v) {
        return static_cast<std::int16_t>(v < 0 ? 0 : (v >= size ? size - 1 : v));
    };
    request.goalX0 = clamp(request.goalX0);
    request.goalY0 = clamp(request.goalY0);
    request.goalX1 = clamp(request.goalX1);
    request.goalY1 = clamp(request.goalY1);
    const std::int32_t goalX = (request.goalX0 + request.goalX1) / 2;
    const std::int32_t goalY = (request.goalY0 + request.goalY1) / 2;
    const std::int32_t r = request.radius > 0x7FFF ? 0x7FFF : static_cast<std::int32_t>(request.radius);
    auto grow = [](std::int32_t v) {
        return static_cast<std::int16_t>(v < -0x8000 ? -0x8000 : (v > 0x7FFF ? 0x7FFF : v));
    };
    request.outerX0 = grow(request.goalX0 - r);
    request.outerY0 = grow(request.goalY0 - r);
    request.outerX1 = grow(request.goalX1 + r);
    request.outerY1 = grow(request.goalY1 + r);
    request.radius = static_cast<std::uint32_t>(r * r);

    // The limit, and the area route of ground movers.
    std::uint32_t limit = kOtherLimit;
    ResetPathNodes();
    ResetOpenList();
    g_path.route.clear();
    g_path.waypoint = 0;
    if (request.cost == GroundStepCost || request.cost == GroundAreaStepCost) {
        limit = request.cost == GroundStepCost ? kGroundLimit : kGroundAreaLimit;
        PlanAreaRoute(request, goalX, goalY);
        ResetPathNodes();
        ResetOpenList();
    } else if (request.cost == AmphibiousStepCost || (g_path.aiRule && request.cost == g_path.aiRule)) {
        limit = kGroundLimit;
    }

    // The start node.
    if (!PrepareCellGrid(size)) {
        EndSearch();
        return 0;
    }
    TPathNode* start = TakeNode();
    start->x = request.startX;
    start->y = request.startY;
    start->h = TRouteView::Load().Estimate(start->x, start->y, goalX, goalY);
    start->f = start->h;
    start->slot = CellSlot(start->x, start->y);
    SetSlotNode(start->slot, start);
    OpenPush(start);

    // The ground rule is by far the most asked: it is tested in line, on
    // the map's cells, instead of through the callback.
    TSearchEnd end{};
    if (request.cost == GroundStepCost) {
        const TGroundRule rule{GetMapCells(), size, GetMapHeightLimit(), PassableBlocks(&request)};
        if (request.goal == GoalWithinRadius)
            end = RunCellSearch(request, limit, goalX, goalY, size, rule, TRadiusGoal{}, start);
        else
            end = RunCellSearch(request, limit, goalX, goalY, size, rule, TCallbackGoal{}, start);
    } else {
        end = RunCellSearch(request, limit, goalX, goalY, size, TCallbackRule{GetMapCells(), &request},
                            TCallbackGoal{}, start);
    }
    const TPathNode* reached = end.reached;

    if (!reached) {
        // The most promising node.
        const TPathNode* best = end.best;
        if (best == start) {
            EndSearch();
            return 0;
        }
        reached = best;
    }
    const bool written = WritePath(request, reached);
    EndSearch();
    return written ? 1 : 0;
}

int FindPathReusing(TPathRequest& request, TUnitMove*& spare) {
    g_path.spare = spare;
    spare = nullptr;
    const int found = FindPath(request);
    FreeMoveList(g_path.spare);
    return found;
}

std::size_t GetMoveRecordsInUse() {
    return g_path.movePool ? g_path.movePool->GetBytesInUse() / g_path.movePool->GetBlockSize() : 0;
}

void FreeMoveList(TUnitMove*& list) {
    while (list) {
        TUnitMove* next = list->next;
        if (g_path.movePool)
            g_path.movePool->Free(list);
        list = next;
    }
}

TUnitMove* CopyMoveList(const TUnitMove* list) {
    if (!g_path.movePool)
        return nullptr;
    const std::int32_t size = GetMapSize();
    auto clamp = [size](std::int32_t v) {
        return static_cast<std::int16_t>(v < 0 ? 0 : (v >= size ? (size > 0 ? size - 1 : 0) : v));
    };
    TUnitMove* head = nullptr;
    TUnitMove* tail = nullptr;
    for (; list; list = list->next) {
        TUnitMove* move = static_cast<TUnitMove*>(g_path.movePool->Alloc(SIZE_MAX));
        if (!move) {
            FreeMoveList(head);
            return nullptr;
        }
        move->x = clamp(list->x);
        move->y = clamp(list->y);
        move->next = nullptr;
        (tail ? tail->next : head) = move;
        tail = move;
    }
    return head;
}

// ---- The step-cost rules ----

int GroundStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y) {
    if (GroundRuleBlocks(request, CellWord(x, y)))
        return kStepImpossible;
    return StepCost(from, x, y);
}

int GroundGateStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y) {
    const std::uint32_t word = CellWord(x, y);
    if (!(word & kCellGateBits))
        return GroundStepCost(request, from, x, y);
    if (!from || !(CellWord(from->x, from->y) & kCellGateBits))
        return kGateEntryCost;
    if (!from->parent || !(CellWord(from->parent->x, from->parent->y) & kCellGateBits))
        return 0;
    return kStepImpossible;
}

int AmphibiousStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y) {
    const std::uint32_t word = CellWord(x, y);
    const bool passableBlocks = PassableBlocks(request);
    if ((word & kCellClosed) || IsTooHigh(word))
        return kStepImpossible;
    if ((word & kCellGroundTaken) && !((word & kCellGroundPassable) && !passableBlocks))
        return kStepImpossible;
    if ((word & kCellWaterTaken) && !((word & kCellWaterPassable) && !passableBlocks))
        return kStepImpossible;
    return StepCost(from, x, y);
}

int WaterStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y) {
    const std::uint32_t word = CellWord(x, y);
    if (PathClass(word) != kPathClassWater || (word & kCellHeightMask))
        return kStepImpossible;
    if ((word & kCellWaterTaken) && !((word & kCellWaterPassable) && !PassableBlocks(request)))
        return kStepImpossible;
    return StepCost(from, x, y);
}

int AirStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y) {
    if (!(request && (request->flags & kPathAirIgnoresTiles))) {
        const std::uint32_t word = CellWord(x, y);
        if ((word & kCellAirTaken) && !((word & kCellAirPassable) && !PassableBlocks(request)))
            return kStepImpossible;
    }
    return StepCost(from, x, y);
}

namespace {

// The multi-cell rules: every cell of the footprint at (x, y) that the
// footprint at the request's start does not cover must pass `blocks`.
template <class TBlocks>
int AreaStepCost(const TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y,
                 TBlocks blocks) {
    const std::int32_t width = request && request->width ? request->width : 1;
    const std::int32_t height = request && request->height ? request->height : 1;
    const std::int32_t sx = request ? request->startX : x;
    const std::int32_t sy = request ? request->startY : y;
    for (std::int32_t cy = y; cy < y + height; ++cy) {
        for (std::int32_t cx = x; cx < x + width; ++cx) {
            if (request && cx >= sx && cx < sx + width && cy >= sy && cy < sy + height)
                continue;
            if (!IsCellInMap(cx, cy) || blocks(CellWord(cx, cy)))
                return kStepImpossible;
        }
    }
    return StepCost(from, x, y);
}

} // namespace

int GroundAreaStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y) {
    const bool passableBlocks = PassableBlocks(request);
    return AreaStepCost(request, from, x, y, [passableBlocks](std::uint32_t word) {
        if (word & kCellClosed)
            return true;
        if (!(word & kCellGroundOpen) && (PathClass(word) != kPathClassLand || IsTooHigh(word)))
            return true;
        return (word & kCellGroundTaken) || ((word & kCellGroundPassable) && !passableBlocks);
    });
}

int WaterAreaStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y) {
    const bool passableBlocks = PassableBlocks(request);
    return AreaStepCost(request, from, x, y, [passableBlocks](std::uint32_t word) {
        return PathClass(word) != kPathClassWater || (word & kCellWaterTaken) ||
               ((word & kCellWaterPassable) && !passableBlocks);
    });
}

int AirAreaStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y) {
    const bool passableBlocks = PassableBlocks(request);
    return AreaStepCost(request, from, x, y, [passableBlocks](std::uint32_t word) {
        return (word & kCellAirTaken) || ((word & kCellAirPassable) && !passableBlocks);
    });
}

bool IsGroundCellPassable(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    if (!cell)
        return false;
    const std::uint32_t word = cell->word;
    if (word & kCellClosed)
        return false;
    if (word & kCellGroundOpen)
        return true;
    if (PathClass(word) != kPathClassLand || IsTooHigh(word))
        return false;
    return !((word & kCellGroundTaken) && (word & kCellBuildingBit));
}

int GoalWithinRadius(TPathRequest* request, const TPathNode* node) {
    return WithinRadius(*request, node->x, node->y) ? 1 : 0;
}
