// CFileHandlePool: the base of the handle pools that live in files. It keeps
// locked handles in memory: locking reads a handle's whole contents into a
// node, and the last unlock of a dirty handle writes them back.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Pools.h"

#include <vector>

class CFileHandlePool : public CHandlePool {
public:
    // Takes the nodes from `pool`, or from a CPtrPool of its own when null.
    explicit CFileHandlePool(CPoolBase* pool = nullptr);
    // Frees every node. Derived pools call WriteBackLocked in their own
    // destructors first.
    ~CFileHandlePool() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // The handle's contents in memory, locked once more. Null (last error
    // LOCKFAIL or the read error) when they cannot be had.
    void* Lock(THandleBlock handle) override;
    // At the last unlock a dirty handle is written back; when that fails the
    // handle stays locked once and its node is kept.
    void Unlock(THandleBlock handle, bool dirty) override;
    void* Find(THandleBlock handle) override;
    THandleBlock HandleOf(void* address) override;

    // Copies inside locked contents. NOTLOCKED when the handle is not locked,
    // OVERMAXSIZE for an offset at or past the size; a count of 0xFFFFFFFF
    // means the whole size; copies stop at the end.
    TError ReadLocked(THandleBlock handle, void* destination, DWORD offset, DWORD count);
    TError WriteLocked(THandleBlock handle, const void* source, DWORD offset, DWORD count);

    // Number of locks held on `handle` (0 when not locked).
    int GetLockCount(THandleBlock handle) const;

protected:
    // Writes every dirty locked handle back; the first error is returned.
    TError WriteBackLocked();

private:
    struct TLockNode {
        THandleBlock handle;
        int lockCount;
        bool dirty;
        DWORD size;
        BYTE* data;
    };

    TLockNode* FindNode(THandleBlock handle) const;
    void FreeNode(std::size_t index);

    CPoolBase* m_pPool;
    bool m_bOwnsPool;
    std::vector<TLockNode> m_locked;
};
