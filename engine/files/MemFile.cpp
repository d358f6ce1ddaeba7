/*
 * Serves reads and writes from one moveable memory block, locked for each copy and grown in
 * rounded steps when a write or move ends past its capacity. Bytes between size and capacity are
 * spare. In write-back mode Write, MoveData and Truncate adjust one dirty range, and Flush copies
 * that range to the same offsets of the inner file, then cuts that file to size. ReadAlloc leaves
 * the block locked and counted until FreeBuffer; while a buffer is out, growing and truncating
 * fail.
 */
#include "engine/files/MemFile.h"

#include "engine/core/Pools.h"

#include <cstring>

namespace {

// growth x (end / growth + 1), in 64 bits, limited by `maxSize`.
std::uint64_t Rounded(std::uint64_t end, DWORD growth, DWORD maxSize) {
    // An exact multiple still gets a further step: growth 4096 and end 4096 give 4096 x 2 = 8192,
    // and end 0 gives 4096. The product can pass 4 GiB, which 32 bits would wrap to a small
    // capacity.
    std::uint64_t capacity = static_cast<std::uint64_t>(growth) * (end / growth + 1);
    return capacity > maxSize ? maxSize : capacity;
}

} // namespace

CMemFile::CMemFile(DWORD block, DWORD size, DWORD maxSize, DWORD growth, bool ownsBlock)
    : m_dwMaxSize(maxSize), m_dwGrowth(growth ? growth : 1), m_bOwnsBlock(ownsBlock) {
    m_dwOpenMode = FILEMODE_READ | FILEMODE_WRITE;
    if (block) {
        m_hBlock = block;
        m_dwSize = size;
        m_dwCapacity = size;
        m_bOpen = true;
        return;
    }
    // A block of our own is always ours to free.
    m_bOwnsBlock = true;
    std::uint64_t capacity = Rounded(size, m_dwGrowth, maxSize);
    // A size of 0 still gets a block of one growth step; with a maximum of 0 the capacity is 0 and
    // the file stays closed.
    if (capacity > 0)
        m_hBlock = AllocHandle(static_cast<std::size_t>(capacity));
    // When the rounded size cannot be had, the spare room is given up and exactly the asked size
    // is tried.
    if (!m_hBlock && size != 0 && size <= maxSize) {
        capacity = size;
        m_hBlock = AllocHandle(size);
    }
    if (!m_hBlock)
        return;
    m_dwCapacity = static_cast<DWORD>(capacity);
    // A size above the maximum is cut: size 100 with maximum 64 gives capacity 64 and size 64.
    m_dwSize = size < m_dwCapacity ? size : m_dwCapacity;
    // Fresh contents read as zeros.
    if (void* p = LockHandle(m_hBlock)) {
        std::memset(p, 0, m_dwCapacity);
        UnlockHandle(m_hBlock);
    }
    m_bOpen = true;
}

CMemFile::~CMemFile() {
    // Must come before the block is freed, since Flush copies out of it, and the inner file must
    // still exist here. An error is dropped.
    if (m_bWriteBack && m_bDirty)
        Flush();
    if (m_bOwnsBlock && m_hBlock) {
        while (GetHandleLockCount(m_hBlock) > 0)
            UnlockHandle(m_hBlock);
        FreeHandle(m_hBlock);
    }
}

TError CMemFile::Grow(DWORD end) {
    if (end > m_dwMaxSize)
        return ERR_MEM_EXCEEDMAXSIZE;
    // A buffer handed out by ReadAlloc points into the block: it must not move.
    if (m_nAllocCount > 0)
        return ERR_REALLOCFAIL;
    DWORD capacity = static_cast<DWORD>(Rounded(end, m_dwGrowth, m_dwMaxSize));
    if (!m_hBlock) {
        m_hBlock = AllocHandle(capacity);
        if (!m_hBlock) {
            capacity = end;
            m_hBlock = end ? AllocHandle(end) : 0;
        }
        if (!m_hBlock)
            return ERR_REALLOCFAIL;
        // Allocated here, so the destructor has to free it whatever the constructor was told.
        m_bOwnsBlock = true;
    } else if (!ReallocHandle(m_hBlock, capacity)) {
        capacity = end;
        if (!end || !ReallocHandle(m_hBlock, end))
            return ERR_REALLOCFAIL;
    }
    m_dwCapacity = capacity;
    return nullptr;
}

TError CMemFile::Read(void* buffer, DWORD count, DWORD* done) {
    if (done)
        *done = 0;
    if (!m_bOpen)
        return ERR_FILE_READFAIL;
    if (m_dwPos >= m_dwSize)
        return count ? ERR_FILE_EOF : nullptr;
    DWORD n = m_dwSize - m_dwPos;
    if (n > count)
        n = count;
    if (n > 0) {
        if (!buffer)
            return ERR_BADPARAMS;
        const char* p = static_cast<const char*>(LockHandle(m_hBlock));
        if (!p)
            return ERR_LOCKFAIL;
        std::memcpy(buffer, p + m_dwPos, n);
        UnlockHandle(m_hBlock);
    }
    m_dwPos += n;
    if (done)
        *done = n;
    // A short read delivers its bytes and still reports the end: size 10, position 8 and count 5
    // copy 2 bytes, set `*done` to 2, move to 10 and return EOF.
    return n < count ? ERR_FILE_EOF : nullptr;
}

TError CMemFile::Write(const void* buffer, DWORD count, DWORD* done) {
    if (done)
        *done = 0;
    if (!m_bOpen)
        return ERR_FILE_WRITEFAIL;
    if (count == 0)
        return nullptr;
    if (!buffer)
        return ERR_BADPARAMS;
    // In 32 bits, position 0xFFFFFFF0 plus 0x20 would wrap to 0x10 and pass the limit check.
    std::uint64_t end64 = static_cast<std::uint64_t>(m_dwPos) + count;
    if (end64 > m_dwMaxSize)
        return ERR_MEM_EXCEEDMAXSIZE;
    DWORD end = static_cast<DWORD>(end64);
    // Compared with the capacity, not the size: a write into spare room needs no resize and so
    // works while ReadAlloc buffers are out.
    if (end > m_dwCapacity) {
        if (TError err = Grow(end))
            return err;
    }
    char* p = static_cast<char*>(LockHandle(m_hBlock));
    if (!p)
        return ERR_LOCKFAIL;
    // A write after a seek past the end leaves zeros in the gap.
    if (m_dwPos > m_dwSize)
        std::memset(p + m_dwSize, 0, m_dwPos - m_dwSize);
    std::memcpy(p + m_dwPos, buffer, count);
    UnlockHandle(m_hBlock);
    if (m_bWriteBack) {
        // The zeroed gap has to reach the inner file too: size 10, position 20 and count 5 mark 10
        // to 25. This needs the old size, which is raised further down.
        DWORD start = m_dwPos > m_dwSize ? m_dwSize : m_dwPos;
        // While the flag is clear the two bounds are leftovers and are replaced, not merged.
        if (!m_bDirty) {
            m_dwDirtyStart = start;
            m_dwDirtyEnd = end;
        } else {
            if (start < m_dwDirtyStart)
                m_dwDirtyStart = start;
            if (end > m_dwDirtyEnd)
                m_dwDirtyEnd = end;
        }
        m_bDirty = true;
    }
    if (end > m_dwSize)
        m_dwSize = end;
    m_dwPos = end;
    if (done)
        *done = count;
    return nullptr;
}

TError CMemFile::Seek(LONG offset, int origin) {
    return SeekTarget(m_dwPos, m_dwSize, offset, origin, &m_dwPos) ? nullptr : ERR_FILE_SEEKFAIL;
}

DWORD CMemFile::GetSize() {
    return m_dwSize;
}

DWORD CMemFile::Tell() {
    return m_dwPos;
}

TError CMemFile::Flush() {
    if (!m_bWriteBack || !m_bDirty)
        return nullptr;
    CFile* inner = m_pInner;
    if (!inner)
        return nullptr;
    if (m_dwDirtyEnd > m_dwDirtyStart) {
        const char* p = static_cast<const char*>(LockHandle(m_hBlock));
        if (!p)
            return ERR_LOCKFAIL;
        DWORD done = 0;
        TError err = inner->WriteAt(p + m_dwDirtyStart, m_dwDirtyStart, m_dwDirtyEnd - m_dwDirtyStart, &done);
        UnlockHandle(m_hBlock);
        if (err)
            return err;
    }
    if (inner->GetSize() > m_dwSize) {
        if (TError err = inner->Seek(static_cast<LONG>(m_dwSize), FILESEEK_BEGIN))
            return err;
        if (TError err = inner->Truncate())
            return err;
    }
    if (TError err = inner->Flush())
        return err;
    // Cleared last: after an error in a step above, the range stays marked and the next Flush
    // repeats it.
    m_bDirty = false;
    return nullptr;
}

// Makes the current position the new size, whether that shortens or lengthens the file, and refits
// the block to it.
TError CMemFile::Truncate() {
    if (!m_bOpen)
        return ERR_FILE_TRUNCFAIL;
    if (m_dwPos > m_dwMaxSize)
        return ERR_MEM_EXCEEDMAXSIZE;
    if (m_nAllocCount > 0)
        return ERR_REALLOCFAIL;
    DWORD capacity = static_cast<DWORD>(Rounded(m_dwPos, m_dwGrowth, m_dwMaxSize));
    if (capacity != m_dwCapacity) {
        if (!m_hBlock || !ReallocHandle(m_hBlock, capacity)) {
            capacity = m_dwPos;
            if (!m_hBlock || !capacity || !ReallocHandle(m_hBlock, capacity))
                return ERR_REALLOCFAIL;
        }
        m_dwCapacity = capacity;
    }
    if (m_dwPos > m_dwSize) {
        // Lengthening: the new bytes are zeros.
        char* p = static_cast<char*>(LockHandle(m_hBlock));
        if (!p)
            return ERR_LOCKFAIL;
        std::memset(p + m_dwSize, 0, m_dwPos - m_dwSize);
        UnlockHandle(m_hBlock);
        if (m_bWriteBack) {
            if (!m_bDirty || m_dwSize < m_dwDirtyStart)
                m_dwDirtyStart = m_dwSize;
            if (!m_bDirty || m_dwPos > m_dwDirtyEnd)
                m_dwDirtyEnd = m_dwPos;
        }
    }
    m_dwSize = m_dwPos;
    if (m_bWriteBack) {
        // Clips the range to the new size: 0 to 100 cut at 40 becomes 0 to 40, while 60 to 100
        // becomes the empty range 40 to 40, for which Flush writes no data.
        if (m_dwDirtyEnd > m_dwSize)
            m_dwDirtyEnd = m_dwSize;
        if (m_dwDirtyStart > m_dwDirtyEnd)
            m_dwDirtyStart = m_dwDirtyEnd;
        // The inner file is cut at the next flush.
        m_bDirty = true;
    }
    return nullptr;
}

// Copies within the block, so the caller's transfer buffer and its size are not used. The position
// stays where it is, and a source running past the end is shortened.
TError CMemFile::MoveData(DWORD to, DWORD from, DWORD count, DWORD, void*) {
    if (!m_bOpen)
        return ERR_FILE_WRITEFAIL;
    if (from >= m_dwSize)
        return nullptr;
    if (count > m_dwSize - from)
        count = m_dwSize - from;
    if (count == 0 || to == from)
        return nullptr;
    std::uint64_t end64 = static_cast<std::uint64_t>(to) + count;
    if (end64 > m_dwMaxSize)
        return ERR_MEM_EXCEEDMAXSIZE;
    DWORD end = static_cast<DWORD>(end64);
    if (end > m_dwCapacity) {
        if (TError err = Grow(end))
            return err;
    }
    char* p = static_cast<char*>(LockHandle(m_hBlock));
    if (!p)
        return ERR_LOCKFAIL;
    if (to > m_dwSize)
        std::memset(p + m_dwSize, 0, to - m_dwSize);
    // The two ranges may overlap, which memcpy does not allow.
    std::memmove(p + to, p + from, count);
    UnlockHandle(m_hBlock);
    if (m_bWriteBack) {
        DWORD start = to > m_dwSize ? m_dwSize : to;
        if (!m_bDirty || start < m_dwDirtyStart)
            m_dwDirtyStart = start;
        if (!m_bDirty || end > m_dwDirtyEnd)
            m_dwDirtyEnd = end;
        m_bDirty = true;
    }
    if (end > m_dwSize)
        m_dwSize = end;
    return nullptr;
}

TError CMemFile::ReadAlloc(DWORD position, DWORD count, void** buffer, DWORD* available) {
    if (available)
        *available = 0;
    if (!buffer)
        return ERR_BADPARAMS;
    *buffer = nullptr;
    if (!m_bOpen)
        return ERR_FILE_READFAIL;
    if (position >= m_dwSize)
        return ERR_FILE_EOF;
    // The lock stays held on success, which keeps the pointer valid until FreeBuffer. The position
    // is neither used nor moved.
    char* p = static_cast<char*>(LockHandle(m_hBlock));
    if (!p)
        return ERR_LOCKFAIL;
    DWORD left = m_dwSize - position;
    *buffer = p + position;
    if (available)
        *available = count < left ? count : left;
    ++m_nAllocCount;
    return nullptr;
}

// Each successful ReadAlloc needs one call. The pointer is tested for null and nothing else:
// another value releases one lock, and calls beyond the count do nothing.
void CMemFile::FreeBuffer(void* buffer) {
    if (!buffer || m_nAllocCount <= 0)
        return;
    UnlockHandle(m_hBlock);
    --m_nAllocCount;
}

void CMemFile::SetWriteBack(CFile* inner) {
    SetInner(inner, false);
    m_bWriteBack = inner != nullptr;
    // What the block already holds is not marked, so the contents should match the inner file at
    // this point; later changes are what Flush writes.
    m_bDirty = false;
    m_dwDirtyStart = m_dwDirtyEnd = 0;
}
