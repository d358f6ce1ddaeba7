// The start-location tool: a click puts the current player's start location
// on the tile under the cursor; Delete removes it. Players 9 and 10 have no
// start location.
#pragma once

#include "mapeditor/tools/QuorTool.h"

class CStartLocationTool : public CQuorTool {
public:
    CStartLocationTool() : CQuorTool(TOOL_START_LOCATION) {}

    // A current player above 8 becomes 1.
    void Activate(CQuorEditView* view, int x, int y) override;
    int GetGroup() const override { return TOOLGROUP_NONE; }
    void OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) override;
    LRESULT OnKeyDown(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags) override;
};
