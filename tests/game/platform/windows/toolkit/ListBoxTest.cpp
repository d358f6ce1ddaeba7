#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/StateButton.h"

#include "game/platform/windows/RectList.h"
#include "tests/game/platform/windows/toolkit/ToolkitTestImages.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

struct TNote {
    DWORD code;
    WPARAM first;
    LPARAM second;
    bool operator==(const TNote& o) const { return code == o.code && first == o.first && second == o.second; }
};

std::ostream& operator<<(std::ostream& out, const TNote& n) {
    return out << std::hex << n.code << std::dec << "(" << n.first << ", " << n.second << ")";
}

using Notes = std::vector<TNote>;

// The scroll notifications that reached the window since the last call.
Notes TakeNotes(CTestWindow* owner) {
    Notes notes;
    for (const CTestWindow::TEvent& e : owner->events)
        if (e.kind == CTestWindow::TEvent::Message && e.code >= SBN_POSCHANGED && e.code <= SBN_STEPFORWARD)
            notes.push_back({e.code, e.param1, e.param2});
    owner->Clear();
    return notes;
}

} // namespace

// ---- The model ----

class ListViewTest : public ::testing::Test {
protected:
    ListViewTest() : screen(320, 240, PIXEL_KIND_565) {
        owner = new CTestWindow(screen.Desktop(), 0, 0, 319, 239, 0);
        const TRect r = Rc(10, 10, 36, 209);
        view = new CListView(owner, &r, WS_VISIBLE, 4);
    }
    Notes Take() {
        screen.Pump();
        return TakeNotes(owner);
    }

    CTestDesktop screen;
    CTestWindow* owner;
    CListView* view;
};

TEST_F(ListViewTest, StartsWithItsDefaults) {
    EXPECT_EQ(view->GetPos(), 0u);
    EXPECT_EQ(view->GetMax(), 0u);
    EXPECT_EQ(view->GetPage(), 20u);
    EXPECT_EQ(view->GetStep(), 1u);
    EXPECT_EQ(view->GetRepeatDelay(), 1500u);
    EXPECT_EQ(view->GetRepeatInterval(), 50u);
    EXPECT_EQ(view->GetNotify(), 1u);
}

TEST_F(ListViewTest, PositionsAreClampedAndEveryChangeIsPosted) {
    view->SetMax(10);
    EXPECT_EQ(view->SetPos(-5), 0u);
    EXPECT_EQ(view->SetPos(11), 10u);
    EXPECT_EQ(view->SetPos(4), 4u);
    EXPECT_EQ(Take(), Notes({{SBN_POSCHANGED, 0, 0}, {SBN_POSCHANGED, 0, 10}, {SBN_POSCHANGED, 10, 4}}));
    // A smaller maximum takes the position with it.
    view->SetMax(3);
    EXPECT_EQ(view->GetPos(), 3u);
    EXPECT_EQ(Take(), Notes({{SBN_POSCHANGED, 4, 3}}));
    // SetNotify(0) silences everything.
    view->SetNotify(0);
    view->SetPos(1);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(view->GetPos(), 1u);
}

TEST_F(ListViewTest, PagesMoveByAPageLessOne) {
    view->SetMax(100);
    view->SetPage(10);
    struct {
        std::int64_t from;
        bool up;
        DWORD to;
    } const cases[] = {{9, true, 0},  {10, true, 1},    {55, true, 46},   {0, true, 0},
                       {0, false, 9}, {95, false, 100}, {91, false, 100}, {90, false, 99}};
    for (const auto& c : cases) {
        view->SetPos(c.from);
        EXPECT_EQ(c.up ? view->PageUp() : view->PageDown(), c.to) << c.from << (c.up ? " up" : " down");
    }
    // A page of 0 never jumps to the far end.
    view->SetPage(0);
    view->SetPos(0);
    EXPECT_EQ(view->PageDown(), 0u);
}

TEST_F(ListViewTest, ThumbAndPositionMapOntoTheTrack) {
    view->SetTrack(27, 127);
    view->SetMax(10);
    struct {
        DWORD pos;
        int thumb;
    } const thumbs[] = {{0, 27}, {5, 77}, {10, 127}, {3, 57}};
    for (const auto& c : thumbs) {
        view->SetPos(c.pos);
        EXPECT_EQ(view->ThumbFromPos(), c.thumb) << c.pos;
    }
    struct {
        int pixel;
        DWORD pos;
        int snapped;
    } const pixels[] = {{27, 0, 27}, {80, 5, 77}, {86, 5, 77}, {87, 6, 87}, {0, 0, 27}, {500, 10, 127}};
    for (const auto& c : pixels) {
        EXPECT_EQ(view->PosFromThumb(c.pixel), c.snapped) << c.pixel;
        EXPECT_EQ(view->GetPos(), c.pos) << c.pixel;
    }
}

TEST_F(ListViewTest, DegenerateTracksAndLargeRangesStaySound) {
    // Maximum 0: the thumb stays at the track start and every position is 0.
    view->SetTrack(27, 127);
    EXPECT_EQ(view->ThumbFromPos(), 27);
    EXPECT_EQ(view->PosFromThumb(90), 27);
    EXPECT_EQ(view->GetPos(), 0u);
    // A track without length keeps the position (no division by zero).
    view->SetMax(10);
    view->SetPos(4);
    view->SetTrack(30, 30);
    EXPECT_EQ(view->PosFromThumb(200), 30);
    EXPECT_EQ(view->GetPos(), 4u);
    // An end before the start is taken as the start.
    view->SetTrack(50, 20);
    EXPECT_EQ(view->GetTrackEnd(), 50);
    // Positions near the top of the range do not overflow the arithmetic.
    view->SetTrack(0, 1000);
    view->SetMax(4000000000u);
    view->SetPos(3000000000LL);
    EXPECT_EQ(view->GetPos(), 3000000000u);
    EXPECT_EQ(view->ThumbFromPos(), 750);
    view->PosFromThumb(250);
    EXPECT_EQ(view->GetPos(), 1000000000u);
}

// ---- The bar ----

namespace {

// A vertical bar at (100, 50), 27 wide and 201 high, with 27 x 27 arrows and
// thumb: the track runs from 27 to 147 (201 - 27 - 27) along the bar.
class ListBoxTest : public ::testing::Test {
protected:
    ListBoxTest() : screen(640, 480, PIXEL_KIND_565) {
        owner = new CTestWindow(screen.Desktop(), 0, 0, 639, 479, 0);
        thumb = MakeSolidSheet(27, 27, 4, 1);
        up = MakeSolidSheet(27, 27, 2, 1);
        down = MakeSolidSheet(27, 27, 2, 1);
    }
    ~ListBoxTest() override {
        delete owner;
        FreeSpriteSheet(thumb, true);
        FreeSpriteSheet(up, true);
        FreeSpriteSheet(down, true);
    }
    CListBox* Make(DWORD style = 0, const TRect& r = Rc(100, 50, 126, 250)) {
        bar = new CListBox(owner, thumb, up, down, &r, WS_VISIBLE | style, 9, "NS", "NRSD", SBA_CENTRE);
        bar->SetMax(100);
        screen.Pump();
        TakeNotes(owner);
        return bar;
    }
    // Input is delivered first, then what it posted, and what that posted.
    Notes Take() {
        screen.Pump();
        screen.Pump();
        return TakeNotes(owner);
    }

    CTestDesktop screen;
    CTestWindow* owner;
    tagSpriteSheet* thumb;
    tagSpriteSheet* up;
    tagSpriteSheet* down;
    CListBox* bar = nullptr;
};

} // namespace

TEST_F(ListBoxTest, ArrowsSitAtTheEndsAndTheTrackBetween) {
    Make();
    EXPECT_TRUE(IsSameRect(bar->GetFirstArrow()->Rect(), Rc(100, 50, 126, 76)));
    EXPECT_TRUE(IsSameRect(bar->GetSecondArrow()->Rect(), Rc(100, 224, 126, 250)));
    EXPECT_EQ(bar->GetTrackStart(), 27);
    EXPECT_EQ(bar->GetTrackEnd(), 147);
    EXPECT_TRUE(bar->HasStyle(WS_TRANSPARENT));
    EXPECT_TRUE(IsSameRect(bar->GetThumbRect(), Rc(100, 77, 126, 103)));
    // The thumb is drawn in its normal frame.
    EXPECT_EQ(screen.FramePixel(113, 90), std::int32_t(FrameValue(0, 0)));

    // Horizontal: arrows at the left and right ends.
    delete bar;
    Make(SBS_HORIZONTAL, Rc(100, 300, 300, 326));
    EXPECT_TRUE(IsSameRect(bar->GetFirstArrow()->Rect(), Rc(100, 300, 126, 326)));
    EXPECT_TRUE(IsSameRect(bar->GetSecondArrow()->Rect(), Rc(274, 300, 300, 326)));
    EXPECT_EQ(bar->GetTrackEnd(), 147);
}

TEST_F(ListBoxTest, ArrowsStepAndRepeatWhileHeld) {
    Make();
    screen.Click(113, 237); // second arrow
    EXPECT_EQ(Take(), Notes({{SBN_POSCHANGED, 0, 1}, {SBN_STEPFORWARD, 0, 0}}));
    screen.Click(113, 60); // first arrow
    EXPECT_EQ(Take(), Notes({{SBN_POSCHANGED, 1, 0}, {SBN_STEPBACK, 0, 0}}));
    EXPECT_EQ(bar->GetPos(), 0u);

    // Held: once after 1000 ms, then every 50 ms, and the release clicks.
    screen.MouseMove(113, 237);
    screen.LeftDown(113, 237);
    screen.Pump();
    screen.Advance(999, 1);
    EXPECT_EQ(bar->GetPos(), 0u);
    screen.Advance(1, 1);
    EXPECT_EQ(bar->GetPos(), 1u);
    screen.Advance(100, 1);
    EXPECT_EQ(bar->GetPos(), 3u);
    screen.LeftUp(113, 237);
    screen.Pump();
    EXPECT_EQ(bar->GetPos(), 4u);
    // SetRepeat passes the timings to the arrows.
    bar->SetRepeat(300, 30);
    EXPECT_EQ(bar->GetFirstArrow()->GetRepeatDelay(), 300u);
    EXPECT_EQ(bar->GetSecondArrow()->GetRepeatInterval(), 30u);
}

TEST_F(ListBoxTest, KeysStepAlongTheBar) {
    Make();
    screen.Desktop()->SetFocus(bar);
    screen.KeyDown(VK_DOWN);
    screen.KeyDown(VK_DOWN);
    screen.KeyDown(VK_UP);
    screen.KeyDown(VK_LEFT); // not for a vertical bar
    EXPECT_EQ(Take(), Notes({{SBN_POSCHANGED, 0, 1},
                             {SBN_STEPFORWARD, 0, 0},
                             {SBN_POSCHANGED, 1, 2},
                             {SBN_STEPFORWARD, 0, 0},
                             {SBN_POSCHANGED, 2, 1},
                             {SBN_STEPBACK, 0, 0}}));
    bar->SetKeyboardEnabled(false);
    screen.KeyDown(VK_DOWN);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ListBoxTest, ThumbDragSetsThePositionAndSnaps) {
    Make(SBS_HOVERNOTIFY);
    screen.MouseMove(113, 90); // over the thumb (77 to 103)
    EXPECT_EQ(Take(), Notes({{SBN_ENTERED, 0, 0}, {SBN_THUMBSTATE, THUMB_NORMAL, THUMB_ROLLOVER}}));
    EXPECT_EQ(screen.FramePixel(113, 90), std::int32_t(FrameValue(1, 0)));
    screen.LeftDown(113, 90); // 13 pixels into the thumb
    screen.Pump();
    EXPECT_EQ(bar->GetThumbState(), THUMB_DRAGGED);
    EXPECT_EQ(screen.Desktop()->GetCapture(), bar);
    EXPECT_EQ(Take(), Notes({{SBN_THUMBSTATE, THUMB_ROLLOVER, THUMB_DRAGGED}}));
    // The thumb's edge follows the pointer: 150 - 50 - 13 = 87 along the bar.
    screen.MouseMove(113, 150);
    EXPECT_EQ(Take(), Notes({{SBN_POSCHANGED, 0, 50}}));
    EXPECT_EQ(bar->ThumbFromPos(), 87);
    EXPECT_EQ(screen.FramePixel(113, 150), std::int32_t(FrameValue(2, 0)));
    // Not past the track's end, even with the pointer outside the bar.
    screen.MouseMove(300, 470);
    Take();
    EXPECT_EQ(bar->GetPos(), 100u);
    EXPECT_EQ(bar->ThumbFromPos(), 147);
    screen.MouseMove(113, 151);
    Take();
    EXPECT_EQ(bar->GetPos(), 50u);
    screen.MouseMove(113, 152); // 89: between positions 51 and 52
    screen.LeftUp(113, 152);
    Take();
    EXPECT_EQ(bar->GetPos(), 51u);
    EXPECT_EQ(bar->ThumbFromPos(), 88); // snapped to the position
    EXPECT_EQ(bar->GetThumbState(), THUMB_ROLLOVER);
    EXPECT_EQ(screen.Desktop()->GetCapture(), nullptr);
}

TEST_F(ListBoxTest, HeldTrackPressPagesUntilTheThumbReachesThePointer) {
    Make();
    // Below the thumb: a page forward at once (19 positions).
    screen.MouseMove(113, 200);
    screen.LeftDown(113, 200);
    EXPECT_EQ(Take(), Notes({{SBN_PAGEFORWARD, 0, 0}, {SBN_POSCHANGED, 0, 19}}));
    screen.Advance(1499, 1);
    EXPECT_EQ(bar->GetPos(), 19u);
    screen.Advance(1, 1);
    EXPECT_EQ(bar->GetPos(), 38u);
    screen.Advance(50, 1);
    EXPECT_EQ(bar->GetPos(), 57u);
    screen.Advance(50, 1);
    EXPECT_EQ(bar->GetPos(), 76u);
    screen.Advance(50, 1);
    EXPECT_EQ(bar->GetPos(), 95u);
    // The thumb (at 27 + 120 * 95 / 100 = 141, 27 long) now covers the
    // pointer (150 along): paging stops.
    screen.Advance(500, 10);
    EXPECT_EQ(bar->GetPos(), 95u);
    screen.LeftUp(113, 200);
    screen.Pump();
    TakeNotes(owner);

    // Above the thumb: pages back; the release ends the repeat.
    screen.MouseMove(113, 80);
    screen.LeftDown(113, 80);
    EXPECT_EQ(Take(), Notes({{SBN_PAGEBACK, 0, 0}, {SBN_POSCHANGED, 95, 76}}));
    screen.LeftUp(113, 80);
    screen.Pump();
    screen.Advance(3000, 10);
    EXPECT_EQ(bar->GetPos(), 76u);
}

TEST_F(ListBoxTest, LeavingTheBarEndsAHeldTrackPress) {
    Make();
    screen.MouseMove(113, 200);
    screen.LeftDown(113, 200);
    screen.Pump();
    screen.MouseMove(400, 400);
    screen.LeftUp(400, 400);
    screen.Pump();
    screen.Advance(3000, 10);
    EXPECT_EQ(bar->GetPos(), 19u);
}

TEST_F(ListBoxTest, NotifyOnlyBarsReportRequestsAndStayPut) {
    Make(SBS_NOTIFYONLY);
    screen.Click(113, 237);
    EXPECT_EQ(Take(), Notes({{SBN_STEPFORWARD, 0, 0}}));
    screen.Click(113, 60);
    EXPECT_EQ(Take(), Notes({{SBN_STEPBACK, 0, 0}}));
    screen.MouseMove(113, 200);
    screen.LeftDown(113, 200);
    EXPECT_EQ(Take(), Notes({{SBN_PAGEFORWARD, 0, 0}}));
    // The held press keeps asking: the owner has not moved the thumb.
    screen.Advance(1550, 10);
    EXPECT_EQ(TakeNotes(owner), Notes({{SBN_PAGEFORWARD, 0, 0}, {SBN_PAGEFORWARD, 0, 0}}));
    screen.LeftUp(113, 200);
    screen.Desktop()->SetFocus(bar);
    screen.KeyDown(VK_DOWN);
    EXPECT_EQ(Take(), Notes({{SBN_STEPFORWARD, 0, 0}}));
    EXPECT_EQ(bar->GetPos(), 0u);
}

TEST_F(ListBoxTest, DisabledBarIgnoresKeysAndMouse) {
    Make(SBS_HOVERNOTIFY);
    bar->Disable(TRUE);
    EXPECT_EQ(bar->GetFirstArrow()->GetState(), BTN_DISABLED);
    EXPECT_EQ(bar->GetSecondArrow()->GetState(), BTN_DISABLED);
    EXPECT_EQ(bar->GetThumbState(), THUMB_DISABLED); // the sheet has a "D" frame
    EXPECT_EQ(Take(), Notes({{SBN_THUMBSTATE, THUMB_NORMAL, THUMB_DISABLED}}));
    screen.Click(113, 237);
    screen.Click(113, 200);
    screen.Click(113, 90);
    screen.Desktop()->SetFocus(bar);
    screen.KeyDown(VK_DOWN);
    screen.Advance(2000, 10);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(bar->GetPos(), 0u);
    EXPECT_EQ(screen.FramePixel(113, 90), std::int32_t(FrameValue(3, 0)));
    bar->Enable(TRUE);
    EXPECT_EQ(bar->GetFirstArrow()->GetState(), BTN_NORMAL);
    EXPECT_EQ(bar->GetThumbState(), THUMB_NORMAL);
    screen.Click(113, 237);
    screen.Pump();
    EXPECT_EQ(bar->GetPos(), 1u);
}

TEST_F(ListBoxTest, SilencedBarPostsNothing) {
    Make(SBS_HOVERNOTIFY);
    bar->SetNotify(0);
    screen.Click(113, 237);
    screen.MouseMove(113, 90);
    screen.Desktop()->SetFocus(bar);
    screen.KeyDown(VK_DOWN);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(bar->GetPos(), 2u);
}

TEST_F(ListBoxTest, TrackIsFilledAndTheThumbStaysInsideIt) {
    Make(SBS_DRAWTRACK);
    bar->SetTrackColour(0x1234);
    bar->Invalidate(nullptr, TRUE);
    screen.Pump();
    // Outline at the track's edge, fill inside, thumb over it.
    EXPECT_EQ(screen.FramePixel(100, 150), 0);
    EXPECT_EQ(screen.FramePixel(105, 150), 0x1234);
    EXPECT_EQ(screen.FramePixel(113, 90), std::int32_t(FrameValue(0, 0)));
    // A bar without arrows: the track is the whole bar.
    delete bar;
    const TRect whole = Rc(200, 50, 226, 250);
    bar = new CListBox(owner, thumb, nullptr, nullptr, &whole, WS_VISIBLE, 9, "NS", "NR", SBA_NEAR);
    EXPECT_EQ(bar->GetFirstArrow(), nullptr);
    EXPECT_EQ(bar->GetTrackStart(), 0);
    EXPECT_EQ(bar->GetTrackEnd(), 174);
    // A bar too short for its thumb keeps a track of no length.
    delete bar;
    const TRect shortBar = Rc(200, 50, 226, 99);
    bar = new CListBox(owner, thumb, up, down, &shortBar, WS_VISIBLE, 9, "NS", "NR", SBA_NEAR);
    EXPECT_EQ(bar->GetTrackEnd(), bar->GetTrackStart());
    bar->SetMax(10);
    bar->PosFromThumb(40);
    screen.Pump();
}
