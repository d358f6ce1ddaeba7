// Saved games (.wsv): the bytes are served as a file under SAVE, read through
// the container's header and directory checks and loaded into an empty world;
// a game loaded whole saves, loads again and saves to the same bytes.
#include "fuzz/FuzzSupport.h"
#include "tests/support/SavedGameFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzStartFileSystem(false);
    FuzzServeFile("SAVE\\fuzz.wsv", data, size);
    RunSavedGameInput("SAVE\\fuzz.wsv");
    FuzzClearLogs();
    return 0;
}
