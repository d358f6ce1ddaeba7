/*
 * Shows the map in a scrolling window and turns user input into calls on the current tool. That
 * tool's id, the brush sizes and the preview object live in the shared state behind EditState(); a
 * switch releases the old tool, sets the new id and its parameters, and then makes the tool
 * current. Changes arrive as hints or as map-pixel rectangles, which are shifted by the scroll
 * position and invalidated. The next paint builds ground, selection marks, objects, overlay and
 * rubber band in that order on an off-screen image, copies the dirty part to the window and draws
 * the area tracker over it.
 */
#include "mapeditor/app/QuorEditView.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/Colors.h"
#include "gamedata/ExportedImages.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/defs/TerrainTiles.h"
#include "mapeditor/app/MainFrame.h"
#include "mapeditor/app/MiniMap.h"
#include "mapeditor/app/ObjectPaletteEntry.h"
#include "mapeditor/model/DrawTarget.h"
#include "mapeditor/model/GameMap.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/RubberBand.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/QuorTool.h"
#include "mapeditor/tools/SelectTool.h"
#include "mapeditor/tools/Selection.h"

#include <algorithm>

namespace {

// The view of the program; the select tool empties its selection when it
// stops.
CQuorEditView* g_activeView = nullptr;

// The area beyond the map's last tile.
constexpr DWORD kOutsideMapColour = 0;
// The width of the border in which a pressed button scrolls the view.
constexpr int kEdgeBorder = 16;

// The two halves of lParam are read as signed 16-bit values, because a captured mouse can be left
// of or above the window. A low word of 0xFFF6 must give x = -10 and not 65526.
mfc::CPoint MessagePoint(LPARAM lParam) {
    const auto raw = static_cast<std::uintptr_t>(lParam);
    return mfc::CPoint(static_cast<std::int16_t>(mfc::LOWORD(raw)),
                       static_cast<std::int16_t>(mfc::HIWORD(raw)));
}

// An empty rectangle adds nothing to the union; without the two tests its coordinates would
// stretch the box, for example to the map's corner for one at 0, 0.
TEditRect Unite(const TEditRect& a, const TEditRect& b) {
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// These tools mark a square of tiles round brushCentre, while other placing tools move a preview
// object. A tool added here also needs its size in BrushSizeOf, or its square is neither drawn nor
// invalidated.
bool IsBrushTool(WORD id) {
    return id == TOOL_TERRAIN || id == TOOL_TREES || id == TOOL_ERASE_PATCH;
}

// Each brush tool keeps its own size. The 0 for other tools tells the callers that there is no
// square to handle.
int BrushSizeOf(WORD id) {
    const TEditState& state = EditState();
    switch (id) {
    case TOOL_TERRAIN:
        return state.terrainBrushSize;
    case TOOL_TREES:
        return state.treeBrushSize;
    case TOOL_ERASE_PATCH:
        return state.eraseBrushSize;
    default:
        return 0;
    }
}

} // namespace

// Registers the view's command and palette handlers and makes this view the active one, replacing
// one built earlier.
CQuorEditView::CQuorEditView() : selection(std::make_unique<CSelection>()) {
    // One tile at the origin is just a starting value: OnDraw sets the tracker's rectangle from
    // areaRect before it draws.
    const mfc::RECT start{0, 0, kTilePixels, kTilePixels};
    areaTracker = mfc::CRectTracker(&start, mfc::CRectTracker::solidLine | mfc::CRectTracker::resizeInside);
    areaTracker.m_sizeMin = mfc::CSize(31, 31);
    areaTracker.m_nHandleSize = 7;
    m_wantAllKeys = true;
    g_activeView = this;

    // ReleaseTool finds the tool by currentToolId, so it has to run before the id changes. In the
    // other order the new tool would be deactivated and the old one left active.
    OnCommandEntry(ID_TOOL_SELECT, [this] {
        ReleaseTool();
        EditState().currentToolId = TOOL_SELECT;
        MakeToolCurrent(nullptr);
    });
    OnCommandEntry(ID_TOOL_START_LOCATION, [this] {
        ReleaseTool();
        EditState().currentToolId = TOOL_START_LOCATION;
        MakeToolCurrent(nullptr);
    });
    const std::pair<UINT, int> brushes[] = {{ID_BRUSH_0, 0}, {ID_BRUSH_1, 1}, {ID_BRUSH_3, 3},
                                            {ID_BRUSH_5, 5}, {ID_BRUSH_7, 7}, {ID_BRUSH_9, 9}};
    // The init capture copies the size into the handler, which runs long after the local array is
    // gone.
    for (const auto& [id, size] : brushes)
        OnCommandEntry(id, [this, size = size] { SetBrushSize(size); });
    // The player number comes from the distance to the first id, so the ids must be consecutive:
    // ID_PLAYER_1 + 2 gives player 3.
    OnCommandRangeEntry(ID_PLAYER_1, ID_PLAYER_9,
                        [this](UINT id) { SetPlayerCommand(static_cast<int>(id - ID_PLAYER_1) + 1); });
    // The tenth command does not follow the range's arithmetic; it stands for objects without an
    // owner.
    OnCommandEntry(ID_PLAYER_10, [this] { SetPlayerCommand(kNoOwnerPlayer); });
    // The menu command takes the same way as the key, so deleting is handled in one place, the
    // current tool's OnKeyDown.
    OnCommandEntry(ID_EDIT_DELETE, [this] {
        if (CQuorTool* tool = FindToolById(EditState().currentToolId))
            tool->OnKeyDown(this, VKEY_DELETE, 0, 0);
    });
    OnCommandEntry(ID_TREE_ADD_MODE, [] { EditState().treeAddMode = EditState().treeAddMode ? 0 : 1; });
    // The ids must be consecutive in steps of ten: the first gives 10, the second 20, and so on.
    OnCommandRangeEntry(ID_TREE_DENSITY_10, ID_TREE_DENSITY_100, [](UINT id) {
        EditState().treeDensity = static_cast<int>(id - ID_TREE_DENSITY_10 + 1) * 10;
    });
    for (const UINT id : {ID_FRAME_NEXT, ID_FRAME_PREVIOUS}) {
        OnCommandEntry(id, [this, id] {
            if (EditState().currentToolId != TOOL_SELECT)
                return;
            if (auto* tool = dynamic_cast<CSelectTool*>(FindToolById(TOOL_SELECT)))
                tool->CycleFrames(this, id == ID_FRAME_NEXT);
        });
    }
    // One handler is registered for each message number in the range except 1131 and 1132, and it
    // captures the number by value because OnPaletteMessage chooses its action by it.
    for (UINT message = WM_PALETTE_NOTHING; message <= WM_PALETTE_ERASE; ++message) {
        if (message == 1131 || message == 1132)
            continue;
        OnMessageEntry(message,
                       [this, message](WPARAM, LPARAM lParam) { return OnPaletteMessage(message, lParam); });
    }
}

CQuorEditView::~CQuorEditView() {
    // A view built later may have taken the place of this one, and its pointer must survive.
    if (g_activeView == this)
        g_activeView = nullptr;
    // The context draws on offscreenBitmap, so it is destroyed before that member goes. The draw
    // list can point into paintTrees and is emptied before its owner.
    offscreenDC.Destroy();
    drawList.clear();
    paintTrees.clear();
    if (selection)
        selection->ClearAll();
}

// Null before a view is built and after the active one is destroyed, so callers have to check the
// result.
CQuorEditView* CQuorEditView::GetActiveView() {
    return g_activeView;
}

// Replaces the back image and the context drawing on it. A width or height of zero or less is
// refused before anything is destroyed, so the present image stays in use.
bool CQuorEditView::CreateOffscreen(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    // The context draws on the image: it goes first.
    offscreenDC.Destroy();
    if (offscreenBitmap.Create(width, height, 3, nullptr) == 0)
        return false;
    return offscreenDC.Create(offscreenBitmap);
}

BOOL CQuorEditView::Create(const char* className, const char* windowName, DWORD style, const mfc::RECT& rect,
                           mfc::CWnd* parent, UINT id) {
    // The image covers the screen, and the window when it is larger.
    const int width = std::max(mfc::GetSystemMetrics(mfc::SM_CXSCREEN), int(rect.right - rect.left));
    const int height = std::max(mfc::GetSystemMetrics(mfc::SM_CYSCREEN), int(rect.bottom - rect.top));
    // The image is made before the window, so a size or paint message that comes during creation
    // already finds one.
    if (!CreateOffscreen(width, height))
        return FALSE;
    if (!CScrollView::Create(className, windowName, style, rect, parent, id))
        return FALSE;
    return TRUE;
}

// ---- Document and updates ----

void CQuorEditView::OnInitialUpdate() {
    CScrollView::OnInitialUpdate();
    // The selection holds plain object pointers, which must not be carried over into the newly
    // shown map.
    selection->ClearAll();
    int columns = 0;
    int rows = 0;
    if (m_doc != nullptr)
        m_doc->GetMapSizeInTiles(columns, rows);
    // The scroll range is the map's size in pixels and one line step is one tile. Without a
    // document both counts stay 0 and there is nothing to scroll.
    SetScrollSizes(mfc::MM_TEXT, mfc::CSize(columns * kTilePixels, rows * kTilePixels), mfc::CSize(),
                   mfc::CSize(kTilePixels, kTilePixels));
    if (m_frame != nullptr)
        m_frame->PostMessage(WM_EDITOR_STATUS, STATUS_PLAYER, 0);
}

void CQuorEditView::OnUpdate(mfc::CView*, LPARAM hint, void* hintObject) {
    // The whole window is invalidated directly here, so the HINT_ALL case of HintRects serves
    // other callers only.
    if (hint == HINT_ALL) {
        Invalidate(FALSE);
        return;
    }
    for (const TEditRect& rect : HintRects(hint, hintObject))
        InvalidateMapRect(rect);
}

// Turns a hint into rectangles in map pixels. The type behind hintObject depends on the hint, so
// sender and case must agree; a null object or an unknown hint gives an empty list and no repaint.
std::vector<TEditRect> CQuorEditView::HintRects(LPARAM hint, const void* hintObject) const {
    std::vector<TEditRect> rects;
    switch (hint) {
    case HINT_ALL: {
        mfc::CRect client;
        GetClientRect(&client);
        const mfc::CPoint at = GetScrollPosition();
        // The visible part of the map: the client size moved by the scroll position.
        rects.push_back({at.x, at.y, at.x + client.Width(), at.y + client.Height()});
        break;
    }
    case HINT_OBJECT:
        if (hintObject != nullptr)
            rects.push_back(ObjectRect(static_cast<const CVisualObj*>(hintObject)));
        break;
    case HINT_START_LOCATION:
        if (const auto* start = static_cast<const CVisualObj*>(hintObject)) {
            // The marker covers more than its own tile. For tile (10, 10) the rectangle runs from
            // (288, 272) to (384, 400), which is 96 by 128 pixels.
            const int x = start->tileX;
            const int y = start->tileY;
            rects.push_back({32 * x - 32, 32 * y - 48, 32 * x + 64, 32 * y + 80});
        }
        break;
    case HINT_RECT:
        if (const auto* rect = static_cast<const TEditRect*>(hintObject))
            rects.push_back(*rect);
        break;
    case HINT_OBJECT_LIST:
        if (const auto* list = static_cast<const std::vector<CVisualObj*>*>(hintObject))
            for (const CVisualObj* obj : *list)
                rects.push_back(ObjectRect(obj));
        break;
    case HINT_SELECTION:
        // This hint needs no object, since the view owns the selection it refers to.
        for (const CVisualObj* obj : selection->selected)
            rects.push_back(ObjectRect(obj));
        break;
    default:
        break;
    }
    return rects;
}

// ---- Coordinates ----

mfc::CRect CQuorEditView::LPtoDPRect(const mfc::CRect& rect) const {
    const mfc::CPoint at = GetScrollPosition();
    // Map to client pixels: with a scroll position of 600, map x 640 becomes 40. A rectangle given
    // with swapped edges is put in order afterwards.
    mfc::CRect r(rect.left - at.x, rect.top - at.y, rect.right - at.x, rect.bottom - at.y);
    r.NormalizeRect();
    return r;
}

// The inverse of LPtoDPRect for one point: the scroll position is added.
mfc::CPoint CQuorEditView::DPtoLPPoint(mfc::CPoint point) const {
    return point + GetScrollPosition();
}

// The corners keep their order. A drag to the left or upwards gives left > right or top > bottom,
// so code that needs ordered edges must normalize the result.
mfc::CRect CQuorEditView::DPtoLPRect(mfc::CPoint a, mfc::CPoint b) const {
    const mfc::CPoint from = DPtoLPPoint(a);
    const mfc::CPoint to = DPtoLPPoint(b);
    return mfc::CRect(from.x, from.y, to.x, to.y);
}

// ---- Scrolling ----

void CQuorEditView::CenterOn(mfc::CPoint point) {
    mfc::CRect client;
    GetClientRect(&client);
    // Half the window is taken off so that the point lands in the middle. In a window 800 wide, x
    // 1000 scrolls to 600, while x 100 would give -300, which ScrollTo clamps to 0; points near
    // the border are therefore not centred.
    ScrollTo(point.x - client.Width() / 2, point.y - client.Height() / 2, TRUE);
}

void CQuorEditView::CenterOnObject(CVisualObj* obj) {
    if (obj == nullptr)
        return;
    const TEditPoint centre = obj->GetCenter();
    CenterOn(mfc::CPoint(centre.x, centre.y));
}

void CQuorEditView::ScrollTo(int x, int y, BOOL logical) {
    // One logical unit is one pixel, so a map point and a device scroll
    // position count alike from the map's top-left corner.
    (void)logical;
    // Positions outside the map are pulled to the nearest valid one, so callers may pass any sum.
    // std::clamp requires the limit to be at least 0.
    x = std::clamp(x, 0, GetScrollLimit(mfc::SB_HORZ));
    y = std::clamp(y, 0, GetScrollLimit(mfc::SB_VERT));
    SetScrollPos(mfc::SB_HORZ, x, TRUE);
    SetScrollPos(mfc::SB_VERT, y, TRUE);
    Invalidate(FALSE);
}

// Kinds 0 to 3 move one line left, up, right and down; 4 to 7 move one page in the same order.
// Another value does nothing, and ScrollTo stops the step at the map's edge.
void CQuorEditView::ScrollStep(int kind) {
    int mapMode = 0;
    mfc::CSize total;
    mfc::CSize page;
    mfc::CSize line;
    GetDeviceScrollSizes(mapMode, total, page, line);
    mfc::CPoint at = GetDeviceScrollPosition();
    switch (kind) {
    case 0:
        at.x -= line.cx;
        break;
    case 1:
        at.y -= line.cy;
        break;
    case 2:
        at.x += line.cx;
        break;
    case 3:
        at.y += line.cy;
        break;
    case 4:
        at.x -= page.cx;
        break;
    case 5:
        at.y -= page.cy;
        break;
    case 6:
        at.x += page.cx;
        break;
    case 7:
        at.y += page.cy;
        break;
    default:
        return;
    }
    ScrollTo(at.x, at.y, FALSE);
}

// Scrolls one line when the point lies in the border or beyond it, and returns whether it did. The
// axes are tested separately, so a corner scrolls both ways. In a window 800 by 600 the inner area
// is 16 to 784 by 16 to 584; a point at y 590 scrolls down and the cursor goes back to y 583.
bool CQuorEditView::EdgeScroll(mfc::CPoint point) {
    mfc::CRect inner;
    GetClientRect(&inner);
    inner.DeflateRect(kEdgeBorder, kEdgeBorder);
    if (inner.PtInRect(point))
        return false;
    mfc::CPoint back = point;
    if (point.y < inner.top) {
        SendMessage(mfc::WM_VSCROLL, mfc::SB_LINEUP, 0);
        back.y = inner.top;
    } else if (point.y >= inner.bottom) {
        SendMessage(mfc::WM_VSCROLL, mfc::SB_LINEDOWN, 0);
        // The bottom edge does not belong to the rectangle, so the last row inside is one less;
        // the right edge below works the same way.
        back.y = inner.bottom - 1;
    }
    if (point.x < inner.left) {
        SendMessage(mfc::WM_HSCROLL, mfc::SB_LINELEFT, 0);
        back.x = inner.left;
    } else if (point.x >= inner.right) {
        SendMessage(mfc::WM_HSCROLL, mfc::SB_LINERIGHT, 0);
        back.x = inner.right - 1;
    }
    // Where the windowing system keeps the cursor where it is, the next
    // move simply scrolls again.
    ClientToScreen(&back);
    mfc::SetCursorPos(back.x, back.y);
    return true;
}

// ---- Invalidation ----

void CQuorEditView::InvalidateMapRect(const TEditRect& rect, BOOL erase) {
    // Before the window exists there is nothing to repaint, and an empty rectangle, such as
    // ObjectRect gives for null, is dropped here.
    if (rect.IsEmpty() || GetWidget() == nullptr)
        return;
    const mfc::CRect device = LPtoDPRect(mfc::CRect(rect.left, rect.top, rect.right, rect.bottom));
    InvalidateRect(&device, erase);
}

// The map-pixel box that must be repainted for an object: its own rectangle joined with its
// selection frame and its overlay. Too small a box would leave remains of the old picture behind
// when the object moves or is deselected.
TEditRect CQuorEditView::ObjectRect(const CVisualObj* obj) {
    if (obj == nullptr)
        return {};
    TEditRect box = obj->GetRect();
    // Objects of class 108 use their plain rectangle, without selection frame or overlay.
    if (obj->GetClassId() != 108) {
        if (const tagDrawDef* d = obj->GetDrawDefinition()) {
            // The picture's hot point sits on the tile's corner, so the frame starts at the corner
            // less the hot point plus the frame's own offset. With hotX 10 and selX 4 it begins 6
            // pixels left of the tile.
            const int left = obj->tileX * kTilePixels - d->hotX + d->selX;
            const int top = obj->tileY * kTilePixels - d->hotY + d->selY;
            box = Unite(box, {left, top, left + d->selWidth, top + d->selHeight});
        }
        box = Unite(box, obj->GetOverlayRect());
    }
    return box;
}

void CQuorEditView::InvalidateObject(CVisualObj* obj) {
    if (obj != nullptr)
        InvalidateMapRect(ObjectRect(obj));
}

// Covers the square where the brush is now, so moving the brush takes one call before brushCentre
// changes and one after.
void CQuorEditView::InvalidateBrush() {
    const TEditState& state = EditState();
    if (!IsBrushTool(state.currentToolId))
        return;
    const int size = BrushSizeOf(state.currentToolId);
    if (size == 0)
        return;
    // The division drops the half, which centres odd sizes: size 3 at centre 10 covers tiles 9 to
    // 11. DrawOverlay uses the same formula, and the two must stay equal or parts of the outline
    // are left behind.
    const int left = (state.brushCentre.x - size / 2) * kTilePixels;
    const int top = (state.brushCentre.y - size / 2) * kTilePixels;
    InvalidateMapRect({left, top, left + size * kTilePixels, top + size * kTilePixels}, TRUE);
}

// ---- Tools ----

void CQuorEditView::ReleaseTool() {
    if (CQuorTool* tool = FindToolById(EditState().currentToolId))
        tool->Deactivate();
    Invalidate(FALSE);
}

// Starts the tool that currentToolId already names, so the caller sets the id and the tool's
// parameters first. A null entry means the tool was not chosen from the palette.
void CQuorEditView::MakeToolCurrent(CObjectPaletteEntry* entry) {
    if (CQuorTool* tool = FindToolById(EditState().currentToolId)) {
        tool->paletteItem = entry;
        mfc::POINT cursor{0, 0};
        mfc::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        // Activate gets the cursor in map pixels, unlike the mouse handlers, which WindowProc
        // calls with client pixels.
        const mfc::CPoint map = DPtoLPPoint(mfc::CPoint(cursor.x, cursor.y));
        tool->Activate(this, map.x, map.y);
    }
    // The frame shows the tool-option bar of the new tool.
    if (auto* frame = dynamic_cast<CMainFrame*>(m_frame))
        frame->ShowToolBars();
    // Posted and not sent, so it is handled after the current command or palette message has
    // returned.
    PostMessage(mfc::WM_ACTIVATE, 1, 0);
}

void CQuorEditView::SetPlayerCommand(int player) {
    TEditState& state = EditState();
    // With the select tool the command changes the owner of the objects already selected; with
    // another tool it sets the player of that tool.
    if (state.currentToolId == TOOL_SELECT) {
        if (m_doc != nullptr)
            m_doc->SetSelectionOwner(selection->selected, player);
        return;
    }
    if (CQuorTool* tool = FindToolById(state.currentToolId))
        tool->SetPlayer(this, player);
}

// Changes the size of the current brush tool only; the others keep theirs. With a tool that has no
// brush it returns without a repaint.
void CQuorEditView::SetBrushSize(int size) {
    TEditState& state = EditState();
    switch (state.currentToolId) {
    case TOOL_TERRAIN:
        state.terrainBrushSize = static_cast<BYTE>(size);
        state.brushGridSize = size + 7;
        break;
    case TOOL_TREES:
        state.treeBrushSize = static_cast<BYTE>(size);
        break;
    case TOOL_ERASE_PATCH:
        // The erase brush ignores size 0 and keeps the size it had.
        if (size > 0)
            state.eraseBrushSize = static_cast<BYTE>(size);
        break;
    default:
        return;
    }
    Invalidate(FALSE);
}

LRESULT CQuorEditView::OnPaletteMessage(UINT message, LPARAM lParam) {
    if (message == WM_PALETTE_NOTHING)
        return 0;
    TEditState& state = EditState();
    // The old tool must be stopped while currentToolId still names it.
    ReleaseTool();
    // Here lParam points to four 32-bit numbers, left, top, right and bottom, so this message is
    // dealt with before the cast to a palette entry below.
    if (message == WM_PICK_AREA) {
        state.currentToolId = TOOL_AREA;
        if (const auto* r = reinterpret_cast<const std::int32_t*>(lParam))
            state.areaRect = mfc::CRect(r[0], r[1], r[2], r[3]);
        MakeToolCurrent(nullptr);
        return 0;
    }
    auto* entry = reinterpret_cast<CObjectPaletteEntry*>(lParam);
    if (entry == nullptr)
        return 0;
    const auto value = static_cast<DWORD>(entry->parameter);
    // An entry's class id doubles as the id of the tool that places it. Erasing is the exception,
    // because the entry's class does not name the erase tool.
    state.currentToolId = static_cast<WORD>(message == WM_PALETTE_ERASE ? TOOL_ERASE_PATCH : entry->classId);
    switch (message) {
    case WM_PALETTE_TERRAIN:
        state.terrainType = entry->parameter;
        break;
    case WM_PALETTE_SCENERY:
        state.scenerySource = entry;
        break;
    case WM_PALETTE_RESOURCE:
        state.resourceVariant = static_cast<BYTE>(value & 0xFF);
        break;
    case WM_PALETTE_TREES:
        // The parameter packs two numbers: 0x00030005 gives kind 5 and a count of 3.
        state.treeKind = static_cast<int>(value & 0xFFFF);
        state.treeKindCount = static_cast<int>(value >> 16);
        break;
    case WM_PALETTE_UNIT:
    case WM_PALETTE_BUILDING:
        state.currentRace = static_cast<BYTE>(value & 0xFF);
        break;
    case WM_PALETTE_ITEM:
        // The selector is stored first because both table lookups below read it.
        state.itemListSelector = static_cast<int>(entry->variantKind);
        state.itemNames = GetItemImageTable(static_cast<WORD>(entry->classId), state.itemListSelector);
        state.itemNameCount = GetItemImageCount(static_cast<WORD>(entry->classId), state.itemListSelector);
        state.itemIndex = static_cast<int>(entry->variantIndex);
        break;
    case WM_PALETTE_RUIN:
        state.ruinSource = entry;
        break;
    default:
        break;
    }
    // Comes after the switch, so that Activate finds the chosen type, kind or item already in the
    // state.
    MakeToolCurrent(entry);
    return 0;
}

// ---- Messages ----

void CQuorEditView::DrawFocusBand(const mfc::CRect& rect) {
    // The band is drawn on the back image by the paint; showing the same
    // rectangle again takes it away, as an inverting outline would.
    mfc::CRect area = rect;
    // Ordered edges make the comparison below independent of the direction of the drag.
    area.NormalizeRect();
    if (m_bandShown && area == m_band) {
        m_bandShown = false;
    } else {
        if (m_bandShown) {
            // The old place is repainted too when the band moves. The extra pixel on each side
            // covers the right and bottom edges, which the paint draws one pixel further out.
            mfc::CRect old = m_band;
            old.InflateRect(1, 1);
            InvalidateRect(&old, FALSE);
        }
        m_band = area;
        m_bandShown = true;
    }
    mfc::CRect dirty = area;
    dirty.InflateRect(1, 1);
    InvalidateRect(&dirty, FALSE);
}

bool CQuorEditView::HasCapture() const {
    return mfc::CWnd::GetCapture() == this;
}

// The paint fills the window from the back image, so erasing first would only flicker. Setting
// eraseOnce lets a single erase through.
BOOL CQuorEditView::OnEraseBkgnd(mfc::CDC* dc) {
    if (!eraseOnce)
        return TRUE;
    eraseOnce = false;
    return CScrollView::OnEraseBkgnd(dc);
}

// The first taker decides the cursor: the area tracker, then the select tool, then the base class,
// and last the arrow. For the other tools this is also a place where the cursor's leaving the
// window is noticed.
BOOL CQuorEditView::OnSetCursor(mfc::CWnd* wnd, UINT hitTest, UINT message) {
    if (wnd == this) {
        TEditState& state = EditState();
        mfc::POINT cursor{0, 0};
        mfc::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        mfc::CRect client;
        GetClientRect(&client);
        const bool outside = !client.PtInRect(cursor);
        if (state.currentToolId == TOOL_AREA && areaTracker.SetCursor(this, hitTest))
            return TRUE;
        if (state.currentToolId == TOOL_SELECT) {
            if (auto* tool = dynamic_cast<CSelectTool*>(FindToolById(TOOL_SELECT));
                tool != nullptr && tool->SetCursor(this, hitTest))
                return TRUE;
        } else if (outside) {
            CursorLeft();
        }
    }
    if (CScrollView::OnSetCursor(wnd, hitTest, message))
        return TRUE;
    // The view's own cursor.
    mfc::SetCursor(mfc::LoadStandardCursor(mfc::IDC_ARROW));
    return TRUE;
}

// Takes the brush square or the preview object out of sight when the cursor leaves the view. Both
// OnSetCursor and WM_MOUSELEAVE lead here, so the tests for an already parked state keep repeated
// calls from repainting again and again.
void CQuorEditView::CursorLeft() {
    TEditState& state = EditState();
    if (IsBrushTool(state.currentToolId)) {
        if (state.brushCentre.x != kBrushCentreOutside) {
            state.brushCentre = mfc::CPoint(kBrushCentreOutside, kBrushCentreOutside);
            Invalidate(FALSE);
        }
        return;
    }
    CVisualObj* obj = state.currentObject.get();
    if (obj != nullptr && (obj->tileX != kPreviewParkTile || obj->tileY != kPreviewParkTile))
        obj->MoveTo(kPreviewParkTile, kPreviewParkTile, m_doc);
}

// Offers input to the current tool first and then, in most cases, to the base class. The tool is
// looked up for each message, as a handler may have changed currentToolId since the last one.
LRESULT CQuorEditView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    TEditState& state = EditState();
    CQuorTool* tool = nullptr;
    switch (message) {
    case mfc::WM_MOUSEMOVE:
    case mfc::WM_LBUTTONDOWN:
    case mfc::WM_LBUTTONUP:
    case mfc::WM_LBUTTONDBLCLK:
    case mfc::WM_RBUTTONDOWN: {
        if (message == mfc::WM_LBUTTONDOWN || message == mfc::WM_RBUTTONDOWN)
            SetFocus();
        // The tools get client pixels here and must add the scroll position themselves, for
        // example with DPtoLPPoint.
        const mfc::CPoint at = MessagePoint(lParam);
        const auto flags = static_cast<UINT>(wParam);
        if ((tool = FindToolById(state.currentToolId)) != nullptr) {
            if (message == mfc::WM_MOUSEMOVE)
                tool->OnMouseMove(this, flags, at.x, at.y);
            else if (message == mfc::WM_LBUTTONDOWN)
                tool->OnLButtonDown(this, flags, at.x, at.y);
            else if (message == mfc::WM_LBUTTONUP)
                tool->OnLButtonUp(this, flags, at.x, at.y);
            else if (message == mfc::WM_LBUTTONDBLCLK)
                tool->OnLButtonDblClk(this, flags, at.x, at.y);
            else
                tool->OnRButtonDown(this, flags, at.x, at.y);
        }
        return CScrollView::WindowProc(message, wParam, lParam);
    }
    case mfc::WM_KEYDOWN:
    // Both kinds of key release go to OnKeyUp, so a tool that reacts to Alt also learns when it is
    // let go. The low word of lParam is the repeat count, the high word holds the key flags.
    case mfc::WM_KEYUP:
    case mfc::WM_SYSKEYUP: {
        const auto raw = static_cast<std::uintptr_t>(lParam);
        if ((tool = FindToolById(state.currentToolId)) != nullptr) {
            if (message == mfc::WM_KEYDOWN)
                tool->OnKeyDown(this, static_cast<UINT>(wParam), mfc::LOWORD(raw), mfc::HIWORD(raw));
            else
                tool->OnKeyUp(this, static_cast<UINT>(wParam), mfc::LOWORD(raw), mfc::HIWORD(raw));
        }
        return CScrollView::WindowProc(message, wParam, lParam);
    }
    case mfc::WM_SYSKEYDOWN: {
        const WORD id = state.currentToolId;
        // For these tools Alt itself is a tool key: the tool's result is returned and the base
        // class does not see the message. Other tools and other keys pressed with Alt take the
        // normal way.
        const bool takesAlt = id == 64 || id == 67 || id == 68 || id == TOOL_SELECT;
        if (wParam == mfc::VK_MENU && takesAlt && (tool = FindToolById(id)) != nullptr) {
            const auto raw = static_cast<std::uintptr_t>(lParam);
            return tool->OnKeyDown(this, mfc::VK_MENU, mfc::LOWORD(raw), mfc::HIWORD(raw));
        }
        return CScrollView::WindowProc(message, wParam, lParam);
    }
    case mfc::WM_TIMER:
        // Only timer 0 belongs to the tools; the base class gets the message in either case.
        if (wParam == 0 && (tool = FindToolById(state.currentToolId)) != nullptr)
            tool->OnTimer(this);
        return CScrollView::WindowProc(message, wParam, lParam);
    case mfc::WM_DISPLAYCHANGE: {
        const auto raw = static_cast<std::uintptr_t>(lParam);
        mfc::CRect client;
        GetClientRect(&client);
        // The message carries the new screen width in the low word and the height in the high
        // word. The larger of screen and window is taken, so the image still covers the window.
        CreateOffscreen(std::max<int>(mfc::LOWORD(raw), client.Width()),
                        std::max<int>(mfc::HIWORD(raw), client.Height()));
        Invalidate(FALSE);
        return 0;
    }
    case mfc::WM_MOUSELEAVE:
        CursorLeft();
        return 0;
    default:
        return CScrollView::WindowProc(message, wParam, lParam);
    }
}

// The back image only grows, each side on its own: an image of 1920 by 1080 and a window of 2000
// by 900 give 2000 by 1080. The larger old side is kept, so later resizing seldom needs a new
// image.
void CQuorEditView::OnSize(UINT type, int cx, int cy) {
    CScrollView::OnSize(type, cx, cy);
    // The back image is never smaller than the window.
    if (cx > offscreenBitmap.Width() || cy > offscreenBitmap.Height())
        CreateOffscreen(std::max(cx, offscreenBitmap.Width()), std::max(cy, offscreenBitmap.Height()));
}

// ---- Painting ----

void CQuorEditView::DrawTerrain(const mfc::CRect& clip, const mfc::CRect& deviceClip) {
    CGameMap* grid = m_doc != nullptr ? m_doc->GetGameMap() : nullptr;
    void* dc = offscreenDC.GetContext();
    if (grid == nullptr || dc == nullptr)
        return;
    int columns = 0;
    int rows = 0;
    m_doc->GetMapSizeInTiles(columns, rows);
    // The document's size and the grid's own size are both respected, so GetTile is not asked for
    // a tile outside the grid.
    columns = std::min(columns, grid->TileColumns());
    rows = std::min(rows, grid->TileRows());
    const int firstColumn = std::max(clip.left / kTilePixels, 0);
    // The end is exclusive, and the 1 adds the tile that the clip cuts. With 32-pixel tiles a clip
    // from 40 to 100 gives columns 1 to 3.
    const int endColumn = std::min(clip.right / kTilePixels + 1, columns);
    const int firstRow = std::max(clip.top / kTilePixels, 0);
    const int endRow = std::min(clip.bottom / kTilePixels + 1, rows);
    const mfc::CPoint scroll = GetScrollPosition();
    // The rows of a kind's ground picture that the view repeats: water
    // keeps its animation frames one under the other, and the view shows
    // the first, so that the water has no seam every few rows.
    auto textureRows = [](int kind) {
        // The lower bound of 1 matters because the result is used as a divisor. A water picture of
        // 32 rows with 4 frames repeats after 8 rows.
        const int rows = std::max(QuorGetTerrainRows(kind), 1);
        const int frames = QuorGetTerrainFrames(kind);
        return IsWaterTerrain(kind) && frames > 1 ? std::max(rows / frames, 1) : rows;
    };
    for (int row = firstRow; row < endRow; ++row) {
        const int y = row * kTilePixels - scroll.y;
        if (y >= deviceClip.bottom)
            break;
        for (int column = firstColumn; column < endColumn; ++column) {
            const int x = column * kTilePixels - scroll.x;
            if (x >= deviceClip.right)
                break;
            // The part of the tile inside the clip, and its offset in the tile.
            mfc::CRect cut;
            if (!cut.IntersectRect(mfc::CRect(x, y, x + kTilePixels, y + kTilePixels), deviceClip))
                continue;
            // When the clip cuts a tile, the same offset is added to each source position below,
            // so the piece drawn matches its place in the tile.
            const int dx = cut.left - x;
            const int dy = cut.top - y;
            const auto width = static_cast<std::int16_t>(cut.Width());
            const auto height = static_cast<std::int16_t>(cut.Height());
            const WORD tile = grid->GetTile(column, row);
            // The tile word holds s in bits 0 to 3, u in bits 4 to 6, t in bits 7 to 9 and the
            // cliff flag in bit 10. 0x0193 gives t 3, u 1 and s 3 without the flag, so it is drawn
            // as an edge; equal t and u mean plain ground.
            const int t = (tile >> 7) & 7;
            const int u = (tile >> 4) & 7;
            const int s = tile & 0xF;
            void* texture = QuorGetTerrainBitmap(t);
            if (texture == nullptr)
                continue;
            const int tcolumns = std::max(QuorGetTerrainCols(t), 1);
            const int trows = textureRows(t);
            // The ground picture is chosen by map position, not by view position, so the pattern
            // stays in place while scrolling. With 4 picture columns, map column 10 shows picture
            // column 2.
            const int tx = (column % tcolumns) * kTilePixels;
            const int ty = (row % trows) * kTilePixels;
            const auto cx = static_cast<std::int16_t>(cut.left);
            const auto cy = static_cast<std::int16_t>(cut.top);
            if (tile & 0x400) {
                // Sheet 9 varies the look where it exists: column 5 in row 2 uses it, column 3 in
                // row 2 uses sheet 8. In a cliff tile u and s are the column and row within the
                // sheet.
                const int sheetIndex = ((column & 4) && (row & 2) && QuorIsTerrainPresent(t, 9)) ? 9 : 8;
                void* sheet = QuorGetTerrainBitmap(t, sheetIndex);
                if (sheet == nullptr)
                    continue;
                QuorDrawCliff(dc, cx, cy, sheet, static_cast<std::int16_t>(dx + 32 * u),
                              static_cast<std::int16_t>(dy + 32 * s), width, height, texture,
                              static_cast<std::int16_t>(dx + tx), static_cast<std::int16_t>(dy + ty), 0x03E0);
            } else if (t != u) {
                // A pair of kinds without an edge sheet is skipped, and the tile keeps the fill
                // colour that OnDraw put there.
                if (!QuorIsTerrainPresent(t, u))
                    continue;
                void* sheet = QuorGetTerrainBitmap(t, u);
                void* second = QuorGetTerrainBitmap(u);
                if (sheet == nullptr || second == nullptr)
                    continue;
                // The second variant lies to the right of the first in the same sheet. It is used
                // in odd columns where the row has bit 1 set: column 3 in row 2 takes it, in row 4
                // it does not.
                const int v = (QuorGetTerrainVariants(t, u) > 1 && (column & 1) && (row & 2))
                                  ? QuorGetTerrainVariantWidth(t, u)
                                  : 0;
                // The second ground repeats by its own size, which can differ from that of the
                // first.
                const int ucolumns = std::max(QuorGetTerrainCols(u), 1);
                const int urows = textureRows(u);
                const int ux = (column % ucolumns) * kTilePixels;
                const int uy = (row % urows) * kTilePixels;
                QuorDrawEdge_cpp(dc, cx, cy, sheet, static_cast<std::int16_t>(dx + v),
                                 static_cast<std::int16_t>(dy + 32 * s), width, height, texture,
                                 static_cast<std::int16_t>(dx + tx), static_cast<std::int16_t>(dy + ty),
                                 second, static_cast<std::int16_t>(dx + ux),
                                 static_cast<std::int16_t>(dy + uy), 0x7C1F, 0x03E0);
            } else {
                offscreenDC.Draw(texture, cx, cy, static_cast<std::int16_t>(dx + tx),
                                 static_cast<std::int16_t>(dy + ty), width, height, 0xFFFFFFFFu, nullptr);
            }
        }
    }
}

// Draws what the current tool shows over the map: the objects being dragged, else a brush square,
// else the preview object. It runs after the map's objects, so these marks stay on top.
void CQuorEditView::DrawOverlay(CEditDrawTarget& target, const TEditRect& clip) {
    TEditState& state = EditState();
    const WORD id = state.currentToolId;
    CQuorTool* tool = FindToolById(id);
    if (tool != nullptr && m_doc != nullptr) {
        if (const std::vector<CVisualObj*>* dragged = tool->DraggedObjects()) {
            for (CVisualObj* obj : *dragged) {
                if (!Unite(obj->GetRect(), obj->GetOverlayRect()).Intersects(clip))
                    continue;
                // Whether an object fits depends on the map and on where it is now, so the state
                // is worked out anew at each paint.
                obj->SetDrawState(tool->CanPlaceDragged(*obj, *m_doc) ? DRAWSTATE_FITS : DRAWSTATE_MISFITS);
                obj->Draw(target, clip);
            }
            return;
        }
    }
    if (id == TOOL_SELECT)
        return;
    if (IsBrushTool(id)) {
        const int size = BrushSizeOf(id);
        if (size <= 0)
            return;
        const int left = (state.brushCentre.x - size / 2) * kTilePixels;
        const int top = (state.brushCentre.y - size / 2) * kTilePixels;
        const TEditPoint at = target.ToView({left, top});
        // Only the terrain brush can show the second colour, when terrainBrushValid is not set;
        // the tree and erase squares have one colour.
        const DWORD colour =
            id != TOOL_TERRAIN || state.terrainBrushValid ? QuorGetTrnColor(18) : QuorGetColor(12);
        target.DrawRect(at.x, at.y, size * kTilePixels, size * kTilePixels, colour);
        return;
    }
    CVisualObj* obj = state.currentObject.get();
    if (obj == nullptr || m_doc == nullptr)
        return;
    obj->SetDrawState(obj->CanPlace(*m_doc) ? DRAWSTATE_FITS : DRAWSTATE_MISFITS);
    obj->Draw(target, clip);
}

void CQuorEditView::OnDraw(mfc::CDC* dc) {
    mfc::CRect deviceClip = dc->GetDeviceClip();
    mfc::CRect client;
    GetClientRect(&client);
    CMiniMapWnd* miniMap = MainMiniMap();
    if (miniMap != nullptr) {
        // The minimap's outline follows the tiles the view shows.
        const mfc::CPoint at = GetScrollPosition();
        const int left = at.x / kTilePixels;
        const int top = at.y / kTilePixels;
        miniMap->FollowView(
            {left, top, left + client.Width() / kTilePixels + 1, top + client.Height() / kTilePixels + 1},
            m_doc);
    }
    // An empty clip is taken as a request for the whole window.
    if (deviceClip.IsRectEmpty())
        deviceClip = client;
    // Only what the back image holds can be painted.
    deviceClip.IntersectRect(deviceClip, mfc::CRect(0, 0, offscreenBitmap.Width(), offscreenBitmap.Height()));
    if (deviceClip.IsRectEmpty())
        return;
    const mfc::CPoint scroll = GetScrollPosition();
    // From here on deviceClip is in client pixels, which are also the back image's, and clip is
    // the same area in map pixels. Mixing them up shows as soon as the view is scrolled.
    mfc::CRect clip = deviceClip;
    clip.OffsetRect(scroll.x, scroll.y);
    void* odc = offscreenDC.GetContext();
    if (odc == nullptr)
        return;
    // Pictures that reach past the dirty part are cut off here, so the rest of the back image
    // stays as it is.
    ZykSetClipRect(odc, static_cast<std::int16_t>(deviceClip.left), static_cast<std::int16_t>(deviceClip.top),
                   static_cast<std::int16_t>(deviceClip.Width()),
                   static_cast<std::int16_t>(deviceClip.Height()));
    // What lies beyond the map's last tile keeps no old pictures.
    ZykDrawBox(odc, static_cast<std::int16_t>(deviceClip.left), static_cast<std::int16_t>(deviceClip.top),
               static_cast<std::int16_t>(deviceClip.Width()), static_cast<std::int16_t>(deviceClip.Height()),
               kOutsideMapColour);
    DrawTerrain(clip, deviceClip);

    const TEditRect clipBox{clip.left, clip.top, clip.right, clip.bottom};
    CEditDrawTarget target(offscreenBitmap.GetImage(), scroll.x, scroll.y);
    drawList.clear();
    if (m_doc != nullptr) {
        m_doc->CollectObjectsInDrawRect(drawList, clipBox);
        if (CGameMap* grid = m_doc->GetGameMap()) {
            int columns = 0;
            int rows = 0;
            m_doc->GetMapSizeInTiles(columns, rows);
            // Trees are sought beyond the clip as well, since a picture can reach into it from a
            // neighbouring tile. With 32-pixel tiles, a clip at x 320 and 64 wide looks at columns
            // 7 to 17, limited to the map.
            const int firstColumn = std::max(clip.left / kTilePixels - 3, 0);
            const int lastColumn =
                std::min(clip.left / kTilePixels + clip.Width() / kTilePixels + 5, columns - 1);
            const int firstRow = std::max(clip.top / kTilePixels - 3, 0);
            const int lastRow = std::min(clip.top / kTilePixels + clip.Height() / kTilePixels + 5, rows - 1);
            for (int row = firstRow; row <= lastRow; ++row) {
                for (int column = firstColumn; column <= lastColumn; ++column) {
                    // Bits 9 to 13 of the corner hold the tree kind, and 0 means no tree: 0x0A00
                    // gives kind 5.
                    const int kind = (grid->GetCorner(column, row) & 0x3E00) >> 9;
                    if (kind == 0)
                        continue;
                    // Trees are not objects of the document, so markers are made for this paint
                    // only. paintTrees owns them and the draw list borrows the pointers, which
                    // stay valid while the vector grows. InsertSorted places each tree among the
                    // objects, so they overlap in the right order.
                    paintTrees.push_back(std::make_unique<CTreeMarker>(column, row, kind));
                    InsertSorted(drawList, paintTrees.back().get());
                }
            }
        }
    }
    // The selection marks are drawn before the objects and so lie beneath them.
    for (CVisualObj* obj : selection->selected)
        obj->DrawSelection(target, clipBox);
    for (CVisualObj* obj : drawList)
        obj->Draw(target, clipBox);
    // The list goes first, as it points to the markers that the next line deletes.
    drawList.clear();
    paintTrees.clear();
    DrawOverlay(target, clipBox);

    if (m_bandShown) {
        // The band is in client pixels, which are the back image's.
        CEditDrawTarget clientTarget(offscreenBitmap.GetImage(), 0, 0);
        DrawRubberBand(clientTarget, {m_band.left, m_band.top, m_band.right + 1, m_band.bottom + 1}, 0, {});
    }

    // The whole back image is shown; the tracker draws on the window over it.
    offscreenBitmap.Paint(dc, clip, deviceClip, nullptr);

    if (showArea) {
        mfc::CRect inflated = client;
        inflated.OffsetRect(scroll.x, scroll.y);
        // The small margin keeps an area frame that lies just outside the window's edge from being
        // skipped.
        inflated.InflateRect(2, 2);
        mfc::CRect meet;
        if (meet.IntersectRect(EditState().areaRect, inflated)) {
            // The area is kept in map pixels and converted at each paint, so the tracker follows
            // the scrolling.
            areaTracker.m_rect = LPtoDPRect(EditState().areaRect);
            // The tracker draws in client coordinates.
            const mfc::CPoint origin = dc->SetViewportOrg(0, 0);
            areaTracker.Draw(dc);
            // The context belongs to the caller, so its origin is put back.
            dc->SetViewportOrg(origin.x, origin.y);
        }
    }
    // The minimap is painted at once instead of waiting for its own turn, so its outline keeps up
    // while the view scrolls.
    if (miniMap != nullptr && miniMap->IsWindowVisible())
        miniMap->UpdateWindow();
}
