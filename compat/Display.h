// The display of the window system: its devices and their modes, windows that
// show frames of pixels, the pointer's cursors and capture, and the screen
// saver. Frames are handed over in the engine's pixel layouts and shown scaled
// to the window; input is read with PollDisplayEvent (compat/DisplayInput.h).
//
// Every function needs the window system (StartWindowSystem); without it they
// fail or answer nothing. A window is an HWND of this layer.
#pragma once

#include "compat/WinTypes.h"

// Pixel layouts of frames and modes, numbered as the engine's pixel kinds.
constexpr int FRAME_PIXELS_UNKNOWN = 0;
constexpr int FRAME_PIXELS_8 = 1;   // palette index
constexpr int FRAME_PIXELS_555 = 3; // red bits 10-14, green 5-9, blue 0-4
constexpr int FRAME_PIXELS_24 = 4;  // bytes blue, green, red
constexpr int FRAME_PIXELS_32 = 5;  // 0x00RRGGBB
constexpr int FRAME_PIXELS_565 = 6; // red bits 11-15, green 5-10, blue 0-4

// ---------------------------------------------------------------------------
// Devices and modes

// At most this many devices are reported.
constexpr int MAX_DISPLAY_DEVICES = 16;

struct TDisplayMode {
    int width;
    int height;
    int pixels; // FRAME_PIXELS_*, FRAME_PIXELS_UNKNOWN when the device's layout is none of them
};

// Number of display devices (monitors), at most MAX_DISPLAY_DEVICES; 0
// without the window system.
int GetDisplayDeviceCount();
// The device's name, cut to fit `size` with a 0 at the end; FALSE for an
// unknown device.
BOOL GetDisplayDeviceName(int device, char* name, DWORD size);
// The name of the window system's video driver ("x11", "wayland", "dummy" ...),
// empty without the window system.
const char* GetDisplayDriverName();
// The device's modes, each size once (the first layout listed for it), at most
// `capacity`; answers how many were written.
int GetDisplayModes(int device, TDisplayMode* modes, int capacity);
// The mode the device's desktop is in.
BOOL GetDesktopDisplayMode(int device, TDisplayMode* mode);
// How many times a second the device shows a new picture; 0 when unknown.
int GetDisplayRefreshRate(int device);

// ---------------------------------------------------------------------------
// Windows

// A new window on the device, hidden, with the title, of the given size
// (centred on the device). Null when the window system cannot make one.
HWND CreateDisplayWindow(const char* title, int device, int width, int height);
void DestroyDisplayWindow(HWND window);
// The window system's number of the window, which events carry; 0 for null.
DWORD GetDisplayWindowId(HWND window);
// The window with that number, null when there is none of this layer.
HWND FindDisplayWindow(DWORD id);

// Shows the window over the whole device in its mode of that size (the
// closest refresh rate); FALSE when the device has no such mode or refuses it.
BOOL SetDisplayWindowFullScreen(HWND window, int width, int height);
// A position of SetDisplayWindowWindowed: centred on the device, or where the
// window is now.
constexpr int DISPLAY_POS_CENTRED = -1;
constexpr int DISPLAY_POS_KEEP = -32768;
// A framed window of that client size at (x, y) on its device's desktop.
BOOL SetDisplayWindowWindowed(HWND window, int x, int y, int width, int height);
BOOL IsDisplayWindowFullScreen(HWND window);
void ShowDisplayWindow(HWND window, BOOL show);
BOOL SetDisplayWindowTitle(HWND window, const char* title);
// The window system's copy of the title (empty for null).
const char* GetDisplayWindowTitle(HWND window);
// An icon of 0xAARRGGBB pixels, row by row.
BOOL SetDisplayWindowIcon(HWND window, const DWORD* pixels, int width, int height);
// Raises the window and asks for the keyboard focus.
void FocusDisplayWindow(HWND window);
// Where the window lies on the desktop (the client area's top-left).
BOOL GetDisplayWindowPosition(HWND window, int* x, int* y);

// Border parts a hit test answers for a point of the view: 0 the client area,
// else the part the window system then drags or sizes by.
enum : int {
    DISPLAY_HIT_CLIENT = 0,
    DISPLAY_HIT_LEFT = 1,
    DISPLAY_HIT_RIGHT = 2,
    DISPLAY_HIT_TOP = 4,
    DISPLAY_HIT_TOPLEFT = 5,
    DISPLAY_HIT_TOPRIGHT = 6,
    DISPLAY_HIT_BOTTOM = 8,
    DISPLAY_HIT_BOTTOMLEFT = 9,
    DISPLAY_HIT_BOTTOMRIGHT = 10,
    DISPLAY_HIT_CAPTION = 21,
};
// Asked (on the thread that polls events) for the part under a point of the
// view; null switches the test off.
using TDisplayHitTest = int (*)(void* user, int x, int y);
BOOL SetDisplayHitTest(HWND window, TDisplayHitTest test, void* user);

// ---------------------------------------------------------------------------
// Frames

// What the window shows: a view of viewWidth x viewHeight pixels, scaled to
// the window's client area keeping its proportions, inside which a frame of
// frameWidth x frameHeight pixels lies at (frameX, frameY); the rest of the
// view is black. Pointer positions in events are in view pixels. Making a new
// frame size clears the frame to black.
BOOL SetDisplayFrameSize(HWND window, int viewWidth, int viewHeight, int frameX, int frameY, int frameWidth,
                         int frameHeight);

// Pixels handed to the window. Rows are `stride` bytes apart (negative: row 0
// last in memory, `bits` still addressing row 0). 8-bit pixels are shown
// through `palette`: 256 entries of blue | green << 8 | red << 16.
struct TFrameImage {
    const BYTE* bits;
    int stride;
    int width;
    int height;
    int pixels; // FRAME_PIXELS_*
    const DWORD* palette;
};

// One rectangle of the frame: x, y, width, height.
struct TFrameRect {
    int x;
    int y;
    int width;
    int height;
};

// Copies the rectangles of the image (at the same place) into the frame, each
// cut to both; the frame then holds them until they are copied again.
// Components of fewer than 8 bits are widened by repeating their top bits.
// FALSE when the image's layout is unknown or there is no frame.
BOOL UploadDisplayFrame(HWND window, const TFrameImage* image, const TFrameRect* rects, int count);
// Shows the frame (the whole view); with `waitForRetrace` the change waits for
// the display's next vertical retrace.
BOOL PresentDisplayFrame(HWND window, BOOL waitForRetrace);
// Reads back what the window shows of the view, scaled to width x height, as
// 0x00RRGGBB pixels row by row.
BOOL ReadDisplayFrame(HWND window, DWORD* pixels, int width, int height);

// ---------------------------------------------------------------------------
// Cursors, capture, screen saver

using HCURSOR = struct HCURSOR__*;

// Side of the square masks a cursor is made from (the system cursor size).
int GetDisplayCursorSize();
// A cursor from two masks of size x size bits, rows of (size + 7) / 8 bytes,
// the leftmost pixel in the highest bit. Per pixel (AND bit, XOR bit): (1, 0)
// transparent, (0, 0) black, (0, 1) white, (1, 1) the screen inverted. Null
// when the window system has no cursors.
HCURSOR CreateDisplayCursor(const BYTE* andMask, const BYTE* xorMask, int size, int hotX, int hotY);
// A cursor in colours: width x height pixels of 0xAARRGGBB, row by row.
// Null when the window system has no coloured cursors.
HCURSOR CreateDisplayColourCursor(const DWORD* argb, int width, int height, int hotX, int hotY);
// Cursors are destroyed before the window system stops.
void DestroyDisplayCursor(HCURSOR cursor);
// A new cursor of the system's arrow or busy shape.
constexpr int DISPLAY_CURSOR_ARROW = 0;
constexpr int DISPLAY_CURSOR_BUSY = 1;
HCURSOR GetSystemDisplayCursor(int which);
// Shows the cursor over this layer's windows; null shows the arrow.
void SetDisplayCursor(HCURSOR cursor);
// Raises (show) or lowers (hide) the cursor's display count; the cursor is
// shown while the count is 0 or more. Answers the new count.
int ShowDisplayCursor(BOOL show);
// While captured, the pointer's events go to the window that has the keyboard
// focus, also outside it. FALSE when the window system cannot capture.
BOOL CaptureDisplayMouse(BOOL capture);
// Lets the screen saver and display power-off run (TRUE) or holds them off.
void AllowDisplayScreenSaver(BOOL allow);
