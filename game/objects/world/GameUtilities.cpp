/*
 * Measures distances on the tile grid, tests cells for empty land, and marks a map block while
 * showing or hiding its objects. The distances all reduce to ChebyshevDistance; objects are first
 * turned into their centre points. The block routines share one bounds-checked lookup and then
 * walk the block's chain.
 */
#include "game/objects/world/GameUtilities.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// Accepts whatever it is given, which turns the object search in IsEmptyLandCell into a plain test
// of presence.
int AcceptAnyObject(CWVisualObject*, int*, std::uintptr_t) {
    return 1;
}

} // namespace

// ---- Geometry ----

int PointInRect(std::int32_t x, std::int32_t y, const TShortRect& rect) {
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom ? 1 : 0;
}

// A diagonal step costs as much as a straight one: (2, 3) to (7, 1) gives max(5, 2) = 5. A
// difference too large for the result type is capped at its maximum.
std::int32_t ChebyshevDistance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    // Differences of two 32-bit values need 33 bits; tile coordinates never
    // come near, but the answer stays defined for any input.
    const std::int64_t dx = std::abs(std::int64_t{x1} - x2);
    const std::int64_t dy = std::abs(std::int64_t{y1} - y2);
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(std::max(dx, dy), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t PointDistance(TShortPoint p1, TShortPoint p2) {
    return ChebyshevDistance(p1.x, p1.y, p2.x, p2.y);
}

TShortPoint GetObjectCentre(const CWVisualObject& object) {
    const tagDrawDef* drawDef = object.GetCurrentDrawDef();
    // Integer halves: at tileX 10 a width of 3 gives centre 11, and a width of 4 gives 12.
    const std::int32_t halfWidth = drawDef ? drawDef->objWidth / 2 : 0;
    const std::int32_t halfHeight = drawDef ? drawDef->objHeight / 2 : 0;
    return TShortPoint{static_cast<std::int16_t>(object.tileX + halfWidth),
                       static_cast<std::int16_t>(object.tileY + halfHeight)};
}

std::int32_t DistanceToObject(std::int32_t x, std::int32_t y, const CWVisualObject& object) {
    const TShortPoint centre = GetObjectCentre(object);
    return ChebyshevDistance(x, y, centre.x, centre.y);
}

std::int32_t ObjectDistance(const CWVisualObject& a, const CWVisualObject& b) {
    return PointDistance(GetObjectCentre(a), GetObjectCentre(b));
}

// PointInRect finds nothing in a rectangle with crossed edges, so corners in arbitrary order need
// this first. The argument itself is left unchanged.
TShortRect NormalizeRect(const TShortRect& rect) {
    TShortRect out = rect;
    if (out.left > out.right)
        std::swap(out.left, out.right);
    if (out.top > out.bottom)
        std::swap(out.top, out.bottom);
    return out;
}

// ---- Objects and cells ----

int IsEmptyLandCell(std::int16_t x, std::int16_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    if (!cell)
        return 0;
    if (FindObjectAtCell(TShortPoint{x, y}, AcceptAnyObject, 0, 0))
        return 0;
    // Both terrain bits are compared: 0x20000 must be set and 0x40000 clear, so a cell with both
    // set is not land.
    return (cell->word & kCellTerrainMask) == kCellTerrainLand ? 1 : 0;
}

namespace {

// The block (bx, by) of the map, null outside it.
TMapBlock* BlockAt(std::int32_t bx, std::int32_t by) {
    const int perRow = GetMapBlocksPerRow();
    // The column needs its own check: with 13 blocks per row, (13, 0) would otherwise give index
    // 13, which is the first block of row 1. Without a map perRow is 0 and nothing passes.
    if (bx < 0 || by < 0 || bx >= perRow || by >= perRow)
        return nullptr;
    return GetMapBlock(by * perRow + bx);
}

} // namespace

void DetachBlockFromView(std::int32_t bx, std::int32_t by) {
    TMapBlock* block = BlockAt(bx, by);
    if (!block)
        return;
    block->viewFlags = static_cast<std::uint16_t>(block->viewFlags & ~kBlockAttachedToView);
    for (CWVisualObject* object = block->head; object;) {
        // Taken before the call, so the walk does not depend on the object's link afterwards.
        CWVisualObject* next = object->blockNext;
        object->Show();
        object = next;
    }
}

void AttachBlockToView(std::int32_t bx, std::int32_t by) {
    TMapBlock* block = BlockAt(bx, by);
    if (!block)
        return;
    // Only objects chained at this moment are hidden. LinkObjectToBlock does not look at the mark,
    // so an object linked later keeps its own state.
    block->viewFlags = static_cast<std::uint16_t>(block->viewFlags | kBlockAttachedToView);
    for (CWVisualObject* object = block->head; object;) {
        CWVisualObject* next = object->blockNext;
        object->Hide();
        object = next;
    }
}
