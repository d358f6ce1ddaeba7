// COSWindow: a window of a terminal, the surface the desktop draws into.
//
// It offers drawing contexts on its pixels (the back bitmap that the game
// draws into, and the screen), presents rectangles of the back bitmap, keeps a
// clip region that limits what is presented, a palette, its title and its
// rectangle, and builds window events (sender kind 9) for the desktop.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/graphics/DC.h"
#include "game/platform/display/Terminal.h"

#include <string>

class CBitmap;
class CCursor;
class CPalette;

// Answers the border part under a point (window coordinates) for window
// dragging by the system: 1 left, 2 right, 4 top, 5 top-left, 6 top-right,
// 8 lower, 9 lower-left, 10 lower-right, 21 caption; anything else is the
// client area.
using TOSWindowHitTest = int (*)(class COSWindow* window, const TPoint* point, int reserved);

// Pixel format asked of SetBackBuffer: the format of the display mode in use.
constexpr int BACK_BUFFER_MODE_FORMAT = 0xFFFF;

class COSWindow : public CObject {
public:
    // Links the window at the head of the terminal's list.
    explicit COSWindow(CTerminal* terminal);
    // Cancels the sink's records to or from the window, delivers TEV_DESTROYED,
    // deletes the back bitmap and frees the clip region.
    ~COSWindow() override;
    COSWindow(const COSWindow&) = delete;
    COSWindow& operator=(const COSWindow&) = delete;

    // The base posts the idle event TEV_IDLE when the terminal has a sink.
    virtual void Pump();
    // Builds a window event (sender kind 9); as CTerminal::PostEvent. Without a
    // terminal nothing is delivered.
    virtual LRESULT PostEvent(DWORD message, WPARAM param1, LPARAM param2, tagWndMsg* record);
    // Makes or re-makes the back bitmap at the window's size (1 by 1 for an
    // empty window) in `pixelFormat`; BACK_BUFFER_MODE_FORMAT takes the format
    // of the display mode, 0 deletes the back bitmap. An 8-bit back bitmap
    // keeps its palette or gets one filled by GetPalette.
    virtual TError SetBackBuffer(int pixelFormat);
    virtual TError Open();
    // Deletes the back bitmap and posts TEV_CLOSED.
    virtual TError Close();
    virtual void ScreenToClient(TPoint* point);
    virtual void ClientToScreen(TPoint* point);
    virtual TError GetTitle(char* buffer, DWORD size);
    virtual TError SetTitle(const char* text);
    // which = 0: the limit rectangle; otherwise the window rectangle moved to
    // the origin.
    virtual void GetRect(TRect* rect, int which);
    // which = 0 stores the limit rectangle. Otherwise stores the window
    // rectangle, re-makes the back bitmap at the new size and, only when the
    // rectangle changed, delivers TEV_RESIZED.
    virtual TError SetRect(const TRect* rect, int which);
    virtual void SetZOrder(COSWindow* after);
    // The base answers ERR_NOTIMPLEMENTED.
    virtual TError SetScrollRange(int contentWidth, int contentHeight);
    virtual TError SetScrollPos(int x, int y);
    // back: a new drawing context on the back bitmap (null without one), whose
    // pixels are made when they were freed. Not back: a context on the screen;
    // the base has none.
    virtual CDC* GetDC(BOOL back);
    // Shows the given rectangles (window coordinates; null or a count of 0:
    // the whole window) of the bitmap the context draws into, limited to the
    // clip region, and deletes the context. The base copies them from the back
    // bitmap into a screen context (GetDC(FALSE)) and presents that.
    virtual void Present(CDC* dc, const TRect* rects, int count);
    // Keeps the area of the rectangles (normalised, at most 128) as the region
    // that Present shows; a region of the whole window is not kept. A count of
    // 0 is an empty region: nothing is shown. When the rectangles need more
    // than 128 pieces no region is kept.
    virtual TError SetClipRegion(const TRect* rects, int count);
    // Copies `count` entries from `first source` of `palette` to `first` of the
    // back bitmap's palette (clipped to both sizes) and delivers
    // TEV_FULLREPAINT; ERR_BADPARAMS for a first entry beyond either size.
    virtual TError SetPalette(CPalette* palette, DWORD first, DWORD firstSource, DWORD count);
    // Sizes `palette` to the back bitmap's palette and copies it; the general
    // error without one.
    virtual TError GetPalette(CPalette* palette);
    // The pointer in window coordinates; whether this window is under it.
    virtual BOOL GetCursorPos(TPoint* point);
    virtual void ShowCursor();
    virtual void HideCursor();
    // The cursor shown over the window, which the desktop uses as its default.
    virtual CCursor* GetCursor();
    virtual void SetCursor(CCursor* cursor);
    virtual TError SetOption(DWORD id, LPARAM value);
    virtual TError GetOption(DWORD id, void* value);

    CTerminal* GetTerminal() const { return m_pTerminal; }
    COSWindow* GetNext() const { return m_pNext; }
    CBitmap* GetBackBitmap() const { return m_pBackBitmap; }
    void SetEventTarget(void* target, WORD kind);
    void* GetEventTarget() const { return m_pEventTarget; }
    // The largest scroll position in each direction (0 when the content fits).
    void GetScrollRange(int* x, int* y) const;
    // False when no region is held (the whole window is shown); otherwise the
    // region's rectangles, possibly none.
    bool GetClipRegion(const TRect** rects, int* count) const;
    BOOL GetFitToDisplay() const { return m_bFitToDisplay; }
    void SetFitToDisplay(BOOL fit) { m_bFitToDisplay = fit; }
    void SetFreeAfterPresent(BOOL free) { m_bFreeAfterPresent = free; }
    void SetHitTestCallback(TOSWindowHitTest callback) { m_pHitTest = callback; }
    TOSWindowHitTest GetHitTestCallback() const { return m_pHitTest; }
    void SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
    void GetSizeLimits(int* minWidth, int* minHeight, int* maxWidth, int* maxHeight) const;
    DWORD GetCreationTime() const { return m_dwCreationTime; }
    // Milliseconds spent drawing onto the screen and into the back bitmap.
    DWORD GetScreenDrawTime() const { return m_dwScreenDrawTime; }
    DWORD GetBackDrawTime() const { return m_dwBackDrawTime; }
    // The window rectangle in screen pixels.
    const TRect& GetWindowRect() const { return m_rcWindow; }

protected:
    friend class CTerminal;

    // The pixels a present of `rects` shows (null or a count of 0: the whole
    // window): the rectangles cut to the window and to the clip region,
    // normalised so that no pixel comes twice; at most RECT_LIST_CAPACITY
    // (128) pieces, written to `pieces`. Returns their number.
    int GetPresentPieces(const TRect* rects, int count, TRect* pieces) const;
    // Copies the pieces of the back bitmap named by `rects` onto the screen
    // context and presents it; used by the base Present.
    void PresentBackBitmap(const TRect* rects, int count);
    // Width and height of the window rectangle (1 by 1 when it is empty).
    void GetBackBufferSize(int* width, int* height) const;
    // The title kept by windows that have one: copied out whole or cut to
    // the buffer (ERR_BUFFERTOOSMALL), stored cut to 127 characters
    // (ERR_BUFFERTOOSMALL when cut).
    TError CopyTitle(char* buffer, DWORD size) const;
    TError KeepTitle(const char* text);

    CTerminal* m_pTerminal;
    COSWindow* m_pNext = nullptr;
    BOOL m_bFitToDisplay = 1;
    TRect m_rcWindow = {0, 0, -1, -1};
    TRect m_rcLimit = {0, 0, -1, -1};
    CBitmap* m_pBackBitmap = nullptr;
    BOOL m_bFreeAfterPresent = 0;
    void* m_pEventTarget = nullptr;
    WORD m_wEventKind = 1;
    TOSWindowHitTest m_pHitTest = nullptr;
    std::int16_t m_nMinWidth = 0;
    std::int16_t m_nMinHeight = 0;
    std::int16_t m_nMaxWidth = 32767;
    std::int16_t m_nMaxHeight = 32767;
    DWORD m_dwCreationTime = 0;
    DWORD m_dwScreenDrawTime = 0;
    DWORD m_dwBackDrawTime = 0;
    DWORD m_dwScreenDCTime = 0;
    DWORD m_dwBackDCTime = 0;
    bool m_bClipRegion = false; // false: the whole window
    TRect* m_pClipRegion = nullptr;
    WORD m_wClipCount = 0;
    std::int16_t m_nScrollRangeX = 0;
    std::int16_t m_nScrollRangeY = 0;
    std::string m_title;
};
