/*
 * Tests a fixed-capacity queue of timed message records. Post stores a copy of a record, and
 * DispatchDue takes out those whose due time has come, ordered by due time and then by sequence,
 * and delivers them. Delivery runs the hooks first and then, unless one consumes the record, calls
 * the target according to the record's kind. Cancelling only marks a record, which keeps its place
 * until it is popped or purged. The targets write the message ids they receive into a shared list,
 * which the tests compare with the expected order.
 */
#include "game/platform/support/MsgHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<DWORD> g_delivered;
// Lets a plain function used as a target post into the fixture's heap. It is set only between
// SetUp and TearDown.
CMsgHeap* g_heap = nullptr;

// The result is the id plus 1000, so a caller of Deliver can tell that this function ran and for
// which record.
LRESULT Record(tagWndMsg* msg) {
    g_delivered.push_back(msg->dwMessage);
    return static_cast<LRESULT>(msg->dwMessage) + 1000;
}

// Posts a follow-up that is due 10 ms after this one.
LRESULT PostFollowUp(tagWndMsg* msg) {
    g_delivered.push_back(msg->dwMessage);
    tagWndMsg next = *msg;
    // The copy would otherwise post another follow-up in turn; switching the target to Record ends
    // the chain after one.
    next.pTarget = reinterpret_cast<void*>(&Record);
    next.dwMessage = msg->dwMessage + 1;
    next.dwDueTime = msg->dwDueTime + 10;
    next.dwSequence = msg->dwSequence + 100;
    g_heap->Post(&next);
    return 0;
}

tagWndMsg Make(DWORD id, DWORD due, DWORD sequence, void* target = reinterpret_cast<void*>(&Record)) {
    tagWndMsg msg{};
    msg.wKind = WNDMSG_FUNCTION;
    msg.pTarget = target;
    msg.wSenderKind = WNDMSG_SENDER_WINDOW;
    msg.dwMessage = id;
    msg.dwTimePosted = 0;
    msg.dwDueTime = due;
    msg.dwSequence = sequence;
    return msg;
}

class MsgHeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_delivered.clear();
        g_heap = &heap;
    }
    void TearDown() override { g_heap = nullptr; }
    void Post(DWORD id, DWORD due, DWORD sequence) {
        tagWndMsg msg = Make(id, due, sequence);
        ASSERT_EQ(heap.Post(&msg), nullptr);
    }
    // Room for 8 records and 3 hooks. The tests for a full heap and a full hook table depend on
    // these numbers.
    CMsgHeap heap{8, 3};
};

TEST_F(MsgHeapTest, DeliversDueRecordsByDueTimeThenSequence) {
    Post(1, 50, 7);
    Post(2, 20, 9);
    Post(3, 50, 3);
    Post(4, 20, 8);
    Post(5, 80, 1);
    Post(6, 50, 5);
    EXPECT_EQ(heap.PeekDueTime(), 20u);
    heap.DispatchDue(50, 100); // due means due time <= now
    // The records due at 20 come first, with sequence 8 before 9, then those due at 50 with
    // sequences 3, 5 and 7. Posting order plays no part.
    EXPECT_EQ(g_delivered, (std::vector<DWORD>{4, 2, 3, 6, 1}));
    EXPECT_EQ(heap.GetCount(), 1u);
    EXPECT_EQ(heap.PeekDueTime(), 80u);
    heap.DispatchDue(79, 100);
    EXPECT_EQ(g_delivered.size(), 5u);
    heap.DispatchDue(80, 0); // a max count of 0 does nothing
    EXPECT_EQ(g_delivered.size(), 5u);
    heap.DispatchDue(80, 100);
    EXPECT_EQ(g_delivered.back(), 5u);
    // An empty heap answers 0.
    EXPECT_EQ(heap.PeekDueTime(), 0u);
}

TEST_F(MsgHeapTest, MaxCountLimitsOneDispatch) {
    Post(1, 10, 1);
    Post(2, 10, 2);
    Post(3, 10, 3);
    heap.DispatchDue(100, 1);
    EXPECT_EQ(g_delivered, (std::vector<DWORD>{1}));
    heap.DispatchDue(100, 5);
    EXPECT_EQ(g_delivered, (std::vector<DWORD>{1, 2, 3}));
}

TEST_F(MsgHeapTest, RecordsPostedDuringDeliveryWaitForTheirTime) {
    tagWndMsg msg = Make(10, 100, 1, reinterpret_cast<void*>(&PostFollowUp));
    ASSERT_EQ(heap.Post(&msg), nullptr);
    heap.DispatchDue(105, 100);
    // The follow-up is due at 110, so this dispatch at 105 leaves it waiting although the limit of
    // 100 records is far from reached.
    EXPECT_EQ(g_delivered, (std::vector<DWORD>{10}));
    EXPECT_EQ(heap.PeekDueTime(), 110u);
    heap.DispatchDue(110, 100);
    EXPECT_EQ(g_delivered, (std::vector<DWORD>{10, 11}));
}

TEST_F(MsgHeapTest, CancelledRecordsAreSkippedAndReturnToTheFreeList) {
    int window = 0, other = 0;
    // The int's address only serves as a window's identity, yet the kind is still WNDMSG_FUNCTION.
    // The record must be cancelled before the dispatch, or that address would be called.
    tagWndMsg toWindow = Make(1, 10, 1, &window);
    tagWndMsg fromWindow = Make(2, 20, 2);
    fromWindow.pSender = &window;
    tagWndMsg toOther = Make(3, 30, 3, &other);
    toOther.wKind = WNDMSG_WINDOW;
    heap.Post(&toWindow);
    heap.Post(&fromWindow);
    heap.Post(&toOther);

    heap.CancelWindow(&window);
    EXPECT_EQ(heap.GetCount(), 3u); // cancelled records stay until popped
    heap.DispatchDue(100, 100);
    EXPECT_EQ(g_delivered, (std::vector<DWORD>{2})); // the cancelled one is skipped
    // The record for the other window leaves the heap as well, although this heap has no way to
    // deliver to windows and nothing is recorded for it.
    EXPECT_EQ(heap.GetCount(), 0u);

    // Every record is free again: the heap takes its full capacity.
    for (DWORD i = 0; i < 8; ++i)
        Post(100 + i, 1, i);
    tagWndMsg extra = Make(200, 1, 99);
    EXPECT_EQ(heap.Post(&extra), ERR_MHFULLHEAP);
    EXPECT_EQ(heap.GetCount(), 8u);
}

WORD g_seenSenderKind;
void* g_seenSender;

// Copies what a hook sees of the sender and returns 1 so that delivery goes on.
int RememberSender(tagWndMsg* msg, LRESULT*) {
    g_seenSenderKind = msg->wSenderKind;
    g_seenSender = msg->pSender;
    return 1;
}

TEST_F(MsgHeapTest, CancelWindowForgetsTheSenderOfOtherRecords) {
    int window = 0;
    tagWndMsg fromWindow = Make(2, 20, 2);
    fromWindow.pSender = &window;
    heap.Post(&fromWindow);
    heap.CancelWindow(&window);
    // Starts from values that differ from the expected ones, so the checks below fail if the hook
    // does not run.
    g_seenSenderKind = 99;
    g_seenSender = &window;
    heap.AddHook(RememberSender, 0);
    heap.DispatchDue(20, 1);
    EXPECT_EQ(g_delivered, (std::vector<DWORD>{2})); // still delivered
    EXPECT_EQ(g_seenSenderKind, WNDMSG_SENDER_NONE);
    EXPECT_EQ(g_seenSender, nullptr);
}

TEST_F(MsgHeapTest, AFullHeapIsPurgedOfCancelledRecordsBeforeAPost) {
    for (DWORD i = 0; i < 8; ++i)
        Post(i, 10 + i, i);
    tagWndMsg extra = Make(50, 5, 50);
    EXPECT_EQ(heap.Post(&extra), ERR_MHFULLHEAP);
    EXPECT_EQ(heap.GetCount(), 8u);

    // Positions count from 1, and position 1 holds the record that is due first.
    heap.CancelAt(1); // the earliest, id 0
    heap.CancelAt(4);
    heap.CancelAt(9); // beyond the count: nothing
    EXPECT_EQ(heap.Post(&extra), nullptr);
    // The post finds all 8 places taken, drops the 2 cancelled records and adds its own: 8 - 2 + 1
    // = 7.
    EXPECT_EQ(heap.GetCount(), 7u);
    EXPECT_EQ(heap.PeekDueTime(), 5u);
    heap.DispatchDue(1000, 100);
    ASSERT_EQ(g_delivered.size(), 7u);
    EXPECT_EQ(g_delivered[0], 50u);
    // The first entry is the extra record with id 50, due at 5. The others were posted with ids
    // and due times rising together, so they must come out in ascending order.
    EXPECT_TRUE(std::is_sorted(g_delivered.begin() + 1, g_delivered.end()));
}

std::string g_hookTrace;

int HookA(tagWndMsg*, LRESULT*) {
    g_hookTrace += 'A';
    return 1;
}
int HookB(tagWndMsg*, LRESULT*) {
    g_hookTrace += 'B';
    return 1;
}
// Returning 0 consumes the record: the target is not called, and the value left in the result cell
// becomes the result of Deliver.
int HookConsume(tagWndMsg* msg, LRESULT* result) {
    g_hookTrace += 'C';
    EXPECT_EQ(*result, reinterpret_cast<LRESULT>(msg)); // the cell holds the record
    if (msg->dwMessage != 7)
        return 1;
    *result = 4242;
    return 0;
}

TEST_F(MsgHeapTest, HooksRunByPriorityAndCanConsumeARecord) {
    g_hookTrace.clear();
    EXPECT_EQ(heap.AddHook(HookA, 5), nullptr);
    EXPECT_EQ(heap.AddHook(HookConsume, 1), nullptr);
    EXPECT_EQ(heap.AddHook(HookB, 5), nullptr);     // same priority: before A
    EXPECT_EQ(heap.AddHook(HookA, 9), ERR_UNKNOWN); // table full

    tagWndMsg plain = Make(1, 0, 0);
    EXPECT_EQ(heap.Deliver(&plain), 1001);
    // Higher priority numbers run first, so C with priority 1 comes last. B was added after A at
    // the same priority and runs before it.
    EXPECT_EQ(g_hookTrace, "BAC");
    tagWndMsg consumed = Make(7, 0, 0);
    g_hookTrace.clear();
    EXPECT_EQ(heap.Deliver(&consumed), 4242);
    EXPECT_EQ(g_hookTrace, "BAC");
    EXPECT_EQ(g_delivered, (std::vector<DWORD>{1}));

    tagWndMsg cancelled = Make(1, 0, 0);
    cancelled.wKind = WNDMSG_CANCELLED;
    g_hookTrace.clear();
    // A cancelled record gives 0 before a single hook has run, so hooks do not see it.
    EXPECT_EQ(heap.Deliver(&cancelled), 0);
    EXPECT_EQ(g_hookTrace, "");

    EXPECT_EQ(heap.RemoveHook(HookB), nullptr);
    EXPECT_EQ(heap.RemoveHook(HookB), ERR_UNKNOWN);
    EXPECT_EQ(heap.GetHookCount(), 2);
    g_hookTrace.clear();
    heap.Deliver(&plain);
    EXPECT_EQ(g_hookTrace, "AC");
}

class CountingTarget : public CWndMsgTarget {
public:
    LRESULT OnWndMsg(tagWndMsg* msg) override {
        ++calls;
        return static_cast<LRESULT>(msg->wParam) * 2;
    }
    int calls = 0;
};

TEST_F(MsgHeapTest, ObjectTargetsAndUnknownKinds) {
    CountingTarget target;
    // The cast to the base class comes before the address is stored as void*, because a void* may
    // only be turned back into the pointer type it came from.
    tagWndMsg msg = Make(1, 0, 0, static_cast<CWndMsgTarget*>(&target));
    msg.wKind = WNDMSG_OBJECT;
    msg.wParam = 21;
    EXPECT_EQ(heap.Deliver(&msg), 42);
    EXPECT_EQ(target.calls, 1);
    msg.wKind = WNDMSG_WINDOW; // the base heap does not know windows
    EXPECT_EQ(heap.Deliver(&msg), 0);
    EXPECT_EQ(target.calls, 1);
}

TEST(MsgHeapOrderTest, ManyRecordsComeOutInOrder) {
    g_delivered.clear();
    CMsgHeap heap(300, 0);
    std::vector<std::pair<DWORD, DWORD>> keys;
    std::uint32_t seed = 7;
    for (DWORD i = 0; i < 300; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Only 40 different due times for 300 records guarantee many ties, which the sequence
        // number must settle. The fixed seed makes the same data on every run.
        DWORD due = (seed >> 20) % 40;
        keys.push_back({due, i});
        tagWndMsg msg = Make(i, due, i);
        ASSERT_EQ(heap.Post(&msg), nullptr);
    }
    // Sorting pairs of due time and id gives the expected order, since the id also serves as the
    // sequence.
    std::sort(keys.begin(), keys.end());
    heap.DispatchDue(1000, 1000);
    ASSERT_EQ(g_delivered.size(), 300u);
    for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(g_delivered[i], keys[i].second);
    EXPECT_EQ(heap.AddHook(HookA, 0), ERR_UNKNOWN); // no hook table
}

} // namespace
