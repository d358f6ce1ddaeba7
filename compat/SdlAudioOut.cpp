#include "compat/SdlAudioOut.h"

#include "compat/SharedLibrary.h"

#include <SDL.h>

namespace {

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// On a machine without a sound card the ALSA library that SDL's audio
// backend loads writes its own diagnostics to standard error at every start.
// The game says once that its sound could not start; the library's lines
// are kept off the player's terminal by giving it a handler that drops them.
// The handler is process-wide in the library, which SDL loads by the same
// name and so shares; when the library is missing there is nothing to quiet.
void QuietAlsaDiagnostics() {
    static bool done = false;
    if (done)
        return;
    done = true;
    void* alsa = LoadSharedLibrary("libasound.so.2", nullptr);
    if (!alsa)
        return;
    using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using TSetHandler = int (*)(THandler);
    if (auto set = reinterpret_cast<TSetHandler>(FindSharedSymbol(alsa, "snd_lib_error_set_handler")))
        set(&IgnoreAlsaError);
    // The library stays loaded for the program's life: the handler lives in it.
}

} // namespace

MMRESULT CSdlAudioOut::Open(int rate, int channels, int bits, TFill fill, void* user) {
    QuietAlsaDiagnostics();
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
