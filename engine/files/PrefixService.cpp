#include "engine/files/PrefixService.h"

CPrefixService::CPrefixService(const char* prefix, CFileService* target)
    : m_prefix(prefix ? prefix : ""), m_pTarget(target) {}

std::string CPrefixService::Prefixed(const char* path) const {
    return m_prefix + (path ? path : "");
}

CFile* CPrefixService::Open(const char* path, DWORD mode, TError* error) {
    if (!m_pTarget) {
        if (error)
            *error = ERR_BADPARAMS;
        return nullptr;
    }
    return m_pTarget->Open(Prefixed(path).c_str(), mode, error);
}

int CPrefixService::Exists(const char* path) {
    return m_pTarget ? m_pTarget->Exists(Prefixed(path).c_str()) : 0;
}

TError CPrefixService::Delete(const char* path) {
    return m_pTarget ? m_pTarget->Delete(Prefixed(path).c_str()) : ERR_BADPARAMS;
}

TError CPrefixService::Rename(const char* oldPath, const char* newPath) {
    return m_pTarget ? m_pTarget->Rename(Prefixed(oldPath).c_str(), Prefixed(newPath).c_str())
                     : ERR_BADPARAMS;
}

TError CPrefixService::MakeDir(const char* directory, const char* name) {
    return m_pTarget ? m_pTarget->MakeDir(Prefixed(directory).c_str(), name) : ERR_BADPARAMS;
}

TError CPrefixService::RemoveDir(const char* directory, const char* name) {
    return m_pTarget ? m_pTarget->RemoveDir(Prefixed(directory).c_str(), name) : ERR_BADPARAMS;
}

TError CPrefixService::FindFirst(TFindRecord* record, const char* directory) {
    return m_pTarget ? m_pTarget->FindFirst(record, Prefixed(directory).c_str()) : ERR_BADPARAMS;
}

TError CPrefixService::FindNext(TFindRecord* record) {
    return m_pTarget ? m_pTarget->FindNext(record) : ERR_BADPARAMS;
}

TError CPrefixService::FindClose(TFindRecord* record) {
    return m_pTarget ? m_pTarget->FindClose(record) : ERR_BADPARAMS;
}

TError CPrefixService::Query(const char* path, DWORD id, void* buffer) {
    return m_pTarget ? m_pTarget->Query(Prefixed(path).c_str(), id, buffer) : ERR_BADPARAMS;
}

TError CPrefixService::Control(const char* path, std::uintptr_t a, std::uintptr_t b) {
    return m_pTarget ? m_pTarget->Control(Prefixed(path).c_str(), a, b) : ERR_BADPARAMS;
}

DWORD CPrefixService::GetFileSize(const char* path, TError* error) {
    if (!m_pTarget) {
        if (error)
            *error = ERR_BADPARAMS;
        return 0;
    }
    return m_pTarget->GetFileSize(Prefixed(path).c_str(), error);
}
