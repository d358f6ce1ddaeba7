// The layout check of the screens' tour on windows made here: a label is
// measured as it would show, also while its group is hidden; a panel that
// does not lie in its window and a list beside its field are faults.
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "tools/screens/ScreenTour.h"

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

// A window with panels of its picture.
class CBoard : public CTestWindow, public CPanelledWindow {
public:
    CBoard(CWindow* parent, std::vector<TScreenPanel> panels)
        : CTestWindow(parent, 100, 100, 399, 299, NO_FILL), m_panels(std::move(panels)) {}
    std::vector<TScreenPanel> GetPanels() const override { return m_panels; }

private:
    std::vector<TScreenPanel> m_panels;
};

bool Mentions(const std::vector<std::string>& faults, const std::string& part) {
    for (const std::string& f : faults)
        if (f.find(part) != std::string::npos)
            return true;
    return false;
}

// The block font: every character but the blank 6 pixels wide, so "abcde"
// needs 30 pixels.
class LayoutCheckTest : public ::testing::Test {
protected:
    LayoutCheckTest() : font(MakeTestFont<CBMPFont>(BlockFontDef())), screen(640, 480, PIXEL_KIND_565) {
        ui.font = font.get();
    }

    CCaptionCtl* Label(CWindow* parent, const TRect& r, bool shown) {
        auto* label = new CCaptionCtl(parent, &r, 0, WS_TRANSPARENT | (shown ? WS_VISIBLE : 0));
        label->SetFont(font.get(), FALSE);
        label->SetText("abcde", FALSE);
        return label;
    }

    std::unique_ptr<CBMPFont> font;
    CFakeToolkitInterface ui;
    CTestDesktop screen;
};

} // namespace

TEST_F(LayoutCheckTest, MeasuresALabelAsItWouldShowAlsoWhileItsGroupIsHidden) {
    const struct {
        int width;
        bool shown;
        bool fault;
    } cases[] = {
        {30, true, false},
        {29, true, true},
        // A group the player switches to shows its labels as they stand.
        {30, false, false},
        {24, false, true},
        // A label without a place on the window shows nothing.
        {0, false, false},
    };
    const TRect whole = screen.Desktop()->Rect();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.shown ? " shown" : " hidden"));
        auto* window = new CTestWindow(screen.Desktop(), 100, 100, 399, 299, CTestWindow::NO_FILL);
        Label(window, Rc(110, 110, 110 + c.width - 1, 125), c.shown);
        const std::vector<std::string> faults = LayoutFaults(*window, whole, false);
        EXPECT_EQ(Mentions(faults, "\"abcde\" is 30 pixels wide"), c.fault);
        EXPECT_EQ(Mentions(faults, "shows only"), c.fault);
        delete window;
    }
}

TEST_F(LayoutCheckTest, APanelBeyondItsWindowAndAListOffItsFieldAreFaults) {
    const TRect whole = screen.Desktop()->Rect();
    TScreenPanel field;
    field.rect = Rc(120, 120, 219, 219);
    field.frame = 2;
    field.field = true;
    TScreenPanel beyond = field;
    beyond.rect = Rc(300, 250, 420, 320);
    beyond.field = false;

    auto* board = new CBoard(screen.Desktop(), {field, beyond});
    // On the field, inside its rim.
    const TRect onField = Rc(130, 130, 200, 200);
    new CListCtl(board, &onField, 1, WS_VISIBLE | WS_TRANSPARENT);
    std::vector<std::string> faults = LayoutFaults(*board, whole, false);
    EXPECT_TRUE(Mentions(faults, "the panel (300,250)-(420,320) goes beyond its window")) << faults.size();
    EXPECT_FALSE(Mentions(faults, "has no field behind it"));
    EXPECT_FALSE(Mentions(faults, "crosses the frame"));
    delete board;

    // A list across the field's rim, and one beside every field.
    board = new CBoard(screen.Desktop(), {field});
    const TRect acrossRim = Rc(121, 130, 200, 200);
    const TRect beside = Rc(240, 130, 290, 200);
    new CListCtl(board, &acrossRim, 1, WS_VISIBLE | WS_TRANSPARENT);
    new CListCtl(board, &beside, 2, WS_VISIBLE | WS_TRANSPARENT);
    faults = LayoutFaults(*board, whole, false);
    EXPECT_FALSE(Mentions(faults, "goes beyond its window"));
    EXPECT_TRUE(Mentions(faults, "(121,130)-(200,200) crosses the frame of the panel (120,120)-(219,219)"));
    EXPECT_TRUE(Mentions(faults, "(240,130)-(290,200) has no field behind it"));
    delete board;
}
