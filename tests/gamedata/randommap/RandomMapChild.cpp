// The second process of RandomMapGen.AnotherProcessMakesTheSameMap: builds the
// map of RandomMapChildSettings on the tests' data in a process of its own and
// writes its bytes to the file named by its argument.
//   randommap_child <output file>
#include "engine/core/Rnd.h"
#include "gamedata/randommap/RandomMap.h"
#include "gamedata/randommap/RandomMapState.h"
#include "tests/gamedata/randommap/RandomMapTestData.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: randommap_child <output file>\n");
        return 2;
    }
    InitRandomMapModule();
    int result = 1;
    {
        CProgramFolder folder;
        WriteRandomMapTestFiles(folder);
        CRandomMapTestSource source;
        tagNewMapSettings settings = RandomMapChildSettings();
        CParityRnd rnd;
        TRandomMap map;
        if (folder.Start() == nullptr && BuildRandomMap(settings, source, rnd, map) == nullptr) {
            std::ofstream out(argv[1], std::ios::binary);
            out << RandomMapTestBytes(map);
            result = out.good() ? 0 : 1;
        }
    }
    DoneRandomMapModule();
    return result;
}
