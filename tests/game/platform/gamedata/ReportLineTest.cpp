/*
 * Checks LogPrintf, which formats text at the report buffer's cursor and moves the cursor to the
 * new terminator, so that successive calls join into one string. The tests cover appending,
 * cutting at the buffer's end, and having no buffer or no session.
 */
#include "game/platform/gamedata/ReportLine.h"

#include "tests/support/FakeGameData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class ReportLineTest : public ::testing::Test {
protected:
    CFakeGameDataSession session;
};

TEST_F(ReportLineTest, PiecesFollowEachOtherAtTheCursor) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    // Only the first byte is a terminator, so the string checks hold only if LogPrintf writes its
    // own.
    buffer[0] = '\0';
    session.SetReportBuffer(buffer, sizeof buffer);
    LogPrintf("%c", 'a');
    LogPrintf("%c", 'b');
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(session.report.cursor, buffer + 2);
    LogPrintf("Memory: %u KB, %s\n", 640u, "free");
    EXPECT_STREQ(buffer, "abMemory: 640 KB, free\n");
    EXPECT_EQ(*session.report.cursor, '\0');
    EXPECT_EQ(session.report.cursor, buffer + std::strlen(buffer));
}

TEST_F(ReportLineTest, TextBeyondTheBufferIsCut) {
    char buffer[8 + 4];
    std::memset(buffer, '#', sizeof buffer);
    buffer[0] = '\0';
    // Eight bytes hold seven characters and the terminator. "abcde" leaves room for two more, so
    // "fghij" adds "fg" and the cursor stays at buffer + 7.
    session.SetReportBuffer(buffer, 8); // the last four bytes lie outside the report
    LogPrintf("%s", "abcde");
    LogPrintf("%s", "fghij");
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(session.report.cursor, buffer + 7);
    LogPrintf("more");
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(std::string(buffer + 8, 4), "####");
}

TEST(ReportLineWithoutSessionTest, NothingIsWrittenWithoutAReportBuffer) {
    {
        CFakeGameDataSession session;
        session.SetReportBuffer(nullptr, 0);
        LogPrintf("lost");
        EXPECT_EQ(session.report.cursor, nullptr);
    }
    // No session at all: the default services have no report buffer.
    LogPrintf("lost as well");
    EXPECT_EQ(GetGameDataSessionServices().GetReportBuffer().cursor, nullptr);
}

} // namespace
