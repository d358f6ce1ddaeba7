#include "game/platform/sound/DSound3DOut.h"

#include "tests/game/platform/sound/SoundDeviceTestUtil.h"

#include <gtest/gtest.h>

namespace {

struct DSound3DOutTest : NullOutputTest {
    std::vector<std::unique_ptr<CWaveSound>> sounds;
    std::unique_ptr<CDSound3DOut> device;

    void TearDown() override {
        device.reset();
        NullOutputTest::TearDown();
    }
    void OpenDevice(int channels, TSampleFormat format, bool reduced = false) {
        device = std::make_unique<CDSound3DOut>(nullptr, reduced, false);
        ASSERT_EQ(device->Open(channels, format, 0, -1), 0);
    }
    // A playing channel with a constant sound of 0x1000 on both sides.
    void PlayConstant(int channel) {
        sounds.push_back(MakeSound(std::vector<std::int16_t>(2 * 4000, 0x1000)));
        ASSERT_EQ(device->AssignSound(sounds.back().get(), channel), 0);
        ASSERT_EQ(device->SetChannelLoop(channel, true), 0);
        ASSERT_EQ(device->PlayChannel(channel), 0);
    }
    TSound3DParams Params(int channel) { return device->GetChannelBuffer(channel)->Get3DParams(); }
};

} // namespace

TEST_F(DSound3DOutTest, OpensWithHeadRelativeChannels) {
    {
        CDSound3DOut closed(nullptr, false, false);
        EXPECT_EQ(closed.SetListenerPosition(1, 2, 3, 0), DSOUND_NOT_OPEN);
        EXPECT_EQ(closed.CommitDeferred(), DSOUND_NOT_OPEN);
        BYTE code = 0;
        EXPECT_EQ(closed.GetSpeakerConfig(&code), DSOUND_NOT_OPEN);
    }
    OpenDevice(2, 7);
    EXPECT_EQ(device->GetChannelBuffer(0)->GetFlags(), DSOUND3D_CHANNEL_FLAGS);
    EXPECT_EQ(Params(0).dwMode, SOUND3D_MODE_HEADRELATIVE);
    EXPECT_EQ(Params(1).dwMode, SOUND3D_MODE_HEADRELATIVE);
    EXPECT_EQ(device->GetChannelFormat(), 7);
    // Channel checks of the 3D operations.
    EXPECT_EQ(device->SetChannelPosition(0, 1, 2, 3, 0), DSOUND_BAD_CHANNEL);
    EXPECT_EQ(device->SetChannelMinDistance(5, 100, 0), DSOUND_BAD_CHANNEL);
    // Volume and balance have no effect on a 3D channel.
    PlayConstant(0);
    EXPECT_EQ(device->SetChannelVolume(0, -5000), 0);
    EXPECT_EQ(device->SetChannelBalance(0, 3000), 0);
    EXPECT_EQ(device->SetChannelVolumes(0, -100, -4000), 0);
    EXPECT_EQ(device->GetChannelBuffer(0)->GetVolume(), 0);
    EXPECT_EQ(device->GetChannelBuffer(0)->GetPan(), 0);
}

// Places in hundredths of a unit; a deferred one is heard from the next
// commit or Update on.
TEST_F(DSound3DOutTest, PlacesAndDeferredCommit) {
    OpenDevice(1, 7);
    PlayConstant(0);
    ASSERT_EQ(device->SetChannelPosition(0, 150, 0, -250, 1), 0);
    EXPECT_EQ(Params(0).position.x, 0.0f);
    EXPECT_TRUE(device->HasDeferredSettings());
    std::vector<std::int16_t> out = NextPass(*device->GetMixer());
    EXPECT_EQ(out[0], 0x1000);
    EXPECT_EQ(out[1], 0x1000);
    ASSERT_EQ(device->Update(), 0);
    EXPECT_FALSE(device->HasDeferredSettings());
    EXPECT_FLOAT_EQ(Params(0).position.x, 1.5f);
    EXPECT_FLOAT_EQ(Params(0).position.y, 0.0f);
    EXPECT_FLOAT_EQ(Params(0).position.z, -2.5f);
    // 2.9 units away, to the right: the left side quieter.
    out = NextPass(*device->GetMixer());
    EXPECT_EQ(out[0], LevelToGain(-1243));
    EXPECT_EQ(out[1], LevelToGain(-929));

    // At once, without deferring.
    ASSERT_EQ(device->SetChannelPosition(0, 0, 0, 1000, 0), 0);
    EXPECT_FLOAT_EQ(Params(0).position.z, 10.0f);
    EXPECT_EQ(device->GetChannelBuffer(0)->GetLevels().lLeft, -2000);
    // Distances: deferred, committed by CommitDeferred.
    ASSERT_EQ(device->SetChannelMinDistance(0, 200, 1), 0);
    ASSERT_EQ(device->SetChannelMaxDistance(0, 400, 1), 0);
    EXPECT_FLOAT_EQ(Params(0).fMinDistance, 1.0f);
    ASSERT_EQ(device->CommitDeferred(), 0);
    EXPECT_FLOAT_EQ(Params(0).fMinDistance, 2.0f);
    EXPECT_FLOAT_EQ(Params(0).fMaxDistance, 4.0f);
    EXPECT_EQ(device->GetChannelBuffer(0)->GetLevels().lLeft, -602);

    // The listener: deferred too; head-relative channels sound the same wherever it is.
    ASSERT_EQ(device->SetListenerPosition(500, 0, 0, 1), 0);
    ASSERT_EQ(device->SetListenerOrientation(1, 0, 0, 0, 1, 0, 1), 0);
    EXPECT_EQ(device->GetMixer()->GetListenerPosition().x, 0.0f);
    ASSERT_EQ(device->Update(), 0);
    EXPECT_FLOAT_EQ(device->GetMixer()->GetListenerPosition().x, 5.0f);
    TSoundVector front{}, top{};
    device->GetMixer()->GetListenerOrientation(&front, &top);
    EXPECT_EQ(front.x, 1.0f);
    EXPECT_EQ(top.y, 1.0f);
    EXPECT_EQ(device->GetChannelBuffer(0)->GetLevels().lLeft, -602);

    // A newly attached sound starts at the listener.
    sounds.push_back(MakeSound(CountingFrames(100)));
    ASSERT_EQ(device->StopChannel(0), 0);
    ASSERT_EQ(device->AssignSound(sounds.back().get(), 0), 0);
    EXPECT_EQ(Params(0).position.z, 0.0f);
}

TEST_F(DSound3DOutTest, SpeakerConfiguration) {
    OpenDevice(1, 7);
    BYTE code = 99;
    ASSERT_EQ(device->GetSpeakerConfig(&code), 0);
    EXPECT_EQ(code, 0);
    const DWORD values[9] = {4, 0x50004, 0xA0004, 0x140004, 0xB40004, 1, 3, 5, 2};
    for (BYTE c = 0; c < 9; ++c) {
        ASSERT_EQ(device->SetSpeakerConfig(c), 0);
        EXPECT_EQ(device->GetMixer()->GetSpeakerConfig(), values[c]);
        ASSERT_EQ(device->GetSpeakerConfig(&code), 0);
        EXPECT_EQ(code, c);
    }
    EXPECT_EQ(device->SetSpeakerConfig(9), DSOUND_BAD_SPEAKERS);
    // A configuration the table does not know.
    device->GetMixer()->SetSpeakerConfig(0x5A0004);
    EXPECT_EQ(device->GetSpeakerConfig(&code), DSOUND_BAD_SPEAKERS);

    char name[DSOUND_SPEAKER_NAME_BYTES];
    ASSERT_EQ(device->GetSpeakerConfigName(9, name), 0);
    EXPECT_STREQ(name, "INVALID!");
    ASSERT_EQ(device->GetSpeakerConfigName(4, name), 0);
    EXPECT_STREQ(name, "Stereo speakers with an arc over 180 degrees");
    ASSERT_EQ(device->GetSpeakerConfigName(6, name), 0);
    EXPECT_STREQ(name, "Quadrophonic speakers");
    ASSERT_EQ(device->GetSpeakerConfigName(8, name), 0);
    EXPECT_STREQ(name, "Mono speakers");
}

// With reduced channel format, channels play one rate step lower in mono; the
// output keeps the format that was set.
TEST_F(DSound3DOutTest, ReducedChannelFormat) {
    OpenDevice(1, 11, true);
    EXPECT_EQ(device->GetFormat(), 11);
    EXPECT_EQ(device->GetMixer()->GetFormat(), 11);
    EXPECT_EQ(device->GetChannelFormat(), 6);
    EXPECT_EQ(device->GetSegmentSize(), 4096u);
    EXPECT_EQ(device->GetChannelBuffer(0)->GetFormat(), 6);
    struct Case {
        TSampleFormat asked, channels;
    } cases[] = {{4, 0}, {5, 0}, {7, 2}, {9, 4}, {10, 6}, {0, 0}, {3, 3}};
    for (const Case& c : cases) {
        OpenDevice(1, c.asked, true);
        EXPECT_EQ(device->GetChannelFormat(), c.channels) << c.asked;
    }
    // A 22,050 Hz stereo sound on 44,100 Hz stereo output through mono 22,050 Hz
    // channels: its left side, each frame twice (the second the mean of two).
    OpenDevice(1, 11, true);
    sounds.push_back(MakeSound(CountingFrames(3000)));
    ASSERT_EQ(device->AssignSound(sounds.back().get(), 0), 0);
    ASSERT_EQ(device->PlayChannel(0), 0);
    const std::vector<std::int16_t> out = NextPass(*device->GetMixer());
    EXPECT_EQ(out[0], 16);
    EXPECT_EQ(out[1], 16);
    EXPECT_EQ(out[2], 24);
    EXPECT_EQ(out[4], 32);
}
