/*
 * Memory is served at three levels: two pools over the C library that live for the whole process,
 * a pool that puts a size prefix in front of each block, and a table that maps handle numbers to
 * pool blocks. Locking a handle gets an address from the handle pool, or from the entry's
 * callback, and keeps it in the entry until the last unlock. Freed table slots form a list
 * threaded through the entries, which AllocHandle uses up before it grows the table. Resizing the
 * table may move the entry array, so a pointer to an entry holds only until the next allocation or
 * release of a handle.
 */
#include "engine/core/Pools.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

// ---- Pointer pool interface ----

CPoolBase::~CPoolBase() = default;
void* CPoolBase::Alloc(std::size_t) {
    return nullptr;
}
void* CPoolBase::Realloc(void*, std::size_t) {
    return nullptr;
}
void CPoolBase::Free(void*) {}
std::size_t CPoolBase::Size(void*) {
    return 0;
}
TError CPoolBase::GetLastError() const {
    return m_lastError;
}
// Does no work; the returned value is the constant ERR_POOL_COMPACTED, not null.
TError CPoolBase::Compact() {
    return ERR_POOL_COMPACTED;
}

namespace {

// The process-wide pointer pool over the C library.
class CDefaultPtrPool : public CPoolBase {
public:
    void* Alloc(std::size_t size) override {
        // A request for 0 bytes gets a 1-byte block, so that null can only mean failure.
        void* p = std::malloc(size ? size : 1);
        m_lastError = p ? nullptr : ERR_ALLOCFAIL;
        return p;
    }
    void* Realloc(void* p, std::size_t size) override {
        // Size 0 becomes 1 because realloc with 0 may free the block. On failure the old block
        // stays valid and still belongs to the caller.
        void* q = std::realloc(p, size ? size : 1);
        m_lastError = q ? nullptr : ERR_REALLOCFAIL;
        return q;
    }
    void Free(void* p) override {
        std::free(p);
        m_lastError = nullptr;
    }
    // Reports what the C library set aside, which can be more than was asked for.
    std::size_t Size(void* p) override { return p ? malloc_usable_size(p) : 0; }
};

// The process-wide handle pool over the C library: a block is its own address.
class CDefaultHandlePool : public CHandlePool {
public:
    THandleBlock Alloc(std::size_t size) override {
        return reinterpret_cast<THandleBlock>(std::malloc(size ? size : 1));
    }
    THandleBlock Realloc(THandleBlock block, std::size_t size) override {
        return reinterpret_cast<THandleBlock>(std::realloc(reinterpret_cast<void*>(block), size ? size : 1));
    }
    void Free(THandleBlock block) override { std::free(reinterpret_cast<void*>(block)); }
    // The block number is the address itself, so locking needs no bookkeeping and Unlock has
    // nothing to undo.
    void* Lock(THandleBlock block) override { return reinterpret_cast<void*>(block); }
    void Unlock(THandleBlock, bool) override {}
    void* Find(THandleBlock block) override { return reinterpret_cast<void*>(block); }
    THandleBlock HandleOf(void* address) override { return reinterpret_cast<THandleBlock>(address); }
    std::size_t Size(THandleBlock block) override {
        return block ? malloc_usable_size(reinterpret_cast<void*>(block)) : 0;
    }
};

} // namespace

CPoolBase& GetPtrPool() {
    // Never destroyed: blocks may still be freed while the process ends.
    static CPoolBase* pool = new CDefaultPtrPool;
    return *pool;
}

CHandlePool& GetHandlePool() {
    static CHandlePool* pool = new CDefaultHandlePool;
    return *pool;
}

void FreeMemory(void* p) {
    GetPtrPool().Free(p);
}

// ---- CPtrPool ----

void* CPtrPool::Alloc(std::size_t size) {
    if (size == 0) {
        m_lastError = ERR_POOL_ZEROSIZE;
        return nullptr;
    }
    // Guards the addition below: SIZE_MAX - 15 plus the prefix of 16 would wrap to 0, and the pool
    // would hand out a 1-byte block.
    if (size > SIZE_MAX - kPrefix) {
        m_lastError = ERR_POOL_NOTENOUGHMEMORY;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(GetPtrPool().Alloc(size + kPrefix));
    if (!block) {
        m_lastError = ERR_POOL_NOTENOUGHMEMORY;
        return nullptr;
    }
    // The caller's size is stored without the prefix: a request for 100 takes 116 bytes, records
    // 100 and returns the block's start plus 16.
    std::memcpy(block, &size, sizeof size);
    m_lastError = nullptr;
    return block + kPrefix;
}

// `p` must come from this pool, since the 16 bytes in front of it are taken as its prefix. When
// this returns null, the old block and its recorded size are unchanged.
void* CPtrPool::Realloc(void* p, std::size_t size) {
    if (size == 0) {
        m_lastError = ERR_POOL_ZEROSIZE;
        return nullptr;
    }
    if (!p) {
        m_lastError = ERR_POOL_NULLPOINTER;
        return nullptr;
    }
    if (size > SIZE_MAX - kPrefix) {
        m_lastError = ERR_POOL_NOTENOUGHMEMORY;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(p) - kPrefix;
    auto* moved = static_cast<unsigned char*>(GetPtrPool().Realloc(block, size + kPrefix));
    if (!moved) {
        m_lastError = ERR_POOL_NOTENOUGHMEMORY;
        return nullptr;
    }
    std::memcpy(moved, &size, sizeof size);
    m_lastError = nullptr;
    return moved + kPrefix;
}

void CPtrPool::Free(void* p) {
    if (!p) {
        m_lastError = ERR_POOL_NULLPOINTER;
        return;
    }
    // The pool below knows the block only by its true start, 16 bytes before the address handed
    // out.
    GetPtrPool().Free(static_cast<unsigned char*>(p) - kPrefix);
    m_lastError = nullptr;
}

std::size_t CPtrPool::Size(void* p) {
    if (!p) {
        m_lastError = ERR_POOL_NULLPOINTER;
        return 0;
    }
    // Gives the size last asked for, not the usable size; memcpy matches the way it was written.
    std::size_t size;
    std::memcpy(&size, static_cast<unsigned char*>(p) - kPrefix, sizeof size);
    m_lastError = nullptr;
    return size;
}

// ---- Handle pool interface ----

CHandlePool::~CHandlePool() = default;
TClassID CHandlePool::GetClassID() const {
    return CLASSID_CHandlePool;
}
void* CHandlePool::IsA(TClassID id) {
    // The cast to void* yields the start of the complete object, which may differ from `this`
    // under virtual inheritance.
    return id == CLASSID_CHandlePool ? dynamic_cast<void*>(this) : CObject::IsA(id);
}
THandleBlock CHandlePool::Alloc(std::size_t) {
    return 0;
}
THandleBlock CHandlePool::Realloc(THandleBlock, std::size_t) {
    return 0;
}
void CHandlePool::Free(THandleBlock) {}
void* CHandlePool::Lock(THandleBlock) {
    return nullptr;
}
void CHandlePool::Unlock(THandleBlock, bool) {}
void* CHandlePool::Find(THandleBlock) {
    return nullptr;
}
THandleBlock CHandlePool::HandleOf(void*) {
    return 0;
}
std::size_t CHandlePool::Size(THandleBlock) {
    return 0;
}
TError CHandlePool::Read(THandleBlock, void*, std::size_t, std::size_t) {
    return nullptr;
}
TError CHandlePool::Write(THandleBlock, const void*, std::size_t, std::size_t) {
    return nullptr;
}
TError CHandlePool::GetLastError() const {
    return m_lastError;
}
TError CHandlePool::Compact() {
    return ERR_POOL_COMPACTED;
}

// ---- Moveable handle table ----

namespace {

constexpr DWORD kTableStep = 4096;

struct THandleTable {
    THandleEntry* entries = nullptr;
    DWORD count = 0;
    std::int32_t freeHead = -1;
};

THandleTable g_handles;

// Rounds up to whole steps and leaves at least one spare entry: 4095 entries get room for 4096,
// and 4096 get room for 8192.
DWORD StorageFor(DWORD count) {
    return (count / kTableStep + 1) * kTableStep;
}

// Shared check of the handle functions: 0, a number past the end and a freed slot, whose block is
// 0, give null.
THandleEntry* EntryOf(HMEM handle) {
    if (handle == 0 || handle > g_handles.count)
        return nullptr;
    THandleEntry* entry = &g_handles.entries[handle - 1];
    return entry->block ? entry : nullptr;
}

} // namespace

bool ResizeHandleTable(DWORD count) {
    if (count == 0) {
        std::free(g_handles.entries);
        g_handles.entries = nullptr;
        g_handles.count = 0;
        g_handles.freeHead = -1;
        return true;
    }
    // Storage changes only when the count crosses a multiple of 4096: going from 4095 to 4096
    // reallocates, going on to 4097 does not.
    if (!g_handles.entries || count / kTableStep != g_handles.count / kTableStep) {
        // Keeps every index, and the rounded-up storage, within the signed 32-bit range of the
        // free list.
        if (count >= 0x7FFFFFFF - kTableStep)
            return false;
        std::size_t bytes = std::size_t(StorageFor(count)) * sizeof(THandleEntry);
        auto* grown = static_cast<THandleEntry*>(std::realloc(g_handles.entries, bytes));
        if (!grown)
            return false;
        g_handles.entries = grown;
    }
    // Entries gained by growing must be set up, since realloc leaves them undefined; when
    // shrinking the loop does not run.
    for (DWORD i = g_handles.count; i < count; ++i)
        g_handles.entries[i] = THandleEntry{};
    g_handles.count = count;
    return true;
}

// The last slot is cut off the table, while any other goes to the head of the free list. With 5
// entries, releasing index 4 leaves a count of 4; releasing index 1 keeps 5 and makes index 1 the
// next one reused. The block itself is not freed here.
bool ReleaseHandleSlot(DWORD index) {
    if (index >= g_handles.count)
        return false;
    THandleEntry& entry = g_handles.entries[index];
    // Read first, because the entry is about to be wiped or its array resized.
    const bool heldBlock = entry.block != 0;
    if (index + 1 == g_handles.count) {
        if (g_handles.freeHead == std::int32_t(index))
            g_handles.freeHead = entry.nextFree;
        ResizeHandleTable(index);
        return heldBlock;
    }
    entry = THandleEntry{};
    entry.nextFree = g_handles.freeHead;
    g_handles.freeHead = std::int32_t(index);
    return heldBlock;
}

HMEM AllocHandle(std::size_t size) {
    if (size == 0)
        return 0;
    CHandlePool& pool = GetHandlePool();
    // The block is had before the slot, so a failed allocation leaves the table untouched.
    THandleBlock block = pool.Alloc(size);
    if (!block)
        return 0;
    DWORD index;
    if (g_handles.freeHead >= 0) {
        index = DWORD(g_handles.freeHead);
        g_handles.freeHead = g_handles.entries[index].nextFree;
    } else {
        index = g_handles.count;
        if (!ResizeHandleTable(index + 1)) {
            pool.Free(block);
            return 0;
        }
    }
    // A reused slot still carries its free-list link, which must not survive into the new entry.
    g_handles.entries[index] = THandleEntry{};
    g_handles.entries[index].block = block;
    return index + 1;
}

void* LockHandle(HMEM handle) {
    THandleEntry* entry = EntryOf(handle);
    // The count is one byte: a 256th lock would wrap it to 0, so it is refused.
    if (!entry || entry->lockCount == 0xFF)
        return nullptr;
    // Only the first lock asks for an address; nested locks return the stored one.
    if (entry->lockCount == 0) {
        void* address = entry->callback ? reinterpret_cast<void*>(entry->callback(kHandleOpLock, entry, 0))
                                        : GetHandlePool().Lock(entry->block);
        if (!address)
            return nullptr;
        entry->address = address;
    }
    ++entry->lockCount;
    return entry->address;
}

void UnlockHandle(HMEM handle) {
    THandleEntry* entry = EntryOf(handle);
    if (!entry || entry->lockCount == 0)
        return;
    if (--entry->lockCount == 0) {
        if (entry->callback)
            entry->callback(kHandleOpUnlock, entry, 0);
        else
            GetHandlePool().Unlock(entry->block, true);
        // Cleared last, so the callback still finds the address in the entry.
        entry->address = nullptr;
    }
}

int ReallocHandle(HMEM handle, std::size_t size) {
    if (size == 0)
        return 0;
    THandleEntry* entry = EntryOf(handle);
    if (!entry)
        return 0;
    // A callback does the whole resize, including any change to the entry's block or address, as
    // nothing is updated here.
    if (entry->callback)
        return entry->callback(kHandleOpResize, entry, size) ? 1 : 0;
    CHandlePool& pool = GetHandlePool();
    THandleBlock block = pool.Realloc(entry->block, size);
    if (!block)
        return 0;
    // On failure the entry keeps its old block, which is still valid.
    entry->block = block;
    // A locked block that moved is addressed at its new place.
    if (entry->lockCount)
        entry->address = pool.Find(block);
    return 1;
}

int FreeHandle(HMEM handle) {
    THandleEntry* entry = EntryOf(handle);
    if (!entry)
        return 0;
    // The block goes before the slot, since releasing the slot wipes or drops the entry that names
    // it.
    if (entry->callback)
        entry->callback(kHandleOpFree, entry, 0);
    else
        GetHandlePool().Free(entry->block);
    ReleaseHandleSlot(handle - 1);
    return 1;
}

int GetHandleLockCount(HMEM handle) {
    THandleEntry* entry = EntryOf(handle);
    return entry ? entry->lockCount : 0;
}

void* GetHandleAddress(HMEM handle) {
    THandleEntry* entry = EntryOf(handle);
    return entry && entry->lockCount ? entry->address : nullptr;
}

int SetHandleCallback(HMEM handle, THandleCallback callback) {
    THandleEntry* entry = EntryOf(handle);
    if (!entry)
        return 0;
    // The block stays as it is; from now on lock, unlock, resize and free go to the new callback.
    entry->callback = callback;
    return 1;
}

THandleEntry* GetHandleEntry(HMEM handle) {
    return EntryOf(handle);
}

DWORD GetHandleTableCount() {
    return g_handles.count;
}
