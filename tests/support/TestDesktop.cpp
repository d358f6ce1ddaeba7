/*
 * Puts a desktop on a memory terminal and lets a test drive it by queued input. The constructor
 * makes queue, terminal, window and desktop, each one passed to what is built on it. The input
 * methods only queue events on the one window; nothing reaches the desktop until Pump or Advance
 * runs the terminal. The pixel readers then look at the window's front and back bitmaps.
 */
#include "tests/support/TestDesktop.h"

#include "engine/graphics/Palette.h"

#include <cctype>

CTestDesktop::CTestDesktop(int width, int height, int pixelKind) {
    m_pQueue = new CWndMsgQueue(100, 10);
    m_pTerminal = new CMemoryTerminal(m_pQueue, width, height, pixelKind);
    m_pWindow = static_cast<CMemoryWindow*>(m_pTerminal->CreateWindow());
    if (pixelKind == PIXEL_KIND_8) {
        CPalette grey;
        grey.SetSize(256);
        for (DWORD i = 0; i < 256; ++i) {
            // The same value in the three low bytes makes grey: entry 128 is 0x808080.
            const DWORD entry = i | i << 8 | i << 16;
            grey.SetEntry(i, &entry);
        }
        m_pWindow->SetPalette(&grey, 0, 0, 256);
    }
    m_pWindow->SetBackBuffer(pixelKind);
    m_pWindow->Open();
    m_pDesktop = new CDesktop(m_pWindow);
}

CTestDesktop::~CTestDesktop() {
    delete m_pTerminal;
    delete m_pQueue;
}

CDesktop* CTestDesktop::Desktop() const {
    // Searches the terminal's own window list, because m_pWindow may already be deleted: the
    // stored pointers are only compared, and only a listed window is asked for its event target.
    for (COSWindow* w = m_pTerminal->GetFirstWindow(); w; w = w->GetNext())
        if (w == m_pWindow && w->GetEventTarget() == static_cast<CWindow*>(m_pDesktop))
            return m_pDesktop;
    return nullptr;
}

BOOL CTestDesktop::Pump() {
    return m_pTerminal->Pump();
}

void CTestDesktop::Advance(DWORD ms, DWORD step) {
    // A step of 0 would never lower ms, and the loop would not end.
    if (step == 0)
        step = 1;
    while (ms > 0) {
        // The last step takes what is left: Advance(25, 10) moves 10, 10 and 5 ms and pumps three
        // times. With ms 0 nothing is pumped.
        const DWORD move = ms < step ? ms : step;
        m_pTerminal->AdvanceTime(move);
        ms -= move;
        Pump();
    }
}

void CTestDesktop::MouseMove(int x, int y, DWORD at) {
    m_pWindow->QueueMouse(TEV_MOUSEMOVE, x, y, at);
}

void CTestDesktop::LeftDown(int x, int y, DWORD at) {
    m_pWindow->QueueMouse(TEV_LBUTTONDOWN, x, y, at);
}

void CTestDesktop::LeftUp(int x, int y, DWORD at) {
    m_pWindow->QueueMouse(TEV_LBUTTONUP, x, y, at);
}

void CTestDesktop::LeftDoubleClick(int x, int y, DWORD at) {
    m_pWindow->QueueMouse(TEV_LBUTTONDBLCLK, x, y, at);
}

void CTestDesktop::RightDown(int x, int y, DWORD at) {
    m_pWindow->QueueMouse(TEV_RBUTTONDOWN, x, y, at);
}

void CTestDesktop::RightUp(int x, int y, DWORD at) {
    m_pWindow->QueueMouse(TEV_RBUTTONUP, x, y, at);
}

void CTestDesktop::RightDoubleClick(int x, int y, DWORD at) {
    m_pWindow->QueueMouse(TEV_RBUTTONDBLCLK, x, y, at);
}

void CTestDesktop::Click(int x, int y) {
    MouseMove(x, y);
    LeftDown(x, y);
    LeftUp(x, y);
}

void CTestDesktop::Drag(int fromX, int fromY, int toX, int toY, int steps) {
    // Keeps the division below from dividing by 0.
    if (steps < 1)
        steps = 1;
    MouseMove(fromX, fromY);
    LeftDown(fromX, fromY);
    // Starts at 1 because the start point is queued already, and multiplies before dividing so
    // that the last move lands exactly on the target: 0 to 10 in 4 steps gives 2, 5, 7, 10.
    for (int i = 1; i <= steps; ++i)
        MouseMove(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    LeftUp(toX, toY);
}

void CTestDesktop::MouseLeaves() {
    m_pWindow->QueueEvent(TEV_MOUSELEFT, 0, 0);
}

void CTestDesktop::KeyDown(int virtualKey, DWORD at) {
    m_pWindow->QueueKey(true, virtualKey, at);
}

void CTestDesktop::KeyUp(int virtualKey, DWORD at) {
    m_pWindow->QueueKey(false, virtualKey, at);
}

void CTestDesktop::PressKey(int virtualKey) {
    KeyDown(virtualKey);
    // Gives 0 for a key without a character, which then sends only down and up. Letters come back
    // as capitals, hence the lowering below.
    UINT character = MapVirtualKey(UINT(virtualKey), MAPVK_VK_TO_CHAR);
    if (character != 0) {
        // Whether Shift is held is known when the queued keys are delivered;
        // a test that holds Shift with KeyDown(VK_SHIFT) has pumped it already.
        if (character >= 'A' && character <= 'Z' && !m_pTerminal->IsKeyDown(VK_SHIFT))
            character = UINT(std::tolower(int(character)));
        TypeChar(BYTE(character));
    }
    KeyUp(virtualKey);
}

void CTestDesktop::TypeChar(BYTE character, DWORD at) {
    m_pWindow->QueueChar(character, at);
}

void CTestDesktop::TypeText(const char* text) {
    // Queues character events alone, without key down or up.
    for (; *text; ++text)
        TypeChar(BYTE(*text));
}

void CTestDesktop::Deactivate() {
    m_pWindow->QueueEvent(TEV_FOCUSLOST, 0, 0);
}

void CTestDesktop::Activate() {
    m_pWindow->QueueEvent(TEV_FOCUSGAINED, 0, 0);
}

std::int32_t CTestDesktop::FramePixel(int x, int y) const {
    CBitmap* frame = Frame();
    return frame ? frame->GetPixel(x, y) : -1;
}

std::int32_t CTestDesktop::BackPixel(int x, int y) const {
    CBitmap* back = BackBitmap();
    return back ? back->GetPixel(x, y) : -1;
}

std::int64_t CTestDesktop::FrameSolidValue(const TRect& rect) const {
    const std::int32_t first = FramePixel(rect.left, rect.top);
    // The right and bottom edges belong to the rectangle. Testing for -1 before comparing keeps a
    // pixel outside the frame from counting as a different colour.
    for (int y = rect.top; y <= rect.bottom; ++y) {
        for (int x = rect.left; x <= rect.right; ++x) {
            const std::int32_t value = FramePixel(x, y);
            if (value == -1)
                return -1;
            if (value != first)
                return -2;
        }
    }
    return first;
}
