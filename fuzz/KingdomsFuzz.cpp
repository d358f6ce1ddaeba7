// The kingdoms' chunk of a saved game: the bytes are a save whose first module
// chunk is read as the kingdom table, the diplomacy matrix and the objects
// they name.
#include "fuzz/FuzzSupport.h"
#include "tests/support/KingdomsFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return RunKingdomsChunkInput(data, size);
}
