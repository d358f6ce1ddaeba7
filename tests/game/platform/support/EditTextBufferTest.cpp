/*
 * Walks the edit text buffer through its life: absent before InitEditTextBuffer, 1024
 * zero-terminated bytes after it, absent again after DoneEditTextBuffer.
 */
#include "game/platform/support/EditTextBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(EditTextBufferTest, StartsEmptyAndIsFreedAtShutdown) {
    EXPECT_EQ(GetEditTextBuffer(), nullptr);
    EXPECT_EQ(GetEditTextBufferSize(), 0u);
    InitEditTextBuffer();
    ASSERT_NE(GetEditTextBuffer(), nullptr);
    EXPECT_EQ(GetEditTextBufferSize(), 1024u);
    EXPECT_STREQ(GetEditTextBuffer(), "");
    // Fills all 1023 character places, so the empty text seen next can only come from the second
    // InitEditTextBuffer.
    std::memset(GetEditTextBuffer(), 'a', 1023);
    GetEditTextBuffer()[1023] = '\0';
    InitEditTextBuffer(); // again: reallocated and emptied
    EXPECT_STREQ(GetEditTextBuffer(), "");
    EXPECT_EQ(GetEditTextBufferSize(), 1024u);
    DoneEditTextBuffer();
    EXPECT_EQ(GetEditTextBuffer(), nullptr);
    EXPECT_EQ(GetEditTextBufferSize(), 0u);
}

} // namespace
