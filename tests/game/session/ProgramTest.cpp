// The game program as main starts it (headless, with the production side of
// every seam installed by its own start-up): the files named on the command
// line reach their game and the game plays on, and no seam of the layers
// below is left at its default.
#include "game/session/GameMain.h"

#include "compat/FileSystem.h"
#include "compat/MessageBox.h"
#include "engine/files/DiskService.h"
#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/GraphicsSettings.h"
#include "game/net/NetSession.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/gamedata/ObjectCoreServices.h"
#include "game/platform/gamedata/SessionServices.h"
#include "game/platform/gamedata/UnitServices.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/StringServices.h"
#include "game/platform/windows/toolkit/WeatherServices.h"
#include "game/session/ClientSync.h"
#include "game/session/CommandLine.h"
#include "game/session/Demo.h"
#include "game/session/GameConfig.h"
#include "game/session/GameFlowServices.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/ProgramServices.h"
#include "game/session/ScenarioRules.h"
#include "game/session/StartScreenServices.h"
#include "game/session/StartScreens.h"
#include "gamedata/Startup.h"
#include "gamedata/mapfile/CampaignFile.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VfsFile.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

template <class Base> bool Installed(Base& current) {
    return typeid(current) != typeid(Base);
}

// Every seam that a folder of game/ declares for the layers above it, outside
// game/objects/core, game/units and game/buildings, whose seams the sibling
// table of the units and buildings covers. `installed` tells whether the
// running program stands behind it with production code; an entry with
// `awaits` names the subsystem, not yet part of the program, that will
// install it: until then the seam must still be at its default, so that the
// entry moves to the checked ones when that subsystem lands.
struct TSeam {
    const char* name;
    std::function<bool()> installed;
    const char* awaits = nullptr;
};

std::vector<TSeam> ProgramSeamTable() {
    return {
        {"game/session/ProgramServices.h", [] { return Installed(GetProgramServices()); }},
        {"game/session/StartScreenServices.h", [] { return Installed(GetStartScreenServices()); }},
        {"game/session/GameFlowServices.h", [] { return Installed(GetGameFlowServices()); }},
        // The scenario loader: a game stands only when it loaded the map.
        {"game/session/GameSession.h LoadScenario", [] { return GetGameSessionState().gameExists != 0; }},
        {"game/session/ScenarioRules.h conversations", [] { return GetConversationServices() != nullptr; }},
        {"game/net/SessionGame.h", [] { return GetGameSessionState().netSession != nullptr; }},
        {"game/platform/gamedata/SessionServices.h", [] { return Installed(GetGameDataSessionServices()); }},
        {"game/platform/gamedata/ObjectCoreServices.h",
         [] { return Installed(GetGameDataObjectServices()); }},
        {"game/platform/windows/toolkit/SessionServices.h",
         [] { return Installed(GetToolkitSessionServices()); }},
        {"game/platform/windows/toolkit/WeatherServices.h",
         [] { return Installed(GetToolkitWeatherServices()); }},
        // The toolkit's strings are the loaded string tables themselves.
        {"game/platform/windows/toolkit/StringServices.h",
         [] { return *GetToolkitStringServices().GetString("err", "gameload2", 0) != 0; }},
        {"game/session/InterfaceServices.h", [] { return Installed(GetInterfaceServices()); }},
        {"game/platform/windows/toolkit/InterfaceServices.h",
         [] { return Installed(GetToolkitInterfaceServices()); }, "the in-game interface"},
        {"game/session/ClientSync.h", [] { return Installed(GetClientSyncServices()); }, "the front end"},
        {"game/platform/gamedata/UnitServices.h", [] { return Installed(GetGameDataUnitServices()); },
         "the units"},
    };
}

// Runs the program as QuorMain does, headless, in the starter content's
// folder. After every pass of the frame loop `watch` may look at the running
// program; the run ends (RequestExit) once it returns true or after a bound
// of passes.
class GameProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        ClearHeadlessMessageBoxLog();
    }
    void TearDown() override {
        SetInterfaceServices(nullptr);
        SetProgramDirectoryOverride(nullptr);
        Reset();
    }
    static void Reset() {
        InitProgramState();
        InitGameConfig();
        InitStartSettings();
        InitFrameLoopState();
        ResetGraphicsSettings();
        InitGameSessionState();
        InitPlayerSetupTable();
        InitDemoState();
    }
    int Run(const std::string& commandLine, const std::function<bool()>& watch, int maxPasses = 3000) {
        SetProgramDirectoryOverride(QUOR_STARTER_CONTENT_DIR);
        TProgramEntry& entry = GetProgramState().entry;
        // The switch counts only as the last word of the line.
        entry.commandLine = commandLine + " -multiinst";
        entry.headless = true;
        int passes = 0;
        entry.afterFramePass = [&] {
            if (!GetFrameLoopState().running)
                return;
            if (watch() || ++passes >= maxPasses)
                RequestExit(0);
        };
        return GameMain();
    }
    static TNetSession* Session() { return GetGameSessionState().netSession; }
    // Watches the game: true once `ticks` ticks have run since it was first
    // seen.
    std::function<bool()> PlaysOn(DWORD ticks) {
        return [this, ticks] {
            TNetSession* session = Session();
            if (!session || !GetGameSessionState().gameExists)
                return false;
            if (!m_firstTick)
                m_firstTick = session->GetCurrentTick() + 1;
            m_lastTick = session->GetCurrentTick() + 1;
            if (m_lastTick < m_firstTick + ticks)
                return false;
            m_mapAtEnd = GetGameSessionState().mapFileName;
            m_campaignAtEnd = GetGameSessionState().campaign;
            for (const TSeam& seam : ProgramSeamTable())
                m_seams.emplace_back(seam.name, seam.installed());
            return true;
        };
    }

    DWORD m_firstTick = 0;
    DWORD m_lastTick = 0;
    std::string m_mapAtEnd;
    std::uint32_t m_campaignAtEnd = 0;
    std::vector<std::pair<std::string, bool>> m_seams;
};

// A saved game and a demo of the starter map "Two Camps", made by a headless
// game in a folder of their own.
struct TStartFiles {
    CTempFolder folder;
    std::string save;
    std::string demo;
    std::string failure;
};

void MakeStartFiles(TStartFiles& f) {
    f.save = f.folder.Dir() + "camps.wsv";
    f.demo = f.folder.Dir() + "camps.wdm";
    {
        CHeadlessGame game;
        if (!game.IsReady() || game.StartMap("Two Camps") != 0) {
            f.failure = "no game to record";
            return;
        }
        if (RecordDemo(GetPlayerSetupTable(), f.demo.c_str()) != kDemoOk) {
            f.failure = "no recording";
            return;
        }
        game.RunTicks(30);
        StopDemoRecording();
    }
    // The saved game is of a game of its own, with no recording in it.
    CHeadlessGame game;
    if (!game.IsReady() || game.StartMap("Two Camps") != 0) {
        f.failure = "no game to save";
        return;
    }
    game.RunTicks(30);
    if (const std::uint32_t result = game.SaveGame(f.save))
        f.failure = "not saved: " + std::to_string(result);
}

const TStartFiles& StartFiles() {
    static TStartFiles files;
    static const bool made = (MakeStartFiles(files), true);
    (void)made;
    return files;
}

// A campaign of one mission, the starter map "Two Camps", in a folder with a
// short name (the session keeps the campaign's path in 63 characters). It is
// written in a program folder of its own, so that nothing lands in the
// starter content.
class CCampaign {
public:
    CCampaign() {
        char pattern[] = "/tmp/qcXXXXXX";
        if (!mkdtemp(pattern))
            return;
        m_dir = pattern;
        path = m_dir + "/saga.wcm";
        std::ifstream in(std::string(QUOR_STARTER_CONTENT) + "/MAPS/Two Camps.wmp", std::ios::binary);
        const std::string map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (map.empty())
            return;
        std::ofstream(m_dir + "/quor.ini") << "[ROOTS]\r\n";
        SetProgramDirectoryOverride((m_dir + "/").c_str());
        if (QuorInitFileSystem() == nullptr) {
            _CampaignFile* campaign = CreateCampaignFile(path.c_str());
            if (campaign) {
                ok = WriteVfsFile("MAPS\\first.wmp", map) == nullptr &&
                     WriteVfsFile("MAPS\\Maps.ini", "[maps]\r\nprologue=no\r\nfirst=Yes\r\n") == nullptr;
                ok = FlushCmpFile(campaign) == 1 && ok;
                CloseCampaignFile(campaign);
            }
            QuorDoneFileSystem();
        }
        SetProgramDirectoryOverride(nullptr);
    }
    ~CCampaign() {
        std::error_code ec;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ec);
    }
    std::string path;
    bool ok = false;

private:
    std::string m_dir;
};

TEST_F(GameProgramTest, ASavedGameOnTheCommandLineIsLoadedAndPlaysOn) {
    const TStartFiles& files = StartFiles();
    ASSERT_EQ(files.failure, "");
    ASSERT_TRUE(std::filesystem::exists(files.save));
    ASSERT_EQ(Run("\"" + files.save + "\"", PlaysOn(10)), 0);
    // The saved game went on from its own tick.
    EXPECT_GE(m_firstTick, 30u);
    EXPECT_GE(m_lastTick, m_firstTick + 10);
    EXPECT_EQ(m_mapAtEnd, "Two Camps.wmp");
    // Used once: the next start screen is the main menu.
    EXPECT_EQ(GetStartSettings().startScreen, 0);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

TEST_F(GameProgramTest, ADemoOnTheCommandLinePlays) {
    const TStartFiles& files = StartFiles();
    ASSERT_TRUE(std::filesystem::exists(files.demo));
    bool played = false;
    auto plays = PlaysOn(10);
    ASSERT_EQ(Run("-demo \"" + files.demo + "\"",
                  [&] {
                      played = played || GetDemoState().playing != 0;
                      return plays();
                  }),
              0);
    EXPECT_TRUE(played);
    EXPECT_EQ(m_firstTick, 1u); // from the demo's first tick
    EXPECT_EQ(m_mapAtEnd, "Two Camps.wmp");
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

TEST_F(GameProgramTest, ACampaignOnTheCommandLineStartsItsFirstMission) {
    CCampaign campaign;
    ASSERT_TRUE(campaign.ok);
    ASSERT_EQ(Run(campaign.path, PlaysOn(10)), 0);
    EXPECT_EQ(m_mapAtEnd, "first.wmp");
    EXPECT_EQ(m_campaignAtEnd, 1u);
    EXPECT_GE(m_lastTick, m_firstTick + 10);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

TEST_F(GameProgramTest, FilesThatCannotBeStartedLeaveTheProgramRunning) {
    // Each failure shows its own message and falls back to the menu: the
    // program runs on without a game.
    for (const char* line : {"missing.wsv", "-demo missing.wdm", "missing.wcm"}) {
        SCOPED_TRACE(line);
        Reset();
        int passes = 0;
        ASSERT_EQ(Run(line, [&] { return ++passes == 20; }), 0);
        EXPECT_EQ(passes, 20);
        EXPECT_EQ(GetGameSessionState().gameExists, 0u);
    }
}

TEST_F(GameProgramTest, EverySeamOfTheProgramIsInstalledByItsStartUp) {
    const TStartFiles& files = StartFiles();
    ASSERT_EQ(Run("\"" + files.save + "\"", PlaysOn(2)), 0);
    const std::vector<TSeam> table = ProgramSeamTable();
    ASSERT_EQ(m_seams.size(), table.size()) << "the game never ran";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const bool awaited = table[i].awaits != nullptr;
        EXPECT_EQ(m_seams[i].second, !awaited)
            << m_seams[i].first
            << (awaited ? " is installed now: move it to the checked seams" : " is left at its default");
    }
    // And taken out again when the program ends.
    EXPECT_FALSE(Installed(GetProgramServices()));
    EXPECT_FALSE(Installed(GetStartScreenServices()));
    EXPECT_FALSE(Installed(GetToolkitSessionServices()));
    EXPECT_FALSE(Installed(GetGameDataSessionServices()));
}

// Deactivating the program pauses a single-player game (reason 7), and
// activating it lets the game go on, unless the player had paused it.
TEST_F(GameProgramTest, ASinglePlayerGamePausesWhileTheProgramIsInactive) {
    const TStartFiles& files = StartFiles();
    struct TCase {
        const char* name;
        bool pausedBefore;
    };
    for (const TCase c : {TCase{"running", false}, TCase{"paused by the player", true}}) {
        SCOPED_TRACE(c.name);
        Reset();
        auto plays = PlaysOn(2);
        int step = 0;
        std::uint32_t reasonsInactive = 0, reasonsAfter = 0;
        std::uint32_t tickingInactive = 1, tickingAfter = 0;
        ASSERT_EQ(Run("\"" + files.save + "\"",
                      [&] {
                          COSWindow* window = GetProgramState().window;
                          const TGameSessionState& game = GetGameSessionState();
                          if (step == 0) {
                              if (!plays())
                                  return false;
                              if (c.pausedBefore)
                                  PauseGame(kPauseNetSession, 0);
                              window->PostEvent(TEV_DEACTIVATED, 0, 0, nullptr);
                          } else if (step == 5) {
                              reasonsInactive = game.pauseReasons;
                              tickingInactive = game.gameTicking;
                              window->PostEvent(TEV_ACTIVATED, 0, 0, nullptr);
                          } else if (step == 10) {
                              reasonsAfter = game.pauseReasons;
                              tickingAfter = game.gameTicking;
                              return true;
                          }
                          ++step;
                          return false;
                      }),
                  0);
        ASSERT_EQ(step, 10);
        EXPECT_EQ(reasonsInactive, c.pausedBefore ? kPauseNetSession : kPauseDeactivated);
        EXPECT_EQ(tickingInactive, 0u);
        EXPECT_EQ(reasonsAfter, c.pausedBefore ? kPauseNetSession : 0u);
        EXPECT_EQ(tickingAfter, c.pausedBefore ? 0u : 1u);
    }
}

// The in-game interface's message dialog, which answers yes and remembers
// what it was asked.
class CAnsweringInterface : public CInterfaceServices {
public:
    int ShowMessageDialog(const char* text, const char* caption, const char* const*, int count) override {
        asked += std::string(caption) + ": " + text + " (" + std::to_string(count) + ")\n";
        return 1;
    }
    std::string asked;
};

TEST_F(GameProgramTest, TheCloseButtonDuringAGameAsksAndQuitsThroughTheCommand) {
    const TStartFiles& files = StartFiles();
    CAnsweringInterface ui;
    SetInterfaceServices(&ui);
    bool asked = false;
    int passesAfter = 0;
    auto plays = PlaysOn(3);
    // Once the game runs, the close button; the headless box answers yes.
    constexpr int kBound = 1500;
    ASSERT_EQ(Run(
                  "\"" + files.save + "\"",
                  [&] {
                      if (asked) {
                          ++passesAfter;
                      } else if (plays()) {
                          asked = true;
                          GetProgramState().terminal->PostEvent(TEV_CLOSE, 0, 0, nullptr);
                      }
                      return false;
                  },
                  kBound),
              0);
    SetInterfaceServices(nullptr);
    ASSERT_TRUE(asked);
    EXPECT_EQ(ui.asked, "Quit: Do you really want to quit? (2)\n");
    // The Quit Game command, run at its tick, ended the loop long before the
    // bound of passes, for good.
    EXPECT_LT(passesAfter, 200);
    EXPECT_EQ(GetFrameLoopState().restart, 0);
}

} // namespace
