// Groups (formations) are the formation code's; until it stands no unit is
// in one.
#include "game/units/UnitGroupSeam.h"

#include "game/units/Unit.h"

void LeaveUnitGroup(CWUnit& unit) {
    unit.group = nullptr;
}

bool FindGroupDestSlot(CWUnit&, const TShortRect&, TShortPoint&) {
    return false;
}
