#include "game/platform/sound/SoundMixer.h"

#include "engine/files/MemFile.h"
#include "tests/game/platform/sound/SoundDeviceTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct SoundMixerTest : NullOutputTest {
    CSoundMixer mixer;
    void Open(TSampleFormat format) {
        ASSERT_EQ(mixer.Create(WAVE_MAPPER), SOUNDMIX_OK);
        ASSERT_EQ(mixer.SetFormat(format), SOUNDMIX_OK);
        ASSERT_EQ(mixer.Play(), SOUNDMIX_OK);
    }
    // A 16-bit stereo buffer of `frames` frames of (left, right).
    CSoundBuffer* Constant(DWORD flags, int frames, std::int16_t left, std::int16_t right) {
        CSoundBuffer* buffer = mixer.CreateBuffer(flags, 7, DWORD(frames) * 4);
        std::vector<std::int16_t> samples;
        for (int i = 0; i < frames; ++i) {
            samples.push_back(left);
            samples.push_back(right);
        }
        WriteSamples(buffer, 0, samples);
        return buffer;
    }
};

} // namespace

TEST_F(SoundMixerTest, OutputFormatAndCapabilities) {
    ASSERT_EQ(mixer.Create(WAVE_MAPPER), SOUNDMIX_OK);
    TSoundCaps caps;
    ASSERT_EQ(mixer.GetCaps(&caps), SOUNDMIX_OK);
    EXPECT_EQ(caps.dwFlags, SOUNDCAPS_PRIMARYMONO | SOUNDCAPS_PRIMARYSTEREO | SOUNDCAPS_PRIMARY8BIT |
                                SOUNDCAPS_PRIMARY16BIT);
    EXPECT_EQ(caps.dwFreeHwStaticBuffers, 0u);
    // A device of 8-bit formats only.
    NullWaveOutSetCaps(0x333, WAVECAPS_VOLUME);
    ASSERT_EQ(mixer.GetCaps(&caps), SOUNDMIX_OK);
    EXPECT_EQ(caps.dwFlags, SOUNDCAPS_PRIMARYMONO | SOUNDCAPS_PRIMARYSTEREO | SOUNDCAPS_PRIMARY8BIT);
    EXPECT_EQ(mixer.SetFormat(7), SOUNDMIX_BADFORMAT);
    EXPECT_EQ(mixer.GetFormat(), SAMPLEFORMAT_NONE);
    EXPECT_EQ(mixer.GetWaveOut(), nullptr);
    EXPECT_EQ(mixer.SetFormat(12), SOUNDMIX_BADFORMAT); // a rate the format record cannot hold
    ASSERT_EQ(mixer.SetFormat(9), SOUNDMIX_OK);
    EXPECT_EQ(mixer.GetPassFrames(), 1024u); // 256 frames per 11,025 Hz
    EXPECT_EQ(mixer.GetPassBytes(), 2048u);
    EXPECT_EQ(mixer.GetOutputBytes(), 2048u * SOUNDMIX_DEVICE_BUFFERS);
    // Playing queues every device buffer, silent.
    ASSERT_EQ(mixer.Play(), SOUNDMIX_OK);
    EXPECT_EQ(NullWaveOutQueued(mixer.GetWaveOut()), SOUNDMIX_DEVICE_BUFFERS);
    for (std::uint8_t b : NextPass8(mixer))
        ASSERT_EQ(b, 128);
    // A new format reopens the output, which goes on playing.
    NullWaveOutSetCaps(WAVE_FORMAT_ALL, WAVECAPS_VOLUME);
    ASSERT_EQ(mixer.SetFormat(6), SOUNDMIX_OK);
    EXPECT_TRUE(mixer.IsPlaying());
    EXPECT_EQ(NullWaveOutQueued(mixer.GetWaveOut()), SOUNDMIX_DEVICE_BUFFERS);
    ASSERT_EQ(mixer.Stop(), SOUNDMIX_OK);
    EXPECT_EQ(NullWaveOutQueued(mixer.GetWaveOut()), 0);
    EXPECT_FALSE(mixer.IsPlaying());
}

// A buffer plays from its cursor, gives its position notifications as the
// cursor passes them, and, played once, stops at its end with its stop
// notification.
TEST_F(SoundMixerTest, CursorNotificationsAndEnd) {
    Open(7);
    const DWORD pass = mixer.GetPassBytes(); // 512 frames of the 22,050 Hz output: 2048 bytes
    CSoundBuffer* buffer =
        Constant(SOUNDBUFFER_CTRLPOSITIONNOTIFY | SOUNDBUFFER_CTRLVOLUME, 1024, 0x1000, -0x2000);
    ASSERT_NE(buffer, nullptr);
    CChannelSignals signals;
    const TSoundNotifyPosition notify[] = {{2048, &signals, CChannelSignals::SegmentDone},
                                           {SOUNDNOTIFY_STOP, &signals, CChannelSignals::BufferStopped}};
    ASSERT_TRUE(buffer->SetNotificationPositions(notify, 2));
    ASSERT_TRUE(buffer->Play(false));
    EXPECT_FALSE(buffer->SetNotificationPositions(notify, 2)); // not while playing
    EXPECT_EQ(buffer->GetStatus(), SOUNDBUFFER_PLAYING);

    std::vector<std::int16_t> out = NextPass(mixer);
    ASSERT_EQ(out.size(), 1024u);
    EXPECT_EQ(out[0], 0x1000);
    EXPECT_EQ(out[1], -0x2000);
    EXPECT_EQ(out[1022], 0x1000);
    DWORD play = 0, write = 0;
    buffer->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, pass);
    EXPECT_EQ(write, 0u); // one pass ahead, round the end
    EXPECT_TRUE(signals.IsSet(CChannelSignals::SegmentDone));
    EXPECT_FALSE(signals.IsSet(CChannelSignals::BufferStopped));
    signals.ResetAll();

    out = NextPass(mixer);
    EXPECT_EQ(out[1023], -0x2000);
    EXPECT_FALSE(signals.IsSet(CChannelSignals::SegmentDone));
    EXPECT_TRUE(signals.IsSet(CChannelSignals::BufferStopped));
    EXPECT_EQ(buffer->GetStatus(), 0u);
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
    for (std::int16_t s : NextPass(mixer))
        ASSERT_EQ(s, 0);

    // Looping it goes round; a stop gives the stop notification at once.
    signals.ResetAll();
    ASSERT_TRUE(buffer->Play(true));
    NextPass(mixer);
    NextPass(mixer);
    out = NextPass(mixer);
    EXPECT_EQ(out[0], 0x1000);
    EXPECT_EQ(buffer->GetStatus(), SOUNDBUFFER_PLAYING | SOUNDBUFFER_LOOPING);
    EXPECT_TRUE(signals.IsSet(CChannelSignals::SegmentDone));
    EXPECT_FALSE(signals.IsSet(CChannelSignals::BufferStopped));
    ASSERT_TRUE(buffer->Stop());
    EXPECT_TRUE(signals.IsSet(CChannelSignals::BufferStopped));
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, pass); // a stop keeps the cursor
    mixer.ReleaseBuffer(buffer);
}

// The level of a buffer and the master level, with their balances, as heard:
// a sample of 0x1000 comes out as the gain (4096 for full level).
TEST_F(SoundMixerTest, BufferAndMasterLevels) {
    Open(7);
    CSoundBuffer* buffer = Constant(SOUNDBUFFER_CTRLVOLUME | SOUNDBUFFER_CTRLPAN, 2048, 0x1000, 0x1000);
    ASSERT_TRUE(buffer->Play(true));
    struct Case {
        LONG volume, pan, masterVolume, masterPan;
        std::int16_t left, right;
    } cases[] = {
        {0, 0, 0, 0, 4096, 4096},       {-602, 0, 0, 0, 2048, 2048},
        {0, 602, 0, 0, 2048, 4096}, // balance to the right quietens the left
        {0, -2000, 0, 0, 4096, 409},    {-10000, 0, 0, 0, 0, 0},
        {0, 0, -602, 0, 2048, 2048},                                // the master level scales the mix
        {-602, 0, -602, 0, 1024, 1024}, {0, 0, 0, -10000, 4096, 0}, // master balance: right side silent
        {0, 0, 0, 602, 2048, 4096},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(buffer->SetVolume(c.volume));
        ASSERT_TRUE(buffer->SetPan(c.pan));
        mixer.SetVolume(c.masterVolume);
        mixer.SetPan(c.masterPan);
        const std::vector<std::int16_t> out = NextPass(mixer);
        EXPECT_EQ(out[0], c.left) << c.volume << " " << c.pan << " " << c.masterVolume << " " << c.masterPan;
        EXPECT_EQ(out[1], c.right) << c.volume << " " << c.pan << " " << c.masterVolume << " " << c.masterPan;
    }
    // A buffer made without the controls refuses them.
    CSoundBuffer* plain = mixer.CreateBuffer(0, 7, 4096);
    EXPECT_FALSE(plain->SetVolume(-100));
    EXPECT_FALSE(plain->SetPan(100));
    EXPECT_FALSE(plain->Set3DPosition({1, 2, 3}, false));
    EXPECT_EQ(plain->GetVolume(), 0);
}

// Two buffers add up; a buffer in another format is converted to the output's.
TEST_F(SoundMixerTest, BuffersMixAndConvert) {
    Open(7);
    CSoundBuffer* a = Constant(0, 4096, 0x1000, 0x0800);
    // 8-bit mono at 11,025 Hz: each frame twice, on both sides.
    CSoundBuffer* b = mixer.CreateBuffer(0, 0, 1024);
    void* first = nullptr;
    DWORD bytes = 0;
    ASSERT_TRUE(b->Lock(0, 1024, &first, &bytes, nullptr, nullptr));
    for (DWORD i = 0; i < bytes; ++i)
        static_cast<std::uint8_t*>(first)[i] = std::uint8_t(i % 2 ? 0xC0 : 0x40);
    ASSERT_TRUE(b->Unlock());
    a->Play(true);
    b->Play(true);
    const std::vector<std::int16_t> out = NextPass(mixer);
    // 0xC0 is +0x4000, 0x40 is -0x4000; the raised rate sets the midpoint between two frames.
    EXPECT_EQ(out[0], 0x1000 - 0x4000);
    EXPECT_EQ(out[1], 0x0800 - 0x4000);
    EXPECT_EQ(out[2], 0x1000);
    EXPECT_EQ(out[4], 0x1000 + 0x4000);
    DWORD play = 0;
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 256u); // 512 output frames took 256 source frames
    a->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 2048u);
}

// Locks hand out the present bytes, going round the end into a second part.
TEST_F(SoundMixerTest, LockGoesRoundTheEnd) {
    Open(7);
    CSoundBuffer* buffer = mixer.CreateBuffer(0, 7, 4096);
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    ASSERT_TRUE(buffer->Lock(3000, 2000, &first, &firstBytes, &second, &secondBytes));
    EXPECT_EQ(firstBytes, 1096u);
    EXPECT_EQ(secondBytes, 904u);
    EXPECT_FALSE(buffer->Lock(0, 4, &first, &firstBytes, nullptr, nullptr)); // one lock at a time
    std::memset(first, 0x11, firstBytes);
    std::memset(second, 0x22, secondBytes);
    ASSERT_TRUE(buffer->Unlock());
    EXPECT_FALSE(buffer->Unlock());
    ASSERT_TRUE(buffer->Lock(0, 4096, &first, &firstBytes, nullptr, nullptr));
    const auto* bytes = static_cast<const std::uint8_t*>(first);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[903], 0x22);
    EXPECT_EQ(bytes[904], 0x00);
    EXPECT_EQ(bytes[2999], 0x00);
    EXPECT_EQ(bytes[3000], 0x11);
    EXPECT_EQ(bytes[4095], 0x11);
    ASSERT_TRUE(buffer->Unlock());
    EXPECT_FALSE(buffer->Lock(4096, 4, &first, &firstBytes, nullptr, nullptr));
    EXPECT_FALSE(buffer->Lock(0, 4100, &first, &firstBytes, nullptr, nullptr));
    EXPECT_FALSE(
        buffer->Lock(4000, 200, &first, &firstBytes, nullptr, nullptr)); // a second part, nowhere to put it
    EXPECT_EQ(mixer.CreateBuffer(0, 7, 4098), nullptr);                  // not whole frames
    EXPECT_EQ(mixer.CreateBuffer(SOUNDBUFFER_PRIMARY, 7, 4096), nullptr);
}

// 3D settings: a deferred one waits for the commit.
TEST_F(SoundMixerTest, DeferredPlaceOfA3DBuffer) {
    Open(7);
    CSoundBuffer* buffer = Constant(SOUNDBUFFER_CTRL3D | SOUNDBUFFER_CTRLVOLUME, 2048, 0x1000, 0x1000);
    ASSERT_TRUE(buffer->Set3DMode(SOUND3D_MODE_HEADRELATIVE, false));
    ASSERT_TRUE(buffer->Play(true));
    ASSERT_TRUE(buffer->Set3DPosition({3, 0, 4}, true));
    EXPECT_EQ(buffer->GetLevels().lLeft, 0);
    mixer.CommitDeferred();
    EXPECT_EQ(buffer->Get3DParams().position.x, 3.0f);
    EXPECT_EQ(buffer->GetLevels().lLeft, -1795);
    EXPECT_EQ(buffer->GetLevels().lRight, -1397);
    const std::vector<std::int16_t> out = NextPass(mixer);
    EXPECT_EQ(out[0], LevelToGain(-1795));
    EXPECT_EQ(out[1], LevelToGain(-1397));
    // The volume adds to the place; distances below 1 are refused.
    ASSERT_TRUE(buffer->SetVolume(-1000));
    EXPECT_EQ(buffer->GetLevels().lRight, -2397);
    EXPECT_FALSE(buffer->SetMinDistance(0.0f, false));
    ASSERT_TRUE(buffer->SetMinDistance(5.0f, false));
    EXPECT_EQ(buffer->GetLevels().lRight, -1000);
    // The listener: a deferred place waits for the commit too.
    mixer.SetListenerPosition({1, 2, 3}, true);
    EXPECT_EQ(mixer.GetListenerPosition().x, 0.0f);
    mixer.CommitDeferred();
    EXPECT_EQ(mixer.GetListenerPosition().z, 3.0f);
}

// The room reverb leaves a tail after a sound has ended; a shorter decay
// leaves a weaker one, and without the reverb there is none.
TEST_F(SoundMixerTest, ReverbTail) {
    Open(7);
    auto tailEnergy = [&](bool reverb, float decay) {
        mixer.EnableReverb(reverb);
        TReverbParams params;
        params.fVolume = 1.0f;
        params.fDecayTime = decay;
        params.fDamping = 1.0f;
        mixer.SetReverb(params);
        CSoundBuffer* click = Constant(0, 512, 0x4000, 0x4000);
        click->Play(false);
        NextPass(mixer); // the click
        // The tail from about 90 ms after the click on, past the first echoes.
        for (int pass = 0; pass < 4; ++pass)
            NextPass(mixer);
        std::int64_t energy = 0;
        for (int pass = 0; pass < 4; ++pass)
            for (std::int16_t s : NextPass(mixer))
                energy += std::abs(int(s));
        mixer.ReleaseBuffer(click);
        // Let the tail die away before the next run.
        mixer.EnableReverb(false);
        return energy;
    };
    EXPECT_EQ(tailEnergy(false, 2.0f), 0);
    const std::int64_t longTail = tailEnergy(true, 2.0f);
    const std::int64_t shortTail = tailEnergy(true, 0.1f);
    EXPECT_GT(longTail, 0);
    EXPECT_GT(shortTail, 0);
    EXPECT_GT(longTail, 4 * shortTail);
}

// The sound dump takes every pass as it goes to the device, byte for byte,
// and nothing once it is switched off.
TEST_F(SoundMixerTest, TheSoundDumpTakesEachMixedPassAsTheDeviceGetsIt) {
    Open(7);
    CSoundBuffer* a = Constant(0, 4096, 0x1234, -0x0567);
    a->Play(true);
    CMemFile dump(0, 0, MEMFILE_NOMAXSIZE, 4096, true);
    SetSoundCaptureFile(&dump);
    std::vector<std::int16_t> mixed = NextPass(mixer);
    const std::vector<std::int16_t> second = NextPass(mixer);
    mixed.insert(mixed.end(), second.begin(), second.end());
    SetSoundCaptureFile(nullptr);
    NextPass(mixer);
    ASSERT_EQ(dump.GetSize(), 2 * mixer.GetPassBytes());
    std::vector<std::uint8_t> bytes(dump.GetSize());
    DWORD done = 0;
    ASSERT_EQ(dump.Seek(0, FILESEEK_BEGIN), nullptr);
    ASSERT_EQ(dump.Read(bytes.data(), DWORD(bytes.size()), &done), nullptr);
    ASSERT_EQ(done, DWORD(mixed.size() * 2));
    for (std::size_t i = 0; i < mixed.size(); ++i)
        ASSERT_EQ(std::int16_t(LoadLE16(bytes.data() + 2 * i)), mixed[i]) << "sample " << i;
    EXPECT_NE(mixed[0], 0) << "the buffer sounds in the dump";
}
