// The MIDI stream entry points: stream properties, running and stopping, and
// volume over the shared device skeleton; the back ends live in
// MidiStreamSynth.cpp and MidiStreamNull.cpp.
#include "compat/MidiStreamDevice.h"

#include "compat/MidiStreamBackend.h"

#include <cstring>

namespace {

// Consulted when a stream is opened; streams already open keep the back end they were given.
struct TMidiState {
    std::mutex lock;
    EMidiBackend backend = EMidiBackend::Synth;
};

TMidiState& State() {
    static TMidiState state;
    return state;
}

// MidiSynthAvailable runs with the lock held, so it must not take this lock itself.
bool UseSynth() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().backend == EMidiBackend::Synth && MidiSynthAvailable();
}

} // namespace

CAudioDeviceRegistry<HMIDISTRM__>& MidiStreams() {
    static CAudioDeviceRegistry<HMIDISTRM__> streams;
    return streams;
}

void MidiOutSetBackend(EMidiBackend backend) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().backend = backend;
}

bool MidiSynthAvailable() {
    return SynthMidiStreamAvailable();
}

UINT midiOutGetNumDevs() {
    return 1;
}

MMRESULT midiOutGetDevCaps(UINT uDeviceID, MIDIOUTCAPS* pCaps, UINT cbCaps) {
    if (!pCaps || cbCaps < sizeof(MIDIOUTCAPS))
        return MMSYSERR_INVALPARAM;
    // MIDI_MAPPER is the largest UINT and would fail the range check, so it is let through first.
    // The only other valid id is 0.
    if (uDeviceID != MIDI_MAPPER && uDeviceID >= midiOutGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    std::memset(pCaps, 0, sizeof *pCaps);
    pCaps->vDriverVersion = 0x0100;
    pCaps->wVoices = 64;
    pCaps->wNotes = 64;
    pCaps->wChannelMask = 0xFFFF;
    pCaps->dwSupport = MIDICAPS_VOLUME | MIDICAPS_LRVOLUME | MIDICAPS_STREAM;
    // Names the device that a stream opened now would get, so the answer can change after
    // MidiOutSetBackend.
    const char* name = UseSynth() ? "FluidSynth GM synthesizer" : "Null MIDI output";
    if (uDeviceID == MIDI_MAPPER) {
        name = "MIDI mapper";
        pCaps->wTechnology = MOD_MAPPER;
    } else {
        pCaps->wTechnology = MOD_SYNTH;
    }
    // The last byte is left out of the copy and stays 0 from the memset, which keeps a long name
    // terminated.
    std::strncpy(pCaps->szPname, name, MAXPNAMELEN - 1);
    return MMSYSERR_NOERROR;
}

MMRESULT midiStreamOpen(HMIDISTRM* phms, UINT* puDeviceID, DWORD cMidi, DWORD_PTR dwCallback,
                        DWORD_PTR dwInstance, DWORD fdwOpen) {
    if (!phms || cMidi != 1)
        return MMSYSERR_INVALPARAM;
    const UINT device = puDeviceID ? *puDeviceID : MIDI_MAPPER;
    if (device != MIDI_MAPPER && device >= midiOutGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    auto dev = std::make_shared<HMIDISTRM__>();
    // Compared in full, so a callback type that shares only some of these bits is not taken for a
    // function.
    if ((fdwOpen & CALLBACK_FUNCTION) == CALLBACK_FUNCTION)
        dev->pCallback = reinterpret_cast<MIDIOUTCALLBACK>(dwCallback);
    dev->dwInstance = dwInstance;
    if (UseSynth())
        dev->backend = MakeSynthMidiStream();
    // Reached with no back end when the null device was chosen or the synthesizer is unavailable.
    if (!dev->backend)
        dev->backend = MakeNullMidiStream();
    // Opened before the stream is registered: on failure the caller's handle is left untouched and
    // the stream is dropped. The error is returned rather than retried on the null device.
    const MMRESULT result = dev->backend->Open(dev.get());
    if (result != MMSYSERR_NOERROR)
        return result;
    *phms = dev.get();
    MidiStreams().Open(dev);
    return MMSYSERR_NOERROR;
}

MMRESULT midiStreamClose(HMIDISTRM hms) {
    return MidiStreams().Close(hms);
}

// Reads or sets the two values that turn ticks into time. At tempo 500000 and division 96, a delta
// of 96 ticks lasts 96 * 500000 / 96 = 500000 microseconds. With both property bits given, the
// time division is used; with both SET and GET, it is set.
MMRESULT midiStreamProperty(HMIDISTRM hms, BYTE* pPropData, DWORD dwProperty) {
    // The shared pointer keeps the stream alive to the end of this call, even if another thread
    // closes it meanwhile.
    std::shared_ptr<HMIDISTRM__> dev = MidiStreams().Find(hms);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (!pPropData)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(dev->lock);
    DWORD* value = nullptr;
    if (dwProperty & MIDIPROP_TIMEDIV)
        value = &dev->dwTimeDiv;
    else if (dwProperty & MIDIPROP_TEMPO)
        value = &dev->dwTempo;
    else
        return MMSYSERR_INVALPARAM;
    // The caller's property record (size, value) in host order.
    DWORD prop[2];
    std::memcpy(prop, pPropData, sizeof prop);
    if (dwProperty & MIDIPROP_SET) {
        // A tempo of 0 would make every delta last no time, so that all queued events fell due at
        // once.
        if (prop[1] == 0)
            return MMSYSERR_INVALPARAM;
        *value = prop[1];
    } else if (dwProperty & MIDIPROP_GET) {
        prop[1] = *value;
        std::memcpy(pPropData, prop, sizeof prop);
    } else {
        return MMSYSERR_INVALFLAG;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT hmo, MIDIHDR* pmh, UINT cbmh) {
    return MidiStreams().Prepare(hmo, pmh, cbmh);
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT hmo, MIDIHDR* pmh, UINT cbmh) {
    return MidiStreams().Unprepare(hmo, pmh, cbmh);
}

MMRESULT midiStreamOut(HMIDISTRM hms, MIDIHDR* pmh, UINT cbmh) {
    return MidiStreams().Enqueue(hms, pmh, cbmh);
}

// Only raises the flag that the back ends check before playing. After a pause the music goes on
// from the kept offset and clock.
MMRESULT midiStreamRestart(HMIDISTRM hms) {
    std::shared_ptr<HMIDISTRM__> dev = MidiStreams().Find(hms);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(dev->lock);
    dev->bRunning = true;
    return MMSYSERR_NOERROR;
}

MMRESULT midiStreamPause(HMIDISTRM hms) {
    std::shared_ptr<HMIDISTRM__> dev = MidiStreams().Find(hms);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(dev->lock);
    dev->bRunning = false;
    // Needed because the note-off events of sounding notes may still be in the queue, which no
    // longer advances.
    dev->backend->AllNotesOff();
    return MMSYSERR_NOERROR;
}

// Unlike a pause, this gives up the queue and the position; tempo and time division stay as they
// were last set.
MMRESULT midiStreamStop(HMIDISTRM hms) {
    std::shared_ptr<HMIDISTRM__> dev = MidiStreams().Find(hms);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::unique_lock<std::mutex> guard(dev->lock);
    dev->bRunning = false;
    dev->backend->AllNotesOff();
    std::vector<MIDIHDR*> finished;
    dev->RetireAll(finished);
    // The offset belongs to the front buffer, which has just been retired; the next one must be
    // read from its start.
    dev->dwOffset = 0;
    dev->qwLast = 0;
    dev->qwNow = 0;
    // The synthesizer computes qwNow from its own sample count, so clearing qwNow alone would be
    // undone at the next block.
    dev->backend->Rewind();
    // Comes last, so a buffer queued again by a callback meets a stream already back at time 0.
    dev->Deliver(guard, finished);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT hmo) {
    return midiStreamStop(reinterpret_cast<HMIDISTRM>(hmo));
}

MMRESULT midiOutSetVolume(HMIDIOUT hmo, DWORD dwVolume) {
    std::shared_ptr<HMIDISTRM__> dev = MidiStreams().Find(hmo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(dev->lock);
    // Kept as given, so midiOutGetVolume returns the same word whatever the back end makes of it.
    dev->dwVolume = dwVolume;
    dev->backend->SetVolume(dwVolume);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetVolume(HMIDIOUT hmo, DWORD* pdwVolume) {
    std::shared_ptr<HMIDISTRM__> dev = MidiStreams().Find(hmo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (!pdwVolume)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(dev->lock);
    *pdwVolume = dev->dwVolume;
    return MMSYSERR_NOERROR;
}
