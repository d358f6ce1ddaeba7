// Memory of the engine: two process-wide allocator objects (a pointer pool for
// ordinary blocks and a handle pool for large buffers), the pointer pool with a
// size prefix handed to the ini files, and the table of moveable handles whose
// blocks have an address only while they are locked.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"

#include <cstddef>
#include <cstdint>

// Pointer pool interface. The base's own allocation operations do nothing.
class QUOR_API CPoolBase : public virtual CObject {
public:
    CPoolBase() = default;
    CPoolBase(const CPoolBase&) = delete;
    CPoolBase& operator=(const CPoolBase&) = delete;
    ~CPoolBase() override;

    virtual void* Alloc(std::size_t size);
    virtual void* Realloc(void* p, std::size_t size);
    virtual void Free(void* p);
    virtual std::size_t Size(void* p);
    // Error value of the last operation, null after success.
    virtual TError GetLastError() const;
    virtual TError Compact();

protected:
    TError m_lastError = nullptr;
};

// Blocks that carry their size in front of the address handed out. The prefix is
// 16 bytes so that the memory stays aligned for any type.
class QUOR_API CPtrPool : public CPoolBase {
public:
    static constexpr std::size_t kPrefix = 16;

    void* Alloc(std::size_t size) override;
    void* Realloc(void* p, std::size_t size) override;
    void Free(void* p) override;
    std::size_t Size(void* p) override;
};

// A block of a handle pool: an address for pools in memory, a block number for
// pools in files. 0 is no block.
using THandleBlock = std::uintptr_t;

// Handle pool interface: blocks must be locked to be addressed. The base's own
// operations return 0 or do nothing.
class CHandlePool : public virtual CObject {
public:
    CHandlePool() = default;
    CHandlePool(const CHandlePool&) = delete;
    CHandlePool& operator=(const CHandlePool&) = delete;
    ~CHandlePool() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    virtual THandleBlock Alloc(std::size_t size);
    virtual THandleBlock Realloc(THandleBlock block, std::size_t size);
    virtual void Free(THandleBlock block);
    virtual void* Lock(THandleBlock block);
    virtual void Unlock(THandleBlock block, bool dirty);
    // Address of a locked block, else null.
    virtual void* Find(THandleBlock block);
    virtual THandleBlock HandleOf(void* address);
    virtual std::size_t Size(THandleBlock block);
    virtual TError Read(THandleBlock block, void* destination, std::size_t offset, std::size_t count);
    virtual TError Write(THandleBlock block, const void* source, std::size_t offset, std::size_t count);
    virtual TError GetLastError() const;
    virtual TError Compact();

protected:
    TError m_lastError = nullptr;
};

// The process-wide pools, over the C library. They live for the whole process.
CPoolBase& GetPtrPool();
CHandlePool& GetHandlePool();

// Frees a block of the process-wide pointer pool.
void FreeMemory(void* p);

// ---- Moveable handles ----
// A handle is a table index + 1; 0 is never a valid handle.
using HMEM = DWORD;

struct THandleEntry;

// Discard operations: the callback replaces the pool's own work for its entry.
enum EHandleOp {
    kHandleOpLock = 0,   // make the block available; return its address or 0
    kHandleOpUnlock = 1, // the last lock went away
    kHandleOpFree = 2,   // free the block
    kHandleOpResize = 3, // resize to `argument` bytes; return non-zero on success
};
using THandleCallback = std::uintptr_t (*)(int operation, THandleEntry* entry, std::uintptr_t argument);

struct THandleEntry {
    THandleBlock block = 0;     // 0 when the entry is free
    void* address = nullptr;    // while the lock count is above 0
    std::int32_t nextFree = -1; // in a free entry: index of the next free entry
    std::uint8_t lockCount = 0;
    THandleCallback callback = nullptr;
};

// size 0 -> 0. A new entry with lock count 0 and no callback.
HMEM AllocHandle(std::size_t size);
// Address of the block, locking it once more; null for an invalid or free handle
// or when the block cannot be made available.
void* LockHandle(HMEM handle);
void UnlockHandle(HMEM handle);
// 1 on success, 0 otherwise; the handle number never changes.
int ReallocHandle(HMEM handle, std::size_t size);
int FreeHandle(HMEM handle);
int GetHandleLockCount(HMEM handle);
void* GetHandleAddress(HMEM handle);
// Installs a discard callback (null removes it); 1 on success.
int SetHandleCallback(HMEM handle, THandleCallback callback);
// The entry behind a handle, or null for an invalid or free handle.
THandleEntry* GetHandleEntry(HMEM handle);
// Number of entries in the table, free ones included.
DWORD GetHandleTableCount();

// The table's internal steps.
bool ResizeHandleTable(DWORD count);
bool ReleaseHandleSlot(DWORD index);
