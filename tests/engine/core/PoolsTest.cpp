/*
 * Tests two layers of memory management: a pool that hands out pointers and remembers its last
 * error, and a table of numbered handles whose blocks may move while unlocked. A handle gives an
 * address only between LockHandle and the matching UnlockHandle. The table is shared by the whole
 * program, so the handle tests clean up after themselves. A callback set on a handle can take over
 * locking, resizing and freeing.
 */
#include "engine/core/Pools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Every test leaves the handle table as it found it.
class HandleTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (HMEM h : m_handles)
            FreeHandle(h);
    }
    // Remembers the handle so that TearDown frees it, even when an assertion ends the test early.
    HMEM Alloc(std::size_t size) {
        HMEM h = AllocHandle(size);
        m_handles.push_back(h);
        return h;
    }
    std::vector<HMEM> m_handles;
};

TEST(PtrPoolTest, SizePrefixAndLastError) {
    CPtrPool pool;
    void* p = pool.Alloc(10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(pool.Size(p), 10u);
    std::memset(p, 0x5A, 10);
    p = pool.Realloc(p, 20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pool.Size(p), 20u);
    // Index 9 is the last of the ten original bytes, so the whole old content came along.
    EXPECT_EQ(static_cast<unsigned char*>(p)[9], 0x5A);
    EXPECT_EQ(pool.GetLastError(), nullptr);
    pool.Free(p);
    EXPECT_EQ(pool.GetLastError(), nullptr);

    EXPECT_EQ(pool.Alloc(0), nullptr);
    EXPECT_EQ(pool.GetLastError(), ERR_POOL_ZEROSIZE);
    // Unlike the C library's realloc, a null pointer is an error here and does not allocate.
    EXPECT_EQ(pool.Realloc(nullptr, 4), nullptr);
    EXPECT_EQ(pool.GetLastError(), ERR_POOL_NULLPOINTER);
    pool.Free(nullptr);
    EXPECT_EQ(pool.GetLastError(), ERR_POOL_NULLPOINTER);
    EXPECT_EQ(pool.Size(nullptr), 0u);
    EXPECT_EQ(pool.Compact(), ERR_POOL_COMPACTED);
    EXPECT_EQ(pool.IsA(CLASSID_CObject), &pool);
}

TEST(PtrPoolTest, HandlePoolIdentity) {
    CHandlePool& pool = GetHandlePool();
    EXPECT_EQ(pool.GetClassID(), CLASSID_CHandlePool);
    EXPECT_EQ(pool.IsA(CLASSID_CHandlePool), static_cast<void*>(&pool));
    EXPECT_NE(pool.IsA(CLASSID_CObject), nullptr);
    EXPECT_EQ(pool.IsA(CLASSID_CFile), nullptr);
}

TEST_F(HandleTest, NumbersAreReusedAndTheTableShrinks) {
    // The exact numbers expected below hold only if the table starts out empty.
    ASSERT_EQ(GetHandleTableCount(), 0u);
    HMEM first = AllocHandle(8);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(FreeHandle(first), 1);
    EXPECT_EQ(GetHandleTableCount(), 0u);

    HMEM a = Alloc(4), b = Alloc(4), c = Alloc(4);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(c, 3u);
    EXPECT_EQ(FreeHandle(b), 1);
    EXPECT_EQ(FreeHandle(b), 0); // already free
    EXPECT_EQ(LockHandle(b), nullptr);
    EXPECT_EQ(AllocHandle(4), b); // the freed middle number comes back
    EXPECT_EQ(FreeHandle(c), 1);  // the last entry: the table shrinks
    EXPECT_EQ(GetHandleTableCount(), 2u);
    // The reused number b stands for a new block and c is gone, so the list is set to the two live
    // handles.
    m_handles = {a, b};
}

TEST_F(HandleTest, InvalidHandlesAreRefusedQuietly) {
    EXPECT_EQ(AllocHandle(0), 0u);
    EXPECT_EQ(LockHandle(0), nullptr);
    EXPECT_EQ(LockHandle(1000), nullptr);
    UnlockHandle(1000);
    EXPECT_EQ(ReallocHandle(1000, 5), 0);
    EXPECT_EQ(FreeHandle(0), 0);
    EXPECT_EQ(GetHandleLockCount(77), 0);
    EXPECT_EQ(GetHandleAddress(77), nullptr);
}

TEST_F(HandleTest, LockCountsAndRealloc) {
    HMEM h = Alloc(16);
    // The block exists, but its address is withheld while the lock count is 0.
    EXPECT_EQ(GetHandleAddress(h), nullptr);
    auto* p = static_cast<char*>(LockHandle(h));
    ASSERT_NE(p, nullptr);
    std::strcpy(p, "moveable");
    EXPECT_EQ(LockHandle(h), p);
    EXPECT_EQ(GetHandleLockCount(h), 2);
    UnlockHandle(h);
    EXPECT_EQ(GetHandleAddress(h), p);
    UnlockHandle(h);
    EXPECT_EQ(GetHandleLockCount(h), 0);
    EXPECT_EQ(GetHandleAddress(h), nullptr);
    UnlockHandle(h); // never below 0
    EXPECT_EQ(GetHandleLockCount(h), 0);

    // Size 0 is refused and the old block survives, as the text read back below shows.
    EXPECT_EQ(ReallocHandle(h, 0), 0);
    EXPECT_EQ(ReallocHandle(h, 4096), 1);
    auto* q = static_cast<char*>(LockHandle(h));
    EXPECT_STREQ(q, "moveable");
    // A locked block that moves is addressed at its new place.
    EXPECT_EQ(ReallocHandle(h, 1 << 20), 1);
    EXPECT_EQ(GetHandleAddress(h), GetHandlePool().Find(GetHandleEntry(h)->block));
    EXPECT_STREQ(static_cast<char*>(GetHandleAddress(h)), "moveable");
    UnlockHandle(h);
}

struct CallbackLog {
    std::vector<int> ops;
    char storage[64] = {};
    bool refuse = false;
};
// The callback is a plain function, so the test steers it and reads its record through this
// global.
CallbackLog g_log;

// Stands in for the pool: a lock answers with an address, or 0 to refuse, and the other operations
// answer 1 for success.
std::uintptr_t Discard(int op, THandleEntry*, std::uintptr_t) {
    g_log.ops.push_back(op);
    if (op == kHandleOpLock)
        return g_log.refuse ? 0 : reinterpret_cast<std::uintptr_t>(g_log.storage);
    return 1;
}

TEST_F(HandleTest, DiscardCallbackReplacesThePool) {
    g_log = CallbackLog{};
    HMEM h = AllocHandle(8);
    ASSERT_EQ(SetHandleCallback(h, Discard), 1);
    g_log.refuse = true;
    EXPECT_EQ(LockHandle(h), nullptr);
    // A refused lock is not counted, so no unlock is owed for it.
    EXPECT_EQ(GetHandleLockCount(h), 0);
    g_log.refuse = false;
    EXPECT_EQ(LockHandle(h), g_log.storage);
    EXPECT_EQ(LockHandle(h), g_log.storage);
    UnlockHandle(h);
    UnlockHandle(h);
    EXPECT_EQ(ReallocHandle(h, 100), 1);
    // The block came from the pool; the callback takes over its freeing, so free
    // it here to keep the test clean.
    THandleBlock block = GetHandleEntry(h)->block;
    EXPECT_EQ(FreeHandle(h), 1);
    GetHandlePool().Free(block);
    // Only five calls arrive. The second successful lock and the first unlock merely change the
    // count, so the callback sees just the outermost pair, after the refused lock.
    EXPECT_EQ(
        (std::vector<int>{kHandleOpLock, kHandleOpLock, kHandleOpUnlock, kHandleOpResize, kHandleOpFree}),
        g_log.ops);
}

} // namespace
