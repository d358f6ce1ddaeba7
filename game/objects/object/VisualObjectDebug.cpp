// The root game object's debug text for the desynchronisation log and its
// synchronisation checksum. Both leave out the flag bits that only concern
// the local view (kObjSyncFlagsMask), so that peers that agree on the game
// agree on both.
#include "game/objects/object/VisualObject.h"

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/ClassNames.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramNames.h"

#include <cstdint>

namespace {

// `cmd` when it points at one of the 32-byte records of `program` (the
// working area or one of its commands), else null. A command pointer that
// has no program, or that points anywhere else, is never read.
const TProgramCmd* RecordOfProgram(const TProgram* program, const TProgramCmd* cmd) {
    if (!program || !cmd)
        return nullptr;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(program->Bytes()) + kProgramWorkOffset;
    const std::uintptr_t end = first + kProgramCmdSize * (std::uintptr_t{program->Count()} + 1);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(cmd);
    if (address < first || address >= end || (address - first) % kProgramCmdSize != 0)
        return nullptr;
    return cmd;
}

// One command line of the debug text: "<label>: none" without a command.
void LogCommand(const char* label, const TProgramCmd* cmd) {
    if (!cmd) {
        SyncLogPrintf("%s: none\r\n", label);
        return;
    }
    SyncLogPrintf("%s: %s, Rect: %d,%d,%d,%d, Handle: %d, DW: %d, DW3: %d\r\n", label,
                  GetProgramCmdName(cmd->Id()), cmd->X1(), cmd->Y1(), cmd->X2(), cmd->Y2(), cmd->Handle(),
                  static_cast<std::int32_t>(cmd->A()), static_cast<std::int32_t>(cmd->C()));
}

// A command's part of the checksum; the area words count signed. `c` counts
// only when `withC`.
std::uint32_t CommandSum(const TProgramCmd& cmd, bool withC) {
    std::uint32_t sum = cmd.Id();
    sum += cmd.Handle();
    sum += static_cast<std::uint32_t>(cmd.Y2());
    sum += static_cast<std::uint32_t>(cmd.X2());
    sum += static_cast<std::uint32_t>(cmd.Y1());
    sum += cmd.A();
    sum += static_cast<std::uint32_t>(cmd.X1());
    if (withC)
        sum += cmd.C();
    return sum;
}

// The program thread when it is still a live message (its id is not 0),
// else null.
const TCmdThread* LiveThread(const TCmdThread* thread) {
    return thread && thread->MessageID != 0 ? thread : nullptr;
}

// The handle of the object that a message goes to, 0 when it names none.
std::uint16_t ThreadObjectHandle(const TCmdThread& thread) {
    return thread.Object ? thread.Object->GetHandle() : 0;
}

} // namespace

void CWVisualObject::DumpDebugInfo() {
    SyncLogPrintf("Handle: %d\r\n", GetHandle());
    SyncLogPrintf("Class: %s\r\n", GetClass(static_cast<WORD>(GetKind())));
    SyncLogPrintf("Position: %d, %d\r\n", tileX, tileY);
    const tagDrawDef* drawDef = GetCurrentDrawDef();
    SyncLogPrintf("Draw Def: %d, %s\r\n", drawDef ? static_cast<std::int32_t>(drawDef->serial) : 0,
                  drawDef ? drawDef->name : "none");
    SyncLogPrintf("Attack: %d\r\n", attack);
    SyncLogPrintf("Defence: %d\r\n", defence);
    SyncLogPrintf("Exp, Exp2: %d, %d\r\n", level, experience);
    SyncLogPrintf("Kingdom: %d\r\n", kingdom);
    SyncLogPrintf("Health: %d of %d\r\n", health, maxHealth);
    SyncLogPrintf("Range: %d\r\n", sightRadius);
    SyncLogPrintf("Command: %d\r\n", spareByte);
    SyncLogPrintf("Spells: %08X\r\n", spellEffects);
    SyncLogPrintf("Manna: %d of %d\r\n", manna, maxManna);
    SyncLogPrintf("Program: %s\r\n", program ? GetProgramKindName(program->Kind()) : "none");
    SyncLogPrintf("Flags: %08X\r\n", m_flags & kObjSyncFlagsMask);

    // The data commands are shown only beside a current command.
    const TProgramCmd* current = RecordOfProgram(program, currentCmd);
    LogCommand("Cmd", current);
    LogCommand("CmdIn", current ? RecordOfProgram(program, cmdIn) : nullptr);
    LogCommand("CmdOut", current ? RecordOfProgram(program, cmdOut) : nullptr);

    if (const TCmdThread* thread = LiveThread(programThread))
        SyncLogPrintf("Cmd Thread: Time %d, State %d, Params %X, Object: %d\r\n",
                      static_cast<std::int32_t>(thread->Time), thread->State, thread->Params,
                      ThreadObjectHandle(*thread));
}

std::uint32_t CWVisualObject::GetSyncChecksum() {
    // Unsigned arithmetic: the sum wraps at 32 bits.
    std::uint32_t sum = GetKind();
    sum += m_flags & kObjSyncFlagsMask;
    sum += maxManna;
    sum += manna;
    sum += spareByte;
    sum += sightRadius;
    sum += experience;
    sum += level;
    sum += attack;
    sum += defence;
    sum += maxHealth;
    sum += health;
    sum += kingdom;
    sum += static_cast<std::uint32_t>(tileY);
    sum += static_cast<std::uint32_t>(tileX);
    sum += GetHandle();
    sum += spellEffects;
    sum += program ? program->Kind() : 0;
    const tagDrawDef* drawDef = GetCurrentDrawDef();
    sum += drawDef ? drawDef->serial : 0;

    // The current command and, beside it, its data commands; the `c` words of
    // a transport program's commands stay out of the sum.
    const bool withC = !program || program->Kind() != kProgTransport;
    if (const TProgramCmd* current = RecordOfProgram(program, currentCmd)) {
        sum += CommandSum(*current, withC);
        if (const TProgramCmd* in = RecordOfProgram(program, cmdIn))
            sum += CommandSum(*in, withC);
        if (const TProgramCmd* out = RecordOfProgram(program, cmdOut))
            sum += CommandSum(*out, withC);
    }

    if (const TCmdThread* thread = LiveThread(programThread)) {
        sum += thread->State;
        sum += thread->Params;
        sum += thread->Time;
        sum += ThreadObjectHandle(*thread);
    }
    return sum;
}
