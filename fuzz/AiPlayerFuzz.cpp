// A computer player's saved form, as a saved game holds it: loaded into a
// fresh player on a small map, saved, loaded and saved again to the same
// bytes; the module chunk's manager id is refused when it names nothing.
#include "fuzz/FuzzSupport.h"
#include "game/ai/AiFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzAiPlayerChunk(data, size);
}
