/*
 * Passes a unit's requests on to its group, so that callers such as the walking code need not know
 * the group class.
 */
#include "game/units/UnitGroupSeam.h"

#include "game/units/Unit.h"
#include "game/units/UnitGroup.h"

void LeaveUnitGroup(CWUnit& unit) {
    if (CWUnitGroup* group = unit.group)
        group->RemoveUnit(unit);
    unit.group = nullptr;
}

TUnitMove* FindGroupDestSlot(CWUnit& unit, const TShortRect& goal, std::uint16_t target,
                             std::uint16_t margin) {
    return unit.group ? unit.group->FindDestSlot(unit, goal, target, margin) : nullptr;
}
