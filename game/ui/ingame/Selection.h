// The selection set: the game objects that the local player has selected, in
// the order they were selected, at most 50, and the nine numbered groups that
// the player assigns and recalls with the number keys. Orders go to the
// selection, the selection panel shows it. Everything here runs on the
// game's one thread and changes nothing of the game itself: the selected
// mark and the group number of an object are the local player's view.
//
// Several objects can be selected together only when all of them are units
// that the local player may command (own or shared by an ally, and not kept
// out of multi-selection); anything else replaces the selection.
#pragma once

#include "game/objects/core/ObjectGeometry.h"

#include <cstdint>

class CWVisualObject;
class ObjList;

constexpr std::uint32_t kMaxSelection = 50;
constexpr std::uint8_t kSelectionGroups = 9;

// The switches of the selection, all on during normal play.
struct TSelectionSwitches {
    std::uint32_t selectionEnabled = 1;    // off: nothing can be selected or grouped
    std::uint32_t updateEnabled = 1;       // off: the selection-changed update waits
    std::uint32_t acknowledgeEnabled = 1;  // off: a newly selected object stays quiet
    std::uint32_t boxSelectionEnabled = 1; // off: a rubber band selects nothing
};

TSelectionSwitches& GetSelectionSwitches();
// Raised by every full clearing of the selection.
std::uint32_t GetSelectionChangeCounter();

// The selection list (always there) and the list of a group 1-9 (null for
// any other number).
ObjList* GetSelectionList();
ObjList* GetGroupList(std::uint8_t group);
// The first live object of the selection, or null.
CWVisualObject* GetFirstSelected();

// Hands the selection to the orders panel (when updates are on) and cancels
// a pending placement of the main view.
void SelectionChanged();
// A unit that the local player may command and that may stand in a
// multi-selection.
bool IsGroupableUnit(const CWVisualObject& object);

// Adds an object (refused while selection is off, with 50 selected, for null
// or an object being removed). An object of another sort than the first
// selected one replaces the selection. With acknowledgement on the object
// plays its selection sound, also when it was selected already.
void SelectObject(CWVisualObject* object);
void DeselectObject(CWVisualObject* object);
void ToggleSelection(CWVisualObject* object);
// Deselects everything as one change; nothing while selection is off.
void ClearSelection();
// The object under a point (map pixels), else the one standing on its cell
// for the local player, else a tree selection for a tree cell; selected, or
// toggled with `toggle`.
void SelectObjectAt(TShortPoint point, bool toggle);
// The marker of a chop order on a tree cell: a tree selection that is not
// selected, blinks a few times and goes. Null when the cell holds no tree.
CWVisualObject* AddTreeMarker(TShortPoint cell);
// Every unit of the local player found on the cells of the box between two
// corners (map pixels), selected or toggled, as one change.
void SelectObjectsInBox(TShortPoint corner1, TShortPoint corner2, bool toggle);
// Group 0 takes the selected objects out of their groups; 1-9 make the
// selected objects of the local player that group. Nothing while selection
// is off or nothing is selected.
void AssignGroup(std::uint8_t group);
// Selects the group's objects of the local player that stand on the map,
// after clearing the selection when `replace` is set. Nothing for group 0,
// an empty group or while selection is off.
void SelectGroup(std::uint8_t group, bool replace);

// Empties the selection and the groups without any update (the end of a
// game, and tests).
void ResetSelection();
