// The game program as main starts it (headless, with the production side of
// every seam installed by its own start-up): the files named on the command
// line reach their game and the game plays on, and no seam of game/ is left
// at its default (the program's one seam table).
#include "game/app/GameMain.h"

#include "compat/FileSystem.h"
#include "compat/Timer.h"
#include "compat/VirtualKeys.h"
#include "compat/Process.h"
#include "compat/MessageBox.h"
#include "engine/files/DiskService.h"
#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/GraphicsSettings.h"
#include "game/ai/AiSessionServices.h"
#include "game/net/NetSession.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/NetServices.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/display/MemoryTerminal.h"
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
#include "gamedata/Versions.h"
#include "game/units/CrusadeSeam.h"
#include "game/units/Peon.h"
#include "gamedata/mapfile/CampaignFile.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/MainMenu.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/LinkedProgramFolder.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VfsFile.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

template <class Base> bool Installed(Base& current) {
    return typeid(current) != typeid(Base);
}

// The code that answers an operation of a seam object: for a virtual
// operation, the body of the object's own class.
template <class Seam, class Method> void (*BodyOf(Seam& object, Method method))() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    return (void (*)())(object.*method);
#pragma GCC diagnostic pop
}

// True when the installed seam answers the operation with a body of its own,
// not the default's.
template <class Seam, Seam& (*Current)(), auto Method> bool Overridden() {
    static Seam defaults;
    return BodyOf(Current(), Method) != BodyOf(defaults, Method);
}

template <auto Method> bool Unit() {
    return Overridden<CUnitServices, GetUnitServices, Method>();
}
template <auto Method> bool Building() {
    return Overridden<CBuildingServices, GetBuildingServices, Method>();
}
template <auto Method> bool View() {
    return Overridden<CViewServices, GetViewServices, Method>();
}
template <auto Method> bool Ui() {
    return Overridden<CInterfaceServices, GetInterfaceServices, Method>();
}
template <auto Method> bool Session() {
    return Overridden<CSessionServices, GetSessionServices, Method>();
}

// Every seam that a folder of game/ declares for the layers above it. Each
// row's name begins with the function that installs the seam (or, for a seam
// without one, with what stands for it), so that the table can be checked
// against the headers of game/. `installed` tells whether the running
// program stands behind it with production code (a seam object of its own
// class, or operation by operation where the seam is shared); a row with
// `awaits` names the subsystem, not yet part of the program, that will install
// it: until then the seam must still be at its default, so that the row moves
// to the checked ones when that subsystem lands.
struct TSeam {
    std::string name;
    std::function<bool()> installed;
    const char* awaits = nullptr;
};

std::vector<TSeam> ProgramSeamTable() {
    std::vector<TSeam> table = {
        // The program and its session.
        {"SetProgramServices", [] { return Installed(GetProgramServices()); }},
        {"SetStartScreenServices", [] { return Installed(GetStartScreenServices()); }},
        {"SetGameFlowServices", [] { return Installed(GetGameFlowServices()); }},
        // The scenario loader: a game stands only when it loaded the map.
        {"LoadScenario", [] { return GetGameSessionState().gameExists != 0; }},
        {"SetConversationServices", [] { return GetConversationServices() != nullptr; }},
        {"INetSessionGame", [] { return GetGameSessionState().netSession != nullptr; }},
        {"SetAiSessionServices", [] { return Installed(GetAiSessionServices()); }},
        {"SetAiServices", [] { return Installed(GetAiServices()); }},
        // The game-side engine layer.
        {"SetGameDataSessionServices", [] { return Installed(GetGameDataSessionServices()); }},
        {"SetGameDataObjectServices", [] { return Installed(GetGameDataObjectServices()); }},
        {"SetToolkitSessionServices", [] { return Installed(GetToolkitSessionServices()); }},
        {"SetToolkitWeatherServices", [] { return Installed(GetToolkitWeatherServices()); }},
        {"SetToolkitInterfaceServices", [] { return Installed(GetToolkitInterfaceServices()); }},
        // The toolkit's strings are the loaded string tables themselves.
        {"SetToolkitStringServices",
         [] { return *GetToolkitStringServices().GetString("err", "gameload2", 0) != 0; }},
        {"SetGameDataUnitServices", [] { return Installed(GetGameDataUnitServices()); }},
        // The display's light table, the terrain's tree threshold and the
        // display devices.
        {"SetPlatformServices", [] { return Installed(GetPlatformServices()); }},
        // The object core's seams, answered by the units, the buildings and
        // the session operation by operation.
        {"SetUnitServices: ConstructObject", Unit<&CUnitServices::ConstructObject>},
        {"SetUnitServices: HasExtraManaMark", Unit<&CUnitServices::HasExtraManaMark>},
        {"SetUnitServices: FindSpell", Unit<&CUnitServices::FindSpell>},
        {"SetUnitServices: GetSpellRange", Unit<&CUnitServices::GetSpellRange>},
        {"SetUnitServices: GetSpellManaCost", Unit<&CUnitServices::GetSpellManaCost>},
        {"SetUnitServices: SetSpellCursor", Unit<&CUnitServices::SetSpellCursor>},
        {"SetUnitServices: CanCastSpellAt", Unit<&CUnitServices::CanCastSpellAt>},
        {"SetUnitServices: IsNearCoast", Unit<&CUnitServices::IsNearCoast>},
        {"SetUnitServices: GetDefaultAction", Unit<&CUnitServices::GetDefaultAction>},
        {"SetBuildingServices: ConstructObject", Building<&CBuildingServices::ConstructObject>},
        {"SetBuildingServices: IsBuildingComplete", Building<&CBuildingServices::IsBuildingComplete>},
        {"SetBuildingServices: SetBuildProgress", Building<&CBuildingServices::SetBuildProgress>},
        {"SetBuildingServices: CompleteBuilding", Building<&CBuildingServices::CompleteBuilding>},
        {"SetBuildingServices: SetResearchMark", Building<&CBuildingServices::SetResearchMark>},
        {"SetBuildingServices: GetItemUseDistance", Building<&CBuildingServices::GetItemUseDistance>},
        {"SetBuildingServices: UseItem", Building<&CBuildingServices::UseItem>},
        {"SetBuildingServices: GetBridgeOrientation", Building<&CBuildingServices::GetBridgeOrientation>},
        {"SetBuildingServices: ClaimTradeSlot", Building<&CBuildingServices::ClaimTradeSlot>},
        {"SetBuildingServices: ReleaseTradeSlot", Building<&CBuildingServices::ReleaseTradeSlot>},
        {"SetBuildingServices: GetTradeStock", Building<&CBuildingServices::GetTradeStock>},
        {"SetBuildingServices: BeginFishing", Building<&CBuildingServices::BeginFishing>},
        {"SetBuildingServices: TakeFish", Building<&CBuildingServices::TakeFish>},
        {"SetBuildingServices: EndFishing", Building<&CBuildingServices::EndFishing>},
        {"SetBuildingServices: FindFishPatch", Building<&CBuildingServices::FindFishPatch>},
        {"SetBuildingServices: GetResourceItemKind", Building<&CBuildingServices::GetResourceItemKind>},
        {"SetBuildingServices: GetBuildProgress", Building<&CBuildingServices::GetBuildProgress>},
        {"SetBuildingServices: GetFieldClaim", Building<&CBuildingServices::GetFieldClaim>},
        {"SetBuildingServices: AddBuildProgress", Building<&CBuildingServices::AddBuildProgress>},
        {"SetBuildingServices: TendField", Building<&CBuildingServices::TendField>},
        {"SetBuildingServices: SetFieldFarmer", Building<&CBuildingServices::SetFieldFarmer>},
        {"SetBuildingServices: GetDepositRemaining", Building<&CBuildingServices::GetDepositRemaining>},
        {"SetBuildingServices: MineDeposit", Building<&CBuildingServices::MineDeposit>},
        {"SetBuildingServices: GetCaptureFlag", Building<&CBuildingServices::GetCaptureFlag>},
        {"SetBuildingServices: GetCaptureFlagMarker", Building<&CBuildingServices::GetCaptureFlagMarker>},
        {"SetBuildingServices: GetDefaultAction", Building<&CBuildingServices::GetDefaultAction>},
        {"SetBuildingServices: ReverseOrder", Building<&CBuildingServices::ReverseOrder>},
        {"SetBuildingServices: MakeUnitGroup", Building<&CBuildingServices::MakeUnitGroup>},
        {"SetSessionServices: GetGameTime", Session<&CSessionServices::GetGameTime>},
        {"SetSessionServices: SystemMessageBox", Session<&CSessionServices::SystemMessageBox>},
        {"SetSessionServices: TraceSyncThread", Session<&CSessionServices::TraceSyncThread>},
        {"SetSessionServices: WriteSyncLog", Session<&CSessionServices::WriteSyncLog>},
        {"SetSessionServices: CheckDefeatedPlayers", Session<&CSessionServices::CheckDefeatedPlayers>},
        {"SetSessionServices: GetGameSettings", Session<&CSessionServices::GetGameSettings>},
        {"SetSessionServices: GetVictoryCondition", Session<&CSessionServices::GetVictoryCondition>},
        {"SetSessionServices: GetDisplaySettings", Session<&CSessionServices::GetDisplaySettings>},
        {"SetSessionServices: AddPlayerScore", Session<&CSessionServices::AddPlayerScore>},
        {"SetSessionServices: IssueDefaultAction", Session<&CSessionServices::IssueDefaultAction>},
        {"SetSessionServices: IssueExecOrder", Session<&CSessionServices::IssueExecOrder>},
        {"SetSessionServices: QueueBuildingOrderCommand",
         Session<&CSessionServices::QueueBuildingOrderCommand>},
        {"SetSessionServices: GetPlayerScore", Session<&CSessionServices::GetPlayerScore>},
        {"SetSessionServices: ReleaseNamedObject", Session<&CSessionServices::ReleaseNamedObject>},
        {"SetSessionServices: IssueExecOrderMulti", Session<&CSessionServices::IssueExecOrderMulti>},
        {"SetSessionServices: IssueCreateObject", Session<&CSessionServices::IssueCreateObject>},
        {"SetSessionServices: IssueCreateObjectRecord", Session<&CSessionServices::IssueCreateObjectRecord>},
        {"SetSessionServices: IssueWallLine", Session<&CSessionServices::IssueWallLine>},
        {"SetSessionServices: GetPlayerSetupColour", Session<&CSessionServices::GetPlayerSetupColour>},
        {"SetNetServices: ScaleBySpeed",
         Overridden<CNetServices, GetNetServices, &CNetServices::ScaleBySpeed>},
        {"SetCrusadeServices: JoinCrusade",
         Overridden<CCrusadeServices, GetCrusadeServices, &CCrusadeServices::JoinCrusade>},
        {"SetCrusadeServices: LeaveCrusade",
         Overridden<CCrusadeServices, GetCrusadeServices, &CCrusadeServices::LeaveCrusade>},
        // The milking default is the production answer (it asks the cow); no
        // test's stand-in may be left behind.
        {"SetInterfaceServices", [] { return Installed(GetInterfaceServices()); }},
        {"SetViewServices", [] { return Installed(GetViewServices()); }},
        {"SetMilkingServices", [] { return typeid(GetMilkingServices()) == typeid(CMilkingServices); }},
        {"SetToolkitInterfaceServices", [] { return Installed(GetToolkitInterfaceServices()); }},
        // The sounds, music and notifications of the in-game interface.
        {"SetViewServices: PlayObjectSoundAt", View<&CViewServices::PlayObjectSoundAt>},
        {"SetViewServices: StopObjectSounds", View<&CViewServices::StopObjectSounds>},
        {"SetViewServices: NotifyEvent", View<&CViewServices::NotifyEvent>},
        {"SetViewServices: PlayViewSound", View<&CViewServices::PlayViewSound>},
        {"SetViewServices: PostRainSoundMessage", View<&CViewServices::PostRainSoundMessage>},
        {"SetInterfaceServices: LoadSoundOptions", Ui<&CInterfaceServices::LoadSoundOptions>},
        {"SetInterfaceServices: SaveSoundOptions", Ui<&CInterfaceServices::SaveSoundOptions>},
        {"SetInterfaceServices: StartSoundSystem", Ui<&CInterfaceServices::StartSoundSystem>},
        {"SetInterfaceServices: PumpSound", Ui<&CInterfaceServices::PumpSound>},
        {"SetInterfaceServices: LoadTaunts", Ui<&CInterfaceServices::LoadTaunts>},
        {"SetInterfaceServices: InitMusic", Ui<&CInterfaceServices::InitMusic>},
        {"SetInterfaceServices: StopMusic", Ui<&CInterfaceServices::StopMusic>},
        {"SetInterfaceServices: PauseMidiMusic", Ui<&CInterfaceServices::PauseMidiMusic>},
        {"SetInterfaceServices: StopAllSounds", Ui<&CInterfaceServices::StopAllSounds>},
        {"SetInterfaceServices: InitSoundMixer", Ui<&CInterfaceServices::InitSoundMixer>},
        {"SetInterfaceServices: OpenStoryScreen", Ui<&CInterfaceServices::OpenStoryScreen>},
        {"SetInterfaceServices: IsStoryScreenOpen", Ui<&CInterfaceServices::IsStoryScreenOpen>},
        {"SetViewServices: OpenScrollScreen", View<&CViewServices::OpenScrollScreen>},
        // The main view's feedback of orders, its modes and its overlays.
        {"SetInterfaceServices: FlashObject", Ui<&CInterfaceServices::FlashObject>},
        {"SetInterfaceServices: AddClickMarker", Ui<&CInterfaceServices::AddClickMarker>},
        {"SetInterfaceServices: AddTreeMarker", Ui<&CInterfaceServices::AddTreeMarker>},
        {"SetInterfaceServices: InvalidateLagIndicators", Ui<&CInterfaceServices::InvalidateLagIndicators>},
        {"SetInterfaceServices: HideOverlay", Ui<&CInterfaceServices::HideOverlay>},
        {"SetInterfaceServices: HidePanels", Ui<&CInterfaceServices::HidePanels>},
        {"SetInterfaceServices: RepaintScore", Ui<&CInterfaceServices::RepaintScore>},
        {"SetViewServices: GetCurrentObjectList", View<&CViewServices::GetCurrentObjectList>},
        {"SetViewServices: RedrawViewOverlays", View<&CViewServices::RedrawViewOverlays>},
        {"SetViewServices: GetCompactStatusBars", View<&CViewServices::GetCompactStatusBars>},
        {"SetViewServices: IsPointingModeOn", View<&CViewServices::IsPointingModeOn>},
        // The network game's setup screen answers the session and the start-sync.
        {"SetClientSyncServices", [] { return Installed(GetClientSyncServices()); }},
        {"SetGameSessionModules: IsMultiplayerSetup",
         Overridden<CGameSessionModules, GetGameSessionModules, &CGameSessionModules::IsMultiplayerSetup>},
        {"SetGameSessionModules: GetNetGameSetup",
         Overridden<CGameSessionModules, GetGameSessionModules, &CGameSessionModules::GetNetGameSetup>},
    };
    return table;
}

// The functions that install a seam, as the headers of game/ declare them
// ("void SetXxxServices(").
std::vector<std::string> SeamSettersOfTheSources() {
    std::vector<std::string> setters;
    const std::regex declaration(R"(\bvoid (Set\w*Services)\()");
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(QUOR_SOURCE_DIR) / "game")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h")
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it)
            setters.push_back((*it)[1].str());
    }
    std::sort(setters.begin(), setters.end());
    return setters;
}

// Runs the program as QuorMain does, headless, in the starter content's
// folder. After every pass of the frame loop `watch` may look at the running
// program; the run ends (RequestExit) once it returns true or after a bound
// of passes.
class GameProgramTest : public CProgramRunTest {
protected:
    static TNetSession* Session() { return GetGameSessionState().netSession; }
    // Watches the game: true once `ticks` ticks have run since it was first
    // seen. The player clicks through the greeting that a map opens as its
    // game starts.
    std::function<bool()> PlaysOn(DWORD ticks) {
        return [this, ticks] {
            TNetSession* session = Session();
            if (!session || !GetGameSessionState().gameExists)
                return false;
            AnswerConversations();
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

// Names with blanks, as the program passes a word of its arguments that holds
// one (quoted), start at once: the starter campaign, a saved game and a map.
// A named file that is not there says so and leaves the program at its menu.
TEST_F(GameProgramTest, FilesWithBlanksInTheirNamesStartAndMissingOnesSaySo) {
    const TStartFiles& files = StartFiles();
    ASSERT_EQ(files.failure, "");
    CTempFolder folder;
    const std::string save = folder.Dir() + "camps at dawn.wsv";
    std::filesystem::copy_file(files.save, save);
    struct TCase {
        std::string line;
        const char* map;  // the game that runs ("" a game that starts paused), or null: none may
        bool setupScreen; // the custom-map setup shows the map
        bool message;
    };
    const TCase cases[] = {
        {"\"CAMPAIGN/The First Realm.wcm\"", "", false, false},
        {"\"" + save + "\"", "Two Camps.wmp", false, false},
        {"\"" + std::string(QUOR_STARTER_CONTENT_DIR) + "MAPS/Four Fords.wmp\"", nullptr, true, false},
        {"\"MAPS/Four Fords.wmp\"", nullptr, true, false},
        {"\"" + folder.Dir() + "no such game.wsv\"", nullptr, false, true},
        {"\"CAMPAIGN/No Such Realm.wcm\"", nullptr, false, true},
        {"-demo \"" + folder.Dir() + "no such demo.wdm\"", nullptr, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line);
        Reset();
        ClearHeadlessMessageBoxLog();
        m_mapAtEnd.clear();
        m_firstTick = m_lastTick = 0;
        bool setup = false;
        bool started = false;
        int passes = 0;
        auto plays = PlaysOn(5);
        ASSERT_EQ(Run(c.line,
                      [&] {
                          setup = setup || GetCustomMapSetup() != nullptr;
                          started = started || GetGameSessionState().gameExists;
                          return (c.map && *c.map ? plays() : false) || ++passes == 60;
                      }),
                  0);
        if (c.map && !*c.map) {
            // A campaign's first mission starts paused under its story.
            EXPECT_TRUE(started) << "no game started";
        } else if (c.map) {
            EXPECT_GE(m_lastTick, m_firstTick + 5) << "no game ran";
            EXPECT_EQ(m_mapAtEnd, c.map);
        } else {
            EXPECT_EQ(m_firstTick, 0u) << "a game ran";
        }
        EXPECT_EQ(setup, c.setupScreen);
        EXPECT_EQ(!GetHeadlessMessageBoxLog().empty(), c.message) << GetHeadlessMessageBoxLog();
    }
}

// The program's one seam table: started as main starts it, with a saved game
// on its command line, the program answers every seam of game/ with
// production code, and takes its own out again when it ends.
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
    EXPECT_FALSE(Installed(GetClientSyncServices()));
    EXPECT_FALSE(Installed(GetGameSessionModules()));
}

// The table is whole: every seam that a header of game/ declares has its
// row. Before the program runs, the check itself tells a default from an
// answer: the unit and building seams are at their defaults.
TEST_F(GameProgramTest, TheSeamTableCoversEverySeamOfGameAndTellsADefault) {
    const std::vector<TSeam> table = ProgramSeamTable();
    const std::vector<std::string> setters = SeamSettersOfTheSources();
    ASSERT_FALSE(setters.empty());
    for (const std::string& setter : setters) {
        const bool listed = std::any_of(table.begin(), table.end(), [&](const TSeam& seam) {
            return seam.name.compare(0, setter.size(), setter) == 0 &&
                   (seam.name.size() == setter.size() || seam.name[setter.size()] == ':');
        });
        EXPECT_TRUE(listed) << setter << " has no row in the program's seam table";
    }
    for (const TSeam& seam : table) {
        if (seam.name.rfind("SetUnitServices:", 0) == 0 || seam.name.rfind("SetBuildingServices:", 0) == 0) {
            EXPECT_FALSE(seam.installed()) << seam.name;
        }
    }
}

// The interface's sound and music, as the activation holds and releases them.
class CSoundInterface : public CInterfaceServices {
public:
    void PauseMidiMusic() override { log += "pause music\n"; }
    void ResumeMidiMusic() override { log += "resume music\n"; }
    std::string log;
};

// Deactivating the program pauses a single-player game (reason 7), holds the
// MIDI music and lowers the thread's priority to idle (where the system lets
// it be raised again), and activating it undoes it all, but a game the
// player had paused stays paused.
TEST_F(GameProgramTest, ASinglePlayerGamePausesWhileTheProgramIsInactive) {
    const TStartFiles& files = StartFiles();
    const int niceBefore = GetThreadNiceValue();
    const bool canLower = SetThreadIdlePriority(true);
    SetThreadIdlePriority(false);
    struct TCase {
        const char* name;
        bool pausedBefore;
    };
    for (const TCase c : {TCase{"running", false}, TCase{"paused by the player", true}}) {
        SCOPED_TRACE(c.name);
        Reset();
        CSoundInterface ui;
        SetInterfaceServices(&ui);
        auto plays = PlaysOn(2);
        int step = 0;
        int niceInactive = 0, niceAfter = 0;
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
                              niceInactive = GetThreadNiceValue();
                              reasonsInactive = game.pauseReasons;
                              tickingInactive = game.gameTicking;
                              window->PostEvent(TEV_ACTIVATED, 0, 0, nullptr);
                          } else if (step == 10) {
                              niceAfter = GetThreadNiceValue();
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
        SetInterfaceServices(nullptr);
        EXPECT_EQ(ui.log, "pause music\nresume music\n");
        EXPECT_EQ(niceInactive, canLower ? 19 : niceBefore);
        EXPECT_EQ(niceAfter, niceBefore);
    }
}

// A single-player game of the real program on the test clock: each frame
// pass adds 50 ms, so that the game's ticks come as they would on a person's
// machine.
class PausedGameTest : public CProgramClockTest {
protected:
    static CMemoryWindow* Window() { return dynamic_cast<CMemoryWindow*>(GetProgramState().window); }
    static void Press(int key) {
        Window()->QueueKey(true, key);
        Window()->QueueKey(false, key);
    }
    static DWORD Tick() {
        const TNetSession* session = GetGameSessionState().netSession;
        return session ? session->GetCurrentTick() : 0;
    }
};

// Every way a single-player game is paused holds its ticks and its game time
// for as long as the pause lasts, however much time passes, and the game goes
// on once the pause ends: the pause key, the in-game menu, the story screen
// and the program's deactivation, one after the other in one game.
TEST_F(PausedGameTest, EveryPauseHoldsTheTicksOfASinglePlayerGameUntilItEnds) {
    const TStartFiles& files = StartFiles();
    struct TCase {
        const char* name;
        std::function<void()> pause;
        std::function<void()> resume;
    };
    const TCase cases[] = {
        {"the pause key", [] { Press(VK_PAUSE); }, [] { Press(VK_PAUSE); }},
        {"the in-game menu", [] { Press(VK_F1 + 9); }, [] { Press(VK_ESCAPE); }},
        {"the story screen",
         [] { GetInterfaceServices().OpenStoryScreen("Once upon a time", "", "", "", 0, 0); },
         [] { Press(VK_ESCAPE); }},
        {"the deactivation", [] { Window()->PostEvent(TEV_DEACTIVATED, 0, 0, nullptr); },
         [] { Window()->PostEvent(TEV_ACTIVATED, 0, 0, nullptr); }},
    };
    constexpr std::size_t kCases = std::size(cases);
    struct TSeen {
        std::uint32_t reasons = 0, reasonsAfter = 1;
        DWORD pausedTick = 0, heldTick = 0, endTick = 0;
        std::uint32_t pausedTime = 0, heldTime = 0;
    };
    TSeen seen[kCases];
    constexpr int kSettle = 10;       // passes for an input to be taken
    constexpr int kPausedPasses = 60; // three seconds of the clock
    constexpr int kGoesOn = 5;        // ticks after the pause
    std::size_t current = 0;
    int pass = -1; // the game plays before the first pause
    DWORD startTick = 0;
    ASSERT_EQ(Run(
                  "\"" + files.save + "\"",
                  [&] {
                      AdvanceTestClock(50000);
                      if (!GetGameSessionState().gameExists || !Window())
                          return false;
                      if (!startTick)
                          startTick = Tick() + 1;
                      if (pass < 0 && Tick() + 1 < startTick + 3)
                          return false;
                      const TCase& c = cases[current];
                      TSeen& s = seen[current];
                      ++pass;
                      if (pass == 0) {
                          c.pause();
                      } else if (pass == kSettle) {
                          s.reasons = GetGameSessionState().pauseReasons;
                          s.pausedTick = Tick();
                          s.pausedTime = GetSessionGameTime();
                      } else if (pass == kSettle + kPausedPasses) {
                          s.heldTick = Tick();
                          s.heldTime = GetSessionGameTime();
                          c.resume();
                      } else if (pass > 2 * kSettle + kPausedPasses) {
                          s.reasonsAfter = GetGameSessionState().pauseReasons;
                          s.endTick = Tick();
                          if (s.endTick >= s.heldTick + kGoesOn || pass > 2 * (kSettle + kPausedPasses)) {
                              pass = -1;
                              return ++current == kCases;
                          }
                      }
                      return false;
                  },
                  6000),
              0);
    ASSERT_EQ(current, kCases);
    for (std::size_t i = 0; i < kCases; ++i) {
        SCOPED_TRACE(cases[i].name);
        const TSeen& s = seen[i];
        EXPECT_NE(s.reasons, 0u);
        EXPECT_EQ(s.heldTick, s.pausedTick);
        EXPECT_EQ(s.heldTime, s.pausedTime);
        EXPECT_EQ(s.reasonsAfter, 0u);
        EXPECT_GE(s.endTick, s.heldTick + kGoesOn) << "the game did not go on after the pause";
    }
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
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

// The frame loop's rest after a pass: until the display's next frame or the
// first due message, whichever comes first, nothing once either is due, and
// right across the clock's wrap.
TEST(FrameLoopRest, WaitsForTheNextFrameOrTheFirstDueMessage) {
    struct TCase {
        DWORD passStart, now, period;
        bool hasDue;
        DWORD due, expected;
    };
    const TCase cases[] = {
        {1000, 1000, 16, false, 0, 16},   // an idle pass: a whole frame
        {1000, 1010, 16, false, 0, 6},    // the pass took 10 ms of it
        {1000, 1020, 16, false, 0, 0},    // a pass longer than a frame
        {1000, 1000, 16, true, 1005, 5},  // a timer before the frame
        {1000, 1000, 16, true, 990, 0},   // a message already due
        {1000, 1000, 16, true, 2000, 16}, // a timer after the frame
        {0xFFFFFFF8u, 0xFFFFFFFAu, 16, false, 0, 14},
        {0xFFFFFFF8u, 0xFFFFFFF8u, 16, true, 2, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.passStart << " " << c.now << " " << c.due);
        EXPECT_EQ(GetFrameRest(c.passStart, c.now, c.period, c.hasDue, c.due), c.expected);
    }
}

// ---- The program's entry, as main calls it ----

// Runs QuorMain with the words of `args` after the program's name; what it
// printed goes to `out` and `err`.
int RunEntry(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    std::vector<char*> argv{const_cast<char*>("quor")};
    for (std::string& a : args)
        argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = QuorMain(int(argv.size()), argv.data());
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string complained = testing::internal::GetCapturedStderr();
    if (out)
        *out = printed;
    if (err)
        *err = complained;
    return status;
}

// The environment of one test, put back when it ends.
class CEnvironment {
public:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CEnvironment() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The options that are answered without a game: --help and --version print
// and end normally, an option the program does not know ends with the usage
// status and a sentence on standard error. The file of -map, -demo and
// -record is no option, whatever it is called.
TEST(ProgramEntry, HelpVersionAndUnknownOptionsAreAnsweredWithoutAGame) {
    struct TCase {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    };
    const std::string version = std::string("quor ") + GetQuorVersionStr() + "\n";
    const TCase cases[] = {
        {{"--help"}, kExitNormal, "Usage: quor [switches] [FILE]", ""},
        {{"-nofog", "-h"}, kExitNormal, "--uninstall-desktop", ""},
        {{"--version"}, kExitNormal, version.c_str(), ""},
        {{"--frobnicate"}, kExitUsage, "", "quor: unknown option '--frobnicate'\n"},
        {{"-nofog", "-fog", "x.wsv"}, kExitUsage, "", "unknown option '-fog'"},
        {{"--version", "-x"}, kExitUsage, "", "unknown option '-x'"},
        {{"-demo", "-odd name.wdm", "--version"}, kExitNormal, version.c_str(), ""},
        {{"-NoFog", "-MAP", "x.wmp", "--help"}, kExitNormal, "Usage:", ""},
        // The test options of a network game from the command line.
        {{"--net-map", "--help", "--version"}, kExitNormal, version.c_str(), ""},
        {{"--net-host"}, kExitUsage, "", "quor: --net-host needs a value\n"},
        {{"--net-host", "x", "--net-map", "m.wmp"}, kExitUsage, "", "--net-host x: not a number from 0 to 8"},
        {{"--net-computers", "9"}, kExitUsage, "", "--net-computers 9: not a number from 0 to 8"},
        {{"--net-host", "1", "--net-map", "m.wmp"}, kExitUsage, "", "2 to 8 people and at most 8 kingdoms"},
        {{"--net-host", "4", "--net-computers", "5", "--net-map", "m.wmp"},
         kExitUsage,
         "",
         "at most 8 kingdoms"},
        {{"--net-host", "2", "--net-join", "127.0.0.1", "--net-map", "m.wmp"},
         kExitUsage,
         "",
         "hosts or joins"},
        {{"--net-join", "127.0.0.1"}, kExitUsage, "", "needs a map (--net-map)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::string out, err;
        EXPECT_EQ(RunEntry(c.args, &out, &err), c.status);
        EXPECT_NE(out.find(c.out), std::string::npos) << out;
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        if (c.status == kExitUsage) {
            EXPECT_EQ(out, "");
        }
    }
    EXPECT_EQ(FindUnknownOption(0, nullptr), "");
}

// Headless exactly when asked for or when there is no display to show a
// window on.
TEST(ProgramEntry, HeadlessWhenAskedOrWithoutADisplay) {
    struct TCase {
        const char* headless;
        const char* display;
        const char* wayland;
        const char* driver;
        bool expected;
    };
    const TCase cases[] = {
        {nullptr, ":0", nullptr, nullptr, false},   {nullptr, nullptr, "wayland-0", nullptr, false},
        {nullptr, nullptr, nullptr, nullptr, true}, {nullptr, "", "", "", true},
        {nullptr, nullptr, nullptr, "x11", false},  {"1", ":0", nullptr, nullptr, true},
        {"0", nullptr, nullptr, nullptr, false},    {"yes", nullptr, nullptr, "dummy", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.headless ? c.headless : "-") + " " + (c.display ? c.display : "-") + " " +
                     (c.wayland ? c.wayland : "-") + " " + (c.driver ? c.driver : "-"));
        CEnvironment env;
        env.Set("QUOR_HEADLESS", c.headless);
        env.Set("DISPLAY", c.display);
        env.Set("WAYLAND_DISPLAY", c.wayland);
        env.Set("SDL_VIDEODRIVER", c.driver);
        EXPECT_EQ(ChooseHeadless(), c.expected);
    }
}

// Each way the start-up fails ends with a message a person reads and a
// status that is not 0; none of the messages promises a setup program.
TEST(ProgramEntry, EachStartUpFailureSaysWhyAndEndsWithAFailureStatus) {
    struct TCase {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* message;
    };
    const std::string strings = "[err]\nfirst = quor.ini is not set up: DONESETUP is 0.\n";
    const TCase cases[] = {
        {"no quor.ini", {}, "Error loading config file: quor.ini"},
        // A mistyped key: the setup mark is missing.
        {"damaged quor.ini",
         {{"quor.ini", "[ROOTS]\n[SETUP]\nDONE SETUP = 1\n"},
          {"LOCAL/strings.ini", strings},
          {"LOCAL/strings2.ini", "[x]\n"}},
         "DONESETUP is 0"},
        {"no string tables", {{"quor.ini", "[ROOTS]\n[SETUP]\nDONESETUP=1\n"}}, "File not found"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        InitProgramState();
        InitGameConfig();
        InitStartSettings();
        InitFrameLoopState();
        ResetGraphicsSettings();
        CTempFolder folder;
        for (const auto& [name, bytes] : c.files)
            folder.Write(name, bytes);
        CEnvironment env;
        env.Set("QUOR_HEADLESS", "1");
        SetProgramDirectoryOverride(folder.Dir().c_str());
        ClearHeadlessMessageBoxLog();
        std::string err;
        EXPECT_EQ(RunEntry({"-multiinst"}, nullptr, &err), kExitFailed);
        SetProgramDirectoryOverride(nullptr);
        const std::string shown = GetHeadlessMessageBoxLog();
        EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        // Headless, the person reads it on standard error.
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(shown.find("setup program"), std::string::npos) << shown;
    }
    InitProgramState();
    InitGameConfig();
}

// A second start from the same program folder while the game runs says so
// and ends with its own status; a game started from another folder (another
// copy of the game, or this test beside a game being played) is no second
// instance.
TEST(ProgramEntry, ASecondInstanceSaysSoAndEnds) {
    CTempFolder tmp;
    const std::string folder = LinkedProgramFolder(tmp, {"quor.ini"});
    std::filesystem::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "quor.ini", folder + "quor.ini");
    // The lock belongs to the folder, however the folder is named.
    EXPECT_EQ(InstanceLockName(folder), InstanceLockName(folder + "./"));
    EXPECT_NE(InstanceLockName(folder), InstanceLockName(QUOR_STARTER_CONTENT_DIR));
    bool held = false;
    void* lock = CreateNamedLock(InstanceLockName(folder).c_str(), &held);
    ASSERT_NE(lock, nullptr);
    // What another folder's game holds does not count here.
    void* other = CreateNamedLock(InstanceLockName(tmp.Dir()).c_str(), &held);
    ASSERT_NE(other, nullptr);
    InitProgramState();
    InitGameConfig();
    InitStartSettings();
    InitFrameLoopState();
    ResetGraphicsSettings();
    CEnvironment env;
    env.Set("QUOR_HEADLESS", "1");
    SetProgramDirectoryOverride(folder.c_str());
    ClearHeadlessMessageBoxLog();
    const int status = RunEntry({});
    SetProgramDirectoryOverride(nullptr);
    ReleaseNamedLock(other);
    ReleaseNamedLock(lock);
    EXPECT_EQ(status, kExitAlreadyRunning);
    EXPECT_NE(GetHeadlessMessageBoxLog().find("You are already running Quor: Dovrane!"), std::string::npos);
    InitProgramState();
    InitGameConfig();
}

// The built program itself, started by the shell as a person starts it:
// what it prints, and its exit status. Without a display named in the
// environment it runs headless and its messages reach standard error.
class BuiltProgram : public ::testing::Test {
protected:
    // Runs the program (`program`, or the built one) with `args` in an
    // environment without a display; its exit status, with standard output
    // and standard error into `out` and `err`.
    int Start(const std::string& args, std::string* out, std::string* err, const std::string& program = "") {
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u QUOR_HEADLESS '" +
            (program.empty() ? std::string(QUOR_GAME_PROGRAM) : program) + "' " + args + " >'" + m_out.Dir() +
            "out' 2>'" + m_out.Dir() + "err'";
        const int status = std::system(command.c_str());
        *out = Read(m_out.Path() / "out");
        *err = Read(m_out.Path() / "err");
        return status >= 0 && (status & 0x7F) == 0 ? (status >> 8) & 0xFF : -1000;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The built program in a folder of its own (a link where the file system
    // allows one), so that it finds that folder's files.
    std::string PlaceProgramIn(const CTempFolder& folder) {
        const std::filesystem::path to = folder.Path() / "quor";
        std::error_code ec;
        std::filesystem::create_hard_link(QUOR_GAME_PROGRAM, to, ec);
        if (ec)
            std::filesystem::copy_file(QUOR_GAME_PROGRAM, to, ec);
        return ec ? std::string() : to.string();
    }
    CTempFolder m_out;
};

TEST_F(BuiltProgram, AnswersItsOptionsAndSaysWhatIsWrongWithItsFolder) {
    std::string out, err;
    EXPECT_EQ(Start("--version", &out, &err), 0);
    EXPECT_EQ(out, std::string("quor ") + GetQuorVersionStr() + "\n");
    EXPECT_EQ(Start("--help", &out, &err), 0);
    EXPECT_EQ(out.rfind("Usage: quor", 0), 0u) << out;
    EXPECT_EQ(Start("-nofog --no-such-thing", &out, &err), kExitUsage);
    EXPECT_NE(err.find("unknown option '--no-such-thing'"), std::string::npos) << err;

    CTempFolder folder;
    const std::string program = PlaceProgramIn(folder);
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(Start("", &out, &err, program), kExitFailed);
    EXPECT_NE(err.find("Error loading config file: quor.ini"), std::string::npos) << err;
    folder.Write("quor.ini", "[ROOTS]\n[SETUP]\nDONESETUP=0\n");
    folder.Write("LOCAL/strings.ini", "[err]\nfirst = DONESETUP is 0 here.\n");
    folder.Write("LOCAL/strings2.ini", "[x]\n");
    EXPECT_EQ(Start("-multiinst", &out, &err, program), kExitFailed);
    EXPECT_NE(err.find("DONESETUP is 0 here."), std::string::npos) << err;
}

// Full screen on a display number that the machine does not have (SDL's
// dummy display is one): the program says the display cannot be used, runs in
// a window instead, shows its title picture and ends well; the configuration
// is not called wrong and no setup program is started.
TEST_F(BuiltProgram, AFullScreenDisplayThatIsNotThereGivesTheMessageAndAWindow) {
    CTempFolder tmp;
    const std::string folder = LinkedProgramFolder(tmp, {"quor.ini", "quor", "setup"});
    std::string ini = Read(std::string(QUOR_STARTER_CONTENT_DIR) + "quor.ini");
    const std::size_t at = ini.find("DIRECTXDEVICE=-1");
    ASSERT_NE(at, std::string::npos) << ini;
    ini.replace(at, 16, "DIRECTXDEVICE=3");
    std::ofstream(folder + "quor.ini", std::ios::binary) << ini;
    // A setup program beside the game would be started by a configuration
    // called wrong: it leaves a mark.
    {
        std::ofstream setup(folder + "setup");
        setup << "#!/bin/sh\ntouch '" << folder << "setup-ran'\n";
    }
    std::filesystem::permissions(folder + "setup", std::filesystem::perms::owner_all);
    std::ofstream(folder + "title.script") << "wait-frames 10\nwait-screen title 60000\nquit\n";
    std::error_code ec;
    std::filesystem::create_hard_link(QUOR_GAME_PROGRAM, folder + "quor", ec);
    if (ec)
        std::filesystem::copy_file(QUOR_GAME_PROGRAM, folder + "quor", ec);
    ASSERT_FALSE(ec);
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QUOR_HEADLESS SDL_VIDEODRIVER=dummy "
                                // The system's own libraries keep a few bytes to
                                // the end of a program with a display.
                                "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" +
                                folder + "quor' --input-script '" + folder + "title.script' -multiinst >'" +
                                m_out.Dir() + "out' 2>'" + m_out.Dir() + "err'";
    const int status = std::system(command.c_str());
    const std::string err = Read(m_out.Path() / "err");
    ASSERT_TRUE(status >= 0 && (status & 0x7F) == 0) << err;
    EXPECT_EQ((status >> 8) & 0xFF, 0) << err;
    EXPECT_NE(err.find("The full-screen display cannot be used. The game runs in a window."),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("do not match this machine"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(folder + "setup-ran"));
}

} // namespace

// Writes cut short before the program last ended leave temporary files in
// its folders: the clean-up that the start of the only game of a folder runs
// clears them in the Save, Demos, ScrnShots (screenshots) and Shots
// (captured frames) folders and keeps the whole files. Run here inside the
// running program, on its own file system.
TEST(ProgramStartTest, TheStartsCleanUpClearsWhatWritesCutShortLeftInEveryFolderTheyWrite) {
    CTempFolder tmp;
    const std::string folder = LinkedProgramFolder(tmp, {"quor.ini", "save", "demos", "scrnshots", "shots"});
    std::filesystem::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "quor.ini", folder + "quor.ini");
    const std::vector<std::string> left = {"Save/quick.wsv.tmp", "Demos/last.wdm.tmp",
                                           "ScrnShots/Quor0000.bmp.tmp", "Shots/shot0001.bmp.tmp"};
    const std::vector<std::string> kept = {"ScrnShots/Quor0001.bmp", "Shots/shot0002.bmp"};
    ResetProgramRunState();
    bool cleaned = false;
    const int status = RunGameMainHeadless(
        folder, "",
        [&] {
            if (!GetMainMenu())
                return false;
            for (const std::string& name : left)
                tmp.Write("Game/" + name, "cut short");
            for (const std::string& name : kept)
                tmp.Write("Game/" + name, "whole");
            RemoveWriteLeftovers();
            cleaned = true;
            return true;
        },
        3000);
    SetInterfaceServices(nullptr);
    SetProgramDirectoryOverride(nullptr);
    ResetProgramRunState();
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(cleaned);
    for (const std::string& name : left)
        EXPECT_FALSE(tmp.Exists("Game/" + name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(tmp.Exists("Game/" + name)) << name;
}
