// The movie player: its sound ring as the mixer reads it; movies played on
// the memory terminal over the null sound output, with the pictures kept in
// step with the sound channel's play position (also after a spell in which
// the player fell behind), skipped by key and click, and refused when they
// cannot be opened; the movie files read through the file system; and the
// real program's intro, which plays the three starter movies and ends in the
// main menu.
#include "game/ui/frontend/MoviePlayer.h"

#include "compat/VirtualKeys.h"
#include "compat/WaveOutDevice.h"
#include "engine/files/MemFile.h"
#include "engine/sound/Mixer.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/sound/DSoundOut.h"
#include "game/platform/video/Movie.h"
#include "game/platform/windows/RectList.h"
#include "game/session/CommandLine.h"
#include "game/app/GameMain.h"
#include "game/session/GameSession.h"
#include "game/session/StartScreenServices.h"
#include "game/session/StartScreens.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/MovieFiles.h"
#include "game/ui/frontend/MovieSoundBuffer.h"
#include "game/ui/frontend/TitleScreen.h"
#include "game/ui/sound/SoundChannels.h"
#include "game/ui/sound/SoundOptions.h"
#include "tests/support/LinkedProgramFolder.h"
#include "tests/support/MountedProgramFolder.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TestDesktop.h"
#include "tools/ddv/DdvEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- The sound ring ----

constexpr TSampleFormat kMono16At22 = SAMPLEFORMAT_16BIT | 4;

// A ring of 16-bit mono 22 kHz sound: 4 blocks of 10 samples, sample i of
// the ring holding 1000 + 100 x i.
CMovieSoundBuffer* MakeRamp() {
    auto* ring = new CMovieSoundBuffer(22050, 10, 4, true, false, 400);
    for (DWORD block = 0; block < 4; ++block) {
        std::int16_t samples[10];
        for (int i = 0; i < 10; ++i)
            samples[i] = std::int16_t(1000 + 100 * (block * 10 + DWORD(i)));
        ring->WriteBlock(block, samples, sizeof(samples));
    }
    return ring;
}

struct TVolume {
    std::vector<std::int16_t> table = std::vector<std::int16_t>(VOLUME_TABLE16_ENTRIES * 2);
    TVolume() {
        BuildVolumeTable16(table.data(), VOLUME_UNITY);
        BuildVolumeTable16(table.data() + VOLUME_TABLE16_ENTRIES, VOLUME_UNITY);
    }
};

std::vector<std::int16_t> Render(CMovieSoundBuffer& ring, TSampleFormat output, DWORD position, int count,
                                 int* produced, int mode = MIXKIND_DIRECT) {
    TVolume volume;
    std::vector<std::int16_t> out(std::size_t(count) * 2 + 16, 0x5555);
    *produced = ring.Render(output, out.data(), volume.table.data(), position, count, mode);
    return out;
}

TEST(MovieSoundBufferTest, RatesBlocksAndTheHoldFlag) {
    struct TCase {
        DWORD rate;
        DWORD samplesPerBlock;
        DWORD blocks;
        bool valid;
        TSampleFormat rateCode;
    };
    const TCase cases[] = {
        {11025, 100, 125, true, 0},
        {10000, 100, 125, true, 0},
        {12000, 100, 125, true, 0},
        {22050, 1470, 125, true, 4},
        {44100, 100, 125, true, 8},
        {9999, 100, 125, false, 0},
        {30000, 100, 125, false, 0},
        {45001, 100, 125, false, 0},
        {22050, 0, 125, false, 4},
        {22050, 100, 0, false, 4},
        {44100, 0x100000, 0x100000, false, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.rate);
        CMovieSoundBuffer ring(c.rate, c.samplesPerBlock, c.blocks, true, true, 1000);
        EXPECT_EQ(ring.IsValid(), c.valid);
        EXPECT_EQ(ring.IsLoaded(), c.valid);
        EXPECT_EQ(ring.GetFormat(), TSampleFormat(SAMPLEFORMAT_16BIT | SAMPLEFORMAT_STEREO | c.rateCode));
        EXPECT_EQ(ring.GetLength(), 1000u);
        if (!c.valid) {
            EXPECT_EQ(ring.GetBlockAddress(0), nullptr);
            int produced = -1;
            Render(ring, kMono16At22, 0, 8, &produced);
            EXPECT_EQ(produced, 0);
            continue;
        }
        EXPECT_EQ(ring.GetBytesPerBlock(), c.samplesPerBlock * 4);
        EXPECT_EQ(ring.GetBufferSize(), c.samplesPerBlock * 4 * c.blocks);
        EXPECT_EQ(ring.GetTotalSamples(), c.samplesPerBlock * c.blocks);
        // The block index wraps round the ring.
        EXPECT_EQ(ring.GetBlockAddress(c.blocks), ring.GetBlockAddress(0));
        EXPECT_EQ(ring.GetBlockAddress(c.blocks + 2) - ring.GetBlockAddress(0),
                  std::ptrdiff_t(8 * c.samplesPerBlock));
    }

    CMovieSoundBuffer ring(22050, 10, 4, true, false, 40);
    EXPECT_EQ(ring.AcquireBuffer(), SOUND_BUFFER_NOT_RELEASED);
    EXPECT_EQ(ring.ReleaseBuffer(), 0);
    EXPECT_EQ(ring.ReleaseBuffer(), SOUND_BUFFER_RELEASED);
    EXPECT_TRUE(ring.IsHeld());
    // A read finds the flag set and clears it.
    int produced = 0;
    Render(ring, kMono16At22, 0, 4, &produced);
    EXPECT_EQ(produced, 4);
    EXPECT_FALSE(ring.IsHeld());
    EXPECT_NE(ring.GetBlockAddress(0), nullptr);
}

TEST(MovieSoundBufferTest, AReadPastTheRingsEndGoesOnFromItsStart) {
    std::unique_ptr<CMovieSoundBuffer> ring(MakeRamp());
    int whole = 0;
    int head = 0;
    int tail = 0;
    // 3 samples up to the end, then 5 from the start, one after the other.
    const std::vector<std::int16_t> both = Render(*ring, kMono16At22, 37, 8, &whole);
    const std::vector<std::int16_t> end = Render(*ring, kMono16At22, 37, 3, &tail);
    const std::vector<std::int16_t> start = Render(*ring, kMono16At22, 40, 5, &head);
    EXPECT_EQ(whole, 8);
    EXPECT_EQ(tail, 3);
    EXPECT_EQ(head, 5);
    std::vector<std::int16_t> joined(end.begin(), end.begin() + 3);
    joined.insert(joined.end(), start.begin(), start.begin() + 5);
    EXPECT_EQ(std::vector<std::int16_t>(both.begin(), both.begin() + 8), joined);
    // The samples are the ring's: the end's last one and the start's first.
    EXPECT_NEAR(both[2], 1000 + 100 * 39, 16);
    EXPECT_NEAR(both[3], 1000, 16);
    EXPECT_EQ(both[8], 0x5555);
}

TEST(MovieSoundBufferTest, ReadsCountInSourceAndOutputSamples) {
    struct TCase {
        TSampleFormat output;
        DWORD position;
        int count;
        int produced;
    };
    const TCase cases[] = {
        // Same rate: as asked.
        {kMono16At22, 5, 20, 20},
        // A 44 kHz output: half as many samples of the ring.
        {SAMPLEFORMAT_16BIT | 8, 10, 20, 20},
        // An 11 kHz output: twice as many.
        {SAMPLEFORMAT_16BIT, 2, 10, 10},
        // More than the ring holds: the ring's 40 samples, as output samples.
        {kMono16At22, 0, 100, 40},
        {SAMPLEFORMAT_16BIT | 8, 0, 200, 80},
        {SAMPLEFORMAT_16BIT, 0, 100, 20},
        // Nothing asked, nothing read.
        {kMono16At22, 3, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.output << " " << c.count);
        std::unique_ptr<CMovieSoundBuffer> ring(MakeRamp());
        int produced = -1;
        const std::vector<std::int16_t> out = Render(*ring, c.output, c.position, c.count, &produced);
        EXPECT_EQ(produced, c.produced);
        if (produced == 0) {
            EXPECT_EQ(out[0], 0x5555);
        }
    }
    // A 22 kHz ring read for a 44 kHz output starts at half the position:
    // output position 20 is ring sample 10.
    std::unique_ptr<CMovieSoundBuffer> ring(MakeRamp());
    int produced = 0;
    const std::vector<std::int16_t> out = Render(*ring, SAMPLEFORMAT_16BIT | 8, 20, 4, &produced);
    EXPECT_NEAR(out[0], 1000 + 100 * 10, 16);
    // A mode other than the three keeps the routine of the read before; the
    // first read of a ring has none to keep.
    std::unique_ptr<CMovieSoundBuffer> fresh(MakeRamp());
    Render(*fresh, kMono16At22, 0, 4, &produced, 7);
    EXPECT_EQ(produced, 0);
    Render(*fresh, kMono16At22, 0, 4, &produced, MIXKIND_DIRECT);
    const std::vector<std::int16_t> again = Render(*fresh, kMono16At22, 0, 4, &produced, 7);
    EXPECT_EQ(produced, 4);
    EXPECT_NEAR(again[1], 1100, 16);
}

// ---- Movies on the memory terminal ----

constexpr DWORD kFps = 15;
constexpr DWORD kRate = 22050;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

struct TMovieShape {
    int frames = 45;
    bool audio = true;
    DWORD rate = kRate;
    DWORD preload = 10;
};

// A small movie: each picture one grey, the sound a constant per part.
std::vector<std::uint8_t> MakeMovie(const TMovieShape& shape) {
    DdvEncoderSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.frameRate = kFps;
    s.hasAudio = shape.audio;
    s.sampleRate = shape.rate;
    s.preloadCount = shape.preload;
    CDdvEncoder encoder(s);
    for (int f = 0; f < shape.frames; ++f) {
        DdvPicture picture{kWidth, kHeight,
                           std::vector<std::uint8_t>(kWidth * kHeight * 3, std::uint8_t(40 + f))};
        encoder.AddFrame(&picture);
    }
    if (shape.audio) {
        std::vector<std::int16_t> samples(std::size_t(shape.frames) * encoder.SamplesPerPart());
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::int16_t(200 * (i / encoder.SamplesPerPart()));
        encoder.AddSamples(samples.data(), samples.size());
    }
    return encoder.Finish();
}

std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Start screens that count what they were asked to open; movies play with
// the intro's flags.
class CRecordingStartScreens : public CStartScreenServices {
public:
    void OpenMainMenu(CDesktop*) override { ++mainMenus; }
    void ShowTitle(CDesktop*, const char*, int) override { ++titles; }
    void PlayMovie(CDesktop* desktop, const char* movie) override {
        movies.emplace_back(movie);
        ::PlayMovie(desktop, movie, kIntroMovieFlags, 0);
    }
    int mainMenus = 0;
    int titles = 0;
    std::vector<std::string> movies;
};

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        WaveOutSetBackend(EWaveOutBackend::Null);
        NullWaveOutSetCaps(WAVE_FORMAT_ALL, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
        ResetSoundOptions();
        TSoundOptions& o = GetSoundOptions();
        o.sound = 1;
        o.soundOn = true;
        o.use3DMixer = 0;
        InitGameSessionState();
        InitStartSettings();
        InitFrameLoopState();
        GetFrameLoopState().running = 1;
        SetStartScreenServices(&screens);
        InstallMovieFileCallbacks();
    }
    void TearDown() override {
        GetFrameLoopState().running = 0;
        delete GetMoviePlayerWnd();
        DdvInitModule();
        SetStartScreenServices(nullptr);
        DoneSound();
        ResetSoundOptions();
        WaveOutSetBackend(EWaveOutBackend::Sdl);
        InitFrameLoopState();
        InitStartSettings();
    }
    void AddMovie(const std::string& name, const TMovieShape& shape) {
        folder.Write("MOVIES/" + name, Bytes(MakeMovie(shape)));
    }
    CSoundSystem* StartSound() {
        EXPECT_EQ(InitSound(), 0u);
        return GetSoundSystem();
    }
    // Moves the clock and the sound output on by `ms`; pumps the desktop
    // unless the program is stalled.
    void Step(DWORD ms, bool pump = true) {
        screen.Terminal()->AdvanceTime(ms);
        audioMs += ms * audioSpeed / 100;
        CSoundSystem* system = GetSoundSystem();
        CDSoundOut* out = system ? system->GetMixer() : nullptr;
        if (out && out->GetMixer()->GetWaveOut()) {
            // The output plays no further than the buffers it has queued, so
            // it goes on one mixing pass at a time.
            CSoundMixer* mixer = out->GetMixer();
            const TSampleFormat format = mixer->GetFormat();
            const std::uint64_t due = audioMs * SampleRateOf(format) / 1000 * BytesPerFrameOf(format);
            while (audioBytes < due) {
                const DWORD bytes = DWORD(std::min<std::uint64_t>(due - audioBytes, mixer->GetPassBytes()));
                NullWaveOutPlay(mixer->GetWaveOut(), bytes);
                audioBytes += bytes;
                for (int i = 0; i < out->GetChannelCount(); ++i)
                    out->WaitForChannelThread(i);
            }
        }
        if (pump)
            screen.Pump();
    }
    // Runs until the movie has gone or `ms` have passed; true when it went.
    bool PlayOut(DWORD ms) {
        for (DWORD t = 0; t < ms && GetMoviePlayerWnd(); t += 10)
            Step(10);
        return GetMoviePlayerWnd() == nullptr;
    }
    // The channel's play position in ms, 0 without one.
    static DWORD HeardMs(const CMoviePlayer& player) {
        CSoundSystem* system = GetSoundSystem();
        DWORD position = 0;
        if (!system || player.GetSoundChannel() < 0 ||
            system->GetMixer()->GetChannelPosition(player.GetSoundChannel(), &position) != 0)
            return 0;
        return DWORD(std::uint64_t(position) * 1000 / SampleRateOf(system->GetMixer()->GetFormat()));
    }

    CMountedProgramFolder folder;
    CTestDesktop screen{640, 480, PIXEL_KIND_565};
    CRecordingStartScreens screens;
    std::uint64_t audioMs = 0;
    std::uint64_t audioBytes = 0;
    // How fast the sound output plays, in percent of the clock.
    std::uint64_t audioSpeed = 100;
};

TEST_F(MoviePlayerTest, PicturesKeepInStepWithTheSoundAndSkipWhenBehind) {
    const TMovieShape shape{75, true, kRate, 10};
    AddMovie("sync.ddv", shape);
    ASSERT_NE(StartSound(), nullptr);
    ASSERT_EQ(PlayMovie(screen.Desktop(), "MOVIES\\sync.ddv", kIntroMovieFlags, 0), 0);
    CMoviePlayerWnd* window = GetMoviePlayerWnd();
    ASSERT_NE(window, nullptr);
    CMoviePlayer* player = window->GetPlayer();
    EXPECT_EQ(window->GetFramePeriod(), 1000u / kFps);
    // Doubled both ways and centred.
    EXPECT_EQ(player->GetWidth(), 2 * kWidth);
    EXPECT_EQ(player->GetHeight(), 2 * kHeight);
    EXPECT_TRUE(IsSameRect(window->GetMovieRect(), TRect{256, 192, 383, 287}));
    // The pre-roll is in the ring before the first tick.
    EXPECT_EQ(player->GetSoundBlockIndex(), 9);
    EXPECT_FALSE(player->IsSoundOff());

    // The sound output runs a tenth slower than the clock: the pictures
    // follow the sound, not the clock.
    audioSpeed = 90;
    int checked = 0;
    int skippedBefore = -1;
    int skippedAfter = 0;
    DWORD stalledAt = 0;
    std::int32_t lastShown = 0;
    for (DWORD t = 0; t < 8000 && GetMoviePlayerWnd(); t += 10) {
        if (t == 2000) {
            // The game's thread stalls for 600 ms while the sound plays on.
            skippedBefore = player->GetSkippedFrames();
            Step(600, false);
            stalledAt = t;
        }
        Step(10);
        if (!GetMoviePlayerWnd())
            break;
        lastShown = player->GetFramesShown();
        skippedAfter = player->GetSkippedFrames();
        const DWORD heard = HeardMs(*player);
        if (heard == 0 || (stalledAt && t < stalledAt + 300))
            continue;
        // The pictures shown follow the sound heard: a new one every 1000 / 15 ms.
        EXPECT_NEAR(double(player->GetFramesShown()), double(heard) * kFps / 1000.0, 2.0) << "at " << t;
        // The sound written stays ahead of the sound heard.
        EXPECT_GT(std::int64_t(player->GetSoundBlockIndex() + 1) * 1470, std::int64_t(heard) * kRate / 1000);
        ++checked;
    }
    EXPECT_EQ(GetMoviePlayerWnd(), nullptr);
    EXPECT_GT(checked, 200);
    // Everything was shown or skipped, and the stall was made up by skipping
    // the pictures of about 600 ms.
    EXPECT_EQ(lastShown, shape.frames);
    ASSERT_GE(skippedBefore, 0);
    EXPECT_GE(skippedAfter - skippedBefore, 6);
    EXPECT_EQ(screens.mainMenus, 1);
}

TEST_F(MoviePlayerTest, SkippedPicturesAreCountedAndTheSoundEndsWithTheMovie) {
    AddMovie("late.ddv", TMovieShape{30, true, kRate, 10});
    ASSERT_NE(StartSound(), nullptr);
    ASSERT_EQ(PlayMovie(screen.Desktop(), "MOVIES\\late.ddv", 0, 0), 0);
    CMoviePlayer* player = GetMoviePlayerWnd()->GetPlayer();
    Step(100);
    Step(10);
    const int channel = player->GetSoundChannel();
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(GetSoundSystem()->IsMovieMode());
    EXPECT_EQ(GetSoundSystem()->GetChannel(channel).stream, player->GetSoundBuffer());
    // A stall of a second: the pictures of that second are skipped.
    Step(1000, false);
    int skipped = 0;
    for (int i = 0; i < 40 && GetMoviePlayerWnd(); ++i) {
        Step(10);
        if (GetMoviePlayerWnd())
            skipped = player->GetSkippedFrames();
    }
    EXPECT_GE(skipped, 12);
    ASSERT_TRUE(PlayOut(3000));
    // The channel is free again and movie mode over.
    EXPECT_EQ(GetSoundSystem()->GetChannel(channel).stream, nullptr);
    EXPECT_EQ(GetSoundSystem()->GetMixer()->GetChannelSound(channel), nullptr);
    EXPECT_FALSE(GetSoundSystem()->IsMovieMode());
}

TEST_F(MoviePlayerTest, WithoutSoundThePicturesFollowTheClock) {
    struct TCase {
        const char* what;
        TMovieShape shape;
        bool soundSystem;
    };
    const TCase cases[] = {
        {"no sound track", TMovieShape{30, false, kRate, 0}, true},
        {"a rate the mixer cannot play", TMovieShape{30, true, 16000, 0}, true},
        {"no sound output", TMovieShape{30, true, kRate, 10}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        AddMovie("quiet.ddv", c.shape);
        if (c.soundSystem) {
            ASSERT_NE(StartSound(), nullptr);
        }
        ASSERT_EQ(PlayMovie(screen.Desktop(), "MOVIES\\quiet.ddv", 0, 0), 0);
        CMoviePlayerWnd* window = GetMoviePlayerWnd();
        CMoviePlayer* player = window->GetPlayer();
        EXPECT_TRUE(player->IsSoundOff());
        EXPECT_EQ(player->GetSoundBuffer(), nullptr);
        Step(100);
        const DWORD start = screen.Now();
        for (int i = 0; i < 100; ++i) {
            Step(10);
            const double expected = double(screen.Now() - start) * kFps / 1000.0;
            EXPECT_NEAR(double(player->GetFramesShown()), expected, 1.5);
        }
        EXPECT_EQ(player->GetSoundChannel(), -1);
        EXPECT_EQ(player->GetSkippedFrames(), 0);
        ASSERT_TRUE(PlayOut(2000));
        DoneSound();
    }
    EXPECT_EQ(screens.mainMenus, 3);
}

TEST_F(MoviePlayerTest, AKeyOrAClickEndsTheMovie) {
    struct TCase {
        const char* what;
        int key; // 0: a click
        std::vector<std::string> moviesAfter;
        int mainMenusAfter;
    };
    const TCase cases[] = {
        // Space ends this movie only: the intro goes on with the next.
        {"space", VK_SPACE, {kIntroMovies[0], kIntroMovies[1]}, 0},
        {"click", 0, {kIntroMovies[0], kIntroMovies[1]}, 0},
        // Escape ends the whole intro.
        {"escape", VK_ESCAPE, {kIntroMovies[0]}, 1},
    };
    for (const char* name : {"rovo.ddv", "zyk.ddv", "quor.ddv"})
        AddMovie(name, TMovieShape{30, true, kRate, 10});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        StartSound();
        InitFrameLoopState();
        GetFrameLoopState().running = 1;
        GetStartSettings().startScreen = START_INTRO;
        screens = CRecordingStartScreens();
        OpenStartScreen(screen.Desktop());
        ASSERT_NE(GetMoviePlayerWnd(), nullptr);
        CMoviePlayerWnd* first = GetMoviePlayerWnd();
        for (int i = 0; i < 20; ++i)
            Step(10);
        EXPECT_GT(first->GetPlayer()->GetFramesShown(), 0);
        if (c.key)
            screen.PressKey(c.key);
        else
            screen.Click(320, 240);
        screen.Pump();
        EXPECT_EQ(screens.movies, c.moviesAfter);
        EXPECT_EQ(screens.mainMenus, c.mainMenusAfter);
        EXPECT_EQ(GetFrameLoopState().moviePlayed[2], c.key == VK_ESCAPE ? 1 : 0);
        // The sound of the movie that ended is gone with it.
        if (c.key != VK_ESCAPE) {
            ASSERT_NE(GetMoviePlayerWnd(), nullptr);
            EXPECT_NE(GetMoviePlayerWnd()->GetPlayer()->GetSoundBuffer(), nullptr);
            GetFrameLoopState().running = 0;
            delete GetMoviePlayerWnd();
        } else {
            EXPECT_EQ(GetMoviePlayerWnd(), nullptr);
            EXPECT_EQ(screens.titles, 1);
        }
        EXPECT_FALSE(GetSoundSystem()->IsMovieMode());
        DoneSound();
    }
}

TEST_F(MoviePlayerTest, AMovieThatCannotBeOpenedReturnsOneAndTheNextScreenComes) {
    std::vector<std::uint8_t> badMagic = MakeMovie(TMovieShape{5, true, kRate, 0});
    badMagic[0] = 'X';
    std::vector<std::uint8_t> noRate = MakeMovie(TMovieShape{5, true, kRate, 0});
    noRate[12] = noRate[13] = noRate[14] = noRate[15] = 0; // the frame rate
    folder.Write("MOVIES/magic.ddv", Bytes(badMagic));
    folder.Write("MOVIES/rate.ddv", Bytes(noRate));
    folder.Write("MOVIES/short.ddv", "DDV");
    StartSound();
    int menus = 0;
    for (const char* path :
         {"MOVIES\\missing.ddv", "MOVIES\\magic.ddv", "MOVIES\\rate.ddv", "MOVIES\\short.ddv"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(PlayMovie(screen.Desktop(), path, kIntroMovieFlags, 0), 1);
        EXPECT_EQ(GetMoviePlayerWnd(), nullptr);
        EXPECT_EQ(screen.Desktop()->GetFirstChild(), nullptr);
        EXPECT_EQ(screens.mainMenus, ++menus);
        EXPECT_FALSE(GetSoundSystem()->IsMovieMode());
    }
    // The player reports the decoder's reason, never 0.
    CMoviePlayer player;
    EXPECT_EQ(player.Open("MOVIES\\magic.ddv", 0, 1280, PIXEL_KIND_565),
              kMovieOpenErrorBase + DDV_ERR_NOTDDV);
    CMoviePlayer other;
    EXPECT_EQ(other.Open("MOVIES\\missing.ddv", 0, 1280, PIXEL_KIND_565), kMovieOpenErrorBase + DDV_ERR_READ);
    // Without the file callbacks no movie opens.
    ClearMovieFileCallbacks();
    AddMovie("fine.ddv", TMovieShape{5, true, kRate, 0});
    EXPECT_EQ(PlayMovie(screen.Desktop(), "MOVIES\\fine.ddv", 0, 0), 1);
}

TEST_F(MoviePlayerTest, DeactivationEndsTheMovieAndThePictureIsDrawnCentred) {
    AddMovie("one.ddv", TMovieShape{30, false, kRate, 0});
    ASSERT_EQ(PlayMovie(screen.Desktop(), "MOVIES\\one.ddv", kIntroMovieFlags, 0), 0);
    for (int i = 0; i < 30; ++i)
        Step(10);
    // The picture (a grey) inside the rectangle, black around it.
    const TRect r = GetMoviePlayerWnd()->GetMovieRect();
    EXPECT_EQ(screen.FramePixel(r.left - 1, r.top), 0);
    EXPECT_EQ(screen.FramePixel(10, 10), 0);
    EXPECT_NE(screen.FramePixel(r.left + 10, r.top + 10), 0);
    EXPECT_NE(screen.FramePixel(r.right, r.bottom), 0);
    CloseMovieOnDeactivate();
    EXPECT_EQ(GetMoviePlayerWnd(), nullptr);
    EXPECT_EQ(screens.mainMenus, 1);
    CloseMovieOnDeactivate();
    EXPECT_EQ(screens.mainMenus, 1);
}

// ---- The movie files ----

TEST(MovieFilesTest, SmallFilesAreReadIntoMemoryAndLargeOnesStreamed) {
    CMountedProgramFolder folder;
    std::string small(kMovieInMemoryLimit, '\0');
    small[0] = 'D';
    small[kMovieInMemoryLimit - 1] = 'E';
    folder.Write("MOVIES/small.ddv", small);
    folder.Write("MOVIES/large.ddv", small + "F");
    struct TCase {
        const char* path;
        bool inMemory;
        DWORD size;
    };
    for (const TCase& c : {TCase{"MOVIES\\small.ddv", true, kMovieInMemoryLimit},
                           TCase{"MOVIES\\large.ddv", false, kMovieInMemoryLimit + 1}}) {
        SCOPED_TRACE(c.path);
        void* file = MovieFileOpen(c.path);
        ASSERT_NE(file, nullptr);
        CFile* f = static_cast<CFile*>(file);
        EXPECT_EQ(dynamic_cast<CMemFile*>(f) != nullptr, c.inMemory);
        EXPECT_EQ(f->GetSize(), c.size);
        char first = 0;
        EXPECT_EQ(MovieFileRead(file, &first, 1), 1);
        EXPECT_EQ(first, 'D');
        EXPECT_EQ(MovieFileSeek(file, LONG(kMovieInMemoryLimit - 1), FILESEEK_BEGIN), 1);
        char last[2] = {};
        EXPECT_EQ(MovieFileRead(file, last, 1), 1);
        EXPECT_EQ(last[0], 'E');
        // A read past the end fails.
        EXPECT_EQ(MovieFileRead(file, last, 2 + (c.inMemory ? 0 : 1)), 0);
        MovieFileClose(file);
    }
    EXPECT_EQ(MovieFileOpen("MOVIES\\none.ddv"), nullptr);
}

// ---- The real program ----

class ProgramMovieTest : public CProgramRunTest {
protected:
    void TearDown() override {
        DdvInitModule();
        CProgramRunTest::TearDown();
    }
};

TEST_F(ProgramMovieTest, TheIntroPlaysTheThreeStarterMoviesAndEndsInTheMainMenu) {
    CTempFolder tmp;
    const std::string folder = LinkedProgramFolder(tmp, {"quor.ini"});
    const std::string ini = StarterIniWith("SCREENCHOICE", "3");
    ASSERT_FALSE(ini.empty());
    tmp.Write("Game/quor.ini", ini);

    // Per movie of the intro: the most pictures it had shown.
    std::vector<std::int32_t> shown(3, 0);
    std::vector<std::int32_t> frames(3, 0);
    bool menu = false;
    bool ownFiles = true;
    Run(
        "",
        [&] {
            // The movies are read through the interface's file callbacks.
            ownFiles = ownFiles && DdvGetFileHooks().pfnOpen == &MovieFileOpen;
            CMoviePlayerWnd* window = GetMoviePlayerWnd();
            const int* played = GetFrameLoopState().moviePlayed;
            const int movie = played[0] + played[1] + played[2] - 1;
            if (window && movie >= 0) {
                frames[std::size_t(movie)] = std::int32_t(window->GetPlayer()->GetHeader()->dwFrameCount);
                shown[std::size_t(movie)] = window->GetPlayer()->GetFramesShown();
            }
            menu = !window && GetMainMenu() != nullptr;
            return menu;
        },
        3000, folder);
    EXPECT_TRUE(menu);
    EXPECT_TRUE(ownFiles);
    // The interface's end takes them away again.
    EXPECT_EQ(DdvGetFileHooks().pfnOpen, nullptr);
    // Each movie played to its end by itself (the last picture is shown and
    // the window goes at the next tick).
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_GT(frames[i], 30);
        EXPECT_GE(shown[i], frames[i] - 1) << i;
    }
    EXPECT_EQ(GetFrameLoopState().moviePlayed[0], 1);
    EXPECT_EQ(GetFrameLoopState().moviePlayed[2], 1);
}

} // namespace
