// Definition tables: the starter content is the program folder, and the input
// stands in for one of its data files (the first byte picks which, the rest is
// the file). The tables that read that file are then loaded as the game and
// the editors load them at start-up, and freed again.
#include "engine/files/Vfs.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/ImageCache.h"
#include "engine/core/FatalError.h"
#include "fuzz/FuzzDefsFiles.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/Colors.h"
#include "gamedata/defs/AIScripts.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/SmallTables.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"

#include <vector>

using namespace fuzzdefs;

namespace {

// The map editor's start-up up to the definitions, once per process.
void Start() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    FuzzStartFileSystem(true);
    QuorLoadStrings();
    QuorLoadTerrainSets();
    InitGraphics();
    InitImages();
    QuorInitColors();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    Start();
    FuzzClearLogs();
    const TDataFile& file = kFiles[data[0] % kFileCount];
    FuzzServeFile(file.path, data + 1, size - 1);
    try {
        switch (file.step) {
        case kData:
            ResetClassNames();
            LoadData(file.flags);
            break;
        case kResources: {
            TResourceData resources{};
            LoadResourceData(&resources);
            break;
        }
        case kStrings:
            QuorFreeStrings();
            QuorLoadStrings();
            QuorGetString("MAIN", "title", 0);
            break;
        case kTerrain:
            QuorFreeTerrainSets();
            QuorLoadTerrainSets();
            QuorLoadTerrain("meadow", 0xFFFF);
            QuorFreeTerrain();
            break;
        case kAiScripts:
            QuorFreeAIScriptInfo();
            QuorLoadAIScriptsInfo();
            QuorFreeAIScriptInfo();
            break;
        }
    } catch (const CFatalError&) {
        // A missing or bad file the loaders report as fatal ends the load.
    }
    if (file.step == kData) {
        // Freed, also after a load that a fatal error ended; the image cache
        // keeps nothing of the freed definitions, whose addresses the next
        // input's definitions may get.
        const std::vector<tagDrawDef*> loaded(g_pDrawDef, g_pDrawDef + g_wDrawDefCount);
        FreeData();
        for (tagDrawDef* def : loaded) {
            if (CImageCacheItem* kept = TakeCachedImage(def)) {
                ReleaseCachedImage(kept);
                FuzzFail("a freed draw definition's picture stayed in the image cache");
            }
        }
    }
    FuzzForgetServedFiles();
    // The next input starts from the starter content's own files.
    if (file.step == kStrings) {
        QuorFreeStrings();
        QuorLoadStrings();
    } else if (file.step == kTerrain) {
        QuorFreeTerrainSets();
        QuorLoadTerrainSets();
    }
    return 0;
}
