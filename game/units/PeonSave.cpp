// The worker's save record, chunk 'peon', its debug text and its part of the
// synchronisation checksum.
#include "game/units/Peon.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/programs/Program.h"
#include "game/units/Missiles.h"

namespace {

// LoadPeons compares this tag with the first word of the chunk, so SavePeons has to write it
// before anything else.
constexpr std::uint32_t kPeonsTag = MakeChunkTag("peon");
// The synchronisation sum's stand-ins for a missing program and picture.
constexpr std::uint32_t kNoKeptProgramSum = 111;
constexpr std::uint32_t kNoCarryPictureSum = 666;

// Shared by all peons and null until LoadPeonGraphics or LoadPeons sets it. ResetPeons drops the
// pointer without freeing the definition, so GetPeonAttack3 can return null.
tagDrawDef* g_attack3 = nullptr;

} // namespace

void LoadPeonGraphics() {
    g_attack3 = FindDrawDef(kPeonAttack3Name);
}

tagDrawDef* GetPeonAttack3() {
    return g_attack3;
}

void ResetPeons() {
    g_attack3 = nullptr;
}

// ---- The record ----

std::uint32_t CWPeon::Save(CSaveWriter& writer) const {
    // The base record goes first and Load reads it first. The fields carry no names or tags, so
    // the order and width of each write below must match Load exactly.
    if (CWGatherer::Save(writer) != 0)
        return 1;
    WriteSaveDrawDefName(writer, carryPicture);
    WriteSaveU16(writer, jobKind);
    // The program is saved as a chunk of its own and only its id stands here; 0 means there is
    // none.
    WriteSaveU32(writer, keptProgram ? writer.AddSaveChunk(keptProgram, kSaveTypeProgram) : 0);
    // The cast keeps the bits of a negative coordinate: -1 is written as 65535, and Load's cast to
    // a signed 16-bit value turns it back into -1.
    WriteSaveU16(writer, static_cast<std::uint16_t>(targetRect.left));
    WriteSaveU16(writer, static_cast<std::uint16_t>(targetRect.top));
    WriteSaveU16(writer, static_cast<std::uint16_t>(targetRect.right));
    WriteSaveU16(writer, static_cast<std::uint16_t>(targetRect.bottom));
    WriteSaveU16(writer, targetHandle);
    WriteSaveU32(writer, selectionStamp);
    WriteSaveU16(writer, hasFlag);
    // The last work stroke's time: a game saved within a stroke's cycle
    // strikes again when the uninterrupted game does.
    WriteSaveU32(writer, m_lastStroke);
    return 0;
}

std::uint32_t CWPeon::Load(CSaveReader& reader) {
    if (CWGatherer::Load(reader) != 0)
        return 1;
    // The peon's own fields are read into locals and assigned after the last failure exit, so a
    // record that breaks off leaves them as they were. The base class's part has been loaded by
    // then.
    tagDrawDef* savedPicture = nullptr;
    if (!ReadSaveDrawDefName(reader, savedPicture))
        return 1;
    const std::uint16_t savedJob = ReadSaveU16(reader);
    const std::uint32_t keptId = ReadSaveU32(reader);
    TShortRect savedRect;
    savedRect.left = static_cast<std::int16_t>(ReadSaveU16(reader));
    savedRect.top = static_cast<std::int16_t>(ReadSaveU16(reader));
    savedRect.right = static_cast<std::int16_t>(ReadSaveU16(reader));
    savedRect.bottom = static_cast<std::int16_t>(ReadSaveU16(reader));
    const TObjectHandle savedTarget = ReadSaveU16(reader);
    const std::uint32_t savedStamp = ReadSaveU32(reader);
    const std::uint16_t savedFlag = ReadSaveU16(reader);
    const std::uint32_t savedStroke = ReadSaveU32(reader);
    // One check covers the whole run of reads above, before keptId is used to look anything up.
    if (reader.Failed())
        return 1;
    TProgram* savedKept = nullptr;
    // An id is resolved only while the reader is remapping. Otherwise the peon ends up with no
    // kept program, even if the id is not 0.
    if (keptId != 0 && reader.IsRemapping()) {
        savedKept = static_cast<TProgram*>(LoadSavedObject(reader, keptId, kSaveTypeProgram));
        if (!savedKept)
            return 1;
    }
    carryPicture = savedPicture;
    jobKind = savedJob;
    // The program held before the load is released before the pointer is overwritten, or it would
    // be lost. The peon then holds the restored one.
    FreeObjectProgram(&keptProgram);
    keptProgram = savedKept;
    targetRect = savedRect;
    targetHandle = savedTarget;
    selectionStamp = savedStamp;
    hasFlag = savedFlag;
    m_lastStroke = savedStroke;
    return 0;
}

void CWPeon::DumpDebugInfo() {
    CWGatherer::DumpDebugInfo();
    SyncLogPrintf("Carry res DD: %s\r\n", carryPicture ? carryPicture->name : "none");
    SyncLogPrintf("PrgID: %d\r\n", jobKind);
    // A missing program prints as 0 here but adds 111 to the checksum.
    SyncLogPrintf("PreIdlePrgCopy: %d\r\n", keptProgram ? keptProgram->Kind() : 0);
    SyncLogPrintf("rcTarget: %d,%d,%d,%d\r\n", targetRect.left, targetRect.top, targetRect.right,
                  targetRect.bottom);
    SyncLogPrintf("hTarget: %d\r\n", targetHandle);
}

std::uint32_t CWPeon::GetSyncChecksum() {
    // The sum is unsigned and wraps on overflow, so machines in the same state agree. Pointers are
    // turned into kinds or counts, because addresses differ between machines.
    std::uint32_t sum = CWGatherer::GetSyncChecksum();
    sum += jobKind;
    sum += keptProgram ? keptProgram->Kind() : kNoKeptProgramSum;
    sum += targetHandle;
    // The carry picture's frame count stands for it: the same data gives the
    // same count on every machine.
    sum += carryPicture ? static_cast<std::uint32_t>(carryPicture->cols) : kNoCarryPictureSum;
    return sum;
}

// ---- Chunk 'peon' ----

int SavePeons(CSaveWriter& writer) {
    WriteSaveU32(writer, kPeonsTag);
    const CWVisualObject* flag = GetBuildingServices().GetCaptureFlag();
    WriteSaveU32(writer,
                 flag ? writer.AddSaveChunk(static_cast<const CTimedObject*>(flag), kSaveTypeGameObject) : 0);
    WriteSaveDrawDefName(writer, g_attack3);
    return kSaveOk;
}

int LoadPeons(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    // A failed read is tested before the tag, so a chunk that breaks off is reported as a failed
    // load and not as a wrong tag.
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kPeonsTag)
        return kLoadWrongTag;
    const std::uint32_t flagId = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    // The flag itself belongs to the items' chunk, which restored it
    // already: the id must name a saved object, and nothing is freed here.
    if (flagId != 0 && reader.IsRemapping() && !LoadSavedObject(reader, flagId, kSaveTypeGameObject))
        return kLoadFailed;
    tagDrawDef* attack3 = nullptr;
    if (!ReadSaveDrawDefName(reader, attack3))
        return kLoadFailed;
    // Assigned after the last check, so a failed load keeps the previous picture.
    g_attack3 = attack3;
    return kSaveOk;
}
