// The fishing grounds' chunk of a saved game: the bytes are a save whose first
// module chunk is read as chunk 'fish', with the registry, its list and the
// grounds they name.
#include "fuzz/FuzzSupport.h"
#include "tests/support/FishChunkFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return RunFishChunkInput(data, size);
}
