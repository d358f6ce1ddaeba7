// The tool factory: which tool class serves which tool id.
#include "mapeditor/tools/QuorTool.h"
#include "mapeditor/tools/SelectTool.h"
#include "mapeditor/tools/StartLocationTool.h"

namespace {

bool InRange(WORD id, WORD first, WORD last) {
    return id >= first && id <= last;
}

bool IsUnitToolId(WORD id) {
    return InRange(id, 1, 8) || InRange(id, 10, 38) || id == 110 || id == 112 || id == 119 || id == 136;
}

bool IsBuildingToolId(WORD id) {
    return InRange(id, 39, 56) || InRange(id, 58, 60) || id == 63 || id == 65 || id == 66 ||
           InRange(id, 69, 73) || id == 133;
}

bool IsItemToolId(WORD id) {
    return InRange(id, 79, 81) || id == 103 || id == 104 || id == 106;
}

} // namespace

CQuorTool* CreateTool(WORD id) {
    // Tool classes that this build does not have yet answer null: their ids
    // make no tool and the view ignores them.
    if (IsUnitToolId(id))
        return nullptr; // units
    if (IsBuildingToolId(id))
        return nullptr; // buildings
    if (id == 61 || id == 62)
        return nullptr; // walls
    if (id == 64)
        return nullptr; // bridges
    if (id == 67 || id == 68)
        return nullptr; // gates
    if (id == 76 || id == 78)
        return nullptr; // resources
    if (IsItemToolId(id))
        return nullptr; // items
    if (id == 83)
        return nullptr; // ruins
    if (id == 107 || id == 108)
        return nullptr; // scenery
    if (id == 115)
        return nullptr; // fish shoals
    switch (id) {
    case TOOL_SELECT:
        return new CSelectTool();
    case TOOL_START_LOCATION:
        return new CStartLocationTool();
    case TOOL_TERRAIN:
    case TOOL_CLIFF:
    case TOOL_TREES:
    case TOOL_ERASE_PATCH:
        return nullptr;
    case TOOL_AREA:
        return nullptr; // area
    default:
        return nullptr;
    }
}
