// CMainMenu: the first screen of a normal start and the screen that the
// other front-end screens return to. Five buttons over the menu's picture
// (single player, multiplayer, options, credits, quit) and the program's
// version in the lower right corner. Each button closes the menu and opens
// its screen in the menu's place.
#pragma once

#include "game/platform/windows/toolkit/MenuScreen.h"

class CImage;
class CTextButton;
struct tagSpriteSheet;

// The buttons' command ids.
constexpr DWORD kMainMenuSingleId = 4102;
constexpr DWORD kMainMenuMultiId = 4103;
constexpr DWORD kMainMenuPrefId = 4104;
constexpr DWORD kMainMenuCreditsId = 4105;
constexpr DWORD kMainMenuQuitId = 4106;
constexpr int kMainMenuButtonCount = 5;

// Where the version line stands: its right end this far inside the
// picture's right edge, its top this far below the picture's top.
constexpr int kMainMenuVersionInset = 29;
constexpr int kMainMenuVersionTop = 580;

class CMainMenu : public CMenuScreen {
public:
    explicit CMainMenu(CWindow* desktop);
    ~CMainMenu() override;

    // The picture, then the version line with its shadow.
    void Paint(CDC* dc, const TRect* clip) override;
    // The buttons' commands.
    LRESULT OnMessage(tagWndMsg* msg) override;

    // A button's command, as its click sends it.
    void Command(DWORD id);

    // Button i in the order single, multi, pref, credits, quit.
    CTextButton* GetButton(int i) const;
    const char* GetVersionText() const { return m_version; }
    // The left edge of the version line as painted (its width measured with
    // the menu font).
    int VersionLeft() const;

private:
    // Destroys the menu, then opens a screen on its desktop; the menu comes
    // back when the screen cannot be made.
    void ReplaceBy(CWindow* (*opener)(CDesktop*));

    CImage* m_background = nullptr;
    tagSpriteSheet* m_sheet = nullptr;
    CTextButton* m_buttons[kMainMenuButtonCount] = {};
    char m_version[128] = {};
};

// The live main menu, null when none.
CMainMenu* GetMainMenu();
// Whether the menu music has been started in this run; the reset forgets it
// (a new run).
bool IsMenuMusicStarted();
void ResetMenuMusic();
