#include "game/objects/core/ObjectFactory.h"

#include "engine/graphics/Image.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/programs/CommandMarkers.h"
#include "game/objects/programs/FogRevealer.h"
#include "game/objects/programs/TreeSelection.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/support/DebugLog.h"

#include <array>
#include <new>

namespace {

const char kNatureName[] = "Nature";
const char kMessageSection[] = "viewmsg";
const char kPopulationLimitKey[] = "poplimit1";   // the kingdom needs more housing
const char kPopulationMaximumKey[] = "poplimit2"; // the kingdom is at its population maximum
const char kCreateFailedFormat[] = "Fail to create object: %s\n";

// Which subsystem makes each kind, 0 to 143: N no class, C the object core,
// U units, missiles and spells, B buildings, items and map features.
constexpr char kKindOwners[] =
    "N"               // 0 none
    "UUUUUUUU"        // 1-8 peon ... knight
    "N"               // 9 samurai
    "UUUUUUUUUU"      // 10-19 horse_archer ... catapult
    "UUUUUUUUUU"      // 20-29 hcatapult ... enichar
    "UUUUUUUUU"       // 30-38 jinn ... messiah
    "BBBBB"           // 39-43 towers
    "BBBBBBBBBBBBB"   // 44-56 castle ... academy
    "N"               // 57 shipyard
    "BBBBBBBBBBBBBBB" // 58-72 blacksmith ... magicgateway
    "B"               // 73 evilcastle
    "U"               // 74 arrow
    "N"               // 75 cursor
    "BCB"             // 76 res_gold, 77 fog_revealer, 78 res_stone
    "BBB"             // 79-81 items
    "CBB"             // 82 animation, 83 ruin, 84 cloud
    "NNBNN"           // 85 open_next_map, 86 not used, 87 debris, 88 not used, 89 explosion
    "CCCCCC"          // 90-95 command markers
    "UCUCC"           // 96 cannon, 97 command_default, 98 fire_rain, 99 command_repair, 100 command_guard
    "UCBBUB" // 101 lightning, 102 treeselection, 103 item_scroll, 104 item_magic, 105 magic, 106 item_health
    "CCC"    // 107 ground_object, 108 ground_patch, 109 command_spell
    "UNU"    // 110 cow, 111 fish, 112 bird
    "CCBU"   // 113 command_unload, 114 command_trade, 115 fishpatch, 116 crusadeanchor
    "BBUUU"  // 117 fakebuilding, 118 fakeresource, 119 eagle, 120 bolt, 121 flame_bolt
    "CCUB"   // 122 visualobject, 123 command_explore, 124 freeze_bolt, 125 item_soul
    "CCCC"   // 126-129 command markers
    "UCUBUB" // 130 whirlpool, 131 sound_object, 132 flame_ball, 133 dummy, 134 rocket_arrow, 135 item_flag
    "UCCC"   // 136 fishing_boat, 137 command_fishing, 138 command_attackground, 139 enemy_ground
    "BBCB";  // 140 fakewall, 141 fakeitem, 142 rally_flag, 143 fakegate
static_assert(sizeof kKindOwners - 1 == kLastObjectKind + 1, "one owner for each kind 0-143");

// The object core's own classes, by kind. Kinds of the core whose classes
// are not listed make nothing.
CWVisualObject* ConstructCoreObject(std::uint16_t kind) {
    switch (kind) {
    case kKindVisualObject:
        return new (std::nothrow) CWVisualObject();
    case kKindSoundObject:
        return new (std::nothrow) CWSoundObject();
    case kKindFogRevealer:
        return new (std::nothrow) CWFogRevealer();
    case kKindAnimation:
        return new (std::nothrow) CWAnimation();
    case kKindGroundObject:
        return new (std::nothrow) CWGroundObject();
    case kKindGroundPatch:
        return new (std::nothrow) CWGroundPatch();
    case kKindRallyFlag:
        return new (std::nothrow) CWRallyFlag();
    case kKindTreeSelection:
        return new (std::nothrow) CWTreeselection();
    default:
        return ConstructCommandMarker(kind);
    }
}

bool IsLocalKingdom(std::uint8_t kingdom) {
    return kingdom == GetGameSettings().localKingdom;
}

void TellLocalPlayer(std::uint8_t kingdom, const char* text) {
    if (IsLocalKingdom(kingdom))
        GetViewServices().AddMessage(text, kViewMessageColour);
}

// The footprint of a building of the kind at (x, y): the object box of the
// draw definition of its race part's current picture (at least one cell
// each way). True when every cell lies in the map and none is occupied.
bool IsFootprintFree(std::uint16_t kind, std::uint8_t kingdom, std::uint8_t race, std::int32_t x,
                     std::int32_t y) {
    const TObjectDef* definition = FindObjectDef(kind, kingdom);
    const tagRaceDef* part = definition ? GetRaceDef(definition, race) : nullptr;
    const tagDrawDef* picture = part ? part->pictures[PIC_CURRENT] : nullptr;
    const std::int32_t width = picture && picture->objWidth > 0 ? picture->objWidth : 1;
    const std::int32_t height = picture && picture->objHeight > 0 ? picture->objHeight : 1;
    for (std::int32_t cy = y; cy < y + height; ++cy) {
        for (std::int32_t cx = x; cx < x + width; ++cx) {
            const TMapCell* cell = GetMapCell(cx, cy);
            if (!cell || (cell->word & kCellOccupied))
                return false;
        }
    }
    return true;
}

bool IsCostFree(const std::uint32_t cost[kSpentResources]) {
    for (int resource = 0; resource < kSpentResources; ++resource)
        if (cost[resource] != 0)
            return false;
    return true;
}

void* MakeGameObjectByKind(std::uint16_t kind) {
    CTimedObject* object = CreateObject(kind, nullptr, kCreateConstructOnly);
    return object;
}

} // namespace

EObjectKindOwner GetObjectKindOwner(std::uint16_t kind) {
    if (kind > kLastObjectKind)
        return kKindNoClass;
    switch (kKindOwners[kind]) {
    case 'C':
        return kKindCore;
    case 'U':
        return kKindUnits;
    case 'B':
        return kKindBuildings;
    default:
        return kKindNoClass;
    }
}

CWVisualObject* ConstructObject(std::uint16_t kind) {
    CWVisualObject* object = nullptr;
    switch (GetObjectKindOwner(kind)) {
    case kKindCore:
        object = ConstructCoreObject(kind);
        break;
    case kKindUnits:
        object = GetUnitServices().ConstructObject(kind);
        break;
    case kKindBuildings:
        object = GetBuildingServices().ConstructObject(kind);
        break;
    case kKindNoClass:
        break;
    }
    if (object)
        object->SetKind(kind);
    return object;
}

CWVisualObject* CreateObject(std::uint16_t kind, tagObjCreateData* createData, std::uint32_t flags) {
    const bool constructOnly = (flags & kCreateConstructOnly) != 0;
    if (!createData && !constructOnly)
        return nullptr;

    // The kingdom of the record must be in use; Nature is set up on the spot.
    const std::uint8_t kingdom = createData ? createData->owner : 0;
    if (kingdom != 0 && !GetKingdom(kingdom)) {
        if (kingdom != kKingdomNature)
            return nullptr;
        InitKingdom(kKingdomNature, kNatureName, kNatureName, 0);
    }

    CWVisualObject* object = ConstructObject(kind);
    if (constructOnly || !object)
        return object;

    const std::uint8_t race = createData->race;

    // Population: a counted unit of a kingdom at its limit is refused.
    if (!(flags & (kCreateLocal | kCreateNoPopulationCheck)) && kingdom != 0 &&
        (object->GetFlags() & kObjUnit) && object->Query(kQueryOutsidePopulation, 0) == 0 &&
        IsPopulationFull(kingdom)) {
        if (const TKingdom* record = GetKingdom(kingdom)) {
            const char* key =
                record->popLimit >= record->housingCapacity ? kPopulationMaximumKey : kPopulationLimitKey;
            TellLocalPlayer(kingdom, GetString(kMessageSection, key, 0));
        }
        delete object;
        return nullptr;
    }

    // Placement: a building's footprint must lie on free cells of the map.
    if ((object->GetFlags() & kObjBuilding) && kind != kKindField && kind != kKindBridge &&
        !(flags & (kCreateLocal | kCreateNoPlacementCheck)) && !(object->GetFlags() & kObjNoPlacementCheck) &&
        IsScenarioLoaded() && !IsFootprintFree(kind, kingdom, race, createData->x, createData->y)) {
        delete object;
        return nullptr;
    }

    // Cost: the kingdom pays for the object.
    CTreasury* paidFrom = nullptr;
    std::uint32_t cost[kSpentResources] = {};
    if (kingdom != 0 && IsScenarioLoaded() && !(flags & (kCreateLocal | kCreateNoCost))) {
        const TObjectDef* definition = FindObjectDef(kind, kingdom);
        GetRaceCost(definition, race, cost);
        CTreasury* treasury = GetKingdomTreasury(kingdom);
        const bool affordable = treasury ? treasury->CanAffordObject(definition, race) : IsCostFree(cost);
        if (!affordable) {
            if (treasury)
                TellLocalPlayer(kingdom, treasury->GetShortageMessage(cost));
            delete object;
            return nullptr;
        }
        if (treasury) {
            treasury->SpendAll(cost);
            paidFrom = treasury;
        }
    }

    // Init sees the factory's low flags in the record's flags for its time.
    const std::uint32_t recordFlags = createData->flags;
    createData->flags |= flags & 0xFFFF;
    createData->classId = kind;
    if (flags & kCreateLocal)
        createData->number = kNoHandleRequested;
    const std::uint32_t failed = object->Init(createData);
    createData->flags = recordFlags;
    if (failed) {
        // An object that refuses to begin (a second crusade while one is
        // still marching) gives its kingdom back what it was paid with.
        if (paidFrom)
            paidFrom->AddAll(cost);
        object->SetFlags(kObjFailedCreation);
        DestroyObject(object);
        DebugLogPrintf(kCreateFailedFormat, GetClass(kind));
        return nullptr;
    }

    if (!(flags & kCreateLocal))
        ObjCreated(object->definition);

    // A building asked for as already built is completed.
    if ((object->GetFlags() & kObjBuilding) && !(object->GetFlags() & kObjNoCompletion) &&
        (flags & kCreateBuilt) && !GetBuildingServices().IsBuildingComplete(*object)) {
        const std::int32_t buildTime = object->raceDef ? object->raceDef->buildTime : 0;
        GetBuildingServices().SetBuildProgress(*object,
                                               buildTime > 0 ? static_cast<std::uint32_t>(buildTime) : 0);
        if (object->drawState)
            object->drawState->SetFrame(0, 0);
        GetBuildingServices().CompleteBuilding(*object);
    }
    return object;
}

void DestroyObject(CWVisualObject* object, std::uint32_t) {
    if (!object || object->IsBeingDestroyed())
        return;
    object->MarkBeingDestroyed();
    TObjectDef* definition = object->definition;
    const bool uncounted = (object->GetFlags() & (kObjUnit | kObjNotOnMap)) != 0;
    object->Done();
    delete object;
    if (!uncounted && definition)
        ObjDestroyed(definition);
}

const TSaveTypeOps& GetGameObjectSaveOps() {
    static const TSaveTypeOps ops = [] {
        TSaveTypeOps made = MakeTimedSaveTypeOps(nullptr);
        made.makeByKind = MakeGameObjectByKind;
        // A derived class may refuse its own fields after the root's record
        // put the object into the world: it is taken out again first.
        made.discard = [](void* object) {
            auto* gameObject = static_cast<CWVisualObject*>(static_cast<CTimedObject*>(object));
            gameObject->UndoLoad();
            delete gameObject;
        };
        return made;
    }();
    return ops;
}
