/*
 * Checks GrowArray, which reallocates only when the element count, rounded up to a step, changes,
 * and which returns how far the block moved in bytes. The last test feeds that distance to
 * CLinkList::Rebase, since links stored inside the array still hold old addresses after a move.
 */
#include "game/platform/support/GrowArray.h"

#include "game/platform/support/LinkList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(GrowArrayTest, GrowsOnlyWhenTheRoundedSizeChanges) {
    void* array = nullptr;
    TError error = ERR_UNKNOWN;
    // The numbers are old count, new count, step and element size: 5 rounds up to 8, giving 8 * 12
    // = 96 bytes. Counts 7 and 8 round to the same 8, so the block stays put below.
    EXPECT_EQ(GrowArray(&array, 0, 5, 8, 12, &error), 0);
    EXPECT_EQ(error, nullptr);
    ASSERT_NE(array, nullptr);
    std::memset(array, 0x5A, 8 * 12); // the whole rounded size is usable

    void* before = array;
    EXPECT_EQ(GrowArray(&array, 5, 7, 8, 12), 0);
    EXPECT_EQ(array, before);
    EXPECT_EQ(GrowArray(&array, 5, 8, 8, 12), 0);
    EXPECT_EQ(array, before);

    std::ptrdiff_t delta = GrowArray(&array, 8, 9, 8, 12);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(array) - reinterpret_cast<std::intptr_t>(before), delta);
    std::memset(array, 0x33, 16 * 12);
    EXPECT_EQ(static_cast<unsigned char*>(array)[0], 0x33);

    // A new count of 0 frees the block and clears the pointer.
    EXPECT_EQ(GrowArray(&array, 9, 0, 8, 12), 0);
    EXPECT_EQ(array, nullptr);
}

TEST(GrowArrayTest, AnImpossibleSizeFailsAndKeepsTheArray) {
    void* array = nullptr;
    ASSERT_EQ(GrowArray(&array, 0, 4, 4, 8), 0);
    void* before = array;
    TError error = nullptr;
    // The byte size of this many elements cannot be represented, so the call must fail before
    // touching the existing block.
    EXPECT_EQ(GrowArray(&array, 4, 0xFFFFFFFFu, 1, SIZE_MAX / 2, &error), 0);
    EXPECT_EQ(error, ERR_ALLOCFAIL);
    EXPECT_EQ(array, before);
    GrowArray(&array, 4, 0, 4, 8);
}

struct TRecord {
    int value;
    TRecord* next;
    TRecord* prev;
};

TEST(GrowArrayTest, ListsInsideAMovedArrayAreRebased) {
    void* array = nullptr;
    GrowArray(&array, 0, 3, 4, sizeof(TRecord));
    std::uint32_t count = 4;
    {
        TRecord* records = static_cast<TRecord*>(array);
        CLinkList list(nullptr, offsetof(TRecord, next), offsetof(TRecord, prev));
        for (int i = 0; i < 4; ++i) {
            records[i].value = i;
            list.InsertAfter(&records[i], nullptr);
        }
        // Grow far enough that the block is very likely to move; rebase by what the
        // growth reports in either case.
        std::ptrdiff_t delta = 0;
        void* old = array;
        // Stops at the first move or at 2^20 elements. Earlier rounds left the address unchanged,
        // so the last delta alone covers the whole distance; it is 0 if the block never moved. The
        // list must not be used between the growth and Rebase.
        while (array == old && count < (1u << 20)) {
            delta = GrowArray(&array, count, count * 4, 4, sizeof(TRecord));
            count *= 4;
        }
        list.Rebase(delta);
        records = static_cast<TRecord*>(array);
        EXPECT_EQ(list.GetHead(), &records[0]);
        EXPECT_EQ(list.GetTail(), &records[3]);
        int expected = 0;
        for (void* r = list.GetHead(); r; r = list.Next(r))
            EXPECT_EQ(static_cast<TRecord*>(r)->value, expected++);
        EXPECT_EQ(expected, 4);
        EXPECT_EQ(list.Prev(&records[2]), &records[1]);
        EXPECT_EQ(list.Prev(&records[0]), nullptr);
    }
    GrowArray(&array, count, 0, 4, sizeof(TRecord));
}

} // namespace
