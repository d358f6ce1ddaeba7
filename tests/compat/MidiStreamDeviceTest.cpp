#include "compat/MidiStreamDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Returned {
    std::mutex lock;
    std::vector<MIDIHDR*> done;
    std::vector<std::thread::id> threads;
};

void Record(HMIDIOUT, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
    if (msg != MOM_DONE)
        return;
    Returned* r = reinterpret_cast<Returned*>(instance);
    std::lock_guard<std::mutex> guard(r->lock);
    r->done.push_back(reinterpret_cast<MIDIHDR*>(p1));
    r->threads.push_back(std::this_thread::get_id());
}

// A buffer of stream events: (delta, event) pairs.
struct Events {
    std::vector<DWORD> words;
    Events& Add(DWORD delta, DWORD event) {
        words.insert(words.end(), {delta, 0, event});
        return *this;
    }
    MIDIHDR Header() {
        MIDIHDR h{};
        h.lpData = reinterpret_cast<char*>(words.data());
        h.dwBufferLength = h.dwBytesRecorded = DWORD(words.size() * 4);
        return h;
    }
};

// Waits until a buffer came back, for at most ten seconds.
void WaitForReturn(Returned& r) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(r.lock);
            if (!r.done.empty())
                return;
        }
        if (std::chrono::steady_clock::now() > until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

HMIDISTRM Open(Returned* r) {
    HMIDISTRM h = nullptr;
    UINT device = MIDI_MAPPER;
    EXPECT_EQ(midiStreamOpen(&h, &device, 1, reinterpret_cast<DWORD_PTR>(&Record),
                             reinterpret_cast<DWORD_PTR>(r), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    return h;
}

} // namespace

TEST(MidiStreamNull, PlaysBuffersByItsClock) {
    MidiOutSetBackend(EMidiBackend::Null);
    Returned r;
    HMIDISTRM h = Open(&r);
    ASSERT_NE(h, nullptr);
    MIDIPROPTIMEDIV div{sizeof div, 100};
    ASSERT_EQ(midiStreamProperty(h, reinterpret_cast<BYTE*>(&div), MIDIPROP_SET | MIDIPROP_TIMEDIV),
              MMSYSERR_NOERROR);
    div.dwTimeDiv = 0;
    ASSERT_EQ(midiStreamProperty(h, reinterpret_cast<BYTE*>(&div), MIDIPROP_GET | MIDIPROP_TIMEDIV),
              MMSYSERR_NOERROR);
    EXPECT_EQ(div.dwTimeDiv, 100u);

    // 100 ticks per quarter at 500,000 us: 5 ms per tick; the tempo doubles after the second note.
    Events a;
    a.Add(0, 0x00644090).Add(100, 0x00644190).Add(0, (DWORD(MEVT_TEMPO) << 24) | 250000).Add(100, 0x00644290);
    Events b;
    const DWORD sysex = 0xF7107FF0; // F0 7F 10 F7
    b.Add(100, MEVT_F_LONG | (DWORD(MEVT_LONGMSG) << 24) | 4);
    b.words.push_back(sysex);
    MIDIHDR ha = a.Header(), hb = b.Header();
    EXPECT_EQ(midiStreamOut(h, &ha, sizeof ha), MIDIERR_UNPREPARED);
    ASSERT_EQ(midiOutPrepareHeader(reinterpret_cast<HMIDIOUT>(h), &ha, sizeof ha), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutPrepareHeader(reinterpret_cast<HMIDIOUT>(h), &hb, sizeof hb), MMSYSERR_NOERROR);
    ASSERT_EQ(midiStreamOut(h, &ha, sizeof ha), MMSYSERR_NOERROR);
    ASSERT_EQ(midiStreamOut(h, &hb, sizeof hb), MMSYSERR_NOERROR);
    // Paused until restarted.
    EXPECT_EQ(NullMidiStreamAdvance(h, 1000), 0);
    ASSERT_EQ(midiStreamRestart(h), MMSYSERR_NOERROR);
    EXPECT_EQ(NullMidiStreamAdvance(h, 499), 1);
    EXPECT_EQ(NullMidiStreamAdvance(h, 1), 2); // the second note and the tempo at 500 ms
    EXPECT_EQ(NullMidiStreamAdvance(h, 250), 1);
    EXPECT_EQ(r.done, std::vector<MIDIHDR*>{&ha});
    EXPECT_TRUE(ha.dwFlags & MHDR_DONE);
    EXPECT_EQ(midiOutUnprepareHeader(reinterpret_cast<HMIDIOUT>(h), &hb, sizeof hb), MIDIERR_STILLPLAYING);
    EXPECT_EQ(midiStreamClose(h), MIDIERR_STILLPLAYING);
    std::vector<TNullMidiEvent> played;
    EXPECT_EQ(NullMidiStreamAdvance(h, 250, &played), 1);
    // Every event played so far: three notes, the tempo, the long message.
    ASSERT_EQ(played.size(), 5u);
    const std::uint64_t times[] = {0, 500000, 500000, 750000, 1000000};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(played[std::size_t(i)].qwMicroseconds, times[i]) << i;
    EXPECT_EQ(played[4].data, (std::vector<BYTE>{0xF0, 0x7F, 0x10, 0xF7}));
    auto earlier = NullMidiStreamTakeEvents(h);
    EXPECT_TRUE(earlier.empty()); // moved out already
    EXPECT_EQ(r.done, (std::vector<MIDIHDR*>{&ha, &hb}));

    // Stop returns what is queued and sets the clock back.
    Events c;
    c.Add(1000, 0x00644390);
    MIDIHDR hc = c.Header();
    midiOutPrepareHeader(reinterpret_cast<HMIDIOUT>(h), &hc, sizeof hc);
    midiStreamOut(h, &hc, sizeof hc);
    EXPECT_EQ(NullMidiStreamQueued(h), 1);
    ASSERT_EQ(midiStreamStop(h), MMSYSERR_NOERROR);
    EXPECT_EQ(NullMidiStreamQueued(h), 0);
    EXPECT_EQ(r.done.back(), &hc);
    DWORD volume = 0;
    ASSERT_EQ(midiOutSetVolume(reinterpret_cast<HMIDIOUT>(h), 0x80008000u), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutGetVolume(reinterpret_cast<HMIDIOUT>(h), &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x80008000u);
    EXPECT_EQ(midiStreamClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(midiStreamRestart(h), MMSYSERR_INVALHANDLE);
    MidiOutSetBackend(EMidiBackend::Synth);
}

TEST(MidiStreamNull, DamagedBuffersEndWithoutOverread) {
    MidiOutSetBackend(EMidiBackend::Null);
    Returned r;
    HMIDISTRM h = Open(&r);
    // A long event claiming more bytes than the buffer holds, and a buffer cut mid-event.
    Events a;
    a.Add(0, 0x00644090).Add(0, MEVT_F_LONG | (DWORD(MEVT_LONGMSG) << 24) | 500);
    Events b;
    b.Add(0, 0x00644090);
    MIDIHDR ha = a.Header(), hb = b.Header();
    hb.dwBytesRecorded = 8;
    for (MIDIHDR* hdr : {&ha, &hb}) {
        midiOutPrepareHeader(reinterpret_cast<HMIDIOUT>(h), hdr, sizeof *hdr);
        midiStreamOut(h, hdr, sizeof *hdr);
    }
    midiStreamRestart(h);
    EXPECT_EQ(NullMidiStreamAdvance(h, 10), 1);
    EXPECT_EQ(r.done, (std::vector<MIDIHDR*>{&ha, &hb}));
    EXPECT_EQ(midiStreamClose(h), MMSYSERR_NOERROR);
    MidiOutSetBackend(EMidiBackend::Synth);
}

// The synthesizer over SDL's dummy audio driver, where FluidSynth and a sound
// font are installed: its clock runs by itself and buffers come back on its
// driver thread. The synthesizer is made once: a stream closed at once (while
// the font may still be read) leaves it to the streams after it, which take it
// over (still reading, or ready and reset) and play alike.
TEST(MidiStreamSynth, PlaysShortStreamsOneAfterTheOther) {
    MidiOutSetBackend(EMidiBackend::Synth);
    if (!MidiSynthAvailable())
        GTEST_SKIP() << "no synthesizer here";
    auto open = [](Returned* r, HMIDISTRM* h) {
        UINT device = 0;
        return midiStreamOpen(h, &device, 1, reinterpret_cast<DWORD_PTR>(&Record),
                              reinterpret_cast<DWORD_PTR>(r), CALLBACK_FUNCTION);
    };
    Returned first;
    HMIDISTRM h = nullptr;
    if (open(&first, &h) != MMSYSERR_NOERROR)
        GTEST_SKIP() << "no audio output here";
    MIDIOUTCAPS caps{};
    ASSERT_EQ(midiOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "FluidSynth GM synthesizer");
    EXPECT_EQ(midiStreamClose(h), MMSYSERR_NOERROR);
    for (int song = 0; song < 2; ++song) {
        SCOPED_TRACE(song);
        Returned r;
        ASSERT_EQ(open(&r, &h), MMSYSERR_NOERROR);
        Events e;
        e.Add(0, 0x00C0).Add(0, 0x00644090).Add(24, 0x00004080);
        MIDIHDR header = e.Header();
        midiOutPrepareHeader(reinterpret_cast<HMIDIOUT>(h), &header, sizeof header);
        ASSERT_EQ(midiStreamOut(h, &header, sizeof header), MMSYSERR_NOERROR);
        midiOutSetVolume(reinterpret_cast<HMIDIOUT>(h), 0x40004000u);
        ASSERT_EQ(midiStreamRestart(h), MMSYSERR_NOERROR);
        WaitForReturn(r);
        midiStreamStop(h);
        {
            std::lock_guard<std::mutex> guard(r.lock);
            ASSERT_EQ(r.done.size(), 1u);
            EXPECT_EQ(r.done[0], &header);
            EXPECT_NE(r.threads[0], std::this_thread::get_id());
        }
        EXPECT_EQ(midiStreamClose(h), MMSYSERR_NOERROR);
    }
}
