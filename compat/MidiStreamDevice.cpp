#include "compat/MidiStreamDevice.h"

#include <SDL.h>
#ifdef QUOR_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct HMIDISTRM__ {
    bool bNull = true;
    MIDIOUTCALLBACK pCallback = nullptr;
    DWORD_PTR dwInstance = 0;
    DWORD dwVolume = 0xFFFFFFFFu;

    std::mutex lock;
    std::deque<MIDIHDR*> queue; // buffers in play order
    DWORD dwOffset = 0;         // the next event of the oldest buffer
    bool bRunning = false;
    DWORD dwTimeDiv = 96;
    DWORD dwTempo = 500000;
    std::uint64_t qwLast = 0; // stream time of the last event played, in microseconds x time division
    std::uint64_t qwNow = 0;  // stream clock in microseconds

    // Null device: what it played.
    std::vector<TNullMidiEvent> played;

    // Synthesizer: FluidSynth heard through SDL audio; finished buffers wait
    // in `done` for the driver thread.
#ifdef QUOR_HAVE_FLUIDSYNTH
    fluid_settings_t* pSettings = nullptr;
    fluid_synth_t* pSynth = nullptr;
#endif
    SDL_AudioDeviceID sdlDevice = 0;
    std::uint64_t qwSamples = 0; // samples rendered while running
    std::deque<MIDIHDR*> done;
    std::condition_variable wake;
    bool bQuit = false;
    std::thread driver;
};

namespace {

constexpr int kSynthRate = 44100;
constexpr int kSynthBlock = 64; // frames rendered between two looks at the event queue

struct TMidiState {
    std::mutex lock;
    EMidiBackend backend = EMidiBackend::Synth;
    std::map<HMIDISTRM, std::shared_ptr<HMIDISTRM__>> streams;
};

TMidiState& State() {
    static TMidiState state;
    return state;
}

std::shared_ptr<HMIDISTRM__> Find(const void* handle) {
    TMidiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.streams.find(static_cast<HMIDISTRM>(const_cast<void*>(handle)));
    return it == s.streams.end() ? nullptr : it->second;
}

void Notify(HMIDISTRM__* dev, UINT msg, DWORD_PTR p1) {
    if (dev->pCallback)
        dev->pCallback(reinterpret_cast<HMIDIOUT>(dev), msg, dev->dwInstance, p1, 0);
}

const char* FindSoundFont() {
    static const char* const kCandidates[] = {
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    };
    for (const char* path : kCandidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec))
            return path;
    }
    return nullptr;
}

void Finish(HMIDISTRM__* dev, std::vector<MIDIHDR*>& finished) {
    MIDIHDR* hdr = dev->queue.front();
    dev->queue.pop_front();
    dev->dwOffset = 0;
    hdr->dwFlags = (hdr->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    finished.push_back(hdr);
}

// Plays the queued events that are due at the stream clock, in order, handing
// each to `sink`(microseconds, event word, long data, long length). Buffers
// played to their end go to `finished`. Called under the stream's lock.
template <class TSink> int PlayDue(HMIDISTRM__* dev, std::vector<MIDIHDR*>& finished, TSink&& sink) {
    const std::uint64_t division = std::max<DWORD>(dev->dwTimeDiv, 1);
    const std::uint64_t limit = dev->qwNow * division;
    int count = 0;
    while (!dev->queue.empty()) {
        MIDIHDR* hdr = dev->queue.front();
        const DWORD recorded = std::min(hdr->dwBytesRecorded, hdr->dwBufferLength);
        if (std::uint64_t(dev->dwOffset) + MIDIEVENT_BYTES > recorded) {
            Finish(dev, finished);
            continue;
        }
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
                Finish(dev, finished); // a long event cut off by the buffer's end ends the buffer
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

// Returns every queued buffer and sets the stream clock back to 0. Called under the stream's lock.
void ReturnAll(HMIDISTRM__* dev, std::vector<MIDIHDR*>& finished) {
    while (!dev->queue.empty())
        Finish(dev, finished);
    dev->qwLast = 0;
    dev->qwNow = 0;
    dev->qwSamples = 0;
}

#ifdef QUOR_HAVE_FLUIDSYNTH
void Dispatch(fluid_synth_t* synth, DWORD event, const BYTE* data, DWORD length) {
    if (event & MEVT_F_LONG) {
        if (MEVT_EVENTTYPE(event) == MEVT_LONGMSG && length >= 2 && data[0] == 0xF0) {
            const int body = int(length) - (data[length - 1] == 0xF7 ? 2 : 1);
            fluid_synth_sysex(synth, reinterpret_cast<const char*>(data + 1), body, nullptr, nullptr, nullptr,
                              0);
        }
        return;
    }
    if (MEVT_EVENTTYPE(event) != MEVT_SHORTMSG)
        return;
    const int status = int(event & 0xFF);
    const int channel = status & 0x0F;
    const int d1 = int((event >> 8) & 0x7F);
    const int d2 = int((event >> 16) & 0x7F);
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, d1);
        break;
    case 0x90:
        fluid_synth_noteon(synth, channel, d1, d2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, d1, d2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, d1, d2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, d1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, d1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, channel, d1 | (d2 << 7));
        break;
    default:
        break;
    }
}

void ApplySynthVolume(HMIDISTRM__* dev) {
    const float left = float(dev->dwVolume & 0xFFFF) / 65535.0f;
    const float right = float(dev->dwVolume >> 16) / 65535.0f;
    fluid_synth_set_gain(dev->pSynth, 0.4f * (left + right) / 2.0f);
}

// SDL's audio thread: plays the events that fall due and renders the synthesizer.
void SynthFill(void* user, Uint8* stream, int len) {
    HMIDISTRM__* dev = static_cast<HMIDISTRM__*>(user);
    const int frames = len / 4;
    std::vector<MIDIHDR*> finished;
    std::lock_guard<std::mutex> guard(dev->lock);
    for (int done = 0; done < frames;) {
        const int block = std::min(kSynthBlock, frames - done);
        if (dev->bRunning) {
            dev->qwNow = dev->qwSamples * 1000000 / kSynthRate;
            PlayDue(dev, finished, [&](std::uint64_t, DWORD event, const BYTE* data, DWORD length) {
                Dispatch(dev->pSynth, event, data, length);
            });
            dev->qwSamples += std::uint64_t(block);
        }
        Sint16* out = reinterpret_cast<Sint16*>(stream) + done * 2;
        fluid_synth_write_s16(dev->pSynth, block, out, 0, 2, out, 1, 2);
        done += block;
    }
    if (!finished.empty()) {
        dev->done.insert(dev->done.end(), finished.begin(), finished.end());
        dev->wake.notify_all();
    }
}

void CloseSynth(HMIDISTRM__* dev) {
    if (dev->sdlDevice) {
        SDL_CloseAudioDevice(dev->sdlDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        dev->sdlDevice = 0;
    }
    if (dev->pSynth)
        delete_fluid_synth(dev->pSynth);
    if (dev->pSettings)
        delete_fluid_settings(dev->pSettings);
    dev->pSynth = nullptr;
    dev->pSettings = nullptr;
}

MMRESULT OpenSynth(HMIDISTRM__* dev) {
    const char* font = FindSoundFont();
    if (!font)
        return MMSYSERR_NODRIVER;
    dev->pSettings = new_fluid_settings();
    if (!dev->pSettings)
        return MMSYSERR_NOMEM;
    fluid_settings_setnum(dev->pSettings, "synth.sample-rate", kSynthRate);
    dev->pSynth = new_fluid_synth(dev->pSettings);
    if (!dev->pSynth || fluid_synth_sfload(dev->pSynth, font, 1) == FLUID_FAILED) {
        CloseSynth(dev);
        return MMSYSERR_NODRIVER;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        CloseSynth(dev);
        return MMSYSERR_NODRIVER;
    }
    SDL_AudioSpec want{};
    want.freq = kSynthRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = SynthFill;
    want.userdata = dev;
    dev->sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (dev->sdlDevice == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        CloseSynth(dev);
        return MMSYSERR_ALLOCATED;
    }
    return MMSYSERR_NOERROR;
}
#endif

// The driver thread of a synthesizer stream: delivers MOM_DONE for finished buffers, in order.
void DriverLoop(std::shared_ptr<HMIDISTRM__> dev) {
    std::unique_lock<std::mutex> guard(dev->lock);
    for (;;) {
        dev->wake.wait(guard, [&] { return dev->bQuit || !dev->done.empty(); });
        if (dev->done.empty())
            break;
        MIDIHDR* hdr = dev->done.front();
        dev->done.pop_front();
        guard.unlock();
        Notify(dev.get(), MOM_DONE, reinterpret_cast<DWORD_PTR>(hdr));
        guard.lock();
    }
}

// Hands returned buffers to the callback: at once on the null device, through
// the driver thread on the synthesizer.
void Deliver(const std::shared_ptr<HMIDISTRM__>& dev, std::unique_lock<std::mutex>& guard,
             std::vector<MIDIHDR*>& finished) {
    if (finished.empty())
        return;
    if (!dev->bNull) {
        dev->done.insert(dev->done.end(), finished.begin(), finished.end());
        dev->wake.notify_all();
        return;
    }
    guard.unlock();
    for (MIDIHDR* hdr : finished)
        Notify(dev.get(), MOM_DONE, reinterpret_cast<DWORD_PTR>(hdr));
    guard.lock();
}

bool UseSynth() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().backend == EMidiBackend::Synth && MidiSynthAvailable();
}

} // namespace

void MidiOutSetBackend(EMidiBackend backend) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().backend = backend;
}

bool MidiSynthAvailable() {
#ifdef QUOR_HAVE_FLUIDSYNTH
    return FindSoundFont() != nullptr;
#else
    return false;
#endif
}

UINT midiOutGetNumDevs() {
    return 1;
}

MMRESULT midiOutGetDevCaps(UINT uDeviceID, MIDIOUTCAPS* pCaps, UINT cbCaps) {
    if (!pCaps || cbCaps < sizeof(MIDIOUTCAPS))
        return MMSYSERR_INVALPARAM;
    if (uDeviceID != MIDI_MAPPER && uDeviceID >= midiOutGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    std::memset(pCaps, 0, sizeof *pCaps);
    pCaps->vDriverVersion = 0x0100;
    pCaps->wVoices = 64;
    pCaps->wNotes = 64;
    pCaps->wChannelMask = 0xFFFF;
    pCaps->dwSupport = MIDICAPS_VOLUME | MIDICAPS_LRVOLUME | MIDICAPS_STREAM;
    const char* name = UseSynth() ? "FluidSynth GM synthesizer" : "Null MIDI output";
    if (uDeviceID == MIDI_MAPPER) {
        name = "MIDI mapper";
        pCaps->wTechnology = MOD_MAPPER;
    } else {
        pCaps->wTechnology = MOD_SYNTH;
    }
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
    if ((fdwOpen & CALLBACK_FUNCTION) == CALLBACK_FUNCTION)
        dev->pCallback = reinterpret_cast<MIDIOUTCALLBACK>(dwCallback);
    dev->dwInstance = dwInstance;
    dev->bNull = !UseSynth();
#ifdef QUOR_HAVE_FLUIDSYNTH
    if (!dev->bNull) {
        const MMRESULT result = OpenSynth(dev.get());
        if (result != MMSYSERR_NOERROR)
            return result;
        dev->driver = std::thread(DriverLoop, dev);
        SDL_PauseAudioDevice(dev->sdlDevice, 0);
    }
#endif
    {
        std::lock_guard<std::mutex> guard(State().lock);
        State().streams[dev.get()] = dev;
    }
    *phms = dev.get();
    Notify(dev.get(), MOM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT midiStreamClose(HMIDISTRM hms) {
    std::shared_ptr<HMIDISTRM__> dev = Find(hms);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> guard(dev->lock);
        if (!dev->queue.empty())
            return MIDIERR_STILLPLAYING;
    }
    {
        std::lock_guard<std::mutex> guard(State().lock);
        State().streams.erase(hms);
    }
#ifdef QUOR_HAVE_FLUIDSYNTH
    if (!dev->bNull) {
        if (dev->sdlDevice) {
            SDL_CloseAudioDevice(dev->sdlDevice);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            dev->sdlDevice = 0;
        }
        {
            std::lock_guard<std::mutex> guard(dev->lock);
            dev->bQuit = true;
            dev->wake.notify_all();
        }
        if (dev->driver.get_id() == std::this_thread::get_id())
            dev->driver.detach(); // closed from its own callback: let the thread end by itself
        else
            dev->driver.join();
        CloseSynth(dev.get());
    }
#endif
    Notify(dev.get(), MOM_CLOSE, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT midiStreamProperty(HMIDISTRM hms, BYTE* pPropData, DWORD dwProperty) {
    std::shared_ptr<HMIDISTRM__> dev = Find(hms);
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
    DWORD prop[2];
    std::memcpy(prop, pPropData, sizeof prop);
    if (dwProperty & MIDIPROP_SET) {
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
    if (!Find(hmo))
        return MMSYSERR_INVALHANDLE;
    if (!pmh || cbmh < sizeof(MIDIHDR) || !pmh->lpData)
        return MMSYSERR_INVALPARAM;
    pmh->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT hmo, MIDIHDR* pmh, UINT cbmh) {
    std::shared_ptr<HMIDISTRM__> dev = Find(hmo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (!pmh || cbmh < sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(dev->lock);
    if (pmh->dwFlags & MHDR_INQUEUE)
        return MIDIERR_STILLPLAYING;
    pmh->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiStreamOut(HMIDISTRM hms, MIDIHDR* pmh, UINT cbmh) {
    std::shared_ptr<HMIDISTRM__> dev = Find(hms);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (!pmh || cbmh < sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(dev->lock);
    if (!(pmh->dwFlags & MHDR_PREPARED))
        return MIDIERR_UNPREPARED;
    if (pmh->dwFlags & MHDR_INQUEUE)
        return MIDIERR_STILLPLAYING;
    pmh->dwFlags = (pmh->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
    dev->queue.push_back(pmh);
    return MMSYSERR_NOERROR;
}

MMRESULT midiStreamRestart(HMIDISTRM hms) {
    std::shared_ptr<HMIDISTRM__> dev = Find(hms);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(dev->lock);
    dev->bRunning = true;
    return MMSYSERR_NOERROR;
}

MMRESULT midiStreamPause(HMIDISTRM hms) {
    std::shared_ptr<HMIDISTRM__> dev = Find(hms);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(dev->lock);
    dev->bRunning = false;
#ifdef QUOR_HAVE_FLUIDSYNTH
    if (dev->pSynth)
        fluid_synth_all_notes_off(dev->pSynth, -1);
#endif
    return MMSYSERR_NOERROR;
}

MMRESULT midiStreamStop(HMIDISTRM hms) {
    std::shared_ptr<HMIDISTRM__> dev = Find(hms);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::unique_lock<std::mutex> guard(dev->lock);
    dev->bRunning = false;
#ifdef QUOR_HAVE_FLUIDSYNTH
    if (dev->pSynth)
        fluid_synth_all_notes_off(dev->pSynth, -1);
#endif
    std::vector<MIDIHDR*> finished;
    ReturnAll(dev.get(), finished);
    Deliver(dev, guard, finished);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT hmo) {
    return midiStreamStop(reinterpret_cast<HMIDISTRM>(hmo));
}

MMRESULT midiOutSetVolume(HMIDIOUT hmo, DWORD dwVolume) {
    std::shared_ptr<HMIDISTRM__> dev = Find(hmo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(dev->lock);
    dev->dwVolume = dwVolume;
#ifdef QUOR_HAVE_FLUIDSYNTH
    if (dev->pSynth)
        ApplySynthVolume(dev.get());
#endif
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetVolume(HMIDIOUT hmo, DWORD* pdwVolume) {
    std::shared_ptr<HMIDISTRM__> dev = Find(hmo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (!pdwVolume)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(dev->lock);
    *pdwVolume = dev->dwVolume;
    return MMSYSERR_NOERROR;
}

int NullMidiStreamAdvance(HMIDISTRM hms, DWORD ms, std::vector<TNullMidiEvent>* pPlayed) {
    std::shared_ptr<HMIDISTRM__> dev = Find(hms);
    if (!dev || !dev->bNull)
        return 0;
    std::unique_lock<std::mutex> guard(dev->lock);
    if (!dev->bRunning)
        return 0;
    dev->qwNow += std::uint64_t(ms) * 1000;
    int count = 0;
    for (;;) {
        std::vector<MIDIHDR*> finished;
        if (!dev->bRunning)
            break;
        count +=
            PlayDue(dev.get(), finished, [&](std::uint64_t us, DWORD event, const BYTE* data, DWORD length) {
                TNullMidiEvent played{us, event, {}};
                if (event & MEVT_F_LONG)
                    played.data.assign(data, data + length);
                dev->played.push_back(std::move(played));
            });
        if (finished.empty())
            break;
        Deliver(dev, guard, finished);
    }
    if (pPlayed) {
        pPlayed->insert(pPlayed->end(), std::make_move_iterator(dev->played.begin()),
                        std::make_move_iterator(dev->played.end()));
        dev->played.clear();
    }
    return count;
}

std::vector<TNullMidiEvent> NullMidiStreamTakeEvents(HMIDISTRM hms) {
    std::shared_ptr<HMIDISTRM__> dev = Find(hms);
    if (!dev)
        return {};
    std::lock_guard<std::mutex> guard(dev->lock);
    std::vector<TNullMidiEvent> events;
    events.swap(dev->played);
    return events;
}

int NullMidiStreamQueued(HMIDISTRM hms) {
    std::shared_ptr<HMIDISTRM__> dev = Find(hms);
    if (!dev)
        return 0;
    std::lock_guard<std::mutex> guard(dev->lock);
    return int(dev->queue.size());
}
