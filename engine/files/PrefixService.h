// CPrefixService: puts a prefix (a directory, or a root name inside an
// archive) in front of every path and passes the call on to a target service.
#pragma once

#include "compat/WinTypes.h"
#include "engine/files/FileService.h"

#include <string>

class CPrefixService : public CFileService {
public:
    // The prefix brings its own separators; the target is not owned.
    CPrefixService(const char* prefix, CFileService* target);

    CFile* Open(const char* path, DWORD mode, TError* error) override;
    int Exists(const char* path) override;
    TError Delete(const char* path) override;
    TError Rename(const char* oldPath, const char* newPath) override;
    TError Replace(const char* oldPath, const char* newPath) override;
    TError MakeDir(const char* directory, const char* name) override;
    TError RemoveDir(const char* directory, const char* name) override;
    TError FindFirst(TFindRecord* record, const char* directory) override;
    // Go to the target unchanged.
    TError FindNext(TFindRecord* record) override;
    TError FindClose(TFindRecord* record) override;
    TError Query(const char* path, DWORD id, void* buffer) override;
    TError Control(const char* path, std::uintptr_t a, std::uintptr_t b) override;
    DWORD GetFileSize(const char* path, TError* error) override;

    const char* GetPrefix() const { return m_prefix.c_str(); }
    CFileService* GetTarget() const { return m_target; }

private:
    // prefix + path; the text has no length limit of its own.
    std::string Prefixed(const char* path) const;

    std::string m_prefix;
    CFileService* m_target;
};
