/*
 * Drives CWaveOut, mostly over a null wave device that is stepped by hand. Init queues two silent
 * buffers; each NullWaveOutComplete returns the oldest one, the playing channels are mixed into
 * it, and it goes to the back of the queue, so the fresh mix is then at index 1. Start and stop
 * events arrive during the calls that cause them, while the end of a sound is reported by a later
 * Update. The tests on the SDL backend mix on a driver thread instead and poll Update until a
 * deadline.
 */
#include "engine/sound/WaveOut.h"

#include "engine/sound/WaveSound.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// 22,050 Hz stereo 16-bit output.
constexpr TSampleFormat kOutput = 7;
// Frames in one device buffer. The end and streaming tests look at frame 2000 of a mixed buffer,
// so it must be larger than that.
constexpr DWORD kFrames = WAVEOUT_FRAMES_22K;

struct Event {
    int event;
    int channel;
    bool operator==(const Event& o) const { return event == o.event && channel == o.channel; }
};

// The argument is the vector given to SetNotify, which must live as long as notifications can
// arrive.
void RecordEvent(CSoundManager*, int event, int channel, void* argument) {
    static_cast<std::vector<Event>*>(argument)->push_back({event, channel});
}

// A whole 22,050 Hz mono 16-bit sound of `frames` frames of one value.
CWaveSound* ConstantSound(int frames, std::int16_t value, std::uint32_t rate = 22050) {
    TWaveDesc desc;
    desc.rate = rate;
    desc.data = Samples16(std::vector<std::int16_t>(std::size_t(frames), value));
    CWaveSound* sound = new CWaveSound;
    EXPECT_EQ(sound->LoadFromFile(new CBytesFile(MakeWave(desc)), true, 0xA0000, 1, 0, WAVE_WHOLE_LENGTH), 1);
    return sound;
}

// Copies the buffer as it is now, so the values survive the next mix into the same header. Frame f
// has its left side at 2 * f and its right side at 2 * f + 1. Only for 16-bit output.
std::vector<std::int16_t> Samples(const WAVEHDR* header) {
    std::vector<std::int16_t> v(header->dwBufferLength / 2);
    std::memcpy(v.data(), header->lpData, v.size() * 2);
    return v;
}

struct WaveOutTest : ::testing::Test {
    // A fixture member, so it outlives the CWaveOut locals of the test bodies that report into it.
    std::vector<Event> events;
    void SetUp() override {
        WaveOutSetBackend(EWaveOutBackend::Null);
        NullWaveOutSetCaps(WAVE_FORMAT_ALL, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
    }
    void TearDown() override {
        NullWaveOutSetCaps(WAVE_FORMAT_ALL, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
        WaveOutSetBackend(EWaveOutBackend::Sdl);
    }
    // Returns void because ASSERT_EQ needs it; a failure there leaves this helper but not the test
    // that called it.
    void Open(CWaveOut& out, int channels = 4) {
        ASSERT_EQ(out.Init(channels, kOutput, 1, -1), SOUND_OK);
        out.SetNotify(&RecordEvent, &events, SOUND_EVENT_END | SOUND_EVENT_START | SOUND_EVENT_STOP);
    }
};

} // namespace

TEST_F(WaveOutTest, InitOpensWithTwoSilentBuffers) {
    CWaveOut out;
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(out.FindFreeChannel(), SOUND_NOT_OPEN);
    EXPECT_EQ(out.Open(), SOUND_NOT_OPEN);
    Open(out);
    EXPECT_TRUE(out.IsOpen());
    EXPECT_TRUE(out.IsDeviceOpen());
    EXPECT_EQ(out.GetFormat(), kOutput);
    EXPECT_EQ(out.GetBufferFrames(), kFrames);
    EXPECT_EQ(out.GetWrittenCount(), 2u);
    ASSERT_EQ(NullWaveOutQueued(out.GetHandle()), 2);
    const WAVEHDR* first = NullWaveOutPeek(out.GetHandle(), 0);
    EXPECT_EQ(first->dwBufferLength, kFrames * 4);
    for (std::int16_t s : Samples(first))
        ASSERT_EQ(s, 0);
    // Device, format and buffer size are fixed while the output is open; a caller has to Close
    // before changing them.
    EXPECT_EQ(out.Open(), SOUND_ALREADY_OPEN);
    EXPECT_EQ(out.SetDevice(-1), SOUND_ALREADY_OPEN);
    EXPECT_EQ(out.SetFormat(3), SOUND_ALREADY_OPEN);
    EXPECT_EQ(out.SetBufferFrames(100), SOUND_ALREADY_OPEN);
    EXPECT_EQ(out.FindFreeChannel(), 0);
    EXPECT_EQ(out.Close(), SOUND_OK);
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(out.Close(), SOUND_NOT_OPEN);
}

TEST_F(WaveOutTest, DeviceAndFormatChoice) {
    CWaveOut out;
    EXPECT_EQ(out.GetDeviceCount(), 1);
    EXPECT_STREQ(out.GetDeviceName(0), "Null wave output");
    EXPECT_EQ(out.GetDeviceName(1), nullptr);
    EXPECT_EQ(out.SetDevice(1), SOUND_BAD_DEVICE);
    EXPECT_EQ(out.SetDevice(-2), SOUND_BAD_DEVICE);
    // Only 22 kHz mono 8-bit and 11 kHz stereo 16-bit: the preferred list picks the latter.
    NullWaveOutSetCaps((1u << 4) | (1u << 3), WAVECAPS_VOLUME);
    // Bit n of the caps mask stands for sample format n, so only 3 and 4 are on offer. SetDevice
    // follows each change of the mask here, and the answers after it go by the new one.
    ASSERT_EQ(out.SetDevice(0), SOUND_OK);
    EXPECT_TRUE(out.Supports(4));
    EXPECT_FALSE(out.Supports(7));
    EXPECT_FALSE(out.Supports(12));
    // Format 4 is rate code 4 with neither flag set, 22 kHz mono 8-bit. It is chosen over format
    // 3, which is 11 kHz stereo 16-bit.
    EXPECT_EQ(out.ChooseFormat(), 4);
    EXPECT_EQ(out.SetFormat(7), SOUND_OK); // unsupported: the chosen one instead
    EXPECT_EQ(out.GetFormat(), 4);
    EXPECT_EQ(out.SetFormat(3), SOUND_OK);
    EXPECT_EQ(out.GetFormat(), 3);
    NullWaveOutSetCaps(0, 0);
    ASSERT_EQ(out.SetDevice(0), SOUND_OK);
    // With an empty mask there is no format left to fall back on.
    EXPECT_EQ(out.SetFormat(-1), SOUND_NO_FORMAT);

    CWaveOut none;
    EXPECT_EQ(none.Init(2, kOutput, 1, -1), SOUND_SETUP_FAILED);
    NullWaveOutSetCaps(WAVE_FORMAT_ALL, 0);
    CWaveOut failing;
    // All formats are back, so Init gets as far as opening the device and reports a different
    // error from the missing format above.
    NullWaveOutFailNextOpen(MMSYSERR_ALLOCATED);
    EXPECT_EQ(failing.Init(2, kOutput, 1, -1), SOUND_OPEN_FAILED);
    EXPECT_FALSE(failing.IsDeviceOpen());
}

TEST_F(WaveOutTest, ChannelsMixIntoTheReturnedBuffer) {
    CWaveOut out;
    Open(out);
    HWAVEOUT h = out.GetHandle();
    ASSERT_EQ(out.Attach(ConstantSound(20000, 0x1000), 0), SOUND_OK);
    ASSERT_EQ(out.Attach(ConstantSound(20000, 0x0200), 1), SOUND_OK);
    // Channel 1 then gives 0x0200 on the left and 0x0100 on the right, on top of 0x1000 from
    // channel 0.
    ASSERT_EQ(out.SetChannelVolume(1, VOLUME_UNITY, VOLUME_UNITY / 2), SOUND_OK);
    ASSERT_EQ(out.Start(0), SOUND_OK);
    ASSERT_EQ(out.Start(1), SOUND_OK);
    EXPECT_EQ(out.Start(0), SOUND_OK); // twice counts once
    EXPECT_EQ(out.GetPlayingCount(), 2);
    EXPECT_EQ(events, (std::vector<Event>{{SOUND_EVENT_START, 0}, {SOUND_EVENT_START, 1}}));
    // The first returned buffer is mixed again with both channels.
    const WAVEHDR* first = NullWaveOutPeek(h, 0);
    ASSERT_EQ(NullWaveOutComplete(h), 1);
    EXPECT_EQ(out.GetWrittenCount(), 3u);
    ASSERT_EQ(NullWaveOutQueued(h), 2);
    // The header that came back is the one queued again, so `first` now points at the fresh mix.
    ASSERT_EQ(NullWaveOutPeek(h, 1), first);
    const auto samples = Samples(first);
    EXPECT_EQ(samples[0], 0x1000 + 0x200);
    EXPECT_EQ(samples[1], 0x1000 + 0x100);
    EXPECT_EQ(samples[samples.size() - 1], 0x1000 + 0x100);
    DWORD position = 0;
    out.GetChannelPosition(0, &position);
    EXPECT_EQ(position, 0u); // still queued behind the silent buffer
    // The first call finishes the second silent buffer and the second call finishes the first
    // mixed one, so the sound has advanced by exactly one buffer.
    NullWaveOutComplete(h);
    NullWaveOutComplete(h);
    out.GetChannelPosition(0, &position);
    EXPECT_EQ(position, kFrames);
    // Balance takes from the side away from it.
    ASSERT_EQ(out.SetChannelBalance(1, 2048), SOUND_OK);
    NullWaveOutComplete(h);
    auto balanced = Samples(NullWaveOutPeek(h, 1));
    EXPECT_EQ(balanced[0], 0x1000 + 0x100);
    EXPECT_EQ(balanced[1], 0x1000 + 0x100);
    // Balance works on the volumes that were set, not on the previous balance: the left is back at
    // full level.
    ASSERT_EQ(out.SetChannelBalance(1, -2048), SOUND_OK);
    NullWaveOutComplete(h);
    balanced = Samples(NullWaveOutPeek(h, 1));
    EXPECT_EQ(balanced[0], 0x1000 + 0x200);
    EXPECT_EQ(balanced[1], 0x1000); // right: 2048 - 2048
}

TEST_F(WaveOutTest, EndIsNotifiedFromUpdate) {
    CWaveOut out;
    Open(out);
    HWAVEOUT h = out.GetHandle();
    // An 11,025 Hz sound of 1,000 frames lasts 2,000 output frames.
    ASSERT_EQ(out.Attach(ConstantSound(1000, 0x800, 11025), 2), SOUND_OK);
    DWORD length = 0;
    out.GetChannelLength(2, &length);
    EXPECT_EQ(length, 2000u);
    // A refused sound stays the caller's.
    CWaveSound* refused = ConstantSound(10, 1);
    // The output has channels 0 to 3, and a number beyond them is answered like an empty channel.
    EXPECT_EQ(out.Attach(refused, 9), SOUND_CHANNEL_EMPTY);
    ASSERT_EQ(out.Start(2), SOUND_OK);
    EXPECT_EQ(out.Attach(refused, 2), SOUND_CHANNEL_BUSY);
    delete refused;
    NullWaveOutComplete(h);
    const auto samples = Samples(NullWaveOutPeek(h, 1));
    // Output frame 1998 is source frame 999 itself. Frame 1999 lies halfway to the silent frame
    // after it: (0x800 + 0) >> 1 = 0x400.
    EXPECT_EQ(samples[2 * 1998], 0x800);
    EXPECT_EQ(samples[2 * 1999], 0x400); // the last frame leans towards the silence past the data
    EXPECT_EQ(samples[2 * 2000], 0);
    // Ended: no longer playing, but active until Update sends the end.
    EXPECT_EQ(out.GetPlayingCount(), 0);
    EXPECT_TRUE(out.IsChannelActive(2));
    EXPECT_EQ(out.FindFreeChannel(), 0);
    DWORD position = 0;
    out.GetChannelPosition(2, &position);
    // An ended channel reports its last frame, 2000 - 1, although the buffer holding it is still
    // queued.
    EXPECT_EQ(position, 1999u);
    EXPECT_EQ(events, (std::vector<Event>{{SOUND_EVENT_START, 2}}));
    out.Update();
    EXPECT_EQ(events, (std::vector<Event>{{SOUND_EVENT_START, 2}, {SOUND_EVENT_END, 2}}));
    EXPECT_FALSE(out.IsChannelActive(2));
    // The end is sent once; a second Update adds nothing.
    out.Update();
    EXPECT_EQ(events.size(), 2u);
    // The sound was rewound: it plays again from the start.
    ASSERT_EQ(out.Start(2), SOUND_OK);
    NullWaveOutComplete(h);
    EXPECT_EQ(Samples(NullWaveOutPeek(h, 1))[0], 0x800);
}

TEST_F(WaveOutTest, LoopingChannelFillsTheWholeBuffer) {
    CWaveOut out;
    Open(out);
    HWAVEOUT h = out.GetHandle();
    // 1000 frames are less than half a buffer, so one mix has to wrap to the start more than once.
    // A gap at a seam would show as a zero sample.
    ASSERT_EQ(out.Attach(ConstantSound(1000, 0x400), 0), SOUND_OK);
    out.SetLoop(0, true);
    EXPECT_TRUE(out.GetLoop(0));
    out.Start(0);
    for (int i = 0; i < 3; ++i) {
        NullWaveOutComplete(h);
        for (std::int16_t s : Samples(NullWaveOutPeek(h, 1)))
            ASSERT_EQ(s, 0x400);
    }
    EXPECT_EQ(out.GetPlayingCount(), 1);
    out.Update();
    // Only the start was recorded: wrapping around does not count as an end.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(WaveOutTest, StopKeepsThePositionAndResetRewinds) {
    CWaveOut out;
    Open(out);
    HWAVEOUT h = out.GetHandle();
    TWaveDesc desc;
    // Neighbouring frames differ by 16, so a sample shows which frame it came from. The low 4 bits
    // are zero, so the volume table loses nothing.
    desc.data = Samples16(Ramp16(20000, 1 << 4));
    CWaveSound* sound = new CWaveSound;
    ASSERT_EQ(sound->LoadFromFile(new CBytesFile(MakeWave(desc)), true, 0xA0000, 1, 0, WAVE_WHOLE_LENGTH), 1);
    ASSERT_EQ(out.Attach(sound, 0), SOUND_OK);
    EXPECT_EQ(out.GetChannelSound(0), sound);
    // A channel number past the last one gives null, and a channel without a sound refuses to
    // start.
    EXPECT_EQ(out.GetChannelSound(4), nullptr);
    EXPECT_EQ(out.Start(3), SOUND_CHANNEL_EMPTY);
    out.Start(0);
    NullWaveOutComplete(h);
    ASSERT_EQ(out.Stop(0), SOUND_OK);
    EXPECT_FALSE(out.IsChannelActive(0));
    NullWaveOutComplete(h);
    for (std::int16_t s : Samples(NullWaveOutPeek(h, 1)))
        ASSERT_EQ(s, 0); // nothing playing: silence
    out.Start(0);
    NullWaveOutComplete(h);
    // One buffer was mixed before the stop, so the next frame is number kFrames. The cast wraps
    // the expected value just as Ramp16 wrapped the sample.
    EXPECT_EQ(Samples(NullWaveOutPeek(h, 1))[0], std::int16_t(kFrames << 4)); // went on where it stopped
    // Reset on a playing channel also stops it, which accounts for the second stop event in the
    // list below.
    ASSERT_EQ(out.Reset(0), SOUND_OK);
    out.Start(0);
    NullWaveOutComplete(h);
    // Index 2 is the left side of frame 1; frame 0 has the value 0 and could not be told from
    // silence.
    EXPECT_EQ(Samples(NullWaveOutPeek(h, 1))[2], 1 << 4);
    EXPECT_EQ(events, (std::vector<Event>{{SOUND_EVENT_START, 0},
                                          {SOUND_EVENT_STOP, 0},
                                          {SOUND_EVENT_START, 0},
                                          {SOUND_EVENT_STOP, 0},
                                          {SOUND_EVENT_START, 0}}));
    // The channel is still playing here; Detach also takes it out of the playing count.
    EXPECT_EQ(out.Detach(0), SOUND_OK);
    EXPECT_EQ(out.GetChannelSound(0), nullptr);
    EXPECT_EQ(out.GetPlayingCount(), 0);
}

TEST_F(WaveOutTest, PauseSilencesTheOutput) {
    CWaveOut out;
    Open(out);
    HWAVEOUT h = out.GetHandle();
    out.Attach(ConstantSound(20000, 0x1000), 0);
    out.Start(0);
    // Pause and Resume do not nest: each is refused when the output is already in the state it
    // leads to.
    EXPECT_EQ(out.Resume(), SOUND_NOT_PAUSED);
    ASSERT_EQ(out.Pause(), SOUND_OK);
    EXPECT_TRUE(out.IsPaused());
    EXPECT_EQ(out.Pause(), SOUND_ALREADY_PAUSED);
    // Buffers keep circulating during a pause; they are filled with silence and queued again.
    NullWaveOutComplete(h);
    for (std::int16_t s : Samples(NullWaveOutPeek(h, 1)))
        ASSERT_EQ(s, 0);
    ASSERT_EQ(out.Resume(), SOUND_OK);
    NullWaveOutComplete(h);
    EXPECT_EQ(Samples(NullWaveOutPeek(h, 1))[0], 0x1000);
}

TEST_F(WaveOutTest, VolumeNeedsTheDeviceControls) {
    {
        // Each block sets the caps before its own CWaveOut opens, and that object is gone before
        // the next block changes them.
        NullWaveOutSetCaps(WAVE_FORMAT_ALL, WAVECAPS_VOLUME);
        CWaveOut out;
        Open(out);
        EXPECT_TRUE(out.HasVolumeControl(SOUND_VOLUME_MASTER));
        EXPECT_FALSE(out.HasVolumeControl(SOUND_VOLUME_LEFTRIGHT));
        // Without separate left and right control a pair of different volumes is refused, while
        // one value for both sides works. Channel volumes follow the same rule, even on a channel
        // without a sound.
        EXPECT_EQ(out.SetVolume(0x1000, 0x2000), SOUND_NO_VOLUME);
        EXPECT_EQ(out.SetVolume(0x3000), SOUND_OK);
        int left = 0, right = 0;
        EXPECT_EQ(out.GetVolume(&left, &right), SOUND_OK);
        EXPECT_EQ(left, 0x3000);
        EXPECT_EQ(right, 0x3000);
        EXPECT_EQ(out.SetChannelVolume(0, 100, 200), SOUND_NO_VOLUME);
        EXPECT_EQ(out.SetChannelVolume(0, 100), SOUND_OK);
    }
    {
        NullWaveOutSetCaps(WAVE_FORMAT_ALL, 0);
        CWaveOut out;
        Open(out);
        EXPECT_EQ(out.SetVolume(0x3000), SOUND_NO_VOLUME);
        EXPECT_EQ(out.SetChannelVolume(0, 100), SOUND_NO_VOLUME);
    }
    {
        NullWaveOutSetCaps(WAVE_FORMAT_ALL, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
        CWaveOut out;
        Open(out);
        EXPECT_EQ(out.SetVolume(0x1000, 0x2000), SOUND_OK);
        int left = 0, right = 0;
        out.GetVolume(&left, &right);
        EXPECT_EQ(left, 0x1000);
        EXPECT_EQ(right, 0x2000);
        out.Close();
        // After Close the call fails and also clears both results, instead of leaving 0x1000 and
        // 0x2000 in place.
        EXPECT_EQ(out.GetVolume(&left, &right), SOUND_DEVICE_FAILED);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(right, 0);
    }
}

TEST_F(WaveOutTest, FreeChannelsAndNotificationMask) {
    CWaveOut out;
    Open(out, 2);
    out.Attach(ConstantSound(20000, 1), 0);
    out.Attach(ConstantSound(20000, 1), 1);
    out.Start(0);
    EXPECT_EQ(out.FindFreeChannel(), 1);
    out.Start(1);
    EXPECT_EQ(out.FindFreeChannel(), SOUND_NO_FREE_CHANNEL);
    // Channel 0 was started first and is the answer until it stops, so the result is not the most
    // recently started channel.
    EXPECT_EQ(out.GetLastChannel(), 0);
    out.Stop(0);
    EXPECT_EQ(out.GetLastChannel(), 1);
    // With only stops in the mask, the start of channel 0 below goes unrecorded.
    out.SetNotify(&RecordEvent, &events, SOUND_EVENT_STOP);
    events.clear();
    out.Start(0);
    out.Stop(1);
    EXPECT_EQ(events, (std::vector<Event>{{SOUND_EVENT_STOP, 1}}));
    // A null callback turns notification off, whatever the mask says.
    out.SetNotify(nullptr, &events, SOUND_EVENT_STOP);
    out.Stop(0);
    EXPECT_EQ(events.size(), 1u);

    CWaveOut empty;
    // An output with no channels still opens; it just has none to give.
    Open(empty, 0);
    EXPECT_EQ(empty.FindFreeChannel(), SOUND_NO_FREE_CHANNEL);
}

namespace {
// Holds the mix pass inside the capture hook until released.
struct BlockingCapture : ISoundCapture {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    // Only the first call blocks: `entered` stays true, so later passes return at once. The wait
    // lets go of the mutex while it sleeps, which is how the test thread can see `entered` and set
    // `release`.
    void Capture(const void*, DWORD) override {
        std::unique_lock<std::mutex> guard(lock);
        if (entered)
            return;
        entered = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    }
};
} // namespace

TEST_F(WaveOutTest, CloseWaitsForARunningMix) {
    CWaveOut out;
    Open(out);
    HWAVEOUT h = out.GetHandle();
    BlockingCapture capture;
    // Set before the device thread starts, so its first mix already runs into the hook.
    out.SetCaptureHook(&capture);
    std::thread device([&] { NullWaveOutComplete(h); });
    {
        // Waits until the mix is really inside the hook; otherwise Close could run before there is
        // anything to wait for.
        std::unique_lock<std::mutex> guard(capture.lock);
        capture.changed.wait(guard, [&] { return capture.entered; });
    }
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        out.Close();
        closed = true;
    });
    // Gives the closer time to get into Close. A slower start cannot fail the check, as `closed`
    // is set only after Close returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(closed.load());
    {
        // Changed under the mutex the hook waits with, so the wake-up cannot be lost.
        std::lock_guard<std::mutex> guard(capture.lock);
        capture.release = true;
    }
    capture.changed.notify_all();
    device.join();
    closer.join();
    EXPECT_TRUE(closed.load());
    EXPECT_FALSE(out.IsDeviceOpen());
    EXPECT_TRUE(out.WasMissed()); // the buffers the reset returned were not mixed again
    // `capture` is declared after `out` and so is destroyed first; the hook must not be left
    // pointing at it.
    out.SetCaptureHook(nullptr);
}

TEST_F(WaveOutTest, StreamedSoundIsRefilledByUpdate) {
    CWaveOut out;
    Open(out);
    HWAVEOUT h = out.GetHandle();
    TWaveDesc desc;
    desc.data = Samples16(std::vector<std::int16_t>(40000, 0x300));
    CWaveSound* sound = new CWaveSound;
    // A ring smaller than one device buffer: each pass plays what the ring holds.
    ASSERT_EQ(sound->LoadFromFile(new CBytesFile(MakeWave(desc)), true, 4000, 0, 0, WAVE_WHOLE_LENGTH), 1);
    out.Attach(sound, 0);
    out.Start(0);
    NullWaveOutComplete(h);
    auto samples = Samples(NullWaveOutPeek(h, 1));
    // 4000 bytes of mono 16-bit data are 2000 frames, so the mix has sound up to frame 1999 and
    // silence after it.
    EXPECT_EQ(samples[2 * 1999], 0x300);
    EXPECT_EQ(samples[2 * 2000], 0);
    DWORD position = 0;
    out.GetChannelPosition(0, &position);
    // Refills the ring, so the next mix begins with sound again. Running dry has not ended the
    // channel.
    out.Update();
    NullWaveOutComplete(h);
    samples = Samples(NullWaveOutPeek(h, 1));
    EXPECT_EQ(samples[0], 0x300);
    EXPECT_TRUE(out.IsChannelActive(0));
}

// The whole output over SDL's dummy audio driver: mixing runs on the device's
// driver thread while this thread starts, updates, pauses and closes.
TEST(WaveOutSdlTest, PlaysASoundToItsEnd) {
    WaveOutSetBackend(EWaveOutBackend::Sdl);
    CWaveOut out;
    std::vector<Event> events;
    if (out.Init(2, kOutput, 1, -1) != SOUND_OK)
        GTEST_SKIP() << "no SDL audio driver here";
    out.SetNotify(&RecordEvent, &events, SOUND_EVENT_END);
    ASSERT_EQ(out.Attach(ConstantSound(4000, 0x1000), 0), SOUND_OK);
    ASSERT_EQ(out.Attach(ConstantSound(400000, 0x1000), 1), SOUND_OK);
    // A looping sound reaches no end, so the one end event expected below must come from channel
    // 0.
    out.SetLoop(1, true);
    ASSERT_EQ(out.Start(0), SOUND_OK);
    ASSERT_EQ(out.Start(1), SOUND_OK);
    // The deadline keeps a stuck device from hanging the test; `events` is then still empty and
    // the comparison fails.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (events.empty() && std::chrono::steady_clock::now() < until) {
        // The end event is sent from inside this call, on this thread, so `events` needs no lock
        // against the driver thread.
        out.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(events, (std::vector<Event>{{SOUND_EVENT_END, 0}}));
    // Init has already written two silent buffers, so a higher count shows that the device
    // returned some.
    EXPECT_GT(out.GetWrittenCount(), 2u);
    EXPECT_EQ(out.Pause(), SOUND_OK);
    EXPECT_EQ(out.Resume(), SOUND_OK);
    EXPECT_TRUE(out.IsChannelActive(1));
    EXPECT_EQ(out.Close(), SOUND_OK);
}

TEST_F(WaveOutTest, EightBitMonoOutput) {
    CWaveOut out;
    ASSERT_EQ(out.Init(1, 4, 1, -1), SOUND_OK); // 22,050 Hz mono 8-bit
    HWAVEOUT h = out.GetHandle();
    const WAVEHDR* first = NullWaveOutPeek(h, 0);
    ASSERT_EQ(first->dwBufferLength, kFrames);
    // Unsigned 8-bit silence is 128. The cast is needed where char is signed, as 128 would
    // otherwise read as -128.
    for (DWORD i = 0; i < first->dwBufferLength; ++i)
        ASSERT_EQ(std::uint8_t(first->lpData[i]), 128);
    // A stereo 16-bit sound: only its left side reaches a mono output.
    TWaveDesc desc;
    desc.channels = 2;
    // Three frames with left 0x1000 and right 0x7000. An average of both sides would come out 0x40
    // above silence instead of 0x10.
    desc.data = Samples16({0x1000, 0x7000, 0x1000, 0x7000, 0x1000, 0x7000});
    CWaveSound* sound = new CWaveSound;
    ASSERT_EQ(sound->LoadFromFile(new CBytesFile(MakeWave(desc)), true, 0xA0000, 1, 0, WAVE_WHOLE_LENGTH), 1);
    ASSERT_EQ(out.Attach(sound, 0), SOUND_OK);
    out.Start(0);
    NullWaveOutComplete(h);
    const WAVEHDR* mixed = NullWaveOutPeek(h, 1);
    EXPECT_EQ(std::uint8_t(mixed->lpData[0]), 128 + 0x10);
    EXPECT_EQ(std::uint8_t(mixed->lpData[2]), 128 + 0x10);
    // Both rates are equal, so nothing is interpolated: frame 2 has the full level and frame 3 is
    // plain silence.
    EXPECT_EQ(std::uint8_t(mixed->lpData[3]), 128);
}

namespace {
// Runs inside Update, so the output is closed while its own call is still on the stack. The flag
// is set after Close, which also shows that Close returned.
void CloseOnEnd(CSoundManager* manager, int event, int, void* argument) {
    if (event == SOUND_EVENT_END) {
        manager->Close();
        *static_cast<bool*>(argument) = true;
    }
}
} // namespace

// A notification may close the output, while the device's driver thread waits
// to mix the next buffer.
TEST(WaveOutSdlTest, CloseFromTheEndNotification) {
    WaveOutSetBackend(EWaveOutBackend::Sdl);
    CWaveOut out;
    bool closed = false;
    if (out.Init(1, kOutput, 1, -1) != SOUND_OK)
        GTEST_SKIP() << "no SDL audio driver here";
    out.SetNotify(&CloseOnEnd, &closed, SOUND_EVENT_END);
    ASSERT_EQ(out.Attach(ConstantSound(2000, 0x1000), 0), SOUND_OK);
    ASSERT_EQ(out.Start(0), SOUND_OK);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The flag ends the loop, so Update is not called again on the closed output.
    while (!closed && std::chrono::steady_clock::now() < until) {
        out.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(closed);
    EXPECT_FALSE(out.IsDeviceOpen());
}

// The unnamed slots of the player: slots 6, 14 and 15 are not supported, open
// or not; slot 17 keeps the one value it is given.
TEST_F(WaveOutTest, UnnamedSlotsAnswerAsTheirTable) {
    for (bool open : {false, true}) {
        CWaveOut out;
        if (open)
            Open(out);
        // The calls go through the base class, as from code that knows only CSoundManager.
        CSoundManager& manager = out;
        EXPECT_EQ(manager.LoadStaticSound(nullptr), SOUND_NOT_SUPPORTED) << open;
        EXPECT_EQ(manager.UnloadStaticSound(nullptr), SOUND_NOT_SUPPORTED) << open;
        EXPECT_EQ(manager.Reserved6(), SOUND_NOT_SUPPORTED) << open;
        EXPECT_EQ(manager.GetValue(), 0u);
        // All bits set and 0 come back like any other number, and each value replaces the one
        // before.
        for (DWORD value : {DWORD(7), DWORD(0xFFFFFFFF), DWORD(0)}) {
            manager.SetValue(value);
            EXPECT_EQ(manager.GetValue(), value);
        }
        // The value changes nothing else.
        if (open) {
            EXPECT_TRUE(out.IsOpen());
            EXPECT_EQ(out.GetChannelCount(), 4);
        }
    }
}
