// The wall tool (stone walls 61, wooden walls 62): a press starts a wall, a
// drag shows the whole run (straight pieces, a corner, end towers) and the
// release places it, joined to the walls of the same material that stand
// there. A click without a drag places one lone tower.
#pragma once

#include "mapeditor/model/WallRun.h"
#include "mapeditor/tools/QuorTool.h"

#include <vector>

class CWallTool : public CQuorTool {
public:
    explicit CWallTool(WORD id);

    // A lone tower under the cursor becomes the preview.
    void Activate(CQuorEditView* view, int x, int y) override;
    // Also drops the pieces of a drag.
    void Deactivate() override;
    int GetGroup() const override { return TOOLGROUP_BUILDINGS; }
    void OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) override;
    void OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) override;
    void OnLButtonUp(CQuorEditView* view, UINT flags, int x, int y) override;

    // The pieces of the run being dragged; null when there are none.
    const std::vector<CVisualObj*>* DraggedObjects() const override;
    // Pieces that would merge into a standing wall show as not fitting.
    bool CanPlaceDragged(CVisualObj& obj, CQuorEditDoc& doc) const override;

    const CWallRun& Run() const { return m_run; }

private:
    // The tile under a client point; false outside the map.
    bool TileAt(CQuorEditView* view, int x, int y, TEditPoint& tile) const;
    void KeepPieces();

    CWallRun m_run;
    std::vector<CVisualObj*> m_pieces;
    bool m_dragging = false;
};
