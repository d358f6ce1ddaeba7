/*
 * Paints a small picture of the map, one pixel per tile or per 2 by 2 tiles on wide maps, with
 * dots for objects and an outline around the part the edit view shows. Rebuild makes the picture
 * from the document, and RedrawArea later refreshes parts of it. The outline is painted into the
 * same picture, so whatever moves it must first redraw the tiles under its old place. Dragging
 * moves the outline and scrolls the active view; FollowView carries a change of the view back to
 * the outline. The frame fits itself around the picture and keeps its place in the profile.
 */
#include "mapeditor/app/MiniMap.h"

#include "compat/mfc/App.h"
#include "gamedata/defs/TerrainSets.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/GameMap.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"

#include <algorithm>
#include <cstdio>

namespace {

// Not owned. The window's destructor and the frame's DestroyWindow both clear it, so it does not
// outlive the window it points to.
CMiniMapWnd* g_mainMiniMap = nullptr;
// Shared by all minimap windows: set on button down, cleared on button up or when the capture is
// lost.
bool g_dragging = false;

// Terrain colour entries of the cliff, tree and outline colours.
constexpr int kTreeColour = 16;
constexpr int kCliffColour = 17;
constexpr int kOutlineColour = 18;
// Standard colours of the gold and stone deposits.
constexpr int kGoldColour = 36;
constexpr int kStoneColour = 37;
constexpr WORD kGoldClass = 76;
constexpr WORD kStoneClass = 78;
// The largest picture side the image functions take.
constexpr int kMaxPictureSide = 0x7FFF;

constexpr DWORD kChildBorderStyle = 0x40800000;

// The name BarState gives the section BarState-MiniMap. A null name counts as empty, and a result
// over 127 characters is cut.
std::string MiniMapSection(const char* name) {
    char section[128];
    std::snprintf(section, sizeof section, "%s-MiniMap", name != nullptr ? name : "");
    return section;
}

TEditRect Grow(const TEditRect& r, int by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

} // namespace

// ---- Colours ----

WORD MiniMapPixel(const tagRGB& colour) {
    // Packs the top five bits of each channel, blue lowest and red highest: red 255, green 128,
    // blue 8 become 31, 16 and 1, which gives 0x7E01.
    return static_cast<WORD>((colour.blue >> 3) | ((colour.green >> 3) << 5) | ((colour.red >> 3) << 10));
}

// Returns how many colours were written, one or two. The cliff bit is tested before the tree bits,
// so a tile with both shows as cliff. Otherwise bits 7 to 9 and 4 to 6 name two terrains, and
// equal ones count once: 0x0090 holds 1 and 1 and gives one colour, 0x00A0 holds 1 and 2 and gives
// two.
int MiniMapTileColours(WORD tile, tagRGB out[2]) {
    if (tile & 0x0400) {
        out[0] = QuorGetTrnRGB(kCliffColour);
        return 1;
    }
    if (tile & 0xF800) {
        out[0] = QuorGetTrnRGB(kTreeColour);
        return 1;
    }
    const int t1 = (tile >> 7) & 7;
    const int t2 = (tile >> 4) & 7;
    out[0] = QuorGetTrnRGB(t1);
    if (t2 == t1)
        return 1;
    out[1] = QuorGetTrnRGB(t2);
    return 2;
}

// Averages each channel with whole-number division, so 255 and 0 give 127. An empty list gives
// black instead of a division by zero.
tagRGB MiniMapMean(const tagRGB* colours, int count) {
    if (count <= 0)
        return {0, 0, 0, 0};
    int blue = 0;
    int green = 0;
    int red = 0;
    for (int i = 0; i < count; ++i) {
        blue += colours[i].blue;
        green += colours[i].green;
        red += colours[i].red;
    }
    return {static_cast<BYTE>(blue / count), static_cast<BYTE>(green / count), static_cast<BYTE>(red / count),
            0};
}

// Returns false and leaves the colour alone for an object that gets no dot. The resource flag is
// decisive: such an object is judged by its class and does not reach the owner colours below, even
// with a unit or building flag set.
bool MiniMapDotColour(const CVisualObj& obj, const CQuorEditDoc& doc, tagRGB& colour) {
    if (obj.flags & OBJFLAG_RESOURCE) {
        const WORD classId = obj.GetClassId();
        if (classId == kGoldClass)
            colour = QuorGetRGB(kGoldColour);
        else if (classId == kStoneClass)
            colour = QuorGetRGB(kStoneColour);
        else
            return false;
        return true;
    }
    if ((obj.flags & (OBJFLAG_UNIT | OBJFLAG_BUILDING)) == 0)
        return false;
    // The owner is an index into the player colours, so it is forced into their range; -1 takes
    // entry 0.
    const int owner = std::clamp(obj.GetOwner(), 0, kPlayerColourCount - 1);
    colour = doc.m_playerRGB[static_cast<std::size_t>(owner)];
    return true;
}

CMiniMapWnd* MainMiniMap() {
    return g_mainMiniMap;
}

void SetMainMiniMap(CMiniMapWnd* miniMap) {
    g_mainMiniMap = miniMap;
}

// ---- CMiniMapWnd ----

CMiniMapWnd::~CMiniMapWnd() {
    // Another minimap may be registered by now, so only this window's own registration is
    // withdrawn.
    if (g_mainMiniMap == this)
        g_mainMiniMap = nullptr;
    m_dc->Destroy();
}

bool CMiniMapWnd::IsDragging() {
    return g_dragging;
}

// Gives -1 when there is no picture or the point lies outside it. The casts lose nothing, because
// Rebuild refuses sides above 0x7FFF.
int CMiniMapWnd::PixelAt(int x, int y) const {
    if (m_picture->IsEmpty() || x < 0 || y < 0 || x >= m_picture->Width() || y >= m_picture->Height())
        return -1;
    return ZykGetPixel(m_picture->GetImage(), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

// Points outside the picture are dropped without notice, so DrawDot can write across the right and
// bottom edges without checks of its own.
void CMiniMapWnd::PutPixel(int x, int y, WORD pixel) {
    if (m_picture->IsEmpty() || x < 0 || y < 0 || x >= m_picture->Width() || y >= m_picture->Height())
        return;
    ZykPutPixel(m_picture->GetImage(), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), pixel);
}

// The object's tile becomes the top left pixel of its dot. On a halved picture tile 201, 77 lands
// on pixel 100, 38; unless dotSize is 1, the pixels right, below and diagonal are set as well.
void CMiniMapWnd::DrawDot(const CVisualObj& obj, const tagRGB& colour) {
    int x = obj.tileX;
    int y = obj.tileY;
    if (m_halved) {
        x >>= 1;
        y >>= 1;
    }
    const WORD pixel = MiniMapPixel(colour);
    PutPixel(x, y, pixel);
    if (dotSize == 1)
        return;
    PutPixel(x + 1, y, pixel);
    PutPixel(x, y + 1, pixel);
    PutPixel(x + 1, y + 1, pixel);
}

// The new picture and context are made in local variables, so a failure returns false with the old
// picture still in use. Terrain is drawn before the dots because it overwrites whole pixels.
bool CMiniMapWnd::Rebuild(CQuorEditDoc& doc) {
    CGameMap* grid = doc.GetGameMap();
    if (grid == nullptr)
        return false;
    int width = 0;
    int height = 0;
    doc.GetMapSizeInTiles(width, height);
    // The width alone decides on halving; the height follows at the same scale.
    const bool halved = width > kMiniMapFullWidth;
    const int pictureWidth = halved ? width / 2 : width;
    const int pictureHeight = halved ? height / 2 : height;
    // A picture the image functions cannot address is refused whole.
    if (pictureWidth <= 0 || pictureHeight <= 0 || pictureWidth > kMaxPictureSide ||
        pictureHeight > kMaxPictureSide)
        return false;
    auto picture = std::make_unique<CEditImage>();
    auto dc = std::make_unique<CEditMemDC>();
    if (!picture->Create(pictureWidth, pictureHeight, 3, nullptr) || !dc->Create(*picture))
        return false;
    // The old context was created on the old picture, so it is ended before that picture is
    // replaced.
    m_dc->Destroy();
    m_picture = std::move(picture);
    m_dc = std::move(dc);
    m_mapWidth = width;
    m_mapHeight = height;
    m_halved = halved;

    // RedrawTerrain and DrawDot read the map size and the halving from the members, which
    // therefore have to be set by now.
    RedrawTerrain({0, 0, width, height}, *grid);
    for (CVisualObj* obj : doc.AllObjects()) {
        tagRGB colour{};
        if (obj != nullptr && MiniMapDotColour(*obj, doc, colour))
            DrawDot(*obj, colour);
    }

    TEditRect tiles;
    if (CQuorEditView* view = CQuorEditView::GetActiveView();
        view != nullptr && view->GetWidget() != nullptr) {
        mfc::CRect client;
        view->GetClientRect(&client);
        const mfc::CRect map = view->DPtoLPRect(client.TopLeft(), client.BottomRight());
        tiles.left = map.left / kTilePixels;
        tiles.top = map.top / kTilePixels;
        // The added tile makes room for a last column that is only partly in view; the row below
        // does the same.
        tiles.right = (map.right - map.left) / kTilePixels + tiles.left + 1;
        tiles.bottom = (map.bottom - map.top) / kTilePixels + tiles.top + 1;
    }
    SetViewRect(tiles);
    FitToMap();
    return true;
}

// Changes the picture only; invalidating the window is left to the caller. The tiles are cut to
// the grid and the map, and on a halved picture the start is rounded down to an even tile, as a
// pixel needs its whole 2 by 2 block: a start at tile 7 redraws from 6.
void CMiniMapWnd::RedrawTerrain(const TEditRect& tiles, CGameMap& grid) {
    if (m_picture->IsEmpty())
        return;
    const int endColumn = std::min({tiles.right, grid.TileColumns(), m_mapWidth});
    const int endRow = std::min({tiles.bottom, grid.TileRows(), m_mapHeight});
    int column = std::max(tiles.left, 0);
    int row = std::max(tiles.top, 0);
    if (m_halved) {
        column &= ~1;
        row &= ~1;
        for (int y = row; y < endRow; y += 2) {
            for (int x = column; x < endColumn; x += 2) {
                // Four tiles with up to two colours each. A tile with two terrains adds two
                // entries, so it weighs twice as much in the mean as a plain one.
                tagRGB colours[8];
                int count = 0;
                for (TEditPoint p :
                     {TEditPoint{x, y}, TEditPoint{x + 1, y}, TEditPoint{x, y + 1}, TEditPoint{x + 1, y + 1}})
                    count += MiniMapTileColours(grid.GetTile(p.x, p.y), colours + count);
                PutPixel(x / 2, y / 2, MiniMapPixel(MiniMapMean(colours, count)));
            }
        }
        return;
    }
    for (int y = row; y < endRow; ++y) {
        for (int x = column; x < endColumn; ++x) {
            tagRGB colours[2];
            const int count = MiniMapTileColours(grid.GetTile(x, y), colours);
            PutPixel(x, y, MiniMapPixel(MiniMapMean(colours, count)));
        }
    }
}

// Brings the picture back to what the map holds, wiping any outline there. Terrain goes first and
// the dots on top; with terrain but no objects, the dots in the area are lost. The window is not
// invalidated here.
void CMiniMapWnd::RedrawArea(const TEditRect& tiles, CQuorEditDoc* doc, bool terrain, bool objects) {
    if (doc == nullptr || m_picture->IsEmpty())
        return;
    // The outline also lies on the column and row at the rectangle's right and bottom, which the
    // terrain loops leave out. For a rectangle that ends at 40, the extra tile lets column 40 be
    // redrawn too.
    const TEditRect grown = Grow(tiles, 1);
    if (terrain) {
        if (CGameMap* grid = doc->GetGameMap())
            RedrawTerrain(grown, *grid);
    }
    if (!objects)
        return;
    std::vector<CVisualObj*> found;
    // A dot can start left of or above the redrawn terrain and still reach into it, so the search
    // goes wider than the terrain did.
    doc->CollectObjectsInRect(
        Grow(grown, 2),
        [](const CVisualObj& obj) {
            return (obj.flags & (OBJFLAG_UNIT | OBJFLAG_BUILDING | OBJFLAG_RESOURCE)) != 0;
        },
        found, true);
    for (CVisualObj* obj : found) {
        tagRGB colour{};
        if (MiniMapDotColour(*obj, *doc, colour))
            DrawDot(*obj, colour);
    }
}

void CMiniMapWnd::ClientSize(int& width, int& height) const {
    if (GetWidget() != nullptr) {
        mfc::CRect client;
        GetClientRect(&client);
        width = client.Width();
        height = client.Height();
        return;
    }
    // Without a window the picture's size stands in, as FitToMap gives the window that same size.
    width = m_picture->Width();
    height = m_picture->Height();
}

// Pushes the outline back into the client area and returns whether it was inside before. Its size
// is kept: with a limit of 256, 240 to 270 becomes 226 to 256, and -5 to 25 becomes 0 to 30. An
// end exactly at the limit also counts as outside, though nothing moves.
bool CMiniMapWnd::ClampViewRect() {
    int width = 0;
    int height = 0;
    ClientSize(width, height);
    bool inside = true;
    TEditRect& r = m_viewPixels;
    const auto clampAxis = [&inside](int& low, int& high, int limit) {
        const bool before = low < 0;
        const bool after = high >= limit;
        if (before || after)
            inside = false;
        // Too long on both sides: no shift could fit it, so this axis stays as it is.
        if (before && after)
            return;
        if (before) {
            high -= low;
            low = 0;
        } else if (after) {
            low -= high - limit;
            high = limit;
        }
    };
    clampAxis(r.left, r.right, width);
    clampAxis(r.top, r.bottom, height);
    return inside;
}

// Keeps the tiles as given; only the pixel rectangle is clamped. When halved, the right end comes
// from the halved width plus 1, so the outline does not change size between even and odd
// positions: tiles 10 to 31 and 11 to 32 both give pixels 5 to 16.
void CMiniMapWnd::SetViewRect(const TEditRect& tiles) {
    m_viewTiles = tiles;
    if (m_halved) {
        m_viewPixels.left = tiles.left >> 1;
        m_viewPixels.top = tiles.top >> 1;
        m_viewPixels.right = ((tiles.right - tiles.left) >> 1) + (tiles.left >> 1) + 1;
        m_viewPixels.bottom = ((tiles.bottom - tiles.top) >> 1) + (tiles.top >> 1) + 1;
    } else {
        m_viewPixels = tiles;
    }
    ClampViewRect();
}

void CMiniMapWnd::InvalidateViewRect() {
    if (GetWidget() == nullptr)
        return;
    // The outline is drawn on the rectangle's last row and column too.
    const mfc::CRect area(m_viewPixels.left, m_viewPixels.top, m_viewPixels.right + 1,
                          m_viewPixels.bottom + 1);
    InvalidateRect(&area, FALSE);
}

// Invalidates twice because InvalidateViewRect reads the current pixel rectangle: the first call
// covers the old outline, the second the new one after SetViewRect.
void CMiniMapWnd::FollowView(const TEditRect& tiles, CQuorEditDoc* doc) {
    RedrawArea(m_viewTiles, doc, true, true);
    InvalidateViewRect();
    RedrawArea(tiles, doc, true, true);
    SetViewRect(tiles);
    InvalidateViewRect();
}

// Gives the window exactly the picture's size, so that client and picture pixels coincide, which
// painting and dragging rely on. The frame then closes around it.
void CMiniMapWnd::FitToMap() {
    const int width = m_picture->IsEmpty() ? m_mapWidth : m_picture->Width();
    const int height = m_picture->IsEmpty() ? m_mapHeight : m_picture->Height();
    if (GetWidget() == nullptr)
        return;
    MoveWindow(0, 0, width, height);
    if (auto* frame = dynamic_cast<CMiniMapFrame*>(GetParent()))
        frame->FitToChild();
}

LRESULT CMiniMapWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == mfc::WM_CREATE) {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        // FitToMap cannot size anything before the window exists, so a map size set earlier is
        // applied now.
        FitToMap();
        return result;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CMiniMapWnd::OnEraseBkgnd(mfc::CDC*) {
    // The picture covers the window, so erasing first would only make it flicker.
    return TRUE;
}

// Draws the outline into the picture's own memory and then copies the clipped part to the window.
// The outline stays in the picture afterwards, until RedrawArea paints over it.
void CMiniMapWnd::OnPaint() {
    mfc::CDC* dc = GetPaintDC();
    void* memory = m_dc->GetContext();
    if (dc == nullptr || memory == nullptr || m_picture->IsEmpty())
        return;
    mfc::CRect clip = dc->GetDeviceClip();
    mfc::CRect client;
    GetClientRect(&client);
    if (clip.IsRectEmpty())
        clip = client;
    // The same rectangle serves as source and target of the copy, so it must lie within the
    // picture.
    clip.IntersectRect(clip, mfc::CRect(0, 0, m_picture->Width(), m_picture->Height()));
    if (clip.IsRectEmpty())
        return;
    ZykSetClipRect(memory, static_cast<std::int16_t>(clip.left), static_cast<std::int16_t>(clip.top),
                   static_cast<std::int16_t>(clip.Width()), static_cast<std::int16_t>(clip.Height()));
    const TEditRect& v = m_viewPixels;
    // An outline longer than the window is not shifted by ClampViewRect, so its values are limited
    // here before they are narrowed to 16 bits.
    ZykDrawRect(memory, static_cast<std::int16_t>(std::clamp(v.left, -kMaxPictureSide, kMaxPictureSide)),
                static_cast<std::int16_t>(std::clamp(v.top, -kMaxPictureSide, kMaxPictureSide)),
                static_cast<std::int16_t>(std::clamp(v.Width(), 0, kMaxPictureSide)),
                static_cast<std::int16_t>(std::clamp(v.Height(), 0, kMaxPictureSide)),
                MiniMapPixel(QuorGetTrnRGB(kOutlineColour)));
    m_picture->Paint(dc, clip, clip, nullptr);
}

// Centres the outline on the cursor and scrolls the view to match. The tiles under the old outline
// are restored before the rectangle changes. At cursor x 100 a width of 30 gives 85 to 115, which
// is then clamped to the window.
void CMiniMapWnd::DragTo(mfc::CPoint point) {
    // The cursor stays on the window while the drag lasts.
    mfc::CRect client;
    GetClientRect(&client);
    if (!client.IsRectEmpty()) {
        point.x = std::clamp(point.x, client.left, client.right - 1);
        point.y = std::clamp(point.y, client.top, client.bottom - 1);
    }
    CQuorEditView* view = CQuorEditView::GetActiveView();
    CQuorEditDoc* doc = view != nullptr ? view->GetDocument() : nullptr;
    RedrawArea(m_viewTiles, doc, true, true);
    InvalidateViewRect();
    const int width = m_viewPixels.Width();
    const int height = m_viewPixels.Height();
    m_viewPixels.left = point.x - width / 2;
    m_viewPixels.top = point.y - height / 2;
    m_viewPixels.right = m_viewPixels.left + width;
    m_viewPixels.bottom = m_viewPixels.top + height;
    ClampViewRect();
    InvalidateViewRect();
    const int scale = m_halved ? 2 : 1;
    // Back from pixels to tiles: on a halved picture pixel 85 is tile 170, so dragging there moves
    // in steps of two tiles.
    m_viewTiles = {m_viewPixels.left * scale, m_viewPixels.top * scale, m_viewPixels.right * scale,
                   m_viewPixels.bottom * scale};
    if (view != nullptr)
        view->ScrollTo(m_viewTiles.left * kTilePixels, m_viewTiles.top * kTilePixels, TRUE);
    // Paints at once, so the outline keeps up with the cursor while mouse messages keep coming.
    UpdateWindow();
}

// The press itself already moves the view. The capture keeps mouse messages coming to this window,
// and the cursor is confined to it by a rectangle that ClipCursor takes in screen coordinates.
void CMiniMapWnd::OnLButtonDown(UINT, mfc::CPoint point) {
    SetCapture();
    g_dragging = true;
    mfc::CRect screen;
    GetClientRect(&screen);
    ClientToScreen(&screen);
    mfc::ClipCursor(&screen);
    DragTo(point);
}

void CMiniMapWnd::OnMouseMove(UINT, mfc::CPoint point) {
    if (g_dragging)
        DragTo(point);
}

// Releasing the capture can call OnCaptureChanged, which ends the drag itself. The steps after it
// repeat that without effect, and are needed when the capture was not held here.
void CMiniMapWnd::OnLButtonUp(UINT, mfc::CPoint) {
    if (GetCapture() == this)
        mfc::ReleaseCapture();
    g_dragging = false;
    mfc::ClipCursor(nullptr);
    if (CQuorEditView* view = CQuorEditView::GetActiveView())
        view->SetFocus();
}

// Ends the drag when the capture goes elsewhere without a button up; otherwise the cursor would
// stay confined to the minimap.
void CMiniMapWnd::OnCaptureChanged(mfc::CWnd* wnd) {
    if (wnd == this || !g_dragging)
        return;
    g_dragging = false;
    mfc::ClipCursor(nullptr);
}

// ---- CMiniMapFrame ----

BOOL CMiniMapFrame::Create(const char* className, const char* title, DWORD style, const mfc::RECT& rect,
                           mfc::CWnd* parent, UINT id) {
    if (!CMiniFrameWnd::Create(className, title, style, rect, parent, id))
        return FALSE;
    const mfc::RECT empty{0, 0, 0, 0};
    // The child starts empty and gets its size from FitToMap. If it fails, the frame's own window
    // already exists, so the caller has to end it with DestroyWindow.
    if (!m_wndMiniMap.Create(nullptr, "", kChildBorderStyle, empty, this, 0))
        return FALSE;
    return TRUE;
}

// CalcWindowRect adds the caption and borders to the child's size, so the frame's client area
// comes out just as large as the child. The frame keeps its position, its place in the window
// order and its activation.
void FitFrameToChild(mfc::CMiniFrameWnd& frame, mfc::CWnd& childWnd) {
    if (frame.GetWidget() == nullptr || childWnd.GetWidget() == nullptr)
        return;
    mfc::CRect child;
    childWnd.GetWindowRect(&child);
    mfc::RECT outer{0, 0, child.Width(), child.Height()};
    frame.CalcWindowRect(&outer);
    frame.SetWindowPos(nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                       mfc::SWP_NOMOVE | mfc::SWP_NOZORDER | mfc::SWP_NOACTIVATE);
    childWnd.MoveWindow(0, 0, child.Width(), child.Height());
    childWnd.ShowWindow(mfc::SW_SHOW);
}

void CMiniMapFrame::FitToChild() {
    FitFrameToChild(*this, m_wndMiniMap);
}

// Both coordinates at -1 mean that nothing was stored, and the frame is centred. One of them alone
// may be -1 and is taken as a real position.
void CMiniMapFrame::LoadPosition(const char* name) {
    mfc::CWinApp* app = mfc::AfxGetApp();
    if (app == nullptr)
        return;
    const std::string section = MiniMapSection(name);
    const int x = app->GetProfileInt(section.c_str(), "XPos", -1);
    const int y = app->GetProfileInt(section.c_str(), "YPos", -1);
    const int visible = app->GetProfileInt(section.c_str(), "Visible", 0);
    if (x == -1 && y == -1)
        CenterWindow();
    else
        SetWindowPos(nullptr, x, y, 0, 0, mfc::SWP_NOSIZE | mfc::SWP_NOZORDER | mfc::SWP_NOACTIVATE);
    // The minimap shows again in the next run when it showed at the end of
    // the last one.
    if (visible != 0)
        ShowWindow(mfc::SW_SHOW);
}

// Has to run before the window is destroyed, since position and visibility are read from it;
// without a window nothing is written.
void CMiniMapFrame::SavePosition(const char* name) {
    mfc::CWinApp* app = mfc::AfxGetApp();
    if (app == nullptr || GetWidget() == nullptr)
        return;
    const std::string section = MiniMapSection(name);
    mfc::CRect place;
    GetWindowRect(&place);
    app->WriteProfileInt(section.c_str(), "XPos", place.left);
    app->WriteProfileInt(section.c_str(), "YPos", place.top);
    app->WriteProfileInt(section.c_str(), "Visible", IsWindowVisible() ? 1 : 0);
}

LRESULT CMiniMapFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == mfc::WM_CLOSE) {
        // Closing only hides the minimap.
        if (onClose)
            onClose();
        else
            ShowWindow(mfc::SW_HIDE);
        // Returning here keeps the message from the default handling, which would destroy the
        // window.
        return 0;
    }
    return CMiniFrameWnd::WindowProc(message, wParam, lParam);
}

// The registration and the child go first, because ending the frame's window leads to
// PostNcDestroy, which deletes this object and the child inside it. No member may be used after
// the base call.
BOOL CMiniMapFrame::DestroyWindow() {
    if (g_mainMiniMap == &m_wndMiniMap)
        g_mainMiniMap = nullptr;
    m_wndMiniMap.DestroyWindow();
    return CMiniFrameWnd::DestroyWindow();
}

// The frame is made with new and frees itself once its window has ended, so its holder drops the
// pointer and does not delete it.
void CMiniMapFrame::PostNcDestroy() {
    delete this;
}
