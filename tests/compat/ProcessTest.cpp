#include "compat/Process.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

TEST(NamedLock, OnlyOneHolderAtATime) {
    // A name of the test's own: keyed by a folder no other run has.
    CTempFolder folder;
    const std::string name = FolderLockName("QuorTestLock", folder.Dir());
    bool held = true;
    void* first = CreateNamedLock(name.c_str(), &held);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(held);
    // A second taker, even in the same process, finds it held.
    EXPECT_EQ(CreateNamedLock(name.c_str(), &held), nullptr);
    EXPECT_TRUE(held);
    ReleaseNamedLock(first);
    void* again = CreateNamedLock(name.c_str(), &held);
    EXPECT_NE(again, nullptr);
    EXPECT_FALSE(held);
    ReleaseNamedLock(again);
    ReleaseNamedLock(nullptr);
    EXPECT_EQ(CreateNamedLock("", &held), nullptr);
    EXPECT_FALSE(held);
}

TEST(TerminationFlag, ASignalOnlySetsTheFlag) {
    InstallTerminationFlag();
    EXPECT_FALSE(TakeTerminationRequest());
    std::raise(SIGTERM);
    EXPECT_TRUE(TakeTerminationRequest());
    EXPECT_FALSE(TakeTerminationRequest());
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

TEST(ProgramFile, TimeAndEnvironment) {
    EXPECT_GT(GetProgramFileTime(), 0u);
    EXPECT_EQ(GetEnvironmentText("QUOR_SURELY_NOT_SET_ANYWHERE"), "");
    EXPECT_EQ(GetEnvironmentText(nullptr), "");
}

} // namespace
