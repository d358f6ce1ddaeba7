// Network addresses: the dotted-quad text a player types or a settings file
// holds (the first half of the input), and the 16-byte socket addresses that
// arrive with packets (the rest), through the network layer's own checks of
// their properties.
#include "fuzz/FuzzSupport.h"
#include "game/net/NetFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t half = size / 2;
    FuzzDottedQuad(data, half);
    for (std::size_t at = half; at < size; at += 16) {
        FuzzNetAddress(data + at, size - at);
    }
    return 0;
}
