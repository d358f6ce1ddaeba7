// The cursor sets of the starter content on the memory terminal: ids made
// current in both sets, the system pointers outside a game, the software
// cursor following the mouse and drawn into the frame, hiding.
#include "game/ui/ingame/GameCursors.h"

#include "compat/Display.h"
#include "compat/DisplayInput.h"
#include "game/platform/display/SDLTerminal.h"
#include "game/platform/windows/Desktop.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/platform/display/Cursor.h"
#include "game/session/GameSession.h"
#include "tests/support/ObjectWorldTest.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class GameCursorsTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        m_screen = std::make_unique<CTestDesktop>(640, 480, PIXEL_KIND_565);
        m_screen->Terminal()->SetCursorScreenPos(100, 80);
        m_loaded = LoadCursors(true, m_screen->Desktop());
    }
    void TearDown() override {
        FreeCursors();
        GetGameSessionState().gameExists = 0;
        m_screen.reset();
        CObjectWorldTest::TearDown();
    }
    CCursor* ShownCursor() const { return m_screen->Window()->GetCursor(); }

    std::unique_ptr<CTestDesktop> m_screen;
    std::uint32_t m_loaded = 99;
};

TEST_F(GameCursorsTest, EveryNamedCursorLoadsAndIdsAreChecked) {
    EXPECT_EQ(m_loaded, 0u); // every definition of both sets is there
    EXPECT_TRUE(IsHardwareCursor());
    EXPECT_EQ(GetGameCursorId(), 0u);
    EXPECT_STREQ(GetCursorName(8), "move");
    EXPECT_EQ(GetCursorName(12), nullptr);
    // Out of range, or the current id again: refused.
    EXPECT_NE(SetGameCursor(257), 0u);
    EXPECT_NE(SetGameCursor(0), 0u);
    EXPECT_EQ(SetGameCursor(256), 0u); // an id without a cursor
    EXPECT_EQ(GetCurrentCursor(), nullptr);
}

TEST_F(GameCursorsTest, TheHardwareSetShowsSystemPointersOutsideAGame) {
    // Outside a game the arrow is shown, as the game's own arrow of the fast
    // set (the window system's default pointer is whatever the desktop
    // shows); the busy pointer is the system's.
    ASSERT_EQ(SetGameCursor(2), 0u);
    EXPECT_EQ(GetSystemCursorShown(), kCursorSystemArrow);
    ASSERT_NE(ShownCursor(), nullptr);
    const tagDrawDef* arrow = FindDrawDef("ch_arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(ShownCursor()->GetHotX(), arrow->hotX);
    EXPECT_EQ(ShownCursor()->GetHotY(), arrow->hotY);
    ASSERT_EQ(SetGameCursor(kCursorBusy), 0u);
    EXPECT_EQ(GetSystemCursorShown(), kCursorBusy);
    EXPECT_EQ(ShownCursor(), nullptr);

    // In a game the set's own picture goes to the system pointer, with the
    // hot spot of its definition.
    GetGameSessionState().gameExists = 1;
    ASSERT_EQ(SetGameCursor(2), 0u);
    EXPECT_EQ(GetSystemCursorShown(), 0u);
    ASSERT_NE(ShownCursor(), nullptr);
    EXPECT_EQ(ShownCursor()->GetHotX(), 16);
    EXPECT_EQ(ShownCursor()->GetHotY(), 16);
}

TEST_F(GameCursorsTest, SwitchingSetsKeepsTheCursorAndTheSoftwareOneFollowsTheMouse) {
    GetGameSessionState().gameExists = 1;
    ASSERT_EQ(SetGameCursor(8), 0u);
    SetHardwareCursor(false);
    EXPECT_FALSE(IsHardwareCursor());
    EXPECT_EQ(GetGameCursorId(), 8u);
    ASSERT_NE(GetCurrentCursor(), nullptr);
    TRect r;
    GetCursorRect(&r);
    // The move cursor's hot spot is its centre.
    EXPECT_EQ(r.left, 100 - 16);
    EXPECT_EQ(r.top, 80 - 16);
    EXPECT_EQ(r.right, r.left + 31);

    m_screen->MouseMove(200, 150);
    m_screen->Pump();
    GetCursorRect(&r);
    EXPECT_EQ(r.left, 200 - 16);
    EXPECT_EQ(r.top, 150 - 16);

    SetHardwareCursor(true);
    EXPECT_EQ(GetGameCursorId(), 8u);
    EXPECT_NE(ShownCursor(), nullptr);
}

TEST_F(GameCursorsTest, TheSoftwareCursorIsDrawnUnlessHidden) {
    SetHardwareCursor(false);
    ASSERT_NE(GetCurrentCursor(), nullptr);
    TRect r;
    GetCursorRect(&r);
    auto countDrawn = [&] {
        CBitmap target;
        EXPECT_EQ(target.Create(640, 480, PIXEL_KIND_565, nullptr, 0, 0), nullptr);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                target.PutPixel(x, y, 0);
        CMemoryDC dc(&target);
        DrawSoftwareCursor(&dc);
        int drawn = 0;
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                drawn += target.GetPixel(x, y) != 0 ? 1 : 0;
        return drawn;
    };
    EXPECT_GT(countDrawn(), 20);
    HideGameCursor();
    HideGameCursor();
    ShowGameCursor();
    EXPECT_EQ(countDrawn(), 0);
    ShowGameCursor();
    EXPECT_GT(countDrawn(), 20);
}

// In a real window (the window system's dummy driver) the software set hides
// the system's pointer, so that only the game's own shows; the pointer
// leaving the window and coming back (the display's leave and enter events)
// does not bring the system's back; the fast (hardware) set shows it, and
// letting the cursors go gives it back as it was.
class GameCursorsWindowTest : public CObjectWorldTest {};

// Whether the system's pointer shows: the display's show count is 0 or more
// (read by raising it and lowering it again).
bool IsDisplayCursorShown() {
    const int count = ShowDisplayCursor(TRUE) - 1;
    ShowDisplayCursor(FALSE);
    return count >= 0;
}

TEST_F(GameCursorsWindowTest, TheSystemPointerStaysHiddenWhenThePointerLeavesAndComesBack) {
    CMsgHeap queue{200, 4};
    std::unique_ptr<CSDLTerminal> terminal(static_cast<CSDLTerminal*>(CreateOSTerminal(&queue)));
    if (!terminal)
        GTEST_SKIP() << "no video driver here";
    const WORD mode = FindMode(terminal.get(), 640, 480, PIXEL_KIND_565);
    ASSERT_TRUE(terminal->SetMode(mode));
    auto* window = static_cast<CSDLWindow*>(terminal->CreateWindow());
    ASSERT_NE(window, nullptr);
    const TRect rect = {0, 0, 639, 479};
    window->SetRect(&rect, 1);
    ASSERT_EQ(window->SetBackBuffer(PIXEL_KIND_565), nullptr);
    ASSERT_EQ(window->Open(), nullptr);
    terminal->Pump();
    CDesktop* desktop = new CDesktop(window);
    ASSERT_TRUE(IsDisplayCursorShown());

    LoadCursors(false, desktop);
    EXPECT_FALSE(IsHardwareCursor());
    EXPECT_FALSE(IsDisplayCursorShown());
    const HWND handle = window->GetHandle();
    for (int round = 0; round < 3; ++round) {
        PostDisplayMouseMove(handle, 100 + round, 100);
        PostDisplayWindowEvent(handle, DISPLAY_EVENT_MOUSELEAVE, 0, 0);
        terminal->Pump();
        PostDisplayWindowEvent(handle, DISPLAY_EVENT_MOUSEENTER, 0, 0);
        PostDisplayMouseMove(handle, 300, 200 + round);
        terminal->Pump();
        EXPECT_FALSE(IsDisplayCursorShown()) << round;
    }
    // The fast pointer is the system's, and back.
    SetHardwareCursor(true);
    EXPECT_TRUE(IsDisplayCursorShown());
    SetHardwareCursor(false);
    EXPECT_FALSE(IsDisplayCursorShown());
    FreeCursors();
    EXPECT_TRUE(IsDisplayCursorShown());
    delete desktop;
}

} // namespace
