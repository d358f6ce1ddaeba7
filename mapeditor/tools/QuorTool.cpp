/*
 * Gives the tools their common event handling and keeps the list that owns them. The handlers work
 * on one shared editing state: presses and moves store their points there, the preview lives
 * there, and Activate and Deactivate set and clear the current tool. Derived tools call these
 * handlers before or after their own work and read the stored points, so the place of the base
 * call in an override matters. CreateTools fills the list, and DestroyTools empties the state
 * before deleting the tools it points to.
 */
#include "mapeditor/tools/QuorTool.h"

#include "compat/mfc/Wnd.h"
#include "gamedata/defs/ObjectDefs.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/ObjectPlacer.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"
#include "mapeditor/tools/EditState.h"

#include <algorithm>

namespace {

// Not every fixed id is listed: TOOL_TREES and TOOL_ERASE_PATCH have no record, so their tools
// keep a null nameRecord and GetID falls back to m_id.
const TToolNameRecord kToolNames[] = {
    {TOOL_SELECT, "Slect"},      {TOOL_TERRAIN, "Draw Terrains"},
    {TOOL_CLIFF, "Draw Cliffs"}, {TOOL_START_LOCATION, "Start Location"},
    {TOOL_AREA, "Area"},
};

// Holds for 10145 to 10151 and depends on the fixed ids staying consecutive.
bool IsFixedToolId(WORD id) {
    return id >= TOOL_SELECT && id <= TOOL_ERASE_PATCH;
}

// Classes whose preview keeps its own owner when the player changes:
// resources and scenery.
bool KeepsOwner(WORD classId) {
    return classId == 76 || classId == 78 || classId == 107 || classId == 108;
}

} // namespace

const TToolNameRecord* FindToolNameRecord(WORD id) {
    for (const TToolNameRecord& record : kToolNames)
        if (record.id == id)
            return &record;
    return nullptr;
}

// An id gets either a name record or an object definition, not both; either lookup may leave its
// pointer null.
CQuorTool::CQuorTool(WORD id) : m_id(id) {
    if (IsFixedToolId(id))
        nameRecord = FindToolNameRecord(id);
    else
        def = FindObjectDef(id, 1);
}

CQuorTool::~CQuorTool() = default;

WORD CQuorTool::GetID() const {
    if (def != nullptr)
        return def->classId;
    if (nameRecord != nullptr)
        return nameRecord->id;
    return m_id;
}

int CQuorTool::GetGroup() const {
    return TOOLGROUP_NONE;
}

// The start location tool takes a player even without a preview but turns down numbers above 8: 8
// is stored, while 9 returns before the status message. Other tools need a unit or building
// preview, and without one the current player stays as it was.
void CQuorTool::SetPlayer(CQuorEditView* view, int player) {
    TEditState& state = EditState();
    const bool startTool = GetID() == TOOL_START_LOCATION;
    CVisualObj* obj = state.currentObject.get();
    if (startTool && player > 8)
        return;
    if (startTool || (obj != nullptr && (obj->flags & (OBJFLAG_UNIT | OBJFLAG_BUILDING)) != 0)) {
        state.currentPlayer = static_cast<BYTE>(player);
        // A preview of a class that keeps its owner is left alone here, although the current
        // player has already changed above.
        if (obj != nullptr && !KeepsOwner(obj->GetClassId())) {
            if (auto* quorObj = dynamic_cast<CQuorObj*>(obj))
                quorObj->owner = static_cast<BYTE>(player);
            if (view != nullptr)
                view->InvalidateObject(obj);
        }
    }
    // Posted even when the player was not changed; only the start location tool's early return
    // skips it.
    if (view != nullptr && view->GetFrame() != nullptr)
        view->GetFrame()->PostMessage(WM_EDITOR_STATUS, STATUS_PLAYER, 0);
}

void CQuorTool::Activate(CQuorEditView*, int, int) {
    EditState().currentTool = this;
}

void CQuorTool::Deactivate() {
    TEditState& state = EditState();
    state.currentObject.reset();
    state.currentTool = nullptr;
    state.currentToolId = 0;
    paletteItem = nullptr;
}

// True for 61, 62, 10145 to 10148 and 10151. The start location and area tools are left out.
bool CQuorTool::CapturesMouse() const {
    const WORD id = GetID();
    return id == 61 || id == 62 || (id >= TOOL_SELECT && id <= TOOL_TREES) || id == TOOL_ERASE_PATCH;
}

// With the capture, the move and release events still arrive when the cursor leaves the window;
// OnLButtonUp gives it back. The press is recorded even without a view.
void CQuorTool::OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) {
    if (view != nullptr && CapturesMouse())
        view->SetCapture();
    TEditState& state = EditState();
    state.pressFlags = flags;
    state.pressPoint = mfc::CPoint(x, y);
    state.lastPoint = mfc::CPoint(x, y);
}

void CQuorTool::OnRButtonDown(CQuorEditView* view, UINT, int, int) {
    if (view == nullptr)
        return;
    // Posted, not sent, so the command is handled after this handler has returned and not in the
    // middle of the current tool's own method.
    view->PostMessage(mfc::WM_COMMAND, ID_TOOL_SELECT, 0);
    if (CQuorEditDoc* doc = view->GetDocument())
        doc->UpdateAllViews(HINT_ALL, nullptr);
}

void CQuorTool::OnLButtonDblClk(CQuorEditView*, UINT, int, int) {}

void CQuorTool::OnLButtonUp(CQuorEditView* view, UINT, int, int) {
    // The HasCapture test keeps a release from ending a capture held by another window.
    if (view != nullptr && CapturesMouse() && view->HasCapture())
        mfc::ReleaseCapture();
}

void CQuorTool::MovePreviewToCursor(CQuorEditView* view, int x, int y) {
    CVisualObj* obj = EditState().currentObject.get();
    if (obj == nullptr || view == nullptr)
        return;
    const mfc::CPoint map = view->DPtoLPPoint(mfc::CPoint(x, y));
    const TEditPoint tile = CentredTile(*obj, {map.x, map.y});
    obj->MoveTo(tile.x, tile.y, view->GetDocument());
}

void CQuorTool::OnMouseMove(CQuorEditView* view, UINT, int x, int y) {
    // Stored before the view is checked, because the key handlers of the placement tools read it
    // later.
    EditState().lastPoint = mfc::CPoint(x, y);
    if (view == nullptr)
        return;
    mfc::CRect client;
    view->GetClientRect(&client);
    // During a captured drag the cursor can be outside the window; the tile is then not reported,
    // but the preview still follows.
    if (client.PtInRect(mfc::CPoint(x, y)) && view->GetFrame() != nullptr) {
        const mfc::CPoint map = view->DPtoLPPoint(mfc::CPoint(x, y));
        view->GetFrame()->PostMessage(
            WM_EDITOR_STATUS, STATUS_CURSOR_TILE,
            mfc::MAKELPARAM(static_cast<UINT>(map.x / kTilePixels), static_cast<UINT>(map.y / kTilePixels)));
    }
    MovePreviewToCursor(view, x, y);
}

LRESULT CQuorTool::OnKeyDown(CQuorEditView* view, UINT key, UINT, UINT) {
    if (view == nullptr)
        return 0;
    switch (key) {
    case VKEY_LEFT:
    case VKEY_UP:
    case VKEY_RIGHT:
    case VKEY_DOWN: {
        // The difference gives the direction: 0 left, 1 up, 2 right, 3 down.
        view->ScrollStep(static_cast<int>(key - VKEY_LEFT));
        // The preview follows the map under the cursor.
        mfc::POINT cursor{0, 0};
        mfc::GetCursorPos(&cursor);
        view->ScreenToClient(&cursor);
        // Scrolling moves the map under a cursor that stands still, so a mouse move is posted to
        // refresh the preview and the reported tile.
        view->PostMessage(mfc::WM_MOUSEMOVE, 0,
                          mfc::MAKELPARAM(static_cast<UINT>(cursor.x), static_cast<UINT>(cursor.y)));
        break;
    }
    case '0':
        SetPlayer(view, kNoOwnerPlayer);
        break;
    default:
        // The character becomes its number: '7' - '0' is 7.
        if (key >= '1' && key <= '9')
            SetPlayer(view, static_cast<int>(key - '0'));
        break;
    }
    return 0;
}

void CQuorTool::OnKeyUp(CQuorEditView*, UINT, UINT, UINT) {}

void CQuorTool::OnTimer(CQuorEditView*) {}

bool CQuorTool::CanPlaceDragged(CVisualObj& obj, CQuorEditDoc& doc) const {
    return obj.CanPlace(doc) != 0;
}

// ---- The tool list ----

std::vector<std::unique_ptr<CQuorTool>>& ToolList() {
    // Built on the first call and shared by every caller after that.
    static std::vector<std::unique_ptr<CQuorTool>> tools;
    return tools;
}

CQuorTool* FindToolById(WORD id) {
    for (const auto& tool : ToolList())
        if (tool->GetID() == id)
            return tool.get();
    return nullptr;
}

void CreateTools(const std::vector<WORD>& ids) {
    for (const WORD id : ids) {
        // Also catches an id that occurs twice in the list, since the first one has already been
        // added by then.
        if (FindToolById(id) != nullptr)
            continue;
        if (CQuorTool* tool = CreateTool(id))
            ToolList().emplace_back(tool);
    }
    TEditState& state = EditState();
    // Set directly, without calling Activate. If the list holds no select tool, currentTool is
    // null.
    state.currentToolId = TOOL_SELECT;
    state.currentTool = FindToolById(TOOL_SELECT);
}

void DestroyTools() {
    // The state is cleared first because currentTool is a plain pointer into the list and would
    // dangle after the clear.
    TEditState& state = EditState();
    state.currentObject.reset();
    state.currentTool = nullptr;
    state.currentToolId = 0;
    ToolList().clear();
}
