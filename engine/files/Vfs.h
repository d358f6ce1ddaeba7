// The virtual file system: a table of roots, each a path prefix served by a
// file service, and twelve entry points that pick the root with the longest
// matching prefix and hand the rest of the path to its service. The built-in
// roots (DATA, MAPS, IMAGES ...) are merged views over every mounted source:
// data directories, the program's directory, pack archives, block files and
// archives held in memory.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/files/File.h"
#include "engine/files/FileService.h"

#include <cstdint>
#include <functional>

// ---- Entry points ----
// All engine code calls the file system through this table, in this order.
struct TVfsEntryPoints {
    CFile* (*pfnOpen)(const char* path, DWORD mode, TError* error);
    TError (*pfnDelete)(const char* path);
    TError (*pfnRename)(const char* oldPath, const char* newPath);
    TError (*pfnFindFirst)(TFindRecord* record, const char* directory);
    TError (*pfnFindNext)(TFindRecord* record);
    TError (*pfnFindClose)(TFindRecord* record);
    TError (*pfnMakeDir)(const char* directory, const char* name);
    TError (*pfnRemoveDir)(const char* directory, const char* name);
    int (*pfnExists)(const char* path);
    TError (*pfnQuery)(const char* path, DWORD id, void* buffer);
    TError (*pfnControl)(const char* path, std::uintptr_t a, std::uintptr_t b);
    TError (*pfnReplace)(const char* oldPath, const char* newPath);
};

// The table through which the entry points below call. A host may replace
// entries; ResetVfsEntryPoints puts the root-table versions back.
TVfsEntryPoints& GetVfsEntryPoints();
void ResetVfsEntryPoints();

// null with `*error` untouched when no root serves the path.
CFile* VfsOpen(const char* path, DWORD mode, TError* error);
// FILE when no root serves the path.
TError VfsDelete(const char* path);
// Both paths must resolve to the same service; else "Not implemented yet".
TError VfsRename(const char* oldPath, const char* newPath);
// Clears the record's service first; FILE when no root serves the directory.
TError VfsFindFirst(TFindRecord* record, const char* directory);
// Go to the record's service; FILE when it has none.
TError VfsFindNext(TFindRecord* record);
TError VfsFindClose(TFindRecord* record);
TError VfsMakeDir(const char* directory, const char* name);
TError VfsRemoveDir(const char* directory, const char* name);
// 1 or 0.
int VfsExists(const char* path);
TError VfsQuery(const char* path, DWORD id, void* buffer);
TError VfsControl(const char* path, std::uintptr_t a, std::uintptr_t b);
// As VfsRename, but a file of the new name is replaced in one step.
TError VfsReplace(const char* oldPath, const char* newPath);
// Writes the file `path` whole through `write` (which gets the open file and
// answers its error) under a temporary name beside it, then puts it in the
// place of `path` in one step: a reader finds the old file or the new one,
// never one half written, and a write that fails leaves the old file as it
// was (the temporary file is removed).
TError VfsWriteReplacing(const char* path, const std::function<TError(CFile*)>& write);

// ---- Root table ----
// Allocates a root table of `capacity` entries, clears the drive table and the
// directory records. Returns 0.
int InitRootTable(DWORD capacity);
// Frees the directory records, destroys the service of every root, frees the table.
void DoneRootTable();
// Registers `prefix` (kept by address: it must outlive the entry) in prefix
// order. Fails with BUFFERTOOSMALL when the table is full, BADPARAMS without a
// table, a prefix or a service.
TError AddRoot(const char* prefix, CFileService* service, DWORD value);
// The service of the longest prefix of `path` from entry `*start` on, with
// prefixes up to `*limit` characters; on success sets `*start` and `*limit` to
// the entry's index and prefix length. Null when none matches.
CFileService* FindRoot(const char* path, DWORD* start, DWORD* limit);
// Takes the root whose prefix is exactly `prefix` (case-insensitive) out of the
// table and returns its service for the caller to destroy; null when absent.
CFileService* RemoveRoot(const char* prefix);
DWORD GetRootCount();

// ---- Built-in roots and sources ----
enum : int {
    ROOT_DISK = 0,
    ROOT_DATA = 1,
    ROOT_MAPS = 2,
    ROOT_IMAGES = 3,
    ROOT_SOUND = 4,
    ROOT_MUSIC = 5,
    ROOT_LOCAL = 6,
    ROOT_SETUP = 7,
    ROOT_SAVE = 8,
    ROOT_USER = 9,
    ROOT_MOVIES = 10,
    ROOT_CAMPAIGN = 11,
    ROOT_AI = 12,
    ROOT_COUNT = 13,
};

// Mount kinds.
enum : WORD {
    MOUNT_DATADIR = 0,  // data directories of the start-up file
    MOUNT_PROGRAM = 1,  // the program's own directory
    MOUNT_MAPFILE = 2,  // an open map file
    MOUNT_CAMPAIGN = 3, // an open campaign file
};

// Name of built-in root `index` (0 is the disk root ""), null past the last.
const char* GetBuiltinRootName(int index);
// The merged service of built-in root `index` (1 to 12), null before start-up.
CFileService* GetBuiltinRoot(int index);

// Sets the library-wide start flag; nothing reads it.
void SetEngineFlag();
int GetEngineFlag();
// Raises the open-file limit, creates the disk service and registers it as "".
TError InitDiskService();
// Removes root "" and destroys its service.
void DoneDiskService();
// Builds the drive table and the program directory and registers roots 1-12.
TError InitBuiltinRoots();
// Unmounts every source and deletes the source list. The merged roots stay in
// the root table, which destroys them.
void DoneBuiltinRoots();

// Mounts a directory or an archive as a source of the built-in roots of mount
// `kind`. Returns the source key, 0 on failure (nothing is left behind).
// A null path with `create` set makes a block file in memory.
DWORD MountPackFile(const char* path, WORD kind, WORD create);
// Key 0 unmounts every source.
void UnmountPackFile(DWORD key);
// Writes a writable archive's directory and buffers back.
void FlushPackFile(DWORD key);
// The service of a mounted source, null for an unknown key.
CFileService* GetPackFileService(DWORD key);
// While set, a built-in root consults only the first member of its list.
void SetFirstSourceOnly(int flag);
int GetFirstSourceOnly();
// Makes the directory `path` (one level) through VfsMakeDir; ALREADYEXISTS
// counts as success.
TError CreateDirectoryPath(const char* path);

// The program's directory as the host gives it, ending in a separator.
const char* GetProgramDirectory();
// 1 when the host reports `path` as an existing directory, else 0.
int IsDirectoryPath(const char* path);
