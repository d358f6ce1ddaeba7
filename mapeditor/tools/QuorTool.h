// The editing tools: every change the designer makes with the mouse on the
// map goes through the current tool. CQuorTool is the base of every tool; one
// tool object per tool id lives in the tool list for the whole run. The map
// view hands each mouse, key and timer event to the current tool, which
// changes the document and tells the views what to redraw.
#pragma once

#include "compat/WinTypes.h"

#include <memory>
#include <vector>

class CObjectPaletteEntry;
class CQuorEditDoc;
class CQuorEditView;
class CVisualObj;
struct TObjectDef;

// The fixed tool ids; a placement tool's id is the class id it places.
constexpr WORD TOOL_SELECT = 10145;
constexpr WORD TOOL_TERRAIN = 10146;
constexpr WORD TOOL_CLIFF = 10147;
constexpr WORD TOOL_TREES = 10148;
constexpr WORD TOOL_START_LOCATION = 10149;
constexpr WORD TOOL_AREA = 10150;
constexpr WORD TOOL_ERASE_PATCH = 10151;

// Tool groups, as the object palette's tabs name them.
constexpr int TOOLGROUP_NONE = 0;
constexpr int TOOLGROUP_TERRAIN = 1000;
constexpr int TOOLGROUP_UNITS = 2000;
constexpr int TOOLGROUP_BUILDINGS = 3000;
constexpr int TOOLGROUP_ITEMS = 4000;

// Virtual keys the tools read.
constexpr UINT VKEY_TAB = 9;
constexpr UINT VKEY_SHIFT = 16;
constexpr UINT VKEY_CONTROL = 17;
constexpr UINT VKEY_ALT = 18;
constexpr UINT VKEY_ESCAPE = 27;
constexpr UINT VKEY_LEFT = 37;
constexpr UINT VKEY_UP = 38;
constexpr UINT VKEY_RIGHT = 39;
constexpr UINT VKEY_DOWN = 40;
constexpr UINT VKEY_DELETE = 46;

// The record a fixed tool holds as its definition: its id and name.
struct TToolNameRecord {
    WORD id;
    const char* name;
};
// The name record of a fixed tool id; null for the tools without one.
const TToolNameRecord* FindToolNameRecord(WORD id);

class CQuorTool {
public:
    // A tool of `id`: a placement tool finds its class's definition, a
    // fixed tool its name record.
    explicit CQuorTool(WORD id);
    virtual ~CQuorTool();
    CQuorTool(const CQuorTool&) = delete;
    CQuorTool& operator=(const CQuorTool&) = delete;

    // Changes the current player (1 to 8, 9, or 10 for no owner). Only a
    // current unit or building preview takes a player; it then becomes its
    // owner (resources and scenery keep theirs).
    virtual void SetPlayer(CQuorEditView* view, int player);
    // The tool becomes current; (x, y) is the cursor in map pixels.
    virtual void Activate(CQuorEditView* view, int x, int y);
    // Deletes the preview; no tool is current afterwards.
    virtual void Deactivate();
    virtual WORD GetID() const;
    virtual int GetGroup() const;
    // Mouse events carry client coordinates and the MK_ flags.
    virtual void OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y);
    // Returns to the select tool.
    virtual void OnRButtonDown(CQuorEditView* view, UINT flags, int x, int y);
    virtual void OnLButtonDblClk(CQuorEditView* view, UINT flags, int x, int y);
    virtual void OnLButtonUp(CQuorEditView* view, UINT flags, int x, int y);
    // Reports the tile under the cursor and moves the preview there.
    virtual void OnMouseMove(CQuorEditView* view, UINT flags, int x, int y);
    virtual void Reserved1() {}
    // The arrow keys scroll by one line; the digits choose the player.
    // Returns 0.
    virtual LRESULT OnKeyDown(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags);
    virtual void OnKeyUp(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags);
    virtual void Reserved2() {}
    virtual void OnTimer(CQuorEditView* view);

    // The objects the tool drags with the mouse (moved or copied objects,
    // wall pieces), which the view draws over the map; null when none.
    virtual const std::vector<CVisualObj*>* DraggedObjects() const { return nullptr; }
    // Whether a dragged object can stand where it is (its drawing state).
    virtual bool CanPlaceDragged(CVisualObj& obj, CQuorEditDoc& doc) const;

    // The definition of the class the tool places; null for the fixed tools.
    TObjectDef* def = nullptr;
    // The fixed tool's name record, or null.
    const TToolNameRecord* nameRecord = nullptr;
    // The palette entry that made the tool current, or null.
    CObjectPaletteEntry* paletteItem = nullptr;

protected:
    // Whether the view captures the mouse for this tool's left button.
    bool CapturesMouse() const;
    // Moves the current preview so that its footprint is centred on the tile
    // under client point (x, y).
    void MovePreviewToCursor(CQuorEditView* view, int x, int y);

private:
    WORD m_id;
};

// ---- The tool list ----

// Every tool object, in the order of creation.
std::vector<std::unique_ptr<CQuorTool>>& ToolList();
// The first tool of the list whose id is `id`; null when there is none.
CQuorTool* FindToolById(WORD id);
// Makes the tool object for an id; null for an id that makes no tool.
CQuorTool* CreateTool(WORD id);
// Creates one tool per id (skipping ids that already have one or make no
// tool) and makes the select tool current.
void CreateTools(const std::vector<WORD>& ids);
// Deletes every tool and clears the current tool.
void DestroyTools();
