// WAVE files: loaded whole and streamed through a small ring, as the game
// loads its sounds, and played to their end into the null output device; the
// output format follows the input's length, so that every format pair of the
// mixer gets its turn.
#include "compat/WaveOutDevice.h"
#include "engine/sound/WaveOut.h"
#include "engine/sound/WaveSound.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Plays the sound on a channel of the null device until it ends.
void PlayToEnd(CWaveSound* sound, TSampleFormat output, std::size_t inputSize) {
    CWaveOut out;
    if (out.Init(2, output, 1, -1) != SOUND_OK) {
        delete sound;
        return;
    }
    if (out.Attach(sound, 1) != SOUND_OK) {
        delete sound;
        return;
    }
    out.SetChannelVolume(1, 200, 30);
    out.Start(1);
    const HWAVEOUT device = out.GetHandle();
    // No sound is longer than its bytes, slowed down four times to the output
    // rate: every pass of the device plays at least a buffer of it.
    const std::size_t passes = inputSize * 4 / out.GetBufferFrames() + 16;
    std::size_t pass = 0;
    while (out.IsChannelActive(1)) {
        if (++pass > passes) {
            FuzzFail("a sound does not end");
        }
        NullWaveOutComplete(device);
        out.Update();
    }
    out.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool started = false;
    if (!started) {
        started = true;
        WaveOutSetBackend(EWaveOutBackend::Null);
        NullWaveOutSetCaps(WAVE_FORMAT_ALL, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
    }
    const TSampleFormat output = static_cast<TSampleFormat>(size % 12);
    {
        CWaveSound* whole = new CWaveSound;
        if (whole->LoadFromFile(new CFuzzFile(data, size), true, 0xA0000, 1, 0, WAVE_WHOLE_LENGTH) == 1) {
            whole->GetLength();
            PlayToEnd(whole, output, size);
        } else {
            delete whole;
        }
    }
    {
        CWaveSound* streamed = new CWaveSound;
        streamed->SetRefillChunk(1000);
        if (streamed->LoadFromFile(new CFuzzFile(data, size), true, 4000, 0, 7, WAVE_WHOLE_LENGTH) == 1) {
            PlayToEnd(streamed, output, size);
        } else {
            delete streamed;
        }
    }
    return 0;
}
