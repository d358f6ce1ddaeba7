/*
 * Checks the two sort routines, which work on raw elements through a size, a count and a
 * comparison callback. Items carry a key and a letter, so the letters show what happened to equal
 * keys. Bubble sort keeps their order; quick sort does so for seven elements but not for eight,
 * where it partitions first.
 */
#include "game/platform/support/Sort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct TItem {
    int key;
    char name;
};

std::int16_t CompareKeys(const void* a, const void* b) {
    int ka = static_cast<const TItem*>(a)->key;
    int kb = static_cast<const TItem*>(b)->key;
    // The result has 16 bits, so a plain difference of keys could change sign: 40000 - 0 would
    // become -25536.
    return static_cast<std::int16_t>(ka > kb ? 1 : (ka < kb ? -1 : 0));
}

std::string Names(const std::vector<TItem>& items) {
    std::string s;
    for (const TItem& item : items)
        s += item.name;
    return s;
}

// Keys 3 1 3 2 1 3 2 1 named a to h: several runs of equal keys.
std::vector<TItem> Sample(std::size_t count) {
    const int keys[] = {3, 1, 3, 2, 1, 3, 2, 1};
    std::vector<TItem> items;
    for (std::size_t i = 0; i < count; ++i)
        items.push_back({keys[i], static_cast<char>('a' + i)});
    return items;
}

TEST(SortTest, BubbleSortKeepsTheOrderOfEqualKeys) {
    std::vector<TItem> items = Sample(8);
    BubbleSort(items.data(), sizeof(TItem), items.size(), CompareKeys);
    EXPECT_EQ(Names(items), "behdgacf");
}

TEST(SortTest, QuickSortOfSevenElementsIsABubbleSort) {
    std::vector<TItem> items = Sample(7);
    QuickSort(items.data(), sizeof(TItem), items.size(), CompareKeys);
    EXPECT_EQ(Names(items), "bedgacf");
}

TEST(SortTest, QuickSortOfEightElementsPartitionsFirst) {
    // The pivot e (key 1) is swapped to the front and the rest is finished by a
    // bubble sort, which puts e before b although b came first.
    std::vector<TItem> items = Sample(8);
    // The swap with a gives e b c d a f g h. Keeping that order among equal keys yields e b h,
    // then d g, then c a f.
    QuickSort(items.data(), sizeof(TItem), items.size(), CompareKeys);
    EXPECT_EQ(Names(items), "ebhdgcaf");
}

TEST(SortTest, ShortArraysAreLeftAlone) {
    std::vector<TItem> one = {{5, 'x'}};
    QuickSort(one.data(), sizeof(TItem), 1, CompareKeys);
    BubbleSort(one.data(), sizeof(TItem), 0, CompareKeys);
    EXPECT_EQ(Names(one), "x");
}

TEST(SortTest, QuickSortOrdersLargeArraysWithManyTies) {
    std::vector<TItem> items;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 5000; ++i) {
        // Unsigned arithmetic wraps, so every run sorts the same sequence.
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        items.push_back({static_cast<int>((seed >> 16) % 37), static_cast<char>(i % 26)});
    }
    // Counts per key catch elements lost or duplicated by a swap, which the order check alone
    // would miss.
    std::vector<int> before(37, 0);
    for (const TItem& item : items)
        ++before[item.key];
    QuickSort(items.data(), sizeof(TItem), items.size(), CompareKeys);
    std::vector<int> after(37, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        ++after[items[i].key];
        if (i > 0) {
            ASSERT_LE(items[i - 1].key, items[i].key) << "at " << i;
        }
    }
    EXPECT_EQ(before, after);

    // Already sorted and reversed input.
    std::vector<TItem> reversed;
    // Keys run from 300 down to 1, so after sorting index i must hold i + 1.
    for (int i = 0; i < 300; ++i)
        reversed.push_back({300 - i, 'r'});
    QuickSort(reversed.data(), sizeof(TItem), reversed.size(), CompareKeys);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(reversed[i].key, i + 1);
    // The array is now in order, which makes this the already sorted case.
    QuickSort(reversed.data(), sizeof(TItem), reversed.size(), CompareKeys);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(reversed[i].key, i + 1);
}

} // namespace
