// The MIDI stream over a software synthesizer: FluidSynth with a General MIDI
// sound font, heard through SDL audio. SDL's audio thread plays the events
// that fall due between blocks of rendered sound and passes finished buffers
// to the stream's driver thread.
//
// FluidSynth is loaded when a stream first asks for it, not linked: the
// library and the many it depends on would otherwise be mapped into every
// process of the program and its tests, most of which never play music.
//
// Reading the sound font takes most of a second, so a stream opens at once
// and a thread reads the font: until it is ready the stream is silent and its
// clock stands, so that the music starts from its beginning when the font is
// there. A font that cannot be read leaves a silent stream whose clock runs
// and whose buffers come back, as on the null device. The synthesizer with
// its font is made once for the program's run: the streams of later songs
// take it over (reset to how it was made), so that a new song neither reads
// the font again nor waits for a reading still under way.
#include "compat/MidiStreamBackend.h"

#ifdef QUOR_HAVE_FLUIDSYNTH

#include "compat/SdlAudioOut.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int kSynthRate = 44100;
constexpr int kSynthBlock = 64; // frames rendered between two looks at the event queue

const char* FindSoundFont() {
    static const char* const kCandidates[] = {
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    };
    for (const char* path : kCandidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec))
            return path;
    }
    return nullptr;
}

// The FluidSynth entry points this stream calls, looked up in the library.
#define QUOR_FLUID_FUNCTIONS(X)                                                                              \
    X(new_fluid_settings)                                                                                    \
    X(delete_fluid_settings)                                                                                 \
    X(fluid_settings_setnum)                                                                                 \
    X(new_fluid_synth)                                                                                       \
    X(delete_fluid_synth)                                                                                    \
    X(fluid_synth_sfload)                                                                                    \
    X(fluid_synth_sysex)                                                                                     \
    X(fluid_synth_noteon)                                                                                    \
    X(fluid_synth_noteoff)                                                                                   \
    X(fluid_synth_key_pressure)                                                                              \
    X(fluid_synth_cc)                                                                                        \
    X(fluid_synth_program_change)                                                                            \
    X(fluid_synth_channel_pressure)                                                                          \
    X(fluid_synth_pitch_bend)                                                                                \
    X(fluid_synth_all_notes_off)                                                                             \
    X(fluid_synth_set_gain)                                                                                  \
    X(fluid_synth_get_gain)                                                                                  \
    X(fluid_synth_system_reset)                                                                              \
    X(fluid_synth_write_s16)

struct TFluidApi {
#define QUOR_FLUID_POINTER(name) decltype(&::name) name = nullptr;
    QUOR_FLUID_FUNCTIONS(QUOR_FLUID_POINTER)
#undef QUOR_FLUID_POINTER
};

// Loads the library once; null when it or one of its entry points is missing.
const TFluidApi* GetFluidApi() {
    static const TFluidApi* const api = []() -> const TFluidApi* {
        static const char* const kNames[] = {"libfluidsynth.so.3", "libfluidsynth.so.2", "libfluidsynth.so"};
        // The library reads the font's samples on a team of worker threads,
        // which by default spin while they wait and take processor time from
        // the game's own start-up: they are asked to sleep instead, unless
        // the user chose otherwise. Read when the threads' library loads.
        setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
        void* library = nullptr;
        for (const char* name : kNames)
            if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr)
                break;
        if (!library)
            return nullptr;
        static TFluidApi table;
#define QUOR_FLUID_LOOKUP(name)                                                                              \
    table.name = reinterpret_cast<decltype(table.name)>(dlsym(library, #name));                              \
    if (!table.name)                                                                                         \
        return nullptr;
        QUOR_FLUID_FUNCTIONS(QUOR_FLUID_LOOKUP)
#undef QUOR_FLUID_LOOKUP
        return &table;
    }();
    return api;
}

void Dispatch(const TFluidApi& fluid, fluid_synth_t* synth, DWORD event, const BYTE* data, DWORD length) {
    if (event & MEVT_F_LONG) {
        if (MEVT_EVENTTYPE(event) == MEVT_LONGMSG && length >= 2 && data[0] == 0xF0) {
            const int body = int(length) - (data[length - 1] == 0xF7 ? 2 : 1);
            fluid.fluid_synth_sysex(synth, reinterpret_cast<const char*>(data + 1), body, nullptr, nullptr,
                                    nullptr, 0);
        }
        return;
    }
    if (MEVT_EVENTTYPE(event) != MEVT_SHORTMSG)
        return;
    const int status = int(event & 0xFF);
    const int channel = status & 0x0F;
    const int d1 = int((event >> 8) & 0x7F);
    const int d2 = int((event >> 16) & 0x7F);
    switch (status & 0xF0) {
    case 0x80:
        fluid.fluid_synth_noteoff(synth, channel, d1);
        break;
    case 0x90:
        fluid.fluid_synth_noteon(synth, channel, d1, d2);
        break;
    case 0xA0:
        fluid.fluid_synth_key_pressure(synth, channel, d1, d2);
        break;
    case 0xB0:
        fluid.fluid_synth_cc(synth, channel, d1, d2);
        break;
    case 0xC0:
        fluid.fluid_synth_program_change(synth, channel, d1);
        break;
    case 0xD0:
        fluid.fluid_synth_channel_pressure(synth, channel, d1);
        break;
    case 0xE0:
        fluid.fluid_synth_pitch_bend(synth, channel, d1 | (d2 << 7));
        break;
    default:
        break;
    }
}

constexpr int kFontLoading = 0;
constexpr int kFontReady = 1;
constexpr int kFontFailed = 2;

// The synthesizer and the font read into it. Its calls take the synthesizer's
// own lock, so the streams may reach it while the font is read; they leave it
// alone until the font is ready.
struct TSynthFont {
    const TFluidApi* fluid = nullptr;
    std::string path;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    float madeGain = 0.0f; // the gain it was made with
    std::atomic<int> font{kFontLoading};
    std::thread loader;

    ~TSynthFont() {
        if (loader.joinable())
            loader.join();
        if (synth)
            fluid->delete_fluid_synth(synth);
        if (settings)
            fluid->delete_fluid_settings(settings);
    }
};

// The synthesizer of font `path`, made (and its font read on a thread of its
// own) at the first call and kept for the run. A synthesizer taken over after
// its font was ready is reset: no note, controller or effect of the last song
// is left, and the gain is the one it was made with. Null when none can be
// made.
std::shared_ptr<TSynthFont> TakeSynthFont(const TFluidApi* fluid, const char* path) {
    static std::mutex lock;
    static std::shared_ptr<TSynthFont> kept;
    std::lock_guard<std::mutex> guard(lock);
    if (kept && kept->path == path) {
        if (kept->font.load(std::memory_order_acquire) == kFontReady) {
            fluid->fluid_synth_system_reset(kept->synth);
            fluid->fluid_synth_set_gain(kept->synth, kept->madeGain);
        }
        return kept;
    }
    auto made = std::make_shared<TSynthFont>();
    made->fluid = fluid;
    made->path = path;
    made->settings = fluid->new_fluid_settings();
    if (!made->settings)
        return nullptr;
    fluid->fluid_settings_setnum(made->settings, "synth.sample-rate", kSynthRate);
    made->synth = fluid->new_fluid_synth(made->settings);
    if (!made->synth)
        return nullptr;
    made->madeGain = fluid->fluid_synth_get_gain(made->synth);
    try {
        TSynthFont* self = made.get();
        made->loader = std::thread([self] {
            const bool loaded =
                self->fluid->fluid_synth_sfload(self->synth, self->path.c_str(), 1) != FLUID_FAILED;
            self->font.store(loaded ? kFontReady : kFontFailed, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    kept = made;
    return made;
}

class CSynthMidiStream : public CMidiStreamBackend {
public:
    ~CSynthMidiStream() override { Stop(); }

    bool Threaded() const override { return true; }

    MMRESULT Open(HMIDISTRM__* dev) override {
        const char* font = FindSoundFont();
        m_fluid = GetFluidApi();
        if (!font || !m_fluid)
            return MMSYSERR_NODRIVER;
        m_dev = dev;
        m_shared = TakeSynthFont(m_fluid, font);
        if (!m_shared)
            return MMSYSERR_NODRIVER;
        m_synth = m_shared->synth;
        const MMRESULT result = m_out.Open(kSynthRate, 2, 16, Fill, this);
        if (result != MMSYSERR_NOERROR)
            Stop();
        return result;
    }
    void Start() override { m_out.Start(); }
    void Stop() override {
        m_out.Close();
        m_synth = nullptr;
        m_shared.reset();
    }
    // While the font is read the synthesizer is held by the reading (its
    // calls would wait for it): nothing sounds that could be silenced, and a
    // volume is kept until the first sound is made.
    void AllNotesOff() override {
        if (m_synth && FontState() == kFontReady)
            m_fluid->fluid_synth_all_notes_off(m_synth, -1);
    }
    void SetVolume(DWORD volume) override {
        if (!m_synth)
            return;
        const float left = float(volume & 0xFFFF) / 65535.0f;
        const float right = float(volume >> 16) / 65535.0f;
        m_gain = 0.4f * (left + right) / 2.0f;
        m_gainPending = true;
        if (FontState() == kFontReady)
            ApplyGain();
    }
    void Rewind() override { m_samples = 0; }

private:
    // SDL's audio thread: plays the events that fall due and renders the synthesizer.
    static void Fill(void* user, std::uint8_t* stream, int len) {
        auto* self = static_cast<CSynthMidiStream*>(user);
        const int font = self->FontState();
        if (font == kFontLoading) {
            std::memset(stream, 0, std::size_t(len));
            return;
        }
        HMIDISTRM__* dev = self->m_dev;
        const int frames = len / 4;
        std::vector<MIDIHDR*> finished;
        std::lock_guard<std::mutex> guard(dev->lock);
        if (font == kFontReady)
            self->ApplyGain();
        for (int done = 0; done < frames;) {
            const int block = std::min(kSynthBlock, frames - done);
            if (dev->bRunning) {
                dev->qwNow = self->m_samples * 1000000 / kSynthRate;
                MidiStreamPlayDue(dev, finished,
                                  [&](std::uint64_t, DWORD event, const BYTE* data, DWORD length) {
                                      if (font == kFontReady)
                                          Dispatch(*self->m_fluid, self->m_synth, event, data, length);
                                  });
                self->m_samples += std::uint64_t(block);
            }
            std::int16_t* out = reinterpret_cast<std::int16_t*>(stream) + done * 2;
            if (font == kFontReady)
                self->m_fluid->fluid_synth_write_s16(self->m_synth, block, out, 0, 2, out, 1, 2);
            else
                std::memset(out, 0, std::size_t(block) * 4);
            done += block;
        }
        if (!finished.empty())
            dev->PassToDriver(finished);
    }

    // Called under the stream's lock.
    void ApplyGain() {
        if (!m_gainPending)
            return;
        m_gainPending = false;
        m_fluid->fluid_synth_set_gain(m_synth, m_gain);
    }

    int FontState() const { return m_shared ? m_shared->font.load(std::memory_order_acquire) : kFontFailed; }

    HMIDISTRM__* m_dev = nullptr;
    const TFluidApi* m_fluid = nullptr;
    std::shared_ptr<TSynthFont> m_shared; // the synthesizer while open
    fluid_synth_t* m_synth = nullptr;
    std::uint64_t m_samples = 0; // samples rendered while running
    float m_gain = 0.0f;         // the volume asked for last
    bool m_gainPending = false;  // and not yet given to the synthesizer
    CSdlAudioOut m_out;
};

} // namespace

std::unique_ptr<CMidiStreamBackend> MakeSynthMidiStream() {
    return std::make_unique<CSynthMidiStream>();
}

bool SynthMidiStreamAvailable() {
    return FindSoundFont() != nullptr && GetFluidApi() != nullptr;
}

#else

std::unique_ptr<CMidiStreamBackend> MakeSynthMidiStream() {
    return nullptr;
}

bool SynthMidiStreamAvailable() {
    return false;
}

#endif
