// A whole game without a screen: a starter map loaded by the scenario loader
// into a game of the players of the setup table (people only, the local one
// player 1), run frame by frame on a memory terminal whose clock moves a
// fixed step per frame, with orders given through the command issuers and
// carried out by the command executor at their tick. After each tick it keeps
// the local player's synchronisation value and a digest of the world (every
// object's sync checksum and place, the random sequence, the queued
// messages), so that two runs can be compared tick by tick.
//
//   CHeadlessGame game;
//   ASSERT_TRUE(game.IsReady());
//   ASSERT_EQ(game.StartMap("Two Camps"), 0);
//   game.Order(*game.Units(1).front(), 20, 20);
//   game.RunTicks(1200);
//   EXPECT_EQ(game.History().size(), 1200u);
//
// The fixture owns the process-wide state of a game while it exists and puts
// it all back when it ends (the game destroyed, the services, the terminal,
// the player setup table and the definitions' counters).
#pragma once

#include "game/platform/support/DebugLog.h"
#include "tests/support/StarterWorld.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CMemoryTerminal;
class CWVisualObject;

// The local player's answers to the map's conversations: while one shows its
// balloons, the first phrase of its first balloon is chosen, again and again
// until the talk ends, as a player who clicks through it. The phrases chosen.
// Every frame of a headless game calls it (unless told not to): a
// conversation pauses the game, and nobody else is there to end it.
int AnswerConversations();

class CHeadlessGame {
public:
    // Mounts the starter content and makes the terminal; the players 1 to
    // `players` take part (civilisations 1, 2, 3 in turn, player 1 local).
    explicit CHeadlessGame(int players = 2);
    ~CHeadlessGame();
    CHeadlessGame(const CHeadlessGame&) = delete;
    CHeadlessGame& operator=(const CHeadlessGame&) = delete;

    // The starter content's files and definitions are there.
    bool IsReady() const { return m_ready; }

    // Creates a game on the starter map "MAPS\<name>.wmp": the result of
    // CreateGame (0 on success), 1 when the map does not open.
    int StartMap(const char* name);
    // Loads a saved game (a host path) in place of the running one: the
    // result of LoadSavedGame.
    int LoadGame(const std::string& path);
    // Saves the running game to a host path as a player does from the game's
    // menu: the game pauses while the file is written and goes on after.
    // The saved-game result.
    std::uint32_t SaveGame(const std::string& path);

    // Runs frames until `count` more ticks have run. Each frame moves the
    // terminal's clock by kFrameMs and runs the session's simulation step;
    // the session runs a tick in a frame once the tick length has passed.
    void RunTicks(std::uint32_t count);
    // Runs frames until the game time has grown by `ms`.
    void RunFor(std::uint32_t ms);
    // Runs `count` frames whether the game is paused or not (the clock
    // moves on as a player waits).
    void RunFrames(std::uint32_t count);
    static constexpr std::uint32_t kFrameMs = 50;
    // The clock's step per frame from now on (a slower or faster machine).
    void SetFrameMs(std::uint32_t ms) { m_frameMs = ms; }
    // The lock-step session's current tick (0 without a game).
    std::uint32_t CurrentTick() const;
    // The game time per tick (ms).
    std::uint32_t TickLength() const;

    // A default action for one unit at a cell (the centre of the cell),
    // issued as the local player's command for the tick after next.
    bool Order(CWVisualObject& unit, std::int16_t cellX, std::int16_t cellY);

    // A default action for units of one kingdom at a cell (the centre of the
    // cell): the first unit's default action there, for them all, carried out
    // at once by the command executor as the command of the kingdom's player.
    // The other players of a headless game have no machines of their own, so
    // this is how their orders reach the game (a demo being recorded does not
    // hold them). False when the executor refuses or ignores it.
    bool OrderAsOwner(const std::vector<CWVisualObject*>& units, std::int16_t cellX, std::int16_t cellY);
    // The same order scheduled in the session as the command of the kingdom's
    // player slot for the tick after next, as the packets of another machine
    // of a network game arrive: the executor carries it out inside that tick
    // and a demo being recorded holds it. False when the session has no slot
    // for the player or the units have no default action there.
    bool ScheduleOrderAsOwner(const std::vector<CWVisualObject*>& units, std::int16_t cellX,
                              std::int16_t cellY);

    // The live units and the other objects of a kingdom, in list order.
    std::vector<CWVisualObject*> Units(std::uint8_t kingdom) const;
    std::vector<CWVisualObject*> Buildings(std::uint8_t kingdom) const;
    // A kingdom's soldiers: its live units but the workers.
    std::vector<CWVisualObject*> Soldiers(std::uint8_t kingdom) const;
    // Sends the soldiers of each kingdom 1 to `kingdoms` against the first
    // soldier of the kingdom across the ring (k + kingdoms / 2), by their own
    // kingdom's default action on it (an attack). The number of armies that
    // took the order.
    int SendArmiesAcross(std::uint8_t kingdoms);

    struct TTick {
        std::uint32_t sync = 0;  // the local player's last synchronisation value
        std::uint64_t world = 0; // the world digest
        bool operator==(const TTick&) const = default;
    };
    // Every tick run so far, by tick number (a load keeps what came before).
    const std::map<std::uint32_t, TTick>& History() const { return m_history; }
    void ClearHistory() { m_history.clear(); }
    // Whether each tick's record is kept (on by default); a measurement of
    // speed runs without the digest of every tick.
    void SetKeepHistory(bool keep) { m_keepHistory = keep; }
    static std::uint64_t WorldDigest();

    // Whether the local player clicks through the map's conversations at the
    // frame they open (on by default: see AnswerConversations), and the
    // phrases chosen so far. Off, a conversation holds the paused game until
    // it is answered.
    void SetAnswerConversations(bool on) { m_answer = on; }
    int PhrasesChosen() const { return m_phrasesChosen; }

    // Before StartMap: the players 1 to `players` take part, the others not
    // (their records stay as the constructor made them).
    void SetPlayers(int players);

private:
    // One frame; false once no game runs.
    bool Frame();
    // The game is paused and nobody here ends the pause (a conversation that
    // the player answers does not hold it).
    bool Held() const;

    std::unique_ptr<CStarterFileSystemScope> m_files;
    std::unique_ptr<CMemoryTerminal> m_terminal;
    CDebugLogCapture m_log; // pool statistics stay out of the test output
    std::map<std::uint32_t, TTick> m_history;
    std::uint32_t m_frameMs = kFrameMs;
    bool m_ready = false;
    bool m_keepHistory = true;
    bool m_answer = true;
    int m_phrasesChosen = 0;
};

// Starts the starter map `map` headless, plays `ticks` ticks and saves the
// game to `path`: the path, or "" when any step failed. With `explored` the
// game is started with the whole map explored and no fog, so that the woods
// beyond a camp's first sight take orders and are drawn unshaded.
std::string SaveStartedMap(const std::string& path, const char* map, std::uint32_t ticks,
                           bool explored = false);

// A tree that a worker of `kingdom` can be sent to chop and whose marker no
// other tree hides: a standing tree on explored land, on a wood's front edge
// (no tree in the row in front of it), with a cell beside it that a worker
// can stand on.
bool IsChoppableTree(int x, int y, std::uint8_t kingdom);

// The choppable tree nearest to one of `kingdom`'s workers: the tree's cell
// and the map pixel half-way between that worker and the tree (a view
// centred there shows both). False when there is none.
bool FindTreeNearAWorker(std::uint8_t kingdom, int& cellX, int& cellY, int& middleX, int& middleY);
