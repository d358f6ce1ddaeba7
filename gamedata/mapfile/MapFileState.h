// The working state of the map-file layer, shared by its source files: the one
// open section, the error of the last section operation, the current map and
// the buffers of the name helpers.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"

#include <string>
#include <utility>
#include <vector>

class CFile;
struct tagMapHandle;

struct TMapFileState {
    CFile* section = nullptr;
    const tagMapHandle* sectionOwner = nullptr;
    TError lastError = nullptr;
    tagMapHandle* current = nullptr;
    std::string fileName;
    std::string filePath;
    // Maps opened under another file name than their sections carry, with
    // the name the sections take when the map is next written.
    std::vector<std::pair<const tagMapHandle*, std::string>> pendingNames;
};

TMapFileState& MapFileState();
// Closes the open section, if any.
void CloseSection();
// Opens a member of the map: inside the map's own source when it is mounted,
// else through the file system. Null with the error in `*error`.
CFile* OpenMapMember(const tagMapHandle* map, const char* path, DWORD mode, TError* error);
TError DeleteMapMember(const tagMapHandle* map, const char* path);
TError RenameMapMember(const tagMapHandle* map, const char* from, const char* to);
// The section path + "." + name.
std::string SectionMemberPath(const tagMapHandle* map, const char* name);
