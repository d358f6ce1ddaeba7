// The map editor program started as its main starts it, on Qt's offscreen
// platform over the starter content, looked at from inside its own event
// loop: every seam that the program must install is installed (none is left
// at its do-nothing default), and every command of its menus, tool bars and
// keys reaches a handler, with a state update where the frame keeps one.
#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "compat/mfc/ResourceBundle.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/TerrainSets.h"
#include "mapeditor/app/MainFrame.h"
#include "mapeditor/app/MiniMap.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/tools/QuorTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mfc;

namespace {

// Commands whose dialogs and windows are still being built on other
// branches: they are expected to be handled like every other command, and
// fail here until those branches are merged.
const std::set<UINT> kCommandsStillToCome = {
    33215, // custom sounds dialog
    33220, // conversations dialog
    33149, // object list window
    33106, // object properties of the selection
};

// Commands whose state the frame keeps (enabled, checked or a radio mark).
std::set<UINT> UpdatedCommands() {
    std::set<UINT> ids = {32848, 32849, 33149, 33161, 33215, 33220,          32793,
                          33206, 32791, 32778, 32782, 32783, 32784,          32785,
                          33243, 33245, 33268, 33270, 33106, 32928,          33278,
                          33279, 33217, 33218, 33219, 33232, ID_PANE_PLAYER, ID_PANE_CURSOR};
    for (UINT id = 33223; id <= 33231; ++id)
        ids.insert(id);
    for (UINT id = 33246; id <= 33255; ++id)
        ids.insert(id);
    for (UINT id = 33271; id <= 33274; ++id)
        ids.insert(id);
    return ids;
}

void CollectMenu(const std::vector<TMenuItem>& items, std::set<UINT>& ids) {
    for (const TMenuItem& item : items) {
        if (item.popup)
            CollectMenu(item.children, ids);
        else if (item.command != 0)
            ids.insert(item.command);
    }
}

// Every command that a person can give: the main menu, the three tool bars
// and the keys, and the view's commands that no menu carries.
std::set<UINT> ProgramCommands() {
    const CResourceBundle& bundle = AfxGetResourceBundle();
    std::set<UINT> ids = {33106};
    if (const TMenuTemplate* menu = bundle.FindMenu(IDR_MAINFRAME))
        CollectMenu(menu->items, ids);
    for (const UINT bar : {UINT{IDR_MAINFRAME}, UINT{IDR_KINGDOM_BAR}, UINT{IDR_BRUSH_BAR}}) {
        if (const std::vector<UINT>* buttons = bundle.FindToolBar(bar))
            for (const UINT id : *buttons)
                if (id != 0)
                    ids.insert(id);
    }
    if (const std::vector<TAccelerator>* keys = bundle.FindAccelerators(IDR_MAINFRAME))
        for (const TAccelerator& key : *keys)
            ids.insert(key.command);
    return ids;
}

struct TSeam {
    const char* name;
    std::function<bool(CQuorEditApp&)> installed;
};

// The seams of the library and the editor that the program installs at its
// start, each with what shows that the real one is in place.
std::vector<TSeam> EditorSeamTable() {
    return {
        // The library's engine: definitions, terrain pictures and strings.
        {"LoadData: draw definitions", [](CQuorEditApp&) { return g_wDrawDefCount > 0; }},
        {"QuorLoadTerrain: terrain pictures",
         [](CQuorEditApp&) { return QuorGetTerrainBitmap(0) != nullptr; }},
        // The document speaks through the program, not its silent host.
        {"CQuorEditDoc::SetHost",
         [](CQuorEditApp& app) {
             CQuorEditDoc* doc = app.GetDocument();
             return doc != nullptr && !doc->Host().String(IDS_KINGDOM_WORD).empty() &&
                    doc->Host().String(IDS_KINGDOM_WORD) == EditorString(IDS_KINGDOM_WORD);
         }},
        {"SetEditorStringSource", [](CQuorEditApp&) { return GetEditorStringSource() != nullptr; }},
        // New fish shoals take the amount of the resource settings.
        {"LoadDefaultFishAmount", [](CQuorEditApp&) { return GetDefaultFishAmount() != 0; }},
        {"SetMainMiniMap",
         [](CQuorEditApp& app) {
             CMainFrame* frame = app.GetMainFrame();
             return frame != nullptr && frame->GetMiniMap() != nullptr &&
                    MainMiniMap() == &frame->GetMiniMap()->MiniMap();
         }},
        // Every tool of the tool id list exists, and the view is the
        // frame's active view.
        {"CreateTools",
         [](CQuorEditApp& app) {
             for (const WORD id : app.m_toolIds)
                 if (FindToolById(id) == nullptr)
                     return false;
             return !app.m_toolIds.empty();
         }},
        {"SetActiveView",
         [](CQuorEditApp& app) {
             CMainFrame* frame = app.GetMainFrame();
             return frame != nullptr && frame->GetActiveView() == &frame->m_wndView;
         }},
    };
}

class EditorProgram : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
        setenv("TMPDIR", temp.Path().c_str(), 1);
        fs::permissions(temp.Path(), fs::perms::owner_all);
    }
    void TearDown() override {
        AfxPumpPendingMessages();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
    }

    // Starts the program as main does, runs `look` once its event loop
    // runs, then closes the main window as the user does; the exit code.
    int Run(const std::function<void(CQuorEditApp&)>& look) {
        CQuorEditApp app;
        static char name[] = "QuorEdit";
        static char nologo[] = "-nologo";
        char* argv[] = {name, nologo, nullptr};
        app.SetCommandLine(2, argv);
        if (!app.InitInstance()) {
            app.ExitInstance();
            return -1;
        }
        QTimer::singleShot(0, [&app, &look] {
            look(app);
            if (CMainFrame* frame = app.GetMainFrame())
                frame->PostMessage(WM_CLOSE);
        });
        return app.Run();
    }

    CTempFolder temp;
    CScriptedMessageBoxes boxes;
};

TEST_F(EditorProgram, InstallsEverySeam) {
    std::vector<std::pair<std::string, bool>> seams;
    EXPECT_EQ(Run([&seams](CQuorEditApp& app) {
                  for (const TSeam& seam : EditorSeamTable())
                      seams.emplace_back(seam.name, seam.installed(app));
              }),
              0);
    ASSERT_FALSE(seams.empty());
    for (const auto& [name, installed] : seams)
        EXPECT_TRUE(installed) << name;
}

// Each command has a handler; where the frame keeps a command's state, its
// update handler answers. The commands still to come are listed apart so
// that their failures name them.
TEST_F(EditorProgram, HandlesEveryCommandOfItsMenusBarsAndKeys) {
    std::set<UINT> noHandler;
    std::set<UINT> noUpdate;
    std::set<UINT> commands;
    EXPECT_EQ(Run([&](CQuorEditApp& app) {
                  CMainFrame* frame = app.GetMainFrame();
                  ASSERT_NE(frame, nullptr);
                  commands = ProgramCommands();
                  for (const UINT id : commands)
                      if (!frame->OnCmdMsg(id, CN_COMMAND, nullptr, true))
                          noHandler.insert(id);
                  for (const UINT id : UpdatedCommands()) {
                      CCmdUI ui;
                      ui.m_nID = id;
                      if (!frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui) || !ui.m_bHandled)
                          noUpdate.insert(id);
                  }
              }),
              0);
    // The menus and bars were found.
    EXPECT_GT(commands.size(), 60u);
    for (const UINT id : noHandler) {
        if (kCommandsStillToCome.count(id) != 0)
            ADD_FAILURE() << "command " << id << " (still to come) has no handler";
        else
            ADD_FAILURE() << "command " << id << " has no handler";
    }
    for (const UINT id : noUpdate) {
        if (kCommandsStillToCome.count(id) != 0)
            ADD_FAILURE() << "command " << id << " (still to come) has no state update";
        else
            ADD_FAILURE() << "command " << id << " has no state update";
    }
}

} // namespace
