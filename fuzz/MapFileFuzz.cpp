// Map files (.wmp): opened as the game and the editor open a map (mounted,
// renamed when saved under another name, header checked), then every section
// read with the section readers, every record of the record sections walked,
// and the map flushed and closed.
#include "fuzz/FuzzMaps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzStartFileSystem(false);
    FuzzClearLogs();
    // Maps of every version: the version check is one comparison.
    g_bNoMapFileVersion = 1;
    FuzzServeFile("fuzz.wmp", data, size);
    tagMapHandle* map = OpenMapFile("fuzz.wmp");
    if (map != nullptr) {
        fuzzmaps::ReadEverySection(map);
        FlushMapFile(map);
        CloseMapFile(map);
    }
    FuzzForgetServedFiles();
    ResetMapFileState();
    return 0;
}
