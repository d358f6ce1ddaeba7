// The root game object's contained objects: taking an object inside,
// putting it out again on a free cell near the holder, destroying it inside,
// and walking the list.
//
// An object inside is off the map: it carries kObjUnseen and kObjInside,
// the handle of its holder, and in its pixel-position pair the tile position
// from which it entered. Holder classes react through OnEnterHolder and
// OnLeaveHolder; since those hooks may destroy the object or the holder,
// neither is touched again after a hook once it is gone.
#include "game/objects/object/VisualObject.h"

#include "engine/graphics/DrawDef.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ContainedWalk.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/world/MapCells.h"

#include <cstring>

namespace {

// Put out of a holder: the cells are searched for a ground mover, this many
// rings around the holder when no point is given.
constexpr std::int16_t kOutsideLayer = 1;
constexpr std::int16_t kOutsideRadius = 8;
// OnEnterHolder's answer when the holder does not keep the object.
constexpr std::int32_t kNotKept = -1;

// The holder's size in cells for putting objects out: its draw definition's
// footprint, else its own size.
void GetDrawSize(const CWVisualObject& holder, std::int16_t& w, std::int16_t& h) {
    const tagDrawDef* drawDef = holder.GetCurrentDrawDef();
    w = drawDef ? drawDef->objWidth : holder.width;
    h = drawDef ? drawDef->objHeight : holder.length;
}

// True while the object's holder lists it.
bool IsListedByHolder(const CWVisualObject& object) {
    const CWVisualObject* holder =
        object.holderHandle != 0 ? GetObjectByHandle(object.holderHandle) : nullptr;
    return holder && holder->containedObjects &&
           ListsObject(*holder->containedObjects, object.GetHandle(), &object);
}

} // namespace

std::uint32_t CWVisualObject::TakeInside(CWVisualObject* object) {
    if (!containedObjects)
        return 1;
    if (containedObjects->GetCount() >= static_cast<std::uint32_t>(containedObjects->GetCapacity()))
        return 0;
    // Nothing holds itself, and an object that a holder lists already would
    // be listed twice.
    if (!object || object == this || IsListedByHolder(*object))
        return 0;
    if (object->GetFlags() & kObjNeedsPass) {
        if (!(object->GetFlags() & kObjHasPass))
            return 0;
        object->ClearFlags(kObjHasPass);
    }

    const TObjectHandle handle = object->GetHandle();
    const TObjectHandle self = m_handle;
    const std::int16_t fromX = object->tileX;
    const std::int16_t fromY = object->tileY;
    object->Invalidate(nullptr);
    object->SetTilePosition(tileX, tileY, 0);
    object->pixelX = fromX;
    object->pixelY = fromY;
    object->SetFlags(kObjInside | kObjUnseen);

    containedObjects->Add(object);
    object->holderHandle = m_handle;
    const std::int32_t answer = object->OnEnterHolder(this);
    if (!IsStillObject(self, this))
        return 1;
    const bool objectExists = IsStillObject(handle, object);

    if (answer == kNotKept) {
        // The hook disposed of the object (it may be gone already).
        OnStateChanged(0);
        if (containedObjects)
            UnlistObject(*containedObjects, handle, object);
        return 1;
    }
    if (!objectExists)
        return 1;
    if (object->GetFlags() & kObjNeedsPass)
        object->SetFlags(kObjHasPass);
    GetViewServices().DeselectObject(*object);
    OnStateChanged(0);
    if (IsStillObject(handle, object))
        object->ClearFlags(kObjSelectable);
    return 1;
}

std::uint32_t CWVisualObject::PutOutside(CWVisualObject* object, std::int16_t x, std::int16_t y,
                                         std::int16_t radius) {
    if (!containedObjects || !object)
        return 1;

    // The cell: a given point as it is (radius 0 or less) or searched for
    // around the object's entry cell or the given point; with no point,
    // around the entry cell or around the holder.
    const std::int16_t entryX = object->pixelX;
    const std::int16_t entryY = object->pixelY;
    std::int16_t cellX = x;
    std::int16_t cellY = y;
    if (x != -1 && y != -1) {
        if (radius > 0) {
            const TShortRect cell{x, y, x, y};
            if (!FindFreeCell(cell, kOutsideLayer, radius, cellX, cellY, entryX, entryY, kAnyDropKey))
                return 0;
        }
    } else {
        std::int16_t w;
        std::int16_t h;
        GetDrawSize(*this, w, h);
        if (!mapBlock) {
            const auto cx = static_cast<std::int16_t>(tileX + w / 2);
            const auto cy = static_cast<std::int16_t>(tileY + h / 2);
            const TShortRect centre{cx, cy, cx, cy};
            if (!FindFreeCell(centre, kOutsideLayer, kOutsideRadius, cellX, cellY, 0, 0, kAnyDropKey))
                return 0;
        } else {
            const TShortRect footprint{tileX, tileY, static_cast<std::int16_t>(tileX + w - 1),
                                       static_cast<std::int16_t>(tileY + h - 1)};
            if (!FindFreeCell(footprint, kOutsideLayer, kOutsideRadius, cellX, cellY, entryX, entryY,
                              kAnyDropKey))
                return 0;
        }
    }
    if (!IsCellFree(cellX, cellY, kOutsideLayer))
        return 0;

    const TObjectHandle handle = object->GetHandle();
    const TObjectHandle self = m_handle;
    object->SetFlags(kObjSelectable);
    object->ClearFlags(kObjInside);
    object->SetTilePosition(cellX, cellY, 0);
    containedObjects->Remove(object);
    object->holderHandle = 0;

    OnStateChanged(0);
    object->OnLeaveHolder(this);
    if (IsStillObject(self, this))
        SetCellBlocked({tileX, tileY}, true);
    if (IsStillObject(handle, object)) {
        object->ClearFlags(kObjUnseen);
        object->Invalidate(nullptr);
    }
    return 1;
}

std::uint32_t CWVisualObject::PutAllOutside(std::int16_t x, std::int16_t y, std::int16_t radius) {
    const TObjectHandle self = m_handle;
    while (containedObjects && !containedObjects->IsEmpty()) {
        ObjList::TNode* node = nullptr;
        CWVisualObject* object = containedObjects->First(node);
        if (!object) {
            // Only the nodes of objects that died inside are left.
            containedObjects->PopFront();
            continue;
        }
        const std::uint32_t before = containedObjects->GetCount();
        if (!PutOutside(object, x, y, radius))
            return 0;
        if (!IsStillObject(self, this))
            return 0;
        // A put-out that left the object listed would meet it again and
        // again: its node goes.
        if (containedObjects && containedObjects->GetCount() == before &&
            containedObjects->First(node) == object)
            containedObjects->Remove(object);
    }
    return 1;
}

void CWVisualObject::DestroyContained(CWVisualObject* object) {
    if (!object)
        return;
    const TObjectHandle handle = object->GetHandle();
    const TObjectHandle self = m_handle;
    object->OnLeaveHolder(this);
    if (!IsStillObject(self, this))
        return;
    const bool objectExists = IsStillObject(handle, object);
    if (containedObjects)
        UnlistObject(*containedObjects, handle, object);
    if (objectExists) {
        // It has left already: its own Done must not ask the holder to put
        // it out (and tell it again that it left).
        if (object->holderHandle == m_handle)
            object->holderHandle = 0;
        DestroyObject(object, 0);
    }
    if (IsStillObject(self, this))
        SetCellBlocked({tileX, tileY}, true);
}

CWVisualObject* CWVisualObject::FirstContained(ObjList::TNode*& iterator) const {
    iterator = nullptr;
    return containedObjects ? containedObjects->First(iterator) : nullptr;
}

CWVisualObject* CWVisualObject::NextContained(ObjList::TNode*& iterator) const {
    return containedObjects ? containedObjects->Next(iterator) : nullptr;
}

CWVisualObject* CWVisualObject::FindContainedWithPass(const char* name) const {
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* object = FirstContained(it); object; object = NextContained(it)) {
        if (!(object->GetFlags() & kObjNeedsPass))
            continue;
        if (!name)
            return object;
        // An item answers its current draw definition, whose key names it.
        const auto* drawDef = reinterpret_cast<const tagDrawDef*>(object->Query(kQueryItemDrawDef, 0));
        if (drawDef && std::strcmp(drawDef->name, name) == 0)
            return object;
    }
    return nullptr;
}
