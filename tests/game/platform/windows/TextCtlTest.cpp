#include "game/platform/windows/TextCtl.h"

#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct TLayoutCase {
    const char* text;
    int wrap;
    const char* drawn; // the characters of the first line
    const char* next;  // where the second line starts
    bool hardBreak;
};

// The block font: every character 6 pixels wide, the space 4.
TEST(TextLayoutTest, LinesBreakAtSpacesAndLineBreaks) {
    std::unique_ptr<CBMPFont> font(MakeTestFont<CBMPFont>(BlockFontDef()));
    const TLayoutCase cases[] = {
        {"hello world", 66, "hello world", "", false},
        {"hello world", 50, "hello", "world", false}, // "hello wo" fits: back to the space
        {"hello world", 30, "hello", "world", false}, // "hello" fits exactly: the space after it breaks
        {"abcdefghij", 20, "abc", "defghij", false},  // one long word keeps what fits
        {"abc", 3, "a", "bc", false},                 // nothing fits: one character all the same
        {"ab\r\ncd", 100, "ab", "cd", true},
        {"ab\n\rcd", 100, "ab", "cd", true},
        {"ab\rcd", 100, "ab", "cd", true},
        {"ab\n\ncd", 100, "ab", "\ncd", true},    // one break at a time
        {"ab \r\ncd", 12, "ab", "cd", true},      // the space and then the break
        {" abcdefgh", 20, "", "abcdefgh", false}, // a leading space is a break too
    };
    for (const TLayoutCase& c : cases) {
        TTextLine line;
        ASSERT_TRUE(LayoutTextLine(*font, c.wrap, c.text, &line)) << c.text;
        EXPECT_EQ(std::string(line.start, std::size_t(line.count)), c.drawn) << c.text << " in " << c.wrap;
        EXPECT_STREQ(line.next, c.next) << c.text << " in " << c.wrap;
        EXPECT_EQ(line.hardBreak, c.hardBreak) << c.text << " in " << c.wrap;
    }
    TTextLine line;
    EXPECT_FALSE(LayoutTextLine(*font, 100, "", &line));
}

class TextCtlTest : public ::testing::Test {
protected:
    // The font outlives the desktop, which deletes the controls.
    std::unique_ptr<CBMPFont> font{MakeTestFont<CBMPFont>(BlockFontDef())};
    CTestDesktop screen{640, 480, PIXEL_KIND_565};

    static constexpr TColorRGB kWhite = MakeColorRGB(255, 255, 255);
    static constexpr TColorRGB kBlue = MakeColorRGB(0, 0, 255);

    CTextCtl* Make(int left, int top, int right, int bottom, DWORD style, const char* text) {
        const TRect rect = {std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)};
        CTextCtl* control = new CTextCtl(screen.Desktop(), &rect, WS_VISIBLE | style, 5);
        control->Setup(text, font.get(), kWhite, kBlue);
        return control;
    }
    // The first column at or after x on row y that shows text.
    int FirstInk(int x, int y, int limit) {
        for (; x <= limit; ++x)
            if (screen.FramePixel(x, y) == 0xFFFF)
                return x;
        return -1;
    }
};

TEST_F(TextCtlTest, LinesAreAlignedLeftCentredOrRight) {
    Make(10, 10, 69, 29, TS_LEFT, "ab");
    Make(10, 40, 69, 59, TS_CENTRE, "ab");
    Make(10, 70, 69, 89, TS_RIGHT, "ab");
    Make(10, 100, 69, 119, 0, "ab"); // no alignment: no text
    screen.Pump();
    EXPECT_EQ(FirstInk(0, 11, 100), 10);
    EXPECT_EQ(FirstInk(0, 41, 100), 34); // 10 + (60 - 12) / 2
    EXPECT_EQ(FirstInk(0, 71, 100), 57); // 69 - 12
    EXPECT_EQ(FirstInk(0, 101, 100), -1);
    // The background fills the control; the text's transparent pixels show it.
    EXPECT_EQ(screen.FramePixel(69, 10), 0x001F);
    EXPECT_EQ(screen.FramePixel(15, 11), 0x001F);
}

TEST_F(TextCtlTest, WrappedLinesFollowEachOtherAtTheLineHeightInsideTheControl) {
    Make(10, 10, 29, 27, TS_LEFT, "ab cd ef");
    screen.Pump();
    EXPECT_EQ(FirstInk(10, 11, 29), 10); // "ab"
    EXPECT_EQ(FirstInk(10, 19, 29), 10); // "cd", 8 rows lower
    // The third line starts at row 26, inside the control, and is cut at its
    // bottom edge.
    EXPECT_EQ(FirstInk(10, 27, 29), 10);
    EXPECT_EQ(screen.FramePixel(10, 28), 0);
}

TEST_F(TextCtlTest, SetTextCopiesAndGrowsTheBuffer) {
    CTextCtl* control = Make(10, 10, 29, 27, TS_LEFT, nullptr);
    EXPECT_STREQ(control->GetText(), "");
    EXPECT_EQ(control->GetCapacity(), 0u);
    std::string text = "short";
    control->SetText(text.c_str());
    text[0] = 'X';
    EXPECT_STREQ(control->GetText(), "short");
    EXPECT_EQ(control->GetCapacity(), 6u);
    control->SetText("abc");
    EXPECT_EQ(control->GetCapacity(), 6u);
    control->SetText("a longer text");
    EXPECT_STREQ(control->GetText(), "a longer text");
    EXPECT_EQ(control->GetCapacity(), 14u);
    control->SetText(nullptr);
    EXPECT_STREQ(control->GetText(), "");
    EXPECT_EQ(control->GetWrapWidth(), 20);
    EXPECT_EQ(control->LineHeight(), 8);
}

} // namespace
