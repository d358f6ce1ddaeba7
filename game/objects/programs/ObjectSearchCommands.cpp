/*
 * Carries out the two map searches that program commands ask for. One picks the nearest match and
 * leaves its handle in the output command for later commands; the other moves the object into the
 * kingdom of a rescuer beside it. Both report only success or failure, which the step handler
 * turns into the next command or a retry.
 */
#include "game/objects/programs/ObjectSearchCommands.h"

#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/ObjectFilters.h"

namespace {

constexpr std::uint32_t kFindUnitsAndBuildings = kObjUnit | kObjBuilding;

// A unit of a player's kingdom that may rescue others.
int FilterRescuer(CWVisualObject* object, int*, std::uintptr_t) {
    // Tested before the record is fetched, so kingdoms outside the players' range are never looked
    // up.
    if (object->kingdom < 1 || object->kingdom > 8)
        return 0;
    const TKingdom* record = GetKingdom(object->kingdom);
    if (!record || record->canRescue == 0)
        return 0;
    constexpr std::uint32_t kRescuerFlags = kObjUnit | kObjRescuable;
    // Both flags must be set; one of them is not enough.
    return (object->GetFlags() & kRescuerFlags) == kRescuerFlags ? 1 : 0;
}

} // namespace

bool FindObjectForCommand(CWVisualObject& object) {
    const TProgramCmd* in = object.cmdIn;
    TProgramCmd* out = object.cmdOut;
    // Without both commands there is no query to read or no place for the answer, so the search
    // counts as failed.
    if (!in || !out)
        return false;
    TObjectMatch match;
    match.x = static_cast<std::uint16_t>(object.tileX);
    match.y = static_cast<std::uint16_t>(object.tileY);
    match.flags = kFindUnitsAndBuildings;
    match.race = 255;
    match.classId = static_cast<std::uint16_t>(in->A());
    match.finishedOnly = 1;
    const auto radius = static_cast<std::int16_t>(static_cast<std::uint16_t>(in->B()));
    CWVisualObject* found = SelectBestInRadius(object.tileX, object.tileY, radius, SelectNearestMatching,
                                               reinterpret_cast<std::uintptr_t>(&match), object.kingdom);
    if (!found)
        return false;
    // The high half of `b` is kept: 0x00050000 with handle 0x0123 becomes 0x00050123.
    out->SetB((out->B() & 0xFFFF0000u) | found->GetHandle());
    return true;
}

bool TryRescue(CWVisualObject& object) {
    TShortRect ring;
    object.GetSurroundRect(ring);
    CWVisualObject* rescuer = FindObjectInRect(ring, FilterRescuer, 0, 0);
    if (!rescuer)
        return false;
    object.ChangeKingdom(rescuer->kingdom);
    return true;
}
