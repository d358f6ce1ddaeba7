// The sound and music settings of the section "SOUND" of quor.ini: read once
// at start-up, before the sound system starts, and written back at the end
// (only the keys the options screen changes). Also what follows from them:
// the limit of the sound cache, chosen from the machine's memory, and the
// split of the mixer's channels among the four categories of sound.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>

class CHashIni;

struct TSoundOptions {
    std::int16_t deviceNumber = -1;     // SOUNDDEVICENUMBER
    std::int16_t deviceDxNumber = -1;   // SOUNDDEVICEDXNUMBER
    std::int16_t deviceMidiNumber = -1; // SOUNDDEVICEMIDINUMBER
    std::int16_t sound = 0;             // SOUND, as read and written back
    std::uint32_t useDirectSound = 1;
    std::uint32_t use3DMixer = 1;
    std::uint8_t speakerConfig3D = 0;
    std::int16_t music = 0; // MUSIC, as read and written back
    std::int16_t startSong = 1;
    std::int16_t endSong = 1;
    std::uint32_t songPause = 10000;
    std::uint16_t minMusicVolume = 20000;
    std::uint16_t maxMusicVolume = 65535;
    std::uint16_t currentMusicVolume = 65535;
    std::uint16_t soundVolume = 65535;
    std::uint16_t mixerChannels = 8;
    std::int16_t deviceMidi = -1;
    std::int16_t deviceDx = -1;
    std::int16_t device = -1;
    std::uint32_t eax = 0;
    std::uint32_t hardwareMixing = 1;
    std::uint32_t playUnitSounds = 1;
    std::uint32_t playBuildingSounds = 1;
    std::uint32_t playNatureSounds = 1;
    std::int16_t cdAudio = 0;
    bool musicVolumeCapable = false;
    bool swapSpeakers = false;

    // The running switches: a failure turns them off for this run only, while
    // `sound` and `music` keep what is written back.
    bool soundOn = false;
    bool musicOn = false;
    // The general limit of the sound cache (bytes).
    DWORD cacheLimit = 0x100000;
};

TSoundOptions& GetSoundOptions();
// Back to the defaults (tests, and a configuration read again).
void ResetSoundOptions();

// Reads the section "SOUND"; a missing key keeps its default. Then raises the
// music volumes to the minimum, lowers the current one to the maximum, raises
// ENDSONG to STARTSONG, chooses the cache limit from the machine's memory and
// makes the game's song list.
void LoadSoundOptions(CHashIni& ini);
// Writes SOUND, MUSIC, CURRENTMUSICVOLUME, SOUNDVOLUME, PLAYUNITSOUNDS,
// PLAYBUILDINGSOUNDS, PLAYNATURESOUNDS and CDAUDIO; frees the game's song list
// first (also when `ini` is null).
void SaveSoundOptions(CHashIni* ini);
// The same keys without letting go of the song list, while the program goes on.
void WriteSoundOptions(CHashIni& ini);

// The cache limit for a machine with `megabytes` of memory: 1 MiB up to 32 MB,
// 2 MiB up to 64, 4 MiB up to 95, 6 MiB up to 127, else 8 MiB.
DWORD SoundMemoryLimitFor(std::uint64_t megabytes);
// The machine's physical memory in MB as Linux reports it (0 when unknown).
std::uint64_t PhysicalMemoryMegabytes();

// How the mixer's channels are divided among the categories.
struct TChannelSplit {
    std::uint16_t total = 0;
    std::uint16_t nature = 0;
    std::uint16_t object = 0;
    std::uint16_t unit = 0;
    std::uint16_t building = 0;
};
TChannelSplit SplitMixerChannels(std::uint16_t requested);
