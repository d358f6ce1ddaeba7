/*
 * Wraps Qt dock widgets, tool bars, the status bar, trees and tabs in MFC-style classes, and gives
 * the frame window its docking and layout storage. A bar is made against a frame, enters the
 * frame's list through SetBar and leaves it again when destroyed. The list and each bar's object
 * name are what saving and restoring a layout work from. Trees and tabs turn Qt signals into
 * notifications to their parent window. A tab control may show rows of buttons in front of a
 * hidden QTabBar, which still holds the tabs and the selection.
 */
#include "compat/mfc/ControlBars.h"

#include "compat/mfc/ResourceBundle.h"
#include "compat/mfc/WndPrivate.h"

#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QButtonGroup>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace mfc {

namespace {

// An id that is none of the four dock bars falls to the top side; ToolAreaOf and AlignOf do the
// same, so the three agree on where an unknown id belongs.
Qt::DockWidgetArea AreaOf(UINT dockBarId) {
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_LEFT:
        return Qt::LeftDockWidgetArea;
    case AFX_IDW_DOCKBAR_RIGHT:
        return Qt::RightDockWidgetArea;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return Qt::BottomDockWidgetArea;
    default:
        return Qt::TopDockWidgetArea;
    }
}

Qt::ToolBarArea ToolAreaOf(UINT dockBarId) {
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_LEFT:
        return Qt::LeftToolBarArea;
    case AFX_IDW_DOCKBAR_RIGHT:
        return Qt::RightToolBarArea;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return Qt::BottomToolBarArea;
    default:
        return Qt::TopToolBarArea;
    }
}

// The way back from a Qt area to a dock bar id. It takes an int because GetDockBarID passes dock
// areas and tool bar areas alike: Qt gives both enums the same values for the same sides. No area
// at all gives 0.
UINT DockBarOf(int area) {
    switch (area) {
    case Qt::LeftDockWidgetArea:
        return AFX_IDW_DOCKBAR_LEFT;
    case Qt::RightDockWidgetArea:
        return AFX_IDW_DOCKBAR_RIGHT;
    case Qt::TopDockWidgetArea:
        return AFX_IDW_DOCKBAR_TOP;
    case Qt::BottomDockWidgetArea:
        return AFX_IDW_DOCKBAR_BOTTOM;
    default:
        return 0;
    }
}

// The CBRS_ALIGN_ bit of a dock bar.
DWORD AlignOf(UINT dockBarId) {
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_LEFT:
        return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT:
        return CBRS_ALIGN_RIGHT;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return CBRS_ALIGN_BOTTOM;
    default:
        return CBRS_ALIGN_TOP;
    }
}

// Each bit is tested by itself, so sides combine freely: left and right bits give both areas. An
// align of 0 gives an empty set, which lets the bar dock nowhere.
Qt::DockWidgetAreas DockAreas(DWORD align) {
    Qt::DockWidgetAreas areas;
    if (align & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftDockWidgetArea;
    if (align & CBRS_ALIGN_TOP)
        areas |= Qt::TopDockWidgetArea;
    if (align & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightDockWidgetArea;
    if (align & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomDockWidgetArea;
    return areas;
}

Qt::ToolBarAreas ToolAreas(DWORD align) {
    Qt::ToolBarAreas areas;
    if (align & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftToolBarArea;
    if (align & CBRS_ALIGN_TOP)
        areas |= Qt::TopToolBarArea;
    if (align & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightToolBarArea;
    if (align & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomToolBarArea;
    return areas;
}

// Watches a dock widget for size changes and moves between sides.
class CDockWatcher : public QObject {
public:
    CDockWatcher(QObject* parent, std::function<void(int, int)> resized)
        : QObject(parent), m_resized(std::move(resized)) {}

protected:
    // Installed on the dock widget itself. Qt has already stored the new geometry when it sends
    // the resize event, so size() is the new size. Returning false lets the event go on to the
    // dock, which still has to lay out its content.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const QSize size = static_cast<QWidget*>(watched)->size();
            m_resized(size.width(), size.height());
        }
        return false;
    }

private:
    std::function<void(int, int)> m_resized;
};

// Records the point of every left press on a tree, before the tree acts on
// it, and tells the tree's window.
class CPressWatcher : public QObject {
public:
    CPressWatcher(QObject* parent, std::function<void(QPoint)> pressed)
        : QObject(parent), m_pressed(std::move(pressed)) {}

protected:
    // Returning false leaves the press to the tree, which then selects or expands as usual. The
    // position is in the coordinates of the watched widget, here the tree's viewport.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                m_pressed(mouse->position().toPoint());
        }
        return false;
    }

private:
    std::function<void(QPoint)> m_pressed;
};

} // namespace

// ---- Control bars ----

CControlBar::~CControlBar() {
    // A bar destroyed without DestroyWindow must still leave the frame's list, or the frame would
    // walk a dead pointer in LoadBarState. After DestroyWindow m_frame is null and nothing is left
    // to do.
    if (m_frame != nullptr) {
        auto& bars = m_frame->m_bars;
        bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    }
}

// The object name, such as "Bar7" for id 7, is the key by which Qt's saveState and restoreState
// match a bar to its stored place. Ids must therefore differ between the bars of a frame and stay
// the same from run to run. The list is not checked for duplicates, so call this once for a bar.
void CControlBar::SetBar(CFrameWnd* frame, QWidget* bar, UINT id) {
    m_frame = frame;
    m_bar = bar;
    bar->setObjectName(QStringLiteral("Bar%1").arg(id));
    frame->m_bars.push_back(this);
}

BOOL CControlBar::DestroyWindow() {
    QWidget* bar = m_bar;
    // Must be asked before the base destroys the window. A tool bar or status bar is its own
    // window, while a docking bar's window is the content inside the dock widget, and the dock
    // then has to be deleted separately below.
    const bool ownWidget = bar != nullptr && bar == GetWidget();
    if (m_frame != nullptr) {
        auto& bars = m_frame->m_bars;
        bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    }
    // Cleared before the window goes, so that IsVisible, IsFloating and GetDockBarID answer as for
    // no bar if they are called during the destruction.
    m_bar = nullptr;
    const BOOL done = CWnd::DestroyWindow();
    // A dock widget around the bar's window goes with it.
    if (bar != nullptr && !ownWidget)
        detail::DeleteWidget(bar);
    m_frame = nullptr;
    return done;
}

// Asks whether the bar was hidden, not whether it is on the screen now: a bar set visible counts
// as visible even while the frame itself has not been shown yet.
BOOL CControlBar::IsVisible() const {
    return m_bar != nullptr && !m_bar->isHidden();
}

// Call it once the bar's widget exists, as the sides are handed to Qt here. With an align of 0 a
// tool bar becomes fixed, while a dock widget keeps its features and can still float. For any
// other widget, such as the status bar, the value is just stored.
void CControlBar::EnableDocking(DWORD align) {
    m_dockAlign = align & CBRS_ALIGN_ANY;
    if (auto* dock = qobject_cast<QDockWidget*>(m_bar)) {
        dock->setAllowedAreas(DockAreas(m_dockAlign));
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
    } else if (auto* tools = qobject_cast<QToolBar*>(m_bar)) {
        tools->setAllowedAreas(ToolAreas(m_dockAlign));
        tools->setMovable(m_dockAlign != 0);
        tools->setFloatable(m_dockAlign != 0);
    }
}

// 0 stands for a bar that is floating, has no widget or frame, or is neither a dock widget nor a
// tool bar. Floating is tested first because Qt still remembers a dock area for a floating bar.
UINT CControlBar::GetDockBarID() const {
    if (m_frame == nullptr || m_frame->GetMainWindow() == nullptr || m_bar == nullptr || IsFloating())
        return 0;
    QMainWindow* main = m_frame->GetMainWindow();
    if (auto* dock = qobject_cast<QDockWidget*>(m_bar))
        return DockBarOf(main->dockWidgetArea(dock));
    if (auto* tools = qobject_cast<QToolBar*>(m_bar))
        return DockBarOf(main->toolBarArea(tools));
    return 0;
}

BOOL CControlBar::IsFloating() const {
    if (auto* dock = qobject_cast<QDockWidget*>(m_bar))
        return dock->isFloating();
    if (auto* tools = qobject_cast<QToolBar*>(m_bar))
        return tools->isFloating();
    return FALSE;
}

void CControlBar::SetBarTitle(const char* title) {
    if (m_bar != nullptr)
        m_bar->setWindowTitle(QString::fromUtf8(title != nullptr ? title : ""));
}

// ---- Tool bars ----

BOOL CToolBar::CreateEx(CFrameWnd* parent, DWORD ctrlStyle, DWORD style, UINT id) {
    // No widget is made here. The frame, styles and id are kept for LoadToolBar, which must follow
    // and which reads WS_VISIBLE from the full style in m_style.
    if (parent == nullptr || parent->GetMainWindow() == nullptr || GetWidget() != nullptr)
        return FALSE;
    m_frame = parent;
    m_style = style;
    m_barStyle = style & 0xFFFF;
    m_id = id;
    (void)ctrlStyle;
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT resourceId) {
    // Fails without an earlier CreateEx, which sets m_frame, and also on a second load, since the
    // bar then already has its widget.
    if (m_frame == nullptr || GetWidget() != nullptr)
        return FALSE;
    const std::vector<UINT>* buttons = AfxGetResourceBundle().FindToolBar(resourceId);
    if (buttons == nullptr)
        return FALSE;
    QToolBar* bar = m_frame->AddToolBar(resourceId);
    if (bar == nullptr)
        return FALSE;
    m_buttons = *buttons;
    CFrameWnd* frame = m_frame;
    m_frame = nullptr;
    // The bar is registered under the id given to CreateEx and not under the resource id, so its
    // stored place depends on the former.
    SetBar(frame, bar, m_id);
    AttachWidget(bar, frame, m_id);
    bar->setVisible((m_style & WS_VISIBLE) != 0);
    return TRUE;
}

// ---- Status bar ----

BOOL CStatusBar::Create(CFrameWnd* parent, DWORD style, UINT id) {
    if (parent == nullptr || parent->GetMainWindow() == nullptr || GetWidget() != nullptr)
        return FALSE;
    // QMainWindow makes its status bar on the first call and owns it; later calls give the same
    // one.
    m_status = parent->GetMainWindow()->statusBar();
    SetBar(parent, m_status, id);
    AttachWidget(m_status, parent, id);
    m_barStyle = style & 0xFFFF;
    m_status->setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    // A null list is accepted with a count of 0, which simply removes the panes.
    if (m_status == nullptr || (ids == nullptr && count > 0) || count < 0)
        return FALSE;
    // Deleting a label also takes it out of the status bar. The vector must be cleared right
    // after, as its pointers are dead from here.
    for (QLabel* pane : m_panes)
        delete pane;
    m_panes.clear();
    m_ids.assign(ids, ids + count);
    for (int i = 0; i < count; ++i) {
        auto* pane = new QLabel(m_status);
        pane->setObjectName(QStringLiteral("Pane%1").arg(ids[i]));
        // With the ids {0, 7, 8}, pane 0 stretches for messages, and panes 1 and 2 stand at the
        // right with the bundle's strings 7 and 8 as their first text. A string the bundle lacks
        // leaves the pane empty.
        if (ids[i] == 0) {
            // The message pane takes the room the others leave.
            m_status->addWidget(pane, 1);
        } else {
            const std::string* text = AfxGetResourceBundle().FindString(ids[i]);
            if (text != nullptr)
                pane->setText(QString::fromStdString(*text));
            pane->setMinimumWidth(120);
            pane->setFrameShape(QFrame::StyledPanel);
            // Permanent widgets sit at the right end, and Qt does not cover them with temporary
            // messages.
            m_status->addPermanentWidget(pane);
        }
        // Panes and ids are filled in the same order, so the index CommandToIndex finds in m_ids
        // is the one SetPaneText and GetPaneText take.
        m_panes.push_back(pane);
    }
    return TRUE;
}

// With the same id given twice the first pane is found; -1 means no pane has it, and SetPaneText
// refuses that index.
int CStatusBar::CommandToIndex(UINT id) const {
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    return it == m_ids.end() ? -1 : static_cast<int>(it - m_ids.begin());
}

BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL update) {
    if (index < 0 || index >= static_cast<int>(m_panes.size()))
        return FALSE;
    m_panes[static_cast<size_t>(index)]->setText(QString::fromUtf8(text != nullptr ? text : ""));
    if (update)
        m_panes[static_cast<size_t>(index)]->update();
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const {
    if (index < 0 || index >= static_cast<int>(m_panes.size()))
        return CString();
    return CString(m_panes[static_cast<size_t>(index)]->text().toStdString().c_str());
}

// ---- Docking bars ----

BOOL CDockingBar::CreateDockingBar(CFrameWnd* frame, const char* title, UINT id, DWORD style, CSize size) {
    if (frame == nullptr || frame->GetMainWindow() == nullptr || GetWidget() != nullptr)
        return FALSE;
    QMainWindow* main = frame->GetMainWindow();
    m_dock = new QDockWidget(QString::fromUtf8(title != nullptr ? title : ""), main);
    m_dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                        QDockWidget::DockWidgetFloatable);
    // Registered before WM_CREATE is sent, so the bar's creation handler can already call
    // EnableDocking or SetBarTitle on it.
    SetBar(frame, m_dock, id);
    m_barStyle = style & 0xFFFF;
    auto* content = new QWidget(m_dock);
    // Each side is at least 1 pixel: a size of 0 by 200 becomes 1 by 200.
    content->resize(std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1));
    m_dock->setWidget(content);
    AttachWidget(content, frame, id);
    // The bar's own creation answers -1 when it fails.
    if (SendMessage(WM_CREATE) == -1 || GetWidget() == nullptr) {
        // Undoes everything done so far: the bar leaves the frame's list, and the dock widget goes
        // along with its content. The missing window is tested too, because the creation handler
        // may have destroyed it.
        DestroyWindow();
        return FALSE;
    }
    // A new bar starts on the left; DockControlBar moves it elsewhere. The signals are connected
    // after this, so the first placing does not call OnDockStateChanged.
    main->addDockWidget(Qt::LeftDockWidgetArea, m_dock);
    m_dock->setVisible((style & WS_VISIBLE) != 0);
    // The content widget is the context of both connections and the parent of the watcher. When it
    // is deleted they end with it, so none of the lambdas can run on a bar whose window is gone.
    QObject::connect(m_dock, &QDockWidget::dockLocationChanged, content, [this] { OnDockStateChanged(); });
    QObject::connect(m_dock, &QDockWidget::topLevelChanged, content, [this] { OnDockStateChanged(); });
    m_dock->installEventFilter(new CDockWatcher(content, [this](int cx, int cy) { OnBarSize(cx, cy); }));
    return TRUE;
}

// Docked, a bar's size counts in one direction, as the main window decides the other. A size of
// 200 by 300 makes a bar at the left or right 200 wide, and one at the top or bottom 300 high.
// Floating, both count.
void CDockingBar::ApplyBarSize(CSize size) {
    if (m_dock == nullptr || m_frame == nullptr || m_frame->GetMainWindow() == nullptr)
        return;
    if (m_dock->isFloating()) {
        // A floating bar is never made larger than its screen.
        int cx = static_cast<int>(size.cx);
        int cy = static_cast<int>(size.cy);
        // The free area of the screen is the limit: asking for 3000 pixels of width where 1920 are
        // available gives 1920.
        if (QScreen* screen = m_dock->screen()) {
            cx = std::min(cx, screen->availableGeometry().width());
            cy = std::min(cy, screen->availableGeometry().height());
        }
        m_dock->resize(cx, cy);
        return;
    }
    QMainWindow* main = m_frame->GetMainWindow();
    const Qt::DockWidgetArea area = main->dockWidgetArea(m_dock);
    if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)
        main->resizeDocks({m_dock}, {static_cast<int>(size.cx)}, Qt::Horizontal);
    else if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea)
        main->resizeDocks({m_dock}, {static_cast<int>(size.cy)}, Qt::Vertical);
}

// The whole dock widget is measured, its title bar included, which is also the size OnBarSize is
// told.
CSize CDockingBar::GetBarSize() const {
    if (m_dock == nullptr)
        return CSize(0, 0);
    return CSize(m_dock->width(), m_dock->height());
}

// ---- The frame's bars ----

void CFrameWnd::EnableDocking(DWORD align) {
    // Nesting and tabbing are switched on whatever `align` holds. DockControlBar goes by the sides
    // of the bar itself, not by this value.
    m_dockAlign = align & CBRS_ALIGN_ANY;
    if (m_main != nullptr)
        m_main->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                               QMainWindow::AllowTabbedDocks);
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId) {
    if (m_main == nullptr || bar == nullptr || bar->m_bar == nullptr)
        return;
    // A side the bar may not dock at gives way to the first side it may.
    const DWORD allowed = bar->m_dockAlign != 0 ? bar->m_dockAlign : CBRS_ALIGN_ANY;
    // A bar with no sides set counts as allowed everywhere. The order tried is top, left, right,
    // bottom: a bar allowing left and right that is asked to the top goes to the left.
    if ((allowed & AlignOf(dockBarId)) == 0) {
        for (const UINT id :
             {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_BOTTOM}) {
            if (allowed & AlignOf(id)) {
                dockBarId = id;
                break;
            }
        }
    }
    if (auto* dock = qobject_cast<QDockWidget*>(bar->m_bar)) {
        // Read before the move and set again after it, so that docking a hidden bar leaves it
        // hidden and a shown one stays shown. The tool bar branch does the same.
        const bool shown = !dock->isHidden();
        dock->setFloating(false);
        m_main->addDockWidget(AreaOf(dockBarId), dock);
        dock->setVisible(shown);
    } else if (auto* tools = qobject_cast<QToolBar*>(bar->m_bar)) {
        const bool shown = !tools->isHidden();
        // Adding a tool bar the main window already has moves it to the new side.
        m_main->addToolBar(ToolAreaOf(dockBarId), tools);
        tools->setVisible(shown);
    }
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL) {
    if (bar == nullptr || bar->m_bar == nullptr)
        return;
    bar->m_bar->setVisible(show != FALSE);
}

void CFrameWnd::SaveBarState(const char* profile) const {
    if (m_main == nullptr || profile == nullptr)
        return;
    // Qt's state is binary and the settings hold text, hence the base64. The temporary array lives
    // until the call returns, so passing its constData is valid. Without an application object
    // nothing is stored.
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(profile, "Layout", m_main->saveState().toBase64().constData());
}

// Call it after the bars have been made: Qt restores places for the bars it finds by object name.
void CFrameWnd::LoadBarState(const char* profile) {
    if (m_main == nullptr || profile == nullptr)
        return;
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    const std::string text = app->GetProfileString(profile, "Layout", "").Str();
    if (text.empty())
        return;
    const QByteArray state = QByteArray::fromBase64(QByteArray::fromStdString(text));
    if (state.isEmpty() || !m_main->restoreState(state))
        return;
    // A floating bar that no screen shows any more docks again, at its first
    // allowed side.
    for (CControlBar* bar : m_bars) {
        auto* dock = qobject_cast<QDockWidget*>(bar->m_bar);
        if (dock == nullptr || !dock->isFloating())
            continue;
        const QRect place = dock->frameGeometry();
        bool seen = false;
        // Overlapping a screen by any part is enough. With one screen 1920 wide, a bar stored at x
        // = 2000 overlaps nothing and is docked below.
        for (QScreen* screen : QGuiApplication::screens())
            seen = seen || screen->availableGeometry().intersects(place);
        if (!seen || place.width() <= 0 || place.height() <= 0) {
            // The order here is left, right, top. A bar that allows just the bottom gets the top
            // here, and DockControlBar then turns that into the bottom.
            const UINT side = (bar->m_dockAlign & CBRS_ALIGN_LEFT) != 0    ? AFX_IDW_DOCKBAR_LEFT
                              : (bar->m_dockAlign & CBRS_ALIGN_RIGHT) != 0 ? AFX_IDW_DOCKBAR_RIGHT
                                                                           : AFX_IDW_DOCKBAR_TOP;
            DockControlBar(bar, side);
        }
    }
}

// ---- Tree control ----

struct TTreeItem {};

namespace {

// A tree handle is the Qt item's address under another type, so it is good for as long as the item
// lives. After DeleteAllItems every handle kept from before is dangling.
QTreeWidgetItem* ItemOf(HTREEITEM item) {
    return reinterpret_cast<QTreeWidgetItem*>(item);
}

HTREEITEM HandleOf(QTreeWidgetItem* item) {
    return reinterpret_cast<HTREEITEM>(item);
}

// A role in Qt's user range, so the caller's number never mixes with the item's text or icon.
constexpr int kDataRole = Qt::UserRole + 1;

} // namespace

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (GetWidget() != nullptr || parent == nullptr || parent->GetWidget() == nullptr)
        return FALSE;
    auto* tree = new QTreeWidget(parent->GetWidget());
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setRootIsDecorated(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setDragEnabled(false);
    // RECT's right and bottom lie just outside the area, so the differences are the full size: 10
    // to 110 is 100 wide.
    tree->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    tree->setVisible((style & WS_VISIBLE) != 0);
    m_nativePaint = true;
    AttachControl(tree, parent, id);
    return TRUE;
}

QTreeWidget* CTreeCtrl::Tree() const {
    return qobject_cast<QTreeWidget*>(GetWidget());
}

void CTreeCtrl::BindWidget(QWidget* widget) {
    auto* tree = qobject_cast<QTreeWidget*>(widget);
    if (tree == nullptr)
        return;
    // Qt sends this for changes made by the program as well as by the user, so SelectItem also
    // leads to TVN_SELCHANGED.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, BindingContext(),
                     [this] { NotifyParent(TVN_SELCHANGED); });
    // Mouse events of a tree arrive at its viewport, so the watcher must be installed there. The
    // point is stored before the parent is told, so it is ready for the handler. The tree has not
    // acted on the press yet: GetSelectedItem still gives the old item at NM_CLICK, and HitTest
    // with the point gives the pressed one.
    tree->viewport()->installEventFilter(new CPressWatcher(BindingContext(), [this](QPoint at) {
        m_press = POINT{at.x(), at.y()};
        NotifyParent(NM_CLICK);
    }));
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, HTREEITEM parent) {
    QTreeWidget* tree = Tree();
    if (tree == nullptr)
        return nullptr;
    const QString label = QString::fromUtf8(text != nullptr ? text : "");
    // Both constructors append, so the item becomes the last child of its parent, or the last
    // top-level item for a null parent. Qt's tree owns it from then on.
    QTreeWidgetItem* item = parent != nullptr ? new QTreeWidgetItem(ItemOf(parent), QStringList{label})
                                              : new QTreeWidgetItem(tree, QStringList{label});
    return HandleOf(item);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    if (item == nullptr)
        return FALSE;
    ItemOf(item)->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

// A null item and one whose data was never set both give 0, the same as a stored 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    return item != nullptr ? static_cast<DWORD_PTR>(ItemOf(item)->data(0, kDataRole).toULongLong()) : 0;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    return item != nullptr ? CString(ItemOf(item)->text(0).toStdString().c_str()) : CString();
}

BOOL CTreeCtrl::DeleteAllItems() {
    QTreeWidget* tree = Tree();
    if (tree == nullptr)
        return FALSE;
    // Clearing changes the current item, which BindWidget's connection reports as a selection
    // change, so the quiet guard must be in place before clear().
    CQuiet quiet(this);
    tree->clear();
    return TRUE;
}

// Walks the items of every level, those under collapsed parents included.
UINT CTreeCtrl::GetCount() const {
    QTreeWidget* tree = Tree();
    if (tree == nullptr)
        return 0;
    UINT count = 0;
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
        ++count;
    return count;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    QTreeWidget* tree = Tree();
    return tree != nullptr ? HandleOf(tree->currentItem()) : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    QTreeWidget* tree = Tree();
    if (tree == nullptr)
        return FALSE;
    tree->setCurrentItem(ItemOf(item));
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    QTreeWidget* tree = Tree();
    return tree != nullptr && tree->topLevelItemCount() > 0 ? HandleOf(tree->topLevelItem(0)) : nullptr;
}

// A null item stands for the invisible root, so a walk over the tree can start with
// GetChildItem(nullptr) and go on with GetNextSiblingItem.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    if (item == nullptr)
        return GetRootItem();
    QTreeWidgetItem* it = ItemOf(item);
    return it->childCount() > 0 ? HandleOf(it->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    QTreeWidget* tree = Tree();
    if (tree == nullptr || item == nullptr)
        return nullptr;
    QTreeWidgetItem* it = ItemOf(item);
    // An item without a parent is looked up among the top-level items instead. After the last of
    // three siblings, index 2, the test 3 < 3 fails and null ends the walk. Each call searches for
    // the index, so long lists cost more per step.
    if (QTreeWidgetItem* parent = it->parent()) {
        const int index = parent->indexOfChild(it);
        return index + 1 < parent->childCount() ? HandleOf(parent->child(index + 1)) : nullptr;
    }
    const int index = tree->indexOfTopLevelItem(it);
    return index + 1 < tree->topLevelItemCount() ? HandleOf(tree->topLevelItem(index + 1)) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    return item != nullptr ? HandleOf(ItemOf(item)->parent()) : nullptr;
}

// The point is in viewport coordinates, the same ones the press watcher delivers; empty space
// gives null.
HTREEITEM CTreeCtrl::HitTest(POINT point) const {
    QTreeWidget* tree = Tree();
    return tree != nullptr ? HandleOf(tree->itemAt(QPoint(point.x, point.y))) : nullptr;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect) const {
    QTreeWidget* tree = Tree();
    if (tree == nullptr || item == nullptr || rect == nullptr)
        return FALSE;
    const QRect r = tree->visualItemRect(ItemOf(item));
    // Qt gives an empty rectangle for an item that is not laid out, such as one under a collapsed
    // parent. QRect's right and bottom are the last pixels inside and RECT's are one past them:
    // left 20 and width 100 give right() 119, stored as 120.
    if (r.isEmpty())
        return FALSE;
    *rect = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    return TRUE;
}

// ---- Tab control ----

// ---- Image list ----

CImageList::CImageList() : m_icons(std::make_unique<std::vector<QIcon>>()) {}

// Defaulted here because deleting the vector needs QIcon as a complete type.
CImageList::~CImageList() = default;

// Cuts the strip into pictures `cx` wide and as high as the strip itself; the height argument is
// not used. A strip 50 wide with cx 16 gives three pictures, and the 2 pixels left over are
// dropped. A failed call keeps the earlier pictures, as the checks come before the clearing.
BOOL CImageList::Create(UINT bitmapId, int cx, int, COLORREF mask) {
    const QImage* strip = LoadBitmapResource(bitmapId);
    if (strip == nullptr || cx <= 0 || strip->width() < cx || strip->height() <= 0)
        return FALSE;
    m_icons->clear();
    // COLORREF and QRgb keep red and blue in opposite places, so the mask is rebuilt from its
    // parts. The comparison below leaves alpha out, so a pixel of the mask colour becomes fully
    // transparent whatever its alpha was.
    const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    for (int left = 0; left + cx <= strip->width(); left += cx) {
        QImage picture = strip->copy(left, 0, cx, strip->height()).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xFFFFFFu) == (key & 0xFFFFFFu))
                    picture.setPixel(x, y, 0);
        m_icons->push_back(QIcon(QPixmap::fromImage(picture)));
    }
    return TRUE;
}

int CImageList::GetImageCount() const {
    return static_cast<int>(m_icons->size());
}

// The pointer leads into the list's own vector, so the next successful Create makes it invalid.
const QIcon* CImageList::GetIcon(int index) const {
    return index >= 0 && index < GetImageCount() ? &(*m_icons)[static_cast<size_t>(index)] : nullptr;
}

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (GetWidget() != nullptr || parent == nullptr || parent->GetWidget() == nullptr)
        return FALSE;
    // The tabs along the lower edge; the room above is the display area,
    // which the windows the tabs choose cover.
    auto* box = new QWidget(parent->GetWidget());
    auto* tabs = new QTabBar(box);
    tabs->setObjectName(QStringLiteral("Tabs"));
    tabs->setShape(QTabBar::RoundedSouth);
    tabs->setExpanding(false);
    tabs->setFocusPolicy(Qt::NoFocus);
    // Tabs that may take several rows stand as buttons in as many rows as
    // their whole captions need; the tab bar behind them keeps the tabs and
    // the selection.
    if (style & kTabsMultiLine) {
        auto* rows = new QWidget(box);
        rows->setObjectName(QStringLiteral("TabRows"));
        auto* group = new QButtonGroup(rows);
        group->setExclusive(true);
        tabs->hide();
        // The link runs both ways without looping: setChecked does not send idClicked, and setting
        // the index a tab bar already has sends nothing. The button may be missing while a tab is
        // being inserted, as its buttons are rebuilt afterwards.
        QObject::connect(tabs, &QTabBar::currentChanged, rows, [group](int index) {
            if (QAbstractButton* button = group->button(index))
                button->setChecked(true);
        });
        QObject::connect(group, &QButtonGroup::idClicked, tabs,
                         [tabs](int index) { tabs->setCurrentIndex(index); });
    }
    box->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    box->setVisible((style & WS_VISIBLE) != 0);
    m_nativePaint = true;
    AttachControl(box, parent, id);
    // Comes after the attaching, because the strip is found through GetWidget.
    PlaceStrip();
    return TRUE;
}

LRESULT CTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE)
        PlaceStrip();
    return CWnd::WindowProc(message, wParam, lParam);
}

// Looked up by name each time rather than kept, so it gives null once the control's window is
// gone.
QTabBar* CTabCtrl::Tabs() const {
    QWidget* box = GetWidget();
    return box != nullptr ? box->findChild<QTabBar*>(QStringLiteral("Tabs")) : nullptr;
}

void CTabCtrl::BindWidget(QWidget* widget) {
    auto* tabs = widget->findChild<QTabBar*>(QStringLiteral("Tabs"));
    if (tabs == nullptr)
        return;
    // Button rows need no connection of their own: a click sets the tab bar's index, and that
    // change arrives here.
    QObject::connect(tabs, &QTabBar::currentChanged, BindingContext(),
                     [this] { NotifyParent(TCN_SELCHANGE); });
}

int CTabCtrl::InsertItem(int index, const char* text, LPARAM data) {
    QTabBar* tabs = Tabs();
    if (tabs == nullptr)
        return -1;
    // The first tab put into an empty bar becomes current, and Qt signals that as a selection
    // change; the guard covers it.
    CQuiet quiet(this);
    // Positions outside the range move to the nearest end: with 3 tabs, -1 becomes 0 and 99
    // becomes 3.
    index = std::clamp(index, 0, tabs->count());
    const int at = tabs->insertTab(index, QString::fromUtf8(text != nullptr ? text : ""));
    tabs->setTabToolTip(at, tabs->tabText(at));
    // m_data runs parallel to the tabs, entry i belonging to tab i, so it must be inserted at the
    // position Qt answered.
    m_data.insert(m_data.begin() + at, data);
    RebuildTabButtons();
    PlaceStrip();
    return at;
}

// All the buttons are made anew, because each one's id in the group is its tab's index and an
// insertion in the middle shifts those after it. A control without button rows returns early.
void CTabCtrl::RebuildTabButtons() {
    QTabBar* tabs = Tabs();
    auto* rows = GetWidget()->findChild<QWidget*>(QStringLiteral("TabRows"));
    if (tabs == nullptr || rows == nullptr)
        return;
    for (QToolButton* button : rows->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        delete button;
    for (int i = 0; i < tabs->count(); ++i)
        AddTabButton(i);
}

int CTabCtrl::InsertItem(int index, const char* text, int image, LPARAM data) {
    const int at = InsertItem(index, text, data);
    QTabBar* tabs = Tabs();
    if (at >= 0 && tabs != nullptr && m_images != nullptr) {
        // An image index outside the list gives no icon, and the tab stays with text alone. With
        // an icon the button gets wider, so the buttons are rebuilt and the strip is placed a
        // second time.
        if (const QIcon* icon = m_images->GetIcon(image)) {
            tabs->setTabIcon(at, *icon);
            RebuildTabButtons();
            PlaceStrip();
        }
    }
    return at;
}

namespace {

// The places of the tab buttons in rows `width` pixels wide, from the top
// left; the height of the rows.
int LayTabRows(const QWidget* rows, int width, std::vector<QRect>* places) {
    // The children come in the order they were made, which is tab order because RebuildTabButtons
    // appends from the first tab to the last.
    const QList<QToolButton*> buttons =
        rows->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    int x = 0, y = 0, rowHeight = 0;
    for (const QToolButton* button : buttons) {
        const QSize size = button->sizeHint();
        // With a width of 200 and buttons of 90 by 20, two stand at x = 0 and 90; the third would
        // end at 270, so it starts a row at y = 20 and the height is 40. The test x > 0 lets a
        // button wider than the row stand alone rather than leave an empty row above it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        if (places != nullptr)
            places->push_back(QRect(QPoint(x, y), size));
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
    return y + rowHeight;
}

} // namespace

int CTabCtrl::StripHeight(int width) const {
    QTabBar* tabs = Tabs();
    const QWidget* box = GetWidget();
    if (tabs == nullptr || box == nullptr)
        return 0;
    if (const auto* rows = box->findChild<QWidget*>(QStringLiteral("TabRows")))
        return LayTabRows(rows, width, nullptr);
    return tabs->sizeHint().height();
}

void CTabCtrl::PlaceStrip() {
    // The strip lies along the lower edge, as tall as its tabs need (also
    // for tabs added while the control is hidden), across the whole width.
    QTabBar* tabs = Tabs();
    if (tabs == nullptr)
        return;
    const QWidget* box = GetWidget();
    // Never taller than the control, so the top of the strip computed below cannot become
    // negative.
    const int height = std::min(StripHeight(box->width()), box->height());
    if (auto* rows = box->findChild<QWidget*>(QStringLiteral("TabRows"))) {
        std::vector<QRect> places;
        // Laid out with the same width as in StripHeight, so the rows match the height just
        // computed.
        LayTabRows(rows, box->width(), &places);
        const QList<QToolButton*> buttons =
            rows->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
        for (qsizetype i = 0; i < buttons.size() && i < static_cast<qsizetype>(places.size()); ++i)
            buttons[i]->setGeometry(places[static_cast<size_t>(i)]);
        rows->setGeometry(0, box->height() - height, box->width(), height);
        return;
    }
    tabs->setGeometry(0, box->height() - height, box->width(), height);
}

// A multi-row tab strip's button for the tab at `at` (appended in order).
void CTabCtrl::AddTabButton(int at) {
    QTabBar* tabs = Tabs();
    auto* rows = GetWidget()->findChild<QWidget*>(QStringLiteral("TabRows"));
    if (tabs == nullptr || rows == nullptr)
        return;
    auto* group = rows->findChild<QButtonGroup*>();
    auto* button = new QToolButton(rows);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(tabs->tabText(at));
    button->setIcon(tabs->tabIcon(at));
    button->setToolTip(tabs->tabToolTip(at));
    button->setChecked(tabs->currentIndex() == at);
    // Qt keeps a child added to an already visible parent hidden until it is shown.
    button->show();
    // The id must be the tab's index: both connections made in Create use one as the other.
    group->addButton(button, at);
}

// Tabs take their icon when they are inserted, so a new list affects later insertions and leaves
// the present tabs as they are.
CImageList* CTabCtrl::SetImageList(CImageList* images) {
    CImageList* old = m_images;
    m_images = images;
    return old;
}

int CTabCtrl::GetItemCount() const {
    QTabBar* tabs = Tabs();
    return tabs != nullptr ? tabs->count() : 0;
}

LPARAM CTabCtrl::GetItemData(int index) const {
    return index >= 0 && index < static_cast<int>(m_data.size()) ? m_data[static_cast<size_t>(index)] : 0;
}

int CTabCtrl::GetCurSel() const {
    QTabBar* tabs = Tabs();
    return tabs != nullptr ? tabs->currentIndex() : -1;
}

int CTabCtrl::SetCurSel(int index) {
    QTabBar* tabs = Tabs();
    if (tabs == nullptr || index < 0 || index >= tabs->count())
        return -1;
    // The answer is the earlier selection, -1 if there was none, and also -1 for a refused index.
    // The change is made under the quiet guard, unlike SelectItem of the tree.
    const int previous = tabs->currentIndex();
    CQuiet quiet(this);
    tabs->setCurrentIndex(index);
    return previous;
}

// Just the lower edge moves, since the strip lies there. With a strip of 24, a bottom of 300
// becomes 276 for the display area, and `larger` goes from 276 back to 300. In rows the strip's
// height depends on the rectangle's width, so pass the control's full width. A strip taller than
// the rectangle leaves it empty, not inverted.
void CTabCtrl::AdjustRect(BOOL larger, RECT* rect) const {
    if (rect == nullptr)
        return;
    QTabBar* tabs = Tabs();
    const int strip = tabs != nullptr ? StripHeight(rect->right - rect->left) : 0;
    if (larger)
        rect->bottom += strip;
    else
        rect->bottom = std::max(rect->top, rect->bottom - strip);
}

} // namespace mfc
