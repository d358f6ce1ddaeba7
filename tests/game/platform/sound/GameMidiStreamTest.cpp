/*
 * Checks how CGameMidiStream handles bad input, playback, pausing, volume and the conversion of
 * ticks to milliseconds. Songs are built as bytes in memory and given to a player or parsed into a
 * CMidiSong. The fixture selects the null backend, so a test moves playback on with
 * NullMidiStreamAdvance and collects the output with NullMidiStreamTakeEvents. RecordMidi gathers
 * the player's callbacks in the fixture's list, which the playback test compares as one exact
 * sequence. The tick tests need no player, since TicksToMs is static.
 */
#include "game/platform/sound/GameMidiStream.h"

#include "tests/engine/sound/MidiTestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// `user` carries the address of the vector to fill, so that vector must outlive the player that
// was given it.
void RecordMidi(CMidiStream*, int event, DWORD_PTR user) {
    reinterpret_cast<std::vector<int>*>(user)->push_back(event);
}

constexpr int kAllMidiEvents =
    MIDI_EVENT_END | MIDI_EVENT_ERROR | MIDI_EVENT_PLAY | MIDI_EVENT_PAUSE | MIDI_EVENT_RESUME;

struct GameMidiStreamTest : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so the list starts empty; players are locals
    // of the test body and are gone before it is destroyed.
    std::vector<int> events;
    void SetUp() override { MidiOutSetBackend(EMidiBackend::Null); }
    // The backend choice is not tied to a player, so it is put back for tests that run later in
    // the same process.
    void TearDown() override { MidiOutSetBackend(EMidiBackend::Synth); }
    std::unique_ptr<CGameMidiStream> Player(const std::vector<std::uint8_t>& smf) {
        return std::make_unique<CGameMidiStream>(smf.data(), DWORD(smf.size()), &RecordMidi,
                                                 reinterpret_cast<DWORD_PTR>(&events), kAllMidiEvents);
    }
};

// A song of notes every 120 ticks up to `length`.
std::vector<std::uint8_t> Notes(std::uint16_t division, std::uint32_t length) {
    SmfTrack track;
    track.Note(0, 60);
    // Delta times are relative to the previous event, so each note passes 120, not `t`. The last
    // note falls on the largest multiple of 120 within `length`. Pitches cycle through 60 to 71: t
    // = 1440 gives 12 % 12 = 0, which is 60 again.
    for (std::uint32_t t = 120; t <= length; t += 120)
        track.Note(120, std::uint8_t(60 + t / 120 % 12));
    track.End();
    return MakeSmf(0, division, {track});
}

} // namespace

TEST_F(GameMidiStreamTest, NoDataOrBadData) {
    for (const std::vector<std::uint8_t>& bytes :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1, 2}}) {
        CGameMidiStream player(bytes.empty() ? nullptr : bytes.data(), DWORD(bytes.size()), &RecordMidi,
                               reinterpret_cast<DWORD_PTR>(&events), kAllMidiEvents);
        EXPECT_EQ(player.GetStatus(), MIDI_STATUS_BADFILE);
        EXPECT_EQ(player.Pause(), MIDI_STATUS_BADFILE);
        EXPECT_EQ(player.Resume(), MIDI_STATUS_BADFILE);
        EXPECT_EQ(player.SetVolume(0x8000), 1);
        EXPECT_EQ(player.GetLengthMs(), 0u);
        EXPECT_EQ(player.GetDeviceCount(), 0);
        EXPECT_EQ(player.Play(), 1);
    }
    // Data given but not a song: the device is chosen all the same.
    const std::vector<std::uint8_t> junk = {'M', 'T', 'h', 'd', 0, 0, 0, 1, 0};
    auto player = Player(junk);
    EXPECT_EQ(player->GetStatus(), MIDI_STATUS_BADFILE);
    // Contrast with the two-byte input above, which is also a bad file but leaves the device count
    // at 0.
    EXPECT_FALSE(player->GetDeviceList().empty());
    // A size of 0 with data is no data.
    CGameMidiStream empty(junk.data(), 0, nullptr, 0, 0);
    EXPECT_EQ(empty.GetStatus(), MIDI_STATUS_BADFILE);
    EXPECT_TRUE(empty.GetDeviceList().empty());
}

TEST_F(GameMidiStreamTest, PlaysFromMemoryWithPauseAndResume) {
    std::vector<std::uint8_t> smf = Notes(480, 1920);
    auto player = Player(smf);
    smf.assign(smf.size(), 0); // the player keeps its own copy
    ASSERT_EQ(player->GetStatus(), MIDI_STATUS_READY);
    EXPECT_EQ(player->GetDeviceCount(), 1);
    // 1920 ticks at 480 per quarter note are 4 quarters of 500 ms each.
    EXPECT_EQ(player->GetLengthMs(), 2000u);
    EXPECT_EQ(player->Pause(), MIDI_NOT_PLAYING);
    EXPECT_EQ(player->Resume(), MIDI_NOT_PAUSED);
    ASSERT_EQ(player->SetDevice(-1), 0);
    ASSERT_EQ(player->Play(), 0);
    HMIDISTRM h = player->GetHandle();
    NullMidiStreamAdvance(h, 500);
    // Taking the events also empties the list, which the silence check after the pause relies on.
    // The count must be above zero, or that silence would prove nothing.
    const std::size_t heard = NullMidiStreamTakeEvents(h).size();
    EXPECT_GT(heard, 0u);

    ASSERT_EQ(player->Pause(), 0);
    EXPECT_EQ(player->GetState(), MIDI_STATE_PAUSED);
    EXPECT_EQ(player->Pause(), MIDI_NOT_PLAYING);
    // A paused song still counts as playing here; only Resume continues it.
    EXPECT_EQ(player->Play(), MIDI_ALREADY_PLAYING);
    // Nothing plays while paused.
    NullMidiStreamAdvance(h, 1000);
    EXPECT_TRUE(NullMidiStreamTakeEvents(h).empty());
    ASSERT_EQ(player->Resume(), 0);
    EXPECT_EQ(player->Resume(), MIDI_NOT_PAUSED);
    EXPECT_EQ(player->GetState(), MIDI_STATE_PLAYING);
    while (player->GetState() != MIDI_STATE_READY)
        NullMidiStreamAdvance(h, 100);
    // The comparison is exact, so the refused Pause, Resume and Play calls above must not have
    // reported any event.
    EXPECT_EQ(events,
              (std::vector<int>{MIDI_EVENT_PLAY, MIDI_EVENT_PAUSE, MIDI_EVENT_RESUME, MIDI_EVENT_END}));
    // Stopping a paused song works as for a playing one.
    ASSERT_EQ(player->Play(), 0);
    ASSERT_EQ(player->Pause(), 0);
    EXPECT_EQ(player->Stop(), 0);
    EXPECT_EQ(player->GetState(), MIDI_STATE_READY);
}

TEST_F(GameMidiStreamTest, Volume) {
    // The song bytes are a temporary that dies with this statement, so the player depends on its
    // own copy from here on.
    auto player = Player(Notes(96, 960));
    ASSERT_EQ(player->GetStatus(), MIDI_STATUS_READY);
    EXPECT_EQ(player->GetLeftVolume(), -1);
    // No stream is open yet: the device's own volume has not been read.
    EXPECT_EQ(player->SetVolume(0x8000), MIDI_NO_SAVED_VOLUME);
    ASSERT_EQ(player->SetDevice(-1), 0);
    ASSERT_EQ(player->SetVolume(0x8000), 0);
    DWORD volume = 0;
    ASSERT_EQ(midiOutGetVolume(reinterpret_cast<HMIDIOUT>(player->GetHandle()), &volume), MMSYSERR_NOERROR);
    // midiOutGetVolume packs left in the low word and right in the high word, so one value of
    // 0x8000 shows up in both halves.
    EXPECT_EQ(volume, 0x80008000u);
    EXPECT_EQ(player->GetLeftVolume(), 0x8000);
    EXPECT_EQ(player->GetRightVolume(), 0x8000);
}

TEST_F(GameMidiStreamTest, TicksToMs) {
    {
        // 960 ticks at 480 per quarter note, 500,000 microseconds each.
        CMidiSong song;
        ASSERT_TRUE(song.Parse(Notes(480, 960).data(), DWORD(Notes(480, 960).size())));
        // Notes writes no tempo event, so the single entry is the default tempo.
        ASSERT_EQ(song.GetTempoMap().size(), 1u);
        EXPECT_EQ(CGameMidiStream::TicksToMs(song, 960), 1000u);
        EXPECT_EQ(CGameMidiStream::TicksToMs(song, 480), 500u);
        EXPECT_EQ(CGameMidiStream::TicksToMs(song, 5000), 1000u); // cut to the song's length
    }
    {
        // SMPTE time: 25 frames of 40 ticks per second.
        const std::vector<std::uint8_t> smf = Notes(0xE728, 1200);
        CMidiSong song;
        ASSERT_TRUE(song.Parse(smf.data(), DWORD(smf.size())));
        // The high byte 0xE7 is -25 as a signed byte and the low byte 0x28 is 40, so 25 * 40 =
        // 1000 ticks per second and one tick is 1 ms.
        EXPECT_EQ(CGameMidiStream::TicksToMs(song, 1000), 1000u);
        EXPECT_EQ(CGameMidiStream::TicksToMs(song, 1), 1u);
        // 30-frame drop time counts as 30 frames a second.
        const std::vector<std::uint8_t> drop = Notes(0xE328, 1200);
        // Parsing into the same object again must replace the earlier song and its division.
        ASSERT_TRUE(song.Parse(drop.data(), DWORD(drop.size())));
        // 0xE3 is -29, taken as 30: 30 * 40 = 1200 ticks per second. Counting 29 frames would give
        // 1034 ms instead.
        EXPECT_EQ(CGameMidiStream::TicksToMs(song, 1200), 1000u);
        EXPECT_EQ(CGameMidiStream::TicksToMs(song, 1), 1u); // 0.83 rounds up
    }
    {
        // Tempo changes, rounded at each entry.
        SmfTrack conductor;
        conductor.Tempo(0, 461538).Tempo(200, 612245).End(300);
        const std::vector<std::uint8_t> smf = MakeSmf(1, 96, {conductor, SmfTrack().Note(500, 60).End()});
        CMidiSong song;
        ASSERT_TRUE(song.Parse(smf.data(), DWORD(smf.size())));
        // 200 * 461538 / 96 = 961,537.5 microseconds, which rounds to 962 ms.
        EXPECT_EQ(CGameMidiStream::TicksToMs(song, 200), 962u);
        // The remaining 300 ticks run at the second tempo: 300 * 612245 / 96 is about 1,913,266
        // microseconds, or 1913 ms, added to the 962 already reached.
        EXPECT_EQ(CGameMidiStream::TicksToMs(song, 500), 962u + 1913u);
    }
    // A map that says nothing for the asked tick plays at 500,000 from tick 0.
    const std::vector<TMidiTempo> none;
    EXPECT_EQ(CGameMidiStream::TicksToMs(480, none, 10000, 960), 1000u);
    const std::vector<TMidiTempo> late = {{960, 1000, 250000}};
    EXPECT_EQ(CGameMidiStream::TicksToMs(480, late, 10000, 480), 500u);
    // The entry holds tick 960, 1000 ms and 250,000 microseconds per quarter: 1000 + 960 / 480 *
    // 250 = 1500.
    EXPECT_EQ(CGameMidiStream::TicksToMs(480, late, 10000, 1920), 1500u);
    // Frames of no ticks give 0.
    EXPECT_EQ(CGameMidiStream::TicksToMs(0xE700, none, 10000, 100), 0u);
}
