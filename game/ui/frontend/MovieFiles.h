// The file callbacks through which the movie decoder reads movies: files of
// the virtual file system, read into memory whole when they are small and
// streamed from the file system otherwise. The interface installs them at
// its start and takes them away at its end.
#pragma once

#include "compat/WinTypes.h"

// Files up to this size are read into memory whole before playing.
constexpr DWORD kMovieInMemoryLimit = 0x500000;

void InstallMovieFileCallbacks();
// Zeroes the callbacks: no movie opens until they are installed again.
void ClearMovieFileCallbacks();

// The callbacks themselves. Open gives the file object (a CFile) or null;
// read and seek answer 1 when the file did all that was asked, else 0.
void* MovieFileOpen(const char* path);
void MovieFileClose(void* file);
int MovieFileRead(void* file, void* buffer, DWORD length);
int MovieFileSeek(void* file, LONG offset, int origin);
DWORD MovieFileSize(void* file);
