#include "compat/SdlAudioOut.h"

#include <SDL.h>

MMRESULT CSdlAudioOut::Open(int rate, int channels, int bits, TFill fill, void* user) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return MMSYSERR_NODRIVER;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = bits == 16 ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = Uint8(channels);
    want.samples = 1024;
    want.callback = fill;
    want.userdata = user;
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (m_device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return MMSYSERR_ALLOCATED;
    }
    return MMSYSERR_NOERROR;
}

void CSdlAudioOut::Start() {
    if (m_device)
        SDL_PauseAudioDevice(m_device, 0);
}

void CSdlAudioOut::Close() {
    if (!m_device)
        return;
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_device = 0;
}
