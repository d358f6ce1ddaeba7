/*
 * Copies the handles and addresses of a holder's contents once, then checks each copied entry
 * against the object table and the holder's current list before handing it out. Handles are
 * compared before an object is read, so stale addresses are only compared.
 */
#include "game/objects/object/ContainedWalk.h"

#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"

bool IsStillObject(TObjectHandle handle, const CWVisualObject* object) {
    return handle == 0 || GetObjectByHandle(handle) == object;
}

bool ListsObject(const ObjList& list, TObjectHandle handle, const CWVisualObject* object) {
    if (handle != 0)
        return list.ContainsHandle(handle, 0);
    ObjList::TNode* node = nullptr;
    for (list.GetFirstNode(node); node; list.GetNextNode(node)) {
        // A node that has a handle never matches here, even at the same address.
        if (node->handle == 0 && node->object == object)
            return true;
    }
    return false;
}

void UnlistObject(ObjList& list, TObjectHandle handle, CWVisualObject* object) {
    if (handle != 0)
        list.RemoveHandle(handle);
    else if (ListsObject(list, 0, object))
        list.Remove(object); // a live object: its node is only there while it lives
}

CContainedWalk::CContainedWalk(CWVisualObject& holder)
    : m_holder(&holder), m_holderHandle(holder.GetHandle()) {
    const ObjList* list = holder.containedObjects;
    if (!list)
        return;
    ObjList::TNode* node = nullptr;
    for (CWVisualObject* object = list->First(node); object; object = list->Next(node))
        m_entries.push_back({node->handle, object});
}

bool CContainedWalk::HolderExists() const {
    return IsStillObject(m_holderHandle, m_holder);
}

bool CContainedWalk::IsStillInside(const TEntry& entry) const {
    // This reads the holder, so Next has to test HolderExists first.
    const ObjList* list = m_holder->containedObjects;
    return list && IsStillObject(entry.handle, entry.object) &&
           ListsObject(*list, entry.handle, entry.object);
}

CWVisualObject* CContainedWalk::Next() {
    while (m_next < m_entries.size()) {
        // Tested again for each entry, because the caller's work on the previous object may have
        // destroyed the holder. Moving m_next to the end makes later calls return null as well.
        if (!HolderExists()) {
            m_next = m_entries.size();
            return nullptr;
        }
        const TEntry& entry = m_entries[m_next++];
        if (IsStillInside(entry))
            return entry.object;
    }
    return nullptr;
}
