/*
 * Provides a terminal and windows that work in memory: input comes from queues that a caller
 * fills, and front drawing ends in a bitmap. Queued input waits for its due time until the
 * window's Pump delivers it, which updates the terminal's key and cursor state and posts an event.
 * Drawing runs from GetDC to Present, through the front bitmap kept here or the base window's back
 * buffer. The current mode is a number counted from 1 into the mode table, 0 meaning none; it
 * bounds the window rectangles and gives the front bitmap its format when there is no back bitmap.
 */
#include "game/platform/display/MemoryTerminal.h"

#include "compat/VirtualKeys.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "game/platform/windows/RectList.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies entries [firstSource, firstSource + count) of `source` to `first` of
// `target`, clipped to both sizes.
void CopyPaletteEntries(CPalette* target, CPalette* source, DWORD first, DWORD firstSource, DWORD count) {
    // These tests also keep the unsigned subtractions below from wrapping. Copying 10 entries to
    // position 250 of a 256-entry target is cut to 6.
    if (!target || !source || first >= target->GetCount() || firstSource >= source->GetCount())
        return;
    count = std::min({count, target->GetCount() - first, source->GetCount() - firstSource});
    for (DWORD i = 0; i < count; ++i) {
        DWORD entry = 0;
        source->GetEntry(firstSource + i, &entry);
        target->SetEntry(first + i, &entry);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// CMemoryTerminal

CMemoryTerminal::CMemoryTerminal(CMsgHeap* sink, int width, int height, int pixelFormat) : CTerminal(sink) {
    static const int kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    static const int kKinds[] = {PIXEL_KIND_8, PIXEL_KIND_555, PIXEL_KIND_565, PIXEL_KIND_24, PIXEL_KIND_32};
    for (const auto& size : kSizes)
        for (int kind : kKinds)
            m_modes.push_back({size[0], size[1], kind});
    for (std::size_t i = 0; i < m_modes.size(); ++i) {
        const TMemoryDisplayMode& m = m_modes[i];
        if (m.width == width && m.height == height && m.pixelFormat == pixelFormat)
            m_wCurrentMode = WORD(i + 1);
    }
    // Still 0 means that no built-in mode matched. The wanted one is then appended, as number 21
    // after the 4 x 5 built-in modes.
    if (m_wCurrentMode == 0) {
        m_modes.push_back({width, height, pixelFormat});
        m_wCurrentMode = WORD(m_modes.size());
    }
}

CMemoryTerminal::~CMemoryTerminal() {
    // The windows go while the terminal is still a memory terminal.
    while (m_pWindows)
        RemoveWindow(m_pWindows);
}

void CMemoryTerminal::SetModes(const TMemoryDisplayMode* modes, int count) {
    std::vector<TMemoryDisplayMode> table(modes, modes + std::max(count, 0));
    // Mode numbers are WORDs counted from 1; the cap keeps the highest number, and the one after
    // it, within 16 bits.
    if (table.size() > 0xFFFE)
        table.resize(0xFFFE);
    m_modes.swap(table);
    // A number still in range is kept even if it now names a different mode. The windows are not
    // adjusted here; SetMode does that.
    if (m_wCurrentMode > m_modes.size())
        m_wCurrentMode = 0;
}

BOOL CMemoryTerminal::Pump() {
    // The request is used up by one call: that Pump answers 0 without running the base Pump, and
    // the next one works normally again.
    if (m_bQuit) {
        m_bQuit = false;
        return 0;
    }
    return CTerminal::Pump();
}

void CMemoryTerminal::Quit() {
    m_bQuit = true;
}

void CMemoryTerminal::WindowUnlinked(COSWindow* window) {
    CTerminal::WindowUnlinked(window);
    // Both are plain pointers to the window and would dangle if it were deleted while they still
    // named it.
    if (m_pCapture == window)
        m_pCapture = nullptr;
    if (m_pFocus == window)
        m_pFocus = nullptr;
}

COSWindow* CMemoryTerminal::CreateWindow() {
    return new CMemoryWindow(this);
}

// Where windows overlap, the one nearer the head of the list is found.
COSWindow* CMemoryTerminal::WindowFromPoint(const TPoint* point) {
    for (COSWindow* window = m_pWindows; window; window = window->GetNext())
        if (PtInRect(window->GetWindowRect(), point->x, point->y))
            return window;
    return nullptr;
}

COSWindow* CMemoryTerminal::GetCursorPos(TPoint* point) {
    *point = m_ptCursor;
    return WindowFromPoint(&m_ptCursor);
}

// Null clears the active window but leaves the focus where it was.
void CMemoryTerminal::SetActiveWindow(COSWindow* window) {
    m_pActiveWindow = window;
    if (window)
        m_pFocus = window;
}

BOOL CMemoryTerminal::IsKeyDown(int virtualKey) {
    return virtualKey >= 0 && virtualKey < VK_COUNT && m_keys[std::size_t(virtualKey)] ? 1 : 0;
}

void CMemoryTerminal::SetKeyDown(int virtualKey, bool down) {
    if (virtualKey >= 0 && virtualKey < VK_COUNT)
        m_keys[std::size_t(virtualKey)] = down;
}

// Looks at the general key codes only: a key queued as VK_LSHIFT does not set TEV_MOD_SHIFT.
DWORD CMemoryTerminal::GetModifiers() const {
    DWORD modifiers = 0;
    if (m_keys[VK_MENU])
        modifiers |= TEV_MOD_ALT;
    if (m_keys[VK_CONTROL])
        modifiers |= TEV_MOD_CTRL;
    if (m_keys[VK_SHIFT])
        modifiers |= TEV_MOD_SHIFT;
    return modifiers;
}

BOOL CMemoryTerminal::SetMode(WORD mode) {
    if (mode == 0 || mode > m_modes.size())
        return 0;
    // The mode has to change before the windows are touched, because their SetRect reads the
    // display size from it.
    m_wCurrentMode = mode;
    const int format = m_modes[mode - 1].pixelFormat;
    for (COSWindow* window = m_pWindows; window; window = window->GetNext()) {
        // A copy is needed since SetRect changes the window's own rectangle. The first call renews
        // the limit from the new display, the second clips the old rectangle to it: a window
        // filling 800 x 600 becomes 640 x 480 in that mode. Returning to the larger mode does not
        // widen it again unless it fits itself to the display.
        TRect rect = window->GetWindowRect();
        window->SetRect(&rect, 0);
        window->SetRect(&rect, 1);
        if (window->GetBackBitmap())
            window->SetBackBuffer(format);
    }
    return 1;
}

// Starting from 0 gives mode 1, and the last mode gives 0, so a caller can list the table until 0
// comes back.
WORD CMemoryTerminal::NextMode(WORD mode) {
    return mode < m_modes.size() ? WORD(mode + 1) : 0;
}

BOOL CMemoryTerminal::GetModeInfo(WORD mode, int* width, int* height, int* pixelFormat) {
    if (mode == 0 || mode > m_modes.size())
        return 0;
    const TMemoryDisplayMode& m = m_modes[mode - 1];
    if (width)
        *width = m.width;
    if (height)
        *height = m.height;
    if (pixelFormat)
        *pixelFormat = m.pixelFormat;
    return 1;
}

void CMemoryTerminal::GetDisplaySize(int* width, int* height) const {
    *width = 0;
    *height = 0;
    if (m_wCurrentMode != 0 && m_wCurrentMode <= m_modes.size()) {
        *width = m_modes[m_wCurrentMode - 1].width;
        *height = m_modes[m_wCurrentMode - 1].height;
    }
}

TError CMemoryTerminal::SetOption(DWORD id, LPARAM value) {
    m_options[id] = value;
    return nullptr;
}

// An unknown id also answers null and leaves the value untouched, so the caller should preset it.
// The target must have room for a whole LPARAM.
TError CMemoryTerminal::GetOption(DWORD id, void* value) {
    auto it = m_options.find(id);
    if (it != m_options.end() && value)
        *static_cast<LPARAM*>(value) = it->second;
    return nullptr;
}

// ---------------------------------------------------------------------------
// CMemoryWindow

CMemoryWindow::CMemoryWindow(CMemoryTerminal* terminal) : COSWindow(terminal) {
    m_pDisplayPalette = new CPalette();
    if (m_pDisplayPalette->SetSize(256) == nullptr) {
        const DWORD black = 0;
        for (DWORD i = 0; i < 256; ++i)
            m_pDisplayPalette->SetEntry(i, &black);
    }
    // The limit has to be set before the rectangle, which is clipped against it. The empty
    // rectangle gives an empty window unless the window fits itself to the display.
    TRect rect = {0, 0, -1, -1};
    SetRect(&rect, 0);
    SetRect(&rect, 1);
}

CMemoryWindow::~CMemoryWindow() {
    delete m_pFrontBitmap;
    m_pFrontBitmap = nullptr;
    delete m_pDisplayPalette;
    m_pDisplayPalette = nullptr;
}

void CMemoryWindow::Pump() {
    CMemoryTerminal* terminal = MemoryTerminal();
    // Only the front of the queue is examined, so order of queuing wins over due time: an input
    // due at 100 that was queued behind one due at 500 waits until 500.
    while (!m_input.empty() && terminal && m_input.front().at <= terminal->GetTime()) {
        // Copied and removed before delivery, so the record stays valid whatever happens to the
        // queue meanwhile.
        const TInput input = m_input.front();
        m_input.pop_front();
        Deliver(input);
    }
    COSWindow::Pump();
}

void CMemoryWindow::Deliver(const TInput& input) {
    CMemoryTerminal* terminal = MemoryTerminal();
    switch (input.kind) {
    case EInput::Mouse: {
        // The queued position is in client coordinates. The terminal's cursor gets it converted to
        // the screen, while the event below carries it unconverted.
        TPoint screen = {std::int16_t(input.x), std::int16_t(input.y)};
        ClientToScreen(&screen);
        terminal->SetCursorScreenPos(screen.x, screen.y);
        // The button state changes before the event is posted. A double click counts as a press,
        // and other messages leave the buttons alone.
        switch (input.message) {
        case TEV_LBUTTONDOWN:
        case TEV_LBUTTONDBLCLK:
            terminal->SetKeyDown(VK_LBUTTON, true);
            break;
        case TEV_LBUTTONUP:
            terminal->SetKeyDown(VK_LBUTTON, false);
            break;
        case TEV_RBUTTONDOWN:
        case TEV_RBUTTONDBLCLK:
            terminal->SetKeyDown(VK_RBUTTON, true);
            break;
        case TEV_RBUTTONUP:
            terminal->SetKeyDown(VK_RBUTTON, false);
            break;
        default:
            break;
        }
        PostEvent(input.message, PackEventPoint(input.x, input.y), 0, nullptr);
        break;
    }
    case EInput::KeyDown:
    case EInput::KeyUp: {
        const int key = input.x;
        // Done before the modifiers are read, so pressing VK_SHIFT already reports TEV_MOD_SHIFT
        // and releasing it no longer does.
        terminal->SetKeyDown(key, input.kind == EInput::KeyDown);
        // The character goes in the low 16 bits and the key code in the high 16: the A key, code
        // 0x41, gives 0x00410041.
        const WPARAM param1 =
            WPARAM(MapVirtualKey(UINT(key), MAPVK_VK_TO_CHAR) & 0xFFFF) | (WPARAM(key & 0xFFFF) << 16);
        PostEvent(input.kind == EInput::KeyDown ? TEV_KEYDOWN : TEV_KEYUP, param1,
                  LPARAM(terminal->GetModifiers()), nullptr);
        break;
    }
    case EInput::Char:
        PostEvent(TEV_CHAR, input.param1, LPARAM(terminal->GetModifiers()), nullptr);
        break;
    case EInput::Event:
        // A param2 of -1 is the mark that Open queues in place of a size; a repaint with any other
        // value is passed on as it is.
        if (input.message == TEV_REPAINT && input.param2 == -1) {
            // A repaint of the whole window, measured when it is delivered.
            const TRect& r = m_rcWindow;
            const DWORD size = (DWORD(WORD(r.right - r.left)) << 16) | WORD(r.bottom - r.top);
            PostEvent(TEV_REPAINT, 0, LPARAM(size), nullptr);
            break;
        }
        PostEvent(input.message, input.param1, input.param2, nullptr);
        break;
    }
}

void CMemoryWindow::QueueMouse(DWORD message, int x, int y, DWORD at) {
    m_input.push_back({EInput::Mouse, message, 0, 0, x, y, at});
}

void CMemoryWindow::QueueKey(bool down, int virtualKey, DWORD at) {
    m_input.push_back({down ? EInput::KeyDown : EInput::KeyUp, 0, 0, 0, virtualKey, 0, at});
}

void CMemoryWindow::QueueChar(BYTE character, DWORD at) {
    m_input.push_back({EInput::Char, TEV_CHAR, WPARAM(character), 0, 0, 0, at});
}

void CMemoryWindow::QueueEvent(DWORD message, WPARAM param1, LPARAM param2, DWORD at) {
    m_input.push_back({EInput::Event, message, param1, param2, 0, 0, at});
}

TError CMemoryWindow::Open() {
    m_bOpen = 1;
    // Time 0 makes the repaint due at the next Pump, though behind any input queued earlier.
    QueueEvent(TEV_REPAINT, 0, -1, 0);
    return nullptr;
}

TError CMemoryWindow::Close() {
    m_bOpen = 0;
    return COSWindow::Close();
}

TError CMemoryWindow::GetTitle(char* buffer, DWORD size) {
    return CopyTitle(buffer, size);
}

TError CMemoryWindow::SetTitle(const char* text) {
    return KeepTitle(text);
}

TError CMemoryWindow::SetRect(const TRect* rect, int which) {
    int width = 0;
    int height = 0;
    MemoryTerminal()->GetDisplaySize(&width, &height);
    // Rectangles include their right and bottom edges: 640 x 480 gives {0, 0, 639, 479}, and a
    // terminal without a mode gives the empty {0, 0, -1, -1}.
    const TRect display = {0, 0, std::int16_t(width - 1), std::int16_t(height - 1)};
    // Here the passed rectangle is ignored: the limit is always the whole display.
    if (which == 0) {
        m_rcLimit = display;
        return nullptr;
    }
    TRect wanted = m_bFitToDisplay ? display : *rect;
    TRect clamped;
    // A rectangle wholly outside the limit becomes an empty one at the origin, and the call goes
    // on instead of failing.
    if (!IntersectRect(&clamped, wanted, m_rcLimit))
        clamped = {0, 0, -1, -1};
    return COSWindow::SetRect(&clamped, 1);
}

TError CMemoryWindow::SetScrollRange(int contentWidth, int contentHeight) {
    const int width = int(m_rcWindow.right) - m_rcWindow.left + 1;
    const int height = int(m_rcWindow.bottom) - m_rcWindow.top + 1;
    // The range is the part of the content that does not fit: 1000 pixels in a 640-pixel window
    // give 360, and content smaller than the window gives 0. The upper bound keeps the value
    // within 16 bits.
    m_nScrollRangeX = std::int16_t(std::clamp(contentWidth - width, 0, 32767));
    m_nScrollRangeY = std::int16_t(std::clamp(contentHeight - height, 0, 32767));
    return nullptr;
}

TError CMemoryWindow::SetScrollPos(int, int) {
    return nullptr;
}

CDC* CMemoryWindow::GetDC(BOOL back) {
    if (back)
        return COSWindow::GetDC(back);
    int width = 0;
    int height = 0;
    int kind = 0;
    // The front bitmap follows the back bitmap's size and format when there is one.
    if (m_pBackBitmap && m_pBackBitmap->GetBitsHandle()) {
        width = m_pBackBitmap->GetWidth();
        height = m_pBackBitmap->GetHeight();
        kind = m_pBackBitmap->GetKind();
    } else {
        GetBackBufferSize(&width, &height);
        MemoryTerminal()->GetModeInfo(MemoryTerminal()->GetCurrentMode(), nullptr, nullptr, &kind);
    }
    // The format is still 0 when the terminal has no current mode, and then no front bitmap can be
    // made.
    if (kind == 0)
        return nullptr;
    if (!m_pFrontBitmap)
        m_pFrontBitmap = new CBitmap();
    // The bitmap is kept between calls, so earlier drawing stays until the size or format changes;
    // a new one starts filled with 0.
    if (!m_pFrontBitmap->GetBitsHandle() || m_pFrontBitmap->GetWidth() != width ||
        m_pFrontBitmap->GetHeight() != height || m_pFrontBitmap->GetKind() != kind) {
        // An 8-bit front bitmap gets its own copy of the display palette, which is why SetPalette
        // updates both.
        CPalette* palette = kind == PIXEL_KIND_8 ? new CPalette(*m_pDisplayPalette) : nullptr;
        if (m_pFrontBitmap->Create(width, height, kind, palette, 1, 0) != nullptr)
            return nullptr;
        CMemoryDC clear(m_pFrontBitmap);
        const TRect all = {0, 0, std::int16_t(width - 1), std::int16_t(height - 1)};
        clear.FillRect(&all, 0);
    }
    // Present measures the drawing time from here. There is one start time per window, so a second
    // front DC taken before the first is presented overwrites it.
    if (m_pTerminal)
        m_dwScreenDCTime = m_pTerminal->GetTime();
    return new CMemoryDC(m_pFrontBitmap);
}

void CMemoryWindow::Present(CDC* dc, const TRect* rects, int count) {
    // The DC's bitmap tells a front DC from a back one. A front DC is deleted here, so the caller
    // must not use it afterwards.
    if (dc && m_pFrontBitmap && dc->GetBitmap() == m_pFrontBitmap) {
        delete dc;
        if (m_pTerminal)
            m_dwScreenDrawTime += m_pTerminal->GetTime() - m_dwScreenDCTime;
        ++m_nPresentCount;
        // Replaces the list, so it describes the latest front present only; a negative count
        // leaves it empty.
        m_presented.assign(rects, rects + std::max(count, 0));
        return;
    }
    COSWindow::Present(dc, rects, count);
}

TError CMemoryWindow::SetPalette(CPalette* palette, DWORD first, DWORD firstSource, DWORD count) {
    if (!palette)
        return ERR_BADPARAMS;
    CopyPaletteEntries(m_pDisplayPalette, palette, first, firstSource, count);
    // A front bitmap without a palette is harmless here, as the copy ignores a null target.
    if (m_pFrontBitmap)
        CopyPaletteEntries(m_pFrontBitmap->GetPalette(), palette, first, firstSource, count);
    // Without a palette in the back bitmap the base call is skipped, and a full repaint is asked
    // for instead.
    if (!m_pBackBitmap || !m_pBackBitmap->GetPalette()) {
        PostEvent(TEV_FULLREPAINT, 0, 0, nullptr);
        return nullptr;
    }
    return COSWindow::SetPalette(palette, first, firstSource, count);
}

TError CMemoryWindow::GetPalette(CPalette* palette) {
    if (!palette)
        return ERR_UNKNOWN;
    // Sized first because the copy is clipped to the target, and a smaller palette would lose
    // entries.
    if (TError error = palette->SetSize(m_pDisplayPalette->GetCount()))
        return error;
    CopyPaletteEntries(palette, m_pDisplayPalette, 0, 0, m_pDisplayPalette->GetCount());
    return nullptr;
}

TError CMemoryWindow::SetOption(DWORD id, LPARAM value) {
    m_options[id] = value;
    return nullptr;
}

// Unlike the terminal's GetOption, this one reports an id that was never set as ERR_BADPARAMS.
TError CMemoryWindow::GetOption(DWORD id, void* value) {
    auto it = m_options.find(id);
    if (it == m_options.end() || !value)
        return ERR_BADPARAMS;
    *static_cast<LPARAM*>(value) = it->second;
    return nullptr;
}
