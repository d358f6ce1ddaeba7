#include "gamedata/mapfile/MapFile.h"

#include "compat/DataPath.h"
#include "engine/core/Pools.h"
#include "engine/files/File.h"
#include "engine/files/FileService.h"
#include "engine/files/HashIni.h"
#include "engine/files/Vfs.h"
#include "gamedata/Versions.h"
#include "gamedata/mapfile/MapFileState.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

int g_bNoMapFileVersion = 0;

namespace {

const char kMagic[4] = {'2', 'm', 'r', 'q'};
const char kMapsPrefix[] = "MAPS\\";
const char kIndexPath[] = "MAPS\\maps.ini";
const char kIndexSection[] = "MAPS";

// Every section of a map, in the order a renamed map renames them.
const char* const kSectionNames[kMapSectionCount] = {
    "header",
    "description",
    "kingdominfo",
    "diplomacy",
    "forbidden.buildings",
    "forbidden.units",
    "forbidden.researches",
    "initial.researches",
    "forbidden.upgrades",
    "tiles",
    "objects",
    "objext",
    "actions",
    "events",
    "rules",
    "sounds",
    "conv",
    "startlocations",
    "techinfo",
};

tagMapHandle* NewHeader() {
    auto* map = new tagMapHandle;
    std::memset(static_cast<void*>(map), 0, sizeof(tagMapHandle));
    std::memcpy(map->magic, kMagic, 4);
    map->playerCount = 8;
    map->mapOption = 1;
    std::strcpy(map->title, "UNKNOWN");
    std::strcpy(map->author, "Unknown author");
    map->limit = 200;
    map->conditionValue1 = 30;
    map->conditionValue2 = 100;
    map->objectCursor = -1;
    return map;
}

// Sets the section path to MAPS\ + name; false when it does not fit.
bool SetSectionPath(tagMapHandle* map, const std::string& name) {
    std::string path = std::string(kMapsPrefix) + name;
    if (path.size() >= kMapSectionPathSize)
        return false;
    std::memset(map->sectionPath, 0, kMapSectionPathSize);
    std::memcpy(map->sectionPath, path.data(), path.size());
    return true;
}

// The map name from the section path (after MAPS\), empty without one.
std::string MapName(const tagMapHandle* map) {
    std::string path(map->sectionPath, strnlen(map->sectionPath, kMapSectionPathSize));
    std::size_t prefix = sizeof(kMapsPrefix) - 1;
    return path.size() > prefix ? path.substr(prefix) : std::string();
}

// Lists the map alone in MAPS\maps.ini. The old index is removed from the
// map's own source only: another source's index is no business of this map.
TError RegisterMapInIndex(tagMapHandle* map) {
    std::string name = MapName(map);
    if (name.empty())
        return nullptr;
    DeleteMapMember(map, kIndexPath);
    CHashIni ini(20, 500, new CPtrPool, true);
    TError err = ini.Set(kIndexSection, name.c_str(), "");
    if (err)
        return err;
    err = nullptr;
    std::unique_ptr<CFile> file(OpenMapMember(map, kIndexPath, FILEMODE_CREATE_RW, &err));
    if (!file)
        return err ? err : ERR_FILE_OPENFAIL;
    return ini.Save(file.get());
}

// The member names of the map's own MAPS folder.
std::vector<std::string> OwnMapsMembers(const tagMapHandle* map) {
    std::vector<std::string> names;
    CFileService* source = map->mountId ? GetPackFileService(map->mountId) : nullptr;
    if (!source)
        return names;
    TFindRecord record;
    TError err = source->FindFirst(&record, "MAPS");
    for (int guard = 0; !err && guard < 100000; ++guard) {
        if (record.pszName && !(record.dwAttributes & FILEATTR_DIRECTORY))
            names.emplace_back(record.pszName);
        err = source->FindNext(&record);
    }
    if (record.pService)
        source->FindClose(&record);
    return names;
}

// Renames every section of `oldName` to `newName` inside the map's source
// (failures are ignored: a map need not have every section), then rewrites
// the index. Sections beyond the known ones (icons and the like) follow too.
void RenameMapSections(tagMapHandle* map, const std::string& oldName, const std::string& newName) {
    for (const char* section : kSectionNames) {
        std::string from = std::string(kMapsPrefix) + oldName + "." + section;
        std::string to = std::string(kMapsPrefix) + newName + "." + section;
        RenameMapMember(map, from.c_str(), to.c_str());
    }
    std::string prefix = oldName + ".";
    for (const std::string& member : OwnMapsMembers(map)) {
        if (member.size() <= prefix.size() || !EqualNoCase(member.substr(0, prefix.size()), prefix))
            continue;
        std::string from = std::string(kMapsPrefix) + member;
        std::string to = std::string(kMapsPrefix) + newName + member.substr(oldName.size());
        RenameMapMember(map, from.c_str(), to.c_str());
    }
    RegisterMapInIndex(map);
}

// The first key of section MAPS of the map's own index, empty without one.
std::string StoredMapName(tagMapHandle* map) {
    TError err = nullptr;
    std::unique_ptr<CFile> file(OpenMapMember(map, kIndexPath, FILEMODE_READONLY, &err));
    if (!file || err)
        return std::string();
    CHashIni ini(20, 500, new CPtrPool, true);
    if (ini.Load(file.get()))
        return std::string();
    const char* key = ini.GetKeyName(ini.GetFirstKey(kIndexSection));
    return key ? std::string(key) : std::string();
}

// Header fields that later reads rely on, checked against their limits.
bool HeaderWithinLimits(const tagMapHandle& map) {
    if (std::memcmp(map.magic, kMagic, 4) != 0)
        return false;
    if (map.mapSize < 0 || map.mapSize > kMaxMapSize)
        return false;
    if (map.kingdomCount > kMaxMapPlayers)
        return false;
    if (map.tilesSize > kMaxTilesBytes || (map.tilesSize & 1) != 0)
        return false;
    return true;
}

bool HeaderIsSound(const tagMapHandle& map) {
    if (!g_bNoMapFileVersion && map.version != GetMapFileVersion())
        return false;
    return HeaderWithinLimits(map);
}

// Reads the 1570 header bytes from `file` into `map`.
bool ReadHeaderBytes(CFile* file, tagMapHandle* map) {
    DWORD done = 0;
    TError err = file->Read(map, kMapHeaderSize, &done);
    return !err && done == kMapHeaderSize;
}

} // namespace

// ---- Shared state of the map-file layer ----

TMapFileState& MapFileState() {
    static TMapFileState state;
    return state;
}

void CloseSection() {
    TMapFileState& s = MapFileState();
    delete s.section;
    s.section = nullptr;
    s.sectionOwner = nullptr;
}

CFile* OpenMapMember(const tagMapHandle* map, const char* path, DWORD mode, TError* error) {
    TError err = nullptr;
    CFile* file = nullptr;
    if (map->mountId) {
        CFileService* source = GetPackFileService(map->mountId);
        if (!source) {
            *error = ERR_FILE;
            return nullptr;
        }
        file = source->Open(path, mode, &err);
    } else {
        file = VfsOpen(path, mode, &err);
    }
    if (file && err) {
        delete file;
        file = nullptr;
    }
    if (!file)
        *error = err ? err : ERR_FILE_FILENOTFOUND;
    return file;
}

TError DeleteMapMember(const tagMapHandle* map, const char* path) {
    if (!map->mountId)
        return VfsDelete(path);
    CFileService* source = GetPackFileService(map->mountId);
    return source ? source->Delete(path) : ERR_FILE;
}

TError RenameMapMember(const tagMapHandle* map, const char* from, const char* to) {
    if (!map->mountId)
        return VfsRename(from, to);
    CFileService* source = GetPackFileService(map->mountId);
    return source ? source->Rename(from, to) : ERR_FILE;
}

std::string SectionMemberPath(const tagMapHandle* map, const char* name) {
    return std::string(map->sectionPath, strnlen(map->sectionPath, kMapSectionPathSize)) + "." + name;
}

void ResetMapFileState() {
    CloseSection();
    TMapFileState& s = MapFileState();
    s.lastError = nullptr;
    s.current = nullptr;
    s.pendingNames.clear();
}

// ---- Create, open, close ----

tagMapHandle* CreateMapFile(const char* path) {
    bool inMemory = !path || !*path;
    if (!inMemory && IsDirectoryPath(path))
        return nullptr;
    tagMapHandle* map = NewHeader();
    if (!inMemory && !SetSectionPath(map, GetFileName(path))) {
        delete map;
        return nullptr;
    }
    map->mountId = MountPackFile(inMemory ? nullptr : path, MOUNT_MAPFILE, 1);
    if (!map->mountId) {
        delete map;
        return nullptr;
    }
    if (!inMemory)
        RegisterMapInIndex(map);
    return map;
}

tagMapHandle* CreateMemoryMapFile(const char* name) {
    tagMapHandle* map = NewHeader();
    bool named = name && *name;
    if (named && !SetSectionPath(map, GetFileName(name))) {
        delete map;
        return nullptr;
    }
    map->mountId = MountPackFile(nullptr, MOUNT_MAPFILE, 1);
    if (!map->mountId) {
        delete map;
        return nullptr;
    }
    if (named)
        RegisterMapInIndex(map);
    MapFileState().current = map;
    return map;
}

tagMapHandle* OpenMapFile(const char* path) {
    if (!path || !*path)
        return nullptr;
    CloseSection();
    std::string name = GetFileName(path);
    std::unique_ptr<tagMapHandle> map(NewHeader());
    if (!SetSectionPath(map.get(), name))
        return nullptr;

    std::unique_ptr<CFile> header;
    TError err = nullptr;
    std::string renameTo;
    if (ContainsNoCase(path, ".header")) {
        // Loose sections under the MAPS root: nothing is mounted.
        header.reset(VfsOpen(path, FILEMODE_READONLY, &err));
        if (!header || err)
            return nullptr;
    } else {
        if (IsDirectoryPath(path))
            return nullptr;
        map->mountId = MountPackFile(path, MOUNT_MAPFILE, 0);
        if (!map->mountId)
            return nullptr;
        std::string headerPath = SectionMemberPath(map.get(), "header");
        header.reset(OpenMapMember(map.get(), headerPath.c_str(), FILEMODE_READONLY, &err));
        if (!header) {
            // Saved under another name: the map's index names its sections.
            // They are read under that name and keep it on disk until the
            // map is written again (WriteHeader gives them the file's name):
            // opening a map changes nothing in its file.
            std::string stored = StoredMapName(map.get());
            if (!stored.empty() && !EqualNoCase(stored, name) && SetSectionPath(map.get(), stored)) {
                headerPath = SectionMemberPath(map.get(), "header");
                header.reset(OpenMapMember(map.get(), headerPath.c_str(), FILEMODE_READONLY, &err));
                if (header)
                    renameTo = name;
            }
        }
        if (!header) {
            UnmountPackFile(map->mountId);
            return nullptr;
        }
    }

    // The run-time fields are replaced after the read.
    DWORD mountId = map->mountId;
    char sectionPath[kMapSectionPathSize];
    std::memcpy(sectionPath, map->sectionPath, kMapSectionPathSize);
    bool read = ReadHeaderBytes(header.get(), map.get());
    header.reset();
    if (!read || !HeaderIsSound(*map)) {
        if (mountId)
            UnmountPackFile(mountId);
        return nullptr;
    }
    map->mountId = mountId;
    std::memcpy(map->sectionPath, sectionPath, kMapSectionPathSize);
    map->objectCursor = -1;
    MapFileState().current = map.get();
    if (!renameTo.empty())
        MapFileState().pendingNames.emplace_back(map.get(), renameTo);
    return map.release();
}

namespace {

// Forgets the file name that the map's sections are still to take.
std::string TakePendingName(const tagMapHandle* map) {
    auto& pending = MapFileState().pendingNames;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->first == map) {
            std::string name = std::move(it->second);
            pending.erase(it);
            return name;
        }
    }
    return std::string();
}

} // namespace

const char* GetMapFileName(const tagMapHandle* map) {
    if (!map)
        return "";
    for (const auto& [handle, name] : MapFileState().pendingNames)
        if (handle == map)
            return GetFileName(name.c_str());
    return GetFileName(std::string(map->sectionPath, strnlen(map->sectionPath, kMapSectionPathSize)).c_str());
}

int CloseMapFile(tagMapHandle*& map) {
    if (!map)
        return 1;
    TMapFileState& s = MapFileState();
    if (s.sectionOwner == map)
        CloseSection();
    if (map->mountId)
        UnmountPackFile(map->mountId);
    if (s.current == map)
        s.current = nullptr;
    TakePendingName(map);
    delete map;
    map = nullptr;
    return 0;
}

TError FlushMapFile(tagMapHandle* map) {
    if (!map)
        return ERR_BADPARAMS;
    TMapFileState& s = MapFileState();
    if (s.sectionOwner == map && s.section)
        s.section->Flush();
    if (map->mountId)
        FlushPackFile(map->mountId);
    return nullptr;
}

TError WriteHeader(tagMapHandle* map) {
    // A header that the map's readers would refuse is not written.
    if (!map || !HeaderWithinLimits(*map))
        return ERR_BADPARAMS;
    map->version = GetMapFileVersion();
    // A map opened under another file name than the one it was saved with
    // gives its sections the file's name now that it is written.
    const std::string fileName = TakePendingName(map);
    if (!fileName.empty()) {
        const std::string stored = MapName(map);
        if (SetSectionPath(map, fileName))
            RenameMapSections(map, stored, fileName);
    }
    TError err = OpenTmpFile(map, "header", 1);
    if (!err)
        err = WriteTmpFile(map, map, kMapHeaderSize);
    CloseTmpFile(map);
    if (err)
        return err;
    return RegisterMapInIndex(map);
}

tagMapHandle* GetCurrentMap() {
    return MapFileState().current;
}

// ---- Names ----

const char* GetFileName(const char* path) {
    std::string& out = MapFileState().fileName;
    out = path ? path : "";
    std::size_t slash = out.find_last_of("\\/");
    if (slash != std::string::npos)
        out.erase(0, slash + 1);
    std::size_t dot = out.find_last_of('.');
    if (dot != std::string::npos)
        out.erase(dot);
    return out.c_str();
}

const char* GetFilePath(const char* path) {
    if (!path)
        return nullptr;
    std::string& out = MapFileState().filePath;
    out = path;
    std::size_t slash = out.find_last_of('\\');
    if (slash == std::string::npos)
        return nullptr;
    out.erase(slash);
    return out.c_str();
}

const char* GetMapSectionName(int index) {
    return index >= 0 && index < kMapSectionCount ? kSectionNames[index] : nullptr;
}
