/*
 * Builds, runs and tears down the two modal popups. Each constructor takes over the modal key
 * handler, loads its images, centres the window through GetScreenRect and only then lays out the
 * children, whose places are offsets from m_rect. Input ends in OnMessage, or for the box also in
 * OnKey, and a closing input leads to `delete this`, so both classes must be created with new. The
 * destructors hand back what the constructors took. One static TMsgState holds the open window,
 * the open box and the last answer for the three free getters.
 */
#include "game/platform/windows/toolkit/MsgWnd.h"

#include "compat/VirtualKeys.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/SessionServices.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/platform/windows/toolkit/WeatherServices.h"

#include <algorithm>
#include <cstring>

namespace {

const char kMsgWndBackground[] = "IMAGES\\screens\\d_message\\back.bmp";
const char kMsgWndButton[] = "IMAGES\\screens\\d_message\\btn.bmp";
const char kMsgBoxBackground[] = "IMAGES\\SCREENS\\D_MSGWND\\back.bmp";
const char kMsgBoxFrame[] = "IMAGES\\SCREENS\\D_MSGWND\\btn_frame.bmp";
const char kMsgBoxButton[] = "IMAGES\\screens\\d_msgwnd\\btn.bmp";
const char kScrollUp[] = "IMAGES\\screens\\common\\btn up.bmp";
const char kScrollDown[] = "IMAGES\\screens\\common\\btn down.bmp";
const char kScrollThumb[] = "IMAGES\\screens\\common\\thumb vert.bmp";
const char kMsgWndSection[] = "wnd_message";

constexpr int kScrollFrame = 27;
constexpr int kMsgWndButtonWidth = 210;
constexpr int kMsgBoxButtonWidth = 189;
constexpr int kButtonHeight = 27;
constexpr int kButtonGap = 40;
constexpr int kButtonBottomMargin = 35;
// Passed for the colours and the last argument that the text buttons here do not set.
constexpr TColorRGB kNone = 0xFFFFFFFF;

// The result lives here and not in the box, because the box is already deleted when a caller asks
// for the answer.
struct TMsgState {
    CMsgWnd* window = nullptr;
    CMsgBox* box = nullptr;
    std::uint16_t result = MSGBOX_NO_RESULT;
};

TMsgState& State() {
    static TMsgState state;
    return state;
}

TRect Rc(int l, int t, int r, int b) {
    return {std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
}

// A rectangle given from the window's top-left corner.
TRect At(const TRect& window, int l, int t, int r, int b) {
    // All four values are offsets and the right and bottom ones are included: 167 to 452 is 286
    // pixels wide.
    return Rc(window.left + l, window.top + t, window.left + r, window.top + b);
}

// strncpy writes no terminator when the text fills the buffer, so the last byte is set by hand.
// Longer text is cut to size - 1 characters, and null becomes an empty string.
void CopyText(char* target, std::size_t size, const char* text) {
    std::strncpy(target, text ? text : "", size - 1);
    target[size - 1] = 0;
}

tagSpriteSheet* LoadSheet(const char* path, int width, int height) {
    return CreateSpriteSheet(nullptr, path, width, height, 2, 1, SHEET_NO_KEY, false);
}

// Falls back to the normal interface font when there is no small one.
CFont* SmallFont() {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CFont* font = ui.GetSmallInterfaceFont();
    return font ? font : ui.GetInterfaceFont();
}

} // namespace

CMsgWnd* GetCurrentMsgWnd() {
    return State().window;
}

CMsgBox* GetCurrentMsgBox() {
    return State().box;
}

std::uint16_t GetLastMsgBoxResult() {
    return State().result;
}

// ---- CMsgWnd ----

CMsgWnd::CMsgWnd(CWindow* desktop, const char* text, const char* caption, const char* portraitPath)
    : CPopupWnd(desktop, nullptr, WS_VISIBLE | WS_TRANSPARENT) {
    CToolkitSessionServices& session = GetToolkitSessionServices();
    // The pause is noted in m_paused, so that the destructor resumes only a game which this window
    // paused itself.
    if (!session.IsNetworkGame()) {
        session.PauseGame(MSGWND_PAUSE_REASON, 0);
        m_paused = true;
    }
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    // The old handler and its argument must be read before the next line replaces them; the
    // destructor puts them back.
    ui.GetModalKeyHandler(&m_pSavedHandler, &m_pSavedArgument);
    ui.SetModalKeyHandler(this, nullptr);
    m_keyGroup = ui.AddHotkeyGroup(this);
    ui.BindHotkey(VK_ESCAPE, m_keyGroup, 0, 0);
    ui.BindHotkey(VK_RETURN, m_keyGroup, 0, 0);

    m_pBackground = GetImage(kMsgWndBackground, nullptr);
    m_pUpSheet = LoadSheet(kScrollUp, kScrollFrame, kScrollFrame);
    m_pDownSheet = LoadSheet(kScrollDown, kScrollFrame, kScrollFrame);
    m_pThumbSheet = LoadSheet(kScrollThumb, kScrollFrame, kScrollFrame);
    m_pButtonSheet = LoadSheet(kMsgWndButton, kMsgWndButtonWidth, kButtonHeight);
    // A portrait that is not there is no error: the window shows none.
    if (portraitPath && *portraitPath && VfsExists(portraitPath))
        m_pPortrait = GetImage(portraitPath, nullptr);

    const int width = m_pBackground ? m_pBackground->GetWidth() : 0;
    const int height = m_pBackground ? m_pBackground->GetHeight() : 0;
    // An empty rectangle to start with, since GetScreenRect leaves it alone when it finds no
    // window. Its width then comes out as -1 - 0 + 1 = 0, and the popup is centred on the origin.
    TRect screen = Rc(0, 0, -1, -1);
    GetScreenRect(&screen);
    // On a screen from 0 to 799, a background 500 wide gives left = (800 - 500) / 2 = 150 and a
    // right edge of 649.
    const int left = screen.left + (screen.right - screen.left + 1 - width) / 2;
    const int top = screen.top + (screen.bottom - screen.top + 1 - height) / 2;
    const TRect rect = Rc(left, top, left + width - 1, top + height - 1);
    // The window has to be in place before the children are made, as their rectangles are taken
    // from m_rect.
    SetRect(&rect, TRUE, TRUE);
    CopyText(m_text, sizeof m_text, text);
    CopyText(m_caption, sizeof m_caption, caption);

    const TRect textRect = At(m_rect, 167, 45, 452, 226);
    m_pTextBox = new CTextBox(this, &textRect, 0, WS_VISIBLE | WS_TRANSPARENT);
    m_pTextBox->SetFont(0, ui.GetInterfaceFont());
    m_pTextBox->SetTextColour(ui.GetMessageTextColour());
    m_pTextBox->SetText(m_text, TRUE);
    m_pTextBox->UpdateVisibleLines();

    const TRect closeRect = At(m_rect, 206, 258, 206 + kMsgWndButtonWidth - 1, 258 + kButtonHeight - 1);
    const TColorRGB colour = ui.GetDefaultTextColour();
    m_pClose = new CTextButton(this, &closeRect, m_pButtonSheet, "NS", kMsgWndSection, "close",
                               ui.GetInterfaceFont(), CAPTION_CENTRE, colour, kNone, kNone, kNone,
                               MSGWND_CLOSE_ID, 0, WS_VISIBLE | WS_TRANSPARENT, kNone);

    const TRect captionRect = At(m_rect, 42, 167, 137, 181);
    m_pCaption = new CCaptionCtl(this, &captionRect, 0, 0x103);
    m_pCaption->SetFont(SmallFont(), TRUE);
    m_pCaption->SetAlign(CAPTION_CENTRE, TRUE);
    m_pCaption->SetText(m_caption, TRUE);

    if (m_pDesktop) {
        // Remember the present mouse owner before replacing it; the destructor returns the mouse
        // to that window.
        m_pSavedOwner.Watch(m_pDesktop->GetMouseOwner());
        m_pDesktop->SetMouseOwner(this);
    }
    State().window = this;
    // The mask is added with the final rectangle. OnMouse in the base class swaps it on every drag
    // step, so that the destructor can remove it by the current m_rect.
    GetToolkitWeatherServices().AddRainMaskRect(m_rect);
}

CMsgWnd::~CMsgWnd() {
    // However the window goes, the key handler comes back and the game that
    // it paused runs again.
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    CWindow* handler = nullptr;
    ui.GetModalKeyHandler(&handler, nullptr);
    // Put the old handler back only if this window is still the current one. If another popup has
    // taken the keys since, its handler must stay.
    if (handler == this)
        ui.SetModalKeyHandler(m_pSavedHandler, m_pSavedArgument);
    if (m_paused)
        GetToolkitSessionServices().ResumeGame();
    ui.RemoveHotkeyGroup(m_keyGroup);
    // A newer message window may have registered itself meanwhile; its entry is left alone.
    if (State().window == this)
        State().window = nullptr;
    delete m_pBackground;
    delete m_pPortrait;
    // The button that draws from the sheets goes first.
    delete m_pClose;
    for (tagSpriteSheet* sheet : {m_pUpSheet, m_pDownSheet, m_pThumbSheet, m_pButtonSheet})
        FreeSpriteSheet(sheet, true);
    GetToolkitWeatherServices().RemoveRainMaskRect(m_rect);
    if (m_pDesktop && m_pDesktop->GetMouseOwner() == this)
        m_pDesktop->SetMouseOwner(m_pSavedOwner.Window());
}

void CMsgWnd::Paint(CDC* dc, const TRect*) {
    if (m_pBackground)
        m_pBackground->Draw(dc, m_rect.left, m_rect.top, m_pBackground->GetWidth(),
                            m_pBackground->GetHeight(), 0, 0);
    if (m_pPortrait) {
        const int width = m_pPortrait->GetWidth();
        const int height = m_pPortrait->GetHeight();
        // The portrait box is 96 by 96 pixels. An image 64 wide is drawn (96 - 64) / 2 = 16 pixels
        // in from its left edge; a larger one gets a negative offset and sticks out evenly, as it
        // is not scaled.
        const TRect box = At(m_rect, 43, 45, 138, 140);
        m_pPortrait->Draw(dc, box.left + (box.right - box.left + 1 - width) / 2,
                          box.top + (box.bottom - box.top + 1 - height) / 2, width, height, 0, 0);
    }
}

LRESULT CMsgWnd::OnMessage(tagWndMsg* msg) {
    const bool key = msg->dwMessage == WMSG_HOTKEY && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
    // The sender is compared as well as the message, so a click reported by another child does not
    // close the window.
    const bool close = msg->dwMessage == BN_CLICKED && msg->pSender == static_cast<CWindow*>(m_pClose);
    if (!key && !close)
        return 0;
    // The area is invalidated while the window still exists. After `delete this` no member may be
    // touched, and the caller must not use the window again.
    Invalidate(nullptr, FALSE);
    delete this;
    return 1;
}

// ---- CMsgBox ----

CMsgBox::CMsgBox(CWindow* desktop, const char* text, const char* title, const char* firstLabel,
                 const char* secondLabel, CWindow* resultWindow)
    : CPopupWnd(desktop, nullptr, WS_VISIBLE), m_pResultWindow(resultWindow) {
    // Clear the previous answer at once, so that nobody polling GetLastMsgBoxResult takes it for
    // this box's.
    State().result = MSGBOX_NO_RESULT;
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    ui.GetModalKeyHandler(&m_pSavedHandler, &m_pSavedArgument);
    ui.SetModalKeyHandler(this, nullptr);
    m_pBackground = GetImage(kMsgBoxBackground, nullptr);
    m_pFrame = GetImage(kMsgBoxFrame, nullptr);
    m_pThumbSheet = LoadSheet(kScrollThumb, kScrollFrame, kScrollFrame);
    m_pUpSheet = LoadSheet(kScrollUp, kScrollFrame, kScrollFrame);
    m_pDownSheet = LoadSheet(kScrollDown, kScrollFrame, kScrollFrame);
    m_pButtonSheet = LoadSheet(kMsgBoxButton, kMsgBoxButtonWidth, kButtonHeight);

    const int width = m_pBackground ? m_pBackground->GetWidth() : 0;
    const int height = m_pBackground ? m_pBackground->GetHeight() : 0;
    TRect screen = Rc(0, 0, -1, -1);
    GetScreenRect(&screen);
    const int left = screen.left + (screen.right - screen.left + 1 - width) / 2;
    const int top = screen.top + (screen.bottom - screen.top + 1 - height) / 2;
    const TRect rect = Rc(left, top, left + width - 1, top + height - 1);
    // As in CMsgWnd, the position comes first: the rain mask, title, buttons and text are all
    // placed from m_rect.
    SetRect(&rect, TRUE, TRUE);
    GetToolkitWeatherServices().AddRainMaskRect(m_rect);

    if (title) {
        CopyText(m_title, sizeof m_title, title);
        const TRect titleRect = At(m_rect, 44, 48, 44 + 407 - 1, 48 + 17 - 1);
        m_pTitle = new CCaptionCtl(this, &titleRect, 0, 0x103);
        // The title and the buttons read in the interface's own font.
        m_pTitle->SetFont(ui.GetInterfaceFont(), TRUE);
        m_pTitle->SetAlign(CAPTION_CENTRE, TRUE);
        m_pTitle->SetText(m_title, TRUE);
    }

    // These flags, not the pointers, decide which buttons exist, so null and an empty label are
    // treated alike.
    const bool hasFirst = firstLabel && *firstLabel;
    const bool hasSecond = secondLabel && *secondLabel;
    CopyText(m_labels[0], sizeof m_labels[0], firstLabel);
    CopyText(m_labels[1], sizeof m_labels[1], secondLabel);
    m_buttonCount = int(hasFirst) + int(hasSecond);
    // Leaves 35 rows free below the buttons. With m_rect.bottom at 299 the top is 299 - 35 - 27 +
    // 1 = 238, the button covers 238 to 264, and 265 to 299 stay empty.
    const int buttonTop = m_rect.bottom - kButtonBottomMargin - kButtonHeight + 1;
    const int boxWidth = m_rect.right - m_rect.left + 1;
    // Two buttons take 2 * 189 + 40 = 418 pixels, so in a box 500 wide the row starts 41 pixels
    // in; a single one starts at 155. With no button the value is negative, but the loop then
    // skips both and x goes unused.
    const int rowWidth = m_buttonCount * kMsgBoxButtonWidth + (m_buttonCount - 1) * kButtonGap;
    int x = m_rect.left + (boxWidth - rowWidth) / 2;
    const TColorRGB colour = ui.GetDefaultTextColour();
    for (int i = 0; i < 2; ++i) {
        // A missing button takes no room in the row, because x moves on only after a button has
        // been made.
        if (!(i == 0 ? hasFirst : hasSecond))
            continue;
        const TRect r = Rc(x, buttonTop, x + kMsgBoxButtonWidth - 1, buttonTop + kButtonHeight - 1);
        // The control id is i + 1, so the second button has id 2 even when it stands alone.
        auto* button = new CTextButton(this, &r, m_pButtonSheet, "NS", nullptr, nullptr,
                                       ui.GetInterfaceFont(), CAPTION_CENTRE, colour, kNone, kNone, kNone,
                                       DWORD(i + 1), 0, WS_VISIBLE | WS_TRANSPARENT, kNone);
        button->GetCaption()->SetText(m_labels[i], TRUE);
        (i == 0 ? m_pFirst : m_pSecond) = button;
        x += kMsgBoxButtonWidth + kButtonGap;
    }

    CopyText(m_text, sizeof m_text, text);
    const TRect textRect = At(m_rect, 46, 88, 423, 231);
    m_pTextBox = new CTextBox(this, &textRect, 0, WS_VISIBLE | WS_TRANSPARENT);
    m_pTextBox->SetTextColour(ui.GetMessageTextColour());
    m_pTextBox->SetLineSpacing(2);
    m_pTextBox->SetText(m_text, TRUE);
    m_pTextBox->UpdateVisibleLines();
    // The lines must be laid out before this test can tell whether the text fits. A scroll bar is
    // made only for text that overflows, and the visible lines are updated again once it is
    // attached.
    if (m_pTextBox->GetVisibleCount() < m_pTextBox->GetLineCount()) {
        const TRect barRect =
            Rc(textRect.right + 1, textRect.top, textRect.right + kScrollFrame, textRect.bottom);
        m_pScrollBar = new CListBox(this, m_pThumbSheet, m_pUpSheet, m_pDownSheet, &barRect,
                                    WS_VISIBLE | WS_TRANSPARENT, MSGBOX_SCROLL_ID, "N", "N", SBA_FAR);
        m_pTextBox->AttachScrollBar(m_pScrollBar);
        m_pTextBox->UpdateVisibleLines();
    }

    if (m_pDesktop) {
        // The mouse owner and the focus are each saved just before they are replaced, for the
        // destructor to give back.
        m_pSavedOwner.Watch(m_pDesktop->GetMouseOwner());
        m_pDesktop->SetMouseOwner(this);
        m_pDesktop->BringChildToTop(this, TRUE);
        // The keys come to the box, not to the dialog or field behind it.
        m_savedFocus.Watch(m_pDesktop->GetFocus());
        m_pDesktop->SetFocus(this);
    }
    State().box = this;
}

CMsgBox::~CMsgBox() {
    delete m_pBackground;
    delete m_pFrame;
    // The children that draw from the sheets go first.
    delete m_pScrollBar;
    delete m_pFirst;
    delete m_pSecond;
    for (tagSpriteSheet* sheet : {m_pThumbSheet, m_pUpSheet, m_pDownSheet, m_pButtonSheet})
        FreeSpriteSheet(sheet, true);
    GetToolkitInterfaceServices().SetModalKeyHandler(m_pSavedHandler, m_pSavedArgument);
    GetToolkitWeatherServices().RemoveRainMaskRect(m_rect);
    if (State().box == this)
        State().box = nullptr;
    // Mouse and focus go back only if the box still has them; a window that took either in the
    // meantime keeps it.
    if (m_pDesktop && m_pDesktop->GetMouseOwner() == this)
        m_pDesktop->SetMouseOwner(m_pSavedOwner.Window());
    if (m_pDesktop && m_pDesktop->GetFocus() == this)
        m_pDesktop->SetFocus(m_savedFocus.Window() != this ? m_savedFocus.Window() : nullptr);
}

void CMsgBox::Paint(CDC* dc, const TRect*) {
    if (m_pBackground)
        m_pBackground->Draw(dc, m_rect.left, m_rect.top, m_pBackground->GetWidth(),
                            m_pBackground->GetHeight(), 0, 0);
}

// The single way out for keys, hotkeys and buttons. The result is stored before the result window
// is told, so its handler can already read GetLastMsgBoxResult. During that call the box still
// exists and is still the current one. The handler must not delete it, since that happens right
// afterwards, and the result window has to live at least as long as the box.
void CMsgBox::Choose(DWORD result) {
    Invalidate(nullptr, FALSE);
    State().result = std::uint16_t(result);
    if (m_pResultWindow) {
        tagWndMsg click = {};
        click.dwMessage = BN_CLICKED;
        click.pSender = static_cast<CWindow*>(this);
        click.wParam = WPARAM(result);
        m_pResultWindow->OnMessage(&click);
    }
    delete this;
}

void CMsgBox::OnKey(DWORD code, WORD high, WORD) {
    if (code != WMSG_KEYDOWN && code != WMSG_KEYUP)
        return;
    // One bit for each key that can choose, so that several held keys are tracked independently.
    // Other keys give 0 and are swallowed without effect.
    const DWORD bit = high == VK_RETURN ? 1u : high == VK_ESCAPE ? 2u : high == VK_SPACE ? 4u : 0u;
    if (!bit)
        return;
    if (code == WMSG_KEYDOWN) {
        m_keysDown |= bit;
        return;
    }
    // A release without a press seen by this box is ignored. The bit need not be cleared after a
    // match, because Choose deletes the box.
    if (!(m_keysDown & bit))
        return;
    // Space follows the buttons that exist: 1 with a first button or none at all, 2 when there is
    // only a second.
    if (high == VK_SPACE)
        Choose(m_pFirst || !m_pSecond ? 1 : 2);
    else
        Choose(m_buttonCount == 2 && high == VK_ESCAPE ? 2 : 1);
}

LRESULT CMsgBox::OnMessage(tagWndMsg* msg) {
    if (msg->dwMessage == WMSG_HOTKEY && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        // Escape means the second choice only when there are two buttons; otherwise both keys give
        // 1.
        Choose(m_buttonCount == 2 && msg->wParam == VK_ESCAPE ? 2 : 1);
        return 1;
    }
    const bool fromButton = msg->pSender && (msg->pSender == static_cast<CWindow*>(m_pFirst) ||
                                             msg->pSender == static_cast<CWindow*>(m_pSecond));
    if (msg->dwMessage == BN_CLICKED && fromButton) {
        Choose(DWORD(msg->wParam));
        return 1;
    }
    return 0;
}
