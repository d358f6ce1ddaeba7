/*
 * Holds a scroll position and converts it to and from thumb pixels. Position changes, whether from
 * paging, dragging or a lowered maximum, go through the virtual SetPos, which clamps, notifies and
 * repaints in one place. SetMax and SetTrack must supply a range before the conversions give
 * useful results.
 */
#include "game/platform/windows/toolkit/ListView.h"

#include <algorithm>

CListView::CListView(CWindow* parent, const TRect* rect, DWORD style, DWORD id)
    : CHelpCtl(parent, rect, id, style) {
    CListView::SetRepeat(1500, 50);
}

void CListView::NotifyParent(DWORD code, WPARAM first, LPARAM second) {
    if (m_notify && m_pParent)
        PostMessage(m_pParent, code, first, second, 0);
}

// The signed 64-bit argument lets callers pass sums below 0 or past the maximum without wrapping.
// The notice is posted even when the position stays the same.
DWORD CListView::SetPos(std::int64_t pos) {
    const DWORD old = m_pos;
    m_pos = DWORD(std::clamp<std::int64_t>(pos, 0, m_max));
    NotifyParent(SBN_POSCHANGED, WPARAM(old), LPARAM(m_pos));
    Invalidate(nullptr, TRUE);
    return m_pos;
}

DWORD CListView::GetPos() const {
    return m_pos;
}

DWORD CListView::GetRepeatDelay() const {
    return m_repeatDelay;
}

void CListView::SetRepeat(DWORD delay, DWORD interval) {
    m_repeatDelay = delay;
    m_repeatInterval = interval;
}

DWORD CListView::GetRepeatInterval() const {
    return m_repeatInterval;
}

void CListView::SetMax(DWORD max) {
    m_max = max;
    if (m_pos > m_max)
        SetPos(m_max);
    Invalidate(nullptr, TRUE);
}

DWORD CListView::GetMax() const {
    return m_max;
}

void CListView::SetPage(DWORD page) {
    m_page = page;
}

DWORD CListView::GetPage() const {
    return m_page;
}

void CListView::SetStep(DWORD step) {
    m_step = step;
}

DWORD CListView::GetStep() const {
    return m_step;
}

// Keeps one unit of overlap: with a page of 20, position 50 goes to 31, and PageDown takes it to
// 69.
DWORD CListView::PageUp() {
    if (m_pos >= m_page)
        return SetPos(std::int64_t(m_pos) + 1 - std::int64_t(m_page));
    return SetPos(0);
}

DWORD CListView::PageDown() {
    return SetPos(std::min<std::int64_t>(std::int64_t(m_pos) + m_page - 1, m_max));
}

int CListView::ThumbFromPos() const {
    if (m_thumbState == THUMB_DRAGGED)
        return m_dragPixel;
    if (m_max == 0)
        return m_trackStart;
    const std::int64_t length = std::int64_t(m_trackEnd) - m_trackStart;
    // A track of 16 to 116, maximum 10 and position 3 give 16 + 100 * 3 / 10 = 46.
    return int(m_trackStart + length * m_pos / m_max);
}

int CListView::PosFromThumb(int pixel) {
    const std::int64_t length = std::int64_t(m_trackEnd) - m_trackStart;
    if (length > 0) {
        // On that same track pixel 50 gives 34 * 10 / 100 = 3, and the thumb snaps back to 46.
        const std::int64_t pos = (std::int64_t(pixel) - m_trackStart) * m_max / length;
        SetPos(std::clamp<std::int64_t>(pos, 0, m_max));
    }
    if (m_max == 0)
        return m_trackStart;
    return int(m_trackStart + length * m_pos / m_max);
}

void CListView::SetTrack(int start, int end) {
    start = std::clamp(start, 0, 0xFFFF);
    // The start is clamped first because it is the lower bound for the end.
    end = std::clamp(end, start, 0xFFFF);
    m_trackStart = std::uint16_t(start);
    m_trackEnd = std::uint16_t(end);
    Invalidate(nullptr, TRUE);
}

void CListView::SetNotify(DWORD notify) {
    m_notify = notify;
}
