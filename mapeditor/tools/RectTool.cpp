/*
 * Lets the view's tracker drag the area rectangle and stores the result in the editing state. A
 * press remembers the old rectangle, runs the drag, then passes both to TakeTrackedRect, which
 * converts to map pixels, snaps, redraws and informs the pick target if there is one.
 */
#include "mapeditor/tools/RectTool.h"

#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/AreaPicking.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/tools/EditState.h"

CRectTool::CRectTool() : CQuorTool(TOOL_AREA) {
    EditState().areaRect = mfc::CRect(0, 0, 32, 32);
}

void CRectTool::Deactivate() {
    CQuorTool::Deactivate();
    if (CAreaPickTarget* target = GetAreaPickTarget())
        target->EndAreaPicking();
}

void CRectTool::OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnLButtonDown(view, flags, x, y);
    if (!view)
        return;
    // Read before Track runs, because the drag changes the tracker's rectangle and the old area
    // must still be redrawn.
    mfc::CRect old;
    view->areaTracker.GetTrueRect(&old);
    const int hit = view->areaTracker.HitTest(mfc::CPoint(x, y));
    // A negative hit means the press missed the tracker.
    if (hit < 0)
        return;
    if (!view->areaTracker.Track(view, mfc::CPoint(x, y), FALSE, nullptr))
        return;
    TakeTrackedRect(view, hit, old);
}

void CRectTool::TakeTrackedRect(CQuorEditView* view, int hit, const mfc::CRect& oldClient) {
    TEditState& state = EditState();
    mfc::CRect tracked = view->areaTracker.m_rect;
    // Dragging a handle past the opposite side can leave left greater than right, so the sides are
    // put in order before the conversion.
    tracked.NormalizeRect();
    const mfc::CRect map = view->DPtoLPRect(tracked.TopLeft(), tracked.BottomRight());
    const TEditRect snapped = SnapAreaRect({map.left, map.top, map.right, map.bottom}, hit);
    state.areaRect = mfc::CRect(snapped.left, snapped.top, snapped.right, snapped.bottom);
    if (CQuorEditDoc* doc = view->GetDocument()) {
        const mfc::CRect oldMap = view->DPtoLPRect(oldClient.TopLeft(), oldClient.BottomRight());
        TEditRect oldArea{oldMap.left, oldMap.top, oldMap.right, oldMap.bottom};
        doc->Host().UpdateAllViews(HINT_RECT, &oldArea);
        doc->UpdateAllViews(HINT_ALL, nullptr);
    }
    if (CAreaPickTarget* target = GetAreaPickTarget())
        target->OnAreaPicked(snapped);
}
