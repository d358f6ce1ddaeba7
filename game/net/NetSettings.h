// The network settings, read from section NET of the configuration file by the
// game's configuration reader: the three ports of a network game and the
// address of the local lobby service.
#pragma once

#include "compat/WinTypes.h"

#include <cstddef>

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
    // BINDADDR: the host (as CTCPAddr holds it) that TCP/IP gates bind to in
    // place of the any-address, and that connections and unbound datagram
    // gates are bound to first; 0 for none.
    DWORD dwBindHost;
    // Faults made on purpose for tests (DatagramFaults.h): the percentage of
    // TCP/IP datagrams lost and sent twice, and the most by which one is held
    // back (ms). 0 for none.
    WORD wDropPercent;
    WORD wDupPercent;
    WORD wJitterMs;
};

tagNetSettings& GetNetSettings();
// Back to the defaults.
void ResetNetSettings();
// Sets BETAIP, cut to fit with its terminator.
void SetBetaIP(const char* text);
