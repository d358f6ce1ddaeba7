/*
 * Feeds a parsed song to a Windows MIDI stream through a small set of buffers that circulate
 * between the free list and the driver. The public constructors load the file, list the devices
 * and set the callback; the stream itself is opened by SetDevice, or by Play when none is open.
 * Play rewinds the song, queues the first buffers and restarts the stream; after that the driver
 * hands buffers back to OnDone, which refills them, frees them or closes the stream at the end.
 * The play state is shared with that callback through m_lock, which is not recursive, so it is
 * released before stopping the stream and before calling the user's function.
 */
#include "engine/sound/MidiStream.h"

#include "engine/files/Vfs.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Failure codes of the set-up paths; callers only test for non-zero.
constexpr int kNoDevice = 264;
constexpr int kOpenFailed = 274;
constexpr int kBusy = 276;

// The time span of events one buffer holds, in quarter notes.
constexpr DWORD kBufferQuarters = 2;

// Copies the bytes in the machine's own order, so the byte buffer is not accessed through a DWORD
// pointer.
void PutDword(BYTE* p, DWORD value) {
    std::memcpy(p, &value, 4);
}

} // namespace

// A null path counts as a file that did not open. Setup runs even after a failed load, so the
// device list and the callback are filled in for a player that cannot play.
CMidiStream::CMidiStream(const char* path, TMidiNotify pfnNotify, DWORD_PTR dwUser, int nMask) {
    TError error = nullptr;
    CFile* file = path ? VfsOpen(path, FILEMODE_READ, &error) : nullptr;
    if (!file) {
        m_nStatus = MIDI_STATUS_READFAIL;
    } else {
        Load(file);
        delete file;
    }
    Setup(pfnNotify, dwUser, nMask);
}

CMidiStream::CMidiStream(CFile* pFile, TMidiNotify pfnNotify, DWORD_PTR dwUser, int nMask) {
    if (!pFile) {
        m_nStatus = MIDI_STATUS_READFAIL;
    } else {
        Load(pFile);
    }
    Setup(pfnNotify, dwUser, nMask);
}

CMidiStream::CMidiStream(int nStatus) : m_nStatus(nStatus) {}

// The lock is not held here: SetCallback takes it itself.
void CMidiStream::Setup(TMidiNotify pfnNotify, DWORD_PTR dwUser, int nMask) {
    ChooseDevice();
    SetCallback(pfnNotify, dwUser, nMask);
}

// Stop comes first and without the lock, because it takes the lock itself and waits for the driver
// to return the buffers. After it the stream may still be open, so CloseStream restores the volume
// and releases the handle.
CMidiStream::~CMidiStream() {
    Stop();
    std::lock_guard<std::mutex> guard(m_lock);
    CloseStream();
}

// Reads the file into a temporary image, which can go away on return because the song keeps its
// own copy. A short read counts as a failure, even when ReadAt reports no error.
int CMidiStream::Load(CFile* pFile) {
    const DWORD size = pFile->GetSize();
    std::vector<BYTE> image;
    try {
        image.resize(size);
    } catch (const std::bad_alloc&) {
        return m_nStatus = MIDI_STATUS_NOMEMORY;
    }
    DWORD done = 0;
    if (pFile->ReadAt(image.data(), 0, size, &done) != nullptr || done != size)
        return m_nStatus = MIDI_STATUS_READFAIL;
    return LoadImage(image.data(), size);
}

int CMidiStream::LoadImage(const BYTE* pData, DWORD dwSize) {
    try {
        for (int i = 0; i < MIDI_BUFFER_COUNT; ++i)
            m_buffers[i].assign(MIDI_BUFFER_BYTES, 0);
    } catch (const std::bad_alloc&) {
        return m_nStatus = MIDI_STATUS_NOMEMORY;
    }
    // Indexes are pushed from high to low and Play takes them from the back, so buffer 0 goes out
    // first.
    m_freeList.clear();
    for (int i = MIDI_BUFFER_COUNT - 1; i >= 0; --i)
        m_freeList.push_back(i);
    try {
        if (!m_song.Parse(pData, dwSize))
            return m_nStatus = MIDI_STATUS_BADFILE;
    } catch (const std::bad_alloc&) {
        return m_nStatus = MIDI_STATUS_NOMEMORY;
    }
    return m_nStatus = MIDI_STATUS_READY;
}

// Lists the devices and picks one for use without a mapper. When the mapper answers, the choice
// stays -1.
void CMidiStream::ChooseDevice() {
    MIDIOUTCAPS caps;
    m_devices.clear();
    m_bMapperFound = midiOutGetDevCaps(MIDI_MAPPER, &caps, sizeof caps) == MMSYSERR_NOERROR;
    if (m_bMapperFound)
        m_devices.push_back(caps);
    const UINT count = midiOutGetNumDevs();
    m_nDeviceCount = int(count);
    // m_devices may start with the mapper, which shifts its indexes by one. This second list has
    // no mapper entry, so its index is the device id.
    std::vector<MIDIOUTCAPS> devices;
    for (UINT i = 0; i < count; ++i) {
        // A device that does not answer still gets an empty entry, to keep the later indexes equal
        // to the device ids.
        if (midiOutGetDevCaps(i, &caps, sizeof caps) != MMSYSERR_NOERROR)
            caps = MIDIOUTCAPS{};
        devices.push_back(caps);
        m_devices.push_back(caps);
    }
    m_nChosenDevice = -1;
    if (m_bMapperFound)
        return;
    // The type outranks the position: with an FM synthesizer as device 0 and a MOD_SYNTH as device
    // 1, device 1 is chosen. If no type matches, the choice stays -1.
    const WORD order[] = {MOD_SYNTH, MOD_MAPPER, MOD_FMSYNTH, MOD_SQSYNTH, MOD_MIDIPORT};
    for (WORD technology : order) {
        for (UINT i = 0; i < count; ++i) {
            if (devices[i].wTechnology == technology) {
                m_nChosenDevice = int(i);
                return;
            }
        }
    }
}

// Function, user value and mask change together under the lock. A zero mask is what keeps Play and
// OnDone from using a null function, since both test the mask first.
void CMidiStream::SetCallback(TMidiNotify pfnNotify, DWORD_PTR dwUser, int nMask) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pfnNotify = pfnNotify;
    m_dwUser = dwUser;
    m_nMask = pfnNotify ? nMask : 0;
}

// Allowed only while the player is idle, because the open stream is replaced. The new device is
// kept even if opening it fails, and a later Play then tries it again.
int CMidiStream::SetDevice(int nDevice) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_nStatus != MIDI_STATUS_READY)
        return kNoDevice;
    if (m_nState != MIDI_STATE_READY)
        return kBusy;
    int device;
    if (nDevice == -1) {
        device = m_bMapperFound ? -1 : m_nChosenDevice;
    } else {
        if (nDevice < 0 || UINT(nDevice) >= midiOutGetNumDevs())
            return kNoDevice;
        device = nDevice;
    }
    CloseStream();
    m_nDevice = device;
    return OpenStream();
}

// Called with the lock held. The handle is stored before the time division is set, so that
// CloseStream can release it if that step fails. The division has to be set while the stream is
// stopped, and a newly opened stream is.
int CMidiStream::OpenStream() {
    MIDIOUTCAPS caps;
    const UINT id = m_nDevice < 0 ? MIDI_MAPPER : UINT(m_nDevice);
    if (midiOutGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return kNoDevice;
    m_dwVolumeCaps = caps.dwSupport & (MIDICAPS_VOLUME | MIDICAPS_LRVOLUME);
    UINT deviceId = id;
    HMIDISTRM stream = nullptr;
    if (midiStreamOpen(&stream, &deviceId, 1, reinterpret_cast<DWORD_PTR>(&CALLBACK_Done),
                       reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
        return kOpenFailed;
    m_hStream = stream;
    MIDIPROPTIMEDIV division{sizeof(MIDIPROPTIMEDIV), m_song.GetDivision()};
    if (midiStreamProperty(stream, reinterpret_cast<BYTE*>(&division), MIDIPROP_SET | MIDIPROP_TIMEDIV) !=
        MMSYSERR_NOERROR) {
        CloseStream();
        return kOpenFailed;
    }
    DWORD volume = 0;
    // The volume is put back on closing only if it could be read here and was changed later.
    m_bVolumeSaved = midiOutGetVolume(reinterpret_cast<HMIDIOUT>(stream), &volume) == MMSYSERR_NOERROR;
    m_dwSavedVolume = volume;
    m_bVolumeChanged = false;
    return 0;
}

// Does nothing without a stream. The volume is restored first because that needs the open handle.
void CMidiStream::CloseStream() {
    if (!m_hStream)
        return;
    if (m_bVolumeSaved && m_bVolumeChanged)
        midiOutSetVolume(reinterpret_cast<HMIDIOUT>(m_hStream), m_dwSavedVolume);
    midiStreamClose(m_hStream);
    m_hStream = nullptr;
    m_bVolumeSaved = m_bVolumeChanged = false;
}

// Clears the leftovers of an earlier run, including a half-written system-exclusive event, so the
// first delta counts from tick 0 again.
void CMidiStream::RewindSong() {
    m_song.Rewind();
    m_dwRunningTick = 0;
    m_dwWindowEnd = 0;
    m_bPending = false;
    m_dwPendingDone = 0;
    m_bEnded = false;
    m_bError = false;
}

// Returns false only for a damaged song. An event that finds no room stays in m_pending and is
// written first by the next call, so nothing is lost between buffers.
bool CMidiStream::FillBuffer(int nBuffer) {
    BYTE* buffer = m_buffers[nBuffer].data();
    DWORD pos = 0;
    // With a division of 480 the span is 960 ticks: the first buffer takes ticks 0 to 959, the
    // second 960 to 1919. The end saturates instead of wrapping round.
    const DWORD window = DWORD(m_song.GetDivision()) * kBufferQuarters;
    m_dwWindowEnd = m_dwWindowEnd > 0xFFFFFFFFu - window ? 0xFFFFFFFFu : m_dwWindowEnd + window;
    for (;;) {
        if (!m_bPending) {
            const EMidiNext next = m_song.NextEvent(m_dwWindowEnd, &m_pending);
            if (next == MIDINEXT_WAIT) {
                if (pos > 0)
                    break;
                // Nothing in this buffer's span: the span moves on to the next
                // event, so that a long silence costs no train of empty buffers.
                const DWORD tick = m_pending.dwTick;
                // The new end stays on a multiple of the span: for a next event at tick 5000 and a
                // span of 960, 5000 - 200 + 960 gives 5760.
                m_dwWindowEnd = tick > 0xFFFFFFFFu - window ? 0xFFFFFFFFu : tick - tick % window + window;
                continue;
            }
            if (next == MIDINEXT_END) {
                // The buffer may hold no events at this point. It is still queued, and its return
                // helps OnDone to see the end of the song.
                m_bEnded = true;
                break;
            }
            if (next == MIDINEXT_BAD) {
                m_bError = true;
                return false;
            }
            if (m_pending.kind == MIDIEVENT_META || m_pending.kind == MIDIEVENT_TRACKEND)
                continue; // other meta events only advance time
            m_bPending = true;
            m_dwPendingDone = 0;
        }
        // Counted from the last event written, not the last one read, so skipped events lose no
        // time: after a note at tick 100 and a skipped meta event at 300, a note at 480 gets a
        // delta of 380.
        const DWORD delta = m_pending.dwTick - m_dwRunningTick;
        if (m_pending.kind == MIDIEVENT_CHANNEL || m_pending.kind == MIDIEVENT_TEMPO) {
            if (pos + MIDIEVENT_BYTES > MIDI_BUFFER_BYTES)
                break;
            // The top byte holds the event type, so the tempo is cut to 24 bits. A note-on 0x90
            // with data 60 and 100 has the low bytes 0x643C90.
            const DWORD event = m_pending.kind == MIDIEVENT_TEMPO
                                    ? (DWORD(MEVT_TEMPO) << 24) | (m_pending.dwShort & 0xFFFFFF)
                                    : (DWORD(MEVT_SHORTMSG) << 24) | m_pending.dwShort;
            PutDword(buffer + pos, delta);
            PutDword(buffer + pos + 4, 0);
            PutDword(buffer + pos + 8, event);
            pos += MIDIEVENT_BYTES;
            m_dwRunningTick = m_pending.dwTick;
            m_bPending = false;
            continue;
        }
        // System-exclusive: a long message, split across buffers when it does not fit.
        const DWORD prefix = m_pending.bSysexStatus == 0xF0 ? 1 : 0;
        const DWORD total = prefix + m_pending.dwLength;
        const DWORD left = total - m_dwPendingDone;
        if (pos + MIDIEVENT_BYTES + 4 > MIDI_BUFFER_BYTES)
            break;
        // Rounded down to a multiple of 4, so the padded data still fits. With a 12-byte event
        // header an empty buffer has room for 1012 bytes: a message of 1501 bytes is split into
        // 1012 and 489, the latter padded to 492.
        const DWORD room = (MIDI_BUFFER_BYTES - pos - MIDIEVENT_BYTES) & ~3u;
        const DWORD chunk = std::min(left, room);
        PutDword(buffer + pos, delta);
        PutDword(buffer + pos + 4, 0);
        // The length field holds the true byte count; the padding is not part of the message.
        PutDword(buffer + pos + 8, MEVT_F_LONG | (DWORD(MEVT_LONGMSG) << 24) | chunk);
        BYTE* data = buffer + pos + MIDIEVENT_BYTES;
        for (DWORD i = 0; i < chunk; ++i) {
            const DWORD at = m_dwPendingDone + i;
            data[i] = (prefix && at == 0) ? BYTE(0xF0) : m_pending.pData[at - prefix];
        }
        std::memset(data + chunk, 0, ((chunk + 3) & ~3u) - chunk);
        pos += MIDIEVENT_BYTES + ((chunk + 3) & ~3u);
        // The rest of a split message thus gets a delta of 0 in the next buffer and follows
        // without a gap.
        m_dwRunningTick = m_pending.dwTick;
        m_dwPendingDone += chunk;
        if (m_dwPendingDone >= total)
            m_bPending = false;
        if (chunk == 0)
            m_bPending = false;
    }
    MIDIHDR& header = m_headers[nBuffer];
    // Wipes the flags of the previous use, so the header must have been unprepared before the
    // buffer is filled again.
    header = MIDIHDR{};
    header.lpData = reinterpret_cast<char*>(buffer);
    header.dwBufferLength = MIDI_BUFFER_BYTES;
    header.dwBytesRecorded = pos;
    header.dwUser = DWORD_PTR(nBuffer);
    return true;
}

// Counts the buffer as outstanding only once the stream has accepted it. The lock is held
// throughout, so OnDone cannot count it back too early. On failure the header is left unprepared
// and the caller decides what becomes of the buffer.
bool CMidiStream::QueueBuffer(int nBuffer) {
    if (!FillBuffer(nBuffer))
        return false;
    MIDIHDR& header = m_headers[nBuffer];
    if (midiOutPrepareHeader(reinterpret_cast<HMIDIOUT>(m_hStream), &header, sizeof header) !=
        MMSYSERR_NOERROR)
        return false;
    if (midiStreamOut(m_hStream, &header, sizeof header) != MMSYSERR_NOERROR) {
        midiOutUnprepareHeader(reinterpret_cast<HMIDIOUT>(m_hStream), &header, sizeof header);
        return false;
    }
    ++m_nOutstanding;
    return true;
}

// From the ready state it opens, rewinds, queues and restarts; from the queued state it only
// restarts. The user's function is copied under the lock and called after it is released, so that
// it may call the player.
int CMidiStream::Play() {
    TMidiNotify notify = nullptr;
    DWORD_PTR user = 0;
    bool failed = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_nStatus != MIDI_STATUS_READY)
            return 1;
        if (m_nState == MIDI_STATE_PLAYING || m_nState == MIDI_STATE_PAUSED ||
            m_nState == MIDI_STATE_ENDING || m_nState == MIDI_STATE_CLOSING)
            return MIDI_ALREADY_PLAYING;
        if (m_nState == MIDI_STATE_READY) {
            if (!m_hStream && OpenStream() != 0)
                return 1;
            RewindSong();
            // The first buffers go out before the stream starts.
            bool queued = false;
            // A short song can end before all buffers are used; the rest stay in the free list. A
            // buffer leaves the list only after it was queued, so a refused one is not lost.
            while (!m_freeList.empty() && !m_bEnded) {
                const int buffer = m_freeList.back();
                if (!QueueBuffer(buffer)) {
                    m_bError = true;
                    break;
                }
                m_freeList.pop_back();
                queued = true;
            }
            // Nothing is queued, so no callback would ever close the stream; the state is still
            // ready.
            if (!queued) {
                CloseStream();
                return 1;
            }
            m_nState = MIDI_STATE_QUEUED;
            if (m_bError) {
                // Buffers already queued come back through the stop.
                m_nState = MIDI_STATE_ENDING;
                failed = true;
            }
        }
        if (m_nState == MIDI_STATE_QUEUED) {
            m_nState = MIDI_STATE_PLAYING;
            if (midiStreamRestart(m_hStream) != MMSYSERR_NOERROR) {
                // The buffers remain queued, so another Play can try the restart without filling
                // them again, and Stop can take them back.
                m_nState = MIDI_STATE_QUEUED;
                return 1;
            }
            if (m_nMask & MIDI_EVENT_PLAY) {
                notify = m_pfnNotify;
                user = m_dwUser;
            }
        }
    }
    // Stop takes the lock itself, so it can only be called out here.
    if (failed) {
        Stop();
        return 1;
    }
    if (notify)
        notify(this, MIDI_EVENT_PLAY, user);
    return 0;
}

// Works in two steps: the ending state, set under the lock, tells OnDone to free buffers instead
// of refilling them; then the stream is stopped and the wait begins. The stream stays open for the
// next Play.
int CMidiStream::Stop() {
    HMIDISTRM stream;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_nState != MIDI_STATE_QUEUED && m_nState != MIDI_STATE_PLAYING &&
            m_nState != MIDI_STATE_PAUSED && !(m_nState == MIDI_STATE_ENDING && m_nOutstanding > 0))
            return MIDI_NOT_PLAYING;
        m_nState = MIDI_STATE_ENDING;
        stream = m_hStream;
    }
    // The stream returns its buffers now (or soon, from its driver thread):
    // no lock may be held while it does.
    if (midiStreamStop(stream) != MMSYSERR_NOERROR)
        return 1;
    std::unique_lock<std::mutex> guard(m_lock);
    m_idle.wait(guard, [&] { return m_nOutstanding == 0 && !m_bBusy; });
    // After an error OnDone may already have closed the stream and set the ready state, so only an
    // ending state is changed.
    if (m_nState == MIDI_STATE_ENDING)
        m_nState = MIDI_STATE_READY;
    return 0;
}

int CMidiStream::GetState() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nState;
}

int CMidiStream::GetOutstanding() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nOutstanding;
}

// Open and close messages return before the lock is touched, since the code that opens or closes
// the stream holds it.
void CMidiStream::CALLBACK_Done(HMIDIOUT, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR) {
    if (uMsg != MOM_DONE)
        return;
    reinterpret_cast<CMidiStream*>(dwInstance)->OnDone(reinterpret_cast<MIDIHDR*>(dwParam1));
}

// Handles one returned buffer. While stopping it is freed, at the end of the song or after an
// error the last one closes the stream, and otherwise it is refilled and queued again.
void CMidiStream::OnDone(MIDIHDR* pHeader) {
    TMidiNotify notify = nullptr;
    DWORD_PTR user = 0;
    int event = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The header's place in m_headers is the buffer number.
        const int index = int(pHeader - m_headers);
        if (index < 0 || index >= MIDI_BUFFER_COUNT)
            return;
        m_bBusy = true;
        if (m_nOutstanding > 0)
            --m_nOutstanding;
        const HMIDIOUT out = reinterpret_cast<HMIDIOUT>(m_hStream);
        bool free = true;
        if (m_nState == MIDI_STATE_ENDING && !m_bError) {
            // Stopping: the buffer goes back to the free list.
        } else if (m_bEnded || m_bError) {
            // Earlier buffers may still be playing, so only the last one to return ends the song.
            // Its header is unprepared before CloseStream because that needs the open handle, and
            // `free` is cleared so that it is not done twice.
            if (m_nOutstanding == 0) {
                midiOutUnprepareHeader(out, pHeader, sizeof *pHeader);
                m_freeList.push_back(index);
                free = false;
                m_nState = MIDI_STATE_CLOSING;
                CloseStream();
                event = m_bError ? MIDI_EVENT_ERROR : MIDI_EVENT_END;
                m_nState = MIDI_STATE_READY;
            }
        } else {
            // Must come before the refill, which overwrites the header.
            midiOutUnprepareHeader(out, pHeader, sizeof *pHeader);
            if (QueueBuffer(index)) {
                free = false;
            } else {
                m_bError = true;
                m_nState = MIDI_STATE_ENDING;
                if (m_nOutstanding == 0) {
                    m_nState = MIDI_STATE_CLOSING;
                    CloseStream();
                    event = MIDI_EVENT_ERROR;
                    m_nState = MIDI_STATE_READY;
                }
            }
        }
        if (free) {
            midiOutUnprepareHeader(out, pHeader, sizeof *pHeader);
            m_freeList.push_back(index);
        }
        if (event && (m_nMask & event)) {
            notify = m_pfnNotify;
            user = m_dwUser;
        }
        m_bBusy = false;
        // Wakes a Stop that waits for the last buffer.
        m_idle.notify_all();
    }
    // Last: the callback may delete this player.
    if (notify)
        notify(this, event, user);
}
