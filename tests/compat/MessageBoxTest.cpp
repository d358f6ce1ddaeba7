/*
 * Checks message boxes without a screen: each call is answered at once and logged as title and
 * text, and the backend can be swapped.
 */
#include "compat/MessageBox.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxTest, HeadlessAnswersTheFirstButtonAndLogs) {
    ClearHeadlessMessageBoxLog();
    EXPECT_EQ(MessageBox(nullptr, "Disk full", "QUOR", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBox(nullptr, "Quit?", "QUOR", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "Read failed", "QUOR", MB_RETRYCANCEL), IDRETRY);
    // The set answer holds for later boxes until 0 restores the first button.
    SetHeadlessMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Quit?", "QUOR", MB_YESNO), IDNO);
    SetHeadlessMessageBoxAnswer(0);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "QUOR: Disk full\nQUOR: Quit?\nQUOR: Read failed\nQUOR: Quit?\n");
}

TEST(MessageBoxTest, BackendCanBeReplacedAndRestored) {
    SetMessageBoxBackend([](HWND, const char*, const char*, UINT) { return IDCANCEL; });
    EXPECT_EQ(MessageBox(nullptr, "x", "y", MB_OKCANCEL), IDCANCEL);
    // Null brings back the default backend, so later tests are not affected.
    SetMessageBoxBackend(nullptr);
    EXPECT_EQ(MessageBox(nullptr, "x", "y", MB_OKCANCEL), IDOK);
}

} // namespace
