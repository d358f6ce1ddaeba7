// The root game object's life between the factory and its deletion: Init
// from a create-data record, Done, and its place on the tile grid and in its
// map block's chain.
//
// Init and Done do what the factory and the object table rely on: the
// definition, kingdom and combat values from the record, the tile position
// (clamped into the map) and the block chain, the handle, and on Done the
// release of the handle, the chain and the tick sources. The draw states,
// the contained-objects list, the free-place search, the view registration
// and the object's sight join them with the rest of the placement rules;
// until then the placement operations below do nothing and answer no.
#include "game/objects/object/VisualObject.h"

#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/object/ObjectText.h"
#include "game/objects/world/GameMap.h"

namespace {

// Create flags of the record that Init reads.
constexpr std::uint32_t kRecordInside = 0x4;
constexpr std::uint32_t kRecordFullHealth = 0x40;
constexpr std::uint32_t kRecordFullMaxHealth = 0x80;
constexpr std::uint32_t kRecordRaceAttack = 0x100;
constexpr std::uint32_t kRecordRaceDefence = 0x200;
constexpr std::uint32_t kRecordRaceManna = 0x800;

constexpr std::uint8_t kDefaultSight = 5;
constexpr std::uint8_t kSightFromDefinition = 255;

std::uint16_t FromRecord(std::int16_t value, std::int16_t fallback) {
    return static_cast<std::uint16_t>(value != 0 ? value : fallback);
}

std::int16_t ClampToMap(std::int16_t value) {
    const std::int16_t size = GetMapSize();
    if (value < 0 || size <= 0)
        return 0;
    return value >= size ? static_cast<std::int16_t>(size - 1) : value;
}

} // namespace

std::uint32_t CWVisualObject::Init(tagObjCreateData* data) {
    if (!data)
        return 1;

    // The definition of the class in the kingdom's own block.
    kingdom = data->owner;
    race = data->race;
    definition = FindObjectDef(data->classId, kingdom);
    raceDef = GetRaceDef(definition, race);

    // Combat values from the record, else from the race part.
    const std::int16_t raceHealth = raceDef ? raceDef->health : 0;
    const std::int16_t raceAttack = raceDef ? raceDef->attack : 0;
    const std::int16_t raceDefence = raceDef ? raceDef->defence : 0;
    health = FromRecord(data->health, raceHealth);
    maxHealth = FromRecord(data->maxHealth, raceHealth);
    attack = FromRecord(data->attack, raceAttack);
    defence = FromRecord(data->defence, raceDefence);
    if (data->flags & kRecordFullHealth)
        health = static_cast<std::uint16_t>(raceHealth);
    if (data->flags & kRecordFullMaxHealth)
        maxHealth = static_cast<std::uint16_t>(raceHealth);
    if (data->flags & kRecordRaceAttack)
        attack = static_cast<std::uint16_t>(raceAttack);
    if (data->flags & kRecordRaceDefence)
        defence = static_cast<std::uint16_t>(raceDefence);
    if ((data->flags & kRecordRaceManna) && raceDef)
        manna = maxManna = static_cast<std::uint16_t>(raceDef->maxManna);
    level = 0;
    experience = 0;

    // Sight: 0 takes the default radius, 255 the race part's fog range.
    const std::uint8_t sight = static_cast<std::uint8_t>(data->fogRange & 0xFF);
    sightRadius = sight == 0 ? kDefaultSight : sight;
    if (sight == kSightFromDefinition)
        sightRadius = raceDef ? raceDef->fogRange : kDefaultSight;
    currentSight = sightRadius;

    tileX = data->x;
    tileY = data->y;

    FreeObjectText(ownerName);
    FreeObjectText(displayName);
    FreeObjectText(ambientSoundName);
    ambientMode = 0;
    ambientRandomStart = 0;
    ambientPeriod = ambientMinPeriod = ambientMaxPeriod = 0;

    // The handle: 0 asks for a new one, 65535 for none, any other is taken
    // when it is free (a new one otherwise).
    if (m_handle == 0 && !(data->flags & kRecordInside)) {
        const TObjectHandle requested = data->number;
        if (requested == kNoHandleRequested)
            m_handle = 0;
        else if (requested != 0 && TakeObjectHandle(requested, this))
            m_handle = requested;
        else
            m_handle = AllocObjectHandle(this);
    }

    if (data->flags & kRecordInside) {
        tileX = tileY = 0;
        pixelX = pixelY = 0;
        SetFlags(kObjNotOnMap);
        return 0;
    }

    // On the map: in the block of its clamped tile position, hidden until the
    // view shows it.
    for (std::uint8_t& value : allianceOverrides)
        value = 0;
    for (std::uint8_t& value : commandOverrides)
        value = 0;
    tileX = ClampToMap(tileX);
    tileY = ClampToMap(tileY);
    pixelX = static_cast<std::int16_t>(tileX * 32);
    pixelY = static_cast<std::int16_t>(tileY * 32);
    if (TMapBlock* block = GetMapBlockOfCell(tileX, tileY))
        LinkObjectToBlock(*this, *block, true);
    SetFlags(kObjHidden);
    return 0;
}

void CWVisualObject::Done() {
    const bool onMap = !(m_flags & kObjNotOnMap);
    if (onMap)
        Vacate();
    SetFlags(kObjDying);
    BeforeOrder();
    Slot150();
    if (onMap)
        UnlinkObjectFromBlock(*this, false);
    EndProgram();
    FreeObjectText(ownerName);
    FreeObjectText(displayName);
    SetAmbientSound(nullptr);
    FreeObjectText(ambientSoundName);
    // Only the object's own entry: a handle that names another object is
    // left alone.
    if (m_handle != 0 && GetObjectByHandle(m_handle) == this)
        FreeObjectHandle(m_handle);
    if (GetSubscriptionCount() != 0)
        UnsubscribeFromTickSources(this);
}

// ---- Placement ----

void CWVisualObject::SetTilePosition(std::int16_t, std::int16_t, std::uint32_t) {}

void CWVisualObject::SetPixelPosition(std::int16_t, std::int16_t) {}

void CWVisualObject::UpdateMapBlock() {}

void CWVisualObject::Show() {}

void CWVisualObject::Hide() {}

void CWVisualObject::SetCellBlocked(TShortPoint, bool) {}

bool CWVisualObject::CanStandAt(TShortPoint) {
    return false;
}

void CWVisualObject::SetCellReserved(TShortPoint, bool) {}

bool CWVisualObject::IsCellReserved(TShortPoint) {
    return false;
}

void CWVisualObject::GetTileRect(TShortRect& rect) const {
    rect = TShortRect{};
}

void CWVisualObject::GetSurroundRect(TShortRect& rect) const {
    rect = TShortRect{};
}

void CWVisualObject::GetPixelTileRect(TShortRect& rect) const {
    rect = TShortRect{};
}
