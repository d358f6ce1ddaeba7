// Walks over a holder's contained objects while operations of those objects
// run: each one may die, leave the holder, or take others with it. The walk
// works on a copy of the list taken at its start and hands out only the
// objects that are still inside when their turn comes, in the list's order;
// it ends early when the holder itself is destroyed.
#pragma once

#include "game/objects/object/VisualObject.h"

#include <cstddef>
#include <vector>

// True while `object` is still the live object of `handle`. An object
// without a handle (one created inside a holder) cannot be told from a dead
// one and counts as live.
bool IsStillObject(TObjectHandle handle, const CWVisualObject* object);
// True when the list holds the object: a node of its handle, or for an
// object without a handle a node of its address (found without reading the
// object, which may be gone).
bool ListsObject(const ObjList& list, TObjectHandle handle, const CWVisualObject* object);
// Takes the object's node out of the list (as ListsObject finds it); nothing
// when there is none.
void UnlistObject(ObjList& list, TObjectHandle handle, CWVisualObject* object);

class CContainedWalk {
public:
    explicit CContainedWalk(CWVisualObject& holder);

    // The next object still inside the holder; null at the end, and from the
    // moment the holder is gone.
    CWVisualObject* Next();
    // False once the holder has been destroyed during the walk.
    bool HolderExists() const;

private:
    struct TEntry {
        TObjectHandle handle;
        CWVisualObject* object;
    };

    bool IsStillInside(const TEntry& entry) const;

    CWVisualObject* m_holder;
    TObjectHandle m_holderHandle;
    std::vector<TEntry> m_entries;
    std::size_t m_next = 0;
};
