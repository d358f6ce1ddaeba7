/*
 * Keeps the list of windows on a display device, pumps them, and stamps event records with target,
 * time and sequence number before the sink delivers them. Windows enter and leave the list through
 * LinkWindow and UnlinkWindow, and unlinking ends in the WindowUnlinked hook, where the active
 * window is forgotten. The device operations answer null or 0 or do nothing until a derived
 * terminal overrides them. FindMode stands outside the class and needs only a terminal's mode
 * queries.
 */
#include "game/platform/display/Terminal.h"

#include "game/platform/display/OSWindow.h"

namespace {

// Records built by terminals and posted by windows share one sequence, so
// that records of equal due time keep the order in which they were made.
DWORD g_dwWndMsgSequence = 0;

// Due messages delivered on one pass of Pump.
constexpr DWORD MAX_DUE_PER_PUMP = 100;

} // namespace

DWORD TakeWndMsgSequence() {
    return g_dwWndMsgSequence++;
}

void ResetWndMsgSequence(DWORD value) {
    g_dwWndMsgSequence = value;
}

CTerminal::CTerminal(CMsgHeap* sink) : m_pEventSink(sink) {}

CTerminal::~CTerminal() {
    // Each round removes the list head, so the loop ends when the list is empty. Virtual calls
    // made from here reach this class's own versions, because the derived part is already
    // destroyed.
    while (m_pWindows)
        RemoveWindow(m_pWindows);
    if (m_pEventSink)
        m_pEventSink->CancelWindow(this);
}

BOOL CTerminal::Pump() {
    for (COSWindow* window = m_pWindows; window;) {
        // The successor is read first, since the window may be unlinked and deleted during its own
        // Pump.
        COSWindow* next = window->GetNext();
        window->Pump();
        window = next;
    }
    if (m_pEventSink)
        m_pEventSink->DispatchDue(GetTime(), MAX_DUE_PER_PUMP);
    return 1;
}

LRESULT CTerminal::PostEvent(DWORD message, WPARAM param1, LPARAM param2, tagWndMsg* record) {
    // This record lives on the stack, so the receiver must copy whatever it wants to keep after
    // Deliver returns.
    tagWndMsg built{};
    tagWndMsg* msg = record ? record : &built;
    const DWORD now = GetTime();
    msg->wKind = m_wEventKind;
    msg->pTarget = m_pEventTarget;
    msg->wSenderKind = WNDMSG_SENDER_TERMINAL;
    msg->pSender = this;
    msg->dwMessage = message;
    msg->wParam = param1;
    msg->lParam = param2;
    msg->dwTimePosted = now;
    msg->dwDueTime = now;
    // A number is used up even when the caller's record is only filled and not delivered.
    msg->dwSequence = TakeWndMsgSequence();
    if (record)
        return LRESULT(now);
    return m_pEventSink ? m_pEventSink->Deliver(msg) : 0;
}

void CTerminal::Quit() {}

COSWindow* CTerminal::CreateWindow() {
    return nullptr;
}

void CTerminal::RemoveWindow(COSWindow* window) {
    for (COSWindow* w = m_pWindows; w; w = w->GetNext()) {
        if (w == window) {
            // Unlinking comes before the delete, so the list never holds a dead window; a second
            // unlink from the window's destructor then finds nothing and does nothing.
            UnlinkWindow(window);
            delete window;
            return;
        }
    }
}

void CTerminal::LinkWindow(COSWindow* window) {
    // Linking at the head means that a window created during Pump waits for the next pass.
    window->m_pNext = m_pWindows;
    m_pWindows = window;
}

void CTerminal::UnlinkWindow(COSWindow* window) {
    // Walking the links rather than the windows lets the head and a later entry be removed by the
    // same assignment.
    for (COSWindow** link = &m_pWindows; *link; link = &(*link)->m_pNext) {
        if (*link == window) {
            *link = window->m_pNext;
            window->m_pNext = nullptr;
            WindowUnlinked(window);
            return;
        }
    }
}

void CTerminal::WindowUnlinked(COSWindow* window) {
    if (m_pActiveWindow == window)
        m_pActiveWindow = nullptr;
}

COSWindow* CTerminal::WindowFromPoint(const TPoint*) {
    return nullptr;
}

COSWindow* CTerminal::GetCursorPos(TPoint*) {
    return nullptr;
}

void CTerminal::ShowCursor() {}
void CTerminal::HideCursor() {}
void CTerminal::SetCapture(COSWindow*) {}

CCursor* CTerminal::GetCursor() {
    return nullptr;
}

void CTerminal::SetCursor(CCursor*) {}
void CTerminal::SetActiveWindow(COSWindow*) {}

BOOL CTerminal::IsKeyDown(int) {
    return 0;
}

COSWindow* CTerminal::GetFocus() {
    return nullptr;
}

void CTerminal::SetFocus(COSWindow*) {}

WORD CTerminal::GetCurrentMode() {
    return 0;
}

BOOL CTerminal::SetMode(WORD) {
    return 0;
}

WORD CTerminal::NextMode(WORD) {
    return 0;
}

BOOL CTerminal::GetModeInfo(WORD, int*, int*, int*) {
    return 0;
}

DWORD CTerminal::GetTime() {
    return 0;
}

TError CTerminal::SetOption(DWORD, LPARAM) {
    return nullptr;
}

TError CTerminal::GetOption(DWORD, void*) {
    return nullptr;
}

void CTerminal::SetEventTarget(void* target, WORD kind) {
    m_pEventTarget = target;
    m_wEventKind = kind;
}

WORD FindMode(CTerminal* terminal, int minWidth, int minHeight, int pixelFormat) {
    WORD found = NO_DISPLAY_MODE;
    int foundWidth = 0;
    int foundHeight = 0;
    // A terminal answers at most 65535 modes; the bound also ends a terminal
    // whose NextMode never answers 0.
    WORD mode = terminal->NextMode(0);
    for (DWORD steps = 0; mode != 0 && steps < 0xFFFF; ++steps, mode = terminal->NextMode(mode)) {
        int width = 0;
        int height = 0;
        int format = 0;
        if (!terminal->GetModeInfo(mode, &width, &height, &format))
            continue;
        if (width < minWidth || height < minHeight || format != pixelFormat)
            continue;
        // Both sides must be no larger than the mode held. With 800x600 held, 640x480 replaces it,
        // but 1024x480 does not, though it is lower. A later mode of equal size also replaces it.
        if (found == NO_DISPLAY_MODE || (width <= foundWidth && height <= foundHeight)) {
            found = mode;
            foundWidth = width;
            foundHeight = height;
        }
    }
    return found;
}
