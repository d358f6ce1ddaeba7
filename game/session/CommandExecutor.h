// The command executor: the one place where player commands change the game.
// The lock-step session calls ExecuteCommand once per tick; it takes every
// player's command packets of the tick in a fixed order (players 0 to 7, each
// in the order scheduled), checks each against the world and the player that
// sent it, and applies it the same way on every machine. Then it runs the
// synchronisation check, settles the tick length that every machine will use
// and refreshes the lag levels.
//
// A packet from another machine or a demo file is not trusted: a packet that
// is malformed (sizes, counts, texts), names a kingdom that is not the
// sender's, an object it may not command, a class without objects or a
// creation record that does not fit the class, is refused whole, logged, and
// changes nothing. Since the check reads only the packet and the common
// state, every machine refuses the same packets.
#pragma once

#include "compat/WinTypes.h"

#include <cstddef>
#include <cstdint>

class TNetSession;
using TObjectHandle = std::uint16_t;

// The players whose commands run (session slots 0-7).
constexpr WORD kCommandPlayers = 8;
// The highest game speed a command may set.
constexpr std::uint32_t kMaxGameSpeed = 100;
// The tick length is clamped to these for a game over TCP/IP and otherwise.
constexpr std::uint32_t kMaxTickLengthTcp = 1000;
constexpr std::uint32_t kMaxTickLengthOther = 500;
constexpr std::uint32_t kTickLengthSamples = 4;
// A player's lag level 3: the largest Adjust Tick came from it with 500 ms or
// more.
constexpr std::uint32_t kLaggingTickDuration = 500;

// How the game runs.
struct TCommandSetup {
    bool networkGame = false; // lag levels are kept
    bool tcpAddress = false;  // the local player's address is a TCP/IP one
};

// The tick-length bookkeeping of the session side.
struct TTickLengthState {
    std::uint32_t samples[kTickLengthSamples] = {};
    std::uint32_t index = 0;
    bool adjustSent = false;    // an Adjust Tick was applied this cycle
    DWORD adjustClearTick = 0;  // the tick at which adjustSent is cleared
    bool adjustArrived = false; // this tick: an Adjust Tick came
    std::uint32_t largestAdjust = 0;
    WORD largestAdjustPlayer = 0;
};

// Starts the command layer for a game on `session` (not owned): the
// synchronisation state is reset (ResetSyncState), the tick-length ring
// cleared. Issuers and the executor act on this session until
// DoneCommandExecutor.
void InitCommandExecutor(TNetSession* session, const TCommandSetup& setup);
void DoneCommandExecutor();
TNetSession* GetCommandSession();
const TCommandSetup& GetCommandSetup();
const TTickLengthState& GetTickLengthState();
// Puts back the bookkeeping a saved game carried (the ring index is taken
// modulo the ring's size).
void SetTickLengthState(const TTickLengthState& state);

// Runs the commands of `tick` (see the file comment) and ends with
// TNetSession::TickDone. Returns 0.
int ExecuteCommand(DWORD tick);

// Checks and applies one packet of a player (0-7) as ExecuteCommand does.
// True when it was applied, false when it was refused or ignored (logged).
bool ExecuteCommandPacket(WORD player, const std::uint8_t* packet, std::size_t size);

// 0 below 500 ms, 1 from 500 to 749 ms, 2 from 750 ms.
std::uint8_t GetLagLevel(std::uint32_t ms);
// The session's measured tick duration: its second-longest tick interval of
// the last ten ticks, or the tick length before one was measured.
std::uint32_t GetMeasuredTickDuration(const TNetSession& session);

// The Default Action routine of the main view, run for a Default Action
// command on every machine: each listed handle that names an object gets the
// command mark, then the order (its program kind when the object takes that
// kind for the target, else program 1) at the point.
void GiveDefaultAction(const TObjectHandle* handles, std::uint16_t count, std::uint32_t pixelPoint,
                       TObjectHandle target, std::uint16_t programKind);
