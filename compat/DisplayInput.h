// Input of the display's windows: the window system's events in this
// program's terms (keys as Windows key codes, typed text in the 8-bit code
// page of the game's data, pointer positions in view pixels), and synthetic
// input that tests and automation queue as the window system would.
#pragma once

#include "compat/WinTypes.h"

enum EDisplayEvent : int {
    DISPLAY_EVENT_NONE = 0,
    DISPLAY_EVENT_MOUSEMOVE,   // x, y
    DISPLAY_EVENT_BUTTONDOWN,  // button, clicks (1 single, 2 double ...), x, y
    DISPLAY_EVENT_BUTTONUP,    // button, x, y
    DISPLAY_EVENT_KEYDOWN,     // virtualKey, repeat
    DISPLAY_EVENT_KEYUP,       // virtualKey
    DISPLAY_EVENT_TEXT,        // text, textLength
    DISPLAY_EVENT_CLOSE,       // the user asks to close the window
    DISPLAY_EVENT_EXPOSED,     // the window must be shown again
    DISPLAY_EVENT_MOVED,       // x, y: the new position on the desktop
    DISPLAY_EVENT_RESIZED,     // x, y: the new client size
    DISPLAY_EVENT_FOCUSGAINED, // the window has the keyboard focus
    DISPLAY_EVENT_FOCUSLOST,
    DISPLAY_EVENT_MOUSEENTER,
    DISPLAY_EVENT_MOUSELEAVE,
    DISPLAY_EVENT_MINIMIZED,
    DISPLAY_EVENT_RESTORED,
    DISPLAY_EVENT_DISPLAYCHANGED, // a device was added, removed or changed
    DISPLAY_EVENT_FRAMELOST,      // every window's frame must be uploaded again
    DISPLAY_EVENT_QUIT,           // the system asks the program to end
};

// Pointer buttons.
constexpr int DISPLAY_BUTTON_LEFT = 1;
constexpr int DISPLAY_BUTTON_MIDDLE = 2;
constexpr int DISPLAY_BUTTON_RIGHT = 3;

struct TDisplayEvent {
    int kind;       // EDisplayEvent
    DWORD windowId; // GetDisplayWindowId of the window; 0 for none
    int x;
    int y;
    int button;
    int clicks;
    int virtualKey; // compat/VirtualKeys.h; 0 for a key without a code
    int sideKey;    // VK_LSHIFT ... VK_RMENU for a modifier key, else 0
    BOOL repeat;    // a key held down repeating
    BYTE text[32];  // characters in the data's code page; those it lacks are left out
    int textLength;
};

// The next event of the window system, FALSE when none is waiting.
BOOL PollDisplayEvent(TDisplayEvent* event);
// Waits until an event of the window system is waiting or `timeoutMs` have
// passed, leaving the event in the queue; TRUE when one is waiting. A driver
// that cannot wake a waiting thread (neither X11 nor Wayland) sleeps the
// whole time; without the window system it sleeps and answers FALSE.
BOOL WaitDisplayEvent(DWORD timeoutMs);

// The Windows key code of a key, named as the window system names keys
// ("A", "Return", "Left Shift", "Keypad 5" ...); a key without a code of its
// own in the layout takes the code of its position, named as the window system
// names positions ("Semicolon" ...), when `positionName` is given. 0 for none.
int VirtualKeyFromKeyName(const char* keyName, const char* positionName);

// Synthetic input for a window (null: the window system's default), queued
// behind what is waiting. Keys are named as for VirtualKeyFromKeyName, text is
// UTF-8, points are in view pixels. FALSE for an unknown key or when the queue
// is full.
BOOL PostDisplayKey(HWND window, const char* keyName, BOOL down, BOOL repeat);
BOOL PostDisplayText(HWND window, const char* utf8);
BOOL PostDisplayMouseMove(HWND window, int x, int y);
BOOL PostDisplayMouseButton(HWND window, int button, BOOL down, int clicks, int x, int y);
// A window event: DISPLAY_EVENT_CLOSE, EXPOSED, MOVED, RESIZED, FOCUSGAINED,
// FOCUSLOST, MOUSEENTER, MOUSELEAVE, MINIMIZED or RESTORED, with x and y for
// those that carry them.
BOOL PostDisplayWindowEvent(HWND window, int kind, int x, int y);
BOOL PostDisplayQuit();
