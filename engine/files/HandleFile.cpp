/*
 * Serves reads from a fixed range of a parent file, keeping its own position relative to the start
 * of that range. Each read is cut to the window's end and passed to the parent with an absolute
 * offset, while writing and truncating are refused.
 */
#include "engine/files/HandleFile.h"

CHandleFile::CHandleFile(CFile* parent, DWORD start, DWORD length)
    : m_pParent(parent), m_dwStart(start), m_dwLength(length) {
    m_dwOpenMode = FILEMODE_READ;
    m_bOpen = parent != nullptr;
}

TError CHandleFile::Read(void* buffer, DWORD count, DWORD* done) {
    if (done)
        *done = 0;
    if (!m_pParent)
        return ERR_BADPARAMS;
    if (m_dwPos >= m_dwLength)
        return ERR_FILE_EOF;
    DWORD left = m_dwLength - m_dwPos;
    bool shortened = false;
    if (count > left) {
        if (!done)
            return ERR_FILE_EOF;
        // With length 100, position 90 and count 20, 10 bytes are read and the result is end of
        // file, with 10 in done.
        count = left;
        shortened = true;
    }
    // The window's end may lie past what a 32-bit position holds in the parent.
    if (m_dwStart > 0xFFFFFFFFu - m_dwPos)
        return ERR_FILE_EOF;
    DWORD got = 0;
    TError err = m_pParent->ReadAt(buffer, m_dwStart + m_dwPos, count, &got);
    // Keeps the position from passing the window's end.
    if (got > count)
        got = count;
    m_dwPos += got;
    if (done)
        *done = got;
    if (err)
        return err;
    return shortened ? ERR_FILE_EOF : nullptr;
}

TError CHandleFile::Write(const void*, DWORD, DWORD* done) {
    if (done)
        *done = 0;
    return ERR_NOTIMPLEMENTED;
}

TError CHandleFile::Seek(LONG offset, int origin) {
    return SeekTarget(m_dwPos, m_dwLength, offset, origin, &m_dwPos) ? nullptr : ERR_UNKNOWN;
}

DWORD CHandleFile::GetSize() {
    return m_dwLength;
}

DWORD CHandleFile::Tell() {
    return m_dwPos;
}

TError CHandleFile::Flush() {
    return m_pParent ? m_pParent->Flush() : nullptr;
}

TError CHandleFile::Truncate() {
    return ERR_NOTIMPLEMENTED;
}
