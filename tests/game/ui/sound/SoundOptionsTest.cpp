// The section "SOUND" of quor.ini: defaults, the checks after reading, what
// is written back, the cache limit from the machine's memory and the split
// of the mixer's channels.
#include "game/ui/sound/SoundOptions.h"

#include "engine/files/HashIni.h"
#include "game/ui/sound/Music.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An ini loaded from text.
std::unique_ptr<CHashIni> IniOf(const std::string& text) {
    // The text reaches the parser through an in-memory file, so no ini is needed on disk. Load
    // answers null on success; a text it rejects is reported here, but the ini is still returned
    // and the test goes on.
    auto ini = std::make_unique<CHashIni>();
    CBytesFile file(std::vector<std::uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(ini->Load(&file), nullptr);
    return ini;
}

class SoundOptionsTest : public ::testing::Test {
protected:
    // LoadSoundOptions fills two things that outlive a test, the options and the song list, so
    // both are put back here. Otherwise the values of one test would show up in the next.
    void TearDown() override {
        ResetSoundOptions();
        FreeGameSongList();
    }
};

TEST_F(SoundOptionsTest, MissingKeysKeepTheirDefaults) {
    // The section is there but empty, so every value checked below comes from the defaults. The
    // song list is built by the same call and holds song 1 alone.
    LoadSoundOptions(*IniOf("[SOUND]\n"));
    const TSoundOptions& o = GetSoundOptions();
    EXPECT_EQ(o.deviceNumber, -1);
    EXPECT_EQ(o.sound, 0);
    EXPECT_FALSE(o.soundOn);
    EXPECT_EQ(o.useDirectSound, 1u);
    EXPECT_EQ(o.use3DMixer, 1u);
    EXPECT_EQ(o.songPause, 10000u);
    EXPECT_EQ(o.minMusicVolume, 20000);
    EXPECT_EQ(o.currentMusicVolume, 65535);
    EXPECT_EQ(o.mixerChannels, 8);
    EXPECT_EQ(o.hardwareMixing, 1u);
    EXPECT_EQ(o.playNatureSounds, 1u);
    EXPECT_FALSE(o.swapSpeakers);
    EXPECT_EQ(GetGameSongList(), (std::vector<std::uint16_t>{1}));
}

TEST_F(SoundOptionsTest, ValuesAreReadAndChecked) {
    struct TCase {
        const char* text;
        std::uint16_t min, max, current;
        std::vector<std::uint16_t> songs;
    };
    // The rows are loaded one after another with no reset between them, so a key missing from a
    // row must fall back to its default: the third row expects a minimum of 20000 although the
    // second set 30000. In the second row the maximum goes from 25000 up to 30000, and the default
    // current volume of 65535 is then cut to 30000.
    const TCase cases[] = {
        // The current volume is raised to the minimum.
        {"MINMUSICVOLUME=30000\nCURRENTMUSICVOLUME=10000\n", 30000, 65535, 30000, {1}},
        // The maximum is raised to the minimum and caps the current volume.
        {"MINMUSICVOLUME=30000\nMAXMUSICVOLUME=25000\n", 30000, 30000, 30000, {1}},
        {"MAXMUSICVOLUME=40000\nCURRENTMUSICVOLUME=50000\n", 20000, 40000, 40000, {1}},
        // ENDSONG below STARTSONG plays only STARTSONG.
        {"STARTSONG=5\nENDSONG=3\n", 20000, 65535, 65535, {5}},
        {"STARTSONG=0x2\nENDSONG=4\n", 20000, 65535, 65535, {2, 3, 4}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        LoadSoundOptions(*IniOf(std::string("[SOUND]\n") + c.text));
        const TSoundOptions& o = GetSoundOptions();
        EXPECT_EQ(o.minMusicVolume, c.min);
        EXPECT_EQ(o.maxMusicVolume, c.max);
        EXPECT_EQ(o.currentMusicVolume, c.current);
        EXPECT_EQ(GetGameSongList(), c.songs);
    }
    // Values outside the plain 0 and 1: SWAPSPEAKERS=7 counts as on, MIXERCHANNELS=-1 comes back
    // as 65535, the 16-bit pattern of -1, and the device number keeps its sign.
    LoadSoundOptions(*IniOf("[SOUND]\nSOUND=1\nMUSIC=1\nSWAPSPEAKERS=7\nMIXERCHANNELS=-1\nSOUNDDEVICE=-2\n"));
    EXPECT_TRUE(GetSoundOptions().soundOn);
    EXPECT_TRUE(GetSoundOptions().musicOn);
    EXPECT_TRUE(GetSoundOptions().swapSpeakers);
    EXPECT_EQ(GetSoundOptions().mixerChannels, 65535);
    EXPECT_EQ(GetSoundOptions().device, -2);
}

TEST_F(SoundOptionsTest, SavingWritesTheChangeableKeysAndFreesTheSongList) {
    auto ini = IniOf("[SOUND]\nSTARTSONG=1\nENDSONG=3\nSOUND=1\nMIXERCHANNELS=12\n");
    LoadSoundOptions(*ini);
    TSoundOptions& o = GetSoundOptions();
    o.music = 1;
    // SOUND is written from the field sound, which is still 1 from the text, so silencing a single
    // run does not change the file.
    o.soundOn = false; // turned off for this run only
    o.currentMusicVolume = 33000;
    o.playBuildingSounds = 0;
    o.cdAudio = 1;
    o.mixerChannels = 4; // never written
    SaveSoundOptions(ini.get());
    EXPECT_TRUE(GetGameSongList().empty());
    // SOUNDVOLUME and PLAYUNITSOUNDS are neither in the text nor set above, so their rows show
    // that defaults are written out too. MIXERCHANNELS keeps the 12 of the text although the
    // option was changed to 4.
    const std::pair<const char*, const char*> written[] = {
        {"SOUND", "1"},
        {"MUSIC", "1"},
        {"CURRENTMUSICVOLUME", "33000"},
        {"SOUNDVOLUME", "65535"},
        {"PLAYUNITSOUNDS", "1"},
        {"PLAYBUILDINGSOUNDS", "0"},
        {"PLAYNATURESOUNDS", "1"},
        {"CDAUDIO", "1"},
        {"MIXERCHANNELS", "12"},
    };
    for (const auto& [key, value] : written) {
        const char* text = ini->Get("SOUND", key);
        ASSERT_NE(text, nullptr) << key;
        EXPECT_STREQ(text, value) << key;
    }
    // Without a file the list is still let go of.
    LoadSoundOptions(*ini);
    // The reload above filled the list again with songs 1 to 3; without it the check for an empty
    // list would prove nothing.
    SaveSoundOptions(nullptr);
    EXPECT_TRUE(GetGameSongList().empty());
}

TEST(SoundMemoryLimitTest, FollowsThePhysicalMemory) {
    // The values sit on both sides of each step. 32 and 64 still belong to the lower limit, while
    // 96 and 128 already get the higher one; from 128 up the limit no longer grows.
    const std::pair<std::uint64_t, DWORD> cases[] = {
        {16, 0x100000}, {32, 0x100000}, {33, 0x200000},  {64, 0x200000},  {65, 0x400000},
        {95, 0x400000}, {96, 0x600000}, {127, 0x600000}, {128, 0x800000}, {65536, 0x800000},
    };
    for (const auto& [mb, limit] : cases)
        EXPECT_EQ(SoundMemoryLimitFor(mb), limit) << mb;
    // Linux reports the memory of this machine.
    EXPECT_GT(PhysicalMemoryMegabytes(), 0u);
}

TEST(SoundChannelSplitTest, DividesTheChannelsAmongTheCategories) {
    struct TCase {
        std::uint16_t requested;
        TChannelSplit split;
    };
    // The first number of each split is the total. A request below four is raised to four, one
    // channel for each category. The total can also be lower than the request, as 32 gives 30, so
    // code that needs the count must read it from the split.
    const TCase cases[] = {
        {0, {4, 1, 1, 1, 1}},   {2, {4, 1, 1, 1, 1}},    {5, {5, 1, 2, 1, 1}},
        {7, {7, 1, 3, 2, 1}},   {8, {8, 3, 2, 2, 1}},    {16, {16, 3, 6, 4, 3}},
        {17, {17, 3, 6, 4, 4}}, {32, {30, 3, 19, 4, 4}}, {40, {40, 3, 29, 4, 4}},
    };
    for (const TCase& c : cases) {
        const TChannelSplit s = SplitMixerChannels(c.requested);
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(s.total, c.split.total);
        EXPECT_EQ(s.nature, c.split.nature);
        EXPECT_EQ(s.object, c.split.object);
        EXPECT_EQ(s.unit, c.split.unit);
        EXPECT_EQ(s.building, c.split.building);
        // Each channel belongs to exactly one category, so the four parts must add up to the
        // total, as in 3 + 6 + 4 + 4 = 17.
        EXPECT_EQ(s.nature + s.object + s.unit + s.building, s.total);
    }
}

} // namespace
