/*
 * Gives random read and write access to a stream that is kept in an inner file as separately
 * compressed blocks of equal decoded size. One decoded block at a time sits in m_pBuffer; Read,
 * Write, SetSize and CheckBlocks reach a block through SwitchBlock, which first stores the old one
 * if it changed and then loads the new one. m_offsets holds each block's start in the inner file
 * plus one last entry for the end of the data, so a block's stored length is the difference of two
 * neighbours. Changes to the total and the offset table stay in memory until Flush writes the
 * header.
 */
#include "engine/files/LzssFile.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/Lzss.h"

#include <cstring>
#include <new>

namespace {

constexpr DWORD kMoveBuffer = 32768;

// Reads exactly `count` bytes at `position` of `file`.
TError ReadExact(CFile* file, void* buffer, DWORD position, DWORD count) {
    // A read that succeeds but delivers fewer bytes becomes ERR_FILE_EOF, so callers need to check
    // only the error.
    DWORD done = 0;
    TError err = file->ReadAt(buffer, position, count, &done);
    if (err == nullptr && done != count) {
        err = ERR_FILE_EOF;
    }
    return err;
}

TError WriteExact(CFile* file, const void* buffer, DWORD position, DWORD count) {
    if (count == 0) {
        return nullptr;
    }
    DWORD done = 0;
    TError err = file->WriteAt(buffer, position, count, &done);
    if (err == nullptr && done != count) {
        err = ERR_FILE_WRITEFAIL;
    }
    return err;
}

} // namespace

// An empty stream still has one block, of length 0, so the table has at least one entry. With
// blocks of 4096, a total of 8192 gives 2 and 8193 gives 3; subtracting 1 before dividing avoids
// the overflow that rounding up by addition could cause.
DWORD CLzssFile::BlocksFor(DWORD total, DWORD blockSize) {
    return total == 0 ? 1 : (total - 1) / blockSize + 1;
}

CLzssFile::CLzssFile(CFile* inner, bool ownsInner) {
    SetInner(inner, ownsInner);
    // Set in advance, so that each plain return below reports a bad format; other causes overwrite
    // it before returning.
    m_openError = ERR_INVALIDFORMAT;
    if (inner == nullptr) {
        m_openError = ERR_BADPARAMS;
        return;
    }
    BYTE header[LZSS_HEADERSIZE];
    if (inner->Seek(0, FILESEEK_BEGIN) != nullptr) {
        return;
    }
    DWORD done = 0;
    TError err = inner->Read(header, LZSS_HEADERSIZE, &done);
    // End of file is let through here so that a file too short for the header is reported as a bad
    // format by the length check that follows.
    if (err != nullptr && err != ERR_FILE_EOF) {
        m_openError = err;
        return;
    }
    if (done != LZSS_HEADERSIZE || std::memcmp(header, "LZSS", 4) != 0) {
        return;
    }
    // The code type is not checked here: a bad one shows up only when a block has to be decoded.
    m_dwTotal = LoadLE32(header + 4);
    m_dwBlockSize = LoadLE32(header + 8);
    m_wCodeType = LoadLE16(header + 12);
    // The block size is a divisor in Read, Write and BlocksFor, so zero must be refused before any
    // of them runs.
    if (m_dwBlockSize == 0 || m_dwBlockSize > LZSS_MAXBLOCKSIZE) {
        return;
    }
    const DWORD count = BlocksFor(m_dwTotal, m_dwBlockSize);
    const DWORD fileSize = inner->GetSize();
    // Computed in 64 bits because the count comes from the header and four times it can exceed 32
    // bits. Once this start is known to lie within the file, the 32-bit product in the table read
    // below cannot overflow.
    const std::uint64_t dataStart = LZSS_HEADERSIZE + 4ull * count;
    if (dataStart > fileSize) {
        return;
    }
    // Room for a block coded entirely as 9-bit literals: 4096 bytes need 4608, and the buffer has
    // 4610. The extra 2 cover the rounding: 10 bytes need 90 bits, so 12 bytes, while 10 + 10 / 8
    // gives only 11.
    m_dwBufferSize = m_dwBlockSize + m_dwBlockSize / 8 + 2;
    m_pBuffer = new (std::nothrow) BYTE[m_dwBufferSize];
    m_pPacked = new (std::nothrow) BYTE[m_dwBufferSize];
    std::vector<BYTE> table;
    try {
        // Rounds up to a multiple of 16 above count, which leaves room for the extra end entry: 15
        // blocks reserve 16 entries, 16 blocks reserve 32.
        m_offsets.reserve((count / 16 + 1) * 16);
        m_offsets.resize(count + 1);
        table.resize(4ull * count);
    } catch (const std::bad_alloc&) {
        m_openError = ERR_FILE_NOTENOUGHMEM;
        return;
    }
    if (m_pBuffer == nullptr || m_pPacked == nullptr) {
        m_openError = ERR_FILE_NOTENOUGHMEM;
        return;
    }
    err = ReadExact(inner, table.data(), LZSS_HEADERSIZE, 4 * count);
    if (err != nullptr) {
        m_openError = err;
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        m_offsets[i] = LoadLE32(table.data() + 4ull * i);
    }
    // The file has no entry for the end of the last block; the file size stands in for it. For
    // this reason the code cuts the inner file whenever the data gets shorter.
    m_offsets[count] = fileSize;
    // Offsets must rise from the end of the table to the end of the file.
    if (m_offsets[0] < dataStart) {
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (m_offsets[i] > m_offsets[i + 1]) {
            return;
        }
    }
    m_dwBlockCount = count;
    m_dwOpenMode = inner->GetOpenMode();
    m_openError = nullptr;
    m_bOpen = true;
}

CLzssFile::~CLzssFile() {
    // Must come before the buffers are freed, since storing a changed block compresses from one
    // into the other. The result is dropped here, so a caller who needs to know it calls Flush
    // first.
    if (m_bOpen) {
        Flush();
    }
    delete[] m_pBuffer;
    delete[] m_pPacked;
}

TClassID CLzssFile::GetClassID() const {
    return CLASSID_CLzssFile;
}

void* CLzssFile::IsA(TClassID id) {
    return id == CLASSID_CLzssFile ? this : CFile::IsA(id);
}

// Decoded length of a block under the current total. With a total of 10000 and blocks of 4096,
// blocks 0 and 1 have 4096 bytes, block 2 has 10000 - 8192 = 1808, and block 3 has 0. LoadBlock
// and WriteBack depend on it, so changing m_dwTotal changes how the last block is read and stored.
DWORD CLzssFile::BlockLength(DWORD index) const {
    const std::uint64_t start = static_cast<std::uint64_t>(index) * m_dwBlockSize;
    if (start >= m_dwTotal) {
        return 0;
    }
    const std::uint64_t left = m_dwTotal - start;
    return left < m_dwBlockSize ? static_cast<DWORD>(left) : m_dwBlockSize;
}

// Describes the form last written to the inner file; changes still waiting in m_pBuffer are not
// counted.
DWORD CLzssFile::GetStoredLength(DWORD index) const {
    return index < m_dwBlockCount ? m_offsets[index + 1] - m_offsets[index] : 0;
}

TError CLzssFile::Read(void* buffer, DWORD count, DWORD* done) {
    if (done != nullptr) {
        *done = 0;
    }
    if (!m_bOpen) {
        return m_openError != nullptr ? m_openError : ERR_INVALIDFORMAT;
    }
    if (m_dwPos > m_dwTotal) {
        return ERR_FILE_EOF;
    }
    // A request past the end is shortened only if the caller can learn of it through done. At
    // position 90 of 100, asking for 20 bytes yields 10 with done, but ERR_FILE_EOF and no copy
    // without it. Exactly at the end, a caller with done gets 0 bytes and no error.
    if (static_cast<std::uint64_t>(m_dwPos) + count > m_dwTotal) {
        if (done == nullptr) {
            return ERR_FILE_EOF;
        }
        count = m_dwTotal - m_dwPos;
    }
    BYTE* out = static_cast<BYTE*>(buffer);
    DWORD copied = 0;
    while (copied < count) {
        const DWORD index = m_dwPos / m_dwBlockSize;
        const DWORD inBlock = m_dwPos % m_dwBlockSize;
        // If the switch fails, the position has moved by just the bytes already copied, so it
        // agrees with done.
        if (static_cast<LONG>(index) != m_nCurrent) {
            TError err = SwitchBlock(static_cast<LONG>(index), true);
            if (err != nullptr) {
                if (done != nullptr) {
                    *done = copied;
                }
                return err;
            }
        }
        DWORD chunk = m_dwBlockSize - inBlock;
        if (chunk > count - copied) {
            chunk = count - copied;
        }
        std::memcpy(out + copied, m_pBuffer + inBlock, chunk);
        copied += chunk;
        m_dwPos += chunk;
    }
    if (done != nullptr) {
        *done = copied;
    }
    return nullptr;
}

TError CLzssFile::Write(const void* buffer, DWORD count, DWORD* done) {
    if (done != nullptr) {
        *done = 0;
    }
    if (!m_bOpen) {
        return m_openError != nullptr ? m_openError : ERR_INVALIDFORMAT;
    }
    const std::uint64_t end = static_cast<std::uint64_t>(m_dwPos) + count;
    if (end > 0xFFFFFFFFull) {
        return ERR_FILE_WRITEFAIL;
    }
    // The stream must grow before any copying, because SwitchBlock refuses an index beyond the
    // block count. SetSize also fills with zeros any gap between the old end and a position beyond
    // it.
    if (end > m_dwTotal) {
        TError err = SetSize(static_cast<DWORD>(end));
        if (err != nullptr) {
            return err;
        }
    }
    const BYTE* in = static_cast<const BYTE*>(buffer);
    DWORD copied = 0;
    while (copied < count) {
        const DWORD index = m_dwPos / m_dwBlockSize;
        const DWORD inBlock = m_dwPos % m_dwBlockSize;
        DWORD chunk = m_dwBlockSize - inBlock;
        if (chunk > count - copied) {
            chunk = count - copied;
        }
        if (static_cast<LONG>(index) != m_nCurrent) {
            // A write that covers the whole block need not decode it first.
            const bool whole = inBlock == 0 && count - copied >= m_dwBlockSize;
            TError err = SwitchBlock(static_cast<LONG>(index), !whole);
            if (err != nullptr) {
                if (done != nullptr) {
                    *done = copied;
                }
                return err;
            }
        }
        std::memcpy(m_pBuffer + inBlock, in + copied, chunk);
        // The block reaches the inner file only at the next SwitchBlock or Flush.
        m_bBlockDirty = true;
        copied += chunk;
        m_dwPos += chunk;
    }
    if (done != nullptr) {
        *done = copied;
    }
    return nullptr;
}

// An origin other than current or end counts from the start. The result is clamped to 0 through
// 0xFFFFFFFF but may lie past the end: Read then reports end of file, while a Write of at least
// one byte extends the stream.
TError CLzssFile::Seek(LONG offset, int origin) {
    std::int64_t base = 0;
    if (origin == FILESEEK_CURRENT) {
        base = m_dwPos;
    } else if (origin == FILESEEK_END) {
        base = m_dwTotal;
    }
    std::int64_t pos = base + offset;
    if (pos < 0) {
        pos = 0;
    }
    if (pos > 0xFFFFFFFFll) {
        pos = 0xFFFFFFFFll;
    }
    m_dwPos = static_cast<DWORD>(pos);
    return nullptr;
}

DWORD CLzssFile::GetSize() {
    return m_dwTotal;
}

DWORD CLzssFile::Tell() {
    return m_dwPos;
}

// Makes the current position the new size, which also lengthens the stream when the position lies
// past the end.
TError CLzssFile::Truncate() {
    if (!m_bOpen) {
        return m_openError != nullptr ? m_openError : ERR_INVALIDFORMAT;
    }
    return SetSize(m_dwPos);
}

TError CLzssFile::Flush() {
    if (!m_bOpen) {
        return m_openError != nullptr ? m_openError : ERR_INVALIDFORMAT;
    }
    CFile* inner = GetInner();
    // Goes first because storing the block can shift the offsets and mark the header as changed,
    // and both are written below.
    TError err = WriteBack();
    if (err != nullptr) {
        return err;
    }
    if (m_bHeaderDirty) {
        const DWORD n = m_dwBlockCount;
        const std::uint64_t dataStart = LZSS_HEADERSIZE + 4ull * n;
        const std::uint64_t dataLength = m_offsets[n] - m_offsets[0];
        if (dataStart + dataLength > 0xFFFFFFFFull) {
            return ERR_FILE_WRITEFAIL;
        }
        // The table takes 4 bytes per block, so a new block count moves the place where the data
        // starts. Going from 2 to 5 blocks lengthens the table by 12 bytes, and the data must move
        // up by 12 before the table is written, or the table would overwrite the first block.
        if (dataStart != m_offsets[0]) {
            err = inner->MoveData(static_cast<DWORD>(dataStart), m_offsets[0], static_cast<DWORD>(dataLength),
                                  kMoveBuffer, nullptr);
            if (err != nullptr) {
                return err;
            }
            // Both values are taken before the loop, which changes m_offsets[0] in its first pass.
            const bool shrank = dataStart < m_offsets[0];
            const DWORD old = m_offsets[0];
            for (DWORD i = 0; i <= n; ++i) {
                m_offsets[i] = static_cast<DWORD>(m_offsets[i] - old + dataStart);
            }
            // Cuts off the bytes left behind by the move down; on the next open they would count
            // as part of the last block.
            if (shrank) {
                err = inner->Seek(static_cast<LONG>(m_offsets[n]), FILESEEK_BEGIN);
                if (err == nullptr) {
                    err = inner->Truncate();
                }
                if (err != nullptr) {
                    return err;
                }
            }
        }
        std::vector<BYTE> head;
        try {
            head.resize(static_cast<std::size_t>(dataStart));
        } catch (const std::bad_alloc&) {
            return ERR_FILE_NOTENOUGHMEM;
        }
        std::memcpy(head.data(), "LZSS", 4);
        StoreLE32(head.data() + 4, m_dwTotal);
        StoreLE32(head.data() + 8, m_dwBlockSize);
        StoreLE16(head.data() + 12, m_wCodeType);
        for (DWORD i = 0; i < n; ++i) {
            StoreLE32(head.data() + LZSS_HEADERSIZE + 4ull * i, m_offsets[i]);
        }
        err = WriteExact(inner, head.data(), 0, static_cast<DWORD>(head.size()));
        if (err != nullptr) {
            return err;
        }
        // Cleared only after the write succeeded, so a later Flush tries again after a failure.
        m_bHeaderDirty = false;
    }
    return inner->Flush();
}

// Changes only the table in memory. The longer table gets its room in the inner file when Flush
// moves the data.
TError CLzssFile::SetBlockCount(DWORD count) {
    if (count == 0) {
        count = 1;
    }
    const DWORD end = m_offsets.empty() ? LZSS_HEADERSIZE + 4 : m_offsets[m_dwBlockCount];
    try {
        const std::size_t capacity = (static_cast<std::size_t>(count) / 16 + 1) * 16;
        if (m_offsets.capacity() < capacity) {
            m_offsets.reserve(capacity);
        }
        m_offsets.resize(static_cast<std::size_t>(count) + 1, end);
    } catch (const std::bad_alloc&) {
        return ERR_FILE_NOTENOUGHMEM;
    }
    // New blocks are empty: they start and end at the end of the data.
    for (DWORD i = m_dwBlockCount; i <= count; ++i) {
        m_offsets[i] = end;
    }
    m_dwBlockCount = count;
    m_bHeaderDirty = true;
    return nullptr;
}

// Grows or shrinks the stream. From 5000 to 13000 bytes with blocks of 4096, the count goes from 2
// to 4 and the edge is block 1. The loop at the end then stores block 1 with its new length of
// 4096 on switching to block 2, stores block 2 on switching to block 3, and leaves block 3 changed
// in the buffer.
TError CLzssFile::SetSize(DWORD length) {
    if (length == m_dwTotal) {
        return nullptr;
    }
    const DWORD oldCount = m_dwBlockCount;
    const DWORD newCount = BlocksFor(length, m_dwBlockSize);
    // The block that ends the data under both lengths changes its length: it is
    // decoded under the old length and stored again under the new one, so that
    // its stored form never keeps a length it no longer has.
    const DWORD edge = (length > m_dwTotal ? oldCount : newCount) - 1;
    // Runs before the total or the table changes, because both the write-back of a changed block
    // and the load use the old lengths and offsets.
    TError err = SwitchBlock(static_cast<LONG>(edge), true);
    if (err != nullptr) {
        return err;
    }
    if (length < m_dwTotal) {
        // Bytes past the new end read as zero if the stream grows again.
        const DWORD keep = static_cast<DWORD>(length - static_cast<std::uint64_t>(edge) * m_dwBlockSize);
        std::memset(m_pBuffer + keep, 0, m_dwBlockSize - keep);
    }
    if (newCount < oldCount) {
        const DWORD end = m_offsets[newCount];
        m_offsets.resize(static_cast<std::size_t>(newCount) + 1);
        m_dwBlockCount = newCount;
        CFile* inner = GetInner();
        err = inner->Seek(static_cast<LONG>(end), FILESEEK_BEGIN);
        if (err == nullptr) {
            err = inner->Truncate();
        }
        if (err != nullptr) {
            return err;
        }
    } else if (newCount > oldCount) {
        err = SetBlockCount(newCount);
        if (err != nullptr) {
            return err;
        }
    }
    m_dwTotal = length;
    m_bHeaderDirty = true;
    m_bBlockDirty = true;
    // Every new block is stored at once, as zeros until written: a block is
    // never left stored shorter than it decodes, which a reader takes for
    // damage.
    for (DWORD i = oldCount; i < newCount; ++i) {
        // Loading is turned off because a new block has no stored bytes yet, which LoadBlock would
        // reject as too short.
        err = SwitchBlock(static_cast<LONG>(i), false);
        if (err != nullptr) {
            return err;
        }
        std::memset(m_pBuffer, 0, m_dwBufferSize);
        m_bBlockDirty = true;
    }
    return nullptr;
}

// Stores the current block if it changed, and shifts everything behind it when its stored length
// differs. A block is kept compressed only if that is strictly shorter; otherwise its plain bytes
// are stored. No flag records the choice: LoadBlock takes a stored length equal to the decoded
// length as plain.
TError CLzssFile::WriteBack() {
    if (m_nCurrent < 0 || !m_bBlockDirty) {
        return nullptr;
    }
    CFile* inner = GetInner();
    const DWORD index = static_cast<DWORD>(m_nCurrent);
    const DWORD length = BlockLength(index);
    DWORD stored = m_dwBufferSize;
    const BYTE* data = m_pPacked;
    TError err = LzssCompress(m_pBuffer, length, m_pPacked, &stored, static_cast<WORD>(m_wCodeType & 0xFF));
    // Lack of memory says nothing about the data, so it is passed on. Other failures, such as
    // tokens that do not fit, lead to plain storage.
    if (err == ERR_FILE_NOTENOUGHMEM) {
        return err;
    }
    if (err != nullptr || stored >= length) {
        data = m_pBuffer;
        stored = length;
    }
    const DWORD start = m_offsets[index];
    const DWORD oldStored = m_offsets[index + 1] - start;
    if (stored != oldStored) {
        const DWORD n = m_dwBlockCount;
        const DWORD after = m_offsets[index + 1];
        const DWORD rest = m_offsets[n] - after;
        const std::int64_t delta = static_cast<std::int64_t>(stored) - oldStored;
        if (static_cast<std::int64_t>(m_offsets[n]) + delta > 0xFFFFFFFFll) {
            return ERR_FILE_WRITEFAIL;
        }
        // The blocks behind must move before the data is written: if a block grows from 100 to 130
        // stored bytes, writing first would destroy 30 bytes of what follows.
        err = inner->MoveData(start + stored, after, rest, kMoveBuffer, nullptr);
        if (err != nullptr) {
            return err;
        }
        for (DWORD i = index + 1; i <= n; ++i) {
            m_offsets[i] = static_cast<DWORD>(m_offsets[i] + delta);
        }
        m_bHeaderDirty = true;
        // The file must end where the last block ends, since the constructor derives that block's
        // length from the file size.
        if (delta < 0) {
            err = inner->Seek(static_cast<LONG>(m_offsets[n]), FILESEEK_BEGIN);
            if (err == nullptr) {
                err = inner->Truncate();
            }
            if (err != nullptr) {
                return err;
            }
        }
    }
    err = WriteExact(inner, data, start, stored);
    if (err != nullptr) {
        return err;
    }
    m_bBlockDirty = false;
    return nullptr;
}

TError CLzssFile::LoadBlock(DWORD index) {
    CFile* inner = GetInner();
    const DWORD length = BlockLength(index);
    const DWORD stored = m_offsets[index + 1] - m_offsets[index];
    // Clears the whole buffer, not just the block's length, so that a short last block is followed
    // by zeros if the stream grows later.
    std::memset(m_pBuffer, 0, m_dwBufferSize);
    // Stored data longer than the block's length is no form the block has.
    if (stored > length) {
        return ERR_INVALIDFORMAT;
    }
    // Shorter than the decoded length means compressed, and equal means plain bytes, matching the
    // choice made in WriteBack.
    if (stored < length) {
        TError err = ReadExact(inner, m_pPacked, m_offsets[index], stored);
        if (err != nullptr) {
            return err;
        }
        // A block decodes to exactly its length: one that comes out shorter
        // lost its end (a cut file, a total that claims more than was
        // stored), and its missing bytes are not to be made up.
        DWORD size = length;
        err = LzssDecompress(m_pPacked, stored, m_pBuffer, &size, static_cast<WORD>(m_wCodeType & 0xFF));
        if (err == nullptr && size != length) {
            err = ERR_INVALIDFORMAT;
        }
        return err;
    }
    return ReadExact(inner, m_pBuffer, m_offsets[index], stored);
}

// Tests the blocks by loading each in turn, after storing any pending change. The block already in
// the buffer is taken as it stands. Since badBlock is 0 on success as well as for a bad first
// block, only the return value tells them apart.
TError CLzssFile::CheckBlocks(DWORD* badBlock) {
    if (badBlock != nullptr) {
        *badBlock = 0;
    }
    if (!m_bOpen) {
        return m_openError != nullptr ? m_openError : ERR_INVALIDFORMAT;
    }
    const LONG current = m_nCurrent;
    for (DWORD i = 0; i < m_dwBlockCount; ++i) {
        // The single block of an empty stream has nothing to decode.
        if (BlockLength(i) == 0) {
            continue;
        }
        TError err = SwitchBlock(static_cast<LONG>(i), true);
        if (err != nullptr) {
            if (badBlock != nullptr) {
                *badBlock = i;
            }
            return err;
        }
    }
    // The block that was current before is current again.
    if (current >= 0 && current != m_nCurrent) {
        return SwitchBlock(current, true);
    }
    return nullptr;
}

// Makes a block current; a negative index just stores the old one and leaves none current. With
// load false the buffer keeps its former contents, so the caller must fill it completely and mark
// it changed.
TError CLzssFile::SwitchBlock(LONG index, bool load) {
    if (!m_bOpen) {
        return m_openError != nullptr ? m_openError : ERR_INVALIDFORMAT;
    }
    if (index >= static_cast<LONG>(m_dwBlockCount)) {
        return ERR_INDEXOUTOFRANGE;
    }
    TError err = WriteBack();
    if (err != nullptr) {
        return err;
    }
    if (index == m_nCurrent && index >= 0) {
        return nullptr;
    }
    // Loading overwrites the buffer, so no block counts as current until it succeeds. After a
    // failure, WriteBack then finds nothing to store and half-loaded data cannot reach the inner
    // file.
    m_nCurrent = -1;
    if (index >= 0 && load) {
        err = LoadBlock(static_cast<DWORD>(index));
        if (err != nullptr) {
            return err;
        }
    }
    m_nCurrent = index;
    return nullptr;
}
