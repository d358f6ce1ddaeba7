#include "game/platform/sound/DSoundOut.h"

#include "tests/game/platform/sound/SoundDeviceTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

struct Event {
    int event;
    int channel;
    bool operator==(const Event& o) const { return event == o.event && channel == o.channel; }
};

void Record(CSoundManager*, int event, int channel, void* user) {
    static_cast<std::vector<Event>*>(user)->push_back({event, channel});
}

constexpr int kAllEvents =
    DSCHANNEL_EVENT_FINISHED | DSCHANNEL_EVENT_STOPPED | DSCHANNEL_EVENT_STARTED | DSCHANNEL_EVENT_PAUSED;

struct DSoundOutTest : NullOutputTest {
    std::vector<Event> events;
    // Sounds outlive the device that plays them.
    std::vector<std::unique_ptr<CWaveSound>> sounds;
    std::unique_ptr<CDSoundOut> device;

    void TearDown() override {
        device.reset();
        NullOutputTest::TearDown();
    }
    void OpenDevice(int channels, TSampleFormat format = 7, bool environment = false) {
        device = std::make_unique<CDSoundOut>(nullptr, environment);
        ASSERT_EQ(device->Open(channels, format, 0, -1), 0);
        ASSERT_EQ(device->SetCallback(&Record, &events, kAllEvents), 0);
    }
    CWaveSound* Keep(std::unique_ptr<CWaveSound> sound) {
        sounds.push_back(std::move(sound));
        return sounds.back().get();
    }
    // One mix pass of the output; then every channel thread has done its work.
    std::vector<std::int16_t> Pass() {
        std::vector<std::int16_t> out = NextPass(*device->GetMixer());
        for (int i = 0; i < device->GetChannelCount(); ++i)
            device->WaitForChannelThread(i);
        return out;
    }
    // The frames of CountingFrames heard in `passes` passes (-1 silence),
    // with an Update after each pass when asked.
    std::vector<int> Heard(int passes, bool update = true) {
        std::vector<int> frames;
        for (int p = 0; p < passes; ++p) {
            const std::vector<std::int16_t> out = Pass();
            for (std::size_t i = 0; i + 1 < out.size(); i += 2)
                frames.push_back(CountingFrameOf(out[i], out[i + 1]));
            if (update)
                device->Update();
        }
        return frames;
    }
    DWORD Position(int channel) {
        DWORD position = 0xFFFFFFFFu;
        EXPECT_EQ(device->GetChannelPosition(channel, &position), 0);
        return position;
    }
};

void Append(std::vector<int>& to, const std::vector<int>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace

TEST(DSoundSegments, SegmentSizeByFormat) {
    const DWORD expected[16] = {1024, 2048, 2048, 4096,  2048,  4096,  4096,  8192,
                                4096, 8192, 8192, 16384, 16384, 16384, 16384, 16384};
    for (TSampleFormat format = 0; format < 16; ++format)
        EXPECT_EQ(DSoundSegmentBytes(format), expected[format]) << format;
}

// The streaming thread writes a segment only where it does not overlap the
// bytes the output has taken on, from the play cursor up to the write cursor.
TEST(DSoundSegments, OverlapTest) {
    struct Case {
        DWORD start, play, write;
        bool writable;
    } cases[] = {
        {0, 8292, 10340, true},                                  // the segment just played
        {8192, 8292, 10340, false},                              // the play cursor is in it
        {8192, 6000, 8292, false},                               // it begins inside the taken span
        {16384, 8292, 10340, true},                              // ahead of the write cursor
        {0, 100, 2148, false},                                   // it holds the whole taken span
        {16384, 0, 2048, true},     {16384, 24000, 1472, false}, // the taken span goes round the end
        {8192, 24000, 1472, true},  {0, 24000, 1472, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DSoundSegmentWritable(c.start, 8192, c.play, c.write), c.writable)
            << c.start << " " << c.play << " " << c.write;
}

TEST_F(DSoundOutTest, OpenChoosesTheDeviceAndTheFormat) {
    {
        CDSoundOut d(nullptr, false);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.GetDeviceCount(), 1);
        EXPECT_STREQ(d.GetDeviceName(0), "Null wave output");
        EXPECT_STREQ(d.GetDeviceName(-1), "Null wave output");
        EXPECT_EQ(d.GetDeviceName(1), nullptr);
        EXPECT_EQ(d.GetDeviceName(-2), nullptr);
        // Nothing works before the device is open.
        EXPECT_EQ(d.GetFormat(), SAMPLEFORMAT_NONE);
        EXPECT_EQ(d.GetBestFormat(), SAMPLEFORMAT_NONE);
        EXPECT_FALSE(d.HasCaps(0));
        EXPECT_FALSE(d.IsFormatSupported(0));
        EXPECT_EQ(d.SetFormat(7), DSOUND_UNUSABLE);
        EXPECT_EQ(d.StartPrimary(), DSOUND_UNUSABLE);
        EXPECT_EQ(d.FindFreeChannel(), DSOUND_NOT_OPEN);
        EXPECT_EQ(d.SetCallback(&Record, &events, kAllEvents), DSOUND_NOT_OPEN);
        EXPECT_EQ(d.PlayChannel(0), DSOUND_NOT_OPEN);
        // A device number equal to the count is out of range and leaves the device unusable.
        EXPECT_EQ(d.Open(2, 7, 0, 1), DSOUND_BAD_DEVICE);
        EXPECT_FALSE(d.IsOpen());
        EXPECT_EQ(d.Open(2, 7, 0, -1), DSOUND_UNUSABLE);
    }
    CDSoundOut d(nullptr, false);
    ASSERT_EQ(d.Open(2, 7, 0, -1), 0);
    EXPECT_EQ(d.GetFormat(), 7);
    EXPECT_EQ(d.GetMixer()->GetFormat(), 7);
    EXPECT_TRUE(d.GetMixer()->IsPlaying());
    EXPECT_EQ(d.GetSegmentSize(), 8192u);
    EXPECT_EQ(d.GetChannelBufferSize(), 24576u);
    EXPECT_EQ(d.GetChannelBuffer(0)->GetSize(), 24576u);
    EXPECT_EQ(d.GetChannelBuffer(0)->GetFlags(), DSOUND_CHANNEL_FLAGS);
    EXPECT_TRUE(d.HasCaps(0));
    EXPECT_FALSE(d.HasCaps(DSOUND_CAPS_ENVIRONMENT));
    EXPECT_EQ(d.GetBestFormat(), 11);
    EXPECT_EQ(d.GetChannelCount(), 2);
    EXPECT_EQ(d.GetLiveThreadCount(), 2);
    EXPECT_EQ(d.FindFreeChannel(), 0);
    // Opening again starts over; device 0 by its number.
    ASSERT_EQ(d.Open(1, 0, 0, 0), 0);
    EXPECT_EQ(d.GetSegmentSize(), 1024u);
    EXPECT_EQ(d.GetChannelBufferSize(), 3072u);
    EXPECT_EQ(d.GetLiveThreadCount(), 1);
    ASSERT_EQ(d.Open(1, -1, 0, -1), 0);
    EXPECT_EQ(d.GetFormat(), 11);
    EXPECT_EQ(d.GetSegmentSize(), 16384u);
}

TEST_F(DSoundOutTest, FormatFromThePreferenceList) {
    struct Case {
        DWORD deviceFormats; // bits of the wave-out device's formats
        TSampleFormat asked, chosen;
    } cases[] = {
        {0x333, 7, 9},                  // no 16-bit output: 8-bit stereo 44,100 Hz
        {0x111, 7, 8},                  // 8-bit mono only
        {0x111, 1, 8},   {0xFFF, 4, 4}, // supported as asked
        {0xFFF, -1, 11},
    };
    for (const Case& c : cases) {
        NullWaveOutSetCaps(c.deviceFormats, WAVECAPS_VOLUME);
        CDSoundOut d(nullptr, false);
        ASSERT_EQ(d.Open(1, c.asked, 0, -1), 0) << c.deviceFormats << " " << c.asked;
        EXPECT_EQ(d.GetFormat(), c.chosen) << c.deviceFormats << " " << c.asked;
        EXPECT_EQ(d.GetSegmentSize(), DSoundSegmentBytes(c.chosen));
    }
    // An output that takes no format at all.
    NullWaveOutSetCaps(0, WAVECAPS_VOLUME);
    CDSoundOut d(nullptr, false);
    EXPECT_EQ(d.Open(1, 7, 0, -1), DSOUND_BAD_DEVICE);
    EXPECT_FALSE(d.HasCaps(0));
}

TEST_F(DSoundOutTest, MasterVolume) {
    CDSoundOut closed(nullptr, false);
    EXPECT_EQ(closed.SetMasterVolume(100, 100), DSOUND_UNUSABLE);
    int left = -1, right = -1;
    EXPECT_EQ(closed.GetMasterVolume(&left, &right), DSOUND_UNUSABLE);

    OpenDevice(1, 7);
    CSoundMixer* mixer = device->GetMixer();
    struct Case {
        int left, right;
        LONG volume, balance;
        int backLeft, backRight;
    } cases[] = {
        {65535, 0, 0, -10000, 65535, 0},       {0, 65535, 0, 10000, 0, 65535},
        {32768, 65535, 0, 602, 32769, 65535},  {65535, 6554, 0, -1999, 65535, 6561},
        {32768, 32768, -602, 0, 32769, 32769}, {0, 0, -10000, 0, 0, 0},
        {70000, -5, 0, -10000, 65535, 0}, // sides outside 0..65535 are clamped
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetMasterVolume(c.left, c.right), 0);
        EXPECT_EQ(mixer->GetVolume(), c.volume) << c.left << " " << c.right;
        EXPECT_EQ(mixer->GetPan(), c.balance) << c.left << " " << c.right;
        ASSERT_EQ(device->GetMasterVolume(&left, &right), 0);
        EXPECT_EQ(left, c.backLeft) << c.left << " " << c.right;
        EXPECT_EQ(right, c.backRight) << c.left << " " << c.right;
    }
    ASSERT_EQ(device->SetMasterVolumeMono(0), 0);
    EXPECT_EQ(mixer->GetVolume(), -10000);
    // The engine's slots reach the same operations.
    ASSERT_EQ(device->SetVolume(65535), 0);
    EXPECT_EQ(mixer->GetVolume(), 0);

    // A mono output has no balance.
    OpenDevice(1, 6);
    ASSERT_EQ(device->SetMasterVolume(65535, 0), 0);
    EXPECT_EQ(device->GetMixer()->GetPan(), 0);
    EXPECT_EQ(device->GetMixer()->GetVolume(), 0);
    ASSERT_EQ(device->GetMasterVolume(&left, &right), 0);
    EXPECT_EQ(left, 65535);
    EXPECT_EQ(right, 65535);
}

TEST_F(DSoundOutTest, StaticSoundsNeedHardwareMixing) {
    auto sound = MakeSound(CountingFrames(100));
    CWaveSound empty;
    CDSoundOut closed(nullptr, false);
    EXPECT_EQ(closed.LoadStaticSound(sound.get()), DSOUND_UNUSABLE);
    OpenDevice(1, 7);
    EXPECT_EQ(device->LoadStaticSound(nullptr), DSOUND_BAD_SOUND);
    EXPECT_EQ(device->LoadStaticSound(&empty), DSOUND_BAD_SOUND);
    EXPECT_EQ(device->LoadStaticSound(sound.get()), DSOUND_NO_HARDWARE);
    EXPECT_EQ(device->UnloadStaticSound(sound.get()), DSOUND_NO_HARDWARE);
    EXPECT_EQ(device->MeasureHardwareRate(), 0u);
    // The slots this device does not offer.
    EXPECT_EQ(device->Reserved6(), DSOUND_NO_HARDWARE);
    EXPECT_EQ(device->SetBufferFrames(100), DSOUND_REFUSED);
    EXPECT_EQ(device->SetDevice(0), DSOUND_REFUSED);
    EXPECT_EQ(device->Close(), 0);
    EXPECT_EQ(device->Reserved41(), nullptr);
}

TEST_F(DSoundOutTest, ChannelChecksAndCodes) {
    OpenDevice(2, 7);
    CWaveSound* sound = Keep(MakeSound(CountingFrames(1000)));
    CWaveSound* other = Keep(MakeSound(CountingFrames(500)));
    CWaveSound empty;
    DWORD value = 0;
    // An empty channel, a channel out of range.
    EXPECT_EQ(device->FreeChannel(0), DSOUND_BAD_CHANNEL);
    EXPECT_EQ(device->PlayChannel(0), DSOUND_BAD_CHANNEL);
    EXPECT_EQ(device->StopChannel(0), DSOUND_BAD_CHANNEL);
    EXPECT_EQ(device->PauseChannel(0), DSOUND_BAD_CHANNEL);
    EXPECT_EQ(device->SetChannelVolume(0, 0), DSOUND_BAD_CHANNEL);
    EXPECT_EQ(device->GetChannelPosition(0, &value), DSOUND_BAD_CHANNEL);
    EXPECT_EQ(device->SetChannelLoop(0, true), DSOUND_BAD_CHANNEL);
    EXPECT_FALSE(device->IsChannelPlaying(0));
    EXPECT_EQ(device->AssignSound(sound, 2), DSOUND_BAD_CHANNEL);
    EXPECT_EQ(device->AssignSound(sound, -1), DSOUND_BAD_CHANNEL);
    EXPECT_EQ(device->GetChannelSound(5), nullptr);
    EXPECT_EQ(device->AssignSound(&empty, 0), DSOUND_BAD_SOUND);

    ASSERT_EQ(device->AssignSound(sound, 0), 0);
    EXPECT_EQ(device->GetChannelSound(0), sound);
    EXPECT_EQ(device->FindFreeChannel(), 1);
    ASSERT_EQ(device->GetChannelLength(0, &value), 0);
    EXPECT_EQ(value, 1000u);
    ASSERT_EQ(device->Attach(other, 1), 0);
    EXPECT_EQ(device->FindFreeChannel(), DSOUND_NO_FREE_CHANNEL);
    // Attached: stopped, not playing.
    EXPECT_EQ(device->StopChannel(0), DSOUND_ALREADY_STOPPED);
    EXPECT_EQ(device->PauseChannel(0), DSOUND_PAUSED);
    ASSERT_EQ(device->PlayChannel(0), 0);
    EXPECT_EQ(device->PlayChannel(0), 0); // playing already
    EXPECT_TRUE(device->IsChannelPlaying(0));
    EXPECT_EQ(device->AssignSound(other, 0), DSOUND_CHANNEL_BUSY);

    // Volumes and balances of the channel's buffer.
    CSoundBuffer* buffer = device->GetChannelBuffer(0);
    EXPECT_EQ(device->SetChannelVolume(0, 100), DSOUND_VOLUME_ABOVE_FULL);
    EXPECT_EQ(buffer->GetVolume(), 0);
    EXPECT_EQ(device->SetChannelVolume(0, -20000), 0);
    EXPECT_EQ(buffer->GetVolume(), -10000);
    EXPECT_EQ(device->SetChannelVolume(0, -300), 0);
    EXPECT_EQ(buffer->GetVolume(), -300);
    EXPECT_EQ(device->SetChannelBalance(0, 20000), 0);
    EXPECT_EQ(buffer->GetPan(), 10000);
    EXPECT_EQ(device->SetChannelVolumes(0, 0, -10000), 0);
    EXPECT_EQ(buffer->GetPan(), -10000);
    EXPECT_EQ(buffer->GetVolume(), 0);
    EXPECT_EQ(device->SetChannelVolumes(0, -500, -500), 0); // equal sides keep the balance
    EXPECT_EQ(buffer->GetPan(), -10000);
    EXPECT_EQ(buffer->GetVolume(), -500);
    EXPECT_EQ(device->SetChannelVolumes(0, -12000, 500), 0); // each side clamped first
    EXPECT_EQ(buffer->GetPan(), 10000);
    EXPECT_EQ(buffer->GetVolume(), 0);

    ASSERT_EQ(device->PauseChannel(0), 0);
    EXPECT_EQ(device->PauseChannel(0), DSOUND_PAUSED);
    ASSERT_EQ(device->StopChannel(0), 0);
    EXPECT_EQ(device->StopChannel(0), DSOUND_ALREADY_STOPPED);
    ASSERT_EQ(device->SetChannelLoop(0, true), 0);
    EXPECT_TRUE(device->IsChannelLooping(0));
    ASSERT_EQ(device->FreeChannel(0), 0);
    EXPECT_EQ(device->GetChannelSound(0), nullptr);
    EXPECT_EQ(device->FreeChannel(0), DSOUND_BAD_CHANNEL);
    EXPECT_EQ(events,
              (std::vector<Event>{
                  {DSCHANNEL_EVENT_STARTED, 0}, {DSCHANNEL_EVENT_PAUSED, 0}, {DSCHANNEL_EVENT_STOPPED, 0}}));
    // A null sound empties the channel; the mask filters events.
    ASSERT_EQ(device->AssignSound(nullptr, 1), 0);
    EXPECT_EQ(device->GetChannelSound(1), nullptr);
    events.clear();
    ASSERT_EQ(device->SetCallback(&Record, &events, DSCHANNEL_EVENT_STOPPED), 0);
    ASSERT_EQ(device->AssignSound(sound, 0), 0);
    ASSERT_EQ(device->PlayChannel(0), 0);
    ASSERT_EQ(device->StopChannel(0), 0);
    ASSERT_EQ(device->SetCallback(nullptr, &events, kAllEvents), 0);
    ASSERT_EQ(device->PlayChannel(0), 0);
    ASSERT_EQ(device->StopChannel(0), 0);
    EXPECT_EQ(events, (std::vector<Event>{{DSCHANNEL_EVENT_STOPPED, 0}}));
}

// A sound that fits the channel buffer is copied in whole, padded with
// silence, and plays once; Update reports its end once.
TEST_F(DSoundOutTest, ShortSoundIsCopiedWhole) {
    OpenDevice(1, 7);
    const std::vector<std::int16_t> samples = CountingFrames(4410); // 0.2 s
    CWaveSound* sound = Keep(MakeSound(samples));
    ASSERT_EQ(device->AssignSound(sound, 0), 0);
    CSoundBuffer* buffer = device->GetChannelBuffer(0);
    void* first = nullptr;
    DWORD bytes = 0;
    ASSERT_TRUE(buffer->Lock(0, 24576, &first, &bytes, nullptr, nullptr));
    const auto* data = static_cast<const std::uint8_t*>(first);
    EXPECT_EQ(std::int16_t(LoadLE16(data)), samples[0]);
    EXPECT_EQ(std::int16_t(LoadLE16(data + 17636)), samples[8818]);
    for (DWORD i = 17640; i < 24576; ++i)
        ASSERT_EQ(data[i], 0) << i;
    ASSERT_TRUE(buffer->Unlock());

    ASSERT_EQ(device->PlayChannel(0), 0);
    std::vector<int> heard = Heard(2);
    EXPECT_EQ(Position(0), 1024u);
    Append(heard, Heard(10));
    ASSERT_EQ(heard.size(), 6144u);
    for (int f = 0; f < 4410; ++f)
        ASSERT_EQ(heard[std::size_t(f)], f);
    for (std::size_t f = 4410; f < heard.size(); ++f)
        ASSERT_EQ(heard[f], -1) << f;
    // The twelfth pass played the buffer to its end.
    EXPECT_EQ(events, (std::vector<Event>{{DSCHANNEL_EVENT_STARTED, 0}, {DSCHANNEL_EVENT_FINISHED, 0}}));
    EXPECT_FALSE(device->IsChannelPlaying(0));
    Heard(2);
    EXPECT_EQ(events.size(), 2u);
    // Stopped by itself: a stop now has nothing to do, a play starts it over.
    EXPECT_EQ(device->StopChannel(0), DSOUND_ALREADY_STOPPED);
    ASSERT_EQ(device->PlayChannel(0), 0);
    EXPECT_EQ(Heard(1)[0], 0);
}

// A sound longer than the buffer streams through it: the thread refills each
// played segment, writes the end and silence, drains the buffer, stops it, and
// Update reports the end once.
TEST_F(DSoundOutTest, LongSoundStreamsToItsEnd) {
    OpenDevice(1, 7);
    // Streamed from its file through a small ring: reads need the sound's refills.
    CWaveSound* sound = Keep(MakeSound(CountingFrames(10000), 22050, 2, 16384, 4096));
    ASSERT_EQ(device->AssignSound(sound, 0), 0);
    ASSERT_EQ(device->PlayChannel(0), 0);
    EXPECT_EQ(Position(0), 0u);
    std::vector<int> heard = Heard(2);
    EXPECT_EQ(Position(0), 1024u);
    Append(heard, Heard(3));
    EXPECT_EQ(Position(0), 2560u);
    // The end is written by the second refill; when the segment before it has
    // been refilled with silence, the buffer is drained.
    Append(heard, Heard(11));
    EXPECT_EQ(Position(0), 9999u);
    EXPECT_EQ(events, (std::vector<Event>{{DSCHANNEL_EVENT_STARTED, 0}}));
    // The segment with the end plays; at its end the thread stops the buffer.
    Append(heard, Heard(4));
    EXPECT_EQ(events, (std::vector<Event>{{DSCHANNEL_EVENT_STARTED, 0}, {DSCHANNEL_EVENT_FINISHED, 0}}));
    EXPECT_FALSE(device->IsChannelPlaying(0));
    Append(heard, Heard(4));
    EXPECT_EQ(events.size(), 2u);
    ASSERT_EQ(heard.size(), 24u * 512);
    for (int f = 0; f < 10000; ++f)
        ASSERT_EQ(heard[std::size_t(f)], f);
    for (std::size_t f = 10000; f < heard.size(); ++f)
        ASSERT_EQ(heard[f], -1) << f;

    // It plays again from the start.
    ASSERT_EQ(device->PlayChannel(0), 0);
    heard = Heard(8);
    for (int f = 0; f < 8 * 512; ++f)
        ASSERT_EQ(heard[std::size_t(f)], f);
    // A stop in the middle rewinds it.
    ASSERT_EQ(device->StopChannel(0), 0);
    ASSERT_EQ(device->PlayChannel(0), 0);
    EXPECT_EQ(Heard(1)[0], 0);
}

// A looping streamed sound goes round to its first frame inside a segment,
// with no gap.
TEST_F(DSoundOutTest, LoopingStreamHasNoGap) {
    OpenDevice(1, 7);
    CWaveSound* sound = Keep(MakeSound(CountingFrames(7000)));
    ASSERT_EQ(device->AssignSound(sound, 0), 0);
    ASSERT_EQ(device->SetChannelLoop(0, true), 0);
    ASSERT_EQ(device->PlayChannel(0), 0);
    const std::vector<int> heard = Heard(40);
    for (std::size_t f = 0; f < heard.size(); ++f)
        ASSERT_EQ(heard[f], int(f % 7000)) << f;
    EXPECT_EQ(events, (std::vector<Event>{{DSCHANNEL_EVENT_STARTED, 0}}));
}

// A paused stream resumes with up to one buffer of silence and goes on from
// where its writing had got to.
TEST_F(DSoundOutTest, PausedStreamResumesAfterSilence) {
    OpenDevice(1, 7);
    CWaveSound* sound = Keep(MakeSound(CountingFrames(20000)));
    ASSERT_EQ(device->AssignSound(sound, 0), 0);
    ASSERT_EQ(device->PlayChannel(0), 0);
    Heard(6);
    ASSERT_EQ(device->PauseChannel(0), 0);
    EXPECT_FALSE(device->IsChannelPlaying(0));
    for (int f : Heard(2))
        ASSERT_EQ(f, -1);
    ASSERT_EQ(device->PlayChannel(0), 0);
    const std::vector<int> heard = Heard(24);
    std::size_t first = 0;
    while (first < heard.size() && heard[first] == -1)
        ++first;
    EXPECT_LE(first, 6144u); // at most one buffer of silence
    ASSERT_LT(first + 2048, heard.size());
    EXPECT_GE(heard[first], 6 * 512); // nothing heard before the pause comes again
    for (std::size_t i = first; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], heard[first] + int(i - first)) << i;
    EXPECT_EQ(events,
              (std::vector<Event>{
                  {DSCHANNEL_EVENT_STARTED, 0}, {DSCHANNEL_EVENT_PAUSED, 0}, {DSCHANNEL_EVENT_STARTED, 0}}));
}

// Pause and resume of all channels: no event per channel, and a channel that
// was paused on its own stays paused.
TEST_F(DSoundOutTest, PauseAllAndResumeAll) {
    OpenDevice(3, 7);
    CWaveSound* stream = Keep(MakeSound(CountingFrames(20000)));
    CWaveSound* loop = Keep(MakeSound(CountingFrames(1000)));
    CWaveSound* third = Keep(MakeSound(CountingFrames(1000)));
    ASSERT_EQ(device->AssignSound(stream, 0), 0);
    ASSERT_EQ(device->AssignSound(loop, 1), 0);
    ASSERT_EQ(device->AssignSound(third, 2), 0);
    ASSERT_EQ(device->SetChannelLoop(1, true), 0);
    for (int c = 0; c < 3; ++c)
        ASSERT_EQ(device->PlayChannel(c), 0);
    ASSERT_EQ(device->PauseChannel(2), 0);
    Heard(2);
    events.clear();
    DWORD before = 0, after = 0;
    device->GetChannelBuffer(1)->GetCurrentPosition(&before, nullptr);

    EXPECT_EQ(device->ResumeAll(), DSOUND_NOT_PAUSED);
    ASSERT_EQ(device->PauseAll(), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(device->IsPaused());
    EXPECT_TRUE(device->GetPauseState());
    EXPECT_FALSE(device->IsChannelPlaying(0));
    EXPECT_FALSE(device->IsChannelPlaying(1));
    EXPECT_EQ(device->PauseAll(), DSOUND_PAUSED);
    EXPECT_EQ(device->PlayChannel(2), DSOUND_PAUSED);
    EXPECT_EQ(device->StopChannel(1), DSOUND_PAUSED);
    EXPECT_EQ(device->PauseChannel(1), DSOUND_CHANNEL_BUSY);
    for (int f : Heard(3))
        ASSERT_EQ(f, -1);
    device->GetChannelBuffer(1)->GetCurrentPosition(&after, nullptr);
    EXPECT_EQ(after, before);

    ASSERT_EQ(device->ResumeAll(), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(device->IsPaused());
    EXPECT_TRUE(device->IsChannelPlaying(0));
    EXPECT_TRUE(device->IsChannelPlaying(1));
    EXPECT_FALSE(device->IsChannelPlaying(2));
    EXPECT_EQ(device->ResumeAll(), DSOUND_NOT_PAUSED);
    // The looping channel goes on from where it stopped.
    Heard(1);
    device->GetChannelBuffer(1)->GetCurrentPosition(&after, nullptr);
    EXPECT_EQ(after, before + device->GetMixer()->GetPassBytes());
    EXPECT_TRUE(events.empty());
    // The engine's slots pause and resume all as well.
    ASSERT_EQ(device->Pause(), 0);
    EXPECT_TRUE(device->IsDeviceOpen()); // the pause state, in this slot
    ASSERT_EQ(device->Resume(), 0);
    EXPECT_TRUE(events.empty());
}

// Closing the device while its streams run ends every thread; the game hears
// nothing of it.
TEST_F(DSoundOutTest, ClosingWhileStreamsRun) {
    OpenDevice(2, 7);
    CWaveSound* a = Keep(MakeSound(CountingFrames(30000)));
    CWaveSound* b = Keep(MakeSound(CountingFrames(30000), 22050, 2, 16384, 4096));
    ASSERT_EQ(device->AssignSound(a, 0), 0);
    ASSERT_EQ(device->AssignSound(b, 1), 0);
    ASSERT_EQ(device->PlayChannel(0), 0);
    ASSERT_EQ(device->PlayChannel(1), 0);
    Heard(5);
    EXPECT_EQ(device->GetLiveThreadCount(), 2);
    // A new open closes first.
    ASSERT_EQ(device->Open(1, 7, 0, -1), 0);
    EXPECT_EQ(device->GetLiveThreadCount(), 1);
    EXPECT_EQ(device->GetChannelSound(0), nullptr);
    ASSERT_EQ(device->SetCallback(&Record, &events, kAllEvents), 0);
    ASSERT_EQ(device->AssignSound(a, 0), 0);
    ASSERT_EQ(device->PlayChannel(0), 0);
    Heard(5);
    // Moving the output on without waiting for the thread, then closing.
    NullWaveOutPlay(device->GetMixer()->GetWaveOut(), device->GetMixer()->GetPassBytes() * 3);
    events.clear();
    device.reset();
    EXPECT_TRUE(events.empty());
}

TEST_F(DSoundOutTest, EnvironmentReverb) {
    {
        // Without the environment asked for.
        OpenDevice(1, 7);
        CWaveSound* sound = Keep(MakeSound(CountingFrames(100)));
        ASSERT_EQ(device->AssignSound(sound, 0), 0);
        EXPECT_EQ(device->SetEnvironmentPreset(1), DSOUND_REFUSED);
        EXPECT_EQ(device->SetReverbVolume(0.5f), DSOUND_REFUSED);
        EXPECT_EQ(device->SetChannelReverbMix(0, 0.5f), DSOUND_REFUSED);
        // Turned on later, the channels made at open still have no reverb send.
        ASSERT_EQ(device->EnableEnvironment(), 0);
        EXPECT_TRUE(device->HasCaps(DSOUND_CAPS_ENVIRONMENT));
        EXPECT_EQ(device->SetEnvironmentPreset(1), 0);
        EXPECT_EQ(device->SetChannelReverbMix(0, 0.5f), DSOUND_REFUSED);
    }
    OpenDevice(2, 7, true);
    CSoundMixer* mixer = device->GetMixer();
    EXPECT_TRUE(device->HasCaps(DSOUND_CAPS_ENVIRONMENT));
    EXPECT_TRUE(mixer->IsReverbEnabled());
    struct Expect {
        std::int32_t environment;
        float volume, decay, damping;
    };
    auto check = [&](const Expect& e, const char* what) {
        const TReverbParams p = mixer->GetReverb();
        EXPECT_EQ(p.nEnvironment, e.environment) << what;
        EXPECT_FLOAT_EQ(p.fVolume, e.volume) << what;
        EXPECT_FLOAT_EQ(p.fDecayTime, e.decay) << what;
        EXPECT_FLOAT_EQ(p.fDamping, e.damping) << what;
    };
    check({0, 0.0f, 0.1f, 1.0f}, "preset 0 at open");
    ASSERT_EQ(device->SetEnvironmentPreset(11), 0);
    check({10, 0.5f, 10.0f, 0.3f}, "preset 11");
    ASSERT_EQ(device->SetEnvironmentPreset(27), 0);
    check({0, 0.0f, 0.1f, 1.0f}, "preset 27");
    ASSERT_EQ(device->SetEnvironmentPreset(25), 0);
    check({24, 0.139f, 17.234f, 0.666f}, "preset 25");
    ASSERT_EQ(device->SetEnvironment(21), 0);
    check({19, 0.139f, 17.234f, 0.666f}, "environment of preset 21");
    ASSERT_EQ(device->SetEnvironment(22), 0);
    ASSERT_EQ(device->SetEnvironment(20), 0);
    check({19, 0.139f, 17.234f, 0.666f}, "environment of preset 20");
    ASSERT_EQ(device->SetReverbDecayTime(0.0f), 0);
    ASSERT_EQ(device->SetReverbVolume(2.0f), 0);
    ASSERT_EQ(device->SetReverbDamping(3.0f), 0);
    check({19, 1.0f, 0.1f, 2.0f}, "clamped high");
    ASSERT_EQ(device->SetReverbDecayTime(30.0f), 0);
    ASSERT_EQ(device->SetReverbVolume(-1.0f), 0);
    ASSERT_EQ(device->SetReverbDamping(-1.0f), 0);
    check({19, 0.0f, 20.0f, 0.0f}, "clamped low");

    CWaveSound* sound = Keep(MakeSound(CountingFrames(100)));
    ASSERT_EQ(device->AssignSound(sound, 0), 0);
    CSoundBuffer* buffer = device->GetChannelBuffer(0);
    ASSERT_EQ(device->SetChannelReverbMix(0, -1.0f), 0);
    EXPECT_EQ(buffer->GetReverbMix(), -1.0f);
    ASSERT_EQ(device->SetChannelReverbMix(0, 0.25f), 0);
    EXPECT_EQ(buffer->GetReverbMix(), 0.25f);
    ASSERT_EQ(device->SetChannelReverbMix(0, 5.0f), 0);
    EXPECT_EQ(buffer->GetReverbMix(), 1.0f);
    EXPECT_EQ(device->SetChannelReverbMix(1, 0.5f), DSOUND_REFUSED); // no sound on it
    EXPECT_EQ(device->SetChannelReverbMix(7, 0.5f), DSOUND_REFUSED);

    ASSERT_EQ(device->DisableEnvironment(), 0);
    EXPECT_FALSE(device->HasCaps(DSOUND_CAPS_ENVIRONMENT));
    EXPECT_FALSE(mixer->IsReverbEnabled());
    EXPECT_EQ(device->SetEnvironmentPreset(1), DSOUND_REFUSED);
    EXPECT_EQ(device->SetChannelReverbMix(0, 0.5f), DSOUND_REFUSED);
}

// The real path: the SDL output (its dummy driver in tests) mixes on its own
// driver thread while this thread plays, updates and closes.
TEST(DSoundOutSdlTest, StreamsASoundToItsEnd) {
    WaveOutSetBackend(EWaveOutBackend::Sdl);
    auto sound = MakeSound(CountingFrames(11025)); // 0.5 s, longer than a buffer
    std::vector<Event> events;
    {
        CDSoundOut device(nullptr, false);
        if (device.Open(2, 7, 0, -1) != 0)
            GTEST_SKIP() << "no SDL audio driver here";
        ASSERT_EQ(device.SetCallback(&Record, &events, kAllEvents), 0);
        ASSERT_EQ(device.AssignSound(sound.get(), 0), 0);
        ASSERT_EQ(device.AssignSound(sound.get(), 1), 0);
        ASSERT_EQ(device.PlayChannel(0), 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (events.size() < 2 && std::chrono::steady_clock::now() < until) {
            device.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(events, (std::vector<Event>{{DSCHANNEL_EVENT_STARTED, 0}, {DSCHANNEL_EVENT_FINISHED, 0}}));
        // Closed while a stream runs.
        ASSERT_EQ(device.SetChannelLoop(1, true), 0);
        ASSERT_EQ(device.PlayChannel(1), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        device.Update();
    }
    EXPECT_EQ(events.size(), 3u);
}
