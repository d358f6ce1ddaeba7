// ObjList: the list of game objects held by handle that every subsystem uses
// for a group of objects (a kingdom's units and buildings, a building's
// occupants, the selection, the results of an area query).
//
// A node holds an object's handle and the object's address at the time the
// node was made. A handle node always takes its object from the object table
// when it is read, so an object that has died (its handle freed) is skipped
// by First/Next and answers null elsewhere, while its node still counts. An
// object without a handle is held by a pointer node (handle 0), which always
// yields its pointer.
//
// Nodes come from the object system's node pool (from the heap while there
// is no object system, so that a list works in any state). Iteration is safe against
// the death of objects but not against the removal of the iterator's own
// node.
#pragma once

#include <cstdint>

class CSaveReader;
class CSaveWriter;
class CWVisualObject;

using TObjectHandle = std::uint16_t;

class ObjList {
public:
    struct TNode {
        TObjectHandle handle = 0;         // 0: the object is held by pointer
        bool pooled = false;              // from the node pool (else from the heap)
        CWVisualObject* object = nullptr; // the table entry when the node was made
        TNode* next = nullptr;
    };

    // Empty, capacity -1 (no limit).
    ObjList();
    // Copies every node in order, the count and the capacity.
    ObjList(const ObjList& other);
    ObjList& operator=(const ObjList&) = delete;
    virtual ~ObjList();

    // Pushes a handle node in front (its object from the table); answers the
    // new count.
    std::uint32_t AddHandle(TObjectHandle handle);
    // Pushes a node in front with the object's handle and address.
    void Add(CWVisualObject* object);
    // Empty list: as AddHandle. Otherwise appends a handle node at the end
    // unless a node with that handle is in the list.
    void AppendHandleUnique(TObjectHandle handle);
    // Empty list: as Add. Otherwise appends a node at the end unless a node
    // with that object address is in the list.
    void AddUnique(CWVisualObject* object);
    // Unlinks and frees the first node with the handle; nothing when absent.
    void RemoveHandle(TObjectHandle handle);
    // As RemoveHandle with the object's handle; an object without a handle is
    // found by its address.
    void Remove(CWVisualObject* object);
    // Unlinks and frees the first node and answers its object (null for an
    // empty list or a dead handle).
    CWVisualObject* PopFront();
    // True when a node holds the handle and either mask is 0 or the live
    // object's flags have a bit of the mask.
    bool ContainsHandle(TObjectHandle handle, std::uint32_t mask) const;

    // The first and the next node and its handle, without skipping (0 at the
    // end, where the iterator becomes null).
    TObjectHandle GetFirstNode(TNode*& iterator) const;
    TObjectHandle GetNextNode(TNode*& iterator) const;
    // The first live object, skipping dead handles; the iterator takes the
    // node returned (null at the end).
    CWVisualObject* First(TNode*& iterator) const;
    // The next live object after the iterator's node, with the same skipping.
    CWVisualObject* Next(TNode*& iterator) const;
    // The object of the node at a 0-based index (the table entry, null when
    // dead); null when index >= count.
    CWVisualObject* GetAt(std::uint32_t index) const;

    // The object a node stands for now: the table entry of a handle node,
    // the address of a pointer node.
    static CWVisualObject* ObjectOf(const TNode* node);

    // Save form: u32 capacity, u32 count, then per node a u16 handle and the
    // u32 id of the object (0 for a dead handle), each object registered as
    // a game object.
    int Save(CSaveWriter& writer) const;
    // Reads the save form and appends its nodes in order. Answers 0, or
    // non-zero for a short chunk or a pointer node whose object cannot be
    // restored; the nodes read before the fault stay in the list.
    int Load(CSaveReader& reader);

    std::uint32_t GetCount() const { return m_count; }
    std::int32_t GetCapacity() const { return m_capacity; }
    // The owner's limit (the list itself never checks it).
    void SetCapacity(std::int32_t capacity) { m_capacity = capacity; }
    bool IsEmpty() const { return m_first == nullptr; }

private:
    TNode* NewNode(TObjectHandle handle, CWVisualObject* object);
    void FreeNode(TNode* node);
    void PushFront(TNode* node);
    void Append(TNode* node);
    void Unlink(TNode* previous, TNode* node);

    TNode* m_first = nullptr;
    std::uint32_t m_count = 0;
    std::int32_t m_capacity = -1;
};
