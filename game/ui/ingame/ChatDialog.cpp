/*
 * Shows the in-game chat window and turns a typed line into a call of ExecuteChatCommand. The
 * recipients, the chosen mode, the expanded flag and the line history live in g_state, so they
 * outlast each dialog, while g_dialog points to the one that is open. Button clicks and the entry
 * box's key notices arrive in OnMessage, which hands them to OnCommand and OnKey; these change
 * g_state and bring the controls in line through Layout and ShowMode. Return and Escape destroy
 * the dialog, and its destructor undoes what the constructor set up. InstallChat hooks the dialog
 * into the view keys and the game screen.
 */
#include "game/ui/ingame/ChatDialog.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/WeatherServices.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/ingame/ChatCommands.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/PopupSupport.h"
#include "game/ui/ingame/ViewKeyHooks.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

TChatDialogState g_state;
// Set by the constructor and cleared by the destructor; OpenChatDialog tests it, so a second
// dialog is not opened over the first.
CChatDialog* g_dialog = nullptr;

const char kFolder[] = "IMAGES\\SCREENS\\D_CHAT\\";
const char kCommon[] = "IMAGES\\screens\\common\\";
// The three mode tables share one index, and button i gets the id kChatAlliesId + i. ShowMode
// subtracts that id to find the button again, so the order here must match the order of the ids.
const char* const kModeSheets[4] = {"Allies.bmp", "Enemies.bmp", "All.bmp", "custom.bmp"};
const char* const kModeHelp[4] = {"CH_ALLIES", "CH_ENEMIES", "CH_ALL", "CH_CUSTOM"};
constexpr int kModeX[4] = {37, 93, 149, 425};
constexpr int kModeSize = 28;
constexpr int kCustomSize = 48;
constexpr int kCheckSize = 31;
constexpr int kBarSize = 13;
constexpr int kRowTop = 152;
constexpr int kRowStep = 32;
constexpr int kPauseReason = 7;
constexpr TColorRGB kEntryColour = MakeColorRGB(25, 163, 226);
constexpr TColorRGB kNoColour = 0xFFFFFFFF;

std::string Path(const char* folder, const char* file) {
    return std::string(folder) + file;
}

tagSpriteSheet* LoadSheet(const char* file, int width, int height, int columns) {
    return CreateSpriteSheet(nullptr, Path(kCommon, file).c_str(), width, height, columns, 1, SHEET_NO_KEY,
                             false);
}

// Players fill two columns, left then right: rows 0, 2, 4 stand at x 37 and rows 1, 3, 5 at x 255,
// relative to the dialog.
int RowX(int row) {
    return row % 2 == 0 ? 37 : 255;
}

// Two neighbouring rows share a height because of the integer division: rows 0 and 1 give 152,
// rows 2 and 3 give 184, row 7 gives 3 * 32 + 152 = 248.
int RowY(int row) {
    return (row / 2) * kRowStep + kRowTop;
}

// The right and bottom edges belong to the rectangle, hence the - 1: left 37 with width 28 ends at
// 64. Code that takes a size back from a rectangle has to add the 1 again.
TRect MakeRect(int left, int top, int width, int height) {
    return {std::int16_t(left), std::int16_t(top), std::int16_t(left + width - 1),
            std::int16_t(top + height - 1)};
}

// The clamp keeps loops over players inside the per-player arrays, whatever count the setup table
// holds.
int PlayerCount() {
    return std::clamp<int>(GetPlayerSetupTable().playerCount, 0, kChatPlayers);
}

// A null picture draws nothing, so callers pass their pointers untested.
void DrawImage(CDC* dc, CImage* image, int x, int y) {
    if (image)
        image->Draw(dc, x, y, image->GetWidth(), image->GetHeight(), 0, 0);
}

} // namespace

// ---- Program-lifetime state ----

TChatDialogState& GetChatDialogState() {
    return g_state;
}

// Resets only who gets the lines; the history and the expanded flag stay as they are.
void ResetChatRecipients() {
    std::fill(std::begin(g_state.recipients), std::end(g_state.recipients), std::uint8_t{1});
    g_state.mode = kChatAllId;
}

void ResetChatDialogState() {
    g_state = TChatDialogState{};
}

// Keeps the newest kChatHistorySize lines, oldest first. Null is ignored, but empty and repeated
// lines are stored like others.
void AddChatHistory(const char* line) {
    if (!line)
        return;
    if (g_state.historyCount == kChatHistorySize) {
        // The full list moves down by one slot, which drops the oldest line. Source and target
        // overlap, so this has to be memmove and not memcpy.
        std::memmove(g_state.history[0], g_state.history[1],
                     sizeof g_state.history - sizeof g_state.history[0]);
        --g_state.historyCount;
    }
    char* slot = g_state.history[g_state.historyCount++];
    // strncpy writes no terminator when the line fills the slot, so the last byte is set by hand;
    // longer lines are cut.
    std::strncpy(slot, line, kChatHistoryLine - 1);
    slot[kChatHistoryLine - 1] = 0;
}

// The local player counts as an ally of himself, even without a team. If he has no team, everybody
// else is an enemy, because two players with kChatNoTeam must not pass as team mates.
bool IsChatAlly(int player) {
    const TPlayerSetupTable& table = GetPlayerSetupTable();
    if (player == table.localPlayer)
        return true;
    const tagPlayerSetup* local = GetPlayerSetup(table.localPlayer);
    if (!local || !local->inUse || local->team == kChatNoTeam)
        return false;
    const tagPlayerSetup* other = GetPlayerSetup(player);
    return other && other->team == local->team;
}

// ---- The dialog ----

CChatDialog::CChatDialog(CWindow* parent) : CDialog(parent, nullptr, WS_VISIBLE) {
    g_dialog = this;
    m_backBig = GetImage(Path(kFolder, "back_big.bmp").c_str(), nullptr);
    m_backSmall = GetImage(Path(kFolder, "back_small.bmp").c_str(), nullptr);
    m_row = GetImage(Path(kFolder, "row.bmp").c_str(), nullptr);
    m_shieldGreen = GetImage(Path(kFolder, "shield_green.bmp").c_str(), nullptr);
    m_shieldRed = GetImage(Path(kFolder, "shield_red.bmp").c_str(), nullptr);
    m_shieldNeutral = GetImage(Path(kFolder, "shield_neutral.bmp").c_str(), nullptr);
    // Every mode sheet has frames of 28 x 28, the custom one too (its
    // button only takes clicks on a larger square): read as 48 x 48 frames,
    // its picture showed one frame and the cut half of the other.
    for (int i = 0; i < 4; ++i)
        m_modeSheets[i] = LoadSheet(kModeSheets[i], kModeSize, kModeSize, 2);
    m_colourBars = LoadSheet("color bars.bmp", kBarSize, kBarSize, 8);
    m_checkSheet = LoadSheet("chk.bmp", kCheckSize, kCheckSize, 2);

    // Centred on the display by the big background, 80 pixels lower.
    const int width = m_backBig ? m_backBig->GetWidth() : 490;
    const int height = m_backBig ? m_backBig->GetHeight() : 290;
    // This rectangle has extent zero, since right - left + 1 is 0; it stays in use when there is
    // no parent.
    TRect screen = {0, 0, -1, -1};
    if (parent)
        parent->GetRect(&screen);
    // On a parent 1024 pixels wide, a dialog of width 490 starts at (1024 - 490) / 2 = 267.
    const int left = screen.left + (screen.right - screen.left + 1 - width) / 2;
    const int top = screen.top + (screen.bottom - screen.top + 1 - height) / 2 + 80;
    const TRect whole = MakeRect(left, top, width, height);
    // The dialog first takes the size of the big background. The children below are placed from
    // the same left and top, and Layout later changes only the width and height, so their places
    // stay right in both sizes.
    CWindow::SetRect(&whole, FALSE, FALSE);

    const TRect entryRect = {std::int16_t(left + 45), std::int16_t(top + 58), std::int16_t(left + 449),
                             std::int16_t(top + 74)};
    m_entry = new CEditBox(this, GetInterfaceFont(kFontArial12Bold), &entryRect, m_text, kChatEntryMax,
                           WS_VISIBLE | EBS_NOTIFY, 0);
    m_entry->SetColors(kNoColour, kEntryColour);

    for (int i = 0; i < 4; ++i) {
        const int size = i == 3 ? kCustomSize : kModeSize;
        const TRect r = MakeRect(left + kModeX[i], top + 87, size, size);
        m_modes[i] = new CStateButton(this, &r, m_modeSheets[i], kChatAlliesId + DWORD(i), "NS",
                                      WS_VISIBLE | BS_WHOLERECT, 0);
        m_modes[i]->SetHelpKey(kModeHelp[i]);
    }

    const TPlayerSetupTable& table = GetPlayerSetupTable();
    m_rows = PlayerCount();
    for (int i = 0; i < m_rows; ++i) {
        const int x = left + RowX(i);
        const int y = top + RowY(i);
        const TRect check = MakeRect(x, y, kCheckSize, kCheckSize);
        // The last argument is the row index, which comes back as userValue in OnCommand; all the
        // check boxes share the id kChatPlayerId.
        m_checks[i] = new CStateButton(this, &check, m_checkSheet, kChatPlayerId, "NS",
                                       WS_VISIBLE | BS_WHOLERECT, DWORD(i));
        m_checks[i]->SetHelpKey("CH_SELECT_PLAYER");
        const TRect name = MakeRect(x + 92, y + 8, 107, 15);
        m_names[i] = new CCaptionCtl(this, &name, 0, 0x103);
        m_names[i]->SetFont(GetInterfaceFont(kFontSmall), FALSE);
        // Rows count from 0 but players from 1, so row i shows player i + 1, and recipients[i]
        // belongs to that same player.
        m_names[i]->SetText(table.players[i + 1].name, FALSE);
        m_names[i]->SetHelpKey("CH_NAMES");
        const TRect bar = MakeRect(x + 41, y + 8, kBarSize, kBarSize);
        // The dialog paints the colour; the control answers its help.
        m_bars[i] = new CHelpCtl(this, &bar, kChatColourBarId, WS_VISIBLE);
        m_bars[i]->SetHelpKey("CH_COLORS");
    }

    // Right of the help button in the top-left corner (50 pixels wide).
    const TRect titleRect = {std::int16_t(left + 56), std::int16_t(top + 34), std::int16_t(left + 255),
                             std::int16_t(top + 49)};
    m_title = new CCaptionCtl(this, &titleRect, 0, 0x103);
    m_title->SetFont(GetInterfaceFont(kFontArial14Bold), FALSE);
    m_title->SetText(KeptText(GetString("chat", "t_chat", 0)), FALSE);

    // One past the newest line, so the first press of Up shows the newest.
    m_historyPosition = g_state.historyCount;
    // Needs m_rows and the row controls made above, as it sets their state and visibility.
    Layout();
    ShowMode(g_state.mode);
    if (m_pDesktop)
        m_pDesktop->SetFocus(m_entry);
    GetViewServices().ChangeDialogCount(0, 0);
    CToolkitSessionServices& session = GetToolkitSessionServices();
    // A network game runs on while the dialog is open. m_paused records that this dialog paused
    // the game, so the destructor resumes only what was paused here.
    if (!session.IsNetworkGame()) {
        session.PauseGame(kPauseReason, 0);
        m_paused = true;
    }
    // The small help button: the large one would reach over the text entry.
    m_help = AddHelpButton(this, false);
}

CChatDialog::~CChatDialog() {
    // After this OpenChatDialog can open a new dialog, and RemoveChat has no stale pointer to
    // delete.
    if (g_dialog == this)
        g_dialog = nullptr;
    if (m_rainMask >= 0)
        GetToolkitWeatherServices().RemoveRainMaskRect(m_rect);
    if (GetHelpWindow())
        OnHelpButton();
    if (m_help)
        RemoveHelpButton(this);
    // The controls that draw from the sheets go first.
    while (CWindow* child = GetFirstChild())
        delete child;
    for (tagSpriteSheet* sheet : m_modeSheets)
        FreeSpriteSheet(sheet, true);
    FreeSpriteSheet(m_colourBars, true);
    FreeSpriteSheet(m_checkSheet, true);
    for (CImage* image : {m_backBig, m_backSmall, m_row, m_shieldGreen, m_shieldRed, m_shieldNeutral})
        delete image;
    // Pairs with the ChangeDialogCount call in the constructor.
    GetViewServices().ChangeDialogCount(1, 0);
    if (m_paused)
        GetToolkitSessionServices().ResumeGame();
    RestoreHotkeyFocus();
}

// The mask is removed by its rectangle, so m_rect must still be the one that was added. Layout
// therefore takes the mask away before it resizes the dialog.
void CChatDialog::UpdateRainMask() {
    CToolkitWeatherServices& weather = GetToolkitWeatherServices();
    if (m_rainMask >= 0)
        weather.RemoveRainMaskRect(m_rect);
    weather.AddRainMaskRect(m_rect);
    m_rainMask = 1;
}

// Brings the window in line with g_state: its size follows the background in use, the boxes follow
// the recipients, and the row controls show only while expanded. The top-left corner stays put;
// without a picture the present size is kept.
void CChatDialog::Layout() {
    CImage* back = g_state.expanded ? m_backBig : m_backSmall;
    const int width = back ? back->GetWidth() : m_rect.right - m_rect.left + 1;
    const int height = back ? back->GetHeight() : m_rect.bottom - m_rect.top + 1;
    if (m_rainMask >= 0)
        GetToolkitWeatherServices().RemoveRainMaskRect(m_rect);
    // Tells UpdateRainMask that no mask is set, so it does not remove one a second time with the
    // new rectangle.
    m_rainMask = -1;
    // Marks the old area before the size changes, so that what a shrinking dialog uncovers is
    // redrawn too; the call at the end covers the new area.
    Invalidate(nullptr, TRUE);
    const TRect r = MakeRect(m_rect.left, m_rect.top, width, height);
    CWindow::SetRect(&r, FALSE, FALSE);
    for (int i = 0; i < m_rows; ++i) {
        m_checks[i]->SetState(g_state.recipients[i] ? BTN_PRESSED : BTN_NORMAL);
        const DWORD add = g_state.expanded ? WS_VISIBLE : 0;
        const DWORD remove = g_state.expanded ? 0 : WS_VISIBLE;
        for (CWindow* control : {static_cast<CWindow*>(m_checks[i]), static_cast<CWindow*>(m_names[i]),
                                 static_cast<CWindow*>(m_bars[i])})
            control->ModifyStyle(add, remove, FALSE);
    }
    UpdateRainMask();
    Invalidate(nullptr, TRUE);
}

// Releases the button of the old mode before it presses the new one, which also works when both
// are the same. A value outside the four mode ids leaves g_state.mode unchanged.
void CChatDialog::ShowMode(DWORD mode) {
    if (g_state.mode >= kChatAlliesId && g_state.mode <= kChatCustomId)
        m_modes[g_state.mode - kChatAlliesId]->SetState(BTN_NORMAL);
    if (mode >= kChatAlliesId && mode <= kChatCustomId) {
        m_modes[mode - kChatAlliesId]->SetState(BTN_PRESSED);
        g_state.mode = mode;
    }
    Invalidate(nullptr, TRUE);
}

void CChatDialog::OnCommand(DWORD id, DWORD userValue) {
    const int players = PlayerCount();
    switch (id) {
    case kChatAlliesId:
    case kChatEnemiesId:
        // Each flag is set when being an ally agrees with the button pressed. For an ally, Allies
        // compares true with true and gives 1, Enemies compares true with false and gives 0; so
        // Enemies also leaves out the local player.
        for (int p = 1; p <= players; ++p)
            g_state.recipients[p - 1] = IsChatAlly(p) == (id == kChatAlliesId) ? 1 : 0;
        Layout();
        ShowMode(id);
        break;
    case kChatAllId:
        std::fill(std::begin(g_state.recipients), std::end(g_state.recipients), std::uint8_t{1});
        Layout();
        ShowMode(id);
        break;
    case kChatCustomId:
        // The custom button only opens or closes the player rows. The mode and the recipients
        // stay, and ShowMode presses the button of the current mode again.
        g_state.expanded ^= 1;
        Layout();
        ShowMode(g_state.mode);
        break;
    case kChatPlayerId:
        if (userValue < DWORD(m_rows)) {
            // Changing a single player turns the mode into custom, as the choice need no longer
            // match one of the other three buttons.
            g_state.recipients[userValue] ^= 1;
            m_checks[userValue]->SetState(g_state.recipients[userValue] ? BTN_PRESSED : BTN_NORMAL);
            ShowMode(kChatCustomId);
        }
        break;
    case kChatHelpId:
        OnHelpButton();
        break;
    default:
        break;
    }
    // A click may take the focus from the text entry; giving it back lets the player type on at
    // once.
    if (m_pDesktop && m_entry)
        m_pDesktop->SetFocus(m_entry);
}

void CChatDialog::SetEntryText(const char* text) {
    std::strncpy(m_text, text, kChatEntryMax);
    m_text[kChatEntryMax] = 0;
    m_entry->SetText(m_text);
    m_entry->SetCaret(int(std::strlen(m_text)));
}

// The line is copied first because m_text dies with the dialog. The dialog is deleted before the
// command runs, so a paused game is resumed and the focus restored by then. Nothing may touch a
// member after the delete.
void CChatDialog::Send() {
    const std::string line = m_text;
    AddChatHistory(line.c_str());
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
    ExecuteChatCommand(line.c_str());
}

void CChatDialog::OnKey(DWORD code, WORD high, WORD low) {
    if (code == WMSG_KEYUP) {
        switch (high) {
        // Send and the Escape case destroy this object, so both must return without reaching
        // CDialog::OnKey below.
        case VK_RETURN:
            Send();
            return;
        case VK_ESCAPE:
            ModifyStyle(0, WS_VISIBLE, TRUE);
            delete this;
            return;
        case VK_UP:
            if (m_historyPosition > 0)
                SetEntryText(g_state.history[--m_historyPosition]);
            return;
        case VK_DOWN:
            if (m_historyPosition < g_state.historyCount) {
                ++m_historyPosition;
                SetEntryText(m_historyPosition < g_state.historyCount ? g_state.history[m_historyPosition]
                                                                      : "");
            }
            return;
        default:
            break;
        }
    }
    CDialog::OnKey(code, high, low);
}

LRESULT CChatDialog::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    // The entry box holds the focus, so key releases come as its notifications and are passed on
    // as plain key-up codes. OnKey may have deleted the dialog, so only a constant is returned
    // afterwards.
    case EBN_KEYUP:
        OnKey(WMSG_KEYUP, WORD(msg->wParam), WORD(msg->lParam));
        return 1;
    case BN_CLICKED:
    case BN_DBLCLK: {
        const DWORD id = DWORD(msg->wParam);
        DWORD user = DWORD(msg->lParam);
        OnCommand(id, user);
        return 1;
    }
    default:
        return CDialog::OnMessage(msg);
    }
}

void CChatDialog::OnMouse(DWORD code, const TPoint* point) {
    CDialog::OnMouse(code, point);
    // Covers clicks that hit no button, such as one on the background, after which the entry would
    // otherwise be without focus.
    if (m_pDesktop && m_entry && m_pDesktop->GetFocus() != m_entry)
        m_pDesktop->SetFocus(m_entry);
}

// The row picture goes down first, as the shield and the colour bar are drawn on top of it. In the
// small form only the background is painted.
void CChatDialog::Paint(CDC* dc, const TRect*) {
    DrawImage(dc, g_state.expanded ? m_backBig : m_backSmall, m_rect.left, m_rect.top);
    if (!g_state.expanded)
        return;
    const TPlayerSetupTable& table = GetPlayerSetupTable();
    for (int i = 0; i < m_rows; ++i) {
        const int x = m_rect.left + RowX(i);
        const int y = m_rect.top + RowY(i);
        DrawImage(dc, m_row, x, y);
        DrawImage(dc, IsChatAlly(i + 1) ? m_shieldGreen : m_shieldRed, x + 68, y + 5);
        // The colour bar shows the frame of the player's colour.
        const int colour = table.players[i + 1].colour;
        // Colours run from 1 to 8 and the frames from 0, each 13 pixels wide: colour 3 starts at
        // 26. A colour outside that range draws no bar.
        if (m_colourBars && m_colourBars->image && colour >= 1 && colour <= 8)
            m_colourBars->image->Draw(dc, x + 41, y + 8, kBarSize, kBarSize, (colour - 1) * kBarSize, 0);
    }
}

void OpenChatDialog() {
    // A popup of the desktop, so that it stands in front of the main view
    // and the panels, which are the desktop's children too.
    if (g_dialog || !GetGameScreen())
        return;
    // The pointer is not kept here because the constructor registers the dialog in g_dialog, and
    // the dialog deletes itself on Return or Escape.
    if (CDesktop* desktop = FindGameDesktop())
        new CChatDialog(desktop);
}

CChatDialog* GetChatDialog() {
    return g_dialog;
}

// ---- Installation ----

namespace {

void SendLocationFromKey(const char* text) {
    SendLocationLine(text ? text : "");
}

} // namespace

// Fills only empty hooks, so a handler that is already set stays, and calling this twice changes
// nothing.
void InstallChat() {
    TViewKeyHooks& keys = GetViewKeyHooks();
    if (!keys.openChat)
        keys.openChat = OpenChatDialog;
    if (!keys.sendLocation)
        keys.sendLocation = SendLocationFromKey;
    TGameScreenDialogs& dialogs = GetGameScreenDialogs();
    if (!dialogs.openChat)
        dialogs.openChat = OpenChatDialog;
}

void RemoveChat() {
    // Also right with no dialog open, as deleting null does nothing; otherwise the destructor
    // clears g_dialog.
    delete g_dialog;
    TViewKeyHooks& keys = GetViewKeyHooks();
    if (keys.openChat == OpenChatDialog)
        keys.openChat = nullptr;
    if (keys.sendLocation == SendLocationFromKey)
        keys.sendLocation = nullptr;
    TGameScreenDialogs& dialogs = GetGameScreenDialogs();
    // target() gives null when the stored callable is not a plain void function pointer, so it is
    // tested before it is read. A handler set by other code is left in place.
    if (dialogs.openChat && dialogs.openChat.target<void (*)()>() &&
        *dialogs.openChat.target<void (*)()>() == OpenChatDialog)
        dialogs.openChat = nullptr;
}

// True only when all three hooks point to the functions of this module; one that was already taken
// when InstallChat ran makes it false.
bool IsChatInstalled() {
    const TViewKeyHooks& keys = GetViewKeyHooks();
    const TGameScreenDialogs& dialogs = GetGameScreenDialogs();
    return keys.openChat == OpenChatDialog && keys.sendLocation == SendLocationFromKey && dialogs.openChat &&
           dialogs.openChat.target<void (*)()>() && *dialogs.openChat.target<void (*)()>() == OpenChatDialog;
}
