#include "game/ui/frontend/MovieFiles.h"

#include "engine/core/Errors.h"
#include "engine/core/Pools.h"
#include "engine/files/File.h"
#include "engine/files/MemFile.h"
#include "engine/files/Vfs.h"
#include "game/platform/video/Movie.h"

#include <memory>

namespace {

// The decoder asks after every read; each read reports its own failure.
int MovieFileStatus(void*) {
    return 1;
}

// The whole of `file` in a memory file, or null when it cannot be had.
CFile* ReadIntoMemory(CFile* file, DWORD size) {
    auto memory = std::make_unique<CMemFile>(0, size, size, 1, true);
    if (!memory->IsOpen())
        return nullptr;
    void* bytes = LockHandle(memory->GetBlock());
    if (!bytes)
        return nullptr;
    DWORD done = 0;
    TError error = file->Seek(0, FILESEEK_BEGIN);
    if (!error)
        error = file->Read(bytes, size, &done);
    UnlockHandle(memory->GetBlock());
    if (error || done != size)
        return nullptr;
    return memory.release();
}

} // namespace

void* MovieFileOpen(const char* path) {
    TError error = nullptr;
    std::unique_ptr<CFile> file(VfsOpen(path, FILEMODE_READ_SHAREALL, &error));
    if (!file || error)
        return nullptr;
    const DWORD size = file->GetSize();
    if (size == 0 || size > kMovieInMemoryLimit)
        return file.release();
    return ReadIntoMemory(file.get(), size);
}

// Closing, reading and seeking a file object are the file layer's own, as the
// decoder's default callbacks do them.
void MovieFileClose(void* file) {
    DdvDefaultFileHooks().pfnClose(file);
}

int MovieFileRead(void* file, void* buffer, DWORD length) {
    return DdvDefaultFileHooks().pfnRead(file, buffer, length);
}

int MovieFileSeek(void* file, LONG offset, int origin) {
    return DdvDefaultFileHooks().pfnSeek(file, offset, origin);
}

// The decoder sizes its buffers by what the file can hold.
DWORD MovieFileSize(void* file) {
    return DdvDefaultFileHooks().pfnSize(file);
}

void InstallMovieFileCallbacks() {
    MovieSetFileCallbacks(
        {&MovieFileClose, &MovieFileStatus, &MovieFileSeek, &MovieFileOpen, &MovieFileRead, &MovieFileSize});
}

void ClearMovieFileCallbacks() {
    MovieClearFileCallbacks();
}
