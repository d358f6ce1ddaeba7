// CGameMenu: the in-game menu over a running game. It offers back to the
// game, the quests, load, save, options, restart and quit (in a network
// game: surrender, or leave once the player is defeated). Buttons that the
// game does not allow are disabled, and their keys do nothing either. While
// it is open it takes every key and pauses a game on one machine.
#pragma once

#include "game/platform/windows/toolkit/PopupWnd.h"

#include <cstdint>

class CImage;
class CTextButton;
struct tagSpriteSheet;

constexpr DWORD kMenuBackId = 56671234;
constexpr DWORD kMenuInstructionsId = 56671235;
constexpr DWORD kMenuLoadId = 56671236;
constexpr DWORD kMenuSaveId = 56671237;
constexpr DWORD kMenuOptionsId = 56671238;
constexpr DWORD kMenuRestartId = 56671239;
constexpr DWORD kMenuQuitId = 56671241;
constexpr int kMenuButtonCount = 7;

// The menu's buttons in their order on the dialog.
enum EMenuButton : int {
    kMenuButtonInstructions = 0,
    kMenuButtonLoad,
    kMenuButtonSave,
    kMenuButtonOptions,
    kMenuButtonRestart,
    kMenuButtonQuit,
    kMenuButtonBack,
};

// What the menu offers in the game as it stands: which buttons are enabled
// and the caption key of the last one ("quit", "surr" or "disconnect").
struct TGameMenuState {
    bool enabled[kMenuButtonCount] = {};
    const char* quitKey = "quit";
};
TGameMenuState GetGameMenuState();

class CGameMenu : public CPopupWnd {
public:
    explicit CGameMenu(CWindow* desktop);
    ~CGameMenu() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The released keys and the buttons' commands.
    LRESULT OnMessage(tagWndMsg* msg) override;

    // Carries out a command of the menu; the menu is gone afterwards
    // (except for a command of a disabled button, which does nothing).
    void Command(DWORD id);

    CTextButton* GetButton(int button) const { return m_buttons[button]; }
    bool IsEnabled(int button) const;
    const char* GetQuitKey() const { return m_quitKey; }

private:
    void Close();

    CWindow* m_savedHandler = nullptr;
    void* m_savedArgument = nullptr;
    CImage* m_background = nullptr;
    tagSpriteSheet* m_sheets[kMenuButtonCount] = {};
    CTextButton* m_buttons[kMenuButtonCount] = {};
    const char* m_quitKey = "quit";
    bool m_paused = false;
};

// Opens the menu on the game's desktop (nothing while it or another modal
// dialog of the game is open); the open menu, null when none.
void OpenGameMenu();
CGameMenu* GetGameMenu();

// Puts the menu, the load dialog and the options where the game screen's
// menu button and the main view's keys reach them; takes them out again.
void InstallGameMenu();
void RemoveGameMenu();
bool IsGameMenuInstalled();
