// The map view: the whole map at 32 pixels per tile, top-down, scrolled in
// the main frame. It paints the terrain, the trees of the corner grid, the
// placed objects with their selection marks and the current tool's overlay
// into an off-screen image at least as large as the window, then copies the
// part that needs it to the window in one go. Every mouse and key event goes
// to the current editing tool; the document answers with update hints, and
// the view invalidates exactly what a hint names.
#pragma once

#include "compat/mfc/Tracker.h"
#include "compat/mfc/View.h"
#include "mapeditor/app/EditImage.h"
#include "mapeditor/model/EditGeometry.h"

#include <memory>
#include <vector>

class CEditDrawTarget;
class CObjectPaletteEntry;
class CQuorEditDoc;
class CSelection;
class CVisualObj;

// The view's private messages and commands.
enum : UINT {
    WM_EDITOR_STATUS = 1129,    // to the main frame: a status pane changes
    WM_PALETTE_NOTHING = 1130,  // from the palette: nothing to do
    WM_PALETTE_TERRAIN = 1133,  // terrain or cliff tool with a terrain
    WM_PALETTE_SCENERY = 1134,  // scenery tool with its entry
    WM_PALETTE_RESOURCE = 1135, // resource tool with its variant
    WM_PALETTE_TREES = 1136,    // tree tool with a tree kind
    WM_PALETTE_UNIT = 1137,     // unit tool with a race
    WM_PALETTE_BUILDING = 1138, // building tool with a race
    WM_PALETTE_ITEM = 1139,     // item tool with its image list and index
    WM_PALETTE_RUIN = 1140,     // ruin tool with its entry
    WM_PICK_AREA = 1141,        // area tool with a map rectangle
    WM_PALETTE_ERASE = 1142,    // patch-erasing tool
};
// wParam of WM_EDITOR_STATUS: the current player's name, the cursor's tile.
constexpr WPARAM STATUS_PLAYER = 61204;
constexpr WPARAM STATUS_CURSOR_TILE = 61205;

enum : UINT {
    ID_TOOL_SELECT = 32793,
    ID_TOOL_START_LOCATION = 33206,
    ID_BRUSH_0 = 32791,
    ID_BRUSH_1 = 32778,
    ID_BRUSH_3 = 32782,
    ID_BRUSH_5 = 32783,
    ID_BRUSH_7 = 32784,
    ID_BRUSH_9 = 32785,
    ID_PLAYER_1 = 33223, // to ID_PLAYER_9 = 33231
    ID_PLAYER_9 = 33231,
    ID_PLAYER_10 = 33243,
    ID_EDIT_DELETE = 32928,
    ID_TREE_ADD_MODE = 33245,
    ID_TREE_DENSITY_10 = 33246, // to 33255 for 100 per cent
    ID_TREE_DENSITY_100 = 33255,
    ID_FRAME_NEXT = 33278,
    ID_FRAME_PREVIOUS = 33279,
};

// Map pixels per tile.
constexpr int kTilePixels = 32;
// The tile where a preview waits while the cursor is outside the view.
constexpr int kPreviewParkTile = -200;

class CQuorEditView : public mfc::CScrollView {
public:
    CQuorEditView();
    ~CQuorEditView() override;

    // Makes the off-screen image at the screen's size first; FALSE when the
    // image or its drawing context cannot be made.
    BOOL Create(const char* className, const char* windowName, DWORD style, const mfc::RECT& rect,
                mfc::CWnd* parent, UINT id) override;

    // The document shown; the frame attaches it after every New and Open.
    void SetDocument(CQuorEditDoc* doc) { m_doc = doc; }
    CQuorEditDoc* GetDocument() const { return m_doc; }
    // The window that receives the status messages (the main frame).
    void SetFrame(mfc::CWnd* frame) { m_frame = frame; }
    mfc::CWnd* GetFrame() const { return m_frame; }

    void OnInitialUpdate() override;
    void OnUpdate(mfc::CView* sender, LPARAM hint, void* hintObject) override;
    void OnDraw(mfc::CDC* dc) override;

    // ---- Coordinates ----
    // A map rectangle to client coordinates, normalised.
    mfc::CRect LPtoDPRect(const mfc::CRect& rect) const;
    // A client point to map pixels.
    mfc::CPoint DPtoLPPoint(mfc::CPoint point) const;
    // Two client points to a map rectangle (not normalised).
    mfc::CRect DPtoLPRect(mfc::CPoint a, mfc::CPoint b) const;

    // ---- Scrolling ----
    // Scrolls so that the map point is in the middle of the client area.
    void CenterOn(mfc::CPoint point);
    void CenterOnObject(CVisualObj* obj);
    // Scrolls to (x, y), a map point when `logical`, else a device scroll
    // position; clamped to the scroll limits; the whole view is repainted.
    void ScrollTo(int x, int y, BOOL logical);
    // One step from the current position: 0 left, 1 up, 2 right, 3 down by
    // a line; 4 to 7 likewise by a page.
    void ScrollStep(int kind);
    // Scrolls by a line toward the side of the client area whose 16-pixel
    // border holds the point and puts the cursor back on the inner edge.
    // True when it scrolled (the caller then does nothing else for this move).
    bool EdgeScroll(mfc::CPoint point);

    // ---- Invalidation ----
    // The map rectangles that an update hint names (hint 0: the visible
    // part of the map).
    std::vector<TEditRect> HintRects(LPARAM hint, const void* hintObject) const;
    // The map rectangle that an object's images and overlay cover.
    static TEditRect ObjectRect(const CVisualObj* obj);
    // The client rectangle an object's images and overlay cover.
    void InvalidateObject(CVisualObj* obj);
    // The brush square of the terrain, tree and patch-erasing tools.
    void InvalidateBrush();
    // Invalidates a map rectangle.
    void InvalidateMapRect(const TEditRect& rect, BOOL erase = FALSE);

    // ---- Tool changes ----
    // The current tool's Deactivate, then a full repaint.
    void ReleaseTool();
    // Makes the tool of the current id current with a palette entry (null
    // for the select, start-location and area tools).
    void MakeToolCurrent(CObjectPaletteEntry* entry);

    // The cursor is over another window: the brush outline goes and the
    // preview waits off the map.
    void PutAwayCursorFollowers() { CursorLeft(); }

    // The select tool's band (a dotted rectangle in client coordinates)
    // shown or hidden; drawing it twice takes it away again.
    void DrawFocusBand(const mfc::CRect& rect);
    bool HasFocusBand() const { return m_bandShown; }
    void HideFocusBand() {
        if (m_bandShown)
            DrawFocusBand(m_band);
    }
    const mfc::CRect& FocusBand() const { return m_band; }

    // The map view of the program (the last one made that still lives);
    // null when there is none.
    static CQuorEditView* GetActiveView();

    // Whether this view holds the mouse capture.
    bool HasCapture() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(mfc::CDC* dc) override;
    BOOL OnSetCursor(mfc::CWnd* wnd, UINT hitTest, UINT message) override;
    void OnSize(UINT type, int cx, int cy) override;

    // The off-screen image and its drawing context.
    CEditMemDC offscreenDC;
    CEditImage offscreenBitmap;
    std::unique_ptr<CSelection> selection;
    mfc::CRectTracker areaTracker;
    bool showArea = false;
    // The objects of the paint in progress, in drawing order.
    std::vector<CVisualObj*> drawList;
    // The trees made for the paint in progress.
    std::vector<std::unique_ptr<CVisualObj>> paintTrees;
    bool eraseOnce = false;

private:
    bool CreateOffscreen(int width, int height);
    void DrawTerrain(const mfc::CRect& clip, const mfc::CRect& deviceClip);
    void DrawOverlay(CEditDrawTarget& target, const TEditRect& clip);
    LRESULT OnPaletteMessage(UINT message, LPARAM lParam);
    // The player commands: the owner of the selection with the select
    // tool, else the current tool's player.
    void SetPlayerCommand(int player);
    void SetBrushSize(int size);
    // The cursor left the client area: the brush outline goes and the
    // preview waits off the map.
    void CursorLeft();

    CQuorEditDoc* m_doc = nullptr;
    mfc::CWnd* m_frame = nullptr;
    mfc::CRect m_band;
    bool m_bandShown = false;
};
