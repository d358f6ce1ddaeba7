// The pages of single values: texts and flags loaded and stored (a table over
// the pages), the expression's limit, references by name to the document's
// actions and conversations, the order list and the lock choice.
#include "AEPageFixture.h"
#include "mapeditor/dialogs/AEValuePages.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/Events.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <functional>
#include <memory>

using namespace mfc;

namespace {

class AEValuePages : public CAEPageTest {
protected:
    // Adds an action to the document, which owns it. The list holds owning pointers, so the
    // returned address stays good when later additions make the list grow.
    CAction* AddAction(int kind, const std::string& name) {
        std::unique_ptr<CAEObj> action(CAction::Create(kind));
        action->name = name;
        doc.Scenario().actions.push_back(std::move(action));
        return static_cast<CAction*>(doc.Scenario().actions.back().get());
    }
};

TEST_F(AEValuePages, TextPagesLoadAndStoreTheirField) {
    struct TCase {
        const char* what;
        std::function<std::unique_ptr<CAEPropertyPage>()> page;
        // A factory instead of a kind number, because one of the cases is an event and comes from
        // CEvent::Create.
        std::function<std::unique_ptr<CAEObj>()> node;
        int editId;
        std::function<std::string&(CAEObj&)> field;
    };
    // As the return type is a reference, writing through it changes the node itself; a deduced
    // type would give a copy.
    const auto time = [](CAEObj& n) -> std::string& { return *n.GetTime(); };
    const auto expression = [](CAEObj& n) -> std::string& { return *n.GetExpression(); };
    // The time page serves kinds 12 and 27, and the expression page two actions and an event. They
    // work on any node that offers the text through GetTime or GetExpression, whatever its class.
    const TCase cases[] = {
        {"timer", [] { return std::make_unique<CAESetTimerPage>(); },
         [] { return std::unique_ptr<CAEObj>(CAction::Create(6)); }, IDC_AE_TIMER_TEXT,
         [](CAEObj& n) -> std::string& { return static_cast<CASetTimer&>(n).timerText; }},
        {"lock view time", [] { return std::make_unique<CAETimePage>(); },
         [] { return std::unique_ptr<CAEObj>(CAction::Create(12)); }, IDC_AE_TIME, time},
        {"delay", [] { return std::make_unique<CAETimePage>(); },
         [] { return std::unique_ptr<CAEObj>(CAction::Create(27)); }, IDC_AE_TIME, time},
        {"expression action", [] { return std::make_unique<CAEExpressionPage>(); },
         [] { return std::unique_ptr<CAEObj>(CAction::Create(5)); }, IDC_AE_EXPRESSION, expression},
        {"object properties", [] { return std::make_unique<CAEExpressionPage>(); },
         [] { return std::unique_ptr<CAEObj>(CAction::Create(4)); }, IDC_AE_EXPRESSION, expression},
        {"expression event", [] { return std::make_unique<CAEExpressionPage>(); },
         [] { return std::unique_ptr<CAEObj>(CEvent::Create(1007)); }, IDC_AE_EXPRESSION, expression},
        {"explore", [] { return std::make_unique<CAEExlporeAreaPage>(); },
         [] { return std::unique_ptr<CAEObj>(CAction::Create(22)); }, IDC_AE_TIME,
         [](CAEObj& n) -> std::string& { return static_cast<CAExploreArea&>(n).time; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CAEPropertyPage> page = c.page();
        const std::unique_ptr<CAEObj> node = c.node();
        // An expression goes into the time fields too: the pages store what was typed and do not
        // check that it is a number.
        c.field(*node) = "x + 1";
        // Clears the mark left by the previous case, so the check after the unchanged text means
        // something.
        doc.SetModifiedFlag(false);
        Show(node.get(), {page.get()});
        EXPECT_EQ(Text(*page, c.editId), "x + 1");
        Type(*page, c.editId, "x + 1");
        EXPECT_FALSE(doc.IsModified());
        Type(*page, c.editId, "count(3) * 2");
        EXPECT_EQ(c.field(*node), "count(3) * 2");
        EXPECT_TRUE(doc.IsModified());
        // The page must leave the sheet before this pass ends and destroys it and its node.
        sheet->RemoveAllPages();
    }
}

// The two flags start out opposite, the timer's clear and the exploration's set, so each click
// moves its flag away from the default and a page that stored nothing would fail.
TEST_F(AEValuePages, FlagsOfTimerAndExploration) {
    CASetTimer timer;
    CAESetTimerPage timerPage;
    Show(&timer, {&timerPage});
    EXPECT_EQ(Checked(timerPage, IDC_AE_TIMER_FLAG), 0);
    Click(timerPage, IDC_AE_TIMER_FLAG, 1);
    EXPECT_EQ(timer.flag, 1);

    CAExploreArea explore;
    CAEExlporeAreaPage explorePage;
    Show(&explore, {&explorePage});
    EXPECT_EQ(Checked(explorePage, IDC_AE_EXPLORE_FLAG), 1);
    EXPECT_EQ(Text(explorePage, IDC_AE_TIME), "7000");
    Click(explorePage, IDC_AE_EXPLORE_FLAG, 0);
    EXPECT_EQ(explore.flag, 0);
}

TEST_F(AEValuePages, ExpressionTakesAtMostAThousandCharacters) {
    CAExpression node;
    CAEExpressionPage page;
    Show(&node, {&page});
    auto* line = qobject_cast<QLineEdit*>(page.GetDlgItem(IDC_AE_EXPRESSION)->GetWidget());
    ASSERT_NE(line, nullptr);
    // The text is put straight into the Qt line edit and the leaving message is sent by hand. Of
    // 1200 characters 1000 reach the node.
    line->setText(QString(1200, 'a'));
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AE_EXPRESSION, EN_KILLFOCUS), 0);
    EXPECT_EQ(node.expression.size(), 1000u);
}

TEST_F(AEValuePages, ReferencesListTheDocumentsNamesOfTheirKind) {
    // Timers and quests are added in turn, so a list is right only if it filters by kind and keeps
    // the document's order: "Clock", "Siege" for the timers.
    AddAction(6, "Clock");
    AddAction(0, "Quest1");
    AddAction(6, "Siege");
    AddAction(0, "Quest2");
    doc.Scenario().conversations.push_back(std::make_unique<CConversation>("Greeting"));
    doc.Scenario().conversations.push_back(std::make_unique<CConversation>("Farewell"));

    struct TCase {
        const char* what;
        std::function<std::unique_ptr<CAEPropertyPage>()> page;
        // The kind of the node being edited, not of the actions listed: a stop timer node is kind
        // 7 and lists the timers, kind 6.
        int kind;
        int listId;
        std::vector<std::string> names;
        std::function<std::string&(CAEObj&)> field;
    };
    const TCase cases[] = {
        {"stop timer",
         [] { return std::make_unique<CAEStopTimerPage>(); },
         7,
         IDC_AE_TIMER_LIST,
         {"Clock", "Siege"},
         [](CAEObj& n) -> std::string& { return static_cast<CAStopTimer&>(n).timer; }},
        {"remove quest",
         [] { return std::make_unique<CAERemoveQuestPage>(); },
         1,
         IDC_AE_QUEST_LIST,
         {"Quest1", "Quest2"},
         [](CAEObj& n) -> std::string& { return static_cast<CARemoveQuest&>(n).quest; }},
        {"conversation",
         [] { return std::make_unique<CAEConversationPage>(); },
         20,
         IDC_AE_CONVERSATION_LIST,
         {"Greeting", "Farewell"},
         [](CAEObj& n) -> std::string& { return static_cast<CAConversation&>(n).conversation; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CAEPropertyPage> page = c.page();
        const std::unique_ptr<CAEObj> node(CAction::Create(c.kind));
        // The second name, so that the page has to find the entry; a list that simply started at
        // its first entry would fail.
        c.field(*node) = c.names[1];
        Show(node.get(), {page.get()});
        CComboBox& list = Combo(*page, c.listId);
        ASSERT_EQ(list.GetCount(), 2);
        for (int i = 0; i < 2; ++i) {
            CString text;
            list.GetLBText(i, text);
            EXPECT_EQ(text.Str(), c.names[i]);
            EXPECT_NE(list.GetItemDataPtr(i), nullptr);
        }
        EXPECT_EQ(list.GetCurSel(), 1);
        Choose(*page, c.listId, 0);
        EXPECT_EQ(c.field(*node), c.names[0]);

        // A name no entry shows (its action was renamed): nothing is chosen
        // and the name stays until the user chooses.
        c.field(*node) = "Renamed";
        sheet->RemoveAllPages();
        Show(node.get(), {page.get()});
        EXPECT_EQ(Combo(*page, c.listId).GetCurSel(), -1);
        // Saving while nothing is selected must not write an empty name over the stored one, or
        // merely visiting the page would lose the reference.
        page->OnControlChange();
        EXPECT_EQ(c.field(*node), "Renamed");
        // A name that differs only in case is another name.
        c.field(*node) = "siege";
        // "siege" meets the entry "Siege" in the timer case; in the other two it is just a name
        // without an entry. MFC's FindStringExact ignores case, so a lookup that relied on it
        // alone would select the wrong entry.
        page->LoadData();
        EXPECT_EQ(Combo(*page, c.listId).GetCurSel(), -1);
        sheet->RemoveAllPages();
    }
}

TEST_F(AEValuePages, StopTimerInAMapWithoutTimersShowsAnEmptyList) {
    // A quest is present, so the list is empty because of its filter and not because the document
    // has no actions.
    AddAction(0, "Quest1");
    CAStopTimer stop;
    CAEStopTimerPage page;
    Show(&stop, {&page});
    EXPECT_EQ(Combo(page, IDC_AE_TIMER_LIST).GetCount(), 0);
    // A selection message with nothing selected: the save has no entry to read and must leave both
    // node and document as they were.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AE_TIMER_LIST, CBN_SELCHANGE), 0);
    EXPECT_EQ(stop.timer, "");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(AEValuePages, EveryOrderCodeLoadsBackAsItsEntry) {
    CAObjOrder node;
    CAEOrderPage page;
    Show(&node, {&page});
    CComboBox& list = Combo(page, IDC_AE_ORDER);
    ASSERT_EQ(list.GetCount(), kAEOrderCount);
    for (int code = 0; code < kAEOrderCount; ++code) {
        SCOPED_TRACE(code);
        Choose(page, IDC_AE_ORDER, code);
        // The stored code is the entry's position in the list, so sorting or reordering the
        // entries would change what saved orders mean.
        EXPECT_EQ(node.order, code);
        // Loads from the node again, so the selection checked next comes from the stored code and
        // not from the click.
        page.LoadData();
        EXPECT_EQ(list.GetCurSel(), code);
        // The string table is indexed by the same code, which ties each entry's text to its
        // number.
        EXPECT_EQ(ComboText(page, IDC_AE_ORDER),
                  *AfxGetResourceBundle().FindString(kAEOrderStringIds[static_cast<std::size_t>(code)]));
    }
}

TEST_F(AEValuePages, AnUnknownOrderCodeShowsTheFirstEntryAndStaysUntilChosen) {
    CAObjOrder node;
    // No entry stands for 20, so the list falls back to entry 0 while the node keeps its code.
    node.order = 20;
    CAEOrderPage page;
    CAELockUnlockPage other;
    // The lock page is only somewhere to go. The node is not a CALockUnlockUnits, so that page has
    // to leave it alone as well.
    Show(&node, {&page, &other});
    EXPECT_EQ(Combo(page, IDC_AE_ORDER).GetCurSel(), 0);
    // Leaving the page keeps the stored code.
    Activate(&other);
    EXPECT_EQ(node.order, 20);
    EXPECT_FALSE(doc.IsModified());
    Activate(&page);
    // Entry 0 is already the one shown, yet choosing it must store 0. The page therefore has to
    // tell a fallback selection from a choice by the user; comparing the selection before and
    // after would miss this.
    Choose(page, IDC_AE_ORDER, 0);
    EXPECT_EQ(node.order, 0);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(AEValuePages, LockPageStoresTheRadioChoice) {
    CALockUnlockUnits node;
    CAELockUnlockPage page;
    Show(&node, {&page});
    EXPECT_EQ(Checked(page, IDC_AE_LOCK), 1);
    Click(page, IDC_AE_UNLOCK);
    // 0 stands for lock and 1 for unlock; a new node starts locked.
    EXPECT_EQ(node.lockChoice, 1);
    // Loading again shows that the stored 1 leads back to the unlock button.
    page.LoadData();
    EXPECT_EQ(Checked(page, IDC_AE_UNLOCK), 1);
    Click(page, IDC_AE_LOCK);
    EXPECT_EQ(node.lockChoice, 0);
}

TEST_F(AEValuePages, NoPropertiesPageLeavesTheNodeAlone) {
    CAKeepRule keep;
    CAENoPropPage page;
    Show(&keep, {&page});
    // Runs the same save and compare as a real edit. The page has nothing to store, so the node
    // comes out equal and the document stays unmodified.
    page.OnControlChange();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(page.GetTemplateId(), kNoPropertiesPage);
}

} // namespace
