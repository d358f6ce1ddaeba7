// Archive kinds of a mount. Block files, pack archives and compressed streams
// are not built into the engine yet, so no archive can be opened or created.
#include "engine/files/ArchiveMount.h"

CFileService* OpenArchiveSource(CFile* file, bool* blockFile) {
    if (blockFile)
        *blockFile = false;
    delete file;
    return nullptr;
}

CFileService* CreateArchiveSource(const char*) { return nullptr; }

TError FlushArchiveSource(CFileService*) { return nullptr; }
