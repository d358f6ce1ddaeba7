/*
 * Tests how a caption lays out, paints and reports its text, and how a text button steers the
 * caption it carries. The fixture puts one dialog over a 640 x 480 test desktop, and the controls
 * become its children. Input goes in through the desktop, and Pump is called before the frame or
 * the dialog's recorded events are read. Layout happens when a text or a rectangle is set, so the
 * order of the setters matters.
 */
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/TextButton.h"

#include "game/platform/windows/RectList.h"
#include "tests/game/platform/windows/toolkit/ToolkitTestImages.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// All four edges are inclusive: 100 to 139 is 40 pixels wide. The casts are needed because braces
// refuse to narrow an int to 16 bits.
TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// The block font: every printable character 6 pixels wide and 8 high, glyph
// pixels in rows 1-6 and columns 0-4 of its cell.
class CaptionTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the font exists before ui takes its raw
    // pointer, and screen before the dialog asks for its desktop.
    CaptionTest() : font(MakeTestFont<CBMPFont>(BlockFontDef())), screen(640, 480, PIXEL_KIND_565) {
        ui.font = font.get();
        ui.textColour = MakeColorRGB(255, 255, 255);
        dialog = new CTestWindow(screen.Desktop(), 0, 0, 639, 479, 0);
    }
    // The dialog goes first, while screen, ui and font still exist; a control that a test did not
    // delete goes with it.
    ~CaptionTest() override { delete dialog; }

    // Packs 8-bit channels into 5, 6 and 5 bits by dropping the low ones: full red gives 31 << 11
    // = 0xF800, full green 63 << 5 = 0x07E0.
    static DWORD Pixel565(TColorRGB c) {
        return DWORD((((c >> 16) & 0xFF) >> 3) << 11 | (((c >> 8) & 0xFF) >> 2) << 5 | ((c & 0xFF) >> 3));
    }

    std::unique_ptr<CBMPFont> font;
    CFakeToolkitInterface ui;
    CFakeToolkitStrings strings;
    CTestDesktop screen;
    CTestWindow* dialog;
};

struct TAlignCase {
    DWORD alignment;
    const char* text;
    int x;
    DWORD visible;
};

// A caption keeps the pointer it is given: a text from one shared buffer
// that is written again afterwards would change under it. A kept text stays
// as it was, and equal texts share one copy.
TEST_F(CaptionTest, AKeptTextStaysWhenItsSourceIsWrittenAgain) {
    char shared[32] = "Load a game";
    const TRect r = Rc(10, 10, 200, 30);
    auto* caption = new CCaptionCtl(dialog, &r, 0, 0x103);
    caption->SetText(KeptText(shared), FALSE);
    std::snprintf(shared, sizeof shared, "%s", "Save the game");
    EXPECT_STREQ(caption->GetText(), "Load a game");
    // Both sides are pointers and EXPECT_EQ compares addresses, so this holds only if the second
    // request returns the copy made by the first.
    EXPECT_EQ(KeptText("Load a game"), caption->GetText());
    EXPECT_STREQ(KeptText(nullptr), "");
    delete caption;
}

} // namespace

// Centred, ABC starts at 100 + (40 - 18) / 2 = 111; on the right at 100 + 40 - 18 = 122. The
// ten-letter text is placed by the 36 pixels that fit, not by its full 60: 104 on the right, 102
// in the centre.
TEST_F(CaptionTest, LayoutAlignsTheCharactersThatFit) {
    // A 40 x 20 caption at (100, 50): "ABC" is 18 wide; "ABCDEFGHIJ" has 6
    // characters that fit (36 pixels).
    const TAlignCase cases[] = {
        {CAPTION_LEFT, "ABC", 100, 3},          {CAPTION_CENTRE, "ABC", 111, 3},
        {CAPTION_RIGHT, "ABC", 122, 3},         {CAPTION_RIGHT, "ABCDEFGHIJ", 104, 6},
        {CAPTION_CENTRE, "ABCDEFGHIJ", 102, 6},
    };
    for (const TAlignCase& c : cases) {
        const TRect r = Rc(100, 50, 139, 69);
        CCaptionCtl* caption = new CCaptionCtl(dialog, &r, 3, WS_VISIBLE);
        EXPECT_EQ(caption->GetFont(), font.get()); // the interface's default font
        // The alignment has to be set before the text, since it is SetText that works out the
        // position.
        caption->SetAlign(c.alignment, TRUE);
        caption->SetText(c.text, TRUE);
        EXPECT_EQ(caption->GetTextX(), c.x) << c.text << " " << c.alignment;
        EXPECT_EQ(caption->GetTextY(), 56) << c.text; // 50 + (20 - 8) / 2
        EXPECT_EQ(caption->GetVisibleCount(), c.visible) << c.text;
        delete caption;
    }
}

TEST_F(CaptionTest, SetAlignAloneDoesNotMoveTheText) {
    const TRect r = Rc(100, 50, 139, 69);
    CCaptionCtl* caption = new CCaptionCtl(dialog, &r, 3, WS_VISIBLE);
    caption->SetText("ABC", TRUE);
    EXPECT_EQ(caption->GetTextX(), 111);
    caption->SetAlign(CAPTION_LEFT, TRUE);
    EXPECT_EQ(caption->GetTextX(), 111);
    const TRect moved = Rc(200, 50, 239, 69);
    // A new rectangle lays the text out again, and only now does the left alignment show: 200,
    // where centring would give 211.
    caption->SetRect(&moved, TRUE, FALSE);
    EXPECT_EQ(caption->GetTextX(), 200);
    // Without a font nothing is laid out.
    caption->SetFont(nullptr, TRUE);
    caption->SetText("ABCDEFGHIJ", TRUE);
    // Six characters would fit, but the count is still the 3 of ABC.
    EXPECT_EQ(caption->GetVisibleCount(), 3u);
}

TEST_F(CaptionTest, PaintsBackgroundShadowAndText) {
    const TRect r = Rc(100, 50, 139, 69);
    CCaptionCtl* caption = new CCaptionCtl(dialog, &r, 3, WS_VISIBLE);
    const TColorRGB red = MakeColorRGB(255, 0, 0);
    const TColorRGB blue = MakeColorRGB(0, 0, 255);
    const TColorRGB green = MakeColorRGB(0, 255, 0);
    caption->SetAlign(CAPTION_LEFT, FALSE);
    // The order is text, background, shadow, as the pixels below confirm.
    caption->SetColors(red, blue, green, FALSE);
    caption->SetText("A", TRUE);
    screen.Pump();
    // Text at (100, 56): glyph pixels in rows 57-62 and columns 100-104;
    // the shadow one pixel down and right shows at column 105 and row 63.
    EXPECT_EQ(screen.FramePixel(100, 57), std::int32_t(Pixel565(red)));
    // Column 104 and row 62 are the last of the glyph, so one pixel further can only be shadow.
    EXPECT_EQ(screen.FramePixel(105, 58), std::int32_t(Pixel565(green)));
    EXPECT_EQ(screen.FramePixel(102, 63), std::int32_t(Pixel565(green)));
    EXPECT_EQ(screen.FramePixel(130, 52), std::int32_t(Pixel565(blue)));
}

TEST_F(CaptionTest, PressAndReleaseAreSentToTheParent) {
    const TRect r = Rc(100, 50, 139, 69);
    new CCaptionCtl(dialog, &r, 3, WS_VISIBLE);
    screen.Click(110, 60);
    screen.Pump();
    std::vector<DWORD> codes;
    for (const CTestWindow::TEvent& e : dialog->events)
        if (e.kind == CTestWindow::TEvent::Message) {
            codes.push_back(e.code);
            EXPECT_EQ(e.param1, WPARAM(3));
        }
    // All messages the dialog got are collected, so an extra one or a swapped order fails here
    // too.
    EXPECT_EQ(codes, std::vector<DWORD>({CN_PRESSED, CN_RELEASED}));
}

TEST_F(CaptionTest, TextButtonTakesItsTextFromTheStringTables) {
    strings.texts[{"wnd_message", "close"}] = "Close";
    strings.texts[{"long", "text"}] = std::string(300, 'x');
    tagSpriteSheet* sheet = MakeSolidSheet(60, 20, 2, 1);
    const TRect r = Rc(100, 100, 159, 119);
    auto* button =
        new CTextButton(dialog, &r, sheet, "NS", "wnd_message", "close", font.get(), CAPTION_CENTRE, 1, 2, 3,
                        CAPTION_NO_COLOUR, 1000, 0, WS_VISIBLE, CAPTION_NO_COLOUR);
    EXPECT_STREQ(button->GetCaptionText(), "Close");
    EXPECT_EQ(strings.indices.back(), 0);
    CCaptionCtl* caption = button->GetCaption();
    // Pointers again: the caption shows the very text the button holds, not a copy of it.
    EXPECT_EQ(caption->GetText(), button->GetCaptionText());
    EXPECT_TRUE(caption->HasStyle(HS_MOUSETHROUGH | WS_VISIBLE | WS_TRANSPARENT));
    EXPECT_TRUE(IsSameRect(caption->Rect(), r));
    auto* longer = new CTextButton(dialog, &r, sheet, "NS", "long", "text", font.get(), CAPTION_LEFT, 1, 2, 3,
                                   4, 1001, 0, 0, CAPTION_NO_COLOUR);
    EXPECT_EQ(std::string(longer->GetCaptionText()), std::string(255, 'x'));
    auto* missing = new CTextButton(dialog, &r, sheet, "NS", "none", "here", font.get(), CAPTION_LEFT, 1, 2,
                                    3, 4, 1002, 0, 0, CAPTION_NO_COLOUR);
    // A key that is not in the tables gives an empty text, while a null table name, as in the next
    // button, gives one space.
    EXPECT_STREQ(missing->GetCaptionText(), "");
    auto* blank = new CTextButton(dialog, &r, sheet, "NS", nullptr, "here", font.get(), CAPTION_LEFT, 1, 2, 3,
                                  4, 1003, 0, 0, CAPTION_NO_COLOUR);
    EXPECT_STREQ(blank->GetCaptionText(), " ");
    delete blank;
    delete missing;
    delete longer;
    delete button;
    // The four buttons were made from this one sheet, so it is freed after the last of them.
    FreeSpriteSheet(sheet, true);
}

// Colours 11, 12 and 13 are for the normal, hovered and pressed states, and 20 is the shadow.
TEST_F(CaptionTest, TextButtonCaptionFollowsTheState) {
    strings.texts[{"wnd_message", "close"}] = "Close";
    tagSpriteSheet* sheet = MakeSolidSheet(60, 20, 2, 1);
    const TRect r = Rc(100, 100, 159, 119);
    auto* button =
        new CTextButton(dialog, &r, sheet, "NS", "wnd_message", "close", font.get(), CAPTION_CENTRE, 11, 12,
                        13, CAPTION_NO_COLOUR, 1000, 5, WS_VISIBLE | BS_NOTIFY, 20);
    CCaptionCtl* caption = button->GetCaption();
    screen.Pump();
    // While held down, the caption sits one pixel right and down of its resting place.
    const TRect pressed = Rc(101, 101, 160, 120);

    screen.MouseMove(105, 105);
    screen.Pump();
    EXPECT_EQ(caption->GetTextColour(), 12u);
    EXPECT_TRUE(IsSameRect(caption->Rect(), r));
    screen.LeftDown(105, 105);
    screen.Pump();
    EXPECT_EQ(caption->GetTextColour(), 13u);
    EXPECT_TRUE(IsSameRect(caption->Rect(), pressed));
    EXPECT_EQ(caption->GetShadowColour(), 20u);
    // Dragged off with the mouse button still down: the caption goes back to rest, and returning
    // presses it again without a new LeftDown.
    screen.MouseMove(300, 300);
    screen.Pump();
    EXPECT_EQ(button->GetState(), BTN_PRESSEDOUTSIDE);
    EXPECT_EQ(caption->GetTextColour(), 11u);
    EXPECT_TRUE(IsSameRect(caption->Rect(), r));
    screen.MouseMove(105, 105);
    screen.Pump();
    EXPECT_TRUE(IsSameRect(caption->Rect(), pressed));
    screen.LeftUp(105, 105);
    screen.Pump();
    EXPECT_EQ(caption->GetTextColour(), 12u);
    EXPECT_TRUE(IsSameRect(caption->Rect(), r));
    // Clicks on the caption reach the button: it is mouse-transparent.
    std::vector<DWORD> codes;
    for (const CTestWindow::TEvent& e : dialog->events)
        if (e.kind == CTestWindow::TEvent::Message && e.code == BN_CLICKED)
            codes.push_back(e.code);
    // Leaving and returning during one press still makes a single click.
    EXPECT_EQ(codes.size(), 1u);

    // SetState gives the colour (disabled: -1 falls back to the normal one)
    // without moving the caption or changing the last state shown.
    button->SetState(BTN_DISABLED);
    EXPECT_EQ(caption->GetTextColour(), 11u);
    EXPECT_EQ(button->GetLastStateShown(), BTN_ROLLOVER);

    // Moving the button moves the caption's rectangles with it.
    const TRect moved = Rc(200, 200, 259, 219);
    button->SetRect(&moved, TRUE, TRUE);
    EXPECT_TRUE(IsSameRect(caption->Rect(), moved));
    // A text button is hit on its whole rectangle.
    TPoint corner = {200, 200};
    EXPECT_TRUE(button->HitTest(&corner));
    delete button;
    FreeSpriteSheet(sheet, true);
}
