/*
 * Moves the current player's start location to the clicked tile, or to (-1, -1) on Delete. Both
 * paths end in MoveStartLocation, which reads the player from the shared edit state, so Activate
 * first brings a number above kKingdoms back to 1.
 */
#include "mapeditor/tools/StartLocationTool.h"

#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/tools/EditState.h"

namespace {

// Puts the current player's start location on a tile; (-1, -1) removes it.
void MoveStartLocation(CQuorEditView* view, int x, int y) {
    const int player = EditState().currentPlayer;
    CQuorEditDoc* doc = view != nullptr ? view->GetDocument() : nullptr;
    // Checked again here because the player is shared state that can change after Activate.
    if (doc == nullptr || player < 1 || player > kKingdoms)
        return;
    CStartLocationFlag* start = doc->GetStartLocation(player);
    // An unchanged position returns early, so clicking the same tile does not mark the document as
    // modified.
    if (start == nullptr || (start->tileX == x && start->tileY == y))
        return;
    // The views are told before and after the change, so that both the old and the new place can
    // be redrawn.
    doc->UpdateAllViews(HINT_START_LOCATION, start);
    start->tileX = static_cast<std::int16_t>(x);
    start->tileY = static_cast<std::int16_t>(y);
    doc->UpdateAllViews(HINT_START_LOCATION, start);
    doc->SetModifiedFlag();
}

} // namespace

void CStartLocationTool::Activate(CQuorEditView* view, int x, int y) {
    CQuorTool::Activate(view, x, y);
    TEditState& state = EditState();
    if (state.currentPlayer > kKingdoms)
        state.currentPlayer = 1;
}

void CStartLocationTool::OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnLButtonDown(view, flags, x, y);
    if (view == nullptr || view->GetDocument() == nullptr)
        return;
    const mfc::CPoint map = view->DPtoLPPoint(mfc::CPoint(x, y));
    const int column = map.x / kTilePixels;
    const int row = map.y / kTilePixels;
    // A start location lies on the map.
    if (map.x < 0 || map.y < 0 || column >= view->GetDocument()->GetMapSize() ||
        row >= view->GetDocument()->GetMapSize())
        return;
    MoveStartLocation(view, column, row);
}

LRESULT CStartLocationTool::OnKeyDown(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags) {
    CQuorTool::OnKeyDown(view, key, repeat, keyFlags);
    if (key == VKEY_DELETE)
        MoveStartLocation(view, -1, -1);
    return 0;
}
