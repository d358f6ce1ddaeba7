/*
 * Keeps a window's rectangle, back bitmap, palette and clip region, and reports changes to them as
 * events to the terminal's message sink. Drawing starts with GetDC(TRUE) and ends with Present,
 * which cuts the rectangles to the window and clip region, copies those pieces to the context from
 * the virtual GetDC(FALSE) and presents that one in turn. The base has no screen context, so a
 * derived class must supply one before pixels appear. Rectangles include their right and bottom
 * edges, and a null TError means success.
 */
#include "game/platform/display/OSWindow.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "engine/graphics/RowConverters.h"
#include "game/platform/support/SupportMemory.h"
#include "game/platform/windows/RectList.h"

#include <algorithm>
#include <cstring>

// A null terminal is accepted: the window is then in no list, its creation time stays 0, and its
// events reach no sink.
COSWindow::COSWindow(CTerminal* terminal) : m_pTerminal(terminal) {
    if (m_pTerminal) {
        m_pTerminal->LinkWindow(this);
        m_dwCreationTime = m_pTerminal->GetTime();
    }
}

COSWindow::~COSWindow() {
    if (m_pTerminal) {
        // A window deleted without RemoveWindow leaves the list all the same.
        m_pTerminal->UnlinkWindow(this);
        // Pending records are cancelled first, so TEV_DESTROYED is the last event built here.
        // PostEvent only fills msg because a record is passed, and Deliver then sends it while the
        // back bitmap still exists.
        if (CMsgHeap* sink = m_pTerminal->GetEventSink()) {
            sink->CancelWindow(this);
            tagWndMsg msg;
            PostEvent(TEV_DESTROYED, 0, 0, &msg);
            sink->Deliver(&msg);
        }
    }
    delete m_pBackBitmap;
    m_pBackBitmap = nullptr;
    SupportFree(m_pClipRegion);
    m_pClipRegion = nullptr;
}

void COSWindow::Pump() {
    if (m_pTerminal && m_pTerminal->GetEventSink())
        PostEvent(TEV_IDLE, 0, 0, nullptr);
}

// With a record, the event is only filled in and the current time is returned, leaving delivery to
// the caller. Without one, it goes to the sink at once and the sink's answer is returned, so
// handlers run inside this call.
LRESULT COSWindow::PostEvent(DWORD message, WPARAM param1, LPARAM param2, tagWndMsg* record) {
    tagWndMsg built{};
    tagWndMsg* msg = record ? record : &built;
    const DWORD now = m_pTerminal ? m_pTerminal->GetTime() : 0;
    msg->wKind = m_wEventKind;
    msg->pTarget = m_pEventTarget;
    msg->wSenderKind = WNDMSG_SENDER_TERMINAL_WINDOW;
    msg->pSender = this;
    msg->dwMessage = message;
    msg->wParam = param1;
    msg->lParam = param2;
    msg->dwTimePosted = now;
    msg->dwDueTime = now;
    msg->dwSequence = TakeWndMsgSequence();
    if (record)
        return LRESULT(now);
    CMsgHeap* sink = m_pTerminal ? m_pTerminal->GetEventSink() : nullptr;
    return sink ? sink->Deliver(msg) : 0;
}

void COSWindow::GetBackBufferSize(int* width, int* height) const {
    if (IsRectEmpty(m_rcWindow)) {
        *width = 1;
        *height = 1;
        return;
    }
    *width = int(m_rcWindow.right) - m_rcWindow.left + 1;
    *height = int(m_rcWindow.bottom) - m_rcWindow.top + 1;
}

TError COSWindow::SetBackBuffer(int pixelFormat) {
    if (pixelFormat == BACK_BUFFER_MODE_FORMAT) {
        int width = 0;
        int height = 0;
        pixelFormat = 0;
        if (m_pTerminal)
            m_pTerminal->GetModeInfo(m_pTerminal->GetCurrentMode(), &width, &height, &pixelFormat);
    }
    // A zero also arrives here when the mode's format was asked for but no terminal could name
    // one, so that case drops the bitmap too.
    if (pixelFormat == 0) {
        delete m_pBackBitmap;
        m_pBackBitmap = nullptr;
        return nullptr;
    }
    if (!m_pBackBitmap)
        m_pBackBitmap = new CBitmap();
    int width = 0;
    int height = 0;
    GetBackBufferSize(&width, &height);
    // A bitmap that already matches keeps its pixels, so a SetRect that only moves the window does
    // not lose the drawing.
    if (m_pBackBitmap->GetBitsHandle() && m_pBackBitmap->GetWidth() == width &&
        m_pBackBitmap->GetHeight() == height && m_pBackBitmap->GetKind() == pixelFormat)
        return nullptr;

    // The palette is taken off the bitmap so that it outlives Create, which receives it again
    // below. Until then this method owns it and must delete it on any path that does not pass it
    // on.
    CPalette* palette = m_pBackBitmap->DetachPalette();
    if (pixelFormat == PIXEL_KIND_8) {
        if (!palette) {
            palette = new CPalette();
            // The call is virtual, so a derived window can fill in its display's colours. The base
            // finds no palette on the bitmap at this point and returns an error, which leaves the
            // size to the check below.
            GetPalette(palette);
            // An 8-bit surface always has the full table of 256 entries.
            if (palette->GetCount() == 0 && palette->SetSize(256) != nullptr) {
                delete palette;
                delete m_pBackBitmap;
                m_pBackBitmap = nullptr;
                return ERR_ALLOCFAIL;
            }
        }
    } else {
        delete palette;
        palette = nullptr;
    }
    TError error = m_pBackBitmap->Create(width, height, pixelFormat, palette, 1, 0);
    // After a failure no half-made bitmap remains, and GetDC(TRUE) answers null until
    // SetBackBuffer succeeds.
    if (error != nullptr) {
        delete m_pBackBitmap;
        m_pBackBitmap = nullptr;
    }
    return error;
}

TError COSWindow::Open() {
    return nullptr;
}

// The bitmap goes before the event, so a TEV_CLOSED handler already sees a window without one. The
// window itself stays linked to its terminal.
TError COSWindow::Close() {
    delete m_pBackBitmap;
    m_pBackBitmap = nullptr;
    PostEvent(TEV_CLOSED, 0, 0, nullptr);
    return nullptr;
}

void COSWindow::ScreenToClient(TPoint* point) {
    point->x = std::int16_t(point->x - m_rcWindow.left);
    point->y = std::int16_t(point->y - m_rcWindow.top);
}

void COSWindow::ClientToScreen(TPoint* point) {
    point->x = std::int16_t(point->x + m_rcWindow.left);
    point->y = std::int16_t(point->y + m_rcWindow.top);
}

TError COSWindow::GetTitle(char*, DWORD) {
    return ERR_NOTIMPLEMENTED;
}

TError COSWindow::SetTitle(const char*) {
    return ERR_NOTIMPLEMENTED;
}

TError COSWindow::CopyTitle(char* buffer, DWORD size) const {
    // Refusing size 0 also keeps size - 1 below from wrapping around.
    if (!buffer || size == 0)
        return ERR_UNKNOWN;
    // The size counts the closing zero: a 5-character title needs 6 bytes. With 4 bytes, "Hello"
    // comes out as "Hel" plus the zero.
    if (m_title.size() < size) {
        std::memcpy(buffer, m_title.c_str(), m_title.size() + 1);
        return nullptr;
    }
    std::memcpy(buffer, m_title.data(), size - 1);
    buffer[size - 1] = 0;
    return ERR_BUFFERTOOSMALL;
}

// Text that is too long is still stored, cut to 127 characters, so ERR_BUFFERTOOSMALL here does
// not mean that the old title was kept.
TError COSWindow::KeepTitle(const char* text) {
    if (!text)
        return ERR_UNKNOWN;
    const std::size_t length = std::strlen(text);
    m_title.assign(text, std::min<std::size_t>(length, 127));
    return length > 127 ? ERR_BUFFERTOOSMALL : nullptr;
}

void COSWindow::GetRect(TRect* rect, int which) {
    if (which == 0) {
        *rect = m_rcLimit;
        return;
    }
    *rect = {0, 0, std::int16_t(m_rcWindow.right - m_rcWindow.left),
             std::int16_t(m_rcWindow.bottom - m_rcWindow.top)};
}

TError COSWindow::SetRect(const TRect* rect, int which) {
    if (which == 0) {
        m_rcLimit = *rect;
        return nullptr;
    }
    // The comparison must come before the new rectangle is stored, and the store before
    // SetBackBuffer, which reads its size from m_rcWindow. TEV_RESIZED goes last, so its handler
    // finds the bitmap already re-made, or gone if that failed.
    const bool changed = !IsSameRect(m_rcWindow, *rect);
    m_rcWindow = *rect;
    TError error = nullptr;
    if (m_pBackBitmap)
        error = SetBackBuffer(m_pBackBitmap->GetKind());
    if (changed)
        PostEvent(TEV_RESIZED, 0, 0, nullptr);
    return error;
}

void COSWindow::SetZOrder(COSWindow*) {}

TError COSWindow::SetScrollRange(int, int) {
    return ERR_NOTIMPLEMENTED;
}

TError COSWindow::SetScrollPos(int, int) {
    return ERR_NOTIMPLEMENTED;
}

CDC* COSWindow::GetDC(BOOL back) {
    if (!back || !m_pBackBitmap)
        return nullptr;
    if (!m_pBackBitmap->GetBitsHandle()) {
        // The pixels were freed after the last present: make them again.
        int width = 0;
        int height = 0;
        GetBackBufferSize(&width, &height);
        CPalette* palette = m_pBackBitmap->DetachPalette();
        if (m_pBackBitmap->Create(width, height, m_pBackBitmap->GetKind(), palette, 1, 0) != nullptr)
            return nullptr;
    }
    // Starts the interval that Present adds to the back drawing time: a context taken at 1000 and
    // presented at 1016 adds 16.
    if (m_pTerminal)
        m_dwBackDCTime = m_pTerminal->GetTime();
    return new CMemoryDC(m_pBackBitmap);
}

void COSWindow::Present(CDC* dc, const TRect* rects, int count) {
    if (!dc)
        return;
    // This is worked out before the delete because it needs the context. The context is deleted in
    // every case, so a caller must not use it after Present.
    const bool fromBack = m_pBackBitmap && dc->GetBitmap() == m_pBackBitmap;
    delete dc;
    // A screen context ends here, which stops the recursion when PresentBackBitmap calls Present
    // again.
    if (!fromBack)
        return;
    if (m_pTerminal)
        m_dwBackDrawTime += m_pTerminal->GetTime() - m_dwBackDCTime;
    PresentBackBitmap(rects, count);
    // Only the pixels go: the 0 by 0 bitmap keeps its kind and palette, from which the next
    // GetDC(TRUE) makes it again.
    if (m_bFreeAfterPresent && m_pBackBitmap) {
        const int kind = m_pBackBitmap->GetKind();
        m_pBackBitmap->Create(0, 0, kind, m_pBackBitmap->DetachPalette(), 1, 0);
    }
}

int COSWindow::GetPresentPieces(const TRect* rects, int count, TRect* pieces) const {
    int width = 0;
    int height = 0;
    GetBackBufferSize(&width, &height);
    const TRect whole = {0, 0, std::int16_t(width - 1), std::int16_t(height - 1)};
    if (!rects || count <= 0) {
        rects = &whole;
        count = 1;
    }
    TRect cut[RECT_LIST_CAPACITY];
    int cutCount = 0;
    for (int i = 0; i < count && cutCount < RECT_LIST_CAPACITY; ++i) {
        TRect r;
        // In a 100 by 50 window, {90, 40, 120, 60} is cut to {90, 40, 99, 49}, and a rectangle
        // wholly outside is dropped.
        if (IntersectRect(&r, rects[i], whole))
            cut[cutCount++] = r;
    }
    const TRect* shown = cut;
    int shownCount = cutCount;
    TRect inside[RECT_LIST_CAPACITY];
    // Each region rectangle adds its overlaps with the cut list to `inside`. A region held with no
    // rectangles adds nothing, so nothing is shown.
    if (m_bClipRegion) {
        int insideCount = 0;
        for (int i = 0; i < m_wClipCount; ++i)
            insideCount =
                ClipRectList(cut, cutCount, m_pClipRegion[i], inside, insideCount, RECT_LIST_CAPACITY);
        shown = inside;
        shownCount = insideCount;
    }
    int pieceCount = 0;
    if (NormalizeRectList(shown, shownCount, pieces, RECT_LIST_CAPACITY, &pieceCount) != nullptr) {
        // Too fragmented to normalise: shown as they are (some pixels twice).
        std::copy(shown, shown + shownCount, pieces);
        pieceCount = shownCount;
    }
    return pieceCount;
}

void COSWindow::PresentBackBitmap(const TRect* rects, int count) {
    TRect pieces[RECT_LIST_CAPACITY];
    const int pieceCount = GetPresentPieces(rects, count, pieces);

    CDC* screen = GetDC(FALSE);
    if (!screen)
        return;
    if (m_pTerminal)
        m_dwScreenDCTime = m_pTerminal->GetTime();
    CBitmap* target = screen->GetBitmap();
    // Equal depths allow a plain copy; otherwise Blit draws the piece, with no colour key so that
    // no colour is skipped.
    const bool sameDepth = target && target->GetBitsPerPixel() == m_pBackBitmap->GetBitsPerPixel();
    for (int i = 0; i < pieceCount; ++i) {
        const TRect& p = pieces[i];
        const int w = int(p.right) - p.left + 1;
        const int h = int(p.bottom) - p.top + 1;
        if (sameDepth)
            screen->CopyRect(m_pBackBitmap, p.left, p.top, w, h, p.left, p.top);
        else
            screen->Blit(m_pBackBitmap, p.left, p.top, w, h, p.left, p.top, COLOR_KEY_NONE, nullptr);
    }
    // The context passes to Present, which is virtual: a derived window can record or show the
    // pieces there.
    Present(screen, pieces, pieceCount);
}

TError COSWindow::SetClipRegion(const TRect* rects, int count) {
    // The old region is freed before `rects` is read, so the pointer handed out by GetClipRegion
    // must not be passed back in. From here until the end the flag is false, so every early return
    // leaves the whole window shown.
    SupportFree(m_pClipRegion);
    m_pClipRegion = nullptr;
    m_wClipCount = 0;
    m_bClipRegion = false;

    TRect normal[RECT_LIST_CAPACITY];
    int normalCount = 0;
    if (count > 0 && NormalizeRectList(rects, count, normal, RECT_LIST_CAPACITY, &normalCount) != nullptr)
        return nullptr; // too fragmented to keep: the whole window is shown

    int width = 0;
    int height = 0;
    GetBackBufferSize(&width, &height);
    const TRect whole = {0, 0, std::int16_t(width - 1), std::int16_t(height - 1)};
    // The test uses the window's size at this moment. A region dropped here is not restored by a
    // later SetRect, so an enlarged window is shown whole.
    if (normalCount == 1 && RectInRect(whole, normal[0]))
        return nullptr;
    if (normalCount > 0) {
        m_pClipRegion = static_cast<TRect*>(SupportAlloc(sizeof(TRect) * std::size_t(normalCount)));
        if (!m_pClipRegion)
            return ERR_ALLOCFAIL;
        std::copy(normal, normal + normalCount, m_pClipRegion);
    }
    m_wClipCount = WORD(normalCount);
    m_bClipRegion = true;
    return nullptr;
}

// The pointer is the window's own storage, valid until the next SetClipRegion or the window's end.
// It is null both without a region and for an empty one, so only the returned flag tells them
// apart.
bool COSWindow::GetClipRegion(const TRect** rects, int* count) const {
    *rects = m_pClipRegion;
    *count = m_wClipCount;
    return m_bClipRegion;
}

TError COSWindow::SetPalette(CPalette* palette, DWORD first, DWORD firstSource, DWORD count) {
    CPalette* target = m_pBackBitmap ? m_pBackBitmap->GetPalette() : nullptr;
    if (!palette || !target || first >= target->GetCount() || firstSource >= palette->GetCount())
        return ERR_BADPARAMS;
    // The checks above keep these subtractions from wrapping. Writing 20 entries from 250 into a
    // palette of 256 copies 6.
    count = std::min({count, target->GetCount() - first, palette->GetCount() - firstSource});
    for (DWORD i = 0; i < count; ++i) {
        DWORD entry = 0;
        palette->GetEntry(firstSource + i, &entry);
        target->SetEntry(first + i, &entry);
    }
    PostEvent(TEV_FULLREPAINT, 0, 0, nullptr);
    return nullptr;
}

TError COSWindow::GetPalette(CPalette* palette) {
    CPalette* source = m_pBackBitmap ? m_pBackBitmap->GetPalette() : nullptr;
    if (!palette || !source)
        return ERR_UNKNOWN;
    if (TError error = palette->SetSize(source->GetCount()))
        return error;
    for (DWORD i = 0; i < source->GetCount(); ++i) {
        DWORD entry = 0;
        source->GetEntry(i, &entry);
        palette->SetEntry(i, &entry);
    }
    return nullptr;
}

BOOL COSWindow::GetCursorPos(TPoint* point) {
    if (!m_pTerminal)
        return 0;
    // The point is converted even when another window is under the pointer, so it can be negative
    // or lie past this window's edges.
    COSWindow* under = m_pTerminal->GetCursorPos(point);
    ScreenToClient(point);
    return under == this ? 1 : 0;
}

void COSWindow::ShowCursor() {}
void COSWindow::HideCursor() {}

CCursor* COSWindow::GetCursor() {
    return nullptr;
}

void COSWindow::SetCursor(CCursor*) {}

TError COSWindow::SetOption(DWORD, LPARAM) {
    return nullptr;
}

// Reports success without writing to `value`, so a caller should set it beforehand.
TError COSWindow::GetOption(DWORD, void*) {
    return nullptr;
}

// Events built from now on carry this target and kind; records already built keep theirs.
void COSWindow::SetEventTarget(void* target, WORD kind) {
    m_pEventTarget = target;
    m_wEventKind = kind;
}

void COSWindow::GetScrollRange(int* x, int* y) const {
    *x = m_nScrollRangeX;
    *y = m_nScrollRangeY;
}

// The limits are stored as 16-bit values, so they must not exceed 32767, and the present rectangle
// is not adjusted to them here.
void COSWindow::SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
    m_nMinWidth = std::int16_t(minWidth);
    m_nMinHeight = std::int16_t(minHeight);
    m_nMaxWidth = std::int16_t(maxWidth);
    m_nMaxHeight = std::int16_t(maxHeight);
}

void COSWindow::GetSizeLimits(int* minWidth, int* minHeight, int* maxWidth, int* maxHeight) const {
    *minWidth = m_nMinWidth;
    *minHeight = m_nMinHeight;
    *maxWidth = m_nMaxWidth;
    *maxHeight = m_nMaxHeight;
}
