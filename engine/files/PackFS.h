// CPackFS: the read-only file service over a pack archive. Opens, existence
// tests and listings are answered from the archive's directory; each member is
// handed out as a window on the archive file.
//
// Header (40 bytes): "VADERO PackFile\n", 0x1A, 0, 14 unused bytes, u32 entry
// count (0: counted from the directory), u32 directory size; the directory
// follows at offset 40, the members' data anywhere after it.
#pragma once

#include "compat/WinTypes.h"
#include "engine/files/FileService.h"
#include "engine/files/PackDirectory.h"

constexpr DWORD PACK_HEADERSIZE = 40;

class CPackFS : public CFileService {
public:
    CPackFS() = default;
    // Destroys the directory and the archive file.
    ~CPackFS() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // Reads the header and the directory of `archive`, which belongs to this
    // service from this call on, also when it fails. "Unknown error" for a
    // wrong header text; INVALIDFORMAT for a directory that does not fit in the
    // archive, a damaged directory, members past the end of the archive or an
    // entry count that does not match the directory.
    TError Open(CFile* archive);

    // Opens a member by its name (case-insensitive, '\' or '/'). Writing is
    // refused with ACCESSDENIED; a missing member gives FILENOTFOUND.
    CFile* Open(const char* path, DWORD mode, TError* error) override;
    // 1 when `path` names a member or a folder of members.
    int Exists(const char* path) override;
    // Lists the members (attributes 1) and sub-folders (17, each once) of a folder.
    TError FindFirst(TFindRecord* record, const char* directory) override;
    TError FindNext(TFindRecord* record) override;
    TError FindClose(TFindRecord* record) override;
    // The member's size; FILENOTFOUND in `*error` when absent.
    DWORD GetFileSize(const char* path, TError* error) override;

    CPackDirectory* GetDirectory() const { return m_pDirectory; }
    CFile* GetArchive() const { return m_pArchive; }

private:
    void Close();
    // Upper-cases `path` into `key` with backslashes; false when it is too long.
    static bool MakeKey(const char* path, char* key);
    // Reports the entry in the search's current name, passing over the other
    // entries of a sub-folder.
    TError Report(TFindRecord* record);

    CFile* m_pArchive = nullptr;
    CPackDirectory* m_pDirectory = nullptr;
};
