/*
 * Gives the toolkit's controls their shared behaviour: the highlight frame, mouse events forwarded
 * to the parent, and help requests. A help request enters through OnMessage, is looked up by
 * AnswerHelp under the control's key, and goes on to the parent's OnMessage as the same message,
 * with the same buffer, when the answer is 0. A derived control that overrides OnMessage has to
 * call HandleHelp itself to keep this chain working.
 */
#include "game/platform/windows/toolkit/HelpCtl.h"

#include "engine/files/HashIni.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/support/MsgHeap.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"

#include <cstring>

const char HELP_SECTION[] = "HELP";

CHelpCtl::CHelpCtl(CWindow* parent, const TRect* rect, DWORD id, DWORD style)
    : CWindow(parent, rect, style), m_controlID(id) {}

void CHelpCtl::Paint(CDC* dc, const TRect*) {
    if (m_highlighted)
        dc->DrawFrame(&m_rect, m_highlightColour, LINE_PATTERN_SOLID);
}

BOOL CHelpCtl::HitTest(const TPoint* point) {
    if (m_dwStyle & HS_MOUSETHROUGH)
        return FALSE;
    return CWindow::HitTest(point);
}

LRESULT CHelpCtl::AnswerHelp(tagWndMsg* msg) const {
    if (m_helpKey[0] == 0)
        return 0;
    CHashIni* table = GetToolkitInterfaceServices().GetHelpTextTable();
    const char* text = table ? table->Get(HELP_SECTION, m_helpKey) : nullptr;
    if (!text)
        return 0;
    // The asker's buffer holds at most its size less the terminator: a longer
    // text is cut there.
    auto* buffer = reinterpret_cast<char*>(msg->wParam);
    const std::size_t size = std::size_t(msg->lParam);
    if (!buffer || size == 0)
        return 0;
    std::size_t length = std::strlen(text);
    // With a size of 8 and a text of 10 characters, 7 are copied, the terminator goes to buffer[7]
    // and the answer is 7. A size of 1 leaves length 0, which HandleHelp takes as no answer.
    if (length > size - 1)
        length = size - 1;
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return LRESULT(length);
}

LRESULT CHelpCtl::HandleHelp(tagWndMsg* msg) {
    if (msg->dwMessage != WMSG_HELPREQUEST)
        return 0;
    if (const LRESULT answer = AnswerHelp(msg))
        return answer;
    return m_pParent ? m_pParent->OnMessage(msg) : 0;
}

LRESULT CHelpCtl::OnMessage(tagWndMsg* msg) {
    return HandleHelp(msg);
}

void CHelpCtl::OnMouse(DWORD code, const TPoint* point) {
    if (code == WMSG_MOUSEMOVE || !m_pParent)
        return;
    SendMessage(m_pParent, code, PackEventPoint(point->x, point->y), LPARAM(m_controlID), 0);
}

void CHelpCtl::SetState(DWORD state) {
    m_state = state;
}

DWORD CHelpCtl::GetState() const {
    return m_state;
}

void CHelpCtl::SetHelpKey(const char* key) {
    if (!key || !*key)
        return;
    // strncpy writes no terminator when the key fills all 255 characters it may copy, so the last
    // byte is set by hand.
    std::strncpy(m_helpKey, key, HELP_KEY_SIZE - 1);
    m_helpKey[HELP_KEY_SIZE - 1] = 0;
}

void CHelpCtl::SetHighlight(BOOL repaint) {
    // A control already highlighted returns here, so repeated calls ask for no further repaint.
    if (!HasStyle(HS_CANHIGHLIGHT) || m_highlighted || m_highlightColour == 0xFFFFFFFF)
        return;
    m_highlighted = 1;
    if (repaint)
        Invalidate(nullptr, TRUE);
}

void CHelpCtl::ClearHighlight(BOOL repaint) {
    if (!HasStyle(HS_CANHIGHLIGHT) || !m_highlighted)
        return;
    m_highlighted = 0;
    if (repaint)
        Invalidate(nullptr, TRUE);
}

void CHelpCtl::CancelPending() {
    if (CMsgHeap* heap = GetMsgHeap())
        heap->CancelWindow(static_cast<CWindow*>(this));
}
