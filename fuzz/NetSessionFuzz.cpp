// The lock-step session's untrusted input: datagrams from other players and the
// session's chunk of a saved game. The first byte picks which.
#include "fuzz/FuzzSupport.h"
#include "game/net/NetFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    if (data[0] & 1)
        FuzzSessionChunk(data + 1, size - 1);
    else
        FuzzSessionDatagrams(data + 1, size - 1);
    return 0;
}
