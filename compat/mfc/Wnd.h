// Windows of the editors over Qt widgets: command targets with their message
// maps, command-state updates, and CWnd with timers, capture, cursors,
// private messages and the handlers that the widget's events arrive at.
#pragma once

#include "compat/mfc/AfxObject.h"
#include "compat/mfc/AfxString.h"
#include "compat/mfc/AfxTypes.h"
#include "compat/mfc/Gdi.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QCursor;
class QObject;
class QTimer;
class QWidget;

namespace mfc {

// The window style bit of a visible window.
constexpr DWORD WS_VISIBLE = 0x10000000;

class CWnd;

using HCURSOR = const QCursor*;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;

// The codes OnCmdMsg is asked with: a command, or the update of its state.
// Any other code is a control's notification.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// What an update handler sets on a command's interface items (menu item,
// tool-bar button, dialog control).
class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    // 0 clear, 1 checked, 2 indeterminate.
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(const char* text);

    UINT m_nID = 0;
    // Set once any handler touched the item.
    bool m_bHandled = false;
    bool m_bEnabled = true;
    int m_nCheck = 0;
    bool m_bRadio = false;
};

// A command target: a table of handlers of commands, command-state updates,
// control notifications and messages, filled by the class's constructor.
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    using TCommand = std::function<void()>;
    using TCommandRange = std::function<void(UINT)>;
    using TUpdate = std::function<void(CCmdUI*)>;
    using TMessage = std::function<LRESULT(WPARAM, LPARAM)>;

    // The entries, as a class's message map names them.
    void OnCommandEntry(UINT id, TCommand handler);
    void OnCommandRangeEntry(UINT first, UINT last, TCommandRange handler);
    void OnUpdateEntry(UINT id, TUpdate handler);
    void OnUpdateRangeEntry(UINT first, UINT last, TUpdate handler);
    // A control's notification `code` from control `id`.
    void OnNotifyEntry(UINT code, UINT id, TCommand handler);
    void OnNotifyRangeEntry(UINT code, UINT first, UINT last, TCommandRange handler);
    void OnMessageEntry(UINT message, TMessage handler);

    // Finds and runs the handler of a command (code CN_COMMAND), its state
    // update (CN_UPDATE_COMMAND_UI, with `ui`) or a notification (any other
    // code). With `probe` it only answers whether a handler exists. TRUE
    // when handled. Windows that route further override it.
    virtual BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe = false);

protected:
    // The handler of a message, null when the map has none.
    const TMessage* FindMessageEntry(UINT message) const;

private:
    struct TRange {
        UINT first;
        UINT last;
        int code;
        TCommandRange command;
        TUpdate update;
    };
    std::vector<TRange> m_entries;
    std::map<UINT, TMessage> m_messages;
};

namespace detail {
class CWndEventFilter;
}

// A window. Its widget is made by Create (a plain child) or by the classes
// that derive from it (dialogs, controls); the window object and the widget
// live separately: DestroyWindow ends the widget, PostNcDestroy is then the
// last call the object gets (self-deleting windows delete themselves there).
class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // A plain child window (or a top-level one when parent is null).
    virtual BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();

    QWidget* GetWidget() const { return m_widget; }
    HWND GetSafeHwnd() const {
        return m_widget != nullptr ? reinterpret_cast<HWND>(const_cast<CWnd*>(this)) : nullptr;
    }
    operator HWND() const { return GetSafeHwnd(); }
    static CWnd* FromHandle(HWND hwnd) { return reinterpret_cast<CWnd*>(hwnd); }
    // The window object of a widget, null when the widget has none.
    static CWnd* FromWidget(const QWidget* widget);

    // Messages: sent at once, or posted to run after the current event.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Sends a WM_COMMAND with a command id to this window.
    void SendCommand(UINT id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    // Geometry. Window rectangles are in screen coordinates and include the
    // frame; client rectangles start at 0, 0.
    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    // Position in the parent's client (or on the screen for a top-level
    // window) and the whole window's size.
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);

    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;
    CString GetWindowText() const;
    int GetWindowTextLength() const;
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();
    CWnd* SetFocus();
    static CWnd* GetFocus();
    BOOL IsChild(const CWnd* wnd) const;

    // Children by control id.
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const { return static_cast<int>(m_id); }
    void SetDlgCtrlID(int id) { m_id = static_cast<UINT>(id); }
    CWnd* GetParent() const { return m_parent; }
    // Makes this window a child (or owned window) of `parent`.
    void SetParentWnd(CWnd* parent);
    // Registers a child window under its control id (dialogs do this for
    // their controls).
    void AddChild(CWnd* child);
    void RemoveChild(CWnd* child);

    // Timers: WM_TIMER with the id every `elapse` milliseconds until killed;
    // setting an id again restarts it. Returns the id, 0 on failure.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // The mouse capture: one window of the process gets every mouse event.
    CWnd* SetCapture();
    static CWnd* GetCapture();

    // Dispatches a message: the message map first, then the handlers below.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Handlers the widget's events arrive at.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnDestroy() {}
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    virtual void OnCaptureChanged(CWnd* wnd);
    // A child control asks for its colours (static controls); the control's
    // own CtlColor answers first (reflection), then this.
    virtual const CBrush* OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    virtual const CBrush* CtlColor(CDC* dc, UINT kind);
    virtual void PostNcDestroy() {}

    // The drawing context of the paint in progress (OnPaint, OnEraseBkgnd).
    CDC* GetPaintDC() { return m_paintDC; }

    // Re-reads the minimum and maximum tracking size (WM_GETMINMAXINFO).
    void UpdateSizeLimits();

    // Makes this object the window of a control's widget, a child of
    // `parent` with control id `id`.
    void AttachControl(QWidget* widget, CWnd* parent, UINT id) {
        AttachWidget(widget, parent, id);
        BindWidget(widget);
    }

    // Takes over the control `id` of `parent`: this object becomes the window
    // of its widget and receives what the control did for the old one.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // Sends WM_COMMAND with this control's id and `code` to the parent,
    // unless the change was made by the program (a quiet change).
    void NotifyParent(UINT code);
    // While one lives, the control's changes are the program's own and
    // notify no one.
    class CQuiet {
    public:
        explicit CQuiet(CWnd* wnd) : m_wnd(wnd) { ++m_wnd->m_quiet; }
        ~CQuiet() { --m_wnd->m_quiet; }
        CQuiet(const CQuiet&) = delete;
        CQuiet& operator=(const CQuiet&) = delete;

    private:
        CWnd* m_wnd;
    };

protected:
    // Connects the widget's signals to this window's notifications (controls).
    virtual void BindWidget(QWidget*) {}
    // The context of the connections made by BindWidget; deleting it cuts them.
    QObject* BindingContext();
    // Controls draw themselves: their paint events are not turned into
    // WM_ERASEBKGND and WM_PAINT.
    bool m_nativePaint = false;
    // The window takes every key itself, Tab included (no focus moves).
    bool m_wantAllKeys = false;
    // Room at the right and bottom of the widget that is not client area
    // (scroll bars).
    CSize m_clientReserve;

    // Takes a widget made by a derived class; the window owns it from here.
    void AttachWidget(QWidget* widget, CWnd* parent, UINT id);
    // Ends the widget without the destroy messages (the object's end).
    void ReleaseWidget();

    // The frame's extra size over the client (0, 0 for a child).
    CSize FrameExtra() const;

    UINT m_id = 0;

private:
    friend class detail::CWndEventFilter;
    bool DispatchEvent(QObject* watched, void* event);

    QWidget* m_widget = nullptr;
    CWnd* m_parent = nullptr;
    std::vector<CWnd*> m_children;
    std::map<UINT_PTR, QTimer*> m_timers;
    std::unique_ptr<detail::CWndEventFilter> m_filter;
    CDC* m_paintDC = nullptr;
    std::shared_ptr<bool> m_alive;
    std::unique_ptr<QObject> m_binding;
    int m_quiet = 0;
};

// Releases the mouse capture; the window that had it gets WM_CAPTURECHANGED.
BOOL ReleaseCapture();
// The cursor shown while the mouse is over the window that set it (inside
// WM_SETCURSOR or while it has the capture). Returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
// Standard cursors.
constexpr UINT IDC_ARROW = 32512;
constexpr UINT IDC_IBEAM = 32513;
constexpr UINT IDC_WAIT = 32514;
constexpr UINT IDC_CROSS = 32515;
constexpr UINT IDC_SIZENWSE = 32642;
constexpr UINT IDC_SIZENESW = 32643;
constexpr UINT IDC_SIZEWE = 32644;
constexpr UINT IDC_SIZENS = 32645;
constexpr UINT IDC_SIZEALL = 32646;
constexpr UINT IDC_NO = 32648;
HCURSOR LoadStandardCursor(UINT id);
// A cursor of the program's cursor table (RegisterCursor); null when absent.
HCURSOR LoadCursorResource(UINT id);

// The virtual key (VK_ codes, letters and digits as their upper-case
// characters) of a key of the windowing system; 0 for a key without one.
UINT VirtualKeyFromQt(int qtKey);
// Bit 15 set while a virtual key is down: the Shift, Ctrl and Alt keys as
// the last input event left them, and the mouse buttons.
short GetKeyState(int virtualKey);
// The cursor position in screen coordinates.
BOOL GetCursorPos(POINT* point);
// Puts the cursor at a screen position. FALSE where the windowing system
// does not let a program move the cursor; nothing else changes then.
BOOL SetCursorPos(int x, int y);
// Confines the cursor to a screen rectangle (null frees it). The windowing
// system cannot hold the cursor itself, so the rectangle is kept for the
// windows that drag: they clamp the points they take to it.
BOOL ClipCursor(const RECT* rect);
// The confining rectangle; FALSE (and the rectangle untouched) while the
// cursor is free.
BOOL GetClipCursor(RECT* rect);
// SM_CXSCREEN and SM_CYSCREEN: the primary screen's size; 0 without one.
int GetSystemMetrics(int index);

} // namespace mfc
