// The diplomacy rules between kingdoms: how a relation changes on a wish,
// what the local player is told, how vision follows, and which objects a
// kingdom takes for enemies. The matrix itself lives with the kingdom table
// (Kingdoms.cpp), with which it is saved.
#include "game/objects/object/DiplomacyMatrix.h"

#include "gamedata/defs/Strings.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/DataText.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char kMessageSection[] = "viewmsg";

// The bits that each rule clears on both sides before it sets its relation.
constexpr std::uint32_t kClearedByWar =
    kDiploSharedVision | kDiploSharedResources | kDiploSharedUnits | kDiploNeutral | kDiploAlly;
constexpr std::uint32_t kClearedByNeutrality =
    kDiploSharedVision | kDiploSharedResources | kDiploSharedUnits | kDiploEnemy | kDiploAlly;
constexpr std::uint32_t kClearedByAlliance =
    kDiploSharedResources | kDiploSharedUnits | kDiploEnemy | kDiploNeutral;

// Classes that the hostility tests single out.
constexpr std::uint16_t kClassFirstTower = 39; // tower_stone, tower_wood, tower_wood2, tower_stone2
constexpr std::uint16_t kClassLastTower = 42;
constexpr std::uint16_t kClassBird = 112;
constexpr std::uint16_t kClassEagle = 119;
constexpr std::uint16_t kClassDummy = 133;

bool IsTower(std::uint16_t classId) {
    return classId >= kClassFirstTower && classId <= kClassLastTower;
}

bool IsDiplomacyKingdom(std::uint32_t k) {
    return k < static_cast<std::uint32_t>(kDiplomacyKingdoms);
}

bool IsComplete(CWVisualObject& object) {
    return GetBuildingServices().IsBuildingComplete(object);
}

// The message key for the local player: the first relation or wish that
// the change newly sets.
const char* PickMessageKey(std::uint32_t before, std::uint32_t after) {
    struct TKey {
        std::uint32_t bit;
        const char* key;
    };
    static const TKey kKeys[] = {
        {kDiploEnemy, "player_enemy"},
        {kDiploNeutral, "player_neutral"},
        {kDiploAlly, "player_ally"},
        {kDiploWantEnemy, "player_want_enemy"},
        {kDiploWantNeutral, "player_want_neutral"},
        {kDiploWantAlly, "player_want_ally"},
    };
    for (const TKey& k : kKeys) {
        if ((after & k.bit) && !(before & k.bit))
            return k.key;
    }
    return nullptr;
}

// A kingdom that no longer lets the local player command its units: with
// more than one object selected, the selected objects of that kingdom leave
// the selection. (The selection is the local player's: this changes nothing
// that the simulation reads.)
void DeselectKingdom(std::uint32_t kingdom) {
    std::vector<CWVisualObject*> selected;
    for (std::uint32_t handle = 1; handle < kObjectTableSize; ++handle) {
        CWVisualObject* object = GetObjectByHandle(static_cast<TObjectHandle>(handle));
        if (object && (object->GetFlags() & kObjSelected))
            selected.push_back(object);
    }
    if (selected.size() <= 1)
        return;
    for (CWVisualObject* object : selected) {
        if (object->kingdom == kingdom)
            GetViewServices().DeselectObject(*object);
    }
}

void TellLocalPlayer(std::uint32_t a, std::uint32_t before, std::uint32_t after) {
    const char* key = PickMessageKey(before, after);
    if (!key)
        return;
    const std::string format = GetString(kMessageSection, key, 0);
    const TKingdom* k = GetKingdom(a);
    std::string player;
    if (k) {
        const TKingdom copy = *k;
        player.assign(copy.player, strnlen(copy.player, sizeof copy.player));
    }
    const std::string text = FormatDataText(format.c_str(), {player});
    GetViewServices().AddMessage(text.c_str(), kViewMessageColour);
}

// Every object of the table that belongs to the kingdom, in handle order.
std::vector<CWVisualObject*> ObjectsOfKingdom(std::uint32_t kingdom) {
    std::vector<CWVisualObject*> objects;
    for (std::uint32_t handle = 1; handle < kObjectTableSize; ++handle) {
        CWVisualObject* object = GetObjectByHandle(static_cast<TObjectHandle>(handle));
        if (object && object->kingdom == kingdom)
            objects.push_back(object);
    }
    return objects;
}

} // namespace

void ChangeDiplomacy(std::uint32_t a, std::uint32_t b, std::uint32_t flags) {
    if (!IsDiplomacyKingdom(a) || !IsDiplomacyKingdom(b))
        return;
    std::uint32_t n = flags;
    std::uint32_t o = GetDiplomacy(b, a);
    const std::uint32_t p = GetDiplomacy(a, b);
    if (n == o && n == p)
        return;

    if (((o | n) & kDiploWantEnemy) && !(n & kDiploEnemy)) {
        // One side's wish is enough for war.
        n = (n & ~kClearedByWar) | kDiploEnemy;
        o = (o & ~kClearedByWar) | kDiploEnemy;
    } else if (((n & kDiploWantNeutral) && (o & kDiploWantNeutral) && !(n & kDiploNeutral)) ||
               ((n & kDiploAlly) && ((o | n) & kDiploWantNeutral))) {
        // Both sides wish peace, or an ally's single wish ends the alliance.
        n = (n & ~kClearedByNeutrality) | kDiploNeutral;
        o = (o & ~kClearedByNeutrality) | kDiploNeutral;
    } else if ((n & kDiploWantAlly) && (o & kDiploWantAlly) && !(n & kDiploAlly)) {
        n = (n & ~kClearedByAlliance) | kDiploAlly | kDiploSharedVision;
        o = (o & ~kClearedByAlliance) | kDiploAlly | kDiploSharedVision;
    }

    ApplySharedVision(a, b, (n & kDiploSharedVision) != 0);
    ApplySharedVision(b, a, (o & kDiploSharedVision) != 0);
    SetDiplomacy(a, b, n);
    SetDiplomacy(b, a, o);

    if (b == GetGameSettings().localKingdom) {
        if (!(flags & kDiploSharedUnits))
            DeselectKingdom(a);
        TellLocalPlayer(a, p, n);
    }
    CheckDefeatedPlayers();
    ReapplyBuildingEffects();
}

void ApplySharedVision(std::uint32_t a, std::uint32_t b, bool on) {
    if (!IsDiplomacyKingdom(a) || !IsDiplomacyKingdom(b))
        return;
    const bool had = TestDiplomacy(a, b, kDiploSharedVision) != 0;
    const bool local = b == GetGameSettings().localKingdom;
    if (GetGameSettings().fogOfWar && local && on != had) {
        for (CWVisualObject* object : ObjectsOfKingdom(a)) {
            if (on) {
                // A fake leaves the fog by destroying itself: nothing more of
                // it is touched then.
                const TObjectHandle handle = object->GetHandle();
                if (object->GetFlags() & kObjFogged) {
                    object->SetFogged(false);
                    if (GetObjectByHandle(handle) != object)
                        continue;
                }
                if (object->allianceOverrides[b] != 0)
                    continue;
                if (!(object->GetFlags() & kObjBuilding) || IsComplete(*object))
                    object->currentSight = object->sightRadius;
                object->SetSightActive(true);
            } else {
                if (object->allianceOverrides[b] != 0)
                    continue;
                object->SetSightActive(false);
                if (!(object->GetFlags() & kObjFogged))
                    object->SetFogged(true);
            }
        }
    }
    if (on)
        ShareVision(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
}

bool HasSharedVictory(std::uint32_t kingdom) {
    return TestDiplomacy(kingdom, kingdom, kDiploSharedVictory) != 0;
}

bool HaveSharedVictory(std::uint32_t a, std::uint32_t b) {
    return HasSharedVictory(a) && HasSharedVictory(b);
}

bool IsHostileObject(std::uint32_t kingdom, CWVisualObject* object) {
    if (!object)
        return false;
    const std::uint16_t classId = object->GetClassId();
    const std::uint32_t owner = object->kingdom;
    // A kingdom's own training dummy is a target for its computer player.
    if (classId == kClassDummy) {
        return IsComplete(*object) && IsDiplomacyKingdom(kingdom) &&
               GetAiServices().HasComputerPlayer(static_cast<std::uint8_t>(kingdom));
    }
    // Otherwise a kingdom's own objects are never hostile to it: its entry
    // towards itself holds its own settings, not an alliance, so the rules
    // below would make its own towers and aggressive units enemies.
    if (owner == kingdom)
        return false;
    if (IsTower(classId))
        return !TestDiplomacy(kingdom, owner, kDiploAlly);
    if (classId == kClassBird || classId == kClassEagle)
        return false;
    const std::uint32_t flags = object->GetFlags();
    if (flags & kObjBuilding)
        return TestDiplomacy(kingdom, owner, kDiploEnemy) != 0;
    if (!(flags & kObjUnit))
        return false;
    if (flags & kObjRescuable)
        return !TestDiplomacy(kingdom, owner, kDiploAlly);
    return TestDiplomacy(kingdom, owner, kDiploEnemy) != 0;
}

bool IsHostileBuilding(std::uint32_t kingdom, CWVisualObject* object) {
    if (!object || !(object->GetFlags() & kObjBuilding) || object->Query(kQueryNotCapturable, 0) != 0)
        return false;
    if (IsTower(object->GetClassId()))
        return !TestDiplomacy(kingdom, object->kingdom, kDiploAlly);
    return TestDiplomacy(kingdom, object->kingdom, kDiploEnemy) != 0;
}

bool IsObjectFriendOf(CWVisualObject* object, std::uint8_t kingdom) {
    return object && object->IsFriendOf(kingdom) != 0;
}
