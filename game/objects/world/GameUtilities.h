// Small routines of the game that several subsystems call: distances and
// rectangles on the tile grid, the test whether one object may take in
// another, the free-land test of a cell, showing and hiding the objects of a
// map block, the order-button actions for the selection, a random variant of
// a sound, the checks of the display configuration, and roman numerals.
//
// Coordinates are tile coordinates. A rectangle (TShortRect) is x1, y1, x2,
// y2 as left, top, right, bottom, its edges included.
#pragma once

#include "game/objects/core/ObjectGeometry.h"

#include <cstdint>

class CWVisualObject;
class ObjList;
struct tagOrderDef;
struct tagSoundDef;

// ---- Geometry ----

// 1 when x1 <= x <= x2 and y1 <= y <= y2 (the edges count as inside), else 0.
int PointInRect(std::int32_t x, std::int32_t y, const TShortRect& rect);
// max(|x1 - x2|, |y1 - y2|).
std::int32_t ChebyshevDistance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
// The Chebyshev distance between two points.
std::int32_t PointDistance(TShortPoint p1, TShortPoint p2);
// An object's centre: its tile plus half the width and half the height of
// its current draw definition, each half truncated towards 0 (the tile when
// it has no draw definition).
TShortPoint GetObjectCentre(const CWVisualObject& object);
// The Chebyshev distance from a cell to an object's centre.
std::int32_t DistanceToObject(std::int32_t x, std::int32_t y, const CWVisualObject& object);
// The Chebyshev distance between the centres of two objects.
std::int32_t ObjectDistance(const CWVisualObject& a, const CWVisualObject& b);
// The rectangle with x1/x2 and y1/y2 swapped where needed, so that x1 <= x2
// and y1 <= y2.
TShortRect NormalizeRect(const TShortRect& rect);

// ---- Objects and cells ----

// Cell words that IsEmptyLandCell reads: the terrain bits and their land
// value.
constexpr std::uint32_t kCellTerrainMask = 0x60000;
constexpr std::uint32_t kCellTerrainLand = 0x20000;

// 1 when no synchronised object stands on the cell and the cell is land;
// 0 otherwise, and for a cell outside the map.
int IsEmptyLandCell(std::int16_t x, std::int16_t y);

// Whether the actor may take the target in: a holder (not dying, a building
// only once complete) whose definition accepts the target, or a target whose
// definition lets it enter the actor; the answer is then the target's own
// consent (Slot111 with the actor). 0 for null, a dying or non-holding
// actor, and a target that needs a pass it lacks.
std::int32_t CanActOn(CWVisualObject* actor, CWVisualObject* target);

// The view mark of a map block (TMapBlock::viewFlags).
constexpr std::uint16_t kBlockAttachedToView = 0x2;

// Clears the block's view mark and shows every object of its chain. Nothing
// for a block outside the map.
void DetachBlockFromView(std::int32_t bx, std::int32_t by);
// Sets the block's view mark and hides every object of its chain. Nothing
// for a block outside the map.
void AttachBlockToView(std::int32_t bx, std::int32_t by);
