/*
 * Keeps one node per locked handle in a vector, holding the contents, the lock count and the dirty
 * flag. The first Lock of a handle takes a buffer from m_pPool and fills it through Read; later
 * locks only raise the count. ReadLocked and WriteLocked work on that buffer, and the last Unlock
 * or WriteBackLocked passes dirty contents to Write. Nodes may move within the vector as it
 * changes, but their buffers stay where they are, so addresses given out by Lock hold until the
 * node is freed.
 */
#include "engine/files/FileHandlePool.h"

#include <cstring>

// A pool passed in is borrowed and must outlive this object, since the destructor still returns
// buffers to it.
CFileHandlePool::CFileHandlePool(CPoolBase* pool) : m_pPool(pool), m_bOwnsPool(pool == nullptr) {
    if (m_pPool == nullptr)
        m_pPool = new CPtrPool;
}

// Frees from the back, so erasing moves no other node, and before the pool that supplied the
// buffers is deleted.
CFileHandlePool::~CFileHandlePool() {
    // A derived pool writes its dirty handles back in its own destructor, while
    // its Write still works.
    while (!m_locked.empty())
        FreeNode(m_locked.size() - 1);
    if (m_bOwnsPool)
        delete m_pPool;
}

TClassID CFileHandlePool::GetClassID() const {
    return CLASSID_CFileHandlePool;
}

void* CFileHandlePool::IsA(TClassID id) {
    return id == CLASSID_CFileHandlePool ? this : CHandlePool::IsA(id);
}

// The returned pointer is good only until m_locked gains or loses a node.
CFileHandlePool::TLockNode* CFileHandlePool::FindNode(THandleBlock handle) const {
    for (const TLockNode& node : m_locked)
        if (node.handle == handle)
            return const_cast<TLockNode*>(&node);
    return nullptr;
}

// Drops the contents without looking at the dirty flag, so any write-back has to come first. Later
// nodes shift down by one index.
void CFileHandlePool::FreeNode(std::size_t index) {
    m_pPool->Free(m_locked[index].data);
    m_locked.erase(m_locked.begin() + static_cast<std::ptrdiff_t>(index));
}

void* CFileHandlePool::Lock(THandleBlock handle) {
    if (TLockNode* node = FindNode(handle)) {
        ++node->lockCount;
        m_lastError = nullptr;
        return node->data;
    }
    const std::size_t size = Size(handle);
    // A size of 0 is valid for an empty handle; only the last error tells it from a failed Size.
    if (size == 0 && GetLastError() != nullptr)
        return nullptr;
    // A few bytes more than the contents, so that an empty handle has an address too.
    BYTE* data = static_cast<BYTE*>(m_pPool->Alloc(size + 16));
    if (data == nullptr) {
        m_lastError = ERR_LOCKFAIL;
        return nullptr;
    }
    if (size != 0) {
        TError err = Read(handle, data, 0, size);
        if (err != nullptr) {
            m_pPool->Free(data);
            m_lastError = err;
            return nullptr;
        }
    }
    // The node is added only after the read succeeded, so a failed Lock leaves nothing to unlock.
    // The recorded size leaves out the 16 spare bytes and bounds every later copy and write-back.
    m_locked.push_back(TLockNode{handle, 1, false, static_cast<DWORD>(size), data});
    m_lastError = nullptr;
    return data;
}

void CFileHandlePool::Unlock(THandleBlock handle, bool dirty) {
    for (std::size_t i = 0; i < m_locked.size(); ++i) {
        TLockNode& node = m_locked[i];
        if (node.handle != handle)
            continue;
        // Dirty is sticky: with two locks, Unlock(h, true) followed by Unlock(h, false) still
        // writes at the second call.
        node.dirty = node.dirty || dirty;
        if (node.lockCount > 1) {
            --node.lockCount;
            return;
        }
        if (node.dirty && node.size != 0) {
            TError err = Write(handle, node.data, 0, node.size);
            if (err != nullptr) {
                m_lastError = err;
                node.lockCount = 1;
                return;
            }
        }
        FreeNode(i);
        return;
    }
}

void* CFileHandlePool::Find(THandleBlock handle) {
    TLockNode* node = FindNode(handle);
    return node != nullptr ? node->data : nullptr;
}

// Matches only the start address of a buffer; an address inside the contents gives 0.
THandleBlock CFileHandlePool::HandleOf(void* address) {
    for (const TLockNode& node : m_locked)
        if (node.data == address)
            return node.handle;
    return 0;
}

int CFileHandlePool::GetLockCount(THandleBlock handle) const {
    TLockNode* node = FindNode(handle);
    return node != nullptr ? node->lockCount : 0;
}

TError CFileHandlePool::ReadLocked(THandleBlock handle, void* destination, DWORD offset, DWORD count) {
    TLockNode* node = FindNode(handle);
    if (node == nullptr)
        return ERR_NOTLOCKED;
    if (offset >= node->size)
        return ERR_POOL_OVERMAXSIZE;
    // Subtracting from the size avoids overflow in offset + count. With size 100, offset 90 and
    // count 20, only 10 bytes are copied.
    if (count == 0xFFFFFFFF || count > node->size - offset)
        count = node->size - offset;
    std::memcpy(destination, node->data + offset, count);
    return nullptr;
}

// Cannot grow the handle, and changes memory only; the dirty mark makes a later write-back carry
// the bytes to the file.
TError CFileHandlePool::WriteLocked(THandleBlock handle, const void* source, DWORD offset, DWORD count) {
    TLockNode* node = FindNode(handle);
    if (node == nullptr)
        return ERR_NOTLOCKED;
    if (offset >= node->size)
        return ERR_POOL_OVERMAXSIZE;
    if (count == 0xFFFFFFFF || count > node->size - offset)
        count = node->size - offset;
    std::memcpy(node->data + offset, source, count);
    node->dirty = true;
    return nullptr;
}

// Goes on after an error so that the other handles still get written. Failed nodes stay dirty, and
// no lock is released.
TError CFileHandlePool::WriteBackLocked() {
    TError first = nullptr;
    for (TLockNode& node : m_locked) {
        if (node.dirty && node.size != 0) {
            TError err = Write(node.handle, node.data, 0, node.size);
            if (err == nullptr)
                node.dirty = false;
            else if (first == nullptr)
                first = err;
        }
    }
    return first;
}
