// CGameScreen: the window that fills the whole display behind everything
// else of a game. It paints the HUD background around the main view, the
// clock's day and night picture, the four resource counters and the
// population counter, and it owns the three HUD buttons (menu, diplomacy,
// chat), shown only while a game has its panels. The main view, the minimap and the orders panel are windows
// of their own placed into the boxes of the HUD layout.
//
// There is one game screen, made once at start-up and kept until shutdown;
// between games it paints black.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Window.h"

#include <cstdint>
#include <functional>

class CStateButton;
class CImage;
struct tagIconDef;

// Command ids of the HUD buttons.
constexpr DWORD kGameScreenMenuId = 3000;
constexpr DWORD kGameScreenDiplomacyId = 3001;
constexpr DWORD kGameScreenChatId = 3002;
// The minimap asks the screen to scroll the view to a map cell (x, y).
constexpr DWORD kGameScreenScrollToCell = 348890;

// Counter indices: the resources as the treasury numbers them, -1 for all.
constexpr int kCounterAll = -1;
constexpr int kCounterTextSize = 20;
// Stocks above this show "***".
constexpr std::uint32_t kCounterLimit = 0xFFFFFF;

constexpr char kDayNightPicture[] = "IMAGES\\screens\\s_view\\daynight.bmp";

// What the HUD buttons open. The dialogs belong to other parts of the
// interface, which install them here; the screen decides when a button may
// open its dialog.
struct TGameScreenDialogs {
    std::function<void()> openMenu;
    std::function<void()> openDiplomacy;
    std::function<void()> openChat;
    // The end-game dialog: whether it is open, and showing or hiding it.
    std::function<bool()> isEndGameOpen;
    std::function<void()> toggleEndGame;
};
TGameScreenDialogs& GetGameScreenDialogs();

class CGameScreen : public CWindow {
public:
    // The whole display, under `parent`; names itself the game screen.
    explicit CGameScreen(CWindow* parent);
    ~CGameScreen() override;

    void Paint(CDC* dc, const TRect* clip) override;
    CWindow* GetCursorWindow(const TPoint* point, CCursor** cursor) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Hands the point to the view's edge scrolling.
    void OnMouse(DWORD code, const TPoint* point) override;

    // The hour of the clock: minute of the day / 60; repaints the clock.
    virtual void SetClock(std::uint32_t minuteOfDay);
    // Rewrites a counter from the shown kingdom's treasury (gold 0, stone 1,
    // food 2, wood 3; -1 all four) and repaints it.
    virtual void UpdateResourceCounter(int index);

    // Draws the five counters.
    void PaintHudCounters(CDC* dc);
    // Paints a counter again (0-3 gold, food, wood, stone; 4 population):
    // on the screen, or over a full-screen view by the view.
    void InvalidateCounter(int counter);
    // A counter's place on the screen (with its icon over a full-screen view).
    TRect GetCounterRect(int counter) const;
    // Makes the three HUD buttons again in their boxes, with the layout's
    // current sheets.
    void PlaceButtons();
    // Enables (true) or disables the three buttons.
    void EnableButtons(bool enable);
    // Shows the three buttons while a game has its panels; hidden, they
    // neither show nor take clicks (the front end lies over the screen).
    void ShowButtons(bool show);

    // What the pointer may do over the battlefield: 0 normally, 3 while the
    // view is held on something it shows (nothing can be picked or ordered
    // then, and the pointer stays the plain arrow).
    void SetCursorMode(int mode);
    int GetCursorMode() const { return m_cursorMode; }

    std::uint32_t GetHour() const { return m_hour; }
    // The text of a counter by resource index (0-3).
    const char* GetCounterText(int index) const;
    CStateButton* GetButton(int button) const;

private:
    void InvalidateBox(int box);

    CStateButton* m_buttons[3] = {};
    CImage* m_dayNight = nullptr;
    std::uint32_t m_hour = 0;
    char m_counters[4][kCounterTextSize] = {}; // gold, food, wood, stone
    tagIconDef* m_icons[5] = {};               // gold, food, wood, stone, population
    TRect m_statusBox{1, 1, 0, 0};
    bool m_buttonsEnabled = true;
    bool m_buttonsShown = false;
    int m_cursorMode = 0;
};

// The game screen, null before start-up made it.
CGameScreen* GetGameScreen();
// The population text ("%d/%d").
const char* GetPopulationText();

// The counter text of an amount: the number, or "***" above 0xFFFFFF.
void FormatCounter(std::uint32_t amount, char (&text)[kCounterTextSize]);
// Updates a counter when the game screen exists.
void NotifyGameScreen(int index);
// Rewrites the population counter when `kingdom` is the one shown.
void UpdatePopulationCounter(std::uint8_t kingdom);
