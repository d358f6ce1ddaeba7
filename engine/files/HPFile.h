// CHPFile: a stream over one handle of a block file. CHPFSFile is the same
// stream handed out by a CHPFS service, which keeps a list of its open files.
#pragma once

#include "compat/WinTypes.h"
#include "engine/files/File.h"

class CBFHP;
class CHPFS;

class CHPFile : public CFile {
public:
    CHPFile(CBFHP* pool, DWORD handle, DWORD mode);

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // With `done`: a read at or past the end gives 0 bytes and null, one that
    // crosses the end is shortened. Without: one that crosses the end gives
    // "Unknown error" and reads nothing.
    TError Read(void* buffer, DWORD count, DWORD* done) override;
    // Grows the handle first when the write ends past its size. ACCESSDENIED
    // when the file was not opened for writing.
    TError Write(const void* buffer, DWORD count, DWORD* done) override;
    // Origins 0, 1 and 2 (from the size); SEEKFAIL for another origin or a
    // position below 0 or above 4 GB.
    TError Seek(LONG offset, int origin) override;
    DWORD GetSize() override;
    DWORD Tell() override;
    // The handle ends at the position.
    TError Truncate() override;
    // Flushes the block file; its result.
    TError Flush() override;

    DWORD GetHandle() const { return m_handle; }
    // Cuts the file off its pool (the pool is going away): later operations fail.
    void Detach() { m_pPool = nullptr; }

protected:
    CBFHP* m_pPool;
    DWORD m_handle;
    DWORD m_pos = 0;
    DWORD m_size = 0;
};

class CHPFSFile : public CHPFile {
public:
    CHPFSFile(CHPFS* service, CBFHP* pool, DWORD handle, DWORD mode);
    // Leaves the service's list of open files.
    ~CHPFSFile() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    CHPFS* GetService() const { return m_pService; }
    CHPFSFile* GetNextOpen() const { return m_pNextOpen; }

private:
    friend class CHPFS;
    CHPFS* m_pService;
    CHPFSFile* m_pNextOpen = nullptr;
};
