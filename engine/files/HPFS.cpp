/*
 * Stores a tree of named files and directories inside one handle pool. A directory is a handle
 * whose contents are packed entries, each giving a child's handle, flags and name. Resolve walks a
 * path through these entries, starting at the root or at the one directory kept locked as a cache.
 * AddEntry and RemoveEntry make the changes and drop that cache before they resize a directory.
 * Open files form a linked list, which Open checks for sharing and Delete for use, and which the
 * destructor detaches before it deletes the pool.
 */
#include "engine/files/HPFS.h"

#include "compat/DataPath.h"
#include "engine/core/ByteOrder.h"
#include "engine/core/StringUtil.h"
#include "engine/files/BFHP.h"
#include "engine/files/HPFile.h"

#include <cstring>
#include <new>

namespace {

// Bytes before the name in an entry: handle (4), flags (2) and name length (2), little-endian. The
// name follows without a terminator, so a 5-letter name makes an entry of 13 bytes.
constexpr DWORD kEntryHead = 8;

// One search of a directory: its bytes, the next entry and the current name.
struct THPFSSearch {
    // A copy taken by FindFirst, so entries added or removed during the search do not disturb it.
    std::vector<BYTE> bytes;
    std::size_t pos = 0;
    // The record's pszName points here, so a name lasts only until the next FindNext or FindClose.
    char name[HPFS_MAXNAME + 1] = {};
};

// Reports the entry at the search position and moves on; NOMOREFILES at the end.
TError NextEntry(TFindRecord* record) {
    THPFSSearch* search = static_cast<THPFSSearch*>(record->pData);
    const std::vector<BYTE>& b = search->bytes;
    if (search->pos >= b.size())
        return ERR_FILE_NOMOREFILES;
    // Both checks compare with the bytes that remain, so a cut-off head or name is reported
    // instead of being read past the end.
    if (b.size() - search->pos < kEntryHead)
        return ERR_INVALIDFORMAT;
    const BYTE* e = b.data() + search->pos;
    const WORD flags = LoadLE16(e + 4);
    const DWORD length = LoadLE16(e + 6);
    if (b.size() - search->pos - kEntryHead < length)
        return ERR_INVALIDFORMAT;
    const DWORD shown = length < HPFS_MAXNAME ? length : HPFS_MAXNAME;
    std::memcpy(search->name, e + kEntryHead, shown);
    search->name[shown] = 0;
    // Moves on by the stored length, not the shortened one, so a name cut to HPFS_MAXNAME does not
    // upset the position of the next entry.
    search->pos += kEntryHead + length;
    record->dwAttributes = (flags & HPFS_DIRECTORY) != 0 ? static_cast<DWORD>(FILEATTR_DIRECTORY) : 0u;
    record->pszName = search->name;
    return nullptr;
}

} // namespace

// Takes ownership of the pool. Its user value holds the root directory's handle; 0 means a pool
// without a root yet, which gets an empty one. If that allocation fails, m_root stays 0 and
// Resolve answers ERR_BADPARAMS.
CHPFS::CHPFS(CBFHP* pool) : m_pPool(pool) {
    if (m_pPool == nullptr)
        return;
    m_root = m_pPool->GetUserValue();
    if (m_root == 0) {
        m_root = static_cast<DWORD>(m_pPool->Alloc(0));
        if (m_root != 0)
            m_pPool->SetUserValue(m_root);
    }
}

CHPFS::~CHPFS() {
    // The cache holds a lock in the pool, so it has to go while the pool still exists.
    ReleaseCache();
    // Open files are not deleted, only cut loose from the service. The next pointer is saved first
    // because the link is cleared on the way.
    for (CHPFSFile* f = m_pOpenFiles; f != nullptr;) {
        CHPFSFile* next = f->m_pNextOpen;
        f->Detach();
        f->m_pService = nullptr;
        f->m_pNextOpen = nullptr;
        f = next;
    }
    m_pOpenFiles = nullptr;
    delete m_pPool;
}

TClassID CHPFS::GetClassID() const {
    return CLASSID_CHPFS;
}

void* CHPFS::IsA(TClassID id) {
    return id == CLASSID_CHPFS ? this : CFileService::IsA(id);
}

TError CHPFS::Flush() {
    return m_pPool != nullptr ? m_pPool->Flush() : ERR_UNKNOWN;
}

void CHPFS::RemoveOpenFile(CHPFSFile* file) {
    // Walks the links rather than the files, so removing the head needs no special case. A file
    // that is not in the list changes nothing.
    for (CHPFSFile** link = &m_pOpenFiles; *link != nullptr; link = &(*link)->m_pNextOpen) {
        if (*link == file) {
            *link = file->m_pNextOpen;
            file->m_pNextOpen = nullptr;
            return;
        }
    }
}

bool CHPFS::IsOpenHandle(DWORD handle) const {
    for (CHPFSFile* f = m_pOpenFiles; f != nullptr; f = f->m_pNextOpen)
        if (f->GetHandle() == handle)
            return true;
    return false;
}

// Keeps `handle` locked as the directory last resolved. The root has an empty path and is not
// cached. ReleaseCache clears m_cachePath, so `path` must not refer to that member; Resolve passes
// its own copy.
void CHPFS::SetCache(const std::string& path, DWORD handle) {
    if (m_cacheHandle == handle && m_cachePath == path)
        return;
    ReleaseCache();
    if (path.empty() || path.size() > HPFS_MAXNAME || m_pPool->Lock(handle) == nullptr)
        return;
    m_cachePath = path;
    m_cacheHandle = handle;
}

void CHPFS::ReleaseCache() {
    if (m_cacheHandle != 0)
        m_pPool->Unlock(m_cacheHandle, false);
    m_cacheHandle = 0;
    m_cachePath.clear();
}

// Copies the contents and unlocks at once, so callers can change or resize the directory while
// they go through the copy. An empty directory gives success with no bytes.
TError CHPFS::ReadDirectory(DWORD handle, std::vector<BYTE>* bytes) {
    bytes->clear();
    const std::size_t size = m_pPool->Size(handle);
    if (m_pPool->GetLastError() != nullptr)
        return m_pPool->GetLastError();
    if (size == 0)
        return nullptr;
    const BYTE* data = static_cast<const BYTE*>(m_pPool->Lock(handle));
    if (data == nullptr)
        return m_pPool->GetLastError() != nullptr ? m_pPool->GetLastError() : ERR_LOCKFAIL;
    try {
        bytes->assign(data, data + size);
    } catch (const std::bad_alloc&) {
        // The lock must be given back on this path too, or the directory would stay locked.
        m_pPool->Unlock(handle, false);
        return ERR_ALLOCFAIL;
    }
    m_pPool->Unlock(handle, false);
    return nullptr;
}

// Scans the entries in order, ignoring case. A missing name is a success with `*found` false and
// `*entry` untouched; errors mean the directory could not be read or is malformed.
TError CHPFS::FindInDirectory(DWORD directory, const char* name, std::size_t length, TEntry* entry,
                              bool* found) {
    *found = false;
    std::vector<BYTE> bytes;
    TError err = ReadDirectory(directory, &bytes);
    if (err != nullptr)
        return err;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < kEntryHead)
            return ERR_INVALIDFORMAT;
        const BYTE* e = bytes.data() + pos;
        const DWORD nameLength = LoadLE16(e + 6);
        if (bytes.size() - pos - kEntryHead < nameLength)
            return ERR_INVALIDFORMAT;
        // Comparing lengths first keeps "map" from matching the start of "maps".
        if (nameLength == length &&
            StrCompareNoCaseN(reinterpret_cast<const char*>(e + kEntryHead), name, length) == 0) {
            entry->handle = LoadLE32(e);
            entry->flags = LoadLE16(e + 4);
            // This offset holds only until the directory changes; RemoveEntry relies on it.
            entry->offset = static_cast<DWORD>(pos);
            entry->length = kEntryHead + nameLength;
            *found = true;
            return nullptr;
        }
        pos += kEntryHead + nameLength;
    }
    return nullptr;
}

// Succeeds with `found` false when only the last name is missing, which lets Open create it and
// Rename use it as a target. A missing directory on the way gives ERR_NOTFOUND, and a file in its
// place ERR_UNKNOWN.
TError CHPFS::Resolve(const char* path, TResolved* result) {
    if (path == nullptr || m_pPool == nullptr || m_root == 0)
        return ERR_BADPARAMS;
    const char* p = path;
    if (IsPathSeparator(*p))
        ++p;
    DWORD directory = m_root;
    std::string directoryPath;
    if (m_cacheHandle != 0) {
        const std::size_t n = m_cachePath.size();
        // The separator after the prefix makes it a whole-name match. With "maps\a" cached (n =
        // 6), "maps\a\x.dat" continues at "x.dat", while "maps\ab\x.dat" starts at the root. A
        // miss costs only the longer walk.
        if (std::strlen(p) > n && StrCompareNoCaseN(p, m_cachePath.c_str(), n) == 0 &&
            IsPathSeparator(p[n])) {
            directory = m_cacheHandle;
            directoryPath = m_cachePath;
            p += n + 1;
        }
    }
    for (;;) {
        const char* end = p;
        while (*end != 0 && !IsPathSeparator(*end))
            ++end;
        const std::size_t length = static_cast<std::size_t>(end - p);
        // An empty name comes from an empty path, a doubled separator or a trailing one.
        if (length == 0)
            return ERR_NOTFOUND;
        TEntry entry;
        bool found = false;
        TError err = FindInDirectory(directory, p, length, &entry, &found);
        if (err != nullptr)
            return err;
        if (*end == 0) {
            result->directory = directory;
            result->found = found;
            result->entry = entry;
            result->name.assign(p, length);
            // Caches the directory that holds the last name, so further paths into it skip the
            // walk.
            SetCache(directoryPath, directory);
            return nullptr;
        }
        if (!found)
            return ERR_NOTFOUND;
        if ((entry.flags & HPFS_DIRECTORY) == 0)
            return ERR_UNKNOWN;
        if (!directoryPath.empty())
            directoryPath += '\\';
        directoryPath.append(p, length);
        directory = entry.handle;
        p = end + 1;
    }
}

// Unlike Resolve, accepts separators at both ends: "\maps\" becomes "maps", and "" or "\" gives
// the root.
TError CHPFS::ResolveDirectory(const char* path, DWORD* handle) {
    if (path == nullptr || m_root == 0)
        return ERR_BADPARAMS;
    std::string trimmed(path);
    while (!trimmed.empty() && IsPathSeparator(trimmed.back()))
        trimmed.pop_back();
    std::size_t start = 0;
    while (start < trimmed.size() && IsPathSeparator(trimmed[start]))
        ++start;
    if (start == trimmed.size()) {
        *handle = m_root;
        return nullptr;
    }
    TResolved r;
    TError err = Resolve(trimmed.c_str() + start, &r);
    if (err != nullptr)
        return err;
    if (!r.found)
        return ERR_NOTFOUND;
    if ((r.entry.flags & HPFS_DIRECTORY) == 0)
        return ERR_UNKNOWN;
    *handle = r.entry.handle;
    return nullptr;
}

// Appends an entry. Callers have checked that the name is new here and no longer than
// HPFS_MAXNAME, so its length fits the 16-bit field.
TError CHPFS::AddEntry(DWORD directory, DWORD handle, WORD flags, const std::string& name) {
    const std::size_t size = m_pPool->Size(directory);
    if (m_pPool->GetLastError() != nullptr)
        return m_pPool->GetLastError();
    std::vector<BYTE> entry(kEntryHead + name.size());
    StoreLE32(entry.data(), handle);
    StoreLE16(entry.data() + 4, flags);
    StoreLE16(entry.data() + 6, static_cast<WORD>(name.size()));
    std::memcpy(entry.data() + kEntryHead, name.data(), name.size());
    // The directory about to be resized may be the one the cache holds locked.
    ReleaseCache();
    if (m_pPool->Realloc(directory, size + entry.size()) == 0)
        return m_pPool->GetLastError() != nullptr ? m_pPool->GetLastError() : ERR_UNKNOWN;
    // Writes behind the old contents: a 13-byte directory gaining a 4-letter name grows to 25
    // bytes, with the entry at offset 13. A failed write shrinks it back to the old size.
    TError err = m_pPool->Write(directory, entry.data(), size, entry.size());
    if (err != nullptr)
        m_pPool->Realloc(directory, size);
    return err;
}

TError CHPFS::RemoveEntry(DWORD directory, const TEntry& entry) {
    std::vector<BYTE> bytes;
    TError err = ReadDirectory(directory, &bytes);
    if (err != nullptr)
        return err;
    if (static_cast<std::size_t>(entry.offset) + entry.length > bytes.size())
        return ERR_INVALIDFORMAT;
    // Closes the gap, so entries stay packed and every later one moves to a lower offset.
    bytes.erase(bytes.begin() + entry.offset, bytes.begin() + entry.offset + entry.length);
    ReleaseCache();
    if (!bytes.empty()) {
        // Writes before shrinking: removing 12 bytes from 40 puts the remaining 28 at the start,
        // then cuts the size to 28. An emptied directory has nothing to write and is only cut to
        // 0.
        err = m_pPool->Write(directory, bytes.data(), 0, bytes.size());
        if (err != nullptr)
            return err;
    }
    if (m_pPool->Realloc(directory, bytes.size()) == 0)
        return m_pPool->GetLastError() != nullptr ? m_pPool->GetLastError() : ERR_UNKNOWN;
    return nullptr;
}

CFile* CHPFS::Open(const char* path, DWORD mode, TError* error) {
    TResolved r;
    TError err = Resolve(path, &r);
    if (err == nullptr && r.found && (r.entry.flags & HPFS_DIRECTORY) != 0)
        err = ERR_UNKNOWN;
    if (err == nullptr && !r.found) {
        if ((mode & FILEMODE_CREATE) == 0) {
            err = ERR_NOTFOUND;
        } else if (r.name.size() > HPFS_MAXNAME) {
            err = ERR_BADPARAMS;
        } else {
            const DWORD handle = static_cast<DWORD>(m_pPool->Alloc(0));
            if (handle == 0) {
                err = m_pPool->GetLastError() != nullptr ? m_pPool->GetLastError() : ERR_UNKNOWN;
            } else {
                err = AddEntry(r.directory, handle, 0, r.name);
                if (err != nullptr) {
                    // Without a directory entry nothing could reach the new handle again, so it is
                    // freed.
                    m_pPool->Free(handle);
                } else {
                    // Resolve left the entry unfilled for a missing name; the steps below need the
                    // new handle.
                    r.entry.handle = handle;
                    r.entry.flags = 0;
                    r.found = true;
                }
            }
        }
    }
    if (err == nullptr) {
        // Sharing: each side must allow what the other does.
        for (CHPFSFile* f = m_pOpenFiles; f != nullptr && err == nullptr; f = f->m_pNextOpen) {
            if (f->GetHandle() != r.entry.handle)
                continue;
            const DWORD other = f->GetOpenMode();
            // Two opens with FILEMODE_RW_SHAREREAD (67) clash, since each writes and neither
            // shares writing. FILEMODE_READ_SHAREALL (193) goes with 67 in either order.
            if (((mode & FILEMODE_WRITE) != 0 && (other & FILEMODE_SHAREWRITE) == 0) ||
                ((mode & FILEMODE_READ) != 0 && (other & FILEMODE_SHAREREAD) == 0) ||
                ((other & FILEMODE_WRITE) != 0 && (mode & FILEMODE_SHAREWRITE) == 0) ||
                ((other & FILEMODE_READ) != 0 && (mode & FILEMODE_SHAREREAD) == 0))
                err = ERR_UNKNOWN;
        }
    }
    // Emptying comes after the sharing check, so a refused open leaves the contents alone.
    if (err == nullptr && (mode & (FILEMODE_CREATE | FILEMODE_REPLACE)) != 0 &&
        m_pPool->Size(r.entry.handle) != 0) {
        if (m_pPool->Realloc(r.entry.handle, 0) == 0)
            err = m_pPool->GetLastError() != nullptr ? m_pPool->GetLastError() : ERR_UNKNOWN;
    }
    CHPFSFile* file = nullptr;
    if (err == nullptr) {
        file = new (std::nothrow) CHPFSFile(this, m_pPool, r.entry.handle, mode);
        if (file == nullptr) {
            err = ERR_ALLOCFAIL;
        } else {
            file->m_pNextOpen = m_pOpenFiles;
            m_pOpenFiles = file;
        }
    }
    if (error != nullptr)
        *error = err;
    return file;
}

int CHPFS::Exists(const char* path) {
    TResolved r;
    return Resolve(path, &r) == nullptr && r.found ? 1 : 0;
}

TError CHPFS::Delete(const char* path) {
    TResolved r;
    TError err = Resolve(path, &r);
    if (err != nullptr)
        return err;
    if (!r.found)
        return ERR_NOTFOUND;
    if ((r.entry.flags & HPFS_DIRECTORY) != 0)
        return ERR_UNKNOWN;
    if (IsOpenHandle(r.entry.handle))
        return ERR_FILE_SHARING;
    // The entry goes first: if that fails, the name still leads to a handle that has not been
    // freed.
    err = RemoveEntry(r.directory, r.entry);
    if (err == nullptr)
        m_pPool->Free(r.entry.handle);
    return err;
}

TError CHPFS::Rename(const char* oldPath, const char* newPath) {
    TResolved from;
    TError err = Resolve(oldPath, &from);
    if (err != nullptr)
        return err;
    if (!from.found)
        return ERR_NOTFOUND;
    // Removing the old entry before resolving the new path lets a name change only in case without
    // finding itself. It also stops a directory from moving below itself, as its own name no
    // longer resolves. The handle stays the same, so the contents are not copied.
    err = RemoveEntry(from.directory, from.entry);
    if (err != nullptr)
        return err;
    TResolved to;
    err = Resolve(newPath, &to);
    if (err == nullptr && (to.found || to.name.size() > HPFS_MAXNAME))
        err = ERR_UNKNOWN;
    if (err == nullptr)
        err = AddEntry(to.directory, from.entry.handle, from.entry.flags, to.name);
    if (err != nullptr) {
        // Re-adding appends, so the old name comes last in its directory rather than at its former
        // place.
        AddEntry(from.directory, from.entry.handle, from.entry.flags, from.name);
        return ERR_UNKNOWN;
    }
    return nullptr;
}

TError CHPFS::MakeDir(const char* directory, const char* name) {
    // `name` is a single name, not a path; a separator inside it could never be found again by
    // Resolve.
    if (name == nullptr || *name == 0 || std::strpbrk(name, "\\/") != nullptr ||
        std::strlen(name) > HPFS_MAXNAME)
        return ERR_BADPARAMS;
    DWORD parent = 0;
    TError err = ResolveDirectory(directory, &parent);
    if (err != nullptr)
        return err;
    TEntry entry;
    bool found = false;
    err = FindInDirectory(parent, name, std::strlen(name), &entry, &found);
    if (err != nullptr)
        return err;
    if (found)
        return ERR_FILE_ALREADYEXISTS;
    // A new directory is just an empty handle; the HPFS_DIRECTORY flag in its parent's entry is
    // what makes it a directory.
    const DWORD handle = static_cast<DWORD>(m_pPool->Alloc(0));
    if (handle == 0)
        return m_pPool->GetLastError() != nullptr ? m_pPool->GetLastError() : ERR_UNKNOWN;
    err = AddEntry(parent, handle, HPFS_DIRECTORY, name);
    if (err != nullptr)
        m_pPool->Free(handle);
    return err;
}

TError CHPFS::RemoveDir(const char* directory, const char* name) {
    if (name == nullptr || *name == 0)
        return ERR_BADPARAMS;
    DWORD parent = 0;
    TError err = ResolveDirectory(directory, &parent);
    if (err != nullptr)
        return err;
    TEntry entry;
    bool found = false;
    err = FindInDirectory(parent, name, std::strlen(name), &entry, &found);
    if (err != nullptr)
        return err;
    if (!found)
        return ERR_NOTFOUND;
    // Only an empty directory may go, since its children's handles would be lost with it. The last
    // error is checked because Size also gives 0 on failure.
    if ((entry.flags & HPFS_DIRECTORY) == 0 || m_pPool->Size(entry.handle) != 0 ||
        m_pPool->GetLastError() != nullptr)
        return ERR_UNKNOWN;
    err = RemoveEntry(parent, entry);
    if (err == nullptr)
        m_pPool->Free(entry.handle);
    return err;
}

// Success means the record already holds the first entry. An empty directory gives
// ERR_FILE_NOMOREFILES.
TError CHPFS::FindFirst(TFindRecord* record, const char* directory) {
    if (record == nullptr)
        return ERR_BADPARAMS;
    DWORD handle = 0;
    TError err = ResolveDirectory(directory, &handle);
    if (err != nullptr)
        return err;
    THPFSSearch* search = new (std::nothrow) THPFSSearch;
    if (search == nullptr)
        return ERR_ALLOCFAIL;
    err = ReadDirectory(handle, &search->bytes);
    if (err == nullptr && search->bytes.empty())
        err = ERR_FILE_NOMOREFILES;
    if (err == nullptr) {
        record->pService = this;
        record->pData = search;
        err = NextEntry(record);
    }
    if (err != nullptr) {
        // A failed start leaves no search in the record, so there is nothing for FindClose to
        // free.
        delete search;
        record->pData = nullptr;
        record->pszName = nullptr;
    }
    return err;
}

TError CHPFS::FindNext(TFindRecord* record) {
    if (record == nullptr || record->pData == nullptr)
        return ERR_BADPARAMS;
    return NextEntry(record);
}

TError CHPFS::FindClose(TFindRecord* record) {
    if (record == nullptr || record->pData == nullptr)
        return ERR_BADPARAMS;
    // Frees the buffer behind pszName as well, which is why that pointer is cleared. The null
    // pData makes a second FindClose return ERR_BADPARAMS.
    delete static_cast<THPFSSearch*>(record->pData);
    record->pData = nullptr;
    record->pszName = nullptr;
    record->dwAttributes = 0;
    return nullptr;
}
