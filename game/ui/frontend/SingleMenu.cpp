/*
 * Shows the single-player menu and turns its clicks into screen changes. Clicks arrive as
 * BN_CLICKED with the control id in wParam, and Escape feeds the back id into the same Command, so
 * both inputs share one path. Beside that runs a watch message that posts itself again while no
 * game exists; once one exists, the menu deletes itself. A file-level pointer names the live menu,
 * and the opener hands that one back instead of building a second.
 */
#include "game/ui/frontend/SingleMenu.h"

#include "compat/VirtualKeys.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/session/GameSession.h"
#include "game/ui/frontend/FrontEndScreens.h"
#include "game/ui/frontend/SaveDialogs.h"

namespace {

const TFrontMenuButton kSingleButtons[kSingleMenuButtonCount] = {
    {"campaign", 141, kSingleMenuCampaignId, "SP_CAMPAIGN"},
    {"custom", 233, kSingleMenuCustomId, "SP_CUSTOM_MAP"},
    {"random", 329, kSingleMenuRandomId, "SP_RANDOM_MAP"},
    {"load", 425, kSingleMenuLoadId, "SP_LOAD_GAME"},
    {"back", 521, kSingleMenuBackId, "SP_BACK"},
};
const TFrontMenuLayout kLayout = {"IMAGES\\screens\\S_SinglePlayer\\back.bmp",
                                  "IMAGES\\screens\\S_SinglePlayer\\btn.bmp",
                                  "singlescr",
                                  299,
                                  kSingleButtons,
                                  kSingleMenuButtonCount};

CSingleMenu* g_singleMenu = nullptr;

} // namespace

CSingleMenu::CSingleMenu(CWindow* desktop) : CFrontMenu(desktop, kLayout) {
    m_helpButton = AddHelpButton(this, true) != nullptr;
    Invalidate(nullptr, TRUE);
    // Starts the chain: handling one watch message posts the next, so a single post here keeps one
    // check pending.
    PostMessage(this, kSingleMenuWatchMessage, 0, 0, kSingleMenuWatchMs);
    g_singleMenu = this;
}

CSingleMenu::~CSingleMenu() {
    // A newer menu may have registered itself since, and its pointer must survive the end of this
    // one.
    if (g_singleMenu == this)
        g_singleMenu = nullptr;
    if (CHelpWnd* help = GetHelpWindow())
        delete help;
    if (m_helpButton)
        RemoveHelpButton(this);
}

LRESULT CSingleMenu::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage == kSingleMenuWatchMessage) {
        // The game loaded over the menu stands in its place now.
        if (GetGameSessionState().gameExists) {
            Invalidate(nullptr, FALSE);
            // No member may be read after this, so the branch posts no further watch message and
            // just returns.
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
    // The release counts; a key-down message for Escape passes without effect.
    if (code == WMSG_KEYUP && high == VK_ESCAPE)
        Command(kSingleMenuBackId);
}

void CSingleMenu::Command(DWORD id) {
    switch (id) {
    case HELP_BUTTON_ID:
        OnHelpButton();
        return;
    case kSingleMenuCampaignId:
        ReplaceBy(OpenCampaignScreen, OpenSingleMenuScreen);
        return;
    case kSingleMenuCustomId:
        ReplaceBy(OpenMapSelectionScreen, OpenSingleMenuScreen);
        return;
    case kSingleMenuRandomId:
        ReplaceBy(OpenRandomMapSetupScreen, OpenSingleMenuScreen);
        return;
    case kSingleMenuBackId:
        ReplaceBy(OpenMainMenuScreen, OpenMainMenuScreen);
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
    // The result may be a menu that already stood, so a caller can't take it as freshly built.
    if (CSingleMenu* menu = GetSingleMenu())
        return menu;
    return new CSingleMenu(desktop);
}
