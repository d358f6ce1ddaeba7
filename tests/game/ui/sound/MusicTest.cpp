// The music over the null MIDI device: the shuffled song lists (from the
// interface's own generator, never the game's), the songs one after the
// other with their pause, the map's own songs, a song that does not play,
// the view's music messages, CD audio and the device check.
#include "tests/game/ui/sound/SoundTestFixture.h"

#include "engine/files/HashIni.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/LocalRandom.h"
#include "game/platform/sound/GameMidiStream.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestWindow.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Map music definitions read from text (handed over to the music).
CHashIni* IniOf(const std::string& text) {
    auto* ini = new CHashIni;
    CBytesFile file(std::vector<std::uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(ini->Load(&file), nullptr);
    return ini;
}

class MusicTest : public CSoundWorldTest {
protected:
    void SetUp() override {
        CSoundWorldTest::SetUp();
        GetSoundOptions().musicOn = true;
        GetSoundOptions().music = 1;
        MakeGameSongList(1, 6);
    }
    // Plays the current song to its end on the null device.
    static void FinishSong() {
        CGameMidiStream* player = GetMusicPlayer();
        ASSERT_NE(player, nullptr);
        for (int i = 0; i < 1000 && IsSongPlaying(); ++i)
            NullMidiStreamAdvance(player->GetHandle(), 10000);
        EXPECT_FALSE(IsSongPlaying());
    }
};

TEST_F(MusicTest, ShufflesArePermutationsFromTheInterfacesOwnSequence) {
    const std::uint32_t game = GetGameRandomState();
    std::set<std::vector<std::uint16_t>> orders;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SeedLocalRandom(seed);
        MakeGameSongList(1, 6);
        ShuffleGameSongs();
        std::vector<std::uint16_t> list = GetGameSongList();
        orders.insert(list);
        std::sort(list.begin(), list.end());
        EXPECT_EQ(list, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6}));
    }
    EXPECT_GT(orders.size(), 10u);
    // The same seed gives the same order; the game's sequence never moved.
    SeedLocalRandom(7);
    MakeGameSongList(1, 6);
    ShuffleGameSongs();
    const std::vector<std::uint16_t> first = GetGameSongList();
    SeedLocalRandom(7);
    MakeGameSongList(1, 6);
    ShuffleGameSongs();
    EXPECT_EQ(GetGameSongList(), first);
    EXPECT_EQ(GetGameRandomState(), game);
    // A list of one or none stays as it is.
    std::vector<std::uint16_t> one = {4}, none;
    ShuffleSongList(one);
    ShuffleSongList(none);
    EXPECT_EQ(one, std::vector<std::uint16_t>{4});
}

TEST_F(MusicTest, TheGamesSongsPlayInListOrderWithThePauseBetween) {
    SeedLocalRandom(3);
    ShuffleGameSongs();
    const std::vector<std::uint16_t> order = GetGameSongList();
    GetSoundOptions().songPause = 4000;
    for (std::size_t i = 0; i < order.size() + 1; ++i) {
        PlayNextSong();
        ASSERT_TRUE(IsSongPlaying()) << i;
        EXPECT_EQ(GetCurrentSongFile(), "MUSIC\\" + std::to_string(order[i % order.size()]) + ".mid");
        EXPECT_EQ(GetSongPause(), 100u);
        FinishSong();
        EXPECT_EQ(GetSongPause(), 4000u);
    }
    // Music off: nothing starts, the pause goes back to 100.
    GetSoundOptions().musicOn = false;
    PlayNextSong();
    EXPECT_FALSE(IsSongPlaying());
    EXPECT_EQ(GetSongPause(), 100u);
}

TEST_F(MusicTest, AMapBringsItsOwnSongsAndASongThatDoesNotPlayEndsTheMusic) {
    EXPECT_EQ(InitMusicFrom(IniOf("[MUSIC]\nSONG1=MUSIC\\4.mid\n")), ERR_NOTFOUND);
    EXPECT_TRUE(GetMapSongList().empty());
    EXPECT_EQ(InitMusicFrom(IniOf("[MUSIC]\nSONGSNUMBER=-3\n")), ERR_NOTFOUND);
    EXPECT_EQ(InitMusic("MAPS\\none.ini"), ERR_NOTFOUND);
    ASSERT_EQ(InitMusicFrom(IniOf("[MUSIC]\nSONGSNUMBER=1\nSONG1=MUSIC\\4.mid\n")), nullptr);
    EXPECT_EQ(GetMapSongList(), std::vector<std::uint16_t>{1});
    // Its one song plays again after each pause.
    for (int i = 0; i < 3; ++i) {
        PlayNextSong();
        ASSERT_TRUE(IsSongPlaying());
        EXPECT_EQ(GetCurrentSongFile(), "MUSIC\\4.mid");
        FinishSong();
    }
    DoneMusic();
    PlayNextSong();
    EXPECT_EQ(GetCurrentSongFile().rfind("MUSIC\\", 0), 0u);
    StopMusic();
    EXPECT_FALSE(IsSongPlaying());
    // A song that is no MIDI file turns the music off for the run.
    ASSERT_EQ(InitMusicFrom(IniOf("[MUSIC]\nSONGSNUMBER=2\nSONG1=DATA\\taunts.ini\n")), nullptr);
    for (int i = 0; i < 2 && GetSoundOptions().musicOn; ++i)
        PlayNextSong();
    EXPECT_FALSE(GetSoundOptions().musicOn);
    EXPECT_EQ(GetSoundOptions().music, 1); // still written back as chosen
    EXPECT_FALSE(IsSongPlaying());
}

TEST_F(MusicTest, TheViewsMessagesStartTheNextSongAfterThePause) {
    CTestDesktop screen(640, 480, PIXEL_KIND_565);
    CTestWindow window(screen.Desktop(), 0, 0, 99, 99, CTestWindow::NO_FILL);
    // The poll asks for the next song after the pause, then polls again.
    EXPECT_TRUE(HandleViewMusicMessage(window, kViewMusicPoll));
    EXPECT_FALSE(IsSongPlaying());
    EXPECT_TRUE(HandleViewMusicMessage(window, kViewPlayNextSong));
    EXPECT_TRUE(IsSongPlaying());
    EXPECT_TRUE(HandleViewMusicMessage(window, kViewMusicPoll));
    FinishSong();
    EXPECT_EQ(GetSongPause(), GetSoundOptions().songPause);
    EXPECT_TRUE(HandleViewMusicMessage(window, kViewMusicReset));
    EXPECT_EQ(GetSongPause(), 100u);
    EXPECT_FALSE(HandleViewMusicMessage(window, 12345));
    // Held while the program is inactive, let go on again.
    PlayNextSong();
    PauseMidiMusic();
    EXPECT_EQ(GetMusicPlayer()->GetState(), MIDI_STATE_PAUSED);
    ResumeMidiMusic();
    EXPECT_EQ(GetMusicPlayer()->GetState(), MIDI_STATE_PLAYING);
}

TEST_F(MusicTest, CdAudioIsReportedUnavailableWithoutADisc) {
    EXPECT_FALSE(StartCdAudio()); // CDAUDIO off
    GetSoundOptions().cdAudio = 1;
    EXPECT_FALSE(StartCdAudio()); // no CD player here
    EXPECT_FALSE(IsCdAudioPlaying());
    StopCdAudio();
}

TEST_F(MusicTest, TheDeviceCheckComparesTheStoredCounts) {
    TSoundOptions& o = GetSoundOptions();
    o.deviceNumber = 2;
    o.deviceDxNumber = 2;
    o.deviceMidiNumber = 3;
    struct TCase {
        int wave, dx, midi;
        std::int16_t device, deviceMidi;
        std::uint32_t result;
    };
    const TCase cases[] = {
        {2, 2, 3, -1, -1, 0}, // as stored, defaults chosen
        {2, 2, 3, 0, 1, 0},   // chosen devices inside the counts
        {2, 2, 3, 1, -1, 1},  // a wave device past the count
        {2, 2, 3, -1, 2, 1},  // a MIDI device past the count
        {3, 2, 3, -1, -1, 1}, // a new wave device installed
        {2, 2, 4, -1, -1, 1}, // a new MIDI device installed
    };
    for (const TCase& c : cases) {
        o.device = c.device;
        o.deviceMidi = c.deviceMidi;
        EXPECT_EQ(CheckSoundDeviceCounts(c.wave, c.dx, c.midi), c.result)
            << c.wave << " " << c.dx << " " << c.midi << " " << c.device << " " << c.deviceMidi;
    }
    // Counts of 0 (nothing could be asked) fit whatever is chosen.
    o.deviceNumber = o.deviceDxNumber = o.deviceMidiNumber = 0;
    o.device = 5;
    EXPECT_EQ(CheckSoundDeviceCounts(0, 0, 0), 0u);
    // The machine's own counts: the default stored values (-1) never match.
    ResetSoundOptions();
    EXPECT_EQ(CheckSoundDevices(), 1u);
}

} // namespace
