// The root game object's messages and unit programs: the messages that every
// object takes (program steps, blinking, ambient sound, manna regeneration,
// deferred programs, ends of spell effects), giving an object a program at
// once or one millisecond later, and the interpreter that runs the program
// one command after another.
//
// Commands run inside these calls may do anything to the object, destroy it
// included. Every run therefore stands in the object's chain of runs
// (TProgramRun): once the object is gone, each run returns at once without
// touching it again.
#include "gamedata/defs/ClassNames.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/NetServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramNames.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Programs handed to PostProgram wait here until their message comes: a
// message parameter holds 32 bits, so it carries the waiting program's id (its
// slot + 1), never its address.
struct TDeferredPrograms {
    std::vector<TProgram*> programs;
};

TDeferredPrograms g_deferred;

std::uint32_t AddDeferredProgram(TProgram* program) {
    std::vector<TProgram*>& programs = g_deferred.programs;
    std::size_t slot = 0;
    while (slot < programs.size() && programs[slot])
        ++slot;
    if (slot == programs.size())
        programs.push_back(nullptr);
    programs[slot] = program;
    return static_cast<std::uint32_t>(slot + 1);
}

// The index that a result leads to from command `index`: 0xFFFF is the
// following command; an index that is 0 or not below the count ends the
// program (0). Results above 4 name no transition and end it too.
std::uint16_t NextIndex(const TProgram* program, std::uint16_t index, std::uint32_t result) {
    if (index == 0 || index >= program->Count() || result > 4)
        return 0;
    std::uint32_t next = program->Cmd(index)->Next(static_cast<int>(result));
    if (next == kNextCmd)
        next = static_cast<std::uint32_t>(index) + 1;
    return next < program->Count() ? static_cast<std::uint16_t>(next) : 0;
}

// The start index of a program, 0 when it names no command of the program.
std::uint16_t StartIndex(const TProgram* program) {
    const std::uint16_t start = program->Start();
    return start != 0 && start < program->Count() ? start : 0;
}

constexpr std::uint32_t kChainLimit = 500;
constexpr std::uint32_t kDefaultStepDelay = 50;
constexpr char kEndlessLoopFormat[] = "Endless loop detected in a unit program\n%s, %d, %s";

} // namespace

TProgram* TakeDeferredProgram(std::uint32_t id) {
    if (id == 0 || id > g_deferred.programs.size())
        return nullptr;
    TProgram* program = g_deferred.programs[id - 1];
    g_deferred.programs[id - 1] = nullptr;
    return program;
}

void DoneDeferredPrograms() {
    for (TProgram*& program : g_deferred.programs)
        FreeObjectProgram(&program);
    g_deferred.programs.clear();
}

std::uint32_t GetDeferredProgramCount() {
    std::uint32_t count = 0;
    for (const TProgram* program : g_deferred.programs)
        if (program)
            ++count;
    return count;
}

void DoneProgramTables() {
    DoneDeferredPrograms();
    DonePassengerLists();
}

// ---- Pointers into the current program ----

namespace {

void ClearProgramThreadState(CWVisualObject& object) {
    if (object.programThread) {
        object.programThread->State = 0;
        object.programThread->Params = 0;
    }
}

// Current command = command [current index]; the data commands and the
// working area follow it; the message's State and Params start at 0.
void PointAtCurrent(CWVisualObject& object) {
    TProgram* program = object.program;
    TProgramCmd* cmd = program->Cmd(program->Current());
    object.currentCmd = cmd;
    object.cmdIn = cmd->Next3() < program->Count() ? program->Cmd(cmd->Next3()) : nullptr;
    object.cmdOut = cmd->Next4() < program->Count() ? program->Cmd(cmd->Next4()) : nullptr;
    object.programWork = program->WorkBytes();
    ClearProgramThreadState(object);
}

void ClearProgramPointers(CWVisualObject& object) {
    object.currentCmd = nullptr;
    object.cmdIn = nullptr;
    object.cmdOut = nullptr;
    object.programWork = nullptr;
}

void CancelProgramThread(CWVisualObject& object) {
    if (object.programThread)
        if (CThreadManager* manager = GetThreadManager())
            manager->CancelThread(&object, object.programThread);
    object.programThread = nullptr;
}

// The object has no program left to run: no further program step.
void StopRunning(CWVisualObject& object) {
    CancelProgramThread(object);
    ClearProgramPointers(object);
}

} // namespace

// ---- Programs ----

void CWVisualObject::EndProgram() {
    // The object's pointers into the block go with it.
    ClearProgramPointers(*this);
    FreeObjectProgram(&program);
}

void CWVisualObject::PostProgram(TProgram* newProgram, std::uint16_t priority) {
    if (!newProgram)
        return;
    if (priority != 0)
        newProgram->SetPriority(priority);
    CThreadManager* manager = GetThreadManager();
    const std::uint32_t id = AddDeferredProgram(newProgram);
    if (!manager || !manager->PostMessage(this, 1, kMsgDeferredProgram, 0, id)) {
        // Nothing will ever deliver it.
        TProgram* lost = TakeDeferredProgram(id);
        FreeObjectProgram(&lost);
    }
}

void CWVisualObject::SetProgram(TProgram* newProgram, std::uint16_t priority) {
    CProgramRunScope run(this);
    SetAttackTypeFilter(0);
    if (!run.Alive()) {
        FreeObjectProgram(&newProgram);
        return;
    }
    if (!newProgram) {
        newProgram = GetDefaultProgram();
        if (!run.Alive()) {
            FreeObjectProgram(&newProgram);
            return;
        }
    }
    if (!newProgram) {
        // Nothing to do: the object stops.
        FreeObjectProgram(&waitingProgram);
        if (currentCmd) {
            LeaveStep();
            if (!run.Alive())
                return;
        }
        EndProgram();
        StopRunning(*this);
        OnProgramChanged();
        return;
    }

    // A dying object takes one Die program and nothing else.
    if ((m_flags & kObjDying) &&
        (newProgram->Kind() != kProgDie || (program && program->Kind() == kProgDie))) {
        FreeObjectProgram(&newProgram);
        return;
    }
    if (priority != 0)
        newProgram->SetPriority(priority);
    if (waitingProgram && waitingProgram->Priority() > newProgram->Priority()) {
        FreeObjectProgram(&newProgram);
        return;
    }
    FreeObjectProgram(&waitingProgram);

    if (program) {
        waitingProgram = newProgram;
        if (newProgram->Priority() < program->Priority())
            return; // it starts when the current program ends
        if (currentCmd && (currentCmd->Flags() & kCmdFlagUninterruptible) && CanInterruptStep() == 0) {
            if (run.Alive())
                OnProgramChanged();
            return; // taken up when the current command ends
        }
        if (!run.Alive())
            return;
        LeaveStep();
        if (!run.Alive())
            return;
        waitingProgram = nullptr;
        EndProgram();
    }

    program = newProgram;
    program->SetCurrent(0);
    ClearProgramPointers(*this);
    CancelProgramThread(*this);

    // While the first commands run, the program thread is a provisional
    // record, so that they may set the State and Params of the first step
    // message. It lives in the heap for the whole call (never on the stack, where
    // a command could keep a pointer to it beyond the call).
    CThreadManager* manager = GetThreadManager();
    auto provisional = std::make_unique<TCmdThread>();
    provisional->Sequence = 1;
    provisional->Time = manager ? manager->GetLastStepTime() : 0;
    provisional->MessageID = kMsgProgramStep;
    provisional->State = 0;
    provisional->Params = 0;
    provisional->Object = this;
    programThread = provisional.get();

    OnProgramChanged();
    if (!run.Alive())
        return;
    std::uint32_t delay = programThread == provisional.get() ? RunProgram(1) : 0;
    if (!run.Alive())
        return;
    // A command that started another program (or stopped the object) has
    // settled the object's program step itself.
    if (programThread != provisional.get())
        return;
    if (delay == 0) {
        EndProgram();
        program = GetDefaultProgram();
        if (!run.Alive())
            return;
        provisional->Params = 0;
        provisional->State = 0;
        OnProgramChanged();
        if (!run.Alive())
            return;
        if (program && programThread == provisional.get()) {
            delay = RunProgram(1);
            if (!run.Alive() || programThread != provisional.get())
                return;
        }
        if (delay == 0) {
            programThread = nullptr;
            return;
        }
    }
    programThread =
        manager ? manager->PostMessage(this, delay, kMsgProgramStep, provisional->State, provisional->Params)
                : nullptr;
}

std::uint32_t CWVisualObject::RunProgram(std::uint16_t result) {
    CProgramRunScope run(this);
    if (currentCmd) {
        LeaveStep();
        if (!run.Alive())
            return 0;
    }
    if (!program)
        return 0;

    // Move on from the current command, or start the program.
    const std::uint16_t current = program->Current();
    const std::uint16_t index = current != 0 ? NextIndex(program, current, result) : StartIndex(program);
    program->SetCurrent(index);
    if (index == 0)
        EndProgram();
    else
        currentCmd = program->Cmd(index);

    // A waiting program of at least the current priority takes over.
    if (waitingProgram && (!program || waitingProgram->Priority() >= program->Priority())) {
        EndProgram();
        program = waitingProgram;
        waitingProgram = nullptr;
        program->SetCurrent(StartIndex(program));
        if (program->Current() == 0)
            EndProgram(); // it has no command to start with
        else
            PointAtCurrent(*this);
    }

    // No program left: the default one, or the object stops.
    if (!program) {
        program = GetDefaultProgram();
        if (!run.Alive()) {
            FreeObjectProgram(&program);
            return 0;
        }
        if (program) {
            program->SetCurrent(StartIndex(program));
            if (program->Current() == 0)
                EndProgram();
        }
        if (!program) {
            StopRunning(*this);
            OnProgramChanged();
            return 0;
        }
        PointAtCurrent(*this);
        OnProgramChanged();
        if (!run.Alive())
            return 0;
        if (!program)
            return 0;
    }

    PointAtCurrent(*this);
    TCmdThread* thread = programThread;
    std::int32_t r = ExecuteStep();
    if (!run.Alive() || programThread != thread)
        return 0;

    // Commands that finish at once chain to the next one.
    std::uint32_t chained = 0;
    while (r == 1 || r == 2) {
        const std::uint16_t next =
            program ? NextIndex(program, program->Current(), static_cast<std::uint32_t>(r)) : 0;
        if (next == 0) {
            // The program has run off its end (a waiting program is taken up
            // by the next call).
            EndProgram();
            program = GetDefaultProgram();
            if (!run.Alive()) {
                FreeObjectProgram(&program);
                return 0;
            }
            if (program) {
                program->SetCurrent(StartIndex(program));
                if (program->Current() == 0)
                    EndProgram();
            }
            if (!program) {
                StopRunning(*this);
                OnProgramChanged();
                return 0;
            }
            PointAtCurrent(*this);
            OnProgramChanged();
            if (!run.Alive() || !program)
                return 0;
        } else {
            program->SetCurrent(next);
        }
        PointAtCurrent(*this);
        thread = programThread;
        r = ExecuteStep();
        if (!run.Alive() || programThread != thread)
            return 0;
        if (++chained > kChainLimit) {
            char text[256];
            const std::uint16_t kind = program ? program->Kind() : 0;
            const char* className = GetClass(static_cast<WORD>(GetClassId()));
            std::snprintf(text, sizeof text, kEndlessLoopFormat, className ? className : "", kind,
                          GetProgramKindName(kind));
            SystemMessageBox(text);
            return 0;
        }
    }
    if (r == -1)
        return 0;
    if (r == 0)
        return kDefaultStepDelay;
    return r < 0 ? kMaxProgramStepDelay : static_cast<std::uint32_t>(r);
}

std::int32_t CWVisualObject::ExecuteStep() {
    if (!currentCmd || !program)
        return 0;
    switch (currentCmd->Id()) {
    case kCmdDelay:
    case kCmdWhileLoop:
        program->SetValue(cmdIn ? cmdIn->A() : 0);
        return 0;
    case kCmdChangePriority:
        program->SetPriority(static_cast<std::uint16_t>(cmdIn ? cmdIn->A() : 0));
        return 1;
    case kCmdSetAttackType:
        SetAttackTypeFilter(static_cast<std::uint16_t>(cmdIn ? cmdIn->A() : 0));
        return 1;
    default:
        return 0;
    }
}
