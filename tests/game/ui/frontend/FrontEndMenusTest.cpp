// The main menu, the single-player menu and the title picture on the memory
// terminal over the starter content: where every button leads, Escape as
// back, the load dialog over the single-player menu, the multiplayer button
// without a network, the version line's place, the menu music started once
// per run, and the title picture's ways to close.
#include "compat/MessageBox.h"
#include "compat/MidiStreamDevice.h"
#include "compat/VirtualKeys.h"
#include "game/platform/sound/GameMidiStream.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/Credits.h"
#include "game/session/GameSession.h"
#include "game/session/StartScreenServices.h"
#include "game/session/StartScreens.h"
#include "game/ui/frontend/FrontEnd.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/NetBrowseScreen.h"
#include "game/ui/frontend/SaveDialogs.h"
#include "game/ui/frontend/SingleMenu.h"
#include "game/ui/frontend/TitleScreen.h"
#include "game/ui/ingame/OptionsDialog.h"
#include "game/ui/sound/Music.h"
#include "game/ui/sound/SoundOptions.h"
#include "gamedata/Versions.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/StarterContent.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// The front end's own screens with the network probes answered by the test.
class CTestFrontEnd : public CFrontEndScreens {
public:
    bool ProbeTcpIp() override { return tcp; }
    bool ProbeIpx() override { return ipx; }
    bool tcp = false;
    bool ipx = false;
};

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The game's 1024 x 768 screen: the 800 x 600 menus stand at (112, 84).
constexpr int kLeft = 112;
constexpr int kTop = 84;

class FrontEndMenusTest : public ::testing::Test {
protected:
    FrontEndMenusTest() : font(MakeTestFont<CBMPFont>(BlockFontDef())), screen(1024, 768, PIXEL_KIND_565) {
        started = content.Start() && LoadData(LOADDATA_DRAWDEFS) == nullptr;
        ui.font = font.get();
        session.screen = screen.Desktop();
        SetStartScreenServices(&frontEnd);
        MidiOutSetBackend(EMidiBackend::Null);
        ResetSoundOptions();
        ResetMenuMusic();
        InitFrameLoopState();
        InitGameSessionState();
    }
    ~FrontEndMenusTest() override {
        while (CWindow* child = screen.Desktop()->GetFirstChild())
            delete child;
        StopMusic();
        FreeGameSongList();
        ResetSoundOptions();
        ResetMenuMusic();
        MidiOutSetBackend(EMidiBackend::Synth);
        SetStartScreenServices(nullptr);
        InitFrameLoopState();
    }

    // The windows that stand on the desktop.
    int ScreenCount() const {
        int count = 0;
        for (CWindow* w = screen.Desktop()->GetFirstChild(); w; w = w->GetNextSibling())
            ++count;
        return count;
    }
    CWindow* Front() const { return screen.Desktop()->GetFirstChild(); }
    void ClickButton(CTextButton* button) {
        ASSERT_NE(button, nullptr);
        const TRect& r = button->Rect();
        screen.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        screen.Pump();
    }
    static void MusicOn() {
        GetSoundOptions().music = 1;
        GetSoundOptions().musicOn = true;
        MakeGameSongList(1, 6);
    }

    CStarterContent content;
    bool started = false;
    std::unique_ptr<CBMPFont> font;
    CFakeToolkitInterface ui;
    CFakeToolkitSession session;
    CFakeToolkitWeather weather;
    CTestDesktop screen;
    CTestFrontEnd frontEnd;
};

} // namespace

TEST_F(FrontEndMenusTest, TheMainMenuStandsCentredWithItsButtonsAndVersion) {
    ASSERT_TRUE(started);
    CWindow* opened = OpenMainMenuScreen(screen.Desktop());
    CMainMenu* menu = GetMainMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(opened, menu);
    // One main menu at a time.
    EXPECT_EQ(OpenMainMenuScreen(screen.Desktop()), menu);
    EXPECT_EQ(ScreenCount(), 1);
    EXPECT_EQ(menu->Rect().left, kLeft);
    EXPECT_EQ(menu->Rect().top, kTop);
    EXPECT_EQ(menu->Rect().right, kLeft + 799);
    EXPECT_EQ(menu->Rect().bottom, kTop + 599);
    const char* captions[] = {"Single player", "Multiplayer", "Options", "Credits", "Quit"};
    for (int i = 0; i < kMainMenuButtonCount; ++i) {
        SCOPED_TRACE(i);
        CTextButton* b = menu->GetButton(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Rect().left, kLeft + 270);
        EXPECT_EQ(b->Rect().top, kTop + 277 + 60 * i);
        EXPECT_EQ(b->Rect().right - b->Rect().left + 1, 235);
        EXPECT_EQ(b->Rect().bottom - b->Rect().top + 1, 25);
        EXPECT_STREQ(b->GetCaptionText(), captions[i]);
        EXPECT_EQ(b->GetControlID(), DWORD(4102 + i));
    }
    // The version line ends 29 pixels inside the picture's right edge,
    // whatever its width.
    const std::string version = menu->GetVersionText();
    EXPECT_EQ(version, std::string("Version ") + GetQuorVersionStr());
    const int width = font->GetTextWidth(version.c_str(), -1);
    ASSERT_GT(width, 0);
    EXPECT_EQ(menu->VersionLeft() + width, menu->Rect().right - 29);
    ui.font = nullptr;
    EXPECT_EQ(menu->VersionLeft(), menu->Rect().right - 29);
    ui.font = font.get();
}

// What stands after a button of the main menu, with the state the test sets
// before the click.
struct TMainCase {
    const char* name;
    int button;
    bool network;
    bool ctrlAlt;
    std::function<void(CMainMenu* before)> check;
};

TEST_F(FrontEndMenusTest, EveryMainMenuButtonLeadsWhereItSays) {
    ASSERT_TRUE(started);
    const TMainCase cases[] = {
        {"single", 0, false, false,
         [&](CMainMenu*) {
             EXPECT_EQ(GetMainMenu(), nullptr);
             ASSERT_NE(GetSingleMenu(), nullptr);
             EXPECT_EQ(ScreenCount(), 1);
         }},
        {"multi without a network", 1, false, false,
         [&](CMainMenu* before) {
             // One message, and the same menu stays.
             EXPECT_EQ(GetMainMenu(), before);
             const std::string log = GetHeadlessMessageBoxLog();
             EXPECT_EQ(Occurrences(log, "No network is available."), 1);
             EXPECT_EQ(Occurrences(log, "\n"), 1);
             EXPECT_EQ(ScreenCount(), 1);
         }},
        {"multi with a network", 1, true, false,
         [&](CMainMenu*) {
             // The browse screen takes the menu's place.
             EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
             EXPECT_EQ(ScreenCount(), 1);
             EXPECT_NE(GetNetBrowseScreen(), nullptr);
             EXPECT_EQ(GetMainMenu(), nullptr);
             EXPECT_EQ(GetSingleMenu(), nullptr);
         }},
        {"pref", 2, false, false,
         [&](CMainMenu* before) {
             // The options stand over the menu, which stays around them.
             EXPECT_EQ(GetMainMenu(), before);
             COptionsDialog* options = GetOptionsDialog();
             ASSERT_NE(options, nullptr);
             EXPECT_EQ(screen.Desktop()->GetMouseOwner(), options);
             // Closing the options shows the same menu again.
             options->Apply(kOptionsOkId);
             EXPECT_EQ(GetOptionsDialog(), nullptr);
             EXPECT_EQ(GetMainMenu(), before);
             EXPECT_NE(screen.Desktop()->GetMouseOwner(), options);
             EXPECT_EQ(ScreenCount(), 1);
         }},
        {"credits", 3, false, false,
         [&](CMainMenu*) {
             EXPECT_EQ(GetMainMenu(), nullptr);
             auto* credits = dynamic_cast<CCreditsScreen*>(Front());
             ASSERT_NE(credits, nullptr);
             EXPECT_EQ(ScreenCount(), 1);
             credits->Close();
             EXPECT_NE(GetMainMenu(), nullptr);
             EXPECT_EQ(ScreenCount(), 1);
         }},
        {"credits with Ctrl and Alt", 3, false, true,
         [&](CMainMenu*) {
             // The developer's tool, or the main menu while it cannot open;
             // never the credits.
             EXPECT_EQ(dynamic_cast<CCreditsScreen*>(Front()), nullptr);
             EXPECT_EQ(ScreenCount(), 1);
         }},
        {"quit", 4, false, false,
         [&](CMainMenu* before) {
             EXPECT_EQ(GetFrameLoopState().running, 0);
             EXPECT_EQ(GetFrameLoopState().restart, 0);
             EXPECT_EQ(GetMainMenu(), before);
         }},
    };
    for (const TMainCase& c : cases) {
        SCOPED_TRACE(c.name);
        while (CWindow* child = screen.Desktop()->GetFirstChild())
            delete child;
        ClearHeadlessMessageBoxLog();
        GetFrameLoopState().running = 1;
        frontEnd.tcp = c.network;
        frontEnd.ipx = false;
        ui.keys[VK_CONTROL] = ui.keys[VK_MENU] = c.ctrlAlt;
        OpenMainMenuScreen(screen.Desktop());
        CMainMenu* menu = GetMainMenu();
        ASSERT_NE(menu, nullptr);
        screen.Pump();
        ClickButton(menu->GetButton(c.button));
        c.check(menu);
    }
    ui.keys[VK_CONTROL] = ui.keys[VK_MENU] = false;
    // IPX alone is a network too.
    while (CWindow* child = screen.Desktop()->GetFirstChild())
        delete child;
    ClearHeadlessMessageBoxLog();
    frontEnd.tcp = false;
    frontEnd.ipx = true;
    OpenMainMenuScreen(screen.Desktop());
    GetMainMenu()->Command(kMainMenuMultiId);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
}

TEST_F(FrontEndMenusTest, TheMenuMusicStartsWithTheFirstMainMenuOnly) {
    ASSERT_TRUE(started);
    MusicOn();
    EXPECT_FALSE(IsMenuMusicStarted());
    OpenMainMenuScreen(screen.Desktop());
    EXPECT_TRUE(IsMenuMusicStarted());
    ASSERT_NE(GetMusicPlayer(), nullptr);
    EXPECT_TRUE(IsSongPlaying());
    EXPECT_EQ(GetCurrentSongFile(), "MUSIC\\1.mid");

    // Paused behind another screen, the song goes on with the next main
    // menu; no other song starts.
    CGameMidiStream* player = GetMusicPlayer();
    GetMainMenu()->Command(kMainMenuSingleId);
    PauseMidiMusic();
    EXPECT_EQ(player->GetState(), MIDI_STATE_PAUSED);
    GetSingleMenu()->Command(kSingleMenuBackId);
    ASSERT_NE(GetMainMenu(), nullptr);
    EXPECT_EQ(GetMusicPlayer(), player);
    EXPECT_EQ(player->GetState(), MIDI_STATE_PLAYING);
    EXPECT_EQ(GetCurrentSongFile(), "MUSIC\\1.mid");

    // Stopped, it stays stopped: later menus of the run start nothing.
    StopMusic();
    delete GetMainMenu();
    OpenMainMenuScreen(screen.Desktop());
    EXPECT_EQ(GetMusicPlayer(), nullptr);
    EXPECT_EQ(GetCurrentSongFile(), "MUSIC\\1.mid");
}

TEST_F(FrontEndMenusTest, EverySingleMenuButtonLeadsWhereItSays) {
    ASSERT_TRUE(started);
    OpenSingleMenuScreen(screen.Desktop());
    CSingleMenu* menu = GetSingleMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Rect().left, kLeft);
    EXPECT_EQ(menu->Rect().top, kTop);
    const int tops[] = {141, 233, 329, 425, 521};
    const DWORD ids[] = {4119, 4118, 4117, 4120, 4121};
    const char* help[] = {"SP_CAMPAIGN", "SP_CUSTOM_MAP", "SP_RANDOM_MAP", "SP_LOAD_GAME", "SP_BACK"};
    for (int i = 0; i < kSingleMenuButtonCount; ++i) {
        SCOPED_TRACE(i);
        CTextButton* b = menu->GetButton(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Rect().left, kLeft + 299);
        EXPECT_EQ(b->Rect().top, kTop + tops[i]);
        EXPECT_EQ(b->GetControlID(), ids[i]);
        EXPECT_STREQ(b->GetHelpKey(), help[i]);
        EXPECT_STRNE(b->GetCaptionText(), "");
    }
    EXPECT_EQ(GetHelpLevelCount(), 1);

    // Campaign, custom map and random map: their screen in the menu's place,
    // or the menu again while the screen cannot open; never two screens.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        while (CWindow* child = screen.Desktop()->GetFirstChild())
            delete child;
        OpenSingleMenuScreen(screen.Desktop());
        ClickButton(GetSingleMenu()->GetButton(i));
        EXPECT_EQ(ScreenCount(), 1);
        EXPECT_EQ(GetMainMenu(), nullptr);
    }

    // Back and Escape lead to the same main menu.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        while (CWindow* child = screen.Desktop()->GetFirstChild())
            delete child;
        OpenSingleMenuScreen(screen.Desktop());
        screen.Pump();
        if (escape)
            screen.PressKey(VK_ESCAPE);
        else
            ClickButton(GetSingleMenu()->GetButton(4));
        screen.Pump();
        EXPECT_EQ(GetSingleMenu(), nullptr);
        ASSERT_NE(GetMainMenu(), nullptr);
        EXPECT_EQ(ScreenCount(), 1);
        EXPECT_EQ(GetMainMenu()->Rect().left, kLeft);
    }
    // The help button went with the menu.
    EXPECT_EQ(GetHelpLevelCount(), 0);
}

TEST_F(FrontEndMenusTest, TheLoadDialogOpensOverTheSingleMenuAndCancelReturnsToIt) {
    ASSERT_TRUE(started);
    OpenSingleMenuScreen(screen.Desktop());
    CSingleMenu* menu = GetSingleMenu();
    ASSERT_NE(menu, nullptr);
    screen.Pump();
    ClickButton(menu->GetButton(3));
    CLoadDialog* dialog = GetLoadDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetSingleMenu(), menu);
    EXPECT_EQ(Front(), dialog);
    EXPECT_EQ(ScreenCount(), 2);
    // While it is open the menu's buttons are out of reach.
    ClickButton(menu->GetButton(4));
    EXPECT_EQ(GetSingleMenu(), menu);
    EXPECT_EQ(GetMainMenu(), nullptr);

    tagWndMsg cancel{};
    cancel.dwMessage = BN_CLICKED;
    cancel.wParam = kSaveDialogCancelId;
    dialog->OnMessage(&cancel);
    screen.Pump();
    EXPECT_EQ(GetLoadDialog(), nullptr);
    EXPECT_EQ(GetSingleMenu(), menu);
    EXPECT_EQ(ScreenCount(), 1);
    // The menu answers again.
    ClickButton(menu->GetButton(4));
    EXPECT_EQ(GetSingleMenu(), nullptr);
    EXPECT_NE(GetMainMenu(), nullptr);

    // A game loaded from the dialog takes the menu away.
    delete GetMainMenu();
    OpenSingleMenuScreen(screen.Desktop());
    GetSingleMenu()->Command(kSingleMenuLoadId);
    ASSERT_NE(GetLoadDialog(), nullptr);
    screen.Advance(1000, 50);
    EXPECT_NE(GetSingleMenu(), nullptr);
    delete GetLoadDialog();
    GetGameSessionState().gameExists = 1;
    screen.Advance(kSingleMenuWatchMs + 50, 50);
    EXPECT_EQ(GetSingleMenu(), nullptr);
    EXPECT_EQ(ScreenCount(), 0);
    InitGameSessionState();
}

TEST_F(FrontEndMenusTest, TheHelpButtonOfTheSingleMenuOpensAndClosesTheHelpWindow) {
    ASSERT_TRUE(started);
    OpenSingleMenuScreen(screen.Desktop());
    GetSingleMenu()->Command(HELP_BUTTON_ID);
    EXPECT_NE(GetHelpWindow(), nullptr);
    // The menu going takes the help window with it.
    GetSingleMenu()->Command(kSingleMenuBackId);
    EXPECT_EQ(GetHelpWindow(), nullptr);
    EXPECT_NE(GetMainMenu(), nullptr);
}

// The title picture over the main menu.
class TitleScreenTest : public FrontEndMenusTest {
protected:
    CTitleScreen* Open(int outro = 0) {
        OpenMainMenuScreen(screen.Desktop());
        OpenTitleScreen(screen.Desktop(), "title.bmp", outro, 20000);
        return GetTitleScreen();
    }
};

TEST_F(TitleScreenTest, WithoutASongThePictureStaysForTheFallBackTime) {
    ASSERT_TRUE(started);
    CTitleScreen* title = Open();
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title->GetPicture(), nullptr);
    EXPECT_EQ(Front(), title);
    EXPECT_EQ(title->Rect().left, kLeft);
    EXPECT_EQ(title->Rect().top, kTop);
    EXPECT_EQ(screen.Desktop()->GetMouseOwner(), title);
    screen.Advance(150, 50);
    EXPECT_EQ(title->GetCloseDelay(), 20000u);
    EXPECT_EQ(GetMusicPlayer(), nullptr);
    screen.Advance(19800, 200);
    EXPECT_EQ(GetTitleScreen(), title);
    screen.Advance(400, 50);
    EXPECT_EQ(GetTitleScreen(), nullptr);
    // The menu underneath takes the mouse again.
    EXPECT_EQ(screen.Desktop()->GetMouseOwner(), nullptr);
    EXPECT_EQ(Front(), GetMainMenu());
}

TEST_F(TitleScreenTest, WithTheIntroSongThePictureStaysForTheSongsLength) {
    ASSERT_TRUE(started);
    MusicOn();
    CTitleScreen* title = Open();
    StopMusic();
    screen.Advance(150, 50);
    EXPECT_EQ(GetCurrentSongFile(), "MUSIC\\intro.mid");
    CGameMidiStream* player = GetMusicPlayer();
    ASSERT_NE(player, nullptr);
    const DWORD length = player->GetLengthMs();
    // The song is longer than the fall-back: it, not the fall-back, counts.
    ASSERT_GT(length, 20000u);
    EXPECT_EQ(title->GetCloseDelay(), length);
    screen.Advance(length - 200, 500);
    EXPECT_EQ(GetTitleScreen(), title);
    screen.Advance(300, 50);
    EXPECT_EQ(GetTitleScreen(), nullptr);
    // The song stopped with the picture.
    EXPECT_EQ(GetMusicPlayer(), nullptr);
}

TEST_F(TitleScreenTest, ALeftOrRightReleaseClosesThePictureAndItsPendingCloseDies) {
    ASSERT_TRUE(started);
    for (bool right : {false, true}) {
        SCOPED_TRACE(right);
        while (CWindow* child = screen.Desktop()->GetFirstChild())
            delete child;
        CTitleScreen* title = Open();
        ASSERT_NE(title, nullptr);
        const DWORD opened = screen.Now();
        screen.Advance(150, 50);
        // A press alone does nothing.
        if (right)
            screen.RightDown(10, 10);
        else
            screen.LeftDown(10, 10);
        screen.Pump();
        EXPECT_EQ(GetTitleScreen(), title);
        if (right)
            screen.RightUp(10, 10);
        else
            screen.LeftUp(10, 10);
        screen.Pump();
        EXPECT_EQ(GetTitleScreen(), nullptr);
        ASSERT_NE(GetMainMenu(), nullptr);

        // A new picture a while later: the first one's close, still due,
        // died with it and does not close the second.
        screen.Advance(5000, 250);
        CTitleScreen* second = Open();
        ASSERT_NE(second, nullptr);
        const DWORD due = opened + 100 + 20000;
        screen.Advance(due + 500 - screen.Now(), 250);
        EXPECT_EQ(GetTitleScreen(), second);
    }
}

TEST_F(TitleScreenTest, TheOutroEndsTheRunWhenItCloses) {
    ASSERT_TRUE(started);
    GetFrameLoopState().running = 1;
    CTitleScreen* title = Open(1);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->IsOutro());
    screen.Advance(150, 50);
    EXPECT_EQ(GetFrameLoopState().running, 1);
    screen.LeftUp(10, 10);
    screen.Pump();
    EXPECT_EQ(GetTitleScreen(), nullptr);
    EXPECT_EQ(GetFrameLoopState().running, 0);
    EXPECT_EQ(GetFrameLoopState().restart, 0);
}
