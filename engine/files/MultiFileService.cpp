/*
 * Presents a list of file services as one by passing calls to the members in list order; path
 * operations stop at the first member that succeeds. A directory search spans several calls, so
 * its progress lives in a TSearch hung on the caller's record. After a successful member step
 * Attach puts this service and the state into the record, and Restore gives the member its own two
 * fields back before it is called again. FindNext and FindClose therefore need the record that
 * FindFirst filled, with those fields unchanged.
 */
#include "engine/files/MultiFileService.h"

// The state of one search, hung on the caller's record, so that several
// searches of the same service can run at once.
struct CMultiFileService::TSearch {
    // A copy, because later members are started with it after FindFirst has returned.
    std::string directory;
    DWORD index = 0;                // which member is searched
    CFileService* member = nullptr; // that member
    CFileService* owner = nullptr;  // the service the member put in the record
    void* ownerData = nullptr;      // and the search state it hung there
};

CMultiFileService::CMultiFileService(const char* name, CItemList* members, bool ownsList)
    : m_name(name ? name : ""), m_members(members), m_ownsList(ownsList) {
    if (!m_members) {
        m_members = new CItemList(false);
        m_ownsList = true;
    }
}

CMultiFileService::~CMultiFileService() {
    if (m_ownsList)
        delete m_members;
}

CFileService* CMultiFileService::GetFirstMember(void** position) {
    CItemList::TNode* node = m_members->GetHeadNode();
    *position = node;
    return node ? static_cast<CFileService*>(node->item) : nullptr;
}

// Follows the link of the node last given, so that node must still be in the list. At the end the
// position is null and stays null on further calls.
CFileService* CMultiFileService::GetNextMember(void** position) {
    auto* node = static_cast<CItemList::TNode*>(*position);
    node = node ? node->next : nullptr;
    *position = node;
    return node ? static_cast<CFileService*>(node->item) : nullptr;
}

CFileService* CMultiFileService::MemberAt(DWORD index) {
    void* position = nullptr;
    CFileService* member = GetFirstMember(&position);
    for (DWORD i = 0; member && i < index; ++i)
        member = GetNextMember(&position);
    return member;
}

CFile* CMultiFileService::Open(const char* path, DWORD mode, TError* error) {
    TError last = ERR_FILE_PATHNOTFOUND;
    void* position = nullptr;
    for (CFileService* m = GetFirstMember(&position); m; m = GetNextMember(&position)) {
        TError err = nullptr;
        CFile* file = m->Open(path, mode, &err);
        if (file) {
            if (error)
                *error = nullptr;
            return file;
        }
        // A member that fails without naming an error must not leave the caller with neither a
        // file nor an error.
        last = err ? err : ERR_FILE_OPENFAIL;
    }
    if (error)
        *error = last;
    return nullptr;
}

int CMultiFileService::Exists(const char* path) {
    void* position = nullptr;
    for (CFileService* m = GetFirstMember(&position); m; m = GetNextMember(&position))
        if (m->Exists(path))
            return 1;
    return 0;
}

namespace {

// Tries `op` on each member until one succeeds.
template <typename TOp> TError TryMembers(CMultiFileService* service, TOp op) {
    TError last = ERR_FILE_PATHNOTFOUND;
    void* position = nullptr;
    for (CFileService* m = service->GetFirstMember(&position); m; m = service->GetNextMember(&position)) {
        // One member at most is changed: when two members hold a path, a Delete that succeeds on
        // the first leaves the second one's, which then shows through.
        last = op(m);
        if (!last)
            return nullptr;
    }
    return last;
}

} // namespace

TError CMultiFileService::Delete(const char* path) {
    return TryMembers(this, [&](CFileService* m) { return m->Delete(path); });
}

TError CMultiFileService::Rename(const char* oldPath, const char* newPath) {
    return TryMembers(this, [&](CFileService* m) { return m->Rename(oldPath, newPath); });
}

TError CMultiFileService::Replace(const char* oldPath, const char* newPath) {
    return TryMembers(this, [&](CFileService* m) { return m->Replace(oldPath, newPath); });
}

TError CMultiFileService::MakeDir(const char* directory, const char* name) {
    return TryMembers(this, [&](CFileService* m) { return m->MakeDir(directory, name); });
}

TError CMultiFileService::RemoveDir(const char* directory, const char* name) {
    return TryMembers(this, [&](CFileService* m) { return m->RemoveDir(directory, name); });
}

TError CMultiFileService::Query(const char* path, DWORD id, void* buffer) {
    return TryMembers(this, [&](CFileService* m) { return m->Query(path, id, buffer); });
}

TError CMultiFileService::Control(const char* path, std::uintptr_t a, std::uintptr_t b) {
    return TryMembers(this, [&](CFileService* m) { return m->Control(path, a, b); });
}

// Opens the file to ask for its size. An empty file also gives 0, so `error` is what tells it from
// a failure.
DWORD CMultiFileService::GetFileSize(const char* path, TError* error) {
    CFile* file = Open(path, FILEMODE_READ_SHAREALL, error);
    if (!file)
        return 0;
    DWORD size = file->GetSize();
    delete file;
    return size;
}

// Saves what the member left in the record. A member that is itself a merged service thus keeps
// its own state one layer down.
void CMultiFileService::Attach(TFindRecord* record, TSearch* search) {
    search->owner = record->pService;
    search->ownerData = record->pOwnerData;
    record->pService = this;
    record->pOwnerData = search;
}

// Afterwards the record no longer leads to the search state: the caller must attach it again or
// delete it.
CMultiFileService::TSearch* CMultiFileService::Restore(TFindRecord* record) {
    auto* search = static_cast<TSearch*>(record->pOwnerData);
    record->pService = search->owner;
    record->pOwnerData = search->ownerData;
    return search;
}

TError CMultiFileService::StartFrom(TFindRecord* record, TSearch* search, DWORD index) {
    TError last = ERR_FILE_PATHNOTFOUND;
    void* position = nullptr;
    CFileService* m = GetFirstMember(&position);
    for (DWORD i = 0; m && i < index; ++i)
        m = GetNextMember(&position);
    // `index` moves along with the member, so the stored number matches: starting at 1, when
    // member 1 fails and member 2 succeeds, 2 is stored. When all fail, the state is still the
    // caller's to delete.
    for (; m; m = GetNextMember(&position), ++index) {
        *record = TFindRecord();
        last = m->FindFirst(record, search->directory.c_str());
        if (!last) {
            search->index = index;
            search->member = m;
            Attach(record, search);
            return nullptr;
        }
    }
    return last;
}

TError CMultiFileService::FindFirst(TFindRecord* record, const char* directory) {
    if (!record || !directory)
        return ERR_BADPARAMS;
    auto* search = new TSearch;
    search->directory = directory;
    TError err = StartFrom(record, search, 0);
    if (err) {
        delete search;
        *record = TFindRecord();
    }
    return err;
}

TError CMultiFileService::FindNext(TFindRecord* record) {
    if (!record || record->pService != this)
        return ERR_BADPARAMS;
    // This service without a search state marks a search that has ended, so asking again gives the
    // same answer.
    if (!record->pOwnerData)
        return ERR_NOTFOUND;
    TSearch* search = Restore(record);
    // The member must still be one of ours: a source unmounted during the
    // search ends it.
    if (MemberAt(search->index) != search->member) {
        // The member may no longer exist, so its pointer was compared but not followed. Adding or
        // removing a member ahead of it shifts the index and ends the search as well.
        delete search;
        *record = TFindRecord();
        record->pService = this;
        return ERR_NOTFOUND;
    }
    TError err = search->member->FindNext(record);
    if (!err) {
        Attach(record, search);
        return nullptr;
    }
    // Any error, not just the end, moves on to the next member. This one is closed first, while
    // the record still holds its data, because StartFrom wipes the record.
    search->member->FindClose(record);
    err = StartFrom(record, search, search->index + 1);
    if (!err)
        return nullptr;
    // The end of the last member: the search is over; FindClose has nothing
    // left to do.
    delete search;
    *record = TFindRecord();
    record->pService = this;
    return ERR_NOTFOUND;
}

TError CMultiFileService::FindClose(TFindRecord* record) {
    if (!record || record->pService != this)
        return ERR_BADPARAMS;
    // The search ran to its end or lost its member, and FindNext has already freed the state.
    if (!record->pOwnerData) {
        *record = TFindRecord();
        return nullptr;
    }
    TSearch* search = Restore(record);
    TError err = nullptr;
    if (MemberAt(search->index) == search->member)
        err = search->member->FindClose(record);
    delete search;
    *record = TFindRecord();
    return err;
}
