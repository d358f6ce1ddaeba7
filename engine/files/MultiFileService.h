// CMultiFileService: a merged service that tries a list of member services in
// turn. A search walks the members one after another, so one search lists the
// first member's entries, then the second's, and so on.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/ItemList.h"
#include "engine/files/FileService.h"

#include <string>

class CMultiFileService : public CFileService {
public:
    // `members` holds CFileService pointers (not owned by this service). Without
    // a list, an empty unsorted one is made and owned.
    CMultiFileService(const char* name, CItemList* members, bool ownsList);
    // Deletes the member list when it owns it.
    ~CMultiFileService() override;

    // The file of the first member that opens one; else the last member's error.
    CFile* Open(const char* path, DWORD mode, TError* error) override;
    // 1 when any member has the path.
    int Exists(const char* path) override;
    // These try the members in order until one succeeds; when all fail, the
    // last member's error; with no members PATHNOTFOUND.
    TError Delete(const char* path) override;
    TError Rename(const char* oldPath, const char* newPath) override;
    TError Replace(const char* oldPath, const char* newPath) override;
    TError MakeDir(const char* directory, const char* name) override;
    TError RemoveDir(const char* directory, const char* name) override;
    TError Query(const char* path, DWORD id, void* buffer) override;
    TError Control(const char* path, std::uintptr_t a, std::uintptr_t b) override;
    // The size of the file that Open would give.
    DWORD GetFileSize(const char* path, TError* error) override;
    // Starts with the first member whose search succeeds and puts this service
    // into the record, so that FindNext comes back here.
    TError FindFirst(TFindRecord* record, const char* directory) override;
    // Goes on with the current member, then with the following ones; the end
    // of the last gives NOTFOUND.
    TError FindNext(TFindRecord* record) override;
    TError FindClose(TFindRecord* record) override;

    // Walk the members; `position` is the walk's own state (nested walks are
    // independent). Null at the end.
    virtual CFileService* GetFirstMember(void** position);
    virtual CFileService* GetNextMember(void** position);

    const char* GetName() const { return m_name.c_str(); }
    CItemList* GetMemberList() const { return m_members; }

private:
    struct TSearch;
    // The member after `index` members (0: the first), or null.
    CFileService* MemberAt(DWORD index);
    // Starts searches on the members from `index` on; fills the search state.
    TError StartFrom(TFindRecord* record, TSearch* search, DWORD index);
    // Takes the search state off the record and gives the member its fields back.
    TSearch* Restore(TFindRecord* record);
    void Attach(TFindRecord* record, TSearch* search);

    std::string m_name;
    CItemList* m_members;
    bool m_ownsList;
};
