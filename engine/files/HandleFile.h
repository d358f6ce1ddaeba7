// CHandleFile: a read-only window of a given length at a given offset of a
// parent file (an archive member, for instance).
#pragma once

#include "compat/WinTypes.h"
#include "engine/files/File.h"

class CHandleFile : public CFile {
public:
    // The parent is not owned and must outlive the window.
    CHandleFile(CFile* parent, DWORD start, DWORD length);

    // At or past the length: EOF. A read that crosses the end is shortened when
    // `done` is given, and otherwise gives EOF without reading.
    TError Read(void* buffer, DWORD count, DWORD* done) override;
    // "Not implemented yet": the window is read-only.
    TError Write(const void* buffer, DWORD count, DWORD* done) override;
    // Origins 0, 1 and 2 (from the length); a negative result gives "Unknown error".
    TError Seek(LONG offset, int origin) override;
    DWORD GetSize() override;
    DWORD Tell() override;
    // Flushes the parent.
    TError Flush() override;
    TError Truncate() override;

private:
    CFile* m_pParent;
    DWORD m_dwStart;
    DWORD m_dwLength;
    DWORD m_dwPos = 0;
};
