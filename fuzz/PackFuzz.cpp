// Pack archives: opened as the mount opens an archive (an "LZSS" stream is
// unwrapped, a block file tried first), then listed folder by folder, every
// member tested, opened and read; and the directory searched directly by
// whole names, prefixes and its next-name chain.
#include "engine/files/ArchiveMount.h"
#include "engine/files/PackFS.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        CPackFS pack;
        if (pack.Open(new CFuzzFile(data, size)) == nullptr) {
            // Every entry takes at least 11 bytes of the directory.
            const std::size_t entries = size / 11 + 1;
            FuzzWalkService(&pack, entries);
            CPackDirectory* dir = pack.GetDirectory();
            char name[PACK_MAXNAME + 1];
            char full[PACK_MAXNAME + 1];
            BYTE payload[8];
            std::size_t steps = 0;
            for (bool more = dir->NextName(nullptr, name); more; more = dir->NextName(name, name)) {
                if (++steps > entries) {
                    FuzzFail("the chain of next names does not end");
                }
                if (!dir->FindExact(name, payload)) {
                    FuzzFail("a name of the directory is not found");
                }
                DWORD number = 0;
                if (!dir->FindPrefix(name, full, &number) ||
                    std::strncmp(full, name, std::strlen(name)) != 0) {
                    FuzzFail("a name of the directory is not found as a prefix");
                }
                // The same name through the service, in lower case.
                std::string lower = name;
                for (char& c : lower) {
                    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
                }
                pack.Exists(lower.c_str());
            }
            for (const char* probe : {"", "A", "DATA", "DATA\\", "MAPS\\X", "\xFF"}) {
                DWORD number = 0;
                dir->FindPrefix(probe, full, &number);
                dir->FindExact(probe, payload);
                pack.Exists(probe);
            }
        }
    }
    bool blockFile = false;
    CFileService* service = OpenArchiveSource(new CFuzzFile(data, size), &blockFile);
    if (service != nullptr) {
        FuzzWalkService(service, std::size_t(1) << 20);
        delete service;
    }
    return 0;
}
