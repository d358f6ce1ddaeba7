// The map editor program as main starts it, on Qt's offscreen platform in a
// program folder on the starter content: a map named on its command line,
// the settings with their checks, the shared tables, the commands of its main
// window, and a clean end.
#include "QuorTestPaths.h"
#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "compat/mfc/SettingsStore.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/app/MainFrame.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/app/SplashWnd.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/QuorTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mfc;

namespace {

class QuorEditProgram : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
        setenv("TMPDIR", temp.Path().c_str(), 1);
        fs::permissions(temp.Path(), fs::perms::owner_all);
        g_bNoMapFileVersion = 0;
    }
    void TearDown() override {
        AfxPumpPendingMessages();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
        g_bNoMapFileVersion = 0;
    }
    std::string StarterCopy(const std::string& name) {
        const fs::path to = temp.Path() / "maps" / (name + ".wmp");
        fs::create_directories(to.parent_path());
        fs::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "MAPS/" + name + ".wmp", to);
        return to.string();
    }
    CSettingsStore Settings() {
        return CSettingsStore(CSettingsStore::PathFor("Brennick\\Quor", "QuorEdit"));
    }
    // Closes the main window as the user does and ends the program.
    static void Close(CQuorEditApp& app) {
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        frame->SendMessage(WM_CLOSE);
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        app.ExitInstance();
    }

    CTempFolder temp;
    CScriptedMessageBoxes boxes;
    CScriptedFileDialogs files;
};

// The editor starts with the map of its command line (the version switch
// first) and ends cleanly, writing its settings.
TEST_F(QuorEditProgram, OpensTheMapOfItsCommandLineAndEndsCleanly) {
    const std::string map = StarterCopy("Two Camps");
    {
        CQuorEditApp app;
        app.SetCommandLine({"/NoFileVersion", map});
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(g_bNoMapFileVersion, 1);
        CQuorEditDoc* doc = app.GetDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetPathName(), map);
        EXPECT_EQ(doc->m_strName, "Two Camps");
        EXPECT_NE(doc->GetOpenMapFile(), nullptr);
        // The document's host is the program's own: it reaches the strings.
        EXPECT_EQ(doc->Host().String(IDS_KINGDOM_WORD), "Kingdom");
        EXPECT_EQ(app.GetMainFrame()->GetWindowText().Str(), "Two Camps.wmp - Quor Map Editor");
        // The shared tables.
        EXPECT_EQ(app.m_playerColours[0], (TPlayerColour{128, 128, 128, 0}));
        // Player 1's bar of the starter content is red.
        EXPECT_EQ(app.m_playerColours[1], (TPlayerColour{40, 40, 224, 0}));
        EXPECT_EQ(app.m_toolIds, BuildToolIdList());
        // The tools exist and the select tool is current in the map view.
        EXPECT_EQ(EditState().currentToolId, TOOL_SELECT);
        ASSERT_NE(FindToolById(TOOL_SELECT), nullptr);
        EXPECT_EQ(EditState().currentTool, FindToolById(TOOL_SELECT));
        EXPECT_EQ(app.GetMainFrame()->m_wndView.GetDocument(), doc);
        EXPECT_FALSE(app.m_definitionLists[DEFLIST_UNITS_A].empty());
        EXPECT_FALSE(app.m_definitionLists[DEFLIST_BUILDINGS_A].empty());
        // The splash shows over the new window until a key is pressed.
        ASSERT_NE(CSplashWnd::Current(), nullptr);
        EXPECT_TRUE(CSplashWnd::Current()->IsWindowVisible());
        app.GetMainFrame()->SendMessage(WM_KEYDOWN, 'A');
        AfxPumpPendingMessages();
        EXPECT_EQ(CSplashWnd::Current(), nullptr);
        app.OnIdle(0);
        Close(app);
    }
    EXPECT_TRUE(boxes.m_shown.empty());
    CSettingsStore settings = Settings();
    settings.Load();
    EXPECT_EQ(settings.GetInt("Settings", "NewEmptyMapSize", 0), 128);
    EXPECT_FALSE(settings.GetString("Settings", "LastMapPath", "").empty());
    // The folder settings are only read, never written.
    EXPECT_FALSE(settings.Has("", "MapsDir"));
}

// Stored settings that do not fit the size table are replaced by their
// defaults; with no map named, the editor starts on a new map of the stored
// settings in its temporary file, which is gone at the end.
TEST_F(QuorEditProgram, StartsOnANewMapFromItsCheckedSettings) {
    {
        CSettingsStore settings = Settings();
        settings.Load();
        ASSERT_TRUE(settings.WriteInt("Settings", "NewEmptyMapSize", 100));
        ASSERT_TRUE(settings.WriteInt("Settings", "NewRndMapSize", 64));
        ASSERT_TRUE(settings.WriteInt("Settings", "NewRndMapPlayers", 8));
        ASSERT_TRUE(settings.WriteInt("Settings", "NewRndMapType", 1));
    }
    std::string temporary;
    {
        CQuorEditApp app;
        app.SetCommandLine({"-nologo"});
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(CSplashWnd::Current(), nullptr);
        const TNewMapSettings& s = GetNewMapSettings();
        EXPECT_EQ(s.emptySize, 128);
        EXPECT_EQ(s.rndPlayers, 2);
        EXPECT_EQ(s.rndType, 0);
        CQuorEditDoc* doc = app.GetDocument();
        EXPECT_EQ(doc->GetMapSize(), 128);
        EXPECT_FALSE(doc->IsModified());
        temporary = CQuorEditDoc::GetTempMapPath();
        EXPECT_TRUE(fs::exists(temporary));
        Close(app);
    }
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(boxes.m_shown.empty());
    CSettingsStore settings = Settings();
    settings.Load();
    EXPECT_EQ(settings.GetInt("Settings", "NewEmptyMapSize", 0), 128);
    EXPECT_EQ(settings.GetInt("Settings", "NewRndMapPlayers", 0), 2);
}

// A map that cannot be read is refused with a message and the editor goes on
// with a new map.
TEST_F(QuorEditProgram, ADamagedMapOnTheCommandLineGivesWayToANewMap) {
    const fs::path bad = temp.Path() / "bad.wmp";
    { std::ofstream(bad, std::ios::binary) << "not a map"; }
    CQuorEditApp app;
    app.SetCommandLine({bad.string()});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_NE(boxes.m_shown[0].text.find(bad.string()), std::string::npos);
    EXPECT_NE(app.GetDocument()->GetGameMap(), nullptr);
    EXPECT_EQ(app.GetDocument()->GetPathName(), "");
    // One new map: none is asked for again once the program runs.
    const std::string temporary = CQuorEditDoc::GetTempMapPath();
    AfxPumpPendingMessages();
    EXPECT_EQ(CQuorEditDoc::GetTempMapPath(), temporary);
    // A map that fails to open from the running editor gives way to a new
    // map too, asked for once the current event is done.
    files.Answer(bad.string());
    app.GetMainFrame()->SendCommand(ID_FILE_OPEN);
    EXPECT_EQ(boxes.m_shown.size(), 2u);
    EXPECT_EQ(app.GetDocument()->GetGameMap(), nullptr);
    AfxPumpPendingMessages();
    EXPECT_NE(app.GetDocument()->GetGameMap(), nullptr);
    Close(app);
}

// The window's commands: a new map is saved under the name the file dialog
// gives; closing with changes asks first, and Cancel keeps the window.
TEST_F(QuorEditProgram, SavesThroughItsCommandsAndAsksBeforeLosingWork) {
    CQuorEditApp app;
    app.SetCommandLine(std::vector<std::string>{});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    CQuorEditDoc* doc = app.GetDocument();
    const std::string path = (temp.Path() / "Saved.wmp").string();
    files.Answer(path);
    frame->SendCommand(ID_FILE_SAVE);
    ASSERT_EQ(files.m_requests.size(), 1u);
    EXPECT_FALSE(files.m_requests[0].open);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(frame->GetWindowText().Str(), "Saved.wmp - Quor Map Editor");

    frame->SendCommand(ID_MAP_OPTION_310);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->m_option310, 1);
    boxes.Answer(IDCANCEL);
    frame->SendMessage(WM_CLOSE);
    ASSERT_EQ(app.m_pMainWnd, frame);
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    boxes.Answer(IDYES);
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    // The engine still runs until the program ends: the saved map reads back.
    tagMapHandle* map = OpenMapFile(path.c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->option310, 1);
    CloseMapFile(map);
    app.ExitInstance();
}

TEST(QuorEditCommandLine, TheLastSwitchDecidesTheVersionCheck) {
    const struct {
        std::vector<std::string> args;
        int noFileVersion;
        const char* file;
    } cases[] = {
        {{"-NOFILEVERSION", "/maps/a.wmp"}, 1, "/maps/a.wmp"},
        {{"/nofileversion", "a.wmp"}, 1, "a.wmp"},
        {{"-NOFILEVERSION", "-other"}, 0, ""},
        {{"a.wmp", "b.wmp"}, 0, "a.wmp"},
        {{}, 0, ""},
    };
    for (const auto& c : cases) {
        CQuorEditCommandLineInfo info;
        ParseCommandLine(c.args, info);
        EXPECT_EQ(info.m_bNoFileVersion, c.noFileVersion);
        EXPECT_EQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_nShellCommand,
                  *c.file ? CQuorEditCommandLineInfo::FileOpen : CQuorEditCommandLineInfo::FileNew);
    }
}

// One tool per id: a class the palette lists twice gets one tool; the item
// tools come last whatever came before.
TEST(QuorEditTables, ToolListAndPlayerColours) {
    const std::vector<WORD> ids = BuildToolIdList();
    EXPECT_EQ(std::vector<WORD>(ids.begin(), ids.begin() + 6),
              (std::vector<WORD>{10145, 10150, 10149, 10146, 10147, 10148}));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), WORD(66)), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), WORD(1)), 1);
    EXPECT_EQ(std::vector<WORD>(ids.end() - 5, ids.end()), (std::vector<WORD>{80, 81, 103, 104, 106}));
    // Colour bars 8 rows high, 1 pixel wide: each row its player's 15-bit colour.
    std::vector<WORD> bars = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0, 0x4210, 0x7C1F, 0x03FF};
    const auto table = BuildPlayerColourTable(bars, 1, 8);
    EXPECT_EQ(table[0], (TPlayerColour{128, 128, 128, 0}));
    EXPECT_EQ(table[1], (TPlayerColour{0, 0, 0xF8, 0}));
    EXPECT_EQ(table[2], (TPlayerColour{0, 0xF8, 0, 0}));
    EXPECT_EQ(table[3], (TPlayerColour{0xF8, 0, 0, 0}));
    EXPECT_EQ(table[4], (TPlayerColour{0xF8, 0xF8, 0xF8, 0}));
}

} // namespace
