// CGameMidiStream: the game's MIDI player, the engine's CMidiStream with the
// members the game's music needs besides: a player made from a MIDI file
// image already in memory, pause and resume of the stream, the output volume,
// the number of MIDI output devices and the length of the song.
#pragma once

#include "compat/WinTypes.h"
#include "engine/sound/MidiSong.h"
#include "engine/sound/MidiStream.h"

#include <cstdint>
#include <vector>

// Notification events added here; the mask uses the same bits.
constexpr int MIDI_EVENT_PAUSE = 8;
constexpr int MIDI_EVENT_RESUME = 16;

// Result of Resume when the stream is not paused.
constexpr int MIDI_NOT_PAUSED = 5;

// Result of SetVolume when the device's earlier volume has not been read
// (no stream is open).
constexpr int MIDI_NO_SAVED_VOLUME = 7;

// The tempo of a song whose tempo map says nothing, in microseconds per quarter note.
constexpr DWORD MIDI_DEFAULT_TEMPO = 500000;

class CGameMidiStream : public CMidiStream {
public:
    // A player of the song in `pData` (`dwSize` bytes; copied, so the caller
    // may free it). No data gives status 3 and nothing else; data that does
    // not parse gives status 3; either way past the check for data the
    // device is chosen and the callback stored as for a file.
    CGameMidiStream(const void* pData, DWORD dwSize, TMidiNotify pfnNotify, DWORD_PTR dwUser, int nMask);

    // Pauses a playing stream: the status when it is not 0; MIDI_NOT_PLAYING
    // when not playing; 1 when the stream refuses (the state stays paused);
    // else event 8 and 0.
    int Pause();
    // Resumes a paused stream: the status when it is not 0; 5 when not
    // paused; 1 when the stream refuses; else event 16 and 0.
    int Resume();
    // Sets the device volume for both sides: 1 with a bad status,
    // MIDI_NO_SAVED_VOLUME before a stream is open, else 0. The device's
    // earlier volume comes back when the stream closes.
    int SetVolume(WORD wVolume);
    // The volumes last set (-1 until set).
    std::int32_t GetLeftVolume() const;
    std::int32_t GetRightVolume() const;
    // The number of MIDI output devices counted at set-up; 0 with a bad status.
    int GetDeviceCount() const;
    // The length of the song in milliseconds; 0 with a bad status.
    DWORD GetLengthMs() const;

    // Milliseconds from the start of `song` to `dwTicks` (cut to the song's
    // length), rounded to the nearest: by its SMPTE frame rate, or by its
    // tempo map, where a tick before the map's first entry (or a song with an
    // empty map) plays at 500,000 microseconds per quarter note from tick 0.
    static DWORD TicksToMs(const CMidiSong& song, DWORD dwTicks);
    // The same from the parts of a song: its time division, tempo map and
    // length in ticks.
    static DWORD TicksToMs(WORD wDivision, const std::vector<TMidiTempo>& tempoMap, DWORD dwLengthTicks,
                           DWORD dwTicks);

private:
    std::int32_t m_nLeftVolume = -1;
    std::int32_t m_nRightVolume = -1;
};
