/*
 * Tests the manager that keeps timed messages in a heap and delivers them to objects when they
 * fall due. A test typically creates objects with NewTestObject, posts messages through Manager(),
 * then calls RunUntil to move the session's time forward and dispatch; what arrived is read from
 * TestDeliveries. An object's answer decides what happens to the record: a delay in milliseconds
 * makes it due again, 0 ends it. Records posted from inside a handler are held apart from the heap
 * at first, so the two are counted separately. Session, manager and delivery list are shared
 * state, so the order of posts and runs within a test matters.
 */
#include "game/objects/core/ThreadManager.h"

#include "game/objects/core/CorePools.h"
#include "game/objects/core/TickSource.h"
#include "tests/support/ObjectCoreTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Names and Times copy one field out of the delivery list, so a whole run can be compared with one
// expected sequence, length and order included.
class ThreadManagerTest : public CObjectCoreTest {
protected:
    // The names of the delivered objects, in order.
    static std::vector<std::uint32_t> Names() {
        std::vector<std::uint32_t> names;
        for (const TTestDelivery& d : TestDeliveries())
            names.push_back(d.name);
        return names;
    }
    static std::vector<std::uint32_t> Times() {
        std::vector<std::uint32_t> times;
        for (const TTestDelivery& d : TestDeliveries())
            times.push_back(d.time);
        return times;
    }
};

TEST_F(ThreadManagerTest, RecordsComeFromTheNamedPoolSizedForThisMachine) {
    ASSERT_NE(GetThreadPool(), nullptr);
    EXPECT_STREQ(GetThreadPool()->GetName(), "THREAD MANAGER");
    // Checked against sizeof and not a fixed number, because TCmdThread holds a pointer and its
    // size follows the platform.
    EXPECT_EQ(GetThreadPool()->GetBlockSize(), sizeof(TCmdThread));
    // A new manager has room for 1024 records and enlarges by the same amount; the growth test
    // below counts on both numbers.
    EXPECT_EQ(Manager().GetCapacity(), 1024u);
    EXPECT_EQ(Manager().GetGrowthStep(), 1024u);

    // A record with a pointer takes a whole pointer's room here.
    struct TKey {
        std::uint16_t x, y, handle;
        TKey* next;
    };
    CNamedPool* hash = NewRecordPool<TKey>(kObjectHashPoolName, kObjectHashPoolBlocks);
    ASSERT_NE(hash, nullptr);
    EXPECT_STREQ(hash->GetName(), "OBJECT HASH");
    // Three 16-bit fields take 6 bytes, 2 bytes of padding bring the pointer to offset 8, and the
    // pointer adds 8, which makes 16 on a 64-bit build. With 4-byte pointers it would be 12.
    EXPECT_EQ(hash->GetBlockSize(), 16u);
    // The pool made by NewRecordPool belongs to the caller.
    delete hash;
}

// Ordering uses two keys, due time first and posting order second. Three messages share time 100,
// posted for b, c and a in that order, so they arrive as 2, 3, 1; then c follows at 200 and a at
// 300.
TEST_F(ThreadManagerTest, DeliversByDueTimeThenByPostingOrder) {
    CTestTimedObject* a = NewTestObject(1);
    CTestTimedObject* b = NewTestObject(2);
    CTestTimedObject* c = NewTestObject(3);
    Manager().PostMessage(a, 300, 1, 0, 0);
    Manager().PostMessage(b, 100, 1, 0, 0);
    Manager().PostMessage(c, 200, 1, 0, 0);
    Manager().PostMessage(c, 100, 2, 0, 0); // same time as b's, posted later
    Manager().PostMessage(a, 100, 3, 0, 0);
    // One millisecond short of the earliest due time, so a message delivered too early would show
    // up here.
    RunUntil(99);
    EXPECT_TRUE(TestDeliveries().empty());
    RunUntil(1000);
    EXPECT_EQ(Names(), (std::vector<std::uint32_t>{2, 3, 1, 3, 1}));
    EXPECT_EQ(Times(), (std::vector<std::uint32_t>{100, 100, 100, 200, 300}));
    EXPECT_EQ(Manager().GetCount(), 0u);
}

TEST_F(ThreadManagerTest, PostsCountFromTheSessionTimeAndHandBackStateAndParams) {
    CTestTimedObject* a = NewTestObject(1);
    // The session's time and the manager's own get different values, so the sum tells which one is
    // the base: 5000 + 250 gives 5250, where a base of 0 would give 250.
    session.SetGameTime(5000);
    Manager().SetTime(0); // the manager's own time is not the base
    TCmdThread* thread = Manager().PostMessage(a, 250, 7, 11, 0xDEADBEEF);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->Time, 5250u);
    // Sequence numbers start at 0 in a fresh manager and go up by one with the next post.
    EXPECT_EQ(thread->Sequence, 0u);
    EXPECT_EQ(Manager().PostMessage(a, 0, 7, 0, 0)->Sequence, 1u);
    RunUntil(5250);
    ASSERT_EQ(TestDeliveries().size(), 2u);
    // The second message had no delay, was due at 5000 and arrived first, which puts the first
    // post at index 1. The fields are name, message id, time, state and params.
    EXPECT_EQ(TestDeliveries()[1], (TTestDelivery{1, 7, 5250, 11, 0xDEADBEEF}));
}

TEST_F(ThreadManagerTest, ARepeatingMessageKeepsItsSequenceAndItsRhythmWhenLate) {
    CTestTimedObject* repeating = NewTestObject(1);
    // The test object answers with this value, which asks for another delivery 100 ms after the
    // due time just served.
    repeating->delay = 100;
    CTestTimedObject* once = NewTestObject(2);
    // This record has sequence 0 and the next one 1. When the repeat falls due at 200 it still
    // carries 0, so it goes ahead of the message posted for the same time; a fresh number would
    // put it behind.
    Manager().PostMessage(repeating, 100, 1, 0, 0); // due 100, 200, 300 ...
    Manager().PostMessage(once, 200, 1, 0, 0);      // due 200, posted later than the repeating one
    // The dispatch runs late: everything up to 350 at once, and the repeats
    // still fall every 100 ms from the first due time.
    RunUntil(350);
    EXPECT_EQ(Names(), (std::vector<std::uint32_t>{1, 1, 2, 1}));
    EXPECT_EQ(Times(), (std::vector<std::uint32_t>{100, 200, 200, 300}));
    ASSERT_EQ(Manager().GetCount(), 1u);
    // Heap positions count from 1. After the delivery at 300 the repeat is due at 400, beyond the
    // 350 reached, so it is the one record left.
    EXPECT_EQ(Manager().GetHeapRecord(1)->Time, 400u);
}

TEST_F(ThreadManagerTest, HandlersPostCancelAndRescheduleDuringADispatch) {
    CTestTimedObject* poster = NewTestObject(1);
    CTestTimedObject* victim = NewTestObject(2);
    CTestTimedObject* late = NewTestObject(3);
    CTestTimedObject* echo = NewTestObject(4);
    // Victim and late are due at 20, after the poster at 10, so both still sit in the heap when
    // the poster's handler changes them.
    TCmdThread* victimThread = Manager().PostMessage(victim, 20, 1, 0, 0);
    TCmdThread* lateThread = Manager().PostMessage(late, 20, 1, 0, 0);
    poster->handler = [&](CTestTimedObject&, TCmdThread&) {
        // Due at once (the session's time): delivered in this dispatch, after the poster.
        Manager().PostMessage(echo, 0, 9, 0, 0);
        Manager().CancelThread(victim, victimThread);
        Manager().Reschedule(lateThread, 500);
        // A post made during a dispatch goes to the pending records, not straight into the heap,
        // yet the finders must see it.
        EXPECT_EQ(Manager().GetPendingCount(), 1u);
        EXPECT_EQ(Manager().FindThread(echo, 9), Manager().FindObjectThread(echo)); // the pending one
        return 0u;
    };
    Manager().PostMessage(poster, 10, 1, 0, 0);
    RunUntil(100);
    EXPECT_EQ(Names(), (std::vector<std::uint32_t>{1, 4}));
    // The session already stands at 100 when the poster is served, so the echo with its delay of 0
    // is due at 100 and not at the poster's 10.
    EXPECT_EQ(Times(), (std::vector<std::uint32_t>{10, 100}));
    // The cancelled record was freed when it came due, the rescheduled one waits.
    ASSERT_EQ(Manager().GetCount(), 1u);
    EXPECT_EQ(Manager().GetHeapRecord(1), lateThread);
    RunUntil(500);
    EXPECT_EQ(Names(), (std::vector<std::uint32_t>{1, 4, 3}));
}

TEST_F(ThreadManagerTest, AHandlerThatCancelsItsOwnRecordIsNotCalledAgain) {
    CTestTimedObject* a = NewTestObject(1);
    a->handler = [&](CTestTimedObject&, TCmdThread& thread) {
        Manager().CancelMessage(a, thread.MessageID);
        // An answer of 50 would normally repeat the message. The handler has cancelled the record
        // by then, so the answer is dropped and the record freed.
        return 50u;
    };
    Manager().PostMessage(a, 0, 5, 0, 0);
    RunUntil(1000);
    EXPECT_EQ(TestDeliveries().size(), 1u);
    EXPECT_EQ(Manager().GetCount(), 0u);
}

TEST_F(ThreadManagerTest, RescheduleNeverOvertakesTheHead) {
    CTestTimedObject* a = NewTestObject(1);
    TCmdThread* head = Manager().PostMessage(a, 100, 1, 0, 0);
    TCmdThread* other = Manager().PostMessage(a, 300, 2, 0, 0);
    // A time at or before the head's is raised to the head's time plus one, so 50 and 100 both
    // become 100 + 1 = 101. The record at the top keeps its place unless it is moved itself.
    Manager().Reschedule(other, 50);
    EXPECT_EQ(other->Time, 101u);
    EXPECT_EQ(Manager().GetHeapRecord(1), head);
    Manager().Reschedule(other, 100);
    EXPECT_EQ(other->Time, 101u);
    Manager().Reschedule(head, 1000); // moved down behind the other
    EXPECT_EQ(Manager().GetHeapRecord(1), other);
    // A null record is accepted and changes nothing.
    Manager().Reschedule(nullptr, 5);
    RunUntil(2000);
    EXPECT_EQ(Times(), (std::vector<std::uint32_t>{101, 1000}));
}

TEST_F(ThreadManagerTest, AnObjectThatGoesAwayIsNeverCalledAndItsRecordsAreFreedWhenDue) {
    CTestTimedObject* doomed = NewTestObject(1);
    CTestTimedObject* other = NewTestObject(2);
    TCmdThread* thread = Manager().PostMessage(doomed, 100, 1, 0, 0);
    Manager().PostMessage(doomed, 200, 2, 0, 0);
    Manager().PostMessage(other, 150, 1, 0, 0);
    // Destroying the object clears the id and the object pointer in its records but leaves them in
    // the heap, hence the count of 3 right afterwards. They go without a call once their times
    // have passed.
    DeleteTestObject(doomed);
    EXPECT_EQ(thread->MessageID, 0u);
    EXPECT_EQ(thread->Object, nullptr); // no later object at the same address can match it
    EXPECT_EQ(Manager().GetCount(), 3u);
    RunUntil(1000);
    EXPECT_EQ(Names(), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(Manager().GetCount(), 0u);
}

TEST_F(ThreadManagerTest, AHandlerMayDestroyItsOwnObject) {
    CTestTimedObject* a = NewTestObject(1);
    a->handler = [](CTestTimedObject& self, TCmdThread&) {
        // The object is gone after this line, so the handler may not read it again. The manager
        // must not either, and the 100 answered next must not bring the record back.
        DeleteTestObject(&self);
        return 100u;
    };
    Manager().PostMessage(a, 0, 1, 0, 0);
    RunUntil(1000);
    EXPECT_EQ(TestDeliveries().size(), 1u);
    EXPECT_EQ(GetTestObjectCount(), 0u);
    EXPECT_EQ(Manager().GetCount(), 0u);
}

TEST_F(ThreadManagerTest, FindersSearchTheHeapArrayThenThePendingRecordsCancelledOnesIncluded) {
    CTestTimedObject* a = NewTestObject(1);
    CTestTimedObject* b = NewTestObject(2);
    TCmdThread* first = Manager().PostMessage(a, 500, 1, 0, 0);
    TCmdThread* second = Manager().PostMessage(a, 100, 2, 0, 0); // sifts up to the head
    // The search goes by position in the heap array, not by posting order. The record due at 100
    // holds position 1, so it is found ahead of the earlier post.
    EXPECT_EQ(Manager().FindObjectThread(a), second);
    EXPECT_EQ(Manager().FindThread(a, 1), first);
    EXPECT_EQ(Manager().FindThread(b, 1), nullptr);
    // Id 0 marks a cancelled record, and there is none yet.
    EXPECT_EQ(Manager().FindThread(a, 0), nullptr);
    Manager().CancelObjectThreads(a);
    // Cancelling sets the id to 0 but keeps the object pointer, unlike the destruction of the
    // object, so the records can still be found while they wait.
    EXPECT_EQ(Manager().FindThread(a, 0), second);
    EXPECT_EQ(Manager().FindObjectThread(a), second);
    EXPECT_EQ(Manager().FindObjectThread(b), nullptr);
}

TEST_F(ThreadManagerTest, TheHeapGrowsByItsStepAndKeepsItsOrder) {
    CTestTimedObject* a = NewTestObject(1);
    // 7919 shares no factor with 1000, so the delays run through 0 to 999 in scattered order,
    // three times over. Params carries i, the posting order.
    for (std::uint32_t i = 0; i < 3000; ++i)
        Manager().PostMessage(a, (i * 7919) % 1000, 1, 0, i);
    // Two steps of 1024 were needed: 2048 is too small for 3000 records, 3072 holds them.
    EXPECT_EQ(Manager().GetCapacity(), 3072u);
    RunUntil(1000);
    ASSERT_EQ(TestDeliveries().size(), 3000u);
    for (std::size_t i = 1; i < TestDeliveries().size(); ++i) {
        const TTestDelivery& before = TestDeliveries()[i - 1];
        const TTestDelivery& after = TestDeliveries()[i];
        // Equal times must show rising params. Posts 0, 1000 and 2000, for instance, share delay 0
        // and have to arrive in that order.
        ASSERT_TRUE(before.time < after.time || (before.time == after.time && before.params < after.params));
    }
}

TEST_F(ThreadManagerTest, AHandlerThatPostsMoreThan1024MessagesIsWarnedOnceAndLosesNone) {
    struct TCase {
        std::uint32_t posts;
        std::size_t boxes;
    };
    // 1024 posts are the most that pass without a warning and 1025 the fewest that cause one; 5000
    // shows that it does not repeat as more are added.
    for (const TCase& c : {TCase{1024, 0}, TCase{1025, 1}, TCase{5000, 1}}) {
        SCOPED_TRACE(c.posts);
        session.messageBoxes.clear();
        // The cases share one fixture, so the boxes and objects of the previous case have to go
        // before the next one counts its own.
        DeleteTestObjects();
        CTestTimedObject* poster = NewTestObject(1);
        CTestTimedObject* target = NewTestObject(2);
        // The handler fills this vector by reference, so it has to outlive the dispatch.
        std::vector<TCmdThread*> posted;
        poster->handler = [&](CTestTimedObject&, TCmdThread&) {
            // A delay of 10 keeps the posts out of the dispatch that creates them; the second
            // RunUntil delivers them.
            for (std::uint32_t i = 0; i < c.posts; ++i)
                posted.push_back(Manager().PostMessage(target, 10, 1, 0, i));
            return 0u;
        };
        Manager().PostMessage(poster, 0, 1, 0, 0);
        RunUntil(session.GetGameTime());
        ASSERT_EQ(session.messageBoxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(session.messageBoxes[0], "Additional threads space overcharged!");
        }
        // Every record stays valid: it can be cancelled later.
        Manager().CancelThread(target, posted.back());
        RunUntil(session.GetGameTime() + 10);
        // One delivery for the poster and one for each post, less the cancelled last one: 1 + 1024
        // - 1 = 1024 in the first case.
        EXPECT_EQ(TestDeliveries().size(), 1u + c.posts - 1);
    }
}

TEST_F(ThreadManagerTest, TracedMessagesGoToTheTraceBeforeTheCallAndAgainWhenTheyRepeat) {
    CTestTimedObject* a = NewTestObject(1);
    a->SetKind(12);
    a->SetHandle(345);
    a->report.programCmd = 77;
    a->delay = 40;
    // 0x4001 is 16385 and lies in the traced range. Both messages repeat after 40 ms, but only
    // this one leaves entries, one for the call and one for the repeat.
    Manager().PostMessage(a, 10, 0x4001, 3, 99);
    Manager().PostMessage(a, 10, 0x3FFF, 0, 0); // below 16384: not traced
    RunUntil(10);
    ASSERT_EQ(session.trace.size(), 2u);
    const TSyncThreadRecord& before = session.trace[0];
    EXPECT_EQ(before.messageId, 0x4001);
    EXPECT_EQ(before.time, 10u);
    EXPECT_EQ(before.programCmd, 77);
    EXPECT_EQ(before.state, 3);
    EXPECT_EQ(before.params, 99u);
    EXPECT_EQ(before.handle, 345);
    EXPECT_EQ(before.kind, 12);
    // The second entry carries the new due time, 10 + 40 = 50.
    EXPECT_EQ(session.trace[1].time, 50u); // rescheduled
}

// A post counts from the session's game time, and inside a dispatch from the
// due time of the message being delivered when that is later: the last
// program step taken up in an earlier frame (which a saved game does not
// hold) moves no later post.
TEST_F(ThreadManagerTest, PostsCountFromTheGameTimeOrTheDueTimeOfTheMessageBeingDelivered) {
    CTestTimedObject* a = NewTestObject(1);
    Manager().PostMessage(a, 400, kMsgProgramStep, 0, 0);
    RunUntil(1000);
    EXPECT_EQ(Manager().GetLastStepTime(), 400u);
    // Setting the clock below the last step time tells the two bases apart: 300 + 5 gives 305,
    // while counting from the step at 400 would give 405.
    session.SetGameTime(300);
    EXPECT_EQ(Manager().PostMessage(a, 5, 1, 0, 0)->Time, 305u);
    session.SetGameTime(800);
    EXPECT_EQ(Manager().PostMessage(a, 5, 1, 0, 0)->Time, 805u);
}

TEST_F(ThreadManagerTest, AProgramStepThatEndsOnACheckedObjectIsReported) {
    CTestTimedObject* a = NewTestObject(1);
    a->SetHandle(17);
    a->report.kingdom = 3;
    a->report.drawKey = "footman";
    Manager().PostMessage(a, 0, kMsgProgramStep, 0, 0);
    RunUntil(0);
    // The object answered 0 here too, but without the checked flag that is no cause for a report.
    EXPECT_TRUE(session.messageBoxes.empty());
    a->SetFlags(kTimedFlagProgramChecked);
    Manager().PostMessage(a, 0, kMsgProgramStep, 0, 0);
    RunUntil(0);
    ASSERT_EQ(session.messageBoxes.size(), 1u);
    // The text lists the handle, the kingdom and the draw key, in that order.
    EXPECT_EQ(session.messageBoxes[0], "Return 0 in command thread process! Info: 17, 3, footman");
}

TEST_F(ThreadManagerTest, AHandlerThatMovesItsOwnRecordLeavesTheNewHeadAlone) {
    CTestTimedObject* mover = NewTestObject(1);
    CTestTimedObject* bystander = NewTestObject(2);
    Manager().PostMessage(mover, 10, 1, 0, 0);
    Manager().PostMessage(bystander, 20, 1, 0, 0);
    mover->handler = [&](CTestTimedObject&, TCmdThread& thread) {
        // Only the delivery at 10 moves the record, so a second one would not push it away again.
        if (thread.Time == 10)
            Manager().Reschedule(&thread, 30); // behind the bystander
        return 0u;
    };
    // 25 covers the bystander at 20 but not the moved record at 30. A heap that is empty
    // afterwards shows that the mover's record was removed because of its answer, not after a
    // second delivery.
    RunUntil(25);
    // The reports stay; the bystander is delivered, not freed in the mover's place.
    EXPECT_EQ(session.messageBoxes,
              (std::vector<std::string>{"Current thread changed in process!", "Thread time changed!"}));
    EXPECT_EQ(Names(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(Manager().GetCount(), 0u); // the mover's record ended with its 0
    EXPECT_EQ(Manager().FindThread(mover, 1), nullptr);
}

TEST_F(ThreadManagerTest, TheTimeLimitIsCheckedAfterTheDispatch) {
    struct TCase {
        std::uint32_t shown;
        std::uint16_t kind;
        std::uint32_t minutes;
        std::uint32_t time;
        int checks;
    };
    // The limit is the minutes times 60000 and has to be exceeded: for one minute 60000 ms
    // triggers no check, 60001 does. A set endGameShown or another kind of victory turns the check
    // off. The last row's limit is 4800000000 ms, far above the time reached.
    const TCase cases[] = {
        {0, kVictoryTimeLimit, 1, 60000, 0},
        {0, kVictoryTimeLimit, 1, 60001, 1},
        {1, kVictoryTimeLimit, 1, 60001, 0},
        {0, 1, 1, 60001, 0},
        // 80000 minutes do not wrap around 32 bits into a limit of 505032704 ms.
        {0, kVictoryTimeLimit, 80000, 600000000, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.time);
        session.defeatChecks = 0;
        session.victory.endGameShown = c.shown;
        session.victory.kind = c.kind;
        session.victory.timeLimitMinutes = c.minutes;
        // This test posts no message, so the limit must be looked at even when there is nothing to
        // deliver.
        RunUntil(c.time);
        EXPECT_EQ(session.defeatChecks, c.checks);
    }
}

TEST_F(ThreadManagerTest, ADispatchStartedFromAHandlerReturnsAtOnce) {
    CTestTimedObject* a = NewTestObject(1);
    CTestTimedObject* b = NewTestObject(2);
    a->handler = [&](CTestTimedObject&, TCmdThread&) {
        // The manager is already dispatching, so this call has to return before b is served;
        // otherwise b's delivery would run in the middle of a's handler.
        Manager().RunStep();
        EXPECT_TRUE(Manager().IsDispatching());
        // The test object records a delivery before it runs the handler, so a's own already
        // counts.
        EXPECT_EQ(TestDeliveries().size(), 1u);
        return 0u;
    };
    Manager().PostMessage(a, 0, 1, 0, 0);
    Manager().PostMessage(b, 0, 1, 0, 0);
    RunUntil(0);
    EXPECT_EQ(Names(), (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(ThreadManagerTest, ObjectsAndSourcesDoWithoutAManager) {
    CTestTimedObject* a = NewTestObject(1);
    Manager().PostMessage(a, 10, 1, 0, 0);
    // One message for a is still waiting; the records go together with the manager and its pool.
    DestroyThreadManager();
    EXPECT_EQ(GetThreadManager(), nullptr);
    EXPECT_EQ(GetThreadPool(), nullptr);
    EXPECT_EQ(AllocThreadRecord(), nullptr);
    // A source can be made with no manager to post its tick to.
    CTickSource* source = GetTickSource(100, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetLastTick(), 0u);
    // The object still had a message when the manager went, so its destruction has to cope with
    // finding no manager.
    DeleteTestObject(a);
    // The source made above could post no tick, so it is dropped before a manager exists again.
    FreeTickSources();
    // Made again, the manager starts empty.
    ASSERT_EQ(CreateThreadManager(), 0);
    EXPECT_EQ(Manager().GetCount(), 0u);
    // Asking for a manager while one exists reports success as well.
    ASSERT_EQ(CreateThreadManager(), 0);
}

} // namespace
