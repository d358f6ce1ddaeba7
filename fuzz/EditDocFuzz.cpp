// The map editor's document opening a map: a map of the meadow set is made
// with the sections the input gives (description, kingdoms, diplomacy, two
// list sections, object texts, sound sources, conversations and objects,
// each a 16-bit length and its bytes) and header sizes that may disagree
// with them by the input's choice. The document opens it or refuses it; a
// map it opens saves, and what it saved opens again.
#include "engine/core/ByteOrder.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/Colors.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/model/QuorEditDoc.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Stop() {
    QuorFreeTerrainSets();
    FreeData();
    QuorDoneColors();
    QuorDoneImages();
    QuorDoneGraphics();
    QuorFreeStrings();
}

void Start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    FuzzStartFileSystem(true);
    QuorLoadStrings();
    QuorInitGraphics();
    QuorInitImages();
    QuorInitColors();
    LoadData(37);
    QuorLoadTerrainSets();
    std::atexit(Stop);
}

const char* const kSections[] = {
    "description", "kingdominfo", "diplomacy", "forbidden.units", "initial.researches",
    "objext",      "sounds",      "conv",      "objects"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Start();
    if (size < 2)
        return 0;
    static const fs::path folder = FuzzScratchDir("editdoc");
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder / "out");
    const std::string path = (folder / "Fuzz.wmp").string();
    const int mapSize = (data[0] & 1) ? 16 : 8;
    const int skew = int(data[1] % 3) - 1; // header sizes one less, equal or one more
    std::size_t at = 2;

    tagMapHandle* map = CreateMapFile(path.c_str());
    if (!map)
        return 0;
    map->mapSize = std::int16_t(mapSize);
    std::strncpy(map->terrainSet, "meadow", sizeof map->terrainSet - 1);
    const std::vector<WORD> tiles(std::size_t(mapSize) * mapSize, 0x0120);
    WriteTiles(map, tiles.data(), DWORD(tiles.size() * 2));
    for (const char* name : kSections) {
        if (at + 2 > size)
            break;
        std::size_t length = LoadLE16(data + at);
        at += 2;
        length = std::min(length, size - at);
        if (OpenTmpFile(map, name, 1) == nullptr) {
            if (length > 0)
                WriteTmpFile(map, data + at, DWORD(length));
            CloseTmpFile(map);
        }
        const DWORD stated = DWORD(std::max<long>(0, long(length) + skew));
        if (std::strcmp(name, "description") == 0)
            map->descriptionSize = stated;
        else if (std::strcmp(name, "objext") == 0)
            map->objExtSize = stated;
        else if (std::strcmp(name, "sounds") == 0)
            map->soundsSize = stated;
        else if (std::strcmp(name, "conv") == 0)
            map->convSize = stated;
        else if (std::strcmp(name, "objects") == 0)
            map->objectCount = DWORD(length / 16);
        at += length;
    }
    WriteHeader(map);
    FlushMapFile(map);
    CloseMapFile(map);

    {
        CQuorEditDoc doc;
        if (doc.OnOpenDocument(path)) {
            const std::string out = (folder / "out" / "Fuzz.wmp").string();
            if (!doc.OnSaveDocument(out))
                FuzzFail("a map the document opened could not be saved");
            doc.OnCloseDocument();
            if (!doc.OnOpenDocument(out))
                FuzzFail("a map the document saved could not be opened again");
        }
        doc.OnCloseDocument();
    }
    fs::remove_all(folder, ec);
    return 0;
}
