/*
 * Supplies a base file whose plain operations do nothing and report success or zero, and builds
 * positioned reads and writes, block moves and allocated reads on top of them. Those helpers work
 * through Seek, Read, Write and GetSize, so a derived file that overrides these gets working
 * helpers. A file may also hold an inner file, deleted with it when owned.
 */
#include "engine/files/File.h"

#include "engine/core/Pools.h"

CFile::CFile() = default;

CFile::~CFile() {
    if (m_bOwnsInner)
        delete m_pInner;
}

TClassID CFile::GetClassID() const {
    return CLASSID_CFile;
}

void* CFile::IsA(TClassID id) {
    return id == CLASSID_CFile ? this : CObject::IsA(id);
}

TError CFile::Read(void*, DWORD, DWORD* done) {
    if (done)
        *done = 0;
    return nullptr;
}

TError CFile::ReadAt(void* buffer, DWORD position, DWORD count, DWORD* done) {
    if (done)
        *done = 0;
    // The read moves the file's current position. The count is cleared beforehand because a failed
    // seek returns without reaching Read.
    TError err = Seek(static_cast<LONG>(position), FILESEEK_BEGIN);
    if (err)
        return err;
    return Read(buffer, count, done);
}

TError CFile::Write(const void*, DWORD, DWORD* done) {
    if (done)
        *done = 0;
    return nullptr;
}

TError CFile::WriteAt(const void* buffer, DWORD position, DWORD count, DWORD* done) {
    if (done)
        *done = 0;
    TError err = Seek(static_cast<LONG>(position), FILESEEK_BEGIN);
    if (err)
        return err;
    return Write(buffer, count, done);
}

TError CFile::Seek(LONG, int) {
    return nullptr;
}

DWORD CFile::GetSize() {
    return 0;
}

DWORD CFile::Tell() {
    return 0;
}

TError CFile::Flush() {
    return nullptr;
}

TError CFile::Truncate() {
    return nullptr;
}

TError CFile::MoveData(DWORD to, DWORD from, DWORD count, DWORD bufferSize, void* buffer) {
    DWORD size = GetSize();
    if (from >= size)
        return nullptr;
    // Subtracting avoids the overflow that from + count could cause: with size 100, from 90 and
    // count 0xFFFFFFFF, the count becomes 10.
    if (count > size - from)
        count = size - from;
    if (count == 0 || to == from)
        return nullptr;
    // A zero buffer size would make each chunk empty and the loop endless. A buffer passed in must
    // hold bufferSize bytes.
    if (bufferSize == 0)
        return ERR_BADPARAMS;
    void* own = nullptr;
    if (!buffer) {
        own = GetPtrPool().Alloc(bufferSize);
        if (!own)
            return ERR_FILE_NOTENOUGHMEM;
        buffer = own;
    }
    TError err = nullptr;
    DWORD left = count;
    while (left > 0 && !err) {
        // With 10 bytes and a buffer of 4, moving down uses offsets 0, 4, 8 and moving up uses 6,
        // 2, 0; the last chunk is 2 bytes.
        DWORD chunk = left < bufferSize ? left : bufferSize;
        // Front to back when moving down, back to front when moving up, so
        // that overlapping ranges survive.
        DWORD offset = to < from ? count - left : left - chunk;
        DWORD done = 0;
        err = ReadAt(buffer, from + offset, chunk, &done);
        if (!err && done != chunk)
            err = ERR_FILE_READFAIL;
        if (!err) {
            err = WriteAt(buffer, to + offset, chunk, &done);
            if (!err && done != chunk)
                err = ERR_FILE_WRITEFAIL;
        }
        // An error ends the loop, but chunks already written stay moved.
        left -= chunk;
    }
    if (own)
        GetPtrPool().Free(own);
    return err;
}

TError CFile::ReadAlloc(DWORD position, DWORD count, void** buffer, DWORD* available) {
    if (available)
        *available = 0;
    if (!buffer)
        return ERR_BADPARAMS;
    *buffer = nullptr;
    // At least one byte is requested, so an empty read still has a block to return.
    void* block = GetPtrPool().Alloc(count ? count : 1);
    if (!block)
        return ERR_FILE_NOTENOUGHMEM;
    DWORD done = 0;
    TError err = ReadAt(block, position, count, &done);
    // A CDiskFile reports a short read as ERR_FILE_EOF, so asking it for more than remains fails
    // here and hands out nothing.
    if (err) {
        GetPtrPool().Free(block);
        return err;
    }
    *buffer = block;
    if (available)
        *available = count;
    ++m_nAllocCount;
    return nullptr;
}

void CFile::FreeBuffer(void* buffer) {
    if (!buffer)
        return;
    // The buffer must come from the same pool, as those of ReadAlloc do; the counter tracks how
    // many are still out.
    GetPtrPool().Free(buffer);
    if (m_nAllocCount > 0)
        --m_nAllocCount;
}

DWORD CFile::Reserved15() {
    return 0;
}

void* CFile::Reserved16() {
    return nullptr;
}

TError CFile::GetProperty(DWORD, std::uintptr_t*) {
    return ERR_FILE_UNKNOWNPID;
}

TError CFile::SetProperty(DWORD, std::uintptr_t) {
    return ERR_FILE_UNKNOWNPID;
}

void CFile::SetInner(CFile* inner, bool owns) {
    // Setting the same inner file again changes just its ownership; deleting it would leave the
    // pointer stored below dangling.
    if (m_bOwnsInner && m_pInner != inner)
        delete m_pInner;
    m_pInner = inner;
    m_bOwnsInner = owns;
}

bool SeekTarget(DWORD position, DWORD size, LONG offset, int origin, DWORD* target) {
    std::int64_t base;
    switch (origin) {
    case FILESEEK_BEGIN:
        base = 0;
        break;
    case FILESEEK_CURRENT:
        base = position;
        break;
    case FILESEEK_END:
        base = size;
        break;
    default:
        return false;
    }
    // The sum is formed in 64 bits so that both limits can be tested: position 10 with offset -20
    // reaches -10 and is refused, leaving the target untouched. Positions past the size are
    // allowed.
    const std::int64_t reached = base + offset;
    if (reached < 0 || reached > 0xFFFFFFFFll)
        return false;
    *target = static_cast<DWORD>(reached);
    return true;
}
