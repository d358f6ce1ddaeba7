/*
 * Checks the exported sound and music functions without needing an audio device. The fixture
 * selects the null backends, writes generated wave and MIDI files into a program folder and starts
 * the file system, through which the functions load them. Sound output exists only after
 * QuorInitSounds, so a test that needs channels calls it first. The play calls return 0 for
 * success and 1 for a file that cannot be used, while QuorCheckMidi returns 1 for a good file.
 */
#include "gamedata/ExportedSound.h"

#include "compat/MidiStreamDevice.h"
#include "compat/WaveOutDevice.h"
#include "engine/core/ByteOrder.h"
#include "engine/sound/SoundManager.h"
#include "tests/gamedata/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A PCM wave file of `frames` silent frames.
std::string Wave(unsigned rate, unsigned channels, unsigned bits, unsigned frames) {
    // Bytes per frame: 2 channels of 16 bits give 2 * 16 / 8 = 4.
    unsigned align = channels * bits / 8;
    const unsigned data = frames * align;
    ByteWriter w;
    w.Raw("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, plus the data.
    w.U32(36 + data);
    w.Raw("WAVEfmt ", 8);
    w.U32(16);
    w.U16(1);
    w.U16(std::uint16_t(channels));
    w.U32(rate);
    w.U32(rate * align);
    w.U16(std::uint16_t(align));
    w.U16(std::uint16_t(bits));
    w.Raw("data", 4);
    w.U32(data);
    w.Zeros(data);
    return std::string(w.Bytes().begin(), w.Bytes().end());
}

// A format-0 MIDI file with one note.
std::string Midi() {
    // The length is passed because the bytes contain zeros, which would otherwise end the string
    // early.
    std::string track = std::string("\x00\x90\x3C\x40\x60\x80\x3C\x40\x00\xFF\x2F\x00", 12);
    std::string s = "MThd";
    s += std::string("\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 10);
    s += "MTrk";
    // The chunk length is four bytes, high byte first; three zeros and one byte are enough for a
    // track this short.
    s += std::string("\x00\x00\x00", 3) + char(track.size());
    return s + track;
}

class ExportedSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        WaveOutSetBackend(EWaveOutBackend::Null);
        MidiOutSetBackend(EMidiBackend::Null);
        folder.Write("quor.ini", "[ROOTS]\r\n");
        folder.Write("SOUND/mono.wav", Wave(22050, 1, 16, 22050));
        folder.Write("SOUND/stereo.wav", Wave(22050, 2, 16, 11025));
        folder.Write("SOUND/low.wav", Wave(11025, 1, 8, 5512));
        folder.Write("SOUND/big.wav", Wave(22050, 2, 16, 60000));
        folder.Write("SOUND/bad.wav", "RIFF....WAVEjunk");
        folder.Write("MUSIC/song.mid", Midi());
        folder.Write("MUSIC/bad.mid", "MThd but nothing after it");
        ASSERT_EQ(folder.Start(), nullptr);
    }
    void TearDown() override {
        // Playback is shut down before the backends are switched back.
        QuorStopAllMidis();
        QuorDoneSounds();
        WaveOutSetBackend(EWaveOutBackend::Sdl);
        MidiOutSetBackend(EMidiBackend::Synth);
    }

    CProgramFolder folder;
};

TEST_F(ExportedSoundTest, WithoutOutputNothingHappens) {
    EXPECT_EQ(GetQuorSoundOutput(), nullptr);
    // Playing without an output counts as success, so callers need not check whether sound is on.
    EXPECT_EQ(QuorPlaySound("SOUND\\mono.wav"), 0);
    EXPECT_EQ(QuorStopAllSounds(), 0);
    QuorSoundProcess();
    QuorDoneSounds();
}

TEST_F(ExportedSoundTest, PlaysOnFreeChannelsThenReusesTheFirst) {
    ASSERT_EQ(QuorInitSounds(), 0);
    CSoundManager* output = GetQuorSoundOutput();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetChannelCount(), 8);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(QuorPlaySound("SOUND\\mono.wav"), 0) << i;
    EXPECT_EQ(output->FindFreeChannel(), SOUND_NO_FREE_CHANNEL);
    // All 8 channels are busy, yet the ninth sound is accepted.
    EXPECT_EQ(QuorPlaySound("SOUND\\stereo.wav"), 0);
    EXPECT_TRUE(output->IsChannelActive(0));
    EXPECT_EQ(QuorPlaySound("SOUND\\missing.wav"), 1);
    EXPECT_EQ(QuorPlaySound("SOUND\\bad.wav"), 1);
    // A long sound plays its first 200,000 bytes.
    EXPECT_EQ(QuorPlaySound("SOUND\\big.wav"), 0);
    QuorSoundProcess();
    EXPECT_EQ(QuorStopAllSounds(), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(output->IsChannelActive(i));
    // A second start replaces the first output.
    ASSERT_EQ(QuorInitSounds(), 0);
    EXPECT_EQ(GetQuorSoundOutput()->GetPlayingCount(), 0);
}

TEST_F(ExportedSoundTest, SoundCheckGivesKindAndLength) {
    std::int16_t kind = -1;
    float seconds = 0;
    // The kinds checked here are 0 for 8-bit mono, 1 for 16-bit mono, 2 for 16-bit stereo and 3
    // for a file that cannot be read. The length is frames divided by rate.
    EXPECT_EQ(QuorSoundCheck("SOUND\\mono.wav", kind, seconds), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_FLOAT_EQ(seconds, 1.0f);
    EXPECT_EQ(QuorSoundCheck("SOUND\\stereo.wav", kind, seconds), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_FLOAT_EQ(seconds, 0.5f);
    EXPECT_EQ(QuorSoundCheck("SOUND\\low.wav", kind, seconds), 0);
    EXPECT_EQ(kind, 0);
    // 5512 / 11025 is slightly under one half, hence the tolerance.
    EXPECT_NEAR(seconds, 0.5f, 0.001f);
    EXPECT_EQ(QuorSoundCheck("SOUND\\missing.wav", kind, seconds), 1);
    EXPECT_EQ(kind, 3);
}

TEST_F(ExportedSoundTest, MidiSongsCheckAndPlay) {
    EXPECT_EQ(QuorCheckMidi("MUSIC\\song.mid"), 1);
    EXPECT_EQ(QuorCheckMidi("MUSIC\\bad.mid"), 0);
    EXPECT_EQ(QuorCheckMidi("MUSIC\\none.mid"), 0);
    EXPECT_EQ(QuorPlayMidi("MUSIC\\song.mid"), 0);
    EXPECT_EQ(QuorPlayMidi("MUSIC\\song.mid"), 0);
    EXPECT_EQ(QuorPlayMidi("MUSIC\\none.mid"), 1);
    EXPECT_EQ(QuorStopAllMidis(), 0);
    // Stopping again with nothing playing is still a success.
    EXPECT_EQ(QuorStopAllMidis(), 0);
}

} // namespace
