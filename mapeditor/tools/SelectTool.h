// The select tool: a rubber band (or a click) selects placed objects; with
// Alt held the selection is moved and with Ctrl held it is copied by
// dragging one of its objects; Delete removes it; Tab cycles the image frame
// of selected units.
#pragma once

#include "mapeditor/tools/QuorTool.h"

#include <vector>

#include "compat/mfc/AfxTypes.h"

class CQuorEditDoc;
class CSelection;
class CVisualObj;

class CSelectTool : public CQuorTool {
public:
    CSelectTool();
    ~CSelectTool() override;

    void Activate(CQuorEditView* view, int x, int y) override;
    // Empties the active view's selection; the current tool stays.
    void Deactivate() override;
    int GetGroup() const override { return TOOLGROUP_NONE; }
    void OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) override;
    // Cancels a move or copy; never changes the tool.
    void OnRButtonDown(CQuorEditView* view, UINT flags, int x, int y) override;
    void OnLButtonDblClk(CQuorEditView* view, UINT flags, int x, int y) override;
    void OnLButtonUp(CQuorEditView* view, UINT flags, int x, int y) override;
    void OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) override;
    LRESULT OnKeyDown(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags) override;
    void OnKeyUp(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags) override;
    // The copies while objects are moved or copied.
    const std::vector<CVisualObj*>* DraggedObjects() const override {
        return dragList.empty() ? nullptr : &dragList;
    }

    // Cancels a move or copy: the sources return, the copies go.
    void Cancel(CQuorEditView* view);
    // The previous (or next) horizontal frame of every selected unit.
    void CycleFrames(CQuorEditView* view, bool next);
    // The cursor for the client area; false when the view's own applies.
    bool SetCursor(CQuorEditView* view, UINT hitTest);

    bool moveMode = false;
    bool copyMode = false;
    // The copies that follow the mouse; each keeps its source's number.
    std::vector<CVisualObj*> dragList;
    bool additive = false;
    bool banding = false;

    // Files every selectable object whose footprint meets the band (map
    // pixels, either way round) as a candidate of the selection.
    static void GatherCandidates(CQuorEditDoc& doc, CSelection& sel, mfc::CRect band);

private:
    void DeleteCopies();
    // The cursor for where the mouse is now (the view's own where the tool
    // has none).
    void UpdateCursor(CQuorEditView* view);
    // Places the copies at the release point: all of them, or none.
    void PlaceCopies(CQuorEditView* view, UINT flags, int x, int y);

    // The objects the copies of dragList were made from, in the same order.
    std::vector<CVisualObj*> m_sources;
};
