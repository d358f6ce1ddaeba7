// The root's command handling and program interpreter: SetProgram with its
// priorities and waiting program, the interpreter's transitions on every step
// result, the chain limit, the commands that the root starts and finishes,
// the root's other messages, and objects that destroy themselves while their
// program runs.
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "tests/support/ObjectWorldTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

// A game object whose command executor, default program and hooks a test
// sets. Without an executor the root's runs.
class CScriptedObject : public CWVisualObject {
public:
    // The index is noted before the command runs, so a command that destroys the object or
    // replaces its program has still been counted. Most tests read the interpreter's path from
    // this list.
    std::int32_t ExecuteStep() override {
        started.push_back(program ? program->Current() : 0);
        if (!execute)
            return CWVisualObject::ExecuteStep();
        const auto run = execute; // the executor may destroy the object
        return run(*this);
    }
    std::uint32_t LeaveStep() override {
        // Counts how often a running step is broken off, so a test can tell a program that was
        // interrupted from one that ended by itself.
        ++leaves;
        return 0;
    }
    std::uint16_t CanInterruptStep() override { return canInterrupt; }
    std::uint32_t CanRegenerateManna() override { return canRegenerate; }
    // A function and not a stored program, because an object takes over the program it gets and it
    // may be released later. Each request therefore needs a fresh one. Null leaves the object
    // without a program when its current one ends.
    TProgram* GetDefaultProgram() override { return makeDefault ? makeDefault() : nullptr; }
    void OnProgramChanged() override { ++changes; }
    // Notes each filter in order. SetProgram itself sends a 0 here on each call, even when the new
    // program only waits or is released, so the lists that tests expect begin with that 0.
    void SetAttackTypeFilter(std::uint16_t classes) override { attackClasses.push_back(classes); }
    void DestroySelf(TObjectHandle killer) override {
        // The killer is noted first because DestroyObject ends this object, and no member may be
        // touched after it.
        killers.push_back(killer);
        DestroyObject(this);
    }
    // The answer is a field so that a test can play a holder that takes the object in or refuses
    // it. The object is noted in either case.
    std::uint32_t TakeInside(CWVisualObject* object) override {
        taken.push_back(object);
        return takeInside;
    }

    // Stands in for the start of a command and answers with a step result. It is not asked when a
    // step message arrives: the root's OnMessage handles that and works out the result by the
    // command's id.
    std::function<std::int32_t(CScriptedObject&)> execute;
    std::function<TProgram*()> makeDefault;
    std::vector<std::uint16_t> started; // the index of every command started
    std::vector<std::uint16_t> attackClasses;
    std::vector<TObjectHandle> killers;
    std::vector<CWVisualObject*> taken;
    // Zero means that a command with flag bit 0 may not be broken off. Commands without that bit
    // can be replaced even so, as the delay programs in the priority test are.
    std::uint16_t canInterrupt = 0;
    std::uint32_t canRegenerate = 1;
    std::uint32_t takeInside = 1;
    int leaves = 0;
    int changes = 0;
};

// A program of `n` commands of id 200 + i (no command the root knows) whose
// transitions the test sets.
TProgram* Script(std::uint16_t n) {
    TProgram* p = NewProgram(kProgMove, n);
    for (std::uint16_t i = 1; i <= n; ++i)
        SetProgramCmd(p, i, static_cast<std::uint16_t>(150 + i), kNextCmd, kNextCmd, i, i);
    return p;
}

class ProgramInterpreterTest : public CObjectWorldTest {
protected:
    void TearDown() override {
        // The objects go first because they still hold programs, then the program tables, and the
        // world they lived in last.
        DeleteAllObjects();
        DoneProgramTables();
        CObjectWorldTest::TearDown();
    }

    CScriptedObject* NewObject(std::uint8_t kingdom = 1) {
        auto* object = new CScriptedObject();
        // The handle makes the object known to the world: GetObjectByHandle finds it by this
        // number. The world also owns it from here on, and a test either destroys it or leaves it
        // to TearDown.
        object->SetHandle(AllocObjectHandle(object));
        object->kingdom = kingdom;
        return object;
    }

    // Results by command index; an index without one answers 0.
    static std::function<std::int32_t(CScriptedObject&)>
    Results(std::map<std::uint16_t, std::int32_t> results) {
        // The map is captured by value because the function is stored in the object and runs long
        // after the caller's list is gone. An index without an entry answers 0, so the program
        // waits there with the default delay.
        return [results](CScriptedObject& self) {
            const auto found = results.find(self.program->Current());
            return found == results.end() ? 0 : found->second;
        };
    }

    TCmdThread* StepMessage(CWVisualObject* object) {
        // Searches the manager and does not trust the object's own pointer, so tests can compare
        // the two and notice a pointer to a message that no longer stands.
        TCmdThread* thread = Manager().FindThread(object, kMsgProgramStep);
        return thread;
    }
};

// The answer of a command's start has two meanings: 1 and 2 are transitions that are followed at
// once, other positive numbers are milliseconds until the step message. Zero means the default of
// 50, and -1 means that no message is posted.
TEST_F(ProgramInterpreterTest, StepResultsMoveTheProgramOn) {
    struct TCase {
        const char* what;
        std::map<std::uint16_t, std::int32_t> results;
        std::vector<std::uint16_t> started;
        std::uint32_t delay; // of the first step message, 0 for none
    };
    // Command 1 leads to 2 on result 1 and to 3 on result 2.
    const TCase cases[] = {
        {"0: the default delay", {{1, 0}}, {1}, 50},
        {"a delay in ms", {{1, 1234}}, {1}, 1234},
        {"-1: no step message", {{1, -1}}, {1}, 0},
        {"1 chains to next1", {{1, 1}, {2, 700}}, {1, 2}, 700},
        {"2 chains to next2", {{1, 2}, {3, 800}}, {1, 3}, 800},
        {"3 is a delay when the step returns it", {{1, 3}}, {1}, 3},
        {"a negative result waits the longest", {{1, -5}}, {1}, 0x7FFFFFFF},
    };
    for (const TCase& c : cases) {
        CScriptedObject* object = NewObject();
        TProgram* p = Script(4);
        // The two results lead to different commands, so the started list shows which transition
        // was taken. Commands 2 and 3 get an end for result 1, though in these cases they only
        // answer with delays.
        p->Cmd(1)->SetNext(1, 2);
        p->Cmd(1)->SetNext(2, 3);
        p->Cmd(2)->SetNext(1, 0);
        p->Cmd(3)->SetNext(1, 0);
        object->execute = Results(c.results);
        object->SetProgram(p, 4000);
        EXPECT_EQ(object->started, c.started) << c.what;
        TCmdThread* thread = StepMessage(object);
        if (c.delay == 0) {
            EXPECT_EQ(object->programThread, nullptr) << c.what;
        } else {
            ASSERT_NE(thread, nullptr) << c.what;
            EXPECT_EQ(thread, object->programThread) << c.what;
            // The clock still stands at 0 in this test, so the message's time is the delay itself.
            // The last case shows that a negative result other than -1 is not lost but becomes
            // 0x7FFFFFFF.
            EXPECT_EQ(thread->Time, c.delay) << c.what;
        }
        DestroyObject(object);
    }
}

// RunProgram takes the result of a command that has finished waiting. Here 3 and 4 are transitions
// too, unlike the answers of a command's start, where the same numbers would be delays.
TEST_F(ProgramInterpreterTest, AResumedCommandMovesOnByItsResult) {
    // From command 2: results 1-4 lead to 3, 4, 5, 6; result 0 to its flags.
    for (std::uint16_t result = 0; result <= 4; ++result) {
        CScriptedObject* object = NewObject();
        TProgram* p = Script(6);
        SetProgramCmd(p, 2, 160, 3, 4, 5, 6);
        p->Cmd(2)->SetFlags(1); // result 0 goes to command 1
        // Only command 1 answers 1, so the first start runs through to command 2 and waits there.
        // From that point each result is tried on a new object.
        object->execute = Results({{1, 1}});
        object->SetProgram(p, 4000);
        ASSERT_EQ(object->program->Current(), 2);
        object->started.clear();
        // The returned delay belongs to the command reached, not to the one that was left. That
        // command answers 0, hence the 50 checked below. Result 3, for example, leads from command
        // 2 to its third transition, command 5.
        const std::uint32_t delay = object->RunProgram(result);
        const std::uint16_t expected = result == 0 ? 1 : static_cast<std::uint16_t>(result + 2);
        if (result == 0) {
            // Command 1 answers 1 again and leads to 2, which waits.
            EXPECT_EQ(object->started, (std::vector<std::uint16_t>{1, 2}));
        } else {
            EXPECT_EQ(object->started, std::vector<std::uint16_t>{expected}) << result;
        }
        EXPECT_EQ(delay, 50u);
        DestroyObject(object);
    }
}

TEST_F(ProgramInterpreterTest, TheProgramEndsOnZeroOrPastItsLastCommand) {
    // 0xFFFF on the last command runs off the end.
    CScriptedObject* object = NewObject();
    TProgram* p = Script(2);
    object->execute = Results({{1, 1}, {2, 1}});
    object->SetProgram(p, 4000);
    EXPECT_EQ(object->started, (std::vector<std::uint16_t>{1, 2}));
    // At the end the object must hold neither the program nor its message nor the current command,
    // because all of them point into memory that is given back.
    EXPECT_EQ(object->program, nullptr);
    EXPECT_EQ(object->programThread, nullptr);
    EXPECT_EQ(object->currentCmd, nullptr);

    // Ending, the object takes its default program.
    CScriptedObject* worker = NewObject();
    worker->makeDefault = [] { return MakeIdleProgram(); };
    // The idle program needs the answer 0 to wait. Each transition of its only command leads back
    // to itself, so the answer 2 would run in a circle until the chain limit.
    worker->execute = [](CScriptedObject& self) { return self.program->Kind() == kProgIdle ? 0 : 2; };
    TProgram* q = Script(3);
    // Result 2 of the first command leads to 0, so the script ends within SetProgram, and the
    // default program is already running when that call returns.
    q->Cmd(1)->SetNext(2, 0);
    worker->SetProgram(q, 4000);
    ASSERT_NE(worker->program, nullptr);
    EXPECT_EQ(worker->program->Kind(), kProgIdle);
    ASSERT_NE(StepMessage(worker), nullptr);
}

TEST_F(ProgramInterpreterTest, TransitionsThatNameNoCommandEndTheProgram) {
    // A start index past the last command (an empty waypoint order, a bad
    // save) starts nothing.
    CScriptedObject* empty = NewObject();
    // A program without commands has only slot 0, but its start index is 1. The index must be
    // compared with the count before anything is read there.
    empty->SetProgram(NewProgram(kProgMove, 0), 4000);
    EXPECT_TRUE(empty->started.empty());
    EXPECT_EQ(empty->program, nullptr);
    EXPECT_EQ(StepMessage(empty), nullptr);

    // A result beyond the four transitions ends the program instead of
    // reading the next command's bytes.
    CScriptedObject* object = NewObject();
    TProgram* p = Script(3);
    // No executor is set, so the root starts the command. It does not know the id and the program
    // simply waits, which leaves it in place for the bad result below.
    object->SetProgram(p, 4000);
    ASSERT_EQ(object->program, p);
    EXPECT_EQ(object->RunProgram(5), 0u);
    EXPECT_EQ(object->program, nullptr);
    EXPECT_EQ(object->started, std::vector<std::uint16_t>{1});
}

TEST_F(ProgramInterpreterTest, TheTraceRecordsTheCurrentCommand) {
    CScriptedObject* object = NewObject();
    object->SetProgram(MakeDelayProgram(1000), 4000);
    RunUntil(50);
    // The flag proves that a matching record was found at all. Without it the loop would pass
    // silently if the trace held no step message of this object.
    bool traced = false;
    for (const TSyncThreadRecord& record : session.trace)
        if (record.messageId == kMsgProgramStep && record.handle == object->GetHandle()) {
            EXPECT_EQ(record.programCmd, kCmdDelay);
            traced = true;
        }
    EXPECT_TRUE(traced);
}

TEST_F(ProgramInterpreterTest, TheChainStopsAfterFiveHundredCommands) {
    CScriptedObject* object = NewObject();
    TProgram* p = Script(2);
    // Command 1 leads to command 2 by its default transition, and this line closes the circle. As
    // each start answers 1 at once, no time passes and only the counter can stop the chain.
    p->Cmd(2)->SetNext(1, 1); // 1 -> 2 -> 1 ...
    object->execute = [](CScriptedObject&) { return 1; };
    object->SetProgram(p, 4000);
    // The full count shows where the limit lies: the first start is not part of the chain, and the
    // 501st chained command still runs before the chain is broken off.
    EXPECT_EQ(object->started.size(), 502u); // the first and 501 chained
    ASSERT_EQ(session.messageBoxes.size(), 1u);
    EXPECT_NE(session.messageBoxes[0].find("Endless loop"), std::string::npos);
    EXPECT_NE(session.messageBoxes[0].find(", 1, Move"), std::string::npos); // kind number and name
    // The zero delay ends the program; nothing more is scheduled.
    EXPECT_EQ(object->program, nullptr);
    EXPECT_EQ(StepMessage(object), nullptr);
}

TEST_F(ProgramInterpreterTest, AStepMessageThatEndsLeavesTheObjectNoPointerToIt) {
    // The first command waits; on its message the chain runs into the limit
    // and the step ends without a next message. The manager frees the record,
    // which the next message posted may take over.
    CScriptedObject* object = NewObject();
    TProgram* p = Script(2);
    p->Cmd(2)->SetNext(1, 1);
    int calls = 0;
    // The first answer 100 puts the endless chain into the message's delivery instead of
    // SetProgram. The root answers the message for the unknown command with 2, which leads to
    // command 2, and from there each start answers 1.
    object->execute = [&calls](CScriptedObject&) { return calls++ == 0 ? 100 : 1; };
    object->SetProgram(p, 4000);
    ASSERT_NE(object->programThread, nullptr);
    RunUntil(100);
    // More than 500 calls prove that the chain really reached the limit inside the message.
    // Otherwise the null pointer below could come from an ordinary end.
    EXPECT_GT(calls, 500);
    EXPECT_EQ(object->programThread, nullptr);
}

TEST_F(ProgramInterpreterTest, ADelayProgramEndsFiftyMillisecondsAfterItsDelay) {
    CScriptedObject* object = NewObject();
    object->SetProgram(MakeDelayProgram(2000), 4000);
    // The start of a delay command only posts the usual message after 50 ms, and that message then
    // asks for the full delay. So 2000 ms end at 50 + 2000 = 2050, and one millisecond earlier the
    // program must still run.
    RunUntil(2049);
    EXPECT_NE(object->program, nullptr);
    RunUntil(2050);
    EXPECT_EQ(object->program, nullptr);
    EXPECT_EQ(object->programThread, nullptr);
}

TEST_F(ProgramInterpreterTest, ADelayNeverTakesTheStepPastTheMiddleOfTheClock) {
    CScriptedObject* object = NewObject();
    // The delay is close to the largest 32-bit number. Added to the clock it would wrap around to
    // a time just before the present, so it is cut to 0x7FFFFFFF, half the clock's range, when the
    // step message at 50 handles it.
    object->SetProgram(MakeDelayProgram(0xFFFFFFFB), 4000);
    RunUntil(50);
    TCmdThread* thread = StepMessage(object);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->Time, 50u + 0x7FFFFFFF);
}

TEST_F(ProgramInterpreterTest, TheFirstCommandsSetTheFirstMessagesStateAndParams) {
    CScriptedObject* object = NewObject();
    object->execute = [](CScriptedObject& self) {
        // The programThread pointer must already be valid while the first command starts, before
        // its delay is known. What the command writes there has to be found again in the message
        // that is posted with its answer.
        self.programThread->State = 7;
        self.programThread->Params = 99;
        return 300;
    };
    object->SetProgram(Script(1), 4000);
    TCmdThread* thread = StepMessage(object);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->State, 7);
    EXPECT_EQ(thread->Params, 99u);
    EXPECT_EQ(thread->Time, 300u);
}

TEST_F(ProgramInterpreterTest, PrioritiesAndTheWaitingProgram) {
    CScriptedObject* object = NewObject();
    // The delay of 5000 keeps the program running without moving the clock, so all the changes
    // below meet it in the same state. The second argument of SetProgram becomes the priority that
    // the programs are compared by.
    object->SetProgram(MakeDelayProgram(5000), 3000);
    TProgram* running = object->program;
    ASSERT_NE(running, nullptr);

    // Lower: it waits, the running program is untouched.
    TProgram* low = MakeDelayProgram(1);
    object->SetProgram(low, 2000);
    EXPECT_EQ(object->program, running);
    EXPECT_EQ(object->waitingProgram, low);
    // Lower than the waiting one: released.
    object->SetProgram(MakeDelayProgram(2), 1000);
    EXPECT_EQ(object->waitingProgram, low);
    // Higher than the waiting, lower than the running: replaces the waiting.
    TProgram* middle = MakeDelayProgram(3);
    // There is room for one waiting program only. 2500 beats the 2000 that waits but not the 3000
    // that runs, so it takes the waiting place and the program there is released.
    object->SetProgram(middle, 2500);
    EXPECT_EQ(object->waitingProgram, middle);
    EXPECT_EQ(object->program, running);
    // At least the running priority: replaces it at once.
    TProgram* high = MakeDelayProgram(4);
    // Equal priority is enough to replace the running program. The waiting one goes as well,
    // although it was never started, so an old order can't come back after a newer one.
    object->SetProgram(high, 3000);
    EXPECT_EQ(object->program, high);
    EXPECT_EQ(object->waitingProgram, nullptr);
    EXPECT_EQ(object->attackClasses, (std::vector<std::uint16_t>{0, 0, 0, 0, 0}));
    // Only one step message stands.
    int steps = 0;
    // The manager's heap is counted from 1. The whole heap is searched because FindThread would
    // stop at one message and hide a second that was left from the replaced program.
    for (std::uint32_t i = 1; i <= Manager().GetCount(); ++i) {
        const TCmdThread* record = Manager().GetHeapRecord(i);
        if (record->Object == object && record->MessageID == kMsgProgramStep)
            ++steps;
    }
    EXPECT_EQ(steps, 1);
}

TEST_F(ProgramInterpreterTest, AnUninterruptibleCommandLetsTheNewProgramWait) {
    CScriptedObject* object = NewObject();
    TProgram* moving = MakeMoveProgram(3, 3, 0, 0, 0); // a Move: flag bit 0
    object->SetProgram(moving, 4000);
    ASSERT_EQ(object->program, moving);
    TProgram* next = MakeDelayProgram(100);
    const int changes = object->changes;
    // The priority would be high enough, but the move's flag bit 0 and canInterrupt = 0 keep the
    // step running. The new program waits and is not lost, and OnProgramChanged is still called
    // once for it.
    object->SetProgram(next, 4000);
    EXPECT_EQ(object->program, moving);
    EXPECT_EQ(object->waitingProgram, next);
    EXPECT_EQ(object->changes, changes + 1);
    // When the move ends, the waiting program takes over.
    object->RunProgram(1);
    // Result 1 leads the move to 0, its end. The waiting program then starts within the same call,
    // with no step message in between.
    EXPECT_EQ(object->program, next);
    EXPECT_EQ(object->waitingProgram, nullptr);

    // A step that may be interrupted is left at once.
    CScriptedObject* other = NewObject();
    // The same move with the same flag, but now the object allows the break. LeaveStep must be
    // called exactly once, so that the step can clean up before its program goes.
    other->canInterrupt = 1;
    other->SetProgram(MakeMoveProgram(3, 3, 0, 0, 0), 4000);
    const int leaves = other->leaves;
    TProgram* replacing = MakeDelayProgram(100);
    other->SetProgram(replacing, 4000);
    EXPECT_EQ(other->program, replacing);
    EXPECT_EQ(other->leaves, leaves + 1);
}

TEST_F(ProgramInterpreterTest, ANullProgramWithoutADefaultStopsTheObject) {
    CScriptedObject* object = NewObject();
    object->SetProgram(MakeDelayProgram(5000), 4000);
    // The waiting program is put in place by hand with the lowest useful priority. It must be
    // released and not started when the null program arrives, which would otherwise bring the
    // object back to work.
    object->waitingProgram = MakeDelayProgram(1);
    object->waitingProgram->SetPriority(1);
    ASSERT_NE(StepMessage(object), nullptr);
    object->SetProgram(nullptr, 4000);
    EXPECT_EQ(object->program, nullptr);
    EXPECT_EQ(object->waitingProgram, nullptr);
    EXPECT_EQ(object->programThread, nullptr);
    EXPECT_EQ(object->currentCmd, nullptr);
    EXPECT_EQ(object->cmdIn, nullptr);
    EXPECT_EQ(StepMessage(object), nullptr); // cancelled records do not count
    // The time runs far past 5050, when the old delay would have ended. The count of one start
    // shows that no left-over message woke the object.
    RunUntil(10000);
    EXPECT_EQ(object->started.size(), 1u);
}

TEST_F(ProgramInterpreterTest, ADyingObjectTakesOneDieProgramOnly) {
    CScriptedObject* object = NewObject();
    // The long answer keeps the die program waiting, so the object lives long enough for a second
    // one to be offered.
    object->execute = [](CScriptedObject&) { return 1000; };
    object->SetFlags(kObjDying);
    object->SetProgram(MakeDelayProgram(10), 4000);
    EXPECT_EQ(object->program, nullptr);
    // The die program gets through although its priority is passed as 0, and it keeps the 65535
    // that its builder gave it. For a dying object the first die program stays: a second is
    // released and does not even wait.
    object->SetProgram(MakeDieProgram(5), 0);
    ASSERT_NE(object->program, nullptr);
    TProgram* die = object->program;
    EXPECT_EQ(die->Priority(), 0xFFFF);
    object->SetProgram(MakeDieProgram(6), 0);
    EXPECT_EQ(object->program, die);
    EXPECT_EQ(object->waitingProgram, nullptr);
}

TEST_F(ProgramInterpreterTest, TheDieCommandDestroysTheObjectOnItsStep) {
    CScriptedObject* object = NewObject();
    const TObjectHandle handle = object->GetHandle();
    object->SetProgram(MakeDieProgram(44), 0);
    // SetProgram only starts the command. The object is destroyed by the step message at 50 ms, so
    // callers can still use it right after giving the order.
    EXPECT_EQ(GetObjectByHandle(handle), object);
    RunUntil(50);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    RunUntil(1000);
}

TEST_F(ProgramInterpreterTest, AnObjectDestroyedByItsOwnFirstCommand) {
    CScriptedObject* object = NewObject();
    const TObjectHandle handle = object->GetHandle();
    // The answer 1 comes from an object that no longer exists. SetProgram has to notice this
    // before it reads the program for the next command. The test then looks only at the handle,
    // since the pointer is dead.
    object->execute = [](CScriptedObject& self) {
        DestroyObject(&self);
        return 1; // would chain on
    };
    object->SetProgram(Script(3), 4000);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    RunUntil(1000);
}

TEST_F(ProgramInterpreterTest, AnObjectDestroyedByALaterCommand) {
    CScriptedObject* object = NewObject();
    const TObjectHandle handle = object->GetHandle();
    // With a default program set, an interpreter that treats the destruction as an ordinary end
    // would try to give this program to the dead object. Later messages up to 1000 ms would show
    // what was left behind.
    object->makeDefault = [] { return MakeIdleProgram(); };
    object->execute = [](CScriptedObject& self) -> std::int32_t {
        if (self.program->Current() == 2) {
            DestroyObject(&self);
            return 2;
        }
        return 0;
    };
    object->SetProgram(Script(3), 4000);
    ASSERT_EQ(GetObjectByHandle(handle), object);
    // The program step message finishes command 1 (the root hands unknown
    // commands on with result 2, which leads to command 2).
    RunUntil(50);
    EXPECT_EQ(GetObjectByHandle(handle), nullptr);
    RunUntil(1000);
}

TEST_F(ProgramInterpreterTest, ACommandThatGivesItsObjectANewProgramLeavesOneStepMessage) {
    CScriptedObject* object = NewObject();
    bool replaced = false;
    object->execute = [&replaced](CScriptedObject& self) -> std::int32_t {
        if (!replaced && self.program->Kind() == kProgMove) {
            replaced = true;
            // This call runs inside the start of the old program's command. It starts the delay at
            // once, which calls this executor a second time, so the new program already waits when
            // the outer call returns its 1.
            self.SetProgram(MakeDelayProgram(700), 4000);
            return 1; // its own chain must not go on in the new program
        }
        // Does for the delay what the root's own start would do: the command's a becomes the
        // program's value, here 700.
        self.program->SetValue(self.cmdIn->A());
        return 0;
    };
    object->SetProgram(Script(3), 4000);
    ASSERT_NE(object->program, nullptr);
    EXPECT_EQ(object->program->Kind(), kProgDelay);
    int steps = 0;
    for (std::uint32_t i = 1; i <= Manager().GetCount(); ++i) {
        const TCmdThread* record = Manager().GetHeapRecord(i);
        if (record->Object == object && record->MessageID == kMsgProgramStep)
            ++steps;
    }
    EXPECT_EQ(steps, 1);
    // The two entries are the script's command 1 and the delay's command 1. A third would mean
    // that the old answer 1 had moved the new program on, and a second step message would mean
    // that both calls had posted one.
    EXPECT_EQ(object->started, (std::vector<std::uint16_t>{1, 1}));
}

TEST_F(ProgramInterpreterTest, PostProgramStartsTheProgramOneMillisecondLater) {
    CScriptedObject* object = NewObject();
    TProgram* delay = MakeDelayProgram(100);
    object->PostProgram(delay, 3500);
    // Until its message arrives the program belongs to the table of deferred programs and the
    // object knows nothing of it. The count falls back to 0 when the object takes it over.
    EXPECT_EQ(object->program, nullptr);
    EXPECT_EQ(GetDeferredProgramCount(), 1u);
    RunUntil(1);
    EXPECT_EQ(object->program, delay);
    EXPECT_EQ(delay->Priority(), 3500);
    EXPECT_EQ(GetDeferredProgramCount(), 0u);

    // An object that goes before its message leaves its program to the table.
    CScriptedObject* gone = NewObject();
    gone->PostProgram(MakeDelayProgram(100), 0);
    DestroyObject(gone);
    RunUntil(10);
    EXPECT_EQ(GetDeferredProgramCount(), 1u);
    DoneDeferredPrograms();
    EXPECT_EQ(GetDeferredProgramCount(), 0u);
}

TEST_F(ProgramInterpreterTest, RootCommandsChangePriorityAndAttackType) {
    CScriptedObject* object = NewObject();
    TProgram* p = NewProgram(kProgAttack, 3);
    // Both values are wider than 16 bits on purpose. Only the low half counts: 0x12345 becomes
    // priority 0x2345, and 0x10006 becomes the filter 6.
    SetProgramCmd(p, 1, kCmdChangePriority, 2, 2, 1, 1)->SetA(0x12345);
    SetProgramCmd(p, 2, kCmdSetAttackType, 3, 3, 2, 2)->SetA(0x10006);
    SetProgramCmd(p, 3, kCmdDelay, 0, 0, 3, 3)->SetA(10);
    object->SetProgram(p, 4000);
    // The first two commands finish as they start and chain on without a message, so the delay is
    // reached within SetProgram and no time passes.
    EXPECT_EQ(object->started, (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(p->Priority(), 0x2345);
    EXPECT_EQ(object->attackClasses, (std::vector<std::uint16_t>{0, 6}));
    EXPECT_EQ(p->Value(), 10u);
}

TEST_F(ProgramInterpreterTest, AWhileLoopGoesOnWhileItsCountIsBelowTheLimit) {
    struct TCase {
        std::uint32_t start, limit;
        std::uint16_t next;
        std::uint32_t value;
    };
    // The columns are start, limit, command reached and value afterwards. With 0 and 2 the body at
    // command 2 follows and the value grows to 1. With 4 and 4 the loop is over and the value
    // stays 4. The last row needs an unsigned comparison: taken as -1, the limit would end the
    // loop at once.
    const TCase cases[] = {{0, 2, 2, 1}, {0, 0, 3, 0}, {4, 4, 3, 4}, {4, 0xFFFFFFFF, 2, 5}};
    for (const TCase& c : cases) {
        CScriptedObject* object = NewObject();
        object->execute = [](CScriptedObject& self) -> std::int32_t {
            // The root's version is called by its full name. A plain call would come back to this
            // executor and never end. The other commands wait 1000 ms, so the value can be read
            // after exactly one pass through the loop.
            return self.currentCmd->Id() == kCmdWhileLoop ? self.CWVisualObject::ExecuteStep() : 1000;
        };
        TProgram* p = NewProgram(kProgMove, 3);
        TProgramCmd* loop = SetProgramCmd(p, 1, kCmdWhileLoop, 2, 3, 1, 1);
        loop->SetA(c.start);
        loop->SetB(c.limit);
        SetProgramCmd(p, 2, 200, 1, 1, 2, 2);
        SetProgramCmd(p, 3, 201, 0, 0, 3, 3);
        object->SetProgram(p, 4000);
        EXPECT_EQ(p->Value(), c.start);
        // The clock goes on from case to case, so the time is counted from now. 50 ms deliver the
        // loop's first message and nothing of the command after it.
        RunUntil(Manager().GetTime() + 50);
        EXPECT_EQ(p->Current(), c.next) << c.limit;
        EXPECT_EQ(p->Value(), c.value) << c.limit;
        DestroyObject(object);
    }
}

TEST_F(ProgramInterpreterTest, InsertObjectWithoutATargetEndsAsRefused) {
    CScriptedObject* object = NewObject();
    CScriptedObject* passenger = NewObject();
    TProgram* p = NewProgram(kProgMove, 3);
    SetProgramCmd(p, 1, kCmdInsertObject, 2, 2, 1, 1)->SetB(4321); // no such object
    SetProgramCmd(p, 2, kCmdInsertObject, 3, 3, 2, 2)->SetB(passenger->GetHandle());
    SetProgramCmd(p, 3, kCmdDelay, 0, 0, 3, 3)->SetA(5000);
    object->SetProgram(p, 4000);
    // The missing object is noticed when the message arrives, not at the start. Command 1 then
    // moves on to command 2 without calling TakeInside, which the empty list confirms.
    RunUntil(50);
    EXPECT_TRUE(object->taken.empty());
    EXPECT_EQ(object->program->Current(), 2);
    // Taken in: result 0 follows the flags word (0), which ends the program.
    RunUntil(100);
    EXPECT_EQ(object->taken, std::vector<CWVisualObject*>{passenger});
    EXPECT_EQ(object->program, nullptr);
}

TEST_F(ProgramInterpreterTest, ObjExistsTestsTheTargetAndItsKingdom) {
    CScriptedObject* target = NewObject(2);
    struct TCase {
        const char* what;
        std::function<void()> prepare;
        std::uint32_t kingdomMark;
        std::uint16_t next; // the command reached
    };
    const TCase cases[] = {
        {"exists, any kingdom", [] {}, 0, 2},
        {"exists, its kingdom", [] {}, 2u << 16, 2},
        {"changed sides", [] {}, 3u << 16, 3},
        {"hidden by a spell", [&] { target->spellEffects = 0x200; }, 0, 3},
        {"dying", [&] { target->SetFlags(kObjDying); }, 0, 3},
    };
    for (const TCase& c : cases) {
        // All cases share one target, so what the last case changed is taken back before the next
        // one prepares it.
        target->spellEffects = 0;
        target->ClearFlags(kObjDying);
        c.prepare();
        CScriptedObject* object = NewObject();
        TProgram* p = NewProgram(kProgMove, 3);
        TProgramCmd* test = SetProgramCmd(p, 1, kCmdObjExists, 2, 3, 1, 1);
        test->SetB(target->GetHandle());
        // The high half of c names the kingdom that the target must still have, in the same form
        // that the attack builder writes. Zero accepts any kingdom; 3 fails here because the
        // target belongs to 2.
        test->SetC(c.kingdomMark);
        SetProgramCmd(p, 2, kCmdDelay, 0, 0, 2, 2)->SetA(5000);
        SetProgramCmd(p, 3, kCmdDelay, 0, 0, 3, 3)->SetA(5000);
        object->SetProgram(p, 4000);
        // The message is handed over directly, without moving the clock. Both following commands
        // are long delays, so the program is still there and its current index tells which way the
        // test went.
        object->OnMessage(object->programThread);
        ASSERT_NE(object->program, nullptr) << c.what;
        EXPECT_EQ(object->program->Current(), c.next) << c.what;
        DestroyObject(object);
    }
}

TEST_F(ProgramInterpreterTest, TheReverseCommandTurnsAPatrolRound) {
    const TShortPoint far[] = {{10, 10}, {12, 14}, {18, 10}};
    TProgram* p = MakePatrolProgram(5, 5, 3, far);
    CScriptedObject* object = NewObject();
    object->execute = [](CScriptedObject&) { return 1000; };
    object->SetProgram(p, 4000);
    // Run to the reversing command.
    p->SetCurrent(4);
    object->currentCmd = p->Cmd(4);
    object->cmdIn = object->cmdOut = p->Cmd(4);
    TCmdThread thread{0, 0, kMsgProgramStep, 0, 0, object};
    object->OnMessage(&thread);
    // Backwards now: 4 -> 3 -> 2 -> 1, and 1 wraps to the turning command.
    EXPECT_EQ(p->Cmd(1)->Next1(), 4);
    // Turning rewrites the transitions in the program itself, so the direction is remembered
    // between the turns. The moves keep their places and points, and only the order in which they
    // are reached changes.
    EXPECT_EQ(p->Cmd(2)->Next1(), 1);
    EXPECT_EQ(p->Cmd(3)->Next1(), 2);
    EXPECT_EQ(p->Cmd(4)->Next1(), 3);
    EXPECT_EQ(p->Current(), 3);
    // Turned again at the far end: forwards.
    p->SetCurrent(4);
    object->currentCmd = p->Cmd(4);
    object->OnMessage(&thread);
    EXPECT_EQ(p->Cmd(1)->Next1(), 2);
    EXPECT_EQ(p->Cmd(3)->Next1(), 4);
    EXPECT_EQ(p->Cmd(4)->Next1(), 1);
    EXPECT_EQ(p->Current(), 1);
}

TEST_F(ProgramInterpreterTest, TheDefaultCommandIssuesTheDefaultAction) {
    CScriptedObject* object = NewObject();
    CScriptedObject* target = NewObject(2);
    // The tile is turned into map units at its centre: 3 * 32 + 16 = 112 and 4 * 32 + 16 = 144,
    // packed with x in the low half.
    target->tileX = 3;
    target->tileY = 4;
    TProgram* p = NewProgram(kProgMove, 2);
    SetProgramCmd(p, 1, kCmdDefault, 2, 2, 1, 1)->SetA(100 | (70u << 16));
    SetProgramCmd(p, 2, kCmdDefault, 0, 0, 2, 2)->SetB(target->GetHandle());
    object->SetProgram(p, 4000);
    // The default action is a new order, so a program that waits is dropped by it. Otherwise the
    // old order could start once the action was over.
    object->waitingProgram = MakeDelayProgram(1);
    object->waitingProgram->SetPriority(1);
    object->OnMessage(object->programThread);
    EXPECT_EQ(object->waitingProgram, nullptr);
    object->OnMessage(object->programThread);
    // Two sources for the place, in the order of the commands: the first takes the packed position
    // from a as it stands, the second has only a handle in b and uses the centre of that object's
    // tile.
    EXPECT_EQ(session.defaultActions,
              (std::vector<std::uint32_t>{100 | (70u << 16), (3 * 32 + 16) | ((4u * 32 + 16) << 16)}));
    EXPECT_EQ(object->waitingProgram, nullptr);
}

// ---- The other messages ----

TEST_F(ProgramInterpreterTest, ABlinkOfThreeIsDeliveredFourTimes) {
    CScriptedObject* object = NewObject();
    session.settings.frameTime = 777;
    Manager().PostMessage(object, 100, kMsgBlink, 0, 3);
    // Each delivery turns the flag over, beginning with on, and posts the next after another 100
    // ms. A count of 3 means three repeats after the first, and the even total leaves the flag off
    // as before.
    const bool expected[] = {true, false, true, false};
    for (int n = 0; n < 4; ++n) {
        RunUntil(100 * static_cast<std::uint32_t>(n + 1));
        EXPECT_EQ((object->GetFlags() & kObjBlink) != 0, expected[n]) << n;
        EXPECT_EQ(Manager().FindThread(object, kMsgBlink) != nullptr, n < 3) << n;
    }
    // The blink time comes from the frame time in the settings, 777, and not from the message
    // clock, which has reached 400 here.
    EXPECT_EQ(object->lastBlinkTime, 777u);
}

TEST_F(ProgramInterpreterTest, MannaGrowsToItsMaximum) {
    CScriptedObject* loner = NewObject(0);
    loner->maxManna = 3;
    CScriptedObject* subject = NewObject(1);
    subject->maxManna = 100;
    subject->manna = 95;
    GetKingdom(1)->mannaRestoration = 4;
    TCmdThread thread{0, 0, kMsgMannaRegeneration, 0, 0, loner};
    // Each delivery returns 1000, so the message repeats once a second. The subject goes from 95
    // to 99, then would reach 103 and is held at 100. The loner of kingdom 0 grows too, though no
    // rate was set for it.
    for (int second = 0; second < 5; ++second) {
        EXPECT_EQ(loner->OnMessage(&thread), 1000u);
        EXPECT_EQ(subject->OnMessage(&thread), 1000u);
    }
    EXPECT_EQ(loner->manna, 3);
    EXPECT_EQ(subject->manna, 100);
    // From 96 a step of 4 lands exactly on the maximum, the border between growing and being cut.
    subject->manna = 96;
    subject->OnMessage(&thread);
    EXPECT_EQ(subject->manna, 100);
    subject->manna = 10;
    subject->canRegenerate = 0;
    // An object that may not regenerate still asks for the next message. Ending here would stop
    // its growth for good, even after it was allowed again.
    EXPECT_EQ(subject->OnMessage(&thread), 1000u);
    EXPECT_EQ(subject->manna, 10);
}

TEST_F(ProgramInterpreterTest, AmbientSoundPeriodsByMode) {
    CScriptedObject* object = NewObject();
    TCmdThread thread{0, 0, kMsgAmbientSound, 0, 0, object};
    object->ambientMode = 0;
    object->ambientPeriod = 7;
    EXPECT_EQ(object->OnMessage(&thread), 7000u);
    object->ambientMode = 1;
    EXPECT_EQ(object->OnMessage(&thread), 2000u);
    object->ambientMode = 2;
    object->ambientMinPeriod = 5;
    object->ambientMaxPeriod = 10;
    // In mode 2 the pause is drawn between the two limits, given in seconds. One draw could hit
    // the range by chance, so twenty are tried.
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t delay = object->OnMessage(&thread);
        EXPECT_GE(delay, 5000u);
        EXPECT_LE(delay, 10000u);
    }
    object->ambientMode = 3;
    EXPECT_EQ(object->OnMessage(&thread), 0u);
    net.speed = 20;
    // The mode is still 3, which just ended the message with 0. The flag therefore has to be
    // looked at before the mode: the sound is put off and asked for again later.
    object->SetFlags(0x800000);
    EXPECT_EQ(object->OnMessage(&thread), 2000u); // held back, scaled by the speed
}

TEST_F(ProgramInterpreterTest, UnknownMessagesEnd) {
    CScriptedObject* object = NewObject();
    TCmdThread thread{0, 0, 1234, 0, 0, object};
    // The answer 0 means that no further message is wanted, so a kind the root does not know
    // disappears after one delivery and does not repeat.
    EXPECT_EQ(object->OnMessage(&thread), 0u);
    thread.MessageID = kMsgDeferredProgram;
    thread.Params = 77; // no program waits under this id (a restored message)
    EXPECT_EQ(object->OnMessage(&thread), 0u);
    EXPECT_EQ(object->program, nullptr);
}

} // namespace
