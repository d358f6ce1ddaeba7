// CBufferedFile: a read-only file whose whole contents are read into memory
// when it is made, so that every later read is a copy from memory (the movie
// player reads its files through it).
#pragma once

#include "compat/WinTypes.h"
#include "engine/files/File.h"

class CBufferedFile : public CFile {
public:
    // Reads the whole of `source` from offset 0 into a buffer of
    // (size / blockSize + 1) x blockSize bytes, or of exactly the size when
    // that much cannot be had; a block size of 0 counts as 1. The file is open
    // (IsOpen) once the whole source is held; its users test that. The source
    // is not owned and not used after the constructor.
    CBufferedFile(CFile* source, DWORD mode, DWORD callerValue, DWORD blockSize);
    ~CBufferedFile() override;

    // Copies from the buffer at the position; fewer bytes than asked give EOF
    // with the count in `done`. READFAIL while not open.
    TError Read(void* buffer, DWORD count, DWORD* done) override;
    TError Seek(LONG offset, int origin) override;
    DWORD GetSize() override;
    DWORD Tell() override;

    DWORD GetBufferHandle() const { return m_hBuffer; }
    DWORD GetCapacity() const { return m_dwCapacity; }
    DWORD GetBlockSize() const { return m_dwBlockSize; }
    DWORD GetCallerValue() const { return m_dwCallerValue; }

private:
    DWORD m_hBuffer = 0;
    DWORD m_dwPos = 0;
    DWORD m_dwSize = 0;
    DWORD m_dwCapacity = 0;
    DWORD m_dwBlockSize;
    DWORD m_dwCallerValue;
};
