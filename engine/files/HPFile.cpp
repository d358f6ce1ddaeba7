/*
 * Presents one handle of a block file as a sequential stream with its own position. The size is
 * read from the pool again before it is relied on, so growth through another stream on the same
 * handle is seen. Reads are cut to that size, while writes and truncation reallocate the handle
 * first and fill with zeros what they add without data. The service variant shares all of this and
 * only leaves its service's list of open files when destroyed.
 */
#include "engine/files/HPFile.h"

#include "engine/files/BFHP.h"
#include "engine/files/HPFS.h"

namespace {

// Writes zeros over [from, to) of a handle, so that the bytes a file gains
// without writing them (a gap, a grown end) never show old block contents.
TError ZeroRange(CBFHP* pool, DWORD handle, DWORD from, DWORD to) {
    static const BYTE zeros[4096] = {};
    while (from < to) {
        const DWORD n = to - from < sizeof zeros ? to - from : static_cast<DWORD>(sizeof zeros);
        TError err = pool->Write(handle, zeros, from, n);
        if (err != nullptr)
            return err;
        from += n;
    }
    return nullptr;
}

} // namespace

CHPFile::CHPFile(CBFHP* pool, DWORD handle, DWORD mode) : m_pPool(pool), m_handle(handle) {
    m_dwOpenMode = mode;
    m_bOpen = pool != nullptr;
    if (pool != nullptr)
        m_size = static_cast<DWORD>(pool->Size(handle));
}

TClassID CHPFile::GetClassID() const {
    return CLASSID_CHPFile;
}

void* CHPFile::IsA(TClassID id) {
    return id == CLASSID_CHPFile ? this : CFile::IsA(id);
}

TError CHPFile::Read(void* buffer, DWORD count, DWORD* done) {
    if (done != nullptr)
        *done = 0;
    if (m_pPool == nullptr)
        return ERR_UNKNOWN;
    m_size = static_cast<DWORD>(m_pPool->Size(m_handle));
    // The sum is taken in 64 bits, as position plus count could wrap in 32. With size 100,
    // position 90 and count 20, the read becomes 10 bytes.
    if (static_cast<std::uint64_t>(m_pos) + count > m_size) {
        if (done == nullptr)
            return ERR_UNKNOWN;
        count = m_pos >= m_size ? 0 : m_size - m_pos;
    }
    if (count == 0)
        return nullptr;
    TError err = m_pPool->Read(m_handle, buffer, m_pos, count);
    if (err != nullptr)
        return err;
    m_pos += count;
    if (done != nullptr)
        *done = count;
    return nullptr;
}

TError CHPFile::Write(const void* buffer, DWORD count, DWORD* done) {
    if (done != nullptr)
        *done = 0;
    if (m_pPool == nullptr)
        return ERR_UNKNOWN;
    if ((m_dwOpenMode & FILEMODE_WRITE) == 0)
        return ERR_FILE_ACCESSDENIED;
    if (count == 0)
        return nullptr;
    const std::uint64_t end = static_cast<std::uint64_t>(m_pos) + count;
    // Size and position are 32-bit, so a write may end at 0xFFFFFFFF at most; nothing has been
    // changed yet when it is refused.
    if (end > 0xFFFFFFFFu)
        return ERR_FILE_WRITEFAIL;
    m_size = static_cast<DWORD>(m_pPool->Size(m_handle));
    TError err = nullptr;
    if (end > m_size) {
        const DWORD old = m_size;
        if (m_pPool->Realloc(m_handle, static_cast<std::size_t>(end)) == 0)
            return m_pPool->GetLastError() != nullptr ? m_pPool->GetLastError() : ERR_UNKNOWN;
        m_size = static_cast<DWORD>(end);
        // A seek may have left a gap behind the old end. With size 100, position 150 and count 10,
        // the handle grows to 160, bytes 100 to 149 are zeroed and 150 to 159 get the data.
        if (m_pos > old) {
            err = ZeroRange(m_pPool, m_handle, old, m_pos);
            if (err != nullptr)
                return err;
        }
    }
    err = m_pPool->Write(m_handle, buffer, m_pos, count);
    if (err != nullptr)
        return err;
    m_pos += count;
    if (done != nullptr)
        *done = count;
    return nullptr;
}

TError CHPFile::Seek(LONG offset, int origin) {
    // Only a seek from the end depends on the size, so only then is it refreshed.
    if (origin == FILESEEK_END && m_pPool != nullptr)
        m_size = static_cast<DWORD>(m_pPool->Size(m_handle));
    return SeekTarget(m_pos, m_size, offset, origin, &m_pos) ? nullptr : ERR_FILE_SEEKFAIL;
}

DWORD CHPFile::GetSize() {
    if (m_pPool != nullptr)
        m_size = static_cast<DWORD>(m_pPool->Size(m_handle));
    return m_size;
}

DWORD CHPFile::Tell() {
    return m_pos;
}

TError CHPFile::Truncate() {
    if (m_pPool == nullptr)
        return ERR_UNKNOWN;
    // The old size has to be taken before the handle is reallocated: a position beyond it makes
    // the file longer, and the new part must be zeroed.
    const DWORD old = static_cast<DWORD>(m_pPool->Size(m_handle));
    if (m_pPool->Realloc(m_handle, m_pos) == 0)
        return ERR_UNKNOWN;
    m_size = m_pos;
    if (m_pos > old && ZeroRange(m_pPool, m_handle, old, m_pos) != nullptr)
        return ERR_UNKNOWN;
    return nullptr;
}

TError CHPFile::Flush() {
    if (m_pPool == nullptr)
        return ERR_UNKNOWN;
    return m_pPool->Flush();
}

CHPFSFile::CHPFSFile(CHPFS* service, CBFHP* pool, DWORD handle, DWORD mode)
    : CHPFile(pool, handle, mode), m_pService(service) {}

CHPFSFile::~CHPFSFile() {
    if (m_pService != nullptr)
        m_pService->RemoveOpenFile(this);
}

TClassID CHPFSFile::GetClassID() const {
    return CLASSID_CHPFSFile;
}

void* CHPFSFile::IsA(TClassID id) {
    return id == CLASSID_CHPFSFile ? this : CHPFile::IsA(id);
}
