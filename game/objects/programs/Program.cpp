#include "game/objects/programs/Program.h"

#include "engine/core/Pools.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/ProgramBuilders.h"

#include <cstring>
#include <new>

namespace {

std::size_t BlockSize(std::uint32_t slots) {
    return kProgramHeaderSize + kProgramCmdSize * static_cast<std::size_t>(slots);
}

// A zeroed block of `slots` command slots, with its count set.
TProgram* AllocProgramBlock(std::uint32_t slots) {
    void* memory = GetPtrPool().Alloc(BlockSize(slots));
    if (!memory)
        throw std::bad_alloc();
    std::memset(memory, 0, BlockSize(slots));
    auto* program = static_cast<TProgram*>(memory);
    program->SetCount(static_cast<std::uint16_t>(slots));
    return program;
}

// The slot number of a command of the program, or -1 when the pointer is
// not one of its commands.
std::int32_t SlotOf(const TProgram* program, const void* cmd) {
    const auto* bytes = static_cast<const std::uint8_t*>(cmd);
    const std::uint8_t* first = program->Bytes() + kProgramHeaderSize;
    if (!cmd || bytes < first)
        return -1;
    const std::size_t offset = static_cast<std::size_t>(bytes - first);
    if (offset % kProgramCmdSize != 0 || offset / kProgramCmdSize >= program->Count())
        return -1;
    return static_cast<std::int32_t>(offset / kProgramCmdSize);
}

} // namespace

void TProgramCmd::SetAround(std::int16_t x, std::int16_t y) {
    SetArea(static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y - 1),
            static_cast<std::int16_t>(x + 1), static_cast<std::int16_t>(y + 1));
}

TProgram* NewProgram(std::uint16_t kind, std::uint16_t n) {
    if (n > kMaxProgramCmds)
        n = kMaxProgramCmds;
    TProgram* program = AllocProgramBlock(static_cast<std::uint32_t>(n) + 1);
    program->SetKind(kind);
    program->SetCurrent(0);
    program->SetStart(1);
    program->SetPriority(kProgramPriorityDefault);
    return program;
}

std::int32_t GetProgramSize(const TProgram* program) {
    return static_cast<std::int32_t>(BlockSize(program->Count()));
}

bool IsUninterruptibleCmd(std::uint16_t id) {
    return id == kCmdMove || id == kCmdSpell || id == kCmdMurder || id == kCmdAnimate;
}

TProgramCmd* SetProgramCmd(TProgram* program, std::uint16_t i, std::uint16_t id, std::uint16_t next1,
                           std::uint16_t next2, std::uint16_t next3, std::uint16_t next4) {
    program->SetCurrent(i);
    // The commands lie behind the header in the same block; the address is
    // formed from the block's, so that the compiler does not take the
    // header's 54 bytes for the whole object.
    TProgramCmd* cmd = reinterpret_cast<TProgramCmd*>(reinterpret_cast<std::uintptr_t>(program) +
                                                      kProgramHeaderSize + std::size_t{kProgramCmdSize} * i);
    cmd->SetId(id);
    cmd->SetNext(1, next1);
    cmd->SetNext(2, next2);
    cmd->SetNext(3, next3);
    cmd->SetNext(4, next4);
    if (IsUninterruptibleCmd(id))
        cmd->SetFlags(static_cast<std::uint16_t>(cmd->Flags() | kCmdFlagUninterruptible));
    return cmd;
}

void InitProgramCmd(TProgramCmd* cmd, std::uint16_t id) {
    std::memset(cmd->bytes, 0, sizeof cmd->bytes);
    cmd->SetId(id);
    cmd->SetNext(1, kNextCmd);
    cmd->SetNext(2, kNextCmd);
    if (IsUninterruptibleCmd(id))
        cmd->SetFlags(kCmdFlagUninterruptible);
}

void InsertProgramCmd(CWVisualObject* object, const TProgramCmd* cmd, std::int32_t index) {
    if (!object || !object->program || !cmd)
        return;
    TProgram* old = object->program;
    const std::uint32_t count = old->Count();
    if (count >= kMaxProgramSlots)
        return;

    // Where the object's command pointers stand in the old block, so that
    // they can follow the commands to their new places.
    const std::int32_t currentSlot = SlotOf(old, object->currentCmd);
    const std::int32_t inSlot = SlotOf(old, object->cmdIn);
    const std::int32_t outSlot = SlotOf(old, object->cmdOut);
    const bool hadWork = object->programWork != nullptr;

    if (index > static_cast<std::int32_t>(count) - 1)
        index = static_cast<std::int32_t>(count) - 1;
    if (index < 0)
        index = 0;

    // The caller's record may lie inside the old block: copy it first.
    TProgramCmd added;
    std::memcpy(added.bytes, cmd->bytes, sizeof added.bytes);
    added.SetNext(1, kNextCmd);
    added.SetNext(2, kNextCmd);
    added.SetNext(3, static_cast<std::uint16_t>(index + 1));
    added.SetNext(4, static_cast<std::uint16_t>(index + 1));

    TProgram* grown = AllocProgramBlock(count + 1);
    std::memcpy(grown->Bytes(), old->Bytes(), BlockSize(count));
    const std::uint32_t at = static_cast<std::uint32_t>(index) + 1;
    std::memmove(grown->Cmd(at + 1), grown->Cmd(at), kProgramCmdSize * (count - at));
    std::memcpy(grown->Cmd(at)->bytes, added.bytes, sizeof added.bytes);
    grown->SetCount(static_cast<std::uint16_t>(count + 1));

    for (std::uint32_t i = 1; i < count + 1; ++i) {
        if (i == at)
            continue;
        TProgramCmd* other = grown->Cmd(i);
        for (int r = 1; r <= 4; ++r) {
            const auto next = static_cast<std::int16_t>(other->Next(r));
            if (next > index)
                other->SetNext(r, static_cast<std::uint16_t>(next + 1));
        }
    }

    // A slot behind the insertion point moved up by one.
    auto moved = [&](std::int32_t slot) -> TProgramCmd* {
        if (slot < 0)
            return nullptr;
        return grown->Cmd(static_cast<std::uint32_t>(slot > index ? slot + 1 : slot));
    };
    const std::uint16_t current = old->Current();
    if (current > index && current < count)
        grown->SetCurrent(static_cast<std::uint16_t>(current + 1));

    object->program = grown;
    object->currentCmd = moved(currentSlot);
    object->cmdIn = moved(inSlot);
    object->cmdOut = moved(outSlot);
    object->programWork = hadWork ? grown->WorkBytes() : nullptr;
    FreeMemory(old);
}

TProgram* CloneProgram(const TProgram* program) {
    if (!program)
        return nullptr;
    const std::uint32_t count = program->Count();
    TProgram* copy = AllocProgramBlock(count);
    std::memcpy(copy->Bytes(), program->Bytes(), BlockSize(count));
    // Only a transport's bytes 38 to 41 name a list of this machine, which
    // the copy must not share; in every other kind they are the executors'
    // data and are copied as they stand.
    if (HasPassengerField(program)) {
        copy->SetPassengers(0);
        ClonePassengerList(program, copy);
    }
    return copy;
}

void FreeObjectProgram(TProgram** field) {
    if (!field || !*field)
        return;
    TProgram* program = *field;
    if (TProgramReleaseHook hook = GetProgramReleaseHook(program->ReleaseHook()))
        hook(program);
    // A list that no hook took away goes with its program.
    if (HasPassengerField(program) && program->Passengers() != 0)
        DeletePassengerList(program->Passengers());
    FreeMemory(program);
    *field = nullptr;
}

TProgramReleaseHook GetProgramReleaseHook(std::uint32_t id) {
    switch (id) {
    case kReleaseHookTransport:
        return ReleaseTransportProgram;
    default:
        return nullptr;
    }
}

// ---- Saving ----

void SaveProgram(const TProgram* program, CSaveWriter& writer) {
    const std::size_t size = BlockSize(program->Count());
    const bool transport = HasPassengerField(program);
    std::uint32_t listId = 0;
    if (transport) {
        ObjList* list = GetProgramPassengers(program);
        listId = writer.IsRegistering() ? writer.AddSaveChunk(list, kSaveTypeObjList) : 0;
    }
    // The block as it stands; a transport's carries the list's save id where
    // this machine keeps its table id.
    std::uint8_t header[kProgramHeaderSize];
    std::memcpy(header, program->Bytes(), sizeof header);
    if (transport)
        StoreLE32(header + 38, listId);
    WriteSaveU32(writer, static_cast<std::uint32_t>(size));
    writer.WriteSaveField(header, sizeof header);
    writer.WriteSaveField(program->Bytes() + kProgramHeaderSize, size - kProgramHeaderSize);
    if (transport)
        WriteSaveU32(writer, listId);
}

namespace {

// The slot count of a saved size; 0 when the size is no program size.
std::uint32_t SlotsOfSize(std::uint32_t size) {
    if (size < BlockSize(1) || size > BlockSize(kMaxProgramSlots))
        return 0;
    if ((size - kProgramHeaderSize) % kProgramCmdSize != 0)
        return 0;
    return static_cast<std::uint32_t>((size - kProgramHeaderSize) / kProgramCmdSize);
}

} // namespace

bool LoadProgram(CSaveReader& reader, TProgram* program, std::uint32_t size) {
    const std::uint32_t slots = SlotsOfSize(size);
    if (slots == 0 || !reader.ReadSaveField(program->Bytes(), size))
        return false;
    if (program->Count() != slots || program->Current() >= slots || program->Start() >= slots)
        return false;
    if (program->ReleaseHook() >= kReleaseHookCount)
        return false;
    // Outside a transport, bytes 38 to 41 are the executors' and stay as
    // read. A transport's saved list id is no id of this machine's table:
    // the trailing id decides which list, if any, the program gets.
    if (!HasPassengerField(program))
        return true;
    program->SetPassengers(0);
    const std::uint32_t listId = ReadSaveU32(reader);
    if (reader.Failed())
        return false;
    if (listId != 0 && reader.IsRemapping()) {
        auto* list = static_cast<ObjList*>(LoadSavedObject(reader, listId, kSaveTypeObjList));
        if (!list)
            return false;
        program->SetPassengers(AddPassengerList(list));
    }
    return true;
}

TProgram* LoadProgramChunk(CSaveReader& reader) {
    const std::uint32_t size = ReadSaveU32(reader);
    const std::uint32_t slots = SlotsOfSize(size);
    if (reader.Failed() || slots == 0)
        return nullptr;
    TProgram* program = AllocProgramBlock(slots);
    if (!LoadProgram(reader, program, size)) {
        FreeMemory(program);
        return nullptr;
    }
    return program;
}

namespace {

// The registry makes a block of the chunk's size and then reads the chunk
// (size included) into it.
void* MakeProgramOfSize(std::uint32_t size) {
    const std::uint32_t slots = SlotsOfSize(size);
    if (slots == 0)
        return nullptr;
    try {
        return AllocProgramBlock(slots);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool LoadProgramSaveChunk(void* object, CSaveReader& reader) {
    auto* program = static_cast<TProgram*>(object);
    const std::uint32_t size = ReadSaveU32(reader);
    if (reader.Failed() || size != BlockSize(program->Count()))
        return false;
    return LoadProgram(reader, program, size);
}

bool SaveProgramSaveChunk(const void* object, CSaveWriter& writer) {
    SaveProgram(static_cast<const TProgram*>(object), writer);
    return true;
}

void DiscardProgram(void* object) {
    auto* program = static_cast<TProgram*>(object);
    if (HasPassengerField(program) && program->Passengers() != 0)
        DeletePassengerList(program->Passengers());
    FreeMemory(program);
}

} // namespace

const TSaveTypeOps& GetProgramSaveOps() {
    static const TSaveTypeOps ops = [] {
        TSaveTypeOps made{};
        made.timed = false;
        made.unique = true;
        made.load = LoadProgramSaveChunk;
        made.save = SaveProgramSaveChunk;
        made.discard = DiscardProgram;
        made.makeBySize = MakeProgramOfSize;
        return made;
    }();
    return ops;
}
