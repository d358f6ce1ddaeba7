/*
 * Checks the translation of host socket error numbers into the game's net error numbers, and that
 * the last error stored can be read back.
 */
#include "game/net/NetError.h"

#include "compat/Socket.h"

#include <gtest/gtest.h>

namespace {

// Runs each row through TranslateNetError on its own, so the rows do not depend on their order and
// a new pair can be added anywhere.
TEST(NetErrorTest, HostErrorsTranslateByTheTable) {
    struct TCase {
        std::int32_t host;
        TNetError net;
    };
    // The first rows mark the edges of the numbers that pass through unchanged: 3000 to 3002 come
    // back as they are, while 2999 and 3003 on either side give -1. 3003 is a result for
    // WSATRY_AGAIN but is not accepted as input. Two host errors share 3101, so a net error cannot
    // be turned back into one host error.
    const TCase cases[] = {
        {0, 0},
        {3000, 3000},
        {3001, 3001},
        {3002, 3002},
        {3003, -1},
        {2999, -1},
        {12345, -1},
        {-5, -1},
        {winsock::WSAEINTR, 3038},
        {winsock::WSAEBADF, 3039},
        {winsock::WSAEACCES, 3040},
        {winsock::WSAEFAULT, 3041},
        {winsock::WSAEINVAL, 3042},
        {winsock::WSAEMFILE, 3043},
        {winsock::WSAEWOULDBLOCK, 3007},
        {winsock::WSAEINPROGRESS, 3008},
        {winsock::WSAEALREADY, 3009},
        {winsock::WSAENOTSOCK, 3010},
        {winsock::WSAEDESTADDRREQ, 3011},
        {winsock::WSAEMSGSIZE, 3012},
        {winsock::WSAEPROTOTYPE, 3013},
        {winsock::WSAENOPROTOOPT, 3014},
        {winsock::WSAEPROTONOSUPPORT, 3015},
        {winsock::WSAESOCKTNOSUPPORT, 3016},
        {winsock::WSAEOPNOTSUPP, 3017},
        {winsock::WSAEPFNOSUPPORT, 3018},
        {winsock::WSAEAFNOSUPPORT, 3019},
        {winsock::WSAEADDRINUSE, 3020},
        {winsock::WSAEADDRNOTAVAIL, 3021},
        {winsock::WSAENETDOWN, 3022},
        {winsock::WSAENETUNREACH, 3023},
        {winsock::WSAENETRESET, 3024},
        {winsock::WSAECONNABORTED, 3025},
        {winsock::WSAECONNRESET, 3026},
        {winsock::WSAENOBUFS, 3027},
        {winsock::WSAEISCONN, 3028},
        {winsock::WSAENOTCONN, 3029},
        {winsock::WSAESHUTDOWN, 3030},
        {winsock::WSAETOOMANYREFS, 3031},
        {winsock::WSAETIMEDOUT, 3032},
        {winsock::WSAECONNREFUSED, 3033},
        {winsock::WSAELOOP, 3034},
        {winsock::WSAENAMETOOLONG, 3035},
        {winsock::WSAEHOSTDOWN, 3036},
        {winsock::WSAEHOSTUNREACH, 3037},
        {winsock::WSASYSNOTREADY, 3101},
        {winsock::WSAVERNOTSUPPORTED, 3101},
        {winsock::WSANOTINITIALISED, 3100},
        {winsock::WSAHOST_NOT_FOUND, 3004},
        {winsock::WSATRY_AGAIN, 3003},
        {winsock::WSANO_RECOVERY, 3005},
        {winsock::WSANO_DATA, 3006},
    };
    // EXPECT lets the loop go on after a wrong row, and the message tells which host number it
    // was.
    for (const TCase& c : cases)
        EXPECT_EQ(TranslateNetError(c.host), c.net) << "host error " << c.host;
}

TEST(NetErrorTest, TheLastErrorIsKept) {
    SetNetError(3029);
    EXPECT_EQ(GetNetError(), 3029);
    // Storing 0 replaces the 3029 from before; it is not skipped as "no error".
    SetNetError(0);
    EXPECT_EQ(GetNetError(), 0);
}

} // namespace
