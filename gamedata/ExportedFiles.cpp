/*
 * Offers plain functions over the virtual file system for ini objects, whole-file transfers,
 * copies, deletes and directory searches. Ini loading and writing open files through OpenOrReport,
 * which can also report a missing file; reading, sizing and copying open directly and only return
 * an error or a failure value. Searches cut a trailing wildcard off the folder, collect the file
 * names with ListFiles and then filter that list. Ini objects and found lists belong to the caller
 * until they go to ZykvCloseIni or QuorCancelFindFiles.
 */
#include "gamedata/ExportedFiles.h"

#include "compat/DataPath.h"
#include "engine/core/FatalError.h"
#include "engine/core/Pools.h"
#include "engine/files/File.h"
#include "engine/files/FileService.h"
#include "engine/files/HashIni.h"
#include "engine/files/Vfs.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The folder to search: a last component holding a wildcard is left out.
std::string SearchFolder(const char* folder) {
    std::string work(folder);
    // Either separator may end the folder part. "maps\*.wmp" becomes "maps\", "*.wmp" becomes an
    // empty string, and "maps" comes back unchanged.
    std::size_t split = work.find_last_of("\\/");
    std::string last = split == std::string::npos ? work : work.substr(split + 1);
    if (last.find_first_of("*?") != std::string::npos)
        work = split == std::string::npos ? std::string() : work.substr(0, split + 1);
    return work;
}

std::string JoinPath(const std::string& folder, const char* name) {
    // An empty folder must give the bare name, because adding a separator would turn it into a
    // path from the root. A folder cut by SearchFolder already ends in its separator.
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/')
        return folder + name;
    return folder + "\\" + name;
}

// The names of the entries of a folder that are not directories.
std::vector<std::string> ListFiles(const std::string& folder) {
    std::vector<std::string> names;
    TFindRecord record;
    // A search that fails at once skips the loop and gives an empty list, so callers cannot tell
    // it from a folder without files.
    TError err = VfsFindFirst(&record, folder.c_str());
    // A search that does not end is cut off: no folder holds that many files.
    for (int guard = 0; !err && guard < 1000000; ++guard) {
        if (record.pszName && !(record.dwAttributes & FILEATTR_DIRECTORY))
            names.emplace_back(record.pszName);
        err = VfsFindNext(&record);
    }
    // The close depends on the record and not on err, because err is also set when the loop ends
    // in the normal way.
    if (record.pService)
        VfsFindClose(&record);
    return names;
}

CFile* OpenOrReport(const char* path, DWORD mode, TError* error) {
    TError err = nullptr;
    CFile* file = VfsOpen(path, mode, &err);
    // A file that arrives together with an error counts as not opened. It is destroyed here, so
    // callers need to test only the returned pointer.
    if (file && err) {
        delete file;
        file = nullptr;
    }
    if (!file) {
        // The report can return to this point, so the caller still gets an error value afterwards.
        // On success *error is left untouched.
        if (!err)
            RaiseMissingFileError(path);
        *error = err ? err : ERR_FILE_FILENOTFOUND;
    }
    return file;
}

} // namespace

TFileFind::TFileFind() : path{}, next(nullptr) {}

// Copies one node, not the list: the copy's next points at the same following nodes as the
// original. Those nodes must be freed through only one of the two.
TFileFind::TFileFind(const TFileFind& other) : next(other.next) {
    std::memcpy(path, other.path, sizeof path);
}

TFileFind& TFileFind::operator=(const TFileFind& other) {
    std::memcpy(path, other.path, sizeof path);
    next = other.next;
    return *this;
}

CHashIni* ZykvOpenIni(const char* path, DWORD mode) {
    if (!path)
        return nullptr;
    TError err = nullptr;
    std::unique_ptr<CFile> file(OpenOrReport(path, mode, &err));
    if (!file)
        return nullptr;
    auto* ini = new CHashIni(20, 500, new CPtrPool, true);
    // A non-null result means the load failed; its error value is dropped and the caller sees only
    // null. The file is destroyed on return, so the ini cannot go on reading from it later.
    if (ini->Load(file.get())) {
        delete ini;
        return nullptr;
    }
    return ini;
}

CHashIni* ZykvCreateIni() {
    return new CHashIni(20, 500, new CPtrPool, true);
}

void ZykvCloseIni(CHashIni*& ini) {
    delete ini;
    ini = nullptr;
}

TError ZykvWriteToFile(const char* path, const void* buffer, DWORD length) {
    // A null buffer is accepted with length 0, which creates an empty file without calling Write.
    if (!path || (!buffer && length))
        return ERR_BADPARAMS;
    TError err = nullptr;
    std::unique_ptr<CFile> file(OpenOrReport(path, FILEMODE_CREATE_RW, &err));
    if (!file)
        return err;
    DWORD done = 0;
    err = length ? file->Write(buffer, length, &done) : nullptr;
    // A write that reports success but stores fewer bytes than asked is turned into an error.
    if (!err && done != length)
        err = ERR_FILE_WRITEFAIL;
    return err;
}

TError ZykvReadFromFile(const char* path, void* buffer, DWORD capacity, DWORD& read) {
    // Cleared before the checks, so that every early return reports 0 bytes.
    read = 0;
    if (!path || !buffer)
        return ERR_BADPARAMS;
    TError err = nullptr;
    std::unique_ptr<CFile> file(VfsOpen(path, FILEMODE_READONLY, &err));
    if (!file || err)
        return err ? err : ERR_FILE_FILENOTFOUND;
    DWORD size = file->GetSize();
    // A longer file is cut without an error: 500 bytes with a capacity of 200 reads 200. An empty
    // file or a capacity of 0 succeeds with nothing read.
    DWORD want = size < capacity ? size : capacity;
    if (want == 0)
        return nullptr;
    return file->Read(buffer, want, &read);
}

DWORD ZykvGetFileSize(const char* path) {
    if (!path)
        return 0xFFFFFFFF;
    TError err = nullptr;
    std::unique_ptr<CFile> file(VfsOpen(path, FILEMODE_READONLY, &err));
    if (!file || err)
        return 0xFFFFFFFF;
    return file->GetSize();
}

void QuorEnableFirstLevelFileOperations(int on) {
    SetFirstSourceOnly(on);
}

TError QuorCopyFile(const char* destination, const char* source) {
    if (!destination || !source)
        return ERR_BADPARAMS;
    TError err = nullptr;
    std::unique_ptr<CFile> in(VfsOpen(source, FILEMODE_READONLY, &err));
    if (!in || err)
        return err ? err : ERR_FILE_FILENOTFOUND;
    // Opened only after the source has opened, so a missing source does not create or replace the
    // destination.
    std::unique_ptr<CFile> out(VfsOpen(destination, FILEMODE_CREATE_RW, &err));
    if (!out || err)
        return err ? err : ERR_FILE_OPENFAIL;
    std::vector<BYTE> block(kCopyBlockSize);
    DWORD left = in->GetSize();
    while (left > 0) {
        // A file of 600000 bytes goes in blocks of 262144, 262144 and 75712.
        DWORD chunk = left < kCopyBlockSize ? left : kCopyBlockSize;
        DWORD done = 0;
        err = in->Read(block.data(), chunk, &done);
        if (!err && done != chunk)
            err = ERR_FILE_READFAIL;
        if (!err)
            err = out->Write(block.data(), chunk, &done);
        if (!err && done != chunk)
            err = ERR_FILE_WRITEFAIL;
        if (err)
            return err;
        left -= chunk;
    }
    // The flush result is the function's result, so an error that shows up only here still reaches
    // the caller.
    return out->Flush();
}

TError QuorDeleteFile(const char* path) {
    if (!path)
        return ERR_BADPARAMS;
    // The path is resolved like every other one: names are matched ignoring
    // case, and the text itself is never changed.
    return VfsDelete(path);
}

int QuorIsFileInDir(const char* folder, const char* fileName) {
    if (!folder || !fileName)
        return 0;
    for (const std::string& name : ListFiles(SearchFolder(folder)))
        if (EqualNoCase(name.c_str(), fileName))
            return 1;
    return 0;
}

TFileFind* QuorFindFiles(const char* folder, const char* extension) {
    if (!folder || !extension)
        return nullptr;
    const char* wanted = *extension == '.' ? extension + 1 : extension;
    std::string search = SearchFolder(folder);
    TFileFind* head = nullptr;
    TFileFind* tail = nullptr;
    for (const std::string& name : ListFiles(search)) {
        // Only the text after the last dot counts, so "a.b.wmp" matches "wmp". A name without a
        // dot never matches, even when the wanted extension is empty.
        std::size_t dot = name.find_last_of('.');
        if (dot == std::string::npos || !EqualNoCase(name.c_str() + dot + 1, wanted))
            continue;
        std::string full = JoinPath(search, name.c_str());
        if (full.size() >= kFileFindPathSize)
            continue; // a path the record cannot hold is not handed out cut
        auto* found = new TFileFind;
        // No terminator is copied: the constructor zeroed path, and the length is at most 259, so
        // a zero byte remains at the end.
        std::memcpy(found->path, full.data(), full.size());
        (tail ? tail->next : head) = found;
        tail = found;
    }
    return head;
}

void QuorCancelFindFiles(TFileFind*& list) {
    while (list) {
        // The link is read before the node that holds it is deleted.
        TFileFind* next = list->next;
        delete list;
        list = next;
    }
}

const char* QuorGetExePath() {
    return GetProgramDirectory();
}
