/*
 * Tests the periodic sources that call their subscribers once per tick. GetTickSource hands out
 * one shared source per period and alignment; its next tick is a message in the thread manager, so
 * RunUntil drives it like other timed objects. On a tick the source walks its subscriber list,
 * newest first, and the calls end up in TestDeliveries. Handlers may subscribe, unsubscribe or
 * destroy objects during that walk, so the tests check the subscription counts as well as the list
 * itself.
 */
#include "game/objects/core/TickSource.h"

#include "tests/support/ObjectCoreTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Names reduces the delivery list to who was called, in call order.
class TickSourceTest : public CObjectCoreTest {
protected:
    static std::vector<std::uint32_t> Names() {
        std::vector<std::uint32_t> names;
        for (const TTestDelivery& d : TestDeliveries())
            names.push_back(d.name);
        return names;
    }
};

TEST_F(TickSourceTest, SourcesAreSharedPerPeriodAndKindUpTo2000Ms) {
    CTickSource* aligned = GetTickSource(2000, 1);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(GetTickSource(2000, 1), aligned);
    EXPECT_EQ(GetTickSource(2000, 7), aligned); // any non-zero flag is the aligned table
    CTickSource* free = GetTickSource(2000, 0);
    ASSERT_NE(free, nullptr);
    EXPECT_NE(free, aligned);
    EXPECT_TRUE(aligned->IsAligned());
    EXPECT_FALSE(free->IsAligned());
    EXPECT_EQ(aligned->GetPeriod(), 2000u);
    EXPECT_EQ(aligned->GetSaveType(), kSaveTypeTickSource);
    // 2000 is the longest period that has a source. The largest 32-bit value is refused too,
    // though a comparison that read it as signed -1 would let it through.
    EXPECT_EQ(GetTickSource(2001, 0), nullptr);
    EXPECT_EQ(GetTickSource(0xFFFFFFFF, 1), nullptr);
}

TEST_F(TickSourceTest, SubscribersAreCalledInReverseOrderWithTheTicksDueTime) {
    CTickSource* source = GetTickSource(100, 0);
    // Id and params differ per subscriber, so a delivery shows whether its values came from the
    // right record.
    for (std::uint32_t name = 1; name <= 3; ++name) {
        CTestTimedObject* object = NewTestObject(name);
        EXPECT_EQ(source->Subscribe(object, static_cast<std::uint16_t>(name), 5, name * 10), 0u);
        EXPECT_EQ(object->GetSubscriptionCount(), 1u);
    }
    EXPECT_EQ(source->GetSubscriberCount(), 3u);
    RunUntil(250);
    // Ticks fall at 0, 100 and 200, and the next at 300 lies past 250, which makes three rounds of
    // three calls. A new subscriber goes to the head of the list, hence 3, 2, 1.
    EXPECT_EQ(Names(), (std::vector<std::uint32_t>{3, 2, 1, 3, 2, 1, 3, 2, 1}));
    EXPECT_EQ(TestDeliveries()[0], (TTestDelivery{3, 3, 0, 5, 30}));
    // Index 3 opens the second round and index 8 closes the third. They carry the due time of
    // their tick, not the 250 at which the dispatch ran.
    EXPECT_EQ(TestDeliveries()[3].time, 100u);
    EXPECT_EQ(TestDeliveries()[8].time, 200u);
    EXPECT_EQ(source->GetLastTick(), 200u);
    // A new subscriber starts from the last tick.
    EXPECT_EQ(source->Subscribe(NewTestObject(4), 4, 0, 0), 200u);
}

TEST_F(TickSourceTest, APeriodOfZeroNeverTicks) {
    CTickSource* source = GetTickSource(0, 0);
    ASSERT_NE(source, nullptr);
    source->Subscribe(NewTestObject(1), 1, 0, 0);
    // No tick may be posted at all, since a period of 0 would make it due again at the same time
    // without end.
    EXPECT_EQ(Manager().FindObjectThread(source), nullptr);
    RunUntil(100000);
    EXPECT_TRUE(TestDeliveries().empty());
}

TEST_F(TickSourceTest, AnAlignedSourceStampsItsFirstTickAtAMultipleOfThePeriod) {
    // A program step due at 1234 leaves the last step time behind the session's 1300, so the two
    // possible bases differ.
    Manager().PostMessage(NewTestObject(1), 1234, kMsgProgramStep, 0, 0);
    RunUntil(1300);
    ASSERT_EQ(Manager().GetLastStepTime(), 1234u);
    // An aligned source rounds the last step time down: 1234 holds two whole periods of 500, so
    // 1000. The unaligned one takes the session's 1300 as it is.
    EXPECT_EQ(GetTickSource(500, 1)->GetLastTick(), 1000u);
    EXPECT_EQ(GetTickSource(500, 0)->GetLastTick(), 1300u);
    // 176 * 7 = 1232. Rounding down from 1300 would give 1295, so this case tells which base is
    // used.
    EXPECT_EQ(GetTickSource(7, 1)->GetLastTick(), 1232u);
}

TEST_F(TickSourceTest, UnsubscribingTakesOffOneSubscriptionOfTheObject) {
    CTickSource* source = GetTickSource(100, 0);
    CTestTimedObject* twice = NewTestObject(1);
    CTestTimedObject* stranger = NewTestObject(2);
    source->Subscribe(twice, 1, 0, 0);
    source->Subscribe(twice, 2, 0, 0);
    // An object without a subscription, or a null one, leaves the list and the counts alone.
    source->Unsubscribe(stranger);
    source->Unsubscribe(nullptr);
    EXPECT_EQ(source->GetSubscriberCount(), 2u);
    EXPECT_EQ(stranger->GetSubscriptionCount(), 0u);
    source->Unsubscribe(twice);
    EXPECT_EQ(source->GetSubscriberCount(), 1u);
    EXPECT_EQ(twice->GetSubscriptionCount(), 1u);
    // The first subscription in the list went: the one with id 2.
    RunUntil(0);
    ASSERT_EQ(TestDeliveries().size(), 1u);
    EXPECT_EQ(TestDeliveries()[0].messageId, 1u);
    source->Unsubscribe(twice);
    EXPECT_EQ(twice->GetSubscriptionCount(), 0u);
    EXPECT_EQ(source->GetFirstSubscriber(), nullptr);
}

TEST_F(TickSourceTest, ASweepWhoseHandlersDestroySubscribersKeepsTheOthersOrder) {
    CTickSource* source = GetTickSource(100, 0);
    // Subscribed 6..1, so called 1..6.
    std::vector<CTestTimedObject*> objects;
    // The counter is unsigned, so the loop has to stop at 1; a condition of name >= 0 would never
    // fail.
    for (std::uint32_t name = 6; name >= 1; --name) {
        objects.push_back(NewTestObject(name));
        source->Subscribe(objects.back(), 1, 0, 0);
    }
    // 2 destroys itself; 3 destroys 5 (not yet called); 4 unsubscribes itself
    // and subscribes a newcomer, who waits for the next tick.
    FindTestObject(2)->handler = [](CTestTimedObject& self, TCmdThread&) {
        DeleteTestObject(&self);
        return 0u;
    };
    FindTestObject(3)->handler = [](CTestTimedObject&, TCmdThread&) {
        // Object 5 stands further along the list, so the walk must still get past its record
        // without calling it.
        DeleteTestObject(FindTestObject(5));
        return 0u;
    };
    FindTestObject(4)->handler = [source](CTestTimedObject& self, TCmdThread&) {
        source->Unsubscribe(&self);
        // The newcomer enters at the head, which the walk has already left behind.
        source->Subscribe(NewTestObject(7), 1, 0, 0);
        return 0u;
    };
    RunUntil(0);
    EXPECT_EQ(Names(), (std::vector<std::uint32_t>{1, 2, 3, 4, 6}));
    // Of the six, 2, 4 and 5 are gone and 7 is new: 6 - 3 + 1 = 4.
    EXPECT_EQ(source->GetSubscriberCount(), 4u);
    EXPECT_EQ(FindTestObject(4)->GetSubscriptionCount(), 0u);
    std::size_t linked = 0;
    for (const TTickSubscriber* s = source->GetFirstSubscriber(); s; s = s->next)
        ++linked;
    EXPECT_EQ(linked, 4u); // the records taken off went when the sweep ended
    TestDeliveries().clear();
    RunUntil(100);
    // 7 leads as the newest, and the remaining three keep their order.
    EXPECT_EQ(Names(), (std::vector<std::uint32_t>{7, 1, 3, 6}));
}

TEST_F(TickSourceTest, AnObjectThatGoesAwayStillSubscribedIsTakenOffEverySource) {
    CTestTimedObject* leaver = NewTestObject(1);
    CTestTimedObject* stayer = NewTestObject(2);
    // Two subscriptions on one source and a third on another, so the removal must go on past its
    // first match.
    GetTickSource(100, 0)->Subscribe(leaver, 1, 0, 0);
    GetTickSource(100, 0)->Subscribe(leaver, 1, 0, 0);
    GetTickSource(300, 1)->Subscribe(leaver, 1, 0, 0);
    GetTickSource(100, 0)->Subscribe(stayer, 1, 0, 0);
    DeleteTestObject(leaver);
    EXPECT_EQ(GetTickSource(100, 0)->GetSubscriberCount(), 1u);
    EXPECT_EQ(GetTickSource(300, 1)->GetSubscriberCount(), 0u);
    RunUntil(300);
    // The ticks at 0, 100, 200 and 300 reach only the object that stayed.
    EXPECT_EQ(Names(), (std::vector<std::uint32_t>{2, 2, 2, 2}));
}

TEST_F(TickSourceTest, TracedSubscriptionsAreTracedBeforeTheCallAndWithTheirDelay) {
    CTickSource* source = GetTickSource(100, 0);
    CTestTimedObject* traced = NewTestObject(1);
    traced->delay = 30;
    traced->SetHandle(9);
    // 0x4100 is 16640 and lies in the traced range; 0x100 below is 256 and does not.
    source->Subscribe(traced, 0x4100, 0, 0);
    source->Subscribe(NewTestObject(2), 0x100, 0, 0);
    RunUntil(0);
    ASSERT_EQ(session.trace.size(), 2u);
    EXPECT_EQ(session.trace[0].messageId, 0x4100);
    EXPECT_EQ(session.trace[0].time, 0u);
    EXPECT_EQ(session.trace[0].handle, 9);
    // The entry after the call adds the answered delay to the tick's time, 0 + 30.
    EXPECT_EQ(session.trace[1].time, 30u);
    // The subscription stays, whatever the handler answered.
    EXPECT_EQ(source->GetSubscriberCount(), 2u);
}

} // namespace
