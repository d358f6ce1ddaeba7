// CFileService: a service that opens files and manages names below one root or
// source (the disk, a merged root, an archive). The base class implements
// nothing: its operations return "Not implemented yet" or nothing.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/files/File.h"

#include <cstdint>

class CFileService;

// Attribute bits of a found entry.
enum : DWORD {
    FILEATTR_READONLY = 1,
    FILEATTR_HIDDEN = 2,
    FILEATTR_SYSTEM = 4,
    FILEATTR_DIRECTORY = 16,
    FILEATTR_ARCHIVE = 32,
    FILEATTR_NORMAL = 128,
    FILEATTR_TEMPORARY = 256,
    FILEATTR_COMPRESSED = 2048,
};

// Query id: the full path name of a path on a disk-backed service, into a
// buffer of FILEQUERY_FULLPATH_SIZE characters.
constexpr DWORD FILEQUERY_FULLPATH = 0x2DF88EF;
constexpr DWORD FILEQUERY_FULLPATH_SIZE = 256;

// One directory search, owned by the caller. The service that answers FindNext
// and FindClose is kept in the record, so the entry points come back to it. The
// entries "." and ".." are never reported.
struct TFindRecord {
    CFileService* pService = nullptr; // answers FindNext and FindClose
    void* hSearch = nullptr;          // the service's open search
    void* pData = nullptr;            // the service's search data
    DWORD dwAttributes = 0;           // FILEATTR_* bits of the current entry
    const char* pszName = nullptr;    // name of the current entry
    void* pOwnerData = nullptr;       // search state of a merged service above
};

class CFileService : public CObject {
public:
    CFileService() = default;
    CFileService(const CFileService&) = delete;
    CFileService& operator=(const CFileService&) = delete;
    ~CFileService() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // The file, or null with the error in `*error` (when `error` is given).
    virtual CFile* Open(const char* path, DWORD mode, TError* error);
    // 1 when the file exists, else 0.
    virtual int Exists(const char* path);
    virtual TError Delete(const char* path);
    virtual TError Rename(const char* oldPath, const char* newPath);
    // As Rename, but a file of the new name is replaced in one step.
    virtual TError Replace(const char* oldPath, const char* newPath);
    virtual TError MakeDir(const char* directory, const char* name);
    virtual TError RemoveDir(const char* directory, const char* name);
    // Starts a search of `directory`; null when the record holds a first entry.
    virtual TError FindFirst(TFindRecord* record, const char* directory);
    virtual TError FindNext(TFindRecord* record);
    virtual TError FindClose(TFindRecord* record);
    virtual TError Query(const char* path, DWORD id, void* buffer);
    virtual TError Control(const char* path, std::uintptr_t a, std::uintptr_t b);
    // Size of the file at `path`; stores the error (null for success) in `*error`.
    virtual DWORD GetFileSize(const char* path, TError* error);
};
