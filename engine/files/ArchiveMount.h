// The archive kinds of a mount: block files, pack archives and "LZSS"
// compressed streams. MountPackFile (Vfs.cpp) hands these steps to the archive
// code; until that is built in, no archive mounts.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/files/File.h"
#include "engine/files/FileService.h"

// Makes the service of an archive source over `file`, an archive opened for the
// mount: reads its first 4 bytes and seeks back, wraps an "LZSS" stream, then
// tries a block file and, failing that, a pack archive. On success the service
// owns the file, and `*blockFile` says whether it is a (writable) block file.
// On failure the file has been destroyed and the result is null.
CFileService* OpenArchiveSource(CFile* file, bool* blockFile);

// Creates a new, empty block file with 512-byte blocks and no block limit at
// `path`, or on a new memory file when `path` is null, and returns its service
// (owning everything made), or null when it cannot be made.
CFileService* CreateArchiveSource(const char* path);

// Writes a writable archive source's directory and buffers back.
TError FlushArchiveSource(CFileService* service);
