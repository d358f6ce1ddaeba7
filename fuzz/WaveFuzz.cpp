// WAVE files: loaded whole and streamed through a small ring, as the game
// loads its sounds, and played to their end into the null output device; the
// output format follows the input's length, so that every format pair of the
// mixer gets its turn.
#include "compat/WaveOutDevice.h"
#include "engine/sound/WaveOut.h"
#include "engine/sound/WaveSound.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Plays the sound on a channel of the null device until it ends. `refill` is
// what one update reads into a streamed sound's ring (0: loaded whole).
void PlayToEnd(CWaveSound* sound, TSampleFormat output, DWORD refill) {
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
    // The bound comes from the sound's own length: its frames at most four
    // times as many at the output rate, a buffer of them played by every
    // pass that has them; a stream has them once the updates between the
    // passes have read its data into the ring, a refill each.
    const std::uint64_t outputFrames = std::uint64_t(sound->GetLength()) * 4 + 4;
    std::uint64_t passes = outputFrames / out.GetBufferFrames() + 16;
    if (refill != 0)
        passes += sound->GetDataLength() / refill + 1;
    std::uint64_t pass = 0;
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
            PlayToEnd(whole, output, 0);
        } else {
            delete whole;
        }
    }
    {
        CWaveSound* streamed = new CWaveSound;
        constexpr DWORD kRefill = 1000;
        streamed->SetRefillChunk(kRefill);
        if (streamed->LoadFromFile(new CFuzzFile(data, size), true, 4000, 0, 7, WAVE_WHOLE_LENGTH) == 1) {
            PlayToEnd(streamed, output, kRefill);
        } else {
            delete streamed;
        }
    }
    return 0;
}
