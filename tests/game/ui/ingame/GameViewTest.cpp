// The main view on the memory terminal over a world of the object fixture:
// the dirty grid and its band cutting, the message and hint lines, scrolling
// with its clamps and strips, the draw list and the 'view' chunk.
#include "game/ui/ingame/GameView.h"

#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/gamedata/DefLookups.h"
#include "game/session/PlayerSetup.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/ui/ingame/Selection.h"
#include "game/ui/ingame/InGameInterface.h"
#include "tests/support/ObjectWorldTest.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestSave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The view stands 12 pixels right of and 20 below the screen's corner and is
// 1000 x 700, so that the grid's 1024 x 1024 reach past it.
constexpr TRect kViewRect{12, 20, 1011, 719};
constexpr int kViewW = 1000;
constexpr int kViewH = 700;
constexpr int kMapPixels = kTestMapSize * 32;

class GameViewTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        m_screen = std::make_unique<CTestDesktop>(1024, 768, PIXEL_KIND_565);
        SetViewServices(&m_services);
        m_view = new CGameView(m_screen->Desktop(), &kViewRect);
        m_view->Repaint(false); // the first whole frame
    }
    void TearDown() override {
        delete m_view;
        SetViewServices(&view);
        m_screen.reset();
        CObjectWorldTest::TearDown();
    }

    // The painted rectangles of the last pass, relative to the view.
    std::vector<TRect> Painted() const {
        std::vector<TRect> out;
        for (int i = 0; i < m_view->GetLastPaintCount(); ++i) {
            TRect r = m_view->GetLastPaintRect(i);
            out.push_back(TRect{std::int16_t(r.left - kViewRect.left), std::int16_t(r.top - kViewRect.top),
                                std::int16_t(r.right - kViewRect.left),
                                std::int16_t(r.bottom - kViewRect.top)});
        }
        return out;
    }
    int Presents() const { return m_screen->Window()->GetPresentCount(); }

    std::unique_ptr<CTestDesktop> m_screen;
    CGameViewServices m_services;
    CGameView* m_view = nullptr;
};

bool Same(const TRect& a, const TRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const std::vector<TRect>& rects) {
    std::string s;
    for (const TRect& r : rects)
        s += "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
             "," + std::to_string(r.bottom) + "}";
    return s;
}

TEST_F(GameViewTest, RectanglesBecomeColumnMasksAndRowsOfTheGrid) {
    struct TCase {
        TShortRect rect;
        int inside;
        std::uint32_t high, low;
        int firstRow, lastRow;
    };
    const TCase cases[] = {
        {{0, 0, 15, 15}, 1, 0x80000000u, 0, 0, 0},
        {{16, 0, 47, 20}, 1, 0x60000000u, 0, 0, 1},
        {{500, 0, 520, 0}, 1, 0x00000001u, 0x80000000u, 0, 0},
        // Left of and above the view: from column and row 0.
        {{-50, -50, 5, 5}, 1, 0x80000000u, 0, 0, 0},
        // Past the view's right and bottom: up to the paint window's edge.
        {{990, 690, 5000, 5000}, 1, 0, 0x6u, 43, 43},
        // Wholly outside.
        {{1000, 0, 1100, 10}, 0, 0, 0, 0, 0},
        {{-20, -20, -1, -1}, 0, 0, 0, 0, 0},
        {{0, 700, 10, 710}, 0, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rect.left) + "," + std::to_string(c.rect.top));
        TGridMask m;
        ASSERT_EQ(m_view->RectToGridMask(c.rect, m), c.inside);
        if (!c.inside)
            continue;
        EXPECT_EQ(m.mask.high, c.high);
        EXPECT_EQ(m.mask.low, c.low);
        EXPECT_EQ(m.firstRow, c.firstRow);
        EXPECT_EQ(m.lastRow, c.lastRow);
    }
}

TEST_F(GameViewTest, TheRepaintPassCutsTheDirtyGridIntoBands) {
    struct TCase {
        const char* name;
        std::vector<TShortRect> dirty;
        std::vector<TRect> painted; // relative to the view
    };
    const TCase cases[] = {
        {"one block", {{0, 0, 15, 15}}, {{0, 0, 15, 15}}},
        {"two runs on one row", {{0, 0, 15, 15}, {64, 0, 79, 15}}, {{0, 0, 15, 15}, {64, 0, 79, 15}}},
        {"one run over two rows", {{16, 0, 47, 31}}, {{16, 0, 47, 31}}},
        {"rows whose runs differ by a block",
         {{0, 0, 31, 15}, {0, 16, 47, 31}},
         {{0, 0, 31, 15}, {0, 16, 47, 31}}},
        {"a run with a neighbour below is not grown",
         {{16, 0, 31, 15}, {0, 16, 31, 31}},
         {{16, 0, 31, 15}, {0, 16, 31, 31}}},
        {"clipped to the view", {{990, 690, 5000, 5000}}, {{976, 688, 999, 699}}},
        {"left of the view starts at column 0", {{-40, 100, 3, 110}}, {{0, 96, 15, 111}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Presents();
        for (const TShortRect& r : c.dirty)
            m_view->InvalidateMapRect(r);
        ASSERT_TRUE(m_view->IsRepaintPending());
        m_view->Repaint(false);
        EXPECT_EQ(Show(Painted()), Show(c.painted));
        // One present of the union, and the grid is empty again.
        EXPECT_EQ(Presents(), before + 1);
        TRect all = c.painted.front();
        for (const TRect& r : c.painted) {
            all.left = std::min(all.left, r.left);
            all.top = std::min(all.top, r.top);
            all.right = std::max(all.right, r.right);
            all.bottom = std::max(all.bottom, r.bottom);
        }
        const TRect& present = m_view->GetLastPresent();
        EXPECT_TRUE(
            Same(present,
                 TRect{std::int16_t(all.left + kViewRect.left), std::int16_t(all.top + kViewRect.top),
                       std::int16_t(all.right + kViewRect.left), std::int16_t(all.bottom + kViewRect.top)}));
        for (int row = 0; row < kViewGridRows; ++row) {
            EXPECT_EQ(m_view->GetGridRow(row).high, 0u);
            EXPECT_EQ(m_view->GetGridRow(row).low, 0u);
        }
    }
}

TEST_F(GameViewTest, NothingDirtyMeansNothingPaintedOrPresented) {
    const int before = Presents();
    m_view->InvalidateMapRect(TShortRect{3000, 3000, 3100, 3100}); // outside the view
    EXPECT_FALSE(m_view->IsRepaintPending());
    m_view->Repaint(false);
    EXPECT_EQ(Presents(), before);
}

TEST_F(GameViewTest, ACoveredViewHandsItsDirtyAreasToTheWindowSystem) {
    // A dialog in front of the view.
    const TRect dialog{300, 300, 500, 400};
    auto* cover = new CWindow(m_screen->Desktop(), &dialog, WS_VISIBLE);
    m_screen->Pump();
    const int before = Presents();
    const int dirtyBefore = m_screen->Desktop()->GetDirtyCount();
    m_view->InvalidateMapRect(TShortRect{0, 0, 40, 40});
    m_view->Repaint(false);
    EXPECT_EQ(Presents(), before); // nothing painted straight into the surface
    EXPECT_GT(m_screen->Desktop()->GetDirtyCount(), dirtyBefore);
    delete cover;
}

TEST_F(GameViewTest, MessageLinesRollAndLeaveOneByOne) {
    std::snprintf(GetPlayerSetupTable().players[2].name, kPlayerNameSize, "%s", "Ann");
    m_view->AddMessage(nullptr, 255); // nothing to drop
    EXPECT_EQ(m_view->GetMessageCount(), 0);
    for (int i = 1; i <= 6; ++i)
        m_view->AddMessage(("line " + std::to_string(i)).c_str(), 255);
    ASSERT_EQ(m_view->GetMessageCount(), 5);
    EXPECT_STREQ(m_view->GetMessage(0), "line 2");
    EXPECT_STREQ(m_view->GetMessage(4), "line 6");
    m_view->AddMessage("hello", 2);
    EXPECT_STREQ(m_view->GetMessage(4), "Ann: hello");
    // A text longer than a line is cut, never overrun.
    m_view->AddMessage(std::string(300, 'x').c_str(), 255);
    EXPECT_EQ(std::strlen(m_view->GetMessage(4)), std::size_t(kViewMessageLength - 1));

    // The oldest line goes 7.5 s after the last change, then the next.
    m_screen->Advance(7400);
    EXPECT_EQ(m_view->GetMessageCount(), 5);
    m_screen->Advance(200);
    EXPECT_EQ(m_view->GetMessageCount(), 4);
    EXPECT_STREQ(m_view->GetMessage(0), "line 5");
    m_screen->Advance(7600);
    EXPECT_EQ(m_view->GetMessageCount(), 3);
}

TEST_F(GameViewTest, HintAndNoticeLinesExpireAtTheHeartbeat) {
    m_view->SetHintText("stays", -1);
    m_view->SetNoticeText("goes", 500);
    m_screen->Advance(480);
    EXPECT_STREQ(m_view->GetNoticeText(), "goes");
    m_screen->Advance(60);
    EXPECT_STREQ(m_view->GetNoticeText(), "");
    m_screen->Advance(5000);
    EXPECT_STREQ(m_view->GetHintText(), "stays");
    m_view->SetHintText("", -1);
    EXPECT_STREQ(m_view->GetHintText(), "");
}

TEST_F(GameViewTest, ScrollToKeepsTheViewOnTheMap) {
    struct TCase {
        int x, y;
        bool centre;
        int originX, originY;
    };
    const TCase cases[] = {
        {100, 51, false, 100, 51},
        {101, 50, false, 100, 50}, // x is even
        {5000, 5000, false, kMapPixels - kViewW, kMapPixels - kViewH},
        {-30, -30, false, 0, 0},
        {1024, 1024, true, 1024 - kViewW / 2, 1024 - kViewH / 2},
        {10, 10, true, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        m_view->ScrollTo(c.x, c.y, c.centre, false);
        EXPECT_EQ(m_view->GetOriginX(), c.originX);
        EXPECT_EQ(m_view->GetOriginY(), c.originY);
        // The paint window follows the origin.
        EXPECT_EQ(m_view->GetPaintWindow().left, c.originX);
        EXPECT_EQ(m_view->GetPaintWindow().bottom, c.originY + kViewH - 1);
    }
    // While a dialog holds the view only a forced move goes through.
    m_view->ScrollTo(0, 0, false, false);
    m_view->ChangeDialogCount(0, 0);
    m_view->ScrollTo(200, 200, false, false);
    EXPECT_EQ(m_view->GetOriginX(), 0);
    m_view->ScrollTo(200, 200, false, true);
    EXPECT_EQ(m_view->GetOriginX(), 200);
    m_view->ChangeDialogCount(1, 0);
    m_view->ChangeDialogCount(1, 0); // never below 0
    EXPECT_EQ(m_view->GetDialogCount(), 0u);
}

TEST_F(GameViewTest, AStepMovesThePictureAndPaintsOnlyTheUncoveredStrip) {
    m_view->ScrollTo(0, 0, false, false);
    m_view->ScrollTo(32, 0, false, false);
    bool rightStrip = false;
    for (const TRect& r : Painted()) {
        // Nothing in the middle of the view is painted again.
        EXPECT_FALSE(r.left <= 500 && r.right >= 500 && r.top <= 350 && r.bottom >= 350) << Show(Painted());
        rightStrip =
            rightStrip || (r.right == kViewW - 1 && r.left <= kViewW - 32 && r.top <= 350 && r.bottom >= 350);
    }
    EXPECT_TRUE(rightStrip) << Show(Painted());
    // The whole view is presented with the pass.
    EXPECT_TRUE(Same(m_view->GetLastPresent(), kViewRect));

    // A jump further than the view paints all of it as one band.
    m_view->ScrollTo(1040, 1300, false, false);
    ASSERT_EQ(m_view->GetLastPaintCount(), 1);
    EXPECT_TRUE(Same(m_view->GetLastPaintRect(0), kViewRect));
}

TEST_F(GameViewTest, ThePointerAtTheScreenEdgesPicksTheScrollDirection) {
    struct TCase {
        int x, y;
        std::int16_t direction;
    };
    const TCase cases[] = {
        {0, 0, kScrollUpLeft},     {0, 767, kScrollDownLeft},     {0, 300, kScrollLeft},
        {1023, 0, kScrollUpRight}, {1023, 767, kScrollDownRight}, {1023, 300, kScrollRight},
        {500, 0, kScrollUp},       {500, 767, kScrollDown},       {500, 300, kScrollNone},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        m_view->UpdateEdgeScroll(TPoint{std::int16_t(c.x), std::int16_t(c.y)});
        EXPECT_EQ(m_view->GetEdgeDirection(), c.direction);
    }
    // Edge scrolling moves one step per heartbeat.
    m_view->ScrollTo(0, 0, false, false);
    m_view->SetScrollSpeed(2); // 32 pixels a step
    m_view->UpdateEdgeScroll(TPoint{1023, 300});
    m_screen->Advance(20, 20);
    EXPECT_EQ(m_view->GetOriginX(), 32);
    m_view->UpdateEdgeScroll(TPoint{500, 300});
    m_screen->Advance(100, 20);
    EXPECT_EQ(m_view->GetOriginX(), 32);
}

TEST_F(GameViewTest, TheDrawListKeepsObjectsInDepthOrder) {
    // Objects come into the list as the view sees them.
    CWVisualObject* a = Create(1, 10, 12, 1);
    CWVisualObject* b = Create(1, 3, 5, 1);
    CWVisualObject* c = Create(1, 20, 5, 2);
    ASSERT_TRUE(a && b && c);
    ASSERT_NE(a->viewRecords[0], nullptr);
    auto check = [&] {
        const TViewNode* previous = nullptr;
        int objects = 0;
        for (const TViewNode* n = m_view->GetFirstNode(); n; n = n->next) {
            if (previous) {
                const TViewDrawRecord& p = previous->record;
                const TViewDrawRecord& r = n->record;
                EXPECT_TRUE(p.depth < r.depth ||
                            (p.depth == r.depth && (p.y < r.y || (p.y == r.y && p.x <= r.x))));
            }
            objects += n->record.object ? 1 : 0;
            previous = n;
        }
        return objects;
    };
    const int before = check();
    // A move re-sorts the object's records.
    a->SetPixelPosition(3 * 32, 2 * 32);
    EXPECT_EQ(check(), before);
    // Removing takes its records out; removing again does nothing.
    m_view->RemoveObject(*b);
    EXPECT_EQ(b->viewRecords[0], nullptr);
    EXPECT_LT(check(), before);
    const int nodes = m_view->GetNodeCount();
    m_view->RemoveObject(*b);
    EXPECT_EQ(m_view->GetNodeCount(), nodes);
}

TEST_F(GameViewTest, ALookAtCentresTheViewHoldsItAndEndsWithItsTimeOrItsObject) {
    CWVisualObject* unit = Create(1, 40, 40, 1);
    ASSERT_NE(unit, nullptr);
    TShortRect rect;
    unit->GetRect(rect);
    const int centreX = rect.left + (rect.right - rect.left + 1) / 2;
    m_view->LookAt(unit->GetHandle(), 0, 0, 1000);
    EXPECT_TRUE(m_view->IsLookAtActive());
    EXPECT_EQ(m_view->GetOriginX(), (centreX & ~1) - kViewW / 2);
    EXPECT_EQ(m_services.GetFollowedHandle(), unit->GetHandle());
    // The player cannot scroll it away meanwhile.
    const int originX = m_view->GetOriginX();
    m_view->ScrollBy(64, 0);
    EXPECT_EQ(m_view->GetOriginX(), originX);
    m_screen->Advance(1040, 20);
    EXPECT_FALSE(m_view->IsLookAtActive());
    EXPECT_EQ(m_services.GetFollowedHandle(), 0);

    // Without a time it lasts until its object goes.
    m_view->LookAt(unit->GetHandle(), 0, 0, 0);
    m_screen->Advance(3000, 20);
    EXPECT_TRUE(m_view->IsLookAtActive());
    DestroyObject(unit);
    m_screen->Advance(40, 20);
    EXPECT_FALSE(m_view->IsLookAtActive());

    // A point: its map pixel comes to the middle.
    m_view->LookAt(0, 1200, 1000, 0);
    EXPECT_EQ(m_view->GetOriginX(), 1200 - kViewW / 2);
    EXPECT_EQ(m_view->GetOriginY(), 1000 - kViewH / 2);
    m_view->EndLookAt();
    EXPECT_FALSE(m_view->IsLookAtActive());
}

// A look-at of a script (with update) and a dialog count raised with update
// make the view cinematic: the panels beside it go, it covers the screen's
// width between two letterbox bars, and nothing can be selected meanwhile;
// afterwards everything is as before.
TEST_F(GameViewTest, CinematicModeHidesThePanelsAndLetterboxesTheView) {
    const TRect panelBox{0, 720, 300, 767};
    CWindow* panel = new CWindow(m_screen->Desktop(), &panelBox, WS_VISIBLE);
    m_view->LookAt(0, 1200, 1000, 0, true);
    EXPECT_TRUE(m_view->IsCinematic());
    EXPECT_FALSE(panel->HasStyle(WS_VISIBLE));
    const int bar = 768 * 12 / 100;
    EXPECT_TRUE(Same(m_view->Rect(), TRect{0, std::int16_t(bar), 1023, std::int16_t(767 - bar)}));
    EXPECT_EQ(GetSelectionSwitches().selectionEnabled, 0u);
    // The looked-at point stays in the middle of the wider view.
    EXPECT_EQ(m_view->GetOriginX() + m_view->ViewWidth() / 2, 1200);
    m_view->EndLookAt();
    EXPECT_FALSE(m_view->IsCinematic());
    EXPECT_TRUE(panel->HasStyle(WS_VISIBLE));
    EXPECT_TRUE(Same(m_view->Rect(), kViewRect));
    EXPECT_EQ(GetSelectionSwitches().selectionEnabled, 1u);

    // A look-at without update (the Space key) leaves the panels.
    m_view->LookAt(0, 1200, 1000, 0);
    EXPECT_FALSE(m_view->IsCinematic());
    m_view->EndLookAt();
    m_view->ChangeDialogCount(0, 1);
    EXPECT_TRUE(m_view->IsCinematic());
    m_view->ChangeDialogCount(1, 1);
    EXPECT_FALSE(m_view->IsCinematic());
    EXPECT_TRUE(Same(m_view->Rect(), kViewRect));
    delete panel;
}

// A one-shot animation plays its frames on the view's own timer, is drawn
// over the ground where it stands, and goes at its end.
TEST_F(GameViewTest, AOneShotAnimationPlaysItsFramesAndGoes) {
    tagAnimCreateData record;
    game::CreateObjData(record, 300, 200, "cursor", 10, 2, 0, 0xFFFF, 0, 1, 1, 0, 0);
    TViewAnimation* a = m_view->AddAnimation(record);
    if (!a)
        GTEST_SKIP() << "no \"cursor\" picture in this world";
    EXPECT_EQ(m_view->GetFirstAnimation(), a);
    EXPECT_EQ(a->period, 100u);
    EXPECT_TRUE(m_view->IsRepaintPending());
    const int frames = a->frames;
    m_screen->Advance(100, 20);
    ASSERT_EQ(m_view->GetFirstAnimation(), a);
    EXPECT_EQ(a->frame, 1);
    // Two rounds of its frames, then it is gone.
    m_screen->Advance(static_cast<DWORD>(100 * (2 * frames - 1) + 50), 20);
    EXPECT_EQ(m_view->GetFirstAnimation(), nullptr);
}

// ---- The saved game's chunk ----

TEST_F(GameViewTest, TheViewChunkRestoresOriginAndPinnedObjects) {
    CWVisualObject* pinned = Create(1, 10, 12, 1);
    ASSERT_NE(pinned, nullptr);
    const std::uint16_t classId = pinned->GetClassId();
    m_view->ScrollTo(200, 300, false, false);
    ASSERT_TRUE(m_view->PinObject(pinned));

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave([](CSaveWriter& w) { return SaveViewChunk(w) == kSaveOk; }, bytes));
    const std::size_t data = GetTestSaveDataOffset(bytes);
    ASSERT_GE(bytes.size(), data + 40);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[data]), 4), "weiv");
    EXPECT_EQ(LoadLE16(&bytes[data + 4]), 200);
    EXPECT_EQ(LoadLE16(&bytes[data + 6]), 300);
    EXPECT_NE(LoadLE32(&bytes[data + 8]), 0u);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(LoadLE32(&bytes[data + 8 + 4 * i]), 0u);

    m_view->ScrollTo(0, 0, false, false);
    DeleteAllObjects(); // the load makes the object again
    EXPECT_EQ(m_view->GetPinnedObject(0), nullptr);
    CTestSaveLoad load(bytes);
    ASSERT_TRUE(load.IsOpen());
    ASSERT_EQ(LoadViewChunk(load.Modules()), kLoadOk);
    EXPECT_EQ(m_view->GetOriginX(), 200);
    EXPECT_EQ(m_view->GetOriginY(), 300);
    CWVisualObject* restored = m_view->GetPinnedObject(0);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetClassId(), classId);
}

TEST_F(GameViewTest, ABadViewChunkIsRefusedOrClampedAndLeavesUnknownObjectsOut) {
    // Each chunk: tag, origin, the first reference; the others 0.
    auto chunk = [](std::uint32_t tag, std::int16_t x, std::int16_t y, std::uint32_t ref) {
        return [=](CSaveWriter& w) {
            WriteSaveU32(w, tag);
            WriteSaveU16(w, std::uint16_t(x));
            WriteSaveU16(w, std::uint16_t(y));
            WriteSaveU32(w, ref);
            for (int i = 1; i < 8; ++i)
                WriteSaveU32(w, 0);
            return true;
        };
    };
    m_view->ScrollTo(100, 100, false, false);
    struct TCase {
        const char* name;
        std::uint32_t tag;
        std::int16_t x, y;
        std::uint32_t ref;
        int result;
        int originX, originY;
    };
    const TCase cases[] = {
        {"a wrong tag moves nothing", MakeChunkTag("weiv"), 400, 400, 0, kLoadWrongTag, 100, 100},
        {"an origin off the map is clamped", MakeChunkTag("view"), 5000, 5000, 0, kLoadOk,
         kMapPixels - kViewW, kMapPixels - kViewH},
        {"a reference that does not resolve is none", MakeChunkTag("view"), 64, 64, 77, kLoadOk, 64, 64},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(WriteTestSave(chunk(c.tag, c.x, c.y, c.ref), bytes));
        CTestSaveLoad load(bytes);
        EXPECT_EQ(LoadViewChunk(load.Modules()), c.result);
        EXPECT_EQ(m_view->GetOriginX(), c.originX);
        EXPECT_EQ(m_view->GetOriginY(), c.originY);
        EXPECT_EQ(m_view->GetPinnedObject(0), nullptr);
    }
    // A chunk cut short fails cleanly.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteTestSave(
        [](CSaveWriter& w) {
            WriteSaveU32(w, MakeChunkTag("view"));
            WriteSaveU16(w, 8);
            return true;
        },
        bytes));
    CTestSaveLoad load(bytes);
    EXPECT_EQ(LoadViewChunk(load.Modules()), kLoadFailed);
}

} // namespace
