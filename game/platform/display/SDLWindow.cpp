/*
 * Turns window-system events into terminal messages and carries drawn pixels to the display.
 * Events wait in a queue until Pump handles them; handling updates the key, pointer and focus
 * state shared through the terminal and posts messages. Pixels go from the back bitmap to the
 * front bitmap, then Show uploads the changed rectangles with the display palette and ShowFrame
 * puts the picture up. SetRect settles the limit before the window rectangle, and UpdateFrame then
 * passes the geometry on. Rectangles include their right and bottom edges, so a width is right -
 * left + 1.
 */
#include "compat/Display.h"
#include "compat/DisplayInput.h"
#include "compat/VirtualKeys.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "game/platform/display/Cursor.h"
#include "game/platform/display/ProgramIcon.h"
#include "game/platform/display/SDLTerminal.h"
#include "game/platform/windows/RectList.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Copies entries [firstSource, firstSource + count) of `source` to `first` of
// `target`, clipped to both sizes.
void CopyPaletteEntries(CPalette* target, const CPalette* source, DWORD first, DWORD firstSource,
                        DWORD count) {
    // Besides refusing useless calls, this keeps the unsigned subtractions below from wrapping
    // round to huge counts.
    if (!target || !source || first >= target->GetCount() || firstSource >= source->GetCount())
        return;
    // With both palettes at 256 entries, first = 250, firstSource = 0 and count = 20, only 6
    // entries are copied.
    count = std::min({count, target->GetCount() - first, source->GetCount() - firstSource});
    for (DWORD i = 0; i < count; ++i) {
        DWORD entry = 0;
        source->GetEntry(firstSource + i, &entry);
        target->SetEntry(first + i, &entry);
    }
}

// Asks the window's hit-test callback for the border part under a point of the view.
int AskHitTest(void* user, int x, int y);

} // namespace

// A failure to make the window is not reported here: m_hWnd stays null and Open answers the error.
CSDLWindow::CSDLWindow(CSDLTerminal* terminal) : COSWindow(terminal) {
    m_pDisplayPalette = new CPalette();
    // A TError of null means success, so the entries are written only once the palette has its 256
    // places.
    if (m_pDisplayPalette->SetSize(256) == nullptr) {
        const DWORD black = 0;
        for (DWORD i = 0; i < 256; ++i)
            m_pDisplayPalette->SetEntry(i, &black);
    }
    int width = 0;
    int height = 0;
    terminal->GetDisplaySize(&width, &height);
    m_hWnd = CreateDisplayWindow("", terminal->GetDevice(), std::max(width, 1), std::max(height, 1));
    if (m_hWnd)
        SetDisplayHitTest(m_hWnd, AskHitTest, this);
    // A display of 640 x 480 becomes the rectangle 0, 0, 639, 479.
    const TRect display = {0, 0, std::int16_t(width - 1), std::int16_t(height - 1)};
    // The limit has to be set first, because full screen the second call cuts the window rectangle
    // to it.
    SetRect(&display, 0);
    SetRect(&display, 1);
}

// Close runs first because it hides the window through m_hWnd, which must still exist then. The
// system cursor is destroyed here, but the image it was made from is not: the window only holds a
// pointer to it.
CSDLWindow::~CSDLWindow() {
    Close();
    DestroyDisplayCursor(m_hCursor);
    m_hCursor = nullptr;
    DestroyDisplayWindow(m_hWnd);
    m_hWnd = nullptr;
    delete m_pFrontBitmap;
    m_pFrontBitmap = nullptr;
    delete m_pDisplayPalette;
    m_pDisplayPalette = nullptr;
}

TClassID CSDLWindow::GetClassID() const {
    return CLASSID_CSDLWindow;
}

void* CSDLWindow::IsA(TClassID id) {
    return id == CLASSID_CSDLWindow ? this : COSWindow::IsA(id);
}

// ---------------------------------------------------------------------------
// Events

void CSDLWindow::Queue(const TDisplayEvent& event) {
    m_events.push_back(event);
}

void CSDLWindow::Pump() {
    // Events that handling queues wait for the next pass.
    for (std::size_t count = m_events.size(); count > 0 && !m_events.empty(); --count) {
        // The event is copied because a reference to the front element would dangle after
        // pop_front.
        const TDisplayEvent event = m_events.front();
        m_events.pop_front();
        Handle(event);
    }
    COSWindow::Pump();
}

void CSDLWindow::Handle(const TDisplayEvent& event) {
    CSDLTerminal* terminal = SDLTerminal();
    const bool windowed = !terminal->IsFullScreen();
    switch (event.kind) {
    case DISPLAY_EVENT_MOUSEMOVE:
    case DISPLAY_EVENT_BUTTONDOWN:
    case DISPLAY_EVENT_BUTTONUP:
        HandleMouse(event);
        return;
    case DISPLAY_EVENT_KEYDOWN:
    case DISPLAY_EVENT_KEYUP:
    case DISPLAY_EVENT_TEXT:
        HandleKey(event);
        return;
    case DISPLAY_EVENT_CLOSE:
        // The program decides; the window stays until it is removed.
        PostEvent(TEV_CLOSE, 0, 0, nullptr);
        return;
    case DISPLAY_EVENT_EXPOSED:
        Expose();
        return;
    case DISPLAY_EVENT_MOVED:
        if (windowed)
            PostEvent(TEV_RESIZED, 0, 0, nullptr);
        return;
    case DISPLAY_EVENT_FOCUSGAINED:
    case DISPLAY_EVENT_FOCUSLOST:
        HandleFocus(event.kind == DISPLAY_EVENT_FOCUSGAINED);
        return;
    case DISPLAY_EVENT_MOUSELEAVE:
        // Another window may already have claimed the pointer by a mouse event of its own, and
        // that claim must survive this late leave event.
        if (terminal->m_pMouseWindow == this)
            terminal->m_pMouseWindow = nullptr;
        // A captured pointer (state 2) keeps its state outside the window, so no TEV_MOUSELEFT is
        // posted for it.
        if (windowed && m_nMouseState == 1) {
            m_nMouseState = 0;
            PostEvent(TEV_MOUSELEFT, 0, 0, nullptr);
        }
        return;
    case DISPLAY_EVENT_DISPLAYCHANGED:
        if (windowed)
            PostEvent(TEV_DISPLAYCHANGE, 0, 0, nullptr);
        return;
    case DISPLAY_EVENT_FRAMELOST:
        // The display lost what it held: hand it the whole screen again.
        if (m_pFrontBitmap && m_pFrontBitmap->GetBitsHandle()) {
            TRect whole;
            m_pFrontBitmap->GetRect(&whole);
            Show(&whole, 1, false);
        }
        Expose();
        return;
    default:
        return;
    }
}

// Also false while no window is active at all, so input then reaches whichever window it belongs
// to.
bool CSDLWindow::OtherWindowActive() const {
    const CSDLTerminal* terminal = SDLTerminal();
    return !terminal->IsFullScreen() && terminal->GetActiveWindow() && terminal->GetActiveWindow() != this;
}

// Pointer and key state are updated before any message is dropped, so GetCursorPos and IsKeyDown
// stay right even when this window posts nothing.
void CSDLWindow::HandleMouse(const TDisplayEvent& event) {
    CSDLTerminal* terminal = SDLTerminal();
    const bool windowed = !terminal->IsFullScreen();
    terminal->SetPointer(this, event.x, event.y);

    const bool down = event.kind == DISPLAY_EVENT_BUTTONDOWN;
    DWORD message = TEV_MOUSEMOVE;
    if (event.kind != DISPLAY_EVENT_MOUSEMOVE) {
        switch (event.button) {
        case DISPLAY_BUTTON_LEFT:
            // Clicks 1, 2, 3, 4 of one quick series give down, double click, down, double click;
            // each release gives a plain up.
            terminal->SetKeyState(VK_LBUTTON, 0, down);
            // Every second click of a quick series is a double click.
            message = down ? (event.clicks % 2 == 0 ? TEV_LBUTTONDBLCLK : TEV_LBUTTONDOWN) : TEV_LBUTTONUP;
            break;
        case DISPLAY_BUTTON_RIGHT:
            terminal->SetKeyState(VK_RBUTTON, 0, down);
            message = down ? (event.clicks % 2 == 0 ? TEV_RBUTTONDBLCLK : TEV_RBUTTONDOWN) : TEV_RBUTTONUP;
            break;
        case DISPLAY_BUTTON_MIDDLE:
            // The middle button is only kept in the key state; there is no message for it.
            terminal->SetKeyState(VK_MBUTTON, 0, down);
            return;
        default:
            return;
        }
    }
    if (windowed) {
        if (OtherWindowActive())
            return;
        // State 1 is what later lets the leave event post TEV_MOUSELEFT. A captured window is
        // already at 2 and stays there.
        if (m_nMouseState == 0)
            m_nMouseState = 1;
        // Moves are left out while the message queue is half full or more.
        CMsgHeap* sink = terminal->GetEventSink();
        // With a capacity of 100, moves are dropped from 50 waiting messages on, which leaves room
        // for the button messages that must not be lost. Full screen, moves are not thinned out.
        if (message == TEV_MOUSEMOVE && sink && sink->GetCount() >= sink->GetCapacity() / 2)
            return;
    }
    // The message carries a point relative to the window: an event at (130, 70) in a window whose
    // top-left is (100, 50) is posted as (30, 20).
    PostEvent(message, PackEventPoint(event.x - m_rcWindow.left, event.y - m_rcWindow.top), 0, nullptr);
}

void CSDLWindow::HandleKey(const TDisplayEvent& event) {
    CSDLTerminal* terminal = SDLTerminal();
    // Only the left Alt without Ctrl suppresses text. Right Alt, and Ctrl with Alt, still type,
    // which keyboard layouts that reach characters through AltGr depend on.
    if (event.kind == DISPLAY_EVENT_TEXT) {
        // Alt with a key is a command to the system, which types nothing.
        if (terminal->IsKeyDown(VK_LMENU) && !terminal->IsKeyDown(VK_CONTROL))
            return;
        const LPARAM modifiers = LPARAM(terminal->GetModifiers());
        for (int i = 0; i < event.textLength; ++i)
            PostEvent(TEV_CHAR, WPARAM(event.text[i]), modifiers, nullptr);
        return;
    }
    const bool down = event.kind == DISPLAY_EVENT_KEYDOWN;
    // The key state is set first because the modifiers and the Alt and Ctrl tests below read it,
    // so a press of Ctrl already counts as held in its own message.
    terminal->SetKeyState(event.virtualKey, event.sideKey, down);
    const int key = event.virtualKey;
    // Keys without a usable Windows code end here and post no message.
    if (key <= 0 || key >= VK_COUNT)
        return;
    const LPARAM modifiers = LPARAM(terminal->GetModifiers());
    // The low word holds the key's character and the high word its key code: key 0x41 contributes
    // 0x00410000.
    const WPARAM param1 =
        WPARAM(MapVirtualKey(UINT(key), MAPVK_VK_TO_CHAR) & 0xFFFF) | (WPARAM(key & 0xFFFF) << 16);
    PostEvent(down ? TEV_KEYDOWN : TEV_KEYUP, param1, modifiers, nullptr);
    // The character follows its TEV_KEYDOWN, and a release posts none. A result of 0 means the key
    // has no control character; printable ones come as text events instead.
    if (down && !terminal->IsKeyDown(VK_MENU)) {
        if (BYTE character = ControlCharacterOfKey(key, terminal->IsKeyDown(VK_CONTROL) != 0))
            PostEvent(TEV_CHAR, WPARAM(character), modifiers, nullptr);
    }
}

// In the windowed terminal a gain posts TEV_APPACTIVATED, TEV_ACTIVATED and TEV_FOCUSGAINED in
// that order, and a loss posts TEV_DEACTIVATED, TEV_APPDEACTIVATED and TEV_FOCUSLOST.
void CSDLWindow::HandleFocus(bool gained) {
    CSDLTerminal* terminal = SDLTerminal();
    if (terminal->IsFullScreen()) {
        // The active flag must be set before ShowFrame below, which shows nothing full screen
        // while the application is inactive.
        terminal->SetApplicationActive(gained ? 1 : 0);
        PostEvent(gained ? TEV_ACTIVATED : TEV_DEACTIVATED, 0, 0, nullptr);
        if (gained)
            ShowFrame(false);
        return;
    }
    if (gained) {
        terminal->SetApplicationActive(1);
        // A cursor set on the terminal takes precedence over the window's own.
        if (terminal->m_hCursor)
            SetDisplayCursor(terminal->m_hCursor);
        else
            ApplyCursor();
        PostEvent(TEV_APPACTIVATED, 0, 0, nullptr);
        PostEvent(TEV_ACTIVATED, 0, 0, nullptr);
        // SetFocus or an earlier event may have made this window the focus already; then no second
        // TEV_FOCUSGAINED is posted.
        if (terminal->m_pFocus != this) {
            terminal->m_pFocus = this;
            PostEvent(TEV_FOCUSGAINED, 0, 0, nullptr);
        }
        return;
    }
    PostEvent(TEV_DEACTIVATED, 0, 0, nullptr);
    terminal->SetApplicationActive(0);
    PostEvent(TEV_APPDEACTIVATED, 0, 0, nullptr);
    // When another window has taken the focus in the meantime, its entry is left alone.
    if (terminal->m_pFocus == this) {
        terminal->m_pFocus = nullptr;
        PostEvent(TEV_FOCUSLOST, 0, 0, nullptr);
    }
}

void CSDLWindow::Expose() {
    // The display still holds what was presented: show it, then ask for a
    // repaint of the whole window.
    ShowFrame(false);
    const TRect& r = m_rcWindow;
    // The high word is right - left and the low word bottom - top: the rectangle 0, 0, 639, 479
    // packs as 639 and 479.
    const DWORD size = (DWORD(WORD(r.right - r.left)) << 16) | WORD(r.bottom - r.top);
    PostEvent(TEV_REPAINT, 0, LPARAM(size), nullptr);
    // A windowed window also brings the front bitmap up to date from the back bitmap, so drawing
    // that was never presented appears here too.
    if (!SDLTerminal()->IsFullScreen() && m_pBackBitmap && m_pBackBitmap->GetBitsHandle()) {
        TRect pieces[RECT_LIST_CAPACITY];
        const int count = GetPresentPieces(nullptr, 0, pieces);
        CBitmap* front = FrontBitmap();
        if (front && count > 0) {
            CMemoryDC dc(front);
            for (int i = 0; i < count; ++i)
                dc.CopyRect(m_pBackBitmap, pieces[i].left, pieces[i].top,
                            pieces[i].right - pieces[i].left + 1, pieces[i].bottom - pieces[i].top + 1,
                            pieces[i].left, pieces[i].top);
        }
        if (front && count > 0)
            Show(pieces, count, false);
    }
}

// ---------------------------------------------------------------------------
// Window

TError CSDLWindow::Open() {
    if (!m_hWnd)
        return ERR_CREATINGWND;
    CSDLTerminal* terminal = SDLTerminal();
    const TRect placement = m_rcLimit;
    // The display may have changed mode since the window was made, so the limit is taken again
    // before anything is measured against it.
    SetRect(&placement, 0);
    if (IsRectEmpty(m_rcWindow)) {
        // With this flag set, SetRect ignores the rectangle it is given and uses the display, now
        // and at later mode changes.
        m_bFitToDisplay = 1;
        const TRect limit = m_rcLimit;
        SetRect(&limit, 1);
    }
    int width = 0;
    int height = 0;
    // The size is read only now, after the window rectangle is settled.
    GetBackBufferSize(&width, &height);
    bool shown = false;
    if (terminal->IsFullScreen()) {
        int displayWidth = 0;
        int displayHeight = 0;
        terminal->GetDisplaySize(&displayWidth, &displayHeight);
        shown = SetDisplayWindowFullScreen(m_hWnd, displayWidth, displayHeight) != FALSE;
        // A device that refuses its own mode still shows the screen, framed.
        if (!shown)
            SetDisplayWindowWindowed(m_hWnd, DISPLAY_POS_CENTRED, DISPLAY_POS_CENTRED, displayWidth,
                                     displayHeight);
    } else {
        // A window with a rectangle of its own opens at the limit's top-left corner; one that fits
        // the display is centred.
        const bool placed = !m_bFitToDisplay;
        SetDisplayWindowWindowed(m_hWnd, placed ? m_rcLimit.left : DISPLAY_POS_CENTRED,
                                 placed ? m_rcLimit.top : DISPLAY_POS_CENTRED, width, height);
    }
    // From here on UpdateFrame also resizes the window on the desktop, which it leaves alone while
    // the window is closed.
    m_bOpen = 1;
    UpdateFrame();
    SetDisplayWindowTitle(m_hWnd, m_title.c_str());
    ShowDisplayWindow(m_hWnd, TRUE);
    if (terminal->IsFullScreen())
        FocusDisplayWindow(m_hWnd);
    else if (terminal->GetActiveWindow() == this)
        terminal->SetFocus(this);
    ApplyCursor();
    // As a system does when it shows a window: a repaint of the whole window.
    TDisplayEvent exposed{};
    // The event is queued, not handled at once, so TEV_REPAINT is posted from the next Pump, after
    // Open has returned.
    exposed.kind = DISPLAY_EVENT_EXPOSED;
    exposed.windowId = GetDisplayWindowId(m_hWnd);
    Queue(exposed);
    return nullptr;
}

// The window system's window is only hidden, so Open can show it again. This also works for a
// window that was never opened, as the destructor needs.
TError CSDLWindow::Close() {
    if (m_hWnd && m_bOpen)
        ShowDisplayWindow(m_hWnd, FALSE);
    m_bOpen = 0;
    // The next present or front context makes a new, cleared front bitmap.
    delete m_pFrontBitmap;
    m_pFrontBitmap = nullptr;
    return COSWindow::Close();
}

TError CSDLWindow::GetTitle(char* buffer, DWORD size) {
    return CopyTitle(buffer, size);
}

TError CSDLWindow::SetTitle(const char* text) {
    const TError result = KeepTitle(text);
    // The kept title is shown, not the text given, so a title that was too long appears cut even
    // though an error is answered.
    if (text)
        SetDisplayWindowTitle(m_hWnd, m_title.c_str());
    return result;
}

TError CSDLWindow::SetRect(const TRect* rect, int which) {
    CSDLTerminal* terminal = SDLTerminal();
    int width = 0;
    int height = 0;
    terminal->GetDisplaySize(&width, &height);
    const TRect display = {0, 0, std::int16_t(width - 1), std::int16_t(height - 1)};
    if (which == 0) {
        // The rectangle is read only for a windowed window that does not fit the display; the
        // other cases use the display.
        m_rcLimit = !terminal->IsFullScreen() && !m_bFitToDisplay ? *rect : display;
        return nullptr;
    }
    const TRect wanted = m_bFitToDisplay ? display : *rect;
    TRect placed;
    // Full screen, a rectangle wholly outside the limit becomes 0, 0, -1, -1, which is empty: its
    // width is -1 - 0 + 1 = 0. Windowed, 100, 50, 739, 529 becomes 0, 0, 639, 479, keeping the
    // size and dropping the position.
    if (terminal->IsFullScreen()) {
        if (!IntersectRect(&placed, wanted, m_rcLimit))
            placed = {0, 0, -1, -1};
    } else {
        // On the desktop the window's own pixels start at its top-left.
        placed = {0, 0, std::int16_t(wanted.right - wanted.left), std::int16_t(wanted.bottom - wanted.top)};
    }
    const TError error = COSWindow::SetRect(&placed, 1);
    // This comes after the base call because it reads the new rectangle and back buffer size.
    UpdateFrame();
    return error;
}

void CSDLWindow::UpdateFrame() {
    if (!m_hWnd)
        return;
    CSDLTerminal* terminal = SDLTerminal();
    int width = 0;
    int height = 0;
    GetBackBufferSize(&width, &height);
    if (terminal->IsFullScreen()) {
        int displayWidth = 0;
        int displayHeight = 0;
        terminal->GetDisplaySize(&displayWidth, &displayHeight);
        // Full screen the view is the whole display with the window lying at its own offset in it.
        // Windowed, below, the view is just the window, starting at (0, 0).
        SetDisplayFrameSize(m_hWnd, std::max(displayWidth, 1), std::max(displayHeight, 1), m_rcWindow.left,
                            m_rcWindow.top, width, height);
        return;
    }
    SetDisplayFrameSize(m_hWnd, width, height, 0, 0, width, height);
    // Keeping the position leaves the window where it was moved to on the desktop; only its size
    // follows.
    if (m_bOpen)
        SetDisplayWindowWindowed(m_hWnd, DISPLAY_POS_KEEP, DISPLAY_POS_KEEP, width, height);
}

TError CSDLWindow::SetScrollRange(int contentWidth, int contentHeight) {
    const int width = int(m_rcWindow.right) - m_rcWindow.left + 1;
    const int height = int(m_rcWindow.bottom) - m_rcWindow.top + 1;
    // Content 1000 wide in a window 640 wide can scroll by 360. The upper bound is the largest
    // value the 16-bit field can hold.
    m_nScrollRangeX = std::int16_t(std::clamp(contentWidth - width, 0, 32767));
    m_nScrollRangeY = std::int16_t(std::clamp(contentHeight - height, 0, 32767));
    // A smaller range pulls the current position back, so it stays within the content.
    m_nScrollX = std::min<int>(m_nScrollX, m_nScrollRangeX);
    m_nScrollY = std::min<int>(m_nScrollY, m_nScrollRangeY);
    return nullptr;
}

TError CSDLWindow::SetScrollPos(int x, int y) {
    // With a range of 360 a position of 400 becomes 360, so when content grows SetScrollRange has
    // to be called before SetScrollPos.
    m_nScrollX = std::clamp<int>(x, 0, m_nScrollRangeX);
    m_nScrollY = std::clamp<int>(y, 0, m_nScrollRangeY);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Drawing and presenting

CBitmap* CSDLWindow::FrontBitmap() {
    int width = 0;
    int height = 0;
    int kind = 0;
    // The back bitmap decides when it has pixels. Otherwise, for instance when they are freed
    // after presenting, size and kind come from the back buffer size and the current mode.
    if (m_pBackBitmap && m_pBackBitmap->GetBitsHandle()) {
        width = m_pBackBitmap->GetWidth();
        height = m_pBackBitmap->GetHeight();
        kind = m_pBackBitmap->GetKind();
    } else {
        GetBackBufferSize(&width, &height);
        m_pTerminal->GetModeInfo(m_pTerminal->GetCurrentMode(), nullptr, nullptr, &kind);
    }
    if (kind == 0)
        return nullptr;
    if (!m_pFrontBitmap)
        m_pFrontBitmap = new CBitmap();
    // A matching bitmap is reused with its contents, which partial presents rely on. A mismatch
    // makes it anew and loses the picture.
    if (!m_pFrontBitmap->GetBitsHandle() || m_pFrontBitmap->GetWidth() != width ||
        m_pFrontBitmap->GetHeight() != height || m_pFrontBitmap->GetKind() != kind) {
        // The front bitmap gets a copy of the display palette, so SetPalette has to update both.
        CPalette* palette = kind == PIXEL_KIND_8 ? new CPalette(*m_pDisplayPalette) : nullptr;
        if (m_pFrontBitmap->Create(width, height, kind, palette, 1, 0) != nullptr)
            return nullptr;
        // Clearing keeps leftover memory from showing in the parts that have not been presented
        // yet.
        CMemoryDC clear(m_pFrontBitmap);
        const TRect all = {0, 0, std::int16_t(width - 1), std::int16_t(height - 1)};
        clear.FillRect(&all, 0);
    }
    return m_pFrontBitmap;
}

CDC* CSDLWindow::GetDC(BOOL back) {
    if (back)
        return COSWindow::GetDC(back);
    CBitmap* front = FrontBitmap();
    if (!front)
        return nullptr;
    // Present subtracts this time to add up how long drawing to the screen took.
    m_dwScreenDCTime = m_pTerminal->GetTime();
    return new CMemoryDC(front);
}

// Takes over the context and deletes it, so the caller must not use it afterwards. The bitmap it
// drew on, asked for before the delete, tells which way to go; a context on some other bitmap
// shows nothing.
void CSDLWindow::Present(CDC* dc, const TRect* rects, int count) {
    if (!dc)
        return;
    CBitmap* drawn = dc->GetBitmap();
    delete dc;
    if (!drawn)
        return;
    if (drawn == m_pBackBitmap) {
        m_dwBackDrawTime += m_pTerminal->GetTime() - m_dwBackDCTime;
        TRect pieces[RECT_LIST_CAPACITY];
        const int pieceCount = GetPresentPieces(rects, count, pieces);
        CBitmap* front = pieceCount > 0 ? FrontBitmap() : nullptr;
        if (front) {
            m_dwScreenDCTime = m_pTerminal->GetTime();
            {
                // The inner block ends this context before Show locks the same bits.
                CMemoryDC screen(front);
                for (int i = 0; i < pieceCount; ++i) {
                    const TRect& p = pieces[i];
                    screen.CopyRect(m_pBackBitmap, p.left, p.top, p.right - p.left + 1, p.bottom - p.top + 1,
                                    p.left, p.top);
                }
            }
            TRect whole;
            front->GetRect(&whole);
            // Only the first rectangle is compared with the whole window. The result does not
            // change what is copied, only whether Show may wait for the retrace.
            const bool all = !rects || count <= 0 || RectInRect(whole, rects[0]);
            Show(pieces, pieceCount, all);
            m_dwScreenDrawTime += m_pTerminal->GetTime() - m_dwScreenDCTime;
        }
        // The pixels are given up by making the bitmap 0 x 0. Its kind is read beforehand and its
        // palette detached and handed back in, so both outlast the pixels.
        if (m_bFreeAfterPresent && m_pBackBitmap) {
            const int kind = m_pBackBitmap->GetKind();
            m_pBackBitmap->Create(0, 0, kind, m_pBackBitmap->DetachPalette(), 1, 0);
        }
        return;
    }
    if (drawn == m_pFrontBitmap) {
        m_dwScreenDrawTime += m_pTerminal->GetTime() - m_dwScreenDCTime;
        TRect whole;
        m_pFrontBitmap->GetRect(&whole);
        if (!rects || count <= 0) {
            Show(&whole, 1, true);
            return;
        }
        Show(rects, count, RectInRect(whole, rects[0]));
    }
}

void CSDLWindow::Show(const TRect* rects, int count, bool whole) {
    if (!m_hWnd || !m_pFrontBitmap || !m_pFrontBitmap->GetBitsHandle() || count <= 0)
        return;
    // The display takes widths and heights: 0, 0, 639, 479 becomes 640 x 480 at (0, 0).
    std::vector<TFrameRect> frameRects;
    frameRects.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        frameRects.push_back({rects[i].left, rects[i].top, int(rects[i].right) - rects[i].left + 1,
                              int(rects[i].bottom) - rects[i].top + 1});
    // Entries beyond the size of the display palette stay 0, which is black.
    DWORD palette[256] = {};
    for (DWORD i = 0; i < 256 && i < m_pDisplayPalette->GetCount(); ++i)
        m_pDisplayPalette->GetEntry(i, &palette[i]);
    // The image below points straight into these bits, so the lock has to last until the upload
    // has returned.
    CHandleLock lock(m_pFrontBitmap->GetBitsHandle());
    if (!lock.Get())
        return;
    const TFrameImage image = {lock.Get() + m_pFrontBitmap->RowOffset(0),
                               m_pFrontBitmap->GetStride(),
                               m_pFrontBitmap->GetWidth(),
                               m_pFrontBitmap->GetHeight(),
                               m_pFrontBitmap->GetKind(),
                               palette};
    UploadDisplayFrame(m_hWnd, &image, frameRects.data(), int(frameRects.size()));
    // Both are needed to wait for the retrace: a present of the whole window and the terminal's
    // flip option. Small updates go up at once.
    ShowFrame(whole && (SDLTerminal()->GetOptionFlags() & SDLTERM_FLIP));
}

// Sends no pixels; it puts up what was uploaded last. Show uploads even while the application is
// inactive, which is why regaining the focus can show the newest picture.
void CSDLWindow::ShowFrame(bool wait) {
    // Full screen, nothing is shown while another program has the display.
    if (!m_hWnd || (SDLTerminal()->IsFullScreen() && !SDLTerminal()->IsApplicationActive()))
        return;
    PresentDisplayFrame(m_hWnd, wait ? TRUE : FALSE);
}

bool CSDLWindow::ReadShownFrame(DWORD* pixels, int width, int height) const {
    return ReadDisplayFrame(m_hWnd, pixels, width, height) != FALSE;
}

TError CSDLWindow::SetPalette(CPalette* palette, DWORD first, DWORD firstSource, DWORD count) {
    // The offsets and count given matter only to the back bitmap of a windowed window. The display
    // palette is copied from entry 0, so a source of 16 entries changes just the first 16.
    if (!palette)
        return ERR_BADPARAMS;
    // The display palette takes the whole palette, and the screen shows its
    // pixels through it at once.
    CopyPaletteEntries(m_pDisplayPalette, palette, 0, 0, palette->GetCount());
    // Only 8-bit pixels change their look with the palette; the front bitmap of any other kind is
    // left as it is.
    if (m_pFrontBitmap && m_pFrontBitmap->GetKind() == PIXEL_KIND_8 && m_pFrontBitmap->GetBitsHandle()) {
        CopyPaletteEntries(m_pFrontBitmap->GetPalette(), palette, 0, 0, palette->GetCount());
        TRect whole;
        m_pFrontBitmap->GetRect(&whole);
        Show(&whole, 1, false);
    }
    // There is no back bitmap palette to change here, but the display palette has already been
    // replaced above.
    if (!m_pBackBitmap || !m_pBackBitmap->GetPalette()) {
        PostEvent(TEV_FULLREPAINT, 0, 0, nullptr);
        return nullptr;
    }
    if (SDLTerminal()->IsFullScreen())
        return COSWindow::SetPalette(palette, 0, 0, palette->GetCount());
    return COSWindow::SetPalette(palette, first, firstSource, count);
}

TError CSDLWindow::GetPalette(CPalette* palette) {
    if (!palette)
        return ERR_UNKNOWN;
    // The target is resized first, because the copy is clipped to the smaller palette and would
    // otherwise lose entries.
    if (TError error = palette->SetSize(m_pDisplayPalette->GetCount()))
        return error;
    CopyPaletteEntries(palette, m_pDisplayPalette, 0, 0, m_pDisplayPalette->GetCount());
    return nullptr;
}

// ---------------------------------------------------------------------------
// Cursor, icon, options

void CSDLWindow::ShowCursor() {
    m_pTerminal->ShowCursor();
}

void CSDLWindow::HideCursor() {
    m_pTerminal->HideCursor();
}

void CSDLWindow::SetCursor(CCursor* cursor) {
    // The image is compared by address, so once a system cursor exists, changing the pixels of the
    // same CCursor does not remake it. Without one, each call tries again.
    if (cursor != m_pCursorImage || !m_hCursor) {
        DestroyDisplayCursor(m_hCursor);
        m_hCursor = CSDLTerminal::MakeSystemCursor(cursor);
        m_pCursorImage = cursor;
    }
    ApplyCursor();
}

void CSDLWindow::ApplyCursor() {
    SetDisplayCursor(m_hCursor);
}

bool CSDLWindow::ApplyIcon(int id) {
    std::vector<DWORD> pixels;
    int width = 0;
    int height = 0;
    if (!GetProgramIcon(id, &pixels, &width, &height))
        return false;
    SetDisplayWindowIcon(m_hWnd, pixels.data(), width, height);
    return true;
}

TError CSDLWindow::SetOption(DWORD id, LPARAM value) {
    // The icon is handled before the full-screen test, so it can be set in both kinds of terminal.
    if (id == WOPT_ICON)
        return ApplyIcon(int(value)) ? nullptr : ERR_NOTFOUND;
    if (SDLTerminal()->IsFullScreen())
        return ERR_BADPARAMS;
    switch (id) {
    case WOPT_STYLE:
        m_style = value;
        return nullptr;
    case WOPT_EXSTYLE:
        m_exStyle = value;
        return nullptr;
    case WOPT_PARENT:
        m_parent = value;
        return nullptr;
    case WOPT_CLASSNAME:
        // The value is an address of text packed into the LPARAM; 0 stores an empty name.
        m_className.assign(value ? reinterpret_cast<const char*>(value) : "");
        // With its terminator the name then takes at most 128 bytes, the size GetOption expects of
        // the caller's buffer.
        if (m_className.size() > 127)
            m_className.resize(127);
        return nullptr;
    case WOPT_MENU:
    case WOPT_MENUTEXT:
    case WOPT_MENUCHECK:
    case WOPT_MENUENABLE:
        // No window here has a menu.
        return ERR_UNKNOWN;
    case WOPT_INVALIDATE:
        Expose();
        return nullptr;
    default:
        return ERR_BADPARAMS;
    }
}

TError CSDLWindow::GetOption(DWORD id, void* value) {
    if (!value)
        return ERR_BADPARAMS;
    // The handle can be asked for in both kinds of terminal; the options below are for the
    // windowed one only.
    if (id == WOPT_HANDLE) {
        *static_cast<LPARAM*>(value) = reinterpret_cast<LPARAM>(m_hWnd);
        return nullptr;
    }
    if (SDLTerminal()->IsFullScreen())
        return ERR_BADPARAMS;
    switch (id) {
    case WOPT_STYLE:
        *static_cast<LPARAM*>(value) = m_style;
        return nullptr;
    case WOPT_EXSTYLE:
        *static_cast<LPARAM*>(value) = m_exStyle;
        return nullptr;
    case WOPT_PARENT:
        *static_cast<LPARAM*>(value) = m_parent;
        return nullptr;
    case WOPT_MENUHANDLE:
        *static_cast<LPARAM*>(value) = 0;
        return nullptr;
    case WOPT_CLASSNAME:
        // The extra byte copies the terminator.
        std::memcpy(value, m_className.c_str(), m_className.size() + 1);
        return nullptr;
    default:
        return nullptr;
    }
}

namespace {

// The display calls this with the window registered in the constructor. Without a callback the
// whole view counts as client area, so no part of it acts as a border.
int AskHitTest(void* user, int x, int y) {
    auto* window = static_cast<CSDLWindow*>(user);
    const TOSWindowHitTest test = window->GetHitTestCallback();
    const CTerminal* terminal = window->GetTerminal();
    // While another window of the terminal is active this one is not dragged.
    if (!test || (terminal->GetActiveWindow() && terminal->GetActiveWindow() != window))
        return DISPLAY_HIT_CLIENT;
    const TRect& r = window->GetWindowRect();
    // The callback gets a point relative to the window, as mouse messages do: x = 25 with the
    // window's left at 20 gives 5. Its answer goes back to the display unchanged.
    const TPoint point = {std::int16_t(x - r.left), std::int16_t(y - r.top)};
    return test(window, &point, 0);
}

} // namespace
