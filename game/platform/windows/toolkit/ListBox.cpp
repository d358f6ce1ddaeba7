/*
 * Runs a scroll bar: a thumb that slides along a track, with an optional arrow button at each end.
 * Layout derives the arrows' places and the thumb's range from the rectangle, and the base class
 * converts between position and thumb pixel. Arrow clicks arrive in OnMessage and become steps;
 * presses on the bar arrive in OnMouse and start either a drag or paging. Paging repeats through
 * delayed SBM_TRACKREPEAT messages that the bar posts to itself, each carrying the number of the
 * press it belongs to.
 */
#include "game/platform/windows/toolkit/ListBox.h"

#include "engine/graphics/Image.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/StateButton.h"

#include <algorithm>
#include <iterator>

namespace {

// The arrows: visible, notify, auto-repeat.
constexpr DWORD kArrowStyle = WS_VISIBLE | BS_NOTIFY | BS_AUTOREPEAT;

// Gives the index into m_thumbFrames for a letter; -1 makes the constructor skip it, though the
// letter still uses up a frame of the sheet.
int ThumbLetterState(char letter) {
    switch (letter) {
    case 'N':
        return THUMB_NORMAL;
    case 'R':
        return THUMB_ROLLOVER;
    case 'S':
        return THUMB_DRAGGED;
    case 'D':
        return THUMB_DISABLED;
    default:
        return -1;
    }
}

TRect MakeRect(int left, int top, int right, int bottom) {
    return {std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)};
}

} // namespace

CListBox::CListBox(CWindow* parent, tagSpriteSheet* thumbSheet, tagSpriteSheet* firstArrowSheet,
                   tagSpriteSheet* secondArrowSheet, const TRect* rect, DWORD style, DWORD id,
                   const char* arrowLetters, const char* thumbLetters, DWORD alignment)
    : CListView(parent, rect, style | WS_TRANSPARENT, id), m_pThumbSheet(thumbSheet),
      m_pFirstArrowSheet(firstArrowSheet), m_pSecondArrowSheet(secondArrowSheet), m_alignment(alignment) {
    // 255 marks a state for which the sheet has no frame.
    std::fill(std::begin(m_thumbFrames), std::end(m_thumbFrames), BYTE(255));
    if (thumbLetters)
        for (int i = 0; i < 4 && thumbLetters[i]; ++i) {
            // A letter's place is its frame number, and the first use of a letter wins: "NSN"
            // gives normal frame 0 and dragged frame 1, and the second N is ignored.
            const int state = ThumbLetterState(thumbLetters[i]);
            if (state >= 0 && m_thumbFrames[state] == 255)
                m_thumbFrames[state] = BYTE(i);
        }
    if (m_pThumbSheet) {
        m_thumbWidth = m_pThumbSheet->frameWidth;
        m_thumbHeight = m_pThumbSheet->frameHeight;
    }
    // The arrows' size comes from the second arrow's sheet, or from the first
    // when only that one is given.
    if (const tagSpriteSheet* arrow = m_pSecondArrowSheet ? m_pSecondArrowSheet : m_pFirstArrowSheet) {
        m_arrowWidth = arrow->frameWidth;
        m_arrowHeight = arrow->frameHeight;
    }
    // The arrows get no rectangle here because Layout places them. Both carry the bar's own id, so
    // OnMessage tells them apart by sender.
    if (m_pFirstArrowSheet)
        m_pFirstArrow = new CStateButton(this, nullptr, m_pFirstArrowSheet, id, arrowLetters, kArrowStyle, 0);
    if (m_pSecondArrowSheet)
        m_pSecondArrow =
            new CStateButton(this, nullptr, m_pSecondArrowSheet, id, arrowLetters, kArrowStyle, 0);
    m_currentFrame = m_thumbFrames[THUMB_NORMAL] == 255 ? 0 : m_thumbFrames[THUMB_NORMAL];
    m_lastFrame = m_currentFrame;
    // Has to come last, as it needs the sheet sizes and the arrows set above.
    Layout();
}

CListBox::~CListBox() {
    // The arrows go before the sheets they were created with.
    delete m_pFirstArrow;
    delete m_pSecondArrow;
    m_pFirstArrow = nullptr;
    m_pSecondArrow = nullptr;
    // One sheet may serve several parts, so each is compared with those before it and freed only
    // once.
    if (m_ownsSheets) {
        FreeSpriteSheet(m_pThumbSheet, true);
        if (m_pFirstArrowSheet != m_pThumbSheet)
            FreeSpriteSheet(m_pFirstArrowSheet, true);
        if (m_pSecondArrowSheet != m_pThumbSheet && m_pSecondArrowSheet != m_pFirstArrowSheet)
            FreeSpriteSheet(m_pSecondArrowSheet, true);
    }
}

// The pointer's distance from the bar's start along the scrolling direction, the same measure that
// ThumbFromPos and the track limits use.
int CListBox::Along(const TPoint& point) const {
    return Horizontal() ? point.x - m_rect.left : point.y - m_rect.top;
}

// The offset across the bar. For a part 14 thick in a bar 20 across, far gives 6, centre gives 3
// and any other alignment 0.
int CListBox::CrossOffset(int thickness) const {
    const int across = Horizontal() ? Height() : Width();
    switch (m_alignment) {
    case SBA_FAR:
        return across - thickness;
    case SBA_CENTRE:
        return (across - thickness) / 2;
    default:
        return 0;
    }
}

void CListBox::Layout() {
    const int length = Horizontal() ? Width() : Height();
    const int arrowLength = Horizontal() ? m_arrowWidth : m_arrowHeight;
    const int arrowThickness = Horizontal() ? m_arrowHeight : m_arrowWidth;
    const int arrowCross = CrossOffset(arrowThickness);
    auto place = [&](CStateButton* arrow, int along) {
        if (!arrow)
            return;
        const TRect r = Horizontal() ? MakeRect(m_rect.left + along, m_rect.top + arrowCross,
                                                m_rect.left + along + arrowLength - 1,
                                                m_rect.top + arrowCross + arrowThickness - 1)
                                     : MakeRect(m_rect.left + arrowCross, m_rect.top + along,
                                                m_rect.left + arrowCross + arrowThickness - 1,
                                                m_rect.top + along + arrowLength - 1);
        arrow->SetRect(&r, TRUE, FALSE);
    };
    const bool arrows = m_pFirstArrow || m_pSecondArrow;
    const int first = arrows ? arrowLength : 0;
    place(m_pFirstArrow, 0);
    place(m_pSecondArrow, length - arrowLength);
    m_crossOffset = std::int16_t(CrossOffset(ThumbThickness()));
    // The limits are for the thumb's leading edge, so its length is taken off the end. In a
    // vertical bar 200 high with arrows of 16 and a thumb of 20, the thumb's top runs from 16 to
    // 164. A single arrow still reserves its length at both ends.
    SetTrack(first, length - (arrows ? arrowLength : 0) - ThumbLength());
}

void CListBox::SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) {
    CListView::SetRect(rect, repaint, moveChildren);
    // The arrows' places and the track limits depend on the rectangle, so they are worked out
    // again after every change.
    Layout();
}

TRect CListBox::GetThumbRect() const {
    const int along = ThumbFromPos();
    if (Horizontal())
        return MakeRect(m_rect.left + along, m_rect.top + m_crossOffset,
                        m_rect.left + along + m_thumbWidth - 1,
                        m_rect.top + m_crossOffset + m_thumbHeight - 1);
    return MakeRect(m_rect.left + m_crossOffset, m_rect.top + along,
                    m_rect.left + m_crossOffset + m_thumbWidth - 1, m_rect.top + along + m_thumbHeight - 1);
}

TRect CListBox::GetTrackRect() const {
    // m_trackEnd is the last place where the thumb may start, so its length is added to reach the
    // track's last pixel: 164 + 20 - 1 = 183.
    const int last = m_trackEnd + ThumbLength() - 1;
    if (Horizontal())
        return MakeRect(m_rect.left + m_trackStart, m_rect.top, m_rect.left + last, m_rect.bottom);
    return MakeRect(m_rect.left, m_rect.top + m_trackStart, m_rect.right, m_rect.top + last);
}

bool CListBox::OverThumb(const TPoint& point) const {
    // Without a sheet there is no thumb to grab, so a press can never start a drag.
    if (!m_pThumbSheet)
        return false;
    const TRect r = GetThumbRect();
    return point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom;
}

void CListBox::SetThumbState(std::uint16_t state) {
    if (state == m_thumbState)
        return;
    const std::uint16_t old = m_thumbState;
    // Stored before the parent is notified, so a handler that looks at the state sees the new one.
    m_thumbState = state;
    if (HasStyle(SBS_HOVERNOTIFY))
        NotifyParent(SBN_THUMBSTATE, WPARAM(old), LPARAM(state));
    m_lastFrame = m_currentFrame;
    // A state without a frame of its own falls back to frame 0.
    m_currentFrame = state < 4 && m_thumbFrames[state] != 255 ? m_thumbFrames[state] : 0;
    Invalidate(nullptr, TRUE);
}

DWORD CListBox::SetPos(std::int64_t pos) {
    return CListView::SetPos(pos);
}

void CListBox::SetRepeat(DWORD delay, DWORD interval) {
    CListView::SetRepeat(delay, interval);
    for (CStateButton* arrow : {m_pFirstArrow, m_pSecondArrow})
        if (arrow) {
            arrow->SetRepeatDelay(delay);
            arrow->SetRepeatInterval(interval);
        }
}

void CListBox::SetMax(DWORD max) {
    CListView::SetMax(max);
}

void CListBox::Disable(BOOL repaint) {
    m_disabled = 1;
    // Drops a held track press, so a repeat message still waiting does not page the bar after it
    // is enabled again.
    EndTrackPress();
    for (CStateButton* arrow : {m_pFirstArrow, m_pSecondArrow})
        if (arrow)
            arrow->SetState(BTN_DISABLED);
    // Without a disabled frame the thumb keeps its state, and Paint leaves the thumb out while the
    // bar is disabled.
    if (m_thumbFrames[THUMB_DISABLED] != 255)
        SetThumbState(THUMB_DISABLED);
    if (repaint)
        Invalidate(nullptr, TRUE);
}

void CListBox::Enable(BOOL repaint) {
    m_disabled = 0;
    for (CStateButton* arrow : {m_pFirstArrow, m_pSecondArrow})
        if (arrow)
            arrow->SetState(BTN_NORMAL);
    if (m_thumbState != THUMB_DRAGGED)
        SetThumbState(THUMB_NORMAL);
    if (repaint)
        Invalidate(nullptr, TRUE);
}

void CListBox::Step(bool forward) {
    // Worked out in signed 64 bits so that stepping back past the start does not wrap: position 2
    // with step 5 hands SetPos -3. With SBS_NOTIFYONLY the bar does not move itself, and the
    // parent is only told.
    if (!HasStyle(SBS_NOTIFYONLY))
        SetPos(std::int64_t(m_pos) + (forward ? std::int64_t(m_step) : -std::int64_t(m_step)));
    NotifyParent(forward ? SBN_STEPFORWARD : SBN_STEPBACK, 0, 0);
}

LRESULT CListBox::OnMessage(tagWndMsg* msg) {
    // A disabled bar still answers help requests; arrow clicks and waiting repeats are dropped.
    if (m_disabled)
        return HandleHelp(msg);
    const void* sender = msg->pSender;
    // The sender is compared as a plain address, so the arrow is cast to CWindow first to compare
    // the same base pointer.
    const bool fromFirst = m_pFirstArrow && sender == static_cast<CWindow*>(m_pFirstArrow);
    const bool fromSecond = m_pSecondArrow && sender == static_cast<CWindow*>(m_pSecondArrow);
    switch (msg->dwMessage) {
    case BN_ENTERED:
    case BN_LEFT:
        if ((fromFirst || fromSecond) && HasStyle(SBS_HOVERNOTIFY))
            NotifyParent(msg->dwMessage == BN_ENTERED ? SBN_ENTERED : SBN_LEFT, 0, 0);
        return 0;
    case BN_CLICKED:
    case BN_DBLCLK:
        // A double click counts as another step, so quick clicking loses none. The second arrow is
        // the forward one.
        if (fromFirst || fromSecond)
            Step(fromSecond);
        return 0;
    case SBM_TRACKREPEAT:
        // The press number rejects repeats left over from an earlier press: a message posted under
        // press 7 is ignored once EndTrackPress has moved on to 8. PageTowardsPointer stands last
        // because it moves the bar and may run only when the other tests hold.
        if (sender == static_cast<CWindow*>(this) && m_trackSide != 0 &&
            msg->lParam == LPARAM(m_trackPress) && PageTowardsPointer())
            PostMessage(this, SBM_TRACKREPEAT, 0, LPARAM(m_trackPress), m_repeatInterval);
        return 0;
    default:
        return HandleHelp(msg);
    }
}

void CListBox::OnKey(DWORD code, WORD high, WORD) {
    if (m_disabled || !m_keyboard || code != WMSG_KEYDOWN)
        return;
    const WORD back = Horizontal() ? 37 : 38;
    const WORD forward = Horizontal() ? 39 : 40;
    if (high == back)
        Step(false);
    else if (high == forward)
        Step(true);
}

// Moves one page towards the held pointer and returns false once the thumb has reached it, which
// ends the repeating. Side 1 pages back and side 2 forward. For a thumb of 20 at 50, a pointer at
// 70 still pages forward, while one at 69 is on the thumb. The parent is told before the move
// here, unlike in Step.
bool CListBox::PageTowardsPointer() {
    const int thumb = ThumbFromPos();
    if (m_trackSide == 1) {
        if (m_trackPointer >= thumb)
            return false;
        NotifyParent(SBN_PAGEBACK, 0, 0);
        if (!HasStyle(SBS_NOTIFYONLY))
            PageUp();
    } else {
        if (m_trackPointer < thumb + ThumbLength())
            return false;
        NotifyParent(SBN_PAGEFORWARD, 0, 0);
        if (!HasStyle(SBS_NOTIFYONLY))
            PageDown();
    }
    return true;
}

void CListBox::EndTrackPress() {
    m_trackSide = 0;
    // A new number makes any repeat message still in the queue stale, so none has to be cancelled.
    ++m_trackPress;
}

void CListBox::OnMouse(DWORD code, const TPoint* point) {
    if (m_disabled)
        return;
    switch (code) {
    case MOUSE_ENTERED:
        if (HasStyle(SBS_HOVERNOTIFY))
            NotifyParent(SBN_ENTERED, 0, 0);
        if (m_thumbState != THUMB_DRAGGED)
            SetThumbState(OverThumb(*point) ? THUMB_ROLLOVER : THUMB_NORMAL);
        break;
    case MOUSE_LEFT:
        if (m_thumbState == THUMB_ROLLOVER)
            SetThumbState(THUMB_NORMAL);
        // A held track press ends when the pointer leaves the bar, so that a
        // release elsewhere cannot leave it paging on.
        EndTrackPress();
        if (HasStyle(SBS_HOVERNOTIFY))
            NotifyParent(SBN_LEFT, 0, 0);
        break;
    // The release may never arrive once the capture is gone, so the drag and any held press end
    // here.
    case MOUSE_CAPTURELOST:
        if (m_thumbState == THUMB_DRAGGED) {
            SetThumbState(THUMB_NORMAL);
            Invalidate(nullptr, TRUE);
        }
        EndTrackPress();
        break;
    case WMSG_MOUSEMOVE:
        if (m_thumbState == THUMB_DRAGGED) {
            // The grab point stays under the pointer: grabbed 5 pixels into the thumb, a pointer
            // at 60 puts the thumb at 55. The clamp keeps it on the track when the pointer runs
            // past either end.
            const int pixel = std::clamp(Along(*point) - m_dragOffset, int(m_trackStart), int(m_trackEnd));
            m_dragPixel = pixel;
            PosFromThumb(pixel);
            Invalidate(nullptr, TRUE);
        } else {
            SetThumbState(OverThumb(*point) ? THUMB_ROLLOVER : THUMB_NORMAL);
            // Keeps the target of a held track press up to date, so paging stops where the pointer
            // is now. The side chosen at the press does not change.
            m_trackPointer = Along(*point);
        }
        break;
    case WMSG_LBUTTONDOWN:
    case WMSG_LBUTTONDBLCLK: {
        if (OverThumb(*point)) {
            // How far into the thumb the press fell, so that the thumb does not jump when the drag
            // begins.
            m_dragOffset = std::int16_t(Along(*point) - ThumbFromPos());
            m_dragPixel = ThumbFromPos();
            SetThumbState(THUMB_DRAGGED);
            if (m_pDesktop)
                m_pDesktop->SetCapture(this);
            break;
        }
        const int along = Along(*point);
        const TRect track = GetTrackRect();
        // GetTrackRect gives the parent rectangle's coordinates, so the bar's origin is taken off
        // to match along.
        const int first = Horizontal() ? track.left - m_rect.left : track.top - m_rect.top;
        const int last = Horizontal() ? track.right - m_rect.left : track.bottom - m_rect.top;
        if (along < first || along > last)
            break;
        // Must come before the side is set, because it clears it. It also gives this press a
        // number of its own.
        EndTrackPress();
        m_trackSide = along < ThumbFromPos() ? 1 : 2;
        m_trackPointer = along;
        // The first page happens at once, the second after m_repeatDelay, and later ones at
        // m_repeatInterval from OnMessage.
        if (PageTowardsPointer())
            PostMessage(this, SBM_TRACKREPEAT, 0, LPARAM(m_trackPress), m_repeatDelay);
        break;
    }
    case WMSG_LBUTTONUP:
        if (m_thumbState == THUMB_DRAGGED) {
            // The state leaves THUMB_DRAGGED before the capture is released, so a
            // MOUSE_CAPTURELOST caused by the release would find no drag to end.
            SetThumbState(OverThumb(*point) ? THUMB_ROLLOVER : THUMB_NORMAL);
            if (m_pDesktop && m_pDesktop->GetCapture() == this)
                m_pDesktop->SetCapture(nullptr);
            Invalidate(nullptr, TRUE);
        }
        EndTrackPress();
        break;
    default:
        break;
    }
}

void CListBox::Paint(CDC* dc, const TRect* clip) {
    CHelpCtl::Paint(dc, clip);
    const TRect track = GetTrackRect();
    if (HasStyle(SBS_DRAWTRACK)) {
        // 0xFFFFFFFF means that no colour has been chosen. The default grey needs a drawing
        // context to become a pixel value, so it is worked out at the first paint and kept.
        if (m_trackColour == 0xFFFFFFFF) {
            const BYTE grey[3] = {128, 128, 128};
            DWORD pixel = 0;
            dc->ColorToPixel(grey, &pixel);
            m_trackColour = pixel;
        }
        const BYTE black[3] = {0, 0, 0};
        DWORD outline = 0;
        dc->ColorToPixel(black, &outline);
        dc->FillRect(&track, m_trackColour);
        dc->DrawFrame(&track, outline, LINE_PATTERN_SOLID);
    }
    if (!m_pThumbSheet || !m_pThumbSheet->image || (m_disabled && m_thumbState != THUMB_DISABLED))
        return;
    int frame = m_currentFrame;
    if (m_thumbState == THUMB_DRAGGED && m_thumbFrames[THUMB_DRAGGED] != 255)
        frame = m_thumbFrames[THUMB_DRAGGED];
    const TRect thumb = GetThumbRect();
    // The thumb never shows outside the track.
    TRect saved;
    dc->GetClipRect(&saved);
    const TRect cut = {std::max(saved.left, track.left), std::max(saved.top, track.top),
                       std::min(saved.right, track.right), std::min(saved.bottom, track.bottom)};
    // Nothing of the track is visible. Returning before SetClipRect leaves the context's clip
    // rectangle unchanged.
    if (cut.left > cut.right || cut.top > cut.bottom)
        return;
    dc->SetClipRect(&cut);
    // The frames lie side by side in the sheet: frame 2 of a thumb 18 wide starts at x = 36.
    m_pThumbSheet->image->Draw(dc, thumb.left, thumb.top, m_thumbWidth, m_thumbHeight, frame * m_thumbWidth,
                               0);
    // Puts the caller's clip rectangle back, so that later drawing is not cut to the track.
    dc->SetClipRect(&saved);
}
