// The memory terminal: a terminal without a display, for tests and headless
// runs of the game.
//
// Its windows draw into a back bitmap of any of the engine's pixel kinds and
// present into a front bitmap (the "screen") that a caller can read. Input is a
// scripted queue per window: mouse events, keys by Windows key code, typed
// characters and any other window event, each delivered by the first Pump at
// or after the time it names. The clock only moves when the caller moves it.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/display/Terminal.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

class CMemoryWindow;

// One display mode of the memory terminal.
struct TMemoryDisplayMode {
    int width;
    int height;
    int pixelFormat; // an engine pixel kind
};

class CMemoryTerminal : public CTerminal {
public:
    // A display of the given size and pixel kind; the mode table holds the
    // usual sizes (640x480, 800x600, 1024x768, 1280x1024) in every pixel kind,
    // plus the given mode when it is not among them, and that mode is current.
    CMemoryTerminal(CMsgHeap* sink, int width, int height, int pixelFormat);
    ~CMemoryTerminal() override;

    // 0 once after Quit; otherwise the base Pump (every window's queued input
    // and idle tick, then at most 100 due messages).
    BOOL Pump() override;
    void Quit() override;
    // A new CMemoryWindow covering the display.
    COSWindow* CreateWindow() override;
    // The newest window whose rectangle holds the screen point.
    COSWindow* WindowFromPoint(const TPoint* point) override;
    COSWindow* GetCursorPos(TPoint* point) override;
    void ShowCursor() override { ++m_nCursorShown; }
    void HideCursor() override { --m_nCursorShown; }
    void SetCapture(COSWindow* window) override { m_pCapture = window; }
    CCursor* GetCursor() override { return m_pCursor; }
    void SetCursor(CCursor* cursor) override { m_pCursor = cursor; }
    void SetActiveWindow(COSWindow* window) override;
    BOOL IsKeyDown(int virtualKey) override;
    COSWindow* GetFocus() override { return m_pFocus; }
    void SetFocus(COSWindow* window) override { m_pFocus = window; }
    WORD GetCurrentMode() override { return m_wCurrentMode; }
    // Makes every window that fits the display take the mode's size, and
    // re-makes back bitmaps in the mode's format.
    BOOL SetMode(WORD mode) override;
    WORD NextMode(WORD mode) override;
    BOOL GetModeInfo(WORD mode, int* width, int* height, int* pixelFormat) override;
    DWORD GetTime() override { return m_dwTime; }
    // Options are kept by id and read back.
    TError SetOption(DWORD id, LPARAM value) override;
    TError GetOption(DWORD id, void* value) override;

    // Size of the display in the mode now in use.
    void GetDisplaySize(int* width, int* height) const;
    void SetModes(const TMemoryDisplayMode* modes, int count);

    // The clock.
    void SetTime(DWORD time) { m_dwTime = time; }
    void AdvanceTime(DWORD ms) { m_dwTime += ms; }

    // State that input delivery keeps and tests may set or read.
    void SetKeyDown(int virtualKey, bool down);
    void SetCursorScreenPos(int x, int y) { m_ptCursor = {std::int16_t(x), std::int16_t(y)}; }
    // Modifier bits (TEV_MOD_*) from the key state.
    DWORD GetModifiers() const;
    COSWindow* GetCapture() const { return m_pCapture; }
    int GetCursorShowCount() const { return m_nCursorShown; }

protected:
    void WindowUnlinked(COSWindow* window) override;

private:
    std::vector<TMemoryDisplayMode> m_modes;
    WORD m_wCurrentMode = 0;
    DWORD m_dwTime = 0;
    bool m_bQuit = false;
    std::array<bool, 256> m_keys{};
    TPoint m_ptCursor = {-1, -1};
    COSWindow* m_pCapture = nullptr;
    COSWindow* m_pFocus = nullptr;
    CCursor* m_pCursor = nullptr;
    int m_nCursorShown = 0;
    std::map<DWORD, LPARAM> m_options;
};

class CMemoryWindow : public COSWindow {
public:
    // Covers the display and follows its size (fit-to-display).
    explicit CMemoryWindow(CMemoryTerminal* terminal);
    ~CMemoryWindow() override;

    // Delivers the queued input that is due, then the base idle tick.
    void Pump() override;
    // Shown: queues a repaint of the whole window, as a system does when it
    // shows a window.
    TError Open() override;
    TError Close() override;
    TError GetTitle(char* buffer, DWORD size) override;
    // Keeps up to 127 characters; longer text is cut and answers ERR_BUFFERTOOSMALL.
    TError SetTitle(const char* text) override;
    // which = 0: the limit becomes the display. Otherwise the window takes the
    // rectangle, or the display while it fits the display, clamped into the limit.
    TError SetRect(const TRect* rect, int which) override;
    // The horizontal range is content width - window width (0 when not
    // positive), the vertical one likewise.
    TError SetScrollRange(int contentWidth, int contentHeight) override;
    TError SetScrollPos(int x, int y) override;
    // Not back: a context on the front bitmap, made to the back bitmap's size and kind.
    CDC* GetDC(BOOL back) override;
    // A context on the front bitmap is counted as one present and its
    // rectangles are kept (GetPresentedRects); others go to the base.
    void Present(CDC* dc, const TRect* rects, int count) override;
    // The base, and the display's palette takes the same entries.
    TError SetPalette(CPalette* palette, DWORD first, DWORD firstSource, DWORD count) override;
    // The display's palette (256 entries, black until set).
    TError GetPalette(CPalette* palette) override;
    void ShowCursor() override { ++m_nCursorShown; }
    void HideCursor() override { --m_nCursorShown; }
    CCursor* GetCursor() override { return m_pCursor; }
    void SetCursor(CCursor* cursor) override { m_pCursor = cursor; }
    TError SetOption(DWORD id, LPARAM value) override;
    TError GetOption(DWORD id, void* value) override;

    // Input, in window coordinates, delivered by the first Pump whose clock is
    // at or after `at`, in the order queued (a later event waits for an
    // earlier one that is not due yet).
    // A mouse event (TEV_MOUSEMOVE, TEV_LBUTTONDOWN ...): moves the terminal's
    // pointer and keeps the button state (VK_LBUTTON, VK_RBUTTON).
    void QueueMouse(DWORD message, int x, int y, DWORD at = 0);
    // A key going down or up by virtual key: keeps the key state and posts
    // TEV_KEYDOWN or TEV_KEYUP with the key's character and the modifiers.
    void QueueKey(bool down, int virtualKey, DWORD at = 0);
    // A typed character: TEV_CHAR with the modifiers.
    void QueueChar(BYTE character, DWORD at = 0);
    // Any other window event, as given.
    void QueueEvent(DWORD message, WPARAM param1, LPARAM param2, DWORD at = 0);
    int GetQueuedInputCount() const { return int(m_input.size()); }

    // What was shown: the front bitmap (null before the first present), the
    // number of presents and the rectangles of the last one.
    CBitmap* GetFrontBitmap() const { return m_pFrontBitmap; }
    int GetPresentCount() const { return m_nPresentCount; }
    const std::vector<TRect>& GetPresentedRects() const { return m_presented; }
    BOOL IsOpen() const { return m_bOpen; }
    CPalette* GetDisplayPalette() const { return m_pDisplayPalette; }
    int GetCursorShowCount() const { return m_nCursorShown; }

private:
    enum class EInput { Event, Mouse, KeyDown, KeyUp, Char };
    struct TInput {
        EInput kind;
        DWORD message;
        WPARAM param1;
        LPARAM param2;
        int x;
        int y;
        DWORD at;
    };

    void Deliver(const TInput& input);
    CMemoryTerminal* MemoryTerminal() const { return static_cast<CMemoryTerminal*>(m_pTerminal); }

    std::deque<TInput> m_input;
    CBitmap* m_pFrontBitmap = nullptr;
    CPalette* m_pDisplayPalette = nullptr;
    int m_nPresentCount = 0;
    std::vector<TRect> m_presented;
    BOOL m_bOpen = 0;
    CCursor* m_pCursor = nullptr;
    int m_nCursorShown = 0;
    std::map<DWORD, LPARAM> m_options;
};
