/*
 * Plays short wave sounds on one shared output and one MIDI song at a time, and checks files of
 * both kinds without playing them. The output and the MIDI player hang off a single state object,
 * where a null pointer means not running. QuorInitSounds has to succeed before sounds can be
 * heard, and QuorSoundProcess must then be called regularly, because it drives the notifications
 * through which finished sounds are freed. MIDI playback needs neither call.
 */
#include "gamedata/ExportedSound.h"

#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "engine/sound/MidiSong.h"
#include "engine/sound/MidiStream.h"
#include "engine/sound/WaveOut.h"
#include "engine/sound/WaveSound.h"

#include <memory>
#include <vector>

namespace {

constexpr TSampleFormat kOutputFormat = 7; // 22,050 Hz stereo 16-bit
constexpr int kOutputBuffers = 2;
// The part of a wave file QuorSoundCheck reads.
constexpr DWORD kCheckBytes = 32768;
// MIDI files larger than this are not taken for songs.
constexpr DWORD kMaxMidiBytes = 16u << 20;

struct TExportedSoundState {
    CWaveOut* output = nullptr;
    CMidiStream* midi = nullptr;
};

// The state is built on the first call, so it is ready even for code that runs during static
// initialisation.
TExportedSoundState& State() {
    static TExportedSoundState state;
    return state;
}

// A channel's sound is freed as soon as it has played to its end.
void OnSoundEvent(CSoundManager* manager, int event, int channel, void*) {
    if (event == SOUND_EVENT_END && manager)
        manager->Attach(nullptr, channel);
}

} // namespace

CSoundManager* GetQuorSoundOutput() {
    return State().output;
}

int QuorInitSounds() {
    QuorDoneSounds();
    auto* output = new CWaveOut;
    int result = output->Init(kQuorSoundChannels, kOutputFormat, kOutputBuffers, -1);
    // The output is stored in the state only after Init succeeds, so the other functions never
    // meet one that failed to open.
    if (result != SOUND_OK) {
        delete output;
        return result;
    }
    output->SetNotify(OnSoundEvent, nullptr, SOUND_EVENT_END);
    State().output = output;
    return 0;
}

void QuorDoneSounds() {
    delete State().output;
    State().output = nullptr;
}

int QuorPlaySound(const char* path) {
    CWaveOut* output = State().output;
    if (!output)
        return 0;
    auto sound = std::make_unique<CWaveSound>();
    if (!path || sound->Load(path, kQuorSoundMaxBytes, 1, 0, WAVE_WHOLE_LENGTH) != 1)
        return 1;
    int channel = output->FindFreeChannel();
    // With every channel busy, channel 0 is stopped and emptied for the new sound. An output that
    // is not open takes the same path, and a failure then shows in the results of Attach and
    // Start.
    if (channel == SOUND_NO_FREE_CHANNEL || channel == SOUND_NOT_OPEN) {
        channel = 0;
        output->Stop(0);
        output->Attach(nullptr, 0);
    } else if (channel < 0 || channel >= kQuorSoundChannels) {
        return 2;
    }
    // Until this succeeds the unique_ptr still owns the sound and frees it on the way out.
    if (output->Attach(sound.get(), channel) != SOUND_OK)
        return 2;
    sound.release(); // the channel owns it now
    if (output->Start(channel) != SOUND_OK) {
        // The sound has already been handed over, so it is let go by emptying the channel and not
        // by a delete here.
        output->Attach(nullptr, channel);
        return 2;
    }
    return 0;
}

int QuorStopAllSounds() {
    if (CWaveOut* output = State().output)
        for (int channel = 0; channel < kQuorSoundChannels; ++channel)
            output->Stop(channel);
    return 0;
}

void QuorSoundProcess() {
    if (CWaveOut* output = State().output)
        output->Update();
}

int QuorSoundCheck(const char* path, std::int16_t& kind, float& seconds) {
    CWaveSound sound;
    if (!path || sound.Load(path, kCheckBytes, 0, 0, WAVE_WHOLE_LENGTH) != 1) {
        // Only the kind is written on failure; seconds keeps whatever the caller had in it.
        kind = 3;
        return 1;
    }
    TSampleFormat format = sound.GetFormat();
    kind = format == 6 ? 1 : format == 7 ? 2 : 0;
    // Bits 2 and 3 of the format code select the rate: for code 7, 7 >> 2 is 1 and 11025 << 1 is
    // 22050, so 44,100 frames last 2 seconds.
    seconds = float(sound.GetLength()) / float(11025u << ((format >> 2) & 3));
    return 0;
}

int QuorPlayMidi(const char* path) {
    // This comes before the path test, so a null path still stops the music.
    QuorStopAllMidis();
    if (!path)
        return 1;
    auto* midi = new CMidiStream(path, nullptr, 0, 0);
    if (!midi->IsOpen() || midi->Play() != 0) {
        delete midi;
        return 1;
    }
    State().midi = midi;
    return 0;
}

int QuorStopAllMidis() {
    if (CMidiStream* midi = State().midi) {
        midi->Stop();
        delete midi;
        State().midi = nullptr;
    }
    return 0;
}

int QuorCheckMidi(const char* path) {
    if (!path)
        return 0;
    TError err = nullptr;
    std::unique_ptr<CFile> file(VfsOpen(path, FILEMODE_READONLY, &err));
    if (!file || err)
        return 0;
    DWORD size = file->GetSize();
    // The size is limited before the buffer is allocated, and a short read is refused below, so
    // Parse sees only a complete file.
    if (size == 0 || size > kMaxMidiBytes)
        return 0;
    std::vector<BYTE> bytes(size);
    DWORD done = 0;
    if (file->Read(bytes.data(), size, &done) || done != size)
        return 0;
    CMidiSong song;
    return song.Parse(bytes.data(), size) ? 1 : 0;
}
