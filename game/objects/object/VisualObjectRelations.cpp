// The root game object's events, names, ambient sound, manna, placement
// test and relations to the kingdoms. The state snapshot is in
// VisualObjectSnapshot.cpp.
#include "game/objects/object/VisualObject.h"

#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/SoundDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectText.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameMap.h"

#include <cstring>
#include <new>

namespace {

// Event 257: place the object by a pixel rectangle (its top-left corner).
constexpr std::uint32_t kEventPlaceByRect = 257;

// The owner text of an object whose kingdom is not in use.
constexpr char kNoOwnerText[] = "";

// Ambient sound modes.
constexpr std::uint8_t kAmbientFixedPeriod = 0;
constexpr std::uint8_t kAmbientRandomPeriod = 2;
constexpr std::uint16_t kMsgAmbientSound = 8201;
// The tag of the ambient sound's first random delay in the random trace.
constexpr std::int32_t kAmbientRandomTag = 0;

// Sounds of a non-looping kind stay silent while this flag is set.
constexpr std::uint32_t kObjSoundHeld = 0x800000;

// Manna regrows on the shared aligned one-second tick.
constexpr std::uint32_t kMannaTickPeriod = 1000;
constexpr std::uint16_t kMsgMannaRegeneration = 16400;
// While a caster casts one of these spells with enough manna for it, its
// manna does not grow.
constexpr int kSpellTrain = 18;
constexpr int kSpellHeal = 2;

// Spell effects under which an object neither regrows manna nor is anybody's
// friend.
constexpr std::uint8_t kEffectNoFriendA = 6;
constexpr std::uint8_t kEffectNoFriendB = 14;

// CanPlaceAt mode bit: the site need not have been seen.
constexpr std::uint32_t kPlaceUnseen = 0x2;

// Override values: 0 by the rules, 1 yes, any other value no.
constexpr std::uint8_t kOverrideNone = 0;
constexpr std::uint8_t kOverrideYes = 1;

// OnStateChanged argument of a change of the command overrides.
constexpr std::uint32_t kStateOrders = 1;

std::uint32_t EffectBit(std::uint8_t effect) {
    return 1u << effect;
}

bool IsOverrideKingdom(std::uint8_t kingdom) {
    return kingdom < kObjectKingdoms;
}

// A copy of a fixed-size text of a definition, which need not be
// terminated; null for an empty one.
char* CopyFixedText(const char* text, std::size_t size) {
    char buffer[64] = {};
    const std::size_t length = ::strnlen(text, size < sizeof(buffer) ? size : sizeof(buffer) - 1);
    std::memcpy(buffer, text, length);
    return CopyObjectText(buffer);
}

// True when a corner of the cell (x, y) is explored by the player.
bool IsCellCornerExplored(std::int32_t x, std::int32_t y, std::uint8_t player) {
    return IsCornerExplored(x, y, player) || IsCornerExplored(x + 1, y, player) ||
           IsCornerExplored(x, y + 1, player) || IsCornerExplored(x + 1, y + 1, player);
}

// True when no corner of any cell of the object's footprint is explored by
// the local player: the object's sounds are not heard.
bool IsHiddenFromLocalPlayer(const CWVisualObject& object) {
    const std::uint8_t local = GetGameSettings().localKingdom;
    TShortRect rect;
    object.GetTileRect(rect);
    for (std::int32_t y = rect.top; y <= rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x <= rect.right; ++x) {
            if (IsCellCornerExplored(x, y, local))
                return false;
        }
    }
    return true;
}

} // namespace

// ---- Events ----

std::uintptr_t CWVisualObject::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t) {
    // The rectangle comes by address; an event without one places nothing.
    if (id != kEventPlaceByRect || a == 0)
        return 0;
    Invalidate(nullptr);
    TShortRect rect = *reinterpret_cast<const TShortRect*>(a);
    const std::int16_t x = rect.left < rect.right ? rect.left : rect.right;
    const std::int16_t y = rect.top < rect.bottom ? rect.top : rect.bottom;
    tileX = static_cast<std::int16_t>(x / 32 - width / 2);
    tileY = static_cast<std::int16_t>(y / 32 - length / 2);
    pixelX = static_cast<std::int16_t>(tileX * 32);
    pixelY = static_cast<std::int16_t>(tileY * 32);
    Invalidate(nullptr);
    return 0;
}

tagObjCreateData* CWVisualObject::MakeCreateData() {
    auto* record = new (std::nothrow) tagObjCreateData();
    if (record)
        CreateObjData(*record, tileX, tileY, GetClassId(), race, kingdom, 0);
    return record;
}

// ---- Names ----

const char* CWVisualObject::GetOwnerName() {
    if (ownerName)
        return ownerName;
    const TKingdom* record = GetKingdomRecord();
    if (!record)
        return kNoOwnerText;
    return record->name;
}

const char* CWVisualObject::GetDisplayName() {
    if (displayName)
        return displayName;
    return raceDef ? raceDef->displayName : kNoOwnerText;
}

void CWVisualObject::SetOwnerName(const char* text) {
    FreeObjectText(ownerName);
    ownerName = CopyObjectText(text);
}

void CWVisualObject::SetDisplayName(const char* text) {
    FreeObjectText(displayName);
    displayName = CopyObjectText(text);
}

void CWVisualObject::SetAmbientSound(const char* name) {
    FreeObjectText(ambientSoundName);
    ambientSoundName = CopyObjectText(name);
}

void CWVisualObject::MakeNamed() {
    SetFlags(kObjNamed);
    if (!ownerName && raceDef)
        ownerName = CopyFixedText(raceDef->displayName, sizeof(raceDef->displayName));
    OnStateChanged(0);
}

// ---- Sounds ----

void CWVisualObject::PlayObjectSound(const tagSoundDef* sound, const char* soundId, std::uint32_t a,
                                     TObjectHandle handle, std::uint32_t b, std::uint32_t loop) {
    const TGameSettings& settings = GetGameSettings();
    if ((loop == 0 && (m_flags & kObjSoundHeld)) || !settings.gameRunning)
        return;
    if (!sound)
        sound = FindSoundDef(soundId);
    if (!sound)
        return;
    if (IsFogged())
        return;
    if (!settings.allSoundsAudible && IsHiddenFromLocalPlayer(*this))
        return;

    EObjectSoundChannel channel;
    if (loop != 0)
        channel = kSoundChannelLooped;
    else if (m_flags & kObjBuilding)
        channel = kSoundChannelBuilding;
    else if (m_flags & kObjUnit)
        channel = kSoundChannelUnit;
    else
        return;
    std::int16_t x = 0;
    std::int16_t y = 0;
    GetPosition(x, y);
    CViewServices& view = GetViewServices();
    const TShortPoint centre = view.GetCenterCell();
    view.PlayObjectSoundAt(channel, sound, static_cast<std::int16_t>(x - centre.x),
                           static_cast<std::int16_t>(y - centre.y), a, handle, b);
}

void CWVisualObject::StartAmbientSound() {
    if (!ambientSoundName)
        return;
    std::uint32_t delay = 1;
    if (ambientRandomStart != 0) {
        if (ambientMode == kAmbientFixedPeriod) {
            delay = static_cast<std::uint32_t>(ambientPeriod) * 1000;
        } else if (ambientMode == kAmbientRandomPeriod) {
            // Posting the message is simulation state: the delay is drawn
            // from the game's sequence on every machine alike.
            delay = static_cast<std::uint32_t>(
                GetGameRandom(static_cast<std::int32_t>(ambientMinPeriod) * 1000,
                              static_cast<std::int32_t>(ambientMaxPeriod) * 1000, kAmbientRandomTag));
        }
    }
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, delay, kMsgAmbientSound, 0, 0);
}

// ---- Manna ----

void CWVisualObject::SetManna(std::uint16_t value) {
    manna = value;
    OnStateChanged(0);
}

std::uint32_t CWVisualObject::CanRegenerateManna() {
    if (spellEffects & (EffectBit(kEffectNoFriendA) | EffectBit(kEffectNoFriendB)))
        return 0;
    if (currentCmd && currentCmd->Id() == kCmdSpell) {
        const auto spell = static_cast<int>(currentCmd->A());
        if ((spell == kSpellTrain || spell == kSpellHeal) &&
            manna >= GetUnitServices().GetSpellManaCost(spell, this))
            return 0;
    }
    return 1;
}

void CWVisualObject::SetMaxManna(std::uint16_t value) {
    if (maxManna != 0 && value == 0) {
        if (CTickSource* source = GetTickSource(kMannaTickPeriod, 1))
            source->Unsubscribe(this);
    } else if (maxManna == 0 && value != 0) {
        if (CTickSource* source = GetTickSource(kMannaTickPeriod, 1))
            source->Subscribe(this, kMsgMannaRegeneration, 0, 0);
    }
    maxManna = value;
    OnStateChanged(0);
}

// ---- Placement ----

std::uint32_t CWVisualObject::CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) {
    bool seen = false;
    for (std::int32_t dy = 0; dy < length; ++dy) {
        for (std::int32_t dx = 0; dx < width; ++dx) {
            const std::int32_t cx = x + dx;
            const std::int32_t cy = y + dy;
            if (!IsCellInMap(cx, cy))
                return 0;
            if (!CanStandAt(TShortPoint{static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy)}))
                return 0;
            if (!seen && IsCellCornerExplored(cx, cy, kingdom))
                seen = true;
        }
    }
    // A kingdom places only where it has seen some of the site.
    if (mode & kPlaceUnseen)
        return 1;
    return seen ? 1 : 0;
}

// ---- Relations ----

std::uint32_t CWVisualObject::IsAlliedWith(std::uint8_t other) {
    if (IsOverrideKingdom(other) && allianceOverrides[other] != kOverrideNone)
        return allianceOverrides[other] == kOverrideYes ? 1 : 0;
    // 0 is the answer of an object that serves nobody as a spy.
    const std::uint8_t master = GetSpyMasterKingdom();
    if (master != 0 && master == other)
        return 1;
    return TestDiplomacy(kingdom, other, kDiploSharedVision) != 0 ? 1 : 0;
}

void CWVisualObject::SetAllianceOverride(std::uint8_t other, std::uint8_t value) {
    if (!IsOverrideKingdom(other))
        return;
    allianceOverrides[other] = value;
    // The local player sees through the object only while allied with it;
    // its surroundings are explored for its kingdom.
    SetSightActive(IsAlliedWith(GetGameSettings().localKingdom) != 0);
    ExploreAround();
}

std::uint32_t CWVisualObject::IsFriendOf(std::uint8_t other) {
    if (GetGameSettings().peace != 0 || (m_flags & kObjNeverFriend))
        return 0;
    if (program && program->Kind() == kProgBerserk)
        return 0;
    if (spellEffects & (EffectBit(kEffectNoFriendA) | EffectBit(kEffectNoFriendB)))
        return 0;
    if (IsOverrideKingdom(other) && commandOverrides[other] != kOverrideNone)
        return commandOverrides[other] == kOverrideYes ? 1 : 0;
    const std::uint8_t master = GetSpyMasterKingdom();
    if (master != 0 && master == other)
        return 1;
    if (TestDiplomacy(kingdom, other, kDiploSharedUnits) != 0)
        return 1;
    return master != 0 && TestDiplomacy(master, other, kDiploSharedUnits) != 0 ? 1 : 0;
}

void CWVisualObject::SetFriendOverride(std::uint8_t other, std::uint8_t value) {
    if (!IsOverrideKingdom(other))
        return;
    commandOverrides[other] = value;
    // A selection of several objects keeps only those the local player may
    // command.
    CViewServices& view = GetViewServices();
    const ObjList* selection = view.GetSelectionList();
    if ((m_flags & kObjSelected) && selection && selection->GetCount() > 1 &&
        !IsFriendOf(GetGameSettings().localKingdom))
        view.DeselectObject(*this);
    OnStateChanged(kStateOrders);
}
