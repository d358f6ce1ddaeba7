/*
 * Checks a pool of blocks reached through handles: sizes, lock counts, resizing, and copies in and
 * out that are clipped to the block. Read and Write return null on success and an error otherwise,
 * while Lock, Size and Realloc signal failure by a null or zero result and leave the reason in
 * GetLastError.
 */
#include "game/platform/support/SizedHandlePool.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SizedHandlePoolTest, BlocksKnowTheirSize) {
    CSizedHandlePool pool(12);
    THandleBlock a = pool.Alloc(10);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(pool.Size(a), 10u);
    THandleBlock b = pool.Alloc(SIZE_MAX); // the default size
    EXPECT_EQ(pool.Size(b), 12u);

    char* data = static_cast<char*>(pool.Lock(a));
    ASSERT_NE(data, nullptr);
    std::memcpy(data, "ABCDEFGHIJ", 10);
    EXPECT_EQ(GetHandleLockCount(static_cast<HMEM>(a)), 1);
    pool.Unlock(a, true);
    EXPECT_EQ(GetHandleLockCount(static_cast<HMEM>(a)), 0);

    // Growing keeps both the handle and the first ten bytes, so holders of the handle need no
    // update.
    ASSERT_EQ(pool.Realloc(a, 40), a);
    EXPECT_EQ(pool.Size(a), 40u);
    char out[64] = {};
    EXPECT_EQ(pool.Read(a, out, 0, 10), nullptr);
    EXPECT_EQ(std::string(out, 10), "ABCDEFGHIJ");
    pool.Free(a);
    pool.Free(b);
}

TEST(SizedHandlePoolTest, ReadAndWriteStayInsideTheBlock) {
    CSizedHandlePool pool(6);
    THandleBlock h = pool.Alloc(8);
    EXPECT_EQ(pool.Write(h, "12345678XXXX", 0, 12), nullptr); // clipped at 8
    char out[16];
    std::memset(out, '.', sizeof out);
    EXPECT_EQ(pool.Read(h, out, 5, 10), nullptr);
    // Three bytes remain from offset 5 of 8, so the fourth output byte keeps its dot.
    EXPECT_EQ(std::string(out, 4), "678.");
    std::memset(out, '.', sizeof out);
    EXPECT_EQ(pool.Read(h, out, 0, SIZE_MAX), nullptr); // the default count, 6
    EXPECT_EQ(std::string(out, 7), "123456.");
    std::memset(out, '.', sizeof out);
    EXPECT_EQ(pool.Read(h, out, 100, 4), nullptr); // the offset is clamped to the end
    EXPECT_EQ(pool.Read(h, out, 0, 0), nullptr);
    EXPECT_EQ(out[0], '.');
    EXPECT_EQ(pool.Write(h, "ab", 7, 2), nullptr);
    EXPECT_EQ(pool.Read(h, out, 6, 2), nullptr);
    // Writing two bytes at offset 7 stores just the "a"; the 7 at offset 6 is untouched.
    EXPECT_EQ(std::string(out, 2), "7a");
    pool.Free(h);
}

TEST(SizedHandlePoolTest, InvalidHandlesFailCleanly) {
    CSizedHandlePool pool(4);
    const THandleBlock bad = 0xFFFFFF;
    EXPECT_EQ(pool.Lock(bad), nullptr);
    EXPECT_EQ(pool.GetLastError(), ERR_LOCKFAIL);
    EXPECT_EQ(pool.Size(bad), 0u);
    EXPECT_EQ(pool.GetLastError(), ERR_LOCKFAIL);
    char out[4];
    EXPECT_EQ(pool.Read(bad, out, 0, 4), ERR_LOCKFAIL);
    EXPECT_EQ(pool.Write(bad, out, 0, 4), ERR_LOCKFAIL);
    EXPECT_EQ(pool.Realloc(bad, 8), 0u);
    EXPECT_EQ(pool.GetLastError(), ERR_REALLOCFAIL);
    EXPECT_EQ(pool.Compact(), ERR_POOL_COMPACTED);
}

} // namespace
