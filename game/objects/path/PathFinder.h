// The cell search of the path finder: a best-first search over map cells
// from a start cell to a goal rectangle, with the mover's step-cost rule and
// goal test handed in as callbacks, a hard limit on the cells it expands and,
// for ground movers, guidance from the coarse route of the area graph
// (PathAreas.h). The result is a chain of move records, one per cell to step
// onto, from the pool "UNIT MOVES". When the goal cannot be reached within
// the limits the search still returns the way to the most promising cell it
// saw, so that a mover always makes progress.
//
// Every path is game state: costs are integers, the neighbours are tried in
// a fixed order and ties in the open list go to the older node, so the same
// map and request give the same path on every machine.
#pragma once

#include "game/objects/world/MapCells.h"

#include <cstddef>
#include <cstdint>

struct TPathArea;
struct TPathNode;
struct TPathRequest;

// The bits of a cell's first word that the tile tests read.
constexpr std::uint32_t kCellGateBits = 0x100400; // gate or wall cell
// (the height class, bits 11-15, is the map's: kCellHeightMask, kCellHeightShift)
constexpr std::uint32_t kCellBuildingBit = 0x10000; // bit 16
constexpr std::uint32_t kCellClassMask = 0x60000;   // bits 17-18: the path class
constexpr int kCellClassShift = 17;
constexpr std::uint32_t kCellGroundOpen = 0x200000;      // bit 21: open to ground movers
constexpr std::uint32_t kCellClosed = 0x400000;          // bit 22: blocked for every mover
constexpr std::uint32_t kCellAirTaken = 0x800000;        // bit 23
constexpr std::uint32_t kCellGroundTaken = 0x1000000;    // bit 24
constexpr std::uint32_t kCellWaterTaken = 0x2000000;     // bit 25
constexpr std::uint32_t kCellAirPassable = 0x4000000;    // bit 26
constexpr std::uint32_t kCellGroundPassable = 0x8000000; // bit 27
constexpr std::uint32_t kCellWaterPassable = 0x10000000; // bit 28
constexpr std::uint32_t kCellHighEnterable = 0x20000000; // bit 29

// Path classes (bits 17-18).
constexpr std::uint32_t kPathClassLand = 1;
constexpr std::uint32_t kPathClassWater = 2;
constexpr std::uint32_t kPathClassMixed = 3;

// The area id of a cell lives in bits 9-16 of its second word.
constexpr std::uint32_t kCellAreaMask = 0x1FE00;
constexpr int kCellAreaShift = 9;
constexpr std::uint8_t kNoArea = 255;

// Request flags.
constexpr std::uint32_t kPathPassableBlocks = 0x1; // passable occupants block too
constexpr std::uint32_t kPathAirIgnoresTiles = 0x2;

// Step costs: a straight step, a diagonal one, entering a gate from outside.
constexpr int kStraightStepCost = 16;
constexpr int kDiagonalStepCost = 22;
constexpr int kGateEntryCost = 800;
constexpr int kStepImpossible = -1;

// Capacities of one search.
constexpr std::uint32_t kPathNodeCount = 4096;
constexpr std::uint32_t kPathPageGridSide = 64; // pages per row: maps up to 512 x 512

// A search node without a slot in the cell grid.
constexpr std::uint32_t kNoSlot = 0xFFFFFFFF;

// One cell to step onto; a path is a chain of them from the first cell after
// the start to the last one.
struct TUnitMove {
    std::int16_t x = 0;
    std::int16_t y = 0;
    TUnitMove* next = nullptr;
};

// A node of the search: a cell (or, while the area graph searches, an area).
// Its place in the open list is kept apart (TPathSearchLists::places).
struct TPathNode {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint32_t g = 0;          // cost so far
    TPathArea* area = nullptr;    // the area, only while the area graph searches
    std::uint32_t h = 0;          // estimate
    std::uint32_t f = 0;          // g + h
    std::uint32_t open = 0;       // 1 while in the open list
    std::uint32_t slot = kNoSlot; // the node's slot in the cell grid
    TPathNode* parent = nullptr;
};

// A goal test: non-zero when the node's cell is a goal.
using TPathGoalFunc = int (*)(TPathRequest* request, const TPathNode* node);
// A step-cost rule: kStepImpossible when the step onto (x, y) is impossible,
// else its cost; `from` is the node stepped from (null: no previous cell).
using TPathCostFunc = int (*)(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y);

// What a mover asks for. FindPath clamps the goal rectangle into the map,
// squares the radius and fills the outer rectangle and the result.
struct TPathRequest {
    std::int16_t startX = 0;
    std::int16_t startY = 0;
    std::uint16_t width = 1; // the mover's size in cells (multi-cell rules)
    std::uint16_t height = 1;
    std::uint32_t stepCount = 0; // written: the records of the result
    TUnitMove* moves = nullptr;  // written: the first move of the result
    TPathGoalFunc goal = nullptr;
    TPathCostFunc cost = nullptr;
    std::int16_t goalX0 = 0;
    std::int16_t goalY0 = 0;
    std::int16_t goalX1 = 0;
    std::int16_t goalY1 = 0;
    std::uint32_t radius = 0; // replaced by its square
    std::int16_t outerX0 = 0; // written: the goal rectangle grown by the radius
    std::int16_t outerY0 = 0;
    std::int16_t outerX1 = 0;
    std::int16_t outerY1 = 0;
    std::uint32_t flags = 0;
};

// Creates the "UNIT MOVES" pool, the page grid, the open list and the node
// array, and clears the search counter and the checksum. Answers 0, or
// non-zero (and nothing set up) when memory is short. A state left from an
// earlier game is taken down first.
int InitPathfinding();
// Frees everything InitPathfinding made and the pages.
void DonePathfinding();
bool IsPathfindingReady();
// The computer player's own step rule, which gets the ground movers' limit of
// 128 expanded cells like AmphibiousStepCost (null: none installed).
void SetAiStepCostRule(TPathCostFunc rule);
TPathCostFunc GetAiStepCostRule();

// Plans a move (see the file comment). Answers 1 when a path was written to
// the request (to the goal or towards it; an empty path for a start inside
// the goal), 0 when no step away from the start was found or the path
// finder is not set up. The new moves are linked in front of what the
// request's list holds. When the pool cannot supply a record for every step,
// nothing is written and the answer is 0.
int FindPath(TPathRequest& request);

// FindPath for a mover that plans again (a repath): `spare` is the chain
// of its old path, which it no longer needs. The new path is written into
// those records first, and the pool gives only the ones beyond them; what is
// left of the chain goes back to the pool. The answer and the path are
// FindPath's; `spare` is null afterwards.
int FindPathReusing(TPathRequest& request, TUnitMove*& spare);

// Returns every move of a chain to the pool and sets the list to null.
void FreeMoveList(TUnitMove*& list);
// The records of the pool "UNIT MOVES" that paths hold.
std::size_t GetMoveRecordsInUse();
// A new chain with the same cells, each coordinate clamped into the map;
// null for an empty list or when the pool cannot supply the records.
TUnitMove* CopyMoveList(const TUnitMove* list);

// floor(sqrt(value)), exact for every 32-bit value.
std::uint32_t IntegerSquareRoot(std::uint32_t value);
// trunc(sqrt(dx^2 + dy^2) x 16) in integers: a straight step is 16, a
// diagonal one 22.
std::uint32_t PathDistance(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by);

// The step-cost rules of the movers.
int GroundStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y);
int GroundGateStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y);
int AmphibiousStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y);
int WaterStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y);
int AirStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y);
int GroundAreaStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y);
int WaterAreaStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y);
int AirAreaStepCost(TPathRequest* request, const TPathNode* from, std::int32_t x, std::int32_t y);

// The single-cell ground rule without a request: what the area graph counts
// as enterable.
bool IsGroundCellPassable(std::int32_t x, std::int32_t y);

// A goal test: in the goal rectangle, or within the radius of it (inside the
// outer rectangle and the squared distance to the rectangle's nearest point
// below the squared radius).
int GoalWithinRadius(TPathRequest* request, const TPathNode* node);

// Statistics: searches since the pages were last freed, nodes expanded (in
// steps of 8), neighbour sets tried, and the running checksum of every
// finished path (x XOR y of each move).
struct TPathStats {
    std::uint32_t searches = 0;
    std::uint32_t expandedEights = 0;
    std::uint32_t neighbourSets = 0;
    std::int32_t checksum = 0;
};
TPathStats GetPathStats();
// Puts back the running checksum of a saved game, which goes on from it.
void SetPathChecksum(std::int32_t checksum);

// ---- What the area graph borrows of the cell search ----

// The node array and the open list, one search at a time.
TPathNode* TakePathNode();               // the next free node, null when none is left
std::uint32_t GetFreePathNodes();        // nodes not yet taken in this search
std::uint32_t GetUsedPathNodes();        // nodes taken in this search
TPathNode* GetPathNode(std::uint32_t i); // the i-th node taken in this search
void ResetPathNodes();                   // gives every node back
void ResetOpenList();
void PushOpen(TPathNode* node);
TPathNode* PopOpen(); // null when empty
// Restores the order after a node's f went down (the node is open).
void DecreaseOpen(TPathNode* node);

// An entry of the open list: a node's f beside its index in the node array,
// so that the heap is ordered without visiting the nodes.
struct THeapEntry {
    std::uint32_t f;
    std::uint32_t node;
};

// The node array and the open list as one search loop works on them: the
// arrays, the counts and the taken top in locals that the stores into nodes
// and entries cannot touch, so that the loop keeps them in registers. A loop
// takes them with LoadPathSearchLists and gives them back with
// StorePathSearchLists before anything else uses the node array or the open
// list.
struct TPathSearchLists {
    THeapEntry* heap;
    std::uint32_t heapSize; // entries, the unused one at 0 included
    std::uint32_t count;    // entries in the heap
    bool topTaken;          // the top was popped and still sits at the root
    TPathNode* nodes;
    std::uint32_t* places; // each node's place in the heap while open (0: none)
    std::uint32_t nodeCount;
    std::uint32_t used;

    std::uint32_t IndexOf(const TPathNode* node) const { return static_cast<std::uint32_t>(node - nodes); }

    void Place(const THeapEntry entry, std::uint32_t position) {
        heap[position] = entry;
        places[entry.node] = position;
    }

    // The sifts take the entry that moves in hand, never reading back what
    // was just stored: a whole entry read over two halves still being
    // written costs the processor a stall.
    void SiftUp(std::uint32_t position, const THeapEntry entry) {
        while (position > 1) {
            const THeapEntry parent = heap[position / 2];
            if (parent.f <= entry.f)
                break;
            Place(parent, position);
            position /= 2;
        }
        Place(entry, position);
    }

    void SiftDown(std::uint32_t position, const THeapEntry entry) {
        for (;;) {
            std::uint32_t child = position * 2;
            if (child > count)
                break;
            // The smaller child without a branch on the data: the entry after
            // the last one lies inside the array (the list never fills it),
            // and is taken only when it counts.
            const std::uint32_t leftF = heap[child].f;
            const std::uint32_t rightF = heap[child + 1].f;
            child += static_cast<std::uint32_t>((child + 1 <= count) & (rightF < leftF));
            const THeapEntry smaller = heap[child];
            if (smaller.f >= entry.f)
                break;
            Place(smaller, position);
            position = child;
        }
        Place(entry, position);
    }

    // Removes a popped top that still sits at the root.
    void SettleTop() {
        if (!topTaken)
            return;
        topTaken = false;
        const THeapEntry last = heap[count];
        --count;
        if (count > 0)
            SiftDown(1, last);
    }

    TPathNode* Take() {
        if (used >= nodeCount)
            return nullptr;
        places[used] = 0;
        TPathNode* node = &nodes[used++];
        *node = TPathNode{};
        return node;
    }

    // A node for a cell, every field written at once.
    TPathNode* TakeCell(std::int32_t x, std::int32_t y, TPathNode* parent, std::uint32_t g, std::uint32_t h,
                        std::uint32_t slot) {
        if (used >= nodeCount)
            return nullptr;
        places[used] = 0;
        TPathNode* node = &nodes[used++];
        node->x = static_cast<std::int16_t>(x);
        node->y = static_cast<std::int16_t>(y);
        node->area = nullptr;
        node->g = g;
        node->h = h;
        node->f = g + h;
        node->open = 0;
        node->slot = slot;
        node->parent = parent;
        return node;
    }

    std::uint32_t FreeNodes() const { return nodeCount - used; }

    void Push(TPathNode* node) {
        node->open = 1;
        const THeapEntry entry{node->f, IndexOf(node)};
        if (topTaken) {
            topTaken = false;
            SiftDown(1, entry);
            return;
        }
        if (count + 1 >= heapSize)
            return; // cannot happen: every node is in the list at most once
        SiftUp(++count, entry);
    }

    TPathNode* Pop() {
        SettleTop();
        if (count == 0)
            return nullptr;
        topTaken = true;
        TPathNode* node = &nodes[heap[1].node];
        node->open = 0;
        return node;
    }

    // The node's f went down: its entry takes the new f (before the popped
    // top is settled, which may pass it) and moves up, or, should it not
    // move, is sifted down as well.
    void Decrease(TPathNode* node) {
        const std::uint32_t index = IndexOf(node);
        const std::uint32_t place = places[index];
        if (place != 0 && place <= count && heap[place].node == index)
            heap[place].f = node->f;
        SettleTop();
        // Every node in the list knows its place: no scan.
        const std::uint32_t position = places[index];
        if (position == 0 || position > count || heap[position].node != index)
            return;
        const THeapEntry entry{node->f, index};
        SiftUp(position, entry);
        if (heap[position].node == index)
            SiftDown(position, entry);
    }
};

TPathSearchLists LoadPathSearchLists();
void StorePathSearchLists(const TPathSearchLists& lists);
