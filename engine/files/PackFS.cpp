/*
 * Serves files, sizes, existence tests and folder listings out of one archive. Opening reads the
 * header, checks the directory behind it piece by piece and hands the bytes to a directory object;
 * until that has succeeded, lookups find nothing. Paths are first brought to upper case with
 * backslashes and then searched in the directory. A listing keeps its place in a block hung on the
 * caller's record, which lives from a successful FindFirst to FindClose, and it relies on the
 * sorted order to find a folder's entries side by side.
 */
#include "engine/files/PackFS.h"

#include "engine/core/StringUtil.h"
#include "engine/files/HandleFile.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

const char kPackMagic[18] = {'V', 'A', 'D', 'E', 'R', 'O', ' ',  'P',  'a',
                             'c', 'k', 'F', 'i', 'l', 'e', '\n', 0x1A, 0};

// Puts the value together lowest byte first, so neither the alignment of `p` nor the machine's
// byte order matters: the bytes 28 00 00 00 (hex) give 40.
DWORD GetU32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

// Bytes of the directory read and checked at a time.
constexpr DWORD kDirectoryPiece = 1u << 16;

// One listing: the folder prefix, the current full entry name and the name
// reported for it.
struct TPackSearch {
    DWORD prefixLength = 0;
    // NextName goes on from this full name, so it must hold the last entry already dealt with.
    char current[PACK_MAXNAME + 1] = {};
    char reported[PACK_MAXNAME + 1] = {};
};

} // namespace

CPackFS::~CPackFS() {
    Close();
}

TClassID CPackFS::GetClassID() const {
    return CLASSID_CPackFS;
}

void* CPackFS::IsA(TClassID id) {
    return id == CLASSID_CPackFS ? this : CFileService::IsA(id);
}

// Both pointers are cleared, so a second call does nothing and later lookups see that there is no
// directory.
void CPackFS::Close() {
    delete m_pDirectory;
    m_pDirectory = nullptr;
    delete m_pArchive;
    m_pArchive = nullptr;
}

TError CPackFS::Open(CFile* archive) {
    Close();
    // Stored before anything can fail: from here on Close or the destructor deletes the archive,
    // whatever this call returns.
    m_pArchive = archive;
    if (archive == nullptr) {
        return ERR_BADPARAMS;
    }
    BYTE header[PACK_HEADERSIZE];
    DWORD done = 0;
    TError err = archive->ReadAt(header, 0, PACK_HEADERSIZE, &done);
    if (err == nullptr && done != PACK_HEADERSIZE) {
        err = ERR_FILE_EOF;
    }
    if (err != nullptr) {
        return err;
    }
    if (std::memcmp(header, kPackMagic, sizeof kPackMagic) != 0) {
        return ERR_UNKNOWN;
    }
    const DWORD count = GetU32(header + 32);
    const DWORD size = GetU32(header + 36);
    const DWORD archiveSize = archive->GetSize();
    // The first test keeps the subtraction from wrapping. With an archive of 100 bytes a directory
    // of 60 just fits behind the 40-byte header; 61 leaves 39 and is refused.
    if (size > archiveSize || archiveSize - size < PACK_HEADERSIZE) {
        return ERR_INVALIDFORMAT;
    }
    // The directory is read and checked piece by piece, so that a damaged one
    // is refused before more than a piece past its last sound entry is held: a
    // small compressed stream may stand for gigabytes.
    std::vector<BYTE> bytes;
    CPackDirectory::TCheck check;
    for (DWORD read = 0; read < size;) {
        // A directory of 150000 bytes is read as 65536, 65536 and 18928.
        const DWORD piece = size - read < kDirectoryPiece ? size - read : kDirectoryPiece;
        try {
            // Growing may move the block, so the read and the check below fetch bytes.data() anew
            // each time round.
            bytes.resize(static_cast<std::size_t>(read) + piece);
        } catch (const std::bad_alloc&) {
            return ERR_ALLOCFAIL;
        }
        err = archive->ReadAt(bytes.data() + read, PACK_HEADERSIZE + read, piece, &done);
        if (err == nullptr && done != piece) {
            err = ERR_FILE_EOF;
        }
        if (err == nullptr) {
            read += piece;
            // `read` is the size so far, not the final one. An entry cut by the end of the piece
            // is no error here; `check` remembers where to resume once more bytes are in.
            err = CPackDirectory::Validate(bytes.data(), read, archiveSize, nullptr, &check);
        }
        if (err != nullptr) {
            return err;
        }
    }
    const DWORD walked = check.count;
    // Catches a last entry that never became whole, since Validate merely stops before it. An
    // empty directory passes: the loop did not run, and both pos and size are 0.
    if (check.pos != size || (count != 0 && count != walked)) {
        return ERR_INVALIDFORMAT;
    }
    // An empty directory still gets a block, so that it has a handle.
    const HMEM handle = AllocHandle(size == 0 ? 1 : size);
    if (handle == 0) {
        return ERR_ALLOCFAIL;
    }
    BYTE* dir = static_cast<BYTE*>(LockHandle(handle));
    if (dir == nullptr) {
        FreeHandle(handle);
        return ERR_LOCKFAIL;
    }
    if (size != 0) {
        std::memcpy(dir, bytes.data(), size);
    }
    UnlockHandle(handle);
    // The handle belongs to the new object from here on. Before this point each failure has to
    // free it by hand.
    m_pDirectory = new (std::nothrow) CPackDirectory(8, 4, handle, size, walked, 100);
    if (m_pDirectory == nullptr) {
        FreeHandle(handle);
        return ERR_ALLOCFAIL;
    }
    if (!m_pDirectory->IsValid()) {
        delete m_pDirectory;
        m_pDirectory = nullptr;
        return ERR_ALLOCFAIL;
    }
    return nullptr;
}

// `key` must hold PACK_MAXNAME + 1 bytes. One leading separator is dropped, so "/maps/a.map"
// becomes "MAPS\A.MAP". The directory compares plain bytes, so a lookup ignores case only as far
// as the stored names are in upper case.
bool CPackFS::MakeKey(const char* path, char* key) {
    if (path == nullptr) {
        return false;
    }
    if (*path == '\\' || *path == '/') {
        ++path;
    }
    const std::size_t n = StrLength(path);
    if (n > PACK_MAXNAME) {
        return false;
    }
    for (std::size_t i = 0; i <= n; ++i) {
        key[i] = path[i] == '/' ? '\\' : path[i];
    }
    StrUpper(key);
    return true;
}

CFile* CPackFS::Open(const char* path, DWORD mode, TError* error) {
    TError err = ERR_FILE_FILENOTFOUND;
    CFile* file = nullptr;
    char key[PACK_MAXNAME + 1];
    BYTE payload[8];
    // Tested before the lookup, so writing is refused the same way whether or not the member
    // exists.
    if ((mode & FILEMODE_WRITE) != 0) {
        err = ERR_FILE_ACCESSDENIED;
    } else if (m_pDirectory != nullptr && MakeKey(path, key) && m_pDirectory->FindExact(key, payload)) {
        file = new (std::nothrow) CHandleFile(m_pArchive, GetU32(payload), GetU32(payload + 4));
        err = file != nullptr ? nullptr : ERR_ALLOCFAIL;
    }
    if (error != nullptr) {
        *error = err;
    }
    return file;
}

int CPackFS::Exists(const char* path) {
    char key[PACK_MAXNAME + 1];
    char found[PACK_MAXNAME + 1];
    DWORD number = 0;
    if (m_pDirectory == nullptr || !MakeKey(path, key) || key[0] == 0 ||
        !m_pDirectory->FindPrefix(key, found, &number)) {
        return 0;
    }
    // The path names a member, or a folder whose members follow a backslash.
    const std::size_t n = StrLength(key);
    // The whole key matched an entry. An entry whose name ends in a backslash is not counted as a
    // member.
    if (found[n] == 0) {
        return found[n - 1] != '\\' ? 1 : 0;
    }
    if (found[n] == '\\' || key[n - 1] == '\\') {
        return 1;
    }
    // A longer name: look for the folder itself, which sorts at "key\".
    key[n] = '\\';
    key[n + 1] = 0;
    return n + 1 <= PACK_MAXNAME && m_pDirectory->FindPrefix(key, found, &number) ? 1 : 0;
}

DWORD CPackFS::GetFileSize(const char* path, TError* error) {
    char key[PACK_MAXNAME + 1];
    BYTE payload[8];
    if (m_pDirectory != nullptr && MakeKey(path, key) && m_pDirectory->FindExact(key, payload)) {
        if (error != nullptr) {
            *error = nullptr;
        }
        return GetU32(payload + 4);
    }
    if (error != nullptr) {
        *error = ERR_FILE_FILENOTFOUND;
    }
    return 0;
}

// For prefix "MAPS\" (5) and current "MAPS\OLD\A.MAP", rest is "OLD\A.MAP": the record gets "OLD",
// and entries sharing the first 5 + 3 + 1 = 9 characters are passed over. `current` ends on the
// last of them, so FindNext goes on behind the folder.
TError CPackFS::Report(TFindRecord* record) {
    TPackSearch* search = static_cast<TPackSearch*>(record->pData);
    const char* rest = search->current + search->prefixLength;
    const char* slash = std::strchr(rest, '\\');
    if (slash == nullptr) {
        record->dwAttributes = FILEATTR_READONLY;
        // Points into the search block, so the name holds only until the next FindNext or
        // FindClose.
        record->pszName = rest;
        return nullptr;
    }
    const std::size_t length = static_cast<std::size_t>(slash - rest);
    std::memcpy(search->reported, rest, length);
    search->reported[length] = 0;
    record->dwAttributes = FILEATTR_READONLY | FILEATTR_DIRECTORY;
    record->pszName = search->reported;
    // Pass over the other entries of the same sub-folder.
    const std::size_t folder = search->prefixLength + length + 1;
    char next[PACK_MAXNAME + 1];
    while (m_pDirectory->NextName(search->current, next) &&
           std::strncmp(next, search->current, folder) == 0) {
        std::memcpy(search->current, next, sizeof next);
    }
    return nullptr;
}

TError CPackFS::FindFirst(TFindRecord* record, const char* directory) {
    if (record == nullptr || directory == nullptr) {
        return ERR_BADPARAMS;
    }
    if (m_pDirectory == nullptr) {
        return ERR_NOTFOUND;
    }
    TPackSearch* search = new (std::nothrow) TPackSearch;
    if (search == nullptr) {
        return ERR_ALLOCFAIL;
    }
    // One byte more than a key, for the backslash added below: 255 characters become 256 plus the
    // terminator, which the length test then refuses.
    char prefix[PACK_MAXNAME + 2];
    std::size_t n = 0;
    if (*directory == '\\' || *directory == '/') {
        ++directory;
    }
    for (; directory[n] != 0 && n < PACK_MAXNAME; ++n) {
        prefix[n] = directory[n] == '/' ? '\\' : directory[n];
    }
    prefix[n] = 0;
    StrUpper(prefix);
    if (n != 0 && prefix[n - 1] != '\\') {
        prefix[n++] = '\\';
        prefix[n] = 0;
    }
    DWORD number = 0;
    if (n > PACK_MAXNAME || !m_pDirectory->FindPrefix(prefix, search->current, &number)) {
        delete search;
        return ERR_NOTFOUND;
    }
    search->prefixLength = static_cast<DWORD>(n);
    record->pService = this;
    // Set only once an entry was found; after a failure the block is already deleted and there is
    // nothing to close.
    record->pData = search;
    return Report(record);
}

TError CPackFS::FindNext(TFindRecord* record) {
    if (record == nullptr || record->pData == nullptr) {
        return ERR_ALLOCFAIL;
    }
    TPackSearch* search = static_cast<TPackSearch*>(record->pData);
    char next[PACK_MAXNAME + 1];
    // The listing ends at the first name outside the folder. With an empty prefix zero characters
    // are compared, so it runs to the end of the directory.
    if (!m_pDirectory->NextName(search->current, next) ||
        std::strncmp(next, search->current, search->prefixLength) != 0) {
        return ERR_NOTFOUND;
    }
    std::memcpy(search->current, next, sizeof next);
    return Report(record);
}

TError CPackFS::FindClose(TFindRecord* record) {
    if (record == nullptr || record->pData == nullptr) {
        return ERR_BADPARAMS;
    }
    // The cast back is needed, since deleting through a void pointer is undefined. Clearing pData
    // makes a second close return ERR_BADPARAMS.
    delete static_cast<TPackSearch*>(record->pData);
    record->pData = nullptr;
    record->pszName = nullptr;
    return nullptr;
}
