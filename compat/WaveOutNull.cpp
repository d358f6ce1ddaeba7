// The null wave-out device: nothing is heard; a test moves the play cursor by
// hand, and finished buffers reach the callback on the test's thread.
#include "compat/WaveOutBackend.h"

#include <cstring>

namespace {

// Settings shared by all null devices, guarded by one lock. openResult is used up by the open it
// fails.
struct TNullWaveOutState {
    std::mutex lock;
    DWORD formats = WAVE_FORMAT_ALL;
    DWORD support = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
    MMRESULT openResult = MMSYSERR_NOERROR;
};

TNullWaveOutState& State() {
    static TNullWaveOutState state;
    return state;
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
    // 22050 Hz in 16-bit stereo gives 1 * 4 + 1 + 2 = 7, the bit 0x80.
    return rate * 4 + (f->nChannels == 2 ? 1 : 0) + (f->wBitsPerSample == 16 ? 2 : 0);
}

// Has no output to set up and no driver thread. Threaded() being false is also how FindNull tells
// a null device from the others.
class CNullWaveOut : public CWaveOutBackend {
public:
    bool Threaded() const override { return false; }
    MMRESULT Open(HWAVEOUT__*) override { return MMSYSERR_NOERROR; }
};

// The open null device of a handle, or null.
std::shared_ptr<HWAVEOUT__> FindNull(HWAVEOUT hwo) {
    std::shared_ptr<HWAVEOUT__> dev = WaveOutDevices().Find(hwo);
    // A device with a threaded back end counts as not found, so the calls that move the cursor by
    // hand leave it alone.
    return dev && !dev->Threaded() ? dev : nullptr;
}

} // namespace

std::unique_ptr<CWaveOutBackend> MakeNullWaveOut() {
    return std::make_unique<CNullWaveOut>();
}

void NullWaveOutCaps(WAVEOUTCAPS* pCaps) {
    TNullWaveOutState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Copies at most one byte less than the field; the last stays 0 from the clearing in
    // waveOutGetDevCaps.
    std::strncpy(pCaps->szPname, "Null wave output", MAXPNAMELEN - 1);
    pCaps->dwFormats = s.formats;
    pCaps->dwSupport = s.support;
}

MMRESULT NullWaveOutCheckOpen(const WAVEFORMATEX* pFormat, bool query) {
    TNullWaveOutState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const int bit = FormatBit(pFormat);
    // The sign is tested first, as a shift by -1 is undefined.
    if (bit < 0 || !(s.formats & (1u << bit)))
        return WAVERR_BADFORMAT;
    // Only a real open with an accepted format gets here to take the planned failure, which is
    // then cleared so that the next open succeeds. A query, or an open refused for its format,
    // leaves it waiting.
    if (!query && s.openResult != MMSYSERR_NOERROR) {
        const MMRESULT result = s.openResult;
        s.openResult = MMSYSERR_NOERROR;
        return result;
    }
    return MMSYSERR_NOERROR;
}

void NullWaveOutSetCaps(DWORD dwFormats, DWORD dwSupport) {
    TNullWaveOutState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.formats = dwFormats;
    s.support = dwSupport;
}

void NullWaveOutFailNextOpen(MMRESULT result) {
    TNullWaveOutState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.openResult = result;
}

int NullWaveOutPlay(HWAVEOUT hwo, DWORD bytes) {
    std::shared_ptr<HWAVEOUT__> dev = FindNull(hwo);
    if (!dev)
        return 0;
    std::vector<WAVEHDR*> finished;
    std::unique_lock<std::mutex> guard(dev->lock);
    // A step past the end of the queue is not saved up for buffers written later.
    WaveOutConsume(dev.get(), bytes, finished);
    dev->Deliver(guard, finished);
    return int(finished.size());
}

int NullWaveOutComplete(HWAVEOUT hwo) {
    std::shared_ptr<HWAVEOUT__> dev = FindNull(hwo);
    if (!dev)
        return 0;
    // One hold covers reading the remainder and playing it; otherwise another thread could move
    // the cursor in between and the step would run into the next buffer.
    std::unique_lock<std::mutex> guard(dev->lock);
    if (dev->queue.empty())
        return 0;
    // With 30 of 100 bytes played, 70 are left, and playing just those finishes this buffer and no
    // other. A remainder of 0 needs its own branch, because WaveOutConsume does nothing when given
    // 0 bytes.
    const DWORD left = dev->queue.front()->dwBufferLength - dev->dwHeadPlayed;
    std::vector<WAVEHDR*> finished;
    if (left == 0)
        dev->RetireFront(finished); // an empty buffer is finished as soon as it is reached
    else
        WaveOutConsume(dev.get(), left, finished);
    dev->Deliver(guard, finished);
    return finished.empty() ? 0 : 1;
}

int NullWaveOutQueued(HWAVEOUT hwo) {
    // Looks up any open device, not just a null one. An unknown handle gives 0, the same as an
    // empty queue.
    std::shared_ptr<HWAVEOUT__> dev = WaveOutDevices().Find(hwo);
    if (!dev)
        return 0;
    std::lock_guard<std::mutex> guard(dev->lock);
    return int(dev->queue.size());
}

WAVEHDR* NullWaveOutPeek(HWAVEOUT hwo, int index) {
    std::shared_ptr<HWAVEOUT__> dev = WaveOutDevices().Find(hwo);
    if (!dev)
        return nullptr;
    std::lock_guard<std::mutex> guard(dev->lock);
    if (index < 0 || index >= int(dev->queue.size()))
        return nullptr;
    // The lock ends with the call, so the buffer may leave the queue while the caller still holds
    // this pointer.
    return dev->queue[std::size_t(index)];
}
