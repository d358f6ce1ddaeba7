// What the command layer uses of the game flow and of the demos: ending the
// game on this machine, the game speed, pausing and resuming, and recording
// or playing the commands of a demo. The game flow installs its services when
// a game is created; until then (and in tests that install none) every call
// does nothing and no demo is recorded or played.
#pragma once

#include <cstddef>
#include <cstdint>

// The game-state flag that a resume by another player sets.
constexpr std::uint32_t kGameStateResumedByOther = 8;

class CGameFlowServices {
public:
    virtual ~CGameFlowServices() = default;

    // Ends the game on this machine: with `restart` 1 back to the menus,
    // with 0 the program closes.
    virtual void QuitGame(std::uint8_t restart) { (void)restart; }
    // Stores the game speed and hands it to the session (applied at the next
    // tick); the view names the new speed.
    virtual void SetGameSpeed(std::uint32_t speed) { (void)speed; }
    // Pauses the game for the reasons (bit 8: the other players are not
    // told); `player` is the pausing player's number (0: the local player).
    virtual void PauseGame(std::uint32_t reasons, std::uint16_t player) { (void)reasons, (void)player; }
    virtual void ResumeGame() {}
    // Sets bits of the game-state flags.
    virtual void SetGameStateFlags(std::uint32_t flags) { (void)flags; }
    // The player of number `player` leaves: a pause that it made ends here
    // without a word to the others (each ends it as the player leaves), so
    // that nobody waits for a resume from a player who is gone.
    virtual void EndPauseOf(std::uint16_t player) { (void)player; }

    // ---- Demos ----

    virtual bool IsDemoRecording() { return false; }
    // Appends one command packet of a player (0-7) to the tick being
    // recorded.
    virtual void RecordDemoCommand(std::uint16_t player, const std::uint8_t* packet, std::size_t size) {
        (void)player, (void)packet, (void)size;
    }
    // Closes the tick being recorded.
    virtual void EndDemoTick() {}
    virtual bool IsDemoPlaying() { return false; }
    // Queues the commands of the next recorded tick with the session.
    virtual void QueueNextDemoTick() {}
};

// Installs the game flow's services; null puts back the do-nothing ones.
void SetGameFlowServices(CGameFlowServices* services);
CGameFlowServices& GetGameFlowServices();
