#include "game/ui/frontend/SingleMenu.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameSession.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/SaveDialogs.h"

namespace {

const char kBackground[] = "IMAGES\\screens\\S_SinglePlayer\\back.bmp";
const char kButtons[] = "IMAGES\\screens\\S_SinglePlayer\\btn.bmp";
const char kSection[] = "singlescr";
constexpr int kButtonWidth = 235;
constexpr int kButtonHeight = 25;
constexpr int kButtonLeft = 299;
constexpr TColorRGB kNone = 0xFFFFFFFF;
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

struct TSingleButton {
    const char* key;
    int top;
    DWORD id;
    const char* help;
};

const TSingleButton kSingleButtons[kSingleMenuButtonCount] = {
    {"campaign", 141, kSingleMenuCampaignId, "SP_CAMPAIGN"},
    {"custom", 233, kSingleMenuCustomId, "SP_CUSTOM_MAP"},
    {"random", 329, kSingleMenuRandomId, "SP_RANDOM_MAP"},
    {"load", 425, kSingleMenuLoadId, "SP_LOAD_GAME"},
    {"back", 521, kSingleMenuBackId, "SP_BACK"},
};

CSingleMenu* g_singleMenu = nullptr;

} // namespace

CSingleMenu::CSingleMenu(CWindow* desktop) : CMenuScreen(desktop, nullptr, nullptr, nullptr, WS_VISIBLE) {
    m_background = GetImage(kBackground, nullptr);
    m_sheet = LoadButtonSheet(kButtons, kButtonWidth, kButtonHeight);
    CentreOnScreen(*this, m_background, kScreenWidth, kScreenHeight);

    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CFont* font = ui.GetInterfaceFont();
    const TColorRGB colour = ui.GetDefaultTextColour();
    for (int i = 0; i < kSingleMenuButtonCount; ++i) {
        const TSingleButton& b = kSingleButtons[i];
        const TRect r = RectAt(m_rect, kButtonLeft, b.top, kButtonWidth, kButtonHeight);
        m_buttons[i] = new CTextButton(this, &r, m_sheet, "NS", kSection, b.key, font, CAPTION_CENTRE, colour,
                                       kNone, kNone, kNone, b.id, 0, WS_VISIBLE | WS_TRANSPARENT, kNone);
        m_buttons[i]->SetHelpKey(b.help);
    }
    m_helpButton = AddHelpButton(this, true) != nullptr;
    if (CDesktop* top = GetDesktop())
        top->SetFocus(this);
    Invalidate(nullptr, TRUE);
    PostMessage(this, kSingleMenuWatchMessage, 0, 0, kSingleMenuWatchMs);
    g_singleMenu = this;
}

CSingleMenu::~CSingleMenu() {
    if (g_singleMenu == this)
        g_singleMenu = nullptr;
    if (CHelpWnd* help = GetHelpWindow())
        delete help;
    if (m_helpButton)
        RemoveHelpButton();
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_background;
    FreeSpriteSheet(m_sheet, true);
}

CTextButton* CSingleMenu::GetButton(int i) const {
    return i >= 0 && i < kSingleMenuButtonCount ? m_buttons[i] : nullptr;
}

void CSingleMenu::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_background, m_rect.left, m_rect.top);
}

LRESULT CSingleMenu::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage == kSingleMenuWatchMessage) {
        // The game loaded over the menu stands in its place now.
        if (GetGameSessionState().gameExists) {
            Invalidate(nullptr, FALSE);
            delete this;
        } else {
            PostMessage(this, kSingleMenuWatchMessage, 0, 0, kSingleMenuWatchMs);
        }
        return 1;
    }
    if (msg->dwMessage != BN_CLICKED)
        return 0;
    Command(DWORD(msg->wParam));
    return 1;
}

void CSingleMenu::OnKey(DWORD code, WORD high, WORD) {
    if (code == WMSG_KEYUP && high == VK_ESCAPE)
        Command(kSingleMenuBackId);
}

void CSingleMenu::ReplaceBy(CWindow* (*opener)(CDesktop*)) {
    CDesktop* desktop = GetDesktop();
    Invalidate(nullptr, FALSE);
    delete this;
    // A screen that is not there yet leaves the player in this menu.
    if (!opener(desktop) && !GetSingleMenu())
        OpenSingleMenuScreen(desktop);
}

void CSingleMenu::Command(DWORD id) {
    switch (id) {
    case HELP_BUTTON_ID:
        OnHelpButton();
        return;
    case kSingleMenuCampaignId:
        ReplaceBy(OpenCampaignScreen);
        return;
    case kSingleMenuCustomId:
        ReplaceBy(OpenMapSelectionScreen);
        return;
    case kSingleMenuRandomId:
        ReplaceBy(OpenRandomMapSetupScreen);
        return;
    case kSingleMenuBackId:
        ReplaceBy(OpenMainMenuScreen);
        return;
    case kSingleMenuLoadId:
        OpenLoadDialog();
        return;
    default:
        return;
    }
}

CSingleMenu* GetSingleMenu() {
    return g_singleMenu;
}

CWindow* OpenSingleMenuScreen(CDesktop* desktop) {
    if (!desktop)
        return nullptr;
    if (CSingleMenu* menu = GetSingleMenu())
        return menu;
    return new CSingleMenu(desktop);
}
