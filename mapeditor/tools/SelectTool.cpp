/*
 * Selects objects by click or rubber band, and moves or copies the selection while Alt or Control
 * is held. A press either starts a band or clones the selected objects into dragList, with their
 * originals at the same positions in m_sources. Mouse moves shift the clones, and the release
 * places them or resolves the band. The tool owns the clones until the document accepts them;
 * Cancel drops them and restores the originals. The handlers depend on the mouse capture and on
 * the press and last points kept by the base class, so the order of their base calls matters.
 */
#include "mapeditor/tools/SelectTool.h"

#include "compat/mfc/App.h"
#include "gamedata/ExportedQuorImages.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/Selection.h"

#include <algorithm>

namespace {

// The select tool's cursors in the editors' resources.
constexpr UINT IDC_SELECT_COPY = 326;
constexpr UINT IDC_SELECT_MOVE = 327;
constexpr UINT IDC_SELECT_OVER = 329;
constexpr UINT IDC_SELECT_BAND_ADD = 330;
constexpr UINT IDC_SELECT_BAND = 332;

constexpr int kBucketPixels = 256;

// If the resource cannot be loaded, the cursor stays as it is.
void ShowCursor(UINT id) {
    if (mfc::HCURSOR cursor = mfc::LoadCursorResource(id))
        mfc::SetCursor(cursor);
}

bool ShiftDown() {
    // The high bit tells that the key is down; the low bit is only the toggle state.
    return (mfc::GetKeyState(VKEY_SHIFT) & 0x8000) != 0;
}

// The tile under a client point.
mfc::CPoint TileAt(CQuorEditView* view, int x, int y) {
    const mfc::CPoint map = view->DPtoLPPoint(mfc::CPoint(x, y));
    // Rounds down, where C++ division rounds towards zero and would put points just left of or
    // above the map into tile 0. For -1 the result is -((1 + kTilePixels - 1) / kTilePixels) = -1,
    // and for -kTilePixels it is also -1.
    const auto floorDiv = [](int v) {
        return v >= 0 ? v / kTilePixels : -((-v + kTilePixels - 1) / kTilePixels);
    };
    return mfc::CPoint(floorDiv(map.x), floorDiv(map.y));
}

bool FootprintHolds(const CVisualObj& obj, mfc::CPoint tile) {
    return obj.GetTileRect().Contains({tile.x, tile.y});
}

} // namespace

CSelectTool::CSelectTool() : CQuorTool(TOOL_SELECT) {}

CSelectTool::~CSelectTool() {
    DeleteCopies();
}

// Deletes the clones only; m_sources merely points at the originals. Both lists are emptied
// together because they are matched by index. Clones the document has accepted must be out of
// dragList before this call.
void CSelectTool::DeleteCopies() {
    for (CVisualObj* copy : dragList)
        delete copy;
    dragList.clear();
    m_sources.clear();
}

void CSelectTool::Activate(CQuorEditView* view, int x, int y) {
    CQuorTool::Activate(view, x, y);
    additive = false;
    banding = false;
    moveMode = false;
    copyMode = false;
    DeleteCopies();
}

void CSelectTool::Deactivate() {
    // No view is passed in, so the active one supplies the selection to clear.
    if (CQuorEditView* view = CQuorEditView::GetActiveView()) {
        if (view->selection)
            view->selection->ClearAll();
    }
    // Copies still following the mouse belong to no one once the tool goes.
    DeleteCopies();
    additive = false;
    banding = false;
    moveMode = false;
    copyMode = false;
}

void CSelectTool::OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) {
    if (view == nullptr)
        return;
    CSelection& sel = *view->selection;
    CQuorEditDoc* doc = view->GetDocument();
    if (moveMode || copyMode) {
        // Returns before the base call, so there is no capture and the following moves and release
        // do nothing.
        if (sel.mode == CSelection::MODE_NONE)
            return;
        const mfc::CPoint tile = TileAt(view, x, y);
        const auto hit = std::find_if(sel.selected.begin(), sel.selected.end(),
                                      [&](const CVisualObj* obj) { return FootprintHolds(*obj, tile); });
        // A drag starts only on a selected object, and only when no clones are left from an
        // earlier press.
        if (hit != sel.selected.end() && dragList.empty()) {
            for (CVisualObj* source : sel.selected) {
                CVisualObj* copy = CloneMapObject(source);
                if (copy == nullptr)
                    continue;
                copy->sourceNumber = source->number;
                // The clone of the pressed object goes to the front, since OnMouseMove centres the
                // group on the first one. With A, B and C selected and a press on B, both lists
                // end up as B, A, C.
                if (source == *hit) {
                    dragList.insert(dragList.begin(), copy);
                    m_sources.insert(m_sources.begin(), source);
                } else {
                    dragList.push_back(copy);
                    m_sources.push_back(source);
                }
            }
            if (moveMode) {
                // The originals are hidden and taken off the map while their clones are dragged.
                // PlaceCopies and Cancel mark them again.
                for (CVisualObj* source : m_sources) {
                    source->SetDrawState(DRAWSTATE_HIDDEN);
                    if (doc != nullptr)
                        doc->UnmarkObjectOnMap(source);
                }
            }
            if (doc != nullptr)
                doc->Host().UpdateAllViews(HINT_OBJECT_LIST, &dragList);
        }
    } else {
        additive = (flags & mfc::MK_SHIFT) != 0;
        ShowCursor(additive ? IDC_SELECT_BAND_ADD : IDC_SELECT_BAND);
        // The band starts empty at the press point and grows with the mouse moves.
        view->DrawFocusBand(mfc::CRect(x, y, x, y));
        banding = true;
    }
    // Takes the capture that the move and release handlers test for and stores the press point the
    // band is measured from.
    CQuorTool::OnLButtonDown(view, flags, x, y);
}

void CSelectTool::OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) {
    if (view == nullptr)
        return;
    // Without the capture no button drag is going on, and only the base handling below applies.
    if (view->HasCapture()) {
        const TEditState& state = EditState();
        if (!moveMode && !copyMode) {
            if (banding) {
                // The previous band is rebuilt from the stored points, so this has to happen
                // before the base call below overwrites lastPoint.
                mfc::CRect old(state.pressPoint.x, state.pressPoint.y, state.lastPoint.x, state.lastPoint.y);
                old.NormalizeRect();
                view->DrawFocusBand(old);
                mfc::CRect now(state.pressPoint.x, state.pressPoint.y, x, y);
                now.NormalizeRect();
                view->DrawFocusBand(now);
            }
        } else if (!dragList.empty()) {
            const mfc::CPoint tile = TileAt(view, x, y);
            const CVisualObj* first = dragList.front();
            // Saved before the loop, because the first clone is itself moved in the first pass.
            // With the first clone at column 10 and 3 tiles wide, another at 12 and the cursor at
            // 20, they go to 20 + 10 - 10 - 1 = 19 and 20 + 12 - 10 - 1 = 21, still 2 apart.
            const int hx = first->tileX;
            const int hy = first->tileY;
            const TEditRect footprint = first->GetTileRect();
            const int fw = footprint.Width();
            const int fh = footprint.Height();
            // The first copy is centred on the cursor; the others keep their
            // offsets to it.
            for (CVisualObj* copy : dragList)
                copy->MoveTo(tile.x + copy->tileX - hx - fw / 2, tile.y + copy->tileY - hy - fh / 2,
                             view->GetDocument());
        }
    }
    CQuorTool::OnMouseMove(view, flags, x, y);
}

void CSelectTool::OnLButtonUp(CQuorEditView* view, UINT flags, int x, int y) {
    if (view == nullptr)
        return;
    if (view->HasCapture()) {
        CSelection& sel = *view->selection;
        CQuorEditDoc* doc = view->GetDocument();
        if (moveMode || copyMode) {
            if (!dragList.empty() && doc != nullptr)
                PlaceCopies(view, flags, x, y);
        } else if (banding) {
            const TEditState& state = EditState();
            mfc::CRect old(state.pressPoint.x, state.pressPoint.y, state.lastPoint.x, state.lastPoint.y);
            old.NormalizeRect();
            view->DrawFocusBand(old);
            view->HideFocusBand();
            // Redraws the objects of the old selection before it may be cleared; afterwards the
            // list no longer names them.
            for (CVisualObj* obj : sel.selected)
                view->InvalidateObject(obj);
            if (!additive)
                sel.Clear();
            // The band runs to the last recorded mouse move, not to the point of the release. A
            // plain click leaves both points equal and the band empty.
            mfc::CRect band = view->DPtoLPRect(state.pressPoint, state.lastPoint);
            if (doc != nullptr)
                GatherCandidates(*doc, sel, band);
            // A band dragged over several buildings takes them all; a click
            // steps through what lies under it.
            sel.wholeGroupC = state.pressPoint != state.lastPoint;
            sel.Resolve();
            // The list now holds the new selection, which needs a redraw of its own.
            for (CVisualObj* obj : sel.selected)
                view->InvalidateObject(obj);
            additive = false;
            banding = false;
            UpdateCursor(view);
        }
    }
    // Last, because it releases the capture, which the test above needs and which PlaceCopies
    // needs to move the clones.
    CQuorTool::OnLButtonUp(view, flags, x, y);
}

// Drops the clones as a group: if one does not fit, none is placed. Needs a document and a filled
// dragList, which OnLButtonUp checks. The mode stays on afterwards, so another drag can follow
// while the key is held.
void CSelectTool::PlaceCopies(CQuorEditView* view, UINT flags, int x, int y) {
    CSelection& sel = *view->selection;
    CQuorEditDoc& doc = *view->GetDocument();
    // Brings the clones to the release point before they are tested.
    OnMouseMove(view, flags, x, y);
    bool placeable = true;
    for (CVisualObj* copy : dragList)
        if (!copy->CanPlace(doc))
            placeable = false;
    // In a move the originals go to the new place themselves, so the clones are hidden whether or
    // not the drop succeeds.
    if (moveMode)
        for (CVisualObj* copy : dragList)
            copy->SetDrawState(DRAWSTATE_HIDDEN);
    bool keepCopies = false;
    if (placeable && moveMode) {
        for (std::size_t i = 0; i < dragList.size(); ++i) {
            // Correct only while both lists run in parallel. The original takes its clone's tile,
            // is unmarked before the move and marked after it, so that the map carries its new
            // position.
            CVisualObj* source = m_sources[i];
            source->SetDrawState(DRAWSTATE_NORMAL);
            doc.UnmarkObjectOnMap(source);
            source->MoveTo(dragList[i]->tileX, dragList[i]->tileY, &doc);
            doc.MarkObjectOnMap(source);
        }
        doc.SetModifiedFlag();
    } else if (placeable && copyMode) {
        // A clone the document accepts belongs to it from then on; a refused one is deleted here.
        // dragList is replaced by the accepted ones, so the redraw below meets no deleted pointer.
        std::vector<CVisualObj*> added;
        for (CVisualObj* copy : dragList) {
            copy->sourceNumber = 0;
            copy->SetDrawState(DRAWSTATE_NORMAL);
            if (doc.AddObject(copy))
                added.push_back(copy);
            else
                delete copy;
        }
        dragList = added;
        keepCopies = true;
        doc.SetModifiedFlag();
    } else if (moveMode) {
        // A refused move shows the originals again where they were. A refused copy needs no such
        // step, since its originals were not touched.
        for (CVisualObj* source : m_sources) {
            source->SetDrawState(DRAWSTATE_NORMAL);
            doc.MarkObjectOnMap(source);
        }
        doc.Host().UpdateAllViews(HINT_OBJECT_LIST, &sel.selected);
    }
    // Must come before the clones are deleted, because the views receive pointers to them.
    doc.Host().UpdateAllViews(HINT_OBJECT_LIST, &dragList);
    if (keepCopies) {
        // The document owns the copies now.
        dragList.clear();
        m_sources.clear();
    } else {
        DeleteCopies();
    }
}

void CSelectTool::GatherCandidates(CQuorEditDoc& doc, CSelection& sel, mfc::CRect band) {
    band.NormalizeRect();
    // One pixel more on each far side gives even a click a size, so that it can intersect the
    // footprint it falls in.
    band.right += 1;
    band.bottom += 1;
    const TEditRect pixels{band.left, band.top, band.right, band.bottom};
    // Searches one bucket beyond the band on each side, cut off at the map's edges, so objects
    // listed under a neighbouring bucket are found too. A band from x 600 to 700 lies in bucket 2,
    // and the range is 600 / 256 - 1 = 1 up to but not including 700 / 256 + 2 = 4.
    const int firstColumn = std::max(band.left / kBucketPixels - 1, 0);
    const int endColumn = std::min(band.right / kBucketPixels + 2, doc.GetBucketColumns());
    const int firstRow = std::max(band.top / kBucketPixels - 1, 0);
    const int endRow = std::min(band.bottom / kBucketPixels + 2, doc.GetBucketRows());
    std::vector<CVisualObj*> found;
    doc.ForEachObjectInBuckets(firstColumn, endColumn, firstRow, endRow, [&](CVisualObj& obj) {
        if (!obj.TestKindBit())
            return;
        // Tiles are converted to map pixels so that the footprint and the band share one unit.
        const TEditRect t = obj.GetTileRect();
        const TEditRect footprint{t.left * kTilePixels, t.top * kTilePixels, t.right * kTilePixels,
                                  t.bottom * kTilePixels};
        if (footprint.Intersects(pixels))
            found.push_back(&obj);
    });
    sel.AddCandidates(found);
}

void CSelectTool::OnLButtonDblClk(CQuorEditView* view, UINT flags, int, int) {
    // A double click with Shift or Control held, or during a move or copy, opens no properties.
    if (view == nullptr || moveMode || copyMode || (flags & (mfc::MK_SHIFT | mfc::MK_CONTROL)) != 0)
        return;
    CSelection& sel = *view->selection;
    CQuorEditDoc* doc = view->GetDocument();
    if (sel.IsEmpty() || doc == nullptr)
        return;
    view->InvalidateObject(sel.selected.front());
    // A copy: the sheet may outlive changes to the selection.
    const std::vector<CVisualObj*> selected = sel.selected;
    doc->OnObjectProperties(selected);
}

void CSelectTool::OnRButtonDown(CQuorEditView* view, UINT, int, int) {
    // Unlike the base handler, posts no command: a right click only breaks off a move or copy.
    if (moveMode || copyMode)
        Cancel(view);
}

// Does nothing unless a move or copy is on, so it can be called for any Escape or key release.
// Without a view the clones are still deleted and the originals shown again, but nothing is marked
// or redrawn.
void CSelectTool::Cancel(CQuorEditView* view) {
    if (!moveMode && !copyMode)
        return;
    CQuorEditDoc* doc = view != nullptr ? view->GetDocument() : nullptr;
    // Hidden first, so that the redraw below leaves them out.
    for (CVisualObj* copy : dragList)
        copy->SetDrawState(DRAWSTATE_HIDDEN);
    if (moveMode) {
        for (CVisualObj* source : m_sources) {
            source->SetDrawState(DRAWSTATE_NORMAL);
            if (doc != nullptr)
                doc->MarkObjectOnMap(source);
        }
    }
    if (doc != nullptr) {
        doc->Host().UpdateAllViews(HINT_OBJECT_LIST, &dragList);
        if (view->selection)
            doc->Host().UpdateAllViews(HINT_OBJECT_LIST, &view->selection->selected);
    }
    // Only after the redraw, which works on these objects. The list and both modes must be cleared
    // before UpdateCursor, which chooses the cursor from them.
    DeleteCopies();
    moveMode = false;
    copyMode = false;
    UpdateCursor(view);
}

LRESULT CSelectTool::OnKeyDown(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags) {
    CQuorTool::OnKeyDown(view, key, repeat, keyFlags);
    if (view == nullptr)
        return 0;
    switch (key) {
    case VKEY_CONTROL:
        // The two modes exclude each other and the key pressed first wins: Alt pressed while
        // Control is held leaves copy mode on. Key repeats change nothing.
        if (!moveMode)
            copyMode = true;
        UpdateCursor(view);
        break;
    case VKEY_ALT:
        if (!copyMode)
            moveMode = true;
        UpdateCursor(view);
        break;
    case VKEY_ESCAPE:
        Cancel(view);
        break;
    case VKEY_DELETE: {
        CSelection& sel = *view->selection;
        CQuorEditDoc* doc = view->GetDocument();
        // During a drag m_sources points at the selected objects, and deleting them would leave it
        // dangling.
        if (moveMode || copyMode || banding || sel.IsEmpty() || doc == nullptr)
            break;
        sel.DeleteSelected(*doc);
        doc->UpdateAllViews(HINT_ALL, nullptr);
        doc->Host().RefreshObjectList();
        break;
    }
    case VKEY_TAB:
        CycleFrames(view, ShiftDown());
        break;
    default:
        break;
    }
    return 0;
}

void CSelectTool::OnKeyUp(CQuorEditView* view, UINT key, UINT, UINT) {
    // Letting go of either key ends the mode, so the mouse button has to be released first for a
    // drop to count.
    if (key == VKEY_CONTROL || key == VKEY_ALT)
        Cancel(view);
}

// Turns each selected image one frame, forward with Shift and back without it. Only the first
// selected object is tested for being a unit.
void CSelectTool::CycleFrames(CQuorEditView* view, bool next) {
    if (view == nullptr)
        return;
    CSelection& sel = *view->selection;
    if (sel.selected.empty() || (sel.selected.front()->flags & OBJFLAG_UNIT) == 0)
        return;
    for (CVisualObj* obj : sel.selected) {
        // Objects without an image or without frames are passed over; the modulo below needs a
        // count above zero.
        if (obj->image == nullptr)
            continue;
        const int count = QuorGetFrameCountX(obj->image);
        if (count <= 0)
            continue;
        const int frame = QuorGetFrameX(obj->image);
        // Wraps at both ends: with 8 frames, 7 goes forward to 0 and 0 goes back to 7.
        const int to = next ? (frame + 1) % count : (frame == 0 ? count - 1 : frame - 1);
        QuorSetFrameX(obj->image, static_cast<std::int16_t>(to));
    }
    if (CQuorEditDoc* doc = view->GetDocument()) {
        doc->SetModifiedFlag();
        doc->UpdateAllViews(HINT_SELECTION, nullptr);
    }
}

void CSelectTool::UpdateCursor(CQuorEditView* view) {
    // The arrow is used when SetCursor finds nothing special to show.
    if (view != nullptr && !SetCursor(view, mfc::HTCLIENT))
        mfc::SetCursor(mfc::LoadStandardCursor(mfc::IDC_ARROW));
}

// Returns true when the cursor is settled and false when the caller should choose one. Cases are
// tried in order: a band, a drag, then a selected object under the mouse.
bool CSelectTool::SetCursor(CQuorEditView* view, UINT hitTest) {
    if (view == nullptr || hitTest != mfc::HTCLIENT)
        return false;
    // The band cursor was set at the press and stays.
    if (banding)
        return true;
    if (!dragList.empty()) {
        ShowCursor(moveMode ? IDC_SELECT_MOVE : IDC_SELECT_COPY);
        return true;
    }
    CSelection& sel = *view->selection;
    CQuorEditDoc* doc = view->GetDocument();
    if (sel.mode != CSelection::MODE_NONE && doc != nullptr) {
        // Asked from the system because the call brings no position and may come from a key event
        // with no mouse move.
        mfc::POINT cursor{0, 0};
        mfc::GetCursorPos(&cursor);
        view->ScreenToClient(&cursor);
        const mfc::CPoint tile = TileAt(view, cursor.x, cursor.y);
        std::vector<CVisualObj*> under;
        doc->FindObjectsAt(
            tile.x, tile.y, [](const CVisualObj& obj) { return obj.number != 0; }, under, true);
        const bool overSelected =
            std::any_of(under.begin(), under.end(), [](const CVisualObj* obj) { return obj->IsSelected(); });
        if (overSelected) {
            // With neither key held, a selected object shows the plain "over" cursor.
            ShowCursor(moveMode ? IDC_SELECT_MOVE : copyMode ? IDC_SELECT_COPY : IDC_SELECT_OVER);
            return true;
        }
    }
    return false;
}
