/*
 * Checks a first-in, first-out queue of pointers, where Push returns the new count and Pop returns
 * null once the queue is empty.
 */
#include "game/platform/support/PtrQueue.h"

#include <gtest/gtest.h>

namespace {

TEST(PtrQueueTest, FirstInFirstOut) {
    int a = 1, b = 2, c = 3;
    PtrQueue queue;
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.Push(&a), 1);
    EXPECT_EQ(queue.Push(&b), 2);
    EXPECT_EQ(queue.Pop(), &a);
    EXPECT_EQ(queue.Push(&c), 2);
    EXPECT_EQ(queue.Pop(), &b);
    EXPECT_EQ(queue.Pop(), &c);
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.Push(&a), 1); // the tail was cleared with the last node
    EXPECT_EQ(queue.Pop(), &a);
}

// The same pointer fills ten nodes. It refers to a local variable, so the queue must free its
// nodes and leave the pointers alone.
TEST(PtrQueueTest, ClearFreesEveryNode) {
    int a = 1;
    PtrQueue queue;
    for (int i = 0; i < 10; ++i)
        queue.Push(&a);
    queue.Clear();
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.Pop(), nullptr);
    queue.Push(&a); // left for the destructor
}

} // namespace
