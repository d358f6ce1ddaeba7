#include "game/platform/gamedata/ReportLine.h"

#include "game/platform/gamedata/SessionServices.h"
#include "tests/game/platform/gamedata/GameDataFakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class ReportLineTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGameDataFakes(); }
    void TearDown() override { ResetGameDataFakes(); }
};

TEST_F(ReportLineTest, PiecesFollowEachOtherAtTheCursor) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    buffer[0] = '\0';
    SetFakeReportBuffer(buffer, sizeof buffer);
    LogPrintf("%c", 'a');
    LogPrintf("%c", 'b');
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(GetReportBuffer().cursor, buffer + 2);
    LogPrintf("Memory: %u KB, %s\n", 640u, "free");
    EXPECT_STREQ(buffer, "abMemory: 640 KB, free\n");
    EXPECT_EQ(*GetReportBuffer().cursor, '\0');
    EXPECT_EQ(GetReportBuffer().cursor, buffer + std::strlen(buffer));
}

TEST_F(ReportLineTest, TextBeyondTheBufferIsCut) {
    char buffer[8 + 4];
    std::memset(buffer, '#', sizeof buffer);
    buffer[0] = '\0';
    SetFakeReportBuffer(buffer, 8); // the last four bytes lie outside the report
    LogPrintf("%s", "abcde");
    LogPrintf("%s", "fghij");
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(GetReportBuffer().cursor, buffer + 7);
    LogPrintf("more");
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(std::string(buffer + 8, 4), "####");

    // Without a report buffer nothing is written anywhere.
    SetFakeReportBuffer(nullptr, 0);
    LogPrintf("lost");
    EXPECT_EQ(GetReportBuffer().cursor, nullptr);
}

} // namespace
