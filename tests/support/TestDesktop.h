// A desktop on the memory terminal, ready for a test in one line.
//
//     CTestDesktop screen(640, 480, PIXEL_KIND_565);
//     CMyWindow* w = new CMyWindow(screen.Desktop(), ...);
//     screen.Click(100, 50);
//     screen.Pump();                       // input handled, frame painted and presented
//     EXPECT_EQ(screen.FramePixel(100, 50), ...);
//
// It owns the message queue (100 records, 10 hooks, as the game makes it), the
// memory terminal and its one window with a back bitmap of the asked pixel
// kind. An 8-bit display gets a grey palette (entry i is red = green = blue = i).
// Input is queued on the window and delivered by the next Pump (or the first
// Pump whose clock has reached the time given); one Pump delivers the due
// input, then runs the desktop's update (mouse, regions, repaint, present),
// then at most 100 due timed messages. Coordinates are window coordinates,
// which are desktop coordinates while the desktop is not scrolled.
#pragma once

#include "compat/VirtualKeys.h"
#include "compat/WinTypes.h"
#include "engine/graphics/Bitmap.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/Desktop.h"

#include <cstdint>

class CTestDesktop {
public:
    CTestDesktop(int width = 640, int height = 480, int pixelKind = PIXEL_KIND_8);
    // Deletes the terminal, which removes its window and so ends the desktop
    // (unless the test ended it before), then the queue.
    ~CTestDesktop();
    CTestDesktop(const CTestDesktop&) = delete;
    CTestDesktop& operator=(const CTestDesktop&) = delete;

    // Null once the desktop has ended (its terminal window went).
    CDesktop* Desktop() const;
    CMemoryTerminal* Terminal() const { return m_pTerminal; }
    CMemoryWindow* Window() const { return m_pWindow; }
    CWndMsgQueue* Queue() const { return m_pQueue; }

    // One pass of the frame loop; the terminal's answer (0 after Quit).
    BOOL Pump();
    // Moves the clock by `ms` in steps of at most `step` ms, pumping after each.
    void Advance(DWORD ms, DWORD step = 10);
    DWORD Now() const { return m_pTerminal->GetTime(); }

    // Mouse input.
    void MouseMove(int x, int y, DWORD at = 0);
    void LeftDown(int x, int y, DWORD at = 0);
    void LeftUp(int x, int y, DWORD at = 0);
    void LeftDoubleClick(int x, int y, DWORD at = 0);
    void RightDown(int x, int y, DWORD at = 0);
    void RightUp(int x, int y, DWORD at = 0);
    void RightDoubleClick(int x, int y, DWORD at = 0);
    // A move to the point, left down and left up.
    void Click(int x, int y);
    // Left down at the start, `steps` moves along the line, left up at the end.
    void Drag(int fromX, int fromY, int toX, int toY, int steps = 4);
    // The pointer leaves the terminal's window.
    void MouseLeaves();

    // Keys by virtual key code (compat/VirtualKeys.h), and typed characters.
    void KeyDown(int virtualKey, DWORD at = 0);
    void KeyUp(int virtualKey, DWORD at = 0);
    // Key down and up; for a key that types a character (letters, digits,
    // space, Enter ...) the character event comes between, as a system sends
    // it (letters lower-case unless Shift is held).
    void PressKey(int virtualKey);
    void TypeChar(BYTE character, DWORD at = 0);
    void TypeText(const char* text);

    // The application losing and regaining the keyboard focus.
    void Deactivate();
    void Activate();

    // The presented frame (what the screen shows) and the back bitmap; -1
    // outside or before the first present.
    std::int32_t FramePixel(int x, int y) const;
    std::int32_t BackPixel(int x, int y) const;
    CBitmap* Frame() const { return m_pWindow->GetFrontBitmap(); }
    CBitmap* BackBitmap() const { return m_pWindow->GetBackBitmap(); }
    // The one value every pixel of the rectangle has on the frame, or -2 when
    // they differ (-1 when part of it lies outside the frame).
    std::int64_t FrameSolidValue(const TRect& rect) const;

private:
    CWndMsgQueue* m_pQueue;
    CMemoryTerminal* m_pTerminal;
    CMemoryWindow* m_pWindow;
    CDesktop* m_pDesktop;
};
