// The unit's save record and its debug text.
//
// The record, after the kingdom object's:
//   u32 number of path records, then each record's i16 x, i16 y;
//   u16 extraWord, u16 lastProgramKind, u16 lastProgramPriority,
//   u32 idleTime, u32 lastActionTime;
//   u32 id of the group (chunk type 20);
//   u16 waitX, u16 waitY, u16 animCounter;
//   u32 id of the program after the idle interlude (chunk type 5);
//   the destination block's i16 x and i16 y, or u32 0xFFFFFFFF for none;
//   u16 1 and the disguise (u32 header, u8 kingdom, u16 level, u16 points,
//   u16 value, name and title each with its NUL, u32 id of the hidden list,
//   chunk type 4), or u16 0;
//   u16 target, u32 attackerCount, u16 pathDepth;
//   u32 id of a charging spell's target object (chunk type 10), else 0;
//   u32 1 and the menu's name with its NUL, or u32 0;
//   u32 length of the first custom text with its NUL (0 unset) and its
//   bytes; the same for the second.
#include "game/units/Unit.h"

#include "gamedata/defs/MenuDefs.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/object/ObjectText.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/GameMap.h"
#include "game/units/UnitGroup.h"
#include "game/units/UnitGroupSeam.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kNoDestSlot = 0xFFFFFFFF;
// A menu name fits the menu table's field.
constexpr std::size_t kMenuNameSize = sizeof(tagMenuDef::name);
// The custom texts are short lines of a scenario; a longer one is no saved
// text.
constexpr std::uint32_t kMaxCustomText = 4096;

// A text with its NUL.
void WriteZeroText(CSaveWriter& writer, const char* text) {
    writer.WriteSaveField(text, std::strlen(text) + 1);
}

// Reads a text up to its NUL into a field of `size` bytes. False when the
// NUL does not come within the field or the chunk ends first.
bool ReadZeroText(CSaveReader& reader, char* field, std::size_t size) {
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

// Leading blanks skipped, trailing blanks cut, in place.
void TrimBlanks(char* text) {
    std::size_t start = 0;
    while (text[start] == ' ')
        ++start;
    std::size_t length = std::strlen(text + start);
    std::memmove(text, text + start, length + 1);
    while (length > 0 && text[length - 1] == ' ')
        text[--length] = '\0';
}

// What a refused record had restored so far, freed on the way out.
struct TUnitLoadParts {
    TUnitMove* moves = nullptr;
    TProgram* preIdle = nullptr;
    std::unique_ptr<TUnitDisguise> disguise;
    ObjList* hidden = nullptr;
    char* text1 = nullptr;
    char* text2 = nullptr;

    ~TUnitLoadParts() {
        FreeMoveList(moves);
        FreeObjectProgram(&preIdle);
        delete hidden;
        FreeObjectText(text1);
        FreeObjectText(text2);
    }
};

} // namespace

std::uint32_t CWUnit::Save(CSaveWriter& writer) const {
    if (CWKingdomObject::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, CountMoves());
    for (const TUnitMove* move = moves; move; move = move->next) {
        WriteSaveU16(writer, static_cast<std::uint16_t>(move->x));
        WriteSaveU16(writer, static_cast<std::uint16_t>(move->y));
    }
    WriteSaveU16(writer, extraWord);
    WriteSaveU16(writer, lastProgramKind);
    WriteSaveU16(writer, lastProgramPriority);
    WriteSaveU32(writer, idleTime);
    WriteSaveU32(writer, lastActionTime);
    WriteSaveU32(writer, writer.AddSaveChunk(group, kSaveTypeUnitGroup));
    WriteSaveU16(writer, static_cast<std::uint16_t>(waitX));
    WriteSaveU16(writer, static_cast<std::uint16_t>(waitY));
    WriteSaveU16(writer, animCounter);
    WriteSaveU32(writer, writer.AddSaveChunk(preIdleProgram, kSaveTypeProgram));
    if (destSlot) {
        WriteSaveU16(writer, static_cast<std::uint16_t>(destSlot->x));
        WriteSaveU16(writer, static_cast<std::uint16_t>(destSlot->y));
    } else {
        WriteSaveU32(writer, kNoDestSlot);
    }
    if (disguise) {
        WriteSaveU16(writer, 1);
        WriteSaveU32(writer, disguise->header);
        WriteSaveU8(writer, disguise->kingdom);
        WriteSaveU16(writer, disguise->level);
        WriteSaveU16(writer, disguise->points);
        WriteSaveU16(writer, disguise->value);
        WriteZeroText(writer, disguise->name);
        WriteZeroText(writer, disguise->title);
        WriteSaveU32(writer, writer.AddSaveChunk(disguise->hidden, kSaveTypeObjList));
    } else {
        WriteSaveU16(writer, 0);
    }
    WriteSaveU16(writer, target);
    WriteSaveU32(writer, attackerCount);
    WriteSaveU16(writer, pathDepth);

    // The target of a spell that is still charging.
    std::uint32_t spellTarget = 0;
    if (currentCmd && currentCmd->Id() == kCmdSpell && program) {
        const TProgramCmd* in = cmdIn ? cmdIn : currentCmd;
        if (TUnitCommandState::Counter(*program) < (in->C() & 0xFFFF))
            if (in->Handle() != 0)
                if (const CWVisualObject* object = GetObjectByHandle(in->Handle()))
                    spellTarget =
                        writer.AddSaveChunk(static_cast<const CTimedObject*>(object), kSaveTypeGameObject);
    }
    WriteSaveU32(writer, spellTarget);

    if (menu) {
        WriteSaveU32(writer, 1);
        char name[kMenuNameSize] = {};
        std::memcpy(name, menu->name, kMenuNameSize - 1);
        WriteZeroText(writer, name);
    } else {
        WriteSaveU32(writer, 0);
    }
    WriteSaveLengthText(writer, customText1);
    WriteSaveLengthText(writer, customText2);
    return 0;
}

std::uint32_t CWUnit::Load(CSaveReader& reader) {
    if (CWKingdomObject::Load(reader) != 0)
        return 1;
    return LoadUnitFields(reader) ? 0 : 1;
}

bool CWUnit::LoadUnitFields(CSaveReader& reader) {
    TUnitLoadParts parts;

    // The path: records are read one by one, so a count larger than the
    // chunk fails at the chunk's end before anything is made of it.
    const std::uint32_t count = ReadSaveU32(reader);
    if (reader.Failed())
        return false;
    std::vector<TUnitMove> path;
    const std::int16_t size = GetMapSize();
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto x = static_cast<std::int16_t>(ReadSaveU16(reader));
        const auto y = static_cast<std::int16_t>(ReadSaveU16(reader));
        if (reader.Failed() || x < 0 || y < 0 || x >= size || y >= size)
            return false;
        path.push_back(TUnitMove{x, y, nullptr});
    }
    if (!path.empty()) {
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
            path[i].next = &path[i + 1];
        parts.moves = CopyMoveList(path.data());
        if (!parts.moves)
            return false;
    }

    const std::uint16_t savedExtra = ReadSaveU16(reader);
    const std::uint16_t savedKind = ReadSaveU16(reader);
    const std::uint16_t savedPriority = ReadSaveU16(reader);
    const std::uint32_t savedIdle = ReadSaveU32(reader);
    const std::uint32_t savedAction = ReadSaveU32(reader);
    const std::uint32_t groupId = ReadSaveU32(reader);
    const auto savedWaitX = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto savedWaitY = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::uint16_t savedAnim = ReadSaveU16(reader);
    const std::uint32_t preIdleId = ReadSaveU32(reader);
    const std::uint32_t slotWord = ReadSaveU32(reader);
    if (reader.Failed())
        return false;

    if (preIdleId != 0 && reader.IsRemapping()) {
        parts.preIdle = static_cast<TProgram*>(LoadSavedObject(reader, preIdleId, kSaveTypeProgram));
        if (!parts.preIdle)
            return false;
    }
    TMapBlock* savedSlot = nullptr;
    if (slotWord != kNoDestSlot) {
        const auto bx = static_cast<std::int16_t>(slotWord & 0xFFFF);
        const auto by = static_cast<std::int16_t>(slotWord >> 16);
        const int perRow = GetMapBlocksPerRow();
        if (bx < 0 || by < 0 || bx >= perRow || perRow == 0 || by >= GetMapBlockCount() / perRow)
            return false;
        savedSlot = GetMapBlock(by * perRow + bx);
        if (!savedSlot)
            return false;
    }

    const std::uint16_t disguised = ReadSaveU16(reader);
    if (reader.Failed() || disguised > 1)
        return false;
    if (disguised) {
        parts.disguise = std::make_unique<TUnitDisguise>();
        TUnitDisguise& record = *parts.disguise;
        record.header = ReadSaveU32(reader);
        record.kingdom = ReadSaveU8(reader);
        record.level = ReadSaveU16(reader);
        record.points = ReadSaveU16(reader);
        record.value = ReadSaveU16(reader);
        if (reader.Failed() || record.kingdom >= kObjectKingdoms)
            return false;
        if (!ReadZeroText(reader, record.name, sizeof record.name) ||
            !ReadZeroText(reader, record.title, sizeof record.title))
            return false;
        TrimBlanks(record.name);
        TrimBlanks(record.title);
        const std::uint32_t hiddenId = ReadSaveU32(reader);
        if (reader.Failed())
            return false;
        if (hiddenId != 0 && reader.IsRemapping()) {
            parts.hidden = static_cast<ObjList*>(LoadSavedObject(reader, hiddenId, kSaveTypeObjList));
            if (!parts.hidden)
                return false;
        }
    }

    const TObjectHandle savedTarget = ReadSaveU16(reader);
    const std::uint32_t savedAttackers = ReadSaveU32(reader);
    const std::uint16_t savedDepth = ReadSaveU16(reader);
    const std::uint32_t spellTargetId = ReadSaveU32(reader);
    if (reader.Failed())
        return false;
    if (spellTargetId != 0 && reader.IsRemapping()) {
        if (!LoadSavedObject(reader, spellTargetId, kSaveTypeGameObject))
            return false;
    }

    const std::uint32_t hasMenu = ReadSaveU32(reader);
    if (reader.Failed() || hasMenu > 1)
        return false;
    tagMenuDef* savedMenu = nullptr;
    if (hasMenu) {
        char name[kMenuNameSize] = {};
        if (!ReadZeroText(reader, name, sizeof name))
            return false;
        savedMenu = FindMenuDef(name);
    }

    std::vector<char> text;
    if (!ReadSaveLengthText(reader, kMaxCustomText, text))
        return false;
    if (!text.empty() && !(parts.text1 = CopyObjectText(text.data())))
        return false;
    if (!ReadSaveLengthText(reader, kMaxCustomText, text))
        return false;
    if (!text.empty() && !(parts.text2 = CopyObjectText(text.data())))
        return false;

    // The group comes last, so that nothing of the record can be refused
    // once it is restored (while the group's own chunk is read, its member
    // list is not complete yet: a group clears the pointers of every unit
    // when it ends, listed or not).
    CWUnitGroup* savedGroup = nullptr;
    if (groupId != 0) {
        RegisterUnitGroupSaveType();
        savedGroup = reader.IsRemapping()
                         ? static_cast<CWUnitGroup*>(LoadSavedObject(reader, groupId, kSaveTypeUnitGroup))
                         : nullptr;
        if (!savedGroup)
            return false;
    }
    // The whole record is good: the unit takes it over.
    FreeMoveList(moves);
    moves = parts.moves;
    parts.moves = nullptr;
    extraWord = savedExtra;
    lastProgramKind = savedKind;
    lastProgramPriority = savedPriority;
    idleTime = savedIdle;
    lastActionTime = savedAction;
    group = savedGroup;
    waitX = savedWaitX;
    waitY = savedWaitY;
    animCounter = savedAnim;
    FreeObjectProgram(&preIdleProgram);
    preIdleProgram = parts.preIdle;
    parts.preIdle = nullptr;
    destSlot = savedSlot;
    if (disguise) {
        delete disguise->hidden;
        delete disguise;
    }
    disguise = parts.disguise.release();
    if (disguise) {
        disguise->hidden = parts.hidden;
        parts.hidden = nullptr;
    }
    target = savedTarget;
    attackerCount = savedAttackers;
    pathDepth = savedDepth;
    menu = savedMenu;
    FreeObjectText(customText1);
    FreeObjectText(customText2);
    customText1 = parts.text1;
    customText2 = parts.text2;
    parts.text1 = parts.text2 = nullptr;
    return true;
}

// ---- Debug text ----

void CWUnit::DumpDebugInfo() {
    CWKingdomObject::DumpDebugInfo();
    SyncLogPrintf("Next Move: %d,%d\r\n", moves ? moves->x : 0, moves ? moves->y : 0);
    SyncLogPrintf("Last Prg: %d, %d\r\n", lastProgramKind, lastProgramPriority);
    SyncLogPrintf("Idle Time: %d\r\n", static_cast<std::int32_t>(idleTime));
    SyncLogPrintf("Formation: %s\r\n", group ? "yes" : "no");
    SyncLogPrintf("Wait X,y: %d,%d\r\n", waitX, waitY);
    SyncLogPrintf("PreIdlePrg: %d\r\n", preIdleProgram ? preIdleProgram->Kind() : 0);
    SyncLogPrintf("Spy: %s\r\n", disguise ? "yes" : "no");
    SyncLogPrintf("Path Depth: %d\r\n", pathDepth);
    SyncLogPrintf("LastActionTime: %d\r\n", static_cast<std::int32_t>(lastActionTime));
    SyncLogPrintf("Attackers: %d\r\n", static_cast<std::int32_t>(attackerCount));
    SyncLogPrintf("Target: %d\r\n", target);
    SyncLogPrintf("Dest Slot: %d,%d\r\n", destSlot ? destSlot->x : 0, destSlot ? destSlot->y : 0);
}
