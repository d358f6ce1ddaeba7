// The rules dialog in the running map editor: opened from the menu command,
// its lists and buttons make, name, order and delete rules, actions and
// events, the sheet beside them shows the pages of the selected node's kind,
// and the dialog comes back with the same choices after it was closed.
#include "QuorTestPaths.h"
#include "RulesDialogFixture.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/dialogs/AEObjectPagesModel.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/dialogs/NameChecks.h"
#include "mapeditor/dialogs/MediaDialogs.h"
#include "mapeditor/dialogs/NameDlg.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/Events.h"
#include "mapeditor/model/Rule.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace {

// Runs `act` on the chooser of a new node once it is up.
void WhenChooserShown(std::function<void(CNewNodeDlg&)> act) {
    // This only queues a timer and returns, so it has to be called before the click that opens the
    // chooser. The first look comes at once and up to 200 more follow 10 ms apart, which is about
    // two seconds before the test fails.
    WhenModalShown<CNewNodeDlg>(std::move(act));
}

// Adds the steps these tests repeat: making a node through the chooser, and reading the dialog's
// lists by control id. The list readers return a value for a missing control instead of failing,
// so the comparison in the test reports it.
class RulesDialog : public CRulesDialogTest {
protected:
    // The new-node button, choosing the kind at `row` of the chooser (or
    // cancelling it with row -1); the name it proposed.
    std::string NewNode(CRulesDlg* dialog, int row, const char* name = nullptr) {
        std::string proposed;
        // The locals are captured by reference. The click on the new-node button stays inside the
        // chooser's modal loop while this runs, so the proposed name is filled in when that click
        // returns.
        WhenChooserShown([&](CNewNodeDlg& chooser) {
            // Read before anything is picked or typed, so it is the chooser's own proposal even
            // when the test then cancels or gives another name.
            proposed = Text(&chooser, 1172);
            if (row < 0) {
                Click(&chooser, 2);
                return;
            }
            Pick(&chooser, 1181, row);
            if (name != nullptr)
                chooser.SetDlgItemText(1172, name);
            Click(&chooser, 1);
        });
        Click(dialog, IDC_RULES_NEW_NODE);
        return proposed;
    }
    static int Count(const CRulesDlg* dialog, int id) {
        // A missing list gives -1, which no real list can have as its count.
        auto* list = Control<QListWidget>(dialog, id);
        return list != nullptr ? list->count() : -1;
    }
    static int Row(const CRulesDlg* dialog, int id) {
        // Qt already uses -1 for a list without a current row, so a missing list gives -2.
        auto* list = Control<QListWidget>(dialog, id);
        return list != nullptr ? list->currentRow() : -2;
    }
    static std::string Entry(const CRulesDlg* dialog, int id, int row) {
        // Qt returns null for a row outside the list, and that reads as an empty text here.
        auto* list = Control<QListWidget>(dialog, id);
        return list != nullptr && list->item(row) != nullptr ? list->item(row)->text().toStdString() : "";
    }
};

TEST_F(RulesDialog, OneDialogOpensFromTheMenuAndComesBackAsItWasLeft) {
    CRulesDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // With the dialog already open, the command must not make a second one.
    frame->SendCommand(ID_RULES);
    EXPECT_EQ(GetOpenRulesDlg(), dialog);
    // An empty map: only the two new buttons do anything.
    EXPECT_TRUE(Enabled(dialog, IDC_RULES_NEW_NODE));
    EXPECT_TRUE(Enabled(dialog, IDC_RULES_NEW_RULE));
    EXPECT_FALSE(Enabled(dialog, IDC_RULES_DELETE_NODE));
    EXPECT_FALSE(Enabled(dialog, IDC_RULES_DELETE_RULE));
    EXPECT_FALSE(dialog->Sheet()->IsWindowVisible());

    // Each new rule is selected as it is made, so after R0001 to R0003 the row is 2 and the name
    // field shows R0003.
    for (int i = 0; i < 3; ++i)
        Click(dialog, IDC_RULES_NEW_RULE);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(Count(dialog, IDC_RULES_RULES), 3);
    EXPECT_EQ(Entry(dialog, IDC_RULES_RULES, 2), "R0003");
    EXPECT_EQ(Row(dialog, IDC_RULES_RULES), 2);
    EXPECT_EQ(Text(dialog, IDC_RULES_RULE_NAME), "R0003");
    EXPECT_EQ(NewNode(dialog, 5), "A0001"); // evaluate an expression
    EXPECT_EQ(NewNode(dialog, 6), "A0002"); // start a timer
    ASSERT_EQ(Count(dialog, IDC_RULES_NODES), 2);
    // Neither row is the one that was selected last, so finding them again after reopening shows
    // that they were remembered.
    Pick(dialog, IDC_RULES_RULES, 1);
    Pick(dialog, IDC_RULES_NODES, 0);
    Click(dialog, IDC_RULES_SHOW_EVENTS);
    EXPECT_TRUE(dialog->ShowsEvents());
    EXPECT_EQ(Count(dialog, IDC_RULES_NODES), 0);
    // Events have a list of their own and it is still empty, so there is no action to add to the
    // selected rule.
    EXPECT_FALSE(Enabled(dialog, IDC_RULES_ADD_TO_RULE));
    // Closing must clear both the global pointer and the frame's, or the next menu command would
    // find a dialog that is gone.
    Click(dialog, IDCANCEL);
    EXPECT_EQ(GetOpenRulesDlg(), nullptr);
    EXPECT_EQ(frame->GetRulesDlg(), nullptr);

    // The earlier pointer belongs to the closed dialog and is replaced before any further use.
    dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->ShowsEvents());
    EXPECT_EQ(Row(dialog, IDC_RULES_RULES), 1);
    EXPECT_EQ(dialog->SelectedRule(), doc->Scenario().rules[1].get());
    // The action list keeps its own remembered row, apart from the event list that was showing
    // when the dialog closed.
    Click(dialog, IDC_RULES_SHOW_ACTIONS);
    EXPECT_EQ(Row(dialog, IDC_RULES_NODES), 0);
    EXPECT_EQ(dialog->GetCurrentNode(), doc->Scenario().actions[0].get());
}

TEST_F(RulesDialog, NodesAreNamedRenamedAndDeletedWithTheirRefusals) {
    CRulesDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // A cancelled chooser counts nothing: the next one proposes the same.
    EXPECT_EQ(NewNode(dialog, -1), "A0001");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(NewNode(dialog, 5), "A0001");
    EXPECT_EQ(NewNode(dialog, 5), "A0002");
    EXPECT_EQ(Text(dialog, IDC_RULES_NODE_NAME), "A0002");
    EXPECT_EQ(Text(dialog, IDC_RULES_NODE_KIND), Resource(10110));

    // Another action's name is refused and the old one comes back.
    TypeAndLeave(dialog, IDC_RULES_NODE_NAME, "A0001");
    EXPECT_EQ(LastMessage(), Resource(IDS_ACTION_NAME_TAKEN));
    EXPECT_EQ(Text(dialog, IDC_RULES_NODE_NAME), "A0002");
    TypeAndLeave(dialog, IDC_RULES_NODE_NAME, "Call the guard");
    EXPECT_EQ(doc->Scenario().actions[1]->name, "Call the guard");
    EXPECT_EQ(Entry(dialog, IDC_RULES_NODES, 1), "Call the guard");

    Click(dialog, IDC_RULES_SHOW_EVENTS);
    // Events count separately from actions: two actions exist by now and the first event is still
    // number 1.
    EXPECT_EQ(NewNode(dialog, 0), "E0001");
    // The space makes this no identifier, and an event name has to be one. Action names are freer,
    // as "Call the guard" was accepted above.
    TypeAndLeave(dialog, IDC_RULES_NODE_NAME, "Guard down");
    EXPECT_EQ(LastMessage(), Resource(IDS_EVENT_NAME_NOT_IDENTIFIER));
    EXPECT_EQ(doc->Scenario().events[0]->name, "E0001");

    // Deleting asks first; "no" keeps the node.
    Click(dialog, IDC_RULES_SHOW_ACTIONS);
    Pick(dialog, IDC_RULES_NODES, 0);
    boxes.Answer(IDNO);
    Click(dialog, IDC_RULES_DELETE_NODE);
    EXPECT_EQ(doc->Scenario().actions.size(), 2u);
    EXPECT_NE(LastMessage().find("'A0001'"), std::string::npos);
    boxes.Answer(IDYES);
    Click(dialog, IDC_RULES_DELETE_NODE);
    ASSERT_EQ(doc->Scenario().actions.size(), 1u);
    // The second action moves up into the deleted one's row and becomes the current node.
    EXPECT_EQ(Row(dialog, IDC_RULES_NODES), 0);
    EXPECT_EQ(dialog->GetCurrentNode(), doc->Scenario().actions[0].get());
    // With the last action gone there is no current node, so the name field and the delete button
    // are disabled.
    boxes.Answer(IDYES);
    Click(dialog, IDC_RULES_DELETE_NODE);
    EXPECT_EQ(dialog->GetCurrentNode(), nullptr);
    EXPECT_FALSE(Enabled(dialog, IDC_RULES_DELETE_NODE));
    EXPECT_FALSE(Enabled(dialog, IDC_RULES_NODE_NAME));
}

TEST_F(RulesDialog, ARulesActionsAreAddedOrderedRemovedAndFollowTheirActions) {
    // The model writes to the document directly, before the dialog opens, which allows names
    // chosen for this test without going through the chooser. A10 begins with A1, so a rename or
    // removal that matched only the start of a name would show up in the checks below.
    CRulesModel model(*doc);
    for (const char* name : {"A1", "A10", "A2"})
        model.AddNode(5, name);
    CRulesDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, IDC_RULES_NEW_RULE);
    // Each action goes to the end of the rule and its entry is selected, so the last one has
    // nothing below it and Down is disabled.
    for (int row = 0; row < 3; ++row) {
        Pick(dialog, IDC_RULES_NODES, row);
        Click(dialog, IDC_RULES_ADD_TO_RULE);
    }
    CRule* rule = dialog->SelectedRule();
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->actions, (std::vector<std::string>{"A1", "A10", "A2"}));
    EXPECT_EQ(Row(dialog, IDC_RULES_ENTRIES), 2);
    EXPECT_FALSE(Enabled(dialog, IDC_RULES_DOWN));
    // The same action twice is refused.
    Click(dialog, IDC_RULES_ADD_TO_RULE);
    EXPECT_EQ(LastMessage(), Resource(IDS_ACTION_ALREADY_IN_RULE));
    EXPECT_EQ(rule->actions.size(), 3u);

    // A2 climbs from row 2 to row 0: A1, A10, A2 becomes A1, A2, A10 and then A2, A1, A10. The
    // selection moves with it, so the second click moves the same action.
    Click(dialog, IDC_RULES_UP);
    Click(dialog, IDC_RULES_UP);
    EXPECT_EQ(rule->actions, (std::vector<std::string>{"A2", "A1", "A10"}));
    EXPECT_EQ(Row(dialog, IDC_RULES_ENTRIES), 0);
    EXPECT_FALSE(Enabled(dialog, IDC_RULES_UP));
    Click(dialog, IDC_RULES_DOWN);
    EXPECT_EQ(rule->actions, (std::vector<std::string>{"A1", "A2", "A10"}));
    // Choosing an entry shows its action.
    Pick(dialog, IDC_RULES_ENTRIES, 2);
    // A10 is row 2 of the rule but row 1 of the action list, so the entry is matched by name and
    // not by position.
    EXPECT_EQ(dialog->GetCurrentNode()->name, "A10");

    // The map has no events here. The condition is kept as it was typed.
    TypeAndLeave(dialog, IDC_RULES_CONDITION, "E0001 & E0002");
    EXPECT_EQ(rule->condition, "E0001 & E0002");
    TypeAndLeave(dialog, IDC_RULES_RULE_NAME, "Gate opens");
    EXPECT_EQ(Entry(dialog, IDC_RULES_RULES, 0), "Gate opens");

    // Renaming an action renames it in the rule; deleting A1 leaves A10.
    Pick(dialog, IDC_RULES_NODES, 2);
    // Rules refer to actions by name, so the new name has to reach the rule's own list and the
    // entry shown for it.
    TypeAndLeave(dialog, IDC_RULES_NODE_NAME, "A3");
    EXPECT_EQ(rule->actions, (std::vector<std::string>{"A1", "A3", "A10"}));
    EXPECT_EQ(Entry(dialog, IDC_RULES_ENTRIES, 1), "A3");
    Pick(dialog, IDC_RULES_NODES, 0);
    boxes.Answer(IDYES);
    Click(dialog, IDC_RULES_DELETE_NODE);
    // Deleting an action takes it out of the rule too, and the order of the others stays.
    EXPECT_EQ(rule->actions, (std::vector<std::string>{"A3", "A10"}));
    EXPECT_EQ(Count(dialog, IDC_RULES_ENTRIES), 2);

    // Row 1 is now A10. Removing it asks first, then selects the entry before it.
    Pick(dialog, IDC_RULES_ENTRIES, 1);
    boxes.Answer(IDYES);
    Click(dialog, IDC_RULES_REMOVE_FROM_RULE);
    EXPECT_EQ(rule->actions, std::vector<std::string>{"A3"});
    EXPECT_EQ(Row(dialog, IDC_RULES_ENTRIES), 0);
}

TEST_F(RulesDialog, DeletingARuleSelectsTheOneBeforeOrTheNewFirst) {
    CRulesDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 3; ++i)
        Click(dialog, IDC_RULES_NEW_RULE);
    // Deleting row 0 of R0001, R0002, R0003 leaves no rule before it, so the new first one, R0002,
    // is selected.
    Pick(dialog, IDC_RULES_RULES, 0);
    boxes.Answer(IDYES);
    Click(dialog, IDC_RULES_DELETE_RULE);
    EXPECT_EQ(Row(dialog, IDC_RULES_RULES), 0);
    EXPECT_EQ(dialog->SelectedRule()->name, "R0002");
    // Row 1 is now R0003. A rule stands before it, so the selection goes back to R0002.
    Pick(dialog, IDC_RULES_RULES, 1);
    boxes.Answer(IDYES);
    Click(dialog, IDC_RULES_DELETE_RULE);
    EXPECT_EQ(dialog->SelectedRule()->name, "R0002");
    boxes.Answer(IDYES);
    Click(dialog, IDC_RULES_DELETE_RULE);
    EXPECT_EQ(dialog->SelectedRule(), nullptr);
    EXPECT_TRUE(doc->Scenario().rules.empty());
    EXPECT_FALSE(Enabled(dialog, IDC_RULES_DELETE_RULE));
    // The next rule's name goes on counting.
    Click(dialog, IDC_RULES_NEW_RULE);
    // Three rules were made and all are deleted, yet the next is R0004 and not R0001, so a name is
    // not handed out again.
    EXPECT_EQ(dialog->SelectedRule()->name, "R0004");
}

// Every kind of action and event shows its own pages, in order; the kinds
// without properties hide the sheet.
TEST_F(RulesDialog, TheSheetShowsThePagesOfTheSelectedKind) {
    // Maps each node kind to the page ids its sheet must show, in tab order. Keys below 1000 are
    // actions and the others events. A std::map runs through its keys in rising order, so all
    // actions come before the first event.
    const std::map<int, std::vector<UINT>> expected = {
        {0, {259, 260}},
        {1, {261}},
        {2, {262, 263}},
        {3, {246, 264}},
        {4, {246, 254}},
        {5, {254}},
        {6, {265}},
        {7, {266}},
        {8, {258, 267}},
        {9, {258, 267}},
        {10, {}},
        {11, {267}},
        {12, {273, 255}},
        {13, {268, 258}},
        {14, {278, 259, 260, 274, 276}},
        {15, {269, 259, 260}},
        {16, {277, 255}},
        {17, {}},
        {18, {246, 271, 255}},
        {19, {255, 126}},
        {20, {310}},
        {21, {246}},
        {22, {322, 255}},
        {23, {246}},
        {24, {323}},
        {25, {246, 324}},
        {26, {246}},
        {27, {273}},
        {1000, {246}},
        {1001, {246}},
        {1002, {246, 253}},
        {1003, {246, 253}},
        {1004, {246, 255}},
        {1005, {258}},
        {1006, {258}},
        {1007, {246, 254}},
    };
    CRulesModel model(*doc);
    // Nodes are added in key order, so the position in each list follows the order of the table
    // and the loop below can count rows.
    for (const auto& [kind, pages] : expected)
        ASSERT_NE(model.AddNode(kind, (kind < 1000 ? "A" : "E") + std::to_string(kind)), nullptr);
    CRulesDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    CAEPropertySheet* sheet = dialog->Sheet();
    ASSERT_NE(sheet, nullptr);
    int row = 0;
    bool events = false;
    for (const auto& [kind, pages] : expected) {
        // At the first event the other list is brought up and the row count starts again at 0.
        if (kind >= 1000 && !events) {
            Click(dialog, IDC_RULES_SHOW_EVENTS);
            events = true;
            row = 0;
        }
        Pick(dialog, IDC_RULES_NODES, row++);
        ASSERT_NE(dialog->GetCurrentNode(), nullptr);
        // Makes sure that the row really holds this kind, since otherwise the pages would be
        // compared with the wrong entry of the table.
        ASSERT_EQ(dialog->GetCurrentNode()->GetKind(), kind);
        if (pages.empty()) {
            EXPECT_FALSE(sheet->IsWindowVisible()) << kind;
            EXPECT_TRUE(dialog->GetDlgItem(IDC_RULES_NO_PROPERTIES)->IsWindowVisible()) << kind;
            // The hidden sheet is not empty: it still holds page 215 for kinds such as 10 and 17.
            EXPECT_EQ(sheet->PageIds(), std::vector<UINT>{215}) << kind;
            continue;
        }
        EXPECT_TRUE(sheet->IsWindowVisible()) << kind;
        EXPECT_FALSE(dialog->GetDlgItem(IDC_RULES_NO_PROPERTIES)->IsWindowVisible()) << kind;
        EXPECT_EQ(sheet->PageIds(), pages) << kind;
        // Each newly selected node starts on its first page, whichever page was open before.
        EXPECT_EQ(sheet->GetActiveIndex(), 0) << kind;
    }
}

// A scenario written in the dialog: while kingdom 1 has a soldier, a timer
// starts, a message shows and three soldiers of kingdom 2 appear in an area
// picked on the map; the defeat of kingdom 2 makes kingdom 1 win. The map is
// saved and played by the game in a process of its own, where the rule has
// fired: kingdom 2 has its three new soldiers beside the one placed.
TEST_F(RulesDialog, AScenarioWrittenInTheDialogPlaysInTheGame) {
    view->SendCommand(ID_TOOL_START_LOCATION);
    mfc::AfxPumpPendingMessages();
    // Turns a map cell into the pixel at its middle, with 32 pixels to a cell: cell (2, 2) gives
    // (80, 80). The move comes before the press, as it would with a real mouse.
    const auto click = [&](int x, int y) {
        const LPARAM at = mfc::MAKELPARAM(UINT(x * 32 + 16), UINT(y * 32 + 16));
        view->SendMessage(mfc::WM_MOUSEMOVE, 0, at);
        view->SendMessage(mfc::WM_LBUTTONDOWN, mfc::MK_LBUTTON, at);
        view->SendMessage(mfc::WM_LBUTTONUP, 0, at);
    };
    const auto key = [&](UINT k) {
        view->SendMessage(mfc::WM_KEYDOWN, k, 0);
        view->SendMessage(mfc::WM_KEYUP, k, 0);
    };
    // Each digit key is sent just before the click it goes with, so the pairs have to stay in this
    // order.
    key('1');
    click(2, 2);
    key('2');
    click(21, 2);
    // One soldier for each kingdom. The first makes the condition on kingdom 1 true from the
    // start, and the second is the one unit kingdom 2 has before the reinforcements.
    for (const BYTE owner : {BYTE(1), BYTE(2)}) {
        tagObjCreateData r;
        CreateObjData(r, std::int16_t(owner == 1 ? 160 : 600), std::int16_t(300), 3, 1, owner, 0);
        // The document takes an object as a plain record of bytes, so the filled structure is
        // copied into one of the same size.
        TObjRecord rec(sizeof r);
        std::memcpy(rec.data(), &r, sizeof r);
        CVisualObj* soldier = CreateMapObject(rec, FindObjectDef(3, 1));
        ASSERT_NE(soldier, nullptr);
        ASSERT_TRUE(doc->AddObject(soldier));
    }
    view->SendCommand(ID_TOOL_SELECT);
    mfc::AfxPumpPendingMessages();

    CRulesDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    CAEPropertySheet* sheet = dialog->Sheet();
    // The events: kingdom 1 has a soldier; kingdom 2 is defeated.
    Click(dialog, IDC_RULES_SHOW_EVENTS);
    NewNode(dialog, 0, "Soldier_1");
    auto* exists = dynamic_cast<CEObjExist*>(dialog->GetCurrentNode());
    ASSERT_NE(exists, nullptr);
    CObjTypeDlg& filter = sheet->objPage.classPanel;
    ASSERT_TRUE(filter.IsWindowVisible());
    Choose(&filter, IDC_AE_CLASS, 1); // every unit
    Click(&filter, IDC_AE_OWNER_FIRST);
    TypeAndLeave(&filter, IDC_AE_COUNT, "1");
    // Kingdoms are stored as bits, the first in bit 0, so kingdom 1 alone gives 1.
    EXPECT_EQ(exists->objects.ownerFlags, 1);
    EXPECT_EQ(exists->objects.count, "1");
    NewNode(dialog, 5, "Defeated_2");
    auto* defeated = dynamic_cast<CEPlayerDefeated*>(dialog->GetCurrentNode());
    ASSERT_NE(defeated, nullptr);
    // Index 1 is the second check box, kingdom 2, which is bit 1 and gives 0x0002.
    Click(&sheet->playersPage, kAEPlayerCheckIds[1]);
    EXPECT_EQ(defeated->kingdoms, 0x0002);

    // The actions.
    Click(dialog, IDC_RULES_SHOW_ACTIONS);
    // No name is given, so the proposed A0001 stays. The message made next gets A0002, and the
    // rule below is checked for both names.
    NewNode(dialog, 6);
    auto* timer = dynamic_cast<CASetTimer*>(dialog->GetCurrentNode());
    ASSERT_NE(timer, nullptr);
    TypeAndLeave(&sheet->setTimerPage, IDC_AE_TIMER_TEXT, "60000");
    EXPECT_EQ(timer->timerText, "60000");
    NewNode(dialog, 15);
    auto* message = dynamic_cast<CAShowMessage*>(dialog->GetCurrentNode());
    ASSERT_NE(message, nullptr);
    TypeAndLeave(&sheet->messageTitlePage, IDC_AE_MESSAGE_TITLE, "Reinforcements");
    // The text field is on another page of the same node, so that page is brought to the front
    // before it is typed into.
    ASSERT_TRUE(sheet->SetActivePage(&sheet->textPage));
    TypeAndLeave(&sheet->textPage, IDC_AE_TEXT, "Three soldiers come to the east.");
    EXPECT_EQ(message->title, "Reinforcements");
    EXPECT_EQ(message->text, "Three soldiers come to the east.");
    NewNode(dialog, 16, "Reinforce");
    auto* spawn = dynamic_cast<CASpawnObj*>(dialog->GetCurrentNode());
    ASSERT_NE(spawn, nullptr);
    CAESpawnObjPage& spawnPage = sheet->spawnPage;
    // Looks for the soldier under one variant and falls back to the other, so the test does not
    // depend on which of them the list offers.
    int soldier = FindClassItem(spawnPage.Items(), -1, 3, 1);
    if (soldier < 0)
        soldier = FindClassItem(spawnPage.Items(), -1, 3, 0);
    ASSERT_GE(soldier, 0);
    Choose(&spawnPage, IDC_AE_CLASS, soldier);
    // The box counts from 0 and kingdoms from 1, so index 1 stores kingdom 2.
    Choose(&spawnPage, IDC_AE_SPAWN_KINGDOM, 1);
    TypeAndLeave(&spawnPage, IDC_AE_SPAWN_COUNT, "3");
    ASSERT_TRUE(sheet->SetActivePage(&sheet->areaPage));
    // Hands over the rectangle directly, in place of dragging it on the map. It is in pixels and
    // the action stores cells: 512 / 32 gives left 16, and 416 / 32 gives lower 13.
    dialog->OnAreaPicked({16 * 32, 10 * 32, 19 * 32, 13 * 32});
    EXPECT_EQ(spawn->area.left, 16);
    EXPECT_EQ(spawn->area.lower, 13);
    EXPECT_EQ(spawn->kingdom, 2);
    EXPECT_EQ(spawn->count, "3");
    NewNode(dialog, 9, "Victory");
    auto* win = dynamic_cast<CAPlayerWin*>(dialog->GetCurrentNode());
    ASSERT_NE(win, nullptr);
    Click(&sheet->playersPage, kAEPlayerCheckIds[0]);
    EXPECT_EQ(win->kingdoms, 0x0001);

    // The rules.
    Click(dialog, IDC_RULES_NEW_RULE);
    // The condition is the name of the event itself, which is why events must have names that can
    // stand in an expression.
    TypeAndLeave(dialog, IDC_RULES_CONDITION, "Soldier_1");
    // The action list is still showing, in the order the actions were made: the timer, the
    // message, then Reinforce. Victory is row 3 and goes to the second rule.
    for (int row = 0; row < 3; ++row) {
        Pick(dialog, IDC_RULES_NODES, row);
        Click(dialog, IDC_RULES_ADD_TO_RULE);
    }
    Click(dialog, IDC_RULES_NEW_RULE);
    TypeAndLeave(dialog, IDC_RULES_CONDITION, "Defeated_2");
    Pick(dialog, IDC_RULES_NODES, 3);
    Click(dialog, IDC_RULES_ADD_TO_RULE);
    ASSERT_EQ(doc->Scenario().rules.size(), 2u);
    EXPECT_EQ(doc->Scenario().rules[0]->actions, (std::vector<std::string>{"A0001", "A0002", "Reinforce"}));
    EXPECT_EQ(doc->Scenario().rules[1]->actions, std::vector<std::string>{"Victory"});
    Click(dialog, IDCANCEL);
    EXPECT_TRUE(doc->IsModified());

    const std::string path = (temp.Path() / "Scenario.wmp").string();
    ASSERT_TRUE(doc->OnSaveDocument(path)) << doc->GetLastError();
    const std::string out = (temp.Path() / "game.txt").string();
    // The game runs under a limit of 600 seconds, so a hang ends in a failure and not in a test
    // that never returns. The quotes keep a path with spaces in one piece, and both output streams
    // go into the one file that is read back.
    const std::string command =
        "timeout 600 '" + std::string(QUOR_EDITED_MAP_CHILD) + "' '" + path + "' 300 >'" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A negative status means that the command could not be started, and any of the low seven bits
    // that the process was ended by a signal. Only past both checks does the exit code mean
    // anything.
    ASSERT_TRUE(status >= 0 && (status & 0x7F) == 0);
    // The exit code is in the second byte. A run stopped by the time limit gives 124, and the
    // report is printed with the failure.
    EXPECT_EQ((status >> 8) & 0xFF, 0) << report;
    // The rule's victory ended the game within the ticks asked for.
    EXPECT_NE(report.find("game over\n"), std::string::npos) << report;
    // The one soldier placed and the three that were spawned make 4. The space after the number
    // keeps 40 or 41 from matching.
    EXPECT_NE(report.find("kingdom 2 units 4 "), std::string::npos) << report;
}

// The open rules dialog follows the main frame: the play buttons of a story
// screen's sound page go with the sound output as it starts and stops, and
// the page shows its sound again after the map's sounds were imported.
TEST_F(CRulesDialogTest, TheSoundPageFollowsTheSoundOutputAndImports) {
    auto* story = dynamic_cast<CAShowStoryScreen*>(CAction::Create(14));
    ASSERT_NE(story, nullptr);
    story->name = "A0001";
    story->sound = "USER\\horn.wav";
    // The action is in the document before the dialog opens, so the sheet already has the story
    // screen's pages when page 274 is looked up.
    doc->Scenario().actions.emplace_back(story);
    CRulesDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    CAEPropertySheet* sheet = dialog->Sheet();
    ASSERT_NE(sheet, nullptr);
    CAEPropertyPage* page = sheet->PageById(274);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(page));
    mfc::AfxPumpPendingMessages();
    // The playback state is shared by the whole process, so it is copied here and put back at the
    // end. Only checks that let the test go on stand between the two, so the restore is reached
    // even when one of them fails.
    const TMediaPlayback saved = MediaPlayback();
    MediaPlayback().soundOn = true;
    // Sound stays switched on throughout and only the output changes. Going on, off and on again
    // shows that the button follows in both directions while the page stays open.
    for (const bool running : {true, false, true}) {
        MediaPlayback().soundOutput = running;
        frame->RefreshSoundState();
        EXPECT_EQ(Enabled(page, 1418), running);
    }
    // A sound set behind the page's back shows once the lists are refreshed.
    story->sound = "USER\\bell.wav";
    // The new sound was written into the action without the page knowing, so this call alone must
    // make the page read it again.
    frame->RefreshMediaLists(2);
    EXPECT_NE(Text(page, 1459).find("bell"), std::string::npos) << Text(page, 1459);
    MediaPlayback() = saved;
    dialog->OnCancel();
    // Lets the closing dialog's pending messages run before the fixture shuts the program down.
    mfc::AfxPumpPendingMessages();
}

} // namespace
