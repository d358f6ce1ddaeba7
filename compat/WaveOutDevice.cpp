#include "compat/WaveOutDevice.h"

#include <SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct HWAVEOUT__ {
    bool bNull = true;
    WAVEFORMATEX format{};
    WAVEOUTCALLBACK pCallback = nullptr;
    DWORD_PTR dwInstance = 0;
    DWORD dwVolume = 0xFFFFFFFFu;

    std::mutex lock;
    std::deque<WAVEHDR*> queue; // buffers in play order
    DWORD dwHeadPlayed = 0;     // bytes of the oldest buffer already played
    std::uint64_t nPlayed = 0;  // bytes played since open or reset

    // SDL device only: finished buffers wait here for the driver thread.
    SDL_AudioDeviceID sdlDevice = 0;
    std::deque<WAVEHDR*> done;
    std::condition_variable wake;
    bool bQuit = false;
    std::thread driver;
};

namespace {

struct TWaveOutState {
    std::mutex lock;
    EWaveOutBackend backend = EWaveOutBackend::Sdl;
    DWORD nullFormats = WAVE_FORMAT_ALL;
    DWORD nullSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
    MMRESULT nullOpenResult = MMSYSERR_NOERROR;
    std::map<HWAVEOUT, std::shared_ptr<HWAVEOUT__>> devices;
};

TWaveOutState& State() {
    static TWaveOutState state;
    return state;
}

std::shared_ptr<HWAVEOUT__> Find(HWAVEOUT hwo) {
    TWaveOutState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.devices.find(hwo);
    return it == s.devices.end() ? nullptr : it->second;
}

void Notify(HWAVEOUT__* dev, UINT msg, DWORD_PTR p1) {
    if (dev->pCallback)
        dev->pCallback(dev, msg, dev->dwInstance, p1, 0);
}

// Takes `bytes` off the queue; finished buffers go to `finished`. Called under the device lock.
void Consume(HWAVEOUT__* dev, DWORD bytes, std::vector<WAVEHDR*>& finished) {
    while (bytes > 0 && !dev->queue.empty()) {
        WAVEHDR* hdr = dev->queue.front();
        const DWORD left = hdr->dwBufferLength - dev->dwHeadPlayed;
        const DWORD step = std::min(left, bytes);
        dev->dwHeadPlayed += step;
        dev->nPlayed += step;
        bytes -= step;
        if (dev->dwHeadPlayed >= hdr->dwBufferLength) {
            dev->queue.pop_front();
            dev->dwHeadPlayed = 0;
            hdr->dwFlags = (hdr->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            finished.push_back(hdr);
        }
    }
}

void ApplyVolume(const WAVEFORMATEX& f, DWORD volume, Uint8* stream, int len) {
    if (volume == 0xFFFFFFFFu)
        return;
    const std::int32_t gain[2] = {std::int32_t(volume & 0xFFFF), std::int32_t(volume >> 16)};
    const int channels = f.nChannels;
    if (f.wBitsPerSample == 16) {
        for (int i = 0; i + 1 < len; i += 2) {
            std::int16_t v;
            std::memcpy(&v, stream + i, 2);
            v = static_cast<std::int16_t>(v * gain[(i / 2) % channels == 1] / 0xFFFF);
            std::memcpy(stream + i, &v, 2);
        }
    } else {
        for (int i = 0; i < len; ++i)
            stream[i] = static_cast<Uint8>((stream[i] - 128) * gain[i % channels == 1] / 0xFFFF + 128);
    }
}

// SDL's audio thread: copies queued buffers out and hands finished ones to the driver thread.
void SdlFill(void* user, Uint8* stream, int len) {
    HWAVEOUT__* dev = static_cast<HWAVEOUT__*>(user);
    std::vector<WAVEHDR*> finished;
    std::unique_lock<std::mutex> guard(dev->lock);
    int pos = 0;
    while (pos < len && !dev->queue.empty()) {
        WAVEHDR* hdr = dev->queue.front();
        const int step = std::min<int>(len - pos, int(hdr->dwBufferLength - dev->dwHeadPlayed));
        std::memcpy(stream + pos, hdr->lpData + dev->dwHeadPlayed, step);
        pos += step;
        Consume(dev, DWORD(step), finished);
    }
    std::memset(stream + pos, dev->format.wBitsPerSample == 8 ? 128 : 0, len - pos);
    ApplyVolume(dev->format, dev->dwVolume, stream, pos);
    if (!finished.empty()) {
        dev->done.insert(dev->done.end(), finished.begin(), finished.end());
        dev->wake.notify_all();
    }
}

// The driver thread of an SDL device: delivers WOM_DONE for finished buffers, in order.
void DriverLoop(std::shared_ptr<HWAVEOUT__> dev) {
    std::unique_lock<std::mutex> guard(dev->lock);
    for (;;) {
        dev->wake.wait(guard, [&] { return dev->bQuit || !dev->done.empty(); });
        if (dev->done.empty())
            break;
        WAVEHDR* hdr = dev->done.front();
        dev->done.pop_front();
        guard.unlock();
        Notify(dev.get(), WOM_DONE, reinterpret_cast<DWORD_PTR>(hdr));
        guard.lock();
    }
}

bool ValidFormat(const WAVEFORMATEX* f) {
    if (!f || f->wFormatTag != WAVE_FORMAT_PCM)
        return false;
    if (f->nChannels != 1 && f->nChannels != 2)
        return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16)
        return false;
    if (f->nSamplesPerSec < 1000 || f->nSamplesPerSec > 192000)
        return false;
    return f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

// Bit of dwFormats for a format: 11/22/44 kHz, then mono/stereo and 8/16 bits.
int FormatBit(const WAVEFORMATEX* f) {
    int rate;
    switch (f->nSamplesPerSec) {
    case 11025:
        rate = 0;
        break;
    case 22050:
        rate = 1;
        break;
    case 44100:
        rate = 2;
        break;
    default:
        return -1;
    }
    return rate * 4 + (f->nChannels == 2 ? 1 : 0) + (f->wBitsPerSample == 16 ? 2 : 0);
}

MMRESULT OpenSdl(HWAVEOUT__* dev) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return MMSYSERR_NODRIVER;
    SDL_AudioSpec want{};
    want.freq = int(dev->format.nSamplesPerSec);
    want.format = dev->format.wBitsPerSample == 16 ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = Uint8(dev->format.nChannels);
    want.samples = 1024;
    want.callback = SdlFill;
    want.userdata = dev;
    SDL_AudioSpec have{};
    dev->sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev->sdlDevice == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return MMSYSERR_ALLOCATED;
    }
    return MMSYSERR_NOERROR;
}

} // namespace

void WaveOutSetBackend(EWaveOutBackend backend) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().backend = backend;
}

EWaveOutBackend WaveOutGetBackend() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().backend;
}

void NullWaveOutSetCaps(DWORD dwFormats, DWORD dwSupport) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().nullFormats = dwFormats;
    State().nullSupport = dwSupport;
}

void NullWaveOutFailNextOpen(MMRESULT result) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().nullOpenResult = result;
}

UINT waveOutGetNumDevs() {
    return 1;
}

MMRESULT waveOutGetDevCaps(UINT uDeviceID, WAVEOUTCAPS* pCaps, UINT cbCaps) {
    if (!pCaps || cbCaps < sizeof(WAVEOUTCAPS))
        return MMSYSERR_INVALPARAM;
    if (uDeviceID != WAVE_MAPPER && uDeviceID >= waveOutGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    std::memset(pCaps, 0, sizeof *pCaps);
    pCaps->vDriverVersion = 0x0100;
    pCaps->wChannels = 2;
    TWaveOutState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.backend == EWaveOutBackend::Null) {
        std::strncpy(pCaps->szPname, "Null wave output", MAXPNAMELEN - 1);
        pCaps->dwFormats = s.nullFormats;
        pCaps->dwSupport = s.nullSupport;
    } else {
        std::strncpy(pCaps->szPname, "SDL wave output", MAXPNAMELEN - 1);
        pCaps->dwFormats = WAVE_FORMAT_ALL;
        pCaps->dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT uDeviceID, const WAVEFORMATEX* pFormat, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD dwFlags) {
    if (uDeviceID != WAVE_MAPPER && uDeviceID >= waveOutGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    if (!ValidFormat(pFormat))
        return WAVERR_BADFORMAT;
    bool bNull;
    {
        TWaveOutState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        bNull = s.backend == EWaveOutBackend::Null;
        if (bNull) {
            const int bit = FormatBit(pFormat);
            if (bit < 0 || !(s.nullFormats & (1u << bit)))
                return WAVERR_BADFORMAT;
            if (!(dwFlags & WAVE_FORMAT_QUERY) && s.nullOpenResult != MMSYSERR_NOERROR) {
                const MMRESULT result = s.nullOpenResult;
                s.nullOpenResult = MMSYSERR_NOERROR;
                return result;
            }
        }
    }
    if (dwFlags & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    if (!phwo)
        return MMSYSERR_INVALPARAM;
    auto dev = std::make_shared<HWAVEOUT__>();
    dev->bNull = bNull;
    dev->format = *pFormat;
    if ((dwFlags & CALLBACK_FUNCTION) == CALLBACK_FUNCTION)
        dev->pCallback = reinterpret_cast<WAVEOUTCALLBACK>(dwCallback);
    dev->dwInstance = dwInstance;
    if (!bNull) {
        const MMRESULT result = OpenSdl(dev.get());
        if (result != MMSYSERR_NOERROR)
            return result;
        dev->driver = std::thread(DriverLoop, dev);
        SDL_PauseAudioDevice(dev->sdlDevice, 0);
    }
    {
        std::lock_guard<std::mutex> guard(State().lock);
        State().devices[dev.get()] = dev;
    }
    *phwo = dev.get();
    Notify(dev.get(), WOM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT hwo) {
    std::shared_ptr<HWAVEOUT__> dev = Find(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> guard(dev->lock);
        if (!dev->queue.empty())
            return WAVERR_STILLPLAYING;
    }
    {
        std::lock_guard<std::mutex> guard(State().lock);
        State().devices.erase(hwo);
    }
    if (!dev->bNull) {
        SDL_CloseAudioDevice(dev->sdlDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        {
            std::lock_guard<std::mutex> guard(dev->lock);
            dev->bQuit = true;
            dev->wake.notify_all();
        }
        // The driver thread delivers what is left, then ends. Closing from a
        // callback cannot wait for its own thread: it is let go instead.
        if (dev->driver.get_id() == std::this_thread::get_id())
            dev->driver.detach();
        else
            dev->driver.join();
    }
    Notify(dev.get(), WOM_CLOSE, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh) {
    if (!Find(hwo))
        return MMSYSERR_INVALHANDLE;
    if (!pwh || cbwh < sizeof(WAVEHDR) || !pwh->lpData)
        return MMSYSERR_INVALPARAM;
    pwh->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh) {
    std::shared_ptr<HWAVEOUT__> dev = Find(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (!pwh || cbwh < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(dev->lock);
    if (pwh->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    pwh->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh) {
    std::shared_ptr<HWAVEOUT__> dev = Find(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (!pwh || cbwh < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(dev->lock);
    if (!(pwh->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (pwh->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    pwh->dwFlags = (pwh->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    dev->queue.push_back(pwh);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT hwo) {
    std::shared_ptr<HWAVEOUT__> dev = Find(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::vector<WAVEHDR*> finished;
    {
        std::lock_guard<std::mutex> guard(dev->lock);
        for (WAVEHDR* hdr : dev->queue) {
            hdr->dwFlags = (hdr->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            finished.push_back(hdr);
        }
        dev->queue.clear();
        dev->dwHeadPlayed = 0;
        dev->nPlayed = 0;
        if (!dev->bNull) {
            dev->done.insert(dev->done.end(), finished.begin(), finished.end());
            dev->wake.notify_all();
            return MMSYSERR_NOERROR;
        }
    }
    for (WAVEHDR* hdr : finished)
        Notify(dev.get(), WOM_DONE, reinterpret_cast<DWORD_PTR>(hdr));
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT hwo, MMTIME* pmmt, UINT cbmmt) {
    std::shared_ptr<HWAVEOUT__> dev = Find(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (!pmmt || cbmmt < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(dev->lock);
    const std::uint64_t bytes = dev->nPlayed;
    const std::uint64_t samples = bytes / dev->format.nBlockAlign;
    switch (pmmt->wType) {
    case TIME_SAMPLES:
        pmmt->u.sample = DWORD(samples);
        break;
    case TIME_MS:
        pmmt->u.ms = DWORD(samples * 1000 / dev->format.nSamplesPerSec);
        break;
    default:
        pmmt->wType = TIME_BYTES;
        pmmt->u.cb = DWORD(bytes);
        break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume) {
    std::shared_ptr<HWAVEOUT__> dev = Find(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(dev->lock);
    dev->dwVolume = dwVolume;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT hwo, DWORD* pdwVolume) {
    std::shared_ptr<HWAVEOUT__> dev = Find(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (!pdwVolume)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(dev->lock);
    *pdwVolume = dev->dwVolume;
    return MMSYSERR_NOERROR;
}

int NullWaveOutPlay(HWAVEOUT hwo, DWORD bytes) {
    std::shared_ptr<HWAVEOUT__> dev = Find(hwo);
    if (!dev || !dev->bNull)
        return 0;
    std::vector<WAVEHDR*> finished;
    {
        std::lock_guard<std::mutex> guard(dev->lock);
        Consume(dev.get(), bytes, finished);
    }
    for (WAVEHDR* hdr : finished)
        Notify(dev.get(), WOM_DONE, reinterpret_cast<DWORD_PTR>(hdr));
    return int(finished.size());
}

int NullWaveOutComplete(HWAVEOUT hwo) {
    std::shared_ptr<HWAVEOUT__> dev = Find(hwo);
    if (!dev || !dev->bNull)
        return 0;
    DWORD left;
    {
        std::lock_guard<std::mutex> guard(dev->lock);
        if (dev->queue.empty())
            return 0;
        left = dev->queue.front()->dwBufferLength - dev->dwHeadPlayed;
    }
    if (left == 0) {
        // An empty buffer is finished as soon as it is reached.
        std::vector<WAVEHDR*> finished;
        {
            std::lock_guard<std::mutex> guard(dev->lock);
            WAVEHDR* hdr = dev->queue.front();
            dev->queue.pop_front();
            hdr->dwFlags = (hdr->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            finished.push_back(hdr);
        }
        Notify(dev.get(), WOM_DONE, reinterpret_cast<DWORD_PTR>(finished[0]));
        return 1;
    }
    return NullWaveOutPlay(hwo, left) > 0 ? 1 : 0;
}

int NullWaveOutQueued(HWAVEOUT hwo) {
    std::shared_ptr<HWAVEOUT__> dev = Find(hwo);
    if (!dev)
        return 0;
    std::lock_guard<std::mutex> guard(dev->lock);
    return int(dev->queue.size());
}

WAVEHDR* NullWaveOutPeek(HWAVEOUT hwo, int index) {
    std::shared_ptr<HWAVEOUT__> dev = Find(hwo);
    if (!dev)
        return nullptr;
    std::lock_guard<std::mutex> guard(dev->lock);
    if (index < 0 || index >= int(dev->queue.size()))
        return nullptr;
    return dev->queue[index];
}
