/*
 * Checks the clipboard calls as a caller uses them: open, empty, set or get, close. Without a
 * window system the text stays inside the process; with one it passes to and from the desktop
 * clipboard.
 */
#include "compat/Clipboard.h"
#include "compat/WindowSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The size includes the closing zero. A movable block has an address only while it is locked, so
// the copy is made between lock and unlock.
HGLOBAL TextBlock(const char* text) {
    std::size_t size = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    std::memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    return block;
}

TEST(ClipboardTest, OpensOnceAndNeedsToBeOpen) {
    HGLOBAL block = TextBlock("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr); // not open
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(SetClipboardData(2, block), nullptr); // only text
    EXPECT_TRUE(CloseClipboard());
    // Both attempts to set it were refused, so the block still belongs to the test.
    GlobalFree(block);
}

TEST(ClipboardTest, HeadlessTextStaysInTheProcess) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    HGLOBAL block = TextBlock("headless");
    // Once accepted, the block belongs to the clipboard, so the test does not free it.
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "headless");
    GlobalUnlock(data);
    CloseClipboard();
}

TEST(ClipboardTest, WithAWindowSystemTheDesktopClipboardIsUsed) {
    ASSERT_TRUE(StartWindowSystem());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = TextBlock("windowed");
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    CloseClipboard();
    std::string text;
    ASSERT_TRUE(GetDesktopClipboardText(&text));
    EXPECT_EQ(text, "windowed");

    // Text put there from outside must replace the "windowed" text set before.
    ASSERT_TRUE(SetDesktopClipboardText("from the desktop"));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "from the desktop");
    GlobalUnlock(data);
    EmptyClipboard();
    CloseClipboard();
    StopWindowSystem();
    EXPECT_FALSE(SetDesktopClipboardText("no desktop"));
}

} // namespace
