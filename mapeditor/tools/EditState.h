// The editing state: one process-wide record shared by the map view, the
// editing tools, the main frame and the document. It holds the current tool
// and its preview object, the current player and race, the brush, tree and
// cliff settings, the last mouse points, the area rectangle and what the
// object palette passed with the last tool choice.
#pragma once

#include "compat/WinTypes.h"
#include "compat/mfc/AfxTypes.h"
#include "mapeditor/model/VisualObj.h"

#include <memory>
#include <vector>

class CObjectPaletteEntry;
class CQuorTool;

// Player codes of the editing state: 1 to 8 the kingdoms, 10 no owner.
constexpr int kNoOwnerPlayer = 10;
// The brush centre while the cursor is outside the view.
constexpr int kBrushCentreOutside = -20;

struct TEditState {
    // 0 while no tool is current.
    WORD currentToolId = 0;
    CQuorTool* currentTool = nullptr;
    // The preview that follows the cursor; never part of the document.
    std::unique_ptr<CVisualObj> currentObject;

    BYTE currentPlayer = 1;
    BYTE currentRace = 1;

    BYTE terrainBrushSize = 1;
    int terrainType = 1;
    int terrainBrushValid = 1;
    BYTE treeBrushSize = 1;
    BYTE eraseBrushSize = 1;
    int treeDensity = 30;
    int treeAddMode = 0;
    int treeKind = 0;
    int treeKindCount = 0;

    // The tile under the cursor for the brush tools (column, row).
    mfc::CPoint brushCentre{kBrushCentreOutside, kBrushCentreOutside};
    // The corners the terrain tool's scratch grid spans on each side: the
    // brush square and its blending margin.
    int brushGridSize = 0;

    int cliffDirection = 0;
    int cliffPreviousDirection = 0;
    int cliffSide = 0;
    int cliffStarted = 0;

    // The last left press (flags and client point) and the last client point
    // a mouse move saw.
    UINT pressFlags = 0;
    mfc::CPoint pressPoint;
    mfc::CPoint lastPoint;

    // The area rectangle in map pixels.
    mfc::CRect areaRect{0, 0, 32, 32};

    // The item image table of the last item choice and its entry count.
    const char* const* itemNames = nullptr;
    int itemNameCount = 0;
    int itemListSelector = 0;
    int itemIndex = 0;
    int resourceVariant = 0;
    CObjectPaletteEntry* scenerySource = nullptr;
    CObjectPaletteEntry* ruinSource = nullptr;
};

// The editing state of the program.
TEditState& EditState();
// Back to the values at start (the preview is deleted); tests start from here.
void ResetEditState();
