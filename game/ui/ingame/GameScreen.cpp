/*
 * Runs the window that frames the battlefield: it paints the background bars, the clock's square
 * and five counters, and holds three buttons whose clicks go to dialog callbacks. The constructor
 * registers the screen in a file-level pointer, and the free functions that update counters do
 * nothing while that is null. A changed amount is written to a stored text and its area
 * invalidated; painting later reads only the stored texts. When the view is in overlay mode, the
 * counters lie over the battlefield and the view is asked to repaint them instead.
 */
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameCursors.h"

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"
#include "game/platform/windows/toolkit/ImageDraw.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/Demo.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "gamedata/defs/IconDefs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

CGameScreen* g_gameScreen = nullptr;
// Kept outside the screen object, so the text outlives a screen and the next one starts with it.
char g_populationText[32] = "0/0";

// The counters in drawing order: gold, food, wood, stone, population, with
// their boxes and the treasury's resource numbers.
const int kCounterBoxes[5] = {kHudResGold, kHudResFood, kHudResWood, kHudResStone, kHudPopLimit};
// The order must match the first four entries of the box and icon lists, since one slot number
// indexes all of them and the counter texts.
const int kCounterResources[4] = {kResourceGold, kResourceFood, kResourceWood, kResourceStone};
const char* const kCounterIcons[5] = {"resgold", "resfood", "reswood", "resstone", "respopulation"};

// The slot of a counter text by resource index (gold 0, stone 1, food 2,
// wood 3); -1 for another index.
int CounterSlot(int resource) {
    // Turns the treasury's numbering into the drawing order; food, for example, is found at slot
    // 1.
    for (int i = 0; i < 4; ++i)
        if (kCounterResources[i] == resource)
            return i;
    return -1;
}

std::uint8_t ShownKingdom() {
    return GetGameSettings().localKingdom;
}

TRect BoxRect(int box) {
    const THudBox& b = GetHudLayout().boxes[box];
    return {std::int16_t(b.left), std::int16_t(b.top), std::int16_t(b.right), std::int16_t(b.bottom)};
}

// With the same colour in all 256 entries, any lookup in the table gives that one colour.
void FillColours(TColorRGB (&colours)[256], TColorRGB colour) {
    for (TColorRGB& c : colours)
        c = colour;
}

} // namespace

// The record is created at the first call. OnMessage tests a callback before it calls it, so a
// button whose callback was not set does nothing.
TGameScreenDialogs& GetGameScreenDialogs() {
    static TGameScreenDialogs dialogs;
    return dialogs;
}

CGameScreen* GetGameScreen() {
    return g_gameScreen;
}

const char* GetPopulationText() {
    return g_populationText;
}

void FormatCounter(std::uint32_t amount, char (&text)[kCounterTextSize]) {
    // An amount equal to the limit is still written as a number; only above it do the stars
    // appear. The array reference lets `sizeof` give the buffer's real size.
    if (amount > kCounterLimit)
        std::snprintf(text, sizeof text, "***");
    else
        std::snprintf(text, sizeof text, "%u", amount);
}

void NotifyGameScreen(int index) {
    if (g_gameScreen)
        g_gameScreen->UpdateResourceCounter(index);
}

void UpdatePopulationCounter(std::uint8_t kingdom) {
    // Changes in other kingdoms are dropped here, as only the local one is shown.
    if (!g_gameScreen || kingdom != ShownKingdom())
        return;
    const TKingdom* record = GetKingdom(kingdom);
    // A kingdom without a record counts as 0 people. A population of 12 with a limit of 50 reads
    // "12/50".
    const int count = record ? record->population : 0;
    std::snprintf(g_populationText, sizeof g_populationText, "%d/%d", count,
                  int(GetPopulationLimit(kingdom)));
    g_gameScreen->InvalidateCounter(4);
}

CGameScreen::CGameScreen(CWindow* parent) : CWindow(parent, nullptr, WS_VISIBLE) {
    // Without a parent the rectangle is empty, its right edge left of its left edge.
    const TRect whole = parent ? parent->Rect() : TRect{1, 1, 0, 0};
    CWindow::SetRect(&whole, TRUE, FALSE);
    g_gameScreen = this;
    m_dayNight = GetImage(kDayNightPicture, nullptr);
    // Takes the hour at once so that the first paint shows the right square; an hour outside 0 to
    // 23 becomes 0.
    if (CGameClock* clock = GetGameClock()) {
        std::uint8_t hours = 0, minutes = 0;
        clock->GetTime(hours, minutes);
        m_hour = hours < 24 ? hours : 0;
    }
    for (char(&text)[kCounterTextSize] : m_counters)
        std::snprintf(text, sizeof text, "0");
    for (int i = 0; i < 5; ++i)
        m_icons[i] = FindIconDef(kCounterIcons[i]);
    // The sheets must exist before PlaceButtons, which fetches them for the new buttons.
    MakeHudButtonSheets();
    PlaceButtons();
    // Anchored to the top right corner: with the window's right edge at 799 and its top at 0 the
    // box runs from 710,3 to 794,22.
    m_statusBox = {std::int16_t(m_rect.right - 5 - 84), std::int16_t(m_rect.top + 3),
                   std::int16_t(m_rect.right - 5), std::int16_t(m_rect.top + 3 + 19)};
}

CGameScreen::~CGameScreen() {
    // A newer screen may have registered itself meanwhile; its pointer must then stay.
    if (g_gameScreen == this)
        g_gameScreen = nullptr;
    GetInterfaceServices().StopMusic();
    delete m_dayNight;
    m_dayNight = nullptr;
}

// Can be called again, for instance after the layout's boxes changed: the old buttons are deleted
// and new ones made at the present boxes. The remembered shown and enabled flags carry over to
// them.
void CGameScreen::PlaceButtons() {
    for (CStateButton*& button : m_buttons) {
        delete button;
        button = nullptr;
    }
    const DWORD style = m_buttonsShown ? WS_VISIBLE : 0;
    const TRect menu = BoxRect(kHudMenuButton);
    m_buttons[0] =
        new CTextButton(this, &menu, GetHudButtonSheet(kHudButtonMenu), "NS", "game_scr", "menu",
                        GetInterfaceFont(kFontArial14Bold), CAPTION_CENTRE, kCaptionColour, kCaptionColour,
                        kCaptionColour, kCaptionColour, kGameScreenMenuId, 0, style, 0);
    const TRect diplomacy = BoxRect(kHudDiplomacyButton);
    m_buttons[1] = new CStateButton(this, &diplomacy, GetHudButtonSheet(kHudButtonDiplomacy),
                                    kGameScreenDiplomacyId, "NS", style, 0);
    const TRect chat = BoxRect(kHudChatButton);
    m_buttons[2] =
        new CStateButton(this, &chat, GetHudButtonSheet(kHudButtonChat), kGameScreenChatId, "NS", style, 0);
    EnableButtons(m_buttonsEnabled);
}

void CGameScreen::EnableButtons(bool enable) {
    // Remembered so that PlaceButtons can give rebuilt buttons the same state.
    m_buttonsEnabled = enable;
    for (CStateButton* button : m_buttons)
        if (button)
            button->SetState(enable ? BTN_NORMAL : BTN_DISABLED);
    Invalidate(nullptr, TRUE);
}

void CGameScreen::ShowButtons(bool show) {
    m_buttonsShown = show;
    for (CStateButton* button : m_buttons)
        if (button)
            button->ModifyStyle(show ? WS_VISIBLE : 0, show ? 0 : WS_VISIBLE, TRUE);
}

CStateButton* CGameScreen::GetButton(int button) const {
    return button >= 0 && button < 3 ? m_buttons[button] : nullptr;
}

const char* CGameScreen::GetCounterText(int index) const {
    const int slot = CounterSlot(index);
    // The pointer leads into the screen's own buffer, so its text changes with the next update and
    // it must not be kept beyond the screen's life. An unknown resource gives an empty text.
    return slot >= 0 ? m_counters[slot] : "";
}

void CGameScreen::Paint(CDC* dc, const TRect* clip) {
    const TGameSessionState& game = GetGameSessionState();
    CGameView* view = GetGameView();
    const tagHudLayout& layout = GetHudLayout();
    // Behind a view that covers the screen only the bars of a letterboxed
    // view show: black.
    if (!game.gameExists || !view || !layout.background || view->IsFullScreen()) {
        dc->FillRect(clip ? clip : &m_rect, 0);
        return;
    }
    const TRect& v = view->Rect();
    const int width = m_rect.right - m_rect.left + 1;
    const int height = m_rect.bottom - m_rect.top + 1;
    // Source and destination are the same rectangle, so the background is copied unscaled and its
    // pixels line up with the window's. Bounds are inclusive; a view that starts at row 0 gives a
    // top strip ending at -1, which is skipped.
    auto strip = [&](int left, int top, int right, int bottom) {
        if (left > right || top > bottom)
            return;
        const TRect r = {std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)};
        StretchDrawImage(dc, layout.background, r, r, DRAW_NO_KEY);
    };
    strip(0, 0, width - 1, v.top - 1);
    if (layout.style == kHudStyleBottom)
        strip(0, v.bottom + 1, width - 1, height - 1);
    else if (layout.style == kHudStyleLeft)
        strip(0, 0, v.left - 1, height - 1);
    else
        strip(v.right + 1, 0, width - 1, height - 1);

    // The clock: the hour's square of the day and night strip.
    const TRect clock = BoxRect(kHudClock);
    if (m_dayNight && clock.left <= clock.right && clock.top <= clock.bottom) {
        // The picture is a column of squares as high as it is wide, one for each hour. With a
        // width of 40, hour 13 starts at row 520.
        const int top = m_dayNight->GetWidth() * int(m_hour);
        const TRect source = {0, std::int16_t(top), std::int16_t(clock.right - clock.left),
                              std::int16_t(top + clock.bottom - clock.top)};
        StretchDrawImage(dc, m_dayNight, clock, source, DRAW_NO_KEY);
    }
    PaintHudCounters(dc);
}

void CGameScreen::PaintHudCounters(CDC* dc) {
    CFont* font = GetInterfaceFont(kFontArial10);
    if (!font)
        return;
    TColorRGB colours[256];
    FillColours(colours, GetHudTextColour());
    // Over the battlefield the background with its icons is not there: each
    // counter brings its icon.
    const CGameView* view = GetGameView();
    // In overlay mode the icon is drawn as well, and the text moves right to make room for it.
    const bool overlay = view && view->IsOverlayMode();
    for (int i = 0; i < 5; ++i) {
        CImage* icon = m_icons[i] ? m_icons[i]->picture : nullptr;
        // A counter whose icon is missing is left out entirely, its text too, in both modes.
        if (!icon)
            continue;
        const TRect box = BoxRect(kCounterBoxes[i]);
        const char* text = i < 4 ? m_counters[i] : g_populationText;
        int x = box.left;
        if (overlay && icon->GetWidth() > 0 && icon->GetHeight() > 0) {
            // The icon is scaled to a square as high as the box. A box from row 10 to 29 gives
            // size 20, and the text then starts 30 pixels right of the box's left edge.
            const int size = std::max(1, box.bottom - box.top + 1);
            const TRect dest{box.left, box.top, std::int16_t(box.left + size - 1),
                             std::int16_t(box.top + size - 1)};
            const TRect source{0, 0, std::int16_t(icon->GetWidth() - 1), std::int16_t(icon->GetHeight() - 1)};
            StretchDrawImage(dc, icon, dest, source, DRAW_NO_KEY);
            x = box.left + size + 10;
        }
        font->DrawTextColoured(dc, x, box.top + 5, text, -1, colours, 256);
    }
}

CWindow* CGameScreen::GetCursorWindow(const TPoint* point, CCursor** cursor) {
    CWindow* found = CWindow::GetCursorWindow(point, cursor);
    // Over the battlefield of a full-screen view the view takes the points
    // that no panel takes; the HUD's board itself takes none.
    CGameView* view = GetGameView();
    // Only points that fell through to this window itself are passed on; a child window that was
    // found keeps them.
    if (found != this || !view || !view->IsFullScreen())
        return found;
    const TRect& frame = GetHudLayout().frame;
    // The comparison of the edges skips a layout whose frame is empty.
    if (view->IsOverlayMode() && frame.right > frame.left && PtInRect(frame, point->x, point->y))
        return found;
    if (!PtInRect(view->Rect(), point->x, point->y))
        return found;
    return view->GetCursorWindow(point, cursor);
}

TRect CGameScreen::GetCounterRect(int counter) const {
    // The counter must be 0 to 4; it is not checked here.
    const TRect box = BoxRect(kCounterBoxes[counter]);
    const CGameView* view = GetGameView();
    if (!view || !view->IsOverlayMode())
        return box;
    // The icon and the text right of it.
    return {box.left, box.top, std::int16_t(box.right + 20), box.bottom};
}

LRESULT CGameScreen::OnMessage(tagWndMsg* msg) {
    CInterfaceServices& ui = GetInterfaceServices();
    TGameScreenDialogs& dialogs = GetGameScreenDialogs();
    if (msg->dwMessage == BN_CLICKED) {
        switch (DWORD(msg->wParam)) {
        case kGameScreenMenuId:
            // Asked before the test of the interface, so an open end-of-game dialog can be toggled
            // even while the interface is disabled. The menu does not open in that case.
            if (dialogs.isEndGameOpen && dialogs.isEndGameOpen()) {
                if (dialogs.toggleEndGame)
                    dialogs.toggleEndGame();
            } else if (ui.IsInterfaceEnabled() && dialogs.openMenu) {
                dialogs.openMenu();
            }
            break;
        case kGameScreenDiplomacyId: {
            // A local player without a setup record counts as not defeated.
            const tagPlayerSetup* local = GetPlayerSetup(GetPlayerSetupTable().localPlayer);
            if (GetGameSessionState().diplomacyAllowed && ui.IsInterfaceEnabled() &&
                !(local && local->defeated) && dialogs.openDiplomacy)
                dialogs.openDiplomacy();
            break;
        }
        case kGameScreenChatId:
            // Chat stays closed while a demo plays.
            if (ui.IsInterfaceEnabled() && !GetDemoState().playing && dialogs.openChat)
                dialogs.openChat();
            break;
        default:
            break;
        }
    } else if (msg->dwMessage == kGameScreenScrollToCell) {
        // The message carries a cell, the view wants pixels: cell 10,5 scrolls to 320,160.
        if (CGameView* view = GetGameView())
            view->ScrollTo(int(msg->wParam) * 32, int(msg->lParam) * 32, false, false);
    }
    return 0;
}

void CGameScreen::OnMouse(DWORD code, const TPoint* point) {
    if (code != WMSG_MOUSEMOVE || !point)
        return;
    if (CGameView* view = GetGameView())
        view->UpdateEdgeScroll(*point);
}

void CGameScreen::SetCursorMode(int mode) {
    m_cursorMode = mode;
    // SetGameCursor refuses the current id, hence the test. Going back to mode 0 leaves the cursor
    // as it is.
    if (mode != 0 && GetGameCursorId() != 0)
        SetGameCursor(0);
}

void CGameScreen::SetClock(std::uint32_t minuteOfDay) {
    // Minute 835 gives hour 13; minutes beyond a day wrap, so 1500 gives hour 1. Calls within the
    // same hour end below without a repaint.
    const std::uint32_t hour = (minuteOfDay / 60) % 24;
    if (hour == m_hour)
        return;
    m_hour = hour;
    InvalidateBox(kHudClock);
    if (CGameView* view = GetGameView())
        view->InvalidateViewArea(0, 0, 0, 0);
}

void CGameScreen::UpdateResourceCounter(int index) {
    // Calls itself once for each resource. The population is not among them;
    // UpdatePopulationCounter renews it.
    if (index == kCounterAll) {
        for (int resource : {kResourceGold, kResourceStone, kResourceWood, kResourceFood})
            UpdateResourceCounter(resource);
        return;
    }
    const int slot = CounterSlot(index);
    if (slot < 0)
        return;
    // A kingdom without a treasury shows 0.
    const CTreasury* treasury = GetKingdomTreasury(ShownKingdom());
    FormatCounter(treasury ? treasury->GetAvailable(index) : 0, m_counters[slot]);
    InvalidateCounter(slot);
}

void CGameScreen::InvalidateCounter(int counter) {
    CGameView* view = GetGameView();
    if (!view || !view->IsOverlayMode()) {
        InvalidateBox(kCounterBoxes[counter]);
        return;
    }
    // The counter lies over the battlefield: the view paints it again.
    const TRect r = GetCounterRect(counter);
    // Window coordinates become the view's own, and the inclusive edges become a size, hence the
    // added 1.
    const TRect& v = view->Rect();
    view->InvalidateViewArea(r.left - v.left, r.top - v.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

void CGameScreen::InvalidateBox(int box) {
    const TRect rect = BoxRect(box);
    // A box that the layout leaves empty is not invalidated.
    if (rect.left <= rect.right && rect.top <= rect.bottom)
        Invalidate(&rect, FALSE);
}
