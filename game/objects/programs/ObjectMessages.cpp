// The root game object's message handler: the ends of spell effects, the
// program step (the commands that the root itself finishes), blinking, the
// ambient sound, manna regeneration and deferred programs. Unit and building
// classes take their own ids first and hand the rest to this handler.
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/NetServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/ObjectSearchCommands.h"
#include "game/objects/programs/Program.h"

namespace {

// The spell-effect bit that hides an object from the ObjExists test.
constexpr std::uint32_t kEffectHidesTarget = 0x200;
// Ambient sounds wait while either flag is set.
constexpr std::uint32_t kObjAmbientHeld = 0x800000 | 0x2000000;
// Both delays are in milliseconds and pass through ScaleBySpeed before they are returned, so the
// real wait depends on the game speed.
constexpr std::uint32_t kAmbientRetry = 1000;
constexpr std::uint32_t kAmbientEveryTwoSeconds = 2000;
// PutOutside's search radius for objects leaving a holder.
constexpr std::int16_t kEmergeRadius = 8;

// Packs the middle of the object's tile as a pixel point, x in the low half and y in the high
// half: tile (10, 3) gives x 336 and y 112, packed as 0x00700150. Each part is cut to 16 bits
// first, so that a negative x cannot spill its sign bits into y.
std::uint32_t PixelCentreOf(const CWVisualObject& object) {
    const auto x = static_cast<std::uint16_t>(object.tileX * 32 + 16);
    const auto y = static_cast<std::uint16_t>(object.tileY * 32 + 16);
    return static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 16);
}

// Command 69: turns a patrol round. Every command's transitions point to the
// following command when the program ran backwards, to the previous one when
// it ran forwards, wrapping at both ends.
void ReverseProgram(TProgram& program) {
    // The loop below starts at 1, so slot 0 is never rewired. A count of 3 means two commands, and
    // each of them has the other as its neighbour both ways, so there is nothing to turn.
    const std::uint32_t count = program.Count();
    if (count <= 3)
        return;
    // Command 2 alone tells the present direction. With a count of 5 and command 2 leading to 3,
    // the new links are 1 to 4, 2 to 1, 3 to 2 and 4 to 3; a second call finds command 2 leading
    // to 1 and turns them back.
    const bool forward = program.Cmd(2)->Next1() < 2;
    for (std::uint32_t i = 1; i < count; ++i) {
        std::int32_t next = forward ? static_cast<std::int32_t>(i) + 1 : static_cast<std::int32_t>(i) - 1;
        if (next < 1)
            next = static_cast<std::int32_t>(count) - 1;
        if (next >= static_cast<std::int32_t>(count))
            next = 1;
        TProgramCmd* cmd = program.Cmd(i);
        // A transition of 0 stays 0; only links that already lead to a command are redirected.
        if (cmd->Next1() != 0)
            cmd->SetNext(1, static_cast<std::uint16_t>(next));
        if (cmd->Next2() != 0)
            cmd->SetNext(2, static_cast<std::uint16_t>(next));
    }
}

std::uint32_t PlayAmbientSound(CWVisualObject& object);
void RegenerateManna(CWVisualObject& object);
std::uint32_t FinishProgramStep(CWVisualObject& object);

} // namespace

// The result is the delay in milliseconds until the same message comes again; 0 ends it.
std::uint32_t CWVisualObject::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    const std::uint16_t id = thread->MessageID;
    // The effect number is the offset from the base id, so 16645 ends effect 5. The range is
    // tested here because the switch has only single ids.
    if (id >= kMsgSpellEffectEnd && id < kMsgSpellEffectEnd + kSpellEffectCount) {
        EndSpellEffect(static_cast<std::uint8_t>(id - kMsgSpellEffectEnd), 0, thread->Params);
        return 0;
    }
    switch (id) {
    case kMsgProgramStep: {
        // A step can destroy the object, for instance through the Die command. The scope outlives
        // that call and its run records the destruction, so Alive() has to be asked before any
        // member is touched again.
        CProgramRunScope scope(this);
        const std::uint32_t delay = FinishProgramStep(*this);
        // A step that ends its message has its record freed by the manager:
        // the object no longer points at it (the record is soon another's).
        if (scope.Alive() && delay == 0 && programThread == thread)
            programThread = nullptr;
        return delay;
    }
    // Params counts the repeats still to come: a start value of 3 gives four toggles over 300 ms.
    case kMsgBlink:
        m_flags ^= kObjBlink;
        InvalidateMarks();
        if (thread->Params != 0) {
            thread->Params -= 1;
            return kBlinkPeriod;
        }
        // The number of toggles may be odd or even, so the flag is cleared outright and the object
        // never stays in the blinked state.
        ClearFlags(kObjBlink);
        lastBlinkTime = GetGameSettings().frameTime;
        return 0;
    case kMsgAmbientSound:
        return PlayAmbientSound(*this);
    case kMsgMannaRegeneration:
        // The period is returned even when nothing was gained, so the message keeps running and
        // picks up again once manna is spent.
        RegenerateManna(*this);
        return kMannaPeriod;
    case kMsgDeferredProgram:
        if (TProgram* deferred = TakeDeferredProgram(thread->Params))
            SetProgram(deferred, deferred->Priority());
        return 0;
    default:
        return 0;
    }
}

namespace {

// Plays the sound once and returns the wait before the next one. While the sound is held nothing
// is played and the message only comes back to look again.
std::uint32_t PlayAmbientSound(CWVisualObject& object) {
    if (object.GetFlags() & kObjAmbientHeld)
        return ScaleBySpeed(kAmbientRetry);
    object.PlayObjectSound(nullptr, object.ambientSoundName, 20, object.GetHandle(), 1,
                           object.ambientMode == 1 ? 1 : 0);
    switch (object.ambientMode) {
    case 0:
        return ScaleBySpeed(static_cast<std::uint32_t>(object.ambientPeriod) * 1000);
    case 1:
        return ScaleBySpeed(kAmbientEveryTwoSeconds);
    case 2:
        // The bounds are turned into milliseconds before the draw, so the wait need not be a whole
        // number of seconds: 5 and 8 draw between 5000 and 8000.
        return ScaleBySpeed(static_cast<std::uint32_t>(
            GetGameRandom(static_cast<std::int32_t>(object.ambientMinPeriod) * 1000,
                          static_cast<std::int32_t>(object.ambientMaxPeriod) * 1000, 0)));
    // With any other mode the sound has been played once and the message ends.
    default:
        return 0;
    }
}

void RegenerateManna(CWVisualObject& object) {
    if (object.manna >= object.maxManna || object.CanRegenerateManna() == 0)
        return;
    // An object of kingdom 0 gains 1 point; the others gain what their kingdom's record says, or
    // nothing without a record.
    std::uint16_t gain = 1;
    if (object.kingdom != 0) {
        const TKingdom* record = object.GetKingdomRecord();
        gain = record ? record->mannaRestoration : 0;
    }
    // The sum is made in 32 bits so that it cannot wrap before the cap: 65530 + 10 stays 65540 and
    // is then cut to maxManna.
    std::uint32_t raised = static_cast<std::uint32_t>(object.manna) + gain;
    if (raised > object.maxManna)
        raised = object.maxManna;
    object.manna = static_cast<std::uint16_t>(raised);
    object.OnStateChanged(0);
}

// Turns the outcome of the current command into a number for RunProgram, whose result becomes the
// delay of the next step. For the tests, 1 means yes and 2 means no.
std::uint32_t FinishProgramStep(CWVisualObject& self) {
    TProgramCmd* const currentCmd = self.currentCmd;
    TProgramCmd* const cmdIn = self.cmdIn;
    TProgram* const program = self.program;
    if (!currentCmd)
        return self.RunProgram(2);
    const TObjectHandle inHandle = cmdIn ? cmdIn->Handle() : 0;
    switch (currentCmd->Id()) {
    case kCmdDie:
        // The object may be gone after this call, so nothing of it is read and no further step is
        // run.
        self.DestroySelf(inHandle);
        return 0;
    case kCmdDelay:
        // The program's value marks a delay that has not been waited yet. The first pass clears it
        // and returns the wait; the next pass finds 0 and moves on.
        if (program && program->Value() != 0) {
            program->SetValue(0);
            const std::uint32_t delay = cmdIn ? cmdIn->A() : 0;
            return delay > kMaxProgramStepDelay ? kMaxProgramStepDelay : delay;
        }
        return self.RunProgram(1);
    case kCmdInsertObject: {
        // A handle that names no object ends the command as refused.
        CWVisualObject* target = inHandle ? GetObjectByHandle(inHandle) : nullptr;
        if (!target)
            return self.RunProgram(1);
        return self.RunProgram(self.TakeInside(target) ? 0 : 1);
    }
    case kCmdEmergeObject: {
        CWVisualObject* target = inHandle ? GetObjectByHandle(inHandle) : nullptr;
        return self.RunProgram(self.PutOutside(target, -1, -1, kEmergeRadius) ? 0 : 1);
    }
    case kCmdEmerge:
        self.PutAllOutside(-1, -1, kEmergeRadius);
        return self.RunProgram(1);
    case kCmdDefault: {
        FreeObjectProgram(&self.waitingProgram);
        std::uint32_t point = cmdIn ? cmdIn->A() : 0;
        // A live target overrides the point in A with the centre of its own tile; a handle that no
        // longer names an object leaves A in force.
        if (const CWVisualObject* target = inHandle ? GetObjectByHandle(inHandle) : nullptr)
            point = PixelCentreOf(*target);
        IssueDefaultAction(point);
        return self.RunProgram(1);
    }
    case kCmdWhileLoop:
        // The program's value counts the rounds. With B at 3 and a count starting from 0, the
        // result is 1 three times and 2 on the fourth pass.
        if (program && cmdIn && program->Value() < cmdIn->B()) {
            program->SetValue(program->Value() + 1);
            return self.RunProgram(1);
        }
        return self.RunProgram(2);
    case kCmdReverse:
        if (program)
            ReverseProgram(*program);
        return self.RunProgram(1);
    case kCmdFindObject:
        return self.RunProgram(FindObjectForCommand(self) ? 1 : 2);
    case kCmdObjExists: {
        const CWVisualObject* target = inHandle ? GetObjectByHandle(inHandle) : nullptr;
        // A dying or hidden object counts as one that does not exist.
        if (!target || (target->GetFlags() & kObjDying) || (target->spellEffects & kEffectHidesTarget))
            return self.RunProgram(2);
        // Bits 16-23 of C narrow the test to one kingdom, 0 accepting any: 0x00030000 accepts only
        // kingdom 3. cmdIn cannot be null here, since a target is found only through its handle.
        const auto k = static_cast<std::uint8_t>(cmdIn->C() >> 16);
        return self.RunProgram(k == 0 || k == target->kingdom ? 1 : 2);
    }
    case kCmdRescue:
        // RunProgram is not called on failure, so the program stays on this command and the search
        // is repeated after the retry delay.
        if (!TryRescue(self))
            return kRescueRetry;
        return self.RunProgram(1);
    default:
        return self.RunProgram(2);
    }
}

} // namespace
