// The wave-out device over SDL audio: SDL's audio thread copies the queued
// buffers out and passes finished ones to the device's driver thread.
#include "compat/SdlAudioOut.h"
#include "compat/WaveOutBackend.h"

#include <algorithm>
#include <cstring>

namespace {

// Scales the samples in place; the low word of the volume is the gain of the first channel, the
// high word that of the second, and 0xFFFF leaves a sample as it is. Full volume on both sides
// returns before the samples are touched.
void ApplyVolume(const WAVEFORMATEX& f, DWORD volume, std::uint8_t* stream, int len) {
    if (volume == 0xFFFFFFFFu)
        return;
    const std::int32_t gain[2] = {std::int32_t(volume & 0xFFFF), std::int32_t(volume >> 16)};
    const int channels = f.nChannels;
    if (f.wBitsPerSample == 16) {
        // 16-bit samples are little-endian, the host order here.
        for (int i = 0; i + 1 < len; i += 2) {
            std::int16_t v;
            std::memcpy(&v, stream + i, 2);
            // Mono data gives index 0 here, so it follows the low word. The product fits 32 bits:
            // 32768 * 65535 is just below 2^31. Half gain 0x8000 turns 1000 into 500.
            v = static_cast<std::int16_t>(v * gain[(i / 2) % channels == 1] / 0xFFFF);
            std::memcpy(stream + i, &v, 2);
        }
    } else {
        // 8-bit samples are unsigned around 128, so the midpoint comes off before scaling: 228 at
        // gain 0x8000 becomes 178.
        for (int i = 0; i < len; ++i)
            stream[i] = static_cast<std::uint8_t>((stream[i] - 128) * gain[i % channels == 1] / 0xFFFF + 128);
    }
}

// SDL's audio thread: copies queued buffers out and hands finished ones to the driver thread.
void Fill(void* user, std::uint8_t* stream, int len) {
    HWAVEOUT__* dev = static_cast<HWAVEOUT__*>(user);
    std::vector<WAVEHDR*> finished;
    std::lock_guard<std::mutex> guard(dev->lock);
    int pos = 0;
    while (pos < len && !dev->queue.empty()) {
        WAVEHDR* hdr = dev->queue.front();
        // With 4096 bytes wanted and 400 left in the head buffer, this pass copies 400; the loop
        // relies on WaveOutConsume to move the queue on.
        const int step = std::min<int>(len - pos, int(hdr->dwBufferLength - dev->dwHeadPlayed));
        std::memcpy(stream + pos, hdr->lpData + dev->dwHeadPlayed, step);
        pos += step;
        WaveOutConsume(dev, DWORD(step), finished);
    }
    // A queue that runs dry leaves silence in the rest. Volume then scales just the bytes before
    // pos.
    std::memset(stream + pos, dev->format.wBitsPerSample == 8 ? 128 : 0, len - pos);
    ApplyVolume(dev->format, dev->dwVolume, stream, pos);
    if (!finished.empty())
        dev->PassToDriver(finished);
}

class CSdlWaveOut : public CWaveOutBackend {
public:
    bool Threaded() const override { return true; }
    MMRESULT Open(HWAVEOUT__* dev) override {
        return m_out.Open(int(dev->format.nSamplesPerSec), dev->format.nChannels, dev->format.wBitsPerSample,
                          Fill, dev);
    }
    void Start() override { m_out.Start(); }
    void Stop() override { m_out.Close(); }

private:
    CSdlAudioOut m_out;
};

} // namespace

std::unique_ptr<CWaveOutBackend> MakeSdlWaveOut() {
    return std::make_unique<CSdlWaveOut>();
}

void SdlWaveOutCaps(WAVEOUTCAPS* pCaps) {
    std::strncpy(pCaps->szPname, "SDL wave output", MAXPNAMELEN - 1);
    pCaps->dwFormats = WAVE_FORMAT_ALL;
    pCaps->dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
}
