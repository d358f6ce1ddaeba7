// The MIDI stream calls the MIDI player uses: a stream plays queued buffers of
// timed MIDI events (delta ticks at a time division and tempo) and returns each
// played buffer to a callback function. Two devices: a software synthesizer
// (FluidSynth with a General MIDI sound font, heard through SDL audio) where
// one is installed, else a null device whose clock tests move by hand.
//
// Callbacks of the synthesizer run on a driver thread of the stream, never
// while the stream's lock is held; those of the null device run on the thread
// that moves its clock (or that stops or resets the stream).
#pragma once

#include "compat/MMTypes.h"

#include <cstdint>
#include <vector>

using HMIDISTRM = struct HMIDISTRM__*;
using HMIDIOUT = struct HMIDIOUT__*;

constexpr UINT MIDI_MAPPER = 0xFFFFFFFFu;

constexpr MMRESULT MIDIERR_UNPREPARED = 64;
constexpr MMRESULT MIDIERR_STILLPLAYING = 65;

// Callback messages.
constexpr UINT MOM_OPEN = 0x3C7;
constexpr UINT MOM_CLOSE = 0x3C8;
constexpr UINT MOM_DONE = 0x3C9;

// Header flags.
constexpr DWORD MHDR_DONE = 0x01;
constexpr DWORD MHDR_PREPARED = 0x02;
constexpr DWORD MHDR_INQUEUE = 0x04;

// Technologies and support bits of MIDIOUTCAPS.
constexpr WORD MOD_MIDIPORT = 1;
constexpr WORD MOD_SYNTH = 2;
constexpr WORD MOD_SQSYNTH = 3;
constexpr WORD MOD_FMSYNTH = 4;
constexpr WORD MOD_MAPPER = 5;
constexpr DWORD MIDICAPS_VOLUME = 0x0001;
constexpr DWORD MIDICAPS_LRVOLUME = 0x0002;
constexpr DWORD MIDICAPS_STREAM = 0x0008;

// Stream events: (delta ticks, stream id, event word [, parameters]). The top
// byte of the event word is its type; a set top bit marks a long event whose
// low 24 bits give the byte count of the parameters that follow (padded to
// 4 bytes). Short messages carry status and data bytes in the low 24 bits;
// tempo events the microseconds per quarter note.
constexpr DWORD MEVT_F_SHORT = 0x00000000;
constexpr DWORD MEVT_F_LONG = 0x80000000;
constexpr BYTE MEVT_SHORTMSG = 0x00;
constexpr BYTE MEVT_TEMPO = 0x01;
constexpr BYTE MEVT_NOP = 0x02;
constexpr BYTE MEVT_LONGMSG = 0x80;

inline BYTE MEVT_EVENTTYPE(DWORD event) {
    return BYTE(event >> 24);
}
inline DWORD MEVT_EVENTPARM(DWORD event) {
    return event & 0x00FFFFFF;
}

struct MIDIEVENT {
    DWORD dwDeltaTime;
    DWORD dwStreamID;
    DWORD dwEvent;
};
constexpr DWORD MIDIEVENT_BYTES = 12;

struct MIDIHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded; // bytes of events in the buffer
    DWORD_PTR dwUser;
    DWORD dwFlags;
    MIDIHDR* lpNext;
    DWORD_PTR reserved;
    DWORD dwOffset;
};

struct MIDIOUTCAPS {
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    char szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wVoices;
    WORD wNotes;
    WORD wChannelMask;
    DWORD dwSupport;
};

// Stream properties.
constexpr DWORD MIDIPROP_SET = 0x80000000;
constexpr DWORD MIDIPROP_GET = 0x40000000;
constexpr DWORD MIDIPROP_TIMEDIV = 0x00000001;
constexpr DWORD MIDIPROP_TEMPO = 0x00000002;

struct MIDIPROPTIMEDIV {
    DWORD cbStruct;
    DWORD dwTimeDiv;
};
struct MIDIPROPTEMPO {
    DWORD cbStruct;
    DWORD dwTempo;
};

using MIDIOUTCALLBACK = void (*)(HMIDIOUT hmo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                                 DWORD_PTR dwParam2);

UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCaps(UINT uDeviceID, MIDIOUTCAPS* pCaps, UINT cbCaps);
// A new stream is paused until midiStreamRestart. The callback receives the
// stream as its first argument.
MMRESULT midiStreamOpen(HMIDISTRM* phms, UINT* puDeviceID, DWORD cMidi, DWORD_PTR dwCallback,
                        DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT midiStreamClose(HMIDISTRM hms);
MMRESULT midiStreamProperty(HMIDISTRM hms, BYTE* pPropData, DWORD dwProperty);
MMRESULT midiStreamOut(HMIDISTRM hms, MIDIHDR* pmh, UINT cbmh);
MMRESULT midiStreamRestart(HMIDISTRM hms);
MMRESULT midiStreamPause(HMIDISTRM hms);
// Stops playing, turns every note off and returns every queued buffer.
MMRESULT midiStreamStop(HMIDISTRM hms);
// The stream handle serves as a MIDI output handle for these.
MMRESULT midiOutPrepareHeader(HMIDIOUT hmo, MIDIHDR* pmh, UINT cbmh);
MMRESULT midiOutUnprepareHeader(HMIDIOUT hmo, MIDIHDR* pmh, UINT cbmh);
MMRESULT midiOutReset(HMIDIOUT hmo);
// Left volume in the low 16 bits, right in the high 16 bits.
MMRESULT midiOutSetVolume(HMIDIOUT hmo, DWORD dwVolume);
MMRESULT midiOutGetVolume(HMIDIOUT hmo, DWORD* pdwVolume);

// Which device streams opened from now on use: the synthesizer when it can
// be made (the default), or always the null device.
enum class EMidiBackend { Synth, Null };
void MidiOutSetBackend(EMidiBackend backend);
// True when the synthesizer can play: FluidSynth is built in and a sound font is installed.
bool MidiSynthAvailable();

// One event the null device played.
struct TNullMidiEvent {
    std::uint64_t qwMicroseconds; // stream time of the event
    DWORD dwEvent;                // the event word
    std::vector<BYTE> data;       // a long event's bytes
};

// Moves the clock of a running null stream on by `ms`, plays what falls due
// and returns finished buffers (which their callback may queue again, to be
// played within the same move). Returns the number of events played; with
// `pPlayed` the events played so far are moved there (also when a callback
// closed the stream on the way).
int NullMidiStreamAdvance(HMIDISTRM hms, DWORD ms, std::vector<TNullMidiEvent>* pPlayed = nullptr);
// Takes the events the null stream has played so far.
std::vector<TNullMidiEvent> NullMidiStreamTakeEvents(HMIDISTRM hms);
// Buffers queued on the stream.
int NullMidiStreamQueued(HMIDISTRM hms);
