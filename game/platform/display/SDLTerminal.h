// The terminal on the window system's display: the game's screen, either over
// a whole display device in one of its modes (full screen) or in a framed
// window on the device's desktop (windowed), with the same windows, input and
// presentation in both.
//
// A window of the terminal (CSDLWindow) shows its back bitmap: a present
// copies the shown rectangles into the window's front bitmap (what the screen
// holds, in the back bitmap's pixel kind) and hands them to the display, which
// shows 8-bit pixels through the window's display palette. The display scales
// the picture to the window keeping its proportions.
//
// Modes are display sizes, each offered in every engine pixel kind: the
// back bitmap may have any kind whatever the device's own depth is. The full
// screen offers the device's own sizes; windowed, the usual sizes too.
//
// Input arrives as terminal events (compat/DisplayInput.h translates the
// window system's): keys by Windows key code with the modifier bits Alt and
// Ctrl (and Shift in the windowed terminal), characters in the data's code
// page (control characters from Backspace, Tab, Enter, Escape and Ctrl with a
// letter, as the system sends them), mouse events with the second click of a
// double click as its own event, activation and focus.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/display/Terminal.h"

#include <array>
#include <deque>
#include <string>
#include <vector>

class CBitmap;
class CPalette;
struct TDisplayEvent;
using HCURSOR = struct HCURSOR__*;

extern const char* const CLASSID_CSDLTerminal;
extern const char* const CLASSID_CSDLWindow;

// The error of Open when the window system could not make the window.
extern const char ERR_CREATINGWND[];

// Options of the terminal (SetOption, GetOption; values are LPARAMs).
constexpr DWORD TOPT_NOSCREENSAVER = 0x2000A;   // non-zero: hold off the screen saver and power-off
constexpr DWORD TOPT_EXTRACTRESOURCE = 0x2000B; // not available: programs carry no resources here
constexpr DWORD TOPT_ICON = 0x20018;            // the program icon by resource id, for every window
constexpr DWORD TOPT_VIDEOMEMORY = 0x2001A;     // kept and answered; presenting does not depend on it
constexpr DWORD TOPT_FLIP = 0x2001C;            // whole-window presents wait for the vertical retrace

// Options of a window (SetOption, GetOption; values are LPARAMs).
constexpr DWORD WOPT_STYLE = 0x10001;      // kept and answered (windowed)
constexpr DWORD WOPT_MENUHANDLE = 0x10002; // answers 0: there are no menus (windowed)
constexpr DWORD WOPT_CLASSNAME = 0x20001;  // text, kept; GetOption copies it into a char buffer (windowed)
constexpr DWORD WOPT_MENU = 0x20002;       // menus: the general error, there is no menu (windowed)
constexpr DWORD WOPT_EXSTYLE = 0x20003;    // kept and answered (windowed)
constexpr DWORD WOPT_HANDLE = 0x20004;     // GetOption: the window system's window (HWND)
constexpr DWORD WOPT_PARENT = 0x20005;     // kept and answered (windowed)
constexpr DWORD WOPT_MENUTEXT = 0x20007;   // as WOPT_MENU
constexpr DWORD WOPT_MENUCHECK = 0x20008;  // as WOPT_MENU
constexpr DWORD WOPT_MENUENABLE = 0x20009; // as WOPT_MENU
constexpr DWORD WOPT_ICON = 0x20018;       // the window's icon by resource id
constexpr DWORD WOPT_INVALIDATE = 0x20019; // shows the back bitmap again and asks for a repaint (windowed)

// Option flags of the terminal.
constexpr DWORD SDLTERM_VIDEOMEMORY = 1;
constexpr DWORD SDLTERM_FLIP = 2;
constexpr DWORD SDLTERM_NOSCREENSAVER = 4;

// At most this many modes are offered; further ones are left out.
constexpr int MAX_TERMINAL_MODES = 64;

class CSDLWindow;

class CSDLTerminal : public CTerminal {
public:
    // Starts the window system for itself. `device` out of range is the first
    // device. IsReady tells whether the display can be used.
    CSDLTerminal(CMsgHeap* sink, bool fullScreen, int device);
    // Removes the windows, then stops its use of the window system.
    ~CSDLTerminal() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // Reads the window system's events into the windows' queues, then the
    // base Pump (each window handles its events and posts its idle tick; due
    // messages); 0 once after Quit.
    BOOL Pump() override;
    void Quit() override;
    // Full screen: the one window, null once it exists. Windowed: a new
    // window. Null when the window system cannot make one.
    COSWindow* CreateWindow() override;
    // The first window whose rectangle holds the point.
    COSWindow* WindowFromPoint(const TPoint* point) override;
    // The pointer where it was last seen (screen pixels; in the windowed
    // terminal each window's own); full screen: the first window, windowed:
    // the window the pointer is in, or null.
    COSWindow* GetCursorPos(TPoint* point) override;
    void ShowCursor() override;
    void HideCursor() override;
    // Holds the pointer for the window (its events also from outside it).
    void SetCapture(COSWindow* window) override;
    // Windowed only: the terminal's cursor (full screen: windows hold theirs).
    CCursor* GetCursor() override;
    void SetCursor(CCursor* cursor) override;
    // Windowed: stores the active window; gives it the focus and its cursor.
    // Only the active window gets mouse input while one is set.
    void SetActiveWindow(COSWindow* window) override;
    BOOL IsKeyDown(int virtualKey) override;
    // Full screen: the first window. Windowed: the window with the focus.
    COSWindow* GetFocus() override;
    void SetFocus(COSWindow* window) override;
    WORD GetCurrentMode() override;
    // Full screen: switches the open windows' device into the mode's size; 0
    // when it refuses. Then every window that fits the display takes the
    // mode's size and back bitmaps are made again in the mode's pixel kind;
    // windowed windows are told TEV_DISPLAYCHANGE. The mode in use answers 1
    // at once.
    BOOL SetMode(WORD mode) override;
    WORD NextMode(WORD mode) override;
    BOOL GetModeInfo(WORD mode, int* width, int* height, int* pixelFormat) override;
    DWORD GetTime() override;
    TError SetOption(DWORD id, LPARAM value) override;
    // `value` points to an LPARAM.
    TError GetOption(DWORD id, void* value) override;

    bool IsReady() const { return m_bReady; }
    bool IsFullScreen() const { return m_bFullScreen; }
    int GetDevice() const { return m_nDevice; }
    DWORD GetOptionFlags() const { return m_dwFlags; }
    // Size of the display in the mode now in use (the desktop's before any).
    void GetDisplaySize(int* width, int* height) const;
    int GetModeCount() const { return int(m_modes.size()); }
    // Modifier bits (TEV_MOD_*) of key and character events from the key state.
    DWORD GetModifiers() const;
    COSWindow* GetCapture() const { return m_pCapture; }
    // The resource id of the icon set with TOPT_ICON (0 for none).
    int GetIconId() const { return m_nIconId; }

protected:
    void WindowUnlinked(COSWindow* window) override;

private:
    friend class CSDLWindow;

    struct TMode {
        int width;
        int height;
        int pixelFormat;
    };

    void BuildModes();
    CSDLWindow* FindWindow(DWORD windowId) const;
    // Hands one event to the window it belongs to.
    void Route(const TDisplayEvent& event);
    // Keeps the key state of a key or button going down or up.
    void SetKeyState(int virtualKey, int sideKey, bool down);
    void SetPointer(CSDLWindow* window, int x, int y);
    // The system cursor made from the image; null (the arrow) when it cannot be made.
    static HCURSOR MakeSystemCursor(const CCursor* cursor);

    bool m_bStarted = false; // holds the window system
    bool m_bReady = false;
    bool m_bFullScreen;
    int m_nDevice;
    std::vector<TMode> m_modes;
    WORD m_wCurrentMode = 0;
    int m_nDesktopWidth = 0;
    int m_nDesktopHeight = 0;
    DWORD m_dwFlags = SDLTERM_FLIP;
    bool m_bQuit = false;
    std::array<bool, 256> m_keys{};
    TPoint m_ptCursor = {0, 0};
    CSDLWindow* m_pMouseWindow = nullptr; // the window the pointer is in
    COSWindow* m_pCapture = nullptr;
    COSWindow* m_pFocus = nullptr;
    CCursor* m_pCursorImage = nullptr; // windowed terminal's own
    HCURSOR m_hCursor = nullptr;
    int m_nIconId = 0;
};

class CSDLWindow : public COSWindow {
public:
    // Makes the window system's window (hidden) and takes the display's size
    // as its limit and window rectangle.
    explicit CSDLWindow(CSDLTerminal* terminal);
    ~CSDLWindow() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // Handles the window system's events queued for this window, then the
    // base idle tick.
    void Pump() override;
    // Takes the display as its limit (and as its rectangle when that is still
    // empty, fitting the display from then on), shows the window full screen
    // in the mode or framed on the desktop, and asks for a first repaint.
    // ERR_CREATINGWND without the window system's window.
    TError Open() override;
    // Hides the window and deletes the front bitmap; the base Close.
    TError Close() override;
    // Up to 127 characters are kept; longer titles are cut and answer
    // ERR_BUFFERTOOSMALL, as does a buffer too small for the title.
    TError GetTitle(char* buffer, DWORD size) override;
    TError SetTitle(const char* text) override;
    // which = 0: the limit becomes the display (windowed and not fitting the
    // display: the given rectangle, whose top-left places the window on the
    // desktop). Otherwise the window takes the rectangle, or the display while
    // it fits the display; full screen it is clamped into the limit, windowed
    // it starts at (0, 0).
    TError SetRect(const TRect* rect, int which) override;
    // The largest scroll positions: content size - window size, 0 when it fits.
    // There are no scroll bars: the desktop scrolls by its own messages.
    TError SetScrollRange(int contentWidth, int contentHeight) override;
    // Keeps the positions, clamped to the ranges.
    TError SetScrollPos(int x, int y) override;
    // Not back: a context on the front bitmap (drawing straight onto what the
    // screen shows), made to the back bitmap's size and kind.
    CDC* GetDC(BOOL back) override;
    // Back bitmap: its present pieces (GetPresentPieces) are copied into the
    // front bitmap and shown. Front bitmap: the rectangles (null or a count of
    // 0: the whole window), cut to the window, are shown. Full screen nothing
    // is shown while the application is inactive; what was presented is shown
    // on its return.
    void Present(CDC* dc, const TRect* rects, int count) override;
    // The whole palette becomes the display palette at once (the screen is
    // shown again through it); then the base copies the entries asked (full
    // screen: all of them) into the back bitmap's palette. Without an 8-bit
    // back bitmap only TEV_FULLREPAINT is posted.
    TError SetPalette(CPalette* palette, DWORD first, DWORD firstSource, DWORD count) override;
    // The display palette (256 entries, black until set).
    TError GetPalette(CPalette* palette) override;
    void ShowCursor() override;
    void HideCursor() override;
    CCursor* GetCursor() override { return m_pCursorImage; }
    // A new cursor image makes the system cursor from it (the arrow when it
    // cannot: an image that is not 8-bit, or no cursors here) and shows it.
    void SetCursor(CCursor* cursor) override;
    TError SetOption(DWORD id, LPARAM value) override;
    // `value` points to an LPARAM, or for WOPT_CLASSNAME to a char buffer of
    // at least 128 bytes.
    TError GetOption(DWORD id, void* value) override;

    HWND GetHandle() const { return m_hWnd; }
    BOOL IsOpen() const { return m_bOpen; }
    CBitmap* GetFrontBitmap() const { return m_pFrontBitmap; }
    CPalette* GetDisplayPalette() const { return m_pDisplayPalette; }
    // 0 the pointer was not seen yet, 1 it is in the window, 2 captured.
    int GetMouseState() const { return m_nMouseState; }
    int GetScrollX() const { return m_nScrollX; }
    int GetScrollY() const { return m_nScrollY; }
    // Reads back what the window system shows of the screen, scaled to
    // width x height, as 0x00RRGGBB pixels.
    bool ReadShownFrame(DWORD* pixels, int width, int height) const;

private:
    friend class CSDLTerminal;

    CSDLTerminal* SDLTerminal() const { return static_cast<CSDLTerminal*>(m_pTerminal); }
    void Queue(const TDisplayEvent& event);
    void Handle(const TDisplayEvent& event);
    void HandleMouse(const TDisplayEvent& event);
    void HandleKey(const TDisplayEvent& event);
    void HandleFocus(bool gained);
    void Expose();
    // True when another window of the windowed terminal is active.
    bool OtherWindowActive() const;
    // The front bitmap at the back bitmap's size and kind; null without pixels.
    CBitmap* FrontBitmap();
    // Where the window lies in the view and how large the view is.
    void UpdateFrame();
    // Hands the rectangles of the front bitmap to the display and shows them.
    void Show(const TRect* rects, int count, bool whole);
    void ShowFrame(bool wait);
    void ApplyCursor();
    // False when the program has no icon of that id.
    bool ApplyIcon(int id);

    HWND m_hWnd = nullptr;
    std::deque<TDisplayEvent> m_events;
    CBitmap* m_pFrontBitmap = nullptr;
    CPalette* m_pDisplayPalette = nullptr;
    BOOL m_bOpen = 0;
    CCursor* m_pCursorImage = nullptr;
    HCURSOR m_hCursor = nullptr;
    int m_nMouseState = 0;
    int m_nScrollX = 0;
    int m_nScrollY = 0;
    LPARAM m_style = 0;
    LPARAM m_exStyle = 0;
    LPARAM m_parent = 0;
    std::string m_className = "OSWndClass";
};

// The display library of the game's start-up: starts the window system (0), or
// answers 1 when there is no display here. 0 when already loaded.
int LoadDirectDraw();
void UnloadDirectDraw();
// Reads the display devices (at most 16) into the device table; their number,
// 0 when the display library is not loaded.
int EnumerateDisplayDevices();
// The device's window-system driver name and description (buffers of 128
// characters) for an index 0 to 15 of the table; other indices leave them.
void GetDisplayDevice(int index, char* driverName, char* description);
// The full-screen terminal on the device (the first one when the index is
// out of range); null when the display cannot be used.
CTerminal* CreateDXTerminal(CMsgHeap* sink, int device);
// The windowed terminal; null when there is no display.
CTerminal* CreateOSTerminal(CMsgHeap* sink);
