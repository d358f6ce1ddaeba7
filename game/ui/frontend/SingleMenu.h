// CSingleMenu: the four ways into a game of one player (campaign, custom
// map, random map, saved game) and the way back to the main menu. The load
// dialog opens over the menu; every other button replaces the menu by its
// screen. Escape does what the back button does.
#pragma once

#include "game/platform/windows/toolkit/MenuScreen.h"

class CImage;
class CTextButton;
struct tagSpriteSheet;

constexpr DWORD kSingleMenuRandomId = 4117;
constexpr DWORD kSingleMenuCustomId = 4118;
constexpr DWORD kSingleMenuCampaignId = 4119;
constexpr DWORD kSingleMenuLoadId = 4120;
constexpr DWORD kSingleMenuBackId = 4121;
constexpr int kSingleMenuButtonCount = 5;
// The menu's own timer: a game loaded from the load dialog over the menu
// takes the menu away.
constexpr DWORD kSingleMenuWatchMessage = 41217001;
constexpr DWORD kSingleMenuWatchMs = 250;

class CSingleMenu : public CMenuScreen {
public:
    explicit CSingleMenu(CWindow* desktop);
    ~CSingleMenu() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The buttons' and the help button's commands; the timer.
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Escape goes back to the main menu.
    void OnKey(DWORD code, WORD high, WORD low) override;

    // A button's command, as its click sends it.
    void Command(DWORD id);

    // Button i in the order campaign, custom, random, load, back.
    CTextButton* GetButton(int i) const;

private:
    void ReplaceBy(CWindow* (*opener)(CDesktop*));

    CImage* m_background = nullptr;
    tagSpriteSheet* m_sheet = nullptr;
    CTextButton* m_buttons[kSingleMenuButtonCount] = {};
    bool m_helpButton = false;
};

// The live single-player menu, null when none.
CSingleMenu* GetSingleMenu();
