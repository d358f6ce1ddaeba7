/*
 * Runs the CD player against a fake drive put in place of the MCI driver, and once against the
 * platform itself. The player reads the track table while it is constructed, so a test sets up the
 * disc in g_drive first; track counts and lengths then come from that table without opening the
 * device. Playing and stopping open the device anew and close it again, on failure too, which the
 * open and close counts check. Errors come back as 1, some with a line in the debug log.
 */
#include "game/platform/support/CDPlayer.h"

#include "game/platform/support/DebugLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A fake CD drive: a disc with the given track lengths (minutes, seconds).
struct TFakeDrive {
    bool present = true;
    bool failTrackCount = false;
    bool failSet = false;
    bool failPlay = false;
    std::vector<std::pair<int, int>> tracks;
    int opens = 0;
    int closes = 0;
    DWORD playedFrom = 0;
    bool stopped = false;
};

// Global because the backend is a plain function with no context argument; the fixture resets it
// before each of its tests.
TFakeDrive g_drive;

MCIERROR FakeDrive(MCIDEVICEID device, UINT message, DWORD flags, void* params) {
    switch (message) {
    case MCI_OPEN: {
        auto* open = static_cast<MCI_OPEN_PARMS*>(params);
        // With MCI_OPEN_TYPE_ID the device type field carries a number instead of a string
        // pointer, hence the cast.
        if (!g_drive.present || !(flags & MCI_OPEN_TYPE_ID) ||
            reinterpret_cast<std::uintptr_t>(open->lpstrDeviceType) != MCI_DEVTYPE_CD_AUDIO)
            return MCIERR_DEVICE_NOT_INSTALLED;
        ++g_drive.opens;
        open->wDeviceID = 7;
        return 0;
    }
    case MCI_CLOSE:
        // Counted even for a wrong device id, which still gets an error back.
        ++g_drive.closes;
        return device == 7 ? 0 : MCIERR_INVALID_DEVICE_ID;
    case MCI_STATUS: {
        auto* status = static_cast<MCI_STATUS_PARMS*>(params);
        if (status->dwItem == MCI_STATUS_NUMBER_OF_TRACKS) {
            if (g_drive.failTrackCount)
                return MCIERR_UNRECOGNIZED_COMMAND;
            status->dwReturn = g_drive.tracks.size();
            return 0;
        }
        // Tracks are numbered from 1, so 0 and anything past the last track fall through to the
        // error.
        if (status->dwItem == MCI_STATUS_LENGTH && (flags & MCI_TRACK) && status->dwTrack >= 1 &&
            status->dwTrack <= g_drive.tracks.size()) {
            auto [minutes, seconds] = g_drive.tracks[status->dwTrack - 1];
            // Packed as MCI does it, minutes in the low byte and seconds in the next: 3:25 becomes
            // 3 | 25 << 8 = 6403.
            status->dwReturn = static_cast<DWORD>(minutes) | (static_cast<DWORD>(seconds) << 8);
            return 0;
        }
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
    case MCI_SET:
        // Only the track-based time format is accepted, since the start position of a play command
        // is read as a track number only in that format.
        return (g_drive.failSet || static_cast<MCI_SET_PARMS*>(params)->dwTimeFormat != MCI_FORMAT_TMSF)
                   ? MCIERR_UNRECOGNIZED_COMMAND
                   : 0;
    case MCI_PLAY:
        if (g_drive.failPlay)
            return MCIERR_UNRECOGNIZED_COMMAND;
        g_drive.playedFrom = static_cast<MCI_PLAY_PARMS*>(params)->dwFrom;
        return 0;
    case MCI_STOP:
        g_drive.stopped = true;
        return 0;
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

class CDPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_drive = TFakeDrive{};
        SetMciBackend(FakeDrive);
    }
    // Takes the fake out again, so that the test without a device meets the real platform in
    // whatever order the tests run.
    void TearDown() override { SetMciBackend(nullptr); }
};

TEST(CDPlayerNoDeviceTest, ThisPlatformHasNoCDDevice) {
    CDebugLogCapture log;
    CCDPlayer player;
    EXPECT_EQ(player.GetTrackCount(), 0);
    std::uint32_t seconds = 99;
    EXPECT_EQ(player.GetTrackLength(1, &seconds), 1);
    EXPECT_EQ(player.PlayTrack(1), 1);
    EXPECT_EQ(player.StopTrack(), 1);
    // One line each from the constructor, PlayTrack and StopTrack; the count and the length never
    // try the device.
    EXPECT_EQ(log.GetText(), "Couldn't open CD player\nCouldn't open CD player\nCouldn't open CD player\n");
}

TEST_F(CDPlayerTest, ReadsTrackLengthsFromTheDisc) {
    g_drive.tracks = {{3, 25}, {0, 59}, {12, 0}};
    CCDPlayer player;
    EXPECT_EQ(player.GetTrackCount(), 3);
    std::uint32_t seconds = 0;
    EXPECT_EQ(player.GetTrackLength(1, &seconds), 0);
    // 3 x 60 + 25 seconds.
    EXPECT_EQ(seconds, 205u);
    EXPECT_EQ(player.GetTrackLength(2, &seconds), 0);
    EXPECT_EQ(seconds, 59u);
    EXPECT_EQ(player.GetTrackLength(3, &seconds), 0);
    EXPECT_EQ(seconds, 720u);
    EXPECT_EQ(player.GetTrackLength(0, &seconds), 1);
    EXPECT_EQ(player.GetTrackLength(4, &seconds), 1);
    EXPECT_EQ(g_drive.opens, 1);
    EXPECT_EQ(g_drive.closes, 1); // never kept open between calls
}

TEST_F(CDPlayerTest, ADiscWithoutTracksHoldsNoLengths) {
    CCDPlayer player;
    EXPECT_EQ(player.GetTrackCount(), 0);
    std::uint32_t seconds = 0;
    EXPECT_EQ(player.GetTrackLength(1, &seconds), 1);
}

TEST_F(CDPlayerTest, FailingTrackCountIsReported) {
    g_drive.failTrackCount = true;
    CDebugLogCapture log;
    CCDPlayer player;
    EXPECT_EQ(log.GetText(), "Error getting number of tracks\n");
    EXPECT_EQ(player.ReadTracks(), 1);
    // The failed count comes after a successful open, so each of the two attempts must still close
    // the device.
    EXPECT_EQ(g_drive.opens, g_drive.closes);
}

TEST_F(CDPlayerTest, PlayAndStop) {
    g_drive.tracks = {{1, 0}, {2, 0}};
    CCDPlayer player;
    EXPECT_EQ(player.PlayTrack(0x102), 0);
    EXPECT_EQ(g_drive.playedFrom, 2u); // the track field is the low 8 bits
    EXPECT_EQ(player.StopTrack(), 0);
    EXPECT_TRUE(g_drive.stopped);

    CDebugLogCapture log;
    g_drive.failPlay = true;
    EXPECT_EQ(player.PlayTrack(1), 1);
    EXPECT_EQ(log.GetText(), "Error playing track\n");
    // failPlay is still set, but the time format is set before playing, so the call ends there
    // without a second log line. StopTrack fails as well, although the fake accepts every stop
    // command.
    g_drive.failSet = true;
    EXPECT_EQ(player.PlayTrack(1), 1);
    EXPECT_EQ(player.StopTrack(), 1);
    EXPECT_EQ(log.GetText(), "Error playing track\n"); // no line for the time format
    EXPECT_EQ(g_drive.opens, g_drive.closes);
}

} // namespace
