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

#include <cstddef>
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

// ---- Selection and interface ----

// Spells whose order a full population refuses at once: the summonings.
constexpr int kSummoningSpells[] = {3, 4, 10, 16, 19};

// The action of an order button for the selection (null: nothing selected).
// Nothing without an order. A summoning spell while the local player's
// kingdom is at its population limit shows the limit message and issues
// nothing; an order that names a building class (not an upgrade) starts its
// placement; a "technology" order marks the selected building's research
// first; with a live object selected the Exec Order command is issued,
// otherwise the order's sub-panel opens in the orders panel.
void ShowLimitMessage(const tagOrderDef* order, const ObjList* selection);
// Queues the building-order command with the order for the first live object
// of the selection when that is a building. Nothing without an order or a
// selection.
void UseOrderOnSelectedBuilding(const tagOrderDef* order);
// While a game runs: the first live object of the interface's current object
// list is notified of a change of state (OnStateChanged(0)) when it is a
// market. Called when kingdoms gain or lose objects.
void RefreshSelectedObject();

// ---- Sound ----

// A variant of a sound, drawn from the local random sequence (0 to 1000):
// the path of the first variant whose bounds (signed, both included) hold the
// number; null when none does, for a definition without variants and for
// null. Only this machine hears the sound, so the game's sequence is never
// drawn from.
const char* PickSoundVariant(const tagSoundDef* sound);

// ---- Configuration ----

// 1 when the configuration chooses a display device and either the number
// of devices found differs from the number configured, or (with at least one
// device found) the device is not one of them; else 0.
int IsDisplayConfigInvalid();
// 1 when there are no display settings or the display layer's check refuses
// them, else IsDisplayConfigInvalid(). The start-up then shows the text
// "invalidcfg" of section "err" and ends.
int IsConfigInvalid();

// ---- Roman numerals ----

// Room for the longest numeral (MMMDCCCLXXXVIII) and its terminating zero.
constexpr std::size_t kRomanNumeralSize = 16;

// Writes n in roman numerals into buffer (of `size` bytes; a shared buffer of
// kRomanNumeralSize bytes, overwritten by the next call, when buffer is
// null) and returns it. The text is emptied first; 0 and numbers above 3999
// give the empty text, and so does a buffer too small for the numeral. Null
// only for a non-null buffer of size 0.
char* ToRomanNumeral(std::uint32_t n, char* buffer, std::size_t size);
// Appends the letters of one decimal digit (0-9) to the text in buffer (of
// `size` bytes) with letters[0] as one, letters[1] as five and letters[2] as
// ten, and closes the text. False, with the text unchanged, for a digit above
// 9 or when the letters would not fit.
bool AppendRomanDigit(char* buffer, std::size_t size, std::uint32_t digit, const char* letters);
