// The synchronisation check of a lock-step game. Every tick each machine
// sends a "Synchronize" command with a 32-bit value made from its common
// state; at the tick the executor keeps each player's last value, and the
// check compares them: a machine whose value is in the minority leaves the
// game, and a desync log dumps the whole common state for the developers.
//
// The value: bits 16-23 are the low 8 bits of a sum of a number drawn from the
// game's random generator and the counters every machine keeps alike; bits
// 0-7 the low 8 bits of the sum of the explored bits of kingdoms 1-8 over the
// map, until once only these low bytes disagreed (the map-byte switch): from
// then on they are 0. Bits 8-15 and 24-31 are 0.
#pragma once

#include <cstdint>

class TNetSession;

constexpr int kSyncPlayers = 8;
constexpr int kTickDurationSlots = 16;
// The check waits this many ticks at game start and after a "Quit Game", and
// CheckSync answers kSyncCountdownAfterDesync after a desync.
constexpr std::uint32_t kSyncCountdownStart = 4;
constexpr std::uint32_t kSyncCountdownAfterDesync = 5;

// The parts that the last ComputeSyncValue summed, for the desync log.
struct TSyncValueParts {
    std::uint32_t random = 0;
    std::uint32_t threadTime = 0;
    std::uint32_t tickLength = 0;
    std::uint32_t menuDefs = 0;
    std::uint32_t handleCounter = 0;
    std::uint32_t aiHash = 0;
    std::uint32_t mapChecksum = 0;
    std::uint32_t pathChecksum = 0;
    std::uint32_t lastOrderId = 0;
    std::uint32_t fogSum = 0;
};

struct TSyncState {
    // Each player's last synchronisation value (0 while the check rests).
    std::uint32_t values[kSyncPlayers] = {};
    // A ring of the tick durations each player's Synchronize carried; the
    // slot index advances every tick of a network game.
    std::uint32_t tickDurations[kSyncPlayers][kTickDurationSlots] = {};
    std::uint8_t slotIndex = 0;
    // Lag levels 0-3 of the players and of the tick length.
    std::uint8_t lagLevels[kSyncPlayers] = {};
    std::uint8_t tickLagLevel = 0;
    // Ticks before the next check.
    std::uint32_t countdown = kSyncCountdownStart;
    // Set once only the low bytes disagreed: the low byte is no longer
    // computed.
    std::uint32_t mapByteSwitch = 0;
    // The map checksum of the scenario (SetMapChecksum at the load).
    std::uint32_t mapChecksum = 0;
    // The id of the last order an Exec Order or Reverse Order command carried.
    std::uint32_t lastOrderId = 0;
    TSyncValueParts lastParts;
    // The players present when a loss of step was last told (0: none yet).
    std::uint16_t desyncToldPresent = 0;
};

TSyncState& GetSyncState();
// At scenario load: clears the values, the tick-duration ring and its index,
// the lag levels and the map-byte switch; the countdown becomes 4. The map
// checksum and the last order id stay.
void ResetSyncState();

// The map checksum over the game map's cells: per cell the low 10 bits, bits
// 10 and 16, bits 19-28 (as one number), bits 30 and 31 and bits 17-18 (as
// one number) of the first word, and the low 9 bits and the next 8 bits of
// the second word, summed with wrap-around.
std::uint32_t ComputeMapChecksum();
void SetMapChecksum(std::uint32_t checksum);

// The synchronisation value of this machine now. Draws one number from the
// game's random generator: every machine must call it at the same tick.
std::uint32_t ComputeSyncValue(const TNetSession& session);

// Compares the values of the present players 0-7: 0 when they agree (or
// only one value is there), else kSyncCountdownAfterDesync after writing the
// desync log; see the file comment. A local value in the minority (ties go
// to the value met first in player order) makes the local player leave.
std::uint32_t CheckSync(TNetSession& session);

// Writes "LOGS\sync.log" (with DIFLOGFOLDER "LOGS\%X\sync%d.log" with the
// local player) through the file layer: the common values, the players, the
// kingdoms, the map's counts, the AI's section, every object's debug text
// and the diplomacy. Without a file the log is skipped.
void WriteDesyncLog(const TNetSession& session);
// Appends a line to the desync log while WriteDesyncLog writes it (the
// object dumps, which come through the session services' WriteSyncLog);
// nothing otherwise.
void WriteDesyncLogText(const char* text);
bool IsDesyncLogOpen();

// The synchronisation value log, a test option (--sync-log FILE, a host
// path): one line for every tick that this machine synchronises, "tick
// value random time handles ai path order fog" (the value in hex, then the
// parts it was summed from, in full), and a line "gone SLOT TICK LENGTH" for
// each player the session removes (LENGTH: the tick length in ms that the
// session waited with before it removed the player). Lines are flushed at once, so that the log of
// a program that is killed holds every tick it ran. Machines that play one
// game in step write the same lines for the same ticks.
bool OpenSyncValueLog(const char* path);
void CloseSyncValueLog();
bool IsSyncValueLogOpen();
void LogSyncValue(std::uint32_t tick, std::uint32_t value);
void LogSyncPlayerGone(std::uint32_t slot, std::uint32_t tick, std::uint32_t tickLength);
