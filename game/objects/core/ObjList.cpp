/*
 * Keeps a singly linked chain of nodes and its count. Nodes enter at the front through PushFront
 * or at the end through Append, and leave through Unlink followed by FreeNode. Reading goes
 * through ObjectOf, which asks the object table about handle nodes, so the list neither owns its
 * objects nor keeps them alive.
 */
#include "game/objects/core/ObjList.h"

#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/support/FSPtrPool.h"

#include <cstdint>
#include <new>

static_assert(sizeof(ObjList::TNode) <= kObjListNodeBlockSize, "a list node fits a block of the node pool");

ObjList::ObjList() = default;

// A node that cannot be allocated is left out, and the count stays right because Append raises it
// per node linked. Append walks the whole chain each time, so the cost grows with the square of
// the length.
ObjList::ObjList(const ObjList& other) : m_capacity(other.m_capacity) {
    for (const TNode* node = other.m_first; node; node = node->next) {
        if (TNode* copy = NewNode(node->handle, node->object))
            Append(copy);
    }
}

ObjList::~ObjList() {
    while (m_first) {
        TNode* node = m_first;
        Unlink(nullptr, node);
        FreeNode(node);
    }
}

// When a pool exists but gives no block, the result is null; there is no second try on the heap.
ObjList::TNode* ObjList::NewNode(TObjectHandle handle, CWVisualObject* object) {
    TNode* node = nullptr;
    bool pooled = false;
    if (FSPtrPool* pool = GetObjListNodePool()) {
        node = static_cast<TNode*>(pool->Alloc(SIZE_MAX));
        pooled = node != nullptr;
    } else {
        node = static_cast<TNode*>(::operator new(sizeof(TNode), std::nothrow));
    }
    if (!node)
        return nullptr;
    new (node) TNode();
    node->handle = handle;
    // Set after the constructor, which resets it to false. FreeNode relies on it to return the
    // node to where it came from, even if the pool appeared or went away in between.
    node->pooled = pooled;
    node->object = object;
    return node;
}

void ObjList::FreeNode(TNode* node) {
    if (node->pooled) {
        // A pooled node is left alone once there is no pool, since its memory did not come from
        // operator new.
        if (FSPtrPool* pool = GetObjListNodePool())
            pool->Free(node);
    } else {
        ::operator delete(node);
    }
}

void ObjList::PushFront(TNode* node) {
    node->next = m_first;
    m_first = node;
    ++m_count;
}

void ObjList::Append(TNode* node) {
    node->next = nullptr;
    TNode** at = &m_first;
    while (*at)
        at = &(*at)->next;
    *at = node;
    ++m_count;
}

// `previous` must be the node directly before `node`, or null when `node` is the first. The link
// is cleared here, so a caller that goes on walking must read node->next beforehand.
void ObjList::Unlink(TNode* previous, TNode* node) {
    if (previous)
        previous->next = node->next;
    else
        m_first = node->next;
    node->next = nullptr;
    if (m_count)
        --m_count;
}

CWVisualObject* ObjList::ObjectOf(const TNode* node) {
    if (!node)
        return nullptr;
    // The address stored in a handle node is not used here, because it may dangle once the object
    // has died.
    return node->handle != 0 ? GetObjectByHandle(node->handle) : node->object;
}

std::uint32_t ObjList::AddHandle(TObjectHandle handle) {
    if (TNode* node = NewNode(handle, GetObjectByHandle(handle)))
        PushFront(node);
    return m_count;
}

void ObjList::Add(CWVisualObject* object) {
    if (!object)
        return;
    if (TNode* node = NewNode(object->GetHandle(), object))
        PushFront(node);
}

void ObjList::AppendHandleUnique(TObjectHandle handle) {
    if (!m_first) {
        AddHandle(handle);
        return;
    }
    // A node whose object has died still matches, so its handle is not appended a second time.
    for (const TNode* node = m_first; node; node = node->next)
        if (node->handle == handle)
            return;
    if (TNode* node = NewNode(handle, GetObjectByHandle(handle)))
        Append(node);
}

void ObjList::AddUnique(CWVisualObject* object) {
    if (!object)
        return;
    if (!m_first) {
        Add(object);
        return;
    }
    for (const TNode* node = m_first; node; node = node->next)
        if (node->object == object)
            return;
    if (TNode* node = NewNode(object->GetHandle(), object))
        Append(node);
}

void ObjList::RemoveHandle(TObjectHandle handle) {
    TNode* previous = nullptr;
    for (TNode* node = m_first; node; previous = node, node = node->next) {
        if (node->handle == handle) {
            Unlink(previous, node);
            FreeNode(node);
            return;
        }
    }
}

void ObjList::Remove(CWVisualObject* object) {
    if (!object)
        return;
    // Going by handle also finds nodes made by AddHandle, whatever address they stored.
    if (object->GetHandle() != 0) {
        RemoveHandle(object->GetHandle());
        return;
    }
    TNode* previous = nullptr;
    for (TNode* node = m_first; node; previous = node, node = node->next) {
        // The handle test keeps a handle node with an outdated address from being taken for this
        // object.
        if (node->handle == 0 && node->object == object) {
            Unlink(previous, node);
            FreeNode(node);
            return;
        }
    }
}

CWVisualObject* ObjList::PopFront() {
    TNode* node = m_first;
    if (!node)
        return nullptr;
    // The object must be looked up before FreeNode, which gives up the node's memory.
    CWVisualObject* object = ObjectOf(node);
    Unlink(nullptr, node);
    FreeNode(node);
    return object;
}

bool ObjList::ContainsHandle(TObjectHandle handle, std::uint32_t mask) const {
    for (const TNode* node = m_first; node; node = node->next) {
        if (node->handle != handle)
            continue;
        // Without a mask a dead handle still counts as contained; with one, the object must be
        // alive.
        if (mask == 0)
            return true;
        if (const CWVisualObject* object = ObjectOf(node); object && (object->GetFlags() & mask))
            return true;
    }
    return false;
}

// A pointer node also answers 0, so a loop has to test the iterator, not the handle, to find the
// end.
TObjectHandle ObjList::GetFirstNode(TNode*& iterator) const {
    iterator = m_first;
    return iterator ? iterator->handle : 0;
}

TObjectHandle ObjList::GetNextNode(TNode*& iterator) const {
    if (iterator)
        iterator = iterator->next;
    return iterator ? iterator->handle : 0;
}

namespace {

// From `node` on, the first node that stands for a live object.
ObjList::TNode* SkipDead(ObjList::TNode* node) {
    // Pointer nodes stop the walk at once, as there is no table entry to check them against.
    while (node && node->handle != 0 && !GetObjectByHandle(node->handle))
        node = node->next;
    return node;
}

} // namespace

CWVisualObject* ObjList::First(TNode*& iterator) const {
    iterator = SkipDead(m_first);
    return ObjectOf(iterator);
}

CWVisualObject* ObjList::Next(TNode*& iterator) const {
    iterator = iterator ? SkipDead(iterator->next) : nullptr;
    return ObjectOf(iterator);
}

// The index counts dead nodes, unlike First and Next. With a dead node followed by a live one,
// GetAt(0) is null and GetAt(1) gives the object that First would return.
CWVisualObject* ObjList::GetAt(std::uint32_t index) const {
    if (index >= m_count)
        return nullptr;
    const TNode* node = m_first;
    for (std::uint32_t i = 0; node && i < index; ++i)
        node = node->next;
    return ObjectOf(node);
}

int ObjList::Save(CSaveWriter& writer) const {
    WriteSaveU32(writer, static_cast<std::uint32_t>(m_capacity));
    // Dead nodes are included in the count and written below, so the count matches the number of
    // records that follow.
    WriteSaveU32(writer, m_count);
    for (const TNode* node = m_first; node; node = node->next) {
        WriteSaveU16(writer, node->handle);
        // A dead handle is saved as id 0; a pointer node by its object.
        const CTimedObject* object = ObjectOf(node);
        WriteSaveU32(writer, object ? writer.AddSaveChunk(object, kSaveTypeGameObject) : 0);
    }
    return 0;
}

int ObjList::Load(CSaveReader& reader) {
    const std::int32_t capacity = static_cast<std::int32_t>(ReadSaveU32(reader));
    const std::uint32_t count = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    m_capacity = capacity;
    // The end is found once and then carried along, so loading does not walk the chain for each
    // node as Append would.
    TNode* tail = m_first;
    while (tail && tail->next)
        tail = tail->next;
    for (std::uint32_t i = 0; i < count; ++i) {
        const TObjectHandle handle = ReadSaveU16(reader);
        const std::uint32_t id = ReadSaveU32(reader);
        // The count is not checked in advance; one larger than the data ends here at the first
        // failed read.
        if (reader.Failed())
            return 1;
        CWVisualObject* object = nullptr;
        if (id != 0) {
            // Save registered the object through a CTimedObject pointer, so the untyped pointer
            // has to go back to that type before the step down to CWVisualObject.
            if (void* restored = LoadSavedObject(reader, id, kSaveTypeGameObject))
                object = static_cast<CWVisualObject*>(static_cast<CTimedObject*>(restored));
        }
        // A handle node reads its object from the table; a pointer node has
        // nothing but its object and must have one.
        if (handle == 0 && !object)
            return 1;
        TNode* node = NewNode(handle, object);
        if (!node)
            return 1;
        if (tail)
            tail->next = node;
        else
            m_first = node;
        tail = node;
        // Raised with each linked node, so the count still fits the chain when a later record
        // fails.
        ++m_count;
    }
    return 0;
}
