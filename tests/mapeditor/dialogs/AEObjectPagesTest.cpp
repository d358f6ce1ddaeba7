// The object, holder, area and spawn pages of the rules dialog's sheet in
// the running map editor: they load the selected node when they become
// active, write every change back into it at once (marking the map
// modified), take objects from the view's selection, pick areas through the
// area tool, show a placeholder for an object number that names nothing,
// and what they wrote survives saving and opening the map.
#include "RulesDialogFixture.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/dialogs/AEObjectPagesModel.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/Events.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/tools/QuorTool.h"
#include "mapeditor/tools/RectTool.h"
#include "mapeditor/tools/Selection.h"

#include <cstring>

namespace {

// Drives the pages the way a user would: a test puts units and a rule node into the fixture's
// document, opens the dialog on that node, clicks or types in a panel, then reads the node's own
// fields. The edits land directly in the node, so there is no apply step between a click and its
// check. Units and nodes have to exist before the dialog opens, and the modified flag is cleared
// after opening, so a set flag later can come from nothing but an edit. One test needs no dialog
// and checks the area arithmetic with plain values.
constexpr WORD kUnitClass = 3;

class AEObjectPages : public CRulesDialogTest {
protected:
    // Builds the object from a raw creation record, copied byte for byte into the buffer the
    // factory reads. The coordinates are narrowed to 16 bits, so callers must stay within that
    // range. A failure yields null, which callers have to assert on before using the unit.
    CVisualObj* Unit(int x, int y) {
        tagObjCreateData r;
        CreateObjData(r, std::int16_t(x), std::int16_t(y), kUnitClass, 1, 1, 0);
        TObjRecord rec(sizeof r);
        std::memcpy(rec.data(), &r, sizeof r);
        CVisualObj* obj = CreateMapObject(rec, FindObjectDef(kUnitClass, 1));
        EXPECT_NE(obj, nullptr);
        // The document takes ownership only when AddObject succeeds; a refused object still
        // belongs to this function and must be deleted here.
        if (obj != nullptr && !doc->AddObject(obj)) {
            delete obj;
            return nullptr;
        }
        return obj;
    }
    // Opens the dialog on the node: the first node of its list.
    CRulesDlg* OpenOn(CAEObj* node) {
        // The dialog starts from the remembered choices, so they are set before Open. The same
        // index goes into both the action and the event choice, which lets one helper serve either
        // kind of node.
        RememberedRulesChoices().showEvents = node->IsEvent();
        CRulesModel model(*doc);
        RememberedRulesChoices().action = RememberedRulesChoices().event = model.IndexOfNode(node);
        CRulesDlg* dialog = Open();
        EXPECT_EQ(dialog != nullptr ? dialog->GetCurrentNode() : nullptr, node);
        // Opening must not count as an edit in these tests. With the flag cleared here, a later
        // IsModified check proves that a page wrote something.
        doc->SetModifiedFlag(false);
        return dialog;
    }
    // A temporary T supplies the kind, and the cast relies on AddNode creating exactly the type
    // that belongs to that kind. The scenario owns the node through a smart pointer, so tests
    // never delete it.
    template <class T> T* Add(const char* name) {
        auto* node = static_cast<T*>(CRulesModel(*doc).AddNode(T().GetKind(), name));
        doc->SetModifiedFlag(false);
        return node;
    }
    // A missing list or row gives an empty string, so a wrong row count shows up as a failed
    // comparison instead of a crash.
    static std::string Row(const mfc::CWnd* panel, int id, int row) {
        auto* list = Control<QListWidget>(panel, id);
        return list != nullptr && list->item(row) != nullptr ? list->item(row)->text().toStdString() : "";
    }
    static std::string Resource(UINT id) {
        const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
        return text != nullptr ? *text : "";
    }
};

TEST_F(AEObjectPages, TheObjectPageListsSelectedObjectsAndNamesMissingOnes) {
    CVisualObj* first = Unit(200, 200);
    CVisualObj* second = Unit(300, 200);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto* destroy = Add<CADestroyObj>("A1");
    destroy->objects.mode = 0;
    // A number that names no object of the map, as a damaged or older map
    // may hold: the page shows it as missing instead of failing.
    destroy->objects.objects = {first->number, 999};
    CRulesDlg* dialog = OpenOn(destroy);
    ASSERT_NE(dialog, nullptr);
    CAEObjPage& page = dialog->Sheet()->objPage;
    ASSERT_EQ(dialog->Sheet()->GetActivePage(), &page);
    CObjListDlg& list = page.listPanel;
    ASSERT_TRUE(list.IsWindowVisible());
    EXPECT_FALSE(page.classPanel.IsWindowVisible());
    EXPECT_EQ(Row(&list, IDC_AE_OBJECT_LIST, 0), first->GetName());
    EXPECT_EQ(Row(&list, IDC_AE_OBJECT_LIST, 1), Resource(IDS_OBJECT_NOT_ON_MAP) + " 999");

    // The first unit is already listed, so adding this selection must append the second alone:
    // {first, 999} becomes {first, 999, second}. Numbers already in the list keep their places,
    // including the one that names nothing.
    view->selection->selected = {second, first};
    Click(&list, IDC_AE_ADD_SELECTED);
    EXPECT_EQ(destroy->objects.objects, (std::vector<WORD>{first->number, 999, second->number}));
    EXPECT_TRUE(doc->IsModified());
    // The added object is selected; the missing number goes alone.
    EXPECT_GT(list.m_list.GetSel(2), 0);
    // Row 2 is still selected from the add and would be removed too, so it is deselected before
    // row 1, the missing number, is chosen.
    list.m_list.SetSel(2, FALSE);
    list.m_list.SetSel(1, TRUE);
    Click(&list, IDC_AE_REMOVE);
    EXPECT_EQ(destroy->objects.objects, (std::vector<WORD>{first->number, second->number}));
    Click(&list, IDC_AE_LIST_OPTION_ALL);
    EXPECT_EQ(destroy->objects.listOption, 1);

    // The class form: the owner boxes all and none.
    Click(&page, IDC_AE_CLASS_FORM);
    EXPECT_EQ(destroy->objects.mode, 1);
    EXPECT_TRUE(page.classPanel.IsWindowVisible());
    EXPECT_FALSE(list.IsWindowVisible());
    Click(&page.classPanel, IDC_AE_ALL);
    // The ten owner boxes map to bits 0 to 9, which together make 0x03FF. Their control ids are
    // consecutive, so the box at IDC_AE_OWNER_FIRST + 2 sets bit 2, that is 0x0004.
    EXPECT_EQ(destroy->objects.ownerFlags, 0x03FF);
    Click(&page.classPanel, IDC_AE_NONE);
    EXPECT_EQ(destroy->objects.ownerFlags, 0);
    Click(&page.classPanel, IDC_AE_OWNER_FIRST + 2);
    EXPECT_EQ(destroy->objects.ownerFlags, 0x0004);
    ASSERT_GT(page.classPanel.Items().size(), 4u);
    Choose(&page.classPanel, IDC_AE_CLASS, 4);
    const TClassItem& chosen = page.classPanel.Items()[4];
    // An item packs the class id into the low 16 bits of its data and the race above them: data
    // 0x00020007 would mean class 7 of race 2. The node stores the two apart.
    EXPECT_EQ(destroy->objects.classId, chosen.data & 0xFFFF);
    EXPECT_EQ(destroy->objects.race, chosen.data >> 16);
    // The count is kept as text, so an expression must come through unchanged and not be reduced
    // to a number.
    TypeAndLeave(&page.classPanel, IDC_AE_COUNT, "n + 2");
    EXPECT_EQ(destroy->objects.count, "n + 2");
}

TEST_F(AEObjectPages, ListedObjectsStopAt32) {
    std::vector<CVisualObj*> units;
    // Eleven units to a row, 64 apart, give 33 distinct positions; the last one, i = 32, stands at
    // (740, 228). That is one unit more than the list holds, so the add has to drop one and then
    // disable its button.
    for (int i = 0; i < 33; ++i)
        units.push_back(Unit(100 + (i % 11) * 64, 100 + (i / 11) * 64));
    for (CVisualObj* u : units)
        ASSERT_NE(u, nullptr);
    auto* destroy = Add<CADestroyObj>("A1");
    destroy->objects.mode = 0;
    CRulesDlg* dialog = OpenOn(destroy);
    ASSERT_NE(dialog, nullptr);
    CObjListDlg& list = dialog->Sheet()->objPage.listPanel;
    view->selection->selected = units;
    Click(&list, IDC_AE_ADD_SELECTED);
    EXPECT_EQ(destroy->objects.objects.size(), 32u);
    EXPECT_FALSE(Enabled(&list, IDC_AE_ADD_SELECTED));
}

// A selector read from a map knows its class only by id and race.
TEST_F(AEObjectPages, AClassIsFoundByIdAndRaceAndAnUnknownOneChoosesNothing) {
    auto* exists = Add<CEObjExist>("E1");
    CRulesDlg* dialog = OpenOn(exists);
    ASSERT_NE(dialog, nullptr);
    CObjTypeDlg& panel = dialog->Sheet()->objPage.classPanel;
    const std::vector<TClassItem>& items = panel.Items();
    ASSERT_GT(items.size(), 5u);
    auto* combo = Control<QComboBox>(&panel, IDC_AE_CLASS);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 0); // the default: any class
    struct Case {
        WORD classId;
        BYTE race;
        int expected;
    };
    // The rows cover a concrete class, a class group with a fixed place in the list, and an id
    // that no item has, which must leave the combo box empty (-1) and not fall back to the first
    // entry.
    const Case cases[] = {
        {static_cast<WORD>(items[5].data & 0xFFFF), static_cast<BYTE>(items[5].data >> 16),
         FindClassItem(items, -1, static_cast<WORD>(items[5].data & 0xFFFF), int(items[5].data >> 16))},
        {kClassGroupMilitary, 0, 2},
        {0x7777, 2, -1},
    };
    for (const Case& c : cases) {
        exists->objects.classId = c.classId;
        exists->objects.race = c.race;
        // With no remembered list position the page has to search by id and race. A leftover index
        // could otherwise hide a broken search.
        exists->objects.listIndex = -1;
        dialog->Sheet()->objPage.LoadData();
        EXPECT_EQ(combo->currentIndex(), c.expected) << c.classId;
    }
    // The first row's expectation came from FindClassItem itself, so this pins it to the item it
    // was built from; without it, a search that found nothing could agree with an equally empty
    // combo box.
    EXPECT_EQ(cases[0].expected, 5);
}

TEST_F(AEObjectPages, TheHolderPageTakesTheSelectedObjectOrClears) {
    CVisualObj* unit = Unit(200, 200);
    ASSERT_NE(unit, nullptr);
    auto* enter = Add<CEObjEnterHolder>("E1");
    enter->holder.objectNumber = 777;
    CRulesDlg* dialog = OpenOn(enter);
    ASSERT_NE(dialog, nullptr);
    CAEHolderPage& page = dialog->Sheet()->holderPage;
    ASSERT_TRUE(dialog->Sheet()->SetActivePage(&page));
    CHolderObjDlg& panel = page.objectPanel;
    EXPECT_TRUE(panel.IsWindowVisible());
    EXPECT_EQ(Text(&panel, IDC_AE_OBJECT_NAME), Resource(IDS_OBJECT_NOT_ON_MAP) + " 777");
    view->selection->selected = {unit};
    Click(&panel, IDC_AE_ADD_SELECTED);
    EXPECT_EQ(enter->holder.objectNumber, unit->number);
    EXPECT_EQ(Text(&panel, IDC_AE_OBJECT_NAME), unit->GetName());
    EXPECT_TRUE(doc->IsModified());
    Click(&panel, IDC_AE_REMOVE);
    // Object number 0 stands for no object. The page then shows the "no object" text and disables
    // the two buttons that need an object.
    EXPECT_EQ(enter->holder.objectNumber, 0);
    EXPECT_EQ(Text(&panel, IDC_AE_OBJECT_NAME), Resource(IDS_NO_OBJECT));
    EXPECT_FALSE(Enabled(&panel, IDC_AE_REMOVE));
    EXPECT_FALSE(Enabled(&panel, IDC_AE_GO_TO));

    // Holders by class, with the race kept in the flag bits.
    Click(&page, IDC_AE_CLASS_FORM);
    EXPECT_EQ(enter->holder.flags & 1, 1);
    CHolderTypeDlg& classes = page.classPanel;
    int raced = -1;
    // Looks for the first class of race 2, because a race of 0 could not show whether the race
    // bits were written. If there is none, raced stays -1 and the assertion below stops the test.
    for (std::size_t i = 0; i < classes.Items().size() && raced < 0; ++i)
        if ((classes.Items()[i].data >> 16) == 2)
            raced = static_cast<int>(i);
    ASSERT_GE(raced, 0);
    Choose(&classes, IDC_AE_CLASS, raced);
    EXPECT_EQ(enter->holder.GetRace(), 2);
    // Bit 0 of the flags selects the class form and shares the field with the race, so storing a
    // race must leave that bit set.
    EXPECT_EQ(enter->holder.flags & 1, 1);
    Click(&classes, IDC_AE_ALL);
    EXPECT_EQ(enter->holder.ownerFlags, 0x03FF);
}

// The pick button makes the area tool current on the node's area (one tile
// at the view's centre when it has none); the rectangle dragged with the
// tool comes back into the node in tiles; leaving the tool ends picking.
TEST_F(AEObjectPages, AnAreaIsPickedThroughTheAreaTool) {
    auto* lock = Add<CALockView>("A1");
    CRulesDlg* dialog = OpenOn(lock);
    ASSERT_NE(dialog, nullptr);
    CAEAreaPage& page = dialog->Sheet()->areaPage;
    ASSERT_TRUE(dialog->Sheet()->SetActivePage(&page));
    EXPECT_TRUE(view->showArea);
    CAreaRectDlg& panel = page.rectPanel;
    mfc::CRect client;
    view->GetClientRect(&client);
    // The visible part of the view is converted to map coordinates first, since the expected tile
    // depends on the window's size and scroll position.
    const mfc::CRect map = view->DPtoLPRect(client.TopLeft(), client.BottomRight());
    const int column = CentreTile(map.left, map.right);
    const int row = CentreTile(map.top, map.bottom);

    Click(&panel, IDC_AE_PICK);
    EXPECT_TRUE(panel.IsPicking());
    EXPECT_EQ(lock->area.left, column);
    EXPECT_EQ(lock->area.top, row);
    // The right and lower edges are exclusive: a single tile at column c runs from c to c + 1,
    // which is 32 map units wide in the tool's rectangle.
    EXPECT_EQ(lock->area.right, column + 1);
    EXPECT_EQ(lock->area.lower, row + 1);
    EXPECT_EQ(Text(&panel, IDC_AE_CORNER_1), CornerText(column, row));
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(EditState().currentToolId, TOOL_AREA);
    EXPECT_EQ(EditState().areaRect, mfc::CRect(column * 32, row * 32, (column + 1) * 32, (row + 1) * 32));

    auto* tool = dynamic_cast<CRectTool*>(FindToolById(TOOL_AREA));
    ASSERT_NE(tool, nullptr);
    // Feeds the tool a finished drag without mouse input. In tiles of 32, the left edge 64 gives 2
    // and the top 96 gives 3; the right edge 170 lies inside a tile and is rounded up to 6, while
    // the bottom 192 is exactly 6.
    view->areaTracker.m_rect = view->LPtoDPRect(mfc::CRect(64, 96, 170, 192));
    tool->TakeTrackedRect(view, mfc::CRectTracker::hitRight, view->LPtoDPRect(mfc::CRect(64, 96, 96, 128)));
    EXPECT_EQ(lock->area.left, 2);
    EXPECT_EQ(lock->area.top, 3);
    EXPECT_EQ(lock->area.right, 6);
    EXPECT_EQ(lock->area.lower, 6);
    EXPECT_EQ(Text(&panel, IDC_AE_CORNER_2), "6, 6");

    view->SendCommand(ID_TOOL_SELECT);
    // Messages posted by the tool change are handled here, before the panel is asked whether it is
    // still picking.
    mfc::AfxPumpPendingMessages();
    EXPECT_FALSE(panel.IsPicking());
    EXPECT_EQ(EditState().currentToolId, TOOL_SELECT);

    // Centring on the view keeps the size.
    Click(&panel, IDC_AE_CENTRE_ON_VIEW);
    // The area is now 4 by 3 tiles. Half of each size in whole numbers is 2 and 1, so the corner
    // lands at column - 2 and row - 1.
    EXPECT_EQ(lock->area.left, column - 2);
    EXPECT_EQ(lock->area.top, row - 1);
    EXPECT_EQ(lock->area.right - lock->area.left, 4);
    EXPECT_EQ(lock->area.lower - lock->area.top, 3);

    // The object form: the highlight goes, the distance text is kept.
    Click(&page, IDC_AE_AREA_OBJECT_FORM);
    EXPECT_EQ(lock->area.mode, 1);
    EXPECT_FALSE(view->showArea);
    TypeAndLeave(&page.objectPanel, IDC_AE_AREA_TEXT, "5");
    EXPECT_EQ(lock->area.text, "5");
}

TEST_F(AEObjectPages, TheAreaArithmetic) {
    struct Case {
        CAEArea area;
        int column;
        int row;
        CAEArea centred;
    };
    auto area = [](int l, int t, int r, int b) {
        CAEArea a;
        a.left = l;
        a.top = t;
        a.right = r;
        a.lower = b;
        return a;
    };
    // Centring subtracts half the size, rounded down, from the target tile: width 4 at column 10
    // runs from 8 to 12. The last row shows that the result is not clamped to the map, since size
    // 3 at tile 0 starts at -1.
    const Case cases[] = {
        {area(0, 0, 4, 2), 10, 10, area(8, 9, 12, 11)},
        {area(5, 5, 5, 5), 10, 10, area(10, 10, 11, 11)}, // no width: one tile
        {area(0, 0, 3, 3), 0, 0, area(-1, -1, 2, 2)},
    };
    for (const Case& c : cases) {
        CAEArea a = c.area;
        CentreAreaOn(a, c.column, c.row);
        EXPECT_EQ(a.left, c.centred.left);
        EXPECT_EQ(a.top, c.centred.top);
        EXPECT_EQ(a.right, c.centred.right);
        EXPECT_EQ(a.lower, c.centred.lower);
    }
    CAEArea empty;
    // The return value tells whether the area was changed. The second call finds a tile already
    // there, so it returns false and ignores the new position.
    EXPECT_TRUE(GiveEmptyAreaOneTile(empty, 7, 9));
    EXPECT_EQ(empty.right, 8);
    EXPECT_EQ(empty.lower, 10);
    EXPECT_FALSE(GiveEmptyAreaOneTile(empty, 1, 1));
    // The middle of 0 and 640 is 320, which is tile 10 at 32 units a tile. The owner mask 0x0205
    // has bits 0, 2 and 9 set, so the round trip also covers the highest of the ten boxes.
    EXPECT_EQ(CentreTile(0, 640), 10);
    EXPECT_EQ(OwnerFlags(OwnerChecks(0x0205)), 0x0205);
}

TEST_F(AEObjectPages, TheSecondAreaPageEditsTheSecondArea) {
    auto* scroll = Add<CAScrollView>("A1");
    CRulesDlg* dialog = OpenOn(scroll);
    ASSERT_NE(dialog, nullptr);
    CAEPropertySheet* sheet = dialog->Sheet();
    ASSERT_EQ(sheet->GetActivePage(), &sheet->areaPage);
    // The two pages carry the same caption, so the active page alone decides which area a picked
    // rectangle goes to. The first pick must leave area2 untouched, and the second must leave
    // area1 as it was.
    EXPECT_EQ(sheet->areaPage.GetCaption(), sheet->area2Page.GetCaption());
    dialog->OnAreaPicked({32, 32, 96, 64});
    EXPECT_EQ(scroll->area1.right, 3);
    EXPECT_EQ(scroll->area2.right, 0);
    ASSERT_TRUE(sheet->SetActivePage(&sheet->area2Page));
    dialog->OnAreaPicked({320, 320, 384, 352});
    EXPECT_EQ(scroll->area1.right, 3);
    EXPECT_EQ(scroll->area2.left, 10);
    EXPECT_EQ(scroll->area2.lower, 11);
    EXPECT_EQ(Text(&sheet->area2Page.rectPanel, IDC_AE_CORNER_1), "10, 10");
}

TEST_F(AEObjectPages, TheSpawnPageAndItsEditsSurviveSaveAndOpen) {
    auto* spawn = Add<CASpawnObj>("A1");
    CRulesDlg* dialog = OpenOn(spawn);
    ASSERT_NE(dialog, nullptr);
    CAESpawnObjPage& page = dialog->Sheet()->spawnPage;
    ASSERT_EQ(dialog->Sheet()->GetActivePage(), &page);
    auto* kingdoms = Control<QComboBox>(&page, IDC_AE_SPAWN_KINGDOM);
    ASSERT_NE(kingdoms, nullptr);
    ASSERT_EQ(kingdoms->count(), 10);
    EXPECT_EQ(kingdoms->itemText(0).toStdString(), doc->GetKingdomName(1));
    EXPECT_EQ(kingdoms->currentIndex(), 0);
    // Without groups: the first entry is a class.
    ASSERT_FALSE(page.Items().empty());
    EXPECT_NE(page.Items()[0].data & 0xFFFF, kClassGroupAny);
    const int last = static_cast<int>(page.Items().size()) - 1;
    Choose(&page, IDC_AE_CLASS, last);
    // Rows count from 0 and kingdoms from 1, so row 8 is stored as kingdom 9.
    Choose(&page, IDC_AE_SPAWN_KINGDOM, 8);
    TypeAndLeave(&page, IDC_AE_SPAWN_COUNT, "12");
    EXPECT_TRUE(doc->IsModified());
    // Copied into locals because opening the map closes the dialog, and the page with its items
    // goes with it. The old node pointer must not be used after that either.
    const WORD classId = static_cast<WORD>(page.Items()[last].data & 0xFFFF);
    const BYTE race = static_cast<BYTE>(page.Items()[last].data >> 16);
    EXPECT_EQ(spawn->classId, classId);
    EXPECT_EQ(spawn->race, race);
    EXPECT_EQ(spawn->kingdom, 9);
    EXPECT_EQ(spawn->count, "12");

    const std::string path = (temp.Path() / "spawn.wmp").string();
    ASSERT_TRUE(doc->OnSaveDocument(path)) << doc->GetLastError();
    ASSERT_TRUE(doc->OnOpenDocument(path)) << doc->GetLastError();
    EXPECT_EQ(GetOpenRulesDlg(), nullptr); // the map was replaced
    ASSERT_EQ(doc->Scenario().actions.size(), 1u);
    auto* again = dynamic_cast<CASpawnObj*>(doc->Scenario().actions[0].get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->classId, classId);
    EXPECT_EQ(again->kingdom, 9);
    EXPECT_EQ(again->count, "12");
    // The list position does not come back from the saved map, so the reopened page has to find
    // its entry through the class id and race.
    EXPECT_EQ(again->listIndex, -1);
    // The page finds the class again by id and race.
    dialog = OpenOn(again);
    ASSERT_NE(dialog, nullptr);
    auto* classes = Control<QComboBox>(&dialog->Sheet()->spawnPage, IDC_AE_CLASS);
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes->currentIndex(), FindClassItem(dialog->Sheet()->spawnPage.Items(), -1, classId, race));
    EXPECT_EQ(Control<QComboBox>(&dialog->Sheet()->spawnPage, IDC_AE_SPAWN_KINGDOM)->currentIndex(), 8);
}

} // namespace
