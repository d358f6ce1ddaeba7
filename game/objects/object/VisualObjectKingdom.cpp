// The root game object's change of kingdom: the common work of a capture, a
// conversion, a rescue or a bribe, which units and buildings extend.
#include "game/objects/object/VisualObject.h"

#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ContainedWalk.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameMap.h"

namespace {

constexpr std::uint8_t kKeepColouring = 255;

bool CountsInBlock(const CWVisualObject& object) {
    return (object.GetFlags() & (kObjUnit | kObjBuilding)) != 0 && object.mapBlock &&
           object.kingdom < kMapKingdoms;
}

// The object's kingdom stops counting in its map block (never below 0).
void UncountInBlock(CWVisualObject& object) {
    if (!CountsInBlock(object))
        return;
    TMapBlock& block = *object.mapBlock;
    std::uint16_t& count = block.kingdomCount[object.kingdom];
    if (count != 0 && --count == 0)
        block.kingdomMask = static_cast<std::uint16_t>(block.kingdomMask & ~(1u << object.kingdom));
}

// The object's kingdom counts in its map block.
void CountInBlock(CWVisualObject& object) {
    if (!CountsInBlock(object))
        return;
    TMapBlock& block = *object.mapBlock;
    if (block.kingdomCount[object.kingdom]++ == 0)
        block.kingdomMask = static_cast<std::uint16_t>(block.kingdomMask | (1u << object.kingdom));
}

// The stop order; the flag that survives it is cleared again when the object
// did not have it before.
void StopObject(CWVisualObject& object) {
    const bool kept = (object.GetFlags() & kObjKeptOnStop) != 0;
    object.UsePower(FindOrderDef("stop"));
    if (!kept)
        object.ClearFlags(kObjKeptOnStop);
}

bool IsSelectedWithOthers(const CWVisualObject& object) {
    if (!(object.GetFlags() & kObjSelected))
        return false;
    const ObjList* selection = GetViewServices().GetSelectionList();
    return selection && selection->GetCount() > 1;
}

} // namespace

std::uint32_t CWVisualObject::ChangeKingdom(std::uint8_t newKingdom) {
    if (newKingdom == kingdom)
        return 1;
    if (!GetKingdom(newKingdom)) {
        // Nature is set up when first needed; no other kingdom is.
        if (newKingdom != kKingdomNature || !InitKingdom(kKingdomNature, "Nature", "Nature", 0))
            return 0;
    }

    StopObject(*this);
    CAiServices& ai = GetAiServices();
    ObjDestroyed(definition);
    if (ai.HasAiManager())
        ai.OnUnitEvent(*this);

    UncountInBlock(*this);
    if (kingdom != 0)
        RemoveKingdomObject(this, 0);
    if (newKingdom != 0)
        AddKingdomObject(this, newKingdom);
    kingdom = newKingdom;
    CountInBlock(*this);

    // The class's definition in the new kingdom's block.
    ChangeObjectDef(UseObjectDef(GetClassId(), race, kingdom));
    if (currentCmd && currentCmd->Id() == kCmdIdle && raceDef)
        SetDrawDef(raceDef->pictures[PIC_IDLE], kKeepColouring, 0, 0);
    ObjCreated(definition);
    if (ai.HasAiManager())
        ai.OnBuildingEvent(*this, kAiEventKingdomChanged);

    // The local player's view of it, and what it reveals for its new kingdom.
    const std::uint8_t local = GetGameSettings().localKingdom;
    SetSightActive(IsAlliedWith(local) != 0);
    if ((m_flags & kObjUnit) || ((m_flags & kObjBuilding) && GetBuildingServices().IsBuildingComplete(*this)))
        SetSightRadius(sightRadius);
    ExploreAround();

    // What it holds changes with it, except what belongs to no kingdom.
    CContainedWalk walk(*this);
    while (CWVisualObject* inside = walk.Next()) {
        if (inside->kingdom != 0)
            inside->ChangeKingdom(kingdom);
    }

    if (!TestDiplomacy(kingdom, local, kDiploSharedUnits) && IsSelectedWithOthers(*this))
        GetViewServices().DeselectObject(*this);

    StopObject(*this);
    OnStateChanged(1);
    Invalidate(nullptr);
    return 1;
}
