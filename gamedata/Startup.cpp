/*
 * Reads quor.ini and mounts the directories and pack archives it leads to. Each candidate becomes
 * a string in a sorted root list, a kind character ('1' for a ROOTS directory, '2' for a pack)
 * followed by the path, and the list order is the mount order. QuorInitFileSystem brings up the
 * lower services before InitVirtualFileSystem, and QuorDoneFileSystem takes everything down in
 * reverse. The settings live in g_startup; the host's additional pack folder must be set before
 * start-up, or it is not scanned.
 */
#include "gamedata/Startup.h"

#include "compat/DataPath.h"
#include "compat/MessageBox.h"
#include "engine/core/ItemList.h"
#include "engine/core/StringUtil.h"
#include "engine/files/FileService.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr DWORD kRootTableSize = 32;
// The number of characters of PACKSDIR that are used, not counting a backslash added afterwards.
constexpr std::size_t kPacksDirLimit = 63;

struct TStartupState {
    std::string packsDirectory;
    std::string alternativeDataDirectory;
    int fileSystemReady = 0;
};
TStartupState g_startup;

void ShowError(const char* text) {
    MessageBox(nullptr, text, "QUOR", MB_OK | MB_ICONERROR);
}

// The kind character is compared first, so directories and packs form separate groups in the list,
// each ordered by path without regard to case.
std::int16_t CompareRootStrings(const void* a, const void* b) {
    return std::int16_t(StrCompareNoCase(static_cast<const char*>(a), static_cast<const char*>(b)));
}

// The strings come from malloc in AddRootString, so they have to be released with free and not
// with delete.
void FreeRootString(void* item) {
    std::free(item);
}

// A path is taken as written when it starts at a root ("\", "/" or ".") or
// names a drive ("C:"); anything else lies below the program directory.
bool IsRelative(const std::string& path) {
    if (path.empty())
        return true;
    if (IsPathSeparator(path[0]) || path[0] == '.')
        return false;
    return !(path.size() > 1 && (IsPathSeparator(path[1]) || path[1] == ':'));
}

void AddRootString(CItemList& roots, char kind, const std::string& path) {
    // Kind '2' and path "C:\packs\a.wdt" make "2C:\packs\a.wdt"; readers of the list step over the
    // first character to get the path.
    std::string entry = kind + path;
    char* copy = static_cast<char*>(std::malloc(entry.size() + 1));
    if (!copy)
        return;
    std::memcpy(copy, entry.c_str(), entry.size() + 1);
    // The list owns the copy once it has taken it; a refused copy is freed here.
    if (!roots.Add(copy))
        std::free(copy);
}

// Gives "b.wdt" for "a\b.wdt", the whole text when there is no separator, and an empty string when
// the path ends in one.
const char* LastComponent(const char* path) {
    const char* last = path;
    for (const char* p = path; *p; ++p) {
        if (IsPathSeparator(*p))
            last = p + 1;
    }
    return last;
}

bool ContainsPackExtension(const char* name) {
    return ContainsNoCase(name, ".wdt");
}

} // namespace

CItemList* CreateRootList() {
    auto* roots = new CItemList(true);
    roots->SetCompare(CompareRootStrings);
    roots->SetFree(FreeRootString);
    return roots;
}

void ScanPackDirectory(const char* directory, CItemList& roots) {
    if (!directory || !*directory)
        return;
    std::string dir = directory;
    if (!IsPathSeparator(dir.back()))
        dir += '\\';
    TFindRecord record;
    for (TError err = VfsFindFirst(&record, dir.c_str()); !err; err = VfsFindNext(&record)) {
        const char* name = record.pszName;
        if (!name || (record.dwAttributes & FILEATTR_DIRECTORY) || !ContainsPackExtension(name))
            continue;
        std::string path = dir + name;
        // A pack of a given file name is taken once, from the first folder scanned.
        bool known = false;
        // The comparison skips the kind character, so entries from ROOTS take part in it as well
        // as packs.
        for (void* p = roots.GetFirst(); p && !known; p = roots.GetNext()) {
            const char* existing = static_cast<const char*>(p) + 1;
            known = StrCompareNoCase(existing, path.c_str()) == 0 ||
                    StrCompareNoCase(LastComponent(existing), LastComponent(path.c_str())) == 0;
        }
        if (!known)
            AddRootString(roots, '2', path);
    }
    VfsFindClose(&record);
}

TError InitVirtualFileSystem() {
    const std::string programDir = GetProgramDirectory();
    std::unique_ptr<CHashIni> ini(OpenIniFile((programDir + "quor.ini").c_str(), nullptr));
    if (!ini) {
        ShowError("Error loading config file: quor.ini");
        return ERR_NOTFOUND;
    }
    std::unique_ptr<CItemList> roots(CreateRootList());

    // Counts the entries written to the list from quor.ini, so that the end can tell an empty
    // ROOTS section from one whose directories all failed to mount.
    int listed = 0;
    // The path is the name of the key; its value is not read.
    for (tagKey* key = ini->GetFirstKey("ROOTS"); key; key = ini->GetNextKey(key)) {
        const char* name = ini->GetKeyName(key);
        if (!name || !*name)
            continue;
        std::string path = name;
        if (IsRelative(path))
            path = programDir + path;
        if (!path.empty()) {
            AddRootString(*roots, '1', path);
            ++listed;
        }
    }

    // The order of the scans decides which of two packs with the same file name is used: the
    // program's own packs folder comes first, then the host's folder, then PACKSDIR.
    ScanPackDirectory((programDir + "packs\\").c_str(), *roots);
    ScanPackDirectory(g_startup.alternativeDataDirectory.c_str(), *roots);
    if (const char* packs = ini->Get("DEFAULTS", "PACKSDIR")) {
        std::string dir(packs, std::min(std::strlen(packs), kPacksDirLimit));
        if (!dir.empty() && !IsPathSeparator(dir.back()))
            dir += '\\';
        g_startup.packsDirectory = dir;
        ScanPackDirectory(dir.c_str(), *roots);
    } else {
        g_startup.packsDirectory.clear();
    }

    int mountedRoots = 0;
    for (void* p = roots->GetFirst(); p; p = roots->GetNext()) {
        const char* entry = static_cast<const char*>(p);
        // A result of 0 means failure. It is shown to the user and the loop goes on, so one bad
        // entry does not keep the others from being mounted.
        if (MountPackFile(entry + 1, MOUNT_DATADIR, 0) == 0) {
            char text[600];
            std::snprintf(text, sizeof text, "Error registering root: %s", entry + 1);
            ShowError(text);
            continue;
        }
        // Packs are left out of this count, so mounted packs alone cannot make up for ROOTS
        // directories that all failed.
        if (entry[0] == '1')
            ++mountedRoots;
    }
    roots.reset();
    MountPackFile(programDir.c_str(), MOUNT_PROGRAM, 0);

    // With three directories listed, one mounted is enough and none is an error; with none listed,
    // start-up succeeds whatever became of the packs.
    if (mountedRoots > 0 || listed == 0) {
        g_startup.fileSystemReady = 1;
        return nullptr;
    }
    ShowError("Error initializing virtual file system");
    return ERR_FILE;
}

TError QuorInitFileSystem() {
    SetEngineFlag();
    if (InitRootTable(kRootTableSize) != 0)
        return ERR_ALLOCFAIL;
    if (TError err = InitDiskService())
        return err;
    if (TError err = InitBuiltinRoots())
        return err;
    return InitVirtualFileSystem();
}

void QuorDoneFileSystem() {
    UnmountPackFile(0);
    DoneBuiltinRoots();
    DoneDiskService();
    DoneRootTable();
}

const char* GetPacksDirectory() {
    // The pointer belongs to the stored string and holds only until start-up assigns the folder
    // again.
    return g_startup.packsDirectory.c_str();
}

void SetAlternativeDataDirectory(const char* path) {
    // The text is copied, so the caller's buffer need not outlive the call; null is stored as an
    // empty string.
    g_startup.alternativeDataDirectory = path ? path : "";
}

int IsFileSystemReady() {
    return g_startup.fileSystemReady;
}
