/*
 * Adds pause, resume, volume and song length to a MIDI stream whose status, state and lock belong
 * to the base class. The constructor loads a song image first and then runs the base set-up on it.
 * Pause and Resume move m_nState between playing and paused under m_lock, and call the callback
 * once the lock is released. TicksToMs works from the time division and tempo map alone, so it
 * needs no open stream.
 */
#include "game/platform/sound/GameMidiStream.h"

#include <algorithm>

// The base starts out with MIDI_STATUS_BADFILE. Empty input returns with that status still set,
// and Pause, Resume and SetVolume then refuse.
CGameMidiStream::CGameMidiStream(const void* pData, DWORD dwSize, TMidiNotify pfnNotify, DWORD_PTR dwUser,
                                 int nMask)
    : CMidiStream(MIDI_STATUS_BADFILE) {
    if (!pData || dwSize == 0)
        return;
    LoadImage(static_cast<const BYTE*>(pData), dwSize);
    Setup(pfnNotify, dwUser, nMask);
}

int CGameMidiStream::Pause() {
    TMidiNotify notify = nullptr;
    DWORD_PTR user = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_nStatus != MIDI_STATUS_READY)
            return m_nStatus;
        if (m_nState != MIDI_STATE_PLAYING)
            return MIDI_NOT_PLAYING;
        m_nState = MIDI_STATE_PAUSED;
        if (midiStreamPause(m_hStream) != MMSYSERR_NOERROR)
            return 1;
        if (m_nMask & MIDI_EVENT_PAUSE) {
            notify = m_pfnNotify;
            user = m_dwUser;
        }
    }
    // The callback runs after m_lock is released, since a std::mutex cannot be taken twice by one
    // thread: a callback that calls Resume or GetLeftVolume would otherwise deadlock.
    if (notify)
        notify(this, MIDI_EVENT_PAUSE, user);
    return 0;
}

int CGameMidiStream::Resume() {
    TMidiNotify notify = nullptr;
    DWORD_PTR user = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_nStatus != MIDI_STATUS_READY)
            return m_nStatus;
        if (m_nState != MIDI_STATE_PAUSED)
            return MIDI_NOT_PAUSED;
        m_nState = MIDI_STATE_PLAYING;
        if (midiStreamRestart(m_hStream) != MMSYSERR_NOERROR)
            return 1;
        if (m_nMask & MIDI_EVENT_RESUME) {
            notify = m_pfnNotify;
            user = m_dwUser;
        }
    }
    if (notify)
        notify(this, MIDI_EVENT_RESUME, user);
    return 0;
}

int CGameMidiStream::SetVolume(WORD wVolume) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_nStatus != MIDI_STATUS_READY)
        return 1;
    if (!m_bVolumeSaved || !m_hStream)
        return MIDI_NO_SAVED_VOLUME;
    m_nLeftVolume = m_nRightVolume = wVolume;
    // The low word is the left side and the high word the right, so 0x8000 is sent as 0x80008000.
    midiOutSetVolume(reinterpret_cast<HMIDIOUT>(m_hStream), DWORD(wVolume) | (DWORD(wVolume) << 16));
    m_bVolumeChanged = true;
    return 0;
}

std::int32_t CGameMidiStream::GetLeftVolume() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nLeftVolume;
}

std::int32_t CGameMidiStream::GetRightVolume() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nRightVolume;
}

int CGameMidiStream::GetDeviceCount() const {
    return m_nStatus == MIDI_STATUS_READY ? m_nDeviceCount : 0;
}

DWORD CGameMidiStream::GetLengthMs() const {
    if (m_nStatus != MIDI_STATUS_READY)
        return 0;
    return TicksToMs(m_song, m_song.GetLengthTicks());
}

DWORD CGameMidiStream::TicksToMs(const CMidiSong& song, DWORD dwTicks) {
    return TicksToMs(song.GetDivision(), song.GetTempoMap(), song.GetLengthTicks(), dwTicks);
}

DWORD CGameMidiStream::TicksToMs(WORD wDivision, const std::vector<TMidiTempo>& tempoMap, DWORD dwLengthTicks,
                                 DWORD dwTicks) {
    const DWORD ticks = std::min(dwTicks, dwLengthTicks);
    const WORD division = wDivision;
    // A division of 0xE728 means 25 frames of 40 ticks, so 500 ticks last 500 ms.
    if (division & 0x8000) {
        // SMPTE time: frames per second (as a negative byte) and ticks per frame.
        const int rate = -int(static_cast<std::int8_t>(division >> 8));
        const DWORD framesPerSecond = rate == 29 ? 30 : DWORD(rate);
        const DWORD ticksPerFrame = division & 0xFF;
        if (framesPerSecond == 0 || ticksPerFrame == 0)
            return 0;
        return MidiMulDiv(ticks, 1000, ticksPerFrame * framesPerSecond);
    }
    if (division == 0)
        return 0;
    TMidiTempo entry{0, 0, MIDI_DEFAULT_TEMPO};
    for (const TMidiTempo& t : tempoMap) {
        // The search stops at the first later entry, so the map must be in tick order.
        if (t.dwTick > ticks)
            break;
        entry = t;
    }
    // dwMs already covers the time up to the entry, leaving one stretch at one tempo. At division
    // 480 and the default tempo, 960 ticks add 1000 ms.
    return entry.dwMs + MidiMulDiv(ticks - entry.dwTick, entry.dwTempo, DWORD(division) * 1000);
}
