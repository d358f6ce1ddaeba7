/*
 * Builds and runs two modal-looking windows of a network game, one offering to leave at once and
 * one listing the players still awaited. Each constructor records its dialog in a file-level
 * pointer, takes the keyboard focus, masks the rain and disables the menu button; the destructor
 * undoes these steps, so deleting a dialog is enough to restore the screen. The wait dialog drives
 * itself with a delayed message to its own window, comparing the session's tick with the one
 * stored at opening. The open, query and delete functions at the end work through the same two
 * pointers, which hold at most one dialog of each kind.
 */
#include "game/ui/ingame/DisconnectDialogs.h"

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/net/NetSession.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/platform/windows/toolkit/WeatherServices.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SessionMessages.h"
#include "game/session/StartScreens.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/OrdersPanel.h"
#include "game/ui/ingame/PopupSupport.h"
#include "gamedata/defs/Strings.h"

#include <cstdio>

namespace {

const char kDisconnectBack[] = "IMAGES\\screens\\D_Disconnect\\back.bmp";
const char kDisconnectButton[] = "IMAGES\\screens\\D_Disconnect\\disconnect.bmp";
const char kWaitBack[] = "IMAGES\\screens\\D_Wait4Players\\back.bmp";
const char kWaitButton[] = "IMAGES\\screens\\D_Wait4Players\\quitbtn.bmp";
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 25;
constexpr TColorRGB kNone = 0xFFFFFFFF;
constexpr int kLineHeight = 18;
// The message box's Yes and No.
constexpr UINT kYesNo = 4;

CDisconnectDialog* g_disconnect = nullptr;
CWaitPlayersDialog* g_wait = nullptr;
// Set when the wait dialog is constructed and read by both its painting and its timer, so the list
// and the decision to close use the same starting tick.
std::uint32_t g_waitStartTick = 0;

// The HUD's menu button: out of use while a dialog of the network is open.
void SetMenuButtonEnabled(bool enabled) {
    if (CGameScreen* screen = GetGameScreen())
        if (CStateButton* menu = screen->GetButton(0))
            menu->SetState(enabled ? BTN_NORMAL : BTN_DISABLED);
}

tagSpriteSheet* ButtonSheet(const char* path) {
    // The caller owns the sheet: each dialog frees its own in its destructor.
    return CreateSpriteSheet(nullptr, path, kButtonWidth, kButtonHeight, 4, 1, SHEET_NO_KEY, false);
}

CTextButton* LeaveButton(CWindow* parent, const TRect& at, tagSpriteSheet* sheet) {
    const TColorRGB colour = kCaptionColour;
    return new CTextButton(parent, &at, sheet, "NRSD", "msg", "disconnect",
                           GetInterfaceFont(kFontArial12Bold), CAPTION_CENTRE, colour, kNone, kNone, kNone,
                           kDisconnectButtonId, 0, WS_VISIBLE | WS_TRANSPARENT, kNone);
}

// A missing string becomes an empty one, so callers can pass the result on without a null check.
const char* Text(const char* section, const char* key) {
    const char* text = GetString(section, key, 0);
    return text ? text : "";
}

// Session slots and player numbers are different indexes, so the slot is translated before the
// setup is looked up. A slot of kMaxPlayers or more gives null.
const tagPlayerSetup* SessionPlayer(WORD slot) {
    return slot < kMaxPlayers ? GetPlayerSetup(GetSlotPlayerNumber(slot)) : nullptr;
}

} // namespace

// ---- The disconnect dialog ----

namespace {

// A dialog that took the keyboard gives it back to the game's keys when it
// goes, or no key of the game would work after it.
void GiveBackKeys(CWindow* dialog) {
    // No focus at all is treated like focus on the dialog. If another window has taken the
    // keyboard in the meantime, it keeps it.
    CDesktop* desktop = dialog->GetDesktop();
    if (desktop && (desktop->GetFocus() == dialog || desktop->GetFocus() == nullptr))
        RestoreHotkeyFocus();
}

} // namespace

CDisconnectDialog::CDisconnectDialog(CWindow* parent, std::uint32_t restart)
    : CWindow(parent, nullptr, WS_VISIBLE | WS_TRANSPARENT), m_restart(restart) {
    g_disconnect = this;
    m_background = GetImage(kDisconnectBack, nullptr);
    m_buttonSheet = ButtonSheet(kDisconnectButton);
    // Without the picture the dialog still opens at a fallback size that holds the button: 132 +
    // 25 = 157, within 180.
    const int width = m_background ? m_background->GetWidth() : 300;
    const int height = m_background ? m_background->GetHeight() : 180;
    const TRect rect = CentredRect(GameScreenRect(this), width, height);
    SetRect(&rect, TRUE, TRUE);
    // Placed relative to m_rect, so this has to follow SetRect.
    m_button = LeaveButton(this, RectAt(m_rect, 75, 132, kButtonWidth, kButtonHeight), m_buttonSheet);
    if (CDesktop* desktop = GetDesktop())
        desktop->SetFocus(this);
    GetToolkitWeatherServices().AddRainMaskRect(m_rect);
    SetMenuButtonEnabled(false);
}

CDisconnectDialog::~CDisconnectDialog() {
    if (g_disconnect == this)
        g_disconnect = nullptr;
    // The loop ends because a deleted child drops out of its parent's list. The button goes here,
    // before the sheet it draws from is freed below.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_background;
    FreeSpriteSheet(m_buttonSheet, true);
    Invalidate(nullptr, FALSE);
    GetToolkitWeatherServices().RemoveRainMaskRect(m_rect);
    SetMenuButtonEnabled(true);
    GiveBackKeys(this);
}

void CDisconnectDialog::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    CFont* font = GetInterfaceFont(kFontArial12Bold);
    DrawTextLine(dc, font, m_rect.left + 35, m_rect.top + 35, Text("vm", "discon1"), kCaptionColour);
    DrawTextLine(dc, font, m_rect.left + 35, m_rect.top + 55, Text("vm", "discon2"), kCaptionColour);
}

LRESULT CDisconnectDialog::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage != BN_CLICKED || DWORD(msg->wParam) != kDisconnectButtonId)
        return 0;
    // m_restart has to be read before the dialog deletes itself; after that only a constant is
    // returned.
    RequestExit(int(m_restart));
    // ModifyStyle takes the bits to add first and the bits to remove second, so this hides the
    // dialog.
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
    return 1;
}

// ---- The wait-for-players dialog ----

std::vector<std::string> AwaitedPlayerLines(const TNetSession& session, std::uint32_t startTick) {
    std::vector<std::string> lines;
    if (session.GetCurrentTick() > startTick)
        return lines;
    // A slot is listed only if it passes every test below. With present mask 1011 in binary and
    // local slot 0, slots 1 and 3 remain; if slot 3's tick is complete, only slot 1 is listed.
    for (WORD p = 0; p < session.GetSlotCount() && p < NETSESSION_MAX_SLOTS; ++p) {
        const tagPlayerSetup* setup = SessionPlayer(p);
        if (p == session.GetLocalPlayer() || !(session.GetPresentMask() & (1u << p)) || !setup ||
            !setup->inUse || setup->controller != kControllerPerson || session.IsTickComplete(p))
            continue;
        std::string line = setup->name;
        const char* status = GetWaitScreenText(p);
        if (status && *status)
            line += std::string(" - ") + status;
        lines.push_back(line);
    }
    return lines;
}

CWaitPlayersDialog::CWaitPlayersDialog(CWindow* parent)
    : CWindow(parent, nullptr, WS_VISIBLE | WS_TRANSPARENT) {
    g_wait = this;
    const TNetSession* session = GetGameSessionState().netSession;
    // Without a session the start tick is 0, and the first timer message closes the dialog.
    g_waitStartTick = session ? session->GetCurrentTick() : 0;
    m_background = GetImage(kWaitBack, nullptr);
    m_buttonSheet = ButtonSheet(kWaitButton);
    const int width = m_background ? m_background->GetWidth() : 300;
    const int height = m_background ? m_background->GetHeight() : 310;
    const TRect rect = CentredRect(GameScreenRect(this), width, height);
    SetRect(&rect, TRUE, TRUE);
    m_button = LeaveButton(this, RectAt(m_rect, 75, 264, kButtonWidth, kButtonHeight), m_buttonSheet);
    if (CDesktop* desktop = GetDesktop())
        desktop->SetFocus(this);
    GetToolkitWeatherServices().AddRainMaskRect(m_rect);
    PostMessage(this, kWaitPlayersTimer, 0, 0, 1);
    SetMenuButtonEnabled(false);
    // Remembered only if a panel was there to hide, so the destructor doesn't show one this dialog
    // never hid.
    if (COrdersButtons* panel = GetOrdersButtons()) {
        panel->ModifyStyle(0, WS_VISIBLE, TRUE);
        m_panelHidden = true;
    }
}

CWaitPlayersDialog::~CWaitPlayersDialog() {
    if (g_wait == this)
        g_wait = nullptr;
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_background;
    FreeSpriteSheet(m_buttonSheet, true);
    Invalidate(nullptr, FALSE);
    GetToolkitWeatherServices().RemoveRainMaskRect(m_rect);
    SetMenuButtonEnabled(true);
    if (m_panelHidden)
        if (COrdersButtons* panel = GetOrdersButtons())
            panel->ModifyStyle(WS_VISIBLE, 0, TRUE);
    GetViewServices().UpdateOrdersPanel(0);
    GiveBackKeys(this);
}

void CWaitPlayersDialog::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    CFont* font = GetInterfaceFont(kFontArial12Bold);
    int y = m_rect.top + 30;
    DrawTextLine(dc, font, m_rect.left + 30, y, Text("viewmsg", "wait_players"), kCaptionColour);
    const TNetSession* session = GetGameSessionState().netSession;
    if (!session)
        return;
    // The list is gathered afresh at each paint, so invalidating the window is enough to update
    // names and status texts. The first name stands at 30 + 18 = 48 below the top, the second at
    // 66.
    for (const std::string& line : AwaitedPlayerLines(*session, g_waitStartTick)) {
        y += kLineHeight;
        DrawTextLine(dc, font, m_rect.left + 30, y, line.c_str(), kCaptionColour);
    }
}

bool CWaitPlayersDialog::OnTimer() {
    const TNetSession* session = GetGameSessionState().netSession;
    // With a start tick of 0 the dialog waits while the current tick is 0 and closes at 1. It also
    // closes when the session or the game is gone.
    if (session && session->GetCurrentTick() <= g_waitStartTick && GetGameSessionState().gameExists) {
        Invalidate(nullptr, TRUE);
        // Each posted message arrives once, so waiting goes on only if it is posted again.
        PostMessage(this, kWaitPlayersTimer, 0, 0, kWaitPlayersPeriodMs);
        return false;
    }
    ModifyStyle(0, WS_VISIBLE, TRUE);
    // Deleted before the defeat check, so IsWaitingForPlayers is already false while that runs. No
    // member may be used from here on.
    delete this;
    GetGameSessionServices().CheckDefeatedPlayers();
    return true;
}

LRESULT CWaitPlayersDialog::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage == kWaitPlayersTimer) {
        // The dialog may no longer exist after this call, so the handler returns at once.
        OnTimer();
        return 1;
    }
    if (msg->dwMessage != BN_CLICKED || DWORD(msg->wParam) != kDisconnectButtonId)
        return 0;
    // Any answer other than 1 leaves the dialog open and the waiting continues.
    if (SystemMessageBox(Text("q", "quit"), Text("q", "quit_title"), kYesNo) == 1) {
        RequestExit(1);
        ModifyStyle(0, WS_VISIBLE, TRUE);
        delete this;
    }
    return 1;
}

// ---- The session's reports ----

void ShowWaitResponse(std::uint16_t playerMask) {
    const TNetSession* session = GetGameSessionState().netSession;
    if (!session)
        return;
    // The mask has 16 bits, hence the limit. With mask 0x0006 and local slot 1, only slot 2 is
    // reported.
    for (WORD p = 0; p < session->GetSlotCount() && p < 16; ++p) {
        if (!(playerMask & (1u << p)) || p == session->GetLocalPlayer())
            continue;
        if (const tagPlayerSetup* setup = SessionPlayer(p))
            GetInterfaceServices().AddViewMessage("wait_response", setup->name);
    }
}

void OpenDisconnectDialog(std::uint32_t restart) {
    // The old dialog must go before the new one is built: its destructor enables the menu button,
    // which the new constructor then disables again.
    if (g_disconnect) {
        g_disconnect->ModifyStyle(0, WS_VISIBLE, TRUE);
        delete g_disconnect;
    }
    // Popups of the desktop stand in front of the main view and the panels.
    if (CDesktop* desktop = FindGameDesktop())
        new CDisconnectDialog(desktop, restart);
}

void OpenWaitPlayersDialog() {
    // An open dialog is kept, since constructing a second would overwrite the shared start tick.
    if (g_wait)
        return;
    if (CDesktop* desktop = FindGameDesktop())
        new CWaitPlayersDialog(desktop);
}

CDisconnectDialog* GetDisconnectDialog() {
    return g_disconnect;
}

CWaitPlayersDialog* GetWaitPlayersDialog() {
    return g_wait;
}

void RefreshWaitPlayersDialog() {
    if (g_wait)
        g_wait->Invalidate(nullptr, TRUE);
}

bool IsWaitingForPlayers() {
    return g_wait != nullptr;
}

void DeleteNetworkDialogs() {
    // The list holds copies of both pointers, so the destructors can clear the globals during the
    // loop. Calling this with nothing open does nothing.
    for (CWindow* dialog : {static_cast<CWindow*>(g_disconnect), static_cast<CWindow*>(g_wait)})
        if (dialog) {
            dialog->ModifyStyle(0, WS_VISIBLE, TRUE);
            delete dialog;
        }
}
