/*
 * Gives file access through paths whose letter case need not match the disk, and keeps a numbered
 * error for each thread. Functions that take a path pass it through FsResolvePath, which tries the
 * spelling as given and otherwise walks folder by folder, asking the shared CListingCache for the
 * name on disk. Failed system calls go through Fail, which turns errno into an FSERR number, while
 * SetError records errors found by the code itself. FsWriteWholeFile combines open, write, flush,
 * close and move so that a file is replaced as a whole. A search runs from FsFindOpen through
 * repeated FsFindNext to FsFindClose.
 */
#include "compat/FileSystem.h"

#include "compat/FileWrite.h"

#include "compat/DataPath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One value per thread, so a failure in one thread does not overwrite what another is about to
// read.
thread_local DWORD t_lastError = FSERR_SUCCESS;
thread_local int t_lastErrno = 0; // the system's number behind t_lastError, 0 when none

// Drops the system's number as well, so that FsGetLastErrorText does not describe an older
// failure. Code that has a number must store it after this call.
void SetError(DWORD error) {
    t_lastError = error;
    t_lastErrno = 0;
}

// Case-insensitive order, bytes as unsigned, then the exact bytes: a stable
// order of listings on every machine.
bool NameLess(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared unsigned, since plain char may be signed and would put bytes above 127 in front
        // of the letters.
        unsigned char ca = static_cast<unsigned char>(FoldCase(a[i]));
        unsigned char cb = static_cast<unsigned char>(FoldCase(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    // Equal up to the shorter length: "ab" comes before "abc".
    if (a.size() != b.size())
        return a.size() < b.size();
    // Reached by names that differ in case only; the exact bytes put "README" before "Readme".
    // Without this the order of such names, and so the choice of the listing cache, would be
    // undefined.
    return a < b;
}

// Works on the text alone: "a/b" gives "a", "/a" gives "/" and "a" gives ".".
std::string ParentOf(const std::string& hostPath) {
    std::size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return hostPath.substr(0, slash);
}

// Follows symbolic links, so a link to a folder counts as a folder.
bool IsDirectory(const std::string& hostPath) {
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Error number of errno for an operation on `hostPath`. `exists` is the number
// for EEXIST, which differs between files and directories.
DWORD MapErrno(int err, const std::string& hostPath, DWORD exists) {
    switch (err) {
    case 0:
        return FSERR_SUCCESS;
    case ENOENT:
        // The system has one number for both cases. If the parent folder exists only the last name
        // is missing, otherwise the path to it is.
        return IsDirectory(ParentOf(hostPath)) ? FSERR_FILE_NOT_FOUND : FSERR_PATH_NOT_FOUND;
    case ENOTDIR:
        return FSERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return FSERR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
        return FSERR_ACCESS_DENIED;
    case EBADF:
        return FSERR_INVALID_HANDLE;
    case ENOMEM:
        return FSERR_NOT_ENOUGH_MEMORY;
    case EROFS:
        return FSERR_WRITE_PROTECT;
    case EBUSY:
    case ETXTBSY:
        return FSERR_SHARING_VIOLATION;
    case EEXIST:
        return exists;
    // A used-up quota is reported like a full disk.
    case ENOSPC:
    case EDQUOT:
        return FSERR_DISK_FULL;
    case ENOTEMPTY:
        return FSERR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
        return FSERR_NAME_TOO_LONG;
    case EINVAL:
        return FSERR_INVALID_PARAMETER;
    default:
        return FSERR_IO;
    }
}

// Records the errno of the call that just failed, so nothing that changes errno may run in
// between. It returns false so that callers can write `return Fail(...)`. An empty path suits
// operations on an open file.
bool Fail(const std::string& hostPath, DWORD exists = FSERR_FILE_EXISTS) {
    // Saved first because MapErrno may call stat, which can overwrite errno.
    const int number = errno;
    SetError(MapErrno(number, hostPath, exists));
    // After SetError, which resets this field to 0.
    t_lastErrno = number;
    return false;
}

// ---- Directory listings ----

std::string Folded(const std::string& name) {
    std::string folded(name);
    for (char& c : folded)
        c = FoldCase(c);
    return folded;
}

struct TListing {
    // Folded name -> the first name in NameLess order that folds to it.
    std::map<std::string, std::string> byFolded;
    // The directory's own time stamp, which changes when entries are added, removed or renamed; a
    // different value makes the listing stale.
    struct timespec mtime {};
    // The directory changed shortly before it was listed: a later change may
    // carry the same time stamp, so a miss in this listing is checked again.
    bool recent = false;
};

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Leaves out "." and ".." and sorts the rest. When the directory cannot be opened, `names` is
// untouched and errno still holds the reason for the caller.
bool ReadListing(const std::string& dir, std::vector<std::string>* names) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    names->clear();
    while (struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names->emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names->begin(), names->end(), NameLess);
    return true;
}

// Remembers directory contents by folded name, so that a lookup ignoring case does not read the
// directory each time. Listings are checked against the directory's time stamp when used, and one
// mutex covers the whole map, including the reading from disk.
class CListingCache {
public:
    // The name in directory `dir` that equals `name` ignoring case, or empty.
    std::string Match(const std::string& dir, const std::string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        struct stat st;
        // A folder that is gone or is now a file loses its listing.
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            m_listings.erase(dir);
            return std::string();
        }
        auto it = m_listings.find(dir);
        // Set when this call has just read the directory, so that a miss does not read it a second
        // time.
        bool fresh = false;
        if (it == m_listings.end() || !SameTime(it->second.mtime, st.st_mtim)) {
            if (!Refresh(dir, st, &it))
                return std::string();
            fresh = true;
        }
        std::string found = Find(it->second, name);
        // A file created within the same time stamp as the listing would stay invisible; one more
        // reading settles it. Hits need no such check.
        if (found.empty() && !fresh && it->second.recent) {
            if (!Refresh(dir, st, &it))
                return std::string();
            found = Find(it->second, name);
        }
        return found;
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listings.clear();
    }

private:
    // Reads the directory again and points `it` at the stored listing. The caller must hold
    // m_mutex. On failure the old entry is erased and `it` must not be used.
    bool Refresh(const std::string& dir, const struct stat& st,
                 std::map<std::string, TListing>::iterator* it) {
        TListing listing;
        std::vector<std::string> names;
        if (!ReadListing(dir, &names)) {
            m_listings.erase(dir);
            return false;
        }
        // emplace keeps an existing key, and the names come sorted, so of "README" and "Readme"
        // the first is kept on every run.
        for (std::string& name : names)
            listing.byFolded.emplace(Folded(name), std::move(name));
        // This stamp was taken before the reading. If the directory changes meanwhile, the next
        // stat shows a newer time and the listing is read again.
        listing.mtime = st.st_mtim;
        struct timespec now;
        ::clock_gettime(CLOCK_REALTIME, &now);
        // A change 1 second ago counts as recent, one 2 seconds ago does not. A stamp in the
        // future gives a negative difference and counts as recent too.
        listing.recent = now.tv_sec - st.st_mtim.tv_sec < 2;
        *it = m_listings.insert_or_assign(dir, std::move(listing)).first;
        return true;
    }

    static std::string Find(const TListing& listing, const std::string& name) {
        auto it = listing.byFolded.find(Folded(name));
        return it == listing.byFolded.end() ? std::string() : it->second;
    }

    // Guards m_listings; Match and Clear take it, the private functions rely on it being held.
    std::mutex m_mutex;
    // Keyed by the directory's path as the caller spelled it.
    std::map<std::string, TListing> m_listings;
};

// Built on first use, which C++ makes safe between threads and independent of the order of static
// initialisation.
CListingCache& GetListingCache() {
    static CListingCache cache;
    return cache;
}

// An empty `dir` means a relative path, so no slash is put in front; the root is treated apart to
// avoid "//name".
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty())
        return name;
    if (dir == "/")
        return "/" + name;
    return dir + "/" + name;
}

// Looks at the entry itself without following it, so a symbolic link whose target is missing still
// exists.
bool ExistsExact(const std::string& hostPath) {
    struct stat st;
    return ::lstat(hostPath.c_str(), &st) == 0;
}

// ---- Searches ----

bool WildcardMatch(const char* pattern, const char* name) {
    // Iterative match with one back-tracking point for the last '*'.
    const char* star = nullptr;
    // Where in the name the text behind the last '*' was last tried.
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && FoldCase(*pattern) == FoldCase(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // The last '*' takes one more character and the rest of the pattern starts over. For
            // "*ab" against "aab", the try at position 0 fails on the second 'a' and the one at
            // position 1 succeeds.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest; anything else left over means the name was too
    // short.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

// The state behind a TFsFind: the matching names as they were at opening, and the index of the
// next one to hand out.
struct TFsSearch {
    std::string dir;
    std::vector<std::string> names;
    std::size_t next = 0;
};

// Combines bits from the file's mode and name. A dot file without owner write permission gives 1 +
// 2 = 3; 128 stands alone, for an entry to which none of the other bits apply.
DWORD AttributesOf(const std::string& name, const struct stat& st) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= 16;
    // Looks at the owner's write bit, not at whether this process may write.
    if (!(st.st_mode & S_IWUSR))
        attributes |= 1;
    if (!name.empty() && name[0] == '.')
        attributes |= 2;
    if (attributes == 0)
        attributes = 128;
    return attributes;
}

} // namespace

DWORD FsGetLastError() {
    return t_lastError;
}

// Prefers the system's number, which is more exact than the FSERR code. Without one the code is
// mapped back to a similar system message, and codes without a match read as an I/O error.
std::string FsGetLastErrorText() {
    if (t_lastErrno != 0)
        return std::strerror(t_lastErrno);
    switch (t_lastError) {
    case FSERR_SUCCESS:
        return std::string();
    case FSERR_FILE_NOT_FOUND:
        return std::strerror(ENOENT);
    case FSERR_PATH_NOT_FOUND:
        return std::strerror(ENOTDIR);
    case FSERR_ACCESS_DENIED:
        return std::strerror(EACCES);
    case FSERR_WRITE_PROTECT:
        return std::strerror(EROFS);
    case FSERR_DISK_FULL:
        return std::strerror(ENOSPC);
    case FSERR_FILE_EXISTS:
    case FSERR_ALREADY_EXISTS:
        return std::strerror(EEXIST);
    case FSERR_NAME_TOO_LONG:
        return std::strerror(ENAMETOOLONG);
    default:
        return std::strerror(EIO);
    }
}

void FsClearLastError() {
    SetError(FSERR_SUCCESS);
}

// Writes to `path` + ".tmp" and moves it over `path` only once the data is flushed, so a failure
// on the way leaves the old file in place. `reason` may be null; it is empty after success.
bool FsWriteWholeFile(const char* path, const void* data, std::size_t size, std::string* reason) {
    if (reason)
        reason->clear();
    // Null data is accepted for size 0, which produces an empty file.
    if (!path || !*path || (!data && size)) {
        SetError(FSERR_INVALID_PARAMETER);
        if (reason)
            *reason = FsGetLastErrorText();
        return false;
    }
    const std::string temporary = std::string(path) + ".tmp";
    const TFsFile file = FsOpenFile(temporary.c_str(), false, true, FS_CREATE_ALWAYS, FS_ACCESS_SEQUENTIAL);
    bool ok = file != FS_INVALID_FILE;
    const auto* at = static_cast<const std::uint8_t*>(data);
    std::size_t left = size;
    while (ok && left > 0) {
        // FsWriteFile counts in a DWORD, so larger data is split into parts of at most 1 GiB: 2.5
        // GiB go out as 1, 1 and 0.5.
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(left, 0x40000000u));
        DWORD done = 0;
        const bool wrote = FsWriteFile(file, at, part, &done);
        if (wrote && done != part)
            SetError(FSERR_DISK_FULL);
        ok = wrote && done == part;
        at += part;
        left -= part;
    }
    // Flushed before the move, or after a power loss the final name could point to data that never
    // reached the disk.
    ok = ok && FsFlushFile(file);
    // Read before closing and deleting, because a failure there would replace the error that
    // matters.
    if (reason && !ok)
        *reason = FsGetLastErrorText();
    if (file != FS_INVALID_FILE)
        FsCloseFile(file);
    if (ok) {
        ok = FsMoveFile(temporary.c_str(), path, true);
        if (reason && !ok)
            *reason = FsGetLastErrorText();
    }
    // Cleans up only a temporary file that this call managed to open.
    if (!ok && file != FS_INVALID_FILE)
        FsDeleteFile(temporary.c_str());
    return ok;
}

// Turns a program path into a host path. With "data/map.dat" on disk, "Data/MAP.dat" is not found
// as written; the walk then replaces "Data" by "data" and "MAP.dat" by "map.dat". Names without a
// match stay as written, so the result can also name a file about to be created. Null gives an
// empty string.
std::string FsResolvePath(const char* path) {
    if (!path)
        return std::string();
    const char* p = path;
    bool absolute = false;
    // A drive letter is dropped and the path counts as absolute: "C:/Data/x" is looked up as
    // "/Data/x".
    if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') {
        p += 2;
        absolute = true;
    }
    if (IsPathSeparator(*p))
        absolute = true;
    std::vector<std::string> parts;
    // Joins the parts collected so far. With no parts it gives "/" for an absolute path and an
    // empty string for a relative one.
    auto build = [&]() {
        std::string host = absolute ? "/" : "";
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i > 0)
                host += '/';
            host += parts[i];
        }
        return host;
    };
    // Most paths name a file that is there with the case they are written
    // in: then one look at the whole path answers, where the walk below
    // looks at every folder on the way. A path that climbs out of a folder
    // ("..") is taken lexically, so it takes the walk.
    bool climbs = false;
    {
        for (const char* q = p; *q;) {
            while (IsPathSeparator(*q))
                ++q;
            if (!*q)
                break;
            const char* end = q;
            while (*end && !IsPathSeparator(*end))
                ++end;
            if (end - q == 2 && q[0] == '.' && q[1] == '.') {
                climbs = true;
                break;
            }
            if (!(end - q == 1 && q[0] == '.'))
                parts.emplace_back(q, end);
            q = end;
        }
        if (!climbs && !parts.empty()) {
            std::string host = build();
            if (ExistsExact(host))
                return host;
        }
        // These parts carry the spelling as written; the walk collects them anew with the names
        // found on disk.
        parts.clear();
    }
    // Set once a component has no match, which saves pointless lookups below it.
    bool missing = false;
    while (*p) {
        while (IsPathSeparator(*p))
            ++p;
        if (!*p)
            break;
        const char* end = p;
        while (*end && !IsPathSeparator(*end))
            ++end;
        std::string component(p, end);
        p = end;
        if (component == ".")
            continue;
        // Removes the previous part if there is one. A relative path keeps what it cannot remove,
        // so "a/../../b" becomes "../b"; at the root of an absolute path the ".." is dropped.
        if (component == "..") {
            // Taken lexically, as data paths always were.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(component);
            continue;
        }
        // Below a folder that is not there nothing is: without a ".." to
        // climb back out, the rest of the path is taken as written.
        if (missing) {
            parts.push_back(component);
            continue;
        }
        std::string dir = build();
        std::string name = component;
        // The exact spelling is tried first, so it wins over another entry that differs only in
        // case.
        if (!ExistsExact(Join(dir, component))) {
            // The cache needs a real folder name, so the empty relative prefix is passed as ".".
            std::string match = GetListingCache().Match(dir.empty() ? std::string(".") : dir, component);
            if (!match.empty())
                name = match;
            else
                missing = !climbs;
        }
        parts.push_back(name);
    }
    std::string host = build();
    // A relative path that cancels out, such as "a/..", means the current directory.
    return host.empty() ? std::string(".") : host;
}

// Makes later lookups read the directories again; useful when the time stamps cannot be relied on
// to show a change.
void FsClearCache() {
    GetListingCache().Clear();
}

// Returns a plain file descriptor, which the caller must give back through FsCloseFile. A hint
// changes only how the system reads ahead, and a failure to apply it is ignored.
TFsFile FsOpenFile(const char* path, bool read, bool write, int disposition, int accessHint) {
    if (!path) {
        SetError(FSERR_INVALID_PARAMETER);
        return FS_INVALID_FILE;
    }
    std::string host = FsResolvePath(path);
    int flags = O_CLOEXEC;
    if (disposition == FS_CREATE_ALWAYS)
        write = true; // truncating needs write access
    if (read && write)
        flags |= O_RDWR;
    else if (write)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // O_EXCL makes the check for an existing file and the creation one step. Dispositions other
    // than these two add no flag, so the file must exist already.
    if (disposition == FS_CREATE_NEW)
        flags |= O_CREAT | O_EXCL;
    else if (disposition == FS_CREATE_ALWAYS)
        flags |= O_CREAT | O_TRUNC;
    int fd = ::open(host.c_str(), flags, 0666);
    if (fd < 0) {
        Fail(host, FSERR_FILE_EXISTS);
        return FS_INVALID_FILE;
    }
    struct stat st;
    // The system allows a directory to be opened for reading; here it is refused like a file
    // without access.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetError(FSERR_ACCESS_DENIED);
        return FS_INVALID_FILE;
    }
    if (accessHint == FS_ACCESS_SEQUENTIAL)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    else if (accessHint == FS_ACCESS_RANDOM)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    // An error left over from an earlier call is cleared on success.
    SetError(FSERR_SUCCESS);
    return fd;
}

bool FsCloseFile(TFsFile file) {
    if (::close(static_cast<int>(file)) != 0)
        return Fail(std::string());
    return true;
}

// Repeats short reads until `count` bytes have arrived or the file ends. The end is not an error:
// asking for 100 bytes with 30 left returns true with *done 30, and the next call true with 0.
bool FsReadFile(TFsFile file, void* buffer, DWORD count, DWORD* done) {
    DWORD total = 0;
    char* out = static_cast<char*>(buffer);
    while (total < count) {
        ssize_t n = ::read(static_cast<int>(file), out + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Tells the caller how much of the buffer is valid in spite of the error.
            if (done)
                *done = total;
            return Fail(std::string());
        }
        if (n == 0)
            break;
        total += static_cast<DWORD>(n);
    }
    if (done)
        *done = total;
    return true;
}

// Returns true only when all `count` bytes were taken; otherwise *done says how many were.
bool FsWriteFile(TFsFile file, const void* buffer, DWORD count, DWORD* done) {
    DWORD total = 0;
    const char* in = static_cast<const char*>(buffer);
    while (total < count) {
        ssize_t n = ::write(static_cast<int>(file), in + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (done)
                *done = total;
            return Fail(std::string());
        }
        // No progress and no error would loop forever, so it is treated as a full disk.
        if (n == 0) {
            if (done)
                *done = total;
            SetError(FSERR_DISK_FULL);
            return false;
        }
        total += static_cast<DWORD>(n);
    }
    if (done)
        *done = total;
    return true;
}

// Works out the target itself instead of leaving it to lseek, so a position before the start gets
// an error of its own. Origin 0 counts from the start, 1 from the current position and 2 from the
// end.
bool FsSeekFile(TFsFile file, std::int64_t offset, int origin, std::int64_t* position) {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) {
        SetError(FSERR_INVALID_PARAMETER);
        return false;
    }
    off_t base = 0;
    if (whence != SEEK_SET) {
        struct stat st;
        if (whence == SEEK_END) {
            if (::fstat(static_cast<int>(file), &st) != 0)
                return Fail(std::string());
            base = st.st_size;
        } else {
            base = ::lseek(static_cast<int>(file), 0, SEEK_CUR);
            if (base < 0)
                return Fail(std::string());
        }
    }
    // With a size of 100, origin 2 and offset -120 the target is -20: the call fails and the file
    // position stays where it was.
    if (base + offset < 0) {
        SetError(FSERR_NEGATIVE_SEEK);
        return false;
    }
    off_t result = ::lseek(static_cast<int>(file), base + offset, SEEK_SET);
    if (result < 0)
        return Fail(std::string());
    if (position)
        *position = result;
    return true;
}

bool FsGetFileSize(TFsFile file, std::uint64_t* size) {
    struct stat st;
    if (::fstat(static_cast<int>(file), &st) != 0)
        return Fail(std::string());
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool FsFlushFile(TFsFile file) {
    // Files that do not support syncing answer EINVAL or EROFS; that counts as flushed, or
    // FsWriteWholeFile would fail on them.
    if (::fsync(static_cast<int>(file)) != 0 && errno != EINVAL && errno != EROFS)
        return Fail(std::string());
    return true;
}

// Sets the file's length to the current position, so seek first. A position behind the end makes
// the file longer, filled with zeros.
bool FsTruncateFile(TFsFile file) {
    off_t position = ::lseek(static_cast<int>(file), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(static_cast<int>(file), position) != 0)
        return Fail(std::string());
    return true;
}

// A plain question that leaves the last error alone. Directories and links whose target is missing
// answer false.
bool FsFileExists(const char* path) {
    if (!path)
        return false;
    struct stat st;
    return ::stat(FsResolvePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FsGetAttributes(const char* path, DWORD* attributes) {
    if (!path) {
        SetError(FSERR_INVALID_PARAMETER);
        return false;
    }
    std::string host = FsResolvePath(path);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
        return Fail(host);
    // The attributes depend on the last name alone, since a leading dot there sets a bit.
    std::size_t slash = host.find_last_of('/');
    *attributes = AttributesOf(slash == std::string::npos ? host : host.substr(slash + 1), st);
    return true;
}

// The time is in nanoseconds since 1970, so one second is 1000000000.
bool FsGetLastWriteTime(const char* path, std::uint64_t* time) {
    if (!path || !time) {
        SetError(FSERR_INVALID_PARAMETER);
        return false;
    }
    std::string host = FsResolvePath(path);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
        return Fail(host);
    *time = std::uint64_t(st.st_mtim.tv_sec) * 1000000000ull + std::uint64_t(st.st_mtim.tv_nsec);
    return true;
}

bool FsDeleteFile(const char* path) {
    if (!path) {
        SetError(FSERR_INVALID_PARAMETER);
        return false;
    }
    std::string host = FsResolvePath(path);
    struct stat st;
    // lstat does not follow links, so a link to a directory can be deleted while a real directory
    // is refused. If lstat fails, unlink below reports the reason.
    if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetError(FSERR_ACCESS_DENIED);
        return false;
    }
    if (::unlink(host.c_str()) != 0)
        return Fail(host);
    return true;
}

// Moves or renames within a file system, since it rests on rename. With `replace` a file may take
// the place of another file, but a directory is not replaced, nor does a directory replace
// anything.
bool FsMoveFile(const char* oldPath, const char* newPath, bool replace) {
    if (!oldPath || !newPath) {
        SetError(FSERR_INVALID_PARAMETER);
        return false;
    }
    std::string from = FsResolvePath(oldPath);
    std::string to = FsResolvePath(newPath);
    // Renaming "a.txt" to "A.TXT" resolves both to the existing "a.txt", so equal results can
    // still mean a change of spelling.
    if (to == from) {
        // The new name differs from the old one in case only: the entry takes
        // the new spelling.
        const char* name = newPath;
        for (const char* c = newPath; *c; ++c)
            if (IsPathSeparator(*c))
                name = c + 1;
        std::string spelled = Join(from == "/" ? from : ParentOf(from), name);
        // With no name behind the last separator, or with the same spelling, there is nothing to
        // rename.
        if (!*name || spelled == from)
            return true;
        if (::rename(from.c_str(), spelled.c_str()) != 0)
            return Fail(from, FSERR_ALREADY_EXISTS);
        return true;
    }
    if (replace) {
        struct stat source {};
        struct stat target {};
        if (::lstat(from.c_str(), &source) != 0)
            return Fail(from);
        const bool targetExists = ::lstat(to.c_str(), &target) == 0;
        // Checked here because rename itself would let a directory replace an empty one.
        if (S_ISDIR(source.st_mode) ? targetExists : targetExists && S_ISDIR(target.st_mode)) {
            SetError(FSERR_ALREADY_EXISTS);
            return false;
        }
        if (::rename(from.c_str(), to.c_str()) != 0)
            return Fail(from, FSERR_ALREADY_EXISTS);
        return true;
    }
    // The kernel refuses an existing target and renames in one step, so no other process can
    // create the target in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL and ENOSYS mean the flag or the call is not supported and lead to the fallback below.
    // For ENOENT with the source present it is the target's folder that is missing, so the error
    // is worked out from the target path.
    if (errno != EINVAL && errno != ENOSYS)
        return Fail(errno == ENOENT && !ExistsExact(from) ? from : to, FSERR_ALREADY_EXISTS);
    // The file system cannot refuse to replace: check first.
    if (ExistsExact(to)) {
        SetError(FSERR_ALREADY_EXISTS);
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0)
        return Fail(from, FSERR_ALREADY_EXISTS);
    return true;
}

// Creates one level; the parent must exist. An existing entry of that name gives
// FSERR_ALREADY_EXISTS rather than the number used for files.
bool FsCreateDirectory(const char* path) {
    if (!path) {
        SetError(FSERR_INVALID_PARAMETER);
        return false;
    }
    std::string host = FsResolvePath(path);
    if (::mkdir(host.c_str(), 0777) != 0)
        return Fail(host, FSERR_ALREADY_EXISTS);
    return true;
}

// Removes an empty directory; one with entries fails with FSERR_DIR_NOT_EMPTY.
bool FsRemoveDirectory(const char* path) {
    if (!path) {
        SetError(FSERR_INVALID_PARAMETER);
        return false;
    }
    std::string host = FsResolvePath(path);
    if (::rmdir(host.c_str()) != 0)
        return Fail(host);
    return true;
}

bool FsGetFullPathName(const char* path, std::string* fullPath) {
    if (!path || !fullPath) {
        SetError(FSERR_INVALID_PARAMETER);
        return false;
    }
    std::string host = FsResolvePath(path);
    if (host.empty() || host[0] != '/') {
        std::string cwd = FsGetCurrentDirectory();
        // The current directory ends with a slash, so the relative path can be appended directly:
        // "/a/b/" and "c" give "/a/b/c".
        host = host == "." ? cwd : cwd + host;
    }
    *fullPath = host;
    return true;
}

// Reads the whole folder at once and keeps the names that match. Wildcards work in the last
// component only. No match still gives a valid search, whose first FsFindNext reports
// FSERR_NO_MORE_FILES; the caller ends it with FsFindClose.
TFsFind FsFindOpen(const char* pattern) {
    if (!pattern) {
        SetError(FSERR_INVALID_PARAMETER);
        return nullptr;
    }
    // Split into directory and name pattern at the last separator.
    const char* last = nullptr;
    for (const char* c = pattern; *c; ++c)
        if (IsPathSeparator(*c))
            last = c;
    std::string dirPart = last ? std::string(pattern, last + 1) : std::string();
    std::string namePart = last ? std::string(last + 1) : std::string(pattern);
    if (dirPart.size() == 2 && dirPart[1] == ':')
        dirPart += '\\';
    // "*.*" stands for everything here, while WildcardMatch would demand a dot in the name.
    if (namePart.empty() || namePart == "*.*")
        namePart.assign(1, '*');
    std::string dir = dirPart.empty() ? std::string(".") : FsResolvePath(dirPart.c_str());
    std::vector<std::string> names;
    if (!ReadListing(dir, &names)) {
        Fail(dir);
        // What is missing is the folder searched, not a file in it, so the error is changed to say
        // so.
        if (t_lastError == FSERR_FILE_NOT_FOUND)
            SetError(FSERR_PATH_NOT_FOUND);
        return nullptr;
    }
    auto* search = new TFsSearch;
    search->dir = dir;
    for (std::string& n : names)
        if (WildcardMatch(namePart.c_str(), n.c_str()))
            search->names.push_back(std::move(n));
    SetError(FSERR_SUCCESS);
    return search;
}

bool FsFindNext(TFsFind find, TFsFindEntry* entry) {
    auto* search = static_cast<TFsSearch*>(find);
    if (!search || !entry) {
        SetError(FSERR_INVALID_HANDLE);
        return false;
    }
    while (search->next < search->names.size()) {
        // The index moves on before the checks, so an entry that is passed over does not come up
        // again.
        const std::string& name = search->names[search->next++];
        struct stat st;
        // An entry that went away since the listing is passed over; names that
        // do not fit the record are too.
        if (name.size() >= sizeof entry->name || ::stat(Join(search->dir, name).c_str(), &st) != 0)
            continue;
        // Copies the final zero too; the size check above made room for it.
        std::memcpy(entry->name, name.c_str(), name.size() + 1);
        entry->attributes = AttributesOf(name, st);
        entry->size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
        return true;
    }
    SetError(FSERR_NO_MORE_FILES);
    return false;
}

// Frees the search, so the handle must not be used again.
bool FsFindClose(TFsFind find) {
    if (!find) {
        SetError(FSERR_INVALID_HANDLE);
        return false;
    }
    delete static_cast<TFsSearch*>(find);
    return true;
}

// Follows the system's link to the running program and keeps the folder with its slash:
// "/opt/app/run" gives "/opt/app/". If the link cannot be read, the current directory serves
// instead.
std::string FsGetProgramDirectory() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return FsGetCurrentDirectory();
    // readlink writes no final zero, so the length it returned marks the end.
    std::string path(buffer, static_cast<std::size_t>(n));
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? FsGetCurrentDirectory() : path.substr(0, slash + 1);
}

// The result ends with a slash, which FsGetFullPathName relies on when it appends a name.
std::string FsGetCurrentDirectory() {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer))
        return "/";
    std::string dir(buffer);
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

// Raises this process's limit and does not lower it. A soft limit of 1024 with a hard limit of
// 4096 and a count of 8192 ends at 4096 and still returns true, so success does not promise the
// full count.
bool FsSetOpenFileLimit(DWORD count) {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return Fail(std::string());
    if (limit.rlim_cur >= count)
        return true;
    limit.rlim_cur = limit.rlim_max < count ? limit.rlim_max : count;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return Fail(std::string());
    return true;
}
