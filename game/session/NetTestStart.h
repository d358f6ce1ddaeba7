// A network game started from the command line, a test-only way into a game
// between running programs that needs no screen: one program hosts a TCP/IP
// game (--net-host PEOPLE, with --net-computers COUNT computer kingdoms
// after the people), the others join it (--net-join HOST, a dotted quad or
// a host name), and every program names the same map (--net-map FILE). The
// host starts the game once every person has joined; each program then
// fills the player setup table from the shell's players (slot s plays
// player s + 1, civilisations 1 + s mod 3, colour s, no teams), hands the
// shell to the game session and creates the game over it.
#pragma once

#include <string>

struct TNetTestStart {
    int people = 0;    // host: the persons of the game, the host included; 0 when not hosting
    int computers = 0; // host: the computer kingdoms that follow them
    std::string join;  // client: the host to join; empty when not joining
    std::string map;   // the map of the game
    // How long the host waits for its people and a client for the start.
    unsigned waitMs = 120000;
};

// Whether the options ask for a network game (hosting or joining).
bool WantsNetTestStart(const TNetTestStart& start);
// A text that says what is wrong with the options, empty when they are sound
// (a host of 2 to 8 people and at most 8 kingdoms in all, a client with a
// host, a map either way).
std::string CheckNetTestStart(const TNetTestStart& start);
// Hosts or joins, waits for the start (pumping the network) and creates the
// game. False, after a line on standard error, when no game could be set up
// or created; nothing is left behind then.
bool RunNetTestStart(const TNetTestStart& start);
