/*
 * Implements the tools that paint terrain, draw cliff lines, plant trees and erase ground patches.
 * The mouse handlers turn a view point into a tile and pass it to the tool's own editing method,
 * which changes the document and tells the views. While dragging, the brush tools go through
 * WalkTo, which applies that method on each tile between the last brush centre and the mouse, so a
 * fast drag leaves no gaps. The cliff tool instead moves in steps of two tiles, between a press
 * that starts the line and a release that ends it. Brush centre, sizes and cliff progress live in
 * the shared edit state.
 */
#include "mapeditor/tools/TerrainTools.h"

#include "compat/mfc/Wnd.h"
#include "engine/core/Rnd.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/tools/EditState.h"

#include <algorithm>

namespace {

// Not owned: whoever sets it must keep the generator alive until another one, or null, is set.
// Null falls back to the editor's own generator.
CRnd* g_random = nullptr;

// The ground patch class, the only one the patch-erasing tool deletes.
constexpr WORD kGroundPatchClass = 108;

// Cliff directions: 0 north (row decreasing), 1 south, 2 west (column
// decreasing), 3 east, 4 none.
constexpr int kCliffNorth = 0;
constexpr int kCliffSouth = 1;
constexpr int kCliffWest = 2;
constexpr int kCliffEast = 3;
// Valid only as a previous direction, where its table row keeps the side. The table has no column
// for it as a new direction.
constexpr int kCliffNone = 4;

// The new side by previous direction, old side and new direction: the side
// flips on a turn from north to east, south to west, west to south and east
// to north, and is kept otherwise.
constexpr int kCliffSideTable[5][2][4] = {
    {{0, 0, 0, 1}, {1, 1, 1, 0}}, {{0, 0, 1, 0}, {1, 1, 0, 1}}, {{0, 1, 0, 0}, {1, 0, 1, 1}},
    {{1, 0, 0, 0}, {0, 1, 1, 1}}, {{0, 0, 0, 0}, {1, 1, 1, 1}},
};

int Sign(int v) {
    return (v > 0) - (v < 0);
}

CQuorEditDoc* DocOf(CQuorEditView* view) {
    return view != nullptr ? view->GetDocument() : nullptr;
}

WORD CliffBits(int side) {
    return static_cast<WORD>((side != 0 ? kCornerCliffSide : 0) | kCornerCliff);
}

} // namespace

CRnd& TerrainToolRandom() {
    return g_random != nullptr ? *g_random : EditorRandom();
}

void SetTerrainToolRandom(CRnd* random) {
    g_random = random;
}

// Moves diagonally until one axis matches, then straight: from (2, 2) to (5, 3) it visits (3, 3),
// (4, 3) and (5, 3). The starting tile is not applied, so equal points do nothing. The caller's
// centre ends on the target.
void WalkBrush(TEditPoint& centre, TEditPoint target, const std::function<void(TEditPoint)>& apply) {
    while (centre.x != target.x || centre.y != target.y) {
        centre.x += Sign(target.x - centre.x);
        centre.y += Sign(target.y - centre.y);
        apply(centre);
    }
}

int TerrainBrushMargin(int terrain) {
    return terrain == 0 || terrain == 2 ? 3 : 2;
}

// Example: going north with side 0 and turning east reads row 0, side 0, column 3, which gives 1.
// A direction outside the table keeps the old side, reduced to 0 or 1, instead of reading out of
// bounds.
int CliffSideAfterTurn(int previousDirection, int oldSide, int newDirection) {
    if (previousDirection < 0 || previousDirection > kCliffNone || newDirection < 0 || newDirection > 3)
        return oldSide != 0 ? 1 : 0;
    return kCliffSideTable[previousDirection][oldSide != 0 ? 1 : 0][newDirection];
}

// ---- CBrushTool ----

bool CBrushTool::TileAt(CQuorEditView* view, int x, int y, bool snap, TEditPoint& tile) const {
    CQuorEditDoc* doc = DocOf(view);
    CGameMap* grid = doc != nullptr ? doc->GetGameMap() : nullptr;
    if (grid == nullptr)
        return false;
    const mfc::CPoint map = view->DPtoLPPoint(mfc::CPoint(x, y));
    // Tested before dividing, because integer division rounds towards zero and a point just off
    // the map would land on tile 0.
    if (map.x < 0 || map.y < 0)
        return false;
    int columns = 0;
    int rows = 0;
    grid->GetSize(columns, rows);
    tile = {map.x / kTilePixels, map.y / kTilePixels};
    // The tile is already overwritten when this fails, so callers must go by the result and not by
    // the tile.
    if (tile.x >= columns || tile.y >= rows)
        return false;
    if (snap) {
        // The nearest corner; the last corner of the grid at most.
        if (map.x % kTilePixels > kTilePixels / 2)
            tile.x = std::min(tile.x + 1, columns - 1);
        // An offset of exactly half a tile stays on the lower corner.
        if (map.y % kTilePixels > kTilePixels / 2)
            tile.y = std::min(tile.y + 1, rows - 1);
    }
    return true;
}

void CBrushTool::WalkTo(TEditPoint target, const std::function<void(TEditPoint)>& apply) {
    TEditState& state = EditState();
    TEditPoint centre{state.brushCentre.x, state.brushCentre.y};
    // There is no earlier centre to walk from, so the target alone is applied.
    if (centre.x == kBrushCentreOutside && centre.y == kBrushCentreOutside) {
        centre = target;
        state.brushCentre = mfc::CPoint(target.x, target.y);
        apply(target);
        return;
    }
    WalkBrush(centre, target, [&](TEditPoint at) {
        // Stored before applying, so that whatever the edit sets off already sees the brush at
        // this tile.
        state.brushCentre = mfc::CPoint(at.x, at.y);
        apply(at);
    });
}

// ---- CTerrainTool ----

CTerrainTool::CTerrainTool() : CBrushTool(TOOL_TERRAIN) {
    TEditState& state = EditState();
    // The 5 is a margin of two on both sides plus one, since a brush of n tiles spans n + 1
    // corners. Activate works it out again from the terrain's own margin.
    state.brushGridSize = state.terrainBrushSize + 5;
    m_brushGrid.SetSize(state.brushGridSize, state.brushGridSize);
}

void CTerrainTool::Activate(CQuorEditView* view, int x, int y) {
    TEditState& state = EditState();
    // Example: a brush of 4 tiles with a margin of 3 needs 4 + 6 + 1 = 11 corners a side.
    state.brushGridSize = state.terrainBrushSize + 2 * TerrainBrushMargin(state.terrainType) + 1;
    CQuorTool::Activate(view, x, y);
}

// Copies the corners around the brush into a scratch grid, paints and blends them there, and
// writes them back only when committing and the blend succeeded. Without commit the map stays
// untouched and just the valid mark is updated, which is how hovering tests a spot. Returns the
// number of rings, or -1 when there is no map or the blend fails.
int CTerrainTool::Paint(CQuorEditDoc& doc, TEditPoint centre, bool commit) {
    TEditState& state = EditState();
    CGameMap* grid = doc.GetGameMap();
    if (grid == nullptr)
        return -1;
    const int size = state.terrainBrushSize;
    const int terrain = state.terrainType & kCornerTerrain;
    const int margin = TerrainBrushMargin(terrain);
    // The grid always holds the brush square and its margin on both sides.
    const int gridSize = std::max(state.brushGridSize, size + 2 * margin + 1);
    if (commit)
        state.brushCentre = mfc::CPoint(centre.x, centre.y);
    const int bx = centre.x - size / 2;
    const int by = centre.y - size / 2;

    int columns = 0;
    int rows = 0;
    grid->GetSize(columns, rows);
    // Example: centre 0, size 4 and margin 3 give bx = -2, so the unclamped range -5 to 5 becomes
    // 0 to 5 and the scratch grid is 6 wide. The square then starts at scratch column -2, partly
    // outside the grid.
    const int left = std::clamp(bx - margin, 0, columns - 1);
    const int top = std::clamp(by - margin, 0, rows - 1);
    const int right = std::clamp(bx - margin + gridSize - 1, 0, columns - 1);
    const int bottom = std::clamp(by - margin + gridSize - 1, 0, rows - 1);
    const int width = right - left + 1;
    const int height = bottom - top + 1;

    // At the map's edge the scratch grid ends where the map ends, so the
    // blend sees the map's own edge and never corners left over from an
    // earlier paint.
    m_brushGrid.SetRules(&grid->Rules());
    m_brushGrid.SetSize(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            m_brushGrid.SetCornerBits(c, r, grid->GetCorner(left + c, top + r), 0xFFFF);

    // Painting gives the corners the terrain alone: trees and cliff marks go.
    m_brushGrid.SetCornerBitsInSquare(bx - left, by - top, size + 1, static_cast<WORD>(terrain), 0xFFFF);
    // The count tells how far the blend reached beyond the square; the area updated below grows
    // with it.
    const int rings = m_brushGrid.ApplyTerrainBrush(bx - left, by - top, size + 1, terrain);
    state.terrainBrushValid = rings == -1 ? 0 : 1;
    if (!commit)
        return rings;
    if (rings != -1) {
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                grid->SetCornerBits(left + c, top + r, m_brushGrid.GetCorner(c, r), 0xFFFF);
        // Rounds down to an even tile and adds slack. With bx = 10, one ring and size 4 the
        // changed corners run from 9 to 15, while a = 6 and n = 12 cover tiles 6 to 17.
        const int a = ((bx - rings) & ~1) - 2;
        const int b = ((by - rings) & ~1) - 2;
        const int n = size + 2 * rings + 6;
        // The second pass settles tiles whose cliff marks the first repaired.
        grid->UpdateTilesInRect(a, b, n, n);
        grid->UpdateTilesInRect(a, b, n, n);
        // Has to follow the tile updates, since whether an object can stay depends on the new
        // ground. The area is two tiles wider on each side.
        doc.RemoveUnplaceableObjects({a - 2, b - 2, a + n + 2, b + n + 2}, false);
        doc.SetModifiedFlag();
    }
    // Also reached when the blend failed, because the brush centre and its valid mark have changed
    // even then.
    doc.UpdateAllViews(HINT_ALL, nullptr);
    return rings;
}

void CTerrainTool::OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnLButtonDown(view, flags, x, y);
    TEditPoint tile;
    // A brush of size 0 paints a single corner, so it goes to the nearest one; larger brushes are
    // placed by tile.
    if (!TileAt(view, x, y, EditState().terrainBrushSize == 0, tile))
        return;
    Paint(*view->GetDocument(), tile, true);
}

void CTerrainTool::OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnMouseMove(view, flags, x, y);
    const bool dragging = (flags & mfc::MK_LBUTTON) != 0;
    // While dragging, a move that EdgeScroll reports as handled paints nothing.
    if (view == nullptr || (dragging && view->EdgeScroll(mfc::CPoint(x, y))))
        return;
    TEditPoint tile;
    if (!TileAt(view, x, y, EditState().terrainBrushSize == 0, tile))
        return;
    CQuorEditDoc& doc = *view->GetDocument();
    if (dragging) {
        WalkTo(tile, [&](TEditPoint at) { Paint(doc, at, true); });
        return;
    }
    TEditState& state = EditState();
    // Called once for the old centre and again after the move, so that the brush is redrawn in
    // both places.
    view->InvalidateBrush();
    state.brushCentre = mfc::CPoint(tile.x, tile.y);
    view->InvalidateBrush();
    // A trial run that only records whether the brush could be applied here.
    Paint(doc, tile, false);
}

void CTerrainTool::OnLButtonUp(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnLButtonUp(view, flags, x, y);
    // Lifts any confinement of the cursor, so that it can leave the view again after a drag.
    mfc::ClipCursor(nullptr);
}

// ---- CCliffTool ----

CCliffTool::CCliffTool() : CQuorTool(TOOL_CLIFF) {}

// Lines run on a grid of two tiles. A press on tile (7, 4) gives centre (6, 4) and corner (7, 5),
// the middle of that two by two block. The map is not changed yet; the first mark waits for
// ExtendLine.
void CCliffTool::StartLine(int x, int y) {
    TEditState& state = EditState();
    x &= ~1;
    y &= ~1;
    state.brushCentre = mfc::CPoint(x, y);
    corner = {x + 1, y + 1};
    state.cliffDirection = kCliffNone;
    state.cliffSide = 1;
    state.cliffStarted = 0;
    m_lineActive = true;
}

void CCliffTool::ContinueExistingCliff(const CGameMap& grid) {
    TEditState& state = EditState();
    const auto cliffAt = [&](int c, int r) { return (grid.GetCorner(c, r) & kCornerCliff) != 0 ? 1 : 0; };
    const auto sideAt = [&](int c, int r) { return (grid.GetCorner(c, r) & kCornerCliffSide) != 0 ? 1 : 0; };
    const int x = corner.x;
    const int y = corner.y;
    // One bit for each neighbouring corner that carries a cliff: 1 north, 2 east, 4 south, 8 west.
    const int mask =
        cliffAt(x, y - 1) + 2 * cliffAt(x + 1, y) + 4 * cliffAt(x, y + 1) + 8 * cliffAt(x - 1, y);
    // The direction is set as if the line had just arrived from the neighbour, and the side is
    // taken from that neighbour: a cliff only to the east means travelling west. With two
    // neighbours one of them decides, so 6 (east and south) follows the south one.
    switch (mask) {
    case 2:
        state.cliffDirection = kCliffWest;
        state.cliffSide = sideAt(x + 1, y);
        break;
    case 4:
    case 6:
    case 12:
        state.cliffDirection = kCliffNorth;
        state.cliffSide = sideAt(x, y + 1);
        break;
    case 8:
    case 10:
        state.cliffDirection = kCliffEast;
        state.cliffSide = sideAt(x - 1, y);
        break;
    case 1:
    case 3:
    case 5:
    case 9:
        state.cliffDirection = kCliffSouth;
        state.cliffSide = sideAt(x, y - 1);
        break;
    // No neighbour, or three and more: there is no single line to follow, so the side from
    // StartLine stands.
    default:
        state.cliffDirection = kCliffNone;
        break;
    }
}

void CCliffTool::Step(CGameMap& grid, int direction) {
    TEditState& state = EditState();
    // Worked out before the direction is overwritten, as it needs the one the line came from.
    const int side = CliffSideAfterTurn(state.cliffDirection, state.cliffSide, direction);
    state.cliffPreviousDirection = state.cliffDirection;
    state.cliffDirection = direction;
    state.cliffSide = side;
    const int dx = direction == kCliffEast ? 1 : direction == kCliffWest ? -1 : 0;
    const int dy = direction == kCliffSouth ? 1 : direction == kCliffNorth ? -1 : 0;
    // Two corners make one step, matching the two tiles the centre moves, so the corner stays on
    // odd coordinates.
    for (int i = 0; i < 2; ++i) {
        corner.x += dx;
        corner.y += dy;
        // The mask includes the side bit, so a side of 0 also clears an older side mark.
        grid.SetCornerBits(corner, CliffBits(state.cliffSide), kCornerCliff | kCornerCliffSide);
    }
    grid.FixCliffSides(corner.x, corner.y, state.cliffDirection, state.cliffPreviousDirection,
                       state.cliffSide != 0);
}

bool CCliffTool::ExtendLine(CQuorEditDoc& doc, TEditPoint target) {
    CGameMap* grid = doc.GetGameMap();
    if (grid == nullptr || !m_lineActive)
        return false;
    TEditState& state = EditState();
    // Must be even like the stored centre: the loop below moves by two and stops only on an exact
    // match, so an odd target would never be reached.
    target.x &= ~1;
    target.y &= ~1;
    TEditPoint centre{state.brushCentre.x, state.brushCentre.y};
    if (centre.x == target.x && centre.y == target.y)
        return false;
    // The start is settled on the first real movement, so a click without a drag leaves the map
    // alone. A start corner that is already a cliff is continued; otherwise it is marked.
    if (!state.cliffStarted) {
        state.cliffStarted = 1;
        if (grid->GetCorner(corner.x, corner.y) & kCornerCliff)
            ContinueExistingCliff(*grid);
        else
            grid->SetCornerBits(corner, CliffBits(state.cliffSide), kCornerCliff | kCornerCliffSide);
    }
    // Each pass steps sideways first and then up or down, which turns a diagonal into stairs: from
    // (4, 4) to (8, 6) the steps are east, south, east.
    while (centre.x != target.x || centre.y != target.y) {
        if (centre.x < target.x) {
            centre.x += 2;
            Step(*grid, kCliffEast);
        } else if (centre.x > target.x) {
            centre.x -= 2;
            Step(*grid, kCliffWest);
        }
        if (centre.y < target.y) {
            centre.y += 2;
            Step(*grid, kCliffSouth);
        } else if (centre.y > target.y) {
            centre.y -= 2;
            Step(*grid, kCliffNorth);
        }
    }
    // The next mouse move extends the line from here.
    state.brushCentre = mfc::CPoint(centre.x, centre.y);
    doc.UpdateAllViews(HINT_ALL, nullptr);
    doc.SetModifiedFlag();
    return true;
}

void CCliffTool::OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnLButtonDown(view, flags, x, y);
    CQuorEditDoc* doc = DocOf(view);
    CGameMap* grid = doc != nullptr ? doc->GetGameMap() : nullptr;
    if (grid == nullptr)
        return;
    const mfc::CPoint map = view->DPtoLPPoint(mfc::CPoint(x, y));
    if (map.x < 0 || map.y < 0)
        return;
    const int column = map.x / kTilePixels;
    const int row = map.y / kTilePixels;
    if (!grid->IsTileInside(column, row))
        return;
    StartLine(column, row);
}

void CCliffTool::OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnMouseMove(view, flags, x, y);
    if (!(flags & mfc::MK_LBUTTON) || !m_lineActive || view == nullptr)
        return;
    CQuorEditDoc* doc = DocOf(view);
    CGameMap* grid = doc != nullptr ? doc->GetGameMap() : nullptr;
    mfc::CRect client;
    view->GetClientRect(&client);
    // Points outside the client area are ignored, so a cliff line does not scroll the view as a
    // brush drag can.
    if (grid == nullptr || !client.PtInRect(mfc::CPoint(x, y)))
        return;
    const mfc::CPoint map = view->DPtoLPPoint(mfc::CPoint(x, y));
    if (map.x < 0 || map.y < 0)
        return;
    const int column = map.x / kTilePixels;
    const int row = map.y / kTilePixels;
    if (!grid->IsTileInside(column, row))
        return;
    ExtendLine(*doc, {column, row});
}

void CCliffTool::OnLButtonUp(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnLButtonUp(view, flags, x, y);
    // Later moves do nothing until another press starts a new line.
    m_lineActive = false;
    if (CQuorEditDoc* doc = DocOf(view))
        doc->UpdateAllViews(HINT_ALL, nullptr);
}

// ---- CTreeTool ----

CTreeTool::CTreeTool() : CBrushTool(TOOL_TREES) {}

void CTreeTool::Deactivate() {
    // Turns off the random choice of kinds, so that Plant uses treeKind as it stands.
    EditState().treeKindCount = 0;
}

void CTreeTool::Plant(CQuorEditDoc& doc, TEditPoint centre) {
    CGameMap* grid = doc.GetGameMap();
    if (grid == nullptr)
        return;
    TEditState& state = EditState();
    int columns = 0;
    int rows = 0;
    grid->GetSize(columns, rows);
    const int size = state.treeBrushSize;
    const int left = std::clamp(centre.x - size / 2, 0, columns);
    const int top = std::clamp(centre.y - size / 2, 0, rows);
    // Measured from the clamped left, so a brush at the left edge slides inwards instead of being
    // cut: centre 0 and size 4 give columns 0 to 3. At the right edge it is cut. Rows behave
    // alike.
    const int right = std::clamp(left + size, 0, columns);
    const int bottom = std::clamp(top + size, 0, rows);
    if (left >= right || top >= bottom)
        return;

    // Clears old trees when kind 0 is set or when not adding. With kind 0 and no kind count
    // nothing is planted afterwards, so this alone erases.
    if (state.treeKind == 0 || !state.treeAddMode)
        for (int r = top; r < bottom; ++r)
            for (int c = left; c < right; ++c)
                grid->SetCornerBits(c, r, 0, kCornerTree);

    if (state.treeKindCount != 0 || state.treeKind != 0) {
        CRnd& random = TerrainToolRandom();
        for (int r = top; r < bottom; ++r) {
            for (int c = left; c < right; ++c) {
                // The density is a percentage compared in thousandths: 35 plants where the roll is
                // below 350. At 100 or more no number is drawn.
                if (state.treeDensity < 100 && random.Get(0, 1000) >= state.treeDensity * 10)
                    continue;
                if (!grid->IsBuildableTile(c, r) || grid->TestTileFlag(c, r, 1))
                    continue;
                int kind = state.treeKind;
                // Picks from a run of kinds starting at treeKind: kind 3 with a count of 4 gives 3
                // to 6.
                if (state.treeKindCount != 0)
                    kind += static_cast<int>(random.Get(0, 0x7FFF)) % state.treeKindCount;
                // Only the tree bits are replaced; terrain and cliff marks on the corner stay.
                grid->SetCornerBits(c, r, static_cast<WORD>((kind << kCornerTreeShift) & kCornerTree),
                                    kCornerTree);
            }
        }
    }

    // The redrawn area is larger than the brush, and unevenly so: columns 4 to 7 redraw tiles 3 to
    // 10.
    const TEditRect pixels{(left - 1) * kTilePixels, (top - 3) * kTilePixels, (right + 3) * kTilePixels,
                           (bottom + 1) * kTilePixels};
    doc.Host().UpdateAllViews(HINT_RECT, &pixels);
    doc.SetModifiedFlag();
}

void CTreeTool::OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnLButtonDown(view, flags, x, y);
    TEditPoint tile;
    if (!TileAt(view, x, y, false, tile))
        return;
    EditState().brushCentre = mfc::CPoint(tile.x, tile.y);
    Plant(*view->GetDocument(), tile);
}

void CTreeTool::OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnMouseMove(view, flags, x, y);
    const bool dragging = (flags & mfc::MK_LBUTTON) != 0;
    if (view == nullptr || (dragging && view->EdgeScroll(mfc::CPoint(x, y))))
        return;
    TEditPoint tile;
    if (!TileAt(view, x, y, dragging && EditState().treeBrushSize == 0, tile))
        return;
    CQuorEditDoc& doc = *view->GetDocument();
    if (dragging) {
        WalkTo(tile, [&](TEditPoint at) { Plant(doc, at); });
        return;
    }
    view->InvalidateBrush();
    EditState().brushCentre = mfc::CPoint(tile.x, tile.y);
    view->InvalidateBrush();
}

// ---- CPatchEraseTool ----

CPatchEraseTool::CPatchEraseTool() : CBrushTool(TOOL_ERASE_PATCH) {}

// Works like TileAt without snapping, but takes its limits from the document's map size.
bool CPatchEraseTool::PatchTileAt(CQuorEditView* view, int x, int y, TEditPoint& tile) const {
    CQuorEditDoc* doc = DocOf(view);
    if (doc == nullptr || doc->GetGameMap() == nullptr)
        return false;
    const mfc::CPoint map = view->DPtoLPPoint(mfc::CPoint(x, y));
    if (map.x < 0 || map.y < 0)
        return false;
    tile = {map.x / kTilePixels, map.y / kTilePixels};
    return tile.x < doc->GetMapSize() && tile.y < doc->GetMapSize();
}

int CPatchEraseTool::Erase(CQuorEditDoc& doc, TEditPoint centre) {
    const int size = EditState().eraseBrushSize;
    const int left = (centre.x - size / 2) * kTilePixels;
    const int top = (centre.y - size / 2) * kTilePixels;
    // Example: centre 5 and size 3 cover the pixels of tiles 4 to 6.
    const TEditRect area{left, top, left + size * kTilePixels, top + size * kTilePixels};
    std::vector<CVisualObj*> patches;
    doc.CollectObjectsInRect(
        area, [](const CVisualObj& obj) { return obj.GetClassId() == kGroundPatchClass; }, patches, false);
    if (patches.empty())
        return 0;
    // Measured before the patches are removed, while they can still be asked for their rectangles.
    // Empty rectangles are skipped, as they would stretch the area for nothing.
    TEditRect united;
    for (CVisualObj* patch : patches) {
        const TEditRect r = CQuorEditView::ObjectRect(patch);
        if (united.IsEmpty())
            united = r;
        else if (!r.IsEmpty())
            united = {std::min(united.left, r.left), std::min(united.top, r.top),
                      std::max(united.right, r.right), std::max(united.bottom, r.bottom)};
    }
    for (CVisualObj* patch : patches)
        doc.RemoveObject(patch);
    doc.Host().UpdateAllViews(HINT_RECT, &united);
    doc.SetModifiedFlag();
    return static_cast<int>(patches.size());
}

void CPatchEraseTool::OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnLButtonDown(view, flags, x, y);
    TEditPoint tile;
    if (!PatchTileAt(view, x, y, tile))
        return;
    EditState().brushCentre = mfc::CPoint(tile.x, tile.y);
    Erase(*view->GetDocument(), tile);
}

void CPatchEraseTool::OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnMouseMove(view, flags, x, y);
    const bool dragging = (flags & mfc::MK_LBUTTON) != 0;
    if (view == nullptr || (dragging && view->EdgeScroll(mfc::CPoint(x, y))))
        return;
    TEditPoint tile;
    if (!PatchTileAt(view, x, y, tile))
        return;
    CQuorEditDoc& doc = *view->GetDocument();
    // Both branches below move the brush centre, so the brush is invalidated before and after.
    view->InvalidateBrush();
    if (dragging)
        WalkTo(tile, [&](TEditPoint at) { Erase(doc, at); });
    else
        EditState().brushCentre = mfc::CPoint(tile.x, tile.y);
    view->InvalidateBrush();
}
