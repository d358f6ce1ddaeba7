// CMemFile: a growable file in one moveable memory block. It can mirror an
// inner file (write-back mode): writes then mark a dirty range that Flush
// writes back.
#pragma once

#include "compat/WinTypes.h"
#include "engine/files/File.h"

// No limit on the size of a memory file.
constexpr DWORD MEMFILE_NOMAXSIZE = 0xFFFFFFFF;

class CMemFile : public CFile {
public:
    // With `block` (a moveable handle), uses it with `size` as size and
    // capacity; without (0), allocates growth x (size / growth + 1) bytes,
    // limited to `maxSize`. When no memory can be had the file stays closed.
    // A growth step of 0 counts as 1.
    CMemFile(DWORD block, DWORD size, DWORD maxSize, DWORD growth, bool ownsBlock);
    // Flushes when dirty in write-back mode; frees the block when it owns it.
    ~CMemFile() override;

    TError Read(void* buffer, DWORD count, DWORD* done) override;
    TError Write(const void* buffer, DWORD count, DWORD* done) override;
    TError Seek(LONG offset, int origin) override;
    DWORD GetSize() override;
    DWORD Tell() override;
    TError Flush() override;
    TError Truncate() override;
    TError MoveData(DWORD to, DWORD from, DWORD count, DWORD bufferSize, void* buffer) override;
    // Gives a pointer into the locked block instead of a copy; `*available`
    // is `count` or what is left before the end. A position at or past the end
    // gives EOF and no buffer.
    TError ReadAlloc(DWORD position, DWORD count, void** buffer, DWORD* available = nullptr) override;
    // Unlocks the block again.
    void FreeBuffer(void* buffer) override;

    // Makes the file mirror `inner` (not owned); null ends write-back mode.
    void SetWriteBack(CFile* inner);
    // The moveable handle of the contents.
    DWORD GetBlock() const { return m_hBlock; }
    DWORD GetCapacity() const { return m_dwCapacity; }
    DWORD GetMaxSize() const { return m_dwMaxSize; }
    bool IsDirty() const { return m_bDirty; }

private:
    // Resizes the block to hold `end` bytes: growth x (end / growth + 1),
    // limited by the maximum, falling back to exactly `end`.
    TError Grow(DWORD end);

    DWORD m_hBlock = 0;
    DWORD m_dwPos = 0;
    DWORD m_dwSize = 0;
    DWORD m_dwMaxSize = MEMFILE_NOMAXSIZE;
    DWORD m_dwCapacity = 0;
    DWORD m_dwGrowth = 1;
    bool m_bWriteBack = false;
    bool m_bDirty = false;
    DWORD m_dwDirtyStart = 0;
    DWORD m_dwDirtyEnd = 0;
    bool m_bOwnsBlock = false;
};
