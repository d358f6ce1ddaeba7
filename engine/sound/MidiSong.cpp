/*
 * Reads a standard MIDI file from memory and hands out its events in time order across all tracks.
 * Parse copies the file, records where each track lies, and runs once through every event to build
 * the tempo map, so a damaged event makes Parse fail. Playback then calls NextEvent, which picks
 * the earliest track and lets ReadEvent decode one event from it. Both passes move the same track
 * cursors, which is why Rewind stands before each. Event data points into the song's own copy and
 * is good only until the next Parse.
 */
#include "engine/sound/MidiSong.h"

#include <cstring>

namespace {

constexpr DWORD kDefaultTempo = 500000; // microseconds per quarter note

// MIDI files store numbers with the highest byte first, so they are put together by hand, whatever
// the byte order of the machine.
std::uint32_t BigU32(const BYTE* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t BigU16(const BYTE* p) {
    return std::uint16_t((p[0] << 8) | p[1]);
}

} // namespace

bool CMidiSong::Parse(const BYTE* pData, DWORD dwSize) {
    m_image.clear();
    m_tracks.clear();
    m_tempoMap.clear();
    m_dwLengthTicks = 0;
    if (!pData || dwSize < 8 || std::memcmp(pData, "MThd", 4) != 0)
        return false;
    const std::uint32_t headerLength = BigU32(pData + 4);
    // The size was checked to be at least 8, so the subtraction cannot wrap. Headers longer than
    // six bytes are accepted and their extra bytes skipped.
    if (headerLength < 6 || headerLength > dwSize - 8)
        return false;
    m_image.assign(pData, pData + dwSize);
    const BYTE* image = m_image.data();
    m_wFormat = BigU16(image + 8);
    m_wTrackCount = BigU16(image + 10);
    m_wDivision = BigU16(image + 12);
    // The division is a divisor in each conversion from ticks to milliseconds.
    if (m_wDivision == 0)
        return false;

    // Kept in 64 bits so that adding 8 or a track length cannot wrap past the size check.
    std::uint64_t pos = 8 + std::uint64_t(headerLength);
    for (int i = 0; i < m_wTrackCount; ++i) {
        if (pos + 8 > dwSize || std::memcmp(image + pos, "MTrk", 4) != 0)
            return false;
        const std::uint32_t length = BigU32(image + pos + 4);
        pos += 8;
        if (length > dwSize - pos)
            return false;
        TMidiTrack track;
        track.dwStart = DWORD(pos);
        track.dwLength = length;
        m_tracks.push_back(track);
        pos += length;
    }
    // Leaves the cursors at the end of the tracks, hence the Rewind that follows.
    if (!BuildTempoMap())
        return false;
    Rewind();
    return true;
}

void CMidiSong::Rewind() {
    for (TMidiTrack& track : m_tracks) {
        track.dwPos = track.dwStart;
        track.dwRemaining = track.dwLength;
        track.dwTick = 0;
        // Zero means no status yet, as a real status byte has its top bit set.
        track.bRunningStatus = 0;
        track.bDeltaRead = false;
        track.bDone = false;
    }
}

// Parse checked that each track lies inside the image, so the remaining count alone keeps the
// reads in bounds. Code that moves dwPos must lower dwRemaining by as much.
bool CMidiSong::ReadByte(TMidiTrack& track, BYTE* pValue) {
    if (track.dwRemaining == 0)
        return false;
    *pValue = m_image[track.dwPos];
    ++track.dwPos;
    --track.dwRemaining;
    return true;
}

bool CMidiSong::ReadVarLength(TMidiTrack& track, DWORD* pValue) {
    DWORD value = 0;
    // At most four bytes: 28 bits.
    for (int i = 0; i < 4; ++i) {
        BYTE b;
        if (!ReadByte(track, &b))
            return false;
        // Seven bits per byte, highest first, with the top bit set while more follow: 0x81 0x48
        // gives 1 x 128 + 72 = 200.
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            *pValue = value;
            return true;
        }
    }
    return false;
}

// Expects NextEvent to have read the delta time already. Clearing bDeltaRead makes the next
// NextEvent read the delta of the event after this one.
bool CMidiSong::ReadEvent(int nTrack, TMidiSongEvent* pEvent) {
    TMidiTrack& track = m_tracks[std::size_t(nTrack)];
    track.bDeltaRead = false;
    *pEvent = TMidiSongEvent{};
    pEvent->dwTick = track.dwTick;
    pEvent->nTrack = nTrack;
    BYTE status;
    if (!ReadByte(track, &status))
        return false;
    if (status < 0x80 || (status >= 0x80 && status < 0xF0)) {
        BYTE first;
        // A byte below 0x80 is data that reuses the last channel status. After 90 3C 40, the bytes
        // 3C 00 mean 90 3C 00, so the byte just read becomes the first data byte.
        if (status < 0x80) {
            if (!track.bRunningStatus)
                return false; // a data byte with no status to reuse
            first = status;
            status = track.bRunningStatus;
        } else {
            track.bRunningStatus = status;
            if (!ReadByte(track, &first))
                return false;
        }
        if (first & 0x80)
            return false;
        BYTE second = 0;
        const int kind = status & 0xF0;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
        // messages two.
        if (kind != 0xC0 && kind != 0xD0) {
            if (!ReadByte(track, &second) || (second & 0x80))
                return false;
        }
        pEvent->kind = MIDIEVENT_CHANNEL;
        // Packed with the status lowest: 90 3C 40 becomes 0x00403C90.
        pEvent->dwShort = DWORD(status) | (DWORD(first) << 8) | (DWORD(second) << 16);
        return true;
    }
    if (status == 0xF0 || status == 0xF7) {
        DWORD length;
        if (!ReadVarLength(track, &length) || length > track.dwRemaining)
            return false;
        pEvent->kind = MIDIEVENT_SYSEX;
        pEvent->bSysexStatus = status;
        pEvent->pData = m_image.data() + track.dwPos;
        pEvent->dwLength = length;
        track.dwPos += length;
        track.dwRemaining -= length;
        return true;
    }
    if (status == 0xFF) {
        BYTE type;
        DWORD length;
        if (!ReadByte(track, &type) || !ReadVarLength(track, &length) || length > track.dwRemaining)
            return false;
        const BYTE* data = m_image.data() + track.dwPos;
        track.dwPos += length;
        track.dwRemaining -= length;
        if (type == 0x2F) {
            pEvent->kind = MIDIEVENT_TRACKEND;
            // Ends the track even if bytes remain in it; NextEvent passes over it from now on.
            track.bDone = true;
        } else if (type == 0x51) {
            if (length != 3)
                return false;
            pEvent->kind = MIDIEVENT_TEMPO;
            // Three bytes of microseconds per quarter note: 07 A1 20 is 500000.
            pEvent->dwShort = (DWORD(data[0]) << 16) | (DWORD(data[1]) << 8) | data[2];
        } else {
            pEvent->kind = MIDIEVENT_META;
        }
        return true;
    }
    return false; // system messages other than these have no place in a file
}

EMidiNext CMidiSong::NextEvent(DWORD dwLimitTick, TMidiSongEvent* pEvent) {
    int best = -1;
    for (int i = 0; i < int(m_tracks.size()); ++i) {
        TMidiTrack& track = m_tracks[std::size_t(i)];
        if (track.bDone)
            continue;
        // The delta is added once and the flag remembers it, so a track that waits behind others
        // is not moved on again by later calls.
        if (!track.bDeltaRead) {
            DWORD delta;
            if (!ReadVarLength(track, &delta))
                return MIDINEXT_BAD; // a track that runs out of bytes
            if (delta > 0xFFFFFFFFu - track.dwTick)
                return MIDINEXT_BAD;
            track.dwTick += delta;
            track.bDeltaRead = true;
        }
        // The strict comparison gives equal ticks to the lower track number.
        if (best < 0 || track.dwTick < m_tracks[std::size_t(best)].dwTick)
            best = i;
    }
    if (best < 0)
        return MIDINEXT_END;
    // The limit itself is excluded. The event is not consumed, so a later call with a higher limit
    // returns it; only its tick is reported here.
    if (m_tracks[std::size_t(best)].dwTick >= dwLimitTick) {
        pEvent->dwTick = m_tracks[std::size_t(best)].dwTick;
        return MIDINEXT_WAIT;
    }
    return ReadEvent(best, pEvent) ? MIDINEXT_EVENT : MIDINEXT_BAD;
}

bool CMidiSong::BuildTempoMap() {
    Rewind();
    m_tempoMap.clear();
    TMidiSongEvent event;
    for (;;) {
        const EMidiNext next = NextEvent(0xFFFFFFFFu, &event);
        if (next == MIDINEXT_END)
            break;
        if (next != MIDINEXT_EVENT)
            return false;
        // Events arrive in tick order, so the last one, track ends included, leaves the song's
        // length.
        m_dwLengthTicks = event.dwTick;
        if (event.kind != MIDIEVENT_TEMPO)
            continue;
        // Ensures that the map starts at tick 0, which TicksToMs relies on for its subtraction.
        if (m_tempoMap.empty() && event.dwTick != 0)
            m_tempoMap.push_back({0, 0, kDefaultTempo});
        DWORD ms = 0;
        if (!m_tempoMap.empty()) {
            const TMidiTempo& last = m_tempoMap.back();
            // Tempo over division x 1000 is milliseconds per tick: 960 ticks at tempo 500000 and
            // division 480 add 1000 ms.
            ms = last.dwMs + MidiMulDiv(event.dwTick - last.dwTick, last.dwTempo, DWORD(m_wDivision) * 1000);
        }
        m_tempoMap.push_back({event.dwTick, ms, event.dwShort});
    }
    if (m_tempoMap.empty())
        m_tempoMap.push_back({0, 0, kDefaultTempo});
    return true;
}

DWORD CMidiSong::TicksToMs(DWORD dwTick) const {
    if (m_tempoMap.empty() || m_wDivision == 0)
        return 0;
    const TMidiTempo* entry = &m_tempoMap.front();
    // Entries are in tick order, so the last match is the tempo in force. With division 480, tempo
    // 500000 at tick 0 and 250000 at tick 480, tick 960 gives 500 + 250 = 750 ms.
    for (const TMidiTempo& t : m_tempoMap)
        if (t.dwTick <= dwTick)
            entry = &t;
    return entry->dwMs + MidiMulDiv(dwTick - entry->dwTick, entry->dwTempo, DWORD(m_wDivision) * 1000);
}

// Rounds to the nearest whole number, halves upward: 2 x 5 / 4 gives (10 + 2) / 4 = 3. A zero
// divisor or a result too large for 32 bits gives 0xFFFFFFFF.
DWORD MidiMulDiv(DWORD a, DWORD b, DWORD c) {
    if (c == 0)
        return 0xFFFFFFFFu;
    // The product of two 32-bit numbers fits 64 bits, and so does adding half of c.
    const std::uint64_t q = (std::uint64_t(a) * b + c / 2) / c;
    return q > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(q);
}
