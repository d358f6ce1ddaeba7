/*
 * Plays the animations of a CValueCtl on an in-memory desktop and compares the sequence of sheet
 * columns that appear on the screen. Make() builds a sheet and a control over it, Start() sets
 * mode, delay, flags and direction, and Run() advances the clock delay by delay while Column()
 * turns a pixel back into a column number. Messages to the owner window show when an animation
 * ended or the control was pressed.
 */
#include "game/platform/windows/toolkit/ValueCtl.h"

#include "tests/game/platform/windows/toolkit/ToolkitTestImages.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// A 10 x 10 control at (50, 50) over a sheet of 10 x 10 frames.
class ValueCtlTest : public ::testing::Test {
protected:
    ValueCtlTest() : screen(320, 240, PIXEL_KIND_565) {
        owner = new CTestWindow(screen.Desktop(), 0, 0, 319, 239, 0);
    }
    // The owner goes first, so the sheet outlives the control that draws from it.
    ~ValueCtlTest() override {
        delete owner;
        FreeSpriteSheet(sheet, true);
    }
    // Overwrites both pointers without releasing what they held; a test that calls it twice must
    // first delete the old control and free the old sheet.
    CValueCtl* Make(int columns, DWORD style = WS_VISIBLE) {
        sheet = MakeSolidSheet(10, 10, columns, 2);
        const TRect r = Rc(50, 50, 59, 59);
        ctl = new CValueCtl(owner, sheet, &r, 6, style);
        return ctl;
    }
    // The column shown on the screen after each of `steps` delays of 100 ms.
    // A pass of the frame loop paints before it delivers the due messages:
    // one more pass shows what a step invalidated.
    std::vector<int> Run(int steps) {
        // The first entry is the frame shown before any delay has passed, so Run(4) advances only
        // 300 ms.
        std::vector<int> shown;
        screen.Pump();
        shown.push_back(Column());
        for (int i = 1; i < steps; ++i) {
            screen.Advance(100, 10);
            screen.Pump();
            shown.push_back(Column());
        }
        return shown;
    }
    int Column() const {
        const std::int32_t value = screen.FramePixel(55, 55);
        // Compares with the control's current row, so the result is right after SetRow too. It is
        // -1 when the pixel matches none of the columns 0 to 7.
        for (int c = 0; c < 8; ++c)
            if (value == std::int32_t(FrameValue(c, ctl->GetRow())))
                return c;
        return -1;
    }
    // Counts everything since the owner was last cleared and clears nothing itself, so repeated
    // calls give a running total.
    int Ends() {
        int count = 0;
        for (const CTestWindow::TEvent& e : owner->events)
            if (e.kind == CTestWindow::TEvent::Message && e.code == VCN_ENDED) {
                EXPECT_EQ(e.param1, WPARAM(6));
                ++count;
            }
        return count;
    }

    CTestDesktop screen;
    CTestWindow* owner;
    tagSpriteSheet* sheet = nullptr;
    CValueCtl* ctl = nullptr;
};

using Columns = std::vector<int>;

} // namespace

TEST_F(ValueCtlTest, PlayOnceShowsEveryFrameAndReportsTheEnd) {
    Make(4);
    ctl->Start(ANIM_ONCE, 100, ANIM_NOTIFYEND, 1);
    EXPECT_EQ(Run(4), Columns({0, 1, 2, 3}));
    EXPECT_EQ(Ends(), 1);
    // Ten more delays must neither move the last frame nor report the end again.
    screen.Advance(1000, 10);
    screen.Pump();
    EXPECT_EQ(Column(), 3);
    EXPECT_EQ(Ends(), 1);
}

TEST_F(ValueCtlTest, PlayOnceBackwardAndWithoutTheFlag) {
    Make(4);
    ctl->SetFrame(3);
    ctl->Start(ANIM_ONCE, 100, 0, -1);
    // Frame 0 is reached after three delays and then held. The end goes unreported because the
    // flags are 0.
    EXPECT_EQ(Run(5), Columns({3, 2, 1, 0, 0}));
    EXPECT_EQ(Ends(), 0);
}

TEST_F(ValueCtlTest, LoopWrapsAtBothEnds) {
    Make(4);
    ctl->Start(ANIM_LOOP, 100, ANIM_NOTIFYEND, 1);
    EXPECT_EQ(Run(6), Columns({0, 1, 2, 3, 0, 1}));
    ctl->Stop();
    delete ctl;
    ctl = nullptr;
    FreeSpriteSheet(sheet, true);
    Make(4);
    ctl->SetRow(1);
    ctl->Start(ANIM_LOOP, 100, 0, -1);
    EXPECT_EQ(Run(5), Columns({0, 3, 2, 1, 0}));
    // Covers both runs, since the owner's events were not cleared: a loop reports no end even when
    // started with ANIM_NOTIFYEND.
    EXPECT_EQ(Ends(), 0);
}

TEST_F(ValueCtlTest, BackAndForthAlternates) {
    Make(2);
    ctl->Start(ANIM_PINGPONG, 100, 0, 1);
    EXPECT_EQ(Run(5), Columns({0, 1, 0, 1, 0}));
    FreeSpriteSheet(sheet, true);
    delete ctl;
    Make(3);
    ctl->Start(ANIM_PINGPONG, 100, 0, 1);
    // The end frames are not shown twice at the turn: 2 is followed by 1, and 0 by 1.
    EXPECT_EQ(Run(6), Columns({0, 1, 2, 1, 0, 1}));
}

TEST_F(ValueCtlTest, ASheetOfOneColumnStaysOnItsFrame) {
    Make(1);
    ctl->Start(ANIM_PINGPONG, 100, 0, 1);
    EXPECT_EQ(Run(4), Columns({0, 0, 0, 0}));
    EXPECT_EQ(ctl->GetFrame(), 0);
}

TEST_F(ValueCtlTest, StopLeavesTheCurrentFrameShown) {
    Make(4);
    ctl->Start(ANIM_LOOP, 100, 0, 1);
    EXPECT_EQ(Run(3), Columns({0, 1, 2}));
    ctl->Stop();
    screen.Advance(1000, 10);
    screen.Pump();
    EXPECT_EQ(Column(), 2);
    // Another mode does nothing.
    ctl->Start(7, 100, 0, 1);
    screen.Advance(1000, 10);
    EXPECT_EQ(Column(), 2);
}

TEST_F(ValueCtlTest, PressesAreReportedOnlyWithTheStyle) {
    Make(2, WS_VISIBLE | VS_REPORTPRESS);
    screen.Click(55, 55);
    screen.Pump();
    std::vector<DWORD> codes;
    for (const CTestWindow::TEvent& e : owner->events)
        if (e.kind == CTestWindow::TEvent::Message)
            codes.push_back(e.code);
    EXPECT_EQ(codes, std::vector<DWORD>({VCN_PRESSED, VCN_RELEASED}));
    owner->Clear();
    // The second argument holds the style bits to remove. Afterwards the owner receives nothing at
    // all, not even the mouse events of the click.
    ctl->ModifyStyle(0, VS_REPORTPRESS, FALSE);
    screen.Click(55, 55);
    screen.Pump();
    EXPECT_TRUE(owner->events.empty());
}

TEST_F(ValueCtlTest, AControlWithoutSheetRunsSafely) {
    const TRect r = Rc(50, 50, 59, 59);
    ctl = new CValueCtl(owner, nullptr, &r, 6, WS_VISIBLE);
    ctl->Start(ANIM_ONCE, 100, ANIM_NOTIFYEND, 1);
    screen.Advance(300, 10);
    EXPECT_EQ(Ends(), 1);
    ctl->Start(ANIM_LOOP, 100, 0, 1);
    ctl->Start(ANIM_PINGPONG, 100, 0, -1);
    screen.Advance(300, 10);
    EXPECT_EQ(ctl->GetFrame(), 0);
}
