#include "tests/support/StarterWorld.h"

#include "engine/files/DiskService.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"

#include <cstdlib>
#include <string>

namespace {

void FreeStarterDefinitions() {
    FreeData();
    DoneImages();
    DoneGraphics();
    QuorFreeStrings();
}

bool Load() {
    SetProgramDirectoryOverride((std::string(QUOR_STARTER_CONTENT) + "/").c_str());
    const bool loaded = QuorInitFileSystem() == nullptr && QuorLoadStrings() == 0 &&
                        InitGraphics() == nullptr && InitImages() == nullptr &&
                        LoadData(LOADDATA_DRAWDEFS | LOADDATA_ICONDEFS | LOADDATA_OBJECTDEFS) == nullptr;
    // The definitions stay for the whole run; the file system they came from
    // does not, so that the suites that mount their own folders find none
    // mounted.
    QuorDoneFileSystem();
    SetProgramDirectoryOverride(nullptr);
    // Registered after the first loading, so that it runs before the tables
    // that the loading made are destroyed.
    static const bool registered = (std::atexit(FreeStarterDefinitions), true);
    (void)registered;
    return loaded && g_wObjDefCount > 0;
}

} // namespace

bool LoadStarterDefinitions() {
    // Loaded once for the run, and again when a suite that mounts the starter
    // content on its own freed every table on its way out.
    static bool loaded = false;
    if (!loaded || g_pObjDef == nullptr || g_wObjDefCount == 0)
        loaded = Load();
    return loaded;
}

CStarterFileSystemScope::CStarterFileSystemScope() {
    SetProgramDirectoryOverride((std::string(QUOR_STARTER_CONTENT) + "/").c_str());
    m_mounted = QuorInitFileSystem() == nullptr;
}

CStarterFileSystemScope::~CStarterFileSystemScope() {
    QuorDoneFileSystem();
    SetProgramDirectoryOverride(nullptr);
}
