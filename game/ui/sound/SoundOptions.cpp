/*
 * Keeps the one set of sound and music settings, fills it from an ini section and writes part of
 * it back. Loading starts from the defaults, lays the keys that read whole over them, then puts
 * volumes and song range in order and derives the running switches and the cache limit. Loading,
 * saving and resetting share one static object, so a reference from GetSoundOptions sees later
 * loads and resets. The game's song list is made at the end of loading and let go at the start of
 * SaveSoundOptions.
 */
#include "game/ui/sound/SoundOptions.h"

#include "compat/Exceptions.h"
#include "engine/files/HashIni.h"
#include "game/ui/sound/Music.h"

namespace {

constexpr char kSection[] = "SOUND";

// The object is built on the first call, so the order in which static objects are set up does not
// matter.
TSoundOptions& Options() {
    static TSoundOptions options;
    return options;
}

// A key's number when it is there and reads whole; else the value stays.
template <class T> void ReadKey(CHashIni& ini, const char* key, T& value) {
    std::int32_t number = 0;
    // Null is the success answer here. The cast fits the number to the field, so -1 read into an
    // unsigned 16-bit field becomes 65535.
    if (ini.Get(kSection, key, number) == nullptr)
        value = static_cast<T>(number);
}

void ReadFlag(CHashIni& ini, const char* key, bool& value) {
    std::int32_t number = 0;
    if (ini.Get(kSection, key, number) == nullptr)
        value = number != 0;
}

} // namespace

TSoundOptions& GetSoundOptions() {
    return Options();
}

void ResetSoundOptions() {
    Options() = TSoundOptions{};
}

DWORD SoundMemoryLimitFor(std::uint64_t megabytes) {
    if (megabytes <= 32)
        return 0x100000;
    if (megabytes <= 64)
        return 0x200000;
    if (megabytes <= 95)
        return 0x400000;
    if (megabytes <= 127)
        return 0x600000;
    return 0x800000;
}

std::uint64_t PhysicalMemoryMegabytes() {
    TMachineFacts facts;
    GetMachineFacts(facts);
    // The division drops the remainder, so 127.9 MB counts as 127 and still gets the 6 MiB cache.
    return facts.physicalMemory / (1024 * 1024);
}

void LoadSoundOptions(CHashIni& ini) {
    TSoundOptions& o = Options();
    o = TSoundOptions{};
    ReadKey(ini, "SOUNDDEVICENUMBER", o.deviceNumber);
    ReadKey(ini, "SOUNDDEVICEDXNUMBER", o.deviceDxNumber);
    ReadKey(ini, "SOUNDDEVICEMIDINUMBER", o.deviceMidiNumber);
    ReadKey(ini, "SOUND", o.sound);
    ReadKey(ini, "USEDIRECTSOUND", o.useDirectSound);
    ReadKey(ini, "USE3DMIXER", o.use3DMixer);
    ReadKey(ini, "SPEAKERCONFIG_FOR_3DMIXER", o.speakerConfig3D);
    ReadKey(ini, "MUSIC", o.music);
    ReadKey(ini, "STARTSONG", o.startSong);
    ReadKey(ini, "ENDSONG", o.endSong);
    ReadKey(ini, "SONGPAUSE", o.songPause);
    ReadKey(ini, "MINMUSICVOLUME", o.minMusicVolume);
    ReadKey(ini, "MAXMUSICVOLUME", o.maxMusicVolume);
    ReadKey(ini, "CURRENTMUSICVOLUME", o.currentMusicVolume);
    ReadKey(ini, "SOUNDVOLUME", o.soundVolume);
    ReadKey(ini, "MIXERCHANNELS", o.mixerChannels);
    ReadKey(ini, "SOUNDDEVICEMIDI", o.deviceMidi);
    ReadKey(ini, "SOUNDDEVICEDX", o.deviceDx);
    ReadKey(ini, "SOUNDDEVICE", o.device);
    ReadKey(ini, "EAX", o.eax);
    ReadKey(ini, "HARDWAREMIXING", o.hardwareMixing);
    ReadKey(ini, "PLAYUNITSOUNDS", o.playUnitSounds);
    ReadKey(ini, "PLAYBUILDINGSOUNDS", o.playBuildingSounds);
    ReadKey(ini, "PLAYNATURESOUNDS", o.playNatureSounds);
    ReadKey(ini, "CDAUDIO", o.cdAudio);
    ReadFlag(ini, "MUSICVOLUMECAPABLE", o.musicVolumeCapable);
    ReadFlag(ini, "SWAPSPEAKERS", o.swapSpeakers);

    // The order matters. With minimum 20000, maximum 10000 and current 5000, the current volume
    // rises to 20000, then the maximum does too, and the last test changes nothing. Capping before
    // the maximum is raised would leave the current volume at 10000, under the minimum.
    if (o.currentMusicVolume < o.minMusicVolume)
        o.currentMusicVolume = o.minMusicVolume;
    if (o.maxMusicVolume < o.minMusicVolume)
        o.maxMusicVolume = o.minMusicVolume;
    if (o.currentMusicVolume > o.maxMusicVolume)
        o.currentMusicVolume = o.maxMusicVolume;
    if (o.endSong < o.startSong)
        o.endSong = o.startSong;
    o.soundOn = o.sound != 0;
    o.musicOn = o.music != 0;
    o.cacheLimit = SoundMemoryLimitFor(PhysicalMemoryMegabytes());
    MakeGameSongList(o.startSong, o.endSong);
}

void WriteSoundOptions(CHashIni& ini) {
    const TSoundOptions& o = Options();
    ini.Set(kSection, "SOUND", o.sound);
    ini.Set(kSection, "MUSIC", o.music);
    ini.Set(kSection, "CURRENTMUSICVOLUME", o.currentMusicVolume);
    ini.Set(kSection, "SOUNDVOLUME", o.soundVolume);
    ini.Set(kSection, "PLAYUNITSOUNDS", static_cast<std::int32_t>(o.playUnitSounds));
    ini.Set(kSection, "PLAYBUILDINGSOUNDS", static_cast<std::int32_t>(o.playBuildingSounds));
    ini.Set(kSection, "PLAYNATURESOUNDS", static_cast<std::int32_t>(o.playNatureSounds));
    ini.Set(kSection, "CDAUDIO", o.cdAudio);
}

void SaveSoundOptions(CHashIni* ini) {
    FreeGameSongList();
    if (ini)
        WriteSoundOptions(*ini);
}

// At least 4 channels are shared out, so that each category gets one. Up to 16 the odd channel
// goes to units: 8 splits into nature 3, object 2, building 1 and unit 2. Above 16 only the object
// share grows: 24 gives it 13.
TChannelSplit SplitMixerChannels(std::uint16_t requested) {
    TChannelSplit s;
    int n = requested < 4 ? 4 : requested;
    if (n == 32)
        n = 30;
    s.total = static_cast<std::uint16_t>(n);
    if (n <= 16) {
        const int nature = n <= 7 ? 1 : 3;
        const int object = (n - nature) / 2;
        const int rest = n - nature - object;
        s.nature = static_cast<std::uint16_t>(nature);
        s.object = static_cast<std::uint16_t>(object);
        s.building = static_cast<std::uint16_t>(rest / 2);
        s.unit = static_cast<std::uint16_t>(rest - rest / 2);
    } else {
        s.nature = 3;
        s.unit = 4;
        s.building = 4;
        s.object = static_cast<std::uint16_t>(n - 11);
    }
    return s;
}
