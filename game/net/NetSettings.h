// The network settings, read from section NET of the configuration file by the
// game's configuration reader: the three ports of a network game and the
// address of the local lobby service.
//
// Settings for running several programs on one machine (all off by default):
//   BINDADDR=127.0.0.3   every TCP/IP socket of the program binds to this
//                        address (listening, datagram and client sockets), so
//                        programs on 127.0.0.2, 127.0.0.3 ... use the standard
//                        ports side by side. A broadcast cannot reach them
//                        there, so while it is set a datagram for
//                        255.255.255.255 goes instead to each address of
//                        BROADCASTRANGE in the bind address's /24 network.
//   BROADCASTRANGE=1-16  the last numbers of those addresses (default 1-16).
// Test faults on every outgoing datagram (never on streams), drawn from a
// generator of their own (FAULTSEED, default 1), not from the game's:
//   DROPPERCENT=n        n % of the datagrams are never sent;
//   DUPPERCENT=n         n % are sent twice;
//   DELAYMS=n, JITTERMS=m each copy leaves n + (0..m) ms later.
#pragma once

#include "compat/WinTypes.h"

#include <cstddef>
#include <cstdint>

constexpr WORD NET_DEFAULT_PORT1 = 40444; // discovery: queries, answers, round-trip probes
constexpr WORD NET_DEFAULT_PORT2 = 40445; // the host's stream port
constexpr WORD NET_DEFAULT_PORT3 = 4446;  // the session's datagrams
constexpr WORD NET_DEFAULT_BETAPORT = 45002;
constexpr char NET_DEFAULT_BETAIP[] = "127.0.0.1";
// Room for the lobby service's address text (a dotted quad or a host name)
// and its terminator.
constexpr std::size_t NET_BETAIP_SIZE = 64;

struct tagNetSettings {
    WORD wPort1;
    WORD wPort2;
    WORD wPort3;
    char szBetaIP[NET_BETAIP_SIZE]; // BETAIP: the lobby service's address
    WORD wBetaPort;                 // BETAPORT: its port
    DWORD dwBindAddress;            // BINDADDR as a host u32 (TCPAddr.h); 0: any
    BYTE bBroadcastFirst;           // BROADCASTRANGE
    BYTE bBroadcastLast;
    WORD wDropPercent; // DROPPERCENT 0..100
    WORD wDupPercent;  // DUPPERCENT 0..100
    DWORD dwDelayMs;   // DELAYMS
    DWORD dwJitterMs;  // JITTERMS
    DWORD dwFaultSeed; // FAULTSEED
};

// The most a datagram may be held back, DELAYMS and JITTERMS each.
constexpr DWORD NET_MAX_FAULT_DELAY = 10000;

tagNetSettings& GetNetSettings();
// Back to the defaults.
void ResetNetSettings();
// Sets BETAIP, cut to fit with its terminator.
void SetBetaIP(const char* text);
// Sets BINDADDR from a dotted quad; an empty text or null clears it. False
// (and the setting left as it was) when the text is not a dotted quad.
bool SetBindAddressText(const char* text);
// Sets BROADCASTRANGE from "first-last" (1..254, first <= last). False (and
// the range left as it was) for any other text.
bool SetBroadcastRangeText(const char* text);
// Sets the datagram faults, each cut to its bounds (percentages to 0..100,
// times to 0..NET_MAX_FAULT_DELAY), and starts their generator from the seed.
void SetDatagramFaults(std::int32_t dropPercent, std::int32_t dupPercent, std::int32_t delayMs,
                       std::int32_t jitterMs, DWORD seed);
