// The computer players' statistics tables: their exact lines, no time table
// before any computer player thought, and both tables in the debug log at the
// end of a real game of computer kingdoms.
#include "game/ai/AiManager.h"
#include "game/ai/AiStatistics.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/support/DebugLog.h"
#include "game/session/PlayerSetup.h"
#include "tests/support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AiStatisticsTest, NoThinkWritesNoTimeTable) {
    TAiStatistics stats;
    stats.script.Add(40);
    EXPECT_EQ(FormatAiTimeTable(stats), "");
}

TEST(AiStatisticsTest, TheTimeTableLines) {
    TAiStatistics stats;
    stats.think[0].Add(3);
    stats.think[0].Add(5);
    stats.think[4].Add(5);
    stats.script.Add(7);
    stats.path.Add(2);
    stats.path.Add(4);
    stats.sites[2] = {3, 30, 0, 0};
    stats.spreads[0] = 4;
    stats.spreads[1] = 9;
    stats.lookForHelps = 2;
    stats.tries = 11;
    stats.successful = 6;
    const std::string table = FormatAiTimeTable(stats);
    const char* const lines[] = {
        "\n****** AI Time Stats ******\n",
        "Think     Count Total Time Max Time Avg Time\n======== ====== ========== ======== ========\n",
        "Total         2       8000     5000     4000\n",
        "Build         0          0        0        0\n",
        "War           1       5000     5000     5000\n",
        "-------- ------ ---------- -------- --------\nScript        1          7        7        7\n",
        "-------- ------ ---------- -------- --------\nPath          2          6        4        3\n",
        "Capture       0          0        0        0\n-------- ------ ---------- -------- --------\n",
        "SETotal       0          0    --           0\n",
        "SEPO          3         30    --          10\n",
        "SESafe        0          0    --           0\n-------- ------ ---------- -------- --------\n\n",
        "Spreads: 4/9\nLookForHelps: 2, rejected: 0\nBuilds:\n  Tries:      11\n  Delayed:    0\n",
        "  No peon:    0\n  No spot:    0\n  Other fail: 0\n  Succesful:  6\n\n",
    };
    for (const char* line : lines)
        EXPECT_NE(table.find(line), std::string::npos) << line;
    EXPECT_EQ(table.substr(table.size() - 2), "\n\n");
}

// Two computer kingdoms play a minute; the end of the AI (as the end of the
// game runs it) writes the tables, with a loss row for each player of the
// setup, and the manager goes.
TEST(AiStatisticsTest, TheEndOfAGameOfComputerKingdomsWritesBothTables) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    for (int n = 1; n <= 2; ++n)
        GetPlayerSetup(n)->controller = kControllerComputer;
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    ASSERT_NE(TheAiManager(), nullptr);
    game.RunFor(60000);
    EXPECT_GT(AiStatistics().think[0].count, 0u);
    CDebugLogCapture log;
    DumpAiStatistics();
    EXPECT_EQ(TheAiManager(), nullptr);
    const std::string& text = log.GetText();
    EXPECT_NE(text.find("****** AI Time Stats ******"), std::string::npos);
    EXPECT_NE(text.find("\nTotal    "), std::string::npos);
    const std::size_t losses = text.find("\n****** Loses ******\n");
    ASSERT_NE(losses, std::string::npos);
    const std::size_t header = text.find(
        "Player           Total      MilUnits   CivUnits   Towers     CivBuildings Barracks \n", losses);
    ASSERT_NE(header, std::string::npos);
    // A row per player in use, each of six "count/sum" cells.
    int rows = 0;
    for (std::size_t at = text.find('\n', text.find('\n', header) + 1) + 1;
         at < text.size() && text.compare(at, 4, "----") != 0; at = text.find('\n', at) + 1)
        ++rows;
    EXPECT_EQ(rows, 2);
    EXPECT_NE(text.find("\nAI GAIKA Pool\n", losses), std::string::npos);
}

} // namespace
