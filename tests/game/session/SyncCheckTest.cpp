// The synchronisation value, the check's majority rule with two and three
// players, and the desync log.
#include "game/session/SyncCheck.h"

#include "game/objects/core/GameRandom.h"
#include "game/session/CommandIssuers.h"
#include "game/session/CrashHandler.h"
#include "game/session/GameConfig.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace cmdtest;

// The number of players and the local one are parameters, so the same values can be judged from
// both sides: player 0 is in the majority of three, player 2 is the one who differs.
template <WORD kPlayers, WORD kLocal> class SyncWorld : public CCommandWorldTest {
protected:
    WORD Players() const override { return kPlayers; }
    WORD LocalPlayer() const override { return kLocal; }
    void SetUp() override {
        CCommandWorldTest::SetUp();
        // Every log goes to a folder of the test's own.
        InitGameConfig();
        TGameConfig& config = GetGameConfig();
        std::snprintf(config.logsDir, sizeof config.logsDir, "%s", logs.Dir().c_str());
        config.separateLogFolder = 0;
        // The run's start time and the log folder number begin equal at 0x40, so a test can see
        // the number move on after a desync.
        config.runStartTime = 0x40;
        SetLogFolderNumber(0x40);
        // ResetSyncState() leaves kSyncCountdownStart here; these tests begin at 0 instead.
        GetSyncState().countdown = 0;
    }
    void TearDown() override {
        DoneCrashHandler();
        InitGameConfig();
        CCommandWorldTest::TearDown();
    }
    // Fills the slots from player 0 upwards. Slots beyond the list keep what they held.
    void SetValues(std::initializer_list<std::uint32_t> values) {
        int p = 0;
        for (std::uint32_t v : values)
            GetSyncState().values[p++] = v;
    }
    std::string SyncLog() { return logs.Read("LOGS/sync.log"); }

    CTempFolder logs;
};

using SyncCheckTwoPlayers = SyncWorld<2, 0>;
using SyncCheckThreePlayers = SyncWorld<3, 0>;
using SyncCheckMinority = SyncWorld<3, 2>;

TEST_F(SyncCheckTwoPlayers, EqualValuesPass) {
    SetValues({0x00120034, 0x00120034});
    EXPECT_EQ(CheckSync(*lockstep), 0u);
    EXPECT_FALSE(logs.Exists("LOGS/sync.log"));
    EXPECT_EQ(GetSyncState().mapByteSwitch, 0u);
}

TEST_F(SyncCheckTwoPlayers, ALowByteDifferenceIsExplainedAndNobodyLeaves) {
    // Only the lowest byte differs (34 against 35), which is the part made from explored map
    // cells. That is explained to the players and no longer compared, instead of anybody being put
    // out.
    SetValues({0x00120034, 0x00120035});
    EXPECT_EQ(CheckSync(*lockstep), kSyncCountdownAfterDesync);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"err:explasync:"});
    EXPECT_TRUE(session.messageBoxes.empty());
    EXPECT_EQ(lockstep->GetPresentMask(), 0x3);
    EXPECT_EQ(GetSyncState().mapByteSwitch, 1u);
    // The low byte is cleared in the stored value as well: 0x00120034 becomes 0x00120000.
    EXPECT_EQ(GetSyncState().values[0], 0x00120000u);
    EXPECT_EQ(GetLogFolderNumber(), 0x41u);
    EXPECT_NE(SyncLog().find("COMMON"), std::string::npos);
    // From now on the low byte is 0 for everybody.
    RevealRect(0, 0, 8, 8, 0, 1, nullptr);
    // The reveal above would have raised the low byte before the switch; now it has to stay 0.
    EXPECT_EQ(ComputeSyncValue(*lockstep) & 0xFF, 0u);
    SetValues({0x00120000, 0x00120000});
    EXPECT_EQ(CheckSync(*lockstep), 0u);
}

TEST_F(SyncCheckTwoPlayers, TheLowByteSumsTheExploredBitsUntilTheSwitch) {
    const std::uint32_t before = ComputeSyncValue(*lockstep);
    RevealRect(0, 0, 3, 1, 0, 2, nullptr); // three corners explored by kingdom 2: bit 2 each
    const std::uint32_t after = ComputeSyncValue(*lockstep);
    EXPECT_EQ((after & 0xFF) - (before & 0xFF), 3u * 2);
    // Only two bytes of the value are in use: bits 0 to 7 for the explored cells, bits 16 to 23
    // for the sum of the counters.
    EXPECT_EQ(after & 0xFF00FF00u, 0u);
}

TEST_F(SyncCheckTwoPlayers, TheValueDrawsOneNumberAndSumsTheCounters) {
    InitGameRandom();
    // Draws the number in advance, then starts the generator again, so that ComputeSyncValue()
    // draws the same one.
    const std::int32_t drawn = GetGameRandom(0, 255, 1);
    InitGameRandom();
    SetMapChecksum(7);
    GetSyncState().lastOrderId = 3;
    const std::uint32_t value = ComputeSyncValue(*lockstep);
    const TSyncValueParts& p = GetSyncState().lastParts;
    EXPECT_EQ(p.random, static_cast<std::uint32_t>(drawn));
    EXPECT_EQ(p.tickLength, 100u);
    EXPECT_EQ(p.mapChecksum, 7u);
    EXPECT_EQ(p.lastOrderId, 3u);
    const std::uint32_t sum = p.random + p.threadTime + p.tickLength + p.menuDefs + p.handleCounter +
                              p.aiHash + p.mapChecksum + p.pathChecksum + p.lastOrderId;
    // Just the low byte of the sum enters the value, so sums that differ by a multiple of 256 look
    // equal here.
    EXPECT_EQ((value >> 16) & 0xFF, sum & 0xFF);
    // The generator moved on by one draw.
    const std::uint32_t state = GetGameRandomState();
    // The fresh start gives the state before any draw. A value computed without drawing would
    // leave the two states equal.
    InitGameRandom();
    EXPECT_NE(state, GetGameRandomState());
}

// The value log holds, for each tick this machine synchronises, the tick,
// the value and every part it was summed from, and a line for each player
// the session removed; nothing while it is closed.
TEST_F(SyncCheckTwoPlayers, TheValueLogHasALineForEachSynchronisedTickAndEachPlayerGone) {
    const std::string path = logs.Dir() + "values.log";
    ASSERT_TRUE(OpenSyncValueLog(path.c_str()));
    EXPECT_TRUE(IsSyncValueLogOpen());
    ASSERT_TRUE(IssueSynchronize());
    // A copy, not a reference: the second IssueSynchronize() below computes the parts again, while
    // the expected line belongs to the first.
    const TSyncValueParts p = GetSyncState().lastParts;
    LogSyncPlayerGone(1, 9, 250);
    CloseSyncValueLog();
    EXPECT_FALSE(IsSyncValueLogOpen());
    // Synchronising still works with the log closed, but neither this call nor the next may add a
    // line.
    ASSERT_TRUE(IssueSynchronize());
    LogSyncPlayerGone(0, 10, 250);

    const std::uint32_t sum = p.random + p.threadTime + p.tickLength + p.menuDefs + p.handleCounter +
                              p.aiHash + p.mapChecksum + p.pathChecksum + p.lastOrderId;
    char expected[200];
    // The value is put together from its parts: a sum of 0x1A7 and a fogSum of 0x106 would print
    // as 00A70006. The tick length, menuDefs and the map checksum count in the sum but have no
    // column of their own.
    std::snprintf(expected, sizeof expected, "%u %08X %u %u %u %u %u %u %u\ngone 1 9 250\n",
                  lockstep->GetCurrentTick(), ((sum & 0xFF) << 16) | (p.fogSum & 0xFF), p.random,
                  p.threadTime, p.handleCounter, p.aiHash, p.pathChecksum, p.lastOrderId, p.fogSum);
    EXPECT_EQ(logs.Read("values.log"), expected);
    // A missing folder is not created; opening reports false.
    EXPECT_FALSE(OpenSyncValueLog((logs.Dir() + "no/such/folder/values.log").c_str()));
}

TEST_F(SyncCheckTwoPlayers, ATieGoesToTheValueOfTheFirstPlayer) {
    // The local player (0) holds the first value: it stays.
    SetValues({0x00110000, 0x00220000});
    EXPECT_EQ(CheckSync(*lockstep), kSyncCountdownAfterDesync);
    EXPECT_EQ(session.messageBoxes.size(), 1u);
    // With one vote each there is no majority. The local player holds the first value, so both
    // presence bits stay set.
    EXPECT_EQ(lockstep->GetPresentMask(), 0x3);
}

TEST_F(SyncCheckThreePlayers, TheMajorityStays) {
    SetValues({0x00110000, 0x00110000, 0x00220000});
    EXPECT_EQ(CheckSync(*lockstep), kSyncCountdownAfterDesync);
    EXPECT_EQ(session.messageBoxes.size(), 1u);
    // Player 2 leaves by itself; this machine keeps everybody.
    EXPECT_EQ(lockstep->GetPresentMask(), 0x7);
    EXPECT_TRUE(lockstep->Messages(2).empty());
}

// The same values as in the majority test, seen from player 2. Its own presence bit, 0x4, is the
// only one left, because it drops the others from its session.
TEST_F(SyncCheckMinority, TheOneThatDiffersLeaves) {
    SetValues({0x00110000, 0x00110000, 0x00220000});
    EXPECT_EQ(CheckSync(*lockstep), kSyncCountdownAfterDesync);
    EXPECT_EQ(session.messageBoxes.size(), 1u);
    EXPECT_EQ(lockstep->GetPresentMask(), 0x4);
    // Its goodbye, sent a few times over.
    const auto messages = lockstep->Messages(0);
    ASSERT_FALSE(messages.empty());
    // Byte 4 holds the kind of message, and bytes 6 and 7 hold the leaving player in little-endian
    // order. Every repeat has to carry both.
    for (const auto& message : messages) {
        EXPECT_EQ(message[4], kSessionMessageQuit);
        EXPECT_EQ(LoadLE16(message.data() + 6), 2);
    }
}

// The machine that differs and leaves is not crowned by the others' going:
// it cannot win the game it left, and it is told that it left.
TEST_F(SyncCheckMinority, TheOneThatLeavesIsToldSoAndDoesNotWin) {
    SetValues({0x00110000, 0x00110000, 0x00220000});
    EXPECT_EQ(CheckSync(*lockstep), kSyncCountdownAfterDesync);
    // Player setups count from 1 while sync slots count from 0, so the local player 2 has setup 3.
    const tagPlayerSetup* me = GetPlayerSetup(3);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->out, 1u);
    EXPECT_EQ(me->won, 0u);
    // The others are gone from its session, and each is marked so.
    for (int n = 1; n <= 2; ++n)
        EXPECT_EQ(GetPlayerSetup(n)->gone, 1u) << n;
    EXPECT_EQ(session.messageBoxes.size(), 1u);
}

// The values keep differing at every check until the player who differs has
// gone: the players are told once, not at every check; the remaining players
// running apart again is told again.
TEST_F(SyncCheckThreePlayers, ALossOfStepIsToldOnceUntilThePlayersChange) {
    for (int check = 0; check < 3; ++check) {
        // Set again in each round because a check can rewrite the stored values, as it does when
        // only the low byte differs.
        SetValues({0x00110000, 0x00110000, 0x00220000});
        EXPECT_EQ(CheckSync(*lockstep), kSyncCountdownAfterDesync);
        EXPECT_EQ(session.messageBoxes.size(), 1u) << check;
    }
    lockstep->RemovePlayer(2);
    // Two players are left with one vote each, so this is a new loss of step and brings the second
    // box. The 0 belongs to the removed player and takes no part.
    SetValues({0x00110000, 0x00330000, 0});
    EXPECT_EQ(CheckSync(*lockstep), kSyncCountdownAfterDesync);
    EXPECT_EQ(session.messageBoxes.size(), 2u);
}

TEST_F(SyncCheckThreePlayers, AbsentPlayersAreNotCompared) {
    lockstep->RemovePlayer(2);
    SetValues({0x00110000, 0x00110000, 0x00220000});
    EXPECT_EQ(CheckSync(*lockstep), 0u);
}

TEST_F(SyncCheckTwoPlayers, TheDesyncLogHoldsEverySection) {
    ai.managerExists = true;
    ai.syncHash = 9;
    AddKingdomObject(Create(3, 10, 10, 1), 1);
    // Set in one direction only, so the line from player 2 to player 1 is expected to name no
    // flags.
    SetDiplomacy(1, 2, kDiploAlly | kDiploSharedVision);
    SetValues({0x00AB00CD, 0x00AB00CE});
    WriteDesyncLog(*lockstep);
    const std::string log = SyncLog();
    std::size_t at = 0;
    for (const char* title :
         {"COMMON\r\n\r\n", "PLAYERS\r\n\r\n", "KINGDOMS\r\n\r\n", "MAP DATA\r\n\r\n", "AI\r\n\r\n",
          "OBJECTS\r\n\r\n", "TICK INFORMATION\r\n\r\n", "DIPLOMACY\r\n\r\n"}) {
        // Each search starts where the previous title was found, so the sections have to come in
        // this order, not merely exist.
        const std::size_t found = log.find(title, at);
        ASSERT_NE(found, std::string::npos) << title;
        at = found;
    }
    // The checksum lines count players from 0, the player and diplomacy sections from 1. The
    // single unit is the object added to kingdom 1 above.
    for (const char* line :
         {"Player 0 Checksum: 00AB00CD\r\n", "Player 1 Checksum: 00AB00CE\r\n", "AI Checksum: 9\r\n",
          "Tick Duration: 100\r\n", "Player: 2\r\nName: Bo\r\nTeam: 0\r\nHuman: Yes\r\n", "Kingdom: 1\r\n",
          "Treasury: 10000, 10000, 10000, 10000\r\n", "Units: 1\r\n",
          "Ground Objects: ", "Player 1 - Player 2: Ally SharedVision \r\n", "Player 2 - Player 1: \r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(ai.syncLogWrites, 1);
    EXPECT_NE(debugLog.GetText().find("------- NET DESYNC"), std::string::npos);
}

TEST_F(SyncCheckTwoPlayers, WithDifLogFolderTheLogGoesIntoTheRunsFolder) {
    // Changed before UpdateCrashSettings() so that the call sees it. The folder is the run's
    // number in hexadecimal, 0x40 giving "40".
    GetGameConfig().separateLogFolder = 1;
    UpdateCrashSettings();
    WriteDesyncLog(*lockstep);
    EXPECT_TRUE(logs.Exists("LOGS/40/sync0.log"));
    EXPECT_FALSE(logs.Exists("LOGS/sync.log"));
}

TEST_F(SyncCheckTwoPlayers, ResetPutsTheCheckToRest) {
    // A reference to the live state, so the checks after the reset read what it left. Each field
    // is given a value other than its resting one first.
    TSyncState& s = GetSyncState();
    s.values[1] = 5;
    s.tickDurations[0][3] = 7;
    s.slotIndex = 4;
    s.lagLevels[1] = 2;
    s.mapByteSwitch = 1;
    s.countdown = 0;
    SetMapChecksum(11);
    ResetSyncState();
    EXPECT_EQ(s.values[1], 0u);
    EXPECT_EQ(s.tickDurations[0][3], 0u);
    EXPECT_EQ(s.slotIndex, 0);
    EXPECT_EQ(s.lagLevels[1], 0);
    EXPECT_EQ(s.mapByteSwitch, 0u);
    EXPECT_EQ(s.countdown, kSyncCountdownStart);
    // The map checksum is the exception: a reset keeps it.
    EXPECT_EQ(s.mapChecksum, 11u);
}

TEST_F(SyncCheckTwoPlayers, TheMapChecksumReadsTheCellFields) {
    // Each field is filled with a number of its own, some with all their bits set, so a wrong
    // shift or a mask that is too narrow changes the total.
    GetMapCell(0, 0)->word =
        0x3FF | (1u << 10) | (1u << 16) | (3u << 17) | (5u << 19) | (1u << 30) | (1u << 31);
    GetMapCell(1, 0)->word2 = 0x1FF | (0xFFu << 9);
    // The fields are added as separate numbers, not as raw words: 1023 + 1 + 1 + 3 + 5 + 1 + 1
    // from the first cell and 511 + 255 from the second make 1801. The other cells have to add
    // nothing.
    EXPECT_EQ(ComputeMapChecksum(), 0x3FFu + 1 + 1 + 3 + 5 + 1 + 1 + 0x1FF + 0xFF);
}

} // namespace
