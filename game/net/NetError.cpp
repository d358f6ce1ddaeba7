/*
 * Turns socket error numbers into the network layer's own and keeps one last error for the whole
 * process. The two halves are separate: translating stores nothing, so a caller passes the result
 * to SetNetError itself.
 */
#include "game/net/NetError.h"

#include "compat/Socket.h"

namespace {

struct TErrorMap {
    std::int32_t host;
    TNetError net;
};

// Searched from the top, with no order needed. Two host errors share 3101, so a network error
// cannot always be turned back into its host error.
constexpr TErrorMap kErrorTable[] = {
    {winsock::WSAEINTR, 3038},           {winsock::WSAEBADF, 3039},
    {winsock::WSAEACCES, 3040},          {winsock::WSAEFAULT, 3041},
    {winsock::WSAEINVAL, 3042},          {winsock::WSAEMFILE, 3043},
    {winsock::WSAEWOULDBLOCK, 3007},     {winsock::WSAEINPROGRESS, 3008},
    {winsock::WSAEALREADY, 3009},        {winsock::WSAENOTSOCK, 3010},
    {winsock::WSAEDESTADDRREQ, 3011},    {winsock::WSAEMSGSIZE, 3012},
    {winsock::WSAEPROTOTYPE, 3013},      {winsock::WSAENOPROTOOPT, 3014},
    {winsock::WSAEPROTONOSUPPORT, 3015}, {winsock::WSAESOCKTNOSUPPORT, 3016},
    {winsock::WSAEOPNOTSUPP, 3017},      {winsock::WSAEPFNOSUPPORT, 3018},
    {winsock::WSAEAFNOSUPPORT, 3019},    {winsock::WSAEADDRINUSE, 3020},
    {winsock::WSAEADDRNOTAVAIL, 3021},   {winsock::WSAENETDOWN, 3022},
    {winsock::WSAENETUNREACH, 3023},     {winsock::WSAENETRESET, 3024},
    {winsock::WSAECONNABORTED, 3025},    {winsock::WSAECONNRESET, 3026},
    {winsock::WSAENOBUFS, 3027},         {winsock::WSAEISCONN, 3028},
    {winsock::WSAENOTCONN, 3029},        {winsock::WSAESHUTDOWN, 3030},
    {winsock::WSAETOOMANYREFS, 3031},    {winsock::WSAETIMEDOUT, 3032},
    {winsock::WSAECONNREFUSED, 3033},    {winsock::WSAELOOP, 3034},
    {winsock::WSAENAMETOOLONG, 3035},    {winsock::WSAEHOSTDOWN, 3036},
    {winsock::WSAEHOSTUNREACH, 3037},    {winsock::WSASYSNOTREADY, 3101},
    {winsock::WSAVERNOTSUPPORTED, 3101}, {winsock::WSANOTINITIALISED, 3100},
    {winsock::WSAHOST_NOT_FOUND, 3004},  {winsock::WSATRY_AGAIN, 3003},
    {winsock::WSANO_RECOVERY, 3005},     {winsock::WSANO_DATA, 3006},
};

// Reading does not clear it; it stays until the next SetNetError.
TNetError g_netError = NETERR_NONE;

} // namespace

TNetError TranslateNetError(std::int32_t code) {
    if (code == 0)
        return NETERR_NONE;
    // Only these three numbers survive a second translation. Winsock's 10054 (connection reset)
    // becomes 3026, but translating 3026 again finds no entry and gives -1.
    if (code >= 3000 && code <= 3002)
        return code;
    for (const TErrorMap& entry : kErrorTable)
        if (entry.host == code)
            return entry.net;
    return NETERR_OTHER;
}

void SetNetError(TNetError error) {
    g_netError = error;
}

TNetError GetNetError() {
    return g_netError;
}
