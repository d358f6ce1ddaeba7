// Shared pieces of the sound device tests: the null wave-out device as the
// output, one mix pass at a time, and wave sounds built in memory.
#pragma once

#include "compat/WaveOutDevice.h"
#include "engine/core/ByteOrder.h"
#include "engine/sound/WaveSound.h"
#include "game/platform/sound/SoundMixer.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// Tests on the null output: nothing plays until a test moves its play cursor.
struct NullOutputTest : ::testing::Test {
    void SetUp() override {
        WaveOutSetBackend(EWaveOutBackend::Null);
        NullWaveOutSetCaps(WAVE_FORMAT_ALL, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
    }
    void TearDown() override {
        NullWaveOutSetCaps(WAVE_FORMAT_ALL, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
        WaveOutSetBackend(EWaveOutBackend::Sdl);
    }
};

// The 16-bit samples of a device buffer.
inline std::vector<std::int16_t> Samples16Of(const WAVEHDR* header) {
    std::vector<std::int16_t> samples;
    if (!header)
        return samples;
    for (DWORD i = 0; i + 1 < header->dwBufferLength; i += 2)
        samples.push_back(std::int16_t(LoadLE16(header->lpData + i)));
    return samples;
}

// Plays the oldest device buffer of the null output to its end: the mixer
// mixes it again at once; gives what it mixed (16-bit output).
inline std::vector<std::int16_t> NextPass(CSoundMixer& mixer) {
    HWAVEOUT h = mixer.GetWaveOut();
    EXPECT_EQ(NullWaveOutPlay(h, mixer.GetPassBytes()), 1);
    return Samples16Of(NullWaveOutPeek(h, SOUNDMIX_DEVICE_BUFFERS - 1));
}

// The same for an 8-bit output.
inline std::vector<std::uint8_t> NextPass8(CSoundMixer& mixer) {
    HWAVEOUT h = mixer.GetWaveOut();
    EXPECT_EQ(NullWaveOutPlay(h, mixer.GetPassBytes()), 1);
    const WAVEHDR* header = NullWaveOutPeek(h, SOUNDMIX_DEVICE_BUFFERS - 1);
    return std::vector<std::uint8_t>(header->lpData, header->lpData + header->dwBufferLength);
}

// Writes 16-bit samples into a buffer from `offset` through its lock.
inline void WriteSamples(CSoundBuffer* buffer, DWORD offset, const std::vector<std::int16_t>& samples) {
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    ASSERT_TRUE(buffer->Lock(offset, DWORD(samples.size() * 2), &first, &firstBytes, &second, &secondBytes));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const DWORD at = DWORD(i * 2);
        std::uint8_t* p = at < firstBytes ? static_cast<std::uint8_t*>(first) + at
                                          : static_cast<std::uint8_t*>(second) + (at - firstBytes);
        StoreLE16(p, std::uint16_t(samples[i]));
    }
    ASSERT_TRUE(buffer->Unlock());
}

// A wave sound of 16-bit samples, loaded whole, or streamed through a ring of
// `ringBytes` refilled `chunk` bytes at a time.
inline std::unique_ptr<CWaveSound> MakeSound(const std::vector<std::int16_t>& samples,
                                             std::uint32_t rate = 22050, std::uint16_t channels = 2,
                                             DWORD ringBytes = 0, DWORD chunk = 0) {
    TWaveDesc desc;
    desc.rate = rate;
    desc.channels = channels;
    desc.data = Samples16(samples);
    auto sound = std::make_unique<CWaveSound>();
    const bool whole = ringBytes == 0;
    if (!whole && chunk)
        sound->SetRefillChunk(chunk);
    EXPECT_EQ(sound->LoadFromFile(new CBytesFile(MakeWave(desc)), true, whole ? 0x1000000 : ringBytes,
                                  whole ? 1 : 0, 0, WAVE_WHOLE_LENGTH),
              1);
    return sound;
}

// A stereo sound whose frames can be told apart: frame f holds
// ((f % 2047 + 1) x 16, -(f / 2047 + 1) x 16), so every sample survives the
// conversion tables and none is silent.
inline std::vector<std::int16_t> CountingFrames(int frames) {
    std::vector<std::int16_t> samples;
    for (int f = 0; f < frames; ++f) {
        samples.push_back(std::int16_t((f % 2047 + 1) * 16));
        samples.push_back(std::int16_t(-(f / 2047 + 1) * 16));
    }
    return samples;
}

// The frame of CountingFrames that an output frame holds; -1 for silence and
// -2 for anything else.
inline int CountingFrameOf(std::int16_t left, std::int16_t right) {
    if (left == 0 && right == 0)
        return -1;
    if (left <= 0 || left % 16 != 0 || right >= 0 || right % 16 != 0)
        return -2;
    return (-right / 16 - 1) * 2047 + (left / 16 - 1);
}
