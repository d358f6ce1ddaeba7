/*
 * Carries file and directory operations out on the host's files and turns host failures into the
 * engine's error names. CDiskService::Open picks the host's open disposition from the mode bits
 * and hands the handle to a CDiskFile, which owns it until destroyed. Failed host calls go through
 * LastError, which uses the operation's own error when the host's number has no name. A directory
 * search keeps its state in the caller's TFindRecord from FindFirst to FindClose. Drive and
 * directory records share one static state, which stays empty until BuildDriveTable fills it.
 */
#include "engine/files/DiskService.h"

#include "compat/FileSystem.h"

#include <cstring>
#include <string>

TError MapSystemError(DWORD systemError, TError fallback) {
    switch (systemError) {
    case FSERR_SUCCESS:
        return nullptr;
    case FSERR_FILE_NOT_FOUND:
        return ERR_FILE_FILENOTFOUND;
    case FSERR_PATH_NOT_FOUND:
        return ERR_FILE_PATHNOTFOUND;
    case FSERR_TOO_MANY_OPEN_FILES:
        return ERR_FILE_TOOMANYOPENFILES;
    case FSERR_ACCESS_DENIED:
        return ERR_FILE_ACCESSDENIED;
    case FSERR_INVALID_DRIVE:
        return ERR_FILE_VOLUMENOTFOUND;
    case FSERR_NO_MORE_FILES:
        return ERR_FILE_NOMOREFILES;
    case FSERR_WRITE_PROTECT:
        return ERR_FILE_WRITEPROTECTED;
    case FSERR_NOT_READY:
        return ERR_FILE_NOTREADY;
    case 26: // not a disk of the system's own format
        return ERR_FILE_BADVOLUME;
    case FSERR_SHARING_VIOLATION:
        return ERR_FILE_SHARING;
    case FSERR_FILE_EXISTS:
        return ERR_FILE_FILEEXIST;
    case FSERR_DISK_FULL:
        return ERR_FILE_DISKFULL;
    case FSERR_NEGATIVE_SEEK:
        return ERR_FILE_SEEKFAIL;
    case FSERR_ALREADY_EXISTS:
        return ERR_FILE_ALREADYEXISTS;
    default:
        return fallback;
    }
}

namespace {

TError LastError(TError fallback) {
    // The map gives null for FSERR_SUCCESS, which callers would take for success even though their
    // host call failed.
    TError err = MapSystemError(FsGetLastError(), fallback);
    // A failed call always reports a failure.
    return err ? err : fallback;
}

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string JoinDirectory(const char* directory, const char* name) {
    std::string path(directory);
    // A separator is added only where one is missing: "a" and "b" give "a\b", while "a/" and "b"
    // give "a/b". An empty directory gets none, so the name stays relative instead of starting at
    // the root.
    if (!path.empty() && !IsPathSeparator(path.back()))
        path += '\\';
    path += name;
    return path;
}

// A single name: no separator and no drive colon.
bool IsSingleName(const char* name) {
    for (const char* c = name; *c; ++c)
        if (IsPathSeparator(*c) || *c == ':')
            return false;
    return true;
}

} // namespace

// ---- CDiskFile ----

CDiskFile::CDiskFile(std::intptr_t handle, DWORD mode) : m_hFile(handle) {
    m_dwOpenMode = mode;
    m_bOpen = true;
}

CDiskFile::~CDiskFile() {
    if (m_hFile != FS_INVALID_FILE)
        FsCloseFile(m_hFile);
}

TError CDiskFile::Read(void* buffer, DWORD count, DWORD* done) {
    DWORD got = 0;
    // A null buffer is accepted with a count of zero. Each way out sets the caller's count, so it
    // is valid after a failure too.
    if (!buffer && count) {
        if (done)
            *done = 0;
        return ERR_BADPARAMS;
    }
    bool ok = FsReadFile(m_hFile, buffer, count, &got);
    if (done)
        *done = got;
    if (!ok)
        return LastError(ERR_FILE_READFAIL);
    // A short read is reported as the end of the file, but its bytes are delivered: asking for 100
    // with 40 left sets the count to 40 and returns ERR_FILE_EOF.
    return got < count ? ERR_FILE_EOF : nullptr;
}

TError CDiskFile::Write(const void* buffer, DWORD count, DWORD* done) {
    DWORD put = 0;
    if (!buffer && count) {
        if (done)
            *done = 0;
        return ERR_BADPARAMS;
    }
    bool ok = FsWriteFile(m_hFile, buffer, count, &put);
    if (done)
        *done = put;
    if (!ok)
        return LastError(ERR_FILE_WRITEFAIL);
    // Unlike Read, a count below the request is no error here; a caller that needs all bytes
    // written compares the count itself, as CFile::MoveData does.
    return nullptr;
}

TError CDiskFile::Seek(LONG offset, int origin) {
    if (origin < FILESEEK_BEGIN || origin > FILESEEK_END)
        return ERR_FILE_SEEKFAIL;
    if (!FsSeekFile(m_hFile, offset, origin, nullptr))
        return LastError(ERR_FILE_SEEKFAIL);
    return nullptr;
}

// Zero stands for an empty file and for a failed query alike. Sizes that do not fit 32 bits are
// reported as 0xFFFFFFFF.
DWORD CDiskFile::GetSize() {
    std::uint64_t size = 0;
    if (!FsGetFileSize(m_hFile, &size))
        return 0;
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(size);
}

DWORD CDiskFile::Tell() {
    std::int64_t position = 0;
    // Seeking by zero from the current position yields the position without moving it.
    if (!FsSeekFile(m_hFile, 0, FILESEEK_CURRENT, &position))
        return 0;
    return position > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<DWORD>(position);
}

TError CDiskFile::Flush() {
    if (!FsFlushFile(m_hFile))
        return LastError(ERR_FILE_FLUSHFAIL);
    return nullptr;
}

TError CDiskFile::Truncate() {
    if (!FsTruncateFile(m_hFile))
        return LastError(ERR_FILE_TRUNCFAIL);
    return nullptr;
}

// The handle is only lent: the destructor still closes it, so the receiver must not.
TError CDiskFile::GetProperty(DWORD id, std::uintptr_t* value) {
    if (id != FILEPROP_OSHANDLE)
        return ERR_FILE_UNKNOWNPID;
    if (!value)
        return ERR_BADPARAMS;
    *value = static_cast<std::uintptr_t>(m_hFile);
    return nullptr;
}

// ---- CDiskService ----

CFile* CDiskService::Open(const char* path, DWORD mode, TError* error) {
    if (!path) {
        if (error)
            *error = ERR_BADPARAMS;
        return nullptr;
    }
    // FILEMODE_REPLACE counts only together with FILEMODE_CREATE; alone it still opens an existing
    // file. FILEMODE_CREATE alone asks for a new file.
    int disposition = FS_OPEN_EXISTING;
    if ((mode & FILEMODE_CREATE) && (mode & FILEMODE_REPLACE))
        disposition = FS_CREATE_ALWAYS;
    else if (mode & FILEMODE_CREATE)
        disposition = FS_CREATE_NEW;
    int hint = FS_ACCESS_NORMAL;
    // The sequential hint wins when both hint bits are set.
    if (mode & FILEMODE_SEQUENTIAL)
        hint = FS_ACCESS_SEQUENTIAL;
    else if (mode & FILEMODE_RANDOM)
        hint = FS_ACCESS_RANDOM;
    // The host has no sharing modes: bits 64 and 128 ask for nothing here.
    TFsFile handle =
        FsOpenFile(path, (mode & FILEMODE_READ) != 0, (mode & FILEMODE_WRITE) != 0, disposition, hint);
    if (handle == FS_INVALID_FILE) {
        // The error is written only on failure; after success the caller's variable keeps its old
        // value, so the returned pointer is the thing to test.
        if (error)
            *error = LastError(ERR_FILE_OPENFAIL);
        return nullptr;
    }
    // The caller owns the returned file, and deleting it closes the handle.
    return new CDiskFile(handle, mode);
}

int CDiskService::Exists(const char* path) {
    return FsFileExists(path) ? 1 : 0;
}

TError CDiskService::Delete(const char* path) {
    if (!path)
        return ERR_BADPARAMS;
    return FsDeleteFile(path) ? nullptr : LastError(ERR_FILE);
}

TError CDiskService::Rename(const char* oldPath, const char* newPath) {
    if (!oldPath || !newPath)
        return ERR_BADPARAMS;
    return FsMoveFile(oldPath, newPath) ? nullptr : LastError(ERR_FILE);
}

TError CDiskService::Replace(const char* oldPath, const char* newPath) {
    if (!oldPath || !newPath)
        return ERR_BADPARAMS;
    // The extra argument is what sets this apart from Rename.
    return FsMoveFile(oldPath, newPath, true) ? nullptr : LastError(ERR_FILE);
}

TError CDiskService::MakeDir(const char* directory, const char* name) {
    if (!directory || !name || !IsSingleName(name))
        return ERR_BADPARAMS;
    std::string path = JoinDirectory(directory, name);
    return FsCreateDirectory(path.c_str()) ? nullptr : LastError(ERR_FILE);
}

TError CDiskService::RemoveDir(const char* directory, const char* name) {
    if (!directory || !name || !IsSingleName(name))
        return ERR_BADPARAMS;
    std::string path = JoinDirectory(directory, name);
    return FsRemoveDirectory(path.c_str()) ? nullptr : LastError(ERR_FILE);
}

TError CDiskService::FindFirst(TFindRecord* record, const char* directory) {
    if (!record || !directory)
        return ERR_BADPARAMS;
    *record = TFindRecord();
    // The record was blanked first, so if the search cannot be opened its null pData makes
    // FindNext and FindClose reject it.
    std::string pattern = JoinDirectory(directory, "*.*");
    TFsFind find = FsFindOpen(pattern.c_str());
    if (!find)
        return LastError(ERR_FILE);
    record->pService = this;
    record->hSearch = find;
    // The entry lives on the heap because it must outlast this call; FindClose deletes it.
    record->pData = new TFsFindEntry();
    TError err = FindNext(record);
    if (err) {
        // Nothing was found: the search is closed here, so a caller that does
        // not close a failed search leaks nothing.
        FindClose(record);
    }
    return err;
}

TError CDiskService::FindNext(TFindRecord* record) {
    // A null pData marks a record with no search running.
    if (!record || !record->pData)
        return ERR_BADPARAMS;
    auto* entry = static_cast<TFsFindEntry*>(record->pData);
    for (;;) {
        // The end of the listing also arrives here as a failure: FSERR_NO_MORE_FILES becomes
        // ERR_FILE_NOMOREFILES. A directory holding just the two dot entries therefore makes
        // FindFirst fail.
        if (!FsFindNext(record->hSearch, entry))
            return LastError(ERR_FILE);
        if (std::strcmp(entry->name, ".") != 0 && std::strcmp(entry->name, "..") != 0)
            break;
    }
    record->dwAttributes = entry->attributes;
    // The name points into the shared entry, so the next FindNext overwrites it and FindClose
    // frees it. Copy it to keep it longer.
    record->pszName = entry->name;
    return nullptr;
}

TError CDiskService::FindClose(TFindRecord* record) {
    if (!record || !record->pData)
        return ERR_BADPARAMS;
    // The result is held back so that the entry is freed and the record blanked even when the host
    // fails to close. A second FindClose then returns ERR_BADPARAMS instead of deleting twice.
    bool ok = FsFindClose(record->hSearch);
    delete static_cast<TFsFindEntry*>(record->pData);
    *record = TFindRecord();
    return ok ? nullptr : LastError(ERR_FILE);
}

TError CDiskService::Query(const char* path, DWORD id, void* buffer) {
    if (id != FILEQUERY_FULLPATH)
        return ERR_NOTIMPLEMENTED;
    if (!path || !buffer)
        return ERR_BADPARAMS;
    std::string full;
    if (!FsGetFullPathName(path, &full))
        return LastError(ERR_FILE);
    // The buffer must hold FILEQUERY_FULLPATH_SIZE bytes. A path of exactly that length is refused
    // because its terminating zero would not fit.
    if (full.size() >= FILEQUERY_FULLPATH_SIZE)
        return ERR_UNKNOWN;
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return nullptr;
}

TError CDiskService::Control(const char*, std::uintptr_t, std::uintptr_t) {
    return ERR_NOTIMPLEMENTED;
}

// ---- Drive table and directory records ----

namespace {

struct TDriveState {
    TDriveRecord drives[MAX_DRIVES];
    int driveCount = 0;
    TDirectoryRecord directories[DIRREC_COUNT];
    std::string programOverride;
};

TDriveState& Drives() {
    // Built on first use, so the state is ready even for callers that run during static
    // initialisation.
    static TDriveState state;
    return state;
}

std::string WithSeparator(std::string path) {
    // An empty path stays empty, since that means there is no such directory; a lone separator
    // would name the root.
    if (!path.empty() && !IsPathSeparator(path.back()))
        path += '/';
    return path;
}

} // namespace

void ClearDriveTable() {
    // The program directory override is left alone, which lets BuildDriveTable clear the table
    // first and still apply it.
    TDriveState& s = Drives();
    for (TDriveRecord& d : s.drives)
        d = TDriveRecord();
    s.driveCount = 0;
    for (TDirectoryRecord& d : s.directories)
        d = TDirectoryRecord();
}

void BuildDriveTable() {
    ClearDriveTable();
    TDriveState& s = Drives();
    // The host has no system directory of that kind.
    s.directories[DIRREC_CURRENT].path = WithSeparator(FsGetCurrentDirectory());
    s.directories[DIRREC_PROGRAM].path =
        s.programOverride.empty() ? WithSeparator(FsGetProgramDirectory()) : WithSeparator(s.programOverride);
    for (TDirectoryRecord& d : s.directories)
        d.dwLetter = d.path.empty() ? 0 : static_cast<unsigned char>(d.path[0]);

    // One fixed drive: the root, which every drive letter of a data path names.
    TDriveRecord& root = s.drives[0];
    root.dwLetter = 'C';
    root.wFlags = DRIVE_FLAG_FIXED;
    std::strcpy(root.szRoot, "C:\\");
    s.driveCount = 1;
    // The order must follow the DIRREC_ indices, because both loops below use one index for the
    // flag and the record.
    const WORD dirFlags[DIRREC_COUNT] = {DRIVE_FLAG_SYSTEMDIR, DRIVE_FLAG_PROGRAMDIR, DRIVE_FLAG_CURRENTDIR};
    for (int i = 0; i < DIRREC_COUNT; ++i) {
        const std::string& path = s.directories[i].path;
        // Absolute host paths and drive-letter paths lie on the root.
        if (!path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':')))
            root.wFlags = static_cast<WORD>(root.wFlags | dirFlags[i]);
    }
    // A second pass is needed because the root's flags are complete only after the first. With the
    // program and current directories on the root they reach 4 + 128 + 512 = 644, and both records
    // get 644; the system record, with an empty path, keeps 0.
    for (int i = 0; i < DIRREC_COUNT; ++i)
        if (root.wFlags & dirFlags[i])
            s.directories[i].dwFlags = root.wFlags;
}

int GetDriveCount() {
    return Drives().driveCount;
}

// The pointer leads into the static table: it stays valid, but its contents change with the next
// clear or build.
const TDriveRecord* GetDriveRecord(int index) {
    if (index < 0 || index >= Drives().driveCount)
        return nullptr;
    return &Drives().drives[index];
}

const TDirectoryRecord* GetDirectoryRecord(int index) {
    if (index < 0 || index >= DIRREC_COUNT)
        return nullptr;
    return &Drives().directories[index];
}

void SetProgramDirectoryOverride(const char* path) {
    // Null is stored as an empty string, which BuildDriveTable takes as no override.
    Drives().programOverride = path ? path : "";
}
