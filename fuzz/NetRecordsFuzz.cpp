// Records that arrive from other players and from the lobby: the game shell's
// session and player records and the lobby's game list, each through the
// readers' own checks. The first byte picks the reader.
#include "fuzz/FuzzSupport.h"
#include "game/net/NetFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0:
        FuzzSessionRecord(data + 1, size - 1);
        break;
    case 1:
        FuzzPlayerRecord(data + 1, size - 1);
        break;
    default:
        FuzzLobbyList(data + 1, size - 1);
        break;
    }
    return 0;
}
