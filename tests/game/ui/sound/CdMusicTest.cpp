// Music from the CD: the game's CD player and the music's CD switch over the
// platform's CD drive, which is a folder of WAVE tracks. A recording output
// stands where the tracks would sound; the wave-out output is run over the
// null wave-out device.
#include "tests/game/ui/sound/SoundTestFixture.h"

#include "compat/CdAudio.h"
#include "game/platform/support/CDPlayer.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// What the drive asked of its output, in order.
struct TCdCalls {
    std::vector<std::string> calls;
};

class CRecordingCdOutput : public CCdTrackOutput {
public:
    explicit CRecordingCdOutput(TCdCalls& log) : m_log(log) {}
    bool Play(const std::vector<TCdTrack>& tracks, std::size_t first) override {
        m_log.calls.push_back("play " + std::to_string(first + 1) + " of " + std::to_string(tracks.size()));
        return true;
    }
    void Stop() override { m_log.calls.push_back("stop"); }
    bool Pause() override {
        m_log.calls.push_back("pause");
        return true;
    }
    bool Resume() override {
        m_log.calls.push_back("resume");
        return true;
    }

private:
    TCdCalls& m_log;
};

// A track of silence: 11025 bytes a second (8 bits, mono).
void WriteTrack(const std::string& path, std::uint32_t seconds) {
    TWaveDesc desc;
    desc.rate = 11025;
    desc.bits = 8;
    desc.data.assign(std::size_t(seconds) * 11025, 128);
    const std::vector<std::uint8_t> bytes = MakeWave(desc);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class CdMusicTest : public CSoundWorldTest {
protected:
    void SetUp() override {
        CSoundWorldTest::SetUp();
        // Named out of order: the drive orders them by name.
        WriteTrack(m_disc.Dir() + "Track02.wav", 2);
        WriteTrack(m_disc.Dir() + "Track01.wav", 1);
        WriteTrack(m_disc.Dir() + "track03.WAV", 65);
        std::ofstream(m_disc.Dir() + "notes.txt") << "not a track";
        const std::string folder = m_disc.Dir();
        InstallCdAudioFolder([folder] { return folder; }, std::make_unique<CRecordingCdOutput>(m_log));
    }
    void TearDown() override {
        StopCdAudio();
        RemoveCdAudioFolder();
        CSoundWorldTest::TearDown();
    }
    static MCIERROR Send(UINT message) {
        MCI_GENERIC_PARMS none{};
        return mciSendCommand(1, message, 0, &none);
    }

    CTempFolder m_disc;
    TCdCalls m_log;
};

TEST_F(CdMusicTest, ThePlayerReadsTheFolderAsADisc) {
    CCDPlayer player;
    ASSERT_EQ(player.GetTrackCount(), 3);
    const std::uint32_t expected[3] = {1, 2, 65};
    for (int track = 1; track <= 3; ++track) {
        std::uint32_t seconds = 0;
        EXPECT_EQ(player.GetTrackLength(track, &seconds), 0);
        EXPECT_EQ(seconds, expected[track - 1]) << track;
    }
    std::uint32_t seconds = 0;
    EXPECT_EQ(player.GetTrackLength(4, &seconds), 1);
    // Track choice, stop.
    EXPECT_EQ(player.PlayTrack(2), 0);
    EXPECT_EQ(player.StopTrack(), 0);
    EXPECT_EQ(player.PlayTrack(4), 1);
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"play 2 of 3", "stop"}));
}

TEST_F(CdMusicTest, MusicFromTheCdPlaysTheDiscFromItsFirstTrack) {
    // Off, the CD stays silent.
    EXPECT_FALSE(StartCdAudio());
    EXPECT_TRUE(m_log.calls.empty());

    GetSoundOptions().cdAudio = 1;
    ASSERT_TRUE(StartCdAudio());
    EXPECT_TRUE(IsCdAudioPlaying());
    // Started again: the disc stops and plays from the start once more.
    ASSERT_TRUE(StartCdAudio());
    StopCdAudio();
    EXPECT_FALSE(IsCdAudioPlaying());
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"play 1 of 3", "stop", "play 1 of 3", "stop"}));
}

TEST_F(CdMusicTest, TheDriveHoldsAndGoesOnAndAnswersOnlyWhileOpen) {
    GetSoundOptions().cdAudio = 1;
    ASSERT_TRUE(StartCdAudio());
    // The player closed the device after its play: a closed drive answers
    // nothing but an open.
    EXPECT_NE(Send(MCI_PAUSE), 0u);
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open), 0u);
    EXPECT_EQ(Send(MCI_PAUSE), 0u);
    EXPECT_EQ(Send(MCI_RESUME), 0u);
    EXPECT_EQ(Send(MCI_STOP), 0u);
    EXPECT_EQ(Send(MCI_CLOSE), 0u);
    EXPECT_EQ(m_log.calls, (std::vector<std::string>{"play 1 of 3", "pause", "resume", "stop"}));
}

TEST_F(CdMusicTest, WithoutTracksThereIsNoDisc) {
    RemoveCdAudioFolder();
    InstallCdAudioFolder([] { return std::string("/nonexistent/cd"); },
                         std::make_unique<CRecordingCdOutput>(m_log));
    m_log.calls.clear();
    GetSoundOptions().cdAudio = 1;
    EXPECT_FALSE(StartCdAudio());
    CCDPlayer player;
    EXPECT_EQ(player.GetTrackCount(), 0);
    EXPECT_TRUE(m_log.calls.empty());
}

// The output of the program: the tracks from the chosen one on go to one
// wave-out device (the null device here), held and taken up again.
TEST_F(CdMusicTest, TheWaveOutOutputQueuesTheTracksFromTheChosenOne) {
    const std::vector<TCdTrack> tracks = ReadCdFolder(m_disc.Dir());
    ASSERT_EQ(tracks.size(), 3u);
    std::unique_ptr<CCdTrackOutput> output = MakeWaveOutCdOutput();
    EXPECT_TRUE(output->Play(tracks, 1));
    EXPECT_TRUE(output->Pause());
    EXPECT_FALSE(output->Pause());
    EXPECT_TRUE(output->Resume());
    output->Stop();
    EXPECT_FALSE(output->Resume());
    // A track that is not there: nothing plays.
    EXPECT_FALSE(output->Play({TCdTrack{m_disc.Dir() + "missing.wav", 1}}, 0));
}

} // namespace
