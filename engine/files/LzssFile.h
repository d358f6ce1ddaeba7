// CLzssFile: a stream over the uncompressed contents of an "LZSS" file. The
// data is cut into blocks of a fixed uncompressed size, each compressed on its
// own, so any position is read or written by decoding one block. A written
// block is compressed again when it is left, and the file is rearranged when
// its compressed length changes.
//
// Layout: "LZSS", u32 total length, u32 block size, u16 code type, then one
// u32 offset per block (n = (total - 1) / block size + 1, 1 for an empty
// stream), then the blocks' stored data in block order. A block stored with
// its uncompressed length is raw; a shorter one is compressed and must decode
// to exactly its length (the block size, the last one what the total leaves):
// one that does not is damaged (INVALIDFORMAT), never padded.
#pragma once

#include "compat/WinTypes.h"
#include "engine/files/File.h"

#include <vector>

// Largest block size a stream may use; bigger ones are taken as damage.
constexpr DWORD LZSS_MAXBLOCKSIZE = 1u << 24;
constexpr DWORD LZSS_HEADERSIZE = 14;

class CLzssFile : public CFile {
public:
    // Reads the header and the block table of `inner`. The stream stays closed
    // (IsOpen false, GetOpenError tells why) when the magic differs or the
    // header or table is damaged: a block size of 0 or above
    // LZSS_MAXBLOCKSIZE, a table that does not fit in the file, offsets that
    // fall or run past the end of the file.
    CLzssFile(CFile* inner, bool ownsInner);
    // Flushes, then frees the table and the buffers.
    ~CLzssFile() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // A position past the total gives EOF. A read that ends past the total is
    // shortened when `done` is given (at the total: 0 bytes and null), else EOF
    // with nothing read.
    TError Read(void* buffer, DWORD count, DWORD* done) override;
    // Extends the total when the write ends past it.
    TError Write(const void* buffer, DWORD count, DWORD* done) override;
    // Origin 0 sets the position, 1 adds, 2 counts from the total; a negative
    // result becomes 0. Always null.
    TError Seek(LONG offset, int origin) override;
    DWORD GetSize() override;
    DWORD Tell() override;
    TError Truncate() override;
    // Writes the current block back, moves the stored data after the block
    // table when the table changed size, writes the header and the table, then
    // flushes the inner file.
    TError Flush() override;

    virtual TError SetBlockCount(DWORD count);
    virtual TError SetSize(DWORD length);
    // Writes the current block back when dirty, then makes `index` current,
    // decoding it when `load` is set.
    virtual TError SwitchBlock(LONG index, bool load);

    // Decodes every block once: null when each gives its whole length, else
    // the first block's error (INVALIDFORMAT for one that decodes short of its
    // length or past it) with its index in `badBlock`. Writes back a dirty
    // block first.
    TError CheckBlocks(DWORD* badBlock = nullptr);

    TError GetOpenError() const { return m_openError; }
    DWORD GetBlockSize() const { return m_dwBlockSize; }
    WORD GetCodeType() const { return m_wCodeType; }
    DWORD GetBlockCount() const { return m_dwBlockCount; }
    // Stored bytes of block `index` (for tests and tools).
    DWORD GetStoredLength(DWORD index) const;

private:
    // Uncompressed length of block `index` under the current total.
    DWORD BlockLength(DWORD index) const;
    TError WriteBack();
    TError LoadBlock(DWORD index);
    static DWORD BlocksFor(DWORD total, DWORD blockSize);

    TError m_openError = nullptr;
    DWORD m_dwTotal = 0;
    DWORD m_dwBlockSize = 0;
    WORD m_wCodeType = 0;
    bool m_bHeaderDirty = false;
    // n + 1 offsets: each block's stored data, then the end of the data.
    std::vector<DWORD> m_offsets;
    DWORD m_dwBlockCount = 0;
    LONG m_nCurrent = -1;
    bool m_bBlockDirty = false;
    DWORD m_dwBufferSize = 0;
    BYTE* m_pBuffer = nullptr;
    // Stored form of a block on its way in or out.
    BYTE* m_pPacked = nullptr;
    DWORD m_dwPos = 0;
};
