// Whole files read and written the way the library reads and writes them:
// through a file, a file service, or the virtual file system.
#pragma once

#include "engine/files/File.h"
#include "engine/files/FileService.h"
#include "engine/files/Vfs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The bytes of an open file from its start up to its size (fewer when the
// file ends early); a read error fails the test.
inline std::string ReadWholeFile(CFile* file) {
    std::string bytes(file->GetSize(), '\0');
    if (bytes.empty())
        return bytes;
    if (file->Tell() != 0) {
        EXPECT_EQ(file->Seek(0, FILESEEK_BEGIN), nullptr);
    }
    DWORD done = 0;
    EXPECT_EQ(file->Read(bytes.data(), static_cast<DWORD>(bytes.size()), &done), nullptr);
    bytes.resize(done);
    return bytes;
}

// A file opened read-only in a file service, read whole; "<error>" (the
// error's name, or "null") when it does not open.
inline std::string ReadServiceFile(CFileService& service, const char* path) {
    TError err = nullptr;
    std::unique_ptr<CFile> file(service.Open(path, FILEMODE_READONLY, &err));
    if (!file)
        return std::string("<") + (err != nullptr ? err : "null") + ">";
    return ReadWholeFile(file.get());
}

// The same through the virtual file system.
inline std::string ReadVfsFile(const char* path) {
    TError err = nullptr;
    std::unique_ptr<CFile> file(VfsOpen(path, FILEMODE_READONLY, &err));
    if (!file)
        return std::string("<") + (err != nullptr ? err : "null") + ">";
    return ReadWholeFile(file.get());
}

// Creates (or replaces) a file through the virtual file system with `bytes`.
inline TError WriteVfsFile(const char* path, const std::string& bytes) {
    TError err = nullptr;
    std::unique_ptr<CFile> file(VfsOpen(path, FILEMODE_CREATE_RW, &err));
    if (!file)
        return err != nullptr ? err : ERR_UNKNOWN;
    DWORD done = 0;
    err = file->Write(bytes.data(), static_cast<DWORD>(bytes.size()), &done);
    if (err == nullptr && done != bytes.size())
        err = ERR_FILE_WRITEFAIL;
    return err;
}
