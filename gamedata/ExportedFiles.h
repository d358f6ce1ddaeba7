// The flat ini and file helpers that the editors call: ini objects behind
// plain pointers, whole-file reads and writes, copies, deletes and directory
// searches, all through the virtual file system.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"

class CHashIni;

constexpr DWORD kFileFindPathSize = 260;
constexpr DWORD kCopyBlockSize = 262144;

// One found file of a QuorFindFiles list.
struct QUOR_API TFileFind {
    char path[kFileFindPathSize];
    TFileFind* next;

    TFileFind();
    TFileFind(const TFileFind& other);
    TFileFind& operator=(const TFileFind& other);
};

// Opens `path` with `mode` (FILEMODE_* bits) and loads it into a new ini
// object (20 section and 500 key buckets, its own pool). Null when the file
// does not open or does not load; a file that does not open without an error
// value of its own is also reported as a missing data file.
QUOR_API CHashIni* ZykvOpenIni(const char* path, DWORD mode);
QUOR_API CHashIni* ZykvCreateIni();
// Destroys the object (nothing for null) and nulls the reference.
QUOR_API void ZykvCloseIni(CHashIni*& ini);

// Creates or replaces the file and writes `length` bytes. Null, the open
// error (a file that does not open without an error value is also reported as
// a missing data file), or the write error.
QUOR_API TError ZykvWriteToFile(const char* path, const void* buffer, DWORD length);
// Reads min(file size, capacity) bytes and stores the count. BADPARAMS for a
// null argument, the open error, or the read error.
QUOR_API TError ZykvReadFromFile(const char* path, void* buffer, DWORD capacity, DWORD& read);
// The size, or 0xFFFFFFFF when the file does not open.
QUOR_API DWORD ZykvGetFileSize(const char* path);

// While on, the built-in roots consult only their first source (the open map
// or campaign file).
QUOR_API void QuorEnableFirstLevelFileOperations(int on);
// Copies `source` to `destination` (created or replaced) in blocks of 256 KB.
// BADPARAMS for a null path; the open, read or write error otherwise.
QUOR_API TError QuorCopyFile(const char* destination, const char* source);
// Deletes the file; BADPARAMS for null.
QUOR_API TError QuorDeleteFile(const char* path);
// 1 when the folder holds an entry whose name equals `fileName` ignoring case.
QUOR_API int QuorIsFileInDir(const char* folder, const char* fileName);
// The entries of `folder` (a trailing wildcard component such as "*.wmp" is
// allowed) whose extension equals `extension` (with or without its dot)
// ignoring case, in search order, each with its full path; null when none.
QUOR_API TFileFind* QuorFindFiles(const char* folder, const char* extension);
// Frees the list and nulls the reference.
QUOR_API void QuorCancelFindFiles(TFileFind*& list);
// The program's directory, ending in a separator.
QUOR_API const char* QuorGetExePath();
