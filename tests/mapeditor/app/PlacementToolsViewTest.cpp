// The placement, wall and area tools in the running map editor, on Qt's
// offscreen platform: the object palette's messages make a tool current, and
// mouse and key events on the map view place buildings, units, gates and
// walls, turn previews and pick the area of a rule.
#include "QuorTestPaths.h"
#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "compat/mfc/Wnd.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/app/MainFrame.h"
#include "mapeditor/app/ObjectPaletteEntry.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/AreaPicking.h"
#include "mapeditor/model/Buildings.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/WallRun.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/PlacementTools.h"
#include "mapeditor/tools/QuorTool.h"
#include "mapeditor/tools/RectTool.h"
#include "mapeditor/tools/WallTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace mfc;

namespace {

class PlacementToolsView : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
        setenv("TMPDIR", temp.Path().c_str(), 1);
        std::filesystem::permissions(temp.Path(), std::filesystem::perms::owner_all);
        g_bNoMapFileVersion = 0;
        app = std::make_unique<CQuorEditApp>();
        app->SetCommandLine({"-nologo"});
        ASSERT_TRUE(app->InitInstance());
        view = &app->GetMainFrame()->m_wndView;
        doc = app->GetDocument();
        ASSERT_NE(doc, nullptr);
        // The view takes the whole window: the object palette is hidden.
        app->GetMainFrame()->SendCommand(ID_VIEW_PALETTE);
        view->MoveWindow(0, 0, 800, 600);
        AfxPumpPendingMessages();
        CRect client;
        view->GetClientRect(&client);
        // The points of the tests lie away from the edges that scroll.
        ASSERT_GE(client.Width(), 640);
        ASSERT_GE(client.Height(), 480);
    }
    void TearDown() override {
        if (app) {
            // The placed objects are not to be saved: closing asks nothing.
            if (doc)
                doc->SetModifiedFlag(false);
            if (CMainFrame* frame = app->GetMainFrame())
                frame->SendMessage(WM_CLOSE);
            app->ExitInstance();
        }
        AfxPumpPendingMessages();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
    }
    // The palette's choice of a class, as its entry sends it.
    void Choose(UINT message, WORD classId, std::int32_t parameter = 1) {
        entry = std::make_unique<CObjectPaletteEntry>();
        entry->message = message;
        entry->classId = classId;
        entry->parameter = parameter;
        view->SendMessage(message, 0, reinterpret_cast<LPARAM>(entry.get()));
        AfxPumpPendingMessages();
    }
    static LPARAM At(int x, int y) { return MAKELPARAM(UINT(x), UINT(y)); }
    // The centre of a tile in client points (the view is not scrolled).
    static LPARAM Tile(int x, int y) { return At(x * 32 + 16, y * 32 + 16); }
    void Move(LPARAM point, UINT flags = 0) { view->SendMessage(WM_MOUSEMOVE, flags, point); }
    void Click(LPARAM point) {
        Move(point);
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, point);
        view->SendMessage(WM_LBUTTONUP, 0, point);
    }
    void Key(UINT key) {
        view->SendMessage(WM_KEYDOWN, key, 0);
        view->SendMessage(WM_KEYUP, key, 0);
    }
    std::vector<CVisualObj*> ObjectsOf(WORD classId) const {
        std::vector<CVisualObj*> out;
        for (CVisualObj* obj : doc->AllObjects())
            if (obj->GetClassId() == classId)
                out.push_back(obj);
        return out;
    }
    CVisualObj* Preview() const { return EditState().currentObject.get(); }

    CTempFolder temp;
    CScriptedMessageBoxes boxes;
    std::unique_ptr<CQuorEditApp> app;
    std::unique_ptr<CObjectPaletteEntry> entry;
    CQuorEditView* view = nullptr;
    CQuorEditDoc* doc = nullptr;
};

// Every placeable class has its tool in the program's tool list, in the
// group of its palette tab.
TEST_F(PlacementToolsView, EveryPlaceableClassHasItsTool) {
    struct TCase {
        WORD id;
        int group;
    };
    for (TCase c :
         {TCase{3, TOOLGROUP_UNITS}, TCase{44, TOOLGROUP_BUILDINGS}, TCase{61, TOOLGROUP_BUILDINGS},
          TCase{62, TOOLGROUP_BUILDINGS}, TCase{64, TOOLGROUP_NONE}, TCase{67, TOOLGROUP_BUILDINGS},
          TCase{76, TOOLGROUP_TERRAIN}, TCase{83, TOOLGROUP_BUILDINGS}, TCase{106, TOOLGROUP_ITEMS},
          TCase{108, TOOLGROUP_TERRAIN}, TCase{115, TOOLGROUP_NONE}, TCase{TOOL_AREA, TOOLGROUP_NONE}}) {
        CQuorTool* tool = FindToolById(c.id);
        ASSERT_NE(tool, nullptr) << c.id;
        EXPECT_EQ(tool->GetGroup(), c.group) << c.id;
    }
    EXPECT_NE(dynamic_cast<CWallTool*>(FindToolById(61)), nullptr);
    EXPECT_NE(dynamic_cast<CGateTool*>(FindToolById(68)), nullptr);
    EXPECT_NE(dynamic_cast<CRectTool*>(FindToolById(TOOL_AREA)), nullptr);
}

// The building's preview follows the mouse; a click places a building where
// it fits and nothing where another stands; the digit keys change the owner
// of the next one; a right click goes back to the select tool.
TEST_F(PlacementToolsView, BuildingsArePlacedWhereThePreviewFits) {
    Choose(WM_PALETTE_BUILDING, 44, 2);
    ASSERT_EQ(EditState().currentToolId, 44);
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(EditState().currentRace, 2);
    Move(Tile(8, 8));
    const TEditRect footprint = Preview()->GetTileRect();
    EXPECT_EQ(footprint.left, 8 - footprint.Width() / 2);
    EXPECT_EQ(footprint.top, 8 - footprint.Height() / 2);

    Click(Tile(8, 8));
    ASSERT_EQ(ObjectsOf(44).size(), 1u);
    CVisualObj* castle = ObjectsOf(44).front();
    EXPECT_EQ(castle->tileX, footprint.left);
    EXPECT_EQ(castle->GetOwner(), 1);
    EXPECT_EQ(dynamic_cast<CQuorObj&>(*castle).race, 2);
    EXPECT_TRUE(doc->IsModified());
    Click(Tile(9, 9));
    EXPECT_EQ(ObjectsOf(44).size(), 1u) << "it would overlap the first";

    Key('3');
    EXPECT_EQ(EditState().currentPlayer, 3);
    EXPECT_EQ(Preview()->GetOwner(), 3);
    Click(Tile(16, 8));
    ASSERT_EQ(ObjectsOf(44).size(), 2u);
    EXPECT_EQ(ObjectsOf(44).back()->GetOwner(), 3);

    view->SendMessage(WM_RBUTTONDOWN, 0, Tile(16, 8));
    AfxPumpPendingMessages();
    EXPECT_EQ(EditState().currentToolId, TOOL_SELECT);
    EXPECT_EQ(Preview(), nullptr);
}

// A unit faces at random until Tab turns the preview; the new unit faces as
// the preview did.
TEST_F(PlacementToolsView, TabTurnsTheUnitPreview) {
    Choose(WM_PALETTE_UNIT, 3);
    ASSERT_NE(Preview(), nullptr);
    auto* tool = dynamic_cast<CUnitTool*>(FindToolById(3));
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->RandomFacing());
    Move(Tile(5, 5));
    QuorSetFrameX(Preview()->image, 2);
    Key(VKEY_TAB);
    EXPECT_FALSE(tool->RandomFacing());
    EXPECT_EQ(QuorGetFrameX(Preview()->image), 1);
    Click(Tile(5, 5));
    ASSERT_EQ(ObjectsOf(3).size(), 1u);
    EXPECT_EQ(QuorGetFrameX(ObjectsOf(3).front()->image), 1);
}

// Ctrl and Alt held choose the gate's direction; the O key opens it; the
// gate takes the place of the wall it is put across.
TEST_F(PlacementToolsView, GateKeysAndGatesAcrossWalls) {
    Choose(WM_PALETTE_BUILDING, 62);
    ASSERT_EQ(EditState().currentToolId, 62);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Tile(2, 12));
    Move(Tile(6, 12), MK_LBUTTON);
    Move(Tile(18, 12), MK_LBUTTON);
    view->SendMessage(WM_LBUTTONUP, 0, Tile(18, 12));
    ASSERT_EQ(ObjectsOf(62).size(), 17u);

    Choose(WM_PALETTE_BUILDING, 67);
    auto* gates = dynamic_cast<CGatePlacer*>(dynamic_cast<CGateTool&>(*FindToolById(67)).Placer());
    ASSERT_NE(gates, nullptr);
    Move(Tile(11, 12));
    view->SendMessage(WM_KEYDOWN, VKEY_CONTROL, 0);
    view->SendMessage(WM_SYSKEYDOWN, VKEY_ALT, 0);
    EXPECT_EQ(gates->Variant(), 3);
    view->SendMessage(WM_KEYUP, VKEY_CONTROL, 0);
    EXPECT_EQ(gates->Variant(), 1);
    view->SendMessage(WM_SYSKEYUP, VKEY_ALT, 0);
    EXPECT_EQ(gates->Variant(), 0);
    Key('O');
    EXPECT_EQ(dynamic_cast<CGate&>(*Preview()).open, 1);
    Click(Tile(11, 12));
    ASSERT_EQ(ObjectsOf(67).size(), 1u);
    const TEditRect gate = ObjectsOf(67).front()->GetTileRect();
    EXPECT_EQ(ObjectsOf(62).size(), std::size_t(17 - gate.Width()));
    EXPECT_EQ(FindWallAt(*doc, 62, 11, 12), nullptr);
}

// A drag shows the run as dragged pieces; the release places it, and a run
// across a standing wall joins it.
TEST_F(PlacementToolsView, WallRunsWithCornersJoinStandingWalls) {
    Choose(WM_PALETTE_BUILDING, 61);
    auto* tool = dynamic_cast<CWallTool*>(FindToolById(61));
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(Preview(), nullptr) << "a lone tower follows the cursor";
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Tile(4, 4));
    Move(Tile(8, 4), MK_LBUTTON);
    Move(Tile(8, 7), MK_LBUTTON);
    ASSERT_NE(tool->DraggedObjects(), nullptr);
    EXPECT_EQ(tool->DraggedObjects()->size(), 8u);
    EXPECT_TRUE(doc->AllObjects().empty()) << "nothing is placed while dragging";
    view->SendMessage(WM_LBUTTONUP, 0, Tile(8, 7));
    EXPECT_EQ(tool->DraggedObjects(), nullptr);
    ASSERT_EQ(ObjectsOf(61).size(), 8u);
    EXPECT_EQ(FindWallAt(*doc, 61, 4, 4)->shape, WALL_EAST);
    EXPECT_EQ(FindWallAt(*doc, 61, 8, 4)->shape, WALL_WEST | WALL_SOUTH);
    EXPECT_EQ(FindWallAt(*doc, 61, 8, 7)->shape, WALL_NORTH);

    // Across the north-south run: the standing piece turns into a crossing.
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Tile(6, 5));
    Move(Tile(10, 5), MK_LBUTTON);
    view->SendMessage(WM_LBUTTONUP, 0, Tile(10, 5));
    EXPECT_EQ(ObjectsOf(61).size(), 12u);
    EXPECT_EQ(FindWallAt(*doc, 61, 8, 5)->shape, 15);
    // A click without a drag: one lone tower.
    Click(Tile(12, 12));
    EXPECT_EQ(FindWallAt(*doc, 61, 12, 12)->shape, 0);
}

// Message 1141 makes the area tool current with the page's rectangle; a
// tracked rectangle is snapped and handed to the page that asks; leaving the
// tool ends the picking.
TEST_F(PlacementToolsView, TheAreaToolSnapsAndReportsTheArea) {
    struct CPage : CAreaPickTarget {
        void OnAreaPicked(const TEditRect& area) override { areas.push_back(area); }
        void EndAreaPicking() override { ++ended; }
        std::vector<TEditRect> areas;
        int ended = 0;
    } page;
    SetAreaPickTarget(&page);
    const std::int32_t rect[4] = {64, 96, 160, 192};
    view->SendMessage(WM_PICK_AREA, 0, reinterpret_cast<LPARAM>(rect));
    AfxPumpPendingMessages();
    ASSERT_EQ(EditState().currentToolId, TOOL_AREA);
    EXPECT_EQ(EditState().areaRect, CRect(64, 96, 160, 192));
    auto* tool = dynamic_cast<CRectTool*>(FindToolById(TOOL_AREA));
    ASSERT_NE(tool, nullptr);

    // A press away from the tracker changes nothing.
    view->areaTracker.m_rect = CRect(64, 96, 160, 192);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(400, 400));
    view->SendMessage(WM_LBUTTONUP, 0, At(400, 400));
    EXPECT_EQ(EditState().areaRect, CRect(64, 96, 160, 192));
    EXPECT_TRUE(page.areas.empty());

    // The right edge dragged to 170 grows to the next tile boundary; a move
    // keeps the size with the corner on a tile corner.
    view->areaTracker.m_rect = CRect(64, 96, 170, 192);
    tool->TakeTrackedRect(view, CRectTracker::hitRight, CRect(60, 92, 164, 196));
    EXPECT_EQ(EditState().areaRect, CRect(64, 96, 192, 192));
    view->areaTracker.m_rect = CRect(70, 100, 198, 196);
    tool->TakeTrackedRect(view, CRectTracker::hitMiddle, CRect(60, 92, 164, 196));
    EXPECT_EQ(EditState().areaRect, CRect(64, 96, 192, 192));
    ASSERT_EQ(page.areas.size(), 2u);
    EXPECT_EQ(page.areas.back(), (TEditRect{64, 96, 192, 192}));

    view->SendCommand(ID_TOOL_SELECT);
    AfxPumpPendingMessages();
    EXPECT_EQ(page.ended, 1);
    SetAreaPickTarget(nullptr);
}

// An editing session driven through the view: start locations, castles,
// soldiers and a wall placed with the tools on a new map, saved, and played
// by the game for 300 ticks in a process of its own, which finds every unit
// and building of each kingdom in its world.
TEST_F(PlacementToolsView, AnEditedMapIsPlayedByTheGame) {
    ASSERT_TRUE(doc->KingdomRecord(1)[KREC_TAKES_PART] && doc->KingdomRecord(2)[KREC_TAKES_PART]);
    view->SendCommand(ID_TOOL_START_LOCATION);
    AfxPumpPendingMessages();
    ASSERT_EQ(EditState().currentToolId, TOOL_START_LOCATION);
    Key('1');
    Click(Tile(2, 2));
    Key('2');
    Click(Tile(21, 2));
    EXPECT_EQ(doc->GetStartLocation(1)->tileX, 2);
    EXPECT_EQ(doc->GetStartLocation(2)->tileX, 21);

    Choose(WM_PALETTE_BUILDING, 44, 1);
    Key('1');
    Click(Tile(6, 6));
    Key('2');
    Click(Tile(17, 6));
    Choose(WM_PALETTE_UNIT, 3, 1);
    Key('1');
    Click(Tile(4, 10));
    Click(Tile(5, 10));
    Key('2');
    Click(Tile(19, 10));
    Choose(WM_PALETTE_BUILDING, 61);
    Key('1');
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Tile(3, 13));
    Move(Tile(7, 13), MK_LBUTTON);
    Move(Tile(11, 14), MK_LBUTTON);
    view->SendMessage(WM_LBUTTONUP, 0, Tile(11, 14));
    EXPECT_EQ(ObjectsOf(44).size(), 2u);
    EXPECT_EQ(ObjectsOf(3).size(), 3u);
    EXPECT_EQ(ObjectsOf(61).size(), 10u);

    const std::string path = (temp.Path() / "Session.wmp").string();
    ASSERT_TRUE(doc->OnSaveDocument(path)) << doc->GetLastError();
    const std::string out = (temp.Path() / "game.txt").string();
    const std::string command =
        "timeout 600 '" + std::string(QUOR_EDITED_MAP_CHILD) + "' '" + path + "' 300 >'" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(status >= 0 && (status & 0x7F) == 0);
    EXPECT_EQ((status >> 8) & 0xFF, 0) << report;
    EXPECT_NE(report.find("ticks 300\n"), std::string::npos) << report;
    EXPECT_NE(report.find("kingdom 1 units 2 buildings 11\n"), std::string::npos) << report;
    EXPECT_NE(report.find("kingdom 2 units 1 buildings 1\n"), std::string::npos) << report;
}

} // namespace
