// Result and error numbers of the network layer. Host socket errors are
// translated into numbers of the 3000 range; the same numbers are the results
// of network operations, and the event codes (NetEvent.h) share the range:
// what a number means follows from where it is used.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>

using TNetError = std::int32_t;

constexpr TNetError NETERR_NONE = 0;
constexpr TNetError NETERR_OTHER = -1;        // an error the table does not know
constexpr TNetError NETERR_UNKNOWN = 3000;    // a failure without a better name
constexpr TNetError NETERR_BADADDRESS = 3002; // text that is no address
constexpr TNetError NETERR_TRYAGAIN = 3003;   // lookup: try again (also: it timed out)
constexpr TNetError NETERR_HOSTNOTFOUND = 3004;
constexpr TNetError NETERR_NORECOVERY = 3005;
constexpr TNetError NETERR_NODATA = 3006;
constexpr TNetError NETERR_WOULDBLOCK = 3007; // wait for the next event
constexpr TNetError NETERR_NOTOPEN = 3010;    // the gate has no usable socket
constexpr TNetError NETERR_MSGSIZE = 3012;
constexpr TNetError NETERR_AFNOSUPPORT = 3019;
constexpr TNetError NETERR_CONNRESET = 3026;
constexpr TNetError NETERR_NOBUFS = 3027;     // no memory for the request
constexpr TNetError NETERR_PEERCLOSED = 3029; // the peer closed the connection
constexpr TNetError NETERR_TIMEDOUT = 3032;
constexpr TNetError NETERR_ADDRINUSE = 3020; // a bind: the port is another socket's
constexpr TNetError NETERR_CONNREFUSED = 3033;
constexpr TNetError NETERR_NOTINITIALISED = 3100;
constexpr TNetError NETERR_NOTALLOWED = 3101; // not allowed here (or no usable sockets)
constexpr TNetError NETERR_SENDFAILED = 3104; // a send to some player failed

// The host's socket error (a Winsock number) as a network error: 0 stays 0,
// 3000 to 3002 pass unchanged, known errors take their number from the table,
// anything else becomes -1.
TNetError TranslateNetError(std::int32_t code);

// The last translated error, kept for whoever asks after a failure.
void SetNetError(TNetError error);
TNetError GetNetError();
