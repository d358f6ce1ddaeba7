// The real program, started as main starts it (headless) on saved games of
// the starter maps: the terrain set's light lies on its grounds, the rain of
// the meadow falls over the main view and stays with the map when the view
// scrolls, leaving nothing of itself behind, and the winter set snows.
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/TerrainDraw.h"
#include "game/buildings/Rain.h"
#include "game/buildings/RainMask.h"
#include "game/buildings/Weather.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/display/OSWindow.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GameView.h"
#include "gamedata/defs/TerrainSets.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace {

class ProgramWeatherTest : public CProgramRunTest {
protected:
    std::string MakeSave(const char* map) { return SaveStartedMap(m_folder.Dir() + "weather.wsv", map, 20); }

    CTempFolder m_folder;
};

// The view's part of the back buffer, row by row.
std::vector<std::int32_t> ViewPixels(const CGameView& view) {
    std::vector<std::int32_t> pixels;
    CBitmap* frame = GetProgramState().window ? GetProgramState().window->GetBackBitmap() : nullptr;
    if (!frame)
        return pixels;
    const TRect& r = view.Rect();
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            pixels.push_back(frame->GetPixel(x, y));
    return pixels;
}

// One update of the rain as its timer runs it: onto the display's surface.
void UpdateRain(CWRain& rain) {
    TCmdThread thread{};
    thread.MessageID = kMsgRainUpdate;
    rain.OnMessage(&thread);
}

// What a frame of rain or snow did to the view before and after a scroll.
struct TScrollResult {
    bool modeTaken = false;
    std::uint32_t drawnBefore = 0, shownAfter = 0;
    int changedByRain = 0;
    int leftovers = -1;
    int scrolledX = 0, scrolledY = 0;
    int masked = -1;
    bool unobscured = false;
};

// A frame of rain (or snow) is painted, the view scrolls by three cells
// across and two down; the particles then lie where they moved to and
// nowhere else: with every particle taken off again the picture is exactly
// the one the view paints without them.
class ProgramWeatherScrollTest : public ProgramWeatherTest,
                                 public ::testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(ProgramWeatherScrollTest, TheParticlesFollowAScrollAndLeaveNothingBehind) {
    const auto [map, mode] = GetParam();
    const std::string save = MakeSave(map);
    ASSERT_FALSE(save.empty());
    int frames = 0;
    TScrollResult r;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      if (!view || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      // No window lies over the view.
                      r.masked = GetRainMask().count;
                      r.unobscured = GetViewServices().IsMainViewUnobscured();
                      StartRain();
                      CWRain* rain = GetRain();
                      if (!rain)
                          return true;
                      r.modeTaken = rain->GetMode() == mode;
                      // Every particle at once, in one update.
                      rain->SetRain(static_cast<std::uint8_t>(mode), kRainMaxParticles, kRainMaxParticles, 1);
                      view->InvalidateViewArea(0, 0, 0, 0);
                      view->Repaint(true);
                      const std::vector<std::int32_t> clean = ViewPixels(*view);
                      UpdateRain(*rain);
                      for (std::uint32_t i = 0; i < rain->GetParticleCount(); ++i)
                          r.drawnBefore += rain->GetParticle(i)->drawn ? 1 : 0;
                      const std::vector<std::int32_t> rained = ViewPixels(*view);
                      for (std::size_t i = 0; i < clean.size() && i < rained.size(); ++i)
                          r.changedByRain += clean[i] != rained[i] ? 1 : 0;

                      // The scroll, as the keys and the edges scroll.
                      const int fromX = view->GetOriginX(), fromY = view->GetOriginY();
                      view->ScrollTo(fromX + 3 * 32, fromY + 2 * 32, false, true);
                      r.scrolledX = view->GetOriginX() - fromX;
                      r.scrolledY = view->GetOriginY() - fromY;
                      for (std::uint32_t i = 0; i < rain->GetParticleCount(); ++i)
                          r.shownAfter += rain->GetParticle(i)->drawn ? 1 : 0;

                      // Every particle off again (last first, as they were
                      // drawn over each other), then the view without rain.
                      CViewServices& services = GetViewServices();
                      if (CDC* surface = services.LockDisplaySurface()) {
                          rain->SetSurface(surface);
                          for (std::uint32_t i = rain->GetParticleCount(); i-- > 0;)
                              rain->GetParticle(i)->Erase(*rain);
                          rain->SetSurface(nullptr);
                          services.UnlockDisplaySurface(surface);
                      }
                      const std::vector<std::int32_t> erased = ViewPixels(*view);
                      DestroyRain();
                      view->InvalidateViewArea(0, 0, 0, 0);
                      view->Repaint(true);
                      const std::vector<std::int32_t> fresh = ViewPixels(*view);
                      r.leftovers = erased.size() == fresh.size() && !fresh.empty() ? 0 : -2;
                      for (std::size_t i = 0; i < fresh.size() && i < erased.size(); ++i)
                          r.leftovers += erased[i] != fresh[i] ? 1 : 0;
                      return true;
                  }),
              0);
    EXPECT_EQ(r.masked, 0);
    EXPECT_TRUE(r.unobscured);
    EXPECT_TRUE(r.modeTaken) << map << "'s terrain set gives the weather";
    EXPECT_GT(r.drawnBefore, 100u);
    // A drop blends a streak of 4 pixels (a splash fewer), a flake covers
    // its 4 or 9; particles overlap.
    EXPECT_GT(r.changedByRain, mode == kRainModeRain ? 500 : 1000);
    EXPECT_EQ(r.scrolledX, 96);
    EXPECT_EQ(r.scrolledY, 64);
    EXPECT_GT(r.shownAfter, 100u);
    EXPECT_EQ(r.leftovers, 0);
}

INSTANTIATE_TEST_SUITE_P(RainAndSnow, ProgramWeatherScrollTest,
                         ::testing::Values(std::pair<const char*, int>{"Two Camps", kRainModeRain},
                                           std::pair<const char*, int>{"Winter Camps", kRainModeSnow}),
                         [](const auto& info) {
                             return info.param.second == kRainModeRain ? "Rain" : "Snow";
                         });

// The first wet spell of "Two Camps", brought forward to now: the weather
// itself starts the rain, which grows to its full count by its own updates
// with its sound; the drops change a share of the view's pixels that a player
// sees (about 0.3%: 256 drops of up to 8 pixels over a view of about 640,000,
// those under the fog not drawn), and after the view scrolls no drop is left
// where it was.
TEST_F(ProgramWeatherTest, AWetSpellOnTheGreenMapRainsVisiblyAndScrollsClean) {
    const std::string save = MakeSave("Two Camps");
    ASSERT_FALSE(save.empty());
    int frames = 0, step = 0, waited = 0;
    bool raining = false, sound = false;
    std::uint32_t count = 0;
    int viewPixels = 0, changed = -1, leftovers = -1, shown = 0;
    ASSERT_EQ(Run(
                  "\"" + save + "\"",
                  [&] {
                      CGameView* view = GetGameView();
                      if (!view || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      CThreadManager* manager = GetThreadManager();
                      CWWeather* weather = GetWeather();
                      if (!manager || !weather)
                          return true;
                      if (step == 0) {
                          // The dry spell ends now.
                          manager->CancelMessage(weather, kMsgWeatherPeriod);
                          manager->PostMessage(weather, 1, kMsgWeatherPeriod, 0, 0);
                          step = 1;
                          return false;
                      }
                      CWRain* rain = GetRain();
                      if (step == 1) {
                          if ((!rain || rain->GetParticleCount() < kRainTarget) && ++waited < 2000)
                              return false;
                          if (!rain)
                              return true;
                          raining = rain->GetMode() == kRainModeRain;
                          sound = rain->GetSoundFolder() <= 2;
                          count = rain->GetParticleCount();
                          step = 2;
                          return false;
                      }
                      if (!rain)
                          return true;
                      // A frame of the rain as its timer draws it, against
                      // the same frame with every drop taken off again.
                      view->InvalidateViewArea(0, 0, 0, 0);
                      view->Repaint(true);
                      UpdateRain(*rain);
                      const std::vector<std::int32_t> rained = ViewPixels(*view);
                      auto eraseAll = [&] {
                          CViewServices& services = GetViewServices();
                          if (CDC* surface = services.LockDisplaySurface()) {
                              rain->SetSurface(surface);
                              for (std::uint32_t i = rain->GetParticleCount(); i-- > 0;)
                                  rain->GetParticle(i)->Erase(*rain);
                              rain->SetSurface(nullptr);
                              services.UnlockDisplaySurface(surface);
                          }
                      };
                      eraseAll();
                      const std::vector<std::int32_t> clean = ViewPixels(*view);
                      viewPixels = static_cast<int>(clean.size());
                      changed = 0;
                      for (std::size_t i = 0; i < clean.size() && i < rained.size(); ++i)
                          changed += clean[i] != rained[i] ? 1 : 0;
                      shown = 0;
                      for (std::uint32_t i = 0; i < rain->GetParticleCount(); ++i)
                          shown += rain->GetParticle(i)->state == kParticleShown ? 1 : 0;
                      // Drawn again, then a scroll of two cells, as the
                      // keys scroll; off again, the view is as without rain.
                      UpdateRain(*rain);
                      view->ScrollTo(view->GetOriginX() + 64, view->GetOriginY() + 32, false, true);
                      eraseAll();
                      const std::vector<std::int32_t> erased = ViewPixels(*view);
                      DestroyRain();
                      view->InvalidateViewArea(0, 0, 0, 0);
                      view->Repaint(true);
                      const std::vector<std::int32_t> fresh = ViewPixels(*view);
                      leftovers = erased.size() == fresh.size() && !fresh.empty() ? 0 : -2;
                      for (std::size_t i = 0; i < fresh.size() && i < erased.size(); ++i)
                          leftovers += erased[i] != fresh[i] ? 1 : 0;
                      return true;
                  },
                  6000),
              0);
    EXPECT_TRUE(raining) << "the weather started no rain";
    EXPECT_TRUE(sound) << "the rain plays no sound";
    EXPECT_EQ(count, kRainTarget);
    ASSERT_GT(viewPixels, 0);
    // The drops in sight (the fog hides the rest) each change several pixels
    // (a streak two pixels wide: 8 at most, fewer where drops overlap or the
    // blend leaves a pixel as it was), together a share of the view a player
    // sees (about 0.16% at the start, 1,000 pixels, most of the view being
    // unexplored). The figures are printed for the record.
    std::printf("rain changed %d of %d view pixels (%.2f%%), %d drops in sight\n", changed, viewPixels,
                100.0 * changed / viewPixels, shown);
    EXPECT_GT(shown, 50);
    EXPECT_GE(changed, shown * 5);
    EXPECT_GT(changed * 10000, viewPixels * 10);
    EXPECT_EQ(leftovers, 0);
}

// The winter map's terrain set snows: the weather's rain object falls in
// flakes there.
TEST_F(ProgramWeatherTest, TheWinterMapSnows) {
    const std::string save = MakeSave("Winter Camps");
    ASSERT_FALSE(save.empty());
    int frames = 0;
    std::string set;
    int mode = -1;
    int flakes = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      if (!GetGameView() || !GetGameSessionState().gameExists || ++frames < 10)
                          return false;
                      if (const TLoadedTerrain* terrain = GetLoadedTerrain())
                          set = terrain->name;
                      StartRain();
                      if (CWRain* rain = GetRain()) {
                          mode = rain->GetMode();
                          rain->SetRain(rain->GetMode(), 64, 64, 1);
                          UpdateRain(*rain);
                          for (std::uint32_t i = 0; rain && i < rain->GetParticleCount(); ++i)
                              flakes += rain->GetParticle(i)->frame >= kFrameSmallFlake ? 1 : 0;
                      }
                      return true;
                  }),
              0);
    EXPECT_EQ(set, "winter");
    EXPECT_EQ(mode, kRainModeSnow);
    EXPECT_EQ(flakes, 64);
}

// The meadow's light lies on its plain grounds: the grass the game draws
// with is the set's picture lit by the light map, and the shade buffer is
// made.
TEST_F(ProgramWeatherTest, TheTerrainSetsLightLiesOnItsGrounds) {
    const std::string save = MakeSave("Two Camps");
    ASSERT_FALSE(save.empty());
    bool shade = false;
    int lightWidth = 0;
    int differing = -1;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      if (!GetGameView() || !GetGameSessionState().gameExists)
                          return false;
                      shade = GetTerrainShade() != nullptr;
                      lightWidth = GetTerrainLightWidth();
                      const TLoadedTerrain* terrain = GetLoadedTerrain();
                      CBitmap* lit = terrain ? terrain->table[2][2].tile.pBitmap : nullptr;
                      TError error = nullptr;
                      std::unique_ptr<CBitmap> plain(
                          terrain ? LoadBitmapFile(terrain->table[2][2].path, &error, true) : nullptr);
                      if (!lit || !plain || lit->GetWidth() != plain->GetWidth())
                          return true;
                      differing = 0;
                      for (int y = 0; y < lit->GetHeight(); y += 7)
                          for (int x = 0; x < lit->GetWidth(); x += 7) {
                              const std::int32_t a = lit->GetPixel(x, y), b = plain->GetPixel(x, y);
                              differing += a != b ? 1 : 0;
                          }
                      return true;
                  }),
              0);
    EXPECT_TRUE(shade);
    EXPECT_EQ(lightWidth, 64);
    EXPECT_GT(differing, 500);
}

} // namespace
