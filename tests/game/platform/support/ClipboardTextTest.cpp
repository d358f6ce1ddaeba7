/*
 * Sends text to the clipboard with CopyTextToClipboard and reads it back with GetClipboardText;
 * both answer 1 for success and 0 for failure. Each test sets the clipboard's contents itself, so
 * none depends on what another left behind. Direct calls to the clipboard interface create the
 * states the two functions cannot make themselves: emptied, held open, and holding a block without
 * a terminator.
 */
#include "game/platform/support/ClipboardText.h"

#include "compat/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ClipboardTextTest, CopiesTextThereAndBack) {
    ASSERT_EQ(CopyTextToClipboard("Hello, kingdom"), 1);
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetClipboardText(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Hello, kingdom");

    // Too small a buffer takes what fits with the terminating zero.
    EXPECT_EQ(GetClipboardText(buffer, 6), 1);
    EXPECT_STREQ(buffer, "Hello");
    EXPECT_EQ(GetClipboardText(buffer, 1), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetClipboardText(buffer, 0), 0); // no room at all
    EXPECT_EQ(CopyTextToClipboard(nullptr), 0);
}

TEST(ClipboardTextTest, AnEmptiedClipboardHoldsNoText) {
    ASSERT_EQ(CopyTextToClipboard("text"), 1);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    char buffer[8] = "junk";
    EXPECT_EQ(GetClipboardText(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, ""); // emptied first
}

TEST(ClipboardTextTest, AClipboardHeldOpenElsewhereCannotBeUsed) {
    ASSERT_EQ(CopyTextToClipboard("first"), 1);
    // While the test holds the clipboard open both calls must fail, and the refused copy must
    // leave "first" in place, which the read after CloseClipboard confirms.
    ASSERT_TRUE(OpenClipboard(nullptr));
    char buffer[8] = "junk";
    EXPECT_EQ(GetClipboardText(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(CopyTextToClipboard("second"), 0);
    CloseClipboard();
    EXPECT_EQ(GetClipboardText(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "first");
}

TEST(ClipboardTextTest, TextWithoutATerminatorIsReadOnlyToTheEndOfItsBlock) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(block), "ABCD", 4);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // On success the clipboard owns the block, so the test must not free it.
    ASSERT_EQ(SetClipboardData(CF_TEXT, block), block);
    CloseClipboard();
    char buffer[16];
    EXPECT_EQ(GetClipboardText(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "ABCD");
}

} // namespace
