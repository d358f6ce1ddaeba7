#include "game/ui/ingame/GameView.h"

#include "game/ui/ingame/Minimap.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/TerrainDraw.h"
#include "gamedata/Colors.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/TerrainSets.h"
#include "game/buildings/Building.h"
#include "game/buildings/Fields.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/buildings/Rain.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/LocalSight.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/TreeSelection.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/display/PixelTables.h"
#include "game/platform/support/NamedPool.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/session/GameScore.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SyncCheck.h"
#include "game/objects/core/ThreadManager.h"
#include "game/ui/ingame/ChatCommands.h"
#include "game/ui/ingame/GameCursors.h"
#include "game/ui/ingame/GameScreen.h"
#include "game/ui/ingame/Hotkeys.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/platform/windows/toolkit/ImageDraw.h"
#include "game/ui/ingame/HudLayout.h"
#include "game/ui/ingame/OrdersList.h"
#include "game/ui/ingame/Selection.h"
#include "game/ui/sound/SoundChannels.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

CGameView* g_view = nullptr;

// Order feedback: how often a target blinks, and its frame colours (standard
// colour entries: green for an order, the other for another kingdom's
// target).
constexpr std::uint32_t kFlashBlinks = 4;
constexpr std::uint32_t kKeepBlinkTime = 0xFFFFFFFF;
constexpr int kFlashOrderColour = 2;
constexpr int kFlashOtherColour = 4;
constexpr int kOverlayCentred = 65535;
// Width and height that draw a whole frame.
constexpr int kWholeImage = 32000;
constexpr std::uint32_t kViewChunkTag = MakeChunkTag("view");
constexpr int kCell = 32;
constexpr int kBlockCells = 8;
constexpr int kBlockPixels = kCell * kBlockCells;
constexpr int kAirHeight = 500;
constexpr int kMarkArm = 6;
constexpr int kEdgeZone = 10;
constexpr std::uint32_t kTreeField = 0xF800;
constexpr int kTreeShift = 11;
constexpr std::uint32_t kCellLayerBits = 0x60000;
constexpr std::uint32_t kCellLayerNoTrees = 0x40000;
constexpr std::uint32_t kCellCleared = 0x20000000;
constexpr std::uint32_t kTileNoBlend = 0x400;
// Objects that the view never draws: inside another, unseen or not
// registered.
constexpr std::uint32_t kNotDrawn = kObjUnseen | kObjHidden | kObjInside;

std::int16_t Short(int value) {
    return static_cast<std::int16_t>(value);
}

bool Empty(const TRect& r) {
    return r.left > r.right || r.top > r.bottom;
}

bool Meets(const TShortRect& a, const TShortRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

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

TRect Intersect(const TRect& a, const TRect& b) {
    return TRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

std::uint64_t RowBits(const TGridRow& row) {
    return (static_cast<std::uint64_t>(row.high) << 32) | row.low;
}

void SetRowBits(TGridRow& row, std::uint64_t bits) {
    row.high = static_cast<std::uint32_t>(bits >> 32);
    row.low = static_cast<std::uint32_t>(bits);
}

// The depth order of the draw list: depth, then the base of the picture
// (the lowest map pixel row of the cells the object stands on), then x, back
// to front. A tree stands among the units and buildings: it is sorted in
// their band by the base of its cell, so that a unit behind it is hidden.
// A building's base is the bottom row of its footprint: a unit on a cell
// north of it is drawn first and hidden by the building's picture, one south
// of it is drawn over it.
constexpr std::int16_t kTreeDepth = 100;

// A tree cell's selection (its frame, the marker of an order on the tree)
// stands in front of its tree: it takes the tree's place in the order and is
// drawn right after it.
bool IsTreeMark(const TViewDrawRecord& r) {
    return r.object && r.object->GetClassId() == kKindTreeSelection;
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
    if (rect.left > rect.right || rect.top > rect.bottom) {
        rect = cell;
        return;
    }
    rect.left = std::min(rect.left, cell.left);
    rect.top = std::min(rect.top, cell.top);
    rect.right = std::max(rect.right, cell.right);
    rect.bottom = std::max(rect.bottom, cell.bottom);
}

std::int16_t DepthKey(const TViewDrawRecord& r) {
    return r.object && !IsTreeMark(r) ? r.depth : kTreeDepth;
}

int YKey(const TViewDrawRecord& r) {
    if (!r.object)
        return r.y;
    if (IsTreeMark(r))
        return r.object->tileY * kCell + kCell - 1;
    return r.y + std::max<int>(r.object->length, 1) * kCell - 1;
}

std::int16_t XKey(const TViewDrawRecord& r) {
    return IsTreeMark(r) ? static_cast<std::int16_t>(r.object->tileX * kCell + kCell / 2) : r.x;
}

bool Before(const TViewDrawRecord& a, const TViewDrawRecord& b) {
    if (DepthKey(a) != DepthKey(b))
        return DepthKey(a) < DepthKey(b);
    if (YKey(a) != YKey(b))
        return YKey(a) < YKey(b);
    if (XKey(a) != XKey(b))
        return XKey(a) < XKey(b);
    return !a.object && b.object;
}

TViewNode* NodeOf(TViewDrawRecord& record) {
    static_assert(offsetof(TViewNode, record) == 0);
    return reinterpret_cast<TViewNode*>(&record);
}

std::uint32_t Now(const CWindow& window) {
    const CDesktop* desktop = window.GetDesktop();
    return desktop ? desktop->GetTime() : 0;
}

void FillColours(TColorRGB (&colours)[256], TColorRGB colour) {
    for (TColorRGB& c : colours)
        c = colour;
}

// The map pixels that the tree of cell (x, y) and its shadow cover: the
// pictures' frames at the cell's corner less the terrain set's offsets of
// tree and shadow.
TShortRect TreeRect(int x, int y) {
    const TLoadedTerrain* set = GetLoadedTerrain();
    const CImage* trees = QuorGetTreesImage();
    if (!set || !trees)
        return TShortRect{Short(x * kCell), Short(y * kCell), Short(x * kCell + kCell - 1),
                          Short(y * kCell + kCell - 1)};
    int left = x * kCell - set->treePos[0];
    int top = y * kCell - set->treePos[1];
    int right = left + trees->GetWidth();
    int bottom = top + trees->GetHeight();
    if (const CImage* shadows = QuorGetTreesShadowsImage()) {
        const int sx = x * kCell - set->shadowPos[0];
        const int sy = y * kCell - set->shadowPos[1];
        left = std::min(left, sx);
        top = std::min(top, sy);
        right = std::max(right, sx + shadows->GetWidth());
        bottom = std::max(bottom, sy + shadows->GetHeight());
    }
    return TShortRect{Short(left), Short(top), Short(right - 1), Short(bottom - 1)};
}

std::uint32_t TreeOf(std::uint32_t word, std::uint32_t threshold) {
    const std::uint32_t tree = (word & kTreeField) >> kTreeShift;
    if (tree == 0 || tree <= threshold || (word & kCellCleared) ||
        (word & kCellLayerBits) == kCellLayerNoTrees)
        return 0;
    return tree;
}

} // namespace

CGameView* GetGameView() {
    return g_view;
}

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
    m_pool = new CNamedPool("VIEW ITEMS", sizeof(TViewNode), 1000);
    for (auto& line : m_messages)
        line[0] = 0;
    m_ownFont = LoadFont("LOCAL\\FONTS\\small.fnt");
    // The phases of the water cells: the interface's own sequence, never the
    // game's.
    for (std::uint8_t& phase : m_phases)
        phase = static_cast<std::uint8_t>(GetLocalRandom(0, 19));
    RecomputeWindows();
    SetScoreArea();
    MarkWholeView();
    PostMessage(this, kViewHeartbeat, 0, 0, static_cast<DWORD>(m_heartbeatMs));
    PostMessage(this, kViewTerrainAnimation, 0, 0, 500);
    BindViewKeys();
    StartViewSound(*this);
    // A click on the minimap during a placement or a targeted order places or
    // targets there.
    TMinimapViewLink& link = GetMinimapViewLink();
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
    GetMinimapViewLink() = TMinimapViewLink{};
    RemoveHotkeyGroup(m_hotkeyGroup);
    StopCapture();
    if (g_view == this)
        g_view = nullptr;
    if (CSoundSystem* sound = GetSoundSystem())
        sound->StopAllSounds();
    while (m_animations)
        RemoveAnimation(m_animations);
    // The trees' picture outlives the view: it goes back to opaque.
    SetTreesSeeThrough(false);
    FreeAllNodes();
    delete m_pool;
    m_pool = nullptr;
    delete m_ownFont;
    m_ownFont = nullptr;
    for (auto& row : m_tiles)
        for (TTileCopy& tile : row)
            delete tile.copy;
    if (CDesktop* desktop = GetDesktop())
        if (desktop->GetFocus() == this)
            desktop->SetFocus(nullptr);
}

void CGameView::SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) {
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
    const int size = GetMapSize();
    const int w = ViewWidth();
    const int h = ViewHeight();
    m_mapBounds = TShortRect{0, 0, Short(size * kCell - 1), Short(size * kCell - 1)};
    m_paintWindow = TShortRect{m_originX, m_originY, Short(m_originX + w - 1), Short(m_originY + h - 1)};
    m_cellOffsetX = Short(m_originX % kCell);
    m_cellOffsetY = Short(m_originY % kCell);
    const int firstX = m_originX / kCell;
    const int firstY = m_originY / kCell;
    m_visibleCells =
        TShortRect{Short(firstX), Short(firstY), Short(firstX + w / kCell), Short(firstY + h / kCell)};
    const int blocks = GetMapBlocksPerRow();
    if (size <= 0 || blocks <= 0) {
        m_blockWindow = TShortRect{0, 0, -1, -1};
        return;
    }
    const int lastBlock = blocks - 1;
    m_blockWindow = TShortRect{Short(std::clamp(m_originX / kBlockPixels - 1, 0, lastBlock)),
                               Short(std::clamp(m_originY / kBlockPixels - 1, 0, lastBlock)),
                               Short(std::clamp((m_originX + w) / kBlockPixels + 1, 0, lastBlock)),
                               Short(std::clamp((m_originY + h) / kBlockPixels + 1, 0, lastBlock))};
}

// ---- Dirty grid ----

int CGameView::RectToGridMask(const TShortRect& r, TGridMask& out) const {
    const TShortRect& w = m_paintWindow;
    if (r.left > w.right || r.right < w.left || r.top > w.bottom || r.bottom < w.top)
        return 0;
    const int c0 = r.left < w.left ? 0 : std::min((r.left - w.left) >> 4, kViewGridColumns - 1);
    const int c1 = std::min((std::min(r.right, w.right) - w.left) >> 4, kViewGridColumns - 1);
    std::uint64_t bits = ~std::uint64_t{0} >> c0;
    if (c1 < 63)
        bits &= ~(~std::uint64_t{0} >> (c1 + 1));
    SetRowBits(out.mask, bits);
    out.firstRow = r.top < w.top ? 0 : std::min((r.top - w.top) >> 4, kViewGridRows - 1);
    out.lastRow = std::min((std::min(r.bottom, w.bottom) - w.top) >> 4, kViewGridRows - 1);
    return 1;
}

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

void CGameView::InvalidateViewArea(int x, int y, int width, int height) {
    if (x == 0 && y == 0 && width == 0 && height == 0) {
        MarkWholeView();
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    InvalidateMapRect(TShortRect{Short(m_originX + x), Short(m_originY + y), Short(m_originX + x + width - 1),
                                 Short(m_originY + y + height - 1)});
}

void CGameView::MarkWholeView() {
    InvalidateMapRect(m_paintWindow);
}

// A strip of the view `fromBottom` pixels above its bottom edge, 20 high.
void CGameView::MarkTextStrip(int fromBottom) {
    InvalidateViewArea(0, std::max(0, ViewHeight() - fromBottom), ViewWidth(), 20);
}

void CGameView::Repaint(bool presentWhole) {
    if (!m_repaintPending)
        return;
    m_repaintPending = 0;
    m_lastPaintCount = 0;
    TRect all{2000, 2000, 0, 0};

    // The nodes that touch a dirty block, in list order.
    TViewNode** tail = &m_drawNow;
    for (TViewNode* node = m_first; node; node = node->next) {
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
        for (int row = whole.firstRow; row <= whole.lastRow;) {
            const std::uint64_t bits = RowBits(m_grid[row]);
            if (bits == 0) {
                ++row;
                continue;
            }
            const int c0 = std::countl_zero(bits);
            const int length = std::countl_one(bits << c0);
            const int c1 = c0 + length - 1;
            const std::uint64_t run = (length == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << length) - 1))
                                      << (63 - c1);
            std::uint64_t around = 0;
            if (c0 > 0)
                around |= std::uint64_t{1} << (64 - c0);
            if (c1 < 63)
                around |= std::uint64_t{1} << (62 - c1);
            int last = row;
            SetRowBits(m_grid[row], bits & ~run);
            for (int next = row + 1; next <= whole.lastRow; ++next) {
                const std::uint64_t b = RowBits(m_grid[next]);
                if ((b & (run | around)) != run)
                    break;
                SetRowBits(m_grid[next], b & ~run);
                last = next;
            }
            TRect band{Short(m_rect.left + 16 * c0), Short(m_rect.top + 16 * row),
                       Short(m_rect.left + 16 * (c1 + 1) - 1), Short(m_rect.top + 16 * (last + 1) - 1)};
            band = Intersect(band, m_rect);
            if (Empty(band))
                continue;
            if (m_lastPaintCount < kLastPaintCapacity)
                m_lastPaint[m_lastPaintCount++] = band;
            if (surface) {
                surface->SetClipRect(&band);
                PaintWithRain(surface, band);
                Unite(all, band);
            } else {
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
            surface->SetClipRect(&all);
            DrawSoftwareCursor(surface);
        }
        Unite(all, m_extraPresent);
        m_extraPresent = TRect{1, 1, 0, 0};
        if (all.left > all.right) {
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
    m_lastPresent = TRect{1, 1, 0, 0};
    if (!Empty(m_extraPresent)) {
        Invalidate(&m_extraPresent, TRUE);
        m_extraPresent = TRect{1, 1, 0, 0};
    }
}

bool IsHiddenInLocalView(CWVisualObject& object) {
    const CWBuilding* building = (object.GetFlags() & kObjBuilding) ? AsBuilding(&object) : nullptr;
    if (const auto* field = dynamic_cast<const CWField*>(building)) {
        // A field belongs to no kingdom: its farmer's kingdom decides who
        // sees it.
        if (!GetGameSettings().fogOfWar)
            return false;
        const std::uint8_t local = GetGameSettings().localKingdom;
        const auto owner = static_cast<std::uint8_t>(field->owner);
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

CDC* CGameView::RainSurface() {
    COSWindow* terminal = GetDesktop() ? GetDesktop()->GetTerminalWindow() : nullptr;
    if (!GetRain() || !terminal || !HasStyle(WS_VISIBLE) || !IsRectUnobscured(nullptr))
        return nullptr;
    return terminal->GetDC(TRUE);
}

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
    const std::uint32_t bit = 1u << std::min<int>(GetGameSettings().localKingdom, 8);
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

void CGameView::PaintRect(CDC* dc, const TRect& rect) {
    if (!dc || Empty(rect))
        return;
    if (!HasGameMap() || m_blankOnce) {
        dc->FillRect(&rect, 0);
        m_blankOnce = false;
        return;
    }
    PaintTerrain(dc, rect);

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
        const int kinds = std::max(1, trees->GetColumns());
        TRect saved;
        dc->GetClipRect(&saved);
        const int dx = m_rect.left - m_originX;
        const int dy = m_rect.top - m_originY;
        for (TViewNode* node = m_drawNow; node; node = node->drawNext) {
            if (node->record.object || !Meets(node->rect, mapRect) ||
                CornerCode(node->cellX, node->cellY) == 0)
                continue;
            const TMapCell* cell = GetMapCell(node->cellX, node->cellY);
            const std::uint32_t tree = cell ? TreeOf(cell->word, m_treeThreshold) : 0;
            if (tree == 0)
                continue;
            const int frame = static_cast<int>((tree - 1) % static_cast<std::uint32_t>(kinds));
            const int x = dx + node->cellX * kCell - (set ? set->treePos[0] : 0);
            const int y = dy + node->cellY * kCell - (set ? set->treePos[1] : 0);
            for (int cy = std::max(0, node->rect.top / kCell); cy <= node->rect.bottom / kCell && cy < size;
                 ++cy)
                for (int cx = std::max(0, node->rect.left / kCell);
                     cx <= node->rect.right / kCell && cx < size; ++cx) {
                    if (CornerCode(cx, cy) != 0)
                        continue;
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
    if (!shroudDrawn) {
        PaintShroud(dc, rect);
        paintCrownsOverShroud();
    }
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
    const bool hud = IsOverlayMode() && !m_interfaceHidden;
    if (hud)
        PaintHudFrame(dc, rect);
    DrawDebugTexts(dc);
    if (hud)
        PaintHudPanels(dc, rect);
}

BOOL CGameView::HitTest(const TPoint* point) {
    return m_fullScreen ? FALSE : CWindow::HitTest(point);
}

void CGameView::PaintHudFrame(CDC* dc, const TRect& rect) {
    const tagHudLayout& layout = GetHudLayout();
    const TRect frame = Intersect(layout.frame, rect);
    if (layout.background && !Empty(frame) && layout.frame.right > layout.frame.left)
        StretchDrawImage(dc, layout.background, frame, frame, DRAW_NO_KEY);
    if (CGameScreen* screen = GetGameScreen())
        screen->PaintHudCounters(dc);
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
    if ((!timer && !threads) || !manager || !font)
        return;
    const TColorRGB white = MakeColorRGB(255, 255, 255);
    char text[64];
    int y = m_rect.top + 40;
    if (timer) {
        std::snprintf(text, sizeof text, "Time: %d", static_cast<int>(manager->GetTime()));
        DrawShadowText(dc, font, m_rect.left + 20, y, text, white);
        y += std::max(1, font->GetHeight());
    }
    if (threads) {
        std::snprintf(text, sizeof text, "Threads: %d, %d", static_cast<int>(manager->GetCount()),
                      static_cast<int>(manager->GetCapacity()));
        DrawShadowText(dc, font, m_rect.left + 20, y, text, white);
    }
}

void CGameView::ApplyNightLight(CDC* dc, const TRect& rect) {
    if (!IsLit())
        return;
    CBitmap* bitmap = dc->GetBitmap();
    const WORD* table = bitmap ? GetLightTable(bitmap->GetKind()) : nullptr;
    if (!table)
        return;
    TPoint origin{};
    dc->GetOrigin(&origin);
    TRect clip{};
    dc->GetClipRect(&clip);
    const TRect painted{Short(rect.left + origin.x), Short(rect.top + origin.y), Short(rect.right + origin.x),
                        Short(rect.bottom + origin.y)};
    const TRect remapped = Intersect(painted, clip);
    if (!Empty(remapped))
        RemapRect16(bitmap, &remapped, table);
}

void CGameView::PaintTerrain(CDC* dc, const TRect& rect) {
    const int size = GetMapSize();
    const int firstX = m_visibleCells.left;
    const int firstY = m_visibleCells.top;
    const int c0 = (rect.left - m_rect.left + m_cellOffsetX) / kCell;
    const int c1 = (rect.right - m_rect.left + m_cellOffsetX) / kCell;
    const int r0 = (rect.top - m_rect.top + m_cellOffsetY) / kCell;
    const int r1 = (rect.bottom - m_rect.top + m_cellOffsetY) / kCell;
    for (int r = r0; r <= r1; ++r) {
        const int y = firstY + r;
        const int screenY = m_rect.top - m_cellOffsetY + r * kCell;
        for (int c = c0; c <= c1; ++c) {
            const int x = firstX + c;
            const int screenX = m_rect.left - m_cellOffsetX + c * kCell;
            if (x < 0 || y < 0 || x >= size || y >= size) {
                const TRect cell = Intersect(TRect{Short(screenX), Short(screenY), Short(screenX + kCell - 1),
                                                   Short(screenY + kCell - 1)},
                                             rect);
                dc->FillRect(&cell, 0);
                continue;
            }
            PaintCell(dc, x, y, screenX, screenY, rect);
        }
    }
}

void CGameView::PaintCell(CDC* dc, int x, int y, int screenX, int screenY, const TRect& rect) {
    const TRect cell = Intersect(
        TRect{Short(screenX), Short(screenY), Short(screenX + kCell - 1), Short(screenY + kCell - 1)}, rect);
    const TLoadedTerrain* set = GetLoadedTerrain();
    const TMapCell* mapCell = GetMapCell(x, y);
    if (!set || !mapCell || CornerCode(x, y) == 0) {
        dc->FillRect(&cell, 0);
        return;
    }
    const std::uint32_t word = mapCell->word;
    int a = static_cast<int>((word >> 7) & 7);
    int b = static_cast<int>((word >> 4) & 7);
    const int variant = static_cast<int>(word & 15);
    const bool noBlend = (word & kTileNoBlend) != 0;
    const int waterKinds = set->water;
    bool halfDark = false;

    const TTerrainTransition* entry = nullptr;
    int srcX = 0;
    int srcY = 0;
    if (noBlend) {
        // A cliff: its piece of the kind's cliff sheet over the kind's ground,
        // else the plain ground darkened.
        if (PaintCliff(dc, *set, x, y, word, screenX, screenY, cell))
            return;
        b = a;
        halfDark = true;
    }
    if (!entry) {
        if (a > b)
            std::swap(a, b);
        const TTerrainTransition& e = set->table[a][b];
        entry = &e;
        const int frames = std::max(1, e.frames);
        const bool animated = a < waterKinds && frames > 1;
        if (a == b) {
            const int cols = std::max(1, e.cols);
            const int rows = std::max(1, e.rows);
            if (animated) {
                const int frameRows = std::max(1, rows / frames);
                const int frame = static_cast<int>(m_animationCounter % static_cast<std::uint32_t>(frames));
                srcY = ((y % frameRows) + frame * frameRows) * kCell;
            } else {
                srcY = (y % rows) * kCell;
            }
            srcX = (x % cols) * kCell;
        } else if (e.variants > 1) {
            // Variants side by side, animation frames downwards.
            srcX = (variant % e.variants) * std::max(1, e.variantTiles) * kCell;
            if (animated) {
                const int phase =
                    (y * 11 + m_phases[static_cast<std::size_t>((x * 7 + y * 13) % kViewPhaseValues)] +
                     static_cast<int>((m_animationCounter & 0xFFFF) / 2) + x * 5) %
                    128;
                srcY = (phase < frames ? phase : 0) * kCell;
            }
        } else {
            // One column: each frame is one corner pattern.
            srcY = (variant % frames) * kCell;
        }
    }
    if (a != b && PaintEdge(dc, *set, x, y, a, b, srcX, srcY, screenX, screenY, cell)) {
        if (halfDark)
            FillHalfDark(dc, cell.left, cell.top, cell.right - cell.left + 1, cell.bottom - cell.top + 1);
        return;
    }
    CBitmap* picture = entry ? entry->tile.pBitmap : nullptr;
    if (picture && entry == &set->table[a][b])
        picture = DisplayTile(picture, *dc, a, b);
    else if (picture)
        picture = DisplayTile(picture, *dc, a, 8);
    if (!picture || srcX + kCell > picture->GetWidth() || srcY + kCell > picture->GetHeight()) {
        dc->FillRect(&cell, QuorGetTrnColor(a));
        return;
    }
    dc->CopyRect(picture, screenX, screenY, kCell, kCell, srcX, srcY);
    if (halfDark)
        FillHalfDark(dc, cell.left, cell.top, cell.right - cell.left + 1, cell.bottom - cell.top + 1);
}

// The colour keys of a terrain sheet as the sheet shown on the surface holds
// them: a copy made for the surface's pixel format goes through colours.
static void KeysOnShownSheet(CBitmap& sheet, CBitmap& shown, DWORD* keys, int count) {
    if (&shown == &sheet)
        return;
    CMemoryDC from(&sheet);
    CMemoryDC to(&shown);
    for (int i = 0; i < count; ++i) {
        BYTE colour[3] = {0, 0, 0};
        from.PixelToColor(keys[i], colour);
        to.ColorToPixel(colour, &keys[i]);
    }
}

bool CGameView::PaintCliff(CDC* dc, const TLoadedTerrain& set, int x, int y, std::uint32_t word, int screenX,
                           int screenY, const TRect& cell) {
    const int kind = static_cast<int>((word >> 7) & 7);
    // The piece's cell in the sheet: column in bits 4-6, row in bits 0-3.
    const int column = static_cast<int>((word >> 4) & 7);
    const int row = static_cast<int>(word & 15);
    // The second sheet, where the kind has one, takes every cell whose
    // column has bit 2 and whose row has bit 1 set.
    const int sheetIndex = (x & 4) && (y & 2) && set.table[kind][9].tile.pBitmap ? 9 : 8;
    CBitmap* sheet = set.table[kind][sheetIndex].tile.pBitmap;
    const TTerrainTransition& ground = set.table[kind][kind];
    CBitmap* texture = ground.tile.pBitmap;
    CBitmap* target = dc->GetBitmap();
    if (!sheet || !texture || !target || target->GetBytesPerPixel() != 2)
        return false;
    CBitmap* shownSheet = DisplayTile(sheet, *dc, kind, sheetIndex);
    CBitmap* shownTexture = DisplayTile(texture, *dc, kind, kind);
    const int textureX = (x % std::max(1, ground.cols)) * kCell;
    const int textureY = (y % std::max(1, ground.rows)) * kCell;
    if (!shownSheet || !shownTexture || (column + 1) * kCell > shownSheet->GetWidth() ||
        (row + 1) * kCell > shownSheet->GetHeight() || textureX + kCell > shownTexture->GetWidth() ||
        textureY + kCell > shownTexture->GetHeight())
        return false;
    // The sheet's green key, as the picture holds it: loaded in 5-5-5, or
    // moved to 5-6-5 on loading.
    DWORD key = sheet->GetKind() == PIXEL_KIND_565 ? 0x07C0 : 0x03E0;
    KeysOnShownSheet(*sheet, *shownSheet, &key, 1);
    TPoint origin;
    dc->GetOrigin(&origin);
    const int dx = cell.left - screenX;
    const int dy = cell.top - screenY;
    DrawTerrainCliff(target, cell.left + origin.x, cell.top + origin.y, shownSheet, column * kCell + dx,
                     row * kCell + dy, cell.right - cell.left + 1, cell.bottom - cell.top + 1, shownTexture,
                     textureX + dx, textureY + dy, key);
    return true;
}

void CGameView::GroundOffset(const TLoadedTerrain& set, int kind, int x, int y, int& srcX, int& srcY) const {
    const TTerrainTransition& ground = set.table[kind][kind];
    const int cols = std::max(1, ground.cols);
    const int rows = std::max(1, ground.rows);
    const int frames = std::max(1, ground.frames);
    srcX = (x % cols) * kCell;
    if (kind < set.water && frames > 1) {
        const int frameRows = std::max(1, rows / frames);
        const int frame = static_cast<int>(m_animationCounter % static_cast<std::uint32_t>(frames));
        srcY = ((y % frameRows) + frame * frameRows) * kCell;
    } else {
        srcY = (y % rows) * kCell;
    }
}

bool CGameView::PaintEdge(CDC* dc, const TLoadedTerrain& set, int x, int y, int a, int b, int srcX, int srcY,
                          int screenX, int screenY, const TRect& cell) {
    CBitmap* sheet = set.table[a][b].tile.pBitmap;
    CBitmap* groundA = set.table[a][a].tile.pBitmap;
    CBitmap* groundB = set.table[b][b].tile.pBitmap;
    CBitmap* target = dc->GetBitmap();
    if (!sheet || !groundA || !groundB || !target || target->GetBytesPerPixel() != 2)
        return false;
    CBitmap* shownSheet = DisplayTile(sheet, *dc, a, b);
    CBitmap* shownA = DisplayTile(groundA, *dc, a, a);
    CBitmap* shownB = DisplayTile(groundB, *dc, b, b);
    int aX = 0, aY = 0, bX = 0, bY = 0;
    GroundOffset(set, a, x, y, aX, aY);
    GroundOffset(set, b, x, y, bX, bY);
    if (!shownSheet || !shownA || !shownB || srcX + kCell > shownSheet->GetWidth() ||
        srcY + kCell > shownSheet->GetHeight() || aX + kCell > shownA->GetWidth() ||
        aY + kCell > shownA->GetHeight() || bX + kCell > shownB->GetWidth() ||
        bY + kCell > shownB->GetHeight())
        return false;
    // The sheet's magenta and green, as the picture holds them.
    const bool wide = sheet->GetKind() == PIXEL_KIND_565;
    DWORD keys[2] = {wide ? 0xF81Fu : 0x7C1Fu, wide ? 0x07C0u : 0x03E0u};
    KeysOnShownSheet(*sheet, *shownSheet, keys, 2);
    TPoint origin;
    dc->GetOrigin(&origin);
    const int dx = cell.left - screenX;
    const int dy = cell.top - screenY;
    DrawTerrainEdge(target, cell.left + origin.x, cell.top + origin.y, shownSheet, srcX + dx, srcY + dy,
                    cell.right - cell.left + 1, cell.bottom - cell.top + 1, shownA, aX + dx, aY + dy, shownB,
                    bX + dx, bY + dy, keys[0], keys[1]);
    return true;
}

CBitmap* CGameView::DisplayTile(CBitmap* picture, const CDC& surface, int a, int b) {
    const CBitmap* target = surface.GetBitmap();
    if (!target || a < 0 || b < 0 || a >= 10 || b >= 10)
        return nullptr;
    if (picture->GetKind() == target->GetKind())
        return picture;
    TTileCopy& tile = m_tiles[a][b];
    if (tile.source == picture && tile.copy && tile.copy->GetKind() == target->GetKind() &&
        tile.copy->GetWidth() == picture->GetWidth() && tile.copy->GetHeight() == picture->GetHeight())
        return tile.copy;
    delete tile.copy;
    tile = TTileCopy{picture, new CBitmap};
    if (tile.copy->Create(picture->GetWidth(), picture->GetHeight(), target->GetKind(), nullptr, -1, 0) !=
        nullptr) {
        delete tile.copy;
        tile = TTileCopy{};
        return nullptr;
    }
    // Pixel by pixel through the colours: once per picture and game.
    CMemoryDC from(picture);
    CMemoryDC to(tile.copy);
    for (int y = 0; y < picture->GetHeight(); ++y) {
        for (int x = 0; x < picture->GetWidth(); ++x) {
            BYTE colour[3] = {0, 0, 0};
            from.PixelToColor(static_cast<DWORD>(from.GetPixel(x, y)), colour);
            DWORD pixel = 0;
            to.ColorToPixel(colour, &pixel);
            to.PutPixel(x, y, pixel);
        }
    }
    return tile.copy;
}

void CGameView::PaintShroud(CDC* dc, const TRect& rect) {
    if (!GetGameSettings().fogOfWar)
        return;
    const int size = GetMapSize();
    const int c0 = (rect.left - m_rect.left + m_cellOffsetX) / kCell;
    const int c1 = (rect.right - m_rect.left + m_cellOffsetX) / kCell;
    const int r0 = (rect.top - m_rect.top + m_cellOffsetY) / kCell;
    const int r1 = (rect.bottom - m_rect.top + m_cellOffsetY) / kCell;
    constexpr int kHalf = kCell / 2;
    for (int r = r0; r <= r1; ++r) {
        const int y = m_visibleCells.top + r;
        const int screenY = m_rect.top - m_cellOffsetY + r * kCell;
        for (int c = c0; c <= c1; ++c) {
            const int x = m_visibleCells.left + c;
            if (x < 0 || y < 0 || x >= size || y >= size)
                continue;
            const int code = CornerCode(x, y);
            if (code == 15)
                continue;
            const int screenX = m_rect.left - m_cellOffsetX + c * kCell;
            if (code == 0) {
                const TRect cell = Intersect(TRect{Short(screenX), Short(screenY), Short(screenX + kCell - 1),
                                                   Short(screenY + kCell - 1)},
                                             rect);
                dc->FillRect(&cell, 0);
                continue;
            }
            // The edge of the explored land: each quarter whose corner is
            // unexplored is shaded.
            for (int q = 0; q < 4; ++q) {
                if (code & (1 << q))
                    continue;
                const int qx = screenX + (q & 1) * kHalf;
                const int qy = screenY + (q >> 1) * kHalf;
                const TRect part = Intersect(
                    TRect{Short(qx), Short(qy), Short(qx + kHalf - 1), Short(qy + kHalf - 1)}, rect);
                if (!Empty(part))
                    FillHalfDark(dc, part.left, part.top, part.right - part.left + 1,
                                 part.bottom - part.top + 1);
            }
        }
    }
}

void CGameView::DrawSelectionMarks(CDC* dc, CWVisualObject& object, const TRect& rect) {
    TShortRect image;
    const bool tree = object.GetClassId() == kKindTreeSelection;
    if (tree) {
        // A tree is marked at its foot, round the trunk.
        image = TShortRect{Short(object.tileX * kCell), Short(object.tileY * kCell),
                           Short(object.tileX * kCell + kCell - 1), Short(object.tileY * kCell + kCell - 1)};
    } else {
        object.GetImageRect(image);
    }
    const int dx = m_rect.left - m_originX;
    const int dy = m_rect.top - m_originY;
    const int l = image.left + dx;
    const int t = image.top + dy;
    const int r = image.right + dx;
    const int b = image.bottom + dy;
    if (object.GetFlags() & kObjBlink) {
        const TRect frame{Short(l + 1), Short(t + 1), Short(r - 1), Short(b - 1)};
        const DWORD colour = FlashColour(object);
        dc->DrawFrame(&frame, colour, LINE_PATTERN_SOLID);
        if (tree) {
            const TRect inner{Short(l + 2), Short(t + 2), Short(r - 2), Short(b - 2)};
            dc->DrawFrame(&inner, colour, LINE_PATTERN_SOLID);
        }
    }
    if (!(object.GetFlags() & kObjSelected))
        return;
    const DWORD colour = QuorGetTrnColor(19) ? QuorGetTrnColor(19) : QuorGetColor(11);
    auto fill = [&](int x0, int y0, int x1, int y1) {
        const TRect part = Intersect(TRect{Short(x0), Short(y0), Short(x1), Short(y1)}, rect);
        if (!Empty(part))
            dc->FillRect(&part, colour);
    };
    const int arm = kMarkArm - 1;
    fill(l, t, l + arm, t);
    fill(l, t, l, t + arm);
    fill(r - arm, t, r, t);
    fill(r, t, r, t + arm);
    fill(l, b, l + arm, b);
    fill(l, b - arm, l, b);
    fill(r - arm, b, r, b);
    fill(r, b - arm, r, b);
    const std::uint8_t local = GetGameSettings().localKingdom;
    if (object.groupNumber >= 1 && object.groupNumber <= 9 && object.IsAlliedWith(local)) {
        if (CFont* font = TextFont()) {
            const char digit[2] = {static_cast<char>('0' + object.groupNumber), 0};
            BYTE bgr[3] = {255, 255, 255};
            dc->PixelToColor(colour, bgr);
            DrawShadowText(dc, font, l - 8, t - 8, digit, MakeColorRGB(bgr[2], bgr[1], bgr[0]));
        }
    }
}

void CGameView::DrawTree(CDC* dc, const TViewNode& node) {
    CImage* trees = QuorGetTreesImage();
    const TMapCell* cell = GetMapCell(node.cellX, node.cellY);
    if (!trees || !cell)
        return;
    const std::uint32_t tree = TreeOf(cell->word, m_treeThreshold);
    if (tree == 0)
        return;
    // The pictures hold one frame per tile value from 1, the values at or
    // below the threshold (which are no trees) included.
    const int kinds = std::max(1, trees->GetColumns());
    const int frame = static_cast<int>((tree - 1) % static_cast<std::uint32_t>(kinds));
    const int x = m_rect.left - m_originX + node.cellX * kCell;
    const int y = m_rect.top - m_originY + node.cellY * kCell;
    const TLoadedTerrain* set = GetLoadedTerrain();
    if (CImage* shadows = QuorGetTreesShadowsImage()) {
        shadows->SetFrame(frame, 0);
        shadows->Draw(dc, x - (set ? set->shadowPos[0] : 0), y - (set ? set->shadowPos[1] : 0),
                      shadows->GetWidth(), shadows->GetHeight(), 0, 0);
    }
    trees->SetFrame(frame, 0);
    trees->Draw(dc, x - (set ? set->treePos[0] : 0), y - (set ? set->treePos[1] : 0), trees->GetWidth(),
                trees->GetHeight(), 0, 0);
}

// ---- Texts ----

CFont* CGameView::TextFont() const {
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    if (CFont* font = ui.GetSmallInterfaceFont())
        return font;
    if (CFont* font = ui.GetInterfaceFont())
        return font;
    return m_ownFont;
}

void CGameView::DrawShadowText(CDC* dc, CFont* font, int x, int y, const char* text, TColorRGB colour) {
    if (!font || !text || !*text)
        return;
    TColorRGB colours[256];
    FillColours(colours, MakeColorRGB(0, 0, 0));
    font->DrawTextColoured(dc, x + 1, y + 1, text, -1, colours, 256);
    FillColours(colours, colour);
    font->DrawTextColoured(dc, x, y, text, -1, colours, 256);
}

void CGameView::DrawTexts(CDC* dc) {
    CFont* font = TextFont();
    if (!font)
        return;
    const int height = std::max(1, font->GetHeight());
    const TColorRGB white = MakeColorRGB(255, 255, 255);
    const DWORD whitePixel = QuorGetColor(11);
    const int left = m_rect.left + m_textMargin;
    DrawShadowText(dc, font, left, m_rect.bottom - 20 - height, m_hint, white);
    DrawShadowText(dc, font, left, m_rect.bottom - 40 - height, m_notice, white);
    for (int i = 0; i <= m_lastMessage && i < kViewMessageLines; ++i)
        DrawShadowText(dc, font, left, m_rect.top + 20 + i * height, m_messages[i], white);

    const bool network = IsNetworkGame();
    if (m_scoreMode == 1) {
        const TPlayerSetupTable& setup = GetPlayerSetupTable();
        int line = 0;
        for (int p = 1; p <= 8; ++p) {
            const tagPlayerSetup& player = setup.players[p];
            if (!player.inUse)
                continue;
            char text[160];
            std::snprintf(text, sizeof text, "%s  %d/%d", player.name,
                          static_cast<int>(GetGameScore().GetTeamScore(static_cast<std::uint8_t>(p))),
                          static_cast<int>(GetGameScore().GetPlayerScore(static_cast<std::uint8_t>(p))));
            const int width = font->GetTextWidth(text, -1);
            const int right = m_scoreArea.right - 12;
            const int x = right - width;
            const int y = m_scoreArea.top + line * height;
            DrawShadowText(dc, font, x, y, text, white);
            // The setup's colour (1-8) is the one the kingdom's units wear.
            const DWORD colour = player.colour < 9 ? QuorGetPlayerColor(player.colour) : whitePixel;
            const TRect square{Short(x - 8), Short(y + height / 2 - 2), Short(x - 5),
                               Short(y + height / 2 + 1)};
            dc->FillRect(&square, colour);
            // How the player's machine keeps up, left of the colour square.
            if (network)
                DrawNetworkSquare(dc, x - 18, y + height / 2 - 3, GetSyncState().lagLevels[p - 1], 3);
            if (player.defeated || player.gone || player.out || player.resigned)
                dc->DrawLine(x, y + height / 2, right, y + height / 2, whitePixel, LINE_PATTERN_SOLID);
            ++line;
        }
    }
    if (m_scoreMode == 1 || m_scoreMode == 2) {
        const std::uint32_t seconds = GetGameTime() / 1000;
        char clock[32];
        std::snprintf(clock, sizeof clock, "%u:%02u:%02u", seconds / 3600, (seconds / 60) % 60, seconds % 60);
        const int width = font->GetTextWidth(clock, -1);
        DrawShadowText(dc, font, m_scoreArea.right - 12 - width, m_scoreArea.bottom - height, clock, white);
        // How the session as a whole keeps up: the tick length the players
        // agreed on.
        if (network)
            DrawNetworkSquare(dc, m_scoreArea.right - 12 - width - 10, m_scoreArea.bottom - height / 2 - 3,
                              GetSyncState().tickLagLevel, 2);
    }
    if (m_info[0]) {
        int y = m_rect.top + 60;
        const char* line = m_info;
        while (*line) {
            const char* end = std::strchr(line, '\n');
            const std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
            char text[256];
            const std::size_t n = std::min(length, sizeof text - 1);
            std::memcpy(text, line, n);
            text[n] = 0;
            DrawShadowText(dc, font, left, y, text, white);
            y += 2 + height;
            line = end ? end + 1 : line + length;
        }
    }
}

// The network-state square of the score list: a 6 x 6 frame filled with the
// state's colour (green keeping up, yellow late, red lagging); nothing for 0
// or a state above `states`.
void CGameView::DrawNetworkSquare(CDC* dc, int x, int y, int state, int states) {
    if (state <= 0 || state > states)
        return;
    static const BYTE kStateColours[3][3] = {{0, 200, 0}, {0, 220, 240}, {0, 0, 230}}; // blue, green, red
    DWORD fill = 0;
    DWORD frame = 0;
    const BYTE black[3] = {0, 0, 0};
    dc->ColorToPixel(kStateColours[state - 1], &fill);
    dc->ColorToPixel(black, &frame);
    const TRect outer{Short(x), Short(y), Short(x + 5), Short(y + 5)};
    const TRect inner{Short(x + 1), Short(y + 1), Short(x + 4), Short(y + 4)};
    dc->FillRect(&outer, frame);
    dc->FillRect(&inner, fill);
}

void CGameView::SetHintText(const char* text, std::int32_t ms) {
    std::snprintf(m_hint, sizeof m_hint, "%s", text ? text : "");
    m_hintExpiry = ms < 0 ? 0xFFFFFFFF : Now(*this) + static_cast<DWORD>(ms);
    MarkTextStrip(40);
}

void CGameView::SetNoticeText(const char* text, std::int32_t ms) {
    std::snprintf(m_notice, sizeof m_notice, "%s", text ? text : "");
    m_noticeExpiry = ms < 0 ? 0xFFFFFFFF : Now(*this) + static_cast<DWORD>(ms);
    MarkTextStrip(60);
}

void CGameView::AddMessage(const char* text, std::uint8_t player) {
    if (!text) {
        if (m_lastMessage < 0)
            return;
        for (int i = 0; i < kViewMessageLines - 1; ++i)
            std::memcpy(m_messages[i], m_messages[i + 1], kViewMessageLength);
        m_messages[kViewMessageLines - 1][0] = 0;
        --m_lastMessage;
    } else {
        // A text with a header byte of 1 carries 5 bytes before its words.
        if (text[0] == 1) {
            for (int i = 0; i < 5 && *text; ++i)
                ++text;
        }
        char line[kViewMessageLength];
        const TPlayerSetupTable& setup = GetPlayerSetupTable();
        if (player != 255 && player < kPlayerSetupCount)
            std::snprintf(line, sizeof line, "%s: %s", setup.players[player].name, text);
        else
            std::snprintf(line, sizeof line, "%s", text);
        if (m_lastMessage == kViewMessageLines - 1) {
            for (int i = 0; i < kViewMessageLines - 1; ++i)
                std::memcpy(m_messages[i], m_messages[i + 1], kViewMessageLength);
        } else {
            ++m_lastMessage;
        }
        std::memcpy(m_messages[m_lastMessage], line, kViewMessageLength);
    }
    m_messageTime = Now(*this);
    CFont* font = TextFont();
    const int height = font ? std::max(1, font->GetHeight()) : 16;
    InvalidateViewArea(0, 20, ViewWidth(), kViewMessageLines * height + 2);
}

void CGameView::SetScoreMode(int mode) {
    m_scoreMode = mode;
    InvalidateViewArea(m_scoreArea.left - m_rect.left, m_scoreArea.top - m_rect.top,
                       m_scoreArea.right - m_scoreArea.left + 1, m_scoreArea.bottom - m_scoreArea.top + 1);
}

void CGameView::SetScoreArea() {
    int players = 0;
    const TPlayerSetupTable& setup = GetPlayerSetupTable();
    for (int p = 1; p <= 8; ++p)
        players += setup.players[p].inUse ? 1 : 0;
    // One line more than the players for the clock.
    const int w = ViewWidth();
    const int h = ViewHeight();
    m_scoreArea = TRect{Short(m_rect.left + w - 170), Short(m_rect.top + h - 20 * (players + 1) - 10),
                        Short(m_rect.left + w - 10), Short(m_rect.top + h - 10)};
    SetScoreMode(m_scoreMode);
}

void CGameView::SetInfoText(const char* text) {
    std::snprintf(m_info, sizeof m_info, "%s", text ? text : "");
    MarkWholeView();
}

// ---- Timers ----

LRESULT CGameView::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case kViewHeartbeat:
        Heartbeat();
        PostMessage(this, kViewHeartbeat, 0, 0, static_cast<DWORD>(m_heartbeatMs));
        return 1;
    case kViewTerrainAnimation:
        AnimateTerrain();
        PostMessage(this, kViewTerrainAnimation, 0, 0, m_waterPeriod);
        return 1;
    case kViewRainRestart:
        OnRainRestartMessage();
        return 1;
    case kViewInfoText:
        if (msg->wParam == 1) {
            m_info[0] = 0;
            MarkWholeView();
        }
        return 1;
    case kViewSmoothScroll: {
        if (!m_smooth.active)
            return 1;
        const DWORD elapsed = Now(*this) - m_smooth.start;
        if (elapsed >= m_smooth.duration) {
            EndSmoothScroll();
            return 1;
        }
        const int x =
            m_smooth.startX + static_cast<int>(static_cast<std::int64_t>(m_smooth.speedX) * elapsed / 1000);
        const int y =
            m_smooth.startY + static_cast<int>(static_cast<std::int64_t>(m_smooth.speedY) * elapsed / 1000);
        ScrollTo(x, y, false, true);
        PostMessage(this, kViewSmoothScroll, 0, 0, static_cast<DWORD>(m_heartbeatMs));
        return 1;
    }
    case kViewAnimationFrame:
        for (TViewAnimation* a = m_animations; a; a = a->next) {
            if (reinterpret_cast<WPARAM>(a) == msg->wParam) {
                StepAnimation(a);
                break;
            }
        }
        return 1;
    case kViewEndPlacement:
        if (m_ghost)
            EndPlacement();
        return 1;
    default:
        if (HandleViewSoundMessage(*this, msg->dwMessage))
            return 1;
        return CWindow::OnMessage(msg);
    }
}

void CGameView::Heartbeat() {
    const DWORD now = Now(*this);
    if (m_keyScroll.x != 0 || m_keyScroll.y != 0) {
        ScrollStep(m_scrollStep);
    } else if (m_edgeDirection != kScrollNone) {
        const DWORD steps = now - m_edgeStart;
        if (steps != m_edgeLastStep) {
            m_edgeLastStep = steps;
            ScrollStep(m_scrollStep);
        }
    }
    if (m_hint[0] && m_hintExpiry != 0xFFFFFFFF && static_cast<std::int32_t>(now - m_hintExpiry) >= 0)
        SetHintText(nullptr, -1);
    if (m_notice[0] && m_noticeExpiry != 0xFFFFFFFF && static_cast<std::int32_t>(now - m_noticeExpiry) >= 0)
        SetNoticeText(nullptr, -1);
    if (m_lastMessage >= 0 && now - m_messageTime >= kViewMessageLifeMs)
        AddMessage(nullptr, 255);
    if (m_lookAt.active) {
        const bool gone = m_lookAt.handle != 0 && !GetObjectByHandle(m_lookAt.handle);
        if (gone || (m_lookAt.timed && static_cast<std::int32_t>(now - m_lookAt.end) >= 0))
            EndLookAt();
    }
    // What lies under a still pointer changes as the game goes on.
    if (!m_ghost)
        UpdateHoverCursor();
    // The clock moves on by itself.
    if (m_scoreMode != 0)
        InvalidateViewArea(m_scoreArea.left - m_rect.left, m_scoreArea.bottom - m_rect.top - 20,
                           m_scoreArea.right - m_scoreArea.left + 1, 21);
}

void CGameView::AnimateTerrain() {
    const TLoadedTerrain* set = GetLoadedTerrain();
    if (!set || !HasGameMap() || m_edgeDirection != kScrollNone || m_smooth.active)
        return;
    const int size = GetMapSize();
    for (int y = std::max<int>(0, m_visibleCells.top); y <= m_visibleCells.bottom && y < size; ++y) {
        for (int x = std::max<int>(0, m_visibleCells.left); x <= m_visibleCells.right && x < size; ++x) {
            const TMapCell* cell = GetMapCell(x, y);
            if (!cell || (cell->word & kTileNoBlend))
                continue;
            const int a = static_cast<int>((cell->word >> 7) & 7);
            const int b = static_cast<int>((cell->word >> 4) & 7);
            if (a >= set->water && b >= set->water)
                continue;
            if (CornerCode(x, y) == 0)
                continue;
            InvalidateMapRect(TShortRect{Short(x * kCell), Short(y * kCell), Short(x * kCell + kCell - 1),
                                         Short(y * kCell + kCell - 1)});
        }
    }
    ++m_animationCounter;
}

// ---- Draw list ----

TViewNode* CGameView::NewNode() {
    void* block = m_pool ? m_pool->Alloc(sizeof(TViewNode)) : nullptr;
    if (!block)
        return nullptr;
    ++m_nodeCount;
    return new (block) TViewNode();
}

void CGameView::FreeNode(TViewNode* node) {
    node->~TViewNode();
    m_pool->Free(node);
    --m_nodeCount;
}

void CGameView::LinkAtHead(TViewNode* node) {
    node->prev = nullptr;
    node->next = m_first;
    if (m_first)
        m_first->prev = node;
    else
        m_last = node;
    m_first = node;
}

void CGameView::Unlink(TViewNode* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        m_first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_last = node->prev;
    node->prev = node->next = nullptr;
}

void CGameView::FreeAllNodes() {
    while (TViewNode* node = m_first) {
        Unlink(node);
        if (CWVisualObject* object = node->record.object)
            for (TViewDrawRecord*& record : object->viewRecords)
                if (record == &node->record)
                    record = nullptr;
        FreeNode(node);
    }
}

void CGameView::ResortObject(TViewDrawRecord& record) {
    TViewNode* node = NodeOf(record);
    // Walk from where the node stands: the keys change little at a time.
    TViewNode* after = node->prev;
    TViewNode* before = node->next;
    Unlink(node);
    while (after && Before(node->record, after->record)) {
        before = after;
        after = after->prev;
    }
    while (before && !Before(node->record, before->record)) {
        after = before;
        before = before->next;
    }
    node->prev = after;
    node->next = before;
    if (after)
        after->next = node;
    else
        m_first = node;
    if (before)
        before->prev = node;
    else
        m_last = node;
}

void CGameView::AddObject(CWVisualObject& object) {
    if (object.viewRecords[0])
        return;
    TViewNode* first = NewNode();
    if (!first)
        return;
    first->record = TViewDrawRecord{object.pixelX, object.pixelY, object.depth, &object};
    object.GetRect(first->rect);
    object.viewRecords[0] = &first->record;
    LinkAtHead(first);
    ResortObject(first->record);
    if (object.height >= 0) {
        if (TViewNode* upper = NewNode()) {
            upper->record.object = &object;
            object.GetPixelPosition(upper->record.x, upper->record.y, upper->record.depth);
            upper->rect = first->rect;
            upper->upper = 1;
            object.viewRecords[1] = &upper->record;
            LinkAtHead(upper);
            ResortObject(upper->record);
        }
    }
    InvalidateMapRect(first->rect);
}

// Every object that goes calls it: it leaves every list of the view (its draw
// records, the pinned objects, the placement ghost); nothing for an object
// the view does not hold.
void CGameView::RemoveObject(CWVisualObject& object) {
    for (TViewDrawRecord*& record : object.viewRecords) {
        if (!record)
            continue;
        TViewNode* node = NodeOf(*record);
        record = nullptr;
        InvalidateMapRect(node->rect);
        Unlink(node);
        FreeNode(node);
    }
    for (int i = 0; i < m_pinnedCount; ++i)
        if (m_pinned[i] == &object)
            m_pinned[i] = nullptr;
    // A ghost that goes by another way than the end of its placement is
    // forgotten, not drawn from freed memory.
    if (m_ghost == &object) {
        m_ghost = nullptr;
        InvalidateMapRect(m_paintWindow);
    }
}

void CGameView::AddBlockTreeNodes(int blockX, int blockY) {
    const int size = GetMapSize();
    const int blocks = GetMapBlocksPerRow();
    if (blockX < 0 || blockY < 0 || blockX >= blocks || blockY >= blocks)
        return;
    for (int y = blockY * kBlockCells; y < (blockY + 1) * kBlockCells && y < size; ++y) {
        for (int x = blockX * kBlockCells; x < (blockX + 1) * kBlockCells && x < size; ++x) {
            const TMapCell* cell = GetMapCell(x, y);
            if (!cell || TreeOf(cell->word, m_treeThreshold) == 0)
                continue;
            TViewNode* node = NewNode();
            if (!node)
                return;
            node->cellX = Short(x);
            node->cellY = Short(y);
            node->rect = TreeRect(x, y);
            node->record =
                TViewDrawRecord{Short(x * kCell + kCell / 2), Short(y * kCell + kCell - 1), 0, nullptr};
            LinkAtHead(node);
            ResortObject(node->record);
            InvalidateMapRect(node->rect);
        }
    }
}

void CGameView::RemoveBlockTreeNodes(int blockX, int blockY) {
    for (TViewNode* node = m_first; node;) {
        TViewNode* next = node->next;
        if (!node->record.object && node->cellX / kBlockCells == blockX &&
            node->cellY / kBlockCells == blockY) {
            InvalidateMapRect(node->rect);
            Unlink(node);
            FreeNode(node);
        }
        node = next;
    }
}

void CGameView::RefreshBlocks() {
    m_treeThreshold = GetPlatformServices().GetTreeThreshold();
    for (TViewNode* node = m_first; node;) {
        TViewNode* next = node->next;
        if (!node->record.object) {
            Unlink(node);
            FreeNode(node);
        }
        node = next;
    }
    RecomputeWindows();
    const int blocks = GetMapBlocksPerRow();
    for (int by = 0; by < blocks; ++by) {
        for (int bx = 0; bx < blocks; ++bx) {
            const bool inside = bx >= m_blockWindow.left && bx <= m_blockWindow.right &&
                                by >= m_blockWindow.top && by <= m_blockWindow.bottom;
            if (inside) {
                AddBlockTreeNodes(bx, by);
                DetachBlockFromView(bx, by);
            } else {
                AttachBlockToView(bx, by);
            }
        }
    }
    SetScoreArea();
    MarkWholeView();
}

void CGameView::UpdateBlockWindow(const TShortRect& from, const TShortRect& to, bool attachObjects) {
    auto inside = [](const TShortRect& w, int x, int y) {
        return x >= w.left && x <= w.right && y >= w.top && y <= w.bottom;
    };
    for (int by = from.top; by <= from.bottom; ++by)
        for (int bx = from.left; bx <= from.right; ++bx)
            if (!inside(to, bx, by)) {
                RemoveBlockTreeNodes(bx, by);
                if (attachObjects)
                    AttachBlockToView(bx, by);
            }
    for (int by = to.top; by <= to.bottom; ++by)
        for (int bx = to.left; bx <= to.right; ++bx)
            if (!inside(from, bx, by)) {
                AddBlockTreeNodes(bx, by);
                if (attachObjects)
                    DetachBlockFromView(bx, by);
            }
}

// ---- Position ----

TShortPoint CGameView::GetCenterCell() const {
    return TShortPoint{Short((m_originX + ViewWidth() / 2) / kCell),
                       Short((m_originY + ViewHeight() / 2) / kCell)};
}

bool CGameView::IsRectVisible(const TShortRect& r) const {
    return Meets(r, m_paintWindow);
}

bool CGameView::IsObjectVisible(const CWVisualObject& object) const {
    return object.tileX >= m_visibleCells.left - 1 && object.tileX <= m_visibleCells.right + 1 &&
           object.tileY >= m_visibleCells.top - 1 && object.tileY <= m_visibleCells.bottom + 1;
}

void CGameView::ChangeDialogCount(std::int32_t lower, std::int32_t update) {
    if (lower == 0)
        ++m_dialogCount;
    else if (m_dialogCount > 0)
        --m_dialogCount;
    if (update)
        UpdateCinematicMode();
}

void CGameView::SetScrollSpeed(int configValue) {
    m_scrollStep = configValue * 8 + 16;
}

void CGameView::ScrollTo(int x, int y, bool centre, bool force) {
    if (m_dialogCount > 0 && !force)
        return;
    const int w = ViewWidth();
    const int h = ViewHeight();
    x &= ~1;
    if (centre) {
        x -= w / 2;
        y -= h / 2;
    }
    RecomputeWindows();
    x = std::max(0, std::min(x, m_mapBounds.right - w + 1));
    y = std::max(0, std::min(y, m_mapBounds.bottom - h + 1));
    x &= ~1;
    if (x == m_originX && y == m_originY)
        return;

    const int oldX = m_originX;
    const int oldY = m_originY;
    const TShortRect oldBlocks = m_blockWindow;
    // Pending marks belong to the old place: they are painted first.
    Repaint(false);
    m_extraPresent = m_rect;
    // The rain stays with the map: its particles move with the picture.
    CDC* rainSurface = RainSurface();
    RainOnViewScrollBegin(rainSurface, TRect{Short(x), Short(y), Short(x + w - 1), Short(y + h - 1)});

    // What stays visible moves by one blit; only the uncovered strips are
    // painted afresh.
    const int dx = oldX - x;
    const int dy = oldY - y;
    COSWindow* terminal = GetDesktop() ? GetDesktop()->GetTerminalWindow() : nullptr;
    CBitmap* back = terminal ? terminal->GetBackBitmap() : nullptr;
    const bool overlap = std::abs(dx) < w && std::abs(dy) < h;
    const bool blit = overlap && back && HasStyle(WS_VISIBLE) && IsRectUnobscured(nullptr);
    if (blit) {
        const int fromX = m_rect.left + std::max(0, -dx);
        const int fromY = m_rect.top + std::max(0, -dy);
        const int toX = m_rect.left + std::max(0, dx);
        const int toY = m_rect.top + std::max(0, dy);
        MoveBlock(back, fromX, fromY, toX, toY, w - std::abs(dx), h - std::abs(dy));
    }

    m_originX = Short(x);
    m_originY = Short(y);
    RecomputeWindows();
    if (CMinimap* minimap = GetMinimap())
        minimap->SetViewFrame({Short(x / 32), Short(y / 32)}, false);
    if (!m_blockWindowFrozen)
        UpdateBlockWindow(oldBlocks, m_blockWindow, true);
    // The positional sounds follow the view once its centre moved 4 cells.
    const TShortPoint centreCell = GetCenterCell();
    if (std::abs(centreCell.x - m_soundCentre.x) >= 4 || std::abs(centreCell.y - m_soundCentre.y) >= 4) {
        m_soundCentre = centreCell;
        OnViewCentreMoved(centreCell.x, centreCell.y);
    }

    if (blit) {
        if (dx < 0)
            InvalidateViewArea(w + dx, 0, -dx, h);
        else if (dx > 0)
            InvalidateViewArea(0, 0, dx, h);
        if (dy < 0)
            InvalidateViewArea(0, h + dy, w, -dy);
        else if (dy > 0)
            InvalidateViewArea(0, 0, w, dy);
        // The texts stand still on the screen: their old copies moved with
        // the picture.
        CFont* font = TextFont();
        const int lines = (font ? std::max(1, font->GetHeight()) : 16) * kViewMessageLines + 2;
        for (int shift = 0; shift < 2; ++shift) {
            const int sx = shift ? dx : 0;
            const int sy = shift ? dy : 0;
            InvalidateViewArea(std::max(0, sx), std::max(0, h - 60 - 10 + sy), w, 70);
            InvalidateViewArea(std::max(0, sx), std::max(0, 20 + sy), w, lines);
            if (m_scoreMode != 0)
                InvalidateViewArea(std::max(0, m_scoreArea.left - m_rect.left + sx),
                                   std::max(0, m_scoreArea.top - m_rect.top + sy),
                                   m_scoreArea.right - m_scoreArea.left + 1,
                                   m_scoreArea.bottom - m_scoreArea.top + 1);
            if (m_info[0])
                InvalidateViewArea(0, 0, 0, 0);
        }
        // So does the software pointer: its copy moved with the picture and
        // its place got the map of the old place.
        TRect pointer;
        GetCursorRect(&pointer);
        if (!Empty(pointer)) {
            const int pw = pointer.right - pointer.left + 1;
            const int ph = pointer.bottom - pointer.top + 1;
            for (int shift = 0; shift < 2; ++shift) {
                const int left = pointer.left - m_rect.left + (shift ? dx : 0);
                const int top = pointer.top - m_rect.top + (shift ? dy : 0);
                const int l = std::max(0, left);
                const int t = std::max(0, top);
                const int r = std::min(w - 1, left + pw - 1);
                const int b = std::min(h - 1, top + ph - 1);
                if (l <= r && t <= b)
                    InvalidateViewArea(l, t, r - l + 1, b - t + 1);
            }
        }
    } else {
        MarkWholeView();
    }
    RainOnViewScrollEnd(rainSurface);
    delete rainSurface;
    Repaint(false);
}

void CGameView::ScrollBy(int dx, int dy) {
    if (m_info[0] || m_lookAt.active)
        return;
    ScrollTo(m_originX + dx, m_originY + dy, false, false);
}

void CGameView::UpdateEdgeScroll(const TPoint& p) {
    if (m_keyScroll.x != 0 || m_keyScroll.y != 0) {
        m_edgeDirection = kScrollNone;
        return;
    }
    const CDesktop* desktop = GetDesktop();
    const int screenW = desktop ? desktop->Rect().right - desktop->Rect().left + 1 : ViewWidth();
    const int screenH = desktop ? desktop->Rect().bottom - desktop->Rect().top + 1 : ViewHeight();
    std::int16_t dir = kScrollNone;
    if (p.x < kEdgeZone) {
        dir = p.y < kEdgeZone ? kScrollUpLeft : p.y > screenH - kEdgeZone ? kScrollDownLeft : kScrollLeft;
    } else if (p.x > screenW - kEdgeZone) {
        dir = p.y < kEdgeZone ? kScrollUpRight : p.y > screenH - kEdgeZone ? kScrollDownRight : kScrollRight;
    } else if (p.y < kEdgeZone) {
        dir = kScrollUp;
    } else if (p.y > screenH - kEdgeZone) {
        dir = kScrollDown;
    }
    if ((dir == kScrollNone) != (m_edgeDirection == kScrollNone)) {
        m_edgeStart = Now(*this);
        m_edgeLastStep = 0;
    }
    m_edgeDirection = dir;
}

void CGameView::ScrollStep(int amount) {
    if (m_keyScroll.x != 0 || m_keyScroll.y != 0) {
        m_edgeDirection = kScrollNone;
        ScrollBy(m_keyScroll.x, m_keyScroll.y);
        return;
    }
    const int a = amount < 0 ? m_scrollStep : amount;
    static constexpr int kSteps[9][2] = {{0, 0},   {0, -1}, {0, 1},  {-1, 0}, {1, 0},
                                         {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const int d = m_edgeDirection >= 0 && m_edgeDirection <= 8 ? m_edgeDirection : 0;
    if (d != 0)
        ScrollBy(kSteps[d][0] * a, kSteps[d][1] * a);
}

void CGameView::BeginSmoothScroll(int x, int y, int speed) {
    const int fromX = m_originX + ViewWidth() / 2;
    const int fromY = m_originY + ViewHeight() / 2;
    const int dx = x - fromX;
    const int dy = y - fromY;
    const std::int64_t length2 = static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy;
    const int pixelsPerSecond = speed > 0 ? speed : 1024;
    // The speed along each axis in integers: speed x cos, speed x sin.
    std::int64_t length = 0;
    while ((length + 1) * (length + 1) <= length2)
        ++length;
    m_smooth = TSmoothScroll{};
    m_smooth.active = true;
    m_smooth.startX = fromX;
    m_smooth.startY = fromY;
    m_smooth.targetX = x;
    m_smooth.targetY = y;
    if (length > 0) {
        m_smooth.speedX = static_cast<int>(pixelsPerSecond * dx / length);
        m_smooth.speedY = static_cast<int>(pixelsPerSecond * dy / length);
        m_smooth.duration = static_cast<DWORD>(length * 1000 / pixelsPerSecond);
    }
    m_smooth.start = Now(*this);
    // Centred moves: the start point is the centre.
    m_smooth.startX -= ViewWidth() / 2;
    m_smooth.startY -= ViewHeight() / 2;
    ChangeDialogCount(0, 1);
    PostMessage(this, kViewSmoothScroll, 0, 0, static_cast<DWORD>(m_heartbeatMs));
}

void CGameView::EndSmoothScroll() {
    if (!m_smooth.active)
        return;
    m_smooth.active = false;
    ScrollTo(m_smooth.targetX, m_smooth.targetY, true, true);
    ChangeDialogCount(1, 1);
}

// ---- One-shot animations ----

TViewAnimation* CGameView::AddAnimation(const tagAnimCreateData& data) {
    char name[sizeof data.name + 1] = {};
    std::memcpy(name, data.name, sizeof data.name);
    tagDrawDef* def = FindDrawDef(name);
    if (!def)
        return nullptr;
    CImage* image = LoadDrawDefImage(def);
    if (!image)
        return nullptr;
    auto* record = new TViewAnimation;
    record->def = def;
    record->image = image;
    record->x = data.pixelX;
    record->y = data.pixelY;
    record->axis = data.axis ? 1 : 0;
    const int count = record->axis ? def->rows : def->cols;
    record->frames = std::max(count, 1);
    // The record is packed: its fields are read by value.
    const int rate = data.framesPerSecond;
    const DWORD loops = data.loops;
    record->period = rate > 0 ? static_cast<DWORD>(std::max(1000 / rate, 1)) : 100;
    record->repetitions = loops > 0 ? loops : 1;
    image->SetFrame(0, 0);
    record->next = m_animations;
    m_animations = record;
    PostMessage(this, kViewAnimationFrame, reinterpret_cast<WPARAM>(record), 0, record->period);
    InvalidateMapRect(AnimationRect(*record));
    return record;
}

void CGameView::RemoveAnimation(TViewAnimation* record) {
    for (TViewAnimation** link = &m_animations; *link; link = &(*link)->next) {
        if (*link != record)
            continue;
        *link = record->next;
        InvalidateMapRect(AnimationRect(*record));
        delete record->image;
        delete record;
        return;
    }
}

TShortRect CGameView::AnimationRect(const TViewAnimation& a) const {
    const tagDrawDef* def = a.def;
    const int width = def && def->width > 0 ? def->width : (a.image ? a.image->GetWidth() : 1);
    const int height = def && def->height > 0 ? def->height : (a.image ? a.image->GetHeight() : 1);
    const int left = a.x - (def ? def->hotX : 0);
    const int top = a.y - (def ? def->hotY : 0);
    return TShortRect{Short(left), Short(top), Short(left + width - 1), Short(top + height - 1)};
}

void CGameView::StepAnimation(TViewAnimation* a) {
    InvalidateMapRect(AnimationRect(*a));
    if (++a->frame >= a->frames) {
        a->frame = 0;
        if (--a->repetitions == 0) {
            RemoveAnimation(a);
            return;
        }
    }
    a->image->SetFrame(a->axis ? 0 : a->frame, a->axis ? a->frame : 0);
    InvalidateMapRect(AnimationRect(*a));
    PostMessage(this, kViewAnimationFrame, reinterpret_cast<WPARAM>(a), 0, a->period);
}

void CGameView::DrawAnimations(CDC* dc) {
    for (TViewAnimation* a = m_animations; a; a = a->next) {
        const TShortRect r = AnimationRect(*a);
        a->image->Draw(dc, r.left - m_originX + m_rect.left, r.top - m_originY + m_rect.top, kWholeImage,
                       kWholeImage, 0, 0);
    }
}

// ---- Full screen and cinematic mode ----

void CGameView::SetFullScreen(bool on, bool letterbox) {
    TRect r;
    if (on) {
        CWindow* screen = GetParent() ? GetParent() : GetDesktop();
        if (!screen)
            return;
        if (!m_fullScreen)
            m_normalRect = m_rect;
        r = screen->Rect();
        if (letterbox) {
            const int bar = (r.bottom - r.top + 1) * 12 / 100;
            r.top = Short(r.top + bar);
            r.bottom = Short(r.bottom - bar);
        }
    } else if (!m_fullScreen) {
        return;
    } else {
        // Back to where it stood in the layout before.
        r = m_normalRect;
    }
    m_fullScreen = on;
    const int centreX = m_originX + ViewWidth() / 2;
    const int centreY = m_originY + ViewHeight() / 2;
    if (CWindow* parent = GetParent())
        parent->Invalidate(nullptr, TRUE);
    SetRect(&r, TRUE, FALSE);
    // The same map point stays in the middle.
    ScrollTo(centreX, centreY, true, true);
    MarkWholeView();
}

void CGameView::SetCinematicMode(bool on) {
    if (on == m_cinematic)
        return;
    m_cinematic = on;
    CWindow* parent = GetParent();
    if (on) {
        m_hiddenCount = 0;
        for (CWindow* w = parent ? parent->GetFirstChild() : nullptr; w; w = w->GetNextSibling()) {
            if (w == this || !w->HasStyle(WS_VISIBLE) ||
                m_hiddenCount >= static_cast<int>(m_hiddenPanels.size()))
                continue;
            m_hiddenPanels[static_cast<std::size_t>(m_hiddenCount++)] = w;
        }
        for (int i = 0; i < m_hiddenCount; ++i)
            m_hiddenPanels[static_cast<std::size_t>(i)]->ModifyStyle(0, WS_VISIBLE, TRUE);
        m_fullScreenBeforeCinematic = m_fullScreen;
        SetFullScreen(true, true);
    } else {
        // Only the panels that are still there come back.
        for (int i = 0; i < m_hiddenCount; ++i) {
            CWindow* panel = m_hiddenPanels[static_cast<std::size_t>(i)];
            for (CWindow* w = parent ? parent->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
                if (w == panel)
                    panel->ModifyStyle(WS_VISIBLE, 0, TRUE);
        }
        m_hiddenCount = 0;
        // The player's own full screen (F12) comes back as it was.
        if (m_fullScreenBeforeCinematic)
            SetFullScreen(true, false);
        else
            SetFullScreen(false, false);
    }
}

void CGameView::UpdateCinematicMode() {
    SetCinematicMode(m_lookAt.active || m_dialogCount > 0);
}

// ---- Order feedback and overlays ----

void CGameView::FlashObject(CWVisualObject& object, bool otherColour) {
    const std::uint16_t handle = object.GetHandle();
    TFlash* slot = nullptr;
    for (TFlash& f : m_flashes)
        if (f.handle == handle)
            slot = &f;
    if (!slot) {
        slot = &m_flashes[static_cast<std::size_t>(m_nextFlash)];
        m_nextFlash = (m_nextFlash + 1) % static_cast<int>(m_flashes.size());
    }
    slot->handle = handle;
    slot->other = otherColour;
    object.PostDelayedCommand(kFlashBlinks, kKeepBlinkTime);
}

DWORD CGameView::FlashColour(CWVisualObject& object) const {
    // A tree belongs to no kingdom: its mark takes the colour of an order.
    if (object.GetClassId() == kKindTreeSelection)
        return QuorGetColor(kFlashOrderColour);
    const std::uint16_t handle = object.GetHandle();
    for (const TFlash& f : m_flashes)
        if (f.handle == handle && handle != 0)
            return QuorGetColor(f.other ? kFlashOtherColour : kFlashOrderColour);
    return object.GetPlayerColour();
}

void CGameView::ShowOverlay(CWindow* panel, int x, int y) {
    if (m_overlay && m_overlay != panel)
        m_overlay->ModifyStyle(0, WS_VISIBLE, TRUE);
    m_overlay = panel;
    if (!panel)
        return;
    TRect r;
    panel->GetRect(&r);
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    const int left = x == kOverlayCentred ? m_rect.left + (ViewWidth() - w) / 2 : m_rect.left + x;
    const int top = x == kOverlayCentred ? m_rect.top + (ViewHeight() - h) / 2 : m_rect.top + y;
    const TRect placed{Short(left), Short(top), Short(left + w - 1), Short(top + h - 1)};
    panel->SetRect(&placed, TRUE, TRUE);
    panel->ModifyStyle(WS_VISIBLE, 0, TRUE);
}

void CGameView::InvalidateScoreArea() {
    if (m_scoreMode == 0)
        return;
    InvalidateViewArea(m_scoreArea.left - m_rect.left, m_scoreArea.top - m_rect.top,
                       m_scoreArea.right - m_scoreArea.left + 1, m_scoreArea.bottom - m_scoreArea.top + 1);
}

// ---- Look-at ----

void CGameView::LookAt(std::uint16_t handle, int x, int y, std::int32_t durationMs, bool update) {
    EndLookAt(false);
    if (handle != 0) {
        CWVisualObject* object = GetObjectByHandle(handle);
        if (!object)
            return;
        TShortRect rect;
        object->GetRect(rect);
        x = rect.left + (rect.right - rect.left + 1) / 2;
        y = rect.top + (rect.bottom - rect.top + 1) / 2;
    }
    ScrollTo(x, y, true, true);
    m_lookAt.active = true;
    m_lookAt.update = update;
    m_lookAt.handle = handle;
    m_lookAt.timed = durationMs > 0;
    m_lookAt.end = Now(*this) + static_cast<DWORD>(durationMs > 0 ? durationMs : 0);
    GetSelectionSwitches().selectionEnabled = 0;
    if (CGameScreen* screen = GetGameScreen())
        screen->SetCursorMode(kCursorModeLookAt);
    if (update)
        UpdateCinematicMode();
}

void CGameView::EndLookAt(bool update) {
    if (!m_lookAt.active)
        return;
    update = update || m_lookAt.update;
    m_lookAt = TLookAt{};
    GetSelectionSwitches().selectionEnabled = 1;
    if (CGameScreen* screen = GetGameScreen())
        screen->SetCursorMode(0);
    if (update)
        UpdateCinematicMode();
}

// ---- Placement ----

CWVisualObject* CGameView::BeginPlacement(std::uint16_t kind, std::uint8_t kingdom, std::uint32_t value) {
    CancelPlacement();
    if (kind == 0)
        return nullptr;
    const std::uint8_t owner = kingdom ? kingdom : GetGameSettings().localKingdom;
    tagObjCreateData data{};
    CreateObjData(data, 0, 0, kind, 0, owner, 0);
    CWVisualObject* ghost = CreateObject(kind, &data, kCreateLocal);
    if (!ghost)
        return nullptr;
    m_ghost = ghost;
    m_ghostValue = value;
    // The ghost stands at the pointer from the start, not at the map's corner
    // until the mouse moves.
    if (!m_mouse.drag)
        m_band.rect = TShortRect{m_band.current.x, m_band.current.y, m_band.current.x, m_band.current.y};
    ForwardToGhost(WMSG_MOUSEMOVE);
    ghost->Invalidate(nullptr);
    if (COrdersList* panel = GetOrdersList())
        SendMessage(panel, kPlacementStarted, 0, 0, 0);
    return ghost;
}

void CGameView::CancelPlacement() {
    if (!m_ghost)
        return;
    CWVisualObject* ghost = m_ghost;
    m_ghost = nullptr;
    TShortRect rect;
    ghost->GetRect(rect);
    InvalidateMapRect(rect);
    DestroyObject(ghost);
    if (COrdersList* panel = GetOrdersList())
        SendMessage(panel, kPlacementEnded, 0, 0, 0);
    SetGameCursor(0);
}

int CGameView::EndPlacement() {
    if (!m_ghost)
        return 1;
    if (m_ghost->OnEvent(256, 0, 0) != 0)
        return 0;
    CancelPlacement();
    return 1;
}

// ---- Pinned objects and the 'view' chunk ----

bool CGameView::PinObject(CWVisualObject* object) {
    for (CWVisualObject*& slot : m_pinned) {
        if (!slot) {
            slot = object;
            m_pinnedCount = std::max(m_pinnedCount, static_cast<int>(&slot - m_pinned.data()) + 1);
            return true;
        }
    }
    return false;
}

int CGameView::Save(CSaveWriter& writer) {
    WriteSaveU32(writer, kViewChunkTag);
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_originX));
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_originY));
    for (CWVisualObject* object : m_pinned)
        WriteSaveU32(
            writer,
            object ? writer.AddSaveChunk(static_cast<const CTimedObject*>(object), kSaveTypeGameObject) : 0);
    return kSaveOk;
}

int CGameView::Load(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kViewChunkTag)
        return kLoadWrongTag;
    const auto x = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto y = static_cast<std::int16_t>(ReadSaveU16(reader));
    std::uint32_t ids[kViewPinnedObjects];
    for (std::uint32_t& id : ids)
        id = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    m_blockWindowFrozen = true;
    ScrollTo(x, y, false, false);
    m_pinnedCount = 0;
    for (int i = 0; i < kViewPinnedObjects; ++i) {
        m_pinned[i] = nullptr;
        if (ids[i] != 0 && reader.GetSavedType(ids[i]) == kSaveTypeGameObject)
            if (void* restored = reader.GetSavedObject(ids[i]))
                m_pinned[i] = static_cast<CWVisualObject*>(static_cast<CTimedObject*>(restored));
        if (m_pinned[i])
            m_pinnedCount = i + 1;
    }
    m_blockWindowFrozen = false;
    m_positionRestored = true;
    RefreshBlocks();
    return kLoadOk;
}
