/*
 * Plays MIDI songs one after another, and CD audio beside them, with all state in the single
 * TMusicState behind Music(). The driver's callback only raises the songEnded flag; PumpMusic
 * takes it and marks the song as over. HandleViewMusicMessage keeps things going: a poll message
 * posts itself again and, when a song is due, posts a delayed kViewPlayNextSong that leads to
 * PlayNextSong and StartSong. A map's own list goes before the game's list. A listed song that
 * cannot start turns musicOn off, which stops further tries.
 */
#include "game/ui/sound/Music.h"

#include "engine/core/Errors.h"
#include "engine/files/File.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "game/objects/core/LocalRandom.h"
#include "game/platform/sound/DSoundOut.h"
#include "game/platform/sound/GameMidiStream.h"
#include "game/platform/support/CDPlayer.h"
#include "game/session/StartScreens.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/sound/SoundOptions.h"

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

constexpr DWORD kResetPauseMs = 100;
constexpr char kMusicSection[] = "MUSIC";

struct TMusicState {
    std::unique_ptr<CGameMidiStream> player;
    // Stays true while a song is paused, so a poll does not take the silence for its end.
    bool playing = false;
    // The wait in milliseconds before the next song is started by a poll.
    DWORD pause = kResetPauseMs;
    std::vector<std::uint16_t> gameSongs;
    // Both indices name the song played last; PlayNextSong steps on before it plays.
    std::size_t gameIndex = 0;
    std::vector<std::uint16_t> mapSongs;
    std::size_t mapIndex = 0;
    // Owned: DoneMusic deletes it.
    CHashIni* mapIni = nullptr;
    std::string currentFile;
    // Set while a kViewPlayNextSong from a poll is on its way, so that later polls do not queue
    // more.
    bool nextSongPosted = false;
    // Present only after a track was started, which is what IsCdAudioPlaying reports.
    std::unique_ptr<CCDPlayer> cd;
    // Set by the driver's thread, taken by the game's.
    std::atomic<bool> songEnded{false};
};

TMusicState& Music() {
    static TMusicState state;
    return state;
}

// Runs on the driver's thread, so it touches nothing but the atomic flag and leaves the player to
// the game's thread.
void OnSongEvent(CMidiStream*, int event, DWORD_PTR) {
    // The song ended, or stopped on an error: either way the next one is due.
    if (event == MIDI_EVENT_END || event == MIDI_EVENT_ERROR)
        Music().songEnded = true;
}

// The flag is cleared after the player is gone; an end event of the old song left standing would
// make PumpMusic end the next song at once.
void DeletePlayer() {
    TMusicState& m = Music();
    m.player.reset();
    m.playing = false;
    m.songEnded = false;
}

// Starts a player for `file`; on failure music is off for this run unless
// `keepMusicOn`.
bool StartSong(const std::string& file, bool withEvents, bool keepMusicOn = false) {
    TMusicState& m = Music();
    TSoundOptions& o = GetSoundOptions();
    m.currentFile = file;
    std::string data;
    TError error = nullptr;
    if (CFile* in = VfsOpen(file.c_str(), FILEMODE_READONLY, &error)) {
        data.resize(in->GetSize());
        DWORD done = 0;
        if (!data.empty() && in->Read(data.data(), static_cast<DWORD>(data.size()), &done) != nullptr)
            done = 0;
        // Cut to the bytes really read. A file that cannot be opened or read leaves no data, and
        // the player is then tried with zero bytes.
        data.resize(done);
        delete in;
    }
    // Without events the end of the song goes unnoticed: playing stays true and no next song
    // follows until the player is deleted.
    m.player = std::make_unique<CGameMidiStream>(data.data(), static_cast<DWORD>(data.size()),
                                                 withEvents ? &OnSongEvent : nullptr, 0,
                                                 withEvents ? MIDI_EVENT_END | MIDI_EVENT_ERROR : 0);
    if (m.player->IsOpen()) {
        m.player->SetDevice(o.deviceMidi);
        if ((m.player->GetVolumeCaps() & 1) && o.musicVolumeCapable)
            m.player->SetVolume(o.currentMusicVolume);
    }
    if (m.player->IsOpen() && m.player->Play() == 0) {
        m.playing = true;
        return true;
    }
    DeletePlayer();
    if (!keepMusicOn)
        o.musicOn = false;
    return false;
}

} // namespace

// Both ends are included, and a start above the end gives an empty list. The index is set to the
// last entry so that the first step wraps to the front: for songs 3 to 6 it is 3, and (3 + 1) % 4
// = 0 plays song 3.
void MakeGameSongList(std::int16_t startSong, std::int16_t endSong) {
    TMusicState& m = Music();
    m.gameSongs.clear();
    for (int song = startSong; song <= endSong; ++song)
        m.gameSongs.push_back(static_cast<std::uint16_t>(song));
    m.gameIndex = m.gameSongs.empty() ? 0 : m.gameSongs.size() - 1;
}

void FreeGameSongList() {
    Music().gameSongs.clear();
    Music().gameIndex = 0;
}

const std::vector<std::uint16_t>& GetGameSongList() {
    return Music().gameSongs;
}

void ShuffleSongList(std::vector<std::uint16_t>& list) {
    // Walks from the last entry down to index 1, swapping each with one drawn from those up to and
    // including it. For four songs i is 3, 2, 1; lists of none or one skip the loop.
    for (std::size_t i = list.size(); i-- > 1;) {
        const std::size_t j = static_cast<std::size_t>(GetLocalRandom(0, static_cast<std::int32_t>(i)));
        if (j != i)
            std::swap(list[i], list[j]);
    }
}

void ShuffleGameSongs() {
    TMusicState& m = Music();
    ShuffleSongList(m.gameSongs);
    m.gameIndex = m.gameSongs.empty() ? 0 : m.gameSongs.size() - 1;
}

TError InitMusic(const char* mapMusicIni) {
    TError error = nullptr;
    return InitMusicFrom(mapMusicIni ? OpenIniFile(mapMusicIni, &error) : nullptr);
}

// Takes ownership of `ini`: it is kept for the song names or deleted when the count is unusable.
// The old map's songs are dropped first, so after a failure PlayNextSong uses the game's list.
TError InitMusicFrom(CHashIni* ini) {
    DoneMusic();
    TMusicState& m = Music();
    if (!ini)
        return ERR_NOTFOUND;
    std::int32_t count = 0;
    ini->Get(kMusicSection, "SONGSNUMBER", count);
    // Song numbers are stored in 16 bits, hence the upper limit.
    if (count <= 0 || count > 0xFFFF) {
        delete ini;
        return ERR_NOTFOUND;
    }
    m.mapIni = ini;
    for (std::int32_t i = 1; i <= count; ++i)
        m.mapSongs.push_back(static_cast<std::uint16_t>(i));
    ShuffleSongList(m.mapSongs);
    m.mapIndex = m.mapSongs.size() - 1;
    return nullptr;
}

void DoneMusic() {
    TMusicState& m = Music();
    delete m.mapIni;
    m.mapIni = nullptr;
    m.mapSongs.clear();
    m.mapIndex = 0;
}

const std::vector<std::uint16_t>& GetMapSongList() {
    return Music().mapSongs;
}

void PlayNextSong() {
    TMusicState& m = Music();
    m.pause = kResetPauseMs;
    if (!GetSoundOptions().musicOn)
        return;
    DeletePlayer();
    std::string file;
    // The shuffled list holds key numbers: an entry of 3 reads SONG3. If that key cannot be read,
    // the file stays empty and music goes off; the game's list is not tried.
    if (m.mapIni && !m.mapSongs.empty()) {
        m.mapIndex = (m.mapIndex + 1) % m.mapSongs.size();
        char key[16];
        std::snprintf(key, sizeof key, "SONG%d", m.mapSongs[m.mapIndex]);
        char value[255] = {};
        if (m.mapIni->Get(kMusicSection, key, value, sizeof value) == nullptr)
            file = value;
    } else if (!m.gameSongs.empty()) {
        m.gameIndex = (m.gameIndex + 1) % m.gameSongs.size();
        file = "MUSIC\\" + std::to_string(m.gameSongs[m.gameIndex]) + ".mid";
    }
    if (file.empty()) {
        GetSoundOptions().musicOn = false;
        return;
    }
    StartSong(file, true);
}

void PlayMusicFile(const char* name) {
    TMusicState& m = Music();
    m.pause = kResetPauseMs;
    if (!GetSoundOptions().musicOn || !name)
        return;
    DeletePlayer();
    // Played without events, so the song list does not continue after it.
    StartSong(std::string("MUSIC\\") + name + ".mid", false);
}

// Plays even when musicOn is off and leaves that flag alone on failure. The current song stops in
// any case, also for an empty path.
bool PlayMusicPath(const char* path) {
    Music().pause = kResetPauseMs;
    DeletePlayer();
    if (!path || !*path)
        return false;
    return StartSong(path, false, true);
}

// Leaves musicOn as it is, so a later poll can start the next song.
void StopMusic() {
    DeletePlayer();
}

// Goes through the view's queue; the handler there starts a song only if none is playing.
void RequestNextSong() {
    if (CGameView* view = GetGameView())
        view->PostMessage(view, kViewPlayNextSong, 0, 0, 0);
}

void PauseMidiMusic() {
    if (Music().player && Music().playing)
        Music().player->Pause();
}

void ResumeMidiMusic() {
    if (Music().player && Music().playing)
        Music().player->Resume();
}

bool IsSongPlaying() {
    PumpMusic();
    return Music().playing;
}

DWORD GetSongPause() {
    return Music().pause;
}

// Still owned by the music state: the pointer is valid only until the next song starts or the
// music stops.
CGameMidiStream* GetMusicPlayer() {
    return Music().player.get();
}

const std::string& GetCurrentSongFile() {
    return Music().currentFile;
}

void PumpMusic() {
    TMusicState& m = Music();
    // The exchange takes the flag exactly once. A song that ended by itself is followed by the
    // pause from the options, where a start or reset sets 100 ms.
    if (m.songEnded.exchange(false) && m.player) {
        m.playing = false;
        m.pause = GetSoundOptions().songPause;
    }
}

bool HandleViewMusicMessage(CWindow& view, DWORD message) {
    TMusicState& m = Music();
    // While the CD plays its tracks, they are the music.
    const bool due = GetSoundOptions().musicOn && !IsSongPlaying() && !m.cd && IsAppActive();
    switch (message) {
    case kViewMusicPoll:
        if (due && !m.nextSongPosted) {
            m.nextSongPosted = true;
            view.PostMessage(&view, kViewPlayNextSong, 0, 0, m.pause);
        }
        // Each poll queues its successor, so one first message keeps the polling alive.
        view.PostMessage(&view, kViewMusicPoll, 0, 0, kMusicPollMs);
        return true;
    case kViewPlayNextSong:
        // Cleared even when no song is due, or no later poll could post again. Due is tested
        // afresh because music may have been turned off or the program left during the pause.
        m.nextSongPosted = false;
        if (due)
            PlayNextSong();
        return true;
    case kViewMusicReset:
        m.pause = kResetPauseMs;
        return true;
    default:
        return false;
    }
}

bool StartCdAudio() {
    TMusicState& m = Music();
    if (!GetSoundOptions().cdAudio)
        return false;
    StopCdAudio();
    m.cd = std::make_unique<CCDPlayer>();
    // The player is kept only if track 1 really starts, since its mere presence holds back the
    // MIDI songs.
    if (m.cd->GetTrackCount() == 0 || m.cd->PlayTrack(1) != 0) {
        m.cd.reset();
        return false;
    }
    return true;
}

void StopCdAudio() {
    TMusicState& m = Music();
    if (m.cd) {
        m.cd->StopTrack();
        m.cd.reset();
    }
}

bool IsCdAudioPlaying() {
    return Music().cd != nullptr;
}

// Returns 0 when all three device kinds match the stored options, else 1. Counts are one above the
// number of devices: with a count of 3, choices up to 1 pass (1 + 1 < 3) and 2 fails. A count of 0
// needs only a stored 0.
std::uint32_t CheckSoundDeviceCounts(int waveCount, int dxCount, int midiCount) {
    const TSoundOptions& o = GetSoundOptions();
    auto fits = [](int count, int stored, int chosen) {
        return count == stored && (count == 0 || chosen + 1 < count);
    };
    return fits(waveCount, o.deviceNumber, o.device) && fits(dxCount, o.deviceDxNumber, o.deviceDx) &&
                   fits(midiCount, o.deviceMidiNumber, o.deviceMidi)
               ? 0
               : 1;
}

std::uint32_t CheckSoundDevices() {
    // A short song of one note: enough for a player to open its devices.
    static const BYTE kProbeSong[] = {'M', 'T', 'h', 'd',  0,   0,   0, 6,    0,    0,  0, 1,
                                      0,   96,  'M', 'T',  'r', 'k', 0, 0,    0,    12, 0, 0x90,
                                      60,  64,  96,  0x80, 60,  0,   0, 0xFF, 0x2F, 0};
    // In each count 0 means the device did not open, and one is added otherwise, so an open output
    // with no devices listed gives 1. The blocks close each probe before the next one opens.
    int wave = 0;
    {
        CDSoundOut own(nullptr, false);
        if (own.IsOpen())
            wave = own.GetDeviceCount() + 1;
    }
    int dx = 0;
    {
        CDSoundOut direct(nullptr, false);
        if (direct.IsOpen())
            dx = direct.GetDeviceCount() + 1;
    }
    int midi = 0;
    {
        CGameMidiStream probe(kProbeSong, sizeof kProbeSong, nullptr, 0, 0);
        if (probe.IsOpen())
            midi = probe.GetDeviceCount() + 1;
    }
    return CheckSoundDeviceCounts(wave, dx, midi);
}
