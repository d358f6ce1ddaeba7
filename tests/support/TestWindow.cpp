/*
 * Records what reaches the window, then lets the test act on it. Mouse, key and message calls
 * share one event list, which keeps their relative order, and each then runs its hook if one is
 * set. The two paint methods log their clips in separate lists.
 */
#include "tests/support/TestWindow.h"

CTestWindow::CTestWindow(CWindow* parent, const TRect& rect, DWORD style, DWORD fillValue)
    : CWindow(parent, &rect, style), fill(fillValue) {}

CTestWindow::CTestWindow(CWindow* parent, int left, int top, int right, int bottom, DWORD fillValue,
                         DWORD style)
    : CTestWindow(parent,
                  TRect{std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)},
                  style, fillValue) {}

void CTestWindow::Paint(CDC* dc, const TRect* clip) {
    paints.push_back(*clip);
    // The clip is logged even with NO_FILL, so a test can count the paints of a window that draws
    // nothing.
    if (fill != NO_FILL)
        dc->FillRect(clip, fill);
}

void CTestWindow::PaintOver(CDC*, const TRect* clip) {
    paintOvers.push_back(*clip);
}

void CTestWindow::OnMouse(DWORD code, const TPoint* point) {
    events.push_back({TEvent::Mouse, code, *point, 0, 0, 0, 0});
    if (onMouse)
        onMouse(this, code, *point);
}

void CTestWindow::OnKey(DWORD code, WORD high, WORD low) {
    events.push_back({TEvent::Key, code, {0, 0}, high, low, 0, 0});
    if (onKey)
        onKey(this, code, high, low);
}

LRESULT CTestWindow::OnMessage(tagWndMsg* msg) {
    events.push_back({TEvent::Message, msg->dwMessage, {0, 0}, 0, 0, msg->wParam, msg->lParam});
    if (onMessage)
        return onMessage(this, msg);
    return 0;
}

std::vector<DWORD> CTestWindow::Codes(TEvent::EKind kind) const {
    std::vector<DWORD> codes;
    for (const TEvent& e : events)
        if (e.kind == kind)
            codes.push_back(e.code);
    return codes;
}

void CTestWindow::Clear() {
    // Only the recordings go: the hooks and the fill value stay set.
    events.clear();
    paints.clear();
    paintOvers.clear();
}
