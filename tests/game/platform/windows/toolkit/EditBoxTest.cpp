/*
 * Drives a CEditBox through a simulated desktop and compares its text, caret, selection, clipboard
 * effect and notifications with exact values. Each test makes one field over the fixture's shared
 * buffer, clicks it for the focus, then sends keys or mouse input. Input is queued and takes
 * effect when the screen is pumped, so checks follow a pump. Gaining the focus selects the whole
 * text, which is why many tests press End or Home first: without that, the next key would act on
 * everything.
 */
#include "game/platform/windows/toolkit/EditBox.h"

#include "game/platform/support/ClipboardText.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// TRect holds 16-bit fields, and brace initialisation refuses to narrow an int, hence the casts.
// Right and bottom are inclusive: 100 to 299 is 200 pixels.
TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// A field at (100, 50) to (299, 69) in the block font (6 pixels a
// character), in a dialog that records what the field tells it. The owner's
// buffer holds the text and, behind its max length + 1 bytes, guard bytes
// that the field must never touch.
class EditBoxTest : public ::testing::Test {
protected:
    EditBoxTest() : font(MakeTestFont<CBMPFont>(BlockFontDef())), screen(640, 480, PIXEL_KIND_565) {
        ui.font = font.get();
        dialog = new CTestWindow(screen.Desktop(), 0, 0, 639, 479, 0);
        std::memset(buffer, '#', sizeof buffer);
    }
    // The body runs before the members are destroyed, so the dialog goes while the screen, the
    // interface and the font still exist. No test deletes its field itself.
    ~EditBoxTest() override { delete dialog; }

    // The buffer is refilled first, so that bytes behind the new text are guards again. The text
    // and its terminator must fit in the 64 bytes, as strcpy does not check.
    CEditBox* Make(const char* text, int maxLength, DWORD style = WS_VISIBLE, int right = 299) {
        std::memset(buffer, '#', sizeof buffer);
        std::strcpy(buffer, text);
        const TRect r = Rc(100, 50, right, 69);
        return new CEditBox(dialog, font.get(), &r, buffer, maxLength, style, 77);
    }
    // A click on the field: the first one gives it the focus.
    void Focus() {
        // The point lies inside every field made here, even the narrow one that ends at 139.
        screen.Click(110, 60);
        screen.Pump();
    }
    void Press(int key) {
        screen.PressKey(key);
        screen.Pump();
    }
    // The modifier is delivered before the key is queued, and its release is queued behind the
    // key's, so it counts as held for the whole stroke.
    void WithKey(int modifier, int key) {
        screen.KeyDown(modifier);
        screen.Pump();
        screen.KeyDown(key);
        screen.KeyUp(key);
        screen.KeyUp(modifier);
        screen.Pump();
    }
    // Counts since the dialog was made: nothing in these tests clears the record between steps.
    int Count(DWORD code) const {
        const auto codes = dialog->MessageCodes();
        return int(std::count(codes.begin(), codes.end(), code));
    }
    // The first guard index is the maximum length + 1. With a maximum of 5 the text uses 0 to 4,
    // the terminator at most 5, and guards start at 6.
    bool GuardIntact(int from) const {
        for (std::size_t i = std::size_t(from); i < sizeof buffer; ++i)
            if (buffer[i] != '#')
                return false;
        return true;
    }

    std::unique_ptr<CBMPFont> font;
    CFakeToolkitInterface ui;
    CTestDesktop screen;
    CTestWindow* dialog;
    char buffer[64];
};

} // namespace

TEST_F(EditBoxTest, TypingStopsAtTheMaximumLength) {
    CEditBox* field = Make("abc", 5);
    Focus();
    EXPECT_TRUE(field->IsFocused());
    // The focus selected everything; End collapses the selection at the end.
    EXPECT_EQ(field->GetSelectionEnd(), 3u);
    Press(VK_END);
    screen.TypeText("defg");
    screen.Pump();
    EXPECT_STREQ(field->GetText(), "abcde");
    EXPECT_EQ(field->GetCaret(), 5);
    EXPECT_EQ(Count(EBN_CHANGED), 2); // d and e; f and g changed nothing
    EXPECT_TRUE(GuardIntact(6));
}

TEST_F(EditBoxTest, GainingTheFocusSelectsAllSoTypingReplacesIt) {
    CEditBox* field = Make("old", 10);
    Focus();
    screen.TypeText("n");
    screen.Pump();
    EXPECT_STREQ(field->GetText(), "n");
}

TEST_F(EditBoxTest, PasteIsCutToTheMaximumBeforeItReachesTheBuffer) {
    CEditBox* field = Make("abcd", 6);
    Focus();
    // Home drops the selection made by the focus; otherwise the paste would replace the whole text
    // instead of going in at 2.
    Press(VK_HOME);
    Press(VK_RIGHT);
    Press(VK_RIGHT);
    ASSERT_EQ(field->GetCaret(), 2);
    ASSERT_EQ(CopyTextToClipboard("XYZWVU"), 1);
    WithKey(VK_CONTROL, 'V');
    // Two characters stand before the caret, so 6 - 2 = 4 of the six pasted ones fit, and the old
    // "cd" is pushed out.
    EXPECT_STREQ(field->GetText(), "abXYZW");
    EXPECT_EQ(field->GetCaret(), 2); // where it was
    EXPECT_TRUE(GuardIntact(7));
    // A full field takes no more from the clipboard.
    WithKey(VK_CONTROL, 'V');
    EXPECT_STREQ(field->GetText(), "abXYZW");
    EXPECT_TRUE(GuardIntact(7));
}

TEST_F(EditBoxTest, SetTextLongerThanTheMaximumIsCutAndTheMaskFits) {
    CEditBox* field = Make("", 4, WS_VISIBLE | EBS_MASKED);
    char longer[32] = "abcdefghij";
    field->SetText(longer);
    EXPECT_STREQ(field->GetText(), "abcd");
    EXPECT_STREQ(field->GetMaskedText(), "****");
    // There was no pump since SetText, so the notification must have arrived by the time the call
    // returned.
    EXPECT_EQ(Count(EBN_CHANGED), 1);
    // A null text is an empty one of the field's own.
    EXPECT_STREQ(field->SetText(nullptr), "");
    EXPECT_STREQ(field->GetMaskedText(), "");
}

TEST_F(EditBoxTest, MaskedFieldShowsAsterisksAndKeepsItsText) {
    CEditBox* field = Make("", 8, WS_VISIBLE | EBS_MASKED);
    Focus();
    screen.TypeText("pass");
    screen.Pump();
    EXPECT_STREQ(field->GetText(), "pass");
    EXPECT_STREQ(field->GetMaskedText(), "****");
    // Neither a mouse selection nor a double click selects.
    screen.Drag(102, 60, 140, 60, 4);
    screen.Pump();
    EXPECT_EQ(field->GetSelectionStart(), field->GetSelectionEnd());
    screen.LeftDoubleClick(110, 60);
    screen.Pump();
    EXPECT_EQ(field->GetSelectionStart(), field->GetSelectionEnd());
    // The hidden text never goes to the clipboard.
    ASSERT_EQ(CopyTextToClipboard("before"), 1);
    field->SelectAll();
    WithKey(VK_CONTROL, 'C');
    char clip[32];
    ASSERT_EQ(GetClipboardText(clip, sizeof clip), 1);
    EXPECT_STREQ(clip, "before");
    // The screen shows four asterisks' worth of text, not five.
    EXPECT_EQ(font->GetTextWidth(field->GetMaskedText(), -1), 24);
}

TEST_F(EditBoxTest, ShiftHomeThenTypingReplacesWhatIsBeforeTheCaret) {
    CEditBox* field = Make("hello world", 20);
    Focus();
    Press(VK_END);
    // Five steps back from 11 put the caret at 6, just before the "w", so Shift+Home covers "hello
    // " with its space.
    for (int i = 0; i < 5; ++i)
        Press(VK_LEFT);
    ASSERT_EQ(field->GetCaret(), 6);
    WithKey(VK_SHIFT, VK_HOME);
    EXPECT_EQ(field->GetSelectionStart(), 0u);
    EXPECT_EQ(field->GetSelectionEnd(), 6u);
    screen.TypeText("X");
    screen.Pump();
    EXPECT_STREQ(field->GetText(), "Xworld");
}

TEST_F(EditBoxTest, ShiftArrowsGrowAndShrinkTheSelection) {
    CEditBox* field = Make("abcdef", 20);
    Focus();
    Press(VK_HOME);
    // Shift stays down over several keys here, which WithKey cannot do because it releases the
    // modifier after one.
    screen.KeyDown(VK_SHIFT);
    screen.Pump();
    screen.PressKey(VK_RIGHT);
    screen.PressKey(VK_RIGHT);
    screen.PressKey(VK_RIGHT);
    screen.Pump();
    EXPECT_EQ(field->GetSelectionStart(), 0u);
    EXPECT_EQ(field->GetSelectionEnd(), 3u);
    // Only the moving end goes back, from 3 to 2; the start stays at 0, where Shift was pressed.
    screen.PressKey(VK_LEFT);
    screen.KeyUp(VK_SHIFT);
    screen.Pump();
    EXPECT_EQ(field->GetSelectionEnd(), 2u);
    // Delete takes the selected "ab", not the single character behind the caret.
    Press(VK_DELETE);
    EXPECT_STREQ(field->GetText(), "cdef");
}

TEST_F(EditBoxTest, BackspaceFromTheEndDeletesOneCharacterAtATime) {
    CEditBox* field = Make("abc", 10);
    Focus();
    // With the focus selection still in place, the first Backspace would remove all three
    // characters at once.
    Press(VK_END);
    for (const char* left : {"ab", "a", ""}) {
        Press(VK_BACK);
        EXPECT_STREQ(field->GetText(), left);
        EXPECT_EQ(field->GetCaret(), int(std::strlen(left)));
    }
}

TEST_F(EditBoxTest, BackspaceAtTheLeftEdgeScrollsBackFiveCharacters) {
    // 40 pixels wide: six characters fit in right - left - 2 = 37 pixels.
    CEditBox* field = Make("abcdefghijklmnop", 20, WS_VISIBLE, 139);
    Focus();
    Press(VK_END);
    // The caret stands behind the 16th character and six fit, so the first visible one is 16 - 6 =
    // 10.
    EXPECT_EQ(field->GetFirstVisible(), 10);
    for (int i = 0; i < 6; ++i)
        Press(VK_LEFT);
    ASSERT_EQ(field->GetCaret(), 10);
    ASSERT_EQ(field->GetFirstVisible(), 10);
    // Removes the "j" at index 9. The caret moves to 9, left of the view, and the view starts five
    // further back: 9 - 5 = 4.
    Press(VK_BACK);
    EXPECT_STREQ(field->GetText(), "abcdefghiklmnop");
    EXPECT_EQ(field->GetCaret(), 9);
    EXPECT_EQ(field->GetFirstVisible(), 4);
}

TEST_F(EditBoxTest, CopyWithoutASelectionLeavesTheClipboard) {
    CEditBox* field = Make("copy me", 20);
    Focus();
    Press(VK_END);
    ASSERT_EQ(CopyTextToClipboard("unchanged"), 1);
    WithKey(VK_CONTROL, 'C');
    char clip[32];
    ASSERT_EQ(GetClipboardText(clip, sizeof clip), 1);
    EXPECT_STREQ(clip, "unchanged");
    WithKey(VK_SHIFT, VK_HOME);
    WithKey(VK_CONTROL, 'C');
    ASSERT_EQ(GetClipboardText(clip, sizeof clip), 1);
    EXPECT_STREQ(clip, "copy me");
    EXPECT_STREQ(field->GetText(), "copy me");
}

TEST_F(EditBoxTest, TheCaretBlinksWhileFocusedAndStopsAfter) {
    CEditBox* field = Make("x", 5);
    Focus();
    EXPECT_TRUE(field->IsCaretShown());
    screen.Advance(500);
    EXPECT_FALSE(field->IsCaretShown());
    screen.Advance(500);
    EXPECT_TRUE(field->IsCaretShown());
    // A second focus gain does not start a second blink.
    screen.Desktop()->SetFocus(nullptr);
    screen.Desktop()->SetFocus(field);
    screen.Desktop()->SetFocus(nullptr);
    screen.Desktop()->SetFocus(field);
    screen.Pump();
    // The state is read, not assumed. With two blinks running, both would toggle within the 500 ms
    // and cancel out, leaving the caret as it was.
    const bool shown = field->IsCaretShown();
    screen.Advance(500);
    EXPECT_NE(field->IsCaretShown(), shown);
    screen.Desktop()->SetFocus(nullptr);
    EXPECT_FALSE(field->IsCaretShown());
    screen.Advance(2000);
    EXPECT_FALSE(field->IsCaretShown());
}

TEST_F(EditBoxTest, NotifyStyleReportsKeysAndTheCaret) {
    CEditBox* field = Make("", 5, WS_VISIBLE | EBS_NOTIFY);
    Focus();
    screen.TypeText("a");
    screen.Pump();
    EXPECT_EQ(Count(EBN_CHAR), 1);
    EXPECT_EQ(Count(EBN_CHANGED), 1);
    // Both the focus and the typing may report the caret, so only a lower bound is checked.
    EXPECT_GE(Count(EBN_CARET), 1);
    EXPECT_EQ(Count(EBN_ENTERED), 1);
    // A disabled field ignores keys.
    field->Disable(TRUE);
    screen.TypeText("b");
    screen.Pump();
    EXPECT_STREQ(field->GetText(), "a");
    EXPECT_EQ(screen.Desktop()->GetFocus(), nullptr);
}
