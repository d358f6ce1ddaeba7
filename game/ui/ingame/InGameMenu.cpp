/*
 * Runs the in-game menu as one self-deleting popup window. OpenGameMenu creates it, the
 * constructor takes the modal key handler and, outside a network game, a pause, and the destructor
 * gives both back. Released keys and button clicks are both turned into a command id and meet in
 * CGameMenu::Command, which closes the menu before it acts. GetGameMenuState decides which buttons
 * are usable, once per opening. g_menu points at the open menu and keeps a second one from being
 * created. The install functions hook OpenGameMenu into the view's keys and the game screen.
 */
#include "game/ui/ingame/InGameMenu.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/Quests.h"
#include "game/session/SavedGame.h"
#include "game/session/StartScreens.h"
#include "game/net/NetSession.h"
#include "game/ui/frontend/SaveDialogs.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/OptionsDialog.h"
#include "game/ui/ingame/QuestsWindow.h"
#include "game/ui/ingame/ViewKeyHooks.h"

namespace {

const char kFolder[] = "IMAGES\\screens\\D_Menu\\";
const char kSection[] = "menu";
constexpr int kPauseReason = 7;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 25;
constexpr TColorRGB kNone = 0xFFFFFFFF;
// Layout 1 has its HUD below the view: the menu stands higher.
constexpr int kBottomHudLift = 60;

// One row per button, in the order of EMenuButton, since the same index is used for kButtons,
// m_buttons, m_sheets and TGameMenuState::enabled. The field top is counted from the menu's upper
// edge.
struct TMenuButton {
    const char* picture;
    const char* key;
    DWORD id;
    int top;
};

const TMenuButton kButtons[kMenuButtonCount] = {
    {"btn instructions.bmp", "inst", kMenuInstructionsId, 46},
    {"btn load.bmp", "load", kMenuLoadId, 86},
    {"btn save.bmp", "save", kMenuSaveId, 126},
    {"btn options.bmp", "opti", kMenuOptionsId, 166},
    {"btn restart.bmp", "rest", kMenuRestartId, 206},
    {"btn quit.bmp", "quit", kMenuQuitId, 246},
    {"btn back.bmp", "back", kMenuBackId, 326},
};

// Set by the constructor and cleared by the destructor. It does not own the menu, which deletes
// itself in Close.
CGameMenu* g_menu = nullptr;
bool g_installed = false;

// Prefers the desktop of the toolkit's screen window and falls back to the one of the game screen.
// The result is null when neither has one, and OpenGameMenu then does nothing.
CDesktop* GameDesktop() {
    if (CWindow* root = GetToolkitSessionServices().GetScreenWindow())
        if (root->GetDesktop())
            return root->GetDesktop();
    if (CGameScreen* screen = GetGameScreen())
        return screen->GetDesktop();
    return nullptr;
}

// Gives the index into kButtons, or -1 for an id that is not the menu's. OnMessage uses this to
// leave foreign clicks alone.
int ButtonOf(DWORD id) {
    for (int i = 0; i < kMenuButtonCount; ++i)
        if (kButtons[i].id == id)
            return i;
    return -1;
}

// Letters are compared as virtual key codes, so Shift makes no difference. VK_F1 + 8 is F9. The
// result 0 means that the key has no command, which works because no button id is 0.
DWORD CommandOfKey(WPARAM key) {
    switch (key) {
    case VK_RETURN:
    case VK_ESCAPE:
    case 'B':
        return kMenuBackId;
    case 'I':
        return kMenuInstructionsId;
    case 'L':
        return kMenuLoadId;
    case 'O':
    case VK_F1 + 8:
        return kMenuOptionsId;
    case 'Q':
        return kMenuQuitId;
    case 'R':
        return kMenuRestartId;
    case 'S':
        return kMenuSaveId;
    default:
        return 0;
    }
}

bool AnotherDialogOpen() {
    return GetLoadDialog() || GetSaveDialog() || GetQuestsWindow() || GetOptionsDialog();
}

// Stands outside the class so that the name OpenLoadDialog finds the free function. Written inside
// CGameInterface::OpenLoadDialog, the same call would find the member and recurse.
void OpenLoadFromEndGame() {
    OpenLoadDialog();
}

} // namespace

TGameMenuState GetGameMenuState() {
    TGameMenuState state;
    const TGameSessionState& session = GetGameSessionState();
    const bool network = IsNetworkGame();
    // A disabled interface counts as a cinematic, during which saving is refused.
    const bool cinematic = !GetInterfaceServices().IsInterfaceEnabled();
    TSavedGameSession save;
    save.networkGame = network;
    save.saveBlocked = session.saveBlocked != 0;
    // The quests button needs a game outside the network and at least one quest to show.
    state.enabled[kMenuButtonInstructions] = !network && CountQuests() > 0;
    state.enabled[kMenuButtonLoad] = !network;
    state.enabled[kMenuButtonSave] = session.gameExists && CanSaveGame(save) && !cinematic;
    state.enabled[kMenuButtonOptions] = true;
    state.enabled[kMenuButtonRestart] = !network;
    state.enabled[kMenuButtonQuit] = true;
    state.enabled[kMenuButtonBack] = true;
    // In a running network game the quit button changes its meaning: "disconnect" for a defeated
    // local player, "surr" otherwise, also when no setup is found for the player. In other cases
    // the default "quit" stays.
    if (network && !session.gameOver) {
        const TPlayerSetupTable& table = GetPlayerSetupTable();
        const tagPlayerSetup* local = GetPlayerSetup(table.localPlayer);
        state.quitKey = local && local->defeated ? "disconnect" : "surr";
    }
    return state;
}

CGameMenu::CGameMenu(CWindow* desktop) : CPopupWnd(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT) {
    g_menu = this;
    CToolkitSessionServices& session = GetToolkitSessionServices();
    // m_paused records that this menu made the pause, so that the destructor resumes only what was
    // paused here.
    if (!session.IsNetworkGame()) {
        session.PauseGame(kPauseReason, 0);
        m_paused = true;
    }
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    // The former handler is saved before the menu puts itself in its place; the other order would
    // save the menu itself.
    ui.GetModalKeyHandler(&m_savedHandler, &m_savedArgument);
    ui.SetModalKeyHandler(this, nullptr);

    m_background = GetImage((std::string(kFolder) + "back.bmp").c_str(), nullptr);
    // Without the picture the menu still gets a usable size, and Paint draws no background.
    const int width = m_background ? m_background->GetWidth() : 276;
    const int height = m_background ? m_background->GetHeight() : 380;
    // Right and bottom edges are inclusive, so this start value is an empty rectangle and widths
    // need + 1. On a screen from 0 to 1023 a menu 276 wide starts at (1024 - 276) / 2 = 374 and
    // ends at 649.
    TRect screen = {0, 0, -1, -1};
    GetScreenRect(&screen);
    const int left = screen.left + (screen.right - screen.left + 1 - width) / 2;
    int top = screen.top + (screen.bottom - screen.top + 1 - height) / 2;
    if (GetHudLayout().style == kHudStyleBottom)
        top -= kBottomHudLift;
    const TRect rect = {std::int16_t(left), std::int16_t(top), std::int16_t(left + width - 1),
                        std::int16_t(top + height - 1)};
    // Has to come before the buttons are made, because their rectangles are computed from m_rect.
    SetRect(&rect, TRUE, TRUE);

    const TGameMenuState state = GetGameMenuState();
    m_quitKey = state.quitKey;
    CFont* font = ui.GetInterfaceFont();
    const TColorRGB colour = ui.GetDefaultTextColour();
    for (int i = 0; i < kMenuButtonCount; ++i) {
        const TMenuButton& b = kButtons[i];
        m_sheets[i] = CreateSpriteSheet(nullptr, (std::string(kFolder) + b.picture).c_str(), kButtonWidth,
                                        kButtonHeight, 4, 1, SHEET_NO_KEY, false);
        // From 63 to 212 inclusive is 150 pixels, and top to top + 24 is 25, the size of one cell
        // of the button's sheet.
        const TRect r = {std::int16_t(m_rect.left + 63), std::int16_t(m_rect.top + b.top),
                         std::int16_t(m_rect.left + 212), std::int16_t(m_rect.top + b.top + 24)};
        // The quit caption follows the state of the game; the others come from the table.
        const char* key = i == kMenuButtonQuit ? m_quitKey : b.key;
        m_buttons[i] =
            new CTextButton(this, &r, m_sheets[i], "NRSD", kSection, key, font, CAPTION_CENTRE, colour, kNone,
                            kNone, kNone, b.id, 0, WS_VISIBLE | WS_TRANSPARENT, kNone);
        if (!state.enabled[i])
            m_buttons[i]->SetState(BTN_DISABLED);
    }
    if (CDesktop* top = GetDesktop())
        top->BringChildToTop(this, TRUE);
    Invalidate(nullptr, TRUE);
    GetViewServices().ChangeDialogCount(0, 0);
    GetViewServices().ClearSelection();
}

// Undoes the constructor's steps, whether the menu goes through Close or is deleted by another
// owner.
CGameMenu::~CGameMenu() {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CWindow* handler = nullptr;
    ui.GetModalKeyHandler(&handler, nullptr);
    // The old handler is put back only while the menu is still the current one, so a handler set
    // later is not overwritten.
    if (handler == this)
        ui.SetModalKeyHandler(m_savedHandler, m_savedArgument);
    if (g_menu == this)
        g_menu = nullptr;
    // Ends only because a deleted child leaves its parent's list. The buttons go before the sheets
    // below, which they were created with.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_background;
    for (tagSpriteSheet* sheet : m_sheets)
        FreeSpriteSheet(sheet, true);
    // Pairs with the call ChangeDialogCount(0, 0) in the constructor.
    GetViewServices().ChangeDialogCount(1, 0);
    if (m_paused)
        GetToolkitSessionServices().ResumeGame();
}

void CGameMenu::Paint(CDC* dc, const TRect*) {
    if (m_background)
        m_background->Draw(dc, m_rect.left, m_rect.top, m_background->GetWidth(), m_background->GetHeight(),
                           0, 0);
}

// Accepts any index, so a failed ButtonOf may be passed on. A button that was not created counts
// as disabled.
bool CGameMenu::IsEnabled(int button) const {
    return button >= 0 && button < kMenuButtonCount && m_buttons[button] &&
           m_buttons[button]->GetState() != BTN_DISABLED;
}

// The object is gone on return, so a caller may not touch a member afterwards.
void CGameMenu::Close() {
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
}

void CGameMenu::Command(DWORD id) {
    const int button = ButtonOf(id);
    // A key acts only where its button may be used.
    if (button < 0 || !IsEnabled(button))
        return;
    // Each case closes first, so that the key handler and the pause are given back before the next
    // dialog or command starts.
    switch (id) {
    case kMenuBackId:
        Close();
        return;
    case kMenuInstructionsId:
        Close();
        OpenQuestsWindow(true);
        return;
    case kMenuLoadId:
        Close();
        OpenLoadDialog();
        return;
    case kMenuSaveId:
        Close();
        OpenSaveDialog();
        return;
    case kMenuOptionsId:
        Close();
        OpenOptionsDialog(true);
        return;
    case kMenuRestartId:
        Close();
        // A map that cannot be had again ends the game for the start screen.
        if (RestartGame() != 0)
            RequestExit(1);
        return;
    case kMenuQuitId: {
        const TGameSessionState& session = GetGameSessionState();
        // The menu itself does not pause a network game; this ends a pause of the session before
        // the player leaves it.
        if (session.netSession && session.netSession->IsPaused())
            session.netSession->Resume();
        // Copied before Close destroys the member. The text itself is a string literal and
        // outlives the menu.
        const char* key = m_quitKey;
        Close();
        // Asked anew rather than taken from the caption: if the network game ended while the menu
        // was open, the key may still be "surr", but a plain quit is issued.
        if (!IsNetworkGame() || GetGameSessionState().gameOver) {
            const std::uint8_t restart = 1;
            IssueQuitGame(&restart);
        } else if (std::string(key) == "surr") {
            IssueResign(GetGameSettings().localKingdom);
        } else {
            IssueDisconnect();
        }
        return;
    }
    default:
        return;
    }
}

LRESULT CGameMenu::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage == WMSG_KEYUP) {
        // Keys act on release. A mapped key counts as handled even if its button is disabled.
        // After Command the menu may be deleted, so only a constant is returned.
        if (const DWORD id = CommandOfKey(msg->wParam)) {
            Command(id);
            return 1;
        }
        return 0;
    }
    if (msg->dwMessage == BN_CLICKED && ButtonOf(DWORD(msg->wParam)) >= 0) {
        Command(DWORD(msg->wParam));
        return 1;
    }
    return 0;
}

void OpenGameMenu() {
    if (g_menu || AnotherDialogOpen())
        return;
    // The pointer is not kept here, as the constructor stores it in g_menu.
    if (CDesktop* desktop = GameDesktop())
        new CGameMenu(desktop);
}

CGameMenu* GetGameMenu() {
    return g_menu;
}

// ---- The end-game screen's load dialog ----

void CGameInterface::OpenLoadDialog() {
    OpenLoadFromEndGame();
}

// ---- Installation ----

void InstallGameMenu() {
    TViewKeyHooks& keys = GetViewKeyHooks();
    // Hooks that are already taken are left as they are, so another handler survives the
    // installation.
    if (!keys.openMenu)
        keys.openMenu = OpenGameMenu;
    if (!keys.openOptions)
        keys.openOptions = OpenOptionsFromKey;
    TGameScreenDialogs& dialogs = GetGameScreenDialogs();
    if (!dialogs.openMenu)
        dialogs.openMenu = OpenGameMenu;
    g_installed = true;
}

void RemoveGameMenu() {
    if (!g_installed)
        return;
    TViewKeyHooks& keys = GetViewKeyHooks();
    // Only hooks that still hold this file's functions are cleared.
    if (keys.openMenu == OpenGameMenu)
        keys.openMenu = nullptr;
    if (keys.openOptions == OpenOptionsFromKey)
        keys.openOptions = nullptr;
    TGameScreenDialogs& dialogs = GetGameScreenDialogs();
    // A std::function cannot be compared with a function, so the stored pointer is fetched through
    // target and compared. It is null when something of another type is stored.
    if (auto* fn = dialogs.openMenu.target<void (*)()>(); fn && *fn == OpenGameMenu)
        dialogs.openMenu = nullptr;
    g_installed = false;
}

// g_installed alone is not enough, since installation may have left a foreign key hook in place or
// one may have been changed later.
bool IsGameMenuInstalled() {
    TViewKeyHooks& keys = GetViewKeyHooks();
    return g_installed && keys.openMenu == OpenGameMenu && keys.openOptions == OpenOptionsFromKey;
}
