// The real program, headless, with what a player sets kept as set: a desktop
// of 800 x 600 gives the 800 x 600 window with the whole HUD in it (and the
// player's own choice of size stays in quor.ini); OK in the options writes
// quor.ini at once; the custom-map setup comes back with "Own settings"
// ticked when the player left it ticked.
#include "compat/MessageBox.h"
#include "compat/VirtualKeys.h"
#include "engine/files/HashIni.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/windows/Desktop.h"
#include "game/session/GameConfig.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/TitleScreen.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/Minimap.h"
#include "game/ui/ingame/OptionsDialog.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Inside(const TRect& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.right < width && r.bottom < height && r.left <= r.right &&
           r.top <= r.bottom;
}

std::string Box(const TRect& r) {
    std::ostringstream out;
    out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return out.str();
}

class ProgramSettingsTest : public CProgramRunTest {
protected:
    CTempFolder m_folder;
};

TEST_F(ProgramSettingsTest, ADesktopOf800By600GetsAWindowOfItsSizeWithTheWholeHudInIt) {
    const std::string save = SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20);
    ASSERT_FALSE(save.empty());
    // The starter configuration chooses the 1024 x 768 screen.
    GetProgramState().entry.headlessDesktopWidth = 800;
    GetProgramState().entry.headlessDesktopHeight = 600;
    std::string layout, config;
    TRect window{0, 0, -1, -1}, desktop{0, 0, -1, -1};
    std::vector<std::string> outside;
    int frames = 0;
    ASSERT_EQ(Run("\"" + save + "\"",
                  [&] {
                      CGameScreen* screen = GetGameScreen();
                      if (!screen || !GetGameView() || !GetGameSessionState().gameExists || ++frames < 5)
                          return false;
                      layout = GetGameConfig().layout;
                      config = GetConfigFilePath();
                      GetProgramState().window->GetRect(&window, 1);
                      desktop = GetProgramState().desktop->Rect();
                      const tagHudLayout& hud = GetHudLayout();
                      for (int i = 0; i < kHudBoxCount; ++i) {
                          const THudBox& b = hud.boxes[i];
                          const TRect r = {std::int16_t(b.left), std::int16_t(b.top), std::int16_t(b.right),
                                           std::int16_t(b.bottom)};
                          if (!Inside(r, 800, 600))
                              outside.push_back("HUD box " + std::to_string(i) + " " + Box(r));
                      }
                      if (!Inside(hud.minimap, 800, 600))
                          outside.push_back("minimap " + Box(hud.minimap));
                      // The view, the minimap, the counters and the HUD
                      // buttons: every window of the game screen.
                      for (const CWindow* w = screen->GetFirstChild(); w; w = w->GetNextSibling())
                          if (w->HasStyle(WS_VISIBLE) && !Inside(w->Rect(), 800, 600))
                              outside.push_back("window " + Box(w->Rect()));
                      if (const CGameView* view = GetGameView(); !Inside(view->Rect(), 800, 600))
                          outside.push_back("view " + Box(view->Rect()));
                      return true;
                  }),
              0);
    EXPECT_EQ(layout, "LAYOUT800L");
    EXPECT_EQ(window.right - window.left + 1, 800);
    EXPECT_EQ(window.bottom - window.top + 1, 600);
    EXPECT_EQ(desktop.right - desktop.left + 1, 800);
    EXPECT_EQ(desktop.bottom - desktop.top + 1, 600);
    EXPECT_TRUE(outside.empty()) << ::testing::PrintToString(outside);
    // The player's choice is the larger screen: it stays in the file for a
    // desktop that has room for it.
    EXPECT_NE(ReadFile(config).find("LAYOUT=LAYOUT1024L"), std::string::npos) << ReadFile(config);
}

TEST_F(ProgramSettingsTest, OkInTheOptionsWritesQuorIniAtOnce) {
    ResetMenuMusic();
    std::string path, before, after;
    int step = 0;
    ASSERT_EQ(Run("",
                  [&] {
                      switch (step) {
                      case 0:
                          if (!GetMainMenu() && !GetTitleScreen())
                              return false;
                          path = GetConfigFilePath();
                          before = ReadFile(path);
                          OpenOptionsDialog(false);
                          ++step;
                          return false;
                      case 1: {
                          COptionsDialog* options = GetOptionsDialog();
                          if (!options)
                              return true;
                          // Scroll speed 4 and the small screen, then OK.
                          options->OnSlider(kOptionsScrollSpeedId, 4);
                          options->Apply(kOptionsSmallScreenId);
                          options->Apply(kOptionsOkId);
                          // Read while the program still runs.
                          after = ReadFile(path);
                          ++step;
                          return false;
                      }
                      default:
                          return ++step > 4;
                      }
                  }),
              0);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(before.find("SCROLLSPEED=4"), std::string::npos);
    EXPECT_NE(after.find("SCROLLSPEED=4"), std::string::npos) << after;
    EXPECT_NE(after.find("LAYOUT=LAYOUT800L"), std::string::npos) << after;
    // The rest of the file is kept.
    EXPECT_NE(after.find("DONESETUP=1"), std::string::npos) << after;
}

TEST_F(ProgramSettingsTest, OwnSettingsAreTickedAgainWhenTheSetupComesBack) {
    ResetMenuMusic();
    bool firstTicked = true, secondTicked = false, secondOwn = false;
    int step = 0;
    ASSERT_EQ(Run("",
                  [&] {
                      CDesktop* desktop = GetProgramState().desktop;
                      switch (step) {
                      case 0:
                          if (!GetMainMenu() && !GetTitleScreen())
                              return false;
                          if (CMainMenu* menu = GetMainMenu())
                              delete menu;
                          OpenCustomMapSetupScreen(desktop, "Four Fords.wmp");
                          ++step;
                          return false;
                      case 1: {
                          CustomMapSetup* setup = GetCustomMapSetup();
                          if (!setup)
                              return true;
                          firstTicked = setup->CustomSettingsBox()->GetRow() == 1;
                          // The player ticks "Own settings" and leaves.
                          tagWndMsg click{};
                          click.dwMessage = BN_CLICKED;
                          click.wParam = kCustomSettingsId;
                          setup->OnMessage(&click);
                          setup->ModifyStyle(0, WS_VISIBLE, TRUE);
                          delete setup;
                          OpenCustomMapSetupScreen(desktop, "Four Fords.wmp");
                          ++step;
                          return false;
                      }
                      default: {
                          CustomMapSetup* setup = GetCustomMapSetup();
                          if (!setup)
                              return true;
                          secondOwn = setup->IsCustomSettings();
                          secondTicked = setup->CustomSettingsBox()->GetRow() == 1;
                          return true;
                      }
                      }
                  }),
              0);
    EXPECT_FALSE(firstTicked);
    EXPECT_TRUE(secondOwn);
    EXPECT_TRUE(secondTicked);
}

// "Own settings" ticked on the custom-map setup is ticked again after the
// program starts anew, as its values are used.
TEST_F(ProgramSettingsTest, OwnSettingsStayTickedAfterARestart) {
    ResetMenuMusic();
    auto openSetup = [] {
        CDesktop* desktop = GetProgramState().desktop;
        if (CMainMenu* menu = GetMainMenu())
            delete menu;
        OpenCustomMapSetupScreen(desktop, "Four Fords.wmp");
    };
    bool firstTicked = true;
    int step = 0;
    ASSERT_EQ(Run("",
                  [&] {
                      if (step == 0) {
                          if (!GetMainMenu() && !GetTitleScreen())
                              return false;
                          openSetup();
                          ++step;
                          return false;
                      }
                      CustomMapSetup* setup = GetCustomMapSetup();
                      if (!setup)
                          return true;
                      firstTicked = setup->CustomSettingsBox()->GetRow() == 1;
                      tagWndMsg click{};
                      click.dwMessage = BN_CLICKED;
                      click.wParam = kCustomSettingsId;
                      setup->OnMessage(&click);
                      return true;
                  }),
              0);
    EXPECT_FALSE(firstTicked);

    // A new process: nothing of the first run is left but its files.
    Reset();
    bool secondTicked = false, secondOwn = false;
    step = 0;
    ASSERT_EQ(Run("",
                  [&] {
                      if (step == 0) {
                          if (!GetMainMenu() && !GetTitleScreen())
                              return false;
                          openSetup();
                          ++step;
                          return false;
                      }
                      CustomMapSetup* setup = GetCustomMapSetup();
                      if (!setup)
                          return true;
                      secondOwn = setup->IsCustomSettings();
                      secondTicked = setup->CustomSettingsBox()->GetRow() == 1;
                      return true;
                  }),
              0);
    EXPECT_TRUE(secondOwn);
    EXPECT_TRUE(secondTicked);
}

// The options opened from the main menu: Escape closes them as OK does, and
// so does Enter; the main menu comes back each time.
TEST_F(ProgramSettingsTest, EscapeAndEnterCloseTheOptionsOverTheMainMenu) {
    ResetMenuMusic();
    std::vector<std::string> seen;
    int step = 0;
    int wait = 0;
    auto window = [] { return dynamic_cast<CMemoryWindow*>(GetProgramState().window); };
    ASSERT_EQ(Run("",
                  [&] {
                      if (wait > 0) {
                          --wait;
                          return false;
                      }
                      if (!GetMainMenu() && !GetOptionsDialog()) {
                          if (CTitleScreen* title = GetTitleScreen())
                              delete title;
                          return ++step > 200;
                      }
                      const int key = seen.size() < 2 ? VK_ESCAPE : VK_RETURN;
                      if (GetOptionsDialog()) {
                          seen.emplace_back("options");
                          window()->QueueKey(true, key);
                          window()->QueueKey(false, key);
                          wait = 3;
                          return false;
                      }
                      seen.emplace_back("menu");
                      if (seen.size() >= 5)
                          return true;
                      OpenOptionsDialog(false);
                      wait = 2;
                      return false;
                  }),
              0);
    EXPECT_EQ(seen, (std::vector<std::string>{"menu", "options", "menu", "options", "menu"}));
}

// On a desktop of 800 x 600 the options show the 800 x 600 screen that the
// game has, and the 1,024 x 768 one is refused with the reason rather than
// promised for a start that could not give it.
TEST_F(ProgramSettingsTest, OnASmallDesktopTheOptionsShowTheScreenInUseAndRefuseTheLargerOne) {
    ResetMenuMusic();
    GetProgramState().entry.headlessDesktopWidth = 800;
    GetProgramState().entry.headlessDesktopHeight = 600;
    bool shownSmall = false, stillSmall = false;
    int chosen = 0;
    ClearHeadlessMessageBoxLog();
    ASSERT_EQ(Run("",
                  [&] {
                      if (!GetMainMenu() && !GetTitleScreen())
                          return false;
                      OpenOptionsDialog(false);
                      COptionsDialog* options = GetOptionsDialog();
                      if (!options)
                          return true;
                      shownSmall = options->IsChecked(kOptionsSmallScreenId);
                      options->Apply(kOptionsSmallScreenId);
                      stillSmall = options->IsChecked(kOptionsSmallScreenId);
                      chosen = GetGameConfig().chosenWidth;
                      options->Apply(kOptionsOkId);
                      return true;
                  }),
              0);
    EXPECT_TRUE(shownSmall);
    EXPECT_TRUE(stillSmall);
    EXPECT_EQ(chosen, 1024); // the file keeps the player's choice for a larger desktop
    const std::string log = GetHeadlessMessageBoxLog();
    EXPECT_NE(log.find("800 x 600) is smaller than 1,024 x 768"), std::string::npos) << log;
    EXPECT_EQ(log.find("takes effect when the game starts again"), std::string::npos) << log;
}

// The game's own message box in place of the logged answer, for as long as
// a test runs: the boxes are the program's windows, answered by keys.
class CGameBoxes {
public:
    CGameBoxes() { SetMessageBoxBackend(&CGameBoxes::Native); }
    ~CGameBoxes() { SetMessageBoxBackend(nullptr); }
    CGameBoxes(const CGameBoxes&) = delete;
    CGameBoxes& operator=(const CGameBoxes&) = delete;
    static int& NativeCount() {
        static int count = 0;
        return count;
    }

private:
    static int Native(HWND, const char*, const char*, UINT) {
        ++NativeCount();
        return IDOK;
    }
};

// The box that follows the options when the screen size was changed (at
// 1,024 x 768): Return (the keypad's Enter is Return too), Escape and Space
// each close it, and the main menu comes back. The release of the Return
// that closed the options does not close the box at once.
TEST_F(ProgramSettingsTest, EveryKeyOfTheBoxAfterTheOptionsClosesIt) {
    ResetMenuMusic();
    CGameBoxes boxes;
    CGameBoxes::NativeCount() = 0;
    const int keys[] = {VK_RETURN, VK_ESCAPE, VK_SPACE};
    std::size_t done = 0;
    std::vector<std::string> seen;
    int passes = 0;
    bool boxShown = false;
    auto window = [] { return dynamic_cast<CMemoryWindow*>(GetProgramState().window); };
    ASSERT_EQ(RunPastTitle([&](int& wait) {
                  if (++passes > 2000)
                      return true;
                  if (CMsgBox* box = GetCurrentMsgBox()) {
                      if (boxShown) {
                          seen.emplace_back("box stays");
                          return true;
                      }
                      boxShown = true;
                      seen.emplace_back("box");
                      window()->QueueKey(true, keys[done]);
                      window()->QueueKey(false, keys[done]);
                      wait = 3;
                      (void)box;
                      return false;
                  }
                  if (COptionsDialog* options = GetOptionsDialog()) {
                      if (!options->IsChecked(kOptionsSmallScreenId))
                          options->Apply(kOptionsSmallScreenId);
                      seen.emplace_back("options");
                      // Return closes the options; the box opens on its
                      // release.
                      window()->QueueKey(true, VK_RETURN);
                      window()->QueueKey(false, VK_RETURN);
                      wait = 3;
                      return false;
                  }
                  if (!GetMainMenu())
                      return false;
                  if (boxShown) {
                      seen.emplace_back("menu");
                      boxShown = false;
                      ++done;
                  }
                  if (done == std::size(keys))
                      return true;
                  // Each round starts at the large screen again.
                  GetGameConfig().chosenWidth = 1024;
                  OpenOptionsDialog(false);
                  wait = 2;
                  return false;
              }),
              0);
    EXPECT_EQ(seen, (std::vector<std::string>{"options", "box", "menu", "options", "box", "menu", "options",
                                              "box", "menu"}));
    EXPECT_EQ(CGameBoxes::NativeCount(), 0);
    EXPECT_EQ(GetCurrentMsgBox(), nullptr);
}

// On a desktop of 800 x 600, unticking the small screen opens its box over
// the options: Return goes to the box, which closes, and the options stay;
// the next Return closes the options, which then have the keys back.
TEST_F(ProgramSettingsTest, OnASmallDesktopEnterClosesTheBoxAndNotTheOptionsBehindIt) {
    ResetMenuMusic();
    GetProgramState().entry.headlessDesktopWidth = 800;
    GetProgramState().entry.headlessDesktopHeight = 600;
    CGameBoxes boxes;
    std::vector<std::string> seen;
    int step = 0;
    auto window = [] { return dynamic_cast<CMemoryWindow*>(GetProgramState().window); };
    auto enter = [&](int& wait) {
        window()->QueueKey(true, VK_RETURN);
        window()->QueueKey(false, VK_RETURN);
        wait = 3;
    };
    ASSERT_EQ(RunPastTitle([&](int& wait) {
                  switch (step) {
                  case 0:
                      if (!GetMainMenu())
                          return false;
                      OpenOptionsDialog(false);
                      ++step;
                      return false;
                  case 1:
                      if (!GetOptionsDialog())
                          return true;
                      // The click opens the box and waits in it.
                      step = 2;
                      GetOptionsDialog()->Apply(kOptionsSmallScreenId);
                      return false;
                  case 2:
                      seen.emplace_back(GetCurrentMsgBox() ? "box" : "no box");
                      enter(wait);
                      step = 3;
                      return false;
                  case 3:
                      seen.emplace_back(GetCurrentMsgBox() ? "box" : "no box");
                      seen.emplace_back(GetOptionsDialog() ? "options" : "no options");
                      step = 4;
                      return false;
                  case 4:
                      if (step == 4 && GetCurrentMsgBox())
                          return false;
                      enter(wait);
                      step = 5;
                      return false;
                  default:
                      seen.emplace_back(GetOptionsDialog() ? "options" : "no options");
                      seen.emplace_back(GetMainMenu() ? "menu" : "no menu");
                      return true;
                  }
              }),
              0);
    EXPECT_EQ(seen, (std::vector<std::string>{"box", "no box", "options", "no options", "menu"}));
}

} // namespace
