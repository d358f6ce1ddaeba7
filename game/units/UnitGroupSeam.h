// What a unit uses of its group (the units that took one order with it):
// leaving the group and the member's own way to the group's target.
#pragma once

#include "game/objects/core/ObjectGeometry.h"

#include <cstdint>

class CWUnit;
class CWUnitGroup;
struct TUnitMove;

// Saved references to a group are chunks of this save type.
constexpr std::uint16_t kSaveTypeUnitGroup = 20;

// Takes the unit out of its group; the group goes away with one member or
// none left. Clears the unit's group pointer.
void LeaveUnitGroup(CWUnit& unit);
// The member's own way to `goal` (the target object's rectangle when
// `target` names one) widened by `margin`: a new list of move records that
// the unit walks, or null when its group gives none.
TUnitMove* FindGroupDestSlot(CWUnit& unit, const TShortRect& goal, std::uint16_t target,
                             std::uint16_t margin);
