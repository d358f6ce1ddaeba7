// What a unit uses of its group (the formation it moves with): leaving the
// group and the member's own cell of the formation near the group's target.
// Groups are the formation code's; until it stands, no unit is in a group:
// leaving does nothing and no group gives a cell.
#pragma once

#include "game/objects/core/ObjectGeometry.h"

#include <cstdint>

class CWUnit;
class CWUnitGroup;

// Saved references to a group are chunks of this save type.
constexpr std::uint16_t kSaveTypeUnitGroup = 20;

// Takes the unit out of its group; the group goes away with one member or
// none left. Clears the unit's group pointer.
void LeaveUnitGroup(CWUnit& unit);
// The member's own free cell of the formation near `target`: false when the
// group gives none.
bool FindGroupDestSlot(CWUnit& unit, const TShortRect& target, TShortPoint& cell);
