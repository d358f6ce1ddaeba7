/*
 * Checks the session services at their edges: the byte layout of a trace record, the answers given
 * while no session exists, and the scaling of delays by game speed. The first two tests run
 * without a session. The last one puts a CFakeNetSession in place and changes its speed between
 * calls, so ScaleBySpeed has to read the speed anew each time.
 */
#include "game/objects/core/SessionServices.h"

#include "compat/MessageBox.h"
#include "game/objects/core/NetServices.h"
#include "tests/support/FakeNetSession.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SessionServicesTest, ATraceRecordIsStoredIn18BytesFieldByField) {
    TSyncThreadRecord record;
    record.messageId = 0x4001;
    record.time = 0x11223344;
    record.programCmd = 0x5566;
    record.state = 0x7788;
    record.params = 0x99AABBCC;
    record.handle = 0xDDEE;
    record.kind = 0x0102;
    std::uint8_t bytes[kSyncThreadRecordSize + 1] = {};
    // A marker behind the 18 bytes; it must still be 0xFF after the store.
    bytes[kSyncThreadRecordSize] = 0xFF;
    StoreSyncThreadRecord(record, bytes);
    const std::vector<std::uint8_t> expected = {0x01, 0x40, 0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77,
                                                0xCC, 0xBB, 0xAA, 0x99, 0xEE, 0xDD, 0x02, 0x01, 0xFF};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + sizeof bytes), expected);
}

TEST(SessionServicesTest, WithoutASessionTheServicesGiveTheirNoSessionAnswers) {
    EXPECT_EQ(GetGameTime(), 0u);
    EXPECT_EQ(ScaleBySpeed(1234), 1234u);
    EXPECT_EQ(GetGameSettings().fogOfWar, 1u);
    EXPECT_EQ(GetVictoryCondition().kind, 0u);
    TraceSyncThread(TSyncThreadRecord{});
    SyncLogPrintf("%d", 1);
    CheckDefeatedPlayers();
    ClearHeadlessMessageBoxLog();
    SystemMessageBox("Thread time changed!");
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "QUOR: Thread time changed!\n");
    ClearHeadlessMessageBoxLog();
}

TEST(SessionServicesTest, DelaysScaleWithTheGameSpeed) {
    CFakeNetSession net;
    struct TCase {
        std::uint32_t speed, ms, scaled;
    };
    // From 10 up the results fit ms * speed / 10, so 300 at 15 gives 450. Below 10 they fit ms *
    // (10 + speed) / 20: 1000 gives 750 at 5 and still 500 at 0.
    for (const TCase& c : {TCase{10, 1000, 1000}, TCase{20, 1000, 2000}, TCase{15, 300, 450},
                           TCase{5, 1000, 750}, TCase{0, 1000, 500}}) {
        net.speed = c.speed;
        EXPECT_EQ(ScaleBySpeed(c.ms), c.scaled) << c.speed;
    }
}

} // namespace
