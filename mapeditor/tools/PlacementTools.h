// The placement tools: one class per kind of object the designer places with
// a click (buildings, units, gates, bridges, deposits, items, ruins, scenery
// and fish shoals). Each keeps a preview of its class under the cursor, drawn
// by the view as fitting or not, and adds a new object where the preview
// fits. What differs between the kinds (the object data, the look of the next
// object, the keys) lives in the class's placer of the map model; the tools
// lend it the editing state for each event.
#pragma once

#include "mapeditor/model/ObjectPlacer.h"
#include "mapeditor/tools/QuorTool.h"

#include <functional>
#include <memory>

class CPlacementTool : public CQuorTool {
public:
    explicit CPlacementTool(WORD id);
    ~CPlacementTool() override;

    // Builds the preview at the tile under the cursor (map pixels).
    void Activate(CQuorEditView* view, int x, int y) override;
    void Deactivate() override;
    int GetGroup() const override;
    // Places a new object where the preview fits.
    void OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) override;
    // The base keys, then the tool's own.
    LRESULT OnKeyDown(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags) override;
    void OnKeyUp(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags) override;

    CObjectPlacer* Placer() const { return m_placer.get(); }

protected:
    // Runs a placer operation with the editing state lent to it and takes
    // back what it changed (the preview, the player, the chosen entries).
    void WithState(CQuorEditView* view, const std::function<void(TPlacementState&, CObjectDocument&)>& run);
    // The images the palette entry offers: its variants' pictures, or its own.
    static std::vector<std::string> EntryImages(const CObjectPaletteEntry* entry);
    // The map point under the last client point the mouse was seen at.
    static TEditPoint CursorOnMap(CQuorEditView* view);
    // Fills the state's palette choice for this tool.
    virtual void LendChoice(TPlacementState& s) const;

    std::unique_ptr<CObjectPlacer> m_placer;
};

class CBuildingTool : public CPlacementTool {
public:
    using CPlacementTool::CPlacementTool;
};

class CUnitTool : public CPlacementTool {
public:
    using CPlacementTool::CPlacementTool;
    bool RandomFacing() const;
};

class CGateTool : public CPlacementTool {
public:
    using CPlacementTool::CPlacementTool;
};

class CBridgeTool : public CPlacementTool {
public:
    using CPlacementTool::CPlacementTool;
};

class CResTool : public CPlacementTool {
public:
    using CPlacementTool::CPlacementTool;

protected:
    void LendChoice(TPlacementState& s) const override;
};

class CItemTool : public CPlacementTool {
public:
    using CPlacementTool::CPlacementTool;

protected:
    void LendChoice(TPlacementState& s) const override;
};

// Ruins and scenery: the arrow keys scroll two lines; leaving the tool
// forgets the palette entry.
class CImageTool : public CPlacementTool {
public:
    using CPlacementTool::CPlacementTool;
    void Deactivate() override;
    LRESULT OnKeyDown(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags) override;

protected:
    void LendChoice(TPlacementState& s) const override;
    CObjectPaletteEntry*& Source() const;
};

class CRuinTool : public CImageTool {
public:
    using CImageTool::CImageTool;
};

class CSceneryTool : public CImageTool {
public:
    using CImageTool::CImageTool;
    // Ground patches follow the cursor to the pixel.
    void OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) override;
};

class CFishPatchTool : public CPlacementTool {
public:
    using CPlacementTool::CPlacementTool;
};

// The placement tool of a class id; null for an id that places nothing.
CQuorTool* CreatePlacementTool(WORD id);
