#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/TextBox.h"

#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// The block font as font 0 (characters 6 pixels wide, the space 4, 8 high)
// and a font twice as wide as font 1. A box 36 pixels wide leaves
// 36 - 5 = 31 pixels: five narrow characters (30) fit, a sixth does not.
class TextBoxTest : public ::testing::Test {
protected:
    TextBoxTest() : narrow(MakeTestFont<CBMPFont>(BlockFontDef())), screen(640, 480, PIXEL_KIND_565) {
        TTestFontDef def = BlockFontDef();
        for (TTestGlyph& glyph : def.glyphs)
            glyph.width = glyph.code == ' ' ? 8 : 12;
        wide.reset(MakeTestFont<CBMPFont>(def));
        ui.font = narrow.get();
        dialog = new CTestWindow(screen.Desktop(), 0, 0, 639, 479, 0);
    }
    ~TextBoxTest() override { delete dialog; }

    CTextBox* Make(int height = 200, DWORD style = WS_VISIBLE) {
        const TRect r = Rc(10, 20, 45, 20 + height - 1);
        auto* box = new CTextBox(dialog, &r, 5, style);
        box->SetFont(1, wide.get());
        return box;
    }
    static std::vector<std::string> Lines(const CTextBox* box) {
        std::vector<std::string> lines;
        for (const tagTextLine* line = box->GetFirstLine(); line; line = line->next)
            lines.emplace_back(line->start, line->count);
        return lines;
    }

    std::unique_ptr<CBMPFont> narrow;
    std::unique_ptr<CBMPFont> wide;
    CFakeToolkitInterface ui;
    CTestDesktop screen;
    CTestWindow* dialog;
};

struct TWrapCase {
    const char* text;
    std::vector<std::string> lines;
};

} // namespace

TEST_F(TextBoxTest, WrapsAfterEachBreakCharacter) {
    const TWrapCase cases[] = {
        {"ab cdefg", {"ab ", "cdefg"}},
        {"ab-cdefg", {"ab-", "cdefg"}},
        {"ab,cdefg", {"ab,", "cdefg"}},
        {"ab:cdefg", {"ab:", "cdefg"}},
        // The break character where the line is full stays on the line.
        {"abcde fgh", {"abcde ", "fgh"}},
        {"abcd,efgh", {"abcd,", "efgh"}},
        // A blank after the break character where the line is full stays on
        // the line too: the next line starts with its word.
        {"abcde, fgh", {"abcde, ", "fgh"}},
        {"abcde-  fgh", {"abcde-  ", "fgh"}},
        // A word longer than the width is cut inside it.
        {"abcdefghijkl", {"abcde", "fghij", "kl"}},
        {"", {}},
    };
    for (const TWrapCase& c : cases) {
        CTextBox* box = Make();
        std::string text = c.text;
        box->SetText(text.data(), TRUE);
        EXPECT_EQ(Lines(box), c.lines) << c.text;
        EXPECT_EQ(box->GetLineCount(), c.lines.size()) << c.text;
        delete box;
    }
}

TEST_F(TextBoxTest, LineFeedsBreakLinesExceptAtTheEnd) {
    CTextBox* box = Make();
    char text[] = "ab\ncd\n";
    box->SetText(text, TRUE);
    EXPECT_EQ(text[2], '\x03');
    EXPECT_EQ(text[5], '\n');
    ASSERT_EQ(box->GetLineCount(), 2u);
    EXPECT_EQ(Lines(box)[0], "ab");
    EXPECT_EQ(Lines(box)[1], "cd\n");
}

TEST_F(TextBoxTest, FontCodesChangeWidthsAndBadCodesFallBackToFontZero) {
    struct TCodeCase {
        std::string text;
        std::vector<std::string> lines;
        std::vector<int> startFonts;
    };
    const TCodeCase cases[] = {
        // Font 1 is 12 wide: "ab" fits (24), "c" does not; font 0 comes back
        // for "de".
        {"\x05"
         "1abc\x05"
         "0de",
         {"\x05"
          "1ab",
          "c\x05"
          "0de"},
         {0, 1}},
        // A digit above 4 and a font that was never set both give font 0.
        {"\x05"
         "9abcdefg",
         {"\x05"
          "9abcde",
          "fg"},
         {0, 0}},
        {"\x05"
         "3abcdefg",
         {"\x05"
          "3abcde",
          "fg"},
         {0, 0}},
        // An attribute takes no width.
        {"\x04"
         "xabcdefg",
         {"\x04"
          "xabcde",
          "fg"},
         {0, 0}},
        // A code cut off by the end of the text reads nothing past it.
        {"ab\x05", {"ab\x05"}, {0}},
    };
    for (const TCodeCase& c : cases) {
        CTextBox* box = Make();
        std::vector<char> text(c.text.begin(), c.text.end());
        text.push_back(0);
        box->SetText(text.data(), TRUE);
        EXPECT_EQ(Lines(box), c.lines) << c.text;
        std::vector<int> fonts;
        for (const tagTextLine* line = box->GetFirstLine(); line; line = line->next)
            fonts.push_back(line->font);
        EXPECT_EQ(fonts, c.startFonts) << c.text;
        screen.Pump(); // paints every case
        delete box;
    }
}

TEST_F(TextBoxTest, NullTextIsEmpty) {
    CTextBox* box = Make();
    box->SetText(nullptr, TRUE);
    EXPECT_EQ(box->GetLineCount(), 0u);
    box->UpdateVisibleLines();
    EXPECT_EQ(box->GetVisibleCount(), 0u);
    screen.Pump();
}

TEST_F(TextBoxTest, ShrinksToItsLines) {
    CTextBox* box = Make(100, WS_VISIBLE | TBS_SHRINK);
    char text[] = "ab\ncd";
    box->SetText(text, TRUE);
    // Two lines of 8 + 5 pixels.
    EXPECT_EQ(box->GetTextHeight(), 26);
    EXPECT_EQ(box->Rect().bottom, 20 + 26 - 1);
    EXPECT_EQ(box->GetTextRect().bottom, 20 + 26 - 1);
}

TEST_F(TextBoxTest, TenLinesOfWhichFourFitGiveTheBarEightAndScroll) {
    CTextBox* box = Make(52);
    char text[] = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj";
    const TRect barRect = Rc(46, 20, 60, 71);
    auto* bar = new CListBox(dialog, nullptr, nullptr, nullptr, &barRect, WS_VISIBLE, 9, "N", "N", 1);
    box->SetText(text, TRUE);
    box->AttachScrollBar(bar);
    EXPECT_EQ(bar->GetParent(), box);
    EXPECT_EQ(box->Rect().right, 60); // grown to hold the bar
    EXPECT_EQ(box->GetTextRect().right, 45);
    box->UpdateVisibleLines();
    EXPECT_EQ(box->GetVisibleCount(), 4u);
    EXPECT_EQ(bar->GetMax(), 8u);
    bar->SetPos(3);
    screen.Pump();
    ASSERT_NE(box->GetFirstVisibleLine(), nullptr);
    EXPECT_EQ(box->GetFirstVisibleLine()->start[0], 'd');
    EXPECT_EQ(box->GetLastVisibleLine()->start[0], 'g');
}
