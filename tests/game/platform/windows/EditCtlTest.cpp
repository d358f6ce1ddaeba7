#include "game/platform/windows/EditCtl.h"

#include "game/platform/windows/ScrollCtl.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr TColorRGB kWhite = MakeColorRGB(255, 255, 255);
constexpr TColorRGB kBlack = MakeColorRGB(0, 0, 0);
constexpr TColorRGB kGrey = MakeColorRGB(128, 128, 128);

// Edit controls on the memory terminal with the block font (every character
// 6 pixels wide, the space 4, 8 rows), owned by a window that records their
// notifications.
class EditCtlTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeEditCutBuffer();
        owner = new CTestWindow(screen.Desktop(), 0, 0, 639, 479, CTestWindow::NO_FILL);
    }
    void TearDown() override { FreeEditCutBuffer(); }

    CEditCtl* Make(int left, int top, int right, int bottom, DWORD style, const char* text, DWORD id = 7) {
        const TRect rect = {std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)};
        CEditCtl* edit = new CEditCtl(owner, &rect, WS_VISIBLE | style, id);
        edit->Setup(text, font.get(), kWhite, kBlack, kGrey);
        return edit;
    }
    void Focus(CEditCtl* edit) {
        screen.Desktop()->SetFocus(edit);
        screen.Pump();
    }
    // The edit notifications the owner received, and forget them.
    std::vector<DWORD> Notes() {
        std::vector<DWORD> notes;
        for (const CTestWindow::TEvent& e : owner->events)
            if (e.kind == CTestWindow::TEvent::Message && (e.code & 0xFFFFFFF0) == 0x8820000)
                notes.push_back(e.code);
        owner->Clear();
        return notes;
    }
    void Press(int key) {
        screen.KeyDown(key);
        screen.KeyUp(key);
        screen.Pump();
    }
    void Type(const char* text) {
        screen.TypeText(text);
        screen.Pump();
    }
    void ShiftPress(int key, int times = 1) {
        screen.KeyDown(VK_SHIFT);
        for (int i = 0; i < times; ++i)
            screen.KeyDown(key);
        screen.KeyUp(VK_SHIFT);
        screen.Pump();
    }
    static std::pair<int, int> Selection(const CEditCtl* edit) {
        int start = -1;
        int end = -1;
        if (!edit->GetSelection(&start, &end))
            return {-1, -1};
        return {start, end};
    }

    // The font outlives the desktop, which deletes the controls.
    std::unique_ptr<CBMPFont> font{MakeTestFont<CBMPFont>(BlockFontDef())};
    CTestDesktop screen{640, 480, PIXEL_KIND_565};
    CTestWindow* owner = nullptr;
};

const std::vector<DWORD> kNone;

TEST_F(EditCtlTest, TypingInsertsAtTheCaretAndNotifiesEachChange) {
    CEditCtl* edit = Make(100, 100, 299, 119, TS_LEFT, "");
    Focus(edit);
    EXPECT_EQ(Notes(), std::vector<DWORD>{EDIT_NOTIFY_FOCUS});
    Type("abc");
    EXPECT_STREQ(edit->GetText(), "abc");
    EXPECT_EQ(edit->GetCaret(), 3);
    EXPECT_EQ(Notes(), (std::vector<DWORD>{EDIT_NOTIFY_CHANGED, EDIT_NOTIFY_CHANGED, EDIT_NOTIFY_CHANGED}));
    Press(VK_LEFT);
    Press(VK_LEFT);
    Type("X");
    EXPECT_STREQ(edit->GetText(), "aXbc");
    EXPECT_EQ(edit->GetCaret(), 2);
    Press(VK_HOME);
    EXPECT_EQ(edit->GetCaret(), 0);
    Press(VK_LEFT);
    EXPECT_EQ(edit->GetCaret(), 0);
    Press(VK_END);
    EXPECT_EQ(edit->GetCaret(), 4);
    Press(VK_RIGHT);
    EXPECT_EQ(edit->GetCaret(), 4);
    EXPECT_EQ(edit->GetCaretX(), 24);

    // The text is drawn 3 pixels in from the left edge and 2 down, in the
    // text colour; the background fills the inside, the frame the edge.
    screen.Pump();
    EXPECT_EQ(screen.FramePixel(103, 103), 0xFFFF);
    EXPECT_EQ(screen.FramePixel(108, 103), 0x0000);
    EXPECT_EQ(screen.FramePixel(100, 110), 0x8410);
}

TEST_F(EditCtlTest, MaximumLengthOfFiveTakesTheFifthCharacterAndRefusesTheSixth) {
    CEditCtl* edit = Make(100, 100, 299, 119, TS_LEFT, "");
    edit->SetMaxLength(5);
    Focus(edit);
    Notes();
    Type("abcdefg");
    EXPECT_STREQ(edit->GetText(), "abcde");
    EXPECT_EQ(Notes().size(), 5u);
    // SetText cuts to the maximum as well.
    edit->SetText("123456789");
    EXPECT_STREQ(edit->GetText(), "12345");
}

TEST_F(EditCtlTest, SingleLineRefusesWhatWouldBeWiderThanTheControlAndLineBreaks) {
    CEditCtl* edit = Make(100, 100, 139, 119, TS_LEFT, ""); // 40 pixels: six characters
    Focus(edit);
    Type("abcdefgh\r\n");
    EXPECT_STREQ(edit->GetText(), "abcdef");
    Press(VK_RETURN);
    Press(VK_ESCAPE);
    const std::vector<DWORD> notes = Notes();
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[notes.size() - 2], EDIT_NOTIFY_ENTER);
    EXPECT_EQ(notes.back(), EDIT_NOTIFY_ESCAPE);
}

TEST_F(EditCtlTest, BackspaceAndDeleteTakeLineBreakPairsAsOne) {
    CEditCtl* edit = Make(100, 100, 299, 179, ES_MULTILINE | TS_LEFT, "ab\r\ncd");
    Focus(edit);
    Notes();
    // At the start of the text Backspace does nothing.
    Press(VK_BACK);
    EXPECT_STREQ(edit->GetText(), "ab\r\ncd");
    EXPECT_EQ(Notes(), kNone);
    Press(VK_DOWN);
    EXPECT_EQ(edit->GetCaret(), 4);
    EXPECT_EQ(edit->GetCaretLine(), 1);
    Press(VK_BACK);
    EXPECT_STREQ(edit->GetText(), "abcd");
    EXPECT_EQ(edit->GetCaret(), 2);
    EXPECT_EQ(Notes(), std::vector<DWORD>{EDIT_NOTIFY_CHANGED});

    // A lone line feed is one character: the one before it stays.
    edit->SetText("ab\ncd");
    Press(VK_DOWN);
    EXPECT_EQ(edit->GetCaret(), 3);
    Press(VK_BACK);
    EXPECT_STREQ(edit->GetText(), "abcd");

    edit->SetText("ab\n\rcd");
    Press(VK_END);
    EXPECT_EQ(edit->GetCaret(), 2);
    Press(VK_DELETE);
    EXPECT_STREQ(edit->GetText(), "abcd");
    Press(VK_END);
    Press(VK_DOWN);
    Press(VK_DELETE); // at the end: nothing
    EXPECT_STREQ(edit->GetText(), "abcd");
}

TEST_F(EditCtlTest, ShiftWithMovementKeysSelectsAndTypingReplacesTheSelection) {
    CEditCtl* edit = Make(100, 100, 299, 119, TS_LEFT, "hello");
    Focus(edit);
    Press(VK_END);
    ShiftPress(VK_LEFT, 3);
    EXPECT_EQ(Selection(edit), std::make_pair(2, 5));
    // Without Shift a movement key ends the selection.
    Press(VK_RIGHT);
    EXPECT_EQ(Selection(edit), std::make_pair(-1, -1));
    EXPECT_EQ(edit->GetCaret(), 3);
    Press(VK_END);
    ShiftPress(VK_HOME);
    EXPECT_EQ(Selection(edit), std::make_pair(0, 5));
    Notes();
    Type("J");
    EXPECT_STREQ(edit->GetText(), "J");
    EXPECT_EQ(Notes(), std::vector<DWORD>{EDIT_NOTIFY_CHANGED});

    // A selection and Backspace.
    edit->SetText("abcdef");
    Press(VK_HOME);
    Press(VK_RIGHT);
    ShiftPress(VK_RIGHT, 2);
    Press(VK_BACK);
    EXPECT_STREQ(edit->GetText(), "adef");
    // Escape ends a selection.
    ShiftPress(VK_RIGHT);
    Press(VK_ESCAPE);
    EXPECT_EQ(Selection(edit), std::make_pair(-1, -1));
}

TEST_F(EditCtlTest, TextCutInOneControlIsPastedIntoAnother) {
    CEditCtl* first = Make(100, 100, 299, 119, TS_LEFT, "cut me", 7);
    CEditCtl* second = Make(100, 140, 299, 159, TS_LEFT, "into ", 8);
    Focus(first);
    Press(VK_END);
    ShiftPress(VK_LEFT, 2);
    screen.TypeChar(24); // Ctrl+X
    screen.Pump();
    EXPECT_STREQ(first->GetText(), "cut ");
    EXPECT_STREQ(GetEditCutBuffer(), "me");
    Focus(second);
    Press(VK_END);
    Notes();
    screen.TypeChar(22); // Ctrl+V
    screen.Pump();
    EXPECT_STREQ(second->GetText(), "into me");
    EXPECT_EQ(second->GetCaret(), 7);
    EXPECT_EQ(Notes(), std::vector<DWORD>{EDIT_NOTIFY_CHANGED});
    // Copy leaves the text and the selection.
    ShiftPress(VK_HOME);
    screen.TypeChar(3); // Ctrl+C
    screen.Pump();
    EXPECT_STREQ(GetEditCutBuffer(), "into me");
    EXPECT_STREQ(second->GetText(), "into me");
    EXPECT_EQ(Selection(second), std::make_pair(0, 7));
    // Pasting over a selection replaces it.
    SetEditCutBuffer("new", 3);
    screen.TypeChar(22);
    screen.Pump();
    EXPECT_STREQ(second->GetText(), "new");
}

TEST_F(EditCtlTest, PastedTextIsNotFilteredButIsCutToTheMaximum) {
    CEditCtl* edit = Make(100, 100, 299, 119, ES_DIGITS | TS_LEFT, "9");
    edit->SetMaxLength(4);
    Focus(edit);
    Press(VK_END);
    Type("1a2");
    EXPECT_STREQ(edit->GetText(), "912");
    Press(VK_HOME);
    SetEditCutBuffer("ab\r\ncd", 6);
    screen.TypeChar(22);
    screen.Pump();
    EXPECT_STREQ(edit->GetText(), "ab\r\n");
    EXPECT_EQ(edit->GetCaret(), 4);
    // Nothing is pasted from an empty buffer.
    FreeEditCutBuffer();
    edit->SetText("12");
    screen.TypeChar(22);
    screen.Pump();
    EXPECT_STREQ(edit->GetText(), "12");
}

TEST_F(EditCtlTest, PasswordMeasuresWithTheAsteriskAndTakesNoClipboardKeys) {
    TTestFontDef def = BlockFontDef();
    def.glyphs['*' - 32].rows = {"...", "###", "###"}; // an asterisk 3 wide
    font.reset(MakeTestFont<CBMPFont>(def));
    CEditCtl* edit = Make(100, 100, 119, 119, ES_PASSWORD | TS_LEFT, ""); // 20 pixels: six asterisks
    Focus(edit);
    SetEditCutBuffer("pasted", 6);
    Type("secret!!");
    EXPECT_STREQ(edit->GetText(), "secret");
    ShiftPress(VK_HOME);
    EXPECT_EQ(Selection(edit), std::make_pair(-1, -1));
    for (BYTE key : {BYTE(3), BYTE(24), BYTE(22), BYTE(27)})
        screen.TypeChar(key);
    screen.Pump();
    EXPECT_STREQ(edit->GetText(), "secret");
    EXPECT_STREQ(GetEditCutBuffer(), "pasted");
    // The caret stands after as many asterisks as characters.
    Press(VK_END);
    EXPECT_EQ(edit->GetCaretX(), 18);
    // Asterisks are drawn, not the text: the block glyph would ink row 6.
    screen.Pump();
    EXPECT_EQ(screen.FramePixel(103, 103), 0xFFFF);
    EXPECT_EQ(screen.FramePixel(103, 108), 0x0000);
}

TEST_F(EditCtlTest, ClickingIntoAnUnfocusedControlSelectsAllOfItsText) {
    CEditCtl* other = Make(100, 140, 299, 159, TS_LEFT, "other", 8);
    CEditCtl* edit = Make(100, 100, 299, 119, TS_LEFT, "select me");
    Focus(other);
    Notes();
    screen.Click(120, 105);
    screen.Pump();
    EXPECT_EQ(screen.Desktop()->GetFocus(), edit);
    EXPECT_EQ(Selection(edit), std::make_pair(0, 9));
    // The owner hears the focus change, and gets the mouse input as well.
    const std::vector<DWORD> notes = Notes();
    EXPECT_NE(std::find(notes.begin(), notes.end(), EDIT_NOTIFY_UNFOCUS), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), EDIT_NOTIFY_FOCUS), notes.end());

    // In the focused control a drag selects from the press to the release:
    // column 1 starts at 109, column 4 at 127.
    screen.Drag(110, 105, 127, 105);
    screen.Pump();
    EXPECT_EQ(Selection(edit), std::make_pair(1, 4));
    EXPECT_EQ(screen.Desktop()->GetCapture(), nullptr);
    // A click without a drag only places the caret.
    screen.Click(134, 105);
    screen.Pump();
    EXPECT_EQ(Selection(edit), std::make_pair(-1, -1));
    EXPECT_EQ(edit->GetCaret(), 5);
}

TEST_F(EditCtlTest, TheMouseClimbsToTheParentAfterTheControlsOwnHandling) {
    CEditCtl* edit = Make(100, 100, 299, 119, TS_LEFT, "abc");
    Focus(edit);
    owner->Clear();
    screen.Click(110, 105);
    screen.Pump();
    const std::vector<DWORD> mouse = owner->MouseCodes();
    EXPECT_NE(std::find(mouse.begin(), mouse.end(), WMSG_LBUTTONDOWN + CONTROL_CLIMB), mouse.end());
    EXPECT_NE(std::find(mouse.begin(), mouse.end(), WMSG_LBUTTONUP + CONTROL_CLIMB), mouse.end());
    // Keys the control does not take climb too.
    Press(VK_F1);
    const std::vector<DWORD> keys = owner->KeyCodes();
    EXPECT_NE(std::find(keys.begin(), keys.end(), WMSG_KEYDOWN + CONTROL_CLIMB), keys.end());
}

TEST_F(EditCtlTest, TheCaretBlinksWhileFocusedAndStopsWithoutTheFocus) {
    CEditCtl* edit = Make(100, 100, 299, 119, TS_LEFT, "ab");
    CEditCtl* other = Make(100, 140, 299, 159, TS_LEFT, "", 8);
    Press(VK_END); // no focus: nothing moves
    EXPECT_EQ(edit->GetCaret(), 0);
    Focus(edit);
    Press(VK_END);
    EXPECT_TRUE(edit->IsCaretShown());
    // The caret: a line in the text colour at caret x + 3, from the line's
    // top to two rows above its bottom.
    EXPECT_EQ(screen.FramePixel(115, 102), 0xFFFF);
    EXPECT_EQ(screen.FramePixel(115, 107), 0xFFFF);
    EXPECT_EQ(screen.FramePixel(115, 108), 0x0000);
    screen.Advance(250);
    EXPECT_FALSE(edit->IsCaretShown());
    screen.Pump(); // what the blink invalidated is painted at the next pass
    EXPECT_EQ(screen.FramePixel(115, 102), 0x0000);
    screen.Advance(250);
    EXPECT_TRUE(edit->IsCaretShown());
    Focus(other);
    EXPECT_FALSE(edit->IsCaretShown());
    screen.Advance(1000);
    EXPECT_FALSE(edit->IsCaretShown());
    // Focus again: one chain, not two.
    Focus(edit);
    const DWORD counter = edit->GetBlinkCounter();
    screen.Advance(260);
    EXPECT_FALSE(edit->IsCaretShown());
    EXPECT_EQ(edit->GetBlinkCounter(), counter);
}

TEST_F(EditCtlTest, ReadOnlyAndDigitsOnlyControlsTakeOnlyWhatTheyMay) {
    CEditCtl* fixed = Make(100, 100, 299, 119, ES_READONLY | TS_LEFT, "fixed");
    Focus(fixed);
    Type("x");
    Press(VK_BACK);
    Press(VK_DELETE);
    EXPECT_STREQ(fixed->GetText(), "fixed");
    ShiftPress(VK_END);
    EXPECT_EQ(Selection(fixed), std::make_pair(0, 5));
    // Typing is ignored, clipboard keys included; a copy asked for by
    // message is made, a cut is not.
    screen.TypeChar(3);
    screen.Pump();
    EXPECT_STREQ(GetEditCutBuffer(), "");
    owner->PostMessage(fixed, EDIT_MSG_COPY, 0, 0, 0);
    owner->PostMessage(fixed, EDIT_MSG_CUT, 0, 0, 0);
    screen.Pump();
    EXPECT_STREQ(GetEditCutBuffer(), "fixed");
    EXPECT_STREQ(fixed->GetText(), "fixed");

    CEditCtl* digits = Make(100, 140, 299, 159, ES_DIGITS | TS_LEFT, "", 8);
    Focus(digits);
    Type("4a2 -9");
    EXPECT_STREQ(digits->GetText(), "429");
}

TEST_F(EditCtlTest, AControlWithoutAFontTakesNoKeysAndNoFocus) {
    const TRect rect = {100, 100, 299, 119};
    CEditCtl* edit = new CEditCtl(owner, &rect, WS_VISIBLE, 9);
    edit->SetText("abc");
    Notes();
    Focus(edit);
    Type("x");
    Press(VK_END);
    EXPECT_STREQ(edit->GetText(), "abc");
    EXPECT_EQ(Notes(), kNone);
    EXPECT_FALSE(edit->IsCaretShown());
    EXPECT_TRUE(owner->KeyCodes().empty());
}

TEST_F(EditCtlTest, DestroyingTheFocusedControlLeavesNoFocus) {
    CEditCtl* edit = Make(100, 100, 299, 119, TS_LEFT, "abc");
    Focus(edit);
    delete edit;
    EXPECT_EQ(screen.Desktop()->GetFocus(), nullptr);
    screen.Advance(600); // its blink messages went with it
}

TEST_F(EditCtlTest, SetTextNotifiesOnlyWhenTheControlHadTextBefore) {
    const TRect rect = {100, 100, 299, 119};
    CEditCtl* edit = new CEditCtl(owner, &rect, WS_VISIBLE, 9);
    edit->Setup("first", font.get(), kWhite, kBlack, NO_COLOUR);
    screen.Pump();
    EXPECT_EQ(Notes(), kNone);
    edit->SetText("second");
    screen.Pump();
    EXPECT_EQ(Notes(), std::vector<DWORD>{EDIT_NOTIFY_CHANGED});
    edit->SetNotify(0);
    edit->SetText("third");
    screen.Pump();
    EXPECT_EQ(Notes(), kNone);
    EXPECT_EQ(edit->GetCaret(), 0);
}

// ---------------------------------------------------------------------------
// Multi-line controls and their scroll bars

class MultiLineEditTest : public EditCtlTest {
protected:
    // A control 5 lines high (2 + 5 x 8 + 1 rows), 100 pixels wide, with a
    // vertical scroll bar beside it; the dialog opening links them.
    void SetUp() override {
        EditCtlTest::SetUp();
        const TRect barRect = {301, 100, 310, 142};
        bar = new CScrollCtl(owner, &barRect, WS_VISIBLE, 20, 0, 0);
        edit = Make(200, 100, 299, 142, ES_MULTILINE | TS_LEFT, "");
        edit->SetScrollBarIDs(0, 20);
        owner->SendMessage(edit, WMSG_LAYOUTOPEN, 0, 0, 0);
        Focus(edit);
    }
    CScrollCtl* bar = nullptr;
    CEditCtl* edit = nullptr;
};

TEST_F(MultiLineEditTest, EnterInsertsLineBreaksAndTheScrollBarFollowsTheLines) {
    EXPECT_EQ(edit->GetVisibleLines(), 5u);
    EXPECT_TRUE(bar->HasStyle(SBS_LINKED));
    Type("one\rtwo\rthree");
    EXPECT_STREQ(edit->GetText(), "one\rtwo\rthree");
    EXPECT_EQ(edit->GetCaretLine(), 2);
    EXPECT_EQ(bar->GetMax(), 0);
    EXPECT_EQ(bar->GetPage(), 10);
    Type("\r4\r5\r6\r7");
    EXPECT_EQ(edit->GetCaretLine(), 6);
    // 7 lines, 5 visible: range 0 to 3, page 5; the view follows the caret.
    EXPECT_EQ(bar->GetMax(), 3);
    EXPECT_EQ(bar->GetPage(), 5);
    EXPECT_EQ(edit->GetFirstLine(), 2);
    EXPECT_EQ(bar->GetPos(), 2);

    // Up and Down keep the caret's x as well as they can.
    Press(VK_UP);
    Press(VK_UP);
    Press(VK_UP);
    Press(VK_UP);
    EXPECT_EQ(edit->GetCaretLine(), 2);
    EXPECT_EQ(edit->GetCaretColumn(), 1); // "three" under "7"
    Press(VK_UP);
    EXPECT_EQ(edit->GetFirstLine(), 1);
    Press(VK_PRIOR);
    EXPECT_EQ(edit->GetCaretLine(), 0);
    EXPECT_EQ(edit->GetFirstLine(), 0);
    Press(VK_NEXT);
    EXPECT_EQ(edit->GetCaretLine(), 5);
    EXPECT_EQ(edit->GetFirstLine(), 2);

    // The bar moves the view; the caret stays in the text.
    bar->PostMessage(edit, SCROLL_NOTIFY_FIRST, 0, 0, 0);
    screen.Pump();
    EXPECT_EQ(edit->GetFirstLine(), 0);
    EXPECT_EQ(edit->GetCaretLine(), 5);
    EXPECT_EQ(edit->GetCaretY(), 40);
}

TEST_F(MultiLineEditTest, DraggingBelowTheLastWholeLineScrollsALineAtATime) {
    edit->SetText("1\r2\r3\r4\r5\r6\r7");
    screen.Pump();
    screen.LeftDown(203, 104); // line 0
    screen.MouseMove(210, 150);
    screen.Pump();
    EXPECT_EQ(edit->GetFirstLine(), 1);
    EXPECT_EQ(bar->GetPos(), 1);
    screen.MouseMove(210, 151);
    screen.MouseMove(210, 152);
    screen.Pump();
    EXPECT_EQ(edit->GetFirstLine(), 2); // the last line is in view: no further
    screen.LeftUp(210, 152);
    screen.Pump();
    EXPECT_EQ(Selection(edit), std::make_pair(0, 13));
}

TEST_F(MultiLineEditTest, LongLinesWrapAtSpacesAndTheCaretMovesOverTheWrap) {
    Type("aaaa bbbb cccc dddd");
    // 100 pixels hold "aaaa bbbb cccc dd" (96): the line breaks at the space.
    EXPECT_EQ(edit->WrapLines(edit->GetText(), -1, 100, nullptr), 2);
    EXPECT_EQ(edit->GetCaretLine(), 1);
    EXPECT_EQ(edit->GetCaretColumn(), 4);
    EXPECT_EQ(edit->GetHorizontalScroll(), 0);
    Press(VK_HOME);
    EXPECT_EQ(edit->GetCaret(), 15);
    Press(VK_LEFT); // over the space at the wrap, to the end of the line above
    EXPECT_EQ(edit->GetCaretLine(), 0);
    EXPECT_EQ(edit->GetCaret(), 14);
    const char* last = nullptr;
    EXPECT_EQ(edit->WrapLines("ab\rcd\r", -1, 100, &last), 3);
    EXPECT_STREQ(last, "");
    EXPECT_EQ(edit->WrapLines("ab\rcd\r", 4, 100, &last), 2);
    EXPECT_EQ(edit->WrapLines("ab\rcd\r", -1, 1, &last), 1);
}

// ---------------------------------------------------------------------------
// CScrollCtl::SetRange

struct TRangeCase {
    const char* name;
    DWORD barStyle;
    int minimum, maximum;
    DWORD added;   // style bits the bar and both arrows have afterwards
    DWORD removed; // and do not have
};

TEST(ScrollCtlTest, SetRangeKeepsTheBarAndItsArrowsInStepWithTheRange) {
    const TRangeCase cases[] = {
        {"plain bar, empty range", 0, 3, 3, 0, CS_DISABLED},
        {"auto disable, empty", SBS_AUTODISABLE, 0, 0, CS_DISABLED | SBS_EMPTYMARK | WS_VISIBLE, 0},
        {"auto disable, range", SBS_AUTODISABLE, 0, 9, SBS_EMPTYMARK | WS_VISIBLE, CS_DISABLED},
        {"auto hide, empty", SBS_AUTOHIDE, 5, 2, CS_DISABLED | SBS_EMPTYMARK, WS_VISIBLE},
        {"auto hide, range", SBS_AUTOHIDE, 0, 9, WS_VISIBLE | SBS_EMPTYMARK, CS_DISABLED},
        {"no empty mark", SBS_AUTODISABLE | SBS_NOEMPTYMARK, 0, 0, CS_DISABLED, SBS_EMPTYMARK},
    };
    for (const TRangeCase& c : cases) {
        CTestDesktop screen(200, 200, PIXEL_KIND_565);
        CTestWindow* owner = new CTestWindow(screen.Desktop(), 0, 0, 199, 199, CTestWindow::NO_FILL);
        const TRect barRect = {10, 10, 19, 109};
        const TRect up = {10, 0, 19, 9};
        const TRect down = {10, 110, 19, 119};
        // One arrow is the bar's child, the other its sibling; a control of
        // another kind with an arrow's id is no arrow.
        CScrollCtl* bar =
            new CScrollCtl(owner, &barRect, WS_VISIBLE | SBS_EMPTYMARK | c.barStyle, 30, 31, 32);
        CButton* first = new CButton(bar, &up, WS_VISIBLE, 31);
        CButton* second = new CButton(owner, &down, WS_VISIBLE | CS_DISABLED, 32);
        bar->SetRepeat(400, 40);
        if (!(c.barStyle & (SBS_AUTODISABLE | SBS_AUTOHIDE)))
            bar->ModifyStyle(CS_DISABLED, 0, FALSE);
        bar->SetRange(c.minimum, c.maximum, 7, 2, 100, TRUE);
        EXPECT_EQ(bar->GetMin(), c.minimum) << c.name;
        EXPECT_EQ(bar->GetMax(), std::max(c.minimum, c.maximum)) << c.name;
        EXPECT_EQ(bar->GetPos(), std::max(c.minimum, c.maximum)) << c.name;
        EXPECT_EQ(bar->GetPage(), 7) << c.name;
        EXPECT_EQ(bar->GetStep(), 2) << c.name;
        if (!(c.barStyle & (SBS_AUTODISABLE | SBS_AUTOHIDE))) {
            // A bar without either style leaves every style alone.
            EXPECT_TRUE(bar->HasStyle(CS_DISABLED)) << c.name;
            EXPECT_FALSE(first->HasStyle(CS_DISABLED)) << c.name;
            EXPECT_EQ(first->GetRepeatDelay(), 0u) << c.name;
            continue;
        }
        for (CWindow* w :
             {static_cast<CWindow*>(bar), static_cast<CWindow*>(first), static_cast<CWindow*>(second)}) {
            EXPECT_EQ(w->GetStyle() & c.added, c.added) << c.name;
            EXPECT_EQ(w->GetStyle() & c.removed, 0u) << c.name;
        }
        EXPECT_EQ(first->GetRepeatDelay(), 400u) << c.name;
        EXPECT_EQ(second->GetRepeatInterval(), 40u) << c.name;
    }
}

TEST(ScrollCtlTest, PositionsAreClampedToTheRange) {
    CTestDesktop screen(200, 200, PIXEL_KIND_565);
    const TRect rect = {0, 0, 9, 99};
    CScrollCtl* bar = new CScrollCtl(screen.Desktop(), &rect, WS_VISIBLE, 1, 0, 0);
    bar->SetRange(2, 8, 3, 1, 0, FALSE);
    EXPECT_EQ(bar->GetPos(), 2);
    bar->SetPos(9, FALSE);
    EXPECT_EQ(bar->GetPos(), 8);
    bar->SetPos(5, TRUE);
    EXPECT_EQ(bar->GetPos(), 5);
    EXPECT_EQ(bar->FindArrow(0), nullptr);
    EXPECT_EQ(bar->FindArrow(99), nullptr);
}

} // namespace
