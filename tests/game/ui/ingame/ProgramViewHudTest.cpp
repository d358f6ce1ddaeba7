// The real program, started as main starts it (headless, 1024 x 768) on a
// saved game of a starter map: the HUD over a full-screen view (F12), the
// letterboxed view of a look-at without the HUD, the network squares of the
// score list, and what the view tells the selection panel of a placement.
// What a player judges by sight is checked on the frame's pixels.
#include "compat/VirtualKeys.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/ImageDraw.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/SyncCheck.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/Minimap.h"
#include "game/ui/ingame/OrdersList.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class ProgramViewHudTest : public CProgramRunTest {
protected:
    std::string MakeSave() { return SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20); }

    CTempFolder m_folder;
};

CBitmap* Frame() {
    return GetProgramState().window ? GetProgramState().window->GetBackBitmap() : nullptr;
}

CMemoryWindow* Window() {
    return dynamic_cast<CMemoryWindow*>(GetProgramState().window);
}

void RepaintWhole(CGameView& view) {
    view.InvalidateViewArea(0, 0, 0, 0);
    view.Repaint(false);
}

void PressKey(CMemoryWindow& window, int key) {
    window.QueueKey(true, key);
    window.QueueKey(false, key);
}

// How many pixels of `area` (outside the rectangles of `skip`) the frame
// holds as `draw` puts them into a bitmap like the frame, and how many it
// compared.
struct TMatch {
    int compared = 0;
    int matching = 0;
    bool Mostly() const { return compared > 200 && matching * 100 >= compared * 95; }
    bool Hardly() const { return compared > 200 && matching * 100 < compared * 50; }
};

TMatch Match(const TRect& area, const std::vector<TRect>& skip, const std::function<void(CDC&)>& draw) {
    TMatch m;
    CBitmap* frame = Frame();
    if (!frame)
        return m;
    CBitmap picture;
    if (picture.Create(frame->GetWidth(), frame->GetHeight(), frame->GetKind(), nullptr, 0, 0))
        return m;
    {
        CMemoryDC dc(&picture);
        dc.SetClipRect(&area);
        draw(dc);
    }
    TRect pointer{};
    GetCursorRect(&pointer);
    auto in = [](const TRect& r, int x, int y) {
        return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
    };
    const int right = std::min<int>(area.right, frame->GetWidth() - 1);
    const int bottom = std::min<int>(area.bottom, frame->GetHeight() - 1);
    for (int y = std::max<int>(area.top, 0); y <= bottom; ++y)
        for (int x = std::max<int>(area.left, 0); x <= right; ++x) {
            bool skipped = in(pointer, x, y);
            for (const TRect& r : skip)
                skipped = skipped || in(r, x, y);
            if (skipped)
                continue;
            ++m.compared;
            m.matching += frame->GetPixel(x, y) == picture.GetPixel(x, y) ? 1 : 0;
        }
    return m;
}

// The screen's visible windows (buttons, minimap, panels).
std::vector<TRect> PanelRects() {
    std::vector<TRect> rects;
    if (CGameScreen* screen = GetGameScreen())
        for (CWindow* w = screen->GetFirstChild(); w; w = w->GetNextSibling())
            if (w->HasStyle(WS_VISIBLE))
                rects.push_back(w->Rect());
    return rects;
}

// The HUD's board: the frame box of the background picture.
TMatch BoardShown() {
    const tagHudLayout& layout = GetHudLayout();
    return Match(layout.frame, PanelRects(), [&](CDC& dc) {
        StretchDrawImage(&dc, layout.background, layout.frame, layout.frame, DRAW_NO_KEY);
    });
}

// The minimap as it paints itself.
TMatch MinimapShown() {
    CMinimap* minimap = GetMinimap();
    if (!minimap)
        return TMatch{};
    const TRect r = minimap->Rect();
    return Match(r, {}, [&](CDC& dc) {
        minimap->Paint(&dc, &r);
        minimap->PaintOver(&dc, &r);
    });
}

CWindow* WindowAt(int x, int y) {
    CDesktop* desktop = GetProgramState().desktop;
    TPoint p{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    CCursor* cursor = nullptr;
    return desktop ? desktop->GetCursorWindow(&p, &cursor) : nullptr;
}

// F12 puts the battlefield under the whole screen with the HUD's board, its
// panels and counters painted over it by the view; the points over the
// panels still reach them, the others the view; F12 again gives the box back.
// A look-at letterboxes the view without any of the HUD.
TEST_F(ProgramViewHudTest, TheHudStandsOverAFullScreenViewAndACinematicShowsNone) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    TMatch boardBefore, boardOver, minimapOver, boardCinematic, boardAfter;
    bool overlay = false, cinematic = false, lookAtMode = false, modeBack = false, back = false;
    bool barBlack = false, overlayBack = false;
    CWindow* atMinimap = nullptr;
    bool minimapTakes = false;
    CWindow* atBattlefield = nullptr;
    CWindow* atTopStrip = nullptr;
    CWindow* atBoard = nullptr;
    int frames = 0, step = 0, wait = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      CMemoryWindow* window = Window();
                      if (!view || !window || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      if (wait > 0) {
                          --wait;
                          return false;
                      }
                      const tagHudLayout& layout = GetHudLayout();
                      switch (step) {
                      case 0:
                          boardBefore = BoardShown();
                          PressKey(*window, VK_F12);
                          step = 1;
                          wait = 5;
                          return false;
                      case 1: {
                          overlay = view->IsOverlayMode();
                          RepaintWhole(*view);
                          boardOver = BoardShown();
                          minimapOver = MinimapShown();
                          if (CMinimap* minimap = GetMinimap())
                              atMinimap = WindowAt((minimap->Rect().left + minimap->Rect().right) / 2,
                                                   (minimap->Rect().top + minimap->Rect().bottom) / 2);
                          minimapTakes = atMinimap && atMinimap == GetMinimap();
                          atBattlefield = WindowAt(layout.frame.right + 200, 400);
                          // Where the top strip's wells stand beside the view's box.
                          atTopStrip = WindowAt(layout.frame.right + 300, 4);
                          // The board below the minimap, beside no panel.
                          for (int y = layout.frame.bottom - 4; y > layout.frame.top && !atBoard; y -= 8) {
                              CWindow* w = WindowAt(layout.frame.left + 4, y);
                              if (w == GetGameScreen())
                                  atBoard = w;
                          }
                          // A look-at of the middle of the view: cinematic.
                          view->LookAt(0, view->GetOriginX() + view->ViewWidth() / 2,
                                       view->GetOriginY() + view->ViewHeight() / 2, 0, true);
                          step = 2;
                          wait = 5;
                          return false;
                      }
                      case 2: {
                          cinematic = view->IsCinematic() && !view->IsOverlayMode();
                          lookAtMode = GetGameScreen() &&
                                       GetGameScreen()->GetCursorMode() == kCursorModeLookAt &&
                                       GetGameCursorId() == 0;
                          RepaintWhole(*view);
                          boardCinematic = BoardShown();
                          // The bar above the letterboxed view: black.
                          const TRect bar{200, 2, 600, static_cast<std::int16_t>(view->Rect().top - 3)};
                          barBlack = Match(bar, {}, [&](CDC& dc) { dc.FillRect(&bar, 0); }).Mostly();
                          view->EndLookAt(true);
                          modeBack = GetGameScreen() && GetGameScreen()->GetCursorMode() == 0;
                          // The player's full screen is back as it was.
                          overlayBack = view->IsOverlayMode();
                          PressKey(*window, VK_F12);
                          step = 3;
                          wait = 10;
                          return false;
                      }
                      default:
                          back = !view->IsFullScreen();
                          boardAfter = BoardShown();
                          return true;
                      }
                  }),
              0);
    EXPECT_TRUE(boardBefore.Mostly()) << boardBefore.matching << " of " << boardBefore.compared;
    EXPECT_TRUE(overlay);
    EXPECT_TRUE(boardOver.Mostly()) << boardOver.matching << " of " << boardOver.compared;
    EXPECT_TRUE(minimapOver.Mostly()) << minimapOver.matching << " of " << minimapOver.compared;
    EXPECT_TRUE(minimapTakes) << "the minimap takes the points over it";
    EXPECT_NE(atBattlefield, nullptr);
    EXPECT_TRUE(atBattlefield && atBattlefield == atTopStrip) << "both points lie on the battlefield";
    EXPECT_NE(atBoard, nullptr) << "the board itself keeps its points";
    EXPECT_TRUE(cinematic);
    EXPECT_TRUE(lookAtMode);
    EXPECT_TRUE(boardCinematic.Hardly()) << boardCinematic.matching << " of " << boardCinematic.compared;
    EXPECT_TRUE(barBlack);
    EXPECT_TRUE(modeBack);
    EXPECT_TRUE(overlayBack);
    EXPECT_TRUE(back);
    EXPECT_TRUE(boardAfter.Mostly()) << boardAfter.matching << " of " << boardAfter.compared;
}

// In a network game each player's line of the score list has a square in the
// colour of how their machine keeps up, and the clock one for the session;
// a game on one machine shows none.
TEST_F(ProgramViewHudTest, TheScoreListShowsTheNetworkStateOfEachPlayer) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    // Pixels of the three state colours in the score list's corner.
    auto count = [](CGameView& view) {
        CBitmap* frame = Frame();
        std::vector<int> counts(3, 0);
        if (!frame)
            return counts;
        CMemoryDC dc(frame);
        static const BYTE kColours[3][3] = {{0, 200, 0}, {0, 220, 240}, {0, 0, 230}};
        DWORD pixels[3];
        for (int i = 0; i < 3; ++i)
            dc.ColorToPixel(kColours[i], &pixels[i]);
        const TRect& r = view.Rect();
        for (int y = r.bottom - 220; y <= r.bottom; ++y)
            for (int x = r.right - 260; x <= r.right; ++x)
                for (int i = 0; i < 3; ++i)
                    counts[static_cast<std::size_t>(i)] +=
                        frame->GetPixel(x, y) == std::int32_t(pixels[i]) ? 1 : 0;
        return counts;
    };
    std::vector<int> alone, network;
    int frames = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      if (!view || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      view->SetScoreMode(1);
                      RepaintWhole(*view);
                      alone = count(*view);
                      TSyncState& sync = GetSyncState();
                      const TSyncState saved = sync;
                      sync.lagLevels[0] = 1;
                      sync.lagLevels[1] = 3;
                      sync.tickLagLevel = 2;
                      GetGameSessionState().networkGame = 1;
                      RepaintWhole(*view);
                      network = count(*view);
                      GetGameSessionState().networkGame = 0;
                      sync = saved;
                      RepaintWhole(*view);
                      return true;
                  }),
              0);
    ASSERT_EQ(alone.size(), 3u);
    ASSERT_EQ(network.size(), 3u);
    // A 4 x 4 filling each: player 1 keeps up, player 2 lags, the session is
    // late.
    EXPECT_GE(network[0] - alone[0], 16);
    EXPECT_GE(network[1] - alone[1], 16);
    EXPECT_GE(network[2] - alone[2], 16);
}

// A placement tells the selection panel when it starts and when it ends.
TEST_F(ProgramViewHudTest, APlacementTellsTheSelectionPanelOfItsStartAndEnd) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    bool before = true, during = false, after = true;
    int frames = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      COrdersList* panel = GetOrdersList();
                      if (!view || !panel || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      before = panel->IsPlacementPending();
                      view->BeginPlacement(kKindCommandMove, 0, 0);
                      during = view->GetPlacementGhost() && panel->IsPlacementPending();
                      view->CancelPlacement();
                      after = panel->IsPlacementPending();
                      return true;
                  }),
              0);
    EXPECT_FALSE(before);
    EXPECT_TRUE(during);
    EXPECT_FALSE(after);
}

// The software pointer leaves nothing behind over the HUD: once it has gone
// from the minimap to the battlefield, the minimap shows itself again where
// the pointer stood (well before its own periodic repaint).
TEST_F(ProgramViewHudTest, ThePointerLeavesNothingBehindOverThePanels) {
    const std::string save = MakeSave();
    ASSERT_FALSE(save.empty());
    TMatch after;
    TRect stood{1, 1, 0, 0};
    int frames = 0, step = 0, wait = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      CMemoryWindow* window = Window();
                      CMinimap* minimap = GetMinimap();
                      if (!view || !window || !minimap || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      if (wait > 0) {
                          --wait;
                          return false;
                      }
                      const TRect& m = minimap->Rect();
                      switch (step) {
                      case 0:
                          window->QueueMouse(TEV_MOUSEMOVE, (m.left + m.right) / 2, (m.top + m.bottom) / 2);
                          step = 1;
                          wait = 5;
                          return false;
                      case 1: {
                          TRect pointer{};
                          GetCursorRect(&pointer);
                          stood = TRect{std::max(pointer.left, m.left), std::max(pointer.top, m.top),
                                        std::min(pointer.right, m.right), std::min(pointer.bottom, m.bottom)};
                          window->QueueMouse(TEV_MOUSEMOVE, (view->Rect().left + view->Rect().right) / 2,
                                             (view->Rect().top + view->Rect().bottom) / 2);
                          step = 2;
                          wait = 3;
                          return false;
                      }
                      default:
                          after = Match(stood, {}, [&](CDC& dc) {
                              minimap->Paint(&dc, &m);
                              minimap->PaintOver(&dc, &m);
                          });
                          return true;
                      }
                  }),
              0);
    ASSERT_LE(stood.left, stood.right) << "the pointer stood on the minimap";
    EXPECT_TRUE(after.Mostly()) << after.matching << " of " << after.compared;
}

} // namespace
