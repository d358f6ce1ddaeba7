/*
 * Tests the MIDI player from parsing to playback through a null output device whose clock moves
 * when a test advances it. The fixture selects that device, builds players from files made in
 * memory and records their callbacks in `ended`. A playback test calls Play, fetches the stream
 * handle, advances the clock until the player is ready again or is stopped, and checks the events
 * taken from the device. The handle has to be fetched again after a song has run to its end,
 * because the stream closes there.
 */
#include "engine/sound/MidiStream.h"

#include "tests/engine/sound/MidiTestFiles.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Ended {
    std::vector<int> events;
};

// The player hands back the user value it was built with, which Player sets to the address of the
// fixture's `ended`.
void RecordMidi(CMidiStream*, int event, DWORD_PTR user) {
    reinterpret_cast<Ended*>(user)->events.push_back(event);
}

struct MidiTest : ::testing::Test {
    Ended ended;
    // The backend is chosen outside the player, so it has to be set before one is built, and
    // TearDown puts the synthesizer back for the tests that follow.
    void SetUp() override { MidiOutSetBackend(EMidiBackend::Null); }
    void TearDown() override { MidiOutSetBackend(EMidiBackend::Synth); }
    // The file object dies when this returns, so the player must take what it needs from it in the
    // constructor. The player keeps the address of `ended` and must not outlive the fixture.
    std::unique_ptr<CMidiStream> Player(const std::vector<std::uint8_t>& smf) {
        CBytesFile file(smf);
        auto player = std::make_unique<CMidiStream>(&file, &RecordMidi, reinterpret_cast<DWORD_PTR>(&ended),
                                                    MIDI_EVENT_END | MIDI_EVENT_ERROR | MIDI_EVENT_PLAY);
        return player;
    }
};

} // namespace

TEST_F(MidiTest, RefusedFiles) {
    const std::vector<SmfTrack> good = {SmfTrack().Note(0, 60).End(10)};
    // MakeSmf still writes six header bytes here; the length field alone says 5.
    auto shortHeader = MakeSmf(0, 96, good, 5);
    auto longTrack = MakeSmf(0, 96, good);
    // The track chunk keeps its stated length while two of its bytes are gone.
    longTrack.resize(longTrack.size() - 2);
    auto notMthd = MakeSmf(0, 96, good);
    notMthd[0] = 'X';
    auto notMtrk = MakeSmf(0, 96, good);
    // The header chunk takes 8 + 6 bytes, so offset 14 is the first letter of the track's tag.
    notMtrk[14] = 'X';
    auto headerPastEnd = MakeSmf(0, 96, good);
    // Byte 7 is the low byte of the header length, which turns 6 into 200, more than the file
    // holds.
    headerPastEnd[7] = 200;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"header length 5", shortHeader},
        {"track longer than the file", longTrack},
        {"not MThd", notMthd},
        {"not MTrk", notMtrk},
        {"header past the end", headerPastEnd},
        {"too short", {'M', 'T', 'h', 'd', 0, 0}},
        {"empty", {}},
        {"division 0", MakeSmf(0, 0, good)},
        {"more tracks than chunks", MakeSmf(1, 96, {good[0], good[0]}).size() ? [&] {
             // Bytes 10 and 11 hold the track count, so a 2 here promises a second track that does
             // not follow.
             auto v = MakeSmf(1, 96, good);
             v[11] = 2;
             return v;
         }() : std::vector<std::uint8_t>{}},
        {"data byte without a status", MakeSmf(0, 96, {SmfTrack().Delta(0).Raw({0x40, 0x40}).End()})},
        {"track without its end", MakeSmf(0, 96, {SmfTrack().Note(0, 60)})},
        {"tempo of length 2", MakeSmf(0, 96, {SmfTrack().Delta(0).Raw({0xFF, 0x51, 2, 1, 2}).End()})},
        {"meta longer than the track", MakeSmf(0, 96, {SmfTrack().Delta(0).Raw({0xFF, 0x01, 100, 1, 2})})},
        {"sysex longer than the track", MakeSmf(0, 96, {SmfTrack().Delta(0).Raw({0xF0, 100, 1, 2})})},
        {"delta of five bytes", MakeSmf(0, 96, {SmfTrack().Raw({0x81, 0x81, 0x81, 0x81, 0x01}).Raw({0x90, 1, 1}).End()})},
        {"truncated delta", MakeSmf(0, 96, {SmfTrack().Raw({0x81})})},
        {"system common status", MakeSmf(0, 96, {SmfTrack().Delta(0).Raw({0xF3, 1}).End()})},
        {"status as data byte", MakeSmf(0, 96, {SmfTrack().Delta(0).Raw({0x90, 0x90, 1}).End()})},
    };
    // A refused file still yields a player object. It reports the bad file, stays closed, and its
    // SetDevice and Play return errors instead of starting anything.
    for (const Case& c : cases) {
        auto player = Player(c.bytes);
        EXPECT_EQ(player->GetStatus(), MIDI_STATUS_BADFILE) << c.what;
        EXPECT_FALSE(player->IsOpen()) << c.what;
        EXPECT_NE(player->SetDevice(-1), 0) << c.what;
        EXPECT_EQ(player->Play(), 1) << c.what;
    }
    // A null file pointer counts as a failed read, a different status from bad contents.
    CMidiStream noFile(static_cast<CFile*>(nullptr), nullptr, 0, 0);
    EXPECT_EQ(noFile.GetStatus(), MIDI_STATUS_READFAIL);
}

TEST_F(MidiTest, TempoMap) {
    {
        // Format 1: tempo changes in the first track, notes in the second.
        auto smf = MakeSmf(1, 480,
                           {SmfTrack().Tempo(0, 600000).Tempo(960, 300000).End(480),
                            SmfTrack().Note(0, 60).Note(1440, 62).End()});
        auto player = Player(smf);
        ASSERT_EQ(player->GetStatus(), MIDI_STATUS_READY);
        const CMidiSong& song = player->GetSong();
        EXPECT_EQ(song.GetFormat(), 1);
        EXPECT_EQ(song.GetTrackCount(), 2);
        EXPECT_EQ(song.GetDivision(), 480);
        ASSERT_EQ(song.GetTempoMap().size(), 2u);
        EXPECT_EQ(song.GetTempoMap()[0].dwTick, 0u);
        EXPECT_EQ(song.GetTempoMap()[0].dwTempo, 600000u);
        EXPECT_EQ(song.GetTempoMap()[1].dwTick, 960u);
        // 960 ticks are two quarters of 480 at 600 ms, hence 1200 ms. Tick 1440 adds one quarter
        // at the new 300 ms and comes to 1500.
        EXPECT_EQ(song.GetTempoMap()[1].dwMs, 1200u);
        EXPECT_EQ(song.TicksToMs(480), 600u);
        EXPECT_EQ(song.TicksToMs(1440), 1500u);
        EXPECT_EQ(song.GetLengthTicks(), 1440u);
    }
    {
        // A first tempo event after tick 0 gets the default tempo in front.
        auto player = Player(MakeSmf(0, 96, {SmfTrack().Note(0, 60).Tempo(96, 250000).End(96)}));
        const auto& map = player->GetSong().GetTempoMap();
        ASSERT_EQ(map.size(), 2u);
        EXPECT_EQ(map[0].dwTick, 0u);
        EXPECT_EQ(map[0].dwTempo, 500000u);
        // One quarter of 96 ticks at the default 500,000 microseconds.
        EXPECT_EQ(map[1].dwMs, 500u);
    }
    {
        auto player = Player(MakeSmf(0, 96, {SmfTrack().Note(0, 60).End(96)}));
        const auto& map = player->GetSong().GetTempoMap();
        ASSERT_EQ(map.size(), 1u);
        EXPECT_EQ(map[0].dwTempo, 500000u);
        // Tick 192 lies past the end at 96; the last tempo simply carries on, so two quarters make
        // 1000 ms.
        EXPECT_EQ(player->GetSong().TicksToMs(192), 1000u);
    }
}

// Song times round to the nearest millisecond at every tempo change, so that
// the small errors of odd tempos do not add up over a song.
TEST_F(MidiTest, TempoMapTimesRoundToNearest) {
    SmfTrack conductor;
    conductor.Tempo(0, 461538).Tempo(200, 612245).Tempo(237, 333333).Tempo(263, 517241).Tempo(299, 428571);
    conductor.Tempo(112, 652173)
        .End(189); // tempo entries at ticks 0, 200, 437, 700, 999 and 1111; end at 1300
    auto player = Player(MakeSmf(1, 96, {conductor, SmfTrack().Note(0, 60).Note(1300, 60).End()}));
    ASSERT_EQ(player->GetStatus(), MIDI_STATUS_READY);
    const CMidiSong& song = player->GetSong();
    const auto& map = song.GetTempoMap();
    // Each time is the one before plus a rounded step: 200 * 461538 / 96000 = 961.54 gives 962,
    // then 237 * 612245 / 96000 = 1511.48 adds 1511 and gives 2473.
    const std::vector<std::pair<DWORD, DWORD>> expected = {{0, 0},      {200, 962},  {437, 2473},
                                                           {700, 3386}, {999, 4997}, {1111, 5497}};
    ASSERT_EQ(map.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(map[i].dwTick, expected[i].first) << i;
        EXPECT_EQ(map[i].dwMs, expected[i].second) << i;
    }
    EXPECT_EQ(song.GetLengthTicks(), 1300u);
    // Truncating at each step would give 6777.
    EXPECT_EQ(song.TicksToMs(song.GetLengthTicks()), 6781u);
    // 213 ticks at 333,333 microseconds per quarter of 96 ticks are 739.58 ms.
    EXPECT_EQ(song.TicksToMs(650), 2473u + 740u);
    // A tick that falls on a tempo change has the stored time of that entry.
    EXPECT_EQ(song.TicksToMs(437), 2473u);
}

// Milliseconds come from ticks * tempo / (division * 1000), which is why 96000 and 480000 appear
// as divisors. 0xFFFFFFFF is the answer both for a result that does not fit and for a divisor of
// 0.
TEST(MidiMulDiv, RoundsToNearest) {
    struct Case {
        DWORD a, b, c, result;
    } cases[] = {
        {1, 1, 2, 1},                               // a half rounds up
        {1, 1, 3, 0},                               // a third rounds down
        {2, 1, 3, 1},                               // two thirds round up
        {213, 333333, 96000, 740},                  // 739.58
        {960, 500000, 480000, 1000},                // exact
        {0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0xFFFFFFFFu}, // too large for 32 bits
        {5, 5, 0, 0xFFFFFFFFu},                     // no divisor
    };
    for (const Case& c : cases)
        EXPECT_EQ(MidiMulDiv(c.a, c.b, c.c), c.result) << c.a << " " << c.b << " " << c.c;
}

// Event times through the null device follow the tempo map; events of two
// tracks at one tick come in track order; the end is reported once.
TEST_F(MidiTest, EventTimesFollowTheTempoMap) {
    SmfTrack conductor;
    conductor.Tempo(0, 500000).Tempo(960, 250000).Tempo(960, 1000000).End(960); // at ticks 0, 960 and 1920
    SmfTrack notes;
    std::vector<std::uint32_t> ticks;
    // Thirteen notes, 240 ticks apart, with the key counting up from 0. A note's key times 240 is
    // therefore its tick, which the checks below use to recognise it.
    for (std::uint32_t t = 0; t <= 2880; t += 240) {
        notes.Note(t == 0 ? 0 : 240, std::uint8_t(t / 240));
        ticks.push_back(t);
    }
    notes.End();
    // The second track's note at tick 960 comes before the third track's.
    auto smf = MakeSmf(1, 480, {conductor, SmfTrack().Note(960, 99).End(), notes});
    auto player = Player(smf);
    ASSERT_EQ(player->GetStatus(), MIDI_STATUS_READY);
    ASSERT_EQ(player->SetDevice(-1), 0);
    ASSERT_EQ(player->Play(), 0);
    EXPECT_EQ(ended.events, std::vector<int>{MIDI_EVENT_PLAY});
    EXPECT_EQ(player->Play(), MIDI_ALREADY_PLAYING);
    HMIDISTRM h = player->GetHandle();
    ASSERT_NE(h, nullptr);
    // Nothing is due past the clock.
    NullMidiStreamAdvance(h, 999);
    auto events = NullMidiStreamTakeEvents(h);
    for (const auto& e : events)
        EXPECT_LT(e.qwMicroseconds, 999000u);
    // The remaining events are appended to those already taken. The limit of 100 ends the test if
    // the device keeps delivering events instead of reaching the end.
    while (player->GetState() != MIDI_STATE_READY) {
        NullMidiStreamAdvance(h, 100, &events);
        ASSERT_LT(events.size(), 100u);
    }
    std::vector<TNullMidiEvent> noteOns;
    std::vector<DWORD> tempos;
    for (const auto& e : events) {
        if (MEVT_EVENTTYPE(e.dwEvent) == MEVT_TEMPO)
            tempos.push_back(MEVT_EVENTPARM(e.dwEvent));
        else if ((e.dwEvent & 0xF0) == 0x90)
            noteOns.push_back(e);
    }
    EXPECT_EQ(tempos, (std::vector<DWORD>{500000, 250000, 1000000}));
    // One more than the ticks, for the extra note with key 99 on the second track.
    ASSERT_EQ(noteOns.size(), ticks.size() + 1);
    const CMidiSong& song = player->GetSong();
    std::size_t n = 0;
    for (std::uint32_t t : ticks) {
        if (t == 960) {
            // The earlier track's note at the same tick comes first.
            EXPECT_EQ((noteOns[n].dwEvent >> 8) & 0xFF, 99u);
            EXPECT_EQ(noteOns[n].qwMicroseconds / 1000, song.TicksToMs(960));
            ++n;
        }
        EXPECT_EQ((noteOns[n].dwEvent >> 8) & 0xFF, t / 240) << t;
        EXPECT_EQ(noteOns[n].qwMicroseconds / 1000, song.TicksToMs(t)) << t;
        // The 240-tick steps last 250, 125 and 500 ms under the three tempos, so these notes fall
        // on whole milliseconds.
        EXPECT_EQ(noteOns[n].qwMicroseconds % 1000, 0u) << t;
        ++n;
    }
    // 960 ticks at 500,000, 960 at 250,000, then 960 at 1,000,000 microseconds per quarter of 480 ticks.
    EXPECT_EQ(song.TicksToMs(2880), 1000u + 500u + 2000u);
    EXPECT_EQ(ended.events, (std::vector<int>{MIDI_EVENT_PLAY, MIDI_EVENT_END}));
    EXPECT_EQ(player->GetHandle(), nullptr); // the stream closed at the end
    EXPECT_EQ(player->GetOutstanding(), 0);

    // It plays again from the start.
    ASSERT_EQ(player->Play(), 0);
    h = player->GetHandle();
    NullMidiStreamAdvance(h, 1);
    events = NullMidiStreamTakeEvents(h);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].qwMicroseconds, 0u);
}

TEST_F(MidiTest, LongSongsRefillBuffersAndSplitSysex) {
    SmfTrack track;
    std::vector<std::uint8_t> sysex;
    for (int i = 0; i < 3000; ++i)
        sysex.push_back(std::uint8_t(i % 128));
    // Delta writes a variable-length number, which is also the form of a sysex length. It counts
    // the closing 0xF7 but not the leading 0xF0: 3001, stored as 0x97 0x39.
    track.Delta(0).Raw({0xF0}).Delta(std::uint32_t(sysex.size() + 1));
    track.bytes.insert(track.bytes.end(), sysex.begin(), sysex.end());
    track.bytes.push_back(0xF7);
    // Running status after the first note.
    track.Note(0, 1);
    // Just key and velocity are written, so the parser has to reuse the 0x90 of the note before.
    // The keys run from 2 to 101 and stay below 0x80, where a byte would be taken for a status.
    for (int i = 0; i < 400; ++i)
        track.Delta(1).Raw({std::uint8_t(2 + i % 100), 64});
    track.Delta(0).Raw({0xFF, 0x01, 3, 'a', 'b', 'c'}).End(5);
    auto player = Player(MakeSmf(0, 4, {track}));
    ASSERT_EQ(player->GetStatus(), MIDI_STATUS_READY);
    ASSERT_EQ(player->Play(), 0);
    HMIDISTRM h = player->GetHandle();
    std::vector<TNullMidiEvent> events;
    // Up to 100 steps of one second. The song ends at tick 405, which is 50.625 s at 125 ms per
    // tick, so the loop has time to spare.
    for (int i = 0; i < 100 && player->GetState() != MIDI_STATE_READY; ++i)
        NullMidiStreamAdvance(h, 1000, &events);
    ASSERT_EQ(player->GetState(), MIDI_STATE_READY);
    std::vector<std::uint8_t> joined;
    std::vector<DWORD> notes;
    for (const auto& e : events) {
        if (e.dwEvent & MEVT_F_LONG)
            joined.insert(joined.end(), e.data.begin(), e.data.end());
        else if (MEVT_EVENTTYPE(e.dwEvent) == MEVT_SHORTMSG)
            notes.push_back(e.dwEvent);
    }
    // The pieces of the long message, joined in order, must give back the 3000 bytes with 0xF0 in
    // front and 0xF7 behind.
    ASSERT_EQ(joined.size(), sysex.size() + 2);
    EXPECT_EQ(joined.front(), 0xF0);
    EXPECT_EQ(joined.back(), 0xF7);
    EXPECT_TRUE(std::equal(sysex.begin(), sysex.end(), joined.begin() + 1));
    ASSERT_EQ(notes.size(), 401u);
    // The first of these, key 2 with velocity 64, packs to 0x400290.
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(notes[std::size_t(i) + 1], DWORD(0x90 | ((2 + i % 100) << 8) | (64 << 16))) << i;
    // 400 ticks at 4 per quarter and 500,000 per quarter: the last note at 50 s.
    EXPECT_EQ(events.back().qwMicroseconds, 50000000u);
    EXPECT_EQ(ended.events.back(), MIDI_EVENT_END);
}

TEST_F(MidiTest, StopReturnsEveryBuffer) {
    SmfTrack track;
    // The notes are 500 ms apart and last 100 s together, enough to keep the full set of buffers
    // queued when playback starts.
    for (int i = 0; i < 200; ++i)
        track.Note(96, std::uint8_t(i % 128));
    track.End();
    auto player = Player(MakeSmf(0, 96, {track}));
    // Stop before Play is refused with a code of its own, and so is a second Stop further down.
    EXPECT_EQ(player->Stop(), MIDI_NOT_PLAYING);
    ASSERT_EQ(player->SetDevice(-1), 0);
    ASSERT_EQ(player->Play(), 0);
    HMIDISTRM h = player->GetHandle();
    EXPECT_EQ(player->GetState(), MIDI_STATE_PLAYING);
    EXPECT_EQ(player->GetOutstanding(), MIDI_BUFFER_COUNT);
    NullMidiStreamAdvance(h, 3000);
    EXPECT_GT(NullMidiStreamTakeEvents(h).size(), 0u);
    EXPECT_EQ(player->Stop(), 0);
    EXPECT_EQ(player->GetOutstanding(), 0);
    EXPECT_EQ(NullMidiStreamQueued(h), 0);
    EXPECT_EQ(player->GetState(), MIDI_STATE_READY);
    EXPECT_EQ(player->Stop(), MIDI_NOT_PLAYING);
    // Stopping by hand does not report the end; that event belongs to a song that has run out.
    EXPECT_EQ(ended.events, std::vector<int>{MIDI_EVENT_PLAY});
    // Playing again starts the song over.
    ASSERT_EQ(player->Play(), 0);
    // The earlier handle is used again: Stop leaves the stream open, unlike the end of a song. The
    // stream's time has gone back to 0, so the first note, one quarter in, comes at 500 ms.
    NullMidiStreamAdvance(h, 1000);
    auto events = NullMidiStreamTakeEvents(h);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ((events[0].dwEvent >> 8) & 0xFF, 0u);
    EXPECT_EQ(events[0].qwMicroseconds, 500000u);
    // Destroying a playing player stops it.
    player.reset();
}

TEST_F(MidiTest, DeviceChoice) {
    auto player = Player(MakeSmf(0, 96, {SmfTrack().Note(0, 60).End(96)}));
    EXPECT_EQ(player->GetChosenDevice(), -1); // the mapper answers
    EXPECT_EQ(player->GetDeviceCount(), 1);
    // The list puts the mapper in front of the real devices, while the count leaves it out. Device
    // 0 is thus entry 1 of the list, and the mapper is device -1.
    ASSERT_EQ(player->GetDeviceList().size(), 2u);
    EXPECT_EQ(player->GetDeviceList()[0].wTechnology, MOD_MAPPER);
    EXPECT_STREQ(player->GetDeviceList()[1].szPname, "Null MIDI output");
    EXPECT_EQ(player->SetDevice(0), 0);
    EXPECT_EQ(player->GetDevice(), 0);
    // With one device, number 1 is out of range. The refused call must leave the earlier choice in
    // place.
    EXPECT_NE(player->SetDevice(1), 0);
    EXPECT_EQ(player->GetDevice(), 0);
    EXPECT_EQ(player->GetVolumeCaps(), DWORD(MIDICAPS_VOLUME | MIDICAPS_LRVOLUME));
}

// Every cut of a good file, and files with bytes changed, are refused or play
// to their end without reading past what they hold.
TEST_F(MidiTest, TruncatedAndDamagedFilesAreSafe) {
    SmfTrack a;
    // The two tracks mix the forms a parser has to tell apart: tempo, running status, sysex, a
    // program change with a single data byte, a text meta event and the end marks. Damage can thus
    // hit many kinds of length and status.
    a.Tempo(0, 400000).Note(10, 60).Delta(5).Raw({0x3C, 0}).Delta(3).Raw({0xF0, 3, 1, 2, 0xF7}).End(4);
    SmfTrack b;
    b.Delta(0).Raw({0xC0, 5}).Note(7, 64).Delta(0).Raw({0xFF, 0x03, 2, 'h', 'i'}).End(1);
    const auto good = MakeSmf(1, 24, {a, b});
    // Being refused by the parser or by Play is an accepted outcome. A file that does start has to
    // come back to ready within the limit of steps.
    auto playAll = [&](const std::vector<std::uint8_t>& bytes) {
        auto player = Player(bytes);
        if (player->GetStatus() != MIDI_STATUS_READY)
            return;
        if (player->Play() != 0)
            return;
        // A changed delta or tempo may make the song last for ages of its clock.
        for (int i = 0; i < 3000 && player->GetState() != MIDI_STATE_READY; ++i)
            NullMidiStreamAdvance(player->GetHandle(), 0x7FFFFFFF);
        EXPECT_EQ(player->GetState(), MIDI_STATE_READY);
    };
    // Starts with no bytes at all and stops one short of the whole file.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        playAll(std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(cut)));
    // A fixed seed makes the same damage in each run, so a failure can be repeated. The position
    // comes from bit 8 up, because the lowest bits of such a generator repeat after very short
    // periods.
    std::uint32_t seed = 777;
    for (int round = 0; round < 400; ++round) {
        auto bytes = good;
        for (int k = 0; k < 2; ++k) {
            seed = seed * 1103515245u + 12345u;
            bytes[(seed >> 8) % bytes.size()] = std::uint8_t(seed >> 24);
        }
        playAll(bytes);
    }
}
