// CChatDialog: where the player types a chat line and chooses who receives
// it. The HUD's chat button and Enter in the main view open it; Enter in the
// dialog hands the line to the chat command interpreter (ExecuteChatCommand)
// and closes it, Escape closes it, Up and Down step through the lines typed
// before. The recipient choice, the dialog's size and the typed lines are
// kept for the whole run of the program; a new game sends to everybody again.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Dialog.h"

#include <cstdint>

class CCaptionCtl;
class CEditBox;
class CHelpCtl;
class CImage;
class CStateButton;
struct tagSpriteSheet;

// Command ids of the dialog's controls.
constexpr DWORD kChatAlliesId = 347540;
constexpr DWORD kChatEnemiesId = 347541;
constexpr DWORD kChatAllId = 347542;
constexpr DWORD kChatCustomId = 347543;
constexpr DWORD kChatPlayerId = 347544; // the row's index is the user value
constexpr DWORD kChatColourBarId = 1000;
constexpr DWORD kChatHelpId = 9898989;

constexpr int kChatPlayers = 8;
constexpr int kChatHistorySize = 64;
constexpr int kChatHistoryLine = 32; // 31 characters and the terminator
constexpr int kChatEntryMax = 200;
constexpr int kChatEntryBuffer = 256;
// Team value of a player without a team.
constexpr std::uint8_t kChatNoTeam = 4;

// What the dialog keeps between openings.
struct TChatDialogState {
    // Per player 1-8 (index = player - 1): 1 when the player receives lines.
    std::uint8_t recipients[kChatPlayers] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::uint8_t expanded = 0;
    DWORD mode = kChatAllId;
    char history[kChatHistorySize][kChatHistoryLine] = {};
    int historyCount = 0;
};
TChatDialogState& GetChatDialogState();
// A new game: every player receives lines again (the size and the history
// stay).
void ResetChatRecipients();
// Back to the program's start (tests).
void ResetChatDialogState();
// Adds a typed line (cut to 31 characters); past 64 the oldest goes.
void AddChatHistory(const char* line);

// True for the local player; false when the local player's setup record is
// unused or has no team; otherwise whether `player` is in the local
// player's team.
bool IsChatAlly(int player);

class CChatDialog : public CDialog {
public:
    explicit CChatDialog(CWindow* parent);
    ~CChatDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnKey(DWORD code, WORD high, WORD low) override;
    void OnMouse(DWORD code, const TPoint* point) override;

    // Big with the player rows when expanded, small otherwise.
    void Layout();
    void ShowMode(DWORD mode);
    // The control commands (the mode buttons, a row's check button, help).
    void OnCommand(DWORD id, DWORD userValue);
    // Enter: the typed line goes to the history and the interpreter; the
    // dialog is deleted first.
    void Send();

    CEditBox* GetEntry() const { return m_entry; }
    const char* GetText() const { return m_text; }
    CStateButton* GetModeButton(int i) const { return m_modes[i]; }
    CStateButton* GetCheckButton(int row) const { return m_checks[row]; }
    CCaptionCtl* GetNameCaption(int row) const { return m_names[row]; }
    int GetRowCount() const { return m_rows; }
    int GetHistoryPosition() const { return m_historyPosition; }

private:
    void SetEntryText(const char* text);
    void UpdateRainMask();

    CImage* m_backBig = nullptr;
    CImage* m_backSmall = nullptr;
    CImage* m_row = nullptr;
    CImage* m_shieldGreen = nullptr;
    CImage* m_shieldRed = nullptr;
    CImage* m_shieldNeutral = nullptr;
    tagSpriteSheet* m_modeSheets[4] = {};
    tagSpriteSheet* m_colourBars = nullptr;
    tagSpriteSheet* m_checkSheet = nullptr;
    CEditBox* m_entry = nullptr;
    char m_text[kChatEntryBuffer] = {};
    CStateButton* m_modes[4] = {};
    CStateButton* m_checks[kChatPlayers] = {};
    CCaptionCtl* m_names[kChatPlayers] = {};
    CHelpCtl* m_bars[kChatPlayers] = {};
    CCaptionCtl* m_title = nullptr;
    CStateButton* m_help = nullptr;
    int m_rows = 0;
    int m_historyPosition = 0;
    int m_rainMask = -1;
    bool m_paused = false;
};

// Opens the chat dialog over the game screen (nothing while one is open or
// without a screen); the open dialog, null when none.
void OpenChatDialog();
CChatDialog* GetChatDialog();

// Installs the chat's entries in the main view's keys (Enter, Ctrl+Enter)
// and the game screen's chat button where none stands; takes them out and
// deletes an open dialog.
void InstallChat();
void RemoveChat();
bool IsChatInstalled();
