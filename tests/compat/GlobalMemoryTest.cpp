/*
 * Checks that a movable memory block starts zeroed, keeps one address while locked and counts its
 * locks.
 */
#include "compat/GlobalMemory.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobalMemoryTest, BlocksAreZeroedLockedAndFreed) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 16u);
    unsigned char* data = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(data[i], 0);
    EXPECT_EQ(GlobalLock(block), data);
    // Two locks need two unlocks: the result is true while a lock remains and false at zero.
    EXPECT_TRUE(GlobalUnlock(block)); // still locked once
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block)); // not locked at all
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
}

} // namespace
