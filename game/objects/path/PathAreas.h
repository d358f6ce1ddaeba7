// The area graph of the path finder. The map is cut into blocks of 8 x 8
// cells; inside a block the cells that a ground mover can enter fall into
// connected pieces, the areas (ids 0, 1, 2 ... per block, kept in bits 9-16 of
// each cell's second word, 255 for none). Areas of neighbouring blocks that
// touch are linked. A best-first search over this graph gives the areas that
// a long move should pass through; the cell search then aims at them one after
// another. The graph is built at game start and rebuilt block by block where
// the ground changes; up to 32 recent routes are cached and reused.
#pragma once

#include "game/objects/core/ObjectGeometry.h"

#include <cstdint>

class CSaveReader;
class CSaveWriter;
struct TPathNode;

constexpr std::uint32_t kAreaNeighbourLimit = 16;
constexpr std::uint32_t kRouteSlots = 32;
constexpr std::uint32_t kRouteThresholdStart = 64;
constexpr std::uint32_t kRouteThresholdFloor = 5;
constexpr char kPathAreasPoolName[] = "Pathfinding areas pool";

// Search state bits of an area.
constexpr std::uint32_t kAreaGoalCandidate = 0x1;
constexpr std::uint32_t kAreaConfirmedGoal = 0x2;

struct TPathArea {
    std::int16_t x = 0; // the centre of the block's cell rectangle
    std::int16_t y = 0;
    std::int16_t x0 = 0; // the block's cells, clamped to the map
    std::int16_t y0 = 0;
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    std::uint32_t routeMarks = 0;   // bit i: cached route i passes through
    std::uint32_t state = 0;        // kAreaGoalCandidate, kAreaConfirmedGoal
    TPathArea* next = nullptr;      // the next area of the same block
    TPathArea* routeLink = nullptr; // the next area of the route towards the goal
    TPathNode* node = nullptr;      // the area's node in the running search
    std::uint8_t id = 0;
    TPathArea* neighbours[kAreaNeighbourLimit + 1] = {}; // null-terminated
    // PathDistance from this area's position to each neighbour's, taken
    // when the link is made (positions never move), for the route search.
    std::uint32_t neighbourDistances[kAreaNeighbourLimit] = {};
};

// Builds the graph of the current map (after the map is loaded): every block
// row by row, then the links; clears the route cache. Answers 0, or non-zero
// (and no graph) when memory is short. A graph left from an earlier game is
// taken down first.
int InitPathAreas();
// Builds the graph from the area ids that the map's cells already hold (a
// saved game's grid), without working them out from the ground again: the
// graph of the game that was saved, which rebuilt its blocks at its own
// times, while units stood elsewhere. Each id a block's cells hold becomes
// an area of that block. The route cache starts empty. Answers as
// InitPathAreas.
int RestorePathAreas();
// Clears the route cache, frees the block table and the pool (after a trace
// line of its statistics).
void DonePathAreas();
bool ArePathAreasReady();

// Rebuilds the graph where the ground of a cell rectangle changed: clears the
// cached routes through the blocks around it (grown by 2 blocks), builds its
// blocks again and links their ring (grown by 1) again.
void UpdatePathAreas(const TShortRect& rect);

// The route search (see the file comment). Answers the start area with its
// route links set along the route, or null when no step towards the goal was
// found. Uses the cell search's nodes and open list.
TPathArea* FindAreaRoute(TPathArea* startArea, std::int32_t startX, std::int32_t startY, std::int32_t goalX,
                         std::int32_t goalY, const TShortRect& goalRect);

// The area with that id in the block of cell (x, y), null when none.
TPathArea* FindPathAreaOfCell(std::int32_t x, std::int32_t y, std::uint8_t id);
// The head of the area chain of block (bx, by), null when none.
TPathArea* GetBlockAreas(std::int32_t bx, std::int32_t by);

// Inner operations, exposed for tests.
TPathArea* BuildBlockAreas(std::int32_t bx, std::int32_t by);
void LinkBlockAreas(const TShortRect& blockRect);
void AddAreaNeighbour(TPathArea* area, std::int32_t x, std::int32_t y);
bool AreaTouchesRect(const TPathArea* area, const TShortRect& rect);
std::uint32_t AreaSquaredDistance(const TPathArea* area, std::int32_t x, std::int32_t y);
std::uint32_t CollectAreasInBlocks(const TShortRect& blockRect, TPathArea** out, std::uint32_t count);
void ClearRouteSlot(std::uint32_t slot);
// Empties the route cache and puts its threshold back to the start, as a
// graph built afresh has it.
void ForgetAreaRoutes();

// The route cache as it stands, for tests and statistics.
struct TRouteCacheInfo {
    std::uint32_t filled = 0;
    std::uint32_t rotating = 0;
    std::uint32_t threshold = 0;
    std::uint32_t searches = 0; // route searches run
    std::uint32_t reused = 0;   // searches that ended on a cached route
};
TRouteCacheInfo GetRouteCacheInfo();
// The areas of a cached route from the goal end (index 0) back to its start;
// null for an empty slot.
TPathArea* const* GetRouteSlot(std::uint32_t slot);

// The saved game's chunk 'path': the route cache (its threshold, its
// rotating slot and each slot's areas, goal end first, each as its block
// and id), which decides the routes a game finds next and so has to come
// back with a loaded game. Loading it builds the graph from the saved
// grid's area ids (RestorePathAreas) and fills the cache again; a slot that
// names an area the grid does not hold refuses the chunk. A save without
// the chunk leaves the graph to the game's start, which builds it afresh.
int SavePathAreas(CSaveWriter& writer);
int LoadPathAreas(CSaveReader& reader);
