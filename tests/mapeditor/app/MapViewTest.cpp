// The map view of the running editor, driven as a designer drives it: mouse
// presses, drags and keys on the view's window select, move, copy and delete
// placed objects (overlapping ones included), set start locations, change
// players and frames, and scroll; update hints name the right rectangles.
#include "QuorTestPaths.h"
#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/TerrainTiles.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/app/MainFrame.h"
#include "mapeditor/app/ObjectPaletteEntry.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/GameMap.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/QuorTool.h"
#include "mapeditor/tools/SelectTool.h"
#include "mapeditor/tools/Selection.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr WORD kUnitClass = 3;
constexpr WORD kGoldClass = 76;

TObjRecord Record(WORD classId, int x, int y, BYTE owner) {
    tagObjCreateData r;
    CreateObjData(r, std::int16_t(x), std::int16_t(y), classId, 1, owner, 0);
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    return rec;
}

TObjRecord GoldRecord(int x, int y) {
    tagResCreateData r;
    CreateObjData(r, std::int16_t(x), std::int16_t(y), 0, 5000, 0, 0, 0);
    TObjRecord rec(sizeof r);
    std::memcpy(rec.data(), &r, sizeof r);
    return rec;
}

class MapView : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
        setenv("TMPDIR", temp.Path().c_str(), 1);
        fs::permissions(temp.Path(), fs::perms::owner_all);
        ResetEditState();
        app.SetCommandLine({"-nologo"});
        ASSERT_TRUE(app.InitInstance());
        doc = app.GetDocument();
        ASSERT_NE(doc, nullptr);
        view = &app.GetMainFrame()->m_wndView;
        // A view of a known size at the map's top-left corner.
        view->GetWidget()->resize(640, 480);
        mfc::AfxPumpPendingMessages();
        view->ScrollTo(0, 0, FALSE);
        doc->SetModifiedFlag(false);
    }
    void TearDown() override {
        doc->SetModifiedFlag(false);
        if (app.GetMainFrame() != nullptr)
            app.GetMainFrame()->SendMessage(mfc::WM_CLOSE);
        app.ExitInstance();
        mfc::AfxPumpPendingMessages();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
    }

    CVisualObj* Add(const TObjRecord& rec, WORD classId) {
        CVisualObj* obj = CreateMapObject(rec, FindObjectDef(classId, 1));
        EXPECT_NE(obj, nullptr);
        if (obj != nullptr && !doc->AddObject(obj)) {
            delete obj;
            return nullptr;
        }
        return obj;
    }
    CVisualObj* Unit(int x, int y) { return Add(Record(kUnitClass, x, y, 1), kUnitClass); }

    // Opens a copy of a starter map as the document; false when it does not
    // open.
    bool OpenStarterMap(const std::string& name) {
        const fs::path map = temp.Path() / (name + ".wmp");
        fs::copy_file(std::string(QUOR_STARTER_CONTENT_DIR) + "MAPS/" + name + ".wmp", map,
                      fs::copy_options::overwrite_existing);
        if (!app.OpenDocumentFile(map.string()))
            return false;
        doc = app.GetDocument();
        mfc::AfxPumpPendingMessages();
        return true;
    }

    // The client point in the middle of a tile (the view is not scrolled).
    static QPoint TileCentre(int x, int y) { return QPoint(x * 32 + 16, y * 32 + 16); }
    static QPoint Middle(const CVisualObj* obj) {
        const TEditRect t = obj->GetTileRect();
        return TileCentre(t.left, t.top);
    }

    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        if (type == QEvent::MouseMove)
            held = m_held;
        m_held = held;
        QWidget* w = view->GetWidget();
        QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
        QApplication::sendEvent(w, &event);
    }
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, at, modifiers);
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, at, modifiers);
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, from, modifiers);
        Mouse(QEvent::MouseMove, Qt::LeftButton, (from + to) / 2, modifiers);
        Mouse(QEvent::MouseMove, Qt::LeftButton, to, modifiers);
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, to, modifiers);
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(view->GetWidget(), &event);
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = {}) {
        Key(QEvent::KeyPress, key, modifiers);
        Key(QEvent::KeyRelease, key, modifiers);
    }
    std::vector<CVisualObj*> Selected() const { return view->selection->selected; }

    CTempFolder temp;
    mfc::CScriptedMessageBoxes boxes;
    CQuorEditApp app;
    CQuorEditDoc* doc = nullptr;
    CQuorEditView* view = nullptr;
    Qt::MouseButtons m_held;
};

TEST_F(MapView, AClickTakesUnitsFirstThenResourcesThenOneOfTheRest) {
    // A unit standing on gold, and gold alone.
    CVisualObj* unit = Unit(10, 5);
    CVisualObj* gold = Add(GoldRecord(10, 5), kGoldClass);
    CVisualObj* lone = Add(GoldRecord(20, 5), kGoldClass);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(gold, nullptr);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(EditState().currentToolId, TOOL_SELECT);

    Click(TileCentre(10, 5));
    EXPECT_EQ(Selected(), std::vector<CVisualObj*>{unit});
    EXPECT_TRUE(unit->IsSelected());
    EXPECT_FALSE(gold->IsSelected());
    EXPECT_EQ(view->selection->mode, CSelection::MODE_GROUP_A);

    // A click elsewhere replaces the selection: the gold alone.
    Click(Middle(lone));
    EXPECT_EQ(Selected(), std::vector<CVisualObj*>{lone});
    EXPECT_FALSE(unit->IsSelected());
    EXPECT_EQ(view->selection->mode, CSelection::MODE_GROUP_B);

    // A click on empty ground selects nothing.
    Click(TileCentre(40, 12));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(view->selection->mode, CSelection::MODE_NONE);
}

TEST_F(MapView, ShiftClicksToggleGroupMembersAndStepThroughOverlappingObjects) {
    CVisualObj* first = Unit(6, 6);
    CVisualObj* second = Unit(8, 6);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Click(Middle(first));
    Click(Middle(second), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<CVisualObj*>{first, second}));
    // Shift-clicking a selected member takes it out.
    Click(Middle(first), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), std::vector<CVisualObj*>{second});

    // Overlapping single objects (group C: objects without the unit or
    // resource kind) are taken one at a time; Shift-clicks step through.
    std::vector<CVisualObj*> stack;
    for (WORD classId : {WORD(44), WORD(40)}) {
        if (FindObjectDef(classId, 1) == nullptr)
            GTEST_SKIP() << "no definition for class " << classId;
        CVisualObj* obj = Add(Record(classId, 30, 10, 2), classId);
        ASSERT_NE(obj, nullptr);
        stack.push_back(obj);
    }
    const QPoint on = TileCentre(30, 10);
    Click(on);
    ASSERT_EQ(Selected().size(), 1u);
    CVisualObj* taken = Selected().front();
    EXPECT_EQ(view->selection->mode, CSelection::MODE_ONE_OF_C);
    Click(on, Qt::ShiftModifier);
    ASSERT_EQ(Selected().size(), 1u);
    EXPECT_NE(Selected().front(), taken);
    Click(on, Qt::ShiftModifier);
    ASSERT_EQ(Selected().size(), 1u);
    EXPECT_EQ(Selected().front(), taken);
}

TEST_F(MapView, ARubberBandSelectsEveryUnitItMeetsAndShiftAddsToIt) {
    CVisualObj* a = Unit(2, 2);
    CVisualObj* b = Unit(4, 3);
    CVisualObj* far = Unit(12, 12);
    ASSERT_TRUE(a && b && far);
    Drag(QPoint(40, 40), TileCentre(5, 4));
    EXPECT_EQ(Selected(), (std::vector<CVisualObj*>{a, b}));
    EXPECT_FALSE(view->HasFocusBand()) << "the band is gone after the release";
    Drag(TileCentre(13, 13), TileCentre(11, 11), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<CVisualObj*>{a, b, far}));
}

TEST_F(MapView, AltDragMovesTheSelectionAndACopyDragCopiesIt) {
    CVisualObj* unit = Unit(5, 5);
    CVisualObj* other = Unit(6, 5);
    ASSERT_TRUE(unit && other);
    Drag(TileCentre(5, 5) - QPoint(14, 14), TileCentre(6, 5) + QPoint(14, 14));
    ASSERT_EQ(Selected().size(), 2u);
    const WORD numbers[] = {unit->number, other->number};

    // Alt held: the press on a selected object drags copies; the release
    // moves the sources there, keeping their offsets.
    Key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, TileCentre(5, 5), Qt::AltModifier);
    auto* tool = dynamic_cast<CSelectTool*>(FindToolById(TOOL_SELECT));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->dragList.size(), 2u);
    EXPECT_EQ(unit->drawState, DRAWSTATE_HIDDEN);
    Mouse(QEvent::MouseMove, Qt::LeftButton, TileCentre(9, 8), Qt::AltModifier);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, TileCentre(9, 8), Qt::AltModifier);
    Key(QEvent::KeyRelease, Qt::Key_Alt);
    EXPECT_EQ(unit->tileX, 9);
    EXPECT_EQ(unit->tileY, 8);
    EXPECT_EQ(other->tileX, 10);
    EXPECT_EQ(other->tileY, 8);
    EXPECT_EQ(unit->drawState, DRAWSTATE_NORMAL);
    EXPECT_EQ(unit->number, numbers[0]);
    EXPECT_TRUE(tool->dragList.empty());
    EXPECT_FALSE(tool->moveMode);
    EXPECT_TRUE(doc->IsModified());
    // The tiles left behind are free again, the new ones taken.
    CGameMap* grid = doc->GetGameMap();
    EXPECT_EQ(grid->TestTileFlag(5, 5, unit->GetPlacementLayer()), 0);
    EXPECT_NE(grid->TestTileFlag(9, 8, unit->GetPlacementLayer()), 0);

    // Ctrl held: the copies become new objects with numbers of their own.
    const std::size_t before = doc->Units().size();
    Key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, TileCentre(9, 8), Qt::ControlModifier);
    Mouse(QEvent::MouseMove, Qt::LeftButton, TileCentre(9, 12), Qt::ControlModifier);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, TileCentre(9, 12), Qt::ControlModifier);
    Key(QEvent::KeyRelease, Qt::Key_Control);
    ASSERT_EQ(doc->Units().size(), before + 2);
    EXPECT_EQ(unit->tileY, 8) << "the sources stay";
    std::vector<CVisualObj*> at;
    doc->FindObjectsAt(
        9, 12, [](const CVisualObj&) { return true; }, at, true);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NE(at.front()->number, 0);
    EXPECT_NE(at.front()->number, numbers[0]);
    EXPECT_EQ(at.front()->sourceNumber, 0);
}

TEST_F(MapView, AMoveThatDoesNotFitIsUndoneWholeAndADragCanBeCancelled) {
    CVisualObj* moving = Unit(5, 5);
    CVisualObj* blocker = Unit(9, 5);
    ASSERT_TRUE(moving && blocker);
    doc->SetModifiedFlag(false);
    Click(Middle(moving));
    Key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Middle(moving), Qt::AltModifier);
    Mouse(QEvent::MouseMove, Qt::LeftButton, Middle(blocker), Qt::AltModifier);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Middle(blocker), Qt::AltModifier);
    EXPECT_EQ(moving->tileX, 5);
    EXPECT_EQ(moving->drawState, DRAWSTATE_NORMAL);
    EXPECT_NE(doc->GetGameMap()->TestTileFlag(5, 5, moving->GetPlacementLayer()), 0) << "marked again";
    EXPECT_FALSE(doc->IsModified());

    // A right click during a move puts the sources back and keeps the
    // select tool.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Middle(moving), Qt::AltModifier);
    Mouse(QEvent::MouseMove, Qt::LeftButton, TileCentre(20, 20), Qt::AltModifier);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, TileCentre(20, 20), Qt::AltModifier);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, TileCentre(20, 20));
    Key(QEvent::KeyRelease, Qt::Key_Alt);
    mfc::AfxPumpPendingMessages();
    EXPECT_EQ(moving->tileX, 5);
    EXPECT_EQ(moving->drawState, DRAWSTATE_NORMAL);
    EXPECT_EQ(EditState().currentToolId, TOOL_SELECT);

    // Escape during a copy drops the copies.
    const std::size_t units = doc->Units().size();
    Key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Middle(moving), Qt::ControlModifier);
    Mouse(QEvent::MouseMove, Qt::LeftButton, TileCentre(20, 20), Qt::ControlModifier);
    Press(Qt::Key_Escape, Qt::ControlModifier);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, TileCentre(20, 20), Qt::ControlModifier);
    Key(QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_EQ(doc->Units().size(), units);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(MapView, DeleteRemovesTheSelectionButNotDuringAMoveOrCopy) {
    CVisualObj* doomed = Unit(3, 3);
    CVisualObj* kept = Unit(3, 7);
    ASSERT_TRUE(doomed && kept);
    const WORD number = doomed->number;
    Click(Middle(doomed));

    // Delete while Alt or Ctrl is held deletes nothing.
    for (const auto& [key, modifier] :
         {std::pair{Qt::Key_Alt, Qt::AltModifier}, std::pair{Qt::Key_Control, Qt::ControlModifier}}) {
        Key(QEvent::KeyPress, key, modifier);
        Press(Qt::Key_Delete, modifier);
        Key(QEvent::KeyRelease, key);
        EXPECT_EQ(doc->FindObjectByNumber(number), doomed);
    }
    Press(Qt::Key_Delete);
    EXPECT_EQ(doc->FindObjectByNumber(number), nullptr);
    EXPECT_TRUE(Selected().empty());
    EXPECT_NE(doc->FindObjectByNumber(kept->number), nullptr);
    EXPECT_TRUE(doc->IsModified());
    // With nothing selected the key does nothing.
    Press(Qt::Key_Delete);
    EXPECT_NE(doc->FindObjectByNumber(kept->number), nullptr);
}

TEST_F(MapView, PlayerCommandsOwnTheSelectionAndTabCyclesUnitFrames) {
    CVisualObj* unit = Unit(4, 4);
    ASSERT_NE(unit, nullptr);
    Click(Middle(unit));
    view->SendCommand(ID_PLAYER_1 + 2);
    EXPECT_EQ(unit->GetOwner(), 3);
    // The digit keys change nothing with the select tool.
    Press(Qt::Key_5);
    EXPECT_EQ(unit->GetOwner(), 3);

    const int frames = QuorGetFrameCountX(unit->image);
    ASSERT_GT(frames, 1);
    QuorSetFrameX(unit->image, 0);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QuorGetFrameX(unit->image), frames - 1) << "back from the first frame to the last";
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QuorGetFrameX(unit->image), 0);
    view->SendCommand(ID_FRAME_NEXT);
    EXPECT_EQ(QuorGetFrameX(unit->image), 1);

    // Objects that are not units keep their frames.
    CVisualObj* gold = Add(GoldRecord(20, 20), kGoldClass);
    ASSERT_NE(gold, nullptr);
    Click(Middle(gold));
    const int goldFrame = QuorGetFrameX(gold->image);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QuorGetFrameX(gold->image), goldFrame);
}

TEST_F(MapView, TheStartLocationToolSetsAndRemovesThePlayersStartLocations) {
    view->SendCommand(ID_TOOL_START_LOCATION);
    EXPECT_EQ(EditState().currentToolId, TOOL_START_LOCATION);
    EXPECT_EQ(EditState().currentTool, FindToolById(TOOL_START_LOCATION));
    Click(TileCentre(7, 9));
    EXPECT_EQ(doc->GetStartLocation(1)->tileX, 7);
    EXPECT_EQ(doc->GetStartLocation(1)->tileY, 9);
    EXPECT_TRUE(doc->IsModified());

    Press(Qt::Key_3);
    EXPECT_EQ(EditState().currentPlayer, 3);
    Click(TileCentre(12, 2));
    EXPECT_EQ(doc->GetStartLocation(3)->tileX, 12);
    EXPECT_EQ(doc->GetStartLocation(1)->tileX, 7) << "player 1 keeps theirs";

    // Players 9 and 10 have no start location: the keys are refused.
    Press(Qt::Key_9);
    Press(Qt::Key_0);
    EXPECT_EQ(EditState().currentPlayer, 3);

    Press(Qt::Key_Delete);
    EXPECT_EQ(doc->GetStartLocation(3)->tileX, -1);
    EXPECT_EQ(doc->GetStartLocation(3)->tileY, -1);
    EXPECT_EQ(doc->GetStartLocation(1)->tileX, 7);

    // A right click returns to the select tool.
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, TileCentre(1, 1));
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, TileCentre(1, 1));
    mfc::AfxPumpPendingMessages();
    EXPECT_EQ(EditState().currentToolId, TOOL_SELECT);
}

TEST_F(MapView, AStartToolChosenWithNoOwnerCurrentWorksForPlayerOne) {
    EditState().currentPlayer = kNoOwnerPlayer;
    view->SendCommand(ID_TOOL_START_LOCATION);
    EXPECT_EQ(EditState().currentPlayer, 1);
    // A start location stays on the map: a press beyond its last tile sets
    // nothing (the map could not be opened again otherwise).
    const int size = doc->GetMapSize();
    view->ScrollTo(size * 32, size * 32, FALSE);
    mfc::CRect client;
    view->GetClientRect(&client);
    const mfc::CPoint corner = view->DPtoLPPoint(mfc::CPoint(client.right - 1, client.bottom - 1));
    ASSERT_LT(corner.x, size * 32) << "the view ends at the map's edge";
    Click(QPoint(client.right - 1, client.bottom - 1));
    EXPECT_EQ(doc->GetStartLocation(1)->tileX, size - 1);
    EXPECT_EQ(doc->GetStartLocation(1)->tileY, size - 1);
}

// The base behaviour every tool inherits, on a plain tool of a unit class
// holding a preview: the preview follows the cursor centred on its tile,
// waits off the map while the cursor is outside the view, takes the player
// of the digit keys, and a right click returns to the select tool.
TEST_F(MapView, APreviewFollowsTheCursorAndWaitsOffTheMapOutsideTheView) {
    // The base tool stands in for whatever tool the class has.
    std::erase_if(ToolList(), [](const auto& tool) { return tool->GetID() == kUnitClass; });
    ToolList().push_back(std::make_unique<CQuorTool>(kUnitClass));
    view->SendCommand(ID_TOOL_SELECT);
    view->ReleaseTool();
    EditState().currentToolId = kUnitClass;
    view->MakeToolCurrent(nullptr);
    ASSERT_EQ(EditState().currentTool, FindToolById(kUnitClass));
    CVisualObj* preview = CreateMapObject(Record(kUnitClass, 0, 0, 1), FindObjectDef(kUnitClass, 1));
    ASSERT_NE(preview, nullptr);
    EditState().currentObject.reset(preview);
    const TEditRect footprint = preview->GetTileRect();

    Mouse(QEvent::MouseMove, Qt::NoButton, TileCentre(10, 7));
    EXPECT_EQ(preview->tileX, 10 - footprint.Width() / 2);
    EXPECT_EQ(preview->tileY, 7 - footprint.Height() / 2);
    EXPECT_EQ(EditState().lastPoint, mfc::CPoint(TileCentre(10, 7).x(), TileCentre(10, 7).y()));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view->GetWidget(), &leave);
    EXPECT_EQ(preview->tileX, kPreviewParkTile);
    EXPECT_EQ(preview->tileY, kPreviewParkTile);
    Mouse(QEvent::MouseMove, Qt::NoButton, TileCentre(12, 7));
    EXPECT_EQ(preview->tileX, 12 - footprint.Width() / 2);

    // A unit preview takes the player of a digit key; 0 means no owner.
    Press(Qt::Key_4);
    EXPECT_EQ(EditState().currentPlayer, 4);
    EXPECT_EQ(preview->GetOwner(), 4);
    Press(Qt::Key_0);
    EXPECT_EQ(EditState().currentPlayer, kNoOwnerPlayer);
    // Alt reaches only the default handling of this tool.
    Key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    Key(QEvent::KeyRelease, Qt::Key_Alt);

    Mouse(QEvent::MouseButtonPress, Qt::RightButton, TileCentre(12, 7));
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, TileCentre(12, 7));
    mfc::AfxPumpPendingMessages();
    EXPECT_EQ(EditState().currentToolId, TOOL_SELECT);
    EXPECT_EQ(EditState().currentObject, nullptr) << "the preview goes with its tool";
}

// The palette's messages release the current tool and keep what they carry
// for the tool of their id; the area page's message keeps its rectangle.
TEST_F(MapView, PaletteMessagesKeepWhatTheyCarry) {
    // Without tools the messages only keep their values.
    view->ReleaseTool();
    DestroyTools();
    CObjectPaletteEntry entry;
    struct TCase {
        UINT message;
        DWORD classId;
        std::int32_t parameter;
        std::function<bool()> kept;
    };
    const TCase cases[] = {
        {WM_PALETTE_BUILDING, 44, 0x102, [] { return EditState().currentRace == 2; }},
        {WM_PALETTE_UNIT, 3, 3, [] { return EditState().currentRace == 3; }},
        {WM_PALETTE_RESOURCE, 76, 0x305, [] { return EditState().resourceVariant == 5; }},
        {WM_PALETTE_TREES, TOOL_TREES, (4 << 16) | 9,
         [] { return EditState().treeKind == 9 && EditState().treeKindCount == 4; }},
        {WM_PALETTE_TERRAIN, TOOL_TERRAIN, 6, [] { return EditState().terrainType == 6; }},
        {WM_PALETTE_SCENERY, 107, -1, [&entry] { return EditState().scenerySource == &entry; }},
        {WM_PALETTE_RUIN, 83, -1, [&entry] { return EditState().ruinSource == &entry; }},
    };
    for (const TCase& c : cases) {
        view->SendCommand(ID_TOOL_SELECT);
        entry.classId = c.classId;
        entry.parameter = c.parameter;
        EXPECT_EQ(view->SendMessage(c.message, 0, reinterpret_cast<LPARAM>(&entry)), 0);
        EXPECT_EQ(EditState().currentToolId, c.classId) << c.message;
        EXPECT_TRUE(c.kept()) << c.message;
    }
    const std::int32_t area[4] = {64, 96, 256, 320};
    view->SendMessage(WM_PICK_AREA, 0, reinterpret_cast<LPARAM>(area));
    EXPECT_EQ(EditState().currentToolId, TOOL_AREA);
    EXPECT_EQ(EditState().areaRect, mfc::CRect(64, 96, 256, 320));
    // Message 1130 changes nothing.
    view->SendMessage(WM_PALETTE_NOTHING, 0, 0);
    EXPECT_EQ(EditState().currentToolId, TOOL_AREA);
}

TEST_F(MapView, UpdateHintsNameTheirMapRectangles) {
    CVisualObj* unit = Unit(4, 4);
    ASSERT_NE(unit, nullptr);
    const TEditRect unitBox = CQuorEditView::ObjectRect(unit);
    EXPECT_TRUE(unitBox.Intersects({128, 128, 160, 160})) << "the box covers the unit's tile";
    const TEditRect area{64, 96, 320, 224};
    CStartLocationFlag* flag = doc->GetStartLocation(2);
    flag->tileX = 5;
    flag->tileY = 6;
    std::vector<CVisualObj*> list{unit};
    Click(Middle(unit));
    view->ScrollTo(96, 64, FALSE);
    mfc::CRect client;
    view->GetClientRect(&client);

    struct TCase {
        int hint;
        const void* object;
        std::vector<TEditRect> rects;
    };
    const TCase cases[] = {
        {HINT_ALL, nullptr, {{96, 64, 96 + client.Width(), 64 + client.Height()}}},
        {HINT_OBJECT, unit, {unitBox}},
        {HINT_START_LOCATION, flag, {{32 * 5 - 32, 32 * 6 - 48, 32 * 5 + 64, 32 * 6 + 80}}},
        {HINT_RECT, &area, {area}},
        {HINT_OBJECT_LIST, &list, {unitBox}},
        {HINT_SELECTION, nullptr, {unitBox}},
        {HINT_OBJECT, nullptr, {}},
    };
    for (const TCase& c : cases) {
        const std::vector<TEditRect> got = view->HintRects(c.hint, c.object);
        ASSERT_EQ(got.size(), c.rects.size()) << "hint " << c.hint;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.rects[i]) << "hint " << c.hint;
    }
    // A map rectangle reaches the window moved by the scroll position.
    EXPECT_EQ(view->LPtoDPRect(mfc::CRect(area.left, area.top, area.right, area.bottom)),
              mfc::CRect(64 - 96, 96 - 64, 320 - 96, 224 - 64));
}

TEST_F(MapView, ScrollingClampsToTheMapAndTheArrowKeysStepByATile) {
    const int size = doc->GetMapSize() * 32;
    mfc::CRect client;
    view->GetClientRect(&client);
    view->ScrollTo(-50, -50, FALSE);
    EXPECT_EQ(view->GetScrollPosition(), mfc::CPoint(0, 0));
    view->ScrollTo(1 << 20, 1 << 20, FALSE);
    EXPECT_EQ(view->GetScrollPosition(), mfc::CPoint(size - client.Width(), size - client.Height()));
    view->ScrollTo(0, 0, FALSE);
    Press(Qt::Key_Right);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    EXPECT_EQ(view->GetScrollPosition(), mfc::CPoint(32, 64));
    Press(Qt::Key_Left);
    Press(Qt::Key_Up);
    EXPECT_EQ(view->GetScrollPosition(), mfc::CPoint(0, 32));
    view->CenterOn(mfc::CPoint(1000, 800));
    EXPECT_EQ(view->GetScrollPosition(), mfc::CPoint(1000 - client.Width() / 2, 800 - client.Height() / 2));

    // Edge scrolling: a point in the 16-pixel border scrolls a line toward
    // that side (both ways in a corner); inside it nothing happens.
    view->ScrollTo(320, 320, FALSE);
    EXPECT_FALSE(view->EdgeScroll(mfc::CPoint(client.Width() / 2, client.Height() / 2)));
    EXPECT_TRUE(view->EdgeScroll(mfc::CPoint(3, client.Height() / 2)));
    EXPECT_EQ(view->GetScrollPosition(), mfc::CPoint(288, 320));
    EXPECT_TRUE(view->EdgeScroll(mfc::CPoint(client.Width() - 2, client.Height() - 2)));
    EXPECT_EQ(view->GetScrollPosition(), mfc::CPoint(320, 352));
}

TEST_F(MapView, PaintsTheMapAndItsObjectsIntoTheWindow) {
    CVisualObj* unit = Unit(3, 3);
    ASSERT_NE(unit, nullptr);
    const QImage before = view->GetWidget()->grab().toImage();
    // The terrain is drawn: the view shows more than one plain colour.
    ASSERT_FALSE(before.isNull());
    EXPECT_NE(before.pixel(5, 5), 0xFF000000u);
    // Selecting the unit draws its marks: the picture around it changes.
    Click(Middle(unit));
    const QImage after = view->GetWidget()->grab().toImage();
    const TEditRect box = CQuorEditView::ObjectRect(unit);
    bool changed = false;
    for (int y = std::max(box.top - 4, 0); y < box.bottom + 4 && !changed; ++y)
        for (int x = std::max(box.left - 4, 0); x < box.right + 4 && !changed; ++x)
            changed = before.pixel(x, y) != after.pixel(x, y);
    EXPECT_TRUE(changed);
}

// Starter maps shown whole, window by window: every tile is painted, those
// where two kinds of terrain meet and the generated map's cliffs too (an
// unpainted tile stays black). A black tile is named by its tile word.
TEST_F(MapView, PaintsEveryTileOfAStarterMap) {
    for (const char* name : {"Two Isles", "Four Fords", "Wild Meadow"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(OpenStarterMap(name));
        int columns = 0;
        int rows = 0;
        doc->GetMapSizeInTiles(columns, rows);
        ASSERT_GT(columns, 0);
        std::set<WORD> black;
        int edges = 0;
        const QSize client = view->GetWidget()->size();
        for (int top = 0; top < rows * 32; top += client.height() / 32 * 32) {
            for (int left = 0; left < columns * 32; left += client.width() / 32 * 32) {
                view->ScrollTo(left, top, FALSE);
                const mfc::CPoint at = view->GetScrollPosition();
                const QImage picture = view->GetWidget()->grab().toImage();
                for (int y = (32 - at.y % 32) % 32; y + 32 <= picture.height(); y += 32) {
                    for (int x = (32 - at.x % 32) % 32; x + 32 <= picture.width(); x += 32) {
                        const int column = (at.x + x) / 32;
                        const int row = (at.y + y) / 32;
                        if (column >= columns || row >= rows)
                            continue;
                        const WORD tile = doc->GetGameMap()->GetTile(column, row);
                        if (((tile >> 7) & 7) != ((tile >> 4) & 7))
                            ++edges;
                        bool painted = false;
                        for (int dy = 0; dy < 32 && !painted; ++dy)
                            for (int dx = 0; dx < 32 && !painted; ++dx)
                                painted = (picture.pixel(x + dx, y + dy) & 0xFFFFFFu) != 0;
                        if (!painted)
                            black.insert(tile);
                    }
                }
            }
        }
        EXPECT_GT(edges, 0);
        for (const WORD tile : black)
            ADD_FAILURE() << "black tile 0x" << std::hex << tile;
    }
}

// The trees of each starter map are drawn in the view: over the thickest
// wood, taking the trees away changes hundreds of pixels for each tree.
TEST_F(MapView, DrawsTheTreesOfEveryStarterMap) {
    for (const char* name : {"Two Camps", "Four Fords", "Eight Realms", "Two Isles"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(OpenStarterMap(name));
        CGameMap* grid = doc->GetGameMap();
        ASSERT_NE(grid, nullptr);
        int columns = 0;
        int rows = 0;
        doc->GetMapSizeInTiles(columns, rows);
        auto treeAt = [&](int c, int r) { return (grid->GetCorner(c, r) & kCornerTree) != 0; };
        int best = -1, bestX = 0, bestY = 0;
        for (int by = 0; by + 12 <= rows; by += 4)
            for (int bx = 0; bx + 16 <= columns; bx += 4) {
                int count = 0;
                for (int r = by; r < by + 12; ++r)
                    for (int c = bx; c < bx + 16; ++c)
                        count += treeAt(c, r) ? 1 : 0;
                if (count > best) {
                    best = count;
                    bestX = bx;
                    bestY = by;
                }
            }
        view->ScrollTo(bestX * 32, bestY * 32, FALSE);
        const mfc::CPoint at = view->GetScrollPosition();
        const QImage withTrees = view->GetWidget()->grab().toImage();
        int trees = 0;
        for (int r = at.y / 32; r < (at.y + withTrees.height()) / 32 && r < rows; ++r)
            for (int c = at.x / 32; c < (at.x + withTrees.width()) / 32 && c < columns; ++c)
                trees += treeAt(c, r) ? 1 : 0;
        grid->SetCornerBitsInSquare(0, 0, std::max(columns, rows) + 1, 0, kCornerTree);
        doc->UpdateAllViews(0, nullptr);
        const QImage without = view->GetWidget()->grab().toImage();
        ASSERT_EQ(without.size(), withTrees.size());
        int changed = 0;
        for (int y = 0; y < without.height(); ++y)
            for (int x = 0; x < without.width(); ++x)
                changed += without.pixel(x, y) != withTrees.pixel(x, y) ? 1 : 0;
        EXPECT_GE(trees, 10);
        EXPECT_GE(changed, trees * 150);
        doc->SetModifiedFlag(false);
    }
}

// A building is drawn in its owner's colour: the picture's own player band
// in neutral colours under its colour overlay in the owner's. The same keep
// of two kingdoms differs where the band is.
TEST_F(MapView, ABuildingShowsItsOwnersColour) {
    constexpr WORD kKeep = 44;
    if (FindObjectDef(kKeep, 1) == nullptr)
        GTEST_SKIP() << "no keep";
    std::vector<QImage> pictures;
    TEditRect box{};
    for (BYTE owner : {1, 2}) {
        CVisualObj* keep = Add(Record(kKeep, 6, 6, owner), kKeep);
        ASSERT_NE(keep, nullptr);
        box = CQuorEditView::ObjectRect(keep);
        doc->UpdateAllViews(0, nullptr);
        pictures.push_back(view->GetWidget()->grab().toImage());
        doc->RemoveObject(keep);
    }
    int differ = 0;
    for (int y = std::max(box.top, 0); y < box.bottom && y < pictures[0].height(); ++y)
        for (int x = std::max(box.left, 0); x < box.right && x < pictures[0].width(); ++x)
            differ += pictures[0].pixel(x, y) != pictures[1].pixel(x, y) ? 1 : 0;
    EXPECT_GE(differ, 20);
    doc->SetModifiedFlag(false);
}

// Where water meets land on "Two Camps", a shore tile shows the land's own
// ground at its place in the ground's picture: the land side of each shore
// tile is what the same tile shows when it is all land, so that it joins
// the land beside it without a seam.
TEST_F(MapView, ShoreTilesJoinTheGroundBesideThem) {
    ASSERT_TRUE(OpenStarterMap("Two Camps"));
    CGameMap* grid = doc->GetGameMap();
    ASSERT_NE(grid, nullptr);
    int columns = 0;
    int rows = 0;
    doc->GetMapSizeInTiles(columns, rows);
    const int side = std::max(columns, rows) + 1;
    // No trees or objects in front of the ground; the view over the lake.
    grid->SetCornerBitsInSquare(0, 0, side, 0, kCornerTree);
    view->ScrollTo(columns * 16 - 320, rows * 16 - 240, FALSE);
    const mfc::CPoint at = view->GetScrollPosition();
    doc->UpdateAllViews(0, nullptr);
    const QImage shore = view->GetWidget()->grab().toImage();
    std::vector<std::pair<int, int>> shoreTiles;
    for (int r = (at.y + 31) / 32; (r + 1) * 32 - at.y <= shore.height() && r < rows; ++r)
        for (int c = (at.x + 31) / 32; (c + 1) * 32 - at.x <= shore.width() && c < columns; ++c) {
            const WORD tile = grid->GetTile(c, r);
            if (!(tile & 0x400) && IsWaterTerrain((tile >> 7) & 7) && !IsWaterTerrain((tile >> 4) & 7))
                shoreTiles.emplace_back(c, r);
        }
    // The same view with every corner grass.
    grid->SetCornerBitsInSquare(0, 0, side, 2, kCornerTerrain);
    doc->UpdateAllViews(0, nullptr);
    const QImage land = view->GetWidget()->grab().toImage();
    ASSERT_EQ(land.size(), shore.size());
    int same = 0;
    for (const auto& [c, r] : shoreTiles)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int px = c * 32 - at.x + x, py = r * 32 - at.y + y;
                same += shore.pixel(px, py) == land.pixel(px, py) ? 1 : 0;
            }
    EXPECT_GE(shoreTiles.size(), 10u);
    EXPECT_GE(same * 10, int(shoreTiles.size()) * 32 * 32 * 3)
        << same << " pixels of " << shoreTiles.size() << " shore tiles";
    doc->SetModifiedFlag(false);
}

} // namespace
