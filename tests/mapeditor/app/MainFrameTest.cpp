// The map editor's main frame as the program makes it, on Qt's offscreen
// platform over the starter content: its bars and panes, the view menu's
// toggles, the states of the tool commands, the tool-option bars that follow
// the tool, the object palette built from the game's data with its choices
// reaching the map view, and the bar layout kept in the settings.
#include "compat/mfc/ControlBars.h"
#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "compat/mfc/SettingsStore.h"
#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/TerrainSets.h"
#include "mapeditor/app/MainFrame.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/QuorTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mfc;

namespace {

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
        setenv("TMPDIR", temp.Path().c_str(), 1);
        fs::permissions(temp.Path(), fs::perms::owner_all);
    }
    void TearDown() override {
        if (app)
            Stop();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
    }
    CSettingsStore Settings() {
        CSettingsStore settings(CSettingsStore::PathFor("Brennick\\Quor", "QuorEdit"));
        settings.Load();
        return settings;
    }
    // The program on a new map, its window shown and its start-up events done.
    void Start() {
        app = std::make_unique<CQuorEditApp>();
        app->SetCommandLine({"-nologo"});
        ASSERT_TRUE(app->InitInstance());
        frame = app->GetMainFrame();
        ASSERT_NE(frame, nullptr);
        AfxPumpPendingMessages();
    }
    // Closes the window as the user does and ends the program.
    void Stop() {
        if (CMainFrame* f = app->GetMainFrame())
            f->SendMessage(WM_CLOSE);
        app->ExitInstance();
        app.reset();
        frame = nullptr;
        AfxPumpPendingMessages();
    }
    CCmdUI Update(UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui);
        return ui;
    }
    CObjectPaletteBar& Palette() { return frame->m_wndPalette; }
    // The tree item of an entry of tab `tab`, found by its entry.
    HTREEITEM ItemOf(int tab, const CObjectPaletteEntry* entry) {
        CPaletteTreeCtrl* tree = Palette().GetTree(tab);
        std::function<HTREEITEM(HTREEITEM)> find = [&](HTREEITEM from) -> HTREEITEM {
            for (HTREEITEM item = from; item != nullptr; item = tree->GetNextSiblingItem(item)) {
                if (tree->GetItemData(item) == reinterpret_cast<DWORD_PTR>(entry))
                    return item;
                if (HTREEITEM child = tree->GetChildItem(item); child != nullptr) {
                    if (HTREEITEM found = find(child))
                        return found;
                }
            }
            return nullptr;
        };
        return find(tree->GetRootItem());
    }
    // Chooses an entry in its tree as the user does.
    void Choose(int tab, const CObjectPaletteEntry* entry) {
        Palette().SelectTab(tab);
        AfxPumpPendingMessages();
        HTREEITEM item = ItemOf(tab, entry);
        ASSERT_NE(item, nullptr);
        Palette().GetTree(tab)->SelectItem(item);
        AfxPumpPendingMessages();
    }

    CTempFolder temp;
    CScriptedMessageBoxes boxes;
    std::unique_ptr<CQuorEditApp> app;
    CMainFrame* frame = nullptr;
};

// The frame's bars and panes after start-up: the main tool bar, the kingdom
// bar of the select tool, no brush bar, three panes with the current
// player's name, and the palette docked at the left with its four tabs.
TEST_F(MainFrameTest, MakesItsBarsPanesAndPalette) {
    Start();
    EXPECT_EQ(CMainFrame::Current(), frame);
    EXPECT_TRUE(frame->m_wndToolBar.IsVisible());
    EXPECT_TRUE(frame->m_wndKingdomBar.IsVisible());
    EXPECT_FALSE(frame->m_wndBrushBar.IsVisible());
    EXPECT_EQ(frame->m_wndToolBar.GetDockBarID(), AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(frame->m_wndKingdomBar.GetButtons().size(), 10u);
    EXPECT_EQ(frame->m_wndBrushBar.GetButtons().size(), 6u);
    // The kingdom and brush buttons have pictures of their own.
    for (const UINT id :
         {UINT{ID_PLAYER_1}, UINT{ID_PLAYER_9}, UINT{ID_PLAYER_10}, UINT{ID_BRUSH_0}, UINT{ID_BRUSH_9}})
        EXPECT_NE(LoadIcon(id), nullptr) << id;
    ASSERT_EQ(frame->m_wndStatusBar.GetCount(), 3);
    EXPECT_EQ(frame->m_wndStatusBar.CommandToIndex(ID_PANE_PLAYER), 1);
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(1).Str(), app->GetDocument()->GetPlayerRecordName(1));
    EXPECT_TRUE(Palette().IsVisible());
    EXPECT_EQ(Palette().GetDockBarID(), AFX_IDW_DOCKBAR_LEFT);
    ASSERT_EQ(Palette().GetTabCount(), 4);
    const int groups[] = {1000, 3000, 2000, 4000};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Palette().GetTabGroup(i), groups[i]);
        EXPECT_FALSE(Palette().Entries(i).empty()) << "tab " << i;
    }
    EXPECT_EQ(Palette().GetCurSel(), 0);
    // The tabs show below the trees in as many rows as their whole captions
    // need, each with a picture of its own, its silver ground left out.
    const auto* tabBar = Palette().GetTabCtrl().GetWidget()->findChild<QTabBar*>();
    ASSERT_NE(tabBar, nullptr);
    const auto* rows = Palette().GetTabCtrl().GetWidget()->findChild<QWidget*>("TabRows");
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->isVisible());
    const QList<QToolButton*> tabButtons = rows->findChildren<QToolButton*>();
    ASSERT_EQ(tabButtons.size(), 4);
    for (const QToolButton* button : tabButtons) {
        EXPECT_TRUE(rows->rect().contains(button->geometry())) << button->text().toStdString();
        EXPECT_GE(button->width(), button->sizeHint().width()) << "the caption is whole";
    }
    EXPECT_EQ(tabButtons[0]->text(), tabBar->tabText(0));
    EXPECT_TRUE(tabButtons[0]->isChecked());
    const QWidget* tree = Palette().GetTree(0)->GetWidget();
    EXPECT_LE(tree->geometry().bottom(), rows->mapTo(tree->parentWidget(), QPoint(0, 0)).y());
    std::vector<QImage> pictures;
    for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(tabBar->tabIcon(i).isNull()) << "tab " << i;
        ASSERT_FALSE(tabButtons[i]->icon().isNull()) << "tab " << i;
        pictures.push_back(
            tabBar->tabIcon(i).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(qAlpha(pictures.back().pixel(0, 0)), 0) << "tab " << i;
        for (int j = 0; j < i; ++j)
            EXPECT_NE(pictures[static_cast<size_t>(j)], pictures.back()) << "tabs " << j << " and " << i;
    }
    // The palette's close button and the view menu hide it; the menu shows
    // it again, as it does the tool bar and the status bar.
    struct TToggle {
        UINT command;
        CControlBar* bar;
    };
    for (const TToggle& t :
         {TToggle{ID_VIEW_PALETTE, &Palette()}, TToggle{ID_VIEW_TOOLBAR, &frame->m_wndToolBar},
          TToggle{ID_VIEW_STATUS_BAR, &frame->m_wndStatusBar}}) {
        EXPECT_EQ(Update(t.command).m_nCheck, 1) << t.command;
        frame->SendCommand(t.command);
        EXPECT_FALSE(t.bar->IsVisible()) << t.command;
        EXPECT_EQ(Update(t.command).m_nCheck, 0) << t.command;
        frame->SendCommand(t.command);
        EXPECT_TRUE(t.bar->IsVisible()) << t.command;
    }
    auto* dock = qobject_cast<QDockWidget*>(Palette().GetBarWidget());
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->features() & QDockWidget::DockWidgetClosable);
    dock->close();
    EXPECT_FALSE(Palette().IsVisible());
    EXPECT_EQ(Update(ID_VIEW_PALETTE).m_nCheck, 0);
    frame->SendCommand(ID_VIEW_PALETTE);
    EXPECT_TRUE(Palette().IsVisible());
}

// The status panes: the player's name, the two codes without a kingdom, an
// empty text for anything else, and the cursor's tile.
TEST_F(MainFrameTest, StatusPanesShowThePlayerAndTheCursorTile) {
    Start();
    struct TCase {
        BYTE player;
        std::string text;
    };
    const TCase cases[] = {
        {3, app->GetDocument()->GetPlayerRecordName(3)}, {9, "Neutral"}, {10, "No owner"}, {0, ""}, {11, ""}};
    for (const TCase& c : cases) {
        EditState().currentPlayer = c.player;
        frame->SendMessage(WM_STATUS_PANE, ID_PANE_PLAYER);
        EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(1).Str(), c.text) << int(c.player);
    }
    frame->SendMessage(WM_STATUS_PANE, ID_PANE_CURSOR, MAKELPARAM(12, 300));
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(2).Str(), "Tile (12, 300)");
    // Another pane is left alone.
    frame->SendMessage(WM_STATUS_PANE, 5, MAKELPARAM(1, 1));
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(2).Str(), "Tile (12, 300)");
}

// The enabled states and marks of the tool commands over tool, brush,
// player and tree states.
TEST_F(MainFrameTest, CommandStatesFollowTheEditingState) {
    Start();
    struct TCase {
        const char* what;
        std::function<void(TEditState&)> set;
        UINT command;
        bool enabled;
        bool marked;
    };
    const TCase cases[] = {
        {"select tool", [](TEditState& s) { s.currentToolId = TOOL_SELECT; }, ID_TOOL_SELECT, true, true},
        {"start tool is not select", [](TEditState& s) { s.currentToolId = TOOL_START_LOCATION; },
         ID_TOOL_SELECT, true, false},
        {"start tool", [](TEditState& s) { s.currentToolId = TOOL_START_LOCATION; }, ID_TOOL_START_LOCATION,
         true, true},
        {"brush 1 off for select", [](TEditState& s) { s.currentToolId = TOOL_SELECT; }, ID_BRUSH_1, false,
         false},
        {"brush 0 for terrain",
         [](TEditState& s) {
             s.currentToolId = TOOL_TERRAIN;
             s.terrainBrushSize = 0;
         },
         ID_BRUSH_0, true, true},
        {"brush 0 off for trees",
         [](TEditState& s) {
             s.currentToolId = TOOL_TREES;
             s.terrainBrushSize = 1;
         },
         ID_BRUSH_0, false, false},
        {"terrain brush 5",
         [](TEditState& s) {
             s.currentToolId = TOOL_TERRAIN;
             s.terrainBrushSize = 5;
         },
         ID_BRUSH_5, true, true},
        {"tree brush 3",
         [](TEditState& s) {
             s.currentToolId = TOOL_TREES;
             s.treeBrushSize = 3;
             s.terrainBrushSize = 9;
         },
         ID_BRUSH_3, true, true},
        {"tree brush is not the terrain's",
         [](TEditState& s) {
             s.currentToolId = TOOL_TREES;
             s.treeBrushSize = 3;
             s.terrainBrushSize = 9;
         },
         ID_BRUSH_9, true, false},
        {"erase brush 7",
         [](TEditState& s) {
             s.currentToolId = TOOL_ERASE_PATCH;
             s.eraseBrushSize = 7;
         },
         ID_BRUSH_7, true, true},
        {"brush off for cliffs", [](TEditState& s) { s.currentToolId = TOOL_CLIFF; }, ID_BRUSH_1, false,
         false},
        {"player 2 of a placement",
         [](TEditState& s) {
             s.currentToolId = 1;
             s.currentPlayer = 2;
         },
         ID_PLAYER_1 + 1, true, true},
        {"no player mark with the select tool",
         [](TEditState& s) {
             s.currentToolId = TOOL_SELECT;
             s.currentPlayer = 2;
         },
         ID_PLAYER_1 + 1, true, false},
        {"player 9 off for start locations", [](TEditState& s) { s.currentToolId = TOOL_START_LOCATION; },
         ID_PLAYER_9, false, false},
        {"player 10 off for start locations", [](TEditState& s) { s.currentToolId = TOOL_START_LOCATION; },
         ID_PLAYER_10, false, false},
        {"player 10 of a placement",
         [](TEditState& s) {
             s.currentToolId = 76;
             s.currentPlayer = 10;
         },
         ID_PLAYER_10, true, true},
        {"tree add mode", [](TEditState& s) { s.treeAddMode = 1; }, ID_TREE_ADD_MODE, true, true},
        {"tree density 40", [](TEditState& s) { s.treeDensity = 40; }, ID_TREE_DENSITY_10 + 3, true, true},
        {"tree density not 50", [](TEditState& s) { s.treeDensity = 40; }, ID_TREE_DENSITY_10 + 4, true,
         false},
        {"delete needs a selection", [](TEditState& s) { s.currentToolId = TOOL_SELECT; }, ID_EDIT_DELETE,
         false, false},
        {"rules editor opens over the open map", [](TEditState&) {}, ID_RULES_DIALOG, true, false},
        {"conversations open over the open map", [](TEditState&) {}, ID_CONVERSATIONS_DIALOG, true, false},
        {"custom sounds open over the open map", [](TEditState&) {}, ID_CUSTOM_SOUNDS_DIALOG, true, false},
        {"no custom minimap picture in the map", [](TEditState&) {}, ID_MAP_OPTION_310, false, false},
    };
    for (const TCase& c : cases) {
        const WORD tool = EditState().currentToolId;
        c.set(EditState());
        const CCmdUI ui = Update(c.command);
        EXPECT_TRUE(ui.m_bHandled) << c.what;
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.what;
        EXPECT_EQ(ui.m_nCheck != 0, c.marked) << c.what;
        EditState().currentToolId = tool;
    }
    // The palette's tab commands mark the selected tab, and one pressed
    // while the palette is hidden shows it.
    frame->SendCommand(ID_VIEW_PALETTE);
    ASSERT_FALSE(Palette().IsVisible());
    frame->SendCommand(ID_PALETTE_TAB_FIRST + 2);
    EXPECT_TRUE(Palette().IsVisible());
    EXPECT_EQ(Palette().GetCurSel(), 2);
    EXPECT_EQ(Update(ID_PALETTE_TAB_FIRST + 2).m_nCheck, 1);
    EXPECT_EQ(Update(ID_PALETTE_TAB_FIRST).m_nCheck, 0);
}

// The first tab from the loaded terrain set and the draw definitions: the
// terrains and the cliffs, the trees, the categories of ground patches,
// ground objects and ruins with their members, and the resources.
TEST_F(MainFrameTest, TheFirstTabComesFromTheTerrainSetAndTheDrawDefinitions) {
    Start();
    const TPaletteEntries& top = Palette().Entries(0);
    ASSERT_EQ(top.size(), 7u);
    const CObjectPaletteEntry& terrains = *top[0];
    EXPECT_EQ(terrains.message, 0u);
    ASSERT_EQ(terrains.children.size(), static_cast<size_t>(QuorGetTerrainCnt()) + 1);
    for (int i = 0; i < QuorGetTerrainCnt(); ++i) {
        const CObjectPaletteEntry& t = *terrains.children[static_cast<size_t>(i)];
        EXPECT_EQ(t.text, QuorGetTerrainName(i));
        EXPECT_EQ(t.message, 1133u);
        EXPECT_EQ(t.classId, TOOL_TERRAIN);
        EXPECT_EQ(t.parameter, i);
    }
    EXPECT_EQ(terrains.children.back()->classId, TOOL_CLIFF);

    const CObjectPaletteEntry& trees = *top[1];
    EXPECT_EQ(trees.message, 1136u);
    EXPECT_EQ(trees.parameter, QuorGetTreeCount() << 16);
    EXPECT_EQ(trees.selectableHeading, 1u);
    ASSERT_FALSE(trees.children.empty());
    EXPECT_EQ(trees.children.back()->text, "Delete");
    EXPECT_EQ(trees.children.back()->parameter, 0);

    // The scenery headings name their classes; a definition without a
    // palette category is not listed.
    EXPECT_EQ(top[2]->text, FindObjectDef(108)->displayName);
    EXPECT_EQ(top[3]->text, FindObjectDef(107)->displayName);
    for (size_t h = 2; h <= 5; ++h) {
        for (const auto& category : top[h]->children) {
            EXPECT_FALSE(category->text.empty());
            for (const auto& member : category->children)
                EXPECT_TRUE(member->drawDef != nullptr || member->message == 1142u);
        }
    }
    EXPECT_EQ(top[2]->children.back()->message, 1142u);
    EXPECT_EQ(top[4]->text, "Water Objects");

    const CObjectPaletteEntry& resources = *top[6];
    EXPECT_EQ(resources.text, "Resources");
    for (const auto& r : resources.children) {
        EXPECT_TRUE(r->classId == 76 || r->classId == 78);
        EXPECT_EQ(r->message, 1135u);
        ASSERT_NE(r->drawDef, nullptr);
        EXPECT_EQ(r->children.size(), static_cast<size_t>(r->drawDef->rows));
        for (size_t j = 0; j < r->children.size(); ++j)
            EXPECT_EQ(r->children[j]->parameter, static_cast<int>(j));
    }
}

// The buildings and units tabs list by race group every class the data
// has, in the groups' order; the items tab one heading per item kind with
// an entry per image.
TEST_F(MainFrameTest, TheOtherTabsListTheClassesTheDataHas) {
    Start();
    struct TTab {
        int tab;
        size_t groups;
        DWORD message;
    };
    for (const TTab& t : {TTab{1, 4, 1138}, TTab{2, 5, 1137}}) {
        const TPaletteEntries& groups = Palette().Entries(t.tab);
        ASSERT_EQ(groups.size(), t.groups) << t.tab;
        size_t listed = 0;
        for (const auto& group : groups) {
            EXPECT_EQ(group->message, 0u);
            for (const auto& entry : group->children) {
                ++listed;
                EXPECT_EQ(entry->message, t.message);
                const TObjectDef* def = FindObjectDef(static_cast<WORD>(entry->classId));
                ASSERT_NE(def, nullptr) << entry->classId;
                EXPECT_FALSE(entry->text.empty());
            }
        }
        EXPECT_GT(listed, 0u);
    }
    // The European peasant first, with its race.
    const CObjectPaletteEntry& first = *Palette().Entries(2)[0]->children[0];
    EXPECT_EQ(first.classId, 1u);
    EXPECT_EQ(first.parameter, 1);
    EXPECT_EQ(Palette().Entries(2)[0]->text, "European");

    for (const auto& heading : Palette().Entries(3)) {
        EXPECT_EQ(heading->message, 1139u);
        EXPECT_EQ(heading->selectableHeading, 1u);
        EXPECT_EQ(heading->variantCount, heading->children.size());
        for (size_t j = 0; j < heading->children.size(); ++j) {
            EXPECT_EQ(heading->children[j]->variantIndex, j);
            EXPECT_EQ(heading->children[j]->variantKind, heading->variantKind);
        }
    }
}

// A choice in the palette reaches the map view: the tool of the entry
// becomes current with its values, and the tool-option bars follow; a
// heading without a message does nothing.
TEST_F(MainFrameTest, AChoiceInThePaletteMakesItsToolCurrent) {
    Start();
    const CObjectPaletteEntry& terrain = *Palette().Entries(0)[0]->children[1];
    Choose(0, &terrain);
    EXPECT_EQ(EditState().currentToolId, TOOL_TERRAIN);
    EXPECT_EQ(EditState().terrainType, 1);
    EXPECT_TRUE(frame->m_wndBrushBar.IsVisible());
    EXPECT_FALSE(frame->m_wndKingdomBar.IsVisible());

    const CObjectPaletteEntry& cliffs = *Palette().Entries(0)[0]->children.back();
    Choose(0, &cliffs);
    EXPECT_EQ(EditState().currentToolId, TOOL_CLIFF);
    EXPECT_FALSE(frame->m_wndBrushBar.IsVisible());
    EXPECT_FALSE(frame->m_wndKingdomBar.IsVisible());
    frame->SendCommand(ID_TOOL_SELECT);
    EXPECT_TRUE(frame->m_wndKingdomBar.IsVisible());

    // A building of the Asian group: its class and race; it belongs to a
    // player, so the kingdom bar shows.
    const CObjectPaletteEntry& building = *Palette().Entries(1)[1]->children[0];
    Choose(1, &building);
    EXPECT_EQ(EditState().currentToolId, building.classId);
    EXPECT_EQ(EditState().currentRace, 3);
    ASSERT_NE(EditState().currentObject, nullptr);
    EXPECT_TRUE(frame->m_wndKingdomBar.IsVisible());

    // A resource belongs to no one: neither bar.
    const CObjectPaletteEntry& gold = *Palette().Entries(0)[6]->children[0];
    Choose(0, &gold);
    EXPECT_EQ(EditState().currentToolId, gold.classId);
    EXPECT_FALSE(frame->m_wndKingdomBar.IsVisible());
    EXPECT_FALSE(frame->m_wndBrushBar.IsVisible());

    // A heading with no message keeps the tool.
    Choose(2, Palette().Entries(2)[0].get());
    EXPECT_EQ(EditState().currentToolId, TOOL_SELECT);
}

// Pressing the entry that is already chosen chooses it again; pressing
// another one chooses it once, through the selection change. Changing tabs
// while another tool is current returns to the select tool.
TEST_F(MainFrameTest, PressingTheChosenEntryChoosesItAgain) {
    Start();
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(0, 0, 1000, 700);
    AfxPumpPendingMessages();
    CPaletteTreeCtrl* tree = Palette().GetTree(0);
    const TPaletteEntries& top = Palette().Entries(0);
    const auto press = [&](const CObjectPaletteEntry* entry) {
        RECT r{};
        ASSERT_TRUE(tree->GetItemRect(ItemOf(0, entry), &r));
        auto* widget = qobject_cast<QTreeWidget*>(tree->GetWidget());
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {},
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        AfxPumpPendingMessages();
    };
    press(top[1].get()); // the trees heading
    EXPECT_EQ(EditState().currentToolId, TOOL_TREES);
    frame->SendCommand(ID_TOOL_SELECT);
    ASSERT_EQ(EditState().currentToolId, TOOL_SELECT);
    press(top[1].get());
    EXPECT_EQ(EditState().currentToolId, TOOL_TREES);

    // Another tab: back to the select tool.
    Palette().GetTabCtrl().SetCurSel(0);
    frame->SendCommand(ID_PALETTE_TAB_FIRST + 3);
    AfxPumpPendingMessages();
    EXPECT_EQ(EditState().currentToolId, TOOL_SELECT);
    EXPECT_EQ(Palette().GetCurSel(), 3);
}

// The palette's sizes come from the settings with the minimum and an upper
// bound; the layout (which bars show, where the palette docks) and the
// sizes are written back at the end and found again at the next start. A
// layout that does not read leaves the bars where the frame puts them.
TEST_F(MainFrameTest, KeepsTheBarLayoutAndSizesInTheSettings) {
    {
        CSettingsStore settings = Settings();
        const char* section = "BarState-SCBar-59426";
        ASSERT_TRUE(settings.WriteInt(section, "sizeVertCX", 10));
        ASSERT_TRUE(settings.WriteInt(section, "sizeVertCY", -40));
        ASSERT_TRUE(settings.WriteInt(section, "sizeHorzCX", 250));
        ASSERT_TRUE(settings.WriteInt(section, "sizeFloatCX", 1000000));
        ASSERT_TRUE(settings.WriteString("BarState", "Layout", "not a layout"));
    }
    Start();
    // The sizes as the settings give them (the layout may widen the window
    // to what its contents need once it shows).
    Palette().LoadState(CMainFrame::kBarStateProfile);
    EXPECT_EQ(Palette().m_szVert.cx, 33);
    EXPECT_EQ(Palette().m_szVert.cy, 32);
    EXPECT_EQ(Palette().m_szHorz.cx, 250);
    EXPECT_EQ(Palette().m_szHorz.cy, 190);
    EXPECT_EQ(Palette().m_szFloat.cx, CSizingControlBar::kMaxBarSize);
    EXPECT_TRUE(Palette().IsVisible());
    EXPECT_EQ(Palette().GetDockBarID(), AFX_IDW_DOCKBAR_LEFT);

    // The palette docks at the left or right only.
    auto* dock = qobject_cast<QDockWidget*>(Palette().GetBarWidget());
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    frame->DockControlBar(&Palette(), AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(Palette().GetDockBarID(), AFX_IDW_DOCKBAR_LEFT);
    frame->DockControlBar(&Palette(), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(Palette().GetDockBarID(), AFX_IDW_DOCKBAR_RIGHT);
    Palette().m_szVert = CSize(260, 400);
    frame->SendCommand(ID_VIEW_TOOLBAR);
    Stop();

    {
        CSettingsStore settings = Settings();
        EXPECT_EQ(settings.GetInt("BarState-SCBar-59426", "sizeVertCX", 0), 260);
        EXPECT_EQ(settings.GetInt("BarState-SCBar-59426", "sizeHorzCX", 0), 250);
        EXPECT_NE(settings.GetString("BarState", "Layout", "not a layout"), "not a layout");
    }
    Start();
    EXPECT_EQ(Palette().m_szVert.cx, 260);
    EXPECT_EQ(Palette().GetBarSize().cx, 260);
    EXPECT_EQ(Palette().GetDockBarID(), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_TRUE(Palette().IsVisible());
    EXPECT_FALSE(frame->m_wndToolBar.IsVisible());
}

// A palette left floating where no screen shows it comes back where the
// user sees it, and no window of the frame turns into a platform window of
// its own on the way (a floating bar that docks again stays part of the
// frame's picture), so that the windows all end cleanly, the minimap beside
// them.
TEST_F(MainFrameTest, AFloatingPaletteOffScreenComesBack) {
    Start();
    auto* floating = qobject_cast<QDockWidget*>(Palette().GetBarWidget());
    floating->setFloating(true);
    floating->move(-20000, -20000);
    AfxPumpPendingMessages();
    ASSERT_TRUE(Palette().IsFloating());
    Stop();
    Start();
    EXPECT_TRUE(Palette().IsVisible());
    if (Palette().IsFloating()) {
        const QRect place = qobject_cast<QDockWidget*>(Palette().GetBarWidget())->frameGeometry();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(place));
    } else {
        EXPECT_EQ(Palette().GetDockBarID(), AFX_IDW_DOCKBAR_LEFT);
    }
    ASSERT_NE(frame->GetMiniMap(), nullptr);
    frame->ShowMiniMap();
    AfxPumpPendingMessages();
    for (const QWidget* child : frame->GetMainWindow()->findChildren<QWidget*>())
        EXPECT_TRUE(child->isWindow() || !child->testAttribute(Qt::WA_NativeWindow))
            << child->metaObject()->className();
}

} // namespace
