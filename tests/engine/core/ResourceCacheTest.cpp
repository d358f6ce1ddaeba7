/*
 * Tests a cache that owns its items, counts their uses and evicts unused ones, oldest first, when
 * a size limit is passed. Items are added with one use, and Release makes them open to eviction.
 * Limits and size sums exist per type and for the whole cache, where type 0 stands for the whole.
 * Each destroyed item writes its name to a log, so the tests can check what was evicted and in
 * which order.
 */
#include "engine/core/ResourceCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A cached resource that records its destruction in a shared log.
class TestItem : public CCacheItem {
public:
    // Keeps the log by reference and the name as a bare pointer, so both must outlive the item.
    // The tests pass string literals.
    TestItem(std::vector<std::string>& log, const char* name, WORD type, DWORD size)
        : m_log(log), m_name(name), m_type(type), m_size(size) {}
    ~TestItem() override { m_log.push_back(m_name); }

    const char* GetName() const override { return m_name; }
    WORD GetType() const override { return m_type; }
    DWORD GetSize() const override { return m_size; }
    // A null key matches on the name alone; any other key must be the item's own address.
    bool Matches(const void* key, const char* name) const override {
        return (key == nullptr || key == this) && std::strcmp(name, m_name) == 0;
    }
    // The cache is not told about the change, so its sums are out of date until Recount.
    void SetSize(DWORD size) { m_size = size; }

private:
    std::vector<std::string>& m_log;
    const char* m_name;
    WORD m_type;
    DWORD m_size;
};

class ResourceCacheTest : public ::testing::Test {
protected:
    // Adds a new item and releases it again, so that it may be evicted.
    TestItem* AddUnused(CResourceCache& cache, const char* name, WORD type, DWORD size) {
        // The returned pointer is good only until the item is evicted, so callers that keep it
        // must know it is still cached.
        TestItem* item = New(name, type, size);
        EXPECT_EQ(cache.Add(item), nullptr) << name;
        cache.Release(item);
        return item;
    }
    // Items come from the heap because the cache deletes them once it has accepted them.
    TestItem* New(const char* name, WORD type, DWORD size) {
        return new TestItem(destroyed, name, type, size);
    }

    // A member of the fixture, so it is still there when the caches local to a test are destroyed
    // and their items write to it.
    std::vector<std::string> destroyed;
};

using Names = std::vector<std::string>;

TEST_F(ResourceCacheTest, TypeLimitEvictsTheOldestUnusedItemsOfThatType) {
    CResourceCache cache(1000);
    ASSERT_EQ(cache.SetLimit(100, 5), nullptr);
    AddUnused(cache, "a60", 5, 60);
    AddUnused(cache, "b30", 5, 30);
    AddUnused(cache, "other", 6, 500); // another type is never touched by the type limit
    TestItem* c = New("c30", 5, 30);
    EXPECT_EQ(cache.Add(c), nullptr);
    // Type 5 would reach 60 + 30 + 30 = 120, over its limit of 100. Dropping the oldest item
    // leaves 60, so "b30" may stay.
    EXPECT_EQ(destroyed, Names{"a60"});
    EXPECT_EQ(cache.GetSize(5), 60u);
    EXPECT_EQ(cache.GetSize(0), 560u);
    EXPECT_EQ(c->GetUseCount(), 1);
    cache.Release(c);
}

TEST_F(ResourceCacheTest, GeneralLimitEvictsOnlyTheOldestItemPerAdd) {
    CResourceCache cache(1000);
    AddUnused(cache, "empty", 4, 0); // size 0 before the oldest sized item: goes too
    AddUnused(cache, "one", 1, 40);
    AddUnused(cache, "two", 2, 40);
    AddUnused(cache, "three", 3, 40);
    ASSERT_EQ(cache.SetLimit(100, 0), nullptr);
    // Lowering the limit evicts nothing by itself: 120 bytes stay under a limit of 100 until the
    // next Add.
    EXPECT_TRUE(destroyed.empty());

    TestItem* four = New("four", 4, 40);
    // The total would be 160. Evicting "one" brings it to 120, still over 100, so the error is
    // reported, but the new item is in the cache all the same.
    EXPECT_EQ(cache.Add(four), ERR_CMAN_EXCEEDGENERALLIMIT);
    EXPECT_EQ(destroyed, (Names{"empty", "one"}));
    EXPECT_EQ(cache.GetSize(0), 120u);
    EXPECT_EQ(cache.Take(4, nullptr, "four"), four); // kept despite the error
    EXPECT_EQ(four->GetUseCount(), 2);
    cache.Release(four);

    // The next add goes on evicting, one item at a time.
    TestItem* five = New("five", 5, 10);
    // 120 + 10 is over the limit again; without "two" the total is 90, so this time no error comes
    // back.
    EXPECT_EQ(cache.Add(five), nullptr);
    EXPECT_EQ(destroyed, (Names{"empty", "one", "two"}));
    EXPECT_EQ(cache.GetSize(0), 90u);
    cache.Release(five);
    cache.Release(four);
}

TEST_F(ResourceCacheTest, ItemsInUseAreNeverEvicted) {
    CResourceCache cache(50);
    TestItem* held = New("held", 1, 40);
    ASSERT_EQ(cache.Add(held), nullptr);
    TestItem* more = New("more", 2, 40);
    // Nothing can be evicted while both items are in use, so the cache goes over its limit of 50
    // and says so.
    EXPECT_EQ(cache.Add(more), ERR_CMAN_EXCEEDGENERALLIMIT);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(cache.GetSize(0), 80u);

    ASSERT_EQ(cache.SetLimit(30, 3), nullptr);
    TestItem* typed = New("typed", 3, 35);
    // The total of 115 is over the general limit as well, but the type limit is the one reported.
    EXPECT_EQ(cache.Add(typed), ERR_CMAN_EXCEEDTYPELIMIT);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(cache.Take(3, nullptr, "typed"), typed);

    // Once released, the next purge can take them.
    cache.Release(held);
    cache.Release(more);
    cache.Release(typed);
    // "typed" had two uses, one from Add and one from Take, so it needs two releases.
    cache.Release(typed);
    cache.PurgeType(2);
    EXPECT_EQ(destroyed, Names{"more"});
    EXPECT_EQ(cache.GetSize(2), 0u);
    EXPECT_EQ(cache.GetSize(0), 75u);
}

TEST_F(ResourceCacheTest, TakeMovesTheItemToTheMostRecentlyUsedEnd) {
    CResourceCache cache(1000);
    TestItem* a = AddUnused(cache, "a", 1, 10);
    AddUnused(cache, "b", 1, 10);
    AddUnused(cache, "c", 1, 10);

    // The order from oldest to newest was a, b, c. Taking "a" makes it b, c, a, which is why "a"
    // survives the purge below.
    EXPECT_EQ(cache.Take(1, nullptr, "a"), a);
    EXPECT_EQ(a->GetUseCount(), 1);
    cache.Release(a);
    EXPECT_EQ(cache.Take(2, nullptr, "a"), nullptr); // wrong type
    EXPECT_EQ(cache.Take(1, nullptr, "zzz"), nullptr);

    EXPECT_EQ(cache.Purge(15, 0), nullptr); // the two oldest: b, then c
    EXPECT_EQ(destroyed, (Names{"b", "c"}));
    EXPECT_EQ(cache.Take(1, nullptr, "a"), a);
    cache.Release(a);
}

TEST_F(ResourceCacheTest, TakeAndReleaseLowersTheCountInPlace) {
    CResourceCache cache(1000);
    TestItem* a = New("a", 1, 10);
    ASSERT_EQ(cache.Add(a), nullptr);
    AddUnused(cache, "b", 1, 10);
    // Gives back the use from Add by name, without a pointer to the item. Unlike Take, it leaves
    // the item's place in the order unchanged.
    cache.TakeAndRelease(1, nullptr, "a");
    EXPECT_EQ(a->GetUseCount(), 0);
    cache.Release(a); // an extra release stays at 0
    EXPECT_EQ(a->GetUseCount(), 0);
    cache.Purge(1, 0); // "a" stayed the oldest
    EXPECT_EQ(destroyed, Names{"a"});
}

TEST_F(ResourceCacheTest, RemoveDestroysOnlyUnusedItemsAndKeepsTheSums) {
    CResourceCache cache(1000);
    AddUnused(cache, "free", 1, 30);
    TestItem* held = New("held", 1, 20);
    ASSERT_EQ(cache.Add(held), nullptr);

    EXPECT_EQ(cache.Remove(1, nullptr, "free"), nullptr);
    EXPECT_EQ(destroyed, Names{"free"});
    EXPECT_EQ(cache.GetSize(1), 20u);
    EXPECT_EQ(cache.GetSize(0), 20u);

    // An item in use is refused and stays in the cache, where Take still finds it.
    EXPECT_EQ(cache.Remove(1, nullptr, "held"), ERR_LOCKFAIL);
    EXPECT_EQ(destroyed, Names{"free"});
    EXPECT_EQ(cache.Take(1, nullptr, "held"), held);
    EXPECT_EQ(cache.GetSize(0), 20u);

    // Removing a name that is not there counts as success.
    EXPECT_EQ(cache.Remove(1, nullptr, "none"), nullptr);
    cache.Release(held);
    cache.Release(held);
}

TEST_F(ResourceCacheTest, LimitsSizesAndRecount) {
    CResourceCache cache(1000);
    // Type 0 sets the general limit and also the starting limit of types that have no record yet.
    ASSERT_EQ(cache.SetLimit(50, 0), nullptr); // new type records start with 50
    TestItem* big = New("big", 7, 60);
    EXPECT_EQ(cache.Add(big), ERR_CMAN_EXCEEDTYPELIMIT);
    EXPECT_EQ(cache.GetSize(7), 60u);
    EXPECT_EQ(cache.GetSize(8), 0u);

    // A record made by SetLimit starts empty and keeps its own limit.
    ASSERT_EQ(cache.SetLimit(500, 8), nullptr);
    EXPECT_EQ(cache.GetSize(8), 0u);
    ASSERT_EQ(cache.SetLimit(1000, 0), nullptr);
    TestItem* small = New("small", 8, 10);
    EXPECT_EQ(cache.Add(small), nullptr);

    big->SetSize(25);
    // Recounting one type corrects only that type's sum. The whole still shows the old 60 + 10 =
    // 70 until Recount(0) adds up 25 + 10 = 35.
    EXPECT_EQ(cache.Recount(7), 25u);
    EXPECT_EQ(cache.GetSize(7), 25u);
    EXPECT_EQ(cache.GetSize(0), 70u);
    EXPECT_EQ(cache.Recount(0), 35u);
    EXPECT_EQ(cache.GetSize(0), 35u);
    EXPECT_EQ(cache.Recount(9), 0u);

    // A stale sum never wraps below zero.
    big->SetSize(900);
    cache.Release(big);
    cache.PurgeType(7);
    EXPECT_EQ(cache.GetSize(7), 0u);
    EXPECT_EQ(cache.GetSize(0), 0u);
    EXPECT_EQ(destroyed, Names{"big"});
    cache.Release(small);
}

TEST_F(ResourceCacheTest, PurgeStopsOnceEnoughBytesAreFree) {
    CResourceCache cache(1000);
    AddUnused(cache, "x", 1, 30);
    TestItem* held = New("held", 2, 30);
    ASSERT_EQ(cache.Add(held), nullptr);
    AddUnused(cache, "y", 2, 30);
    AddUnused(cache, "z", 1, 30);
    AddUnused(cache, "w", 1, 30);

    cache.Purge(50, 0); // x (30 < 50), then y reaches the 20 left
    EXPECT_EQ(destroyed, (Names{"x", "y"}));
    // The second argument limits the purge to one type, and asking for a byte does not make an
    // item in use evictable.
    cache.Purge(1, 2); // only the held item is left of type 2
    EXPECT_EQ(destroyed.size(), 2u);
    cache.PurgeType(1);
    EXPECT_EQ(destroyed, (Names{"x", "y", "z", "w"}));
    EXPECT_EQ(cache.GetSize(0), 30u);
    cache.Release(held);
}

TEST_F(ResourceCacheTest, AddRejectsWhatWouldCorruptTheCache) {
    CResourceCache cache(1000);
    EXPECT_EQ(cache.Add(nullptr), ERR_BADPARAMS);
    // This item can live on the stack because Add refuses type 0 and so never takes ownership.
    TestItem noType(destroyed, "none", 0, 10);
    EXPECT_EQ(cache.Add(&noType), ERR_BADPARAMS);
    EXPECT_EQ(noType.GetUseCount(), 0);
    EXPECT_EQ(cache.GetSize(0), 0u);

    TestItem* a = New("a", 1, 10);
    ASSERT_EQ(cache.Add(a), nullptr);
    // The second Add is refused before anything changes, so neither the use count nor the sum is
    // counted twice.
    EXPECT_EQ(cache.Add(a), ERR_BADPARAMS);
    EXPECT_EQ(a->GetUseCount(), 1);
    EXPECT_EQ(cache.GetSize(0), 10u);

    // An item in another cache cannot join this one either.
    CResourceCache other(1000);
    EXPECT_EQ(other.Add(a), ERR_BADPARAMS);
    cache.Release(a);
}

TEST_F(ResourceCacheTest, DestructorFreesUnusedItemsAndLeavesHeldOnes) {
    TestItem* held = New("held", 1, 10);
    {
        CResourceCache cache(1000);
        AddUnused(cache, "free", 1, 10);
        ASSERT_EQ(cache.Add(held), nullptr);
        AddUnused(cache, "free2", 2, 10);
    }
    EXPECT_EQ(destroyed, (Names{"free", "free2"}));
    // The destructor leaves an item in use alive, so the pointer is still valid here and its
    // holder keeps the use.
    EXPECT_EQ(held->GetUseCount(), 1);

    // The holder's item is free to join a new cache.
    CResourceCache next(1000);
    EXPECT_EQ(next.Add(held), nullptr);
    next.Release(held);
    next.Release(held);
}

TEST_F(ResourceCacheTest, ItemAnswersTheRootClassAndReports) {
    CResourceCache cache(1000);
    TestItem* a = New("a", 1, 10);
    ASSERT_EQ(cache.Add(a), nullptr);
    // TestItem declares no id of its own, so it answers with that of the root class.
    EXPECT_EQ(a->GetClassID(), CLASSID_CObject);
    EXPECT_EQ(a->IsA(CLASSID_CObject), a);
    EXPECT_EQ(cache.GetClassID(), CLASSID_CObject);
    EXPECT_STREQ(a->Report(), "[CObject] [1]");
    cache.Release(a);
}

} // namespace
