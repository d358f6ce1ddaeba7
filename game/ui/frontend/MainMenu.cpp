/*
 * Builds the main menu from a layout table, paints the version over it and turns button clicks
 * into screen changes. A click reaches OnMessage as BN_CLICKED and goes on to Command, which
 * mostly calls ReplaceBy with the opener of the next screen and OpenMainMenuScreen as the way
 * back. Two file-wide variables outlive a single call: the pointer to the live menu, and the flag
 * saying that the menu music has been started.
 */
#include "game/ui/frontend/MainMenu.h"

#include "compat/VirtualKeys.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/session/Credits.h"
#include "game/session/StartScreenServices.h"
#include "game/session/StartScreens.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/ingame/OptionsDialog.h"
#include "game/ui/sound/Music.h"
#include "gamedata/Versions.h"
#include "gamedata/defs/Strings.h"

#include <cstdio>

namespace {

// Each row ties a button's name to the id that Command switches on. The array has a fixed size, so
// a row left out would become a zeroed entry still counted by kLayout.
const TFrontMenuButton kMainButtons[kMainMenuButtonCount] = {
    {"single", 277, kMainMenuSingleId, nullptr}, {"multi", 337, kMainMenuMultiId, nullptr},
    {"pref", 397, kMainMenuPrefId, nullptr},     {"credits", 457, kMainMenuCreditsId, nullptr},
    {"quit", 517, kMainMenuQuitId, nullptr},
};
const TFrontMenuLayout kLayout = {"IMAGES\\screens\\S_Main\\back.bmp",
                                  "IMAGES\\screens\\S_Main\\btn.bmp",
                                  "mainscr",
                                  270,
                                  kMainButtons,
                                  kMainMenuButtonCount};
constexpr TColorRGB kShadow = 0;

CMainMenu* g_mainMenu = nullptr;
// Kept outside the menu object, so that a menu made again later does not start another song.
bool g_menuMusicStarted = false;

CWindow* OpenCredits(CDesktop* desktop) {
    // The credits put the main menu back themselves when they cannot start.
    return OpenCreditsScreen(desktop);
}

} // namespace

CMainMenu::CMainMenu(CWindow* desktop) : CFrontMenu(desktop, kLayout) {
    // Music paused behind an earlier screen goes on.
    ResumeMidiMusic();

    const char* label = GetString("general", "version", 0);
    char number[32];
    // The minor number is padded to two digits: major 1 and minor 2 give "1.02".
    std::snprintf(number, sizeof number, "%d.%02d", int(GetQuorMajorVersion()), int(GetQuorMinorVersion()));
    std::snprintf(m_version, sizeof m_version, "%s %s", label ? label : "", number);

    Invalidate(nullptr, TRUE);
    if (!g_menuMusicStarted) {
        g_menuMusicStarted = true;
        PlayNextSong();
    }
    g_mainMenu = this;
}

CMainMenu::~CMainMenu() {
    // Only the registered menu clears the pointer, so deleting another one cannot unregister it.
    if (g_mainMenu == this)
        g_mainMenu = nullptr;
}

// Measured back from the right edge: with m_rect from 0 to 799 and a text 100 pixels wide, 799 -
// 100 - 29 gives 670. Without a font the width counts as 0.
int CMainMenu::VersionLeft() const {
    CFont* font = GetToolkitInterfaceServices().GetInterfaceFont();
    const int width = font ? font->GetTextWidth(m_version, -1) : 0;
    return m_rect.left + (m_rect.right - m_rect.left) - width - kMainMenuVersionInset;
}

void CMainMenu::Paint(CDC* dc, const TRect* clip) {
    CFrontMenu::Paint(dc, clip);
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CFont* font = ui.GetInterfaceFont();
    const int x = VersionLeft();
    // The shadow is drawn first, one pixel right and down, so that the text lies on top of it.
    DrawTextLine(dc, font, x + 1, m_rect.top + kMainMenuVersionTop + 1, m_version, kShadow);
    DrawTextLine(dc, font, x, m_rect.top + kMainMenuVersionTop, m_version, ui.GetDefaultTextColour());
}

LRESULT CMainMenu::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage != BN_CLICKED)
        return 0;
    Command(DWORD(msg->wParam));
    return 1;
}

// ReplaceBy destroys the menu, so no member may be used after it; those cases return at once.
void CMainMenu::Command(DWORD id) {
    CStartScreenServices& start = GetStartScreenServices();
    switch (id) {
    case kMainMenuSingleId:
        ReplaceBy(OpenSingleMenuScreen, OpenMainMenuScreen);
        return;
    case kMainMenuMultiId:
        Invalidate(nullptr, TRUE);
        // One working protocol is enough, and IPX is probed only when TCP/IP fails. With neither,
        // the error is shown and the menu stays.
        if (!start.ProbeTcpIp() && !start.ProbeIpx()) {
            start.ShowErrorMessage("nonet", nullptr);
            return;
        }
        ReplaceBy(OpenNetBrowseScreen, OpenMainMenuScreen);
        return;
    case kMainMenuPrefId:
        // The options stand over the menu, which comes back as it was.
        OpenOptionsDialog(false);
        return;
    case kMainMenuCreditsId: {
        CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
        // Ctrl and Alt held during the click choose the image tool instead. Its opener returns
        // null, so the menu comes back.
        if (ui.IsKeyDown(VK_CONTROL) && ui.IsKeyDown(VK_MENU))
            ReplaceBy(OpenImageToolScreen, OpenMainMenuScreen);
        else
            ReplaceBy(OpenCredits, OpenMainMenuScreen);
        return;
    }
    case kMainMenuQuitId:
        RequestExit(0);
        return;
    default:
        return;
    }
}

CMainMenu* GetMainMenu() {
    return g_mainMenu;
}

bool IsMenuMusicStarted() {
    return g_menuMusicStarted;
}

// The next menu to be constructed starts a song again.
void ResetMenuMusic() {
    g_menuMusicStarted = false;
}

CWindow* OpenMainMenuScreen(CDesktop* desktop) {
    if (!desktop)
        return nullptr;
    // One main menu at a time.
    if (CMainMenu* menu = GetMainMenu())
        return menu;
    return new CMainMenu(desktop);
}
