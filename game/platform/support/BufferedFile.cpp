/*
 * Serves reads of a file from one memory block, which the constructor fills with a single ReadAt
 * on the source. The open flag and the size are set only after the full count has arrived, so Read
 * depends on that flag for a filled buffer. Read and Seek share one position, and the block is
 * locked only while bytes are copied.
 */
#include "game/platform/support/BufferedFile.h"

#include "engine/core/Pools.h"

#include <cstring>

CBufferedFile::CBufferedFile(CFile* source, DWORD mode, DWORD callerValue, DWORD blockSize)
    : m_dwBlockSize(blockSize ? blockSize : 1), m_dwCallerValue(callerValue) {
    m_dwOpenMode = mode;
    SetInner(source, false);
    if (!source)
        return;
    const DWORD size = source->GetSize();
    // Whole blocks with room to spare, counted in 64 bits; exactly the size
    // when that is more than a 32-bit size or cannot be had.
    const std::uint64_t rounded = std::uint64_t(m_dwBlockSize) * (std::uint64_t(size) / m_dwBlockSize + 1);
    // With blocks of 4096, a size of 10000 gives 2 + 1 = 3 blocks, or 12288 bytes. A size of
    // exactly 8192 gives the same, since one block is added even to a whole multiple.
    if (rounded <= 0xFFFFFFFFu) {
        m_hBuffer = AllocHandle(std::size_t(rounded));
        if (m_hBuffer)
            m_dwCapacity = DWORD(rounded);
    }
    if (!m_hBuffer && size != 0) {
        m_hBuffer = AllocHandle(size);
        if (m_hBuffer)
            m_dwCapacity = size;
    }
    if (!m_hBuffer)
        return;
    void* p = LockHandle(m_hBuffer);
    if (!p)
        return;
    DWORD done = 0;
    const TError error = size ? source->ReadAt(p, 0, size, &done) : nullptr;
    UnlockHandle(m_hBuffer);
    // A short read counts as a failure even without an error code: the size stays 0 and the file
    // stays closed, while the buffer is kept until the destructor.
    if (error == nullptr && done == size) {
        m_dwSize = size;
        m_bOpen = true;
    }
}

CBufferedFile::~CBufferedFile() {
    if (m_hBuffer) {
        // GetBufferHandle gives the handle out, so locks taken elsewhere may still be held here.
        while (GetHandleLockCount(m_hBuffer) > 0)
            UnlockHandle(m_hBuffer);
        FreeHandle(m_hBuffer);
    }
}

TError CBufferedFile::Read(void* buffer, DWORD count, DWORD* done) {
    if (done)
        *done = 0;
    if (!m_bOpen)
        return ERR_FILE_READFAIL;
    if (m_dwPos >= m_dwSize)
        return count ? ERR_FILE_EOF : nullptr;
    // The position is below the size here, so the subtraction cannot wrap, and position plus count
    // is never formed.
    const DWORD n = count < m_dwSize - m_dwPos ? count : m_dwSize - m_dwPos;
    if (n > 0) {
        if (!buffer)
            return ERR_BADPARAMS;
        const BYTE* p = static_cast<const BYTE*>(LockHandle(m_hBuffer));
        if (!p)
            return ERR_LOCKFAIL;
        std::memcpy(buffer, p + m_dwPos, n);
        UnlockHandle(m_hBuffer);
    }
    m_dwPos += n;
    if (done)
        *done = n;
    return n < count ? ERR_FILE_EOF : nullptr;
}

TError CBufferedFile::Seek(LONG offset, int origin) {
    return SeekTarget(m_dwPos, m_dwSize, offset, origin, &m_dwPos) ? nullptr : ERR_FILE_SEEKFAIL;
}

DWORD CBufferedFile::GetSize() {
    return m_dwSize;
}

DWORD CBufferedFile::Tell() {
    return m_dwPos;
}
