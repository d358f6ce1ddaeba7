/*
 * Turns mouse input into wall runs: a press starts m_run at a tile, moves extend it with DragTo,
 * and the release hands the final tile to Place. m_pieces mirrors the run's pieces as plain
 * pointers for the drag preview, so it is refilled after a successful DragTo and emptied when a
 * run starts, ends or is dropped. m_dragging ties the handlers together: without a press on a
 * valid tile, moves and releases leave the run alone.
 */
#include "mapeditor/tools/WallTool.h"

#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/Buildings.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/tools/EditState.h"

CWallTool::CWallTool(WORD id) : CQuorTool(id), m_run(id) {}

void CWallTool::KeepPieces() {
    m_pieces.assign(m_run.Pieces().begin(), m_run.Pieces().end());
}

bool CWallTool::TileAt(CQuorEditView* view, int x, int y, TEditPoint& tile) const {
    CQuorEditDoc* doc = view ? view->GetDocument() : nullptr;
    if (!doc)
        return false;
    const mfc::CPoint map = view->DPtoLPPoint(mfc::CPoint(x, y));
    // Tested before dividing, because integer division rounds toward zero: a point at -1 would
    // otherwise count as tile 0.
    if (map.x < 0 || map.y < 0)
        return false;
    tile = {map.x / kTilePixels, map.y / kTilePixels};
    return tile.x < doc->GetMapSize() && tile.y < doc->GetMapSize();
}

void CWallTool::Activate(CQuorEditView* view, int x, int y) {
    EditState().currentObject.reset(
        m_run.MakePiece(x / kTilePixels, y / kTilePixels, 0, EditState().currentPlayer));
    CQuorTool::Activate(view, x, y);
}

void CWallTool::Deactivate() {
    CQuorTool::Deactivate();
    m_run.Clear();
    m_pieces.clear();
    m_dragging = false;
}

void CWallTool::OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnLButtonDown(view, flags, x, y);
    TEditPoint tile;
    if (!TileAt(view, x, y, tile))
        return;
    EditState().brushCentre = mfc::CPoint(tile.x, tile.y);
    m_run.Start(tile);
    m_pieces.clear();
    m_dragging = true;
}

void CWallTool::OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnMouseMove(view, flags, x, y);
    if (!m_dragging || !(flags & mfc::MK_LBUTTON) || !view)
        return;
    if (view->EdgeScroll(mfc::CPoint(x, y)))
        return;
    TEditPoint tile;
    if (!TileAt(view, x, y, tile))
        return;
    EditState().brushCentre = mfc::CPoint(tile.x, tile.y);
    if (m_run.DragTo(tile, EditState().currentPlayer)) {
        KeepPieces();
        view->GetDocument()->UpdateAllViews(HINT_ALL, nullptr);
    }
}

void CWallTool::OnLButtonUp(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnLButtonUp(view, flags, x, y);
    if (!m_dragging)
        return;
    m_dragging = false;
    // The preview pointers go before Place or Clear works on the run they came from.
    m_pieces.clear();
    CQuorEditDoc* doc = view ? view->GetDocument() : nullptr;
    if (!doc) {
        m_run.Clear();
        return;
    }
    const mfc::CPoint map = view->DPtoLPPoint(mfc::CPoint(x, y));
    // Unlike TileAt, a release off the map is not rejected; a negative coordinate becomes tile -1
    // instead of rounding to 0, and Place still runs.
    const TEditPoint tile{map.x < 0 ? -1 : map.x / kTilePixels, map.y < 0 ? -1 : map.y / kTilePixels};
    m_run.Place(*doc, tile, EditState().currentPlayer);
}

const std::vector<CVisualObj*>* CWallTool::DraggedObjects() const {
    return m_pieces.empty() ? nullptr : &m_pieces;
}

bool CWallTool::CanPlaceDragged(CVisualObj& obj, CQuorEditDoc& doc) const {
    // Walls use the CanPlace overload with an extra argument; other objects take the plain test.
    auto* wall = dynamic_cast<CWall*>(&obj);
    return wall ? wall->CanPlace(doc, 1) != 0 : obj.CanPlace(doc) != 0;
}
