// Block files (writable archives, campaign and map files): opened as the mount
// opens them, walked folder by folder with every file read, then written as
// the editors write them (a folder made, a file created, written, read back,
// renamed and deleted), flushed, and opened and walked again from what the
// pool wrote.
#include "engine/files/BFHP.h"
#include "engine/files/HPFS.h"
#include "fuzz/FuzzSupport.h"

#include <vector>

namespace {

// The editors' writes on an open block file.
void WriteSome(CHPFS& service) {
    service.MakeDir("", "FUZZ");
    TError err = nullptr;
    CFile* file = service.Open("FUZZ\\new.txt", FILEMODE_CREATE_RW_SHAREALL, &err);
    if (file != nullptr) {
        std::vector<BYTE> bytes(3000);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<BYTE>(i * 7);
        }
        DWORD done = 0;
        file->Write(bytes.data(), static_cast<DWORD>(bytes.size()), &done);
        file->Seek(100, FILESEEK_BEGIN);
        file->Read(bytes.data(), 1000, &done);
        file->Seek(1000, FILESEEK_BEGIN);
        file->Truncate();
        delete file;
    }
    service.Rename("FUZZ\\new.txt", "FUZZ\\renamed.txt");
    service.Delete("FUZZ\\renamed.txt");
    service.RemoveDir("", "FUZZ");
    service.Flush();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A directory entry takes at least 8 bytes of a directory, which the file holds.
    const std::size_t entries = size / 8 + 1;
    CFuzzFile* file = new CFuzzFile(data, size);
    CBFHP* pool = new CBFHP;
    if (pool->Open(file) != nullptr) {
        delete pool;
        delete file;
        return 0;
    }
    std::vector<BYTE> written;
    {
        CHPFS service(pool);
        if (!service.IsValid()) {
            return 0;
        }
        FuzzWalkService(&service, entries);
        WriteSome(service);
        written = file->Bytes();
    }
    CFuzzFile* again = new CFuzzFile(std::move(written));
    CBFHP* pool2 = new CBFHP;
    if (pool2->Open(again) != nullptr) {
        delete pool2;
        delete again;
        return 0;
    }
    CHPFS service2(pool2);
    if (service2.IsValid()) {
        FuzzWalkService(&service2, again->GetSize() / 8 + 1);
    }
    return 0;
}
