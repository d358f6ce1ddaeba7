#include "game/objects/path/PathFinder.h"

#include "game/objects/core/CorePools.h"
#include "game/objects/path/PathAreas.h"
#include "game/objects/world/GameMap.h"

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

struct TPathfindingModule {
    bool ready = false;
    CNamedPool* movePool = nullptr;
    // The node of every cell of the map in the running search (null: none),
    // kept between searches; a search clears the slots it used.
    std::vector<TPathNode*> cellNodes;
    std::int32_t gridSide = 0;
    std::vector<TPathNode> nodes;
    std::uint32_t usedNodes = 0;
    std::vector<TPathNode*> heap; // 1-based
    std::uint32_t heapCount = 0;
    bool topTaken = false; // the top was popped and still sits at the root
    TPathCostFunc aiRule = nullptr;
    TPathStats stats;
    // The area route of the running search: the waypoints, the current one
    // and the remaining length behind it.
    std::vector<TPathArea*> route;
    std::size_t waypoint = 0;
    std::uint32_t remaining = 0;
};

TPathfindingModule g_path;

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

// ---- The cell grid ----

// Makes the grid fit the map; false when the map is too large or memory is
// short.
bool PrepareCellGrid(std::int32_t size) {
    if (size <= 0 || size > kMaxGridSide)
        return false;
    if (g_path.gridSide == size)
        return true;
    try {
        g_path.cellNodes.assign(std::size_t(size) * std::size_t(size), nullptr);
    } catch (const std::bad_alloc&) {
        g_path.cellNodes.clear();
        g_path.gridSide = 0;
        return false;
    }
    g_path.gridSide = size;
    return true;
}

inline TPathNode** CellSlot(std::int32_t x, std::int32_t y) {
    return &g_path.cellNodes[std::size_t(y) * std::size_t(g_path.gridSide) + std::size_t(x)];
}

// ---- The open list: a binary heap on f with a lazily removed top ----

inline void PlaceInHeap(TPathNode* node, std::uint32_t position) {
    g_path.heap[position] = node;
    node->heapPos = position;
}

void SiftUp(std::uint32_t position) {
    TPathNode* node = g_path.heap[position];
    while (position > 1 && g_path.heap[position / 2]->f > node->f) {
        PlaceInHeap(g_path.heap[position / 2], position);
        position /= 2;
    }
    PlaceInHeap(node, position);
}

void SiftDown(std::uint32_t position) {
    TPathNode* node = g_path.heap[position];
    for (;;) {
        std::uint32_t child = position * 2;
        if (child > g_path.heapCount)
            break;
        if (child + 1 <= g_path.heapCount && g_path.heap[child + 1]->f < g_path.heap[child]->f)
            ++child;
        if (g_path.heap[child]->f >= node->f)
            break;
        PlaceInHeap(g_path.heap[child], position);
        position = child;
    }
    PlaceInHeap(node, position);
}

// Removes a popped top that still sits at the root.
void SettleTop() {
    if (!g_path.topTaken)
        return;
    g_path.topTaken = false;
    PlaceInHeap(g_path.heap[g_path.heapCount], 1);
    --g_path.heapCount;
    if (g_path.heapCount > 0)
        SiftDown(1);
}

// ---- The search ----

std::uint32_t Estimate(std::int32_t x, std::int32_t y, std::int32_t goalX, std::int32_t goalY) {
    const std::uint32_t d = PathDistance(x, y, goalX, goalY);
    if (g_path.waypoint >= g_path.route.size())
        return 5 * d;
    if (d == 0)
        return 0;
    const TPathArea* waypoint = g_path.route[g_path.waypoint];
    std::uint32_t length = PathDistance(x, y, waypoint->x, waypoint->y) + g_path.remaining;
    if (d - d / 8 + 128 > length)
        length = d;
    return d + 4 * length;
}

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

// Moves on to the next waypoint once the node stands in the current one.
void PassWaypoint(const TPathNode* node) {
    if (g_path.waypoint >= g_path.route.size())
        return;
    const TPathArea* waypoint = g_path.route[g_path.waypoint];
    if (node->x < waypoint->x0 || node->x > waypoint->x1 || node->y < waypoint->y0 || node->y > waypoint->y1)
        return;
    const TMapCell* cell = GetMapCell(node->x, node->y);
    if (!cell || ((cell->word2 & kCellAreaMask) >> kCellAreaShift) != waypoint->id)
        return;
    if (g_path.waypoint + 1 < g_path.route.size()) {
        const TPathArea* next = g_path.route[g_path.waypoint + 1];
        const std::uint32_t step = PathDistance(waypoint->x, waypoint->y, next->x, next->y);
        g_path.remaining = g_path.remaining > step ? g_path.remaining - step : 0;
    }
    ++g_path.waypoint;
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
        if (g_path.nodes[i].slot) {
            *g_path.nodes[i].slot = nullptr;
            g_path.nodes[i].slot = nullptr;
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
        TUnitMove* move = static_cast<TUnitMove*>(g_path.movePool->Alloc(SIZE_MAX));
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
    int Cost(const TPathNode*, std::int32_t x, std::int32_t y, bool diagonal) const {
        const std::uint32_t word = cells[std::size_t(y) * std::size_t(size) + std::size_t(x)].word;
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
        return diagonal ? kDiagonalStepCost : kStraightStepCost;
    }
};

// The best-first loop of FindPath from the start node that is already in
// the open list; answers the goal node, or null when the search ended
// without reaching the goal.
template <class TRule>
const TPathNode* RunCellSearch(TPathRequest& request, std::uint32_t limit, std::int32_t goalX,
                               std::int32_t goalY, std::int32_t size, const TRule& rule) {
    const TPathNode* previous = nullptr;
    std::uint32_t expanded = 0;
    for (;;) {
        TPathNode* node = PopOpen();
        if (!node)
            return nullptr;
        if (expanded >= limit)
            return nullptr;
        ++expanded;
        if ((expanded & 7) == 0)
            ++g_path.stats.expandedEights;
        PassWaypoint(node);

        std::uint32_t count = 8;
        const TOffset* offsets = kAllNeighbours;
        if (node->parent && node->parent == previous)
            offsets = NeighboursOf(node->x - node->parent->x, node->y - node->parent->y, count);
        previous = node;
        if (request.goal(&request, node))
            return node;
        if (GetFreePathNodes() < kMinFreeNodes)
            return nullptr;
        ++g_path.stats.neighbourSets;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::int32_t x = node->x + offsets[i].dx;
            const std::int32_t y = node->y + offsets[i].dy;
            if (x < 0 || y < 0 || x >= size || y >= size)
                continue;
            const int cost = rule.Cost(node, x, y, offsets[i].dx != 0 && offsets[i].dy != 0);
            if (cost < 0)
                continue;
            const std::uint32_t g = node->g + static_cast<std::uint32_t>(cost);
            TPathNode** slot = CellSlot(x, y);
            if (TPathNode* known = *slot) {
                if (known->g <= g)
                    continue;
                known->parent = node;
                known->g = g;
                known->f = known->h + g;
                if (known->open)
                    DecreaseOpen(known);
                else
                    PushOpen(known);
                continue;
            }
            TPathNode* fresh = TakePathNode();
            if (!fresh)
                continue;
            fresh->x = static_cast<std::int16_t>(x);
            fresh->y = static_cast<std::int16_t>(y);
            fresh->parent = node;
            fresh->g = g;
            fresh->h = Estimate(x, y, goalX, goalY);
            fresh->f = g + fresh->h;
            fresh->slot = slot;
            *slot = fresh;
            PushOpen(fresh);
        }
    }
}

} // namespace

int InitPathfinding() {
    DonePathfinding();
    try {
        g_path.nodes.assign(kPathNodeCount, TPathNode{});
        g_path.heap.assign(kPathNodeCount + 1, nullptr);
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
    return 0;
}

void DonePathfinding() {
    g_path.cellNodes.clear();
    g_path.cellNodes.shrink_to_fit();
    g_path.gridSide = 0;
    g_path.nodes.clear();
    g_path.nodes.shrink_to_fit();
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

TPathNode* TakePathNode() {
    if (g_path.usedNodes >= g_path.nodes.size())
        return nullptr;
    TPathNode* node = &g_path.nodes[g_path.usedNodes++];
    *node = TPathNode{};
    return node;
}

std::uint32_t GetFreePathNodes() {
    return static_cast<std::uint32_t>(g_path.nodes.size()) - g_path.usedNodes;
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
    node->open = 1;
    if (g_path.topTaken) {
        g_path.topTaken = false;
        PlaceInHeap(node, 1);
        SiftDown(1);
        return;
    }
    if (g_path.heapCount + 1 >= g_path.heap.size())
        return; // cannot happen: every node is in the list at most once
    PlaceInHeap(node, ++g_path.heapCount);
    SiftUp(g_path.heapCount);
}

TPathNode* PopOpen() {
    SettleTop();
    if (g_path.heapCount == 0)
        return nullptr;
    g_path.topTaken = true;
    TPathNode* node = g_path.heap[1];
    node->open = 0;
    return node;
}

void DecreaseOpen(TPathNode* node) {
    SettleTop();
    // Every node in the list knows its place: no scan.
    const std::uint32_t position = node->heapPos;
    if (position == 0 || position > g_path.heapCount || g_path.heap[position] != node)
        return;
    SiftUp(position);
    if (g_path.heap[position] == node)
        SiftDown(position);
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
    TPathNode* start = TakePathNode();
    start->x = request.startX;
    start->y = request.startY;
    start->h = Estimate(start->x, start->y, goalX, goalY);
    start->f = start->h;
    start->slot = CellSlot(start->x, start->y);
    *start->slot = start;
    PushOpen(start);

    // The ground rule is by far the most asked: it is tested in line, on
    // the map's cells, instead of through the callback.
    const TPathNode* reached = nullptr;
    if (request.cost == GroundStepCost) {
        const TGroundRule rule{GetMapCells(), size, GetMapHeightLimit(), PassableBlocks(&request)};
        reached = RunCellSearch(request, limit, goalX, goalY, size, rule);
    } else {
        reached = RunCellSearch(request, limit, goalX, goalY, size, TCallbackRule{&request});
    }

    if (!reached) {
        // The most promising node: the smallest f, the first of equal ones.
        const TPathNode* best = &g_path.nodes[0];
        for (std::uint32_t i = 1; i < g_path.usedNodes; ++i) {
            if (g_path.nodes[i].f < best->f)
                best = &g_path.nodes[i];
        }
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
    const std::int32_t x = node->x;
    const std::int32_t y = node->y;
    if (x >= request->goalX0 && x <= request->goalX1 && y >= request->goalY0 && y <= request->goalY1)
        return 1;
    if (x < request->outerX0 || x > request->outerX1 || y < request->outerY0 || y > request->outerY1)
        return 0;
    const std::int32_t nx =
        x < request->goalX0 ? request->goalX0 : (x > request->goalX1 ? request->goalX1 : x);
    const std::int32_t ny =
        y < request->goalY0 ? request->goalY0 : (y > request->goalY1 ? request->goalY1 : y);
    const std::uint32_t squared = static_cast<std::uint32_t>((x - nx) * (x - nx) + (y - ny) * (y - ny));
    return squared < request->radius ? 1 : 0;
}
