// The area queries over the object hash and the map blocks: find the first
// object in a rectangle that passes a filter, collect every such object into
// an ObjList, or pick the best one by a selector; the same over a list; the
// object under a pixel of the map; and the kingdom mask of a kingdom and its
// relations, which the block walks take.
//
// Rectangles are in cells, edges included. Every query first asks each
// object whether the viewer kingdom sees it (viewer 0 sees everything), then
// the callback. Small rectangles (under 64 cells) are walked cell by cell
// through the hash, which finds an object only on the cells where it is
// registered and only by a synchronised handle; larger ones go through the
// chains of the 8 x 8 blocks that cover them, skipping blocks whose kingdom
// mask shares no bit with the block mask, and test each object's whole
// footprint. Lists that a query returns are new, owned by the caller, and
// hold the accepted objects last accepted first; a query that accepts
// nothing returns null.
#pragma once

#include "game/objects/world/ObjectHash.h"

#include <cstdint>

class ObjList;

// Rectangles of this many cells or more go through the blocks.
constexpr std::int32_t kBlockWalkCells = 64;
constexpr std::uint16_t kAllBlocks = 0xFFFF;
// The object under a point must have its centre closer than this (pixels).
constexpr std::int32_t kPickDistance = 30;

// The first accepted object; the cell walk below 64 cells (the stop flag is
// not read), else the block walk with every block.
CWVisualObject* FindObjectInRect(const TShortRect& rect, ObjectFilterFn filter, std::uintptr_t param,
                                 std::uint8_t viewer);
// The block walk; a filter that rejects an object and sets the stop flag
// ends the query with null.
CWVisualObject* FindObjectInRectByBlocks(const TShortRect& rect, ObjectFilterFn filter, std::uintptr_t param,
                                         std::uint8_t viewer, std::uint16_t blockMask);
// FindObjectInRect over the square x-r..x+r, y-r..y+r.
CWVisualObject* FindObjectInRadius(std::int16_t x, std::int16_t y, std::int16_t r, ObjectFilterFn filter,
                                   std::uintptr_t param, std::uint8_t viewer);

// The accepted objects of the blocks covering the rectangle; a stop flag
// set on an acceptance returns the list at once.
ObjList* CollectObjectsInRect(const TShortRect& rect, ObjectFilterFn filter, std::uintptr_t param,
                              std::uint8_t viewer, std::uint16_t blockMask);
// The accepted objects by the cell walk, each listed once; a stop flag set
// on a new acceptance returns the list at once.
ObjList* CollectObjectsInRectByCells(const TShortRect& rect, ObjectFilterFn filter, std::uintptr_t param,
                                     std::uint8_t viewer);
// CollectObjectsInRectByCells over the square around (x, y).
ObjList* CollectObjectsInRadius(std::int16_t x, std::int16_t y, std::int16_t r, ObjectFilterFn filter,
                                std::uintptr_t param, std::uint8_t viewer);

// The live members of a list that pass; the walk runs while the stop flag
// is clear.
ObjList* FilterObjectList(const ObjList* list, ObjectFilterFn filter, std::uintptr_t param,
                          std::uint8_t viewer);
// The first live member that passes; a rejection with the stop flag set ends
// with null.
CWVisualObject* FindFirstInList(const ObjList* list, ObjectFilterFn filter, std::uintptr_t param,
                                std::uint8_t viewer);

// The best candidate by the selector: the cell walk below 64 cells (a stop
// flag set after any candidate returns the best so far), else the block walk.
CWVisualObject* SelectBestInRect(const TShortRect& rect, ObjectSelectFn select, std::uintptr_t param,
                                 std::uint8_t viewer);
// The block walk; a candidate accepted with the stop flag set is returned at
// once.
CWVisualObject* SelectBestInRectByBlocks(const TShortRect& rect, ObjectSelectFn select, std::uintptr_t param,
                                         std::uint8_t viewer, std::uint16_t blockMask);
CWVisualObject* SelectBestInRadius(std::int16_t x, std::int16_t y, std::int16_t r, ObjectSelectFn select,
                                   std::uintptr_t param, std::uint8_t viewer);
// The best live member of a list, with the cell walk's stop rule.
CWVisualObject* SelectBestInList(const ObjList* list, ObjectSelectFn select, std::uintptr_t param,
                                 std::uint8_t viewer);

// The object whose pixel rectangle's centre is nearest (Chebyshev, the first
// of equals) to a pixel of the map, among those registered on the 3 x 3
// cells around it that the local player sees and the filter accepts; null
// when none is closer than 30 pixels.
CWVisualObject* PickObjectAtPoint(TShortPoint pixel, ObjectFilterFn filter, std::uintptr_t param);
// The same pick as `viewer` sees the map (PickObjectAtPoint picks as the
// local player sees it).
CWVisualObject* PickObjectAtPointFor(TShortPoint pixel, ObjectFilterFn filter, std::uintptr_t param,
                                     std::uint8_t viewer);

// Bit k for the kingdom, plus bit j of every kingdom 0-11 towards which it
// holds a relation of the mask (none for mask 0).
std::uint16_t GetKingdomMask(std::uint8_t kingdom, std::uint32_t relationMask);
