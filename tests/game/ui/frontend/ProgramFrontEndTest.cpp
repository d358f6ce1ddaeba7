// The real program from a normal start, headless on the starter content: the
// title picture over the main menu, clicked away; the main menu's single
// player button, the single-player menu's back button and the main menu's
// quit button, which ends the program; the multiplayer button's browse
// screen, left by Escape, and reached by an input script that waits for the
// button and then for a file.
#include "compat/VirtualKeys.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameMain.h"
#include "game/session/StartScreens.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/NetBrowseScreen.h"
#include "game/ui/frontend/SaveDialogs.h"
#include "game/ui/frontend/SingleMenu.h"
#include "game/ui/frontend/TitleScreen.h"
#include "tests/support/ProgramInput.h"
#include "tests/support/ProgramRunTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ProgramFrontEndTest : public CProgramRunTest {
protected:
    void TearDown() override {
        ResetMenuMusic();
        CProgramRunTest::TearDown();
    }
};

TEST_F(ProgramFrontEndTest, ANormalStartShowsTheTitleThenTheMenusAndQuitEndsTheProgram) {
    ResetMenuMusic();
    // What the player saw, in order.
    std::vector<std::string> seen;
    const auto see = [&](const char* what) {
        if (seen.empty() || seen.back() != what)
            seen.emplace_back(what);
    };
    bool waiting = false;
    int passes = 0;
    const int result = Run("", [&] {
        ++passes;
        if (Window()->GetQueuedInputCount() > 0)
            return false;
        CTitleScreen* title = GetTitleScreen();
        CMainMenu* main = GetMainMenu();
        CSingleMenu* single = GetSingleMenu();
        if (title) {
            see(main ? "title over the main menu" : "title alone");
            if (!waiting) {
                waiting = true;
                ClickAt(title->Rect().left + 100, title->Rect().top + 100);
            }
            return false;
        }
        if (single) {
            see("single-player menu");
            Click(single->GetButton(4));
        } else if (main) {
            const bool again = std::find(seen.begin(), seen.end(), "single-player menu") != seen.end();
            see(again ? "main menu again" : "main menu");
            Click(main->GetButton(again ? 4 : 0));
        }
        return false;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"title over the main menu", "main menu", "single-player menu",
                                              "main menu again"}));
    // The program ended by the quit button, not by the passes running out.
    EXPECT_LT(passes, 2999);
    EXPECT_EQ(GetFrameLoopState().running, 0);
    EXPECT_EQ(GetFrameLoopState().restart, 0);
    EXPECT_TRUE(IsMenuMusicStarted());
    EXPECT_EQ(GetMainMenu(), nullptr);
    EXPECT_EQ(GetTitleScreen(), nullptr);
}

TEST_F(ProgramFrontEndTest, TheMultiplayerButtonOpensTheBrowseScreenAndEscapeLeavesIt) {
    ResetMenuMusic();
    std::vector<std::string> seen;
    const auto see = [&](const char* what) {
        if (seen.empty() || seen.back() != what)
            seen.emplace_back(what);
    };
    const int result = Run("", [&] {
        if (Window()->GetQueuedInputCount() > 0)
            return false;
        if (CTitleScreen* title = GetTitleScreen()) {
            if (seen.empty()) {
                see("title");
                ClickAt(title->Rect().left + 100, title->Rect().top + 100);
            }
            return false;
        }
        if (CNetBrowseScreen* browse = GetNetBrowseScreen()) {
            see("browse screen");
            EXPECT_EQ(browse->GetProtocol(), kBrowseTcp);
            EXPECT_TRUE(IsButtonEnabled(browse->GetSearchButton()));
            Window()->QueueKey(true, VK_ESCAPE);
            Window()->QueueKey(false, VK_ESCAPE);
        } else if (CMainMenu* main = GetMainMenu()) {
            const bool back = std::find(seen.begin(), seen.end(), "browse screen") != seen.end();
            see(back ? "main menu again" : "main menu");
            Click(main->GetButton(back ? 4 : 1));
        }
        return false;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"title", "main menu", "browse screen", "main menu again"}));
    EXPECT_EQ(GetNetBrowseScreen(), nullptr);
}

// The load dialog opened over the single-player menu: Escape does what its
// cancel button does, and the menu under it stays; the menu's own Escape then
// leads back to the main menu.
TEST_F(ProgramFrontEndTest, EscapeInTheLoadDialogReturnsToTheSinglePlayerMenu) {
    ResetMenuMusic();
    std::vector<std::string> seen;
    const auto see = [&](const char* what) {
        if (seen.empty() || seen.back() != what)
            seen.emplace_back(what);
    };
    const auto escape = [] {
        Window()->QueueKey(true, VK_ESCAPE);
        Window()->QueueKey(false, VK_ESCAPE);
    };
    int menuPasses = 0;
    const int result = Run("", [&] {
        if (Window()->GetQueuedInputCount() > 0)
            return false;
        if (CTitleScreen* title = GetTitleScreen()) {
            if (seen.empty()) {
                see("title");
                ClickAt(title->Rect().left + 100, title->Rect().top + 100);
            }
            return false;
        }
        const bool closed = std::find(seen.begin(), seen.end(), "load dialog") != seen.end();
        if (GetLoadDialog()) {
            see("load dialog");
            EXPECT_NE(GetSingleMenu(), nullptr);
            escape();
        } else if (CSingleMenu* single = GetSingleMenu()) {
            see(closed ? "single-player menu again" : "single-player menu");
            // The menu stands a few passes after the dialog closed.
            if (!closed)
                Click(single->GetButton(3));
            else if (++menuPasses == 5)
                escape();
        } else if (CMainMenu* main = GetMainMenu()) {
            see(closed ? "main menu again" : "main menu");
            Click(main->GetButton(closed ? 4 : 0));
        }
        return false;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"title", "main menu", "single-player menu", "load dialog",
                                              "single-player menu again", "main menu again"}));
    EXPECT_EQ(GetLoadDialog(), nullptr);
}

TEST_F(ProgramFrontEndTest, AnInputScriptWaitsForTheMenusButtonAndForAFileBeforeItGoesOn) {
    ResetMenuMusic();
    CTempFolder tmp;
    const std::string script = (tmp.Path() / "script.txt").string();
    const std::string go = (tmp.Path() / "go").string();
    // The main menu's "multiplayer" in the middle of its button on the
    // display of 1024 x 768, as tools/netgame.sh clicks it.
    std::ofstream(script) << "wait-frames 10\n"
                             "click 200 200\n"
                             "wait-enabled 499 433\n"
                             "click 499 433\n"
                             "wait-file "
                          << go << "\nquit\n";
    int browsing = 0;
    int passes = 0;
    int passesAtFile = 0;
    GetProgramState().entry.inputScript = script;
    const int result = Run("", [&] {
        ++passes;
        if (browsing < 20 && GetNetBrowseScreen() && ++browsing == 20) {
            std::ofstream(go) << ""; // the script still waits for it
            passesAtFile = passes;
        }
        return false;
    });
    EXPECT_EQ(result, 0);
    // The browse screen stood until the file came, and then the script's
    // quit ended the program (not the bound of passes).
    EXPECT_EQ(browsing, 20);
    EXPECT_GT(passesAtFile, 0);
    EXPECT_LE(passes - passesAtFile, 5);
    EXPECT_TRUE(std::filesystem::exists(go));
    EXPECT_EQ(GetFrameLoopState().running, 0);
    EXPECT_EQ(GetNetBrowseScreen(), nullptr);
}

} // namespace
