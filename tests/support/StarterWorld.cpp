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

bool LoadOnce() {
    SetProgramDirectoryOverride((std::string(QUOR_STARTER_CONTENT) + "/").c_str());
    const bool loaded = QuorInitFileSystem() == nullptr && QuorLoadStrings() == 0 &&
                        InitGraphics() == nullptr && InitImages() == nullptr &&
                        LoadData(LOADDATA_DRAWDEFS | LOADDATA_ICONDEFS | LOADDATA_OBJECTDEFS) == nullptr;
    // The definitions stay for the whole run; the file system they came from
    // does not, so that the suites that mount their own folders find none
    // mounted.
    QuorDoneFileSystem();
    SetProgramDirectoryOverride(nullptr);
    // Registered after the loading, so that it runs before the tables that the
    // loading made are destroyed.
    std::atexit(FreeStarterDefinitions);
    return loaded && g_wObjDefCount > 0;
}

} // namespace

bool LoadStarterDefinitions() {
    static const bool loaded = LoadOnce();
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
