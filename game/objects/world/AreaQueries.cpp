/*
 * Finds, collects or ranks the objects in an area or a list that a given viewer can see, leaving
 * the actual choice to a callback. Two walkers do the searching: one looks up each cell in the
 * object hash table, the other follows the object chains of whole map blocks. The single-result
 * rectangle queries pick a walker by area, while the collecting ones are tied to one walker.
 * Radius queries turn into a square first, and picking by pixel collects the surrounding cells and
 * then compares distances. Collected lists are new and belong to the caller, and null stands for
 * an empty result.
 */
#include "game/objects/world/AreaQueries.h"

#include "engine/core/HashTable.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Calls `visit` with every visible object registered at a cell of the
// rectangle (x outer, y inner; each bucket from its head), until it answers
// true.
template <class TVisit> void WalkCells(const TShortRect& rect, std::uint8_t viewer, TVisit visit) {
    // The rectangle is not clipped to the map here; a cell where nothing is registered simply
    // yields no match.
    CHashTable* table = GetObjectHashTable();
    if (!table)
        return;
    // The counters are wider than the rectangle's fields, so a right edge of 32767 still lets the
    // loop end.
    for (std::int32_t x = rect.left; x <= rect.right; ++x) {
        for (std::int32_t y = rect.top; y <= rect.bottom; ++y) {
            TObjectHashKeyHead cell;
            cell.x = static_cast<std::uint16_t>(x);
            cell.y = static_cast<std::uint16_t>(y);
            for (void* item = table->GetBucket(ObjectHash_Hash(&cell, kObjectHashBuckets)); item;
                 item = table->GetNextItem(item)) {
                const TObjectHashKeyHead& entry = static_cast<const TObjectHashKey*>(item)->head;
                // Different cells can share a bucket, so the coordinates are compared again;
                // without this, objects from elsewhere would be reported.
                if (entry.x != cell.x || entry.y != cell.y || !IsHashQueryHandle(entry.handle))
                    continue;
                CWVisualObject* object = GetObjectByHandle(entry.handle);
                if (!object || !IsSeenBy(*object, viewer))
                    continue;
                // The next item is read from this one after the callback returns, so the callback
                // must not take the current entry out of the table.
                if (visit(object))
                    return;
            }
        }
    }
}

// Calls `visit` with every visible object of the blocks covering the
// rectangle whose footprint overlaps it, until it answers true.
template <class TVisit>
void WalkBlocks(const TShortRect& rect, std::uint8_t viewer, std::uint16_t blockMask, TVisit visit) {
    const std::int32_t size = GetMapSize();
    if (size <= 0)
        return;
    // Clipping keeps the block numbers on the map: on a map of size 64, a rectangle from -3 to 70
    // is walked as 0 to 63.
    const std::int32_t x0 = std::max<std::int32_t>(rect.left, 0);
    const std::int32_t y0 = std::max<std::int32_t>(rect.top, 0);
    const std::int32_t x1 = std::min<std::int32_t>(rect.right, size - 1);
    const std::int32_t y1 = std::min<std::int32_t>(rect.bottom, size - 1);
    if (x0 > x1 || y0 > y1)
        return;
    const std::int32_t perRow = GetMapBlocksPerRow();
    for (std::int32_t bx = x0 / kMapBlockCells; bx <= x1 / kMapBlockCells; ++bx) {
        for (std::int32_t by = y0 / kMapBlockCells; by <= y1 / kMapBlockCells; ++by) {
            // Blocks are numbered row by row. A block whose kingdom mask shares no bit with
            // blockMask is skipped with its whole chain, which saves testing its objects one by
            // one.
            TMapBlock* block = GetMapBlock(by * perRow + bx);
            if (!block || !(block->kingdomMask & blockMask))
                continue;
            for (CWVisualObject* object = block->head; object;) {
                // The callback may move the object to another chain.
                CWVisualObject* next = object->blockNext;
                TShortRect area;
                object->GetTileRect(area);
                // A block usually reaches beyond the rectangle, so each footprint is tested as
                // well. Both edges are inclusive: touching in a single cell counts. Visibility and
                // callback come after this cheaper test.
                if (area.left <= x1 && area.right >= x0 && area.top <= y1 && area.bottom >= y0 &&
                    IsSeenBy(*object, viewer) && visit(object))
                    return;
                object = next;
            }
        }
    }
}

// Looking up every cell costs more as the area grows, so from kBlockWalkCells cells on the block
// chains are used. Edges are inclusive: 4 to 6 on both axes makes 3 x 3 = 9 cells.
bool UsesBlocks(const TShortRect& rect) {
    const std::int32_t cells = (static_cast<std::int32_t>(rect.right) - rect.left + 1) *
                               (static_cast<std::int32_t>(rect.bottom) - rect.top + 1);
    return cells >= kBlockWalkCells;
}

// The "radius" is a square, corners included: x 10, y 20, r 3 gives 7 to 13 by 17 to 23, or 49
// cells. The sums are narrowed to 16 bits, so they have to fit.
TShortRect Square(std::int16_t x, std::int16_t y, std::int16_t r) {
    return TShortRect{static_cast<std::int16_t>(x - r), static_cast<std::int16_t>(y - r),
                      static_cast<std::int16_t>(x + r), static_cast<std::int16_t>(y + r)};
}

// Pushes an accepted object in front of the result list, made on the first
// acceptance. False when no list can be had.
bool Push(ObjList*& list, CWVisualObject* object) {
    // Creating the list this late is what makes a search without hits answer null instead of an
    // empty list.
    if (!list)
        list = new (std::nothrow) ObjList();
    if (!list)
        return false;
    list->Add(object);
    return true;
}

} // namespace

// Which object comes first depends on the walker, so the answer may differ between a small and a
// large rectangle when several objects qualify.
CWVisualObject* FindObjectInRect(const TShortRect& rect, ObjectFilterFn filter, std::uintptr_t param,
                                 std::uint8_t viewer) {
    if (UsesBlocks(rect))
        return FindObjectInRectByBlocks(rect, filter, param, viewer, kAllBlocks);
    CWVisualObject* found = nullptr;
    int stop = 0;
    WalkCells(rect, viewer, [&](CWVisualObject* object) {
        // A null filter accepts everything. The stop value is not read on this path; only an
        // acceptance ends the cell walk.
        if (filter && !filter(object, &stop, param))
            return false;
        found = object;
        return true;
    });
    return found;
}

CWVisualObject* FindObjectInRectByBlocks(const TShortRect& rect, ObjectFilterFn filter, std::uintptr_t param,
                                         std::uint8_t viewer, std::uint16_t blockMask) {
    CWVisualObject* found = nullptr;
    int stop = 0;
    WalkBlocks(rect, viewer, blockMask, [&](CWVisualObject* object) {
        if (!filter || filter(object, &stop, param)) {
            found = object;
            return true;
        }
        // A refusing filter can end the search through stop, and the result is then null.
        return stop != 0;
    });
    return found;
}

CWVisualObject* FindObjectInRadius(std::int16_t x, std::int16_t y, std::int16_t r, ObjectFilterFn filter,
                                   std::uintptr_t param, std::uint8_t viewer) {
    return FindObjectInRect(Square(x, y, r), filter, param, viewer);
}

// Uses the block walk whatever the size of the rectangle, so blockMask applies to small areas too.
ObjList* CollectObjectsInRect(const TShortRect& rect, ObjectFilterFn filter, std::uintptr_t param,
                              std::uint8_t viewer, std::uint16_t blockMask) {
    ObjList* list = nullptr;
    int stop = 0;
    WalkBlocks(rect, viewer, blockMask, [&](CWVisualObject* object) {
        if (filter && !filter(object, &stop, param))
            return false;
        // Stop is read only after an acceptance, and the accepted object is still in the list. A
        // value set during a refusal remains, unless the filter resets it, and ends the walk at
        // the next acceptance.
        return !Push(list, object) || stop != 0;
    });
    return list;
}

ObjList* CollectObjectsInRectByCells(const TShortRect& rect, ObjectFilterFn filter, std::uintptr_t param,
                                     std::uint8_t viewer) {
    ObjList* list = nullptr;
    int stop = 0;
    WalkCells(rect, viewer, [&](CWVisualObject* object) {
        if (filter && !filter(object, &stop, param))
            return false;
        // An object can be registered at several cells and so turn up repeatedly; it is listed
        // once. The filter runs before this test and may therefore see the same object more than
        // once.
        if (list && list->ContainsHandle(object->GetHandle(), 0))
            return false;
        return !Push(list, object) || stop != 0;
    });
    return list;
}

ObjList* CollectObjectsInRadius(std::int16_t x, std::int16_t y, std::int16_t r, ObjectFilterFn filter,
                                std::uintptr_t param, std::uint8_t viewer) {
    return CollectObjectsInRectByCells(Square(x, y, r), filter, param, viewer);
}

// Leaves the source list unchanged and builds a new one.
ObjList* FilterObjectList(const ObjList* list, ObjectFilterFn filter, std::uintptr_t param,
                          std::uint8_t viewer) {
    if (!list)
        return nullptr;
    ObjList* result = nullptr;
    int stop = 0;
    ObjList::TNode* it = nullptr;
    // The loop runs on the node, not the object, so an entry that yields no object is skipped
    // instead of ending the walk. Stop ends it after a refusal as well as after an acceptance.
    for (CWVisualObject* object = list->First(it); it && !stop; object = list->Next(it)) {
        if (!object || !IsSeenBy(*object, viewer))
            continue;
        if ((!filter || filter(object, &stop, param)) && !Push(result, object))
            break;
    }
    return result;
}

CWVisualObject* FindFirstInList(const ObjList* list, ObjectFilterFn filter, std::uintptr_t param,
                                std::uint8_t viewer) {
    if (!list)
        return nullptr;
    int stop = 0;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = list->First(it); it; object = list->Next(it)) {
        if (!object || !IsSeenBy(*object, viewer))
            continue;
        // Acceptance is tested before stop, so a filter that does both still delivers its object.
        if (!filter || filter(object, &stop, param))
            return object;
        if (stop)
            return nullptr;
    }
    return nullptr;
}

// The callback gets the best object so far and the next candidate, and answers true when the
// candidate should replace it. The best is null on the first call, so the callback has to cope
// with that. Unlike a filter, it must not be null itself.
CWVisualObject* SelectBestInRect(const TShortRect& rect, ObjectSelectFn select, std::uintptr_t param,
                                 std::uint8_t viewer) {
    if (UsesBlocks(rect))
        return SelectBestInRectByBlocks(rect, select, param, viewer, kAllBlocks);
    CWVisualObject* best = nullptr;
    int stop = 0;
    WalkCells(rect, viewer, [&](CWVisualObject* object) {
        if (select(best, object, &stop, param))
            best = object;
        // Here stop counts after every candidate, taken or not.
        return stop != 0;
    });
    return best;
}

CWVisualObject* SelectBestInRectByBlocks(const TShortRect& rect, ObjectSelectFn select, std::uintptr_t param,
                                         std::uint8_t viewer, std::uint16_t blockMask) {
    CWVisualObject* best = nullptr;
    int stop = 0;
    WalkBlocks(rect, viewer, blockMask, [&](CWVisualObject* object) {
        // On the block walk stop is looked at only when the candidate was taken.
        if (!select(best, object, &stop, param))
            return false;
        best = object;
        return stop != 0;
    });
    return best;
}

CWVisualObject* SelectBestInRadius(std::int16_t x, std::int16_t y, std::int16_t r, ObjectSelectFn select,
                                   std::uintptr_t param, std::uint8_t viewer) {
    return SelectBestInRect(Square(x, y, r), select, param, viewer);
}

CWVisualObject* SelectBestInList(const ObjList* list, ObjectSelectFn select, std::uintptr_t param,
                                 std::uint8_t viewer) {
    if (!list)
        return nullptr;
    CWVisualObject* best = nullptr;
    int stop = 0;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = list->First(it); it; object = list->Next(it)) {
        if (!object || !IsSeenBy(*object, viewer))
            continue;
        // The candidate is stored before stop is tested, so one that is chosen together with a
        // stop request still wins.
        if (select(best, object, &stop, param))
            best = object;
        if (stop)
            break;
    }
    return best;
}

// Picks with the eyes of the local kingdom.
CWVisualObject* PickObjectAtPoint(TShortPoint pixel, ObjectFilterFn filter, std::uintptr_t param) {
    return PickObjectAtPointFor(pixel, filter, param, GetGameSettings().localKingdom);
}

CWVisualObject* PickObjectAtPointFor(TShortPoint pixel, ObjectFilterFn filter, std::uintptr_t param,
                                     std::uint8_t viewer) {
    // A cell is 32 pixels wide: pixel (100, 70) lies in cell (3, 2), and cells 2 to 4 by 1 to 3
    // are searched. The margin catches objects registered next to the clicked cell.
    const std::int32_t cx = pixel.x / 32;
    const std::int32_t cy = pixel.y / 32;
    const TShortRect around{static_cast<std::int16_t>(cx - 1), static_cast<std::int16_t>(cy - 1),
                            static_cast<std::int16_t>(cx + 1), static_cast<std::int16_t>(cy + 1)};
    ObjList* list = CollectObjectsInRectByCells(around, filter, param, viewer);
    if (!list)
        return nullptr;
    CWVisualObject* nearest = nullptr;
    // Starting value for the comparison; it stays in place when no entry of the list can be
    // measured.
    std::int32_t nearestDistance = 65535;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = list->First(it); it; object = list->Next(it)) {
        if (!object || !IsHashQueryHandle(object->GetHandle()))
            continue;
        TShortRect rect;
        object->GetRect(rect);
        // The right edge is inclusive, hence the + 1: 96 to 127 is 32 pixels wide and has its
        // centre at 112.
        const std::int32_t centreX = rect.left + (rect.right - rect.left + 1) / 2;
        const std::int32_t centreY = rect.top + (rect.bottom - rect.top + 1) / 2;
        // The larger of the two axis distances counts: with the centre at (112, 80) and the pixel
        // at (100, 70) it is max(12, 10) = 12.
        const std::int32_t distance = std::max(std::abs(centreX - pixel.x), std::abs(centreY - pixel.y));
        // Strictly smaller, so of two equally near objects the one earlier in the list is kept.
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = object;
        }
    }
    // The list was made for this call alone and has to be freed before returning.
    delete list;
    // Even the nearest object is refused when its centre is kPickDistance pixels or more away.
    return nearestDistance < kPickDistance ? nearest : nullptr;
}

// Builds one bit per kingdom: kingdom 3 alone gives 8, and with kingdoms 1 and 5 matching the
// relation it gives 8 + 2 + 32 = 42. A relation mask of 0 leaves just the kingdom's own bit.
std::uint16_t GetKingdomMask(std::uint8_t kingdom, std::uint32_t relationMask) {
    // The result has 16 bits, so a kingdom of 16 or more contributes no bit of its own.
    std::uint32_t mask = kingdom < 16 ? 1u << kingdom : 0;
    if (relationMask != 0) {
        for (std::uint32_t other = 0; other < kMapKingdoms; ++other)
            if (TestDiplomacy(kingdom, other, relationMask))
                mask |= 1u << other;
    }
    return static_cast<std::uint16_t>(mask);
}
