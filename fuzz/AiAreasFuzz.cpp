// The computer players' areas and strength records as a saved game holds
// them: loaded on a small map, walked and destroyed again.
#include "fuzz/FuzzSupport.h"
#include "game/ai/AiFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzAiAreasChunk(data, size);
}
