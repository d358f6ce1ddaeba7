/*
 * Supplies the default answers of a service that overrides nothing: Open gives null, Exists gives
 * 0, and the operations on names, searches and queries refuse with ERR_NOTIMPLEMENTED. A derived
 * service overrides what it supports and inherits the refusal for the rest.
 */
#include "engine/files/FileService.h"

CFileService::~CFileService() = default;

TClassID CFileService::GetClassID() const {
    return CLASSID_CFileService;
}

void* CFileService::IsA(TClassID id) {
    return id == CLASSID_CFileService ? this : CObject::IsA(id);
}

CFile* CFileService::Open(const char*, DWORD, TError*) {
    return nullptr;
}

int CFileService::Exists(const char*) {
    return 0;
}

TError CFileService::Delete(const char*) {
    return ERR_NOTIMPLEMENTED;
}

TError CFileService::Rename(const char*, const char*) {
    return ERR_NOTIMPLEMENTED;
}

TError CFileService::Replace(const char*, const char*) {
    return ERR_NOTIMPLEMENTED;
}

TError CFileService::MakeDir(const char*, const char*) {
    return ERR_NOTIMPLEMENTED;
}

TError CFileService::RemoveDir(const char*, const char*) {
    return ERR_NOTIMPLEMENTED;
}

TError CFileService::FindFirst(TFindRecord*, const char*) {
    return ERR_NOTIMPLEMENTED;
}

TError CFileService::FindNext(TFindRecord*) {
    return ERR_NOTIMPLEMENTED;
}

TError CFileService::FindClose(TFindRecord*) {
    return ERR_NOTIMPLEMENTED;
}

TError CFileService::Query(const char*, DWORD, void*) {
    return ERR_NOTIMPLEMENTED;
}

TError CFileService::Control(const char*, std::uintptr_t, std::uintptr_t) {
    return ERR_NOTIMPLEMENTED;
}

// The error is cleared rather than set to ERR_NOTIMPLEMENTED, so the 0 reads as the size of an
// empty file unless a derived service overrides this.
DWORD CFileService::GetFileSize(const char*, TError* error) {
    if (error)
        *error = nullptr;
    return 0;
}
