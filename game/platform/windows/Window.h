// CWindow: the base of every window of the game's window system.
//
// A window is a rectangle in desktop coordinates with a parent, an ordered list
// of children (front to back), style flags and a cursor. It paints itself and
// its children back to front, answers hit tests, finds the parts of itself that
// no window in front covers, and sends and posts message records to other
// windows through the desktop's timed message queue.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/graphics/DC.h"
#include "game/platform/support/WndMsg.h"

class CCursor;
class CDesktop;
class CMsgHeap;

extern const char* const CLASSID_CWindow;

// Style bits shared by every window; bits from 0x100 up belong to each class.
constexpr DWORD WS_TRANSPARENT = 0x1;       // the windows behind are painted first; never trims a repaint
constexpr DWORD WS_VISIBLE = 0x2;           // hidden windows and their children are neither painted nor hit
constexpr DWORD WS_CURSORDOWN = 0x4;        // its cursor is taken before the children are asked
constexpr DWORD WS_OWNCURSOR = 0x8;         // its cursor is used when no child supplies one
constexpr DWORD WS_FULLPAINTPENDING = 0x10; // set from WS_FULLPAINT, cleared by the window's own painting
constexpr DWORD WS_FULLPAINT = 0x20;        // gets WS_FULLPAINTPENDING at every full repaint
constexpr DWORD WS_NOREGION = 0x40;         // cuts its rectangle out of the terminal's region list

// Messages of the window system (the desktop's terminal events are listed
// with CDesktop).
constexpr DWORD WMSG_MOUSEMOVE = 0x101;
constexpr DWORD WMSG_LBUTTONDOWN = 0x111;
constexpr DWORD WMSG_LBUTTONUP = 0x112;
constexpr DWORD WMSG_LBUTTONDBLCLK = 0x113;
constexpr DWORD WMSG_RBUTTONDOWN = 0x121;
constexpr DWORD WMSG_RBUTTONUP = 0x122;
constexpr DWORD WMSG_RBUTTONDBLCLK = 0x123;
constexpr DWORD WMSG_KEYDOWN = 0x201;
constexpr DWORD WMSG_KEYUP = 0x202;
constexpr DWORD WMSG_CHAR = 0x203;
constexpr DWORD WMSG_SETFOCUS = 0x204;           // through OnKey
constexpr DWORD WMSG_KILLFOCUS = 0x205;          // through OnKey
constexpr DWORD WMSG_FOCUSGONE = 0x2897122;      // posted by the desktop to itself
constexpr DWORD WMSG_DESKTOPRESIZED = 0x2897123; // sent to every top-level window

// OnMouse codes besides the mouse messages.
constexpr DWORD MOUSE_ENTERED = 1;
constexpr DWORD MOUSE_LEFT = 2;
constexpr DWORD MOUSE_CAPTURELOST = 3;

class CWindow : public virtual CObject {
public:
    // Takes the parent's desktop and links itself as the parent's front-most
    // child with a repaint. A null rectangle gives the empty one (1, 1, 0, 0).
    CWindow(CWindow* parent, const TRect* rect, DWORD style);
    // Unlinks itself (a visible window with a repaint of its area as if it
    // were not there), deletes every child, voids every queued message aimed
    // at it and forgets it as the sender of the others, and tells the desktop
    // that it has gone.
    ~CWindow() override;
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    virtual void GetRect(TRect* rect) const;
    // Nothing when unchanged. With moveChildren, a move of the top-left corner
    // moves every child by the same delta; with repaint, the uncovered part of
    // the old rectangle and then the new rectangle are invalidated.
    virtual void SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren);
    virtual DWORD GetStyle() const;
    virtual void SetStyle(DWORD style, BOOL repaint);
    // Unlinks from the old parent and links as the front-most child of the new
    // one; nothing when the parent is unchanged.
    virtual void SetParent(CWindow* parent, BOOL repaint);
    virtual void SetDesktop(CDesktop* desktop);
    // Control id; 0 for a plain window.
    virtual DWORD GetID() const;
    // The first child, front to back, with that id.
    virtual CWindow* FindChild(DWORD id) const;
    // Draws the window (desktop coordinates; the clip is already set on the
    // context). The base draws nothing.
    virtual void Paint(CDC* dc, const TRect* clip);
    // Drawn after the children; the base draws nothing.
    virtual void PaintOver(CDC* dc, const TRect* clip);
    // Asks the desktop to repaint `rect` (null: the window's rectangle).
    // withWindow: the window itself is repainted (it must be visible, and its
    // opaque children may trim the area); otherwise the area is repainted as
    // if the window were not there (used when it moves, hides or goes).
    virtual void Invalidate(const TRect* rect, BOOL withWindow);
    // Visible, and the point in the rectangle (edges included).
    virtual BOOL HitTest(const TPoint* point);
    virtual CWindow* ChildFromPoint(const TPoint* point);
    virtual CWindow* WindowFromPoint(const TPoint* point);
    // Whether no visible window in front covers any of `rect` (null: the
    // window's own) and every ancestor is visible and holds it.
    virtual BOOL IsRectUnobscured(const TRect* rect);
    // The parts of the window (cut to `clip` when given) that no window in
    // front covers, normalised into bands. *count: the capacity in, the count
    // out. ERR_BUFFERTOOSMALL when 128 pieces or the capacity do not suffice.
    virtual TError GetVisibleRects(TRect* rects, int* count, const TRect* clip);
    // The window whose cursor shows at the point; *cursor is changed only by
    // windows with WS_CURSORDOWN or WS_OWNCURSOR.
    virtual CWindow* GetCursorWindow(const TPoint* point, CCursor** cursor);
    // Handles one message; the base answers 0.
    virtual LRESULT OnMessage(tagWndMsg* msg);
    // Keyboard and focus input: for key messages high is the virtual key and
    // low the character. The base does nothing.
    virtual void OnKey(DWORD code, WORD high, WORD low);
    // Mouse input at a point in desktop coordinates. The base does nothing.
    virtual void OnMouse(DWORD code, const TPoint* point);
    // Passes the query to the child under the point; 0 when none is hit.
    virtual LRESULT QueryPoint(const TPoint* point);
    // Asks every child under the point, front to back; the first non-zero answer.
    virtual LRESULT QueryPointAll(const TPoint* point);

    // True when all bits of mask are set.
    bool HasStyle(DWORD mask) const { return (m_dwStyle & mask) == mask; }
    void ModifyStyle(DWORD add, DWORD remove, BOOL repaint);
    void OffsetRectToWindow(TRect* rect) const;
    void OffsetRectFromWindow(TRect* rect) const;
    // Links the child in front of all others.
    void AddChild(CWindow* child, BOOL repaint);
    // 0 when the window is not a child of this one.
    int RemoveChild(CWindow* child, BOOL repaint);
    int BringChildToTop(CWindow* child, BOOL repaint);
    // Paints the visible children back to front, each clipped to itself.
    void PaintChildren(CDC* dc, const TRect* clip);
    // Queues a message for `target`, delivered when `delay` ms have passed.
    // Dropped silently when there is no queue or it is full.
    void PostMessage(CWindow* target, DWORD message, WPARAM param1, LPARAM param2, DWORD delay);
    // Delivers a message at once through the queue's hooks to the target and
    // returns its answer; 0 when there is no queue.
    LRESULT SendMessage(CWindow* target, DWORD message, WPARAM param1, LPARAM param2, DWORD delay);

    CDesktop* GetDesktop() const { return m_pDesktop; }
    CWindow* GetParent() const { return m_pParent; }
    CWindow* GetNextSibling() const { return m_pNext; }      // the sibling behind
    CWindow* GetPrevSibling() const { return m_pPrev; }      // the sibling in front
    CWindow* GetFirstChild() const { return m_pFirstChild; } // front-most
    CWindow* GetLastChild() const { return m_pLastChild; }   // back-most
    const TRect& Rect() const { return m_rect; }
    CCursor* GetCursorID() const { return m_pCursor; }
    void SetCursorID(CCursor* cursor) { m_pCursor = cursor; }
    // True when `window` is this window or one of its descendants.
    bool IsAncestorOf(const CWindow* window) const;
    // The same, searched from this window down: `window` is only compared,
    // never read, so a pointer to a window that is gone can be tested.
    bool Holds(const CWindow* window) const;

protected:
    friend class CDesktop;

    // The root form, for the desktop: no desktop, no parent, the empty
    // rectangle, style WS_VISIBLE | WS_FULLPAINTPENDING | WS_FULLPAINT.
    CWindow();

    // Clears WS_FULLPAINTPENDING without any other effect (painting does it).
    void ClearFullPaintPending() { m_dwStyle &= ~WS_FULLPAINTPENDING; }
    // Sets style bits without any other effect (the desktop's own flags).
    void SetStyleBitsQuietly(DWORD add, DWORD remove) { m_dwStyle = (m_dwStyle & ~remove) | add; }
    // The message queue of the desktop, or null.
    CMsgHeap* GetMsgHeap() const;
    void MarkDesktopStale(bool regions, bool mouse) const;

    CDesktop* m_pDesktop = nullptr;
    CWindow* m_pParent = nullptr;
    TRect m_rect = {1, 1, 0, 0};
    CWindow* m_pNext = nullptr;       // behind
    CWindow* m_pPrev = nullptr;       // in front
    CWindow* m_pFirstChild = nullptr; // front-most
    CWindow* m_pLastChild = nullptr;  // back-most
    DWORD m_dwStyle = 0;
    CCursor* m_pCursor = nullptr;

private:
    void Unlink(CWindow* child);
    // Linked into its desktop's tree of windows.
    bool IsOnDesktop() const;
    // Builds the record that PostMessage and SendMessage hand to the queue.
    bool BuildMessage(tagWndMsg* msg, CWindow* target, DWORD message, WPARAM param1, LPARAM param2,
                      DWORD delay) const;
};
