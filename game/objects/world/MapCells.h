// The cell services of the map that placing, dropping and moving objects
// use: whether a cell or a rectangle of cells is free for a movement layer,
// the randomised search for a free cell near a point or around a rectangle,
// the search for a free rectangle on growing rings, and the eight-way
// direction between two cells.
//
// The searches draw from the game random generator only, so every machine
// finds the same cell.
#pragma once

#include "game/objects/core/ObjectGeometry.h"

#include <cstdint>

struct TMapCell;

// Bits of a cell's first word that the cell tests read.
constexpr std::uint32_t kCellHeightMask = 0xF800; // bits 11-15: height or depth class
constexpr int kCellHeightShift = 11;
constexpr std::uint32_t kCellTaken = 0x10000;     // bit 16: occupied
constexpr std::uint32_t kCellLayerMask = 0x60000; // bits 17-18: the cell's layer
constexpr int kCellLayerShift = 17;
constexpr std::uint32_t kCellObjectOn = 0x80000;        // bit 19: an object stands on the cell
constexpr std::uint32_t kCellHeightWaived = 0x20000000; // bit 29: no height test

// A resource key that accepts any cell (no item test).
constexpr std::uint8_t kAnyDropKey = 255;
// Tries per ring of the free-cell search, and the tries after which a cell
// that holds an item of the same resource is accepted.
constexpr int kFreeCellTriesPerRing = 256;
constexpr int kFreeCellEarlyTries = 128;

// True when (x, y) is in the map, of the layer (layer 0 takes any cell
// layer), not too high for the scenario, not occupied and not blocked for the
// layer (layers above 2 have no blocked bit). Remembers the cell examined.
bool IsCellFree(std::int16_t x, std::int16_t y, std::int16_t layer);
// The cell that IsCellFree examined last, null before the first or when the
// point lay outside the map.
TMapCell* GetLastExaminedCell();
// Whether an object may be dropped on a cell: always for the key 255 and on
// a cell without an object; otherwise only when a resource item of that key
// is registered at exactly the cell, and not while `early` is set.
bool CanDropAtCell(std::int16_t x, std::int16_t y, std::uint8_t key, bool early);
// Searches up to `radius` rings for a free cell (bounds 0 to map size - 2).
// With x and y both non-zero the rings are squares around (x, y) and a cell
// must also pass CanDropAtCell with `key`; otherwise the rings lie around
// `rect`. A required region (GetRequiredRegion) is honoured. True with the
// cell in outX, outY; false (outs untouched) when none of the tries found
// one or the radius is below 1.
bool FindFreeCell(const TShortRect& rect, std::int16_t layer, std::int16_t radius, std::int16_t& outX,
                  std::int16_t& outY, std::int16_t x, std::int16_t y, std::uint8_t key);
// True when every cell of the rectangle is free for the layer (an empty
// rectangle is free).
bool IsRectFree(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::int16_t layer);
// Walks the border of `ring` (clockwise from its top-left corner, skipping
// what lies outside the map) for a top-left corner where a free rectangle of
// width x height fits inside the map; grows the ring by one cell on every
// side and walks again until found, or until the ring lies wholly outside
// the map (false).
bool FindFreeRect(const TShortRect& ring, std::int16_t layer, std::int16_t& outX, std::int16_t& outY,
                  std::int16_t width, std::int16_t height);

// The direction from (x2, y2) to (x1, y1), y growing downwards: 0 down,
// 1 down-right, 2 right, 3 up-right, 4 up, 5 up-left, 6 left, 7 down-left.
// The axis sectors are wider than the diagonal ones (borders at slopes 1/2
// and 2); equal points give 6.
std::uint8_t GetDirection8(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// The step costs of a cell for a ground mover (layer 1) and a ship
// (layer 2): -1 where it cannot stand. The path finder installs its own
// rules; until then (and after null) a cell is open to a layer when its
// blocked bit for that layer is clear.
using TCellStepCostFn = std::int32_t (*)(std::int16_t x, std::int16_t y);
void SetCellStepCosts(TCellStepCostFn ground, TCellStepCostFn water);
// The rules in use (the built-in ones while none is installed).
TCellStepCostFn GetGroundCellStepCost();
TCellStepCostFn GetWaterCellStepCost();
std::int32_t GroundCellCost(std::int16_t x, std::int16_t y);
std::int32_t WaterCellCost(std::int16_t x, std::int16_t y);

// The walk along the border of a rectangle of cells, clockwise from its
// top-left corner (the upper edge to the right, the right edge down, the
// lower edge to the left, the left edge up), skipping the cells outside a
// map of `mapSize` cells a side. Each border cell comes once.
class CRingWalk {
public:
    CRingWalk(const TShortRect& rect, std::int32_t mapSize);
    // The first border cell in the map; false when there is none.
    bool First(TShortPoint& point);
    // The next one; false after the last.
    bool Next(TShortPoint& point);

private:
    bool Seek(TShortPoint& point);

    std::int32_t m_edges[4][5] = {}; // per edge: from, to, step, fixed coordinate, used
    int m_edge = 0;
    std::int32_t m_at = 0;
};
