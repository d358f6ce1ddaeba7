// MIDI files: loaded by the music player as the game loads a song, and played
// to their end through the null MIDI device, its clock moved on in steps.
#include "compat/MidiStreamDevice.h"
#include "engine/sound/MidiStream.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool started = false;
    if (!started) {
        started = true;
        MidiOutSetBackend(EMidiBackend::Null);
    }
    CFuzzFile file(data, size);
    CMidiStream player(&file, nullptr, 0, 0);
    if (!player.IsOpen() || player.SetDevice(-1) != 0 || player.Play() != 0) {
        return 0;
    }
    const CMidiSong& song = player.GetSong();
    // About a hundred steps over the song's length; its end comes within a few more.
    const DWORD length = song.TicksToMs(song.GetLengthTicks());
    const DWORD step = length / 100 + 1000;
    HMIDISTRM stream = player.GetHandle();
    for (int pass = 0; player.GetState() != MIDI_STATE_READY; ++pass) {
        if (pass > 400) {
            FuzzFail("a song does not end");
        }
        NullMidiStreamAdvance(stream, step);
        NullMidiStreamTakeEvents(stream);
    }
    player.Stop();
    return 0;
}
