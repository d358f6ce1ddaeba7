/*
 * Drives a list control through simulated mouse input, sent messages and an attached scroll bar,
 * then reads back its entries, selection and scroll state. The fixture gives each test a fresh
 * desktop and a recording dialog that is the list's parent. Input goes in through the desktop or
 * the dialog, a pump lets queued work run, and the list's notices end up in the dialog's event
 * record. The tests compare that record with the list's own state, so a selection is checked both
 * as the list holds it and as the dialog hears of it.
 */
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"

#include "tests/game/platform/windows/toolkit/ToolkitTestImages.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The edges are inclusive: 10 to 209 is 200 pixels wide. The casts are needed because braces do
// not allow an int variable to narrow to the 16-bit fields.
TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// A list at (10, 10) to (209, 109) in the block font: every entry is 8 high
// and 5 apart, so entry i (from the top) covers y = 10 + 13 i to 22 + 13 i.
class ListCtlTest : public ::testing::Test {
protected:
    ListCtlTest() : font(MakeTestFont<CBMPFont>(BlockFontDef())), screen(640, 480, PIXEL_KIND_565) {
        dialog = new CTestWindow(screen.Desktop(), 0, 0, 639, 479, 0);
    }
    // Runs before the members are destroyed, so the font, the toolkit fake and the desktop still
    // exist while the dialog goes.
    ~ListCtlTest() override { delete dialog; }

    // Index 9999 lies past the end, so each entry is appended and entry i carries names[i]. A
    // count above 6 would read beyond that array.
    CListCtl* Make(DWORD style, int count) {
        const TRect r = Rc(10, 10, 209, 109);
        auto* list = new CListCtl(dialog, &r, 44, style);
        for (int i = 0; i < count; ++i)
            list->AddEntry(9999, names[i], LC_DEFAULT_X, nullptr, LC_DEFAULT_X, 0, DWORD(i), 0, font.get());
        return list;
    }
    // Aims 3 pixels below the entry's top: row 2 gives y = 39, inside its 36 to 43. Pumping after
    // each click settles one click before the next begins.
    void ClickEntry(int row) {
        screen.Click(50, 10 + 13 * row + 3);
        screen.Pump();
    }
    // The messages the dialog got from the list, as (code, entry index).
    std::vector<std::pair<DWORD, int>> Notices(const CListCtl* list) const {
        // The second parameter of a notice is the entry's address. It is turned into an index when
        // this is called, not when the notice was sent, so call it before removing entries or the
        // numbers shift.
        std::vector<std::pair<DWORD, int>> notices;
        for (const CTestWindow::TEvent& e : dialog->events)
            if (e.kind == CTestWindow::TEvent::Message && e.code >= LCN_ENTERED && e.code <= LCN_DESELECTED)
                notices.emplace_back(e.code, list->IndexOf(reinterpret_cast<const tagListEntry*>(e.param2)));
        return notices;
    }

    const char* names[6] = {"zero", "one", "two", "three", "four", "five"};
    // Declared ahead of the desktop and so destroyed after it; the entries are given only a raw
    // pointer to this font.
    std::unique_ptr<CBMPFont> font;
    CFakeToolkitInterface ui;
    CTestDesktop screen;
    CTestWindow* dialog;
};

using TNotices = std::vector<std::pair<DWORD, int>>;

} // namespace

// Index 0 inserts behind the first entry once there is one: "second" gives first, second; "third"
// gives first, third, second. Index 99 appends "last", and index 2 puts "middle" before "second".
TEST_F(ListCtlTest, EntriesAddedAtIndexZeroGoAfterTheFirst) {
    CListCtl* list = Make(WS_VISIBLE, 0);
    list->AddEntry(0, "first", 0, nullptr, 0, 0, 1, 0, font.get());
    list->AddEntry(0, "second", 0, nullptr, 0, 0, 2, 0, font.get());
    list->AddEntry(0, "third", 0, nullptr, 0, 0, 3, 0, font.get());
    list->AddEntry(99, "last", 0, nullptr, 0, 0, 4, 0, nullptr);
    list->AddEntry(2, "middle", 0, nullptr, 0, 0, 5, 0, nullptr);
    std::vector<std::string> order;
    for (int i = 0; i < list->GetCount(); ++i)
        order.emplace_back(list->EntryAt(i)->text);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third", "middle", "second", "last"}));
    // With five entries the valid indexes are 0 to 4; either side of that range gives null.
    EXPECT_EQ(list->EntryAt(5), nullptr);
    EXPECT_EQ(list->EntryAt(-1), nullptr);
    EXPECT_EQ(list->GetDefaultFont(), font.get());
    // Entries start clear: no flags but those given, height from the font.
    EXPECT_EQ(list->EntryAt(4)->flags, 0u);
    // Entry 4 is "last", which was added with a null font, so its height of 8 has to come from the
    // list's default font.
    EXPECT_EQ(list->EntryAt(4)->height, 8);
}

// Without the multiple style a click moves the selection, and a click on the
// selected entry keeps it selected.
TEST_F(ListCtlTest, AClickMovesTheSelectionAndASecondKeepsIt) {
    CListCtl* list = Make(WS_VISIBLE, 4);
    ClickEntry(1);
    ClickEntry(2);
    ClickEntry(2);
    EXPECT_EQ(list->GetSelected(), list->EntryAt(2));
    EXPECT_NE(list->EntryAt(2)->flags & LCE_SELECTED, 0u);
    EXPECT_EQ(list->EntryAt(1)->flags & LCE_SELECTED, 0u);
    // The pointer enters the list once, so there is a single LCN_ENTERED although it later moves
    // to another entry. Entry 1 losing its selection sends no LCN_DESELECTED, and the repeated
    // click on entry 2 is reported again.
    EXPECT_EQ(Notices(list),
              (TNotices{{LCN_ENTERED, 1}, {LCN_SELECTED, 1}, {LCN_SELECTED, 2}, {LCN_SELECTED, 2}}));
}

// With it several stay selected, and a second click takes one away.
TEST_F(ListCtlTest, MultipleStyleKeepsSeveralSelectedAndASecondClickDeselects) {
    CListCtl* list = Make(WS_VISIBLE | LCS_MULTIPLE, 4);
    ClickEntry(0);
    ClickEntry(3);
    EXPECT_NE(list->EntryAt(0)->flags & LCE_SELECTED, 0u);
    EXPECT_NE(list->EntryAt(3)->flags & LCE_SELECTED, 0u);
    EXPECT_EQ(list->GetSelected(), list->EntryAt(3));
    ClickEntry(3);
    EXPECT_EQ(list->EntryAt(3)->flags & LCE_SELECTED, 0u);
    EXPECT_NE(list->EntryAt(0)->flags & LCE_SELECTED, 0u);
    // Under the multiple style GetSelected follows the last entry toggled on, not the set of
    // selected ones. Once entry 3 is off it returns null, though entry 0 still has its flag; code
    // that wants them all must look at the flags.
    EXPECT_EQ(list->GetSelected(), nullptr);
}

// A double click on the entry that was already selected: its first click
// keeps the selection, so the double click confirms that entry.
TEST_F(ListCtlTest, ADoubleClickOnTheSelectedEntryConfirmsIt) {
    CListCtl* list = Make(WS_VISIBLE, 3);
    // Selects entry 0 by message, without the mouse, so that the first press below already finds
    // it selected.
    dialog->SendMessage(list, LCM_TOGGLE, WPARAM(list->EntryAt(0)), 0, 0);
    screen.MouseMove(50, 13);
    screen.LeftDown(50, 13);
    screen.LeftUp(50, 13);
    // The second press of a double click arrives as a double-click event in place of a
    // button-down, and has its own release.
    screen.LeftDoubleClick(50, 13);
    screen.LeftUp(50, 13);
    screen.Pump();
    EXPECT_EQ(list->GetSelected(), list->EntryAt(0));
    const TNotices notices = Notices(list);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), (TNotices::value_type{LCN_DBLCLK, 0}));
}

TEST_F(ListCtlTest, DoubleClickConfirmsWithoutTogglingOnItsRelease) {
    CListCtl* list = Make(WS_VISIBLE, 3);
    screen.MouseMove(50, 13 + 13);
    screen.LeftDown(50, 13 + 13);
    screen.LeftUp(50, 13 + 13);
    screen.LeftDoubleClick(50, 13 + 13);
    screen.LeftUp(50, 13 + 13);
    screen.Pump();
    EXPECT_EQ(list->GetSelected(), list->EntryAt(1));
    // The one LCN_SELECTED belongs to the first click. The release after the double click must not
    // add another, or the entry would be toggled after it was confirmed.
    EXPECT_EQ(Notices(list), (TNotices{{LCN_ENTERED, 1}, {LCN_SELECTED, 1}, {LCN_DBLCLK, 1}}));
}

TEST_F(ListCtlTest, ToggleMessageSelectsAndRemovingTheSelectedClears) {
    CListCtl* list = Make(WS_VISIBLE, 4);
    tagListEntry* two = list->EntryAt(2);
    dialog->SendMessage(list, LCM_TOGGLE, WPARAM(two), 0, 0);
    EXPECT_EQ(list->GetSelected(), two);
    dialog->SendMessage(list, LCM_TOGGLE, WPARAM(list->EntryAt(0)), 0, 0);
    EXPECT_EQ(list->GetSelected(), list->EntryAt(0));
    EXPECT_EQ(two->flags & LCE_SELECTED, 0u);
    // An entry of no list is refused.
    tagListEntry stranger = {};
    dialog->SendMessage(list, LCM_TOGGLE, WPARAM(&stranger), 0, 0);
    EXPECT_EQ(stranger.flags, 0u);
    // Entry 0 is both the selected and the first visible entry here, so its removal has to clear
    // the one pointer and move the other to the new entry 0.
    list->RemoveAt(0);
    EXPECT_EQ(list->GetSelected(), nullptr);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetFirstVisible(), list->EntryAt(0));
    // Three entries are left, so index 3 is one past the end and the call changes nothing.
    list->RemoveAt(3);
    EXPECT_EQ(list->GetCount(), 3);
    screen.Pump();
}

TEST_F(ListCtlTest, ScrollsByEntriesOrByPixels) {
    CListCtl* list = Make(WS_VISIBLE | LCS_FRAMED, 6);
    const TRect barRect = Rc(210, 10, 224, 109);
    auto* bar = new CListBox(dialog, nullptr, nullptr, nullptr, &barRect, WS_VISIBLE, 9, "N", "N", 1);
    list->AttachScrollBar(bar);
    // The bar starts at 210, right beside the list's old edge of 209, and attaching it extends the
    // list's rectangle over it.
    EXPECT_EQ(list->Rect().right, 224);
    list->SetScrollUnit(LC_UNIT_ENTRIES);
    list->UpdateScrollBar();
    // In entries the maximum is the last index, 5 for six entries. The page is the number of whole
    // entries in the 100 pixel height, 100 / 13 = 7.
    EXPECT_EQ(bar->GetMax(), 5u);
    EXPECT_EQ(bar->GetPage(), 100u / 13u);
    bar->SetPos(2);
    screen.Pump();
    EXPECT_EQ(list->GetFirstVisible(), list->EntryAt(2));
    // Pixels: a position inside entry 1 shows it partly scrolled off.
    list->SetScrollUnit(1);
    list->UpdateScrollBar();
    EXPECT_EQ(bar->GetMax(), 6u * 13u);
    bar->SetPos(20);
    screen.Pump();
    // Position 20 is one whole entry of 13 pixels and 7 more, so entry 1 comes first with 7 of its
    // pixels scrolled off.
    EXPECT_EQ(list->GetFirstVisible(), list->EntryAt(1));
    EXPECT_EQ(list->GetPixelOffset(), 7u);
    // Scrolled by 7, entry 1 covers y = 3 to 15 and entry 2 starts at 16, so the two points lie on
    // either side of that border.
    TPoint top = {50, 10};
    EXPECT_EQ(list->EntryFromPoint(top), list->EntryAt(1));
    TPoint next = {50, 16};
    EXPECT_EQ(list->EntryFromPoint(next), list->EntryAt(2));
}
