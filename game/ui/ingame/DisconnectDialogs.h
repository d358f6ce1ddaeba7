// The two small windows of network games over the game screen.
//
// CDisconnectDialog appears when the local player quits a network game: the
// "Quit Game" command is on its way to the others, and the dialog offers to
// leave at once.
//
// CWaitPlayersDialog appears when a network game has been loaded and the
// other players are not all there yet. It lists the players still awaited
// (with the status text each sent), looks again every 100 ms and closes by
// itself once the session has advanced. While it is open the player gives
// no commands and the orders panel is hidden.
//
// Both disable the HUD's menu button while they exist and keep out of the
// rain.
#pragma once

#include "game/platform/windows/Window.h"

#include <cstdint>
#include <string>
#include <vector>

class CImage;
class CTextButton;
class TNetSession;
struct tagSpriteSheet;

// The command id of both dialogs' button, and the wait dialog's timer.
constexpr DWORD kDisconnectButtonId = 1638;
constexpr DWORD kWaitPlayersTimer = 1681483160;
constexpr DWORD kWaitPlayersPeriodMs = 100;

class CDisconnectDialog : public CWindow {
public:
    // `restart`: leave to the main loop again (1) or end the program (0).
    CDisconnectDialog(CWindow* parent, std::uint32_t restart);
    ~CDisconnectDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The button leaves the game and deletes the dialog.
    LRESULT OnMessage(tagWndMsg* msg) override;

    std::uint32_t GetRestart() const { return m_restart; }
    CTextButton* GetButton() const { return m_button; }

private:
    std::uint32_t m_restart;
    CImage* m_background = nullptr;
    tagSpriteSheet* m_buttonSheet = nullptr;
    CTextButton* m_button = nullptr;
};

class CWaitPlayersDialog : public CWindow {
public:
    explicit CWaitPlayersDialog(CWindow* parent);
    ~CWaitPlayersDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The timer and the button (asks, then leaves the game).
    LRESULT OnMessage(tagWndMsg* msg) override;

    // What the timer does: while the session still gathers its players,
    // repaint and look again in 100 ms; once it has advanced, delete the
    // dialog and check for defeated players. True when the dialog was
    // deleted.
    bool OnTimer();
    CTextButton* GetButton() const { return m_button; }

private:
    CImage* m_background = nullptr;
    tagSpriteSheet* m_buttonSheet = nullptr;
    CTextButton* m_button = nullptr;
    bool m_panelHidden = false;
};

// The players the wait dialog lists: every player of the session's human
// players who is present, not the local player and whose first tick has not
// arrived yet, as "name" or "name - status". Empty once the session has
// advanced past the tick it started at.
std::vector<std::string> AwaitedPlayerLines(const TNetSession& session, std::uint32_t startTick);

// Shows "wait_response" with the name of every session player in the mask
// (not the local one); bits beyond the session's players are passed over.
void ShowWaitResponse(std::uint16_t playerMask);

// In a network game: the disconnect dialog (in place of an open one).
void OpenDisconnectDialog(std::uint32_t restart);
void OpenWaitPlayersDialog();
CDisconnectDialog* GetDisconnectDialog();
CWaitPlayersDialog* GetWaitPlayersDialog();
// Repaints the wait dialog when it is open (the session's wait texts came).
void RefreshWaitPlayersDialog();
// Whether the player may give commands: not while the wait dialog is open.
bool IsWaitingForPlayers();
// Deletes both dialogs when open.
void DeleteNetworkDialogs();
