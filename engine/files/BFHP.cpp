/*
 * Keeps many resizable pieces of data in one file cut into equal blocks, with a header at the
 * start. A handle is the number of a head block, which holds the size, the tree depth and the
 * first entries of a tree of index blocks leading to the data blocks. Head, index and free-list
 * blocks pass through a few write-back buffers, while data goes straight between the caller and
 * the file. Realloc grows or shrinks the tree one block at a time, and Alloc and Free are built on
 * it. Changes to the header and buffers are sure to be in the file only after Flush or Close.
 */
#include "engine/files/BFHP.h"

#include "engine/files/Vfs.h"

#include <cstring>
#include <new>

namespace {

// Built byte by byte, so the file reads the same whatever the machine's byte order. Each byte is
// widened before its shift, since p[3] << 24 could overflow a signed int.
DWORD GetU32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

void PutU32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

// Entry e of a head block (after its 8-byte head) or of an index block.
BYTE* HeadEntry(BYTE* head, DWORD e) {
    return head + 8 + 4 * static_cast<std::size_t>(e);
}
BYTE* IndexEntry(BYTE* block, DWORD e) {
    return block + 4 * static_cast<std::size_t>(e);
}

// Rounds up without adding to size first. With 512-byte blocks, 512 bytes need 1 block and 513
// need 2; zero is taken apart because size - 1 would wrap.
DWORD BlocksForSize(std::uint64_t size, DWORD blockSize) {
    return size == 0 ? 0 : static_cast<DWORD>((size - 1) / blockSize + 1);
}

} // namespace

CBFHP::CBFHP() = default;

CBFHP::~CBFHP() {
    Close();
}

TClassID CBFHP::GetClassID() const {
    return CLASSID_CBFHP;
}

void* CBFHP::IsA(TClassID id) {
    return id == CLASSID_CBFHP ? this : CFileHandlePool::IsA(id);
}

// Also serves as the reset before Create and Open, so it must work with no file open. Writing back
// needs both the file and the buffers and therefore comes first. A failure of this last Flush is
// not reported: a caller who has to know calls Flush beforehand.
void CBFHP::Close() {
    if (m_pFile != nullptr) {
        WriteBackLocked();
        Flush();
        delete m_pFile;
        m_pFile = nullptr;
    }
    for (TBuffer& b : m_buffers) {
        delete[] b.data;
        b = TBuffer{0, false, nullptr};
    }
}

// On failure the buffers already made stay in place for the caller to release: Open does so
// itself, Create leaves them to Close. Block number 0 marks a buffer as empty, which works because
// block 0 holds the header.
TError CBFHP::AllocBuffers() {
    for (TBuffer& b : m_buffers) {
        b.data = new (std::nothrow) BYTE[m_blockSize];
        if (b.data == nullptr) {
            return ERR_ALLOCFAIL;
        }
        std::memset(b.data, 0, m_blockSize);
        b.block = 0;
        b.dirty = false;
    }
    return nullptr;
}

TError CBFHP::WriteHeader() {
    BYTE header[BFHP_HEADERSIZE];
    std::memcpy(header, "HPFS", 4);
    PutU32(header + 4, m_blockSize);
    PutU32(header + 8, m_next);
    PutU32(header + 12, m_max);
    PutU32(header + 16, m_freeCount);
    PutU32(header + 20, m_freeBlock);
    // The size of a head block's fixed part, ahead of its entries. Open refuses a file with
    // another value here.
    PutU32(header + 24, 8);
    PutU32(header + 28, m_user);
    DWORD done = 0;
    TError err = m_pFile->WriteAt(header, 0, BFHP_HEADERSIZE, &done);
    if (err == nullptr && done != BFHP_HEADERSIZE) {
        err = ERR_FILE_WRITEFAIL;
    }
    // The flag is cleared only after a complete write, so a failed one is tried again by the next
    // Flush.
    if (err == nullptr) {
        m_bHeaderDirty = false;
    }
    return err;
}

TError CBFHP::Create(const char* path, DWORD blockSize, DWORD maxBlocks) {
    // Checked before the file is opened, as creating it comes first and the other Create leaves a
    // file it refuses for bad parameters undeleted.
    if (path == nullptr || blockSize % 4 != 0 || blockSize < BFHP_MINBLOCKSIZE ||
        blockSize > BFHP_MAXBLOCKSIZE) {
        return ERR_BADPARAMS;
    }
    TError err = nullptr;
    CFile* file = VfsOpen(path, FILEMODE_CREATE_RW_SHAREALL, &err);
    if (file == nullptr) {
        return err != nullptr ? err : ERR_FILE_OPENFAIL;
    }
    return Create(file, blockSize, maxBlocks);
}

TError CBFHP::Create(CFile* file, DWORD blockSize, DWORD maxBlocks) {
    if (file == nullptr || blockSize % 4 != 0 || blockSize < BFHP_MINBLOCKSIZE ||
        blockSize > BFHP_MAXBLOCKSIZE) {
        return ERR_BADPARAMS;
    }
    Close();
    // From here on the pool owns the file, even if a later step fails: Close then deletes it. With
    // bad parameters the function returned earlier and the file still belongs to the caller.
    m_pFile = file;
    m_blockSize = blockSize;
    m_next = FirstBlock();
    m_max = maxBlocks;
    m_freeCount = 0;
    m_freeBlock = 0;
    m_user = 0;
    m_bHeaderDirty = true;
    TError err = m_pFile->Seek(0, FILESEEK_BEGIN);
    if (err == nullptr) {
        err = m_pFile->Truncate();
    }
    if (err == nullptr) {
        err = AllocBuffers();
    }
    if (err == nullptr) {
        err = WriteHeader();
        // WriteHeader has just cleared the flag; setting it again makes the next Flush write the
        // header once more, even if nothing was allocated.
        m_bHeaderDirty = true;
    }
    return err;
}

// Takes the file over only on success, at the very end. After an error the caller still owns it
// and can try it as another format, as OpenArchiveSource does. Whatever the pool held before is
// closed in either case, unless file is null.
TError CBFHP::Open(CFile* file) {
    if (file == nullptr) {
        return ERR_BADPARAMS;
    }
    Close();
    BYTE header[BFHP_HEADERSIZE];
    DWORD done = 0;
    TError err = file->ReadAt(header, 0, BFHP_HEADERSIZE, &done);
    if (err != nullptr && err != ERR_FILE_EOF) {
        return err;
    }
    if (done != BFHP_HEADERSIZE || std::memcmp(header, "HPFS", 4) != 0) {
        return ERR_INVALIDFORMAT;
    }
    const DWORD blockSize = GetU32(header + 4);
    const DWORD next = GetU32(header + 8);
    const DWORD max = GetU32(header + 12);
    const DWORD freeCount = GetU32(header + 16);
    const DWORD freeBlock = GetU32(header + 20);
    const DWORD headSize = GetU32(header + 24);
    if (blockSize % 4 != 0 || blockSize < BFHP_MINBLOCKSIZE || blockSize > BFHP_MAXBLOCKSIZE ||
        headSize != 8) {
        return ERR_INVALIDFORMAT;
    }
    const DWORD first = (BFHP_HEADERSIZE - 1) / blockSize + 1;
    // File positions are 32-bit products of block number and block size, so the end of the last
    // block must stay within 4 GB. With this check ReadBlock and Transfer can multiply without
    // wrapping.
    if (next < first || static_cast<std::uint64_t>(next) * blockSize > 0xFFFFFFFFull) {
        return ERR_INVALIDFORMAT;
    }
    // Free blocks are counted among those after the header, so there can't be more of them than
    // that. While the count is above zero, the current free-list block must be one of them too.
    if (freeCount > next - first || (freeCount > 0 && (freeBlock < first || freeBlock >= next))) {
        return ERR_INVALIDFORMAT;
    }
    // Every block in use starts inside the file (the last one may end early):
    // sizes read from the blocks are then bounded by the file.
    if (static_cast<std::uint64_t>(next - 1) * blockSize >= file->GetSize()) {
        return ERR_INVALIDFORMAT;
    }
    m_blockSize = blockSize;
    m_next = next;
    m_max = max;
    m_freeCount = freeCount;
    m_freeBlock = freeBlock;
    m_user = GetU32(header + 28);
    m_bHeaderDirty = false;
    err = AllocBuffers();
    if (err != nullptr) {
        for (TBuffer& b : m_buffers) {
            delete[] b.data;
            b = TBuffer{0, false, nullptr};
        }
        return err;
    }
    m_pFile = file;
    return nullptr;
}

void CBFHP::SetUserValue(DWORD value) {
    if (value != m_user) {
        m_user = value;
        m_bHeaderDirty = true;
    }
}

// The handle may be wider than 32 bits. Comparing before the cast keeps a large value from being
// cut down to the number of some real block.
bool CBFHP::IsValidHandle(THandleBlock handle) const {
    return m_pFile != nullptr && handle <= 0xFFFFFFFFu && IsValidBlock(static_cast<DWORD>(handle));
}

// Caps the block limit so that positions fit in 32 bits. With 512-byte blocks the cap is 8388607,
// whatever larger limit the header gives.
DWORD CBFHP::EffectiveMax() const {
    const DWORD fit = static_cast<DWORD>(0xFFFFFFFFull / m_blockSize);
    return m_max < fit ? m_max : fit;
}

std::uint64_t CBFHP::Capacity(int depth) const {
    // Past 2^40 blocks (more than any handle of 4 GB needs) the count stops
    // growing instead of wrapping round.
    constexpr std::uint64_t kLimit = 1ull << 40;
    // Data blocks reachable at a depth: with 512-byte blocks the head has 126 entries and an index
    // block 128, so depth 0 reaches 126 blocks, depth 1 16128 and depth 2 2064384.
    std::uint64_t n = (m_blockSize - 8) / 4;
    for (int i = 0; i < depth && n < kLimit; ++i) {
        n *= m_blockSize / 4;
    }
    return n < kLimit ? n : kLimit;
}

std::uint64_t CBFHP::IndexBlocksFor(std::uint64_t dataBlocks, int depth) const {
    if (dataBlocks == 0) {
        return 0;
    }
    // Each level needs one index block per span of data blocks, rounded up. With 512-byte blocks,
    // 300 data blocks at depth 2 take 3 blocks on the lower level and 1 above, 4 in all.
    std::uint64_t total = 0;
    std::uint64_t span = 1;
    for (int level = 0; level < depth; ++level) {
        span *= m_blockSize / 4;
        total += (dataBlocks - 1) / span + 1;
    }
    return total;
}

TError CBFHP::ReadBlock(DWORD block, BYTE* data) {
    DWORD done = 0;
    TError err = m_pFile->ReadAt(data, block * m_blockSize, m_blockSize, &done);
    if (err != nullptr && err != ERR_FILE_EOF) {
        return err;
    }
    // The file may end inside its last block: the rest reads as zeros.
    if (done < m_blockSize) {
        std::memset(data + done, 0, m_blockSize - done);
    }
    return nullptr;
}

TError CBFHP::WriteBlock(DWORD block, const BYTE* data) {
    DWORD done = 0;
    TError err = m_pFile->WriteAt(data, block * m_blockSize, m_blockSize, &done);
    if (err == nullptr && done != m_blockSize) {
        err = ERR_FILE_WRITEFAIL;
    }
    return err;
}

// Makes a slot hold a block, writing out what it held if that was changed. With load the contents
// come from the file; without it the block is new, starts as zeros and is dirty at once. A slot
// that already holds the block is left as it is, which makes repeated calls cheap.
TError CBFHP::UseBuffer(int slot, DWORD block, bool load) {
    TBuffer& buf = m_buffers[slot];
    if (buf.block == block && block != 0) {
        return nullptr;
    }
    // One copy of a block at a time: another buffer holding it goes first.
    for (int i = 0; i < kSlotCount; ++i) {
        TBuffer& other = m_buffers[i];
        if (i != slot && other.block == block && block != 0) {
            if (other.dirty) {
                TError err = WriteBlock(other.block, other.data);
                if (err != nullptr) {
                    return err;
                }
            }
            other.block = 0;
            other.dirty = false;
        }
    }
    if (buf.dirty && buf.block != 0) {
        TError err = WriteBlock(buf.block, buf.data);
        if (err != nullptr) {
            return err;
        }
    }
    // The slot counts as empty until the new contents are in. If the read fails, no half-filled
    // buffer passes for a block.
    buf.block = 0;
    buf.dirty = false;
    if (load) {
        TError err = ReadBlock(block, buf.data);
        if (err != nullptr) {
            return err;
        }
    } else {
        std::memset(buf.data, 0, m_blockSize);
        buf.dirty = true;
    }
    buf.block = block;
    return nullptr;
}

// Drops a block's buffer without writing it. Used when the block changes its role, so that old
// contents can't be written over the new ones later.
void CBFHP::ForgetBlock(DWORD block) {
    for (TBuffer& b : m_buffers) {
        if (b.block == block) {
            b.block = 0;
            b.dirty = false;
        }
    }
}

// Brings the head into its slot, where LocateBlock, AppendBlock and RemoveBlock expect it, and
// checks its fields before they are used. With 512-byte blocks the largest size needs 8388608 data
// blocks; depth 2 falls short of that, so depth 3 can be valid but depth 4 is refused.
TError CBFHP::LoadHead(THandleBlock handle, DWORD* size, int* depth) {
    if (!IsValidHandle(handle)) {
        return m_pFile == nullptr ? ERR_UNKNOWN : ERR_BADPARAMS;
    }
    TError err = UseBuffer(kHeadSlot, static_cast<DWORD>(handle), true);
    if (err != nullptr) {
        return err;
    }
    BYTE* head = m_buffers[kHeadSlot].data;
    *size = GetU32(head);
    *depth = head[4] | head[5] << 8;
    // A tree is never deeper than the largest size a handle can have needs.
    if (*depth > BFHP_MAXDEPTH ||
        (*depth > 0 && Capacity(*depth - 1) >= BlocksForSize(0xFFFFFFFFu, m_blockSize))) {
        return ERR_INVALIDFORMAT;
    }
    if (BlocksForSize(*size, m_blockSize) > Capacity(*depth)) {
        return ERR_INVALIDFORMAT;
    }
    return nullptr;
}

// Takes a block from the free list first and only then extends the file. Returns 0 on failure,
// with the reason in m_lastError; 0 can't be a real result because the header is there.
DWORD CBFHP::AllocBlock() {
    const DWORD perBlock = m_blockSize / 4;
    DWORD block = 0;
    if (m_freeCount > 0) {
        if (!IsValidBlock(m_freeBlock) || UseBuffer(kFreeSlot, m_freeBlock, true) != nullptr) {
            m_lastError = ERR_INVALIDFORMAT;
            return 0;
        }
        BYTE* list = m_buffers[kFreeSlot].data;
        // Entry 0 of a list block links to the previous list block and the others name free
        // blocks; the list block counts as free itself. With 128 entries and 130 free blocks,
        // entry 1 is taken first, then at 129 the position is 0 and the list block itself goes.
        const DWORD pos = (m_freeCount - 1) % perBlock;
        if (pos == 0) {
            // The free-list block itself is handed out; the previous one becomes current.
            block = m_freeBlock;
            m_freeBlock = GetU32(IndexEntry(list, 0));
        } else {
            block = GetU32(IndexEntry(list, pos));
            PutU32(IndexEntry(list, pos), 0);
            m_buffers[kFreeSlot].dirty = true;
        }
        if (!IsValidBlock(block)) {
            m_lastError = ERR_INVALIDFORMAT;
            return 0;
        }
        --m_freeCount;
        if (m_freeCount == 0) {
            m_freeBlock = 0;
        }
        // The block may still sit in a buffer, such as the free-list slot when the list block
        // itself is handed out. If it becomes a data block, a late write of that buffer would
        // destroy data Transfer wrote directly to the file.
        ForgetBlock(block);
    } else if (m_next < EffectiveMax()) {
        block = m_next++;
    } else {
        m_lastError = ERR_FILE_DISKFULL;
        return 0;
    }
    m_bHeaderDirty = true;
    return block;
}

TError CBFHP::FreeBlock(DWORD block) {
    if (!IsValidBlock(block)) {
        return ERR_INVALIDFORMAT;
    }
    // What the block held no longer matters, and a dirty buffer of it must not be written after
    // the file is cut or the block reused.
    ForgetBlock(block);
    m_bHeaderDirty = true;
    if (block == m_next - 1) {
        // The last block goes back to the end of the file.
        --m_next;
        if (m_pFile->GetSize() > static_cast<std::uint64_t>(m_next) * m_blockSize) {
            TError err = m_pFile->Seek(static_cast<LONG>(m_next * m_blockSize), FILESEEK_BEGIN);
            if (err == nullptr) {
                err = m_pFile->Truncate();
            }
            return err;
        }
        return nullptr;
    }
    const DWORD perBlock = m_blockSize / 4;
    const DWORD pos = m_freeCount % perBlock;
    if (pos == 0) {
        // The current free-list block is full (or there is none): the freed
        // block starts a new one.
        TError err = UseBuffer(kFreeSlot, block, false);
        if (err != nullptr) {
            return err;
        }
        // The new list block links back to the one that just filled up, or to 0 if the list was
        // empty. AllocBlock follows this link when it hands the block out.
        PutU32(IndexEntry(m_buffers[kFreeSlot].data, 0), m_freeCount > 0 ? m_freeBlock : 0);
        m_freeBlock = block;
    } else {
        TError err = UseBuffer(kFreeSlot, m_freeBlock, true);
        if (err != nullptr) {
            return err;
        }
        PutU32(IndexEntry(m_buffers[kFreeSlot].data, pos), block);
    }
    m_buffers[kFreeSlot].dirty = true;
    ++m_freeCount;
    return nullptr;
}

// Turns the position of a data block within a handle into its block number. LoadHead must have
// been called for the handle just before. Each level has its own slot, so looking up neighbouring
// positions reads an index block only when the walk crosses into another one.
TError CBFHP::LocateBlock(DWORD index, int depth, DWORD* block) {
    const DWORD perBlock = m_blockSize / 4;
    // Data blocks below one head entry: 1, 128 or 16384 at depths 0, 1 and 2 with 512-byte blocks.
    // Position 300 at depth 1 is head entry 2, then index entry 44.
    std::uint64_t span = Capacity(depth) / ((m_blockSize - 8) / 4);
    DWORD b = GetU32(HeadEntry(m_buffers[kHeadSlot].data, static_cast<DWORD>(index / span)));
    for (int level = 1; level <= depth; ++level) {
        if (!IsValidBlock(b)) {
            return ERR_INVALIDFORMAT;
        }
        TError err = UseBuffer(kHeadSlot + level, b, true);
        if (err != nullptr) {
            return err;
        }
        span /= perBlock;
        b = GetU32(
            IndexEntry(m_buffers[kHeadSlot + level].data, static_cast<DWORD>((index / span) % perBlock)));
    }
    if (!IsValidBlock(b)) {
        return ERR_INVALIDFORMAT;
    }
    *block = b;
    return nullptr;
}

// Adds one data block at position index, which must be the first unused one, creating index blocks
// on the way down as needed. The depth passed in is raised when the tree gains a level. Size is
// left for Realloc to set at the end.
TError CBFHP::AppendBlock(DWORD index, int* depth) {
    const DWORD perBlock = m_blockSize / 4;
    const DWORD headEntries = (m_blockSize - 8) / 4;
    BYTE* head = m_buffers[kHeadSlot].data;
    if (index == Capacity(*depth)) {
        // The top level is full: the head's entries move to a new index block.
        if (*depth == BFHP_MAXDEPTH) {
            return ERR_POOL_OVERMAXSIZE;
        }
        const DWORD top = AllocBlock();
        if (top == 0) {
            return m_lastError;
        }
        TError err = UseBuffer(kHeadSlot + 1, top, false);
        if (err != nullptr) {
            return err;
        }
        // All old entries fit, as the head has two fewer than an index block. With 512-byte
        // blocks, position 126 is the first to need this: the 126 entries move down, and the new
        // block becomes entry 126 beside them.
        std::memcpy(m_buffers[kHeadSlot + 1].data, HeadEntry(head, 0),
                    4 * static_cast<std::size_t>(headEntries));
        std::memset(HeadEntry(head, 0), 0, 4 * static_cast<std::size_t>(headEntries));
        PutU32(HeadEntry(head, 0), top);
        ++*depth;
        head[4] = static_cast<BYTE>(*depth);
        head[5] = 0;
        m_buffers[kHeadSlot].dirty = true;
    }
    std::uint64_t span = Capacity(*depth) / headEntries;
    BYTE* entry = HeadEntry(head, static_cast<DWORD>(index / span));
    int slot = kHeadSlot;
    for (int level = 1; level <= *depth; ++level) {
        DWORD b = GetU32(entry);
        TError err = nullptr;
        if (b == 0) {
            b = AllocBlock();
            if (b == 0) {
                return m_lastError;
            }
            // The parent's slot is marked before moving down, as the new number exists only in
            // that buffer until it is written.
            PutU32(entry, b);
            m_buffers[slot].dirty = true;
            err = UseBuffer(kHeadSlot + level, b, false);
        } else if (!IsValidBlock(b)) {
            err = ERR_INVALIDFORMAT;
        } else {
            err = UseBuffer(kHeadSlot + level, b, true);
        }
        if (err != nullptr) {
            return err;
        }
        slot = kHeadSlot + level;
        span /= perBlock;
        entry = IndexEntry(m_buffers[slot].data, static_cast<DWORD>((index / span) % perBlock));
    }
    const DWORD data = AllocBlock();
    if (data == 0) {
        return m_lastError;
    }
    PutU32(entry, data);
    m_buffers[slot].dirty = true;
    return nullptr;
}

// Removes the data block at position index, which must be the handle's last. The way down is
// recorded in entryIndex and blocks, so that index blocks left empty can be freed on the way back
// up.
TError CBFHP::RemoveBlock(DWORD index, int depth) {
    const DWORD perBlock = m_blockSize / 4;
    const DWORD headEntries = (m_blockSize - 8) / 4;
    std::uint64_t span = Capacity(depth) / headEntries;
    DWORD entryIndex[BFHP_MAXDEPTH + 1];
    DWORD blocks[BFHP_MAXDEPTH + 1];
    entryIndex[0] = static_cast<DWORD>(index / span);
    blocks[0] = 0;
    DWORD b = GetU32(HeadEntry(m_buffers[kHeadSlot].data, entryIndex[0]));
    for (int level = 1; level <= depth; ++level) {
        if (!IsValidBlock(b)) {
            return ERR_INVALIDFORMAT;
        }
        TError err = UseBuffer(kHeadSlot + level, b, true);
        if (err != nullptr) {
            return err;
        }
        blocks[level] = b;
        span /= perBlock;
        entryIndex[level] = static_cast<DWORD>((index / span) % perBlock);
        b = GetU32(IndexEntry(m_buffers[kHeadSlot + level].data, entryIndex[level]));
    }
    // The data block, then every index block whose first entry went with it.
    for (int level = depth; level >= 0; --level) {
        BYTE* entry = level == 0 ? HeadEntry(m_buffers[kHeadSlot].data, entryIndex[0])
                                 : IndexEntry(m_buffers[kHeadSlot + level].data, entryIndex[level]);
        PutU32(entry, 0);
        m_buffers[kHeadSlot + level].dirty = true;
        TError err = FreeBlock(b);
        if (err != nullptr) {
            return err;
        }
        // Blocks go from the end, so a removed entry 0 means the index block is now empty and is
        // freed next. Any other entry leaves earlier ones in use, and the climb stops.
        if (level == 0 || entryIndex[level] != 0) {
            break;
        }
        b = blocks[level];
    }
    return nullptr;
}

// Returns the same handle on success, as the head block never moves, and 0 on failure with
// m_lastError set. A smaller size keeps the tree's depth, except that size 0 resets it to 0.
THandleBlock CBFHP::Realloc(THandleBlock handle, std::size_t size) {
    DWORD oldSize = 0;
    int depth = 0;
    TError err = LoadHead(handle, &oldSize, &depth);
    if (err != nullptr) {
        m_lastError = err;
        return 0;
    }
    if (size > 0xFFFFFFFFu) {
        m_lastError = ERR_POOL_OVERMAXSIZE;
        return 0;
    }
    const DWORD oldBlocks = BlocksForSize(oldSize, m_blockSize);
    const DWORD newBlocks = BlocksForSize(size, m_blockSize);
    int newDepth = depth;
    while (newDepth < BFHP_MAXDEPTH && Capacity(newDepth) < newBlocks) {
        ++newDepth;
    }
    if (Capacity(newDepth) < newBlocks) {
        m_lastError = ERR_POOL_OVERMAXSIZE;
        return 0;
    }
    if (newBlocks > oldBlocks) {
        // Space is checked before the tree is touched. Blocks the handle already has count as
        // available, since needed covers the whole new tree, including any added levels.
        const std::uint64_t own = oldBlocks + IndexBlocksFor(oldBlocks, depth);
        const std::uint64_t needed = newBlocks + IndexBlocksFor(newBlocks, newDepth);
        const DWORD max = EffectiveMax();
        const std::uint64_t unused = max > m_next ? max - m_next : 0;
        const std::uint64_t available = static_cast<std::uint64_t>(m_freeCount) + unused + own;
        if (available < needed) {
            m_lastError = ERR_FILE_DISKFULL;
            return 0;
        }
    }
    for (DWORD i = oldBlocks; i < newBlocks; ++i) {
        // AppendBlock may have changed the depth, so it is taken from the head on each pass. That
        // costs no file access while the head stays in its slot.
        err = LoadHead(handle, &oldSize, &depth);
        if (err == nullptr) {
            err = AppendBlock(i, &depth);
        }
        if (err != nullptr) {
            m_lastError = err;
            return 0;
        }
    }
    for (DWORD i = oldBlocks; i > newBlocks; --i) {
        err = LoadHead(handle, &oldSize, &depth);
        if (err == nullptr) {
            err = RemoveBlock(i - 1, depth);
        }
        if (err != nullptr) {
            m_lastError = err;
            return 0;
        }
    }
    err = UseBuffer(kHeadSlot, static_cast<DWORD>(handle), true);
    if (err != nullptr) {
        m_lastError = err;
        return 0;
    }
    BYTE* head = m_buffers[kHeadSlot].data;
    // The size changes only after all blocks are in place or gone; until then the head shows the
    // old one.
    PutU32(head, static_cast<DWORD>(size));
    if (newBlocks == 0) {
        head[4] = 0;
        head[5] = 0;
    }
    m_buffers[kHeadSlot].dirty = true;
    m_lastError = nullptr;
    return handle;
}

THandleBlock CBFHP::Alloc(std::size_t size) {
    if (m_pFile == nullptr) {
        m_lastError = ERR_UNKNOWN;
        return 0;
    }
    const DWORD block = AllocBlock();
    if (block == 0) {
        return 0;
    }
    // A zeroed head already describes a valid empty handle of size 0 and depth 0, so Alloc(0)
    // needs nothing more.
    TError err = UseBuffer(kHeadSlot, block, false);
    if (err != nullptr) {
        m_lastError = err;
        FreeBlock(block);
        return 0;
    }
    if (size != 0 && Realloc(block, size) == 0) {
        // The clean-up sets m_lastError itself, so the first reason is saved and restored.
        const TError reason = m_lastError;
        Realloc(block, 0);
        FreeBlock(block);
        m_lastError = reason;
        return 0;
    }
    m_lastError = nullptr;
    return block;
}

// Realloc to 0 gives back the data and index blocks, then the head block goes. If that fails, the
// head is kept, as it is the only way to the blocks left.
void CBFHP::Free(THandleBlock handle) {
    if (Realloc(handle, 0) != 0) {
        FreeBlock(static_cast<DWORD>(handle));
    }
}

// A result of 0 means either an empty handle or an error; m_lastError is null only in the first
// case.
std::size_t CBFHP::Size(THandleBlock handle) {
    DWORD size = 0;
    int depth = 0;
    m_lastError = LoadHead(handle, &size, &depth);
    if (m_lastError != nullptr) {
        return 0;
    }
    // The handle's head, index and data blocks are blocks in use: a size that
    // needs more is damage, refused before any caller allocates for it.
    const std::uint64_t blocks = BlocksForSize(size, m_blockSize);
    const std::uint64_t inUse = m_next - FirstBlock() - m_freeCount;
    if (1 + blocks + IndexBlocksFor(blocks, depth) > inUse) {
        m_lastError = ERR_INVALIDFORMAT;
        return 0;
    }
    // The tree reaches the last block the size needs (a few block reads): a
    // file that stands for more than it holds (a compressed stream of zeros)
    // fails here rather than after a caller allocated the size.
    DWORD last = 0;
    if (blocks != 0 && LocateBlock(static_cast<DWORD>(blocks - 1), depth, &last) != nullptr) {
        m_lastError = ERR_INVALIDFORMAT;
        return 0;
    }
    return size;
}

// Gives -1 for a handle that can't be read, and unlike Size leaves m_lastError alone.
int CBFHP::GetDepth(THandleBlock handle) {
    DWORD size = 0;
    int depth = 0;
    return LoadHead(handle, &size, &depth) == nullptr ? depth : -1;
}

// Shared by Read and Write. A range running past the end is shortened, but an offset at or past
// the end is refused, even for a count of 0. Nothing grows here: Realloc has to make the room
// first.
TError CBFHP::Transfer(THandleBlock handle, BYTE* data, std::size_t offset, std::size_t count, bool write) {
    DWORD size = 0;
    int depth = 0;
    TError err = LoadHead(handle, &size, &depth);
    if (err != nullptr) {
        return err;
    }
    if (offset >= size) {
        return ERR_BADPARAMS;
    }
    if (count > size - offset) {
        count = size - offset;
    }
    while (count > 0) {
        const DWORD index = static_cast<DWORD>(offset / m_blockSize);
        const DWORD inBlock = static_cast<DWORD>(offset % m_blockSize);
        DWORD first = 0;
        err = LoadHead(handle, &size, &depth);
        if (err == nullptr) {
            err = LocateBlock(index, depth, &first);
        }
        if (err != nullptr) {
            return err;
        }
        // Extend the run while the following blocks are numbered consecutively.
        std::size_t run = m_blockSize - inBlock;
        DWORD next = index + 1;
        while (run < count) {
            DWORD b = 0;
            err = LocateBlock(next, depth, &b);
            if (err != nullptr) {
                return err;
            }
            if (b != first + (next - index)) {
                break;
            }
            run += m_blockSize;
            ++next;
        }
        if (run > count) {
            run = count;
        }
        const DWORD position = first * m_blockSize + inBlock;
        DWORD done = 0;
        if (write) {
            err = m_pFile->WriteAt(data, position, static_cast<DWORD>(run), &done);
            if (err == nullptr && done != run) {
                err = ERR_FILE_WRITEFAIL;
            }
            if (err != nullptr) {
                return err;
            }
        } else {
            err = m_pFile->ReadAt(data, position, static_cast<DWORD>(run), &done);
            if (err != nullptr && err != ERR_FILE_EOF) {
                return err;
            }
            // Blocks the file does not reach yet read as zeros.
            if (done < run) {
                std::memset(data + done, 0, run - done);
            }
        }
        data += run;
        offset += run;
        count -= run;
    }
    return nullptr;
}

TError CBFHP::Read(THandleBlock handle, void* destination, std::size_t offset, std::size_t count) {
    return Transfer(handle, static_cast<BYTE*>(destination), offset, count, false);
}

TError CBFHP::Write(THandleBlock handle, const void* source, std::size_t offset, std::size_t count) {
    return Transfer(handle, const_cast<BYTE*>(static_cast<const BYTE*>(source)), offset, count, true);
}

// Writes the header and all changed buffers, going on after an error so that as much as possible
// is saved, and returns the first error met. A buffer that fails stays dirty for the next attempt.
TError CBFHP::Flush() {
    if (m_pFile == nullptr) {
        return ERR_UNKNOWN;
    }
    TError first = nullptr;
    if (m_bHeaderDirty) {
        first = WriteHeader();
    }
    for (TBuffer& b : m_buffers) {
        if (b.dirty && b.block != 0) {
            TError err = WriteBlock(b.block, b.data);
            if (err == nullptr) {
                b.dirty = false;
            } else if (first == nullptr) {
                first = err;
            }
        }
    }
    // Blocks handed out but never written still start inside the file, as
    // Open requires: a zero byte (what such a block reads as) reaches the last.
    const std::uint64_t lastStart = static_cast<std::uint64_t>(m_next - 1) * m_blockSize;
    if (first == nullptr && m_pFile->GetSize() <= lastStart) {
        const BYTE zero = 0;
        DWORD done = 0;
        first = m_pFile->WriteAt(&zero, static_cast<DWORD>(lastStart), 1, &done);
        if (first == nullptr && done != 1) {
            first = ERR_FILE_WRITEFAIL;
        }
    }
    TError err = m_pFile->Flush();
    return first != nullptr ? first : err;
}
