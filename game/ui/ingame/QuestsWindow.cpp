/*
 * Builds a popup that owns itself: the constructor registers it in g_questsWindow, takes the modal
 * key handler, may pause the game, lays out the controls and shows page 1. From then on messages
 * drive it through OnMessage, which either fills the boxes again through ShowPage or ends the
 * window through Close. Close deletes the object, and the destructor gives back what the
 * constructor took. Pages count from 1, while quests and selector entries count from 0.
 */
#include "game/ui/ingame/QuestsWindow.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/defs/Strings.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/platform/windows/toolkit/WeatherServices.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/OrderDialogHooks.h"
#include "game/ui/ingame/PopupSupport.h"
#include "game/ui/ingame/ViewKeyHooks.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstring>

namespace {

const char kBackground[] = "IMAGES\\screens\\d_quests\\back.bmp";
const char kButton[] = "IMAGES\\screens\\d_quests\\btn.bmp";
const char kLeft[] = "IMAGES\\screens\\common\\btn left.bmp";
const char kRight[] = "IMAGES\\screens\\common\\btn right.bmp";
const char kSection[] = "wnd_quests";
// The pause reason of a window over the game.
constexpr int kPauseReason = 7;
constexpr int kArrowSize = 27;
constexpr int kButtonWidth = 210;
constexpr int kButtonHeight = 27;
constexpr TColorRGB kNone = 0xFFFFFFFF;
// The two quest wells of the background, from its top-left corner.
constexpr int kBoxLeft = 24;
// The wells cover rows 56 to 165 and 176 to 285, which leaves row 290 free for the selector and
// the close button.
constexpr int kBoxTops[kQuestsPerPage] = {56, 176};
constexpr int kBoxWidth = 372;
constexpr int kBoxHeight = 110;

// The one open window, not owned here: the constructor sets it, the destructor clears it, and
// OpenQuestsWindow tests it.
CQuestsWindow* g_questsWindow = nullptr;

} // namespace

int QuestPageCount(std::uint32_t quests) {
    if (quests < 3)
        return 1;
    // Rounds up without the overflow that quests + 1 could have: 5 quests give 2 + 1 = 3 pages.
    // The cap is there because each page takes one entry of the selector.
    return int(std::min<std::uint32_t>(quests / 2 + quests % 2, DD_MAX_ENTRIES));
}

CQuestsWindow::CQuestsWindow(CWindow* desktop, bool fromMenu)
    : CPopupWnd(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT), m_fromMenu(fromMenu) {
    g_questsWindow = this;
    if (void (*blink)(bool) = GetOrdersPanelHooks().setQuestButtonBlink)
        blink(false);
    CToolkitSessionServices& session = GetToolkitSessionServices();
    // m_paused records that this window did the pausing, so the destructor resumes only then.
    if (!session.IsNetworkGame()) {
        session.PauseGame(kPauseReason, 0);
        m_paused = true;
    }
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    // The old handler has to be read before it is replaced, or the destructor would have nothing
    // to put back.
    ui.GetModalKeyHandler(&m_savedHandler, &m_savedArgument);
    ui.SetModalKeyHandler(this, nullptr);

    m_background = GetImage(kBackground, nullptr);
    m_leftSheet = LoadButtonSheet(kLeft, kArrowSize, kArrowSize);
    m_rightSheet = LoadButtonSheet(kRight, kArrowSize, kArrowSize);
    m_buttonSheet = LoadButtonSheet(kButton, kButtonWidth, kButtonHeight);
    // Without the background image the window still gets a usable size, and Paint simply draws
    // nothing.
    const int width = m_background ? m_background->GetWidth() : 420;
    const int height = m_background ? m_background->GetHeight() : 340;
    TRect screen = {0, 0, -1, -1};
    GetScreenRect(&screen);
    // Rectangle edges are inclusive, hence the + 1 here and the - 1 below. On a screen from 0 to
    // 799 a width of 420 gives left 190 and right 609.
    const int left = screen.left + (screen.right - screen.left + 1 - width) / 2;
    const int top = screen.top + (screen.bottom - screen.top + 1 - height) / 2;
    const TRect rect = {std::int16_t(left), std::int16_t(top), std::int16_t(left + width - 1),
                        std::int16_t(top + height - 1)};
    SetRect(&rect, TRUE, TRUE);

    CFont* font = ui.GetInterfaceFont();
    const TColorRGB colour = ui.GetDefaultTextColour();
    // This and the later control rectangles are worked out from m_rect, so the window must have
    // its final place before any control is made.
    const TRect titleRect = RectIn(m_rect, 24, 16, width - 25, 36);
    m_title = new CCaptionCtl(this, &titleRect, 0, 0x103);
    m_title->SetFont(font, TRUE);
    m_title->SetAlign(CAPTION_CENTRE, TRUE);
    m_title->SetText(KeptText(GetString(kSection, "curquest", 0)), TRUE);

    m_count = CountQuests();
    m_pageCount = QuestPageCount(m_count);
    // The page selector on the left of the bottom line, clear of the close
    // button on its right.
    const int selectorRight = width - 24 - kButtonWidth - 12;
    const TRect selectorRect = RectIn(m_rect, 24, 290, selectorRight, 290 + kArrowSize - 1);
    m_selector = new CDropDownCtl(this, &selectorRect, m_leftSheet, "NS", m_rightSheet, "NS", m_pageCount,
                                  font, colour, colour, colour, colour, CAPTION_CENTRE, kQuestsPageId,
                                  WS_VISIBLE | WS_TRANSPARENT);
    // Kept: the entries' own look-ups would overwrite the tables' buffer.
    const char* pageText = GetString(kSection, "page", 0);
    const std::string pageWord = pageText ? pageText : "";
    // Page p goes into entry p - 1. A long page word is cut to DD_ENTRY_SIZE by snprintf, which
    // keeps the line terminated.
    for (int p = 1; p <= m_pageCount; ++p) {
        char line[DD_ENTRY_SIZE];
        std::snprintf(line, sizeof line, "%s %d / %d", pageWord.c_str(), p, m_pageCount);
        m_selector->SetEntryText(p - 1, line, true);
    }

    for (int i = 0; i < kQuestsPerPage; ++i) {
        // The text keeps 6 pixels clear of the well on each side: the first well spans columns 24
        // to 395, its text box 30 to 389.
        const TRect boxRect = RectIn(m_rect, kBoxLeft + 6, kBoxTops[i] + 6, kBoxLeft + kBoxWidth - 7,
                                     kBoxTops[i] + kBoxHeight - 7);
        // With no quests the "none" text stands in the first well instead.
        const DWORD shown = i == 0 && m_count == 0 ? 0 : WS_VISIBLE;
        m_boxes[i] = new CTextBox(this, &boxRect, 0, shown | WS_TRANSPARENT);
        m_boxes[i]->SetFont(0, font);
        m_boxes[i]->SetTextColour(ui.GetMessageTextColour());
    }
    // With no quests the first well says so.
    const TRect noneRect =
        RectIn(m_rect, kBoxLeft + 6, kBoxTops[0] + 6, kBoxLeft + kBoxWidth - 7, kBoxTops[0] + 26);
    m_none = new CCaptionCtl(this, &noneRect, 0, m_count == 0 ? 0x103 : 0x101);
    m_none->SetFont(font, TRUE);
    m_none->SetAlign(CAPTION_CENTRE, TRUE);
    m_none->SetText(KeptText(GetString(kSection, "none", 0)), TRUE);

    const TRect closeRect =
        RectIn(m_rect, width - 24 - kButtonWidth, 290, width - 25, 290 + kButtonHeight - 1);
    m_close =
        new CTextButton(this, &closeRect, m_buttonSheet, "NS", kSection, "close", font, CAPTION_CENTRE,
                        colour, kNone, kNone, kNone, kQuestsCloseId, 0, WS_VISIBLE | WS_TRANSPARENT, kNone);
    // Comes after the controls because ShowPage writes to both boxes and to the selector without
    // testing them for null.
    ShowPage(1);
    // The destructor removes the mask by the same m_rect, so the window has to keep its place
    // while it is open.
    GetToolkitWeatherServices().AddRainMaskRect(m_rect);
}

CQuestsWindow::~CQuestsWindow() {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CWindow* handler = nullptr;
    ui.GetModalKeyHandler(&handler, nullptr);
    // The keys go back only if this window still holds them. A handler set later by someone else
    // stays in force.
    if (handler == this)
        ui.SetModalKeyHandler(m_savedHandler, m_savedArgument);
    if (g_questsWindow == this)
        g_questsWindow = nullptr;
    GetToolkitWeatherServices().RemoveRainMaskRect(m_rect);
    // The controls that draw from the sheets go first.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_background;
    // The sheets belong to the window, not to the controls that were given them.
    for (tagSpriteSheet* sheet : {m_leftSheet, m_rightSheet, m_buttonSheet})
        FreeSpriteSheet(sheet, true);
    if (m_paused)
        GetToolkitSessionServices().ResumeGame();
}

void CQuestsWindow::Paint(CDC* dc, const TRect*) {
    if (m_background)
        m_background->Draw(dc, m_rect.left, m_rect.top, m_background->GetWidth(), m_background->GetHeight(),
                           0, 0);
}

void CQuestsWindow::ShowPage(int page) {
    // With 3 pages, page 0 becomes 1 and page 9 becomes 3. m_pageCount is at least 1, as clamp
    // needs.
    m_page = std::clamp(page, 1, m_pageCount);
    for (int i = 0; i < kQuestsPerPage; ++i) {
        // Page 3, second box: (3 - 1) * 2 + 1 = 5. With five quests, numbered 0 to 4, nothing
        // belongs there, and a null quest leaves the box blank.
        const std::uint32_t index = std::uint32_t(m_page - 1) * kQuestsPerPage + std::uint32_t(i);
        const TQuest* quest = GetQuest(index);
        // Clears what the page before left in the buffer, since the quest may be null.
        m_texts[i][0] = 0;
        if (quest) {
            std::snprintf(m_texts[i], sizeof m_texts[i], "%s\n%s", quest->title.c_str(), quest->text.c_str());
            // A quest without a title shows its text alone.
            if (quest->title.empty())
                std::snprintf(m_texts[i], sizeof m_texts[i], "%s", quest->text.c_str());
        }
        m_boxes[i]->SetText(m_texts[i], TRUE);
        m_boxes[i]->UpdateVisibleLines();
    }
    m_selector->Select(m_count == 0 ? 0 : m_page - 1);
    Invalidate(nullptr, TRUE);
}

// The window is gone when this returns, so neither the caller nor the code after the delete may
// use a member.
void CQuestsWindow::Close() {
    // Copied first because m_fromMenu dies with the object.
    const bool fromMenu = m_fromMenu;
    ModifyStyle(0, WS_VISIBLE, TRUE);
    delete this;
    // The menu opens after the destructor has given back the keys and the pause, so it does not
    // start on top of this window's state.
    if (fromMenu)
        if (void (*menu)() = GetViewKeyHooks().openMenu)
            menu();
}

LRESULT CQuestsWindow::OnMessage(tagWndMsg* msg) {
    const DWORD message = msg->dwMessage;
    // Acts when the key is released; pressing it falls through to the 0 at the end, which stands
    // for a message not handled here.
    if (message == WMSG_KEYUP && (msg->wParam == WPARAM(VK_RETURN) || msg->wParam == WPARAM(VK_ESCAPE))) {
        // Close has deleted this object, so the return must follow at once.
        Close();
        return 1;
    }
    if (message == BN_CLICKED && DWORD(msg->wParam) == kQuestsCloseId) {
        Close();
        return 1;
    }
    if (message == DDN_STEPPED && DWORD(msg->wParam) == kQuestsPageId) {
        // lParam carries the entry, counted from 0: entry 2 shows page 3.
        ShowPage(int(msg->lParam) + 1);
        return 1;
    }
    return 0;
}

void OpenQuestsWindow(bool fromMenu) {
    if (g_questsWindow)
        return;
    if (CDesktop* desktop = FindGameDesktop())
        new CQuestsWindow(desktop, fromMenu);
}

CQuestsWindow* GetQuestsWindow() {
    return g_questsWindow;
}
