// The wave-out entry points: format checks, the play position and volume over
// the shared device skeleton; the back ends live in WaveOutSdl.cpp and
// WaveOutNull.cpp.
#include "compat/WaveOutDevice.h"

#include "compat/WaveOutBackend.h"

#include <algorithm>
#include <cstring>

namespace {

// The back end that later opens and caps queries use, guarded by its own lock. An open device owns
// its back end object, so a switch does not reach it.
struct TWaveOutState {
    std::mutex lock;
    EWaveOutBackend backend = EWaveOutBackend::Sdl;
};

TWaveOutState& State() {
    static TWaveOutState state;
    return state;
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
    // A block is one sample for each channel: 2 channels of 16 bits make 4 bytes.
    // waveOutGetPosition divides by the block size and the rate, and the checks here keep both
    // from being 0.
    return f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

} // namespace

CAudioDeviceRegistry<HWAVEOUT__>& WaveOutDevices() {
    static CAudioDeviceRegistry<HWAVEOUT__> devices;
    return devices;
}

// Spends `bytes` on the queue from its front. With 100-byte buffers and 60 bytes of the first
// played, 150 bytes finish the first (40) and the second (100) and leave the head at 10 in the
// third. Bytes beyond the end of the queue are dropped and not counted in nPlayed. An empty buffer
// reached while bytes remain is retired at no cost.
void WaveOutConsume(HWAVEOUT__* dev, DWORD bytes, std::vector<WAVEHDR*>& finished) {
    while (bytes > 0 && !dev->queue.empty()) {
        WAVEHDR* hdr = dev->queue.front();
        const DWORD left = hdr->dwBufferLength - dev->dwHeadPlayed;
        const DWORD step = std::min(left, bytes);
        dev->dwHeadPlayed += step;
        dev->nPlayed += step;
        bytes -= step;
        if (dev->dwHeadPlayed >= hdr->dwBufferLength) {
            // Must be 0 before the next round, which measures the new front buffer against it.
            dev->dwHeadPlayed = 0;
            dev->RetireFront(finished);
        }
    }
}

void WaveOutSetBackend(EWaveOutBackend backend) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().backend = backend;
}

EWaveOutBackend WaveOutGetBackend() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().backend;
}

UINT waveOutGetNumDevs() {
    return 1;
}

MMRESULT waveOutGetDevCaps(UINT uDeviceID, WAVEOUTCAPS* pCaps, UINT cbCaps) {
    if (!pCaps || cbCaps < sizeof(WAVEOUTCAPS))
        return MMSYSERR_INVALPARAM;
    // WAVE_MAPPER is the largest UINT and would fail the range test, so it is let through by name.
    if (uDeviceID != WAVE_MAPPER && uDeviceID >= waveOutGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    // The back end fills in only some fields, and its name copy relies on the zeros for the
    // terminator.
    std::memset(pCaps, 0, sizeof *pCaps);
    pCaps->vDriverVersion = 0x0100;
    pCaps->wChannels = 2;
    if (WaveOutGetBackend() == EWaveOutBackend::Null)
        NullWaveOutCaps(pCaps);
    else
        SdlWaveOutCaps(pCaps);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT uDeviceID, const WAVEFORMATEX* pFormat, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD dwFlags) {
    if (uDeviceID != WAVE_MAPPER && uDeviceID >= waveOutGetNumDevs())
        return MMSYSERR_BADDEVICEID;
    if (!ValidFormat(pFormat))
        return WAVERR_BADFORMAT;
    const bool query = (dwFlags & WAVE_FORMAT_QUERY) != 0;
    // Read once, so that the check below and the back end made later agree even if another thread
    // switches in between.
    const bool null = WaveOutGetBackend() == EWaveOutBackend::Null;
    if (null) {
        const MMRESULT result = NullWaveOutCheckOpen(pFormat, query);
        if (result != MMSYSERR_NOERROR)
            return result;
    }
    // A query ends before the handle pointer is looked at, so it may pass null for it.
    if (query)
        return MMSYSERR_NOERROR;
    if (!phwo)
        return MMSYSERR_INVALPARAM;
    auto dev = std::make_shared<HWAVEOUT__>();
    dev->format = *pFormat;
    // Compares the whole mask, because the other callback kinds share some of its bits. Without
    // this kind the device has no callback, and the open still goes on.
    if ((dwFlags & CALLBACK_FUNCTION) == CALLBACK_FUNCTION)
        dev->pCallback = reinterpret_cast<WAVEOUTCALLBACK>(dwCallback);
    dev->dwInstance = dwInstance;
    // The format, callback and instance value are set by now, as the back end's Open expects them.
    dev->backend = null ? MakeNullWaveOut() : MakeSdlWaveOut();
    const MMRESULT result = dev->backend->Open(dev.get());
    if (result != MMSYSERR_NOERROR)
        return result;
    *phwo = dev.get();
    // Registered only after the back end has opened; on a failure above, the device is freed on
    // return and the caller's handle stays unwritten.
    WaveOutDevices().Open(dev);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT hwo) {
    return WaveOutDevices().Close(hwo);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh) {
    return WaveOutDevices().Prepare(hwo, pwh, cbwh);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh) {
    return WaveOutDevices().Unprepare(hwo, pwh, cbwh);
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh) {
    return WaveOutDevices().Enqueue(hwo, pwh, cbwh);
}

MMRESULT waveOutReset(HWAVEOUT hwo) {
    // The shared pointer keeps the device alive until this call ends, even if another thread
    // closes it meanwhile.
    std::shared_ptr<HWAVEOUT__> dev = WaveOutDevices().Find(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::vector<WAVEHDR*> finished;
    // A unique_lock because Deliver takes the lock object itself. The queue and both counters
    // change under one hold, so waveOutGetPosition cannot see an emptied queue's old position.
    std::unique_lock<std::mutex> guard(dev->lock);
    dev->RetireAll(finished);
    dev->dwHeadPlayed = 0;
    dev->nPlayed = 0;
    dev->Deliver(guard, finished);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT hwo, MMTIME* pmmt, UINT cbmmt) {
    std::shared_ptr<HWAVEOUT__> dev = WaveOutDevices().Find(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (!pmmt || cbmmt < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(dev->lock);
    const std::uint64_t bytes = dev->nPlayed;
    // At 44100 Hz in 16-bit stereo, 88200 bytes are 22050 samples, or 500 ms. The sums are done in
    // 64 bits and only the result is cut to 32, so the byte position wraps at 4 GiB.
    const std::uint64_t samples = bytes / dev->format.nBlockAlign;
    switch (pmmt->wType) {
    case TIME_SAMPLES:
        pmmt->u.sample = DWORD(samples);
        break;
    case TIME_MS:
        pmmt->u.ms = DWORD(samples * 1000 / dev->format.nSamplesPerSec);
        break;
    default:
        // Any other type is answered in bytes, and wType is changed to say so; callers must look
        // at it after the call.
        pmmt->wType = TIME_BYTES;
        pmmt->u.cb = DWORD(bytes);
        break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume) {
    std::shared_ptr<HWAVEOUT__> dev = WaveOutDevices().Find(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(dev->lock);
    // Stored as given, both channels packed in one value; nothing is scaled here.
    dev->dwVolume = dwVolume;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT hwo, DWORD* pdwVolume) {
    std::shared_ptr<HWAVEOUT__> dev = WaveOutDevices().Find(hwo);
    if (!dev)
        return MMSYSERR_INVALHANDLE;
    if (!pdwVolume)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(dev->lock);
    *pdwVolume = dev->dwVolume;
    return MMSYSERR_NOERROR;
}
