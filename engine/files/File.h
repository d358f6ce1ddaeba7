// CFile: the base of every stream of the engine (disk files, memory files,
// windows on other files, archive members, compressed streams). Every operation
// returns an error value, null for success.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"

#include <cstdint>

// Open mode bits, used by every file service.
enum : DWORD {
    FILEMODE_READ = 1,
    FILEMODE_WRITE = 2,
    FILEMODE_CREATE = 4,  // alone: create a new file, failing when it exists
    FILEMODE_REPLACE = 8, // with FILEMODE_CREATE: create or replace
    FILEMODE_SEQUENTIAL = 16,
    FILEMODE_RANDOM = 32,
    FILEMODE_SHAREREAD = 64,   // others may read
    FILEMODE_SHAREWRITE = 128, // others may write
};

// The usual combinations.
enum : DWORD {
    FILEMODE_READONLY = 1,
    FILEMODE_CREATE_RW = 15,
    FILEMODE_CREATE_SEQWRITE = 30,
    FILEMODE_RW_SHAREREAD = 67,
    FILEMODE_READ_SHAREALL = 193,
    FILEMODE_CREATE_RW_SHAREALL = 207,
};

// Seek origins: 0 from the start, 1 from the current position, 2 from the end.
enum : int {
    FILESEEK_BEGIN = 0,
    FILESEEK_CURRENT = 1,
    FILESEEK_END = 2,
};

// Property id of a disk file: its operating-system handle.
constexpr DWORD FILEPROP_OSHANDLE = 0x10000001;

class CFile : public CObject {
public:
    CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // Destroys the inner file when this file owns it.
    ~CFile() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // Reads up to `count` bytes. Fewer bytes than asked give EOF, with the count
    // delivered in `done` where the stream allows a short read. `done` may be null.
    virtual TError Read(void* buffer, DWORD count, DWORD* done);
    // Seek(position, 0), then Read.
    virtual TError ReadAt(void* buffer, DWORD position, DWORD count, DWORD* done);
    virtual TError Write(const void* buffer, DWORD count, DWORD* done);
    // Seek(position, 0), then Write.
    virtual TError WriteAt(const void* buffer, DWORD position, DWORD count, DWORD* done);
    virtual TError Seek(LONG offset, int origin);
    virtual DWORD GetSize();
    virtual DWORD Tell();
    virtual TError Flush();
    // The file ends at the current position.
    virtual TError Truncate();
    // Copies `count` bytes from offset `from` to offset `to` inside the file,
    // overlap-safe, in chunks of `bufferSize` bytes through `buffer` (or through
    // a buffer of its own when `buffer` is null).
    virtual TError MoveData(DWORD to, DWORD from, DWORD count, DWORD bufferSize, void* buffer);
    // Gives `count` bytes at `position` in a buffer that the caller returns with
    // FreeBuffer. On failure `*buffer` is null. `available`, when given, receives
    // the number of bytes the buffer holds (a memory file may give fewer than
    // `count` near its end).
    virtual TError ReadAlloc(DWORD position, DWORD count, void** buffer, DWORD* available = nullptr);
    virtual void FreeBuffer(void* buffer);
    virtual DWORD Reserved15();
    virtual void* Reserved16();
    virtual TError GetProperty(DWORD id, std::uintptr_t* value);
    virtual TError SetProperty(DWORD id, std::uintptr_t value);

    DWORD GetOpenMode() const { return m_dwOpenMode; }
    bool IsOpen() const { return m_bOpen; }
    // Buffers handed out by ReadAlloc and not yet returned.
    int GetAllocCount() const { return m_nAllocCount; }
    CFile* GetInner() const { return m_pInner; }

protected:
    // Sets the inner file; `owns` makes this file destroy it.
    void SetInner(CFile* inner, bool owns);

    DWORD m_dwOpenMode = 0;
    bool m_bOpen = false;
    int m_nAllocCount = 0;
    CFile* m_pInner = nullptr;
    bool m_bOwnsInner = false;
};

// The position Seek(offset, origin) reaches from `position` in a file of `size`
// bytes; false for an unknown origin or a result outside 0 .. 0xFFFFFFFF.
bool SeekTarget(DWORD position, DWORD size, LONG offset, int origin, DWORD* target);
