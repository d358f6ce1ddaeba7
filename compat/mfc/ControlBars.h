// Control bars of a frame window over Qt's main window: tool bars made from
// the bundle's button lists, a status bar of panes, and docking bars (dock
// widgets) that hold a window of their own, which dock at the frame's sides,
// float and close to hide; the frame shows, hides, docks them and keeps
// their layout in the settings. Also the tree and tab controls that such
// bars hold.
#pragma once

#include "compat/mfc/App.h"

#include <memory>
#include <string>
#include <vector>

class QDockWidget;
class QIcon;
class QLabel;
class QStatusBar;
class QTabBar;
class QToolBar;
class QTreeWidget;

namespace mfc {

// The frame's four dock bars: where a bar is docked.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 59419;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 59420;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 59421;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 59422;
// The framework's tool bar and status bar ids (also their show commands).
constexpr UINT AFX_IDW_TOOLBAR = 59392;
constexpr UINT AFX_IDW_STATUS_BAR = 59393;

// Bar styles.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD TBSTYLE_FLAT = 0x0800;

// A bar of a frame. Its widget is what the frame lays out: a tool bar, the
// status bar, or a dock widget around the bar's own window.
class CControlBar : public CWnd {
public:
    CControlBar() = default;
    ~CControlBar() override;

    CFrameWnd* GetDockingFrame() const { return m_frame; }
    // Whether the bar has the visible style (shown by the frame, whether or
    // not the frame itself shows).
    BOOL IsVisible() const;
    DWORD GetBarStyle() const { return m_barStyle; }
    void SetBarStyle(DWORD style) { m_barStyle = style; }
    // The sides the bar may dock at (CBRS_ALIGN_ bits); 0 keeps it where it
    // is put.
    void EnableDocking(DWORD align);
    DWORD GetDockingAlign() const { return m_dockAlign; }
    // The dock bar that holds the bar (AFX_IDW_DOCKBAR_*); 0 while floating
    // or not docked.
    UINT GetDockBarID() const;
    BOOL IsFloating() const;
    // The bar's title (shown on its caption and in the frame's bar menu).
    void SetBarTitle(const char* title);

    // The widget the frame lays out (tool bar, status bar or dock widget).
    QWidget* GetBarWidget() const { return m_bar; }

    BOOL DestroyWindow() override;

protected:
    // Takes the widget that the frame lays out; `name` keeps it apart in the
    // saved layout.
    void SetBar(CFrameWnd* frame, QWidget* bar, UINT id);
    // The bar moved to another dock bar or floated.
    virtual void OnDockStateChanged() {}

    CFrameWnd* m_frame = nullptr;
    QWidget* m_bar = nullptr;
    DWORD m_barStyle = 0;
    DWORD m_dockAlign = 0;
    friend class CFrameWnd;
};

// A tool bar: its buttons are the commands of a button list of the bundle,
// with their prompts and tips, and follow the frame's update handlers.
class CToolBar : public CControlBar {
public:
    // Remembers the frame, styles and id; the bar is made by LoadToolBar.
    BOOL CreateEx(CFrameWnd* parent, DWORD ctrlStyle, DWORD style, UINT id);
    // The buttons of button list `resourceId`; FALSE without one.
    BOOL LoadToolBar(UINT resourceId);
    // The commands of the buttons, 0 for a separator.
    std::vector<UINT> GetButtons() const { return m_buttons; }

private:
    DWORD m_style = 0;
    std::vector<UINT> m_buttons;
};

// The frame's status bar: a message pane (prompts of commands) and panes
// of their own indicator ids.
class CStatusBar : public CControlBar {
public:
    BOOL Create(CFrameWnd* parent, DWORD style, UINT id);
    // The panes; id 0 is the message pane. FALSE when it has no window.
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    int CommandToIndex(UINT id) const;
    BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
    CString GetPaneText(int index) const;

private:
    std::vector<UINT> m_ids;
    std::vector<QLabel*> m_panes;
    QStatusBar* m_status = nullptr;
};

// A docking bar: the bar's own window (made here, with WM_CREATE) inside a
// dock widget of the frame. It docks at the sides its docking allows, floats,
// and its close button hides it.
class CDockingBar : public CControlBar {
public:
    // The window with `id` and the dock widget with `title`, `size` wide and
    // high; hidden unless `style` has WS_VISIBLE. FALSE when the frame has
    // no window or the bar has one already.
    BOOL CreateDockingBar(CFrameWnd* frame, const char* title, UINT id, DWORD style, CSize size);
    // Asks the frame to give the bar this size: along the cross axis of its
    // dock side when docked, the whole size when floating.
    void ApplyBarSize(CSize size);
    // The bar's present outer size.
    CSize GetBarSize() const;

protected:
    // The bar's size changed (by the user or the frame's layout).
    virtual void OnBarSize(int cx, int cy) {
        (void)cx;
        (void)cy;
    }

private:
    QDockWidget* m_dock = nullptr;
};

// ---- Controls ----

// A tree item; null is the root.
struct TTreeItem;
using HTREEITEM = TTreeItem*;

// A tree of text items, each with a data value. Selection changes notify the
// parent with TVN_SELCHANGED (the user's and the program's alike); a press
// of the left button with NM_CLICK before the selection changes.
class CTreeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Appends an item below `parent` (null: at the top).
    HTREEITEM InsertItem(const char* text, HTREEITEM parent = nullptr);
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    CString GetItemText(HTREEITEM item) const;
    BOOL DeleteAllItems();
    UINT GetCount() const;
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    // The item at a client point, null when none.
    HTREEITEM HitTest(POINT point) const;
    // The client rectangle of a shown item; FALSE when it does not show.
    BOOL GetItemRect(HTREEITEM item, RECT* rect) const;
    // Where the last left press of the mouse was, in client coordinates.
    POINT GetLastPressPoint() const { return m_press; }

protected:
    void BindWidget(QWidget* widget) override;

private:
    QTreeWidget* Tree() const;
    POINT m_press{-1, -1};
};

// A list of small pictures of one size, cut from a bitmap strip of the
// program's resources; the mask colour is left transparent.
class CImageList {
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Cuts bitmap `bitmapId` into pictures `cx` pixels wide (as high as the
    // bitmap); FALSE when the bitmap is unknown or narrower than one
    // picture. `grow` is how many more pictures the list makes room for at
    // a time (kept for the callers; the list grows as needed).
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    int GetImageCount() const;
    // The picture at `index`, null outside the list.
    const QIcon* GetIcon(int index) const;

private:
    std::unique_ptr<std::vector<QIcon>> m_icons;
};

// A row of tabs; a change by the user notifies the parent with
// TCN_SELCHANGE. The tabs sit at the lower edge of the control's rectangle;
// the rest is the display area for the windows that the tabs choose.
class CTabCtrl : public CWnd {
public:
    // The style bit of tabs that may take several rows.
    static constexpr DWORD kTabsMultiLine = 0x0200;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int InsertItem(int index, const char* text, LPARAM data = 0);
    // A tab with picture `image` of the control's image list (-1: none).
    int InsertItem(int index, const char* text, int image, LPARAM data);
    // The list the tabs take their pictures from (not owned); the old one.
    CImageList* SetImageList(CImageList* images);
    CImageList* GetImageList() const { return m_images; }
    int GetItemCount() const;
    LPARAM GetItemData(int index) const;
    int GetCurSel() const;
    // Selects a tab without a notification; -1 when out of range.
    int SetCurSel(int index);
    // The display area of a control rectangle (larger FALSE), or the control
    // rectangle of a display area (larger TRUE).
    void AdjustRect(BOOL larger, RECT* rect) const;

protected:
    void BindWidget(QWidget* widget) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    QTabBar* Tabs() const;
    void PlaceStrip();
    // The height of the tab strip across `width` pixels.
    int StripHeight(int width) const;
    void AddTabButton(int at);
    void RebuildTabButtons();
    std::vector<LPARAM> m_data;
    CImageList* m_images = nullptr;
};

} // namespace mfc
