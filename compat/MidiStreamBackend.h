// Inside the MIDI stream device: the open stream, the event player the back
// ends share, and the back ends (the FluidSynth synthesizer in
// MidiStreamSynth.cpp, the null device in MidiStreamNull.cpp).
#pragma once

#include "compat/AudioDevice.h"
#include "compat/MidiStreamDevice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

struct HMIDISTRM__;

// A back end is made for one stream and lives as long as it. The calls other
// than Open are made under the stream's lock.
class CMidiStreamBackend : public CAudioBackend {
public:
    // Sets up the output for `dev`, whose callback is set.
    virtual MMRESULT Open(HMIDISTRM__* dev) = 0;
    // Silences every sounding note (pause, stop, reset).
    virtual void AllNotesOff() {}
    // Follows a volume change of the stream.
    virtual void SetVolume(DWORD) {}
    // The stream clock went back to 0 (stop, reset).
    virtual void Rewind() {}
};

struct TMidiStreamTraits {
    using THeader = MIDIHDR;
    using THandle = HMIDIOUT;
    using TCallback = MIDIOUTCALLBACK;
    using TBackend = CMidiStreamBackend;
    static constexpr DWORD kPrepared = MHDR_PREPARED;
    static constexpr DWORD kInQueue = MHDR_INQUEUE;
    static constexpr DWORD kDone = MHDR_DONE;
    static constexpr UINT kMsgOpen = MOM_OPEN;
    static constexpr UINT kMsgClose = MOM_CLOSE;
    static constexpr UINT kMsgDone = MOM_DONE;
    static constexpr MMRESULT kUnprepared = MIDIERR_UNPREPARED;
    static constexpr MMRESULT kStillPlaying = MIDIERR_STILLPLAYING;
    static HMIDIOUT Handle(CAudioDevice<TMidiStreamTraits>* dev);
};

struct HMIDISTRM__ : CAudioDevice<TMidiStreamTraits> {
    DWORD dwOffset = 0; // the next event of the oldest buffer
    bool bRunning = false;
    DWORD dwTimeDiv = 96;
    DWORD dwTempo = 500000;
    std::uint64_t qwLast = 0; // stream time of the last event played, in microseconds x time division
    std::uint64_t qwNow = 0;  // stream clock in microseconds
    std::vector<TNullMidiEvent> played; // null device: what it played
};

// The callback receives the stream as a MIDI output handle.
inline HMIDIOUT TMidiStreamTraits::Handle(CAudioDevice<TMidiStreamTraits>* dev) {
    return reinterpret_cast<HMIDIOUT>(static_cast<HMIDISTRM__*>(dev));
}

// The open streams.
CAudioDeviceRegistry<HMIDISTRM__>& MidiStreams();

// Plays the queued events that are due at the stream clock, in order, handing
// each to `sink`(microseconds, event word, long data, long length). Buffers
// played to their end go to `finished`; so does a buffer whose next event is
// cut off by its end. Returns the number of events played. Called under the
// stream's lock.
template <class TSink>
int MidiStreamPlayDue(HMIDISTRM__* dev, std::vector<MIDIHDR*>& finished, TSink&& sink) {
    const std::uint64_t division = std::max<DWORD>(dev->dwTimeDiv, 1);
    const std::uint64_t limit = dev->qwNow * division;
    int count = 0;
    while (!dev->queue.empty()) {
        MIDIHDR* hdr = dev->queue.front();
        const DWORD recorded = std::min(hdr->dwBytesRecorded, hdr->dwBufferLength);
        if (std::uint64_t(dev->dwOffset) + MIDIEVENT_BYTES > recorded) {
            dev->dwOffset = 0;
            dev->RetireFront(finished);
            continue;
        }
        // The events are the caller's MIDIEVENT records, in host order.
        const BYTE* p = reinterpret_cast<const BYTE*>(hdr->lpData) + dev->dwOffset;
        DWORD delta, event;
        std::memcpy(&delta, p, 4);
        std::memcpy(&event, p + 8, 4);
        DWORD size = MIDIEVENT_BYTES;
        DWORD length = 0;
        if (event & MEVT_F_LONG) {
            length = MEVT_EVENTPARM(event);
            size += (length + 3) & ~3u;
            if (std::uint64_t(dev->dwOffset) + size > recorded) {
                dev->dwOffset = 0;
                dev->RetireFront(finished);
                continue;
            }
        }
        const std::uint64_t due = dev->qwLast + std::uint64_t(delta) * dev->dwTempo;
        if (due > limit)
            break;
        dev->qwLast = due;
        dev->dwOffset += size;
        if (!(event & MEVT_F_LONG) && MEVT_EVENTTYPE(event) == MEVT_TEMPO && MEVT_EVENTPARM(event) != 0)
            dev->dwTempo = MEVT_EVENTPARM(event);
        sink(due / division, event, p + MIDIEVENT_BYTES, length);
        ++count;
    }
    return count;
}

// The synthesizer: null when FluidSynth is not built in.
std::unique_ptr<CMidiStreamBackend> MakeSynthMidiStream();
// True when FluidSynth is built in and a sound font is installed.
bool SynthMidiStreamAvailable();

// The null device.
std::unique_ptr<CMidiStreamBackend> MakeNullMidiStream();
