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
#include "mapeditor/dialogs/KingdomsDlg.h"
#include "mapeditor/dialogs/MediaDialogs.h"
#include "mapeditor/dialogs/NewMapDlg.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/QuorTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QTimer>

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

// A Save As that cannot write its target says which file it could not
// write: the one chosen, not the one the map came from.
TEST_F(QuorEditProgram, AFailedSaveAsNamesItsTarget) {
    CQuorEditApp app;
    app.SetCommandLine(std::vector<std::string>{});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    CQuorEditDoc* doc = app.GetDocument();
    const std::string source = (temp.Path() / "Source.wmp").string();
    files.Answer(source);
    frame->SendCommand(ID_FILE_SAVE);
    ASSERT_EQ(doc->GetPathName(), source);
    const std::string target = (temp.Path() / "no such folder" / "Target.wmp").string();
    files.Answer(target);
    frame->SendCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    const std::string& text = boxes.m_shown[0].text;
    EXPECT_NE(text.find(target), std::string::npos) << text;
    EXPECT_EQ(text.find(source), std::string::npos) << text;
    EXPECT_EQ(doc->GetPathName(), source);
    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
}

// Maps opened, saved under a new name or dropped on the window join the
// recent-file list, newest first; the list outlives a restart of the
// editor, its menu items open their maps, and a map that is gone leaves it.
TEST_F(QuorEditProgram, RecentFilesAndDroppedMapsOutliveARestart) {
    const std::string fords = StarterCopy("Four Fords");
    const std::string second = (temp.Path() / "Second.wmp").string();
    {
        CQuorEditApp app;
        app.SetCommandLine(std::vector<std::string>{"-nologo"});
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_NE(app.GetRecentFileList(), nullptr);
        EXPECT_EQ(app.GetRecentFileList()->GetSize(), 4);
        EXPECT_EQ(app.GetRecentFileList()->GetCount(), 0);
        frame->UpdateCommandStates();
        QAction* first = frame->FindCommandAction(ID_FILE_MRU_FILE1);
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(first->isEnabled());
        EXPECT_FALSE(frame->FindCommandAction(ID_FILE_MRU_FILE1 + 1)->isVisible());

        // A map file dropped on the window opens.
        QWidget* window = frame->GetWidget();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(fords))});
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(app.GetDocument()->GetPathName(), fords);

        files.Answer(second);
        frame->SendCommand(ID_FILE_SAVE_AS);
        ASSERT_EQ(app.GetDocument()->GetPathName(), second);
        frame->UpdateCommandStates();
        EXPECT_TRUE(first->text().startsWith("&1 ")) << first->text().toStdString();
        EXPECT_TRUE(first->text().endsWith("Second.wmp")) << first->text().toStdString();
        EXPECT_TRUE(first->isEnabled());
        EXPECT_TRUE(frame->FindCommandAction(ID_FILE_MRU_FILE1 + 1)->isVisible());
        Close(app);
    }
    CQuorEditApp app;
    app.SetCommandLine(std::vector<std::string>{"-nologo"});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    const CRecentFileList* list = app.GetRecentFileList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ((*list)[0], second);
    EXPECT_EQ((*list)[1], fords);
    // The older map opens from its item and moves to the top.
    frame->SendCommand(ID_FILE_MRU_FILE1 + 1);
    EXPECT_EQ(app.GetDocument()->GetPathName(), fords);
    EXPECT_EQ((*list)[0], fords);
    // A map that is gone says so and leaves the list.
    fs::remove(second);
    frame->SendCommand(ID_FILE_MRU_FILE1 + 1);
    EXPECT_FALSE(boxes.m_shown.empty());
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ((*list)[0], fords);
    AfxPumpPendingMessages();
    Close(app);
    CSettingsStore settings = Settings();
    settings.Load();
    EXPECT_EQ(settings.GetString("Recent File List", "File1", ""), fords);
    EXPECT_EQ(settings.GetString("Recent File List", "File2", ""), "");
}

// A map that fails to open leaves an untitled new map: the title no longer
// names the map shown before, and Save proposes "Untitled", not a piece of
// the old file's name.
TEST_F(QuorEditProgram, AFailedOpenLeavesAnUntitledMap) {
    const std::string fords = StarterCopy("Four Fords");
    const fs::path bad = temp.Path() / "bad.wmp";
    { std::ofstream(bad, std::ios::binary) << "not a map"; }
    CQuorEditApp app;
    app.SetCommandLine({"-nologo", fords});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    CQuorEditDoc* doc = app.GetDocument();
    ASSERT_EQ(frame->GetWindowText().Str(), "Four Fords.wmp - Quor Map Editor");
    files.Answer(bad.string());
    frame->SendCommand(ID_FILE_OPEN);
    ASSERT_EQ(boxes.m_shown.size(), 1u);
    EXPECT_EQ(doc->GetPathName(), "");
    EXPECT_EQ(frame->GetWindowText().Str(), "Untitled - Quor Map Editor");
    // The new map that takes its place is untitled too.
    AfxPumpPendingMessages();
    ASSERT_NE(doc->GetGameMap(), nullptr);
    EXPECT_EQ(doc->GetPathName(), "");
    EXPECT_EQ(doc->m_strName, "");
    EXPECT_EQ(frame->GetWindowText().Str(), "Untitled - Quor Map Editor");
    frame->SendCommand(ID_FILE_SAVE);
    ASSERT_EQ(files.m_requests.size(), 2u);
    EXPECT_EQ(files.m_requests[1].fileName, "Untitled.wmp");
    Close(app);
}

// The window object of the modal dialog that runs now, as its class.
template <class T> T* RunningDialog() {
    return dynamic_cast<T*>(CWnd::FromWidget(QApplication::activeModalWidget()));
}

// The program's modal dialogs run their own event loops, which no longer
// run once an earlier program in the same process has ended: these tests
// form a suite of their own (CTest runs each suite in its own process).
class QuorEditDialogs : public QuorEditProgram {};

// The kingdoms and media commands of the main window run their dialogs
// over the open map; the kingdoms reach the document only on OK.
TEST_F(QuorEditDialogs, KingdomsAndMediaCommandsRunTheirDialogs) {
    CQuorEditApp app;
    app.SetCommandLine(std::vector<std::string>{});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    CQuorEditDoc* doc = app.GetDocument();
    doc->SetModifiedFlag(false);
    const std::string before = doc->GetKingdomName(2);

    int forbiddenEntries = -1;
    bool ran = false;
    const auto edit = [&](bool ok) {
        QTimer::singleShot(0, [&, ok] {
            auto* dialog = RunningDialog<CKingdomsDlg>();
            ASSERT_NE(dialog, nullptr);
            ran = true;
            dialog->Page(KPAGE_GENERAL)->SetDlgItemText(kKingdomNameIds[1], "  Riverland ");
            dialog->ShowPage(KPAGE_FORBIDDEN);
            forbiddenEntries =
                static_cast<CKingdomsForbiddenPage*>(dialog->Page(KPAGE_FORBIDDEN))->m_wndList.GetCount();
            if (ok)
                dialog->OnOK();
            else
                dialog->OnCancel();
        });
        frame->SendCommand(ID_KINGDOMS);
    };
    edit(false);
    EXPECT_TRUE(ran);
    EXPECT_EQ(doc->GetKingdomName(2), before);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_GT(forbiddenEntries, 0) << "the application's definitions are offered";
    edit(true);
    EXPECT_EQ(doc->GetKingdomName(2), "Riverland");
    EXPECT_TRUE(doc->IsModified());

    for (const UINT command : {ID_MAP_IMAGES, ID_MAP_SOUNDS, ID_MAP_MIDIS}) {
        UINT shown = 0;
        QTimer::singleShot(0, [&] {
            auto* dialog = RunningDialog<CSelectMediaDlg>();
            ASSERT_NE(dialog, nullptr);
            shown = dialog->GetTemplateId();
            dialog->OnCancel();
        });
        frame->SendCommand(command);
        EXPECT_EQ(shown, command == ID_MAP_IMAGES ? 301u : command == ID_MAP_SOUNDS ? 252u : 302u);
    }
    doc->m_songs = {"USER\\a.mid"};
    QTimer::singleShot(0, [&] {
        auto* dialog = RunningDialog<CMidiListDlg>();
        ASSERT_NE(dialog, nullptr);
        dialog->OnOK();
    });
    frame->SendCommand(ID_MAP_SONGS);
    EXPECT_EQ(doc->m_songs, std::vector<std::string>{"USER\\a.mid"});
    doc->SetModifiedFlag(false);
    Close(app);
}

// The new-map dialog runs modally too: a suite of its own.
class QuorEditNewMap : public QuorEditProgram {};

// File > New over a map opened from the command line asks first, and the
// map stays shown while it asks; Cancel keeps the map with its file and its
// title, and Save writes that file without asking for a name. After OK the
// new map is "Untitled" and has no name of its own until it is saved: then
// the file's name, blank and all, is its title and its name.
TEST_F(QuorEditNewMap, CancelKeepsTheOpenMapAndANewMapIsUntitled) {
    const std::string map = StarterCopy("Two Camps");
    CQuorEditApp app;
    app.SetCommandLine({"-nologo", map});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    CQuorEditDoc* doc = app.GetDocument();
    const CGameMap* grid = doc->GetGameMap();
    const std::size_t objects = doc->AllObjects().size();
    ASSERT_GT(objects, 0u);
    bool asked = false;
    bool shownWhileAsking = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = RunningDialog<CNewMapDlg>();
        ASSERT_NE(dialog, nullptr);
        asked = true;
        shownWhileAsking = doc->GetGameMap() == grid && doc->AllObjects().size() == objects &&
                           frame->m_wndView.GetDocument() == doc;
        dialog->OnCancel();
    });
    frame->SendCommand(ID_FILE_NEW);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(shownWhileAsking);
    EXPECT_EQ(doc->GetGameMap(), grid);
    EXPECT_EQ(doc->AllObjects().size(), objects);
    EXPECT_EQ(doc->GetPathName(), map);
    EXPECT_EQ(doc->m_strName, "Two Camps");
    EXPECT_NE(doc->GetOpenMapFile(), nullptr);
    EXPECT_EQ(frame->GetWindowText().Str(), "Two Camps.wmp - Quor Map Editor");
    doc->SetModifiedFlag();
    frame->SendCommand(ID_FILE_SAVE);
    EXPECT_TRUE(files.m_requests.empty());
    EXPECT_FALSE(doc->IsModified());

    QTimer::singleShot(0, [&] {
        auto* dialog = RunningDialog<CNewMapDlg>();
        ASSERT_NE(dialog, nullptr);
        dialog->OnOK();
    });
    frame->SendCommand(ID_FILE_NEW);
    ASSERT_NE(doc->GetGameMap(), nullptr);
    EXPECT_EQ(doc->GetPathName(), "");
    EXPECT_EQ(doc->GetOpenMapFile(), nullptr);
    EXPECT_EQ(doc->m_strName, "");
    EXPECT_EQ(frame->GetWindowText().Str(), "Untitled - Quor Map Editor");

    const std::string hills = (temp.Path() / "maps" / "Three Hills.wmp").string();
    files.Answer(hills);
    frame->SendCommand(ID_FILE_SAVE);
    ASSERT_EQ(files.m_requests.size(), 1u);
    EXPECT_EQ(files.m_requests[0].fileName, "Untitled.wmp");
    EXPECT_TRUE(fs::exists(hills));
    EXPECT_EQ(doc->GetPathName(), hills);
    EXPECT_EQ(doc->m_strName, "Three Hills");
    ASSERT_NE(doc->GetOpenMapFile(), nullptr);
    EXPECT_STREQ(doc->GetOpenMapFile()->title, "Three Hills");
    EXPECT_EQ(frame->GetWindowText().Str(), "Three Hills.wmp - Quor Map Editor");
    // Save As proposes the map's file whole.
    frame->SendCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(files.m_requests.size(), 2u);
    EXPECT_EQ(files.m_requests[1].fileName, hills);
    Close(app);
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
