// CMidiSong: a Standard MIDI File held in memory, checked, with its tempo map,
// and read back as one stream of events merged from all tracks in tick order.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>
#include <vector>

// a x b / c with a 64-bit product, rounded to the nearest whole number (a half
// rounds up); 0xFFFFFFFF when c is 0 or the result does not fit 32 bits. Song
// times are computed with it, so that errors do not add up over tempo changes.
DWORD MidiMulDiv(DWORD a, DWORD b, DWORD c);

// One entry of the tempo map: from `dwTick` on the song plays at `dwTempo`
// microseconds per quarter note; `dwMs` is the time of `dwTick`.
struct TMidiTempo {
    DWORD dwTick;
    DWORD dwMs;
    DWORD dwTempo;
};

// Reading state of one track.
struct TMidiTrack {
    DWORD dwStart = 0;     // offset of the track's first event in the file image
    DWORD dwLength = 0;    // bytes of the track
    DWORD dwRemaining = 0; // bytes left to read
    DWORD dwPos = 0;       // offset of the next byte
    DWORD dwTick = 0;      // absolute tick of the next event once its delta is read
    BYTE bRunningStatus = 0;
    bool bDeltaRead = false;
    bool bDone = false;
};

enum EMidiEventKind {
    MIDIEVENT_CHANNEL,  // a channel message: status and one or two data bytes
    MIDIEVENT_TEMPO,    // a tempo change
    MIDIEVENT_SYSEX,    // system-exclusive bytes, sent as they stand
    MIDIEVENT_META,     // another meta event: only its time counts
    MIDIEVENT_TRACKEND, // the end of a track
};

struct TMidiSongEvent {
    EMidiEventKind kind = MIDIEVENT_META;
    DWORD dwTick = 0;
    int nTrack = 0;
    DWORD dwShort = 0;     // channel message: status | d1 << 8 | d2 << 16; tempo: microseconds per quarter
    BYTE bSysexStatus = 0; // 0xF0 or 0xF7
    const BYTE* pData = nullptr; // system-exclusive bytes after the status (into the file image)
    DWORD dwLength = 0;
};

// Results of NextEvent.
enum EMidiNext {
    MIDINEXT_EVENT, // an event was read
    MIDINEXT_WAIT,  // the next event lies at or past the time limit
    MIDINEXT_END,   // every track is done
    MIDINEXT_BAD,   // the file is damaged
};

class CMidiSong {
public:
    // Checks the file image and builds the tempo map; false for a bad file.
    // The image is copied.
    bool Parse(const BYTE* pData, DWORD dwSize);

    // Puts every track back at its first event.
    void Rewind();
    // Reads the next event of the song: of the tracks not done, the one whose
    // next event has the smallest tick (the first such track on a tie). An
    // event at or past `dwLimitTick` is not read: MIDINEXT_WAIT gives its
    // tick in the event's dwTick.
    EMidiNext NextEvent(DWORD dwLimitTick, TMidiSongEvent* pEvent);

    // Milliseconds from the start of the song to `dwTick`, by the tempo map,
    // rounded to the nearest millisecond.
    DWORD TicksToMs(DWORD dwTick) const;

    WORD GetFormat() const { return m_wFormat; }
    WORD GetTrackCount() const { return m_wTrackCount; }
    WORD GetDivision() const { return m_wDivision; }
    // Tick of the song's last event.
    DWORD GetLengthTicks() const { return m_dwLengthTicks; }
    const std::vector<TMidiTempo>& GetTempoMap() const { return m_tempoMap; }
    DWORD GetSize() const { return DWORD(m_image.size()); }

private:
    bool ReadByte(TMidiTrack& track, BYTE* pValue);
    bool ReadVarLength(TMidiTrack& track, DWORD* pValue);
    // Reads the event of track `nTrack`, whose delta has been read.
    bool ReadEvent(int nTrack, TMidiSongEvent* pEvent);
    bool BuildTempoMap();

    std::vector<BYTE> m_image;
    WORD m_wFormat = 0;
    WORD m_wTrackCount = 0;
    WORD m_wDivision = 0;
    DWORD m_dwLengthTicks = 0;
    std::vector<TMidiTempo> m_tempoMap;
    std::vector<TMidiTrack> m_tracks;
};
