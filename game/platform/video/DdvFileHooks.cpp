// The process-wide file hooks of the movie decoder and the default set, which
// reads movies through the engine's virtual file system.
#include "game/platform/video/DdvCodec.h"
#include "game/platform/video/DdvDecoder.h"

#include "engine/files/File.h"
#include "engine/files/Vfs.h"

namespace {

void* OpenMovieFile(const char* fileName) {
    TError error = nullptr;
    CFile* file = VfsOpen(fileName, FILEMODE_READ_SHAREALL, &error);
    if (file && error) {
        delete file;
        return nullptr;
    }
    return file;
}

void CloseMovieFile(void* stream) {
    delete static_cast<CFile*>(stream);
}

// The stream stays usable as long as it is open; every read reports its own
// failure.
int MovieFileStatus(void*) {
    return 1;
}

int SeekMovieFile(void* stream, LONG offset, int origin) {
    return static_cast<CFile*>(stream)->Seek(offset, origin) == nullptr ? 1 : 0;
}

int ReadMovieFile(void* stream, void* buffer, DWORD count) {
    DWORD done = 0;
    const TError error = static_cast<CFile*>(stream)->Read(buffer, count, &done);
    return error == nullptr && done == count ? 1 : 0;
}

DWORD MovieFileSize(void* stream) {
    return static_cast<CFile*>(stream)->GetSize();
}

constexpr tagDdvFileHooks kDefaultHooks = {&CloseMovieFile, &MovieFileStatus, &SeekMovieFile,
                                           &OpenMovieFile,  &ReadMovieFile,   &MovieFileSize};
tagDdvFileHooks g_Hooks = kDefaultHooks;

} // namespace

const tagDdvFileHooks& DdvDefaultFileHooks() {
    return kDefaultHooks;
}

void DdvSetFileHooks(const tagDdvFileHooks& hooks) {
    g_Hooks = hooks;
}

const tagDdvFileHooks& DdvGetFileHooks() {
    return g_Hooks;
}

void DdvResetFileHooks() {
    g_Hooks = kDefaultHooks;
}
