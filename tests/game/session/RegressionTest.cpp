// The regression suite: every starter map of MAPS\maps.ini is played with the
// orders of its script (tests/regression/scripts.txt) for minutes of game
// time, and
//   - its per-tick history must match the map's golden file, and the same
//     game played by another process must go through the same values at
//     every tick (RegressionGolden/<map>);
//   - its demo, in which every other player gives orders too (through the
//     session, as the other machines of a network game), must replay with
//     the same values at every tick, on a machine whose frames take another
//     time (RegressionDemo/<map>);
//   - a game saved midway and the game loaded from the save must go through
//     the same values at every tick, and so must the same game never saved
//     (played by another process): saving changes nothing, and the load
//     brings everything back (RegressionSave/<map>);
//   - a demo recorded across a quick save, more play and a quick load must
//     replay with the values of the game it recorded (RegressionQuickSaveDemo/<map>).
// The games that the script table adds on a map of their own (on every
// starter map, its kingdoms played by the computer for half an hour, saved at
// minute 5) go through the suites that their section names.
// Each game and kind is a test suite of its own, so that they run in parallel.
//
// Two processes are two runs of the same game, not two players of one
// network game: the game session makes its lock-step session without a
// network shell (CreateNetSession), so a game between processes cannot be
// started yet.
#include "tests/support/RegressionGame.h"

#include "game/ai/AiManager.h"
#include "game/objects/object/SightMap.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"
#include "game/session/GameSession.h"
#include "game/session/SavedGame.h"
#include "game/session/SyncCheck.h"
#include "tests/support/TempFolder.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

extern char** environ;

namespace {

const std::string kRegressionFolder = QUOR_REGRESSION_DIR;

using THistory = std::map<std::uint32_t, CHeadlessGame::TTick>;

// The script table, read once.
struct TScriptTable {
    std::map<std::string, TRegressionScript> scripts;
    std::string error;
    bool ok = false;
};
const TScriptTable& Scripts() {
    static const TScriptTable table = [] {
        TScriptTable t;
        t.ok = ReadRegressionScripts(kRegressionFolder + "/scripts.txt", t.scripts, t.error);
        return t;
    }();
    return table;
}

std::string JoinRefused(const std::vector<std::string>& refused) {
    std::string text;
    for (const std::string& line : refused)
        text += "\n  " + line;
    return text;
}

// The first tick at which two histories differ, as a message; empty when the
// second has every tick of the first with the same values.
std::string FirstDifference(const THistory& expected, const THistory& actual, const char* what) {
    for (const auto& [tick, record] : expected) {
        const auto it = actual.find(tick);
        if (it == actual.end())
            return std::string(what) + " lacks tick " + std::to_string(tick);
        if (!(it->second == record)) {
            std::ostringstream out;
            out << what << " differs at tick " << tick << ": sync " << std::hex << it->second.sync << " / "
                << record.sync << ", world " << it->second.world << " / " << record.world;
            return out.str();
        }
    }
    return "";
}

// The same game in another process: the regression program plays it and
// writes its history to a file.
class CChildGame {
public:
    CChildGame(const std::string& map, const std::string& output) {
        const std::string program = QUOR_REGRESSION_GAME;
        const std::string scripts = kRegressionFolder + "/scripts.txt";
        std::vector<std::string> args = {program, "history", scripts, map, output};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        m_started = posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
    }
    ~CChildGame() { Wait(); }
    CChildGame(const CChildGame&) = delete;
    CChildGame& operator=(const CChildGame&) = delete;

    bool Started() const { return m_started; }
    // The child's exit status (-1 when it did not exit normally).
    int Wait() {
        if (m_started && !m_waited) {
            int status = 0;
            m_waited = true;
            if (waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status))
                m_status = WEXITSTATUS(status);
        }
        return m_status;
    }

private:
    pid_t m_pid = 0;
    bool m_started = false;
    bool m_waited = false;
    int m_status = -1;
};

class CRegressionTest : public ::testing::Test {
public:
    explicit CRegressionTest(std::string map) : m_map(std::move(map)) {}

protected:
    void SetUp() override {
        ASSERT_TRUE(Scripts().ok) << Scripts().error;
        m_script = ScriptForMap(Scripts().scripts, m_map);
    }

    // Starts the map's scripted game in `game` and checks that it started,
    // with its computer players.
    void Start(CHeadlessGame& game) {
        ASSERT_TRUE(game.IsReady());
        ASSERT_EQ(StartScriptedGame(game, m_map, m_script), 0) << m_map;
        EXPECT_GT(game.Units(1).size(), 0u) << "the local kingdom has no units to order on " << m_map;
        ExpectComputerPlayers();
    }
    void ExpectComputerPlayers() const {
        if (m_script.computers == 0)
            return;
        ASSERT_NE(TheAiManager(), nullptr) << m_map;
        for (int k = 1; k <= m_script.computers; ++k)
            EXPECT_NE(TheAiManager()->GetAi(k), nullptr) << "kingdom " << k << " on " << m_map;
    }
    // The kingdoms that the computer plays (a defeated kingdom's player
    // ends with it).
    static std::vector<int> ComputerKingdoms() {
        std::vector<int> kingdoms;
        for (int k = 1; k <= 8 && TheAiManager(); ++k)
            if (TheAiManager()->GetAi(k))
                kingdoms.push_back(k);
        return kingdoms;
    }

    // Runs the script to `end`; every command must have been issued. After
    // every tick the explored sum that the sight map keeps as it changes
    // (the low byte of the sync value) must equal the sum counted afresh.
    void Run(CHeadlessGame& game, std::uint32_t end) {
        std::vector<std::string> refused;
        std::uint32_t firstWrongTick = 0;
        RunScript(game, m_script, end, refused, [&game, &firstWrongTick] {
            if (firstWrongTick == 0 && GetExploredSum() != SumExploredCells())
                firstWrongTick = game.CurrentTick();
        });
        EXPECT_TRUE(refused.empty()) << m_map << ":" << JoinRefused(refused);
        EXPECT_EQ(firstWrongTick, 0u) << "the kept explored sum differs from the full sum on " << m_map;
        ASSERT_EQ(game.CurrentTick(), end) << "the game on " << m_map << " ended early";
    }

    const std::string m_map;
    TRegressionScript m_script;
};

class CGoldenTest : public CRegressionTest {
public:
    using CRegressionTest::CRegressionTest;
    void TestBody() override {
        CTempFolder tmp;
        const std::string childHistory = tmp.Dir() + "child.txt";
        CChildGame child(m_map, childHistory);
        ASSERT_TRUE(child.Started()) << QUOR_REGRESSION_GAME;

        THistory history;
        {
            CHeadlessGame game;
            ASSERT_NO_FATAL_FAILURE(Start(game));
            ASSERT_NO_FATAL_FAILURE(Run(game, m_script.ticks));
            history = game.History();
        }
        ASSERT_EQ(history.size(), m_script.ticks);
        EXPECT_NE(history.at(1).world, history.at(m_script.ticks).world);

        const std::string golden = GoldenPath(kRegressionFolder + "/golden", m_map);
        const std::string difference = CompareWithGolden(golden, GoldenText(m_map, history));
        EXPECT_TRUE(difference.empty()) << difference;

        ASSERT_EQ(child.Wait(), 0) << "the other process failed on " << m_map;
        std::ifstream in(childHistory);
        THistory other;
        ASSERT_TRUE(ParseHistory(std::string(std::istreambuf_iterator<char>(in), {}), other));
        EXPECT_EQ(other.size(), history.size());
        const std::string otherDifference = FirstDifference(history, other, "the other process");
        EXPECT_TRUE(otherDifference.empty()) << otherDifference;
    }
};

class CDemoTest : public CRegressionTest {
public:
    using CRegressionTest::CRegressionTest;
    void TestBody() override {
        CTempFolder tmp;
        const std::string demo = tmp.Dir() + MapIdentifier(m_map) + ".wdm";
        THistory recorded;
        int players = 0;
        int othersOrders = 0;
        {
            CHeadlessGame game;
            // The record switch of the command line: the loader starts recording.
            TStartSettings& start = GetStartSettings();
            start.recordDemo = 1;
            ASSERT_LT(demo.size(), sizeof start.demoFile);
            std::strcpy(start.demoFile, demo.c_str());
            ASSERT_NO_FATAL_FAILURE(Start(game));
            ASSERT_EQ(GetDemoState().recording, 1u);
            // Every player of the game gives orders: the script's are the
            // local player's, the other kingdoms' come through the session
            // as their own players' commands, as from other machines.
            players = m_script.players ? m_script.players : StarterMapPlayers(PlayedMap(m_map, m_script));
            std::vector<std::string> refused;
            while (game.CurrentTick() < m_script.ticks) {
                const std::uint32_t before = game.CurrentTick();
                IssueDueCommands(game, m_script, refused);
                // The computer players give no commands: their kingdoms
                // play on every machine alike.
                if (m_script.computers == 0)
                    othersOrders += ScheduleOtherPlayersOrders(game, players);
                game.RunTicks(1);
                if (game.CurrentTick() == before)
                    break;
            }
            EXPECT_TRUE(refused.empty()) << m_map << ":" << JoinRefused(refused);
            ASSERT_EQ(game.CurrentTick(), m_script.ticks) << "the game on " << m_map << " ended early";
            recorded = game.History();
            ASSERT_EQ(StopDemoRecording(), nullptr);
        }
        if (players >= 2 && m_script.computers == 0) {
            EXPECT_GT(othersOrders, 0) << "no other player's order was scheduled on " << m_map;
            EXPECT_GT(CountDemoCommandsOfOtherPlayers(demo), 0) << "the demo holds no other player's command";
        } else {
            EXPECT_GE(CountDemoCommandsOfOtherPlayers(demo), 0);
        }

        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        // A slower machine: the ticks' lengths come from the recording. The
        // difficulty, too, is the demo's.
        game.SetFrameMs(120);
        if (m_script.difficulty >= 0)
            GetGameSessionState().difficulty = static_cast<std::uint8_t>((m_script.difficulty + 1) % 3);
        ASSERT_EQ(PlayDemo(demo.c_str()), kDemoOk);
        ASSERT_EQ(GetDemoState().playing, 1u);
        ExpectComputerPlayers();
        game.RunTicks(m_script.ticks);
        EXPECT_EQ(game.History().size(), recorded.size());
        const std::string difference = FirstDifference(recorded, game.History(), "the replay");
        EXPECT_TRUE(difference.empty()) << difference;
    }
};

// The history of the same game never saved nor loaded, as another process
// plays it; false (with a failure) when that process failed.
::testing::AssertionResult ReadChildHistory(CChildGame& child, const std::string& path,
                                            const std::string& map, THistory& history) {
    if (child.Wait() != 0)
        return ::testing::AssertionFailure() << "the other process failed on " << map;
    std::ifstream in(path);
    if (!ParseHistory(std::string(std::istreambuf_iterator<char>(in), {}), history))
        return ::testing::AssertionFailure() << "the other process's history does not read";
    return ::testing::AssertionSuccess();
}

// Writing a saved game changes nothing of the game, and the game loaded from
// it goes on as the game that saved: the game that saved midway (from the
// game's menu, which pauses it) and the game loaded from the save go through
// the same values at every tick, with nothing of the loaded game set by
// hand, and so does the same game never saved (in another process). With
// computer players this holds their Adjust Tick commands too: neither the
// menu's pause nor the load changes the session's measure of its ticks.
class CSaveTest : public CRegressionTest {
public:
    using CRegressionTest::CRegressionTest;
    void TestBody() override {
        CTempFolder tmp;
        const std::string save = tmp.Dir() + "middle.wsv";
        const std::string childHistory = tmp.Dir() + "child.txt";
        CChildGame child(m_map, childHistory);
        ASSERT_TRUE(child.Started()) << QUOR_REGRESSION_GAME;
        THistory saving;
        std::vector<int> computers;
        {
            CHeadlessGame game;
            ASSERT_NO_FATAL_FAILURE(Start(game));
            ASSERT_NO_FATAL_FAILURE(Run(game, m_script.saveTick));
            computers = ComputerKingdoms();
            EXPECT_EQ(computers.empty(), m_script.computers == 0) << m_map;
            ASSERT_EQ(game.SaveGame(save), kSavedGameOk);
            ASSERT_NO_FATAL_FAILURE(Run(game, m_script.ticks));
            saving = game.History();
        }

        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        ASSERT_EQ(game.LoadGame(save), 0);
        ASSERT_EQ(game.CurrentTick(), m_script.saveTick);
        EXPECT_EQ(ComputerKingdoms(), computers) << m_map;
        EXPECT_EQ(CHeadlessGame::WorldDigest(), saving.at(m_script.saveTick).world);
        ASSERT_NO_FATAL_FAILURE(Run(game, m_script.ticks));
        EXPECT_EQ(game.History().size(), m_script.ticks - m_script.saveTick);
        THistory after;
        for (const auto& [tick, record] : saving)
            if (tick > m_script.saveTick)
                after[tick] = record;
        const std::string difference = FirstDifference(after, game.History(), "the loaded game");
        EXPECT_TRUE(difference.empty()) << difference;

        THistory neverSaved;
        ASSERT_TRUE(ReadChildHistory(child, childHistory, m_map, neverSaved));
        EXPECT_EQ(neverSaved.size(), saving.size());
        const std::string savedDifference = FirstDifference(neverSaved, saving, "the game that saved");
        EXPECT_TRUE(savedDifference.empty()) << savedDifference;
    }
};

// A demo recorded across a quick save and a quick load: the player saves,
// plays on a while, loads the save and plays on to the end. The demo holds
// the game as it went on from the load (the recording's state is part of
// the save), and its replay goes through the values of the game that was
// recorded at every tick.
class CQuickSaveDemoTest : public CRegressionTest {
public:
    using CRegressionTest::CRegressionTest;
    void TestBody() override {
        CTempFolder tmp;
        const std::string demo = tmp.Dir() + MapIdentifier(m_map) + ".wdm";
        const std::string quick = tmp.Dir() + "quick.wsv";
        const std::uint32_t played = std::min(m_script.saveTick + 600, m_script.ticks);
        THistory recorded;
        {
            CHeadlessGame game;
            TStartSettings& start = GetStartSettings();
            start.recordDemo = 1;
            ASSERT_LT(demo.size(), sizeof start.demoFile);
            std::strcpy(start.demoFile, demo.c_str());
            ASSERT_NO_FATAL_FAILURE(Start(game));
            ASSERT_EQ(GetDemoState().recording, 1u);
            ASSERT_NO_FATAL_FAILURE(Run(game, m_script.saveTick));
            // As the quick-save key saves: the game runs on, unpaused.
            ASSERT_EQ(SaveCurrentGame(quick.c_str(), "Quick Save"), kSavedGameOk);
            ASSERT_NO_FATAL_FAILURE(Run(game, played));
            ASSERT_EQ(game.LoadGame(quick), 0);
            ASSERT_EQ(game.CurrentTick(), m_script.saveTick);
            ASSERT_EQ(GetDemoState().recording, 1u);
            ASSERT_NO_FATAL_FAILURE(Run(game, m_script.ticks));
            recorded = game.History(); // the ticks after the save are the loaded game's
            ASSERT_EQ(StopDemoRecording(), nullptr);
        }

        CHeadlessGame game;
        ASSERT_TRUE(game.IsReady());
        ASSERT_EQ(PlayDemo(demo.c_str()), kDemoOk);
        ASSERT_EQ(GetDemoState().playing, 1u);
        game.RunTicks(m_script.ticks);
        EXPECT_EQ(game.History().size(), recorded.size());
        const std::string difference = FirstDifference(recorded, game.History(), "the replay");
        EXPECT_TRUE(difference.empty()) << difference;
    }
};

// The script table reads, and the starter content lists maps to play.
TEST(RegressionScripts, TheTableReadsAndTheStarterContentListsMaps) {
    EXPECT_TRUE(Scripts().ok) << Scripts().error;
    EXPECT_FALSE(StarterMapNames().empty()) << "no maps in the starter content's MAPS\\maps.ini";
    const std::vector<std::string> maps = StarterMapNames();
    for (const auto& [name, script] : Scripts().scripts) {
        EXPECT_LT(script.saveTick, script.ticks) << name;
        if (!script.map.empty()) {
            EXPECT_NE(std::find(maps.begin(), maps.end(), script.map), maps.end())
                << "[" << name << "] plays a map that the starter content does not list";
        }
    }
}

// One suite per game and kind, registered from the map list and the script
// table.
template <class T> void RegisterForEveryMap(const char* kind, const char* suite, const char* name) {
    for (const std::string& map : RegressionGameNames(Scripts().scripts, suite)) {
        const std::string suite = std::string(kind) + "/" + MapIdentifier(map);
        ::testing::RegisterTest(suite.c_str(), name, nullptr, map.c_str(), __FILE__, __LINE__,
                                [map]() -> ::testing::Test* { return new T(map); });
    }
}

[[maybe_unused]] const bool g_registered = [] {
    RegisterForEveryMap<CGoldenTest>("RegressionGolden", "golden",
                                     "TheScriptedGameMatchesItsGoldenAndAnotherProcess");
    RegisterForEveryMap<CDemoTest>("RegressionDemo", "demo", "TheDemoReplaysWithTheSameValuesAtEveryTick");
    RegisterForEveryMap<CSaveTest>("RegressionSave", "save",
                                   "SavingChangesNothingAndTheLoadedGameRunsOnIdentically");
    RegisterForEveryMap<CQuickSaveDemoTest>("RegressionQuickSaveDemo", "quicksave",
                                            "ADemoRecordedAcrossAQuickSaveAndLoadReplaysIdentically");
    return true;
}();

} // namespace
