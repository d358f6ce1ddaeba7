/*
 * Forwards file calls to a target service after joining the stored prefix and the caller's path.
 * The joined text is a temporary that lives until the target's call returns. Without a target,
 * calls that return an error give ERR_BADPARAMS, while Exists gives 0.
 */
#include "engine/files/PrefixService.h"

CPrefixService::CPrefixService(const char* prefix, CFileService* target)
    : m_prefix(prefix ? prefix : ""), m_target(target) {}

// Plain joining, with no separator put in: "DATA" and "\A.TXT" give "DATA\A.TXT". A null path
// gives the prefix alone.
std::string CPrefixService::Prefixed(const char* path) const {
    return m_prefix + (path ? path : "");
}

CFile* CPrefixService::Open(const char* path, DWORD mode, TError* error) {
    if (!m_target) {
        if (error)
            *error = ERR_BADPARAMS;
        return nullptr;
    }
    return m_target->Open(Prefixed(path).c_str(), mode, error);
}

int CPrefixService::Exists(const char* path) {
    return m_target ? m_target->Exists(Prefixed(path).c_str()) : 0;
}

TError CPrefixService::Delete(const char* path) {
    return m_target ? m_target->Delete(Prefixed(path).c_str()) : ERR_BADPARAMS;
}

TError CPrefixService::Rename(const char* oldPath, const char* newPath) {
    return m_target ? m_target->Rename(Prefixed(oldPath).c_str(), Prefixed(newPath).c_str()) : ERR_BADPARAMS;
}

TError CPrefixService::Replace(const char* oldPath, const char* newPath) {
    return m_target ? m_target->Replace(Prefixed(oldPath).c_str(), Prefixed(newPath).c_str()) : ERR_BADPARAMS;
}

TError CPrefixService::MakeDir(const char* directory, const char* name) {
    // Only the directory gets the prefix; `name` is relative to it.
    return m_target ? m_target->MakeDir(Prefixed(directory).c_str(), name) : ERR_BADPARAMS;
}

TError CPrefixService::RemoveDir(const char* directory, const char* name) {
    return m_target ? m_target->RemoveDir(Prefixed(directory).c_str(), name) : ERR_BADPARAMS;
}

TError CPrefixService::FindFirst(TFindRecord* record, const char* directory) {
    // The target may enter itself in the record, as CPackFS does, so a caller going on through
    // record->pService reaches the target directly.
    return m_target ? m_target->FindFirst(record, Prefixed(directory).c_str()) : ERR_BADPARAMS;
}

TError CPrefixService::FindNext(TFindRecord* record) {
    return m_target ? m_target->FindNext(record) : ERR_BADPARAMS;
}

TError CPrefixService::FindClose(TFindRecord* record) {
    return m_target ? m_target->FindClose(record) : ERR_BADPARAMS;
}

TError CPrefixService::Query(const char* path, DWORD id, void* buffer) {
    return m_target ? m_target->Query(Prefixed(path).c_str(), id, buffer) : ERR_BADPARAMS;
}

TError CPrefixService::Control(const char* path, std::uintptr_t a, std::uintptr_t b) {
    return m_target ? m_target->Control(Prefixed(path).c_str(), a, b) : ERR_BADPARAMS;
}

DWORD CPrefixService::GetFileSize(const char* path, TError* error) {
    // The size alone can't tell a missing target from an empty file, so the error is set too.
    if (!m_target) {
        if (error)
            *error = ERR_BADPARAMS;
        return 0;
    }
    return m_target->GetFileSize(Prefixed(path).c_str(), error);
}
