// The area tool: the designer moves or resizes the area rectangle of a rule
// with the view's tracker; every change is snapped to whole tiles and handed
// to the rules dialog that asked for it. Leaving the tool ends the picking.
#pragma once

#include "compat/mfc/AfxTypes.h"
#include "mapeditor/tools/QuorTool.h"

class CRectTool : public CQuorTool {
public:
    // Sets the editing state's area to the first tile.
    CRectTool();

    void Deactivate() override;
    int GetGroup() const override { return TOOLGROUP_NONE; }
    // A press on the tracker drags it; a press outside changes nothing.
    void OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) override;
    // After a drag of the handle `hit`: the tracker's rectangle (client
    // points) becomes the area, snapped to tiles, the old area on screen
    // (`oldClient`) and the view are redrawn, and the rules dialog is told.
    void TakeTrackedRect(CQuorEditView* view, int hit, const mfc::CRect& oldClient);
};
