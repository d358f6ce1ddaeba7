// CBFHP: a block file. One file cut into fixed-size blocks holds any number of
// growable byte strings ("handles"), each a small tree of blocks, with a list
// of free blocks.
//
// Header (32 bytes at offset 0, u32 fields): "HPFS", block size, next
// never-used block, maximum number of blocks, number of free blocks, current
// free-list block, 8 (size of a handle's head), user value. Block b lies at
// b x block size. A handle is the number of its head block: u32 size, u16
// depth, u16 0, then (block size - 8) / 4 block numbers; with depth d > 0 they
// point to index blocks of block size / 4 entries, d levels deep. A free-list
// block holds the previous free-list block in entry 0 and free blocks after it.
#pragma once

#include "compat/WinTypes.h"
#include "engine/files/File.h"
#include "engine/files/FileHandlePool.h"

constexpr DWORD BFHP_HEADERSIZE = 32;
constexpr DWORD BFHP_NOLIMIT = 0xFFFFFFFF;
// Block sizes a block file may have: a multiple of 4 in this range.
constexpr DWORD BFHP_MINBLOCKSIZE = 16;
constexpr DWORD BFHP_MAXBLOCKSIZE = 1u << 20;
// Index levels below a head block (one block buffer each).
constexpr int BFHP_MAXDEPTH = 5;

class CBFHP : public CFileHandlePool {
public:
    CBFHP();
    // Writes locked handles and buffers back, then destroys the file.
    ~CBFHP() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // Opens `path` for reading and writing (created or replaced, shared) and
    // creates a block file on it.
    TError Create(const char* path, DWORD blockSize, DWORD maxBlocks);
    // Empties `file` and starts a block file on it; the file belongs to this
    // pool from then on. BADPARAMS for a null file or a block size that is not
    // a multiple of 4 between BFHP_MINBLOCKSIZE and BFHP_MAXBLOCKSIZE.
    TError Create(CFile* file, DWORD blockSize, DWORD maxBlocks);
    // Reads the header of `file`. On success the file belongs to this pool; on
    // failure it stays the caller's. INVALIDFORMAT for a wrong magic or a
    // damaged header.
    TError Open(CFile* file);

    // A new handle of `size` bytes, 0 when the file is full.
    THandleBlock Alloc(std::size_t size) override;
    // Resizes the handle's block tree; the handle, or 0 when not enough blocks
    // are left (last error DISKFULL) or the handle is damaged.
    THandleBlock Realloc(THandleBlock handle, std::size_t size) override;
    void Free(THandleBlock handle) override;
    std::size_t Size(THandleBlock handle) override;
    // Transfer inside the handle's contents: BADPARAMS for an offset at or past
    // the size; the count is cut at the size.
    TError Read(THandleBlock handle, void* destination, std::size_t offset, std::size_t count) override;
    TError Write(THandleBlock handle, const void* source, std::size_t offset, std::size_t count) override;

    // Writes the header and every dirty buffer, then flushes the file.
    TError Flush();

    DWORD GetUserValue() const { return m_user; }
    void SetUserValue(DWORD value);

    CFile* GetFile() const { return m_pFile; }
    DWORD GetBlockSize() const { return m_blockSize; }
    DWORD GetNextBlock() const { return m_next; }
    DWORD GetMaxBlocks() const { return m_max; }
    DWORD GetFreeCount() const { return m_freeCount; }
    // Depth of the handle's index tree, -1 for a bad handle.
    int GetDepth(THandleBlock handle);
    // True for a block number that may hold a handle's head.
    bool IsValidHandle(THandleBlock handle) const;

private:
    struct TBuffer {
        DWORD block;
        bool dirty;
        BYTE* data;
    };
    enum { kFreeSlot = 0, kHeadSlot = 1, kSlotCount = 7 };

    void Close();
    TError AllocBuffers();
    TError WriteHeader();
    TError ReadBlock(DWORD block, BYTE* data);
    TError WriteBlock(DWORD block, const BYTE* data);
    // Makes `slot` hold `block`, read from the file or zeroed.
    TError UseBuffer(int slot, DWORD block, bool load);
    // Drops any buffer that holds `block`, without writing it.
    void ForgetBlock(DWORD block);
    // Loads and checks the head block of `handle` into the head buffer.
    TError LoadHead(THandleBlock handle, DWORD* size, int* depth);
    DWORD AllocBlock();
    TError FreeBlock(DWORD block);
    TError LocateBlock(DWORD index, int depth, DWORD* block);
    TError AppendBlock(DWORD index, int* depth);
    TError RemoveBlock(DWORD index, int depth);
    TError Transfer(THandleBlock handle, BYTE* data, std::size_t offset, std::size_t count, bool write);
    std::uint64_t IndexBlocksFor(std::uint64_t dataBlocks, int depth) const;
    std::uint64_t Capacity(int depth) const;
    DWORD EffectiveMax() const;
    DWORD FirstBlock() const { return (BFHP_HEADERSIZE - 1) / m_blockSize + 1; }
    bool IsValidBlock(DWORD block) const { return block >= FirstBlock() && block < m_next; }

    CFile* m_pFile = nullptr;
    DWORD m_blockSize = 0;
    DWORD m_next = 0;
    DWORD m_max = 0;
    DWORD m_freeCount = 0;
    DWORD m_freeBlock = 0;
    DWORD m_user = 0;
    bool m_bHeaderDirty = false;
    TBuffer m_buffers[kSlotCount] = {};
};
