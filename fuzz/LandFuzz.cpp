// The land analysis chunk 'land' and the area search's saved state: loaded on
// a small map, walked and saved again.
#include "fuzz/FuzzSupport.h"
#include "game/objects/path/PathFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzPathChunk(data, size);
}
