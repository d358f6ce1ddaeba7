// An SDL audio output: the audio subsystem and one device whose fill callback
// SDL calls on its audio thread. Opened paused; Start lets it play.
#pragma once

#include "compat/MMTypes.h"

#include <cstdint>

class CSdlAudioOut {
public:
    using TFill = void (*)(void* user, std::uint8_t* stream, int len);

    CSdlAudioOut() = default;
    CSdlAudioOut(const CSdlAudioOut&) = delete;
    CSdlAudioOut& operator=(const CSdlAudioOut&) = delete;
    ~CSdlAudioOut() { Close(); }

    // `bits` 8 (unsigned samples) or 16 (signed, little-endian). Results:
    // MMSYSERR_NODRIVER when SDL audio cannot start, MMSYSERR_ALLOCATED when
    // no device opens.
    MMRESULT Open(int rate, int channels, int bits, TFill fill, void* user);
    void Start();
    // Closes the device: no fill callback runs after it returns.
    void Close();

private:
    std::uint32_t m_device = 0;
};
