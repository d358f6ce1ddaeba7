// The event record that the network service and the gates hand to their
// receivers, and its event codes.
#pragma once

#include "compat/WinTypes.h"

struct tagNetTransfer;

// Events of the service (socket events, lookups, timers).
constexpr DWORD NETEV_READ = 3001;         // ready to read
constexpr DWORD NETEV_WRITE = 3002;        // ready to write
constexpr DWORD NETEV_ACCEPT = 3003;       // a connection to accept
constexpr DWORD NETEV_CONNECT = 3004;      // connect finished
constexpr DWORD NETEV_CLOSE = 3005;        // closed
constexpr DWORD NETEV_NAMEFOUND = 3006;    // name lookup finished
constexpr DWORD NETEV_ADDRESSFOUND = 3007; // address lookup finished
constexpr DWORD NETEV_LOOKUPFAILED = 3008; // lookup failed (value = error)
constexpr DWORD NETEV_TIMER = 3009;        // value = timer number 1..8
constexpr DWORD NETEV_SOCKETERROR = 3099;  // value = error
// Events of the gates' transfer queues.
constexpr DWORD NETEV_RECEIVED = 3010; // a queued receive is complete
constexpr DWORD NETEV_SENT = 3011;     // a queued send is complete
constexpr DWORD NETEV_RECEIVETIMEOUT = 3012;
constexpr DWORD NETEV_SENDTIMEOUT = 3013;
constexpr DWORD NETEV_FAILED = 3015;        // every queued transfer failed (value = error)
constexpr DWORD NETEV_RECEIVEFAILED = 3016; // value = error
constexpr DWORD NETEV_SENDFAILED = 3017;    // value = error
constexpr DWORD NETEV_RECEIVERELEASED = 3018;
constexpr DWORD NETEV_SENDRELEASED = 3019;

// One event. In memory only; the record of a queued transfer is an address.
struct tagNetEvent {
    DWORD dwCode;
    WORD wReserved;
    DWORD dwReserved;
    DWORD dwValue;             // timer number, error code or the socket
    tagNetTransfer* pTransfer; // the queued transfer the event is about
};

// A receiver's answer when it has deleted the gate that called it.
constexpr int NET_GATE_DELETED = -2;
