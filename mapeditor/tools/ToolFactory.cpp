// The tool factory: which tool class serves which tool id.
#include "mapeditor/tools/PlacementTools.h"
#include "mapeditor/tools/QuorTool.h"
#include "mapeditor/tools/RectTool.h"
#include "mapeditor/tools/SelectTool.h"
#include "mapeditor/tools/StartLocationTool.h"
#include "mapeditor/tools/WallTool.h"

CQuorTool* CreateTool(WORD id) {
    if (id == 61 || id == 62)
        return new CWallTool(id);
    if (CQuorTool* placement = CreatePlacementTool(id))
        return placement;
    switch (id) {
    case TOOL_SELECT:
        return new CSelectTool();
    case TOOL_START_LOCATION:
        return new CStartLocationTool();
    case TOOL_AREA:
        return new CRectTool();
    case TOOL_TERRAIN:
    case TOOL_CLIFF:
    case TOOL_TREES:
    case TOOL_ERASE_PATCH:
        // Tool classes that this build does not have yet answer null: their
        // ids make no tool and the view ignores them.
        return nullptr;
    default:
        return nullptr;
    }
}
