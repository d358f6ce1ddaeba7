/*
 * Keeps the main view of the map on the screen and repaints only what changed. Changes arrive as
 * rectangles in map pixels and merely set bits in a grid of 16-pixel blocks; Repaint later gathers
 * the nodes that touch a set block into the m_drawNow chain, turns the bits into bands and paints
 * them through PaintWithRain and PaintRect. When another window covers the view, the bands go to
 * the window system instead, and Paint builds its own chain. The grid and the clipping are
 * measured from m_paintWindow, so RecomputeWindows has to run after the origin or the size changes
 * and before anything is marked.
 */
#include "game/ui/ingame/GameView.h"

#include "game/ui/ingame/GameViewInternal.h"

#include "game/ui/ingame/Minimap.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/TerrainSets.h"
#include "game/buildings/Fields.h"
#include "game/buildings/Rain.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/LocalSight.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/programs/TreeSelection.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/support/NamedPool.h"
#include "game/objects/core/ThreadManager.h"
#include "game/ui/ingame/ChatCommands.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/platform/windows/toolkit/ImageDraw.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/sound/SoundChannels.h"

namespace {

// Set by the constructor and cleared by the destructor; null in between views, so the free
// functions and the minimap's callbacks test it at each call.
CGameView* g_view = nullptr;
constexpr int kBlockPixels = kCell * kBlockCells;
// An object counts as in the air strictly above this height: at 500 it still lies under the
// shroud, at 501 it is drawn over it.
constexpr int kAirHeight = 500;
// Objects that the view never draws: inside another, unseen or not
// registered.
constexpr std::uint32_t kNotDrawn = kObjUnseen | kObjHidden | kObjInside;

// Grows `into` to the bounding box of both. An empty rectangle on either side counts as nothing,
// so a start value such as {2000, 2000, 0, 0} does not stretch the result.
void Unite(TRect& into, const TRect& r) {
    if (Empty(r))
        return;
    if (Empty(into)) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

// Column 0 is the highest bit: `high` holds columns 0-31 and `low` columns 32-63. Counting leading
// zeros therefore gives the leftmost dirty column.
std::uint64_t RowBits(const TGridRow& row) {
    return (static_cast<std::uint64_t>(row.high) << 32) | row.low;
}

void SetRowBits(TGridRow& row, std::uint64_t bits) {
    row.high = static_cast<std::uint32_t>(bits >> 32);
    row.low = static_cast<std::uint32_t>(bits);
}

// The rectangle a node covers: a tree mark's reaches over its tree's cell,
// where its frame is drawn, whatever its own picture covers.
void GetNodeRect(CWVisualObject& object, TShortRect& rect) {
    object.GetRect(rect);
    if (object.GetClassId() != kKindTreeSelection)
        return;
    const TShortRect cell{static_cast<std::int16_t>(object.tileX * kCell),
                          static_cast<std::int16_t>(object.tileY * kCell),
                          static_cast<std::int16_t>(object.tileX * kCell + kCell - 1),
                          static_cast<std::int16_t>(object.tileY * kCell + kCell - 1)};
    // An inverted rectangle holds nothing to unite with; taking minimum and maximum with it would
    // give a wrong box, so the cell stands alone.
    if (rect.left > rect.right || rect.top > rect.bottom) {
        rect = cell;
        return;
    }
    rect.left = std::min(rect.left, cell.left);
    rect.top = std::min(rect.top, cell.top);
    rect.right = std::max(rect.right, cell.right);
    rect.bottom = std::max(rect.bottom, cell.bottom);
}

} // namespace

CGameView* GetGameView() {
    return g_view;
}

// Each corner is packed into one number, x in the low 16 bits and y in the high 16: 0x00200040 is
// x 64, y 32. The corners are taken as map pixels, not as places on the display.
void InvalidateScreenRect(std::uint32_t topLeft, std::uint32_t bottomRight) {
    if (!g_view)
        return;
    g_view->InvalidateMapRect(TShortRect{Short(static_cast<std::int16_t>(topLeft & 0xFFFF)),
                                         Short(static_cast<std::int16_t>(topLeft >> 16)),
                                         Short(static_cast<std::int16_t>(bottomRight & 0xFFFF)),
                                         Short(static_cast<std::int16_t>(bottomRight >> 16))});
}

// ---- Construction ----

CGameView::CGameView(CWindow* parent, const TRect* rect) : CWindow(parent, rect, WS_VISIBLE) {
    g_view = this;
    // The pool must exist before the first node is made and outlive the last one; the destructor
    // frees the nodes before it.
    m_pool = new CNamedPool("VIEW ITEMS", sizeof(TViewNode), 1000);
    for (auto& line : m_messages)
        line[0] = 0;
    m_ownFont = LoadFont("LOCAL\\FONTS\\small.fnt");
    // The phases of the water cells: the interface's own sequence, never the
    // game's.
    for (std::uint8_t& phase : m_phases)
        phase = static_cast<std::uint8_t>(GetLocalRandom(0, 19));
    // The order matters: MarkWholeView marks m_paintWindow, which RecomputeWindows has just
    // derived from the origin and the size.
    RecomputeWindows();
    SetScoreArea();
    MarkWholeView();
    // Both messages go to the view itself after a delay, the second after half a second, so
    // nothing is animated while the constructor still runs.
    PostMessage(this, kViewHeartbeat, 0, 0, static_cast<DWORD>(m_heartbeatMs));
    PostMessage(this, kViewTerrainAnimation, 0, 0, 500);
    BindViewKeys();
    StartViewSound(*this);
    // A click on the minimap during a placement or a targeted order places or
    // targets there.
    TMinimapViewLink& link = GetMinimapViewLink();
    // The callbacks capture nothing and look the view up when called, so they answer 0 or do
    // nothing once it is gone.
    link.pendingTargetKind = [] {
        const CGameView* view = GetGameView();
        CWVisualObject* ghost = view ? view->GetPlacementGhost() : nullptr;
        return ghost ? static_cast<int>(ghost->GetClassId()) : 0;
    };
    link.clearPendingDrag = [] {
        if (CGameView* view = GetGameView())
            view->ClearPendingDrag();
    };
}

// Forgets the drag and the selection band without acting on them. The capture is given back only
// when this view holds it, so that another window's capture is left alone.
void CGameView::ClearPendingDrag() {
    m_mouse.drag = false;
    m_band.shown = false;
    // The press handed on by the minimap took the mouse; without the drag no
    // release gives it back, and the panel's buttons would stay deaf.
    if (CDesktop* desktop = GetDesktop())
        if (desktop->GetCapture() == this)
            desktop->SetCapture(nullptr);
}

CGameView::~CGameView() {
    // The ghost goes while the view still takes its records back.
    CancelPlacement();
    // Puts an empty link in place, so that the minimap no longer reaches callbacks of a view being
    // taken down.
    GetMinimapViewLink() = TMinimapViewLink{};
    RemoveHotkeyGroup(m_hotkeyGroup);
    StopCapture();
    if (g_view == this)
        g_view = nullptr;
    if (CSoundSystem* sound = GetSoundSystem())
        sound->StopAllSounds();
    // Takes the head each time; the loop ends because RemoveAnimation moves m_animations on.
    while (m_animations)
        RemoveAnimation(m_animations);
    // The trees' picture outlives the view: it goes back to opaque.
    SetTreesSeeThrough(false);
    // The nodes go first, since they live in the pool deleted next.
    FreeAllNodes();
    delete m_pool;
    m_pool = nullptr;
    delete m_ownFont;
    m_ownFont = nullptr;
    // The view owns these copies; a tile without one holds null, which delete accepts.
    for (auto& row : m_tiles)
        for (TTileCopy& tile : row)
            delete tile.copy;
    // The desktop would otherwise keep the focus on a deleted window.
    if (CDesktop* desktop = GetDesktop())
        if (desktop->GetFocus() == this)
            desktop->SetFocus(nullptr);
}

void CGameView::SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) {
    // The base class stores the new rectangle first: the windows computed below are derived from
    // it, and the marking depends on those.
    CWindow::SetRect(rect, repaint, moveChildren);
    RecomputeWindows();
    SetScoreArea();
    MarkWholeView();
    // The rain starts again a second after the view took its new size.
    if (RainOnViewResized())
        PostMessage(this, kViewRainRestart, 0, 0, 1000);
}

// ---- Windows of the map ----

void CGameView::RecomputeWindows() {
    // Derives the view's windows from the origin, the size and the map. All of them are inclusive:
    // the right and bottom values still belong to the window.
    const int size = GetMapSize();
    const int w = ViewWidth();
    const int h = ViewHeight();
    m_mapBounds = TShortRect{0, 0, Short(size * kCell - 1), Short(size * kCell - 1)};
    // With origin 100 and width 640 the window runs from 100 to 739.
    m_paintWindow = TShortRect{m_originX, m_originY, Short(m_originX + w - 1), Short(m_originY + h - 1)};
    m_cellOffsetX = Short(m_originX % kCell);
    m_cellOffsetY = Short(m_originY % kCell);
    const int firstX = m_originX / kCell;
    const int firstY = m_originY / kCell;
    // One cell more than the width holds, because the first and last may be cut. With cells of 32
    // pixels, origin 100 and width 640 give cells 3 to 23, and pixel 739 lies in cell 23. The
    // window is not clamped to the map, unlike the block window below.
    m_visibleCells =
        TShortRect{Short(firstX), Short(firstY), Short(firstX + w / kCell), Short(firstY + h / kCell)};
    const int blocks = GetMapBlocksPerRow();
    // Without a map the window is inverted (right -1 below left 0), so a loop from left to right
    // does not run.
    if (size <= 0 || blocks <= 0) {
        m_blockWindow = TShortRect{0, 0, -1, -1};
        return;
    }
    const int lastBlock = blocks - 1;
    // One block more on each side than the view touches, held within the map: with the origin in
    // block 0 the left side stays 0 instead of becoming -1.
    m_blockWindow = TShortRect{Short(std::clamp(m_originX / kBlockPixels - 1, 0, lastBlock)),
                               Short(std::clamp(m_originY / kBlockPixels - 1, 0, lastBlock)),
                               Short(std::clamp((m_originX + w) / kBlockPixels + 1, 0, lastBlock)),
                               Short(std::clamp((m_originY + h) / kBlockPixels + 1, 0, lastBlock))};
}

// ---- Dirty grid ----

int CGameView::RectToGridMask(const TShortRect& r, TGridMask& out) const {
    // Returns 0 and leaves `out` untouched when the rectangle misses the view. Otherwise one
    // column mask serves for all rows from firstRow to lastRow, since a rectangle covers the same
    // columns in each.
    const TShortRect& w = m_paintWindow;
    if (r.left > w.right || r.right < w.left || r.top > w.bottom || r.bottom < w.top)
        return 0;
    // Shifting by 4 divides by the block size of 16. A rectangle from 40 to 70 pixels right of the
    // view's edge covers columns 2 to 4.
    const int c0 = r.left < w.left ? 0 : std::min((r.left - w.left) >> 4, kViewGridColumns - 1);
    const int c1 = std::min((std::min(r.right, w.right) - w.left) >> 4, kViewGridColumns - 1);
    // Sets the bits from c0 to the right end, then clears those after c1. For columns 2 to 4 that
    // leaves bits 61 to 59.
    std::uint64_t bits = ~std::uint64_t{0} >> c0;
    // At c1 = 63 nothing lies to the right, and the shift by 64 would be undefined in C++.
    if (c1 < 63)
        bits &= ~(~std::uint64_t{0} >> (c1 + 1));
    SetRowBits(out.mask, bits);
    out.firstRow = r.top < w.top ? 0 : std::min((r.top - w.top) >> 4, kViewGridRows - 1);
    out.lastRow = std::min((std::min(r.bottom, w.bottom) - w.top) >> 4, kViewGridRows - 1);
    return 1;
}

// Only marks; the painting waits for Repaint. Inverted rectangles and those outside the view are
// dropped without asking for a repaint, and overlapping ones simply share bits.
void CGameView::InvalidateMapRect(const TShortRect& rect) {
    if (rect.left > rect.right || rect.top > rect.bottom)
        return;
    TGridMask m;
    if (!RectToGridMask(rect, m))
        return;
    m_repaintPending = 1;
    for (int row = m.firstRow; row <= m.lastRow; ++row) {
        m_grid[row].high |= m.mask.high;
        m_grid[row].low |= m.mask.low;
    }
}

// Takes x and y from the view's own corner. Four zeros stand for the whole view; any other area
// without width or height is ignored.
void CGameView::InvalidateViewArea(int x, int y, int width, int height) {
    if (x == 0 && y == 0 && width == 0 && height == 0) {
        MarkWholeView();
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    // From position and size to inclusive map pixels: origin 100, x 10 and width 20 give 110 to
    // 129.
    InvalidateMapRect(TShortRect{Short(m_originX + x), Short(m_originY + y), Short(m_originX + x + width - 1),
                                 Short(m_originY + y + height - 1)});
}

void CGameView::MarkWholeView() {
    InvalidateMapRect(m_paintWindow);
}

// A strip of the view `fromBottom` pixels above its bottom edge, 20 high.
void CGameView::MarkTextStrip(int fromBottom) {
    // The lower bound of 0 keeps the strip at the top edge when the view is lower than
    // `fromBottom`.
    InvalidateViewArea(0, std::max(0, ViewHeight() - fromBottom), ViewWidth(), 20);
}

// Paints the marked blocks, or hands them to the window system, and clears the grid.
// `presentWhole` shows the whole surface instead of just the box around what was painted. Without
// a pending change it returns at once and leaves the records of the last paint as they were.
void CGameView::Repaint(bool presentWhole) {
    if (!m_repaintPending)
        return;
    m_repaintPending = 0;
    m_lastPaintCount = 0;
    // Starts inverted, so that the first band united with it replaces it.
    TRect all{2000, 2000, 0, 0};

    // The nodes that touch a dirty block, in list order.
    TViewNode** tail = &m_drawNow;
    for (TViewNode* node = m_first; node; node = node->next) {
        // A node without an object stands for a tree and keeps its rectangle; an object may have
        // moved or changed its picture, so its rectangle is taken afresh.
        if (CWVisualObject* object = node->record.object) {
            if (object->GetFlags() & kNotDrawn)
                continue;
            GetNodeRect(*object, node->rect);
        }
        TGridMask m;
        if (!RectToGridMask(node->rect, m))
            continue;
        for (int row = m.firstRow; row <= m.lastRow; ++row) {
            if ((m_grid[row].high & m.mask.high) || (m_grid[row].low & m.mask.low)) {
                *tail = node;
                tail = &node->drawNext;
                // One dirty row is enough. Linking the node a second time through drawNext would
                // make the chain run in a circle.
                break;
            }
        }
    }
    *tail = nullptr;

    COSWindow* terminal = GetDesktop() ? GetDesktop()->GetTerminalWindow() : nullptr;
    // The view paints straight into the back surface only while nothing
    // covers it; otherwise the window system paints it with the windows in
    // front.
    CDC* surface = nullptr;
    if (terminal && HasStyle(WS_VISIBLE) && IsRectUnobscured(nullptr))
        surface = terminal->GetDC(TRUE);

    TGridMask whole;
    if (RectToGridMask(m_paintWindow, whole)) {
        // Cuts the dirty bits into bands: takes the leftmost run of a row and extends it down
        // while the rows below hold exactly the same run. `row` moves on only when its bits are
        // used up, so a second run in the row becomes a band of its own.
        for (int row = whole.firstRow; row <= whole.lastRow;) {
            const std::uint64_t bits = RowBits(m_grid[row]);
            if (bits == 0) {
                ++row;
                continue;
            }
            // With columns 2 to 4 set, c0 is 2, the length 3 and c1 4, which makes `run` the bits
            // 61 to 59.
            const int c0 = std::countl_zero(bits);
            const int length = std::countl_one(bits << c0);
            const int c1 = c0 + length - 1;
            // A full row of 64 needs its own case, as a shift by 64 is undefined.
            const std::uint64_t run = (length == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << length) - 1))
                                      << (63 - c1);
            // The columns directly beside the run, here 1 and 5 (bits 62 and 58). If one of them
            // is set in the next row, that row's run is wider and is left to form its own band
            // rather than being split.
            std::uint64_t around = 0;
            if (c0 > 0)
                around |= std::uint64_t{1} << (64 - c0);
            if (c1 < 63)
                around |= std::uint64_t{1} << (62 - c1);
            int last = row;
            // Clearing the run before going on is what lets the outer loop advance and keeps a
            // block from being painted twice.
            SetRowBits(m_grid[row], bits & ~run);
            for (int next = row + 1; next <= whole.lastRow; ++next) {
                const std::uint64_t b = RowBits(m_grid[next]);
                if ((b & (run | around)) != run)
                    break;
                SetRowBits(m_grid[next], b & ~run);
                last = next;
            }
            // Back to screen pixels, inclusive: columns 2 to 4 reach from 32 to 79 pixels right of
            // the view's edge.
            TRect band{Short(m_rect.left + 16 * c0), Short(m_rect.top + 16 * row),
                       Short(m_rect.left + 16 * (c1 + 1) - 1), Short(m_rect.top + 16 * (last + 1) - 1)};
            // The last blocks may stick out when the view's size is no multiple of 16.
            band = Intersect(band, m_rect);
            if (Empty(band))
                continue;
            // The record is limited; bands beyond its capacity are still painted, just not noted.
            if (m_lastPaintCount < kLastPaintCapacity)
                m_lastPaint[m_lastPaintCount++] = band;
            if (surface) {
                surface->SetClipRect(&band);
                PaintWithRain(surface, band);
                Unite(all, band);
            } else {
                // The band is drawn later, when the window system calls Paint.
                Invalidate(&band, TRUE);
            }
        }
    }
    // Anything left beyond the grid's rows is outside the view.
    for (TGridRow& row : m_grid)
        row = TGridRow{};

    if (surface) {
        // The software pointer goes over what was painted, so that it stays
        // in sight wherever the view repaints under it.
        if (!Empty(all)) {
            // The clip still holds the last band; it is widened to everything painted before the
            // pointer is drawn.
            surface->SetClipRect(&all);
            DrawSoftwareCursor(surface);
        }
        // An area waiting in m_extraPresent is shown together with the bands, then emptied so that
        // it goes out once.
        Unite(all, m_extraPresent);
        m_extraPresent = TRect{1, 1, 0, 0};
        if (all.left > all.right) {
            // This way out does not reach Present, so the surface is deleted here.
            delete surface;
            m_lastPresent = TRect{1, 1, 0, 0};
            return;
        }
        surface->SetClipRect(&all);
        m_lastPresent = all;
        if (presentWhole)
            terminal->Present(surface, nullptr, 0);
        else
            terminal->Present(surface, &all, 1);
        if (CDesktop* desktop = GetDesktop())
            desktop->MarkStale(false, true);
        return;
    }
    // Nothing was presented directly, so the last area is set empty, and the waiting extra area
    // goes through the window system too.
    m_lastPresent = TRect{1, 1, 0, 0};
    if (!Empty(m_extraPresent)) {
        Invalidate(&m_extraPresent, TRUE);
        m_extraPresent = TRect{1, 1, 0, 0};
    }
}

// Tells whether the local player must not be shown the object. A building out of sight is still
// shown if it was seen before and no picture object stands in for it: with a fakeHandle of 0, or
// one whose object is gone, the building itself is drawn.
bool IsHiddenInLocalView(CWVisualObject& object) {
    const CWBuilding* building = (object.GetFlags() & kObjBuilding) ? AsBuilding(&object) : nullptr;
    // For anything but a building the pointer is null and the cast gives null, so it takes the
    // ordinary sight test below.
    if (const auto* field = dynamic_cast<const CWField*>(building)) {
        // A field belongs to no kingdom: its farmer's kingdom decides who
        // sees it.
        if (!GetGameSettings().fogOfWar)
            return false;
        const std::uint8_t local = GetGameSettings().localKingdom;
        const auto owner = static_cast<std::uint8_t>(field->owner);
        // A field without owner, of the local kingdom, of an ally or of one sharing its vision is
        // shown; for others the field's own fog state decides.
        if (owner == 0 || owner == local || TestDiplomacy(owner, local, kDiploAlly) ||
            TestDiplomacy(owner, local, kDiploSharedVision) || !object.IsFogged())
            return false;
    } else if (!IsOutOfLocalSight(object)) {
        return false;
    }
    if (!building)
        return true;
    // A building seen before stays in the player's memory: as the picture
    // it left in the fog when there is one, else as itself.
    return !building->seen || (building->fakeHandle != 0 && GetObjectByHandle(building->fakeHandle));
}

// Paints on request of the window system; a null clip means the whole view. It replaces the
// m_drawNow chain but leaves the dirty grid alone, so a pending Repaint still does its work.
void CGameView::Paint(CDC* dc, const TRect* clip) {
    // Every node takes part: the window system asks for an arbitrary area.
    TViewNode** tail = &m_drawNow;
    for (TViewNode* node = m_first; node; node = node->next) {
        if (CWVisualObject* object = node->record.object) {
            if (object->GetFlags() & kNotDrawn)
                continue;
            GetNodeRect(*object, node->rect);
        }
        *tail = node;
        tail = &node->drawNext;
    }
    *tail = nullptr;
    PaintWithRain(dc, clip ? Intersect(*clip, m_rect) : m_rect);
}

// Gives null unless there is rain and the view is visible and uncovered, the same condition under
// which Repaint paints directly.
CDC* CGameView::RainSurface() {
    COSWindow* terminal = GetDesktop() ? GetDesktop()->GetTerminalWindow() : nullptr;
    if (!GetRain() || !terminal || !HasStyle(WS_VISIBLE) || !IsRectUnobscured(nullptr))
        return nullptr;
    return terminal->GetDC(TRUE);
}

// Repaint and Paint both come through here, so the rain's begin and end calls stay paired around
// each rectangle.
void CGameView::PaintWithRain(CDC* dc, const TRect& rect) {
    RainOnViewPaintBegin(dc, rect);
    PaintRect(dc, rect);
    RainOnViewPaintEnd();
}

// ---- Painting one rectangle ----

int CGameView::CornerCode(int x, int y) const {
    // Without the fog of war, or with everything explored from the start,
    // the whole ground shows: no reveal ever marks the corners then.
    const TGameSettings& settings = GetGameSettings();
    if (!settings.fogOfWar || settings.exploreAll)
        return 15;
    // One bit for each kingdom; numbers above 8 share bit 8.
    const std::uint32_t bit = 1u << std::min<int>(GetGameSettings().localKingdom, 8);
    // Adds 1 for the upper left corner, 2 for the upper right, 4 for the lower left and 8 for the
    // lower right. A cell explored only on its right side gives 2 + 8 = 10; 0 is wholly unexplored
    // and 15 wholly explored.
    int code = 0;
    if (GetSightCorner(x, y) & bit)
        code |= 1;
    if (GetSightCorner(x + 1, y) & bit)
        code |= 2;
    if (GetSightCorner(x, y + 1) & bit)
        code |= 4;
    if (GetSightCorner(x + 1, y + 1) & bit)
        code |= 8;
    return code;
}

static void PaintDebugGrid(CDC* dc, const TRect& rect, std::int32_t viewX, std::int32_t viewY);

// Paints one screen rectangle from back to front; the order of the calls is the order of the
// layers. The m_drawNow chain must have been built before, by Repaint or Paint. It may hold nodes
// for other bands, so each is tested against this rectangle again.
void CGameView::PaintRect(CDC* dc, const TRect& rect) {
    if (!dc || Empty(rect))
        return;
    // m_blankOnce blackens a single rectangle and then drops itself.
    if (!HasGameMap() || m_blankOnce) {
        dc->FillRect(&rect, 0);
        m_blankOnce = false;
        return;
    }
    PaintTerrain(dc, rect);

    // Added to a screen position these give the map position: with origin 100 and the view's left
    // edge at 20, viewX is 80 and screen 20 is map 100.
    const std::int32_t viewX = m_originX - m_rect.left;
    const std::int32_t viewY = m_originY - m_rect.top;
    if (IsDebugToggleOn(kToggleGrid))
        PaintDebugGrid(dc, rect, viewX, viewY);
    const TShortRect mapRect{Short(rect.left + viewX), Short(rect.top + viewY), Short(rect.right + viewX),
                             Short(rect.bottom + viewY)};
    // A tree on explored ground stands whole: where its crown reaches over
    // unexplored cells (drawn black) it is drawn again over them.
    auto paintCrownsOverShroud = [&] {
        const TGameSettings& settings = GetGameSettings();
        CImage* trees = QuorGetTreesImage();
        if (!settings.fogOfWar || settings.exploreAll || !trees)
            return;
        const int size = GetMapSize();
        const TLoadedTerrain* set = GetLoadedTerrain();
        // At least 1, because the frame is found by a remainder.
        const int kinds = std::max(1, trees->GetColumns());
        TRect saved;
        dc->GetClipRect(&saved);
        const int dx = m_rect.left - m_originX;
        const int dy = m_rect.top - m_originY;
        for (TViewNode* node = m_drawNow; node; node = node->drawNext) {
            // Takes trees only, and only those whose own cell has at least one explored corner.
            if (node->record.object || !Meets(node->rect, mapRect) ||
                CornerCode(node->cellX, node->cellY) == 0)
                continue;
            const TMapCell* cell = GetMapCell(node->cellX, node->cellY);
            const std::uint32_t tree = cell ? TreeOf(cell->word, m_treeThreshold) : 0;
            if (tree == 0)
                continue;
            // Tree numbers count from 1, frames from 0, and the frames repeat: with 4 kinds, trees
            // 1 and 5 both use frame 0.
            const int frame = static_cast<int>((tree - 1) % static_cast<std::uint32_t>(kinds));
            const int x = dx + node->cellX * kCell - (set ? set->treePos[0] : 0);
            const int y = dy + node->cellY * kCell - (set ? set->treePos[1] : 0);
            for (int cy = std::max(0, node->rect.top / kCell); cy <= node->rect.bottom / kCell && cy < size;
                 ++cy)
                for (int cx = std::max(0, node->rect.left / kCell);
                     cx <= node->rect.right / kCell && cx < size; ++cx) {
                    if (CornerCode(cx, cy) != 0)
                        continue;
                    // The crown is drawn cell by cell, clipped to the black cell, the painted
                    // rectangle and the former clip, so partly explored cells keep their shroud
                    // edge.
                    const TRect black =
                        Intersect(Intersect(TRect{Short(dx + cx * kCell), Short(dy + cy * kCell),
                                                  Short(dx + cx * kCell + kCell - 1),
                                                  Short(dy + cy * kCell + kCell - 1)},
                                            rect),
                                  saved);
                    if (Empty(black))
                        continue;
                    dc->SetClipRect(&black);
                    trees->SetFrame(frame, 0);
                    trees->Draw(dc, x, y, trees->GetWidth(), trees->GetHeight(), 0, 0);
                }
        }
        dc->SetClipRect(&saved);
    };
    // The shroud is painted once, just before the first object in the air. This relies on the node
    // order: whatever follows that object in the chain is drawn over the shroud as well.
    bool shroudDrawn = false;
    for (TViewNode* node = m_drawNow; node; node = node->drawNext) {
        if (!Meets(node->rect, mapRect))
            continue;
        CWVisualObject* object = node->record.object;
        if (!object) {
            DrawTree(dc, *node);
            continue;
        }
        if ((object->GetFlags() & kNotDrawn) || !object->GetCurrentDrawDef())
            continue;
        // What the local player does not see now is not shown: the ground
        // and what stands for buildings seen before are.
        if (IsHiddenInLocalView(*object))
            continue;
        // An object in the air is drawn at its upper record, over the shroud;
        // every other object at its first.
        const bool air = object->height > kAirHeight;
        // Keeps an object with two records from being drawn twice: at height 600 its lower node is
        // skipped and the upper one drawn, at height 100 the reverse. An object with a single
        // record is drawn there in either case.
        if (air != (node->upper != 0) && object->viewRecords[1])
            continue;
        if (air && !shroudDrawn) {
            PaintShroud(dc, rect);
            paintCrownsOverShroud();
            shroudDrawn = true;
        }
        // The mark of a tree goes over the trees in front of it, below.
        if ((object->GetFlags() & (kObjSelected | kObjBlink)) && object->GetClassId() != kKindTreeSelection)
            DrawSelectionMarks(dc, *object, rect);
        object->Draw(dc, viewX, viewY);
    }
    // No object was in the air, so the shroud is still due.
    if (!shroudDrawn) {
        PaintShroud(dc, rect);
        paintCrownsOverShroud();
    }
    // A second pass over the same chain, after the trees and the shroud, so that neither covers
    // the marks.
    for (TViewNode* node = m_drawNow; node; node = node->drawNext) {
        CWVisualObject* object = node->record.object;
        if (!object || object->GetClassId() != kKindTreeSelection ||
            !(object->GetFlags() & (kObjSelected | kObjBlink)))
            continue;
        // The mark lies on the tree's cell, whatever the object's picture.
        const TShortRect cell{Short(object->tileX * kCell), Short(object->tileY * kCell),
                              Short(object->tileX * kCell + kCell - 1),
                              Short(object->tileY * kCell + kCell - 1)};
        if (Meets(cell, mapRect))
            DrawSelectionMarks(dc, *object, rect);
    }
    // Comes after ground, objects and shroud; the texts, the ghost and the HUD drawn below are not
    // changed by it.
    ApplyNightLight(dc, rect);

    for (int i = 0; i < m_pinnedCount; ++i)
        if (m_pinned[i])
            m_pinned[i]->Draw(dc, viewX, viewY);
    DrawAnimations(dc);
    DrawRubberBand(dc, rect);
    DrawTexts(dc);
    DrawPauseNotice(dc);
    if (m_ghost && !(m_ghost->GetFlags() & kObjUnseen))
        m_ghost->Draw(dc, viewX, viewY);
    // The frame goes under the debug texts and the panels over them.
    const bool hud = IsOverlayMode() && !m_interfaceHidden;
    if (hud)
        PaintHudFrame(dc, rect);
    DrawDebugTexts(dc);
    if (hud)
        PaintHudPanels(dc, rect);
}

// In full screen the view claims no point, so the search for the window under the pointer passes
// it by.
BOOL CGameView::HitTest(const TPoint* point) {
    return m_fullScreen ? FALSE : CWindow::HitTest(point);
}

void CGameView::PaintHudFrame(CDC* dc, const TRect& rect) {
    const tagHudLayout& layout = GetHudLayout();
    const TRect frame = Intersect(layout.frame, rect);
    // Source and target are the same rectangle: the background is laid out in screen positions, so
    // any cut-out of it fits its surroundings.
    if (layout.background && !Empty(frame) && layout.frame.right > layout.frame.left)
        StretchDrawImage(dc, layout.background, frame, frame, DRAW_NO_KEY);
    if (CGameScreen* screen = GetGameScreen())
        screen->PaintHudCounters(dc);
    // The counters are drawn with the same dc; the clip is set back to the rectangle for what
    // PaintRect draws next.
    dc->SetClipRect(&rect);
}

void CGameView::PaintHudPanels(CDC* dc, const TRect& rect) {
    // The screen's own windows, back to front, each clipped to itself and
    // to the rectangle; the clip is the rectangle again afterwards.
    if (CGameScreen* screen = GetGameScreen())
        screen->PaintChildren(dc, &rect);
}

// The debug grid of the chat commands: a line on every cell edge, every
// eighth in the grid colour (yellow), the others black.
static void PaintDebugGrid(CDC* dc, const TRect& rect, std::int32_t viewX, std::int32_t viewY) {
    const BYTE yellow[3] = {0, 255, 255}; // blue, green, red
    const BYTE dark[3] = {0, 0, 0};
    DWORD grid = 0;
    DWORD black = 0;
    dc->ColorToPixel(yellow, &grid);
    dc->ColorToPixel(dark, &black);
    // Rounds up to the first cell edge inside the rectangle: with left 20 and viewX 80, (100 + 31)
    // / 32 is cell 4, whose line lies at screen x 48.
    const std::int32_t firstX = (rect.left + viewX + 31) / 32;
    for (std::int32_t cell = std::max(firstX, 0); cell * 32 - viewX <= rect.right; ++cell) {
        const TRect line{Short(cell * 32 - viewX), rect.top, Short(cell * 32 - viewX), rect.bottom};
        dc->FillRect(&line, cell % 8 == 0 ? grid : black);
    }
    const std::int32_t firstY = (rect.top + viewY + 31) / 32;
    for (std::int32_t cell = std::max(firstY, 0); cell * 32 - viewY <= rect.bottom; ++cell) {
        const TRect line{rect.left, Short(cell * 32 - viewY), rect.right, Short(cell * 32 - viewY)};
        dc->FillRect(&line, cell % 8 == 0 ? grid : black);
    }
}

// The timer and thread texts of the chat commands.
void CGameView::DrawDebugTexts(CDC* dc) {
    const bool timer = IsDebugToggleOn(kToggleTimer);
    const bool threads = IsDebugToggleOn(kToggleThreads);
    CThreadManager* manager = GetThreadManager();
    CFont* font = GetInterfaceFont(kFontSmall);
    // Needs at least one of the toggles, the thread manager and the font.
    if ((!timer && !threads) || !manager || !font)
        return;
    const TColorRGB white = MakeColorRGB(255, 255, 255);
    char text[64];
    int y = m_rect.top + 40;
    if (timer) {
        std::snprintf(text, sizeof text, "Time: %d", static_cast<int>(manager->GetTime()));
        DrawShadowText(dc, font, m_rect.left + 20, y, text, white);
        // Moves down at least one pixel even if the font reports no height. Without the time text
        // the thread text takes the upper place.
        y += std::max(1, font->GetHeight());
    }
    if (threads) {
        std::snprintf(text, sizeof text, "Threads: %d, %d", static_cast<int>(manager->GetCount()),
                      static_cast<int>(manager->GetCapacity()));
        DrawShadowText(dc, font, m_rect.left + 20, y, text, white);
    }
}
