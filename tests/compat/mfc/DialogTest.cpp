/*
 * Builds dialogs from text templates and checks that the MFC-style classes behave as expected on
 * top of Qt widgets. The fixture loads the templates into the shared resource bundle, and a dialog
 * finds its own there by number when it is created. Data then moves both ways between members and
 * controls through DoDataExchange, which stops at the first value that fails validation. User
 * actions are imitated with Qt events and come back as notification codes, while changes made by
 * the program stay silent. Windows and dialog objects have separate lives: a destroyed window
 * leaves its object behind, unless the class deletes itself.
 */
#include "compat/mfc/Dialog.h"
#include "compat/mfc/Providers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace mfc;

namespace {

// The tests rely on these numbers and words. In 500, "group" opens a radio group that runs up to
// the next "group": 1004 to 1006 are one, 1007 is another. In 501, "next" keeps a control on the
// line of the one before it.
constexpr const char* kBundle = R"(
dialog 500 "Test dialog"
  edit 1001 "&Name:" limit=10
  edit 1002 "&Count:"
  check 1003 "&Locked" tristate
  radio 1004 "Small" group
  radio 1005 "Medium"
  radio 1006 "Large"
  radio 1007 "Alone" group
  combo 1008 "&Owner:"
  list 1009 "&Items:"
  checklist 1010 "&Phrases:"
  spin 1011 "&Kingdoms:" min=2 max=8
  button 1012 "&Add"
  button 1 "OK" default
  button 2 "Cancel"
end
dialog 501 "Rows"
  static 1101 "Row one"
  check 1102 "Takes part" next
  edit 1103 "&Gold:" next
  static 1104 "Row two"
  edit 1105 "&Wood:"
  combo 1106 "&Civilisation:" next
  button 1107 "Apply"
  radio 1108 "Ally" group next
  radio 1109 "Enemy" next
end
dialog 502 "Text"
  edit 1201 "&Text:" multiline
end
)";

// A dialog with a member of every exchanged kind; it records each
// notification as (control id, code).
class CTestDialog : public CDialog {
public:
    // Registers each code for each control, whether or not that control can send it, so an
    // unexpected notice is recorded too. CBN_SELCHANGE is left out because it has the same number
    // as LBN_SELCHANGE. The handlers hold this, so the dialog must stay where it was made.
    CTestDialog() : CDialog(500) {
        for (UINT id = 1001; id <= 1012; ++id) {
            for (UINT code : {EN_CHANGE, EN_KILLFOCUS, BN_CLICKED, LBN_SELCHANGE, CLBN_CHKCHANGE,
                              CBN_SETFOCUS, CBN_KILLFOCUS})
                OnNotifyEntry(code, id, [this, id, code] { notes.emplace_back(id, code); });
        }
    }
    // One routine serves both directions; dx says which. Each DDV check directly follows the DDX
    // line of its member, and the order matters: a failure ends the exchange, so a bad count at
    // 1002 leaves locked, size and owner as they were.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 1008, ownerBox);
        DDX_Text(dx, 1001, name);
        DDV_MaxChars(dx, name, 5);
        DDX_Text(dx, 1002, count);
        DDV_MinMaxInt(dx, count, 0, 99);
        DDX_Check(dx, 1003, locked);
        DDX_Radio(dx, 1004, size);
        DDX_CBIndex(dx, 1008, owner);
    }
    BOOL OnInitDialog() override {
        // The box must be attached and filled before the base call, which runs the first exchange:
        // owner is 2, and index 2 can be selected only once three strings are there.
        ownerBox.SubclassDlgItem(1008, this);
        for (const char* text : {"Neutral", "Red", "Blue"})
            ownerBox.AddString(text);
        return CDialog::OnInitDialog();
    }
    // Gives null when the control's widget is of another type. The id itself must exist, since the
    // result of GetDlgItem is used unchecked.
    template <class T> T* Widget(int id) const { return qobject_cast<T*>(GetDlgItem(id)->GetWidget()); }

    // Starting values the tests compare with: locked 2 is the indeterminate state, size 1 the
    // second radio button (Medium), owner 2 the third string (Blue).
    CString name = "Ann";
    int count = 3;
    int locked = 2;
    int size = 1;
    int owner = 2;
    CComboBox ownerBox;
    std::vector<std::pair<UINT, UINT>> notes;
};

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(AfxGetResourceBundle().Parse(kBundle, error)) << error;
    }
    // The bundle is shared by the whole program, so the templates must not stay for other tests.
    void TearDown() override { AfxGetResourceBundle().Clear(); }
    // Message boxes asked for during a test are listed in its m_shown, where their number and text
    // can be checked.
    CScriptedMessageBoxes m_boxes;
};

TEST_F(Dialogs, TemplateMakesItsControlsInOrderWithLabelsAndLimits) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.GetWidget()->windowTitle(), "Test dialog");
    // The kind of control in the template decides the wrapper class, and the dynamic casts check
    // it for each kind.
    EXPECT_NE(dynamic_cast<CEdit*>(dialog.GetDlgItem(1001)), nullptr);
    EXPECT_NE(dynamic_cast<CButton*>(dialog.GetDlgItem(1003)), nullptr);
    EXPECT_NE(dynamic_cast<CListBox*>(dialog.GetDlgItem(1009)), nullptr);
    EXPECT_NE(dynamic_cast<CCheckListBox*>(dialog.GetDlgItem(1010)), nullptr);
    EXPECT_NE(dynamic_cast<CSpinButtonCtrl*>(dialog.GetDlgItem(1011)), nullptr);
    // The member took over its control.
    EXPECT_EQ(dialog.GetDlgItem(1008), &dialog.ownerBox);
    // An id the template does not have gives null.
    EXPECT_EQ(dialog.GetDlgItem(4242), nullptr);
    // The template allows 10 characters; the exchange's validation narrows
    // it to 5 when it shows the data.
    EXPECT_EQ(dialog.Widget<QLineEdit>(1001)->maxLength(), 5);
    EXPECT_TRUE(dialog.Widget<QCheckBox>(1003)->isTristate());
    EXPECT_EQ(dialog.Widget<QSpinBox>(1011)->minimum(), 2);
    EXPECT_EQ(dialog.Widget<QSpinBox>(1011)->maximum(), 8);
    // A field's label names it and leads to it.
    bool labelled = false;
    // The text keeps its ampersand, which marks the shortcut key; the buddy is the widget that key
    // moves the focus to.
    for (QLabel* label : dialog.GetWidget()->findChildren<QLabel*>())
        labelled |= label->text() == "&Name:" && label->buddy() == dialog.Widget<QLineEdit>(1001);
    EXPECT_TRUE(labelled);
    // Tab order is template order.
    QWidget* next = dialog.Widget<QLineEdit>(1001)->nextInFocusChain();
    // Qt's focus chain also links widgets that Tab does not stop at, such as labels, so those are
    // passed over.
    while ((next->focusPolicy() & Qt::TabFocus) == 0)
        next = next->nextInFocusChain();
    EXPECT_EQ(next, dialog.Widget<QLineEdit>(1002));
    // 1005 and 1006 belong to the group 1004 opens; 1007 opens its own and so ends the first.
    EXPECT_EQ(RadioGroup(&dialog, 1004).size(), 3u);
    EXPECT_EQ(RadioGroup(&dialog, 1007).size(), 1u);
    EXPECT_TRUE(dialog.Widget<QPushButton>(IDOK)->isDefault());
    // Ends the window alone. The dialog and its ownerBox member live on, both without a widget.
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.GetWidget(), nullptr);
    EXPECT_EQ(dialog.ownerBox.GetWidget(), nullptr);
}

// Creates the text dialog: its multi-line edit, null when it is not there.
CEdit* CreateWithTextEdit(CDialog& dialog) {
    return dialog.Create() ? dynamic_cast<CEdit*>(dialog.GetDlgItem(1201)) : nullptr;
}

// A multi-line edit keeps to its limit as a one-line edit does, whether the
// user types or the program sets the text, and still reports the change.
TEST_F(Dialogs, MultiLineEditsKeepToTheirLimit) {
    CDialog dialog(502);
    int changes = 0;
    // The handler is registered before the window exists and is in force once it has been created.
    dialog.OnNotifyEntry(EN_CHANGE, 1201, [&changes] { ++changes; });
    CEdit* edit = CreateWithTextEdit(dialog);
    QPlainTextEdit* plain = edit ? qobject_cast<QPlainTextEdit*>(edit->GetWidget()) : nullptr;
    ASSERT_NE(plain, nullptr);
    plain->setPlainText("a long text already");
    // The limit applies to text already there: 6 characters of "a long text already" are "a long".
    edit->LimitText(6);
    EXPECT_EQ(plain->toPlainText(), "a long") << "a text over the new limit is cut";
    plain->clear();
    // The text was changed several times above, and just the typed changes are to be counted.
    changes = 0;
    QTest::keyClicks(plain, "abcdefghij");
    EXPECT_EQ(plain->toPlainText(), "abcdef");
    EXPECT_GT(changes, 0);
    edit->SetWindowText("0123456789");
    EXPECT_EQ(edit->GetWindowText(), "012345");
    // A limit of 0 means none, so all ten digits stay.
    edit->LimitText(0);
    edit->SetWindowText("0123456789");
    EXPECT_EQ(edit->GetWindowText(), "0123456789") << "no limit";
    dialog.DestroyWindow();
}

// A multi-line edit selects and replaces by the positions of its text as the
// program reads it, each line break two characters (CR, LF): a selection
// across a break takes the whole break, a break put in stands as one line
// more, and -1 leaves the caret where it is with nothing selected.
TEST_F(Dialogs, MultiLineEditsSelectAndReplaceByTheirTextsPositions) {
    CDialog dialog(502);
    CEdit* edit = CreateWithTextEdit(dialog);
    QPlainTextEdit* plain = edit ? qobject_cast<QPlainTextEdit*>(edit->GetWidget()) : nullptr;
    ASSERT_NE(plain, nullptr);
    edit->SetWindowText("ab\r\ncd\r\nef");
    EXPECT_EQ(edit->GetLineCount(), 3);
    // The cases build on each other, each working on the text the one before left, so their order
    // matters. In "ab\r\ncd\r\nef" the positions are a 0, b 1, CR 2, LF 3, c 4, so 4 to 5 takes
    // "c". In the next text, 1 to 5 takes "b", the break and "X", which joins the first two lines
    // to "ad".
    const struct {
        int start, end;
        const char* typed;
        const char* text;
        int lines;
    } cases[] = {
        {4, 5, "X", "ab\r\nXd\r\nef", 3},  // after the first break
        {1, 5, "", "ad\r\nef", 2},         // across a break, whole
        {2, 2, "\r\n", "ad\r\n\r\nef", 3}, // a break put in
        {0, -1, "new", "new", 1},          // all
        {3, -1, "!", "new!", 1},           // to the end
        {-1, 0, "?", "new!?", 1},          // none: at the caret
    };
    for (const auto& c : cases) {
        // An end of -1 reaches to the end of the text. A start of -1 selects nothing, so the last
        // case types at the caret, which the case before left behind "!".
        edit->SetSel(c.start, c.end);
        edit->ReplaceSel(c.typed);
        EXPECT_EQ(edit->GetWindowText(), c.text) << c.start << ".." << c.end;
        EXPECT_EQ(edit->GetLineCount(), c.lines) << c.text;
    }
    // Makes a real selection first, so that the call with -1 has one to remove.
    edit->SetSel(0, 2);
    edit->SetSel(-1, 0);
    EXPECT_FALSE(plain->textCursor().hasSelection());
    dialog.DestroyWindow();
}

// Controls marked to follow the one before share its line; an edit tells
// its parent when it gets and loses the focus.
TEST_F(Dialogs, ControlsShareALineAndEditsReportTheFocus) {
    class CRows : public CDialog {
    public:
        CRows() : CDialog(501) {
            // Listens to 1103 alone, so the recorded codes need no control id.
            for (UINT code : {EN_SETFOCUS, EN_KILLFOCUS})
                OnNotifyEntry(code, 1103, [this, code] { notes.push_back(code); });
        }
        std::vector<UINT> notes;
    } dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget* window = dialog.GetWidget();
    // The positions compared below are those the layout assigns, so it is made to run now instead
    // of waiting for the event loop.
    window->adjustSize();
    window->layout()->activate();
    const auto box = [&](int id) { return dialog.GetDlgItem(id)->GetWidget()->geometry(); };
    // Two controls share a line when their vertical ranges overlap and a is left of b. Equal tops
    // would be too strict, since a check box and an edit differ in height.
    const auto sameLine = [&](int a, int b) {
        return box(a).top() < box(b).bottom() && box(b).top() < box(a).bottom() &&
               box(a).left() < box(b).left();
    };
    EXPECT_TRUE(sameLine(1101, 1102));
    EXPECT_TRUE(sameLine(1102, 1103));
    EXPECT_TRUE(sameLine(1105, 1106));
    EXPECT_GT(box(1104).top(), box(1101).bottom());
    EXPECT_GT(box(1105).top(), box(1104).bottom()) << "a labelled field without the mark starts a line";
    // A button starts no line for the controls after it.
    EXPECT_GT(box(1108).top(), box(1106).bottom());
    bool labelled = false;
    // A label on a shared line must still lead to its own field and not to a neighbour.
    for (QLabel* label : window->findChildren<QLabel*>())
        labelled |= label->text() == "&Gold:" && label->buddy() == dialog.GetDlgItem(1103)->GetWidget();
    EXPECT_TRUE(labelled);
    // The two radio buttons on a line still form their group.
    EXPECT_EQ(RadioGroup(&dialog, 1108).size(), 2u);

    QFocusEvent in(QEvent::FocusIn);
    QFocusEvent out(QEvent::FocusOut);
    // sendEvent delivers at once, so the test needs neither an active window nor a running event
    // loop.
    QApplication::sendEvent(dialog.GetDlgItem(1103)->GetWidget(), &in);
    QApplication::sendEvent(dialog.GetDlgItem(1103)->GetWidget(), &out);
    EXPECT_EQ(dialog.notes, (std::vector<UINT>{EN_SETFOCUS, EN_KILLFOCUS}));
    dialog.DestroyWindow();
}

// Clicks step a three-state check box as the system does: cleared, checked,
// indeterminate, cleared again.
TEST_F(Dialogs, ClicksStepAThreeStateCheckFromClearedToCheckedToIndeterminate) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    auto* box = dialog.Widget<QCheckBox>(1003);
    ASSERT_TRUE(box->isTristate());
    // The first exchange set the box to indeterminate (locked is 2), so the test starts it from a
    // known state.
    box->setCheckState(Qt::Unchecked);
    std::vector<Qt::CheckState> states;
    // Qt by itself would go from cleared to indeterminate and then to checked, so the control has
    // to change that order.
    for (int i = 0; i < 3; ++i) {
        box->click();
        states.push_back(box->checkState());
    }
    EXPECT_EQ(states, (std::vector<Qt::CheckState>{Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked}));
    dialog.DestroyWindow();
}

TEST_F(Dialogs, ExchangeShowsMembersAndTakesThemBack) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.Widget<QLineEdit>(1001)->text(), "Ann");
    EXPECT_EQ(dialog.Widget<QLineEdit>(1002)->text(), "3");
    EXPECT_EQ(dialog.Widget<QCheckBox>(1003)->checkState(), Qt::PartiallyChecked);
    // size is 1 and counts from the group's first button, 1004, so 1005 is the checked one.
    EXPECT_EQ(static_cast<CButton*>(dialog.GetDlgItem(1005))->GetCheck(), 1);
    EXPECT_EQ(dialog.Widget<QComboBox>(1008)->currentIndex(), 2);

    dialog.SetDlgItemText(1001, "Bo");
    // The spaces around the number are accepted, and 42 is read.
    dialog.SetDlgItemText(1002, " 42 ");
    dialog.CheckDlgButton(1003, 1);
    dialog.CheckRadioButton(1004, 1006, 1006);
    dialog.ownerBox.SetCurSel(0);
    // TRUE takes the data from the controls into the members; it returns true when every check
    // passed.
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.name, "Bo");
    EXPECT_EQ(dialog.count, 42);
    EXPECT_EQ(dialog.locked, 1);
    // 1006 is the third button of its group, so the index is 2.
    EXPECT_EQ(dialog.size, 2);
    EXPECT_EQ(dialog.owner, 0);
    EXPECT_TRUE(m_boxes.m_shown.empty());

    // No radio button checked reads as -1.
    dialog.CheckRadioButton(1004, 1006, 0);
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.size, -1);
}

TEST_F(Dialogs, ValidationRefusesWithAMessageAndKeepsTheMember) {
    // A number that does not read keeps the member; one that reads is
    // stored before its range is checked.
    const struct {
        int id;
        const char* text;
        const char* message;
        // The member's value after the refusal; 3 is what it starts with. "99999999999" does not
        // fit an int and so counts as a number that does not read, whereas 100 reads well and is
        // stored before the range check refuses it.
        int count;
    } cases[] = {
        {1002, "abc", "Please enter a whole number.", 3},
        {1002, "4.5", "Please enter a whole number.", 3},
        {1002, "", "Please enter a whole number.", 3},
        {1002, "99999999999", "Please enter a whole number.", 3},
        {1002, "100", "Please enter a whole number from 0 to 99.", 100},
        {1002, "-1", "Please enter a whole number from 0 to 99.", -1},
        {1001, "Annabel", "Please enter no more than 5 characters.", 3},
    };
    // A new dialog for each case, so that every count starts at 3 again.
    for (const auto& c : cases) {
        CTestDialog dialog;
        ASSERT_TRUE(dialog.Create());
        m_boxes.m_shown.clear();
        // A text may be longer than the edit lets the user type.
        dialog.Widget<QLineEdit>(c.id)->setMaxLength(32767);
        // With the limit of 5 still in place the line edit would cut "Annabel" to "Annab", and the
        // check would have nothing to refuse.
        dialog.SetDlgItemText(c.id, c.text);
        EXPECT_FALSE(dialog.UpdateData(TRUE)) << c.text;
        // One failure shows one message, because the exchange goes no further.
        ASSERT_EQ(m_boxes.m_shown.size(), 1u) << c.text;
        EXPECT_EQ(m_boxes.m_shown[0].text, c.message);
        EXPECT_EQ(dialog.count, c.count);
        if (c.id == 1001) {
            EXPECT_EQ(dialog.name, "Annabel") << "a text is taken before it is checked";
        }
        // The exchange stopped: later members are untouched.
        EXPECT_EQ(dialog.locked, 2);
    }
}

TEST_F(Dialogs, NotificationsComeFromTheUserNotFromTheProgram) {
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    auto* list = static_cast<CListBox*>(dialog.GetDlgItem(1009));
    auto* checks = static_cast<CCheckListBox*>(dialog.GetDlgItem(1010));
    for (const char* text : {"a", "b", "c"}) {
        list->AddString(text);
        checks->AddString(text);
    }
    // Clears every check first, so that the Space key further down turns row 0 from 0 to 1.
    for (int i = 0; i < 3; ++i)
        checks->SetCheck(i, 0);
    auto* spin = static_cast<CSpinButtonCtrl*>(dialog.GetDlgItem(1011));

    // The program's changes.
    dialog.SetDlgItemText(1001, "x");
    dialog.CheckDlgButton(1003, 1);
    dialog.CheckRadioButton(1004, 1006, 1004);
    // The program now picks row 1, and the click on row 2 below is then a real change of
    // selection.
    list->SetCurSel(1);
    checks->SetCheck(1, 1);
    dialog.ownerBox.SetCurSel(1);
    spin->SetPos(5);
    EXPECT_TRUE(dialog.notes.empty());

    const struct {
        int id;
        UINT code;
        // The action that plays the user. The lambdas refer to local variables, so they must run
        // inside this test.
        std::function<void()> act;
    } cases[] = {
        {1001, EN_CHANGE, [&] { QTest::keyClick(dialog.Widget<QLineEdit>(1001), Qt::Key_Z); }},
        {1002, EN_KILLFOCUS,
         [&] {
             // The focus loss is sent directly, so the outcome does not depend on which window the
             // desktop has made active.
             QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
             QApplication::sendEvent(dialog.Widget<QLineEdit>(1002), &out);
         }},
        {1003, BN_CLICKED,
         [&] {
             QCheckBox* box = dialog.Widget<QCheckBox>(1003);
             // A check box reacts to its indicator and text, not to its whole width, so the click
             // goes near the left edge at half height.
             QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
         }},
        {1006, BN_CLICKED,
         [&] { static_cast<QAbstractButton*>(dialog.GetDlgItem(1006)->GetWidget())->click(); }},
        {1009, LBN_SELCHANGE,
         [&] {
             QListWidget* w = dialog.Widget<QListWidget>(1009);
             // A list takes its mouse clicks in the viewport, and visualItemRect is given in the
             // viewport's coordinates.
             QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, w->visualItemRect(w->item(2)).center());
         }},
        {1010, CLBN_CHKCHANGE,
         [&] {
             QListWidget* w = dialog.Widget<QListWidget>(1010);
             // Space acts on the current row, so one has to be current before the key is sent.
             w->setCurrentRow(0);
             QTest::keyClick(w, Qt::Key_Space);
         }},
        {1011, EN_CHANGE, [&] { QTest::keyClick(dialog.Widget<QSpinBox>(1011), Qt::Key_Up); }},
        {1012, BN_CLICKED, [&] { QTest::mouseClick(dialog.Widget<QPushButton>(1012), Qt::LeftButton); }},
    };
    dialog.GetWidget()->show();
    for (const auto& c : cases) {
        // Each case starts empty, so a match cannot come from an earlier action.
        dialog.notes.clear();
        c.act();
        // Searches instead of comparing the whole list, since one action may bring several
        // notices; making a row current, for example, can report a selection change too.
        EXPECT_NE(std::find(dialog.notes.begin(), dialog.notes.end(), std::make_pair(UINT(c.id), c.code)),
                  dialog.notes.end())
            << c.id;
    }
    // What the user's actions left behind: row 2 was clicked, row 0 checked with Space, and the Up
    // key moved the spin box from 5 to 6.
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(checks->GetCheck(0), 1);
    EXPECT_EQ(spin->GetPos(), 6);

    // A combo box tells its parent of the user's choice (its code is the
    // same number as a list box's selection change).
    dialog.notes.clear();
    // The program had chosen index 1, so Down moves to 2, and that is the user's doing.
    QTest::keyClick(dialog.Widget<QComboBox>(1008), Qt::Key_Down);
    EXPECT_EQ(dialog.notes, (std::vector<std::pair<UINT, UINT>>{{1008, CBN_SELCHANGE}}));
    EXPECT_EQ(dialog.ownerBox.GetCurSel(), 2);
    dialog.ownerBox.SetCurSel(0);
    // Still the one notice from the key: setting the selection from the program added none.
    EXPECT_EQ(dialog.notes.size(), 1u);
    // It tells when it gets and loses the focus.
    dialog.notes.clear();
    QFocusEvent in(QEvent::FocusIn);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(dialog.Widget<QComboBox>(1008), &in);
    QApplication::sendEvent(dialog.Widget<QComboBox>(1008), &out);
    EXPECT_EQ(dialog.notes,
              (std::vector<std::pair<UINT, UINT>>{{1008, CBN_SETFOCUS}, {1008, CBN_KILLFOCUS}}));
}

TEST_F(Dialogs, ListsKeepItemDataAndSortedOrder) {
    const char* kSorted = R"(
dialog 501 "Lists"
  list 1 "L" sort
  combo 2 "C" sort
  list 3 "M" multi
end
)";
    std::string error;
    // SetUp has already parsed a dialog 501; the controls 1 to 3 looked up below are those of this
    // newer one.
    ASSERT_TRUE(AfxGetResourceBundle().Parse(kSorted, error)) << error;
    CDialog dialog(501);
    ASSERT_TRUE(dialog.Create());
    auto* list = static_cast<CListBox*>(dialog.GetDlgItem(1));
    auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(2));
    auto* multi = static_cast<CListBox*>(dialog.GetDlgItem(3));
    int marker = 0;
    for (const char* text : {"pear", "Apple", "fig"}) {
        // In a sorted list the returned index is where the text landed, not the end: "pear" goes
        // to 0, "Apple" to 0 before it, "fig" to 1 between them. Item data must be set at that
        // index.
        const int at = list->AddString(text);
        list->SetItemDataPtr(at, &marker);
        // Pointer and number share one slot, so this replaces the pointer just stored.
        list->SetItemData(at, static_cast<DWORD_PTR>(std::strlen(text)));
        combo->SetItemData(combo->AddString(text), static_cast<DWORD_PTR>(std::strlen(text)));
        multi->AddString(text);
    }
    CString text;
    list->GetText(0, text);
    EXPECT_EQ(text, "Apple");
    // "pear" was added first and has been pushed to index 2, and its length 4 moved along with it.
    EXPECT_EQ(list->GetItemData(2), 4u);
    // The search ignores case, and a start of -1 covers the list from its first item.
    EXPECT_EQ(list->FindStringExact(-1, "FIG"), 1);
    EXPECT_EQ(list->FindStringExact(-1, "kiwi"), LB_ERR);
    EXPECT_EQ(list->GetText(3, text), LB_ERR);
    // Item data is unsigned, so the error value -1 has to be cast before it is compared.
    EXPECT_EQ(list->GetItemData(-1), static_cast<DWORD_PTR>(LB_ERR));
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
    combo->GetLBText(2, text);
    EXPECT_EQ(text, "pear");
    EXPECT_EQ(combo->GetItemData(0), 5u);
    // The result is the number of items left. "fig" moves up to index 0 and keeps its 3.
    EXPECT_EQ(list->DeleteString(0), 2);
    EXPECT_EQ(list->GetItemData(0), 3u);
    multi->SetSel(0);
    multi->SetSel(2);
    int selected[3] = {};
    // The 3 is the room in the array; the result is how many indices were filled in. This list is
    // not sorted, so 0 and 2 are "pear" and "fig".
    ASSERT_EQ(multi->GetSelItems(3, selected), 2);
    EXPECT_EQ(selected[0], 0);
    EXPECT_EQ(selected[1], 2);
    EXPECT_EQ(multi->GetSelCount(), 2);
}

TEST_F(Dialogs, ChildDialogsSitInsideTheirParent) {
    std::string error;
    ASSERT_TRUE(AfxGetResourceBundle().Parse("dialog 502 \"Panel\" child\n  edit 7 \"Count:\"\nend\n", error))
        << error;
    CDialog host(502);
    // The template is marked as a child, but with a null parent the window still stands by itself.
    ASSERT_TRUE(host.Create(502, nullptr)) << "without a parent it is a window of its own";
    EXPECT_TRUE(host.GetWidget()->isWindow());
    CDialog panel(502);
    ASSERT_TRUE(panel.Create(502, &host));
    EXPECT_FALSE(panel.GetWidget()->isWindow());
    EXPECT_EQ(panel.GetWidget()->parentWidget(), host.GetWidget());
    EXPECT_EQ(panel.GetParent(), &host);
    // The panel's widget belongs to the host's and goes with it. The panel object stays, and its
    // widget pointer must read null instead of dangling.
    host.DestroyWindow();
    EXPECT_EQ(panel.GetWidget(), nullptr);
}

TEST_F(Dialogs, ModalDialogEndsWithOKOnlyWhenTheDataIsValid) {
    CTestDialog dialog;
    // DoModal does not return until the dialog ends, so the user's part is queued first and runs
    // inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        dialog.SetDlgItemText(1002, "oops");
        QTest::mouseClick(dialog.Widget<QPushButton>(IDOK), Qt::LeftButton);
        // Refused: the dialog is still up.
        EXPECT_NE(dialog.GetWidget(), nullptr);
        // "oops" was refused and kept the dialog open, so the same window can be corrected and OK
        // pressed again.
        dialog.SetDlgItemText(1002, "7");
        QTest::mouseClick(dialog.Widget<QPushButton>(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The members can still be read after the window has gone.
    EXPECT_EQ(dialog.count, 7);
    // The one message comes from the first, refused OK.
    EXPECT_EQ(m_boxes.m_shown.size(), 1u);
    EXPECT_EQ(dialog.GetWidget(), nullptr);

    // Escape is Cancel and takes nothing.
    CTestDialog cancelled;
    QTimer::singleShot(0, [&] {
        cancelled.SetDlgItemText(1002, "8");
        QTest::keyClick(cancelled.GetWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // The typed 8 is dropped: Cancel runs no exchange into the members.
    EXPECT_EQ(cancelled.count, 3);

    // No template, no dialog.
    CDialog missing(9999);
    // With no template there is no window to run, and -1 cannot be taken for IDOK or IDCANCEL.
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_FALSE(missing.Create());
}

// A modeless dialog that deletes itself when its window ends.
class CSelfDeleting : public CDialog {
public:
    explicit CSelfDeleting(bool* deleted) : CDialog(500), m_deleted(deleted) {}
    // Reports the deletion through the pointer, so the flag must outlive the dialog.
    ~CSelfDeleting() override { *m_deleted = true; }
    // The base version ends a modal loop, which a modeless dialog does not have; here the window
    // itself must be destroyed.
    void OnCancel() override { DestroyWindow(); }
    // Called when the window is gone, as the last step on the object. The dialog must therefore
    // come from new, and nothing may touch it afterwards.
    void PostNcDestroy() override { delete this; }

private:
    bool* m_deleted;
};

TEST_F(Dialogs, ModelessDialogsEndByTheirButtonsAndCloseBoxAndDeleteThemselves) {
    bool deleted = false;
    auto* byButton = new CSelfDeleting(&deleted);
    ASSERT_TRUE(byButton->Create());
    EXPECT_TRUE(byButton->GetWidget()->isVisible());
    // The object deletes itself during this click, so byButton is not used again and the flag
    // alone is read.
    QTest::mouseClick(qobject_cast<QPushButton*>(byButton->GetDlgItem(IDCANCEL)->GetWidget()),
                      Qt::LeftButton);
    EXPECT_TRUE(deleted);

    deleted = false;
    auto* byCloseBox = new CSelfDeleting(&deleted);
    ASSERT_TRUE(byCloseBox->Create());
    // The window's close box must lead to the same end as the Cancel button, with the object
    // deleted before close returns.
    byCloseBox->GetWidget()->close();
    EXPECT_TRUE(deleted);
    // Lets any events still pending from the two ended windows run before the test is over.
    QApplication::processEvents();
}

} // namespace
