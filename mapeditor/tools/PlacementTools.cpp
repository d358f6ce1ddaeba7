/*
 * Turns mouse and key events into operations of a placer. A handler converts the cursor to map
 * pixels and calls WithState, which copies the shared editing state into a TPlacementState, lets
 * the subclass add its palette choice through LendChoice, runs one placer call and stores the
 * results. During that call the preview travels as a raw pointer; otherwise the editing state owns
 * it. CreatePlacementTool chooses the tool class from the kind of placer an id yields, and the
 * tool's constructor makes a placer from the same id.
 */
#include "mapeditor/tools/PlacementTools.h"

#include "compat/mfc/Wnd.h"
#include "engine/graphics/DrawDef.h"
#include "mapeditor/app/ObjectPaletteEntry.h"
#include "mapeditor/app/QuorEditView.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/tools/EditState.h"

#include <cstring>

namespace {

// Relies on left, up, right and down having the consecutive codes 37 to 40.
bool IsArrowKey(UINT key) {
    return key >= VKEY_LEFT && key <= VKEY_DOWN;
}

// strnlen stops at the end of the array, so a name that fills it without a terminator is not read
// past its end. A null definition gives an empty name.
std::string DrawDefName(const tagDrawDef* d) {
    return d ? std::string(d->name, strnlen(d->name, sizeof d->name)) : std::string();
}

} // namespace

CPlacementTool::CPlacementTool(WORD id) : CQuorTool(id), m_placer(CObjectPlacer::Create(id)) {}

CPlacementTool::~CPlacementTool() = default;

int CPlacementTool::GetGroup() const {
    return m_placer ? m_placer->Group() : TOOLGROUP_NONE;
}

void CPlacementTool::LendChoice(TPlacementState& s) const {
    (void)s;
}

// Does nothing without a view, a document and a placer, so the lambdas passed in may use m_placer
// unchecked.
void CPlacementTool::WithState(CQuorEditView* view,
                               const std::function<void(TPlacementState&, CObjectDocument&)>& run) {
    CQuorEditDoc* doc = view ? view->GetDocument() : nullptr;
    if (!m_placer || !doc)
        return;
    TEditState& es = EditState();
    TPlacementState s;
    s.player = es.currentPlayer;
    s.race = es.currentRace;
    s.firstKingdom = FirstKingdomInUse(*doc);
    LendChoice(s);
    // The preview leaves its unique_ptr for the run, so the placer can swap it through s.preview.
    // The reset after the run then only adopts the pointer it finds there and deletes nothing.
    // While the run lasts, currentObject is null.
    s.preview = es.currentObject.release();
    run(s, *doc);
    es.currentObject.reset(s.preview);
    es.currentPlayer = static_cast<BYTE>(s.player);
    es.itemIndex = s.itemIndex;
    es.resourceVariant = s.resourceVariant;
}

// The entry's own picture is used only when no child has one, so an entry with pictured variants
// does not offer its own as well.
std::vector<std::string> CPlacementTool::EntryImages(const CObjectPaletteEntry* entry) {
    std::vector<std::string> images;
    if (!entry)
        return images;
    for (const auto& child : entry->children)
        if (child && child->drawDef)
            images.push_back(DrawDefName(child->drawDef));
    if (images.empty() && entry->drawDef)
        images.push_back(DrawDefName(entry->drawDef));
    return images;
}

// Key events carry no position, so the last recorded mouse point stands in. The view must not be
// null; the key handlers check it first.
TEditPoint CPlacementTool::CursorOnMap(CQuorEditView* view) {
    const mfc::CPoint map = view->DPtoLPPoint(EditState().lastPoint);
    return {map.x, map.y};
}

// The point is already in map pixels and goes to the placer unconverted. The base call comes last
// and makes the tool current.
void CPlacementTool::Activate(CQuorEditView* view, int x, int y) {
    WithState(view, [&](TPlacementState& s, CObjectDocument& doc) { m_placer->Activate({x, y}, s, doc); });
    CQuorTool::Activate(view, x, y);
}

// No view is at hand, so WithState cannot be used and only the preview is lent. It must be back in
// the editing state before the base call, which deletes it.
void CPlacementTool::Deactivate() {
    if (m_placer) {
        TEditState& es = EditState();
        TPlacementState s;
        s.preview = es.currentObject.release();
        m_placer->Deactivate(s);
        es.currentObject.reset(s.preview);
    }
    CQuorTool::Deactivate();
}

// The base call records the press and may take the capture even where no placing follows. The
// point arrives in client coordinates and is converted for the placer.
void CPlacementTool::OnLButtonDown(CQuorEditView* view, UINT flags, int x, int y) {
    CQuorTool::OnLButtonDown(view, flags, x, y);
    if (!view)
        return;
    const mfc::CPoint map = view->DPtoLPPoint(mfc::CPoint(x, y));
    WithState(view, [&](TPlacementState& s, CObjectDocument& doc) {
        m_placer->Click({map.x, map.y}, s, doc);
    });
}

// The base runs first because a digit may change the current player. With a unit preview, '3' sets
// the player to 3, and WithState then lends the placer 3 and not the previous one.
LRESULT CPlacementTool::OnKeyDown(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags) {
    const LRESULT result = CQuorTool::OnKeyDown(view, key, repeat, keyFlags);
    if (!view)
        return result;
    const bool shift = mfc::GetKeyState(VKEY_SHIFT) < 0;
    const TEditPoint cursor = CursorOnMap(view);
    WithState(view, [&](TPlacementState& s, CObjectDocument& doc) {
        m_placer->KeyDown(key, shift, cursor, s, doc);
    });
    return result;
}

void CPlacementTool::OnKeyUp(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags) {
    CQuorTool::OnKeyUp(view, key, repeat, keyFlags);
    if (!view)
        return;
    const TEditPoint cursor = CursorOnMap(view);
    WithState(view, [&](TPlacementState& s, CObjectDocument& doc) { m_placer->KeyUp(key, cursor, s, doc); });
}

// ---- Units ----

bool CUnitTool::RandomFacing() const {
    // The cast of a null placer gives null, so a tool without a placer answers false.
    const auto* units = dynamic_cast<const CUnitPlacer*>(m_placer.get());
    return units && units->RandomFacing();
}

// ---- Deposits and items ----

void CResTool::LendChoice(TPlacementState& s) const {
    // A class heading offers every variant; a variant entry just its own.
    s.resourceVariant = EditState().resourceVariant;
    s.resourceVariants = paletteItem != nullptr && paletteItem->parameter < 0;
}

void CItemTool::LendChoice(TPlacementState& s) const {
    const TEditState& es = EditState();
    // A null table gives an empty list. A null name inside it becomes an empty string, so that
    // itemIndex still points at the same entry in the copy.
    for (int i = 0; es.itemNames && i < es.itemNameCount; ++i)
        s.itemNames.emplace_back(es.itemNames[i] ? es.itemNames[i] : "");
    s.itemKind = es.itemListSelector;
    s.itemIndex = es.itemIndex;
    s.itemVariants = paletteItem != nullptr && paletteItem->variantCount >= 2;
}

// ---- Ruins and scenery ----

CObjectPaletteEntry*& CImageTool::Source() const {
    // Returns a reference to the slot itself, which lets Deactivate clear it. Class 83 uses the
    // ruin slot and the other ids the scenery slot, so the two choices do not overwrite each
    // other.
    TEditState& es = EditState();
    return GetID() == 83 ? es.ruinSource : es.scenerySource;
}

void CImageTool::LendChoice(TPlacementState& s) const {
    s.images = EntryImages(Source());
}

void CImageTool::Deactivate() {
    CPlacementTool::Deactivate();
    Source() = nullptr;
}

LRESULT CImageTool::OnKeyDown(CQuorEditView* view, UINT key, UINT repeat, UINT keyFlags) {
    // The arrows scroll a second line here.
    if (view && IsArrowKey(key))
        view->ScrollStep(static_cast<int>(key - VKEY_LEFT));
    // Reaches CQuorTool::OnKeyDown, which scrolls the other line and posts the mouse move that
    // brings the preview along.
    return CPlacementTool::OnKeyDown(view, key, repeat, keyFlags);
}

void CSceneryTool::OnMouseMove(CQuorEditView* view, UINT flags, int x, int y) {
    if (GetID() != 108 || !view) {
        CQuorTool::OnMouseMove(view, flags, x, y);
        return;
    }
    // The base reports the tile; the patch itself goes to the pixel.
    TEditState& es = EditState();
    // With the preview taken out, the base handler still records the point and reports the tile
    // but finds nothing to snap to a tile. The preview must be back before WithState, which lends
    // it to the placer.
    std::unique_ptr<CVisualObj> held = std::move(es.currentObject);
    CQuorTool::OnMouseMove(view, flags, x, y);
    es.currentObject = std::move(held);
    const mfc::CPoint map = view->DPtoLPPoint(mfc::CPoint(x, y));
    WithState(view, [&](TPlacementState& s, CObjectDocument& doc) {
        m_placer->Follow({map.x, map.y}, s, doc);
    });
}

CQuorTool* CreatePlacementTool(WORD id) {
    // The probe only tells the kind and is deleted on return; the tool builds a placer of its own.
    // The caller owns the returned tool.
    const std::unique_ptr<CObjectPlacer> probe = CObjectPlacer::Create(id);
    if (!probe)
        return nullptr;
    if (dynamic_cast<CUnitPlacer*>(probe.get()))
        return new CUnitTool(id);
    if (dynamic_cast<CBuildingPlacer*>(probe.get()))
        return new CBuildingTool(id);
    if (dynamic_cast<CGatePlacer*>(probe.get()))
        return new CGateTool(id);
    if (dynamic_cast<CBridgePlacer*>(probe.get()))
        return new CBridgeTool(id);
    if (dynamic_cast<CResPlacer*>(probe.get()))
        return new CResTool(id);
    if (dynamic_cast<CItemPlacer*>(probe.get()))
        return new CItemTool(id);
    if (dynamic_cast<CRuinPlacer*>(probe.get()))
        return new CRuinTool(id);
    if (dynamic_cast<CSceneryPlacer*>(probe.get()))
        return new CSceneryTool(id);
    // Reached by a placer that matches none of the casts above.
    return new CFishPatchTool(id);
}
