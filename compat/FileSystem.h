// Files, directories and searches of the host, for the engine's disk service.
// Paths are data paths as the engine writes them: either separator, an optional
// drive letter (every drive is the one root "/"), names in any case. Each
// component is matched against the directory on disk, the exact name first,
// then case-insensitively through cached listings; components that do not
// exist are kept as written. A failed call leaves a system error number in
// FsGetLastError, in the numbering below.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>
#include <string>

// System error numbers.
enum : DWORD {
    FSERR_SUCCESS = 0,
    FSERR_FILE_NOT_FOUND = 2,
    FSERR_PATH_NOT_FOUND = 3,
    FSERR_TOO_MANY_OPEN_FILES = 4,
    FSERR_ACCESS_DENIED = 5,
    FSERR_INVALID_HANDLE = 6,
    FSERR_NOT_ENOUGH_MEMORY = 8,
    FSERR_INVALID_DRIVE = 15,
    FSERR_NO_MORE_FILES = 18,
    FSERR_WRITE_PROTECT = 19,
    FSERR_NOT_READY = 21,
    FSERR_SHARING_VIOLATION = 32,
    FSERR_FILE_EXISTS = 80,
    FSERR_INVALID_PARAMETER = 87,
    FSERR_DISK_FULL = 112,
    FSERR_NEGATIVE_SEEK = 131,
    FSERR_DIR_NOT_EMPTY = 145,
    FSERR_ALREADY_EXISTS = 183,
    FSERR_NAME_TOO_LONG = 206,
    FSERR_IO = 1117,
};

// Error number of the last failed call on this thread.
DWORD FsGetLastError();

// The host path of a data path (see above).
std::string FsResolvePath(const char* path);
// Forgets every cached directory listing.
void FsClearCache();

// Open files.
using TFsFile = std::intptr_t;
constexpr TFsFile FS_INVALID_FILE = -1;

enum : int {
    FS_OPEN_EXISTING = 0, // the file must exist
    FS_CREATE_NEW = 1,    // fails when the file exists
    FS_CREATE_ALWAYS = 2, // creates or truncates
};
enum : int {
    FS_ACCESS_NORMAL = 0,
    FS_ACCESS_SEQUENTIAL = 1,
    FS_ACCESS_RANDOM = 2,
};

// Opens a file (never a directory) with read and/or write access.
TFsFile FsOpenFile(const char* path, bool read, bool write, int disposition, int accessHint);
bool FsCloseFile(TFsFile file);
// Reads up to `count` bytes; a read at the end succeeds with fewer (or 0) bytes.
bool FsReadFile(TFsFile file, void* buffer, DWORD count, DWORD* done);
bool FsWriteFile(TFsFile file, const void* buffer, DWORD count, DWORD* done);
// origin 0 start, 1 current, 2 end; a negative result fails with FSERR_NEGATIVE_SEEK.
bool FsSeekFile(TFsFile file, std::int64_t offset, int origin, std::int64_t* position);
bool FsGetFileSize(TFsFile file, std::uint64_t* size);
bool FsFlushFile(TFsFile file);
// The file ends at its current position.
bool FsTruncateFile(TFsFile file);

// Names.
// True when `path` names an existing file that is not a directory.
bool FsFileExists(const char* path);
bool FsGetAttributes(const char* path, DWORD* attributes);
// The time of the last write of a file or directory, in nanoseconds since
// 1970; false when it cannot be read.
bool FsGetLastWriteTime(const char* path, std::uint64_t* time);
bool FsDeleteFile(const char* path);
// Moves a file or directory; fails with FSERR_ALREADY_EXISTS when the new name
// exists. With `replace`, a file moves over an existing file of the new name
// in one step (a reader sees the old file or the new one, never neither); a
// directory is still neither replaced nor moved over a file.
bool FsMoveFile(const char* oldPath, const char* newPath, bool replace = false);
bool FsCreateDirectory(const char* path);
bool FsRemoveDirectory(const char* path);
// The absolute host path of `path`.
bool FsGetFullPathName(const char* path, std::string* fullPath);

// Searches. `pattern` is a directory followed by a name pattern with '*' and
// '?' ("*.*" matches every name), compared case-insensitively. Entries come in
// name order without "." and "..", with attribute bits 1 read-only, 2 hidden,
// 16 directory, 128 normal.
struct TFsFindEntry {
    char name[256];
    DWORD attributes;
    std::uint64_t size;
};
using TFsFind = void*;
// Null (with the error set) when the directory cannot be read.
TFsFind FsFindOpen(const char* pattern);
// False with FSERR_NO_MORE_FILES at the end.
bool FsFindNext(TFsFind find, TFsFindEntry* entry);
bool FsFindClose(TFsFind find);

// The directory of the running program and the current directory, each ending in "/".
std::string FsGetProgramDirectory();
std::string FsGetCurrentDirectory();
// Raises the limit of open files of the process to at least `count`.
bool FsSetOpenFileLimit(DWORD count);
