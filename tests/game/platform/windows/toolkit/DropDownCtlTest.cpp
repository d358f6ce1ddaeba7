/*
 * Tests a selector that holds a fixed number of entries, some switched off, and steps through them
 * by its two arrows, by clicks on its middle or by calls. The fixture owns the dialog, the font
 * and both arrow sheets, and Make puts a selector in the dialog. Most tests fill entries, select
 * or click, pump the desktop, and compare the indices posted to the dialog with the expected path.
 * Selecting an entry directly posts nothing; steps do.
 */
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/StateButton.h"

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

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// A selector at (100, 100) to (299, 129) with 20 x 20 arrows: the back
// arrow at (100, 105), the forward arrow at (278, 105) to (297, 124).
class DropDownCtlTest : public ::testing::Test {
protected:
    DropDownCtlTest()
        : font(MakeTestFont<CBMPFont>(BlockFontDef())), screen(640, 480, PIXEL_KIND_565),
          back(MakeSolidSheet(20, 20, 4, 1)), forward(MakeSolidSheet(20, 20, 4, 1)) {
        ui.font = font.get();
        ui.desktop = screen.Desktop();
        dialog = new CTestWindow(screen.Desktop(), 0, 0, 639, 479, 0);
    }
    // The selector goes with the dialog before the sheets its arrows were made from are freed.
    ~DropDownCtlTest() override {
        delete dialog;
        FreeSpriteSheet(back, true);
        FreeSpriteSheet(forward, true);
    }

    // The result belongs to the dialog, so tests don't delete it. The 8 is the control's id, which
    // Steps checks on each notice.
    CDropDownCtl* Make(int capacity) {
        const TRect r = Rc(100, 100, 299, 129);
        return new CDropDownCtl(dialog, &r, back, "NRSD", forward, "NRSD", capacity, font.get(), 11, 22, 33,
                                44, CAPTION_CENTRE, 8, WS_VISIBLE);
    }
    // The indices of every step posted to the dialog.
    std::vector<int> Steps() const {
        // The dialog's events are not cleared, so the list runs from the start of the test.
        std::vector<int> steps;
        for (const CTestWindow::TEvent& e : dialog->events)
            if (e.kind == CTestWindow::TEvent::Message && e.code == DDN_STEPPED) {
                EXPECT_EQ(e.param1, 8u);
                steps.push_back(int(e.param2));
            }
        return steps;
    }
    static std::string Shown(const CDropDownCtl* selector) {
        const char* text = selector->GetCaption()->GetText();
        // Building a std::string from null is undefined behaviour, so a null text counts as empty.
        return text ? text : "";
    }

    std::unique_ptr<CBMPFont> font;
    CFakeToolkitInterface ui;
    CFakeToolkitStrings strings;
    CTestDesktop screen;
    tagSpriteSheet* back;
    tagSpriteSheet* forward;
    CTestWindow* dialog;
};

} // namespace

TEST_F(DropDownCtlTest, StepsSkipSwitchedOffEntriesAndWrap) {
    CDropDownCtl* selector = Make(4);
    EXPECT_EQ(selector->GetBackArrow()->Rect().left, 100);
    // The forward arrow ends two pixels inside the right edge at 299, while the back arrow starts
    // right on the left edge.
    EXPECT_EQ(selector->GetForwardArrow()->Rect().right, 297);
    selector->SetEntryText(0, "zero", true);
    selector->SetEntryText(1, "one", false);
    selector->SetEntryText(2, "two", true);
    selector->SetEntryText(3, "three", true);
    EXPECT_EQ(selector->Select(3), 1);
    EXPECT_EQ(Shown(selector), "three");
    // From 3, the last slot, the step wraps to 0, and Previous wraps it back.
    selector->Next();
    EXPECT_EQ(selector->GetCurrent(), 0);
    EXPECT_EQ(Shown(selector), "zero");
    selector->Previous();
    EXPECT_EQ(selector->GetCurrent(), 3);
    selector->Previous();
    EXPECT_EQ(selector->GetCurrent(), 2);
    // Entry 1 is off, so the step goes from 2 to 0.
    selector->Previous();
    EXPECT_EQ(selector->GetCurrent(), 0);
    screen.Pump();
    // The 3 chosen by Select is missing at the front because it was not a step.
    EXPECT_EQ(Steps(), (std::vector<int>{0, 3, 2, 0}));
}

TEST_F(DropDownCtlTest, ArrowsAndClicksOnTheControlStep) {
    CDropDownCtl* selector = Make(3);
    for (int i = 0; i < 3; ++i)
        selector->SetEntryText(i, "x", true);
    selector->SelectFirst();
    screen.Click(287, 114); // forward arrow
    screen.Click(110, 114); // back arrow
    screen.Click(200, 114); // the middle: forward
    screen.RightDown(200, 114);
    screen.RightUp(200, 114); // back
    screen.Pump();
    // The start is 0. With three entries a step the wrong way shows: back from 0 would give 2, not
    // 1.
    EXPECT_EQ(Steps(), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_TRUE(selector->IsHovered());
    screen.MouseMove(400, 300);
    screen.Pump();
    EXPECT_FALSE(selector->IsHovered());
}

TEST_F(DropDownCtlTest, SelectRefusesEntriesThatAreOffOrBeyondTheCapacity) {
    CDropDownCtl* selector = Make(3);
    selector->SetEntryText(0, "zero", true);
    selector->SetEntryText(1, "one", false);
    // A refusal returns 0 and leaves the caption as it was, here still empty.
    EXPECT_EQ(selector->Select(1), 0);
    EXPECT_EQ(Shown(selector), "");
    // Slots never set are off: the block starts cleared.
    EXPECT_EQ(selector->Select(2), 0);
    EXPECT_EQ(selector->Select(3), 0);
    EXPECT_EQ(selector->Select(255), 0);
    EXPECT_EQ(selector->Select(-1), 0);
    // Capacity 3 means slots 0 to 2: the write to 3 is dropped, and reading it gives an empty
    // string.
    selector->SetEntryText(3, "beyond", true);
    EXPECT_EQ(selector->GetEntryText(3), std::string());
    // Long texts are cut to what an entry holds: 254 characters and the
    // terminator.
    const std::string longText(400, 'w');
    selector->SetEntryText(2, longText.c_str(), true);
    EXPECT_EQ(std::string(selector->GetEntryText(2)), std::string(254, 'w'));
    strings.texts[{"menu", "key"}] = "from strings";
    selector->SetEntryFromStrings(1, "menu", "key", true);
    EXPECT_EQ(selector->Select(1), 1);
    EXPECT_EQ(Shown(selector), "from strings");
}

TEST_F(DropDownCtlTest, WithoutEnabledEntriesStepsKeepTheIndex) {
    CDropDownCtl* selector = Make(2);
    selector->SelectFirst();
    selector->Next();
    selector->Previous();
    screen.Pump();
    EXPECT_EQ(Shown(selector), "");
    // Each step finds nothing to move to, stays at 0 and still posts its notice.
    EXPECT_EQ(Steps(), (std::vector<int>{0, 0}));
}

TEST_F(DropDownCtlTest, ADisabledSelectorIgnoresClicks) {
    CDropDownCtl* selector = Make(2);
    selector->SetEntryText(0, "a", true);
    selector->SetEntryText(1, "b", true);
    selector->SelectFirst();
    selector->SetDisabled(true);
    EXPECT_EQ(selector->GetBackArrow()->GetState(), BTN_DISABLED);
    EXPECT_EQ(selector->GetForwardArrow()->GetState(), BTN_DISABLED);
    // One click on an arrow and one on the middle, since either can step an enabled selector.
    screen.Click(287, 114);
    screen.Click(200, 114);
    screen.Pump();
    EXPECT_TRUE(Steps().empty());
    EXPECT_EQ(selector->GetCurrent(), 0);
    selector->SetDisabled(false);
    EXPECT_EQ(selector->GetForwardArrow()->GetState(), BTN_NORMAL);
}
