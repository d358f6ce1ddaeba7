// The root game object's save record. Every object class writes it first and
// adds its own fields behind it; loading it puts the object back into the
// world: its map block's chain, the object table and its player group.
#include "game/objects/object/VisualObject.h"

#include "engine/graphics/Image.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/ObjectText.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameMap.h"
#include "gamedata/defs/ObjectDefs.h"

#include <cstring>
#include <vector>

namespace {

const std::uint32_t kVisualObjectTag = MakeChunkTag("vobj");

// A command slot that names no command.
constexpr std::uint32_t kNoCmdSlot = 0xFFFFFFFF;
// Player groups are numbered 1 to 9.
constexpr std::uint8_t kLastGroup = 9;
// The object's texts are names; a longer one is not a saved name.
constexpr std::uint32_t kMaxSavedText = 4096;

// The slot number of a command record of the program: 0 for the program's
// working area, i + 1 for command i; none for a record outside the program.
std::uint32_t CmdSlotOf(const TProgram* program, const void* record) {
    if (!program || !record)
        return kNoCmdSlot;
    const auto* base = program->Bytes() + kProgramWorkOffset;
    const auto* at = static_cast<const std::uint8_t*>(record);
    const std::size_t slots = static_cast<std::size_t>(program->Count()) + 1;
    if (at < base || at >= base + slots * kProgramCmdSize)
        return kNoCmdSlot;
    const auto offset = static_cast<std::size_t>(at - base);
    if (offset % kProgramCmdSize != 0)
        return kNoCmdSlot;
    return static_cast<std::uint32_t>(offset / kProgramCmdSize);
}

// The record of a slot number in the program; false for a slot that the
// program does not have.
bool CmdOfSlot(TProgram* program, std::uint32_t slot, std::uint8_t*& record) {
    record = nullptr;
    if (slot == kNoCmdSlot)
        return true;
    if (!program || slot > program->Count())
        return false;
    record = program->Bytes() + kProgramWorkOffset + static_cast<std::size_t>(slot) * kProgramCmdSize;
    return true;
}

// The id of a scheduled message the object points to; 0 when the manager no
// longer holds it or holds it for another object (a record that has ended,
// whose memory another message took).
std::uint32_t ThreadId(CSaveWriter& writer, const TCmdThread* thread, const CTimedObject* self) {
    const CThreadManager* manager = GetThreadManager();
    if (!thread || !manager || !manager->HoldsRecord(thread) || thread->Object != self)
        return 0;
    return writer.AddSaveChunk(thread, kSaveTypeThreadRecord);
}

// An object held by pointer in a contained-objects list (one without a
// handle) must name the list's holder as its own: one that does not would
// never take itself out of the list when it goes, and the list would keep a
// pointer to freed memory.
bool HoldsOnlyOwnGuests(const ObjList& list, TObjectHandle holder) {
    ObjList::TNode* node = nullptr;
    list.GetFirstNode(node);
    for (; node; node = node->next) {
        if (node->handle != 0)
            continue;
        if (holder == 0 || holder == kNoHandleRequested || !node->object ||
            node->object->holderHandle != holder)
            return false;
    }
    return true;
}

} // namespace

std::uint32_t CWVisualObject::Save(CSaveWriter& writer) const {
    if (CTimedObject::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, kVisualObjectTag);
    for (std::int16_t value : {tileX, tileY, pixelX, pixelY, depth, height, width, length})
        WriteSaveU16(writer, static_cast<std::uint16_t>(value));
    WriteSaveU32(writer, writer.AddSaveChunk(drawState, kSaveTypeDrawRecord));
    WriteSaveU32(writer, writer.AddSaveChunk(secondDrawState, kSaveTypeDrawRecord));
    WriteSaveU8(writer, kingdom);
    WriteSaveU8(writer, race);
    WriteSaveU8(writer, layer);
    WriteSaveLengthText(writer, ownerName);
    WriteSaveLengthText(writer, displayName);
    WriteSaveLengthText(writer, ambientSoundName);
    WriteSaveU8(writer, ambientMode);
    WriteSaveU8(writer, ambientRandomStart);
    WriteSaveU16(writer, ambientPeriod);
    WriteSaveU16(writer, ambientMinPeriod);
    WriteSaveU16(writer, ambientMaxPeriod);
    WriteSaveU8(writer, groupNumber);
    WriteSaveU32(writer, lastBlinkTime);
    for (std::uint16_t value : {health, maxHealth, defence, attack, capturePoints, level, experience})
        WriteSaveU16(writer, value);
    WriteSaveU16(writer, manna);
    WriteSaveU16(writer, maxManna);
    WriteSaveU8(writer, sightRadius);
    WriteSaveU8(writer, movementKind);
    WriteSaveU8(writer, currentSight);
    WriteSaveU8(writer, spareByte);
    WriteSaveU32(writer, spellEffects);
    WriteSaveU32(writer, writer.AddSaveChunk(containedObjects, kSaveTypeObjList));
    for (TObjectHandle value : {holderHandle, linkHead, linkNext, linkTarget})
        WriteSaveU16(writer, value);
    WriteSaveU32(writer, writer.AddSaveChunk(program, kSaveTypeProgram));
    WriteSaveU32(writer, writer.AddSaveChunk(waitingProgram, kSaveTypeProgram));
    WriteSaveU32(writer, CmdSlotOf(program, currentCmd));
    WriteSaveU32(writer, CmdSlotOf(program, cmdIn));
    WriteSaveU32(writer, CmdSlotOf(program, cmdOut));
    WriteSaveU32(writer, CmdSlotOf(program, programWork));
    WriteSaveU32(writer, ThreadId(writer, programThread, this));
    WriteSaveU32(writer, ThreadId(writer, delayedThread, this));
    WriteSaveU16(writer, spareHalf);
    writer.WriteSaveField(allianceOverrides, sizeof allianceOverrides);
    writer.WriteSaveField(commandOverrides, sizeof commandOverrides);
    WriteSaveU16(writer, GetSubscriptionCount());
    return 0;
}

std::uint32_t CWVisualObject::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    if (ReadSaveU32(reader) != kVisualObjectTag || reader.Failed())
        return 1;

    // Every field is read and checked before anything of the object or the
    // world changes, so that a bad record leaves nothing behind.
    std::int16_t position[8];
    for (std::int16_t& value : position)
        value = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::uint32_t drawId = ReadSaveU32(reader);
    const std::uint32_t secondDrawId = ReadSaveU32(reader);
    const std::uint8_t savedKingdom = ReadSaveU8(reader);
    const std::uint8_t savedRace = ReadSaveU8(reader);
    const std::uint8_t savedLayer = ReadSaveU8(reader);
    std::vector<char> texts[3];
    for (std::vector<char>& text : texts)
        if (!ReadSaveLengthText(reader, kMaxSavedText, text))
            return 1;
    const std::uint8_t savedAmbientMode = ReadSaveU8(reader);
    const std::uint8_t savedRandomStart = ReadSaveU8(reader);
    std::uint16_t periods[3];
    for (std::uint16_t& value : periods)
        value = ReadSaveU16(reader);
    const std::uint8_t savedGroup = ReadSaveU8(reader);
    const std::uint32_t savedBlinkTime = ReadSaveU32(reader);
    std::uint16_t stats[9]; // health ... experience, manna, max manna
    for (std::uint16_t& value : stats)
        value = ReadSaveU16(reader);
    std::uint8_t sight[4]; // sight radius, movement kind, current sight, spare byte
    for (std::uint8_t& value : sight)
        value = ReadSaveU8(reader);
    const std::uint32_t savedSpells = ReadSaveU32(reader);
    const std::uint32_t listId = ReadSaveU32(reader);
    TObjectHandle links[4];
    for (TObjectHandle& value : links)
        value = ReadSaveU16(reader);
    const std::uint32_t programId = ReadSaveU32(reader);
    const std::uint32_t waitingId = ReadSaveU32(reader);
    std::uint32_t slots[4];
    for (std::uint32_t& value : slots)
        value = ReadSaveU32(reader);
    const std::uint32_t threadId = ReadSaveU32(reader);
    const std::uint32_t delayedId = ReadSaveU32(reader);
    const std::uint16_t savedSpareHalf = ReadSaveU16(reader);
    std::uint8_t overrides[2][kObjectKingdoms];
    reader.ReadSaveField(overrides[0], sizeof overrides[0]);
    reader.ReadSaveField(overrides[1], sizeof overrides[1]);
    const std::uint16_t subscriptions = ReadSaveU16(reader);
    if (reader.Failed())
        return 1;

    // A record that the world cannot take: a kingdom that does not exist, a
    // group the players do not have, a handle that another object holds, no
    // map to stand on.
    const bool onMap = !(m_flags & kObjNotOnMap);
    if (savedKingdom >= kObjectKingdoms || savedGroup > kLastGroup || (onMap && !HasGameMap()))
        return 1;
    if (m_handle != 0 && m_handle != kNoHandleRequested && GetObjectByHandle(m_handle))
        return 1;

    // The objects the record refers to; each is restored on first use.
    auto restore = [&](std::uint32_t id, std::uint16_t type, void*& out) {
        out = nullptr;
        if (id == 0 || !reader.IsRemapping())
            return true;
        out = LoadSavedObject(reader, id, type);
        return out != nullptr;
    };
    void* owned[5] = {};
    auto release = [&]() {
        delete static_cast<CDefImage*>(owned[0]);
        delete static_cast<CDefImage*>(owned[1]);
        delete static_cast<ObjList*>(owned[2]);
        auto* first = static_cast<TProgram*>(owned[3]);
        auto* second = static_cast<TProgram*>(owned[4]);
        FreeObjectProgram(&first);
        FreeObjectProgram(&second);
    };
    if (!restore(drawId, kSaveTypeDrawRecord, owned[0]) ||
        !restore(secondDrawId, kSaveTypeDrawRecord, owned[1]) ||
        !restore(listId, kSaveTypeObjList, owned[2]) || !restore(programId, kSaveTypeProgram, owned[3]) ||
        !restore(waitingId, kSaveTypeProgram, owned[4])) {
        release();
        return 1;
    }
    if (owned[2] && !HoldsOnlyOwnGuests(*static_cast<ObjList*>(owned[2]), m_handle)) {
        release();
        return 1;
    }
    auto* loadedProgram = static_cast<TProgram*>(owned[3]);
    std::uint8_t* cmds[4];
    for (int i = 0; i < 4; ++i) {
        if (!CmdOfSlot(loadedProgram, slots[i], cmds[i])) {
            release();
            return 1;
        }
    }
    // The scheduled messages belong to the thread manager; the object only
    // points to them, and a message must be one of its own.
    TCmdThread* threads[2] = {};
    const std::uint32_t threadIds[2] = {threadId, delayedId};
    for (int i = 0; i < 2; ++i) {
        if (threadIds[i] == 0 || !reader.IsRemapping())
            continue;
        if (reader.GetSavedType(threadIds[i]) == kSaveTypeThreadRecord)
            threads[i] = static_cast<TCmdThread*>(reader.GetSavedObjectRef(threadIds[i]));
        if (!threads[i] || threads[i]->Object != this) {
            release();
            return 1;
        }
    }

    // The record is good: the object takes it.
    tileX = position[0];
    tileY = position[1];
    pixelX = position[2];
    pixelY = position[3];
    depth = position[4];
    height = position[5];
    width = position[6];
    length = position[7];
    delete drawState;
    drawState = static_cast<CDefImage*>(owned[0]);
    delete secondDrawState;
    secondDrawState = static_cast<CDefImage*>(owned[1]);
    kingdom = savedKingdom;
    race = savedRace;
    layer = savedLayer;
    char** names[3] = {&ownerName, &displayName, &ambientSoundName};
    for (int i = 0; i < 3; ++i) {
        FreeObjectText(*names[i]);
        *names[i] = texts[i].empty() ? nullptr : CopyObjectText(texts[i].data());
    }
    ambientMode = savedAmbientMode;
    ambientRandomStart = savedRandomStart;
    ambientPeriod = periods[0];
    ambientMinPeriod = periods[1];
    ambientMaxPeriod = periods[2];
    groupNumber = savedGroup;
    lastBlinkTime = savedBlinkTime;
    health = stats[0];
    maxHealth = stats[1];
    defence = stats[2];
    attack = stats[3];
    capturePoints = stats[4];
    level = stats[5];
    experience = stats[6];
    manna = stats[7];
    maxManna = stats[8];
    sightRadius = sight[0];
    movementKind = sight[1];
    currentSight = sight[2];
    spareByte = sight[3];
    spellEffects = savedSpells;
    delete containedObjects;
    containedObjects = static_cast<ObjList*>(owned[2]);
    holderHandle = links[0];
    linkHead = links[1];
    linkNext = links[2];
    linkTarget = links[3];
    FreeObjectProgram(&program);
    program = loadedProgram;
    FreeObjectProgram(&waitingProgram);
    waitingProgram = static_cast<TProgram*>(owned[4]);
    currentCmd = reinterpret_cast<TProgramCmd*>(cmds[0]);
    cmdIn = reinterpret_cast<TProgramCmd*>(cmds[1]);
    cmdOut = reinterpret_cast<TProgramCmd*>(cmds[2]);
    programWork = cmds[3];
    programThread = threads[0];
    delayedThread = threads[1];
    spareHalf = savedSpareHalf;
    std::memcpy(allianceOverrides, overrides[0], sizeof allianceOverrides);
    std::memcpy(commandOverrides, overrides[1], sizeof commandOverrides);
    SetSubscriptionCount(subscriptions);

    // Back into the world. An object that stood on the map rejoins its
    // block's chain (its kingdom counted there again, as when it was placed);
    // one made inside another object never joined a chain and does not now.
    if (onMap) {
        const std::int16_t size = GetMapSize();
        tileX = tileX < 0 ? 0 : (tileX >= size ? static_cast<std::int16_t>(size - 1) : tileX);
        tileY = tileY < 0 ? 0 : (tileY >= size ? static_cast<std::int16_t>(size - 1) : tileY);
        if (TMapBlock* block = GetMapBlockOfCell(tileX, tileY))
            LinkObjectToBlock(*this, *block, true);
    }
    definition = FindObjectDef(m_kind, kingdom);
    raceDef = GetRaceDef(definition, race);
    if (m_handle != 0 && m_handle != kNoHandleRequested)
        TakeObjectHandle(m_handle, this);
    if (groupNumber != 0) {
        if (ObjList* group = GetViewServices().GetGroupList(groupNumber))
            group->AddUnique(this);
    }
    return 0;
}

void CWVisualObject::UndoLoad() {
    UnlinkObjectFromBlock(*this, true);
    if (m_handle != 0 && GetObjectByHandle(m_handle) == this)
        FreeObjectHandle(m_handle);
    if (groupNumber != 0) {
        if (ObjList* group = GetViewServices().GetGroupList(groupNumber))
            group->Remove(this);
    }
    delete drawState;
    drawState = nullptr;
    delete secondDrawState;
    secondDrawState = nullptr;
    delete containedObjects;
    containedObjects = nullptr;
    programThread = nullptr;
    delayedThread = nullptr;
    currentCmd = cmdIn = cmdOut = nullptr;
    programWork = nullptr;
    SetSubscriptionCount(0);
}
