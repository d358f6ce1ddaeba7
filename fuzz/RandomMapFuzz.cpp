// Random-map settings from outside (a network game's setup, a demo's header):
// the bytes fill a settings record field by field, in the record's order, and
// the library's generator makes the map from them on the starter terrain set,
// as the game and the map editor call it. A map that is made has a size of
// the size table; it is read back section by section and closed.
#include "engine/core/ByteOrder.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/ImageCache.h"
#include "fuzz/FuzzMaps.h"
#include "gamedata/Colors.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/randommap/MapSettings.h"
#include "gamedata/randommap/RandomMapFile.h"

#include <cstdlib>

namespace {

// What Start loaded goes again when the process ends.
void Stop() {
    QuorFreeTerrain();
    FreeData();
    DoneImages();
    DoneGraphics();
    QuorFreeTerrainSets();
    QuorFreeStrings();
}

// The game's start-up up to the definitions and the terrain set that random
// maps are made on, once per process.
void Start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    FuzzStartFileSystem(true);
    QuorLoadStrings();
    QuorLoadTerrainSets();
    InitGraphics();
    InitImages();
    QuorInitColors();
    if (LoadData(LOADDATA_DRAWDEFS | LOADDATA_ICONDEFS | LOADDATA_OBJECTDEFS) != nullptr ||
        QuorLoadTerrain("meadow", 0) != 0)
        FuzzFail("the starter content does not load");
    // Registered after the loading, so that it runs before the tables that
    // the loading made are destroyed.
    std::atexit(Stop);
}

// Fills `count` bytes from the input; what the input does not hold is 0.
void Fill(ByteReader& in, BYTE* out, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = in.U8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Start();
    FuzzClearLogs();
    ByteReader in(data, size);
    tagNewMapSettings settings{};
    settings.mapSize = in.U16();
    settings.playerCount = in.U8();
    settings.seed = in.U32();
    BYTE options[15] = {};
    Fill(in, options, 15);
    settings.style = options[0];
    settings.plainMap = options[1];
    settings.plainKind = options[2];
    settings.patches = options[3];
    settings.rocks = options[4];
    settings.cliffs = options[5];
    settings.animals = options[6];
    settings.option7 = options[7];
    settings.trees = options[8];
    settings.resources = options[9];
    settings.items = options[10];
    settings.towers = options[11];
    settings.startResources = options[12];
    settings.option13 = options[13];
    settings.ruins = options[14];
    settings.value16 = in.U16();
    settings.value32 = in.U32();
    settings.value8 = in.U8();
    Fill(in, settings.race, kRandomMapPlayers);
    Fill(in, settings.order, kRandomMapPlayers);
    Fill(in, settings.number, kRandomMapPlayers);
    settings.gateways = in.U8();

    const WORD askedSize = settings.mapSize;
    tagMapHandle* map = QuorCreateRandomMap(&settings);
    if (map) {
        if (RandomMapSizeIndex(static_cast<int>(map->mapSize)) < 0 || map->mapSize != askedSize)
            FuzzFail("a random map was made with a size that no random map has");
        fuzzmaps::ReadEverySection(map);
        CloseMapFile(map);
    }
    FuzzClearLogs();
    return 0;
}
