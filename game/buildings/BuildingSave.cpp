// The building's save record, after the kingdom object's: the overlay (u32
// id of an image chunk, type 6), buildDone and buildNeeded (u32 each),
// overlayPeriod (u16), the picture's name with its zero (a single zero
// without one), the eight effects (u32 object ids, type 10), fireLevel (u16),
// fireSoundOn (u32), the pending upgrade's class id (u16, 0 none), seen
// (u32), resistanceTarget (u16), the rally point (two i16), the rally flag
// (u32 object id), busy (u32) and the rally kind (u32: what a new unit does
// at the rally point, so that a loaded game trains to the same place).
#include "game/buildings/Building.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"

#include <cstring>

namespace {

TObjectHandle HandleOfSaved(CSaveReader& reader, std::uint32_t id, bool& ok) {
    if (id == 0 || !reader.IsRemapping())
        return 0;
    void* restored = LoadSavedObject(reader, id, kSaveTypeGameObject);
    if (!restored) {
        ok = false;
        return 0;
    }
    auto* object = static_cast<CWVisualObject*>(static_cast<CTimedObject*>(restored));
    return object->GetHandle();
}

// Reads a zero-ended name into a field of `size` bytes; false when the
// record ends first or the name does not fit.
bool ReadName(CSaveReader& reader, char* field, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        char c = 0;
        if (!reader.ReadSaveField(&c, 1))
            return false;
        field[i] = c;
        if (c == '\0')
            return true;
    }
    return false;
}

} // namespace

std::uint32_t CWBuilding::Save(CSaveWriter& writer) const {
    if (CWKingdomObject::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, writer.AddSaveChunk(overlay, kSaveTypeDrawRecord));
    WriteSaveU32(writer, buildDone);
    WriteSaveU32(writer, buildNeeded);
    WriteSaveU16(writer, overlayPeriod);
    if (drawDef) {
        const std::size_t length = strnlen(drawDef->name, sizeof drawDef->name);
        writer.WriteSaveField(drawDef->name, length);
    }
    WriteSaveU8(writer, 0);
    for (int i = 0; i < kBuildingEffectSlots; ++i) {
        const CWVisualObject* effect = GetEffect(i);
        WriteSaveU32(
            writer,
            effect ? writer.AddSaveChunk(static_cast<const CTimedObject*>(effect), kSaveTypeGameObject) : 0);
    }
    WriteSaveU16(writer, fireLevel);
    WriteSaveU32(writer, fireSoundOn);
    WriteSaveU16(writer, pendingUpgrade ? pendingUpgrade->classId : 0);
    WriteSaveU32(writer, seen);
    WriteSaveU16(writer, static_cast<std::uint16_t>(resistanceTarget));
    WriteSaveU16(writer, static_cast<std::uint16_t>(rallyX));
    WriteSaveU16(writer, static_cast<std::uint16_t>(rallyY));
    const CWVisualObject* flag = GetRallyFlag();
    WriteSaveU32(writer,
                 flag ? writer.AddSaveChunk(static_cast<const CTimedObject*>(flag), kSaveTypeGameObject) : 0);
    WriteSaveU32(writer, busy);
    WriteSaveU32(writer, rallyKind);
    return 0;
}

std::uint32_t CWBuilding::Load(CSaveReader& reader) {
    if (CWKingdomObject::Load(reader) != 0)
        return 1;
    const std::uint32_t overlayId = ReadSaveU32(reader);
    const std::uint32_t savedDone = ReadSaveU32(reader);
    const std::uint32_t savedNeeded = ReadSaveU32(reader);
    const std::uint16_t savedPeriod = ReadSaveU16(reader);
    char name[kBuildingPictureNameSize] = {};
    if (reader.Failed() || !ReadName(reader, name, sizeof name))
        return 1;
    std::uint32_t effectIds[kBuildingEffectSlots];
    for (std::uint32_t& id : effectIds)
        id = ReadSaveU32(reader);
    const std::uint16_t savedFireLevel = ReadSaveU16(reader);
    const std::uint32_t savedFireSound = ReadSaveU32(reader);
    const std::uint16_t upgradeClass = ReadSaveU16(reader);
    const std::uint32_t savedSeen = ReadSaveU32(reader);
    const auto savedTarget = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto savedRallyX = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto savedRallyY = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::uint32_t flagId = ReadSaveU32(reader);
    const std::uint32_t savedBusy = ReadSaveU32(reader);
    const std::uint32_t savedRallyKind = ReadSaveU32(reader);
    if (reader.Failed() || savedFireLevel > 3 || savedRallyKind > kRallyMoveAdvance)
        return 1;

    // Trailing characters not above the blank are cut from the name.
    for (std::size_t n = std::strlen(name); n > 0 && static_cast<unsigned char>(name[n - 1]) <= ' '; --n)
        name[n - 1] = '\0';
    tagDrawDef* picture = name[0] ? FindDrawDef(name) : nullptr;
    if (name[0] && !picture)
        return 1;
    TObjectDef* upgrade = upgradeClass ? FindObjectDef(upgradeClass, kingdom) : nullptr;
    if (upgradeClass && !upgrade)
        return 1;

    CDefImage* loadedOverlay = nullptr;
    if (overlayId != 0 && reader.IsRemapping()) {
        loadedOverlay = static_cast<CDefImage*>(LoadSavedObject(reader, overlayId, kSaveTypeDrawRecord));
        if (!loadedOverlay)
            return 1;
    }
    bool ok = true;
    TObjectHandle loadedEffects[kBuildingEffectSlots];
    for (int i = 0; i < kBuildingEffectSlots; ++i)
        loadedEffects[i] = HandleOfSaved(reader, effectIds[i], ok);
    const TObjectHandle loadedFlag = HandleOfSaved(reader, flagId, ok);
    if (!ok) {
        delete loadedOverlay;
        return 1;
    }

    delete overlay;
    overlay = loadedOverlay;
    buildDone = savedDone;
    buildNeeded = savedNeeded;
    overlayPeriod = savedPeriod;
    drawDef = picture;
    for (int i = 0; i < kBuildingEffectSlots; ++i)
        effects[i] = loadedEffects[i];
    fireLevel = savedFireLevel;
    fireSoundOn = savedFireSound;
    pendingUpgrade = upgrade;
    seen = savedSeen;
    resistanceTarget = savedTarget;
    rallyX = savedRallyX;
    rallyY = savedRallyY;
    rallyFlag = loadedFlag;
    busy = savedBusy;
    rallyKind = savedRallyKind;
    return 0;
}
