/*
 * Tests three containers that hold plain pointers to items owned by the caller: a list that is
 * either sorted or filled from the head, a last-in first-out stack, and a chained hash table.
 * Their behaviour depends on callbacks for comparing, hashing and freeing, so small ones are
 * defined here. The free callbacks only count their calls, because the items live on the stack.
 * The last test takes a table apart into offsets and has it restored.
 */
#include "engine/core/HashTable.h"
#include "engine/core/ItemList.h"
#include "engine/core/PtrStack.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct TItem {
    std::uint32_t key;
    int tag;
};

// Orders items by key alone, so items with different tags can be equal.
std::int16_t CompareKeys(const void* a, const void* b) {
    return CItemList::CompareDwords(&static_cast<const TItem*>(a)->key, &static_cast<const TItem*>(b)->key);
}

// GetFirst and GetNext move a cursor kept in the list itself, so calling this during another walk
// over the same list would disturb that walk.
std::vector<int> Tags(CItemList& list) {
    std::vector<int> tags;
    for (void* p = list.GetFirst(); p; p = list.GetNext())
        tags.push_back(static_cast<TItem*>(p)->tag);
    return tags;
}

TEST(ItemListTest, OrderOfAddByKind) {
    TItem items[] = {{5, 0}, {3, 1}, {5, 2}, {9, 3}, {3, 4}};

    CItemList unsorted;
    for (TItem& it : items)
        unsorted.Add(&it);
    // Each Add on an unsorted list goes to the head, so the walk shows the reverse of the order of
    // adding.
    EXPECT_EQ(Tags(unsorted), (std::vector<int>{4, 3, 2, 1, 0}));
    unsorted.AddTail(&items[0]);
    EXPECT_EQ(Tags(unsorted), (std::vector<int>{4, 3, 2, 1, 0, 0}));

    // With a compare callback an equal item goes before its equals.
    CItemList sorted(true);
    sorted.SetCompare(CompareKeys);
    for (TItem& it : items)
        sorted.Add(&it);
    // By key this reads 3, 3, 5, 5, 9. Tag 4 was added after tag 1 and tag 2 after tag 0, so each
    // stands before its equal.
    EXPECT_EQ(Tags(sorted), (std::vector<int>{4, 1, 2, 0, 3}));

    // Without one, by address, an equal address after its equals.
    CItemList byAddress(true);
    byAddress.Add(&items[3]);
    byAddress.Add(&items[1]);
    byAddress.Add(&items[3]);
    // On a sorted list AddTail still places the item by its address: items[0] has the lowest one
    // and comes out first.
    byAddress.AddTail(&items[0]);
    EXPECT_EQ(Tags(byAddress), (std::vector<int>{0, 1, 3, 3}));
}

TEST(ItemListTest, RemoveGetAtAndCursor) {
    TItem items[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}};
    CItemList list;
    // Adding from the last to the first makes the list run in array order, because each item goes
    // to the head.
    for (int i = 3; i >= 0; --i)
        list.Add(&items[i]);
    EXPECT_EQ(list.GetAt(0), &items[0]);
    EXPECT_EQ(list.GetAt(3), &items[3]);
    EXPECT_EQ(list.GetAt(4), nullptr);

    TItem stranger{7, 9};
    // Without a compare callback items are matched by address, so one that was never added is not
    // found and the count stays.
    EXPECT_EQ(list.RemoveItem(&stranger), nullptr);
    EXPECT_EQ(list.GetCount(), 4u);

    // Removing the item under the cursor keeps the walk going.
    std::vector<int> seen;
    for (void* p = list.GetFirst(); p; p = list.GetNext()) {
        seen.push_back(static_cast<TItem*>(p)->tag);
        // Both removals hit the item the cursor stands on. GetNext must still give the item after
        // it, or the walk would skip one or stop early.
        if (p == &items[1] || p == &items[0]) {
            EXPECT_EQ(list.RemoveItem(p), p);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Tags(list), (std::vector<int>{2, 3}));
    EXPECT_EQ(list.RemoveHead(), &items[2]);
    EXPECT_EQ(list.RemoveHead(0), &items[3]);
    EXPECT_EQ(list.RemoveHead(), nullptr);
    EXPECT_EQ(list.GetFirst(), nullptr);
}

// The callbacks are plain functions with no state of their own, so the count is global and each
// test that uses it resets it first.
int g_freed;
void CountFree(void*) {
    ++g_freed;
}

TEST(ItemListTest, FreeCallbackTakesRemovedItems) {
    g_freed = 0;
    TItem items[] = {{1, 0}, {2, 1}, {3, 2}};
    {
        CItemList list;
        list.SetCompare(CompareKeys);
        list.SetFree(CountFree);
        for (TItem& it : items)
            list.Add(&it);
        // The probe has another address than any stored item, but its key 2 equals that of
        // items[1]. With a free callback set, RemoveItem returns null, as the item has been given
        // to the callback.
        TItem probe{2, 99};
        EXPECT_EQ(list.RemoveItem(&probe), nullptr); // found by key, freed
        EXPECT_EQ(g_freed, 1);
        EXPECT_EQ(list.GetCount(), 2u);
    }
    EXPECT_EQ(g_freed, 3); // the destructor frees the rest
}

TEST(ItemListTest, NameCompareIgnoresCase) {
    EXPECT_EQ(CItemList::CompareNames("Peon", "PEON"), 0);
    // In ASCII 'P' comes before 'a', so a compare that minded case would give the opposite sign.
    EXPECT_LT(CItemList::CompareNames("archer", "Peon"), 0);
    std::uint32_t a = 1, b = 0xFFFFFFFF;
    // The values are compared as unsigned. Taken as signed, 0xFFFFFFFF would be -1 and sort before
    // 1.
    EXPECT_EQ(CItemList::CompareDwords(&a, &b), -1);
    EXPECT_EQ(CItemList::CompareDwords(&b, &a), 1);
}

TEST(PtrStackTest, LastInFirstOut) {
    int a, b;
    CPtrStack stack;
    EXPECT_EQ(stack.Pop(), nullptr);
    stack.Push(&a);
    stack.Push(&b);
    EXPECT_EQ(stack.GetCount(), 2u);
    EXPECT_EQ(stack.Pop(), &b);
    EXPECT_EQ(stack.Pop(), &a);
    EXPECT_EQ(stack.Pop(), nullptr);
    stack.Push(&a); // left for the destructor
}

// The link and the key lie inside the entry, and the table finds both through the byte offsets
// passed to its constructor. The name is an array, not a pointer, so it needs no adjusting when
// links become offsets.
struct TEntry {
    TEntry* next;
    char name[12];
    int value;
};

// The result is a bucket index, so the 7 here must agree with the bucket count given to the tables
// below.
std::uint32_t HashName(const void* key, void*) {
    std::uint32_t h = 0;
    for (const char* p = static_cast<const char*>(key); *p; ++p)
        h = h * 31 + static_cast<unsigned char>(*p);
    return h % 7;
}

int CompareName(const void* key, const void* stored) {
    return std::strcmp(static_cast<const char*>(key), static_cast<const char*>(stored));
}

int g_entriesFreed;
void FreeEntry(void*, void*) {
    ++g_entriesFreed;
}

TEST(HashTableTest, InsertFindRemoveDelete) {
    g_entriesFreed = 0;
    CHashTable table(7, HashName, CompareName, FreeEntry, offsetof(TEntry, next), offsetof(TEntry, name));
    TEntry first{nullptr, "peon", 1}, second{nullptr, "peon", 2}, other{nullptr, "archer", 3};
    ASSERT_EQ(table.Insert(&first), nullptr);
    ASSERT_EQ(table.Insert(&second), nullptr);
    ASSERT_EQ(table.Insert(&other), nullptr);
    EXPECT_EQ(table.Insert(nullptr), ERR_UNKNOWN);
    EXPECT_EQ(table.GetCount(), 3u);

    void** link = nullptr;
    // The link received is the address of the pointer that leads to the entry, so reading through
    // it gives the entry itself.
    EXPECT_EQ(table.Find("peon", &link), &second); // the one inserted last
    EXPECT_EQ(*link, &second);
    EXPECT_EQ(table.Find("knight"), nullptr);
    EXPECT_GT(table.GetProbes(), 0u);
    // Both calls of Find count, the one that missed included, while the three inserts do not.
    EXPECT_EQ(table.GetLookups(), 2u);

    void* removed = nullptr;
    // Remove unlinks the entry and hands it back without calling the free callback. The older
    // entry of the same name then becomes visible again. Delete below does call the callback,
    // which is why the count is 1 afterwards.
    EXPECT_EQ(table.Remove("peon", &removed), nullptr);
    EXPECT_EQ(removed, &second);
    EXPECT_EQ(table.Find("peon"), &first);
    EXPECT_EQ(table.Remove("knight", &removed), ERR_NOTFOUND);
    EXPECT_EQ(table.Remove(nullptr, &removed), ERR_UNKNOWN);
    EXPECT_EQ(table.Delete("archer"), nullptr);
    EXPECT_EQ(g_entriesFreed, 1);
    EXPECT_EQ(table.GetCount(), 1u);
    table.Clear();
    // Only the first "peon" was still in the table, so Clear adds one call to the count.
    EXPECT_EQ(g_entriesFreed, 2);
    EXPECT_EQ(table.Find("peon"), nullptr);

    // With no buckets there is nowhere to put an entry: Insert reports an error and Find comes
    // back empty.
    CHashTable empty(0, HashName, CompareName, nullptr, 0, 8);
    EXPECT_EQ(empty.Insert(&first), ERR_UNKNOWN);
    EXPECT_EQ(empty.Find("peon"), nullptr);
}

TEST(HashTableTest, RebaseTurnsOffsetsIntoAddresses) {
    // A table stored as offsets inside one block, as read back from storage.
    // Offset 0 stands for "none", so the entries follow a header.
    std::vector<TEntry> block(4);
    TEntry* entries = block.data() + 1;
    CHashTable built(7, HashName, CompareName, nullptr, offsetof(TEntry, next), offsetof(TEntry, name));
    const char* names[] = {"gold", "wood", "stone"};
    for (int i = 0; i < 3; ++i) {
        entries[i] = TEntry{nullptr, "", i};
        std::strcpy(entries[i].name, names[i]);
        built.Insert(&entries[i]);
    }
    // Turn every pointer into an offset from the block.
    const auto base = reinterpret_cast<std::uintptr_t>(block.data());
    for (std::uint32_t b = 0; b < built.GetBucketCount(); ++b) {
        void** bucket = &built.GetBuckets()[b];
        for (void* item = *bucket; item;) {
            // The link is read before it is overwritten, since afterwards it holds an offset that
            // cannot be followed. A null link is left as it is and still marks the end of the
            // chain.
            void* next = static_cast<TEntry*>(item)->next;
            if (next)
                static_cast<TEntry*>(item)->next =
                    reinterpret_cast<TEntry*>(reinterpret_cast<std::uintptr_t>(next) - base);
            item = next;
        }
        // The head is converted after its chain, because the walk starts from it.
        if (*bucket)
            *bucket = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(*bucket) - base);
    }
    // From here the lookups follow real addresses again. Calling Find before this step would use
    // offsets as pointers.
    built.Rebase(base);
    for (int i = 0; i < 3; ++i) {
        auto* found = static_cast<TEntry*>(built.Find(names[i]));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->value, i);
    }
}

} // namespace
