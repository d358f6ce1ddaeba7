/*
 * Keeps the player's selection and numbered groups in one static state shared by the functions
 * here. Two pairs must stay in step: the kObjSelected flag with the selection list, and
 * groupNumber with the group lists. Single changes go through SelectObject and DeselectObject,
 * which report to SelectionChanged. Box and group selection run many of these inside a CBatch,
 * then play one sound and report once. Trees have no object of their own to select, so a temporary
 * one is made for the cell.
 */
#include "game/ui/ingame/Selection.h"

#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/LocalSight.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/TreeSelection.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/ObjectHash.h"
#include "game/ui/ingame/GameView.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kObjExcludedFromGroups = 0x100;
constexpr std::uint32_t kObjOnMap = kObjSelectable;
// The tree value sits in bits 11 to 15 of the cell word, so it runs from 0 to 31: a field of
// 0x1800 shifted down by 11 gives 3.
constexpr std::uint32_t kTreeField = 0xF800;
constexpr int kTreeShift = 11;
constexpr std::uint32_t kCellCleared = 0x20000000;
// How long the mark of a chop order stands on its tree.
constexpr std::uint32_t kTreeMarkerMs = 800;

struct TSelectionState {
    ObjList selection;
    // One entry more than there are groups, so that a group number is its own index.
    ObjList groups[kSelectionGroups + 1]; // entry 0 unused
    TSelectionSwitches switches;
    // Raised by ClearSelection alone; selecting or deselecting an object does not raise it
    // directly.
    std::uint32_t changeCounter = 0;
};

TSelectionState& State() {
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static TSelectionState state;
    return state;
}

std::uint8_t LocalKingdom() {
    return GetGameSettings().localKingdom;
}

// Silent for an object without a race definition or without a select sound in it.
void PlaySelectSound(CWVisualObject& object) {
    if (!object.raceDef)
        return;
    if (const tagSoundDef* sound = object.raceDef->sounds[SND_SELECT])
        object.PlayObjectSound(sound, nullptr, 2, object.GetHandle(), 0, 0);
}

// Switches updates and acknowledgement off for a batch of changes and puts
// back what was there before, so that a batch inside a batch does not end
// the outer one.
class CBatch {
public:
    // With both switches at 0, each SelectObject in the batch skips the panel refresh and the
    // sound. The code that opens a batch does both itself once the batch has ended.
    CBatch() : m_update(State().switches.updateEnabled), m_acknowledge(State().switches.acknowledgeEnabled) {
        State().switches.updateEnabled = 0;
        State().switches.acknowledgeEnabled = 0;
    }
    ~CBatch() {
        State().switches.updateEnabled = m_update;
        State().switches.acknowledgeEnabled = m_acknowledge;
    }
    CBatch(const CBatch&) = delete;
    CBatch& operator=(const CBatch&) = delete;

private:
    std::uint32_t m_update;
    std::uint32_t m_acknowledge;
};

// The objects the local player may see now.
int FilterInLocalSight(CWVisualObject* object, int*, std::uintptr_t) {
    return object && !IsOutOfLocalSight(*object) ? 1 : 0;
}

// The object standing on a cell for the local player.
CWVisualObject* OccupantOf(TShortPoint cell) {
    return FindObjectAtCell(cell, nullptr, 0, LocalKingdom());
}

// A cell that holds a standing tree.
bool HoldsTree(TShortPoint cell) {
    const TMapCell* c = GetMapCell(cell.x, cell.y);
    // A position without a map cell counts as having no tree, so callers may step past the map's
    // edge.
    if (!c)
        return false;
    const std::uint32_t tree = (c->word & kTreeField) >> kTreeShift;
    // The value must be above the platform's threshold as well as not 0, and the cell must not be
    // marked as cleared.
    return tree != 0 && tree > GetPlatformServices().GetTreeThreshold() && !(c->word & kCellCleared);
}

// The object that stands for a selected tree cell: made on the cell, with no
// handle and outside the game's counts, so that the other machines never
// miss it.
CWVisualObject* MakeTreeSelection(TShortPoint cell) {
    tagObjCreateData data{};
    CreateObjData(data, cell.x, cell.y, kKindTreeSelection, 0, 0, 0);
    // Made in two steps: the object is only constructed here, so that the request for no handle
    // can be put into the data before Init reads it.
    CWVisualObject* object = CreateObject(kKindTreeSelection, &data, kCreateConstructOnly);
    if (!object)
        return nullptr;
    data.classId = kKindTreeSelection;
    data.number = kNoHandleRequested;
    // Anything but 0 from Init is a failure. The object is flagged as failed before it is
    // destroyed, and the caller gets null.
    if (object->Init(&data) != 0) {
        object->SetFlags(kObjFailedCreation);
        DestroyObject(object);
        return nullptr;
    }
    return object;
}

// The group number of an object back to none, out of its group's list.
void LeaveGroup(CWVisualObject& object) {
    // The range test protects the array: 0 means no group, and a number above kSelectionGroups has
    // no list.
    if (object.groupNumber >= 1 && object.groupNumber <= kSelectionGroups)
        State().groups[object.groupNumber].Remove(&object);
    object.groupNumber = 0;
    object.InvalidateMarks();
}

} // namespace

TSelectionSwitches& GetSelectionSwitches() {
    return State().switches;
}

std::uint32_t GetSelectionChangeCounter() {
    return State().changeCounter;
}

ObjList* GetSelectionList() {
    return &State().selection;
}

ObjList* GetGroupList(std::uint8_t group) {
    if (group < 1 || group > kSelectionGroups)
        return nullptr;
    return &State().groups[group];
}

CWVisualObject* GetFirstSelected() {
    ObjList::TNode* node = nullptr;
    return State().selection.First(node);
}

void SelectionChanged() {
    // Only the panel refresh obeys the switch. A pending placement is cancelled by every change,
    // also inside a batch.
    if (State().switches.updateEnabled)
        GetViewServices().UpdateOrdersPanel(0);
    if (CGameView* view = GetGameView())
        view->CancelPlacement();
}

// Tells which objects may be selected together: units not flagged as excluded that belong to the
// local kingdom or to one that shares its units with it.
bool IsGroupableUnit(const CWVisualObject& object) {
    if (!(object.GetFlags() & kObjUnit) || (object.GetFlags() & kObjExcludedFromGroups))
        return false;
    const std::uint8_t local = LocalKingdom();
    return object.kingdom == local || TestDiplomacy(object.kingdom, local, kDiploSharedUnits) != 0;
}

void SelectObject(CWVisualObject* object) {
    TSelectionState& s = State();
    // These tests come before everything else, so with a full selection even an object already
    // selected gets no sound.
    if (!s.switches.selectionEnabled || s.selection.GetCount() >= kMaxSelection || !object ||
        (object->GetFlags() & kObjDying))
        return;
    if (!(object->GetFlags() & kObjSelected)) {
        // Testing the first object is enough, because a selection of several holds only groupable
        // units. If either side is not groupable, the new object replaces the selection instead of
        // joining it.
        if (CWVisualObject* first = GetFirstSelected()) {
            const bool firstGroupable = IsGroupableUnit(*first);
            if (!firstGroupable || !IsGroupableUnit(*object))
                ClearSelection();
        }
        object->SetFlags(kObjSelected);
        s.selection.AddUnique(object);
        SelectionChanged();
    }
    // Outside the test above, so choosing an object that is already selected still gets its sound.
    if (s.switches.acknowledgeEnabled)
        PlaySelectSound(*object);
}

void DeselectObject(CWVisualObject* object) {
    if (!object || !(object->GetFlags() & kObjSelected))
        return;
    // Flag and list entry go together; ClearSelection relies on this to see its list shrink.
    object->ClearFlags(kObjSelected);
    State().selection.Remove(object);
    SelectionChanged();
}

void ToggleSelection(CWVisualObject* object) {
    // A null object falls to SelectObject, which ignores it.
    if (object && (object->GetFlags() & kObjSelected))
        DeselectObject(object);
    else
        SelectObject(object);
}

void ClearSelection() {
    TSelectionState& s = State();
    if (!s.switches.selectionEnabled)
        return;
    {
        // Each DeselectObject below would refresh the panel, so updates are off until the list is
        // empty. The old value is put back rather than 1, which keeps an outer batch quiet.
        const std::uint32_t update = s.switches.updateEnabled;
        s.switches.updateEnabled = 0;
        // Takes the front node afresh on each pass, since both branches remove it.
        while (!s.selection.IsEmpty()) {
            ObjList::TNode* node = nullptr;
            s.selection.GetFirstNode(node);
            CWVisualObject* object = ObjList::ObjectOf(node);
            if (object && (object->GetFlags() & kObjSelected)) {
                DeselectObject(object);
            } else {
                // A node whose object has gone, or that lost its mark some
                // other way: it leaves the list all the same.
                s.selection.PopFront();
            }
        }
        s.switches.updateEnabled = update;
    }
    SelectionChanged();
    ++s.changeCounter;
}

CWVisualObject* AddTreeMarker(TShortPoint cell) {
    // A tree's picture rises over the two cells north of the one it stands
    // in: a click on its crown means the tree below, as the chop order takes
    // it.
    for (int below = 0; !HoldsTree(cell); ++below) {
        if (below == 2)
            return nullptr;
        ++cell.y;
    }
    CWVisualObject* marker = MakeTreeSelection(cell);
    if (!marker)
        return nullptr;
    // The mark stands still as long as the ring of a move, then goes.
    marker->SetFlags(kObjBlink);
    marker->InvalidateMarks();
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(marker, kTreeMarkerMs, kMsgTreeDestroy, 0, 0);
    return marker;
}

void SelectObjectAt(TShortPoint point, bool toggle) {
    // What the fog keeps from the player cannot be clicked.
    CWVisualObject* object = PickObjectAtPoint(point, FilterInLocalSight, 0);
    // Cells are 32 pixels wide and high: the point (100, 70) lies in cell (3, 2).
    const TShortPoint cell{static_cast<std::int16_t>(point.x / 32), static_cast<std::int16_t>(point.y / 32)};
    if (!object)
        object = OccupantOf(cell);
    // The filter covered only the pick by picture; an object found through its cell has to pass
    // the sight test here.
    if (object && IsOutOfLocalSight(*object))
        object = nullptr;
    // The switch is tested before the tree object is made, because SelectObject would turn it down
    // and leave it without a use.
    if (!object && State().switches.selectionEnabled && HoldsTree(cell)) {
        // The tree cell is shown in the panel through an object of this
        // machine only.
        object = MakeTreeSelection(cell);
    }
    if (!object)
        return;
    if (toggle)
        ToggleSelection(object);
    else
        SelectObject(object);
}

void SelectObjectsInBox(TShortPoint corner1, TShortPoint corner2, bool toggle) {
    TSelectionState& s = State();
    const std::uint8_t local = LocalKingdom();
    // The corners may come in any order: (200, 40) and (70, 100) give columns 2 to 6 and rows 1 to
    // 3, both ends included.
    const int x0 = std::min(corner1.x, corner2.x) / 32;
    const int x1 = std::max(corner1.x, corner2.x) / 32;
    const int y0 = std::min(corner1.y, corner2.y) / 32;
    const int y1 = std::max(corner1.y, corner2.y) / 32;
    {
        CBatch batch;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const TShortPoint cell{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
                const TShortPoint centre{static_cast<std::int16_t>(x * 32 + 16),
                                         static_cast<std::int16_t>(y * 32 + 16)};
                CWVisualObject* object = OccupantOf(cell);
                if (object && IsOutOfLocalSight(*object))
                    object = nullptr;
                if (!object) {
                    // An object whose picture covers the cell's centre.
                    CWVisualObject* picked = PickObjectAtPoint(centre, nullptr, 0);
                    // The object counts only in the cell it stands on. A picture covering several
                    // centres would otherwise be toggled more than once.
                    if (picked && picked->tileX == x && picked->tileY == y)
                        object = picked;
                }
                // Stricter than a click: only units of the local kingdom are taken, not those
                // another kingdom shares.
                if (!object || !(object->GetFlags() & kObjUnit) || !s.switches.boxSelectionEnabled ||
                    object->kingdom != local)
                    continue;
                if (toggle)
                    ToggleSelection(object);
                else
                    SelectObject(object);
            }
        }
    }
    // Speaks for the first of the whole selection, which may have been selected before the box was
    // drawn.
    if (CWVisualObject* first = GetFirstSelected())
        PlaySelectSound(*first);
    SelectionChanged();
}

void AssignGroup(std::uint8_t group) {
    TSelectionState& s = State();
    if (!s.switches.selectionEnabled || s.selection.IsEmpty() || group > kSelectionGroups)
        return;
    ObjList::TNode* node = nullptr;
    // Group 0 has no list: it takes each selected object out of its group.
    if (group == 0) {
        for (CWVisualObject* object = s.selection.First(node); object; object = s.selection.Next(node))
            LeaveGroup(*object);
        return;
    }
    ObjList& list = s.groups[group];
    // The old members leave first, so the group ends up with the new selection alone.
    while (!list.IsEmpty()) {
        ObjList::TNode* first = nullptr;
        list.GetFirstNode(first);
        CWVisualObject* object = ObjList::ObjectOf(first);
        list.PopFront();
        // Resets the number only if it still names this group, so a membership elsewhere is not
        // wiped.
        if (object && object->groupNumber == group) {
            object->groupNumber = 0;
            object->InvalidateMarks();
        }
    }
    const std::uint8_t local = LocalKingdom();
    for (CWVisualObject* object = s.selection.First(node); object; object = s.selection.Next(node)) {
        if (object->kingdom != local)
            continue;
        // Keeps an object in one group at a time: a unit of group 2 assigned to 5 leaves list 2
        // before it joins list 5.
        LeaveGroup(*object);
        list.AddUnique(object);
        object->groupNumber = group;
        object->InvalidateMarks();
    }
}

void SelectGroup(std::uint8_t group, bool replace) {
    TSelectionState& s = State();
    if (group < 1 || group > kSelectionGroups || !s.switches.selectionEnabled || s.groups[group].IsEmpty())
        return;
    // Stays outside the batch, so this clearing refreshes the panel by the normal rules.
    if (replace)
        ClearSelection();
    const std::uint8_t local = LocalKingdom();
    CWVisualObject* firstOfGroup = nullptr;
    {
        CBatch batch;
        ObjList::TNode* node = nullptr;
        // SelectObject may change the selection list but not the group's list, so this walk stays
        // valid.
        for (CWVisualObject* object = s.groups[group].First(node); object;
             object = s.groups[group].Next(node)) {
            if (!firstOfGroup)
                firstOfGroup = object;
            if (object->kingdom == local && (object->GetFlags() & kObjOnMap))
                SelectObject(object);
        }
    }
    // The first member may have been passed over or refused above, and then no sound is played.
    if (firstOfGroup && (firstOfGroup->GetFlags() & kObjSelected))
        PlaySelectSound(*firstOfGroup);
    SelectionChanged();
}

void ResetSelection() {
    TSelectionState& s = State();
    // Works directly on the lists instead of through ClearSelection, so it runs even with
    // selection switched off and sends no SelectionChanged.
    while (!s.selection.IsEmpty()) {
        ObjList::TNode* node = nullptr;
        s.selection.GetFirstNode(node);
        // The object may be gone while its node remains; the node is removed either way.
        if (CWVisualObject* object = ObjList::ObjectOf(node))
            object->ClearFlags(kObjSelected);
        s.selection.PopFront();
    }
    for (ObjList& group : s.groups) {
        while (!group.IsEmpty()) {
            ObjList::TNode* node = nullptr;
            group.GetFirstNode(node);
            if (CWVisualObject* object = ObjList::ObjectOf(node))
                object->groupNumber = 0;
            group.PopFront();
        }
    }
    // Puts the switches back to their defaults. The change counter keeps its value.
    s.switches = TSelectionSwitches{};
}
