// The background music: MIDI songs chosen from a shuffled list (the game's
// numbered songs, MUSIC\<n>.mid, or a list that the map brings), one after
// the other with a pause between them, driven by the main view's timer
// messages; the optional CD-audio music; and the start-up check of the sound
// devices. The shuffles draw from the interface's own random sequence: the
// music is local and never feeds the simulation.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"

#include <cstdint>
#include <string>
#include <vector>

class CHashIni;
class CWindow;

// The main view's music messages.
constexpr DWORD kViewMusicPoll = 56671234; // every 1000 ms: is a song due?
constexpr DWORD kViewPlayNextSong = 66671234;
constexpr DWORD kViewMusicReset = 63251234; // the pause back to 100 ms
constexpr DWORD kMusicPollMs = 1000;

// The game's song list, STARTSONG..ENDSONG (LoadSoundOptions makes it).
void MakeGameSongList(std::int16_t startSong, std::int16_t endSong);
void FreeGameSongList();
const std::vector<std::uint16_t>& GetGameSongList();
// Shuffles the game's list for a new game (index at the last entry, so that
// the first song played is entry 0).
void ShuffleGameSongs();
// The Fisher-Yates walk from the end with the interface's own generator.
void ShuffleSongList(std::vector<std::uint16_t>& list);

// Opens the map's music definitions (section "MUSIC": SONGSNUMBER and
// SONG1..SONGn); 0 with a shuffled list, the engine's NOTFOUND without songs
// (the game's songs play then).
TError InitMusic(const char* mapMusicIni);
// The same with the definitions already read (taken over).
TError InitMusicFrom(CHashIni* ini);
void DoneMusic();
// The map's list (1..N shuffled), empty while none is open.
const std::vector<std::uint16_t>& GetMapSongList();

void PlayNextSong();
// Plays "MUSIC\<name>.mid" once, without the end-of-song event.
void PlayMusicFile(const char* name);
// Plays the MIDI file at `path` once, in place of the song that plays,
// without the end-of-song event; false (and no player) when it does not
// start. Unlike a song, a file that fails does not switch the music off.
bool PlayMusicPath(const char* path);
void StopMusic();
// Posts the play-next-song message to the main view at once.
void RequestNextSong();
void PauseMidiMusic();
void ResumeMidiMusic();
bool IsSongPlaying();
DWORD GetSongPause();
// The player of the song that plays, null when none does.
class CGameMidiStream;
CGameMidiStream* GetMusicPlayer();
// The file of the song last started ("" before any).
const std::string& GetCurrentSongFile();
// Takes the player's end-of-song events on the game thread (they come from
// the MIDI driver's thread).
void PumpMusic();
// The main view's music messages; true when the message was one of them.
bool HandleViewMusicMessage(CWindow& view, DWORD message);

// CD audio: nothing unless CDAUDIO is on; false when no CD player could
// start (the music then stays with the songs).
bool StartCdAudio();
void StopCdAudio();
bool IsCdAudioPlaying();

// 0 when the stored device counts and the chosen devices still fit the
// machine, 1 otherwise.
std::uint32_t CheckSoundDevices();
// The same from counts already taken (each the devices found plus 1, or 0
// when none could be asked).
std::uint32_t CheckSoundDeviceCounts(int waveCount, int dxCount, int midiCount);
