// The disk service (root "" of the file system) and its file, over the host's
// files; the drive table and the three directory records (the system
// directory, the program's directory, the current directory).
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/files/File.h"
#include "engine/files/FileService.h"

#include <cstdint>
#include <string>

// The error name of a system error number; `fallback` for numbers without one
// (READFAIL, WRITEFAIL, SEEKFAIL, FLUSHFAIL, TRUNCFAIL, OPENFAIL or FILE,
// depending on the operation).
TError MapSystemError(DWORD systemError, TError fallback);

class CDiskFile : public CFile {
public:
    // Takes over an open host file.
    CDiskFile(std::intptr_t handle, DWORD mode);
    // Closes the handle.
    ~CDiskFile() override;

    TError Read(void* buffer, DWORD count, DWORD* done) override;
    TError Write(const void* buffer, DWORD count, DWORD* done) override;
    TError Seek(LONG offset, int origin) override;
    DWORD GetSize() override;
    DWORD Tell() override;
    TError Flush() override;
    TError Truncate() override;
    // FILEPROP_OSHANDLE gives the host handle.
    TError GetProperty(DWORD id, std::uintptr_t* value) override;

private:
    std::intptr_t m_hFile;
};

class CDiskService : public CFileService {
public:
    CFile* Open(const char* path, DWORD mode, TError* error) override;
    int Exists(const char* path) override;
    TError Delete(const char* path) override;
    TError Rename(const char* oldPath, const char* newPath) override;
    TError Replace(const char* oldPath, const char* newPath) override;
    // `name` must be a single name: BADPARAMS for a separator or colon in it.
    TError MakeDir(const char* directory, const char* name) override;
    TError RemoveDir(const char* directory, const char* name) override;
    TError FindFirst(TFindRecord* record, const char* directory) override;
    TError FindNext(TFindRecord* record) override;
    TError FindClose(TFindRecord* record) override;
    // Only FILEQUERY_FULLPATH.
    TError Query(const char* path, DWORD id, void* buffer) override;
    TError Control(const char* path, std::uintptr_t a, std::uintptr_t b) override;
};

// ---- Drive table and directory records ----
enum : WORD {
    DRIVE_FLAG_REMOVABLE = 2,
    DRIVE_FLAG_FIXED = 4,
    DRIVE_FLAG_REMOTE = 8,
    DRIVE_FLAG_CDROM = 16,
    DRIVE_FLAG_RAMDISK = 32,
    DRIVE_FLAG_PROGRAMDIR = 128,
    DRIVE_FLAG_SYSTEMDIR = 256,
    DRIVE_FLAG_CURRENTDIR = 512,
};

constexpr int MAX_DRIVES = 32;

struct TDriveRecord {
    DWORD dwLetter = 0; // 65 for A ... 90 for Z
    WORD wFlags = 0;
    WORD wZero = 0;
    char szRoot[256] = {}; // the root of the drive
};

enum : int {
    DIRREC_SYSTEM = 0,
    DIRREC_PROGRAM = 1,
    DIRREC_CURRENT = 2,
    DIRREC_COUNT = 3,
};

struct TDirectoryRecord {
    DWORD dwLetter = 0; // first character of the path
    DWORD dwFlags = 0;  // the flags of its drive
    std::string path;   // ends in a separator; empty when the system has none
};

// Clears the drive table and the directory records.
void ClearDriveTable();
// Fills the directory records and the drive table. The host has one root,
// which stands for every drive letter and holds all three directories.
void BuildDriveTable();
int GetDriveCount();
const TDriveRecord* GetDriveRecord(int index);
const TDirectoryRecord* GetDirectoryRecord(int index);
// Makes the program's directory `path` instead of the running program's own
// (for hosts that keep their data elsewhere); null goes back to the program's.
// Takes effect with the next BuildDriveTable.
void SetProgramDirectoryOverride(const char* path);
