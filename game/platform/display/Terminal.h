// CTerminal: the display device between the operating system and the game's
// window system.
//
// A terminal owns the operating-system windows shown on it (COSWindow), pumps
// the system's messages, turns input and window changes into tagWndMsg event
// records that it hands to its event sink (the desktop's message queue), paces
// the delivery of due messages, and offers the cursor, key state, capture,
// focus, display modes, a millisecond clock and a few options. The base
// behaves as a device without a display; the SDL terminal and the memory
// terminal of the tests derive from it.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/graphics/DC.h"
#include "game/platform/support/MsgHeap.h"

class CCursor;
class COSWindow;

// Pixel format codes of display modes and back bitmaps are the engine's pixel
// kinds (PIXEL_KIND_8 ... PIXEL_KIND_565, engine/graphics/Bitmap.h); 0 is
// unknown.

// Window events of the terminals, in the window system's numbering.
constexpr DWORD TEV_IDLE = 0x000;           // idle tick from a window's Pump
constexpr DWORD TEV_MOUSEMOVE = 0x101;      // param1: point (x low 16 bits, y high)
constexpr DWORD TEV_LBUTTONDOWN = 0x111;    // param1: point
constexpr DWORD TEV_LBUTTONUP = 0x112;      // param1: point
constexpr DWORD TEV_LBUTTONDBLCLK = 0x113;  // param1: point
constexpr DWORD TEV_RBUTTONDOWN = 0x121;    // param1: point
constexpr DWORD TEV_RBUTTONUP = 0x122;      // param1: point
constexpr DWORD TEV_RBUTTONDBLCLK = 0x123;  // param1: point
constexpr DWORD TEV_KEYDOWN = 0x201;        // param1: character low, virtual key high; param2: modifiers
constexpr DWORD TEV_KEYUP = 0x202;          // as TEV_KEYDOWN
constexpr DWORD TEV_CHAR = 0x203;           // param1: character; param2: modifiers
constexpr DWORD TEV_DISPLAYCHANGE = 0x300;  // the display changed
constexpr DWORD TEV_REPAINT = 0x400;        // param2: height - 1 low, width - 1 high
constexpr DWORD TEV_FULLREPAINT = 0x500;    // after a palette change
constexpr DWORD TEV_CLOSE = 0x600;          // close requested, delivered at once
constexpr DWORD TEV_DEACTIVATED = 0x701;    // application deactivated
constexpr DWORD TEV_ACTIVATED = 0x702;      // application activated
constexpr DWORD TEV_APPDEACTIVATED = 0x703; // (windowed terminal)
constexpr DWORD TEV_APPACTIVATED = 0x704;   // (windowed terminal)
constexpr DWORD TEV_COMMAND = 0x800;        // param1: menu command id
constexpr DWORD TEV_RESIZED = 0x900;        // the window rectangle changed
constexpr DWORD TEV_CLOSED = 0xA00;         // the window was closed
constexpr DWORD TEV_DESTROYED = 0xB00;      // the window was destroyed
constexpr DWORD TEV_MOUSELEFT = 0xC00;      // the pointer left the window
constexpr DWORD TEV_FOCUSGAINED = 0xD00;
constexpr DWORD TEV_FOCUSLOST = 0xE00;
constexpr DWORD TEV_MENUOPENED = 0xF00;
constexpr DWORD TEV_SCROLLED = 0x1100; // param1: horizontal, param2: vertical position

// Modifier bits of key and character events.
constexpr DWORD TEV_MOD_ALT = 0x1;
constexpr DWORD TEV_MOD_CTRL = 0x2;
constexpr DWORD TEV_MOD_SHIFT = 0x8;

// Packs a point into an event parameter: x in the low 16 bits, y in the high.
inline WPARAM PackEventPoint(int x, int y) {
    return WPARAM(WORD(x)) | (WPARAM(WORD(y)) << 16);
}

// Mode number that FindMode answers when no mode qualifies.
constexpr WORD NO_DISPLAY_MODE = 0xFFFF;

// The process-wide sequence counter of message records, shared by terminal
// events and the window system's posting: returns the current value and
// raises it by one.
DWORD TakeWndMsgSequence();
// Sets the counter (tests start from a known value).
void ResetWndMsgSequence(DWORD value = 0);

class CTerminal : public CObject {
public:
    // `sink` receives the events; it is not owned.
    explicit CTerminal(CMsgHeap* sink);
    // Removes every window, then cancels the sink's records to or from the terminal.
    ~CTerminal() override;
    CTerminal(const CTerminal&) = delete;
    CTerminal& operator=(const CTerminal&) = delete;

    // 1 to go on, 0 when the application must end. The base pumps every window
    // in list order, then delivers at most 100 due messages of the sink.
    virtual BOOL Pump();
    // Builds a terminal event (sender kind 8). With a record given only fills
    // it and returns the time; otherwise delivers it at once through the sink
    // and returns the delivery's result (0 without a sink).
    virtual LRESULT PostEvent(DWORD message, WPARAM param1, LPARAM param2, tagWndMsg* record);
    virtual void Quit();
    // A new window on this terminal, or null.
    virtual COSWindow* CreateWindow();
    // Unlinks and deletes the window; one not in the list is ignored.
    virtual void RemoveWindow(COSWindow* window);
    virtual COSWindow* WindowFromPoint(const TPoint* point);
    // Stores the screen position of the pointer and returns the window under it.
    virtual COSWindow* GetCursorPos(TPoint* point);
    virtual void ShowCursor();
    virtual void HideCursor();
    // Holds the mouse for the window, or releases it with null.
    virtual void SetCapture(COSWindow* window);
    virtual CCursor* GetCursor();
    virtual void SetCursor(CCursor* cursor);
    virtual void SetActiveWindow(COSWindow* window);
    // `virtualKey` is a Windows key code (compat/VirtualKeys.h).
    virtual BOOL IsKeyDown(int virtualKey);
    virtual COSWindow* GetFocus();
    virtual void SetFocus(COSWindow* window);
    // Number (1 and up) of the display mode in use, 0 when unknown.
    virtual WORD GetCurrentMode();
    // 1 on success.
    virtual BOOL SetMode(WORD mode);
    // The mode after `mode`, 0 after the last; NextMode(0) is the first.
    virtual WORD NextMode(WORD mode);
    // 1 when the mode exists.
    virtual BOOL GetModeInfo(WORD mode, int* width, int* height, int* pixelFormat);
    // The millisecond clock.
    virtual DWORD GetTime();
    virtual TError SetOption(DWORD id, LPARAM value);
    virtual TError GetOption(DWORD id, void* value);

    CMsgHeap* GetEventSink() const { return m_pEventSink; }
    COSWindow* GetFirstWindow() const { return m_pWindows; }
    COSWindow* GetActiveWindow() const { return m_pActiveWindow; }
    // Where the records this terminal builds are addressed (target kind 1 and
    // target 0 until someone registers).
    void SetEventTarget(void* target, WORD kind);
    BOOL IsApplicationActive() const { return m_bApplicationActive; }
    void SetApplicationActive(BOOL active) { m_bApplicationActive = active; }

protected:
    friend class COSWindow;

    // Called by the window's constructor and destructor.
    void LinkWindow(COSWindow* window);
    void UnlinkWindow(COSWindow* window);
    // A window has left the list (before it is deleted): a terminal forgets
    // what it held of it (capture, focus). The base clears the active window.
    virtual void WindowUnlinked(COSWindow* window);

    CMsgHeap* m_pEventSink;
    COSWindow* m_pWindows = nullptr; // newest first
    void* m_pEventTarget = nullptr;
    WORD m_wEventKind = 1;
    COSWindow* m_pActiveWindow = nullptr;
    BOOL m_bApplicationActive = 1;
};

// The qualifying mode (at least the size, exactly the format) that is no wider
// and no taller than any other qualifying mode seen before it; NO_DISPLAY_MODE
// when none qualifies.
WORD FindMode(CTerminal* terminal, int minWidth, int minHeight, int pixelFormat);
