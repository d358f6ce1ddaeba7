// The map of a game as the object core sees it: mapSize x mapSize cells of
// two 32-bit words, row by row, and the map's blocks of 8 x 8 cells, each
// heading the chain of the objects that stand in it.
//
// The first word of a cell holds the expanded tile record of the map plus the
// game's bits; among them one blocked and one reserved bit per movement layer,
// which objects set where they stand. The second word holds the path area id,
// the free-run count and other bits of the path finder and the land analysis.
//
// The session makes the map when it loads a scenario (CreateGameMap) and
// takes it away when the game is destroyed, after the objects. While a map
// exists it answers the platform layer's question for the map's side.
#pragma once

#include <cstddef>
#include <cstdint>

class CWVisualObject;

constexpr std::int16_t kMaxGameMapSize = 512;
constexpr int kMapBlockCells = 8;
constexpr int kMapKingdoms = 12;

// Blocked and reserved bits of the first cell word, by movement layer 0-2.
constexpr std::uint32_t kCellBlockedBits[3] = {0x800000, 0x1000000, 0x2000000};
constexpr std::uint32_t kCellReservedBits[3] = {0x4000000, 0x8000000, 0x10000000};
// A cell that an object stands on (the layer-1 blocked bit): a building may
// not be placed over it.
constexpr std::uint32_t kCellOccupied = 0x1000000;
// A closed gate's blocking strip: ground units may not stand there and wait
// before it rather than look for a way around.
constexpr std::uint32_t kCellGateShut = 0x40000000;

struct TMapCell {
    std::uint32_t word = 0;  // tile record and object bits
    std::uint32_t word2 = 0; // path area id, free-run count and other bits
};

// One block of 8 x 8 cells. Its objects are chained through their block
// links, newest at the head. The kingdom counters count the units and
// buildings of each kingdom in the block; bit k of the mask is set while
// kingdom k has at least one there.
struct TMapBlock {
    std::int16_t x = 0; // block column
    std::int16_t y = 0; // block row
    CWVisualObject* head = nullptr;
    CWVisualObject* tail = nullptr;
    std::uint16_t count = 0;
    std::uint16_t kingdomCount[kMapKingdoms] = {};
    std::uint16_t kingdomMask = 0;
    // The view mark (kBlockAttachedToView): set by AttachBlockToView, cleared
    // by DetachBlockFromView. Kept apart from the kingdom mask, which the
    // area queries test.
    std::uint16_t viewFlags = 0;
};

// Makes a map of size x size cells (all words 0) and its blocks, replacing
// the current one. Answers 0, or non-zero (and no map) for a size outside 1 to
// kMaxGameMapSize or when memory is short.
int CreateGameMap(std::int16_t size);
// Takes the map away. The objects must be gone first: a block that still
// chains objects is emptied without touching them.
void DestroyGameMap();

// The map's side in cells, 0 without a map.
std::int16_t GetMapSize();
bool HasGameMap();
// True when (x, y) is a cell of the map.
bool IsCellInMap(std::int32_t x, std::int32_t y);
// The cell at (x, y); null outside the map.
TMapCell* GetMapCell(std::int32_t x, std::int32_t y);
// All cells, row by row; null without a map.
TMapCell* GetMapCells();
// Calls visit(x, y, cell) for each cell of the map inside the tile rectangle
// (both corners included), row by row.
template <typename Visit>
void ForEachMapCellIn(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                      Visit visit) {
    for (std::int32_t y = top; y <= bottom; ++y)
        for (std::int32_t x = left; x <= right; ++x)
            if (TMapCell* cell = GetMapCell(x, y))
                visit(x, y, *cell);
}

// Blocks per row and in all: (map size + 7) / 8 per row, row by row.
int GetMapBlocksPerRow();
int GetMapBlockCount();
// The block at an index (0 to count - 1), null otherwise.
TMapBlock* GetMapBlock(int index);
// The block of a cell: the cell is first clamped into the map. Null without
// a map.
TMapBlock* GetMapBlockOfCell(std::int32_t x, std::int32_t y);

// The scenario's height limit: a cell whose height class (bits 11-15 of its
// first word) is above it is no free cell unless it carries the waiver bit.
// 0 when a map is made.
void SetMapHeightLimit(std::uint16_t limit);
std::uint16_t GetMapHeightLimit();

// The land analysis's region of each cell (one byte a cell, row by row),
// which the free-cell search compares with its required region; null (the
// default) when there is none, and then every cell is region 0. Not owned.
void SetMapRegionLayer(const std::uint8_t* regions);
// The region of a cell, 0 without a region layer or outside the map.
std::uint8_t GetMapCellRegion(std::int32_t x, std::int32_t y);
// The region that the free-cell search requires of its candidates; 0 (the
// default) requires none.
void SetRequiredRegion(std::uint8_t region);
std::uint8_t GetRequiredRegion();

// Links an object at the head of a block's chain (count + 1). With
// `countKingdom`, a unit or building also counts for its kingdom (counter + 1,
// the kingdom's mask bit set on 0 -> 1). An object already in a chain is
// unlinked from it first (without uncounting its kingdom).
void LinkObjectToBlock(CWVisualObject& object, TMapBlock& block, bool countKingdom);
// Unlinks an object from its block's chain (count - 1); nothing when it is in
// none. With `uncountKingdom`, a unit or building stops counting for its
// kingdom (counter - 1, the mask bit cleared at 0).
void UnlinkObjectFromBlock(CWVisualObject& object, bool uncountKingdom);
// Gives a linked object another kingdom in place: a unit or building stops
// counting for its old kingdom in its block and counts for the new one, so
// that the block's counts stay those of the objects in its chain.
void MoveObjectToKingdomInBlock(CWVisualObject& object, std::uint8_t kingdom);
