// The tool factory: which tool class serves which tool id.
#include "mapeditor/tools/PlacementTools.h"
#include "mapeditor/tools/QuorTool.h"
#include "mapeditor/tools/RectTool.h"
#include "mapeditor/tools/SelectTool.h"
#include "mapeditor/tools/StartLocationTool.h"
#include "mapeditor/tools/TerrainTools.h"
#include "mapeditor/tools/WallTool.h"

// Allocates the tool for an id in three stages: the two wall ids first, then CreatePlacementTool,
// then the switch over the remaining ids. A null from the placement factory only passes the id on
// to the switch. An id that no stage serves yields null, so callers must check the result.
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
        return new CTerrainTool();
    case TOOL_CLIFF:
        return new CCliffTool();
    case TOOL_TREES:
        return new CTreeTool();
    case TOOL_ERASE_PATCH:
        return new CPatchEraseTool();
    default:
        return nullptr;
    }
}
