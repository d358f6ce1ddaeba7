// Start-up of the library's file system from quor.ini: the root table, the disk
// service, the built-in roots, then every ROOTS directory and every pack archive
// found in the pack folders, mounted in a fixed order.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"

class CItemList;

// null on success, else the first step's error (FILE when no ROOTS directory
// could be mounted although some were listed, NOTFOUND without quor.ini).
QUOR_API TError QuorInitFileSystem();
QUOR_API void QuorDoneFileSystem();

// Reads quor.ini, builds the root list and mounts it: null, FILE when none of
// the listed ROOTS directories mounted, or NOTFOUND without quor.ini.
TError InitVirtualFileSystem();
// Adds the pack archives of one directory to the sorted root list.
void ScanPackDirectory(const char* directory, CItemList& roots);
// Makes the sorted, case-insensitive root list of start-up (owns its strings).
CItemList* CreateRootList();

// The pack folder of DEFAULTS/PACKSDIR with a trailing backslash, or "".
const char* GetPacksDirectory();
// A further pack folder scanned at start-up; the host may set it (empty skips it).
void SetAlternativeDataDirectory(const char* path);
// 1 once the file system has started with its roots.
int IsFileSystemReady();
