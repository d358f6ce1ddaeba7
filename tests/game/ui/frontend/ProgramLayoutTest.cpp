// The real program, headless on the starter content, at both screen sizes
// (800 x 600 and 1024 x 768): every screen of the front end and every dialog
// of the running game is opened in turn, and its controls are looked at as
// they stand: each lies inside its window and its window on the screen,
// centred where the window centres itself; no two controls of one window
// lie over each other; and every label's text, every button's caption and
// every entry of a selector fits its field whole in its font.
//
// With QUOR_LAYOUT_SHOTS set to a folder, the test writes a screenshot of
// each window there (to look at them, not to check them).
#include "compat/MessageBox.h"
#include "game/net/NetSettings.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/EditCtl.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/TextCtl.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/ListCtl.h"
#include "game/platform/windows/toolkit/MsgWnd.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/platform/windows/toolkit/HelpCtl.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/session/Credits.h"
#include "game/session/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/InputScript.h"
#include "game/session/InterfaceServices.h"
#include "game/ui/frontend/ChooseAiDialog.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/LoadingScreen.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/MapSettingsDialog.h"
#include "game/ui/frontend/MultiSetupScreen.h"
#include "game/ui/frontend/NetBrowseScreen.h"
#include "game/ui/frontend/SaveDialogs.h"
#include "game/ui/frontend/ScrollScreen.h"
#include "game/ui/frontend/SlotSelector.h"
#include "game/ui/frontend/TitleScreen.h"
#include "game/ui/ingame/ChatDialog.h"
#include "game/ui/ingame/DiplomacyDialogs.h"
#include "game/ui/ingame/DisconnectDialogs.h"
#include "game/ui/ingame/EndGameDialog.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/InGameMenu.h"
#include "game/ui/ingame/OptionsDialog.h"
#include "game/ui/ingame/OrderDialogHooks.h"
#include "game/ui/ingame/OrderDialogs.h"
#include "game/ui/ingame/OrdersPanel.h"
#include "game/ui/ingame/QuestsWindow.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramInput.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Box(const TRect& r) {
    std::ostringstream out;
    out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return out.str();
}

bool Inside(const TRect& inner, const TRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Meet(const TRect& a, const TRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool Empty(const TRect& r) {
    return r.right < r.left || r.bottom < r.top;
}

// A name for a control that a reader finds again on the screen.
std::string Describe(const CWindow& w) {
    std::string kind = "window";
    std::string text;
    if (const auto* b = dynamic_cast<const CTextButton*>(&w)) {
        kind = "button";
        text = b->GetCaptionText();
    } else if (const auto* c = dynamic_cast<const CCaptionCtl*>(&w)) {
        kind = "label";
        text = c->GetText() ? c->GetText() : "";
    } else if (dynamic_cast<const CDropDownCtl*>(&w)) {
        kind = "selector";
    } else if (dynamic_cast<const CStateButton*>(&w)) {
        kind = "state button";
    } else if (dynamic_cast<const CListBox*>(&w)) {
        kind = "scroll bar";
    } else if (dynamic_cast<const CListCtl*>(&w)) {
        kind = "list";
    } else if (dynamic_cast<const CTextBox*>(&w)) {
        kind = "text box";
    } else if (dynamic_cast<const CEditBox*>(&w) || dynamic_cast<const CEditCtl*>(&w)) {
        kind = "edit";
    } else if (dynamic_cast<const CTextCtl*>(&w)) {
        kind = "text";
    }
    std::ostringstream out;
    out << kind;
    if (const auto* h = dynamic_cast<const CHelpCtl*>(&w))
        out << " " << h->GetControlID();
    if (!text.empty())
        out << " \"" << text << "\"";
    out << " " << Box(w.Rect());
    return out.str();
}

bool Shown(const CWindow& w) {
    return w.HasStyle(WS_VISIBLE) && !Empty(w.Rect());
}

// The layout faults of one window and everything in it.
class CLayoutCheck {
public:
    explicit CLayoutCheck(std::vector<std::string>& faults) : m_faults(faults) {}

    // `centred`: the window stands in the middle of the screen.
    void Window(const CWindow& window, const TRect& screen, bool centred) {
        const TRect& r = window.Rect();
        if (!Inside(r, screen))
            Fault("the window " + Box(r) + " goes beyond the screen " + Box(screen));
        if (centred) {
            const int left = r.left - screen.left, right = screen.right - r.right;
            const int top = r.top - screen.top, bottom = screen.bottom - r.bottom;
            if (std::abs(left - right) > 1 || std::abs(top - bottom) > 1)
                Fault("the window " + Box(r) + " is not centred on the screen " + Box(screen));
        }
        Children(window);
    }

private:
    void Fault(const std::string& what) { m_faults.push_back(what); }

    void Children(const CWindow& parent) {
        std::vector<const CWindow*> shown;
        for (const CWindow* child = parent.GetFirstChild(); child; child = child->GetNextSibling())
            if (Shown(*child))
                shown.push_back(child);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const CWindow& child = *shown[i];
            if (!Inside(child.Rect(), parent.Rect()))
                Fault(Describe(child) + " lies outside " + Describe(parent));
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                if (Meet(child.Rect(), shown[j]->Rect()) && !Allowed(child, *shown[j]) &&
                    !Allowed(*shown[j], child))
                    Fault(Describe(child) + " lies over " + Describe(*shown[j]));
            Texts(child);
            Children(child);
        }
    }

    // Two controls that may share their place: a label that the mouse goes
    // through, wholly on a button without a picture of its own (the button
    // is the label's hit area, as a setup row's name is); the help button,
    // which takes no place of its own, over a label.
    static bool Allowed(const CWindow& a, const CWindow& b) {
        const auto* label = dynamic_cast<const CCaptionCtl*>(&a);
        if (!label)
            return false;
        if (const auto* help = dynamic_cast<const CHelpCtl*>(&b);
            help && help->GetControlID() == HELP_BUTTON_ID)
            return true;
        const auto* button = dynamic_cast<const CStateButton*>(&b);
        return button && !button->GetSheet() && a.HasStyle(HS_MOUSETHROUGH) && Inside(a.Rect(), b.Rect());
    }

    void Fits(const CWindow& owner, const char* text, CFont* font, int field) {
        if (!text || !*text || !font)
            return;
        const int width = font->GetTextWidth(text, -1);
        if (width > field)
            Fault("\"" + std::string(text) + "\" is " + std::to_string(width) +
                  " pixels wide in a field of " + std::to_string(field) + " (" + Describe(owner) + ")");
    }

    void Texts(const CWindow& w) {
        if (const auto* caption = dynamic_cast<const CCaptionCtl*>(&w)) {
            const char* text = caption->GetText();
            Fits(w, text, caption->GetFont(), w.Rect().right - w.Rect().left + 1);
            if (text && caption->GetFont() && caption->GetVisibleCount() < std::strlen(text))
                Fault("label \"" + std::string(text) + "\" shows only " +
                      std::to_string(caption->GetVisibleCount()) + " characters (" + Describe(w) + ")");
        }
        if (const auto* selector = dynamic_cast<const CDropDownCtl*>(&w)) {
            const CCaptionCtl* caption = selector->GetCaption();
            if (!caption)
                return;
            const TRect& field = caption->Rect();
            for (int i = 0; i < selector->GetCapacity(); ++i)
                if (selector->IsEntryEnabled(i))
                    Fits(w, selector->GetEntryText(i), caption->GetFont(), field.right - field.left + 1);
        }
    }

    std::vector<std::string>& m_faults;
};

// One window to look at: how it opens (it may take a few passes to come),
// which window it is, whether it centres itself, and how it goes again.
struct TLayoutStep {
    std::string name;
    std::function<void()> open;
    std::function<CWindow*()> window;
    bool centred;
    std::function<void()> close;
};

void Drop(CWindow* window) {
    if (!window)
        return;
    window->ModifyStyle(0, WS_VISIBLE, TRUE);
    delete window;
}

CDesktop* Desktop() {
    return GetProgramState().desktop;
}

// Every window of the front end, each alone on the desktop.
std::vector<TLayoutStep> FrontEndSteps() {
    // The window a step opened, deleted by its close.
    static CWindow* screen = nullptr;
    static CWindow* dialog = nullptr;
    auto opened = [] { return dialog ? dialog : screen; };
    auto closeAll = [] {
        Drop(dialog);
        dialog = nullptr;
        if (screen == g_pMultiSetupScreen) {
            delete g_pMultiSetupScreen;
            screen = nullptr;
        }
        Drop(screen);
        screen = nullptr;
    };
    auto alone = [](std::function<CWindow*()> opener) {
        return [opener] {
            screen = opener();
            dialog = nullptr;
        };
    };
    auto multi = [] { return static_cast<CWindow*>(g_pMultiSetupScreen); };
    // The browse screen's own "create", as a player hosts a game; the
    // sockets take ports the system picks.
    auto host = [] {
        screen = nullptr;
        dialog = nullptr;
        GetNetSettings().wPort1 = 0;
        GetNetSettings().wPort2 = 0;
        if (CWindow* browse = OpenNetBrowseScreen(Desktop()))
            Click(static_cast<CNetBrowseScreen*>(browse)->GetCreateButton());
    };
    auto hosted = [multi] {
        screen = multi();
        return screen;
    };
    return {
        {"main menu", alone([] { return OpenMainMenuScreen(Desktop()); }), opened, true, closeAll},
        {"single-player menu", alone([] { return OpenSingleMenuScreen(Desktop()); }), opened, true, closeAll},
        {"map selection", alone([] { return OpenMapSelectionScreen(Desktop()); }), opened, true, closeAll},
        {"campaign selection", alone([] { return OpenCampaignScreen(Desktop()); }), opened, true, closeAll},
        {"custom-map setup", alone([] { return OpenCustomMapSetupScreen(Desktop(), "Four Fords.wmp"); }),
         opened, true, closeAll},
        {"random-map setup", alone([] { return OpenRandomMapSetupScreen(Desktop()); }), opened, true,
         closeAll},
        {"choose-AI dialog",
         [] {
             screen = OpenRandomMapSetupScreen(Desktop());
             dialog = screen ? OpenChooseAiDialog(screen, Desktop(), 1) : nullptr;
         },
         opened, true, closeAll},
        {"network browse", alone([] { return OpenNetBrowseScreen(Desktop()); }), opened, true, closeAll},
        {"multiplayer setup", host, hosted, true, closeAll},
        {"map settings", [host] { host(); },
         [multi] {
             if (!multi())
                 return static_cast<CWindow*>(nullptr);
             screen = multi();
             if (!dialog)
                 dialog = OpenMapSettingsDialog(screen, Desktop());
             return dialog;
         },
         true, closeAll},
        {"load dialog",
         [] {
             screen = OpenSingleMenuScreen(Desktop());
             OpenLoadDialog();
             dialog = GetLoadDialog();
         },
         opened, true, closeAll},
        {"options", alone([] {
             OpenOptionsDialog(false);
             return static_cast<CWindow*>(GetOptionsDialog());
         }),
         opened, true, closeAll},
        {"credits", alone([] { return static_cast<CWindow*>(OpenCreditsScreen(Desktop())); }), opened, true,
         closeAll},
        {"message box", alone([] {
             return static_cast<CWindow*>(
                 new CMsgBox(Desktop(), "The map could not be loaded.", "Quor", "OK", "Cancel", nullptr));
         }),
         opened, true, closeAll},
        {"loading screen", [] { ShowLoadingScreen("game_init", true, nullptr); },
         [] { return static_cast<CWindow*>(GetLoadingScreen()); }, true, [] { HideLoadingScreen(); }},
    };
}

// Every dialog of the running game, each alone over the game screen.
std::vector<TLayoutStep> GameSteps() {
    auto order = [](const char* action) {
        return [action] {
            TOrderDialogHooks& hooks = GetOrderDialogHooks();
            if (hooks.openOrderDialog && GetOrdersButtons())
                hooks.openOrderDialog(action, GetOrdersButtons(), nullptr);
        };
    };
    auto drop = [](std::function<CWindow*()> window) { return [window] { Drop(window()); }; };
    auto chat = [] { return static_cast<CWindow*>(GetChatDialog()); };
    auto diplomacy = [] { return static_cast<CWindow*>(GetDiplomacyDialog()); };
    auto tribute = [] { return static_cast<CWindow*>(GetTributeDialog()); };
    auto options = [] { return static_cast<CWindow*>(GetOptionsDialog()); };
    auto menu = [] { return static_cast<CWindow*>(GetGameMenu()); };
    auto quests = [] { return static_cast<CWindow*>(GetQuestsWindow()); };
    auto endGame = [] { return static_cast<CWindow*>(GetEndGameDialog()); };
    auto orderDialog = [] { return static_cast<CWindow*>(GetOpenOrderDialog()); };
    auto message = [] { return static_cast<CWindow*>(GetCurrentMsgWnd()); };
    auto box = [] { return static_cast<CWindow*>(GetCurrentMsgBox()); };
    auto save = [] { return static_cast<CWindow*>(GetSaveDialog()); };
    return {
        // The chat dialog stands where its own rule puts it (it grows
        // downwards when its player rows open).
        {"chat", OpenChatDialog, chat, false, drop(chat)},
        {"diplomacy", OpenDiplomacyDialog, diplomacy, true, drop(diplomacy)},
        {"tribute", OpenTributeDialog, tribute, true, drop(tribute)},
        {"options", [] { OpenOptionsDialog(false); }, options, true, drop(options)},
        {"in-game menu", OpenGameMenu, menu, true, drop(menu)},
        {"quests", [] { OpenQuestsWindow(false); }, quests, true, drop(quests)},
        {"end-game", [] { OpenEndGameDialog("win1", "win2", "IMAGES\\screens\\win.bmp", true, true); },
         endGame, true, DeleteEndGameDialog},
        {"trade", order("trade"), orderDialog, false, drop(orderDialog)},
        {"gamble", order("gamble"), orderDialog, false, drop(orderDialog)},
        {"item build", order("build_item"), orderDialog, false, drop(orderDialog)},
        {"message", [] { GetInterfaceServices().OpenScriptMessage("A message of the map.", "", "Herald"); },
         message, true, drop(message)},
        {"message box",
         [] {
             new CMsgBox(Desktop(), "Do you really want to leave the game?", "Quor", "Yes", "No", nullptr);
         },
         box, true, drop(box)},
        {"save dialog", OpenSaveDialog, save, true, drop(save)},
    };
}

struct TSeen {
    bool opened = false;
    std::vector<std::string> faults;
};

class ProgramLayoutTest : public CProgramRunTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        CProgramRunTest::SetUp();
        const int width = GetParam();
        m_editIni = [width](std::string& ini) {
            const std::string key = "LAYOUT=LAYOUT1024L";
            const std::size_t at = ini.find(key);
            if (at != std::string::npos)
                ini.replace(at, key.size(), "LAYOUT=LAYOUT" + std::to_string(width) + "L");
        };
    }
    void TearDown() override {
        ResetMenuMusic();
        SetHeadlessMessageBoxAnswer(0);
        CProgramRunTest::TearDown();
    }

    // Opens the steps one after another once `ready` answers true, and looks
    // at each.
    void RunSteps(const std::string& commandLine, const std::vector<TLayoutStep>& steps,
                  const std::function<bool()>& ready, std::vector<TSeen>& seen) {
        seen.assign(steps.size(), {});
        const char* shots = std::getenv("QUOR_LAYOUT_SHOTS");
        std::size_t current = 0;
        int phase = 0;
        int waited = 0;
        ASSERT_EQ(Run(
                      commandLine,
                      [&] {
                          if (!ready())
                              return false;
                          if (current >= steps.size())
                              return true;
                          if (Window()->GetQueuedInputCount() > 0)
                              return false;
                          const TLayoutStep& step = steps[current];
                          switch (phase) {
                          case 0:
                              step.open();
                              waited = 0;
                              ++phase;
                              return false;
                          case 1:
                              // Up to a few dozen passes for the window to come,
                              // then three to draw it.
                              if (!step.window() && ++waited < 60)
                                  return false;
                              if (++waited < 4)
                                  return false;
                              ++phase;
                              return false;
                          case 2: {
                              CWindow* window = step.window();
                              TSeen& s = seen[current];
                              s.opened = window != nullptr;
                              if (window) {
                                  CLayoutCheck(s.faults).Window(*window, Desktop()->Rect(), step.centred);
                                  if (shots) {
                                      std::string name = step.name;
                                      for (char& c : name)
                                          c = c == ' ' ? '_' : c;
                                      WriteScreenshot(std::string(shots) + "/" + name + "_" +
                                                      std::to_string(GetParam()) + ".bmp");
                                  }
                              }
                              step.close();
                              ++phase;
                              waited = 0;
                              return false;
                          }
                          default:
                              if (++waited < 3)
                                  return false;
                              phase = 0;
                              ++current;
                              return false;
                          }
                      },
                      6000),
                  0);
    }

    static void Report(const std::vector<TLayoutStep>& steps, const std::vector<TSeen>& seen) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i].name);
            EXPECT_TRUE(seen[i].opened);
            std::string all;
            for (const std::string& f : seen[i].faults)
                all += "\n  " + f;
            EXPECT_TRUE(seen[i].faults.empty()) << seen[i].faults.size() << " faults:" << all;
        }
    }
};

TEST_P(ProgramLayoutTest, EveryFrontEndScreenIsLaidOutWhole) {
    ResetMenuMusic();
    const std::vector<TLayoutStep> steps = FrontEndSteps();
    std::vector<TSeen> seen;
    bool started = false;
    RunSteps(
        "", steps,
        [&] {
            // The title picture over the main menu, clicked away.
            if (started)
                return true;
            if (Window()->GetQueuedInputCount() > 0)
                return false;
            if (CTitleScreen* title = GetTitleScreen()) {
                Click(title);
                return false;
            }
            if (CMainMenu* main = GetMainMenu()) {
                Drop(main);
                started = true;
            }
            return false;
        },
        seen);
    Report(steps, seen);
}

TEST_P(ProgramLayoutTest, EveryGameDialogIsLaidOutWhole) {
    CTempFolder folder;
    const std::string save = SaveStartedMap(folder.Dir() + "camps.wsv", "Two Camps", 20);
    ASSERT_FALSE(save.empty());
    const std::vector<TLayoutStep> steps = GameSteps();
    std::vector<TSeen> seen;
    int frames = 0;
    RunSteps(
        "\"" + save + "\"", steps,
        [&] { return GetGameView() && Window() && GetGameSessionState().gameExists && ++frames >= 10; },
        seen);
    Report(steps, seen);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, ProgramLayoutTest, ::testing::Values(800, 1024),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Width" + std::to_string(info.param);
                         });

} // namespace
