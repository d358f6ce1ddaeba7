// Archive kinds of a mount: "LZSS" streams are unwrapped (and refused when a
// block of theirs is damaged), then the file is tried as a block file and,
// failing that, as a pack archive.
#include "engine/files/ArchiveMount.h"

#include "engine/files/BFHP.h"
#include "engine/files/HPFS.h"
#include "engine/files/LzssFile.h"
#include "engine/files/MemFile.h"
#include "engine/files/PackFS.h"

#include <cstring>
#include <new>

CFileService* OpenArchiveSource(CFile* file, bool* blockFile) {
    if (blockFile != nullptr)
        *blockFile = false;
    if (file == nullptr)
        return nullptr;
    char magic[4] = {};
    DWORD done = 0;
    TError err = file->Read(magic, 4, &done);
    if (err == ERR_FILE_EOF)
        err = nullptr; // a short file is simply not an archive of either kind
    if (err == nullptr)
        err = file->Seek(0, FILESEEK_BEGIN);
    if (err != nullptr) {
        delete file;
        return nullptr;
    }
    if (done == 4 && std::memcmp(magic, "LZSS", 4) == 0) {
        CLzssFile* lzss = new (std::nothrow) CLzssFile(file, true);
        if (lzss == nullptr) {
            delete file;
            return nullptr;
        }
        // A stream any block of which does not decode whole is damaged: the
        // archive is refused rather than read with missing bytes.
        if (!lzss->IsOpen() || lzss->CheckBlocks() != nullptr) {
            delete lzss;
            return nullptr;
        }
        file = lzss;
    }
    CBFHP* pool = new (std::nothrow) CBFHP;
    if (pool != nullptr && pool->Open(file) == nullptr) {
        CHPFS* service = new (std::nothrow) CHPFS(pool);
        if (service == nullptr) {
            delete pool;
            return nullptr;
        }
        if (!service->IsValid()) {
            delete service;
            return nullptr;
        }
        if (blockFile != nullptr)
            *blockFile = true;
        return service;
    }
    delete pool;
    CPackFS* pack = new (std::nothrow) CPackFS;
    if (pack == nullptr) {
        delete file;
        return nullptr;
    }
    if (pack->Open(file) != nullptr) {
        delete pack;
        return nullptr;
    }
    return pack;
}

CFileService* CreateArchiveSource(const char* path) {
    CBFHP* pool = new (std::nothrow) CBFHP;
    if (pool == nullptr)
        return nullptr;
    TError err = nullptr;
    if (path != nullptr) {
        err = pool->Create(path, 512, BFHP_NOLIMIT);
    } else {
        CMemFile* memory = new (std::nothrow) CMemFile(0, 0, MEMFILE_NOMAXSIZE, 1024, true);
        err =
            memory == nullptr || !memory->IsOpen() ? ERR_ALLOCFAIL : pool->Create(memory, 512, BFHP_NOLIMIT);
        if (memory != nullptr && pool->GetFile() != memory)
            delete memory;
    }
    if (err != nullptr) {
        delete pool;
        return nullptr;
    }
    CHPFS* service = new (std::nothrow) CHPFS(pool);
    if (service == nullptr) {
        delete pool;
        return nullptr;
    }
    if (!service->IsValid()) {
        delete service;
        return nullptr;
    }
    return service;
}

TError FlushArchiveSource(CFileService* service) {
    if (service == nullptr)
        return nullptr;
    if (service->IsA(CLASSID_CHPFS) != nullptr)
        return static_cast<CHPFS*>(service)->Flush();
    return nullptr;
}
