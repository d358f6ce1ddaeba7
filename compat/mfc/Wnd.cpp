/*
 * Carries Windows-style window objects on Qt widgets. A Qt event passes through the window's event
 * filter into DispatchEvent, which packs it into WPARAM and LPARAM, and on to WindowProc, where a
 * registered message entry goes before the virtual handler. Commands and control notifications go
 * one step further, to the ranges searched by OnCmdMsg. Object and widget have separate lives:
 * AttachWidget joins them, ReleaseWidget parts them, and a shared alive flag tells code on the
 * stack whether the object outlived a handler. Dispatch depth, capture, cursor and modifier keys
 * are file-wide state without locking, so calls belong on the GUI thread.
 */
#include "compat/mfc/Wnd.h"

#include "compat/mfc/WndPrivate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace mfc {

namespace {

// The number of dispatch scopes now open. Above zero, a widget or its filter may still have frames
// on the call stack, so their deletion is left to the event loop.
int g_dispatchDepth = 0;
// The window that grabbed the mouse, or null. It is not owned; the window's destructor clears it
// so that it cannot dangle.
CWnd* g_capture = nullptr;
// The window whose WM_SETCURSOR is being handled.
CWnd* g_cursorWindow = nullptr;
// The cursor last given to SetCursor, kept to be returned as the previous one by the next call.
HCURSOR g_cursor = nullptr;
// The modifier keys as the last input event dispatched to a window had them.
Qt::KeyboardModifiers g_modifiers;

// Qt's buttons() gives the state after the event, so the release of the left button carries no
// MK_LBUTTON.
UINT MouseFlags(const QMouseEvent* e) {
    UINT flags = 0;
    if (e->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// Each coordinate keeps 16 bits: x = -5 travels as 0xFFFB. Values outside -32768 to 32767 do not
// survive the packing.
LPARAM PointParam(const QPoint& p) {
    return MAKELPARAM(static_cast<UINT>(p.x()), static_cast<UINT>(p.y()));
}

// The cast to a signed 16-bit value brings the sign back: 0xFFFB becomes -5, where a plain
// widening would give 65531. Negative coordinates are normal while the mouse is grabbed and leaves
// the window.
CPoint ParamPoint(LPARAM l) {
    return CPoint(static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(l))),
                  static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(l))));
}

// The text of a multi-line edit as the editors' files hold it: every line
// break a CR LF pair. The widget keeps its paragraphs apart by LF alone, so a
// text that came in with CR LF would otherwise lose its CRs at the first
// edit.
QString MultiLineText(const QPlainTextEdit& plain) {
    QString text = plain.toPlainText();
    // CRs go first, or a text that still has CR LF pairs would come out with CR CR LF.
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

namespace detail {

// Scopes nest: a message sent from inside a handler raises the depth to two, and deletion stays
// deferred until the outermost scope ends.
CDispatchScope::CDispatchScope() {
    ++g_dispatchDepth;
}
CDispatchScope::~CDispatchScope() {
    --g_dispatchDepth;
}
int CDispatchScope::Depth() {
    return g_dispatchDepth;
}

// Ends a widget now or, during a dispatch, once control is back in the event loop. Null is
// accepted and does nothing.
void DeleteWidget(QWidget* widget) {
    if (widget == nullptr)
        return;
    widget->hide();
    // A widget waiting for its deferred deletion must no longer lead FromWidget to a window object
    // that may be gone by then.
    widget->setProperty(kWndProperty, QVariant());
    if (g_dispatchDepth > 0)
        widget->deleteLater();
    else
        delete widget;
}

bool CWndEventFilter::eventFilter(QObject* watched, QEvent* event) {
    // After Detach the filter has no owner but may live on until its deferred deletion; events
    // then pass to the widget untouched.
    if (m_owner == nullptr)
        return false;
    return m_owner->DispatchEvent(watched, event);
}

} // namespace detail

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

// ---- Command states ----

void CCmdUI::Enable(BOOL on) {
    m_bEnabled = on != FALSE;
    m_bHandled = true;
}

void CCmdUI::SetCheck(int check) {
    m_nCheck = check;
    // Of SetCheck and SetRadio the later call decides whether the mark is a check or a radio mark.
    m_bRadio = false;
    m_bHandled = true;
}

void CCmdUI::SetRadio(BOOL on) {
    m_nCheck = on ? 1 : 0;
    m_bRadio = true;
    m_bHandled = true;
}

// The text is not kept; the call only counts the command as handled.
void CCmdUI::SetText(const char*) {
    m_bHandled = true;
}

// ---- Command targets ----

void CCmdTarget::OnCommandEntry(UINT id, TCommand handler) {
    // A single id is stored as a range of one, first and last alike. The wrapper drops the id that
    // OnCmdMsg passes, so plain and range handlers share one slot.
    m_entries.push_back({id, id, CN_COMMAND, [h = std::move(handler)](UINT) { h(); }, nullptr});
}

void CCmdTarget::OnCommandRangeEntry(UINT first, UINT last, TCommandRange handler) {
    m_entries.push_back({first, last, CN_COMMAND, std::move(handler), nullptr});
}

void CCmdTarget::OnUpdateEntry(UINT id, TUpdate handler) {
    // The code stored here makes OnCmdMsg call the update slot; the command slot stays empty. Code
    // and filled slot must agree, since an empty std::function throws when called.
    m_entries.push_back({id, id, CN_UPDATE_COMMAND_UI, nullptr, std::move(handler)});
}

void CCmdTarget::OnUpdateRangeEntry(UINT first, UINT last, TUpdate handler) {
    m_entries.push_back({first, last, CN_UPDATE_COMMAND_UI, nullptr, std::move(handler)});
}

void CCmdTarget::OnNotifyEntry(UINT code, UINT id, TCommand handler) {
    // Notifications share the list with commands and differ only in their code, which OnCommand
    // takes from the high word of wParam.
    m_entries.push_back({id, id, static_cast<int>(code), [h = std::move(handler)](UINT) { h(); }, nullptr});
}

void CCmdTarget::OnNotifyRangeEntry(UINT code, UINT first, UINT last, TCommandRange handler) {
    m_entries.push_back({first, last, static_cast<int>(code), std::move(handler), nullptr});
}

void CCmdTarget::OnMessageEntry(UINT message, TMessage handler) {
    // A later entry for the same message replaces the earlier one, unlike command entries, of
    // which the first match wins.
    m_messages[message] = std::move(handler);
}

// The pointer leads into the map itself, so it holds only as long as the entry is not removed.
const CCmdTarget::TMessage* CCmdTarget::FindMessageEntry(UINT message) const {
    const auto it = m_messages.find(message);
    return it == m_messages.end() ? nullptr : &it->second;
}

// Searches the entries in the order they were added and runs the first whose code and id range
// fit: an entry for 100 to 110 added before one for 105 takes id 105. TRUE says that an entry was
// found, not that its handler succeeded. With `probe` set, the answer comes without running
// anything.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probe) {
    for (const TRange& entry : m_entries) {
        if (entry.code != code || id < entry.first || id > entry.last)
            continue;
        if (probe)
            return TRUE;
        if (code == CN_UPDATE_COMMAND_UI) {
            // An update handler has nothing to fill in without a CCmdUI, so the request counts as
            // not handled.
            if (ui == nullptr)
                return FALSE;
            // One range handler serves several ids and learns from this field which of them is
            // asked about.
            ui->m_nID = id;
            entry.update(ui);
        } else {
            entry.command(id);
        }
        return TRUE;
    }
    return FALSE;
}

// ---- Windows ----

CWnd::CWnd() : m_alive(std::make_shared<bool>(true)) {}

// Marks the object dead before anything else, so that frames still on the stack with a copy of the
// flag stop using it. The widget goes too, but no WM_DESTROY is sent; that is DestroyWindow's
// part.
CWnd::~CWnd() {
    *m_alive = false;
    if (g_capture == this)
        g_capture = nullptr;
    if (g_cursorWindow == this)
        g_cursorWindow = nullptr;
    // Children are not owned, only unlinked. One that has been given another parent in the
    // meantime keeps it.
    for (CWnd* child : m_children) {
        if (child->m_parent == this)
            child->m_parent = nullptr;
    }
    // The parent's list holds a plain pointer to this object, which must be gone before the memory
    // is.
    if (m_parent != nullptr)
        m_parent->RemoveChild(this);
    ReleaseWidget();
}

// Looks at this one widget only and gives null if no window is attached to it; GetFocus does its
// own climb through the parents.
CWnd* CWnd::FromWidget(const QWidget* widget) {
    if (widget == nullptr)
        return nullptr;
    const QVariant v = widget->property(detail::kWndProperty);
    return v.isValid() ? static_cast<CWnd*>(v.value<void*>()) : nullptr;
}

// Makes a plain widget for this object. Class name and style are not used, and an object that
// already has a widget is refused.
BOOL CWnd::Create(const char*, const char* windowName, DWORD, const RECT& rect, CWnd* parent, UINT id) {
    if (m_widget != nullptr)
        return FALSE;
    auto* widget = new QWidget(parent != nullptr ? parent->GetWidget() : nullptr);
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (windowName != nullptr)
        widget->setWindowTitle(QString::fromUtf8(windowName));
    // Attached before WM_CREATE, so that its handler already has a widget, an id and a parent to
    // work with.
    AttachWidget(widget, parent, id);
    SendMessage(WM_CREATE);
    // Shown last, so that controls made during WM_CREATE are in place when the window first
    // appears.
    widget->show();
    return TRUE;
}

// Ties the object to a widget, by a property for FromWidget and by an event filter for
// DispatchEvent. A null parent leaves the present parent as it is. The object must hold no widget
// yet, since the old pointer is overwritten without being released.
void CWnd::AttachWidget(QWidget* widget, CWnd* parent, UINT id) {
    m_widget = widget;
    m_id = id;
    if (parent != nullptr)
        SetParentWnd(parent);
    widget->setProperty(detail::kWndProperty, QVariant::fromValue(static_cast<void*>(this)));
    m_filter = std::make_unique<detail::CWndEventFilter>(this);
    widget->installEventFilter(m_filter.get());
}

// Made on first use. Qt ends the connections that have an object as their context when that object
// is destroyed, so resetting m_binding cuts them all off in one step.
QObject* CWnd::BindingContext() {
    if (m_binding == nullptr)
        m_binding = std::make_unique<QObject>();
    return m_binding.get();
}

// Sends a control's notification to its parent as WM_COMMAND: id 5 with code 2 makes the wParam
// 0x00020005, which OnCommand splits again. Nothing is sent while m_quiet is above zero.
void CWnd::NotifyParent(UINT code) {
    if (m_quiet > 0 || m_parent == nullptr || m_widget == nullptr)
        return;
    m_parent->SendMessage(WM_COMMAND, MAKEWPARAM(m_id, code), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// Takes over the widget of the parent's control with this id. The widget itself stays alive; only
// the object behind it changes. Fails if this object already has a widget or the parent has no
// such control.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (parent == nullptr || m_widget != nullptr)
        return FALSE;
    CWnd* old = parent->GetDlgItem(static_cast<int>(id));
    if (old == nullptr || old == this)
        return FALSE;
    QWidget* widget = old->m_widget;
    // The old object lets go of the widget without ending it.
    old->m_binding.reset();
    if (old->m_filter != nullptr) {
        // Both steps are needed before the new object attaches, or events would still reach the
        // old one as well.
        old->m_filter->Detach();
        widget->removeEventFilter(old->m_filter.get());
        old->m_filter.reset();
    }
    // Without a widget pointer, the old object's later destruction leaves the widget alone.
    old->m_widget = nullptr;
    parent->RemoveChild(old);
    // SetParentWnd returns early when the parent is unchanged. Clearing the link first makes
    // AttachWidget enter this object in the parent's child list in that case too.
    m_parent = nullptr;
    AttachWidget(widget, parent, id);
    BindWidget(widget);
    return TRUE;
}

// Parts the object from its widget and ends the widget, its timers and its bindings. Calling it
// without a widget is harmless, which the destructor relies on after DestroyWindow.
void CWnd::ReleaseWidget() {
    // Child controls whose widgets go with this one let go of them first.
    if (m_widget != nullptr) {
        // Deleting a QWidget deletes the widgets inside it, which would leave these children with
        // dangling pointers. A child whose widget lies elsewhere keeps it.
        for (CWnd* child : m_children) {
            if (child->m_widget != nullptr && m_widget->isAncestorOf(child->m_widget))
                child->ReleaseWidget();
        }
    }
    m_binding.reset();
    // The timers are made without a Qt parent, so this map is their only owner.
    for (auto& [id, timer] : m_timers)
        delete timer;
    m_timers.clear();
    if (m_filter != nullptr) {
        m_filter->Detach();
        if (m_widget != nullptr)
            m_widget->removeEventFilter(m_filter.get());
        // The filter may be on the call stack of the event being handled.
        if (detail::CDispatchScope::Depth() > 0)
            m_filter.release()->deleteLater();
        else
            m_filter.reset();
    }
    // The member is cleared before the widget is hidden and deleted, so that code reached from
    // there finds a window without a widget instead of one half gone.
    QWidget* widget = m_widget;
    m_widget = nullptr;
    detail::DeleteWidget(widget);
}

// Ends the window in a fixed order: capture, WM_DESTROY while the widget still exists, the
// children, the widget, then PostNcDestroy. FALSE means there was no widget to end.
BOOL CWnd::DestroyWindow() {
    if (m_widget == nullptr)
        return FALSE;
    // A copy of the shared flag stays readable even after a handler has deleted this object.
    const std::shared_ptr<bool> alive = m_alive;
    // Given up first, while the widget can still release the mouse; WM_CAPTURECHANGED therefore
    // comes before WM_DESTROY.
    if (g_capture == this)
        ReleaseCapture();
    SendMessage(WM_DESTROY);
    // The handler deleted the object, whose destructor has already released the widget, so no
    // member may be touched from here on.
    if (!*alive)
        return TRUE;
    // Children end with their parent; their objects stay unless they delete
    // themselves.
    for (CWnd* child : std::vector<CWnd*>(m_children)) {
        // The loop runs over a copy, because a child that deletes itself also takes itself off
        // m_children.
        if (child->m_widget != nullptr)
            child->DestroyWindow();
    }
    if (!*alive)
        return TRUE;
    ReleaseWidget();
    // The last use of this object, which leaves an override free to delete it.
    PostNcDestroy();
    return TRUE;
}

// Adding a child twice keeps one entry. A former parent's list is not touched here; SetParentWnd
// does the complete move.
void CWnd::AddChild(CWnd* child) {
    if (std::find(m_children.begin(), m_children.end(), child) == m_children.end())
        m_children.push_back(child);
    child->m_parent = this;
}

// Moves the object between child lists. The Qt parent of the widget does not change with it.
void CWnd::SetParentWnd(CWnd* parent) {
    if (m_parent == parent)
        return;
    if (m_parent != nullptr)
        m_parent->RemoveChild(this);
    m_parent = nullptr;
    if (parent != nullptr)
        parent->AddChild(this);
}

// Takes the child off the list but leaves its m_parent as it is; the caller sets that where
// needed.
void CWnd::RemoveChild(CWnd* child) {
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
}

// The first child with this id that still has a widget. Objects stay in the list after their
// widget has ended and must not hide a live control with the same id.
CWnd* CWnd::GetDlgItem(int id) const {
    for (CWnd* child : m_children) {
        if (child->m_id == static_cast<UINT>(id) && child->m_widget != nullptr)
            return child;
    }
    return nullptr;
}

// Runs the handler before returning. The open scope keeps widgets ended by the handler in memory
// until control is back in the event loop.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    detail::CDispatchScope scope;
    return WindowProc(message, wParam, lParam);
}

// Queues the message for the event loop and returns at once. Whatever wParam or lParam point to
// must still exist when it is delivered. FALSE if there is no widget.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_widget == nullptr)
        return FALSE;
    // Watches both halves: the widget may be deleted, and the object may end or take another
    // widget, before the message is due.
    QPointer<QWidget> target(m_widget);
    const std::weak_ptr<bool> alive = m_alive;
    QTimer::singleShot(0, m_widget, [this, target, alive, message, wParam, lParam] {
        const auto still = alive.lock();
        // The alive flag is tested before m_widget is read, because `this` may be gone. A message
        // meant for an earlier widget of the same object is dropped.
        if (target != nullptr && still != nullptr && *still && m_widget == target)
            SendMessage(message, wParam, lParam);
    });
    return TRUE;
}

// A registered entry replaces the virtual handler and supplies the result itself. Otherwise wParam
// and lParam are unpacked for the matching virtual, and what is not listed goes to DefWindowProc.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const TMessage* handler = FindMessageEntry(message))
        return (*handler)(wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        return OnCommand(wParam, lParam) ? 1 : 0;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)),
               HIWORD(static_cast<std::uintptr_t>(lParam)));
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), ParamPoint(lParam));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), ParamPoint(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wParam), ParamPoint(lParam));
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(static_cast<UINT>(wParam), ParamPoint(lParam));
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(static_cast<UINT>(wParam), ParamPoint(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), ParamPoint(lParam));
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)),
                  HIWORD(static_cast<std::uintptr_t>(lParam)));
        return 0;
    case WM_KEYUP:
        OnKeyUp(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)),
                HIWORD(static_cast<std::uintptr_t>(lParam)));
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)),
                           LOWORD(static_cast<std::uintptr_t>(lParam)),
                           HIWORD(static_cast<std::uintptr_t>(lParam)));
    case WM_CAPTURECHANGED:
        OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

// Closing is the only message with a default action. A window with its own WM_CLOSE entry
// therefore stays open unless that handler ends it.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE)
        DestroyWindow();
    return 0;
}

// The low word is the id and the high word the code: 0x00020005 asks OnCmdMsg for id 5 with code
// 2. The sender's handle in lParam is not passed on.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    const UINT id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    return OnCmdMsg(id, code, nullptr);
}

void CWnd::OnTimer(UINT_PTR) {}
void CWnd::OnSize(UINT, int, int) {}
void CWnd::OnPaint() {}
// FALSE says that the background was not erased, which lets the paint step fill it for a top-level
// window.
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return FALSE;
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) {}
void CWnd::OnLButtonDown(UINT, CPoint) {}
void CWnd::OnLButtonUp(UINT, CPoint) {}
void CWnd::OnLButtonDblClk(UINT, CPoint) {}
void CWnd::OnRButtonDown(UINT, CPoint) {}
void CWnd::OnRButtonUp(UINT, CPoint) {}
void CWnd::OnMouseMove(UINT, CPoint) {}
void CWnd::OnKeyDown(UINT, UINT, UINT) {}
void CWnd::OnKeyUp(UINT, UINT, UINT) {}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    return FALSE;
}
void CWnd::OnCaptureChanged(CWnd*) {}

const CBrush* CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    return nullptr;
}
const CBrush* CWnd::CtlColor(CDC*, UINT) {
    return nullptr;
}

// Translates one Qt event into messages. `rawEvent` must point to a QEvent. Returning true keeps
// the event from the widget; most cases return false, so that the widget's own handling follows.
// Handlers may delete this object, hence the copy of the alive flag.
bool CWnd::DispatchEvent(QObject* watched, void* rawEvent) {
    if (watched != m_widget)
        return false;
    auto* event = static_cast<QEvent*>(rawEvent);
    detail::CDispatchScope scope;
    const std::shared_ptr<bool> alive = m_alive;
    switch (event->type()) {
    case QEvent::Paint: {
        // Such a widget draws itself, and no WM_PAINT is sent.
        if (m_nativePaint)
            return false;
        QPainter painter(m_widget);
        CDC dc(&painter);
        const QRect area = static_cast<QPaintEvent*>(event)->rect();
        // CRect excludes its right and bottom edges while QRect::right() is the last pixel inside.
        // For left 10 and width 20, right() is 29 but the clip needs 30.
        dc.SetDeviceClip(
            CRect(area.left(), area.top(), area.left() + area.width(), area.top() + area.height()));
        // m_paintDC points to a local of this case, so the earlier value must come back before the
        // case ends.
        CDC* previous = m_paintDC;
        m_paintDC = &dc;
        // Filled only if the handler did not erase, Qt does not fill by itself, and the window is
        // top-level; a child lets its parent's background show through.
        if (WindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0) == 0 &&
            m_widget->autoFillBackground() == false && m_widget->isWindow())
            painter.fillRect(m_widget->rect(), m_widget->palette().window());
        if (*alive)
            WindowProc(WM_PAINT, 0, 0);
        if (*alive)
            m_paintDC = previous;
        // Children and the widget's own drawing still follow.
        return false;
    }
    case QEvent::Resize:
        WindowProc(WM_SIZE, 0, MAKELPARAM(m_widget->width(), m_widget->height()));
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        g_modifiers = e->modifiers();
        const LPARAM at = PointParam(e->position().toPoint());
        const bool left = e->button() == Qt::LeftButton;
        UINT message = 0;
        if (event->type() == QEvent::MouseButtonPress)
            message = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
        else if (event->type() == QEvent::MouseButtonRelease)
            message = left ? WM_LBUTTONUP : WM_RBUTTONUP;
        else
            message = left ? WM_LBUTTONDBLCLK : WM_RBUTTONDOWN;
        // `left` alone would make a middle click look like a right one, so other buttons leave
        // before a message is sent.
        if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton)
            return false;
        WindowProc(message, MouseFlags(e), at);
        return false;
    }
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        g_modifiers = e->modifiers();
        UINT flags = 0;
        if (e->modifiers() & Qt::ShiftModifier)
            flags |= MK_SHIFT;
        if (e->modifiers() & Qt::ControlModifier)
            flags |= MK_CONTROL;
        const QPoint global = e->globalPosition().toPoint();
        // Takes the horizontal turn when there is no vertical one. Qt counts 120 for a usual
        // notch; a turn of -120 travels in the high word as 0xFF88.
        const auto delta =
            static_cast<std::int16_t>(e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x());
        // The point is in screen coordinates, unlike that of the button messages. A zero result
        // lets Qt go on with the event, so that a parent may scroll instead.
        return WindowProc(WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<WORD>(delta)), PointParam(global)) !=
               0;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        g_modifiers = e->modifiers();
        CWnd* previous = g_cursorWindow;
        // Names this window as the target for a SetCursor call made while WM_SETCURSOR is handled.
        g_cursorWindow = this;
        WindowProc(WM_SETCURSOR, reinterpret_cast<WPARAM>(GetSafeHwnd()), MAKELPARAM(1, WM_MOUSEMOVE));
        // If the object is gone, its destructor has already cleared g_cursorWindow and nothing is
        // left to restore.
        if (*alive) {
            g_cursorWindow = previous;
            WindowProc(WM_MOUSEMOVE, MouseFlags(e), PointParam(e->position().toPoint()));
        }
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* e = static_cast<QKeyEvent*>(event);
        g_modifiers = e->modifiers();
        const bool press = event->type() == QEvent::KeyPress;
        const UINT key = VirtualKeyFromQt(e->key());
        // The key's modifier bit as the key itself leaves it.
        if (key == VK_SHIFT)
            g_modifiers.setFlag(Qt::ShiftModifier, press);
        else if (key == VK_CONTROL)
            g_modifiers.setFlag(Qt::ControlModifier, press);
        else if (key == VK_MENU)
            g_modifiers.setFlag(Qt::AltModifier, press);
        // VirtualKeyFromQt knows no code for the key, so the event goes to the widget without a
        // message.
        if (key == 0)
            return false;
        // Alt and keys pressed with Alt are system keys. The key flags word
        // has bit 14 set for a repeated press (the key was already down).
        const bool system = key == VK_MENU || (e->modifiers() & Qt::AltModifier) != 0;
        const UINT message =
            press ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        // A first press carries 0, a repeated one 0x4000, and a release 0xC000, which is bits 14
        // and 15. They form the high word of lParam; the low word is a count of 1.
        const UINT keyFlags = press && e->isAutoRepeat() ? 0x4000u : (press ? 0u : 0xC000u);
        WindowProc(message, static_cast<WPARAM>(key), MAKELPARAM(1, keyFlags));
        // With m_wantAllKeys set, the widget does not see the key after the message, so its own
        // key handling stays out.
        return m_wantAllKeys;
    }
    case QEvent::Leave:
        WindowProc(WM_MOUSELEAVE, 0, 0);
        return false;
    case QEvent::Close:
        // Ignored and swallowed, so that Qt does not hide the widget by itself. The WM_CLOSE
        // handler alone decides whether the window ends.
        event->ignore();
        WindowProc(WM_CLOSE, 0, 0);
        return true;
    default:
        return false;
    }
}

// ---- Geometry ----

namespace {

// The frame around a top-level widget, known once its platform window exists
// (made here when needed, so that sizes set before the window is shown
// already count the frame). The window is made without asking for its id:
// that would mark the widget native for good, and a floating bar that docks
// again would then stay a native child window, with its siblings made native
// beside it, painted through two backing stores at once.
QMargins FrameMargins(QWidget* widget) {
    if (widget == nullptr || !widget->isWindow())
        return QMargins();
    if (!widget->testAttribute(Qt::WA_WState_Created))
        widget->createWinId();
    return widget->windowHandle() != nullptr ? widget->windowHandle()->frameMargins() : QMargins();
}

} // namespace

// What the frame adds to the client size: margins of 4 left, 4 right, 30 top and 4 bottom give (8,
// 34). Child widgets have none.
CSize CWnd::FrameExtra() const {
    const QMargins m = FrameMargins(m_widget);
    return CSize(m.left() + m.right(), m.top() + m.bottom());
}

// Starts at (0, 0) and leaves out m_clientReserve: a widget 300 wide with 20 reserved gives 280.
// The size stops at zero if the reserve is larger than the widget.
void CWnd::GetClientRect(RECT* rect) const {
    if (m_widget == nullptr) {
        *rect = CRect();
        return;
    }
    *rect = CRect(0, 0, std::max(m_widget->width() - m_clientReserve.cx, 0),
                  std::max(m_widget->height() - m_clientReserve.cy, 0));
}

// Screen coordinates, with the frame for a top-level window and the bare widget for a child.
// Without a widget the rectangle is empty.
void CWnd::GetWindowRect(RECT* rect) const {
    if (m_widget == nullptr) {
        *rect = CRect();
        return;
    }
    if (m_widget->isWindow()) {
        const QRect frame = m_widget->geometry().marginsAdded(FrameMargins(m_widget));
        *rect = CRect(frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height());
        return;
    }
    const QPoint origin = m_widget->mapToGlobal(QPoint(0, 0));
    *rect = CRect(origin.x(), origin.y(), origin.x() + m_widget->width(), origin.y() + m_widget->height());
}

void CWnd::ScreenToClient(POINT* point) const {
    if (m_widget == nullptr)
        return;
    const QPoint p = m_widget->mapFromGlobal(QPoint(point->x, point->y));
    point->x = p.x();
    point->y = p.y();
}

// Converts the two corners separately. Without a widget they come back unchanged.
void CWnd::ScreenToClient(RECT* rect) const {
    POINT a{rect->left, rect->top};
    POINT b{rect->right, rect->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *rect = CRect(a.x, a.y, b.x, b.y);
}

void CWnd::ClientToScreen(POINT* point) const {
    if (m_widget == nullptr)
        return;
    const QPoint p = m_widget->mapToGlobal(QPoint(point->x, point->y));
    point->x = p.x();
    point->y = p.y();
}

void CWnd::ClientToScreen(RECT* rect) const {
    POINT a{rect->left, rect->top};
    POINT b{rect->right, rect->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *rect = CRect(a.x, a.y, b.x, b.y);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
    SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER);
}

void CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

// Sizes count the frame, as in GetWindowRect: cx = 308 with a frame of 8 makes the widget 300
// wide. The flags switch size, position and stacking off one by one. FALSE only if there is no
// widget.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (m_widget == nullptr)
        return FALSE;
    const CSize extra = FrameExtra();
    if ((flags & SWP_NOSIZE) == 0) {
        const int w = std::max(0, cx - extra.cx);
        const int h = std::max(0, cy - extra.cy);
        // The limits of WM_GETMINMAXINFO hold for a top-level window.
        m_widget->resize(std::clamp(w, m_widget->minimumWidth(), m_widget->maximumWidth()),
                         std::clamp(h, m_widget->minimumHeight(), m_widget->maximumHeight()));
    }
    if ((flags & SWP_NOMOVE) == 0)
        m_widget->move(x, y);
    // Stacking is defined only among widgets of one parent, so any other `insertAfter` leaves the
    // order as it is.
    if ((flags & SWP_NOZORDER) == 0 && insertAfter != nullptr && insertAfter->m_widget != nullptr &&
        insertAfter->m_widget->parentWidget() == m_widget->parentWidget())
        m_widget->stackUnder(insertAfter->m_widget);
    if (flags & SWP_SHOWWINDOW)
        m_widget->show();
    if (flags & SWP_HIDEWINDOW)
        m_widget->hide();
    return TRUE;
}

// Asks the window for its track sizes through WM_GETMINMAXINFO and hands them to Qt, which then
// enforces them. The structure starts out with no limits, so a handler sets only what it cares
// about.
void CWnd::UpdateSizeLimits() {
    if (m_widget == nullptr || !m_widget->isWindow())
        return;
    MINMAXINFO info{};
    const CSize extra = FrameExtra();
    info.ptMinTrackSize = POINT{0, 0};
    info.ptMaxTrackSize = POINT{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // Track sizes include the frame and Qt's limits do not: 408 with a frame of 8 becomes 400.
    // QWIDGETSIZE_MAX means no limit and passes unchanged, since subtracting from it would make it
    // a real one.
    const auto client = [](LONG v, LONG frame) {
        return v >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : std::max<LONG>(0, v - frame);
    };
    m_widget->setMinimumSize(client(info.ptMinTrackSize.x, extra.cx),
                             client(info.ptMinTrackSize.y, extra.cy));
    m_widget->setMaximumSize(client(info.ptMaxTrackSize.x, extra.cx),
                             client(info.ptMaxTrackSize.y, extra.cy));
}

// Returns whether the window was visible before, not whether the command worked.
BOOL CWnd::ShowWindow(int command) {
    if (m_widget == nullptr)
        return FALSE;
    const bool was = m_widget->isVisible();
    switch (command) {
    case SW_HIDE:
        m_widget->hide();
        break;
    case SW_SHOWMAXIMIZED:
        // A desktop without a window manager does not maximise windows: the
        // window takes its screen's room itself first.
        if (m_widget->isWindow() && !m_widget->isVisible()) {
            if (const QScreen* screen = m_widget->screen())
                m_widget->setGeometry(screen->availableGeometry());
        }
        m_widget->showMaximized();
        break;
    case SW_SHOWMINIMIZED:
        m_widget->showMinimized();
        break;
    case SW_RESTORE:
        m_widget->showNormal();
        break;
    default:
        m_widget->show();
        break;
    }
    return was ? TRUE : FALSE;
}

BOOL CWnd::IsWindowVisible() const {
    return m_widget != nullptr && m_widget->isVisible() ? TRUE : FALSE;
}

// Returns TRUE if the window was disabled before the call. Qt also reports a widget as disabled
// while its parent is.
BOOL CWnd::EnableWindow(BOOL enable) {
    if (m_widget == nullptr)
        return FALSE;
    const bool wasDisabled = !m_widget->isEnabled();
    m_widget->setEnabled(enable != FALSE);
    return wasDisabled ? TRUE : FALSE;
}

BOOL CWnd::IsWindowEnabled() const {
    return m_widget != nullptr && m_widget->isEnabled() ? TRUE : FALSE;
}

void CWnd::SetWindowText(const char* text) {
    if (m_widget == nullptr)
        return;
    // Widgets such as QLineEdit signal a change for text set by the program as well as for typed
    // text, so the guard must cover all the setters below.
    CQuiet quiet(this);
    // Null counts as an empty text. A spin box gets 0 for a text that is not a number.
    const QString value = QString::fromUtf8(text != nullptr ? text : "");
    if (auto* line = qobject_cast<QLineEdit*>(m_widget))
        line->setText(value);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
        plain->setPlainText(QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    else if (auto* label = qobject_cast<QLabel*>(m_widget))
        label->setText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(m_widget))
        button->setText(value);
    else if (auto* spin = qobject_cast<QSpinBox*>(m_widget))
        spin->setValue(value.toInt());
    else if (auto* combo = qobject_cast<QComboBox*>(m_widget); combo != nullptr && combo->isEditable())
        combo->setEditText(value);
    else if (auto* group = qobject_cast<QGroupBox*>(m_widget))
        group->setTitle(value);
    else
        m_widget->setWindowTitle(value);
}

void CWnd::GetWindowText(CString& text) const {
    if (m_widget == nullptr) {
        text.Empty();
        return;
    }
    QString value;
    if (auto* line = qobject_cast<QLineEdit*>(m_widget))
        value = line->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget))
        value = MultiLineText(*plain);
    else if (auto* label = qobject_cast<QLabel*>(m_widget))
        value = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(m_widget))
        value = button->text();
    else if (auto* spin = qobject_cast<QSpinBox*>(m_widget))
        value = spin->text();
    else if (auto* combo = qobject_cast<QComboBox*>(m_widget))
        value = combo->currentText();
    else if (auto* group = qobject_cast<QGroupBox*>(m_widget))
        value = group->title();
    else
        value = m_widget->windowTitle();
    // Leaves Qt as UTF-8, the encoding in which SetWindowText takes it in.
    text = CString(value.toStdString());
}

CString CWnd::GetWindowText() const {
    CString text;
    GetWindowText(text);
    return text;
}

// Builds the whole text to measure it. Line breaks of a multi-line edit count as CR LF pairs.
int CWnd::GetWindowTextLength() const {
    return GetWindowText().GetLength();
}

// Only schedules a paint; Qt merges several requests into one. UpdateWindow paints before it
// returns.
void CWnd::Invalidate(BOOL) {
    if (m_widget != nullptr)
        m_widget->update();
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase) {
    if (m_widget == nullptr)
        return;
    if (rect == nullptr) {
        Invalidate(erase);
        return;
    }
    m_widget->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
}

void CWnd::UpdateWindow() {
    if (m_widget != nullptr)
        m_widget->repaint();
}

CWnd* CWnd::SetFocus() {
    CWnd* previous = GetFocus();
    if (m_widget != nullptr)
        m_widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

// The focus may be on an inner part of a control that has no window object, so the search climbs
// to the nearest widget that has one.
CWnd* CWnd::GetFocus() {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
        if (CWnd* wnd = FromWidget(w))
            return wnd;
    }
    return nullptr;
}

// Holds for descendants at any depth, but not for the window itself.
BOOL CWnd::IsChild(const CWnd* wnd) const {
    if (wnd == nullptr || wnd->m_widget == nullptr || m_widget == nullptr)
        return FALSE;
    return m_widget->isAncestorOf(wnd->m_widget) ? TRUE : FALSE;
}

// ---- Timers ----

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*) {
    if (m_widget == nullptr || id == 0)
        return 0;
    // Setting an id that is in use restarts the same timer with the new interval. The signal is
    // connected only when the timer is made, so a tick still sends one WM_TIMER.
    QTimer*& timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [this, id] { SendMessage(WM_TIMER, id, 0); });
    }
    // A Qt timer of 0 ms fires on every pass of the event loop, so the shortest interval is 1 ms.
    timer->start(static_cast<int>(std::max<UINT>(elapse, 1)));
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return FALSE;
    it->second->stop();
    // OnTimer may call this from within the timer's own signal, so the timer must outlive the
    // call. It is stopped first so that no further tick arrives.
    it->second->deleteLater();
    m_timers.erase(it);
    return TRUE;
}

// ---- Capture and cursors ----

CWnd* CWnd::SetCapture() {
    CWnd* previous = g_capture;
    if (previous == this)
        return previous;
    if (previous != nullptr) {
        if (previous->m_widget != nullptr)
            previous->m_widget->releaseMouse();
        // Cleared before the old holder is told, so that its handler finds no capture in force.
        g_capture = nullptr;
        previous->SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(GetSafeHwnd()));
    }
    // A window without a widget grabs nothing, and g_capture stays null. The previous holder is
    // returned either way.
    if (m_widget != nullptr) {
        m_widget->grabMouse();
        g_capture = this;
    }
    return previous;
}

CWnd* CWnd::GetCapture() {
    return g_capture;
}

BOOL ReleaseCapture() {
    CWnd* previous = g_capture;
    if (previous == nullptr)
        return TRUE;
    // Cleared before the message, so that a handler calling ReleaseCapture again returns at once.
    // The zero lParam says that no window takes over.
    g_capture = nullptr;
    if (previous->GetWidget() != nullptr)
        previous->GetWidget()->releaseMouse();
    previous->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = g_cursor;
    g_cursor = cursor;
    // The window with the capture goes first, then the one handling WM_SETCURSOR. With neither,
    // the cursor is only remembered. A null cursor hides the pointer over the target.
    CWnd* target = g_capture != nullptr ? g_capture : g_cursorWindow;
    if (target != nullptr && target->GetWidget() != nullptr) {
        if (cursor != nullptr)
            target->GetWidget()->setCursor(*cursor);
        else
            target->GetWidget()->setCursor(Qt::BlankCursor);
    }
    return previous;
}

// Each cursor is made on first request and kept for the rest of the run, so the same id gives the
// same handle and callers must not delete it. An unknown id gives null, which SetCursor takes as a
// request to hide the pointer.
HCURSOR LoadStandardCursor(UINT id) {
    static const std::map<UINT, Qt::CursorShape> shapes = {
        {IDC_ARROW, Qt::ArrowCursor},        {IDC_IBEAM, Qt::IBeamCursor},
        {IDC_WAIT, Qt::WaitCursor},          {IDC_CROSS, Qt::CrossCursor},
        {IDC_SIZENWSE, Qt::SizeFDiagCursor}, {IDC_SIZENESW, Qt::SizeBDiagCursor},
        {IDC_SIZEWE, Qt::SizeHorCursor},     {IDC_SIZENS, Qt::SizeVerCursor},
        {IDC_SIZEALL, Qt::SizeAllCursor},    {IDC_NO, Qt::ForbiddenCursor}};
    static std::map<UINT, QCursor*> cursors;
    const auto shape = shapes.find(id);
    if (shape == shapes.end())
        return nullptr;
    QCursor*& cursor = cursors[id];
    if (cursor == nullptr)
        cursor = new QCursor(shape->second);
    return cursor;
}

// ---- Keys, cursor and screen ----

UINT VirtualKeyFromQt(int qtKey) {
    // Qt gives digits and capital letters their ASCII codes, as Windows does, so no table is
    // needed.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<UINT>(qtKey);
    // Both sets number the function keys in sequence: F5 becomes VK_F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; here it is Tab again, with Shift in the modifiers.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        // Tells DispatchEvent to send no message.
        return 0;
    }
}

// A pressed key sets the high bit, which makes the result negative. Modifiers are as of the last
// input event dispatched to a window, while mouse buttons are read from Qt at the time of the
// call. The toggle state in the low bit is not given.
short GetKeyState(int virtualKey) {
    constexpr short kDown = static_cast<short>(0x8000);
    switch (virtualKey) {
    case VK_SHIFT:
        return (g_modifiers & Qt::ShiftModifier) ? kDown : 0;
    case VK_CONTROL:
        return (g_modifiers & Qt::ControlModifier) ? kDown : 0;
    case VK_MENU:
        return (g_modifiers & Qt::AltModifier) ? kDown : 0;
    case 1: // left button
        return (QGuiApplication::mouseButtons() & Qt::LeftButton) ? kDown : 0;
    case 2: // right button
        return (QGuiApplication::mouseButtons() & Qt::RightButton) ? kDown : 0;
    default:
        return 0;
    }
}

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr)
        return FALSE;
    const QPoint p = QCursor::pos();
    point->x = p.x();
    point->y = p.y();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    QCursor::setPos(x, y);
    // Some windowing systems do not let a program move the cursor.
    return QCursor::pos() == QPoint(x, y) ? TRUE : FALSE;
}

namespace {
// A flag of its own, because no value of the rectangle could stand for "not set" without being a
// possible rectangle.
bool g_cursorClipped = false;
RECT g_cursorClip{};
} // namespace

BOOL ClipCursor(const RECT* rect) {
    g_cursorClipped = rect != nullptr;
    if (rect != nullptr)
        g_cursorClip = *rect;
    return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
    // Without a stored rectangle the caller's is left untouched.
    if (!g_cursorClipped || rect == nullptr)
        return FALSE;
    *rect = g_cursorClip;
    return TRUE;
}

int GetSystemMetrics(int index) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // There is no primary screen, so the answer is 0, the same as for an unknown index.
    if (screen == nullptr)
        return 0;
    switch (index) {
    case SM_CXSCREEN:
        return screen->size().width();
    case SM_CYSCREEN:
        return screen->size().height();
    default:
        return 0;
    }
}

} // namespace mfc
