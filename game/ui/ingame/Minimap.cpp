/*
 * Builds the small overview pictures of the map and runs the window that shows them.
 * CreateMinimapPictures renders the full picture and fills the shown one from explored cells;
 * CreateMinimapWindow then hands the shown one to a CMinimap, which copies it into a working
 * picture and draws object dots on that copy. Refreshes, marker animation, dragging and mouse
 * input run as messages that the window posts to itself. Mouse input ends in SetViewFrame, which
 * moves the frame and scrolls the main view, in clicks passed on to the view, or in a move order.
 * The file-level minimap pointer and picture set are shared state, and the pictures must outlive a
 * window that still refreshes from them.
 */
#include "game/ui/ingame/Minimap.h"

#include "engine/core/Pools.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/MemoryDC.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/display/Terminal.h"
#include "game/platform/gamedata/MapPreview.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/RectList.h"
#include "game/session/CommandIssuers.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/HudLayout.h"
#include "gamedata/Colors.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Set by the constructor and cleared by the destructor; SetViewFrame also clears it for the length
// of one call into the main view.
CMinimap* g_minimap = nullptr;

// The cell ratio stored here serves CopyMinimapCell; the window works out its own ratio from the
// map size and the picture size.
struct TMinimapPictures {
    CBitmap* full = nullptr;
    CBitmap* shown = nullptr;
    int cellsPerPixel = 1;
};

TMinimapPictures& Pictures() {
    static TMinimapPictures pictures;
    return pictures;
}

constexpr DWORD kMarkerStepMs = 100;
constexpr DWORD kDragStepMs = 10;
constexpr DWORD kFirstRefreshMs = 2000;
// A marker starts 33 pixels wide and loses one pixel per side at each step. After 17 steps its
// left edge has passed its right edge, and the 18th step removes it, so the first marker lasts
// about 1.8 seconds.
constexpr int kMarkerHalf = 16;
constexpr int kTargetKindMoveView = 97;
// Mouse codes of the window system besides the messages.
constexpr DWORD kMouseLeft = 2;
constexpr DWORD kMouseCaptureLost = 3;

// 0x00RRGGBB to 5-5-5.
WORD To555(DWORD colour) {
    // Keeps the top five bits of each channel: 0xFF8000 gives red 31, green 16, blue 0, which
    // packs to 0x7E00.
    return WORD(((colour >> 19) & 0x1F) << 10 | ((colour >> 11) & 0x1F) << 5 | ((colour >> 3) & 0x1F));
}

// A colour in the screen's pixel format (as the objects and the colour
// table give their players' colours) as 0x00RRGGBB, through a one-pixel
// picture of the screen's kind; the few colours met are kept.
DWORD DeviceToRGB(DWORD device) {
    // The screen kind belongs to the key because the same pixel value stands for different colours
    // in different formats.
    struct TKept {
        int kind;
        DWORD device;
        DWORD rgb;
    };
    static std::vector<TKept> kept;
    const int kind = GetScreenKind();
    for (const TKept& k : kept)
        if (k.kind == kind && k.device == device)
            return k.rgb;
    CBitmap pixel;
    // Create returns null on success. If the one-pixel picture can't be made, the low 24 bits are
    // used as they are and nothing is kept.
    if (pixel.Create(1, 1, kind, nullptr, 1, 0) != nullptr)
        return device & 0xFFFFFF;
    CMemoryDC dc(&pixel);
    BYTE colour[3] = {0, 0, 0}; // blue, green, red
    dc.PixelToColor(device, colour);
    const DWORD rgb = DWORD(colour[2]) << 16 | DWORD(colour[1]) << 8 | colour[0];
    // The list is searched linearly, so it is emptied at 64 entries instead of growing; colours
    // still in use are simply converted again.
    if (kept.size() >= 64)
        kept.clear();
    kept.push_back(TKept{kind, device, rgb});
    return rgb;
}

// Limits a value to the 16-bit range, so an oversized coordinate stops at the end of the range and
// doesn't wrap to the other sign.
std::int16_t Short(int value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

// The minimap's pictures stay locked while they exist: their pixels are
// written and read in place.
CBitmap* NewPicture(int width, int height, int kind = PIXEL_KIND_555) {
    // Returns a cleared, locked picture, or null if creating or locking it fails. The caller owns
    // it and must release it with DeletePicture, which undoes the lock.
    auto* bitmap = new CBitmap();
    if (bitmap->Create(width, height, kind, nullptr, 1, 0) != nullptr || !bitmap->GetBitsHandle() ||
        !LockHandle(bitmap->GetBitsHandle())) {
        delete bitmap;
        return nullptr;
    }
    // Cleared row by row through PixelAddress, so nothing is assumed about how rows follow each
    // other in memory.
    for (int y = 0; y < height; ++y)
        std::memset(bitmap->PixelAddress(0, y), 0,
                    std::size_t(width) * std::size_t(bitmap->GetBytesPerPixel()));
    return bitmap;
}

// Takes the pointer by reference and nulls it, so a second call, or a call for a picture that was
// never made, does nothing harmful.
void DeletePicture(CBitmap*& bitmap) {
    if (bitmap && bitmap->GetBitsHandle())
        UnlockHandle(bitmap->GetBitsHandle());
    delete bitmap;
    bitmap = nullptr;
}

// Copies the area common to both pictures, at two bytes a pixel: both must hold 16-bit pixels of
// the same format. A null picture on either side leaves the target as it was.
void CopyPixels(CBitmap* from, CBitmap* to) {
    if (!from || !to)
        return;
    const int w = std::min(from->GetWidth(), to->GetWidth());
    const int h = std::min(from->GetHeight(), to->GetHeight());
    for (int y = 0; y < h; ++y)
        std::memcpy(to->PixelAddress(0, y), from->PixelAddress(0, y), std::size_t(w) * 2);
}

// The pixel value of a 0x00RRGGBB colour in the drawing context's format.
DWORD PixelOf(CDC* dc, DWORD colour) {
    // The bytes go in as blue, green, red, the same order in which DeviceToRGB reads them back.
    const BYTE rgb[3] = {BYTE(colour & 0xFF), BYTE((colour >> 8) & 0xFF), BYTE((colour >> 16) & 0xFF)};
    DWORD pixel = 0;
    dc->ColorToPixel(rgb, &pixel);
    return pixel;
}

// One pixel smaller on every side.
void Shrink(TRect& r) {
    ++r.left, ++r.top, --r.right, --r.bottom;
}

// Shrink can turn a small rectangle inside out; such a rectangle is skipped here, so the marker
// code may shrink without checking.
void Outline(CDC* dc, const TRect& r, DWORD pixel) {
    if (r.left > r.right || r.top > r.bottom)
        return;
    dc->DrawFrame(&r, pixel, 0xFFFF);
}

} // namespace

// One link shared by the whole program. Its functions may be empty, so they are tested before each
// call.
TMinimapViewLink& GetMinimapViewLink() {
    static TMinimapViewLink link;
    return link;
}

CMinimap* GetMinimap() {
    return g_minimap;
}

// The cell ratio must be set before SetRect, which divides by it. The working picture is made only
// when there is an overview; without it the window paints a plain box and takes no object dots.
CMinimap::CMinimap(CWindow* parent, const TRect* box, CBitmap* overview, const TShortRect& frame, int mapSize)
    : CWindow(parent, nullptr, WS_VISIBLE), m_overview(overview), m_mapSize(std::max(1, mapSize)) {
    g_minimap = this;
    const int pw = overview ? overview->GetWidth() : 0;
    const int ph = overview ? overview->GetHeight() : 0;
    // The corners are inclusive, so a missing picture gives -1 here, and the +1 in SetRect turns
    // that back into a size of 0.
    m_pictureBounds = {0, 0, Short(pw - 1), Short(ph - 1)};
    m_mapBounds = {0, 0, Short(m_mapSize - 1), Short(m_mapSize - 1)};
    // Without a picture every cell is its own pixel: no division by zero.
    m_cellsPerPixel.x = Short(pw > 0 ? std::max(1, m_mapSize / pw) : 1);
    m_cellsPerPixel.y = Short(ph > 0 ? std::max(1, m_mapSize / ph) : 1);
    if (pw > 0 && ph > 0)
        m_working = NewPicture(pw, ph);
    // The map shows at once; the objects join it once the game stands.
    CopyPixels(m_overview, m_working);
    SetRect(box, TRUE);
    // Assigned after SetRect, which may have resized the frame from the HUD's view box: the
    // caller's frame wins.
    m_frame = frame;
    m_frameSize = {Short(std::max(1, frame.right - frame.left + 1)),
                   Short(std::max(1, frame.bottom - frame.top + 1))};
    RefreshObjects();
    PostMessage(this, kMinimapRefresh, 0, 0, kFirstRefreshMs);
}

CMinimap::~CMinimap() {
    // Clears the pointer only when it names this window, so destroying an older minimap leaves a
    // newer one registered.
    if (g_minimap == this)
        g_minimap = nullptr;
    DeletePicture(m_working);
    DeletePicture(m_display);
}

void CMinimap::SetRect(const TRect* box, BOOL repaint) {
    if (!box)
        return;
    // The window takes one pixel per cell group, cut to the box and centred in it. A map of 200
    // cells at 2 cells per pixel needs 100 pixels; in a box 128 wide it starts 14 pixels in.
    const int sideX = m_mapSize / m_cellsPerPixel.x;
    const int sideY = m_mapSize / m_cellsPerPixel.y;
    const int boxW = box->right - box->left + 1;
    const int boxH = box->bottom - box->top + 1;
    const int w = std::max(1, std::min(sideX, boxW));
    const int h = std::max(1, std::min(sideY, boxH));
    const int left = box->left + std::max(0, (boxW - w) / 2);
    const int top = box->top + std::max(0, (boxH - h) / 2);
    const TRect rect = {Short(left), Short(top), Short(left + w - 1), Short(top + h - 1)};
    CWindow::SetRect(&rect, repaint, FALSE);
    const int pw = m_pictureBounds.right + 1;
    const int ph = m_pictureBounds.bottom + 1;
    // Set when the picture doesn't fit the window. Only then does SetViewFrame scroll the picture
    // to keep the frame in sight.
    m_largePicture = pw > w || ph > h ? 1 : 0;
    m_shownSize = m_largePicture ? TShortPoint{Short(w), Short(h)} : TShortPoint{Short(pw), Short(ph)};
    TRect view;
    if (GetHudViewRect(view)) {
        // The main view shows 32 pixels per cell, so a view 640 pixels wide gives a frame of 20
        // cells. The frame keeps its top-left corner and only its far edges move.
        m_frameSize = {Short(std::max(1, (view.right - view.left + 1) / 32)),
                       Short(std::max(1, (view.bottom - view.top + 1) / 32))};
        m_frame.right = Short(m_frame.left + m_frameSize.x - 1);
        m_frame.bottom = Short(m_frame.top + m_frameSize.y - 1);
    }
}

// The result isn't limited to the map: a point outside the window gives a cell beyond what is
// shown, and callers clamp it.
TShortPoint CMinimap::PointToCell(int x, int y) const {
    return {Short(x * m_cellsPerPixel.x + m_scroll.x), Short(y * m_cellsPerPixel.y + m_scroll.y)};
}

// Division drops the remainder, so a round trip lands on the first cell of the pixel: at 2 cells
// per pixel and scroll 10, cell 15 gives point 2, which converts back to cell 14.
TPoint CMinimap::CellToPoint(int cellX, int cellY) const {
    return {Short((cellX - m_scroll.x) / m_cellsPerPixel.x), Short((cellY - m_scroll.y) / m_cellsPerPixel.y)};
}

TRect CMinimap::FrameWindowRect() const {
    const TPoint a = CellToPoint(m_frame.left, m_frame.top);
    const TPoint b = CellToPoint(m_frame.right, m_frame.bottom);
    return {Short(m_rect.left + a.x), Short(m_rect.top + a.y), Short(m_rect.left + b.x),
            Short(m_rect.top + b.y)};
}

WORD CMinimap::GetPicturePixel(int x, int y) const {
    if (!m_working || x < 0 || y < 0 || x >= m_working->GetWidth() || y >= m_working->GetHeight())
        return 0;
    WORD value = 0;
    std::memcpy(&value, m_working->PixelAddress(x, y), 2);
    return value;
}

DWORD CMinimap::RefreshPeriod(std::int32_t gameSpeed) {
    // Integer division makes the period fall in steps of five: speeds 0 to 4 give 6000 ms, 5 to 9
    // give 3000 ms, and 20 gives 1200 ms.
    return DWORD(6000 / (gameSpeed / 5 + 1));
}

// Draws one object into the working picture, which must exist; RefreshObjects checks that first.
// Positions ignore the scroll, since the working picture covers the whole map and Paint picks the
// visible part.
void CMinimap::DrawDot(CWVisualObject& object, std::uint8_t local, bool noFog) {
    const std::uint32_t flags = object.GetFlags();
    if (flags & (kObjDying | kObjInside | kObjNotOnMap | kObjUnseen))
        return;
    // The battlefield's rule: what is out of the local player's sight has no
    // dot either.
    if (IsHiddenInLocalView(object))
        return;
    const int cx = object.tileX + object.width / 2;
    const int cy = object.tileY + object.length / 2;
    if (cx < 0 || cy < 0 || cx >= m_mapSize || cy >= m_mapSize)
        return;
    // One explored corner of the object's centre cell is enough. The low bit of i steps in x and
    // the next bit in y, giving the four corners. Without fog, and for class 142, this test is
    // skipped, but the sight test above still applies.
    bool seen = noFog || object.GetClassId() == 142;
    for (int i = 0; i < 4 && !seen; ++i)
        seen = IsCornerExplored(cx + (i & 1), cy + (i >> 1), local);
    if (!seen)
        return;
    const auto size = static_cast<std::uint32_t>(object.Query(kQueryMinimapDot, 0));
    if (size == kMinimapDotNone || size > kMinimapDot3x3)
        return;
    const bool highlight = (flags & kObjSelected) && (flags & (kObjUnit | kObjBuilding));
    const WORD pixel = To555(highlight ? kMinimapHighlight : DeviceToRGB(object.GetPlayerColour()));
    const int px = cx / m_cellsPerPixel.x;
    const int py = cy / m_cellsPerPixel.y;
    // The 2x2 dot grows right and down from the centre pixel, the 3x3 dot grows one pixel to every
    // side.
    int from = 0, to = 0;
    if (size == kMinimapDot2x2)
        to = 1;
    else if (size == kMinimapDot3x3)
        from = -1, to = 1;
    for (int dy = from; dy <= to; ++dy)
        for (int dx = from; dx <= to; ++dx) {
            const int x = px + dx, y = py + dy;
            // A dot at the map's edge may reach past the picture; those pixels are dropped, not
            // written outside the buffer.
            if (x >= 0 && y >= 0 && x < m_working->GetWidth() && y < m_working->GetHeight())
                std::memcpy(m_working->PixelAddress(x, y), &pixel, 2);
        }
}

void CMinimap::RefreshObjects() {
    if (!m_working || !GetGameSessionState().gameExists)
        return;
    // Starting again from the overview wipes the old dots and brings in newly explored cells.
    // Where dots overlap, the object with the higher handle stays on top.
    CopyPixels(m_overview, m_working);
    m_displayStale = true;
    const std::uint8_t local = GetGameSettings().localKingdom;
    const bool noFog = GetGameSettings().fogOfWar == 0;
    for (std::uint32_t handle = kFirstSyncedHandle; handle < 65535; ++handle)
        if (CWVisualObject* object = GetObjectByHandle(static_cast<TObjectHandle>(handle)))
            DrawDot(*object, local, noFog);
}

void CMinimap::Paint(CDC* dc, const TRect* clip) {
    (void)clip;
    const int w = m_rect.right - m_rect.left + 1;
    const int h = m_rect.bottom - m_rect.top + 1;
    if (!m_working) {
        dc->FillRect(&m_rect, 0);
    } else {
        CBitmap* target = dc->GetBitmap();
        const int kind = target ? target->GetKind() : PIXEL_KIND_555;
        if (kind == PIXEL_KIND_555) {
            // The scroll is kept in cells, so it is divided by the cell ratio to get the source
            // pixel.
            dc->CopyRect(m_working, m_rect.left, m_rect.top, std::min(w, int(m_shownSize.x)),
                         std::min(h, int(m_shownSize.y)), m_scroll.x / m_cellsPerPixel.x,
                         m_scroll.y / m_cellsPerPixel.y);
        } else {
            // The picture in the surface's 5-6-5 format, made again after
            // each refresh.
            if (!m_display || m_displayStale) {
                if (!m_display)
                    m_display = NewPicture(m_working->GetWidth(), m_working->GetHeight(), kind);
                if (m_display) {
                    for (int y = 0; y < m_working->GetHeight(); ++y)
                        for (int x = 0; x < m_working->GetWidth(); ++x) {
                            const WORD p = GetPicturePixel(x, y);
                            // Red and green move up one bit and blue stays. The sixth green bit is
                            // filled from the top green bit, so full green 31 becomes 63 and not
                            // 62.
                            const WORD q = WORD(((p & 0x7FE0) << 1) | (p & 0x1F) | ((p & 0x200) ? 0x20 : 0));
                            std::memcpy(m_display->PixelAddress(x, y), &q, 2);
                        }
                }
                m_displayStale = false;
            }
            if (m_display)
                dc->CopyRect(m_display, m_rect.left, m_rect.top, std::min(w, int(m_shownSize.x)),
                             std::min(h, int(m_shownSize.y)), m_scroll.x / m_cellsPerPixel.x,
                             m_scroll.y / m_cellsPerPixel.y);
        }
    }
    Outline(dc, FrameWindowRect(), PixelOf(dc, kMinimapHighlight));
    const DWORD white = PixelOf(dc, 0xFFFFFF);
    for (int i = 0; i < m_markerCount; ++i) {
        // Shrinks a copy: the stored rectangle changes only in the marker step, so painting more
        // often doesn't speed up the animation.
        TRect r = m_markers[i].rect;
        OffsetRect(&r, m_rect.left, m_rect.top);
        const DWORD colour = PixelOf(dc, m_markers[i].colour);
        Outline(dc, r, colour);
        Shrink(r);
        Outline(dc, r, white);
        Shrink(r);
        Outline(dc, r, colour);
    }
}

void CMinimap::InvalidateFrame() {
    TRect r = FrameWindowRect();
    Invalidate(&r, FALSE);
}

// Does nothing without a game or while the view's look-at is active. The frame is invalidated both
// before and after the move, so the old outline is erased and the new one drawn.
void CMinimap::SetViewFrame(TShortPoint topLeft, bool moveView) {
    CGameView* view = GetGameView();
    if (!GetGameSessionState().gameExists || (view && view->IsLookAtActive()))
        return;
    InvalidateFrame();
    // The last allowed corner keeps the whole frame on the map: with 128 cells and a frame of 20
    // it is 108. A frame larger than the map stays at 0.
    const int maxX = std::max(0, m_mapSize - m_frameSize.x);
    const int maxY = std::max(0, m_mapSize - m_frameSize.y);
    const int left = std::clamp(int(topLeft.x), 0, maxX);
    const int top = std::clamp(int(topLeft.y), 0, maxY);
    m_frame = {Short(left), Short(top), Short(left + m_frameSize.x - 1), Short(top + m_frameSize.y - 1)};
    InvalidateFrame();
    if (m_largePicture) {
        // Scrolls just far enough to bring the frame back into sight. With 100 cells shown from 0
        // and the frame's right edge at cell 119, the scroll becomes 20. The whole window is then
        // repainted, because the picture itself has moved.
        const int shownX = m_shownSize.x * m_cellsPerPixel.x;
        const int shownY = m_shownSize.y * m_cellsPerPixel.y;
        TShortPoint scroll = m_scroll;
        if (m_frame.left < scroll.x)
            scroll.x = m_frame.left;
        else if (m_frame.right >= scroll.x + shownX)
            scroll.x = Short(m_frame.right - shownX + 1);
        if (m_frame.top < scroll.y)
            scroll.y = m_frame.top;
        else if (m_frame.bottom >= scroll.y + shownY)
            scroll.y = Short(m_frame.bottom - shownY + 1);
        if (scroll.x != m_scroll.x || scroll.y != m_scroll.y) {
            m_scroll = scroll;
            Invalidate(nullptr, TRUE);
        }
    }
    if (moveView && view) {
        // The view calls back when it scrolls: without the pointer that call
        // does nothing.
        g_minimap = nullptr;
        view->ScrollTo(m_frame.left * 32, m_frame.top * 32, false, false);
        g_minimap = this;
    }
}

void CMinimap::CentreOn(TShortPoint cell) {
    // Subtracts half the frame: cell 50 with a frame of 20 gives cells 40 to 59. SetViewFrame
    // pulls the corner back in near the map's edges.
    SetViewFrame({Short(cell.x - m_frameSize.x / 2), Short(cell.y - m_frameSize.y / 2)}, true);
}

// A marker beyond the capacity is dropped silently. The step message is posted only for the first
// marker, since it reposts itself while markers remain; posting it for each one would make them
// all shrink faster.
void CMinimap::AddMarker(int cellX, int cellY, int player, DWORD colour) {
    if (m_markerCount >= kMinimapMarkers)
        return;
    if (m_markerCount == 0)
        PostMessage(this, kMinimapMarkerStep, 0, 0, kMarkerStepMs);
    const TPoint p = CellToPoint(cellX, cellY);
    TMinimapMarker& marker = m_markers[m_markerCount++];
    marker.rect = {Short(p.x - kMarkerHalf), Short(p.y - kMarkerHalf), Short(p.x + kMarkerHalf),
                   Short(p.y + kMarkerHalf)};
    // The special colour value asks for the player's own colour; a player number outside 0 to 8,
    // or one without a setup, gets colour 0.
    if (colour != kMarkerPlayerColour) {
        marker.colour = colour;
    } else if (player >= 0 && player <= 8) {
        const tagPlayerSetup* setup = GetPlayerSetup(player);
        marker.colour = DeviceToRGB(QuorGetPlayerColor(setup ? setup->colour : 0));
    } else {
        marker.colour = DeviceToRGB(QuorGetPlayerColor(0));
    }
}

void CMinimap::RemoveMarker(int index) {
    if (index < 0 || index >= m_markerCount)
        return;
    // Closes the gap by moving later markers down, which keeps their drawing order but changes
    // their indices.
    for (int i = index; i + 1 < m_markerCount; ++i)
        m_markers[i] = m_markers[i + 1];
    --m_markerCount;
}

LRESULT CMinimap::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case kMinimapMarkerStep:
        for (int i = 0; i < m_markerCount;) {
            TRect& r = m_markers[i].rect;
            if (r.left > r.right || r.top > r.bottom) {
                RemoveMarker(i);
                // The next marker has moved into this index, so the index must not advance.
                continue;
            }
            TRect screen = r;
            OffsetRect(&screen, m_rect.left, m_rect.top);
            // Invalidates the size before shrinking, which also covers the smaller one, so the old
            // outermost ring is erased.
            Invalidate(&screen, FALSE);
            Shrink(r);
            ++i;
        }
        if (m_markerCount > 0)
            PostMessage(this, kMinimapMarkerStep, 0, 0, kMarkerStepMs);
        break;
    case kMinimapRefresh:
        RefreshObjects();
        Invalidate(nullptr, TRUE);
        PostMessage(this, kMinimapRefresh, 0, 0, RefreshPeriod(GetGameSpeed()));
        break;
    case kMinimapMouse:
        // The halves are sign-extended: -5 was packed as 0xFFFB and comes back as -5, which
        // matters for points left of or above the origin.
        HandleMouse(DWORD(msg->wParam), TPoint{Short(std::int16_t(msg->lParam & 0xFFFF)),
                                               Short(std::int16_t((msg->lParam >> 16) & 0xFFFF))});
        break;
    case kMinimapDragOutside:
        // Repeats every 10 ms until the drag ends. Points inside the window are left to the
        // mouse-move code. When the picture is larger than the window, holding the pointer outside
        // keeps scrolling, since each new scroll moves the cell under the point further on.
        if (m_drag > 0) {
            CDesktop* desktop = GetDesktop();
            const TPoint p = desktop ? desktop->GetLastMousePoint() : TPoint{};
            if (!PtInRect(m_rect, p.x, p.y))
                CentreOn(PointToCell(p.x - m_rect.left, p.y - m_rect.top));
            PostMessage(this, kMinimapDragOutside, 0, 0, kDragStepMs);
        }
        break;
    default:
        break;
    }
    return 0;
}

// Only queues the event; HandleMouse does the work when the message arrives. The point is copied
// into the message, so the caller's point needn't outlive this call. A release is posted with a
// delay of 1, other codes with 0.
void CMinimap::OnMouse(DWORD code, const TPoint* point) {
    const TPoint p = point ? *point : TPoint{};
    const LPARAM packed = LPARAM(std::uint16_t(p.x)) | (LPARAM(std::uint16_t(p.y)) << 16);
    const bool release = code == WMSG_LBUTTONUP || code == WMSG_RBUTTONUP;
    PostMessage(this, kMinimapMouse, WPARAM(code), packed, release ? 1 : 0);
}

void CMinimap::PassClickToView(DWORD code, TShortPoint cell) {
    CGameView* view = GetGameView();
    CDesktop* desktop = GetDesktop();
    if (!view || !desktop)
        return;
    // Turns the cell into a window point through the view's origin: cell 50 is map pixel 1600, so
    // with the origin at 1000 and the view starting at 0 the point is 600.
    const TPoint at = {Short(cell.x * 32 - view->GetOriginX() + view->Rect().left),
                       Short(cell.y * 32 - view->GetOriginY() + view->Rect().top)};
    // The real pointer position is read before the simulated moves and given back to the view at
    // the end, so its pointer doesn't stay at the clicked cell.
    const TPoint back = desktop->GetLastMousePoint();
    view->OnMouse(WMSG_MOUSEMOVE, &at);
    view->OnMouse(code, &at);
    if (GetMinimapViewLink().clearPendingDrag)
        GetMinimapViewLink().clearPendingDrag();
    view->OnMouse(WMSG_MOUSEMOVE, &back);
    RefreshObjects();
    Invalidate(nullptr, TRUE);
}

// Keyboard state and the pending target are read when the message is handled, not when the mouse
// event occurred. The cell is clamped to the map first, so the orders and clicks below never name
// a cell outside it.
void CMinimap::HandleMouse(DWORD code, TPoint point) {
    TShortPoint cell = PointToCell(point.x - m_rect.left, point.y - m_rect.top);
    cell.x = Short(std::clamp(int(cell.x), 0, m_mapSize - 1));
    cell.y = Short(std::clamp(int(cell.y), 0, m_mapSize - 1));
    const int pending = GetMinimapViewLink().pendingTargetKind ? GetMinimapViewLink().pendingTargetKind() : 0;
    CViewServices& view = GetViewServices();
    const bool shift = view.IsKeyDown(kKeyShift);
    const bool ctrl = view.IsKeyDown(kKeyControl);
    const bool alt = view.IsKeyDown(kKeyAlt);
    ObjList* selection = view.GetSelectionList();
    ObjList::TNode* node = nullptr;
    CWVisualObject* first = selection ? selection->First(node) : nullptr;
    // With Shift, or with Ctrl while the first selected object is a building, a right-click goes
    // to the view and isn't turned into a move order here.
    const bool toView = shift || (ctrl && first && (first->GetFlags() & kObjBuilding));
    CDesktop* desktop = GetDesktop();
    switch (code) {
    case WMSG_LBUTTONDOWN:
        if (pending == kTargetKindMoveView) {
            CentreOn(cell);
            if (CGameView* gameView = GetGameView()) {
                const TPoint p = {Short(gameView->Rect().left + 100), Short(gameView->Rect().top + 100)};
                gameView->OnMouse(WMSG_MOUSEMOVE, &p);
            }
        } else if (pending) {
            PassClickToView(WMSG_LBUTTONDOWN, cell);
        } else {
            CentreOn(cell);
            if (desktop)
                desktop->SetCapture(this);
            // Drag state 1 is a pressed button and 2 means the outside check is running as well. A
            // release with no pending target, or losing the capture, returns it to 0, which also
            // ends that check.
            m_drag = 1;
        }
        break;
    case WMSG_MOUSEMOVE:
        if (m_drag > 0) {
            if (PtInRect(m_rect, point.x, point.y))
                CentreOn(cell);
        } else if (CGameView* gameView = GetGameView()) {
            gameView->UpdateEdgeScroll(point);
        }
        break;
    case kMouseLeft:
        if (m_drag == 1) {
            PostMessage(this, kMinimapDragOutside, 0, 0, kDragStepMs);
            // State 2 keeps a repeated code from starting a second chain of outside checks during
            // the same drag.
            m_drag = 2;
        }
        break;
    case kMouseCaptureLost:
        m_drag = 0;
        break;
    case WMSG_LBUTTONUP:
        if (pending == kTargetKindMoveView) {
            CentreOn(cell);
        } else if (pending) {
            PassClickToView(WMSG_LBUTTONUP, cell);
        } else {
            // Gives the capture back only if this window still holds it, so another window's
            // capture is left alone.
            if (desktop && desktop->GetCapture() == this)
                desktop->SetCapture(nullptr);
            m_drag = 0;
        }
        break;
    case WMSG_RBUTTONDOWN:
        if (toView) {
            // Otherwise only the first selected object is tested for being the local player's unit
            // or building; it answers with its sound before the order goes out.
            PassClickToView(WMSG_RBUTTONDOWN, cell);
        } else if (first && (first->GetFlags() & (kObjUnit | kObjBuilding)) &&
                   first->kingdom == GetGameSettings().localKingdom) {
            first->PlayObjectSound(nullptr, "ack", 0, first->GetHandle(), 0, 0);
            // Alt wins over Ctrl when both are held. The target packs y into the high half and x
            // into the low half: cell x 10, y 3 is 0x0003000A.
            const char* order = alt ? "move_sneak" : ctrl ? "move_advance" : "move";
            const std::uint32_t target =
                (std::uint32_t(std::uint16_t(cell.y)) << 16) | std::uint32_t(std::uint16_t(cell.x));
            IssueExecOrderMulti(order, target, nullptr, 0);
        }
        break;
    case WMSG_RBUTTONUP:
        if (toView)
            PassClickToView(WMSG_RBUTTONUP, cell);
        break;
    default:
        break;
    }
}

// ---- The pictures ----

void CreateMinimapPictures() {
    // Freeing first makes repeated calls possible, and leaves no pictures behind when there is no
    // map.
    FreeMinimapPictures();
    TMinimapPictures& p = Pictures();
    const int size = GetMapSize();
    TMapCell* cells = GetMapCells();
    if (size <= 0 || !cells)
        return;
    const TRect& box = GetHudLayout().minimap;
    const int boxSide = std::max(1, std::min(box.right - box.left + 1, box.bottom - box.top + 1));
    // Rounded up so the picture fits the box: 200 cells in a 128-pixel box give 2 cells per pixel
    // and a side of 100, where rounding down would give 200 pixels.
    p.cellsPerPixel = std::max(1, (size + boxSide - 1) / boxSide);
    const int side = std::max(1, size / p.cellsPerPixel);
    // BuildMinimap takes the two words of each cell side by side, so they are gathered into one
    // array of pairs.
    std::vector<std::uint32_t> words(std::size_t(size) * std::size_t(size) * 2);
    for (std::size_t i = 0; i < std::size_t(size) * std::size_t(size); ++i) {
        words[2 * i] = cells[i].word;
        words[2 * i + 1] = cells[i].word2;
    }
    p.full = NewPicture(side, side);
    p.shown = NewPicture(side, side);
    if (!p.full || !p.shown) {
        FreeMinimapPictures();
        return;
    }
    std::vector<WORD> pixels(std::size_t(side) * std::size_t(side));
    BuildMinimap(words.data(), pixels.data(), size, size, side, side);
    // The built pixels lie without gaps, while picture rows are reached through PixelAddress,
    // hence one copy per row.
    for (int y = 0; y < side; ++y)
        std::memcpy(p.full->PixelAddress(0, y), pixels.data() + std::size_t(y) * side, std::size_t(side) * 2);
    if (GetGameSettings().fogOfWar == 0) {
        CopyPixels(p.full, p.shown);
        return;
    }
    // What the local kingdom has explored already (a loaded game) shows at
    // once; what it explores from now on is copied in cell by cell.
    const std::uint8_t local = GetGameSettings().localKingdom;
    // A cell counts as explored when one of its four corners is. Corners run from 0 to the map
    // size inclusive, one more than the cells on each side. Everything else keeps the black from
    // NewPicture.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (IsCornerExplored(x, y, local) || IsCornerExplored(x + 1, y, local) ||
                IsCornerExplored(x, y + 1, local) || IsCornerExplored(x + 1, y + 1, local))
                CopyMinimapCell(x, y);
}

// A minimap window keeps a plain pointer to the shown picture and reads it at each refresh, so the
// window must be gone before its pictures are freed.
void FreeMinimapPictures() {
    TMinimapPictures& p = Pictures();
    DeletePicture(p.full);
    DeletePicture(p.shown);
    p.cellsPerPixel = 1;
}

CBitmap* GetMinimapFullPicture() {
    return Pictures().full;
}

CBitmap* GetMinimapShownPicture() {
    return Pictures().shown;
}

// When several cells share a pixel, exploring one of them reveals it for all. An open minimap
// shows the change at its next refresh, when it copies the shown picture again.
void CopyMinimapCell(int cellX, int cellY) {
    TMinimapPictures& p = Pictures();
    if (!p.full || !p.shown || cellX < 0 || cellY < 0)
        return;
    const int x = cellX / p.cellsPerPixel;
    const int y = cellY / p.cellsPerPixel;
    // Needed when the map size isn't a multiple of the ratio: 129 cells at 2 per pixel give a side
    // of 64, and cell 128 would fall on pixel 64, just outside.
    if (x >= p.full->GetWidth() || y >= p.full->GetHeight())
        return;
    std::memcpy(p.shown->PixelAddress(x, y), p.full->PixelAddress(x, y), 2);
}

void CreateMinimapWindow() {
    // The destructor clears the pointer, so without a game screen no minimap remains. The pictures
    // must be made before this call, since the window takes the shown one as it stands now.
    delete g_minimap;
    CWindow* parent = GetGameScreen();
    if (!parent)
        return;
    TShortRect frame{0, 0, 0, 0};
    TRect view;
    if (GetHudViewRect(view))
        frame = {0, 0, Short((view.right - view.left + 1) / 32 - 1),
                 Short((view.bottom - view.top + 1) / 32 - 1)};
    // The result needn't be stored: the constructor registers the window as the current minimap.
    // The frame starts at the map's corner; a 640-pixel view gives cells 0 to 19.
    new CMinimap(parent, &GetHudLayout().minimap, Pictures().shown, frame, GetMapSize());
}
