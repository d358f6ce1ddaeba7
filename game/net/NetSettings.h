// The ports of the network game, read from section NET of the configuration
// file by the game's configuration reader.
#pragma once

#include "compat/WinTypes.h"

constexpr WORD NET_DEFAULT_PORT1 = 40444; // discovery: queries, answers, round-trip probes
constexpr WORD NET_DEFAULT_PORT2 = 40445; // the host's stream port
constexpr WORD NET_DEFAULT_PORT3 = 4446;  // the session's datagrams

struct tagNetSettings {
    WORD wPort1;
    WORD wPort2;
    WORD wPort3;
};

tagNetSettings& GetNetSettings();
// Back to the defaults.
void ResetNetSettings();
