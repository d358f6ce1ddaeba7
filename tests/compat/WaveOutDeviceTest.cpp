/*
 * Runs the wave-out calls against two backends. The null backend plays nothing by itself: a test
 * writes buffers, then says how many bytes to play, so positions and finished buffers can be
 * checked exactly. The SDL backend plays on its own, so its test waits for the buffers to come
 * back. Both report through the same callback, which gets a Recorder as its instance value. The
 * chosen backend and its capabilities outlast a device, which is why the fixture sets them before
 * and after each test.
 */
#include "compat/WaveOutDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Collects what the callback reports. The lock is needed because the SDL device calls from its own
// thread while the test reads the lists.
struct Recorder {
    std::mutex lock;
    std::vector<WAVEHDR*> done;
    std::vector<std::thread::id> threads;
    int opens = 0;
    int closes = 0;
};

// The instance value is the address passed to waveOutOpen, so the Recorder must outlive the
// device. For WOM_DONE the first parameter is the header that was finished.
void Record(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
    Recorder* r = reinterpret_cast<Recorder*>(instance);
    std::lock_guard<std::mutex> guard(r->lock);
    if (msg == WOM_DONE) {
        r->done.push_back(reinterpret_cast<WAVEHDR*>(p1));
        r->threads.push_back(std::this_thread::get_id());
    } else if (msg == WOM_OPEN) {
        ++r->opens;
    } else if (msg == WOM_CLOSE) {
        ++r->closes;
    }
}

WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    // The derived fields must agree with the rest: 2 channels of 16 bits give 4 bytes a frame, and
    // at 22050 Hz that is 88200 bytes a second.
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

struct NullBackend : ::testing::Test {
    void SetUp() override {
        WaveOutSetBackend(EWaveOutBackend::Null);
        NullWaveOutSetCaps(WAVE_FORMAT_ALL, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
    }
    void TearDown() override {
        // A test may have narrowed the capabilities, so the full set is restored while the null
        // backend is still selected.
        NullWaveOutSetCaps(WAVE_FORMAT_ALL, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
        WaveOutSetBackend(EWaveOutBackend::Sdl);
    }
};

} // namespace

TEST_F(NullBackend, BuffersPlayInOrderAndMoveThePosition) {
    Recorder rec;
    HWAVEOUT h = nullptr;
    const WAVEFORMATEX f = Pcm(22050, 2, 16);
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&Record),
                          reinterpret_cast<DWORD_PTR>(&rec), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // The open notice has arrived by the time waveOutOpen returns.
    EXPECT_EQ(rec.opens, 1);
    std::vector<char> a(400), b(400);
    WAVEHDR ha{}, hb{};
    ha.lpData = a.data();
    ha.dwBufferLength = 400;
    hb.lpData = b.data();
    hb.dwBufferLength = 400;
    // A header must be prepared before it can be queued, and once queued it cannot be unprepared.
    EXPECT_EQ(waveOutWrite(h, &ha, sizeof ha), WAVERR_UNPREPARED);
    ASSERT_EQ(waveOutPrepareHeader(h, &ha, sizeof ha), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutPrepareHeader(h, &hb, sizeof hb), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &ha, sizeof ha), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &hb, sizeof hb), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutUnprepareHeader(h, &ha, sizeof ha), WAVERR_STILLPLAYING);
    EXPECT_EQ(NullWaveOutQueued(h), 2);
    EXPECT_EQ(NullWaveOutPeek(h, 1), &hb);

    // Plays 100 of the first buffer's 400 bytes; the result counts finished buffers, so it is 0.
    EXPECT_EQ(NullWaveOutPlay(h, 100), 0);
    MMTIME t{};
    t.wType = TIME_SAMPLES;
    ASSERT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
    // 100 bytes at 4 bytes a frame are 25 samples.
    EXPECT_EQ(t.u.sample, 25u);
    // The first 300 of these bytes finish ha and the other 200 go into hb, so one buffer is done
    // and the position stands at 600 bytes.
    EXPECT_EQ(NullWaveOutPlay(h, 500), 1);
    EXPECT_EQ(rec.done, std::vector<WAVEHDR*>{&ha});
    EXPECT_TRUE(ha.dwFlags & WHDR_DONE);
    EXPECT_FALSE(ha.dwFlags & WHDR_INQUEUE);
    t.wType = TIME_BYTES;
    waveOutGetPosition(h, &t, sizeof t);
    EXPECT_EQ(t.u.cb, 600u);

    // Half of hb is still to play, and a device with queued buffers refuses to close.
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    // Reset returns what is queued and sets the position back to 0.
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(rec.done, (std::vector<WAVEHDR*>{&ha, &hb}));
    waveOutGetPosition(h, &t, sizeof t);
    EXPECT_EQ(t.u.cb, 0u);
    EXPECT_EQ(waveOutUnprepareHeader(h, &hb, sizeof hb), MMSYSERR_NOERROR);

    DWORD volume = 0;
    // The two 16-bit halves are the left and right volume; different values show that neither
    // overwrites the other.
    ASSERT_EQ(waveOutSetVolume(h, 0x12345678), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutGetVolume(h, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x12345678u);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(rec.closes, 1);
    // After the close the handle itself is refused, although ha is still prepared.
    EXPECT_EQ(waveOutWrite(h, &ha, sizeof ha), MMSYSERR_INVALHANDLE);
}

TEST_F(NullBackend, FormatsAndCaps) {
    HWAVEOUT h = nullptr;
    WAVEFORMATEX f = Pcm(22050, 2, 24);
    EXPECT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    f = Pcm(22050, 2, 16);
    EXPECT_EQ(waveOutOpen(&h, 5, &f, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    NullWaveOutSetCaps(1u << 7, WAVECAPS_VOLUME); // 22 kHz stereo 16-bit only
    WAVEOUTCAPS caps{};
    ASSERT_EQ(waveOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.dwFormats, 1u << 7);
    EXPECT_EQ(caps.dwSupport, WAVECAPS_VOLUME);
    // A query checks the format without opening a device, so there is no handle to return and the
    // pointer may be null.
    EXPECT_EQ(waveOutOpen(nullptr, 0, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    WAVEFORMATEX other = Pcm(44100, 2, 16);
    EXPECT_EQ(waveOutOpen(&h, 0, &other, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    // The forced failure is used up by one open; the next one with the same arguments works.
    NullWaveOutFailNextOpen(MMSYSERR_ALLOCATED);
    EXPECT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    ASSERT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// The SDL device over SDL's dummy driver: finished buffers come back on the
// device's driver thread, in order.
TEST(WaveOutSdl, ReturnsBuffersOnItsDriverThread) {
    WaveOutSetBackend(EWaveOutBackend::Sdl);
    Recorder rec;
    HWAVEOUT h = nullptr;
    const WAVEFORMATEX f = Pcm(11025, 1, 8);
    const MMRESULT opened = waveOutOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&Record),
                                        reinterpret_cast<DWORD_PTR>(&rec), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR)
        GTEST_SKIP() << "no SDL audio driver here";
    // 8-bit samples are unsigned, so 128 is silence.
    std::vector<char> a(256, char(128)), b(256, char(128));
    WAVEHDR ha{}, hb{};
    ha.lpData = a.data();
    ha.dwBufferLength = 256;
    hb.lpData = b.data();
    hb.dwBufferLength = 256;
    waveOutPrepareHeader(h, &ha, sizeof ha);
    waveOutPrepareHeader(h, &hb, sizeof hb);
    ASSERT_EQ(waveOutWrite(h, &ha, sizeof ha), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &hb, sizeof hb), MMSYSERR_NOERROR);
    // Each buffer lasts about 23 ms (256 bytes at 11025 a second), so the limit matters just when
    // the device stalls.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            // Held for the look at the list and released before the sleep, so that the driver
            // thread can record.
            std::lock_guard<std::mutex> guard(rec.lock);
            if (rec.done.size() >= 2)
                break;
        }
        if (std::chrono::steady_clock::now() > until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Hands back anything still queued, without which the close would be refused. It runs with the
    // lock released, since the callback takes that lock.
    waveOutReset(h);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    std::lock_guard<std::mutex> guard(rec.lock);
    ASSERT_EQ(rec.done.size(), 2u);
    EXPECT_EQ(rec.done[0], &ha);
    EXPECT_EQ(rec.done[1], &hb);
    EXPECT_NE(rec.threads[0], std::this_thread::get_id());
}
