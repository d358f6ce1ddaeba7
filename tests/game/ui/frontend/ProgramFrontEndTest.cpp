// The real program from a normal start, headless on the starter content: the
// title picture over the main menu, clicked away; the main menu's single
// player button, the single-player menu's back button and the main menu's
// quit button, which ends the program; the multiplayer button's browse
// screen, left by Escape, and reached by an input script that waits for the
// button and then for a file; the map settings of a network game, whose
// Cancel keeps the values and the map in force also after the program
// starts anew; the image tool's terrain and trees settings, whose typed
// values change the map it shows.
#include "compat/MessageBox.h"
#include "compat/Socket.h"
#include "compat/VirtualKeys.h"
#include "engine/graphics/Bitmap.h"
#include "game/net/NGameShell.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/app/GameMain.h"
#include "game/session/StartScreens.h"
#include "game/ui/frontend/ImageTool.h"
#include "game/ui/frontend/ImageToolDialogs.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/MapSettingsDialog.h"
#include "game/ui/frontend/MultiSetupScreen.h"
#include "game/ui/frontend/NetBrowseScreen.h"
#include "game/ui/frontend/SaveDialogs.h"
#include "game/ui/frontend/SingleMenu.h"
#include "game/ui/frontend/TitleScreen.h"
#include "gamedata/defs/TerrainSets.h"
#include "tests/support/ProgramInput.h"
#include "tests/support/ProgramRunTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

class ProgramFrontEndTest : public CProgramRunTest {
protected:
    // Ports the system picks: the test's game is in no other program's way.
    void UseFreePorts() {
        m_editIni = [](std::string& ini) {
            for (const std::string key : {"PORT1=", "PORT2="}) {
                const std::size_t at = ini.find(key);
                ASSERT_NE(at, std::string::npos);
                ini.replace(at, ini.find('\n', at) - at, key + "0");
            }
        };
    }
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

// A datagram port of the test's own on every address, taken for as long as
// the object lives.
class CTakenPort {
public:
    CTakenPort() {
        using namespace winsock;
        m_started = WSAStartup(MAKEWORD(2, 2)) == 0;
        m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (m_socket == INVALID_SOCKET)
            return;
        SOCKADDR any = {};
        any.data[0] = BYTE(AF_INET); // the family, then port 0 and the any-address
        if (bind(m_socket, &any, sizeof any) != 0)
            return;
        SOCKADDR bound = {};
        int size = sizeof bound;
        if (getsockname(m_socket, &bound, &size) == 0)
            m_port = WORD((bound.data[2] << 8) | bound.data[3]);
    }
    ~CTakenPort() {
        if (m_socket != winsock::INVALID_SOCKET)
            winsock::closesocket(m_socket);
        if (m_started)
            winsock::WSACleanup();
    }
    WORD Port() const { return m_port; }

private:
    bool m_started = false;
    winsock::SOCKET m_socket = winsock::INVALID_SOCKET;
    WORD m_port = 0;
};

// A port that nobody holds now, as the system hands one out.
WORD FreePort() {
    const CTakenPort picked;
    return picked.Port();
}

// "create" on the browse screen while another program holds one of the
// game's datagram ports (the discovery port, or the port the game's session
// will play on): the message names the port with its key and says what to
// do, not that a lobby cannot be reached; no game is made, and the browse
// screen stays for another try.
class ProgramTakenPortTest : public ProgramFrontEndTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProgramTakenPortTest, CreatingAGameOnATakenPortNamesThePortAndMakesNoGame) {
    const std::string key = GetParam();
    {
        ResetMenuMusic();
        const CTakenPort taken;
        ASSERT_NE(taken.Port(), 0);
        const std::string port = std::to_string(taken.Port());
        // The ports of the test's own: the taken one, and free ones for the
        // others.
        std::map<std::string, std::string> ports = {{"PORT1", std::to_string(FreePort())},
                                                    {"PORT2", std::to_string(FreePort())},
                                                    {"PORT3", std::to_string(FreePort())}};
        ports[key] = port;
        m_editIni = [&](std::string& ini) {
            for (const auto& [name, value] : ports) {
                const std::size_t at = ini.find(name + "=");
                ASSERT_NE(at, std::string::npos);
                ini.replace(at, ini.find('\n', at) - at, name + "=" + value);
            }
        };
        bool created = false;
        bool stillBrowsing = false;
        bool setupOpened = false;
        std::string log;
        const int result = Run("", [&] {
            if (g_pMultiSetupScreen)
                setupOpened = true;
            if (Window()->GetQueuedInputCount() > 0)
                return false;
            if (CTitleScreen* title = GetTitleScreen()) {
                ClickAt(title->Rect().left + 100, title->Rect().top + 100);
                return false;
            }
            if (CNetBrowseScreen* browse = GetNetBrowseScreen()) {
                if (created) {
                    log = GetHeadlessMessageBoxLog();
                    stillBrowsing = true;
                    return true;
                }
                Click(browse->GetCreateButton());
                created = true;
            } else if (CMainMenu* main = GetMainMenu()) {
                Click(main->GetButton(1));
            }
            return false;
        });
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(created);
        EXPECT_NE(log.find("port " + port + " (" + key + ") is in use by another program"), std::string::npos)
            << log;
        EXPECT_NE(log.find("PORT1, PORT2 and PORT3 under [NET]"), std::string::npos) << log;
        EXPECT_EQ(log.find("lobby"), std::string::npos) << log;
        EXPECT_EQ(log.find("Victory"), std::string::npos) << log;
        EXPECT_FALSE(setupOpened);
        EXPECT_TRUE(stillBrowsing);
    }
}

INSTANTIATE_TEST_SUITE_P(DatagramPorts, ProgramTakenPortTest, ::testing::Values("PORT1", "PORT3"));

// Paces a player's clicks: the last one taken, and the next not so soon
// after it that the two would make a double click.
class CClickPace {
public:
    bool Ready() {
        if (Window()->GetQueuedInputCount() > 0)
            return false;
        return GetProgramState().terminal->GetTime() - m_last >= 600;
    }
    void Click(const CWindow* control) {
        ::Click(control);
        m_last = GetProgramState().terminal->GetTime();
    }
    void ClickAt(int x, int y) {
        ::ClickAt(x, y);
        m_last = GetProgramState().terminal->GetTime();
    }

private:
    DWORD m_last = 0;
};

// The host's setup screen of a new network game, reached as a player reaches
// it: the title clicked away, "multiplayer" in the main menu and "create"
// on the browse screen. Null until it stands.
CMultiSetupScreen* ReachHostSetup(CClickPace& pace) {
    if (!pace.Ready())
        return nullptr;
    if (CTitleScreen* title = GetTitleScreen()) {
        pace.ClickAt(title->Rect().left + 100, title->Rect().top + 100);
        return nullptr;
    }
    if (g_pMultiSetupScreen)
        return g_pMultiSetupScreen;
    if (CNetBrowseScreen* browse = GetNetBrowseScreen())
        pace.Click(browse->GetCreateButton());
    else if (CMainMenu* main = GetMainMenu())
        pace.Click(main->GetButton(1));
    return nullptr;
}

// A number of the program's quor.ini at `path`, read as a text file (the
// program may have ended); -1 when it is not there.
int IniValue(const std::string& path, const std::string& section, const std::string& key) {
    std::ifstream in(path, std::ios::binary);
    std::string line, current;
    auto lower = [](std::string text) {
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            current = lower(line.substr(1, line.find(']') - 1));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (current == lower(section) && equals != std::string::npos &&
            lower(line.substr(0, equals)) == lower(key))
            return std::atoi(line.c_str() + equals + 1);
    }
    return -1;
}

// What the host's setup screen shows of its game.
struct TShownSetup {
    std::string description;
    bool mapLoaded = false;
    TMultiSettings settings;
};

TShownSetup ShownSetup(const CMultiSetupScreen& host) {
    TShownSetup shown;
    shown.description = host.GetDescription();
    shown.mapLoaded = host.GetLoadedMap() != nullptr;
    shown.settings = LoadMultiSettings(host.GetShell()->GetSessionRecord().Data());
    return shown;
}

// The map settings of a network game: a population limit accepted, then a
// random map, a further limit and day and night switched, and "cancel". The
// setup keeps its map and the accepted limit, quor.ini holds them, and after
// the program starts anew its setup and dialog show them again, not the
// cancelled choice.
TEST_F(ProgramFrontEndTest, CancelInTheMapSettingsKeepsTheValuesInForceAfterARestart) {
    ResetMenuMusic();
    UseFreePorts();
    CClickPace pace;
    int step = 0;
    int openedPopulation = -1, acceptedPopulation = -1, cancelledPopulation = -1;
    int day = -1, cancelledDay = -1;
    bool cancelledRandom = false;
    TShownSetup accepted, afterCancel;
    std::string config;
    ASSERT_EQ(Run("",
                  [&] {
                      CMapSettingsDialog* dialog = GetMapSettingsDialog();
                      switch (step) {
                      case 0:
                          if (CMultiSetupScreen* host = ReachHostSetup(pace)) {
                              config = GetConfigFilePath();
                              day = IniValue(config, "DEFAULTS", "DAYNIGHT");
                              pace.Click(host->GetSettingsButton());
                              ++step;
                          }
                          return false;
                      case 1: // a population limit more, accepted
                          if (!pace.Ready())
                              return false;
                          if (!dialog)
                              return true;
                          openedPopulation = dialog->GetValues().populationIndex;
                          pace.Click(dialog->GetDropDown(kMpsPopulationId)->GetForwardArrow());
                          ++step;
                          return false;
                      case 2:
                          if (!pace.Ready())
                              return false;
                          acceptedPopulation = dialog ? dialog->GetValues().populationIndex : -1;
                          pace.Click(dialog ? dialog->GetAcceptButton() : nullptr);
                          ++step;
                          return false;
                      case 3: // the dialog again: a random map, a limit more, day and night
                          if (!pace.Ready() || dialog)
                              return false;
                          if (!g_pMultiSetupScreen)
                              return true;
                          accepted = ShownSetup(*g_pMultiSetupScreen);
                          pace.Click(g_pMultiSetupScreen->GetSettingsButton());
                          ++step;
                          return false;
                      case 4:
                      case 5:
                      case 6:
                          if (!pace.Ready())
                              return false;
                          if (!dialog)
                              return true;
                          pace.Click(step == 4 ? static_cast<CWindow*>(dialog->GetCheckBox(kMpsRandomId))
                                     : step == 5
                                         ? static_cast<CWindow*>(
                                               dialog->GetDropDown(kMpsPopulationId)->GetForwardArrow())
                                         : static_cast<CWindow*>(dialog->GetCheckBox(kMpsDayId)));
                          ++step;
                          return false;
                      case 7: // cancel
                          if (!pace.Ready())
                              return false;
                          if (!dialog)
                              return true;
                          cancelledRandom = dialog->GetValues().randomMap;
                          cancelledPopulation = dialog->GetValues().populationIndex;
                          cancelledDay = dialog->GetCheckBox(kMpsDayId)->GetRow();
                          pace.Click(dialog->GetCancelButton());
                          ++step;
                          return false;
                      default:
                          if (!pace.Ready() || dialog)
                              return false;
                          if (g_pMultiSetupScreen)
                              afterCancel = ShownSetup(*g_pMultiSetupScreen);
                          ++step;
                          return true;
                      }
                  }),
              0);
    ASSERT_EQ(step, 9);
    // The choice that was cancelled differed from the one in force.
    ASSERT_GE(openedPopulation, 0);
    ASSERT_EQ(acceptedPopulation, openedPopulation + 1);
    EXPECT_TRUE(cancelledRandom);
    EXPECT_EQ(cancelledPopulation, acceptedPopulation + 1);
    ASSERT_NE(day, -1);
    EXPECT_NE(cancelledDay, day);
    // The setup kept its map and the accepted limit.
    EXPECT_TRUE(accepted.mapLoaded);
    EXPECT_EQ(accepted.settings.mapKind, kMapKindCustom);
    EXPECT_EQ(accepted.settings.populationLimit, (acceptedPopulation + 1) * 50);
    EXPECT_TRUE(afterCancel.mapLoaded);
    EXPECT_EQ(afterCancel.description, accepted.description);
    EXPECT_EQ(afterCancel.description.find("No map"), std::string::npos) << afterCancel.description;
    EXPECT_EQ(afterCancel.settings.mapKind, kMapKindCustom);
    EXPECT_STREQ(afterCancel.settings.mapPath, accepted.settings.mapPath);
    EXPECT_EQ(afterCancel.settings.populationLimit, accepted.settings.populationLimit);
    // The file holds the values in force.
    EXPECT_EQ(IniValue(config, kMultiplayerSection, "RANDCUST"), 0);
    EXPECT_EQ(IniValue(config, kMultiplayerSection, "POPLIMIT"), acceptedPopulation);
    EXPECT_EQ(IniValue(config, "DEFAULTS", "DAYNIGHT"), day);

    // A new process: nothing of the first run is left but its files.
    Reset();
    step = 0;
    TShownSetup restarted;
    bool openedRandom = true;
    int openedDay = -1;
    openedPopulation = -1;
    ASSERT_EQ(Run("",
                  [&] {
                      CMapSettingsDialog* dialog = GetMapSettingsDialog();
                      switch (step) {
                      case 0:
                          if (CMultiSetupScreen* host = ReachHostSetup(pace)) {
                              restarted = ShownSetup(*host);
                              pace.Click(host->GetSettingsButton());
                              ++step;
                          }
                          return false;
                      case 1:
                          if (!pace.Ready())
                              return false;
                          if (!dialog)
                              return true;
                          openedRandom = dialog->GetValues().randomMap;
                          openedPopulation = dialog->GetValues().populationIndex;
                          openedDay = dialog->GetCheckBox(kMpsDayId)->GetRow();
                          pace.Click(dialog->GetCancelButton());
                          ++step;
                          return false;
                      default:
                          if (!pace.Ready() || dialog)
                              return false;
                          ++step;
                          return true;
                      }
                  }),
              0);
    ASSERT_EQ(step, 3);
    EXPECT_TRUE(restarted.mapLoaded);
    EXPECT_EQ(restarted.settings.mapKind, kMapKindCustom);
    EXPECT_STREQ(restarted.settings.mapPath, accepted.settings.mapPath);
    EXPECT_EQ(restarted.settings.populationLimit, accepted.settings.populationLimit);
    EXPECT_EQ(restarted.description, accepted.description);
    EXPECT_FALSE(openedRandom);
    EXPECT_EQ(openedPopulation, acceptedPopulation);
    EXPECT_EQ(openedDay, day);
}

// The map settings of a network game, opened over the host's setup: help
// mode from the setup's help button tells what the "Map explored" box's tick
// does (the opposite sense of the single-player setups' "Explore the map"),
// with the pointer moved onto the box and onto its caption and with a click
// on each; a right click leaves help mode and the box keeps its tick.
TEST_F(ProgramFrontEndTest, HelpModeTellsWhatTheMapSettingsExploredBoxsTickDoes) {
    ResetMenuMusic();
    UseFreePorts();
    TBoxHelp seen;
    CFrameSteps taken(CheckBoxHelpSteps(
        [] {
            const CMapSettingsDialog* dialog = GetMapSettingsDialog();
            return dialog ? dialog->GetCheckBox(kMpsExploreId) : nullptr;
        },
        seen));
    CClickPace pace;
    bool settingsAsked = false;
    ASSERT_EQ(Run("",
                  [&] {
                      if (!settingsAsked) {
                          if (CMultiSetupScreen* host = ReachHostSetup(pace)) {
                              pace.Click(host->GetSettingsButton());
                              settingsAsked = true;
                          }
                          return false;
                      }
                      if (!pace.Ready())
                          return false;
                      if (!GetMapSettingsDialog())
                          return true;
                      return taken();
                  }),
              0);
    ExpectBoxHelp(seen, "Tick to start with the whole map explored.");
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

// The preview's pixels as the display shows them.
std::vector<std::int32_t> PreviewPixels(const CToolSettingsDialog& dialog) {
    std::vector<std::int32_t> pixels;
    const CBitmap* shown = Window()->GetFrontBitmap();
    const TRect r = dialog.GetPreviewRect();
    if (!shown || r.right < r.left)
        return pixels;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            pixels.push_back(shown->GetPixel(x, y));
    return pixels;
}

void PressKey(int key) {
    Window()->QueueKey(true, key);
    Window()->QueueKey(false, key);
}

void TypeText(const char* text) {
    for (; *text; ++text) {
        Window()->QueueKey(true, *text);
        Window()->QueueChar(BYTE(*text));
        Window()->QueueKey(false, *text);
    }
}

// Credits with Ctrl and Alt held open the image definition tool; its F9 the
// terrain and trees settings with a map from the random map generator. A
// threshold typed into the first terrain row and Backspace make a map with
// more water from the same seed; PageDown steps to the next row, F9 shows the
// tree row, Delete takes a fresh seed, Escape closes and lets the set go.
TEST_F(ProgramFrontEndTest, F9InTheImageToolOpensTheSettingsWhoseValuesChangeThePreview) {
    ResetMenuMusic();
    int step = 0;
    int wait = 0;
    DWORD seed = 0;
    int oldLow = 0;
    std::vector<std::int32_t> before, after;
    std::vector<std::string> titles;
    const auto settings = [] { return GetImageTool() ? GetImageTool()->GetSettingsDialog() : nullptr; };
    const int result = Run("", [&] {
        if (Window()->GetQueuedInputCount() > 0)
            return false;
        // A few passes for the display to show what the last input did.
        if (wait > 0) {
            --wait;
            return false;
        }
        if (CTitleScreen* title = GetTitleScreen()) {
            if (step == 0) {
                step = 1;
                ClickAt(title->Rect().left + 100, title->Rect().top + 100);
            }
            return false;
        }
        CToolSettingsDialog* dialog = settings();
        switch (step) {
        case 1:
            if (CMainMenu* main = GetMainMenu()) {
                Window()->QueueKey(true, VK_CONTROL);
                Window()->QueueKey(true, VK_MENU);
                Click(main->GetButton(3));
                step = 2;
            }
            return false;
        case 2:
            // The keys are let go once the menu has heard the click.
            if (GetImageTool()) {
                Window()->QueueKey(false, VK_MENU);
                Window()->QueueKey(false, VK_CONTROL);
                PressKey(VK_F1 + 8);
                step = 3;
                wait = 3;
            }
            return false;
        case 3: {
            if (!dialog)
                return true;
            titles.emplace_back(dialog->GetTitle());
            before = PreviewPixels(*dialog);
            seed = dialog->GetRecord().seed;
            oldLow = dialog->GetRecord().rows.empty() ? 0 : dialog->GetRecord().rows[0].low;
            // The first terrain row's low bound: water up to 250 of 255.
            Click(dialog->GetField(kToolSettingsGeneral + 2));
            TypeText("250");
            PressKey(VK_RETURN);
            step = 4;
            return false;
        }
        case 4:
            // Enter gave the keys back to the dialog: Backspace makes the map.
            if (!dialog)
                return true;
            EXPECT_EQ(GetScreenDesktop()->GetFocus(), dialog);
            PressKey(VK_BACK);
            step = 5;
            wait = 3;
            return false;
        case 5:
            if (!dialog)
                return true;
            after = PreviewPixels(*dialog);
            EXPECT_EQ(dialog->GetRecord().rows.at(0).low, 250);
            EXPECT_EQ(dialog->GetRecord().seed, seed);
            PressKey(VK_NEXT);
            step = 6;
            return false;
        case 6:
            if (!dialog)
                return true;
            titles.emplace_back(dialog->GetTitle());
            PressKey(VK_F1 + 8);
            step = 7;
            return false;
        case 7:
            if (!dialog)
                return true;
            titles.emplace_back(dialog->GetTitle());
            EXPECT_TRUE(dialog->IsFieldShown(kToolSettingsFields - 1));
            EXPECT_EQ(dialog->GetField(kToolSettingsGeneral)->GetText(),
                      std::to_string(dialog->GetRecord().trees[0]));
            PressKey(VK_DELETE);
            step = 8;
            return false;
        case 8:
            if (!dialog)
                return true;
            EXPECT_NE(dialog->GetRecord().seed, seed);
            EXPECT_NE(dialog->GetRecord().seed, 0u);
            EXPECT_EQ(dialog->GetField(0)->GetText(), std::to_string(dialog->GetRecord().seed));
            PressKey(VK_ESCAPE);
            step = 9;
            return false;
        default:
            EXPECT_EQ(dialog, nullptr);
            EXPECT_EQ(GetLoadedTerrain(), nullptr);
            return true;
        }
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(step, 9);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Terrain 0 settings", "Terrain 1 settings", "Trees settings"}));
    EXPECT_NE(oldLow, 250);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(before.size(), after.size());
    // The preview fills 512 x 512 pixels, and a tenth of it or more changed.
    EXPECT_EQ(before.size(), std::size_t(kToolPreviewSize) * kToolPreviewSize);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
    EXPECT_GT(changed, before.size() / 10);
}

} // namespace
