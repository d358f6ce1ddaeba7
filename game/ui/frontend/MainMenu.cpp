#include "game/ui/frontend/MainMenu.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/TextButton.h"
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

const char kBackground[] = "IMAGES\\screens\\S_Main\\back.bmp";
const char kButtons[] = "IMAGES\\screens\\S_Main\\btn.bmp";
const char kSection[] = "mainscr";
constexpr int kButtonWidth = 235;
constexpr int kButtonHeight = 25;
constexpr int kButtonLeft = 270;
constexpr TColorRGB kNone = 0xFFFFFFFF;
constexpr TColorRGB kShadow = 0;
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

struct TMainButton {
    const char* key;
    int top;
    DWORD id;
};

const TMainButton kMainButtons[kMainMenuButtonCount] = {
    {"single", 277, kMainMenuSingleId},   {"multi", 337, kMainMenuMultiId}, {"pref", 397, kMainMenuPrefId},
    {"credits", 457, kMainMenuCreditsId}, {"quit", 517, kMainMenuQuitId},
};

CMainMenu* g_mainMenu = nullptr;
bool g_menuMusicStarted = false;

CWindow* OpenOptions(CDesktop*) {
    OpenOptionsDialog(false);
    return GetOptionsDialog();
}

CWindow* OpenCredits(CDesktop* desktop) {
    // The credits put the main menu back themselves when they cannot start.
    CWindow* credits = OpenCreditsScreen(desktop);
    return credits ? credits : GetMainMenu();
}

} // namespace

CMainMenu::CMainMenu(CWindow* desktop) : CMenuScreen(desktop, nullptr, nullptr, nullptr, WS_VISIBLE) {
    m_background = GetImage(kBackground, nullptr);
    m_sheet = LoadButtonSheet(kButtons, kButtonWidth, kButtonHeight);
    CentreOnScreen(*this, m_background, kScreenWidth, kScreenHeight);

    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CFont* font = ui.GetInterfaceFont();
    const TColorRGB colour = ui.GetDefaultTextColour();
    for (int i = 0; i < kMainMenuButtonCount; ++i) {
        const TMainButton& b = kMainButtons[i];
        const TRect r = RectAt(m_rect, kButtonLeft, b.top, kButtonWidth, kButtonHeight);
        m_buttons[i] = new CTextButton(this, &r, m_sheet, "NS", kSection, b.key, font, CAPTION_CENTRE, colour,
                                       kNone, kNone, kNone, b.id, 0, WS_VISIBLE | WS_TRANSPARENT, kNone);
    }

    // Music paused behind an earlier screen goes on.
    ResumeMidiMusic();

    const char* label = GetString("general", "version", 0);
    char number[32];
    std::snprintf(number, sizeof number, "%d.%02d", int(GetQuorMajorVersion()), int(GetQuorMinorVersion()));
    std::snprintf(m_version, sizeof m_version, "%s %s", label ? label : "", number);

    if (CDesktop* top = GetDesktop())
        top->SetFocus(this);
    Invalidate(nullptr, TRUE);
    if (!g_menuMusicStarted) {
        g_menuMusicStarted = true;
        PlayNextSong();
    }
    g_mainMenu = this;
}

CMainMenu::~CMainMenu() {
    if (g_mainMenu == this)
        g_mainMenu = nullptr;
    // The buttons draw from the sheet: they go first.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_background;
    FreeSpriteSheet(m_sheet, true);
}

CTextButton* CMainMenu::GetButton(int i) const {
    return i >= 0 && i < kMainMenuButtonCount ? m_buttons[i] : nullptr;
}

int CMainMenu::VersionLeft() const {
    CFont* font = GetToolkitInterfaceServices().GetInterfaceFont();
    const int width = font ? font->GetTextWidth(m_version, -1) : 0;
    return m_rect.left + (m_rect.right - m_rect.left) - width - kMainMenuVersionInset;
}

void CMainMenu::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CFont* font = ui.GetInterfaceFont();
    const int x = VersionLeft();
    DrawTextLine(dc, font, x + 1, m_rect.top + kMainMenuVersionTop + 1, m_version, kShadow);
    DrawTextLine(dc, font, x, m_rect.top + kMainMenuVersionTop, m_version, ui.GetDefaultTextColour());
}

LRESULT CMainMenu::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage != BN_CLICKED)
        return 0;
    Command(DWORD(msg->wParam));
    return 1;
}

void CMainMenu::ReplaceBy(CWindow* (*opener)(CDesktop*)) {
    CDesktop* desktop = GetDesktop();
    Invalidate(nullptr, FALSE);
    delete this;
    // A screen that is not there yet leaves the player in the menu.
    if (!opener(desktop) && !GetMainMenu())
        OpenMainMenuScreen(desktop);
}

void CMainMenu::Command(DWORD id) {
    CStartScreenServices& start = GetStartScreenServices();
    switch (id) {
    case kMainMenuSingleId:
        ReplaceBy(OpenSingleMenuScreen);
        return;
    case kMainMenuMultiId:
        Invalidate(nullptr, TRUE);
        if (!start.ProbeTcpIp() && !start.ProbeIpx()) {
            start.ShowErrorMessage("nonet", nullptr);
            return;
        }
        ReplaceBy(OpenNetBrowseScreen);
        return;
    case kMainMenuPrefId:
        ReplaceBy(OpenOptions);
        return;
    case kMainMenuCreditsId: {
        CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
        if (ui.IsKeyDown(VK_CONTROL) && ui.IsKeyDown(VK_MENU))
            ReplaceBy(OpenImageToolScreen);
        else
            ReplaceBy(OpenCredits);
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
