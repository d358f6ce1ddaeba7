// The null devices in place of the machine's sound output and music while a
// test runs: the null wave-out device, which takes volume for each side and
// plays nothing until the test moves its play cursor, and the null MIDI
// device. The machine's own devices are put back after.
#pragma once

#include "compat/MidiStreamDevice.h"
#include "compat/WaveOutDevice.h"

inline void UseNullSoundDevices() {
    WaveOutSetBackend(EWaveOutBackend::Null);
    NullWaveOutSetCaps(WAVE_FORMAT_ALL, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
    MidiOutSetBackend(EMidiBackend::Null);
}

inline void UseMachineSoundDevices() {
    MidiOutSetBackend(EMidiBackend::Synth);
    WaveOutSetBackend(EWaveOutBackend::Sdl);
}
