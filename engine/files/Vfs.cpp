/*
 * Routes path-based file calls to the service whose root prefix matches the path. A call goes
 * through the replaceable entry-point table to a Root function, which resolves the path and passes
 * the rest of it on. The built-in roots are merged services; mounting a directory or archive adds
 * to them one prefixed view of that source for each root of its kind. All of this shares one state
 * object. The order of calls is InitRootTable, a root with an empty prefix (InitDiskService),
 * InitBuiltinRoots, then mounts; DoneRootTable takes everything down.
 */
#include "engine/files/Vfs.h"

#include "compat/DataPath.h"
#include "compat/FileSystem.h"
#include "compat/FileWrite.h"
#include "engine/core/ItemList.h"
#include "engine/core/StringUtil.h"
#include "engine/files/ArchiveMount.h"
#include "engine/files/DiskService.h"
#include "engine/files/MultiFileService.h"
#include "engine/files/PrefixService.h"
#include "engine/files/WholeFileWrite.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Indexed by the ROOT_ constants. The root table keeps these pointers without copying the text,
// which works because literals live as long as the program.
const char* const kRootNames[ROOT_COUNT] = {"",      "DATA", "MAPS", "IMAGES", "SOUND",    "MUSIC", "LOCAL",
                                            "SETUP", "SAVE", "USER", "MOVIES", "CAMPAIGN", "AI"};

// Root sets of the mount kinds, in the order their members are made.
struct TRootSet {
    WORD priority;
    // How many elements of `roots` are in use; the shorter sets leave the rest at zero, so loops
    // must stop here.
    int count;
    int roots[10];
};
// Indexed by the `kind` given to MountPackFile. Lower priorities sort first, so members of kinds 2
// and 3 (10) come before kind 1 (20) and kind 0 (30). No set names a root twice, which
// RemoveSource relies on.
const TRootSet kRootSets[4] = {
    {30,
     10,
     {ROOT_DATA, ROOT_MAPS, ROOT_IMAGES, ROOT_SOUND, ROOT_MUSIC, ROOT_LOCAL, ROOT_SETUP, ROOT_MOVIES,
      ROOT_CAMPAIGN, ROOT_AI}},
    {20,
     10,
     {ROOT_DATA, ROOT_MAPS, ROOT_IMAGES, ROOT_SOUND, ROOT_MUSIC, ROOT_SAVE, ROOT_LOCAL, ROOT_CAMPAIGN,
      ROOT_MOVIES, ROOT_AI}},
    {10, 8, {ROOT_DATA, ROOT_MAPS, ROOT_IMAGES, ROOT_SOUND, ROOT_MUSIC, ROOT_LOCAL, ROOT_USER, ROOT_AI}},
    {10, 8, {ROOT_DATA, ROOT_MAPS, ROOT_IMAGES, ROOT_SOUND, ROOT_MUSIC, ROOT_LOCAL, ROOT_USER, ROOT_AI}},
};

struct TRootEntry {
    DWORD value;
    // Not copied: the text must outlive the entry.
    const char* prefix;
    // Owned by the table until RemoveRoot hands it back; DoneRootTable deletes those that remain.
    CFileService* service;
};

// A member of a built-in root: one source seen through a prefix.
struct TRootMember {
    WORD rootIndex;
    WORD priority;
    CPrefixService* service;
    // The key of the source this member looks into; RemoveSource finds its members by it.
    DWORD key;
};

struct TSource {
    // At least 1, because 0 means all sources to UnmountPackFile and failure to callers of
    // MountPackFile.
    DWORD key;
    CFileService* service;
    std::string path;
    // False for a mounted directory, which borrows the default source.
    bool ownsService;
    bool writable;
};

// The first `n` characters of a and b are equal ignoring case.
bool PrefixEqual(const char* prefix, const char* path, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // The end of `path` is tested first, so a path shorter than the prefix fails without
        // reading past its terminator.
        if (!path[i] || FoldCase(prefix[i]) != FoldCase(path[i]))
            return false;
    }
    return true;
}

std::int16_t CompareMembers(const void* a, const void* b) {
    int pa = static_cast<const TRootMember*>(a)->priority;
    int pb = static_cast<const TRootMember*>(b)->priority;
    return static_cast<std::int16_t>(pa < pb ? -1 : pa > pb ? 1 : 0);
}

// Deletes the prefixed view only. The source's service behind it may serve members of other roots
// and goes in RemoveSource.
void FreeMember(void* item) {
    auto* member = static_cast<TRootMember*>(item);
    delete member->service;
    delete member;
}

// Declared early because the class below calls it, while its body needs the state, which in turn
// holds pointers to that class.
bool FirstSourceOnly();

// A built-in root: a merged service over the members of every mounted source,
// lower priority first.
class CRootService : public CMultiFileService {
public:
    explicit CRootService(const char* name) : CMultiFileService(name, NewMemberList(), true) {}

    // `*position` carries the list node between calls, so the list must not lose that node during
    // a walk.
    CFileService* GetFirstMember(void** position) override {
        CItemList::TNode* node = GetMemberList()->GetHeadNode();
        *position = node;
        return node ? static_cast<TRootMember*>(node->item)->service : nullptr;
    }

    CFileService* GetNextMember(void** position) override {
        auto* node = static_cast<CItemList::TNode*>(*position);
        // With the flag set a walk ends after its first member, which confines a root to the
        // source sorted first.
        if (!node || FirstSourceOnly()) {
            *position = nullptr;
            return nullptr;
        }
        node = node->next;
        *position = node;
        return node ? static_cast<TRootMember*>(node->item)->service : nullptr;
    }

private:
    static CItemList* NewMemberList() {
        auto* list = new CItemList(true);
        // Both callbacks are set before the list is handed out, so no member is added without an
        // order and a way to free it.
        list->SetCompare(CompareMembers);
        list->SetFree(FreeMember);
        return list;
    }
};

struct TVfsState {
    TRootEntry* roots = nullptr;
    DWORD capacity = 0;
    DWORD count = 0;
    int engineFlag = 0;
    // The service of the empty-prefix root, borrowed from the table; directory mounts work through
    // it.
    CFileService* defaultSource = nullptr;
    std::string programDir;
    // Borrowed as well: the table owns these services, so the pointers must be cleared when an
    // entry leaves it. Element 0 stays null.
    CRootService* builtin[ROOT_COUNT] = {};
    // Not null exactly while the built-in roots are started.
    CItemList* sources = nullptr;
    int firstSourceOnly = 0;
};

// Made at the first call, so it is ready even for code that runs during static initialisation.
TVfsState& State() {
    static TVfsState state;
    return state;
}

bool FirstSourceOnly() {
    return State().firstSourceOnly != 0;
}

// The root service of `path` and the rest of the path after the prefix.
CFileService* Resolve(const char* path, const char** rest) {
    if (!path)
        return nullptr;
    DWORD start = 0;
    // In: the longest prefix allowed. Out: the length of the one that matched. "DATA\X.TXT" under
    // root "DATA" gives 4 and the rest "\X.TXT"; under the empty prefix it gives 0 and the whole
    // path.
    DWORD limit = 65535;
    CFileService* service = FindRoot(path, &start, &limit);
    if (service)
        *rest = path + limit;
    return service;
}

// ---- The root-table versions of the entry points ----

CFile* RootOpen(const char* path, DWORD mode, TError* error) {
    const char* rest = nullptr;
    CFileService* service = Resolve(path, &rest);
    return service ? service->Open(rest, mode, error) : nullptr;
}

TError RootDelete(const char* path) {
    const char* rest = nullptr;
    CFileService* service = Resolve(path, &rest);
    return service ? service->Delete(rest) : ERR_FILE;
}

// A move of a name to another: both must resolve to the same service.
TError MoveWithin(const char* oldPath, const char* newPath,
                  TError (CFileService::*move)(const char* oldPath, const char* newPath)) {
    const char* oldRest = nullptr;
    const char* newRest = nullptr;
    CFileService* a = Resolve(oldPath, &oldRest);
    CFileService* b = Resolve(newPath, &newRest);
    // One service can't move a file into another, so differing roots are refused, as are paths
    // that no root matches.
    if (!a || a != b)
        return ERR_NOTIMPLEMENTED;
    // The call through the member pointer is still virtual, so the service's own override runs.
    return (a->*move)(oldRest, newRest);
}

TError RootRename(const char* oldPath, const char* newPath) {
    return MoveWithin(oldPath, newPath, &CFileService::Rename);
}

TError RootReplace(const char* oldPath, const char* newPath) {
    return MoveWithin(oldPath, newPath, &CFileService::Replace);
}

TError RootFindFirst(TFindRecord* record, const char* directory) {
    if (!record)
        return ERR_BADPARAMS;
    // Cleared first, so that a search no service took on is recognised by RootFindNext and
    // RootFindClose.
    record->pService = nullptr;
    const char* rest = nullptr;
    CFileService* service = Resolve(directory, &rest);
    return service ? service->FindFirst(record, rest) : ERR_FILE;
}

// Goes by the service noted in the record, not by a path, so that service must stay alive until
// the search is closed.
TError RootFindNext(TFindRecord* record) {
    if (!record || !record->pService)
        return ERR_FILE;
    return record->pService->FindNext(record);
}

TError RootFindClose(TFindRecord* record) {
    if (!record || !record->pService)
        return ERR_FILE;
    return record->pService->FindClose(record);
}

TError RootMakeDir(const char* directory, const char* name) {
    const char* rest = nullptr;
    CFileService* service = Resolve(directory, &rest);
    return service ? service->MakeDir(rest, name) : ERR_FILE;
}

TError RootRemoveDir(const char* directory, const char* name) {
    const char* rest = nullptr;
    CFileService* service = Resolve(directory, &rest);
    return service ? service->RemoveDir(rest, name) : ERR_FILE;
}

int RootExists(const char* path) {
    const char* rest = nullptr;
    CFileService* service = Resolve(path, &rest);
    return service ? service->Exists(rest) : 0;
}

TError RootQuery(const char* path, DWORD id, void* buffer) {
    const char* rest = nullptr;
    CFileService* service = Resolve(path, &rest);
    return service ? service->Query(rest, id, buffer) : ERR_FILE;
}

TError RootControl(const char* path, std::uintptr_t a, std::uintptr_t b) {
    const char* rest = nullptr;
    CFileService* service = Resolve(path, &rest);
    return service ? service->Control(rest, a, b) : ERR_FILE;
}

// Filled by position: the order must be that of the fields of TVfsEntryPoints.
const TVfsEntryPoints kRootEntryPoints = {RootOpen,     RootDelete,    RootRename,  RootFindFirst,
                                          RootFindNext, RootFindClose, RootMakeDir, RootRemoveDir,
                                          RootExists,   RootQuery,     RootControl, RootReplace};

TSource* FindSource(DWORD key) {
    CItemList* sources = State().sources;
    if (!sources)
        return nullptr;
    for (CItemList::TNode* n = sources->GetHeadNode(); n; n = n->next)
        if (static_cast<TSource*>(n->item)->key == key)
            return static_cast<TSource*>(n->item);
    return nullptr;
}

// Two source paths name the same source: equal ignoring case, with either
// separator, and with or without one trailing separator.
bool SamePath(const std::string& a, const std::string& b) {
    // "C:\Game\" and "c:/game" are equal: the first drops from 8 to 7 characters, then case and
    // separator kind are ignored. Just one trailing separator is dropped, so a doubled one still
    // makes a difference.
    std::size_t la = a.size();
    std::size_t lb = b.size();
    if (la > 0 && IsPathSeparator(a[la - 1]))
        --la;
    if (lb > 0 && IsPathSeparator(b[lb - 1]))
        --lb;
    if (la != lb)
        return false;
    for (std::size_t i = 0; i < la; ++i) {
        if (IsPathSeparator(a[i]) && IsPathSeparator(b[i]))
            continue;
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

// Takes the source's view out of each built-in root before deleting the service, since those views
// point to it. `source` is gone afterwards.
void RemoveSource(TSource* source) {
    TVfsState& s = State();
    for (int r = 1; r < ROOT_COUNT; ++r) {
        CRootService* root = s.builtin[r];
        if (!root)
            continue;
        CItemList* list = root->GetMemberList();
        for (CItemList::TNode* n = list->GetHeadNode(); n; n = n->next) {
            if (static_cast<TRootMember*>(n->item)->key == source->key) {
                // The node is gone after this, so the walk can't go on from it; it needn't, as a
                // source has at most one member in a root.
                list->RemoveNode(n); // the free callback destroys the member
                break;
            }
        }
    }
    s.sources->RemoveItem(source);
    if (source->ownsService)
        delete source->service;
    delete source;
}

// Tries to open for writing first, as given and then in the program directory, and falls back to
// reading in the same order. A writable archive in the program directory therefore wins over a
// read-only one at the given path. Null when all four attempts fail.
CFile* OpenArchiveFile(const char* path) {
    const std::string& dir = State().programDir;
    std::string inProgram = dir;
    if (!inProgram.empty() && !IsPathSeparator(inProgram.back()))
        inProgram += '\\';
    inProgram += path;
    // The attempts point into `inProgram`, which must not change from here on.
    const struct {
        const char* path;
        DWORD mode;
    } attempts[] = {{path, FILEMODE_RW_SHAREREAD},
                    {inProgram.c_str(), FILEMODE_RW_SHAREREAD},
                    {path, FILEMODE_READ_SHAREALL},
                    {inProgram.c_str(), FILEMODE_READ_SHAREALL}};
    for (const auto& attempt : attempts) {
        TError err = nullptr;
        CFile* file = VfsOpen(attempt.path, attempt.mode, &err);
        if (file && !err)
            return file;
        // A file that came with an error is dropped before the next attempt; deleting null does
        // nothing.
        delete file;
    }
    return nullptr;
}

} // namespace

// ---- Entry points ----

TVfsEntryPoints& GetVfsEntryPoints() {
    // A changeable copy of the defaults. Replacing one of its pointers redirects the matching Vfs
    // call, including calls made from within this code.
    static TVfsEntryPoints table = kRootEntryPoints;
    return table;
}

void ResetVfsEntryPoints() {
    GetVfsEntryPoints() = kRootEntryPoints;
}

// This and the wrappers below look the table up at each call, so a replaced entry counts from the
// next call on.
CFile* VfsOpen(const char* path, DWORD mode, TError* error) {
    return GetVfsEntryPoints().pfnOpen(path, mode, error);
}
TError VfsDelete(const char* path) {
    return GetVfsEntryPoints().pfnDelete(path);
}
TError VfsRename(const char* oldPath, const char* newPath) {
    return GetVfsEntryPoints().pfnRename(oldPath, newPath);
}
TError VfsFindFirst(TFindRecord* record, const char* directory) {
    return GetVfsEntryPoints().pfnFindFirst(record, directory);
}
TError VfsFindNext(TFindRecord* record) {
    return GetVfsEntryPoints().pfnFindNext(record);
}
TError VfsFindClose(TFindRecord* record) {
    return GetVfsEntryPoints().pfnFindClose(record);
}
TError VfsMakeDir(const char* directory, const char* name) {
    return GetVfsEntryPoints().pfnMakeDir(directory, name);
}
TError VfsRemoveDir(const char* directory, const char* name) {
    return GetVfsEntryPoints().pfnRemoveDir(directory, name);
}
int VfsExists(const char* path) {
    return GetVfsEntryPoints().pfnExists(path);
}
TError VfsQuery(const char* path, DWORD id, void* buffer) {
    return GetVfsEntryPoints().pfnQuery(path, id, buffer);
}
TError VfsControl(const char* path, std::uintptr_t a, std::uintptr_t b) {
    return GetVfsEntryPoints().pfnControl(path, a, b);
}
TError VfsReplace(const char* oldPath, const char* newPath) {
    return GetVfsEntryPoints().pfnReplace(oldPath, newPath);
}

// Writes to a temporary file beside the target and puts it in the target's place only after
// writing and flushing succeeded. Until then the old file is untouched, and after a failure the
// temporary is deleted. The first error is the one returned.
TError VfsWriteReplacing(const char* path, const std::function<TError(CFile*)>& write, std::string* reason) {
    if (reason)
        reason->clear();
    if (!path || !*path || !write)
        return ERR_BADPARAMS;
    // The system's words for the first step it refused.
    const auto noteReason = [reason] {
        if (reason && reason->empty())
            *reason = FsGetLastErrorText();
    };
    // Otherwise the text of some earlier, unrelated failure could end up in `reason`.
    FsClearLastError();
    // Appending the suffix keeps the name in the target's directory; the replace needs both names
    // to resolve to the same service.
    const std::string temporary = std::string(path) + kWriteTemporarySuffix;
    TError err = nullptr;
    // A temporary file that a write cut short left is written over.
    CFile* file = VfsOpen(temporary.c_str(), FILEMODE_CREATE_SEQWRITE, &err);
    if (file && err) {
        delete file;
        file = nullptr;
    }
    if (!file) {
        noteReason();
        // An open can return null without setting an error, as RootOpen does when no root matches.
        return err ? err : ERR_FILE_OPENFAIL;
    }
    err = write(file);
    // Taken at once, before the flush or a later call can change the system's last error.
    if (err)
        noteReason();
    // Flushed to the disk before the rename, so that the new name never
    // stands for data the disk does not hold yet.
    const TError flushed = file->Flush();
    if (!err && flushed)
        noteReason();
    // Destroyed before its name is replaced or deleted, so that this function no longer holds the
    // file open. A write error takes precedence over the flush error below.
    delete file;
    if (!err)
        err = flushed;
    if (!err) {
        err = VfsReplace(temporary.c_str(), path);
        if (err)
            noteReason();
    }
    if (err)
        VfsDelete(temporary.c_str());
    return err;
}

TError VfsWriteReplacing(const char* path, const std::function<TError(CFile*)>& write) {
    return VfsWriteReplacing(path, write, nullptr);
}

TError VfsWriteWhole(const char* path, const void* bytes, std::size_t size, std::string* reason) {
    return VfsWriteReplacing(
        path,
        [bytes, size](CFile* file) -> TError {
            const auto* at = static_cast<const std::uint8_t*>(bytes);
            std::size_t left = size;
            while (left > 0) {
                // Write takes a DWORD, so a large size is split into parts of at most 1 GiB: 2.5
                // GiB goes out as 1, 1 and 0.5. A size of 0 skips the loop and leaves an empty
                // file.
                const DWORD part = static_cast<DWORD>(std::min<std::size_t>(left, 0x40000000u));
                DWORD done = 0;
                if (TError err = file->Write(at, part, &done))
                    return err;
                // A short write without an error still counts as a failure, or a truncated file
                // would replace the good one.
                if (done != part)
                    return ERR_FILE_WRITEFAIL;
                at += part;
                left -= part;
            }
            return nullptr;
        },
        reason);
}

namespace {

// A name that a cut-short whole-file write leaves: "<name>.tmp", or
// "<name>.tmp<digits>" of earlier versions.
bool IsWriteLeftover(const std::string& name) {
    // The last suffix counts. "A.tmp" and "A.tmp12" are leftovers, "A.tmpx" is not, and a bare
    // ".tmp" is not either, having no name before it.
    const std::size_t at = name.rfind(kWriteTemporarySuffix);
    if (at == std::string::npos || at == 0)
        return false;
    for (std::size_t i = at + std::strlen(kWriteTemporarySuffix); i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

} // namespace

// Returns how many files were deleted. `directory` must end with a separator, because names are
// appended to it directly: "SAVE\" and "A.tmp" give "SAVE\A.tmp".
int VfsRemoveWriteLeftovers(const char* directory) {
    if (!directory || !*directory)
        return 0;
    // Names are gathered first and deleted after the search is closed, so the deletions can't
    // disturb the listing; they are copied because the record's text changes with each step.
    std::vector<std::string> leftovers;
    TFindRecord record;
    TError error = VfsFindFirst(&record, directory);
    // The guard ends the loop after 100000 entries even if the listing never reports its end.
    for (int guard = 0; !error && guard < 100000; ++guard) {
        if (record.pszName && !(record.dwAttributes & FILEATTR_DIRECTORY) && IsWriteLeftover(record.pszName))
            leftovers.emplace_back(record.pszName);
        error = VfsFindNext(&record);
    }
    if (record.pService)
        VfsFindClose(&record);
    int removed = 0;
    for (const std::string& name : leftovers)
        if (VfsDelete((std::string(directory) + name).c_str()) == nullptr)
            ++removed;
    return removed;
}

// ---- Root table ----

int InitRootTable(DWORD capacity) {
    TVfsState& s = State();
    delete[] s.roots;
    // At least one entry is allocated, so a non-null `roots` means the table exists even at
    // capacity 0. The table doesn't grow later: AddRoot refuses an entry beyond `capacity`.
    s.roots = new TRootEntry[capacity ? capacity : 1]();
    s.capacity = capacity;
    s.count = 0;
    ClearDriveTable();
    return 0;
}

void DoneRootTable() {
    TVfsState& s = State();
    // Must come before the services are deleted: unmounting takes members out of the lists that
    // the built-in roots hold.
    if (s.sources)
        DoneBuiltinRoots();
    ClearDriveTable();
    for (DWORD i = 0; i < s.count; ++i) {
        if (s.roots[i].service == s.defaultSource)
            s.defaultSource = nullptr;
        delete s.roots[i].service;
    }
    // These services were deleted with the table above, so just the pointers are dropped.
    for (CRootService*& root : s.builtin)
        root = nullptr;
    delete[] s.roots;
    s.roots = nullptr;
    s.capacity = 0;
    s.count = 0;
    s.defaultSource = nullptr;
    s.programDir.clear();
    s.firstSourceOnly = 0;
}

// On success the table owns `service`; on an error it stays with the caller. `prefix` is kept as a
// pointer, not copied.
TError AddRoot(const char* prefix, CFileService* service, DWORD value) {
    TVfsState& s = State();
    if (!s.roots || !prefix || !service)
        return ERR_BADPARAMS;
    if (s.count >= s.capacity)
        return ERR_BUFFERTOOSMALL;
    DWORD at = 0;
    // Keeps the table sorted by prefix, ignoring case, with a new entry behind its equals. Adding
    // "CAMPAIGN" to "", "AI", "DATA" stops at 2, and "DATA" moves to 3.
    while (at < s.count && StrCompareNoCase(s.roots[at].prefix, prefix) <= 0)
        ++at;
    for (DWORD i = s.count; i > at; --i)
        s.roots[i] = s.roots[i - 1];
    s.roots[at] = TRootEntry{value, prefix, service};
    ++s.count;
    return nullptr;
}

// Picks the longest matching prefix: for "DATA\A.TXT" both "" (0) and "DATA" (4) match, and "DATA"
// wins. On success `*start` becomes the entry's index and `*limit` the prefix length; on failure
// both keep their values.
CFileService* FindRoot(const char* path, DWORD* start, DWORD* limit) {
    TVfsState& s = State();
    if (!path || !start || !limit || !s.roots)
        return nullptr;
    long best = -1;
    // Below 0, so that even the empty prefix can become the best match.
    long bestLength = -1;
    for (DWORD i = *start; i < s.count; ++i) {
        std::size_t length = StrLength(s.roots[i].prefix);
        if (length > *limit)
            break;
        if (length > 0 && !PrefixEqual(s.roots[i].prefix, path, length))
            continue;
        if (static_cast<long>(length) > bestLength) {
            best = static_cast<long>(i);
            bestLength = static_cast<long>(length);
        }
    }
    if (best < 0)
        return nullptr;
    *start = static_cast<DWORD>(best);
    *limit = static_cast<DWORD>(bestLength);
    return s.roots[best].service;
}

// Hands the service back, and the caller now owns it. Pointers to it in the state are cleared
// here, so none is left dangling once the caller deletes it.
CFileService* RemoveRoot(const char* prefix) {
    TVfsState& s = State();
    if (!prefix || !s.roots)
        return nullptr;
    for (DWORD i = 0; i < s.count; ++i) {
        if (StrCompareNoCase(s.roots[i].prefix, prefix) == 0) {
            CFileService* service = s.roots[i].service;
            for (DWORD j = i + 1; j < s.count; ++j)
                s.roots[j - 1] = s.roots[j];
            --s.count;
            // Clears the slot left over at the end, which would otherwise repeat the last entry.
            s.roots[s.count] = TRootEntry{};
            for (CRootService*& root : s.builtin)
                if (root == service)
                    root = nullptr;
            if (service == s.defaultSource)
                s.defaultSource = nullptr;
            return service;
        }
    }
    return nullptr;
}

DWORD GetRootCount() {
    return State().count;
}

// ---- Built-in roots and sources ----

const char* GetBuiltinRootName(int index) {
    return index >= 0 && index < ROOT_COUNT ? kRootNames[index] : nullptr;
}

CFileService* GetBuiltinRoot(int index) {
    return index > 0 && index < ROOT_COUNT ? State().builtin[index] : nullptr;
}

void SetEngineFlag() {
    State().engineFlag = 1;
}

int GetEngineFlag() {
    return State().engineFlag;
}

TError InitDiskService() {
    FsSetOpenFileLimit(64);
    auto* disk = new CDiskService;
    TError err = AddRoot(kRootNames[ROOT_DISK], disk, 0);
    // The table did not take the service, so it is still ours to delete.
    if (err)
        delete disk;
    return err;
}

void DoneDiskService() {
    CFileService* disk = RemoveRoot(kRootNames[ROOT_DISK]);
    // Null when the root was not registered, which delete accepts.
    delete disk;
}

TError InitBuiltinRoots() {
    TVfsState& s = State();
    if (s.sources)
        return ERR_BADPARAMS; // already started
    DWORD start = 0;
    // A limit of 0 admits nothing but the empty prefix, so this finds the default service.
    DWORD limit = 0;
    s.defaultSource = FindRoot("", &start, &limit);
    if (!s.defaultSource)
        return ERR_FILE;
    BuildDriveTable();
    s.programDir = GetDirectoryRecord(DIRREC_PROGRAM)->path;
    if (!s.programDir.empty() && !IsPathSeparator(s.programDir.back()))
        s.programDir += '\\';
    // Roots of an earlier start are replaced, not registered twice.
    for (int r = 1; r < ROOT_COUNT; ++r) {
        // DoneBuiltinRoots leaves the root services in the table, so a new start finds them here.
        if (s.builtin[r]) {
            CFileService* old = RemoveRoot(kRootNames[r]);
            delete old;
            s.builtin[r] = nullptr;
        }
    }
    // Set before the roots are added. If adding one fails, this stays set and DoneBuiltinRoots has
    // to run before another start.
    s.sources = new CItemList(false);
    for (int r = 1; r < ROOT_COUNT; ++r) {
        auto* root = new CRootService(kRootNames[r]);
        TError err = AddRoot(kRootNames[r], root, 0);
        if (err) {
            delete root;
            return err;
        }
        s.builtin[r] = root;
    }
    return nullptr;
}

void DoneBuiltinRoots() {
    TVfsState& s = State();
    if (!s.sources)
        return;
    // The sources go first, as the list holds nothing but pointers to them. The built-in roots
    // stay registered, now without members.
    UnmountPackFile(0);
    delete s.sources;
    s.sources = nullptr;
}

// Returns the key of the new source, or 0 on failure. An existing directory is served through the
// default source; otherwise the path is opened as an archive, or made as one when `create` is set.
// A path that is already mounted is refused.
DWORD MountPackFile(const char* path, WORD kind, WORD create) {
    TVfsState& s = State();
    if (!s.sources || kind >= 4)
        return 0;
    if (path) {
        for (CItemList::TNode* n = s.sources->GetHeadNode(); n; n = n->next)
            if (SamePath(static_cast<TSource*>(n->item)->path, path))
                return 0;
    }
    std::string work = path ? path : "";
    CFileService* service = nullptr;
    bool directory = false;
    bool writable = false;
    bool created = false;
    if (IsDirectoryPath(work.c_str())) {
        if (!s.defaultSource)
            return 0;
        // `work` is not empty here, since IsDirectoryPath refuses an empty path, so back() is
        // valid.
        if (!IsPathSeparator(work.back()))
            work += '\\';
        if (create && CreateDirectoryPath(work.c_str()))
            return 0;
        service = s.defaultSource;
        directory = true;
    } else {
        CFile* file = path ? OpenArchiveFile(path) : nullptr;
        if (file) {
            bool blockFile = false;
            service = OpenArchiveSource(file, &blockFile);
            if (!service)
                return 0;
            // Of the archives opened here, just the block files count as writable; FlushPackFile
            // passes over the others.
            writable = blockFile;
        } else {
            if (!create)
                return 0;
            service = CreateArchiveSource(path);
            if (!service)
                return 0;
            writable = true;
            created = true;
        }
    }

    // One above the highest key in use: with 1 and 3 mounted the next is 4. Once the highest is
    // unmounted its number is given out again, so a key must not be kept beyond its mount.
    DWORD key = 1;
    for (CItemList::TNode* n = s.sources->GetHeadNode(); n; n = n->next)
        if (static_cast<TSource*>(n->item)->key >= key)
            key = static_cast<TSource*>(n->item)->key + 1;
    auto* source =
        new TSource{key, service, directory ? work : std::string(path ? path : ""), !directory, writable};
    s.sources->Add(source);

    const TRootSet& set = kRootSets[kind];
    for (int i = 0; i < set.count; ++i) {
        int r = set.roots[i];
        // For the directory "C:\G\" the prefix is "C:\G\DATA", for an archive "DATA". Opening
        // "DATA\X.TXT" leaves "\X.TXT" after the root, which the member turns into
        // "C:\G\DATA\X.TXT"; this is why no separator is added.
        std::string memberPath = directory ? source->path + kRootNames[r] : std::string(kRootNames[r]);
        auto* member = new TRootMember{static_cast<WORD>(r), set.priority,
                                       new CPrefixService(memberPath.c_str(), service), key};
        // The root is missing when RemoveRoot has taken it out; the member then has no list to own
        // it and is freed.
        if (s.builtin[r])
            s.builtin[r]->GetMemberList()->Add(member);
        else
            FreeMember(member);
        // A new archive has no folders yet, so each root of the set gets one.
        if (created)
            service->MakeDir("\\", kRootNames[r]);
    }
    return key;
}

void UnmountPackFile(DWORD key) {
    TVfsState& s = State();
    if (!s.sources)
        return;
    if (key == 0) {
        // Takes the head anew each time, because RemoveSource destroys the node it was found in.
        while (s.sources->GetCount() > 0)
            RemoveSource(static_cast<TSource*>(s.sources->GetHeadNode()->item));
        return;
    }
    if (TSource* source = FindSource(key))
        RemoveSource(source);
}

void FlushPackFile(DWORD key) {
    TSource* source = FindSource(key);
    // Skips unknown keys, read-only archives and directories, whose service is shared and not an
    // archive.
    if (source && source->ownsService && source->writable)
        FlushArchiveSource(source->service);
}

// The service stays with the source: it must not be deleted by the caller, nor used after an
// unmount if the source is an archive.
CFileService* GetPackFileService(DWORD key) {
    TSource* source = FindSource(key);
    return source ? source->service : nullptr;
}

void SetFirstSourceOnly(int flag) {
    State().firstSourceOnly = flag;
}

int GetFirstSourceOnly() {
    return State().firstSourceOnly;
}

// Makes the last level only; its parent is taken to exist. "C:\G\NEW\" loses its trailing
// separator and splits into "C:\G\" and "NEW".
TError CreateDirectoryPath(const char* path) {
    if (!path)
        return ERR_BADPARAMS;
    std::string work(path);
    if (!work.empty() && IsPathSeparator(work.back()))
        work.pop_back();
    std::size_t split = work.find_last_of("\\/");
    std::string directory = split == std::string::npos ? std::string() : work.substr(0, split + 1);
    std::string name = split == std::string::npos ? work : work.substr(split + 1);
    TError err = VfsMakeDir(directory.c_str(), name.c_str());
    // A directory that is already there is what the caller wanted, so it counts as success.
    return err == ERR_FILE_ALREADYEXISTS ? nullptr : err;
}

const char* GetProgramDirectory() {
    // Points into the state: the text holds until InitBuiltinRoots or DoneRootTable changes it.
    return State().programDir.c_str();
}

int IsDirectoryPath(const char* path) {
    DWORD attributes = 0;
    // Asks the file system directly, not the roots, so folders inside archives don't count. A
    // null, empty or missing path gives 0.
    if (!path || !*path || !FsGetAttributes(path, &attributes))
        return 0;
    return (attributes & FILEATTR_DIRECTORY) ? 1 : 0;
}
