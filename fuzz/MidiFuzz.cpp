// MIDI files: the song read event by event through all its tracks, as the
// player reads it; then loaded by the music player as the game loads a song,
// played on the null MIDI device (its clock moved on a minute at a time) until
// it ends or for an hour of play, and stopped.
#include "compat/MidiStreamDevice.h"
#include "engine/sound/MidiSong.h"
#include "engine/sound/MidiStream.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool started = false;
    if (!started) {
        started = true;
        MidiOutSetBackend(EMidiBackend::Null);
    }
    CMidiSong song;
    if (song.Parse(data, static_cast<DWORD>(size))) {
        // Every event takes at least one byte of its track.
        TMidiSongEvent event;
        std::size_t events = 0;
        while (song.NextEvent(0xFFFFFFFF, &event) == MIDINEXT_EVENT) {
            if (++events > size) {
                FuzzFail("the events of a song do not end");
            }
        }
        song.TicksToMs(song.GetLengthTicks());
    }

    CFuzzFile file(data, size);
    CMidiStream player(&file, nullptr, 0, 0);
    if (!player.IsOpen() || player.SetDevice(-1) != 0 || player.Play() != 0) {
        return 0;
    }
    HMIDISTRM stream = player.GetHandle();
    for (int minute = 0; minute < 60 && player.GetState() != MIDI_STATE_READY; ++minute) {
        NullMidiStreamAdvance(stream, 60000);
        NullMidiStreamTakeEvents(stream);
    }
    player.Stop();
    if (player.GetState() != MIDI_STATE_READY || player.GetOutstanding() != 0) {
        FuzzFail("a stopped song keeps its buffers");
    }
    return 0;
}
