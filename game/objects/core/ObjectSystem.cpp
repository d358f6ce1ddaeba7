/*
 * Owns the storage behind game objects for one game: the object pool that ObjectAlloc and
 * ObjectFree work on, the pool of list nodes, the held create-data buffers and the scenario flag,
 * all in one record private to the source. InitObjectSystem builds it whole or takes it down
 * again, and a null pool or list afterwards makes the allocation and held-record functions answer
 * null or false. Objects are ended by handle first and by map block second, which has to happen
 * while the pools still stand.
 */
#include "game/objects/core/ObjectSystem.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/ItemList.h"
#include "engine/core/Pools.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/support/CachePtrPool.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/support/FSPtrPool.h"

#include <cstring>
#include <new>
#include <set>

namespace {

const char kObjectPoolTitle[] = "\nCWVisualObject pool\n";
const char kNodePoolTitle[] = "\nObjList::TNode pool\n";

// The object pool caches freed blocks of 4 to 1024 bytes (up to 65536 blocks
// and 128 KB) over the process-wide allocator.
constexpr std::size_t kObjectPoolMinSize = 4;
constexpr std::size_t kObjectPoolMaxSize = 1024;
constexpr std::uint32_t kObjectPoolMaxBlocks = 0x10000;
constexpr std::size_t kObjectPoolMaxBytes = 0x20000;
// A held buffer's length is saved in 16 bits, so with 258 bytes of padding the largest record that
// can be held is 65535 - 258 = 65277 bytes.
constexpr std::size_t kMaxHeldLength = 0xFFFF;

struct TObjectSystemModule {
    CachePtrPool* objectPool = nullptr;
    FSPtrPool* nodePool = nullptr;
    CItemList* heldRecords = nullptr;
    bool scenarioLoaded = false;
};

TObjectSystemModule g_system;

// The list stores plain void pointers, so the buffer is cast back to the byte type it was
// allocated as; delete[] on a void pointer is not valid.
void FreeHeldBuffer(void* buffer) {
    delete[] static_cast<std::uint8_t*>(buffer);
}

} // namespace

int InitObjectSystem() {
    if (IsObjectSystemReady())
        ShutdownObjectSystem();
    ClearObjectTable();
    g_system.objectPool =
        new (std::nothrow) CachePtrPool(&GetPtrPool(), false, kObjectPoolMinSize, kObjectPoolMaxSize,
                                        kObjectPoolMaxBlocks, kObjectPoolMaxBytes);
    g_system.nodePool = new (std::nothrow) FSPtrPool();
    if (g_system.nodePool)
        g_system.nodePool->SetBlockSize(kObjListNodeBlockSize, kObjListNodeBlocks);
    g_system.heldRecords = new (std::nothrow) CItemList();
    if (g_system.heldRecords)
        g_system.heldRecords->SetFree(FreeHeldBuffer);
    // The three allocations are checked together. ShutdownObjectSystem copes with whichever of
    // them are null, so a partial set-up is taken down by the same code.
    if (!g_system.objectPool || !g_system.nodePool || !g_system.heldRecords) {
        ShutdownObjectSystem();
        return 1;
    }
    ResetHandleCursors();
    return 0;
}

void ShutdownObjectSystem() {
    delete g_system.heldRecords;
    g_system.heldRecords = nullptr;
    if (g_system.objectPool) {
        DebugLogPrintf("%s", kObjectPoolTitle);
        delete g_system.objectPool;
        g_system.objectPool = nullptr;
    }
    if (g_system.nodePool) {
        DebugLogPrintf("%s", kNodePoolTitle);
        delete g_system.nodePool;
        g_system.nodePool = nullptr;
    }
    g_system.scenarioLoaded = false;
}

void DeleteAllObjects() {
    // The counter is 32 bits wide because a 16-bit one would wrap from 65535 to 0 and the loop
    // would not end.
    for (std::uint32_t handle = 0; handle < kObjectTableSize; ++handle)
        DestroyObject(GetObjectByHandle(static_cast<TObjectHandle>(handle)));
    ClearObjectTable();
    for (int i = GetMapBlockCount() - 1; i >= 0; --i) {
        TMapBlock* block = GetMapBlock(i);
        while (CWVisualObject* object = block->head) {
            // Taken out of the chain first, so that the walk ends even when
            // the object's Done leaves it there.
            UnlinkObjectFromBlock(*object, false);
            DestroyObject(object);
        }
    }
}

void DestroyStrayObjects(const std::vector<void*>& restored) {
    // The set is filled completely before the first object is destroyed, so that every restored
    // object is judged by where it stood on entry.
    std::set<const CWVisualObject*> placed; // looked up, never walked
    for (std::uint32_t h = 0; h < kObjectTableSize; ++h)
        if (const CWVisualObject* object = GetObjectByHandle(static_cast<TObjectHandle>(h)))
            placed.insert(object);
    for (int b = 0; b < GetMapBlockCount(); ++b)
        for (const CWVisualObject* o = GetMapBlock(b)->head; o; o = o->blockNext)
            placed.insert(o);
    for (void* made : restored) {
        // The address was stored as a CTimedObject, so it goes back through that type; casting
        // straight from void to CWVisualObject would skip any offset between the two.
        auto* object = static_cast<CWVisualObject*>(static_cast<CTimedObject*>(made));
        if (!placed.count(object))
            DestroyObject(object);
    }
}

bool IsObjectSystemReady() {
    return g_system.objectPool != nullptr;
}

void* ObjectAlloc(std::size_t size) {
    return g_system.objectPool ? g_system.objectPool->Alloc(size) : nullptr;
}

void ObjectFree(void* memory) {
    if (!memory)
        return;
    // The pool keeps freed blocks over the process-wide allocator: an object
    // that outlives its pool goes straight back to that allocator.
    if (g_system.objectPool)
        g_system.objectPool->Free(memory);
    else
        GetPtrPool().Free(memory);
}

CachePtrPool* GetObjectPool() {
    return g_system.objectPool;
}

FSPtrPool* GetObjListNodePool() {
    return g_system.nodePool;
}

void SetScenarioLoaded(bool loaded) {
    g_system.scenarioLoaded = loaded;
}

bool IsScenarioLoaded() {
    return g_system.scenarioLoaded;
}

// ---- Held create-data records ----

std::size_t GetHeldRecordLength(const void* buffer) {
    // The size is the record's first two bytes, low byte first: bytes 2C 01 mean 300, and the held
    // length is 300 + 258 = 558.
    return static_cast<std::size_t>(LoadLE16(static_cast<const std::uint8_t*>(buffer))) + kHeldRecordPadding;
}

tagObjCreateData* HoldCreateRecord(const tagObjCreateData* record) {
    // A record shorter than the base struct is refused because FindHeldCreateRecord reads its
    // number field without checking the size.
    if (!g_system.heldRecords || !record || record->size < sizeof(tagObjCreateData))
        return nullptr;
    const std::size_t length = static_cast<std::size_t>(record->size) + kHeldRecordPadding;
    if (length > kMaxHeldLength)
        return nullptr;
    // The trailing parentheses zero the whole buffer, which gives the padding its zero bytes; the
    // copy below covers only the record itself.
    std::uint8_t* buffer = new (std::nothrow) std::uint8_t[length]();
    if (!buffer)
        return nullptr;
    std::memcpy(buffer, record, record->size);
    if (!g_system.heldRecords->AddTail(buffer)) {
        delete[] buffer;
        return nullptr;
    }
    return reinterpret_cast<tagObjCreateData*>(buffer);
}

tagObjCreateData* FindHeldCreateRecord(TObjectHandle handle) {
    if (!g_system.heldRecords)
        return nullptr;
    for (CItemList::TNode* node = g_system.heldRecords->GetHeadNode(); node; node = node->next) {
        auto* record = static_cast<tagObjCreateData*>(node->item);
        if (record->number == handle)
            return record;
    }
    return nullptr;
}

void ReleaseHeldCreateRecord(tagObjCreateData* record) {
    if (g_system.heldRecords && record)
        g_system.heldRecords->RemoveItem(record);
}

CItemList* GetHeldCreateRecords() {
    return g_system.heldRecords;
}

bool AppendHeldRecordBuffer(std::uint8_t* buffer) {
    // Ownership passes on both outcomes, so the caller must not free or use the buffer after a
    // false answer.
    if (!g_system.heldRecords || !g_system.heldRecords->AddTail(buffer)) {
        delete[] buffer;
        return false;
    }
    return true;
}
