// CHPFS: a directory tree of named files kept on the handles of a block file,
// served as a file service. A directory is a handle whose bytes are entries:
// u32 handle, u16 flags (bit 0 directory), u16 name length, the name. The
// root directory's handle is the block file's user value.
#pragma once

#include "compat/WinTypes.h"
#include "engine/files/FileService.h"

#include <string>
#include <vector>

class CBFHP;
class CHPFSFile;

// Directory entry flag.
constexpr WORD HPFS_DIRECTORY = 1;
// Longest name of one directory entry the service creates.
constexpr DWORD HPFS_MAXNAME = 255;

class CHPFS : public CFileService {
public:
    // Takes over `pool`. The root directory is the pool's user value; an empty
    // one is made when there is none.
    explicit CHPFS(CBFHP* pool);
    // Releases the cached directory, cuts off files still open and destroys
    // the block file.
    ~CHPFS() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // A directory gives "Unknown error"; mode bit 4 creates a missing file;
    // mode bits 4 or 8 empty the file; the sharing bits of the files already
    // open on it are respected ("Unknown error" when refused).
    CFile* Open(const char* path, DWORD mode, TError* error) override;
    int Exists(const char* path) override;
    // SHARING while the file is open.
    TError Delete(const char* path) override;
    TError Rename(const char* oldPath, const char* newPath) override;
    TError MakeDir(const char* directory, const char* name) override;
    // Only an empty directory.
    TError RemoveDir(const char* directory, const char* name) override;
    TError FindFirst(TFindRecord* record, const char* directory) override;
    TError FindNext(TFindRecord* record) override;
    TError FindClose(TFindRecord* record) override;

    // Writes the block file's header, buffers and locked handles back.
    TError Flush();
    CBFHP* GetPool() const { return m_pPool; }
    DWORD GetRoot() const { return m_root; }
    // Null when the root directory could not be made.
    bool IsValid() const { return m_root != 0; }

    // Called by a closing file.
    void RemoveOpenFile(CHPFSFile* file);

private:
    struct TEntry {
        DWORD handle = 0;
        WORD flags = 0;
        DWORD offset = 0; // of the entry inside its directory
        DWORD length = 0; // bytes of the whole entry
    };
    struct TResolved {
        DWORD directory = 0; // holds the last component
        bool found = false;
        TEntry entry;
        std::string name; // the last component
    };

    TError ReadDirectory(DWORD handle, std::vector<BYTE>* bytes);
    TError FindInDirectory(DWORD directory, const char* name, std::size_t length, TEntry* entry, bool* found);
    TError Resolve(const char* path, TResolved* result);
    TError ResolveDirectory(const char* path, DWORD* handle);
    TError AddEntry(DWORD directory, DWORD handle, WORD flags, const std::string& name);
    TError RemoveEntry(DWORD directory, const TEntry& entry);
    void SetCache(const std::string& path, DWORD handle);
    void ReleaseCache();
    bool IsOpenHandle(DWORD handle) const;

    CBFHP* m_pPool;
    DWORD m_root = 0;
    CHPFSFile* m_pOpenFiles = nullptr;
    std::string m_cachePath;
    DWORD m_cacheHandle = 0;
};
