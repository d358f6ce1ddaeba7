/*
 * Shows the end of a game in two steps and hands the player's choice back to the session.
 * ShowEndPicture puts up a timed win or lose picture; when its time is over the picture deletes
 * itself and calls ShowEndGameScreen. OpenEndGameDialog then replaces what is open with a dialog,
 * fills in its texts, and a click ends in FinishEndedGame or hides the dialog. Two file-level
 * pointers, set by the constructors and cleared by the destructors, record which windows are open.
 * The last part hooks the dialogs into the view keys and the HUD, leaving entries that others have
 * set.
 */
#include "game/ui/ingame/EndGameDialog.h"

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/platform/windows/toolkit/WeatherServices.h"
#include "game/session/EndGameChoice.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/DiplomacyDialogs.h"
#include "game/ui/ingame/DisconnectDialogs.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/ViewKeyHooks.h"
#include "game/ui/ingame/PopupSupport.h"
#include "gamedata/defs/Strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char kBackground[] = "IMAGES\\screens\\d_endgame\\back.bmp";
const char kButtonSheet[] = "IMAGES\\screens\\d_endgame\\btn.bmp";
const char kSection[] = "endgamedlg";
constexpr int kButtonWidth = 210;
constexpr int kButtonHeight = 27;
constexpr TColorRGB kNone = 0xFFFFFFFF;
constexpr TColorRGB kDisabledCaption = MakeColorRGB(128, 120, 100);
// The session's choices by button: play again, load, main menu.
constexpr int kChoices[3] = {kEndGameRestart, kEndGameLoad, kEndGameMenu};
// The end picture's message when its time is over.
constexpr DWORD kEndPictureOver = 0x454E4450;

// These pointers are how the free functions find the open windows, so deleting a window is enough
// to mark it closed.
CEndGameDialog* g_endGame = nullptr;
CEndPictureWnd* g_endPicture = nullptr;

} // namespace

// The background is loaded first because its size decides the window's rectangle, and the buttons
// and labels are placed relative to that rectangle. SetRect therefore has to come before the two
// loops.
CEndGameDialog::CEndGameDialog(CWindow* desktop) : CPopupWnd(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT) {
    g_endGame = this;
    m_background = GetImage(kBackground, nullptr);
    m_buttonSheet =
        CreateSpriteSheet(nullptr, kButtonSheet, kButtonWidth, kButtonHeight, 2, 1, SHEET_NO_KEY, false);
    // Without the background image the dialog still gets a size that holds its controls: the last
    // button ends at x 233 + 210 = 443 and y 258 + 27 = 285, inside 480 by 310.
    const int width = m_background ? m_background->GetWidth() : 480;
    const int height = m_background ? m_background->GetHeight() : 310;
    const TRect rect = CentredRect(GameScreenRect(this), width, height);
    SetRect(&rect, TRUE, TRUE);

    CFont* buttonFont = GetInterfaceFont(kFontArial12Bold);
    for (int i = 0; i < kEndGameButtons; ++i) {
        // The buttons stand 48 apart, at y 114, 162, 210 and 258.
        const TRect at = RectAt(m_rect, 233, 114 + 48 * i, kButtonWidth, kButtonHeight);
        // The index goes in as the command id and comes back as wParam of BN_CLICKED, so the order
        // here must match kChoices and kEndGameStayButton. Captions are filled in later by
        // SetButtonText.
        m_buttons[i] = new CTextButton(this, &at, m_buttonSheet, "NS", nullptr, nullptr, buttonFont,
                                       CAPTION_CENTRE, kCaptionColour, kNone, kNone, kDisabledCaption,
                                       DWORD(i), 0, WS_VISIBLE | WS_TRANSPARENT, kNone);
    }
    CFont* labelFont = GetInterfaceFont(kFontCgb22Bold);
    for (int j = 0; j < kEndGameLabels; ++j) {
        // The two labels touch: the first starts at y 38, the second at y 68, and both are 30
        // high.
        const TRect at = RectAt(m_rect, 224, 38 + 30 * j, 229, 30);
        m_labels[j] = new CCaptionCtl(this, &at, 0, WS_VISIBLE | WS_TRANSPARENT);
        m_labels[j]->SetFont(labelFont, FALSE);
        m_labels[j]->SetAlign(CAPTION_CENTRE, FALSE);
        m_labels[j]->SetColors(GetHudTextColour(), CAPTION_NO_COLOUR, CAPTION_NO_COLOUR, FALSE);
        m_labels[j]->SetText(m_labelTexts[j], TRUE);
    }
    // The destructor takes the mask out with the same m_rect, so the dialog must not be moved in
    // between without moving the mask too.
    GetToolkitWeatherServices().AddRainMaskRect(m_rect);
}

CEndGameDialog::~CEndGameDialog() {
    // The pointer is cleared only while it still names this dialog, so deleting an older one
    // cannot wipe out the entry of a newer one.
    if (g_endGame == this)
        g_endGame = nullptr;
    GetToolkitWeatherServices().RemoveRainMaskRect(m_rect);
    // The buttons were given m_buttonSheet, so they are deleted before the sheet is freed below.
    // The loop relies on a deleted child leaving its parent's list.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_background;
    delete m_picture;
    FreeSpriteSheet(m_buttonSheet, true);
}

void CEndGameDialog::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    if (!m_picture)
        return;
    // Centred in the picture's well.
    const int left = m_rect.left + 43, top = m_rect.top + 45;
    // Both edges are inclusive, hence the + 1 below: the well is 152 wide and 225 high. A picture
    // 100 wide starts 26 from the well's left edge; one 160 wide starts 4 before it, as nothing is
    // clipped or scaled here.
    const int right = m_rect.left + 194, bottom = m_rect.top + 269;
    const int x = left + (right - left + 1 - m_picture->GetWidth()) / 2;
    const int y = top + (bottom - top + 1 - m_picture->GetHeight()) / 2;
    DrawPicture(dc, m_picture, x, y);
}

LRESULT CEndGameDialog::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage != BN_CLICKED)
        return 0;
    const DWORD id = DWORD(msg->wParam);
    // This bound also protects kChoices further down, which has three entries: id 3 is dealt with
    // by the two branches before it, so only 0 to 2 reach the table.
    if (id >= kEndGameButtons)
        return 0;
    // The repaint is asked for now because the dialog may no longer exist once the session has
    // acted.
    Invalidate(nullptr, TRUE);
    if (id == kEndGameStayButton && m_nextMap[0] != '\0') {
        // The next mission replaces the game and this dialog with it: the
        // map's name is taken out of the dialog first.
        char next[kEndGameMapSize];
        std::memcpy(next, m_nextMap, sizeof next);
        FinishEndedGame(kEndGameNextMap, next);
        return 1;
    }
    if (id == kEndGameStayButton) {
        // A clicked button belongs to a shown dialog, so the toggle hides it. The dialog stays
        // open, and ToggleEndGameDialog can bring it back.
        ToggleWindowFlag(this);
        return 1;
    }
    // The session may delete the dialog: nothing of it is touched after.
    FinishEndedGame(kChoices[id]);
    return 1;
}

// Null or empty clears the name, which turns the last button back into the one that hides the
// dialog. Names over 255 characters are cut.
void CEndGameDialog::SetNextMap(const char* map) {
    std::snprintf(m_nextMap, sizeof m_nextMap, "%s", map ? map : "");
}

// The text is kept in the dialog's own buffer, cut to 255 characters, so the caller's string may
// go away afterwards. Null gives an empty caption.
void CEndGameDialog::SetButtonText(int index, const char* text) {
    if (index < 0 || index >= kEndGameButtons)
        return;
    std::snprintf(m_buttonTexts[index], sizeof m_buttonTexts[index], "%s", text ? text : "");
    // A button may have no caption control; the text is still stored and the button repainted.
    if (CCaptionCtl* caption = m_buttons[index]->GetCaption())
        caption->SetText(m_buttonTexts[index], TRUE);
    m_buttons[index]->Invalidate(nullptr, TRUE);
}

void CEndGameDialog::SetLabelText(int index, const char* text) {
    if (index < 0 || index >= kEndGameLabels)
        return;
    std::snprintf(m_labelTexts[index], sizeof m_labelTexts[index], "%s", text ? text : "");
    m_labels[index]->SetText(m_labelTexts[index], TRUE);
}

void CEndGameDialog::DisableButton(int index) {
    if (index >= 0 && index < kEndGameButtons)
        m_buttons[index]->SetState(BTN_DISABLED);
}

// The old picture is deleted before the new one is loaded. If there is no path or the image does
// not load, m_picture is null and Paint draws the background alone.
void CEndGameDialog::SetPicture(const char* imagePath) {
    delete m_picture;
    m_picture = imagePath && *imagePath ? GetImage(imagePath, nullptr) : nullptr;
    Invalidate(nullptr, TRUE);
}

// Null is accepted so that ToggleEndGameDialog can pass g_endGame without checking it. ModifyStyle
// takes the flags to add first and those to remove second.
void CEndGameDialog::ToggleWindowFlag(CWindow* window) {
    if (!window)
        return;
    if (window->HasStyle(WS_VISIBLE))
        window->ModifyStyle(0, WS_VISIBLE, TRUE);
    else
        window->ModifyStyle(WS_VISIBLE, 0, TRUE);
}

CTextButton* CEndGameDialog::GetButton(int index) const {
    return index >= 0 && index < kEndGameButtons ? m_buttons[index] : nullptr;
}

CCaptionCtl* CEndGameDialog::GetLabel(int index) const {
    return index >= 0 && index < kEndGameLabels ? m_labels[index] : nullptr;
}

// A wrong index gives an empty string rather than null, unlike GetButton and GetLabel, so the
// result can be used as text directly.
const char* CEndGameDialog::GetLabelText(int index) const {
    return index >= 0 && index < kEndGameLabels ? m_labelTexts[index] : "";
}

CEndGameDialog* GetEndGameDialog() {
    return g_endGame;
}

// ---- The end picture ----

CEndPictureWnd::CEndPictureWnd(CWindow* desktop, bool won, std::uint32_t ms)
    : CPopupWnd(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT), m_won(won) {
    g_endPicture = this;
    m_picture = GetImage(won ? "IMAGES\\screens\\win.bmp" : "IMAGES\\screens\\lose.bmp", nullptr);
    // If the image is missing the window shrinks to one pixel but still exists, so the delayed
    // message below still leads on to the end-game screen.
    const int width = m_picture ? m_picture->GetWidth() : 1;
    const int height = m_picture ? m_picture->GetHeight() : 1;
    const TRect rect = CentredRect(GameScreenRect(this), width, height);
    SetRect(&rect, TRUE, TRUE);
    // The delay of this message is the picture's whole lifetime; its arrival in OnMessage closes
    // the window.
    PostMessage(this, kEndPictureOver, 0, 0, ms);
}

CEndPictureWnd::~CEndPictureWnd() {
    if (g_endPicture == this)
        g_endPicture = nullptr;
    delete m_picture;
}

void CEndPictureWnd::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_picture, m_rect.left, m_rect.top);
}

LRESULT CEndPictureWnd::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage != kEndPictureOver)
        return 0;
    // The outcome is copied out because the window is deleted before it is passed on.
    const bool won = m_won;
    ModifyStyle(0, WS_VISIBLE, TRUE);
    // No member may be used from here on. The destructor clears g_endPicture, so the session finds
    // no end picture when its screen opens.
    delete this;
    ShowEndGameScreen(won);
    return 1;
}

CEndPictureWnd* GetEndPicture() {
    return g_endPicture;
}

// Takes the picture away early without opening the end-game screen, which happens only when its
// time runs out. With no picture it does nothing.
void DeleteEndPicture() {
    if (CEndPictureWnd* picture = g_endPicture) {
        picture->ModifyStyle(0, WS_VISIBLE, TRUE);
        delete picture;
    }
}

void OpenEndGameDialog(const char* label1, const char* label2, const char* picture, bool restartAllowed,
                       bool loadAllowed, const char* nextMap) {
    // Both old windows go before the desktop is looked up, so they are closed even when no new
    // dialog can be opened.
    DeleteEndPicture();
    DeleteEndGameDialog();
    CDesktop* desktop = FindGameDesktop();
    if (!desktop)
        return;
    auto* dialog = new CEndGameDialog(desktop);
    // A null key or a string that is not found becomes an empty text.
    auto text = [](const char* key) {
        const char* found = key ? GetString(kSection, key, 0) : nullptr;
        return found ? found : "";
    };
    dialog->SetLabelText(0, text(label1));
    dialog->SetLabelText(1, text(label2));
    dialog->SetPicture(picture);
    // One flag decides both the last button's caption and the stored map, so the button does what
    // it says: "next" with a map, "stay" without.
    const bool next = nextMap && *nextMap;
    const char* keys[kEndGameButtons] = {"restart", "load", "menu", next ? "next" : "stay"};
    for (int i = 0; i < kEndGameButtons; ++i)
        dialog->SetButtonText(i, text(keys[i]));
    dialog->SetNextMap(next ? nextMap : nullptr);
    if (!restartAllowed)
        dialog->DisableButton(0);
    if (!loadAllowed)
        dialog->DisableButton(1);
}

void DeleteEndGameDialog() {
    if (CEndGameDialog* dialog = g_endGame) {
        dialog->ModifyStyle(0, WS_VISIBLE, TRUE);
        delete dialog;
    }
}

bool IsEndGameDialogOpen() {
    return g_endGame != nullptr;
}

void ToggleEndGameDialog() {
    CEndGameDialog::ToggleWindowFlag(g_endGame);
}

// ---- The session's side ----

bool CGameInterface::IsInterfaceEnabled() {
    // The qualified call reaches the base class's check; unqualified, the method would call
    // itself.
    return !IsWaitingForPlayers() && CInterfaceServices::IsInterfaceEnabled();
}

void CGameInterface::CloseInGameDialogs() {
    CloseDiplomacyDialogs();
}

void CGameInterface::OpenEndGameDialog(const char* label1, const char* label2, const char* picture,
                                       bool restartAllowed, bool loadAllowed) {
    // The session names the next mission, if the screen offers one.
    ::OpenEndGameDialog(label1, label2, picture, restartAllowed, loadAllowed, GetEndGameNextMap());
}

// Without a desktop or with a time of zero the picture is skipped and the end-game screen opens at
// once, so the game's end is still announced.
void CGameInterface::ShowEndPicture(bool won, std::uint32_t ms) {
    DeleteEndPicture();
    CDesktop* desktop = FindGameDesktop();
    if (!desktop || ms == 0) {
        ShowEndGameScreen(won);
        return;
    }
    // The result is not stored: the constructor records the window in g_endPicture, and the window
    // deletes itself when its time is over.
    new CEndPictureWnd(desktop, won, ms);
}

void CGameInterface::DeleteEndGamePicture() {
    // The game goes: so do its dialogs.
    DeleteEndPicture();
    DeleteEndGameDialog();
    CloseDiplomacyDialogs();
    DeleteNetworkDialogs();
}

void CGameInterface::OpenWaitForPlayers() {
    OpenWaitPlayersDialog();
}

void CGameInterface::RefreshWaitScreen() {
    RefreshWaitPlayersDialog();
}

void CGameInterface::ShowWaitResponse(std::uint16_t playerMask) {
    ::ShowWaitResponse(playerMask);
}

void CGameInterface::OpenDisconnectDialog(std::uint8_t restart) {
    ::OpenDisconnectDialog(restart);
}

// ---- Installation ----

void InstallInGameDialogs() {
    // Only empty entries are filled, so handlers set by others stay and a second call changes
    // nothing.
    TViewKeyHooks& keys = GetViewKeyHooks();
    if (!keys.openDiplomacy)
        keys.openDiplomacy = OpenDiplomacyDialog;
    if (!keys.openTribute)
        keys.openTribute = OpenTributeDialog;
    if (!keys.isEndDialogOpen)
        keys.isEndDialogOpen = IsEndGameDialogOpen;
    if (!keys.toggleEndDialog)
        keys.toggleEndDialog = ToggleEndGameDialog;
    TGameScreenDialogs& screen = GetGameScreenDialogs();
    if (!screen.openDiplomacy)
        screen.openDiplomacy = OpenDiplomacyDialog;
    if (!screen.isEndGameOpen)
        screen.isEndGameOpen = IsEndGameDialogOpen;
    if (!screen.toggleEndGame)
        screen.toggleEndGame = ToggleEndGameDialog;
}

// An entry is emptied only if it still holds the function installed above; one replaced since then
// is left alone.
void RemoveInGameDialogs() {
    TViewKeyHooks& keys = GetViewKeyHooks();
    if (keys.openDiplomacy == OpenDiplomacyDialog)
        keys.openDiplomacy = nullptr;
    if (keys.openTribute == OpenTributeDialog)
        keys.openTribute = nullptr;
    if (keys.isEndDialogOpen == IsEndGameDialogOpen)
        keys.isEndDialogOpen = nullptr;
    if (keys.toggleEndDialog == ToggleEndGameDialog)
        keys.toggleEndDialog = nullptr;
    TGameScreenDialogs& screen = GetGameScreenDialogs();
    // The screen's entries are function objects, which cannot be compared with a plain function.
    // The lambda asks for the stored pointer instead; target gives null when the entry is empty or
    // holds another type, and the entry then counts as foreign.
    auto is = [](const auto& entry, auto* function) {
        const auto* target = entry.template target<decltype(function)>();
        return target && *target == function;
    };
    if (is(screen.openDiplomacy, &OpenDiplomacyDialog))
        screen.openDiplomacy = nullptr;
    if (is(screen.isEndGameOpen, &IsEndGameDialogOpen))
        screen.isEndGameOpen = nullptr;
    if (is(screen.toggleEndGame, &ToggleEndGameDialog))
        screen.toggleEndGame = nullptr;
}

bool AreInGameDialogsInstalled() {
    const TViewKeyHooks& keys = GetViewKeyHooks();
    // The four key hooks must be exactly these functions, while the two screen entries tested here
    // need only be set, by whomever.
    return keys.openDiplomacy == OpenDiplomacyDialog && keys.openTribute == OpenTributeDialog &&
           keys.isEndDialogOpen == IsEndGameDialogOpen && keys.toggleEndDialog == ToggleEndGameDialog &&
           GetGameScreenDialogs().openDiplomacy && GetGameScreenDialogs().isEndGameOpen;
}
