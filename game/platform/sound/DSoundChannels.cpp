// The channels of the game's sound device: attaching sounds, play, stop and
// pause, positions, volumes, the callback, and the streaming thread of each
// channel that refills its buffer segment by segment.
#include "game/platform/sound/DSoundOut.h"

#include "engine/core/Object.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// How long a stop waits for the channel's thread to notice it.
constexpr std::chrono::microseconds kThreadStopLimit(1000000);

// A length in frames of a sound's rate, at the rate of the output format.
DWORD LengthAtRate(DWORD dwLength, TSampleFormat sound, TSampleFormat output) {
    // The rates are compared by whole-number division, so the result is exact only when one is a
    // multiple of the other. Going from 11025 to 44100, 1000 frames become 4000; from 44100 to
    // 22050 they become 500. The product is formed in 64 bits and capped, so a huge length cannot
    // wrap round.
    const DWORD from = SampleRateOf(sound);
    const DWORD to = SampleRateOf(output);
    if (from < to)
        return DWORD(std::min<std::uint64_t>(std::uint64_t(dwLength) * (to / from), 0xFFFFFFFFu));
    return dwLength / (from / to);
}

} // namespace

// The device owns the bytes from the play cursor up to the write cursor. With 1000-byte segments,
// play 1200 and write 1500, the segments at 0 and 2000 are free and the one at 1000 is not. With
// play 3800 and write 200 the span wraps: the segment at 1000 is free, but the one at 3000 would
// run into the play cursor. Equal cursors make nothing writable.
bool DSoundSegmentWritable(DWORD dwStart, DWORD dwSegment, DWORD dwPlay, DWORD dwWrite) {
    if (dwWrite > dwPlay)
        return dwStart >= dwWrite || dwStart + dwSegment <= dwPlay;
    // The taken span goes round the end of the buffer: only [write, play) is free.
    return dwStart >= dwWrite && dwStart + dwSegment - 1 < dwPlay;
}

int CDSoundOut::CheckChannel(int nChannel, bool bNeedSound) const {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    // Channel numbers are narrowed to 16 bits before the range test, so -1 becomes 65535. Code
    // that indexes after this check must narrow in the same way, or it would use a number that was
    // not tested.
    const WORD channel = WORD(nChannel);
    if (channel >= m_channels.size())
        return DSOUND_BAD_CHANNEL;
    if (bNeedSound) {
        const TDSoundChannel& c = m_channels[channel];
        if (!c.pSound || !c.pSound->IsLoaded() || !c.pBuffer)
            return DSOUND_BAD_CHANNEL;
    }
    return 0;
}

CSoundBuffer* CDSoundOut::GetChannelBuffer(int nChannel) const {
    const WORD channel = WORD(nChannel);
    // Answers from the device's resources, so a channel without a sound still gives its buffer.
    return channel < m_resources.size() ? m_resources[channel]->pBuffer : nullptr;
}

void CDSoundOut::WaitForChannelThread(int nChannel) {
    const WORD channel = WORD(nChannel);
    if (channel < m_resources.size())
        m_resources[channel]->signals.WaitIdle();
}

int CDSoundOut::SetCallback(TSoundNotify pfnNotify, void* pUser, int nMask) {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    // The three values change together under the lock that NotifyChannel copies them under, so a
    // callback is not paired with another one's argument.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_pfnNotify = pfnNotify;
    m_pNotifyArgument = pfnNotify ? pUser : nullptr;
    m_nNotifyMask = pfnNotify ? nMask : 0;
    return 0;
}

void CDSoundOut::NotifyChannel(int nEvent, int nChannel) {
    // PauseAll and ResumeAll hold back the events of the channels they touch; a finished sound is
    // still reported.
    if (m_bHoldCallbacks && nEvent != DSCHANNEL_EVENT_FINISHED)
        return;
    // Copied under the lock but called after it is released. Callers also leave the channel's
    // section first, so the callback may itself play, stop or free channels.
    TSoundNotify notify = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (m_pfnNotify && (m_nNotifyMask & nEvent)) {
            notify = m_pfnNotify;
            user = m_pNotifyArgument;
        }
    }
    if (notify)
        notify(this, nEvent, nChannel, user);
}

int CDSoundOut::FindFreeChannel() {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    // A channel counts as free when it has no sound; a stopped channel that still has one is
    // taken.
    for (std::size_t i = 0; i < m_channels.size(); ++i)
        if (!m_channels[i].pSound)
            return int(i);
    return DSOUND_NO_FREE_CHANNEL;
}

CWaveData* CDSoundOut::GetChannelSound(int nChannel) {
    if (CheckChannel(nChannel, false) != 0)
        return nullptr;
    return m_channels[WORD(nChannel)].pSound;
}

// Fills dwFrames frames from frame dwFirst, counted at the channel's output rate, and pads with
// silence what the sound cannot deliver. It takes m_soundLock itself, and that mutex is not
// recursive, so the caller must not hold it.
void CDSoundOut::ReadSound(TDSoundChannel& c, std::uint8_t* pDest, DWORD dwFirst, DWORD dwFrames) {
    const DWORD align = BytesPerFrameOf(c.nFormat);
    DWORD done = 0;
    {
        std::lock_guard<std::mutex> guard(m_soundLock);
        // Set after a refill and cleared by progress, so the loop gives up only when a refill is
        // followed by another empty render. Without it a sound that has run dry would loop
        // forever.
        bool serviced = false;
        while (done < dwFrames) {
            const std::int32_t n =
                c.pSound->Render(c.nFormat, pDest + std::size_t(done) * align, c.pTable, dwFirst + done,
                                 std::int32_t(dwFrames - done), MIXKIND_DIRECT);
            if (n > 0) {
                done += DWORD(n);
                serviced = false;
                continue;
            }
            // A stream with nothing buffered reads on from its file; one that
            // still has nothing has no more to give.
            if (serviced)
                break;
            c.pSound->Refill();
            serviced = true;
        }
    }
    if (done < dwFrames)
        std::memset(pDest + std::size_t(done) * align, SilenceByteOf(c.nFormat),
                    std::size_t(dwFrames - done) * align);
}

bool CDSoundOut::FillSilence(CSoundBuffer* pBuffer, DWORD dwOffset, DWORD dwBytes, TSampleFormat format) {
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    // A range that crosses the end of the buffer comes back as two pieces; the second is null when
    // there is no wrap.
    if (!pBuffer->Lock(dwOffset, dwBytes, &first, &firstBytes, &second, &secondBytes))
        return false;
    std::memset(first, SilenceByteOf(format), firstBytes);
    if (second)
        std::memset(second, SilenceByteOf(format), secondBytes);
    return pBuffer->Unlock();
}

// Rewinds the sound and writes its beginning from byte 0 of the buffer. Afterwards dwPosition is
// the first frame not yet in the buffer, which is where RefillSegment reads on.
bool CDSoundOut::FillWholeBuffer(TDSoundChannel& c, bool bPadSilence) {
    void* first = nullptr;
    DWORD firstBytes = 0;
    if (!c.pBuffer->Lock(0, c.dwBufferSize, &first, &firstBytes, nullptr, nullptr))
        return false;
    std::uint8_t* data = static_cast<std::uint8_t*>(first);
    const DWORD align = BytesPerFrameOf(c.nFormat);
    // With 4-byte frames, a buffer of 8000 bytes and a sound of 1500 frames, 6000 bytes are sound
    // and the last 2000 are padded. A streamed sound fills the buffer whole and needs no padding.
    const DWORD frames = std::min(c.dwLength, c.dwBufferSize / align);
    if (bPadSilence && frames * align < c.dwBufferSize)
        std::memset(data + std::size_t(frames) * align, SilenceByteOf(c.nFormat),
                    c.dwBufferSize - frames * align);
    {
        // The lock is released again before ReadSound, which takes it for itself.
        std::lock_guard<std::mutex> guard(m_soundLock);
        c.pSound->Rewind();
    }
    ReadSound(c, data, 0, frames);
    c.dwPosition = frames;
    return c.pBuffer->Unlock();
}

int CDSoundOut::AssignSound(CWaveData* pSound, int nChannel) {
    if (const int rc = CheckChannel(nChannel, false))
        return rc;
    const WORD channel = WORD(nChannel);
    TChannelResources& r = *m_resources[channel];
    // A playing channel is not taken over; the caller has to stop it first.
    if (m_channels[channel].pSound && m_channels[channel].bPlaying)
        return DSOUND_CHANNEL_BUSY;
    if (pSound && !pSound->IsLoaded())
        return DSOUND_BAD_SOUND;
    // Must come before the section is locked: FreeChannel locks the same mutex, which is not
    // recursive.
    if (m_channels[channel].pSound && m_channels[channel].pBuffer)
        FreeChannel(nChannel);

    std::lock_guard<std::mutex> section(r.section);
    TDSoundChannel& c = m_channels[channel];
    // A fresh record clears every flag and offset of the previous sound, so the first segment to
    // refill is the one at offset 0.
    c = TDSoundChannel{};
    c.bStopped = true;
    // The channel takes the format and sizes of the buffer it writes into.
    c.nFormat = r.pBuffer->GetFormat();
    c.dwSegment = DSoundSegmentBytes(c.nFormat);
    c.dwBufferSize = r.pBuffer->GetSize();
    if (!pSound)
        return 0;

    c.pSound = pSound;
    c.pBuffer = r.pBuffer;
    c.dwLength = LengthAtRate(pSound->GetLength(), pSound->GetFormat(), c.nFormat);
    // The table follows the sample width of the sound, not that of the buffer.
    c.pTable = Is16BitFormat(pSound->GetFormat()) ? static_cast<const void*>(m_table16.data())
                                                  : static_cast<const void*>(m_table8.data());
    c.bReverb = r.bReverb;
    c.b3D = r.b3D;
    const DWORD align = BytesPerFrameOf(c.nFormat);
    // A sound that does not fit the buffer is streamed. For instance, 10000 frames of 4 bytes need
    // 40000 bytes and are streamed through a 32000-byte buffer, while 8000 frames just fit and are
    // loaded once.
    c.bStreaming = std::uint64_t(c.dwLength) * align > c.dwBufferSize;
    if (!c.pBuffer->SetCurrentPosition(0) || !FillWholeBuffer(c, !c.bStreaming)) {
        // On failure the channel gives the sound up again and counts as free.
        c = TDSoundChannel{};
        c.bStopped = true;
        return DSOUND_BUFFER_FAILED;
    }
    // The buffer outlives its sounds, so the level and balance set for the previous one are
    // undone.
    c.pBuffer->SetVolume(SOUNDLEVEL_FULL);
    c.pBuffer->SetPan(0);
    return 0;
}

int CDSoundOut::FreeChannel(int nChannel) {
    if (const int rc = CheckChannel(nChannel, false))
        return rc;
    const WORD channel = WORD(nChannel);
    TDSoundChannel& c = m_channels[channel];
    // StopChannel below notifies the callback, which may call FreeChannel for the same channel;
    // bFreeing turns that nested call away.
    if (c.bFreeing || !c.pSound || !c.pSound->IsLoaded())
        return DSOUND_BAD_CHANNEL;
    c.bFreeing = true;
    StopChannel(nChannel);
    TChannelResources& r = *m_resources[channel];
    // Events left over from the old sound would otherwise be handled by the thread as if they
    // belonged to the next one.
    r.signals.Reset(CChannelSignals::SegmentDone);
    r.signals.Reset(CChannelSignals::BufferStopped);
    std::lock_guard<std::mutex> section(r.section);
    c = TDSoundChannel{};
    return 0;
}

int CDSoundOut::PlayChannel(int nChannel) {
    if (const int rc = CheckChannel(nChannel, true))
        return rc;
    // While everything is paused, only ResumeAll gets past this, by setting m_bResuming.
    if (m_bAllPaused && !m_bResuming)
        return DSOUND_PAUSED;
    const WORD channel = WORD(nChannel);
    TDSoundChannel& c = m_channels[channel];
    TChannelResources& r = *m_resources[channel];
    if (c.bPlaying)
        return 0;
    {
        // Held until bPlaying is set. A segment signal that arrives right after Play then waits
        // for the section; otherwise RefillSegment could still see the channel as not playing and
        // drop the refill.
        std::lock_guard<std::mutex> section(r.section);
        if (c.bStreaming) {
            if (c.bRewindPending) {
                // The stream starts over: a new first buffer-full, and no end seen yet.
                if (!FillWholeBuffer(c, false))
                    return DSOUND_BAD_CHANNEL;
                c.dwWriteOffset = 0;
                c.bRewindPending = false;
                c.bSilencePending = false;
                c.bEndReached = false;
                c.bDrained = false;
                c.bStopping = false;
            } else if (c.bSilencePending) {
                if (!FillSilence(c.pBuffer, 0, c.dwBufferSize, c.nFormat))
                    return DSOUND_BAD_CHANNEL;
                c.bSilencePending = false;
            }
            // The thread lowers the count once for each stop, so it is raised only from 0. A
            // second raise would leave it at 1 after the stop, and WaitThreadStopped would run to
            // its limit.
            if (r.signals.GetRunning() == 0)
                r.signals.Resume();
            // A streamed buffer goes round continuously whatever bLoop says; RefillSegment decides
            // whether the sound repeats. A sound held whole in the buffer is looped by the buffer
            // itself.
            c.pBuffer->Play(true);
        } else {
            c.pBuffer->Play(c.bLoop);
        }
        c.bPlaying = true;
        c.bStopped = false;
    }
    NotifyChannel(DSCHANNEL_EVENT_STARTED, nChannel);
    return 0;
}

void CDSoundOut::WaitThreadStopped(TChannelResources& r, int nChannel) {
    // Returns at once when the count is already 0, as for a channel that is not streaming. Running
    // out of time is only logged, and the caller goes on.
    if (!r.signals.WaitNotRunning(kThreadStopLimit))
        DebugPrintf("Sound channel %d: its thread did not stop within one second\n", nChannel);
}

int CDSoundOut::StopChannel(int nChannel) {
    if (const int rc = CheckChannel(nChannel, true))
        return rc;
    if (m_bAllPaused)
        return DSOUND_PAUSED;
    const WORD channel = WORD(nChannel);
    TDSoundChannel& c = m_channels[channel];
    TChannelResources& r = *m_resources[channel];
    // A paused channel has bStopped false, so it can still be stopped and rewound.
    if (c.bStopped)
        return DSOUND_ALREADY_STOPPED;
    c.pBuffer->Stop();
    // Waits without holding the section, because the thread needs it to handle the stop event
    // before it lowers the count.
    WaitThreadStopped(r, nChannel);
    {
        std::lock_guard<std::mutex> section(r.section);
        // The thread marks any stop of its buffer as finished. Clearing the mark here keeps Update
        // from also reporting a requested stop as the end of the sound.
        c.bFinished = false;
        c.pBuffer->SetCurrentPosition(0);
        c.bPlaying = false;
        c.bStopped = true;
        if (c.bStreaming) {
            {
                std::lock_guard<std::mutex> guard(m_soundLock);
                c.pSound->Rewind();
            }
            // The buffer still holds old sound; PlayChannel refills it from the beginning when the
            // channel is next started.
            c.bRewindPending = true;
        }
    }
    NotifyChannel(DSCHANNEL_EVENT_STOPPED, nChannel);
    return 0;
}

int CDSoundOut::PauseChannel(int nChannel) {
    if (const int rc = CheckChannel(nChannel, true))
        return rc;
    if (m_bAllPaused)
        return DSOUND_CHANNEL_BUSY;
    const WORD channel = WORD(nChannel);
    TDSoundChannel& c = m_channels[channel];
    TChannelResources& r = *m_resources[channel];
    if (!c.bPlaying)
        return DSOUND_PAUSED;
    c.pBuffer->Stop();
    WaitThreadStopped(r, nChannel);
    {
        std::lock_guard<std::mutex> section(r.section);
        // As in StopChannel, the thread's mark is withdrawn so that a pause is not reported as a
        // finish.
        c.bFinished = false;
        c.bPlaying = false;
        // Neither playing nor stopped is what marks a pause; the sound is not rewound, so its
        // reading position is kept.
        c.bStopped = false;
        c.bSilencePending = true;
    }
    NotifyChannel(DSCHANNEL_EVENT_PAUSED, nChannel);
    return 0;
}

int CDSoundOut::SetChannelLoop(int nChannel, bool bLoop) {
    if (const int rc = CheckChannel(nChannel, true))
        return rc;
    // Takes effect at the next play for a sound held whole in the buffer, but for a streamed one
    // as soon as RefillSegment reaches its end.
    m_channels[WORD(nChannel)].bLoop = bLoop;
    return 0;
}

bool CDSoundOut::IsChannelPlaying(int nChannel) {
    return CheckChannel(nChannel, true) == 0 && m_channels[WORD(nChannel)].bPlaying;
}

bool CDSoundOut::IsChannelLooping(int nChannel) {
    return CheckChannel(nChannel, true) == 0 && m_channels[WORD(nChannel)].bLoop;
}

int CDSoundOut::GetChannelLength(int nChannel, DWORD* pLength) {
    if (const int rc = CheckChannel(nChannel, true))
        return rc;
    if (pLength)
        *pLength = m_channels[WORD(nChannel)].dwLength;
    return 0;
}

int CDSoundOut::SetChannelVolume(int nChannel, int nLevel) {
    if (const int rc = CheckChannel(nChannel, true))
        return rc;
    CSoundBuffer* buffer = m_channels[WORD(nChannel)].pBuffer;
    // Too high a level is still applied, as full, but reported with a code; too low a level is
    // raised to silence without one.
    if (nLevel > SOUNDLEVEL_FULL) {
        buffer->SetVolume(SOUNDLEVEL_FULL);
        return DSOUND_VOLUME_ABOVE_FULL;
    }
    buffer->SetVolume(std::max<LONG>(nLevel, SOUNDLEVEL_SILENT));
    return 0;
}

int CDSoundOut::SetChannelBalance(int nChannel, int nBalance) {
    if (const int rc = CheckChannel(nChannel, true))
        return rc;
    m_channels[WORD(nChannel)].pBuffer->SetPan(
        std::clamp<LONG>(nBalance, SOUNDBALANCE_LEFT, SOUNDBALANCE_RIGHT));
    return 0;
}

int CDSoundOut::SetChannelVolumes(int nChannel, int nLeft, int nRight) {
    const LONG left = std::clamp<LONG>(nLeft, SOUNDLEVEL_SILENT, SOUNDLEVEL_FULL);
    const LONG right = std::clamp<LONG>(nRight, SOUNDLEVEL_SILENT, SOUNDLEVEL_FULL);
    if (left != right) {
        // The louder side becomes the volume and the difference the balance. Left -1000 and right
        // -400 give balance 600 and volume -400, so the left side ends up 600 lower.
        const int rc =
            SetChannelBalance(nChannel, std::clamp(right - left, SOUNDBALANCE_LEFT, SOUNDBALANCE_RIGHT));
        if (rc != 0)
            return rc;
    }
    return SetChannelVolume(nChannel, std::max(left, right));
}

int CDSoundOut::GetChannelPosition(int nChannel, DWORD* pPosition) {
    if (const int rc = CheckChannel(nChannel, true))
        return rc;
    const WORD channel = WORD(nChannel);
    TDSoundChannel& c = m_channels[channel];
    std::lock_guard<std::mutex> section(m_resources[channel]->section);
    DWORD play = 0;
    c.pBuffer->GetCurrentPosition(&play, nullptr);
    const DWORD align = BytesPerFrameOf(c.nFormat);
    std::int64_t position;
    if (!c.bStreaming) {
        position = play / align;
    } else if (c.bDrained || c.bStopping) {
        // At this stage dwPosition counts silence or has already been reset, so the last frame is
        // reported instead.
        position = std::int64_t(c.dwLength) - 1;
    } else {
        // Frames written but not yet played lie from the play cursor up to the
        // next segment to refill; when the two meet, the whole buffer waits.
        DWORD unplayed = (c.dwWriteOffset + c.dwBufferSize - play) % c.dwBufferSize;
        if (unplayed == 0)
            unplayed = c.dwBufferSize;
        // With 4-byte frames, a buffer of 8000 bytes, the write offset at 2000 and the play cursor
        // at 3000, 7000 bytes or 1750 frames are unplayed. A dwPosition of 5000 then means that
        // frame 3250 is being heard.
        position = std::int64_t(c.dwPosition) - std::int64_t(unplayed / align);
    }
    // After a loop restarts, dwPosition can be smaller than the unplayed part, and after the end
    // it runs on past the length; both are brought back into the sound. An empty sound gives 0.
    position = std::clamp<std::int64_t>(position, 0, std::max<std::int64_t>(std::int64_t(c.dwLength) - 1, 0));
    if (pPosition)
        *pPosition = DWORD(position);
    return 0;
}

int CDSoundOut::Update() {
    if (!IsReady())
        return 0;
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        TDSoundChannel& c = m_channels[i];
        if (!c.pSound || !c.pSound->IsLoaded() || !c.pBuffer)
            continue;
        bool finished = false;
        {
            std::lock_guard<std::mutex> section(m_resources[i]->section);
            // A sound held whole in the buffer does not use the thread, so its end is found by
            // asking the buffer. Streamed channels get bFinished from StreamLoop.
            if (!c.bStreaming && c.bPlaying && !(c.pBuffer->GetStatus() & SOUNDBUFFER_PLAYING))
                c.bFinished = true;
            if (c.bFinished) {
                c.bFinished = false;
                c.bPlaying = false;
                c.bStopped = true;
                if (c.bStreaming)
                    c.bRewindPending = true;
                finished = true;
            }
            // The stream reads ahead from its file; under the channel's lock, as
            // the channel's thread reads the same sound.
            if (c.bStreaming) {
                std::lock_guard<std::mutex> guard(m_soundLock);
                c.pSound->Refill();
            }
        }
        // Sent after the section is released, since the callback may well start or replace the
        // sound on this channel.
        if (finished)
            NotifyChannel(DSCHANNEL_EVENT_FINISHED, int(i));
    }
    return 0;
}

int CDSoundOut::PauseAll() {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    if (m_bAllPaused)
        return DSOUND_PAUSED;
    const bool hold = m_bHoldCallbacks;
    m_bHoldCallbacks = true;
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        TDSoundChannel& c = m_channels[i];
        if (c.pSound && c.pSound->IsLoaded() && c.bPlaying) {
            PauseChannel(int(i));
            // Marks the channels that were playing, so that ResumeAll leaves those paused by the
            // caller alone.
            c.bPausedByAll = true;
        }
    }
    // Set only after the loop, because PauseChannel refuses to work once it is true.
    m_bAllPaused = true;
    m_bHoldCallbacks = hold;
    return 0;
}

int CDSoundOut::ResumeAll() {
    if (!IsReady())
        return DSOUND_NOT_OPEN;
    if (!m_bAllPaused)
        return DSOUND_NOT_PAUSED;
    const bool hold = m_bHoldCallbacks;
    m_bHoldCallbacks = true;
    m_bResuming = true;
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        TDSoundChannel& c = m_channels[i];
        if (c.bPausedByAll && c.pSound && c.pSound->IsLoaded()) {
            PlayChannel(int(i));
            c.bPausedByAll = false;
        }
    }
    // Cleared after the loop; until then m_bResuming is what lets PlayChannel through.
    m_bAllPaused = false;
    m_bResuming = false;
    m_bHoldCallbacks = hold;
    return 0;
}

// Runs on the channel's own thread until Quit. Each event is handled under the section that the
// play, stop and pause calls also lock, and Done then tells WaitIdle that the handling is over.
void CDSoundOut::StreamLoop(int nChannel, TChannelResources* pResources) {
    TChannelResources& r = *pResources;
    for (;;) {
        const CChannelSignals::EEvent event = r.signals.Wait();
        if (event == CChannelSignals::Quit || event == CChannelSignals::None)
            break;
        if (event == CChannelSignals::SegmentDone) {
            std::lock_guard<std::mutex> section(r.section);
            RefillSegment(m_channels[std::size_t(nChannel)], r);
        } else {
            // The buffer stopped: the channel has ended (or was stopped) and
            // the thread waits for the next play.
            std::lock_guard<std::mutex> section(r.section);
            TDSoundChannel& c = m_channels[std::size_t(nChannel)];
            c.bStopping = false;
            // Left for Update to turn into a finished event, or for StopChannel and PauseChannel
            // to withdraw.
            c.bFinished = true;
            // Suspended before the count drops, so whoever sees a count of 0 also finds the thread
            // suspended and can resume it.
            r.signals.Suspend();
            r.signals.LowerRunning();
        }
        r.signals.Done();
    }
    // Lowers the shared count by one but not below 0. A failed exchange reloads `live`, so the
    // test is repeated with the current value.
    int live = m_nLiveThreads.load();
    while (live > 0 && !m_nLiveThreads.compare_exchange_weak(live, live - 1)) {
    }
    // Taking Quit left the thread marked busy; without this a later WaitIdle would not return.
    r.signals.Done();
}

// Replaces the segment that has just been played with the next part of the sound. Once a sound
// that does not loop has ended, silence follows until the write offset comes round to the segment
// holding the end; then the buffer is drained, and the next signal stops it. With four segments
// and the end in segment 2, silence goes into 3, 0 and 1, and the signal after that means segment
// 2 has been heard. The caller holds the channel's section.
void CDSoundOut::RefillSegment(TDSoundChannel& c, TChannelResources&) {
    // Segment signals can still arrive after a stop or pause, or while the stop below is under
    // way; they are ignored.
    if (c.bStopping || !c.bPlaying || !c.bStreaming || !c.pSound || !c.pBuffer)
        return;
    if (c.bDrained) {
        // The whole buffer has played past the end: stop, and wait for the stop.
        c.bStopping = true;
        // The thread asks for this stop itself; the stop event that follows makes StreamLoop set
        // bFinished. bStopping turns away segment signals until then.
        c.pBuffer->Stop();
        c.pBuffer->SetCurrentPosition(0);
        {
            std::lock_guard<std::mutex> guard(m_soundLock);
            c.pSound->Rewind();
        }
        c.dwPosition = 0;
        c.bEndReached = false;
        c.bDrained = false;
        return;
    }
    const DWORD next = (c.dwWriteOffset + c.dwSegment) % c.dwBufferSize;
    DWORD play = 0;
    DWORD write = 0;
    c.pBuffer->GetCurrentPosition(&play, &write);
    const DWORD align = BytesPerFrameOf(c.nFormat);
    const DWORD segmentFrames = c.dwSegment / align;

    if (!DSoundSegmentWritable(c.dwWriteOffset, c.dwSegment, play, write)) {
        // The thread came late: that segment's sound is skipped, and the
        // sound is read on past it so that it stays in step.
        if (!c.bEndReached) {
            // Signed 64-bit arithmetic, as the result is often negative. Position 9500, a segment
            // of 1000 and a length of 10000 give 500: half the segment lies past the end.
            const std::int64_t overflow = std::int64_t(c.dwPosition) + segmentFrames - c.dwLength;
            std::vector<std::uint8_t> skipped(c.dwSegment);
            if (overflow <= 0) {
                ReadSound(c, skipped.data(), c.dwPosition, segmentFrames);
                c.dwPosition += segmentFrames;
            } else if (c.bLoop) {
                // In that example 500 frames are read from the end and 500 from the start, and the
                // position becomes 500. The buffer is scratch, so the second read may overwrite
                // the first.
                ReadSound(c, skipped.data(), c.dwPosition, DWORD(segmentFrames - overflow));
                ReadSound(c, skipped.data(), 0, DWORD(overflow));
                c.dwPosition = DWORD(overflow);
            } else {
                c.dwPosition += segmentFrames;
                c.bEndReached = true;
                c.dwEndMark = c.dwWriteOffset;
            }
        } else {
            c.dwPosition += segmentFrames;
            if (next == c.dwEndMark)
                c.bDrained = true;
        }
        c.dwWriteOffset = next;
        return;
    }

    void* first = nullptr;
    DWORD bytes = 0;
    if (!c.pBuffer->Lock(c.dwWriteOffset, c.dwSegment, &first, &bytes, nullptr, nullptr))
        return;
    std::uint8_t* data = static_cast<std::uint8_t*>(first);
    if (c.bEndReached) {
        // The position keeps counting through the silence, so that GetChannelPosition can still
        // subtract the unplayed part and get the frame being heard.
        c.dwPosition += segmentFrames;
        std::memset(data, SilenceByteOf(c.nFormat), bytes);
        if (!c.pBuffer->Unlock())
            return;
        if (next == c.dwEndMark)
            c.bDrained = true;
    } else {
        DWORD frames = bytes / align;
        DWORD overflow = 0;
        // Added in 64 bits, so that a position near the top of the range cannot wrap and hide the
        // end.
        if (std::uint64_t(c.dwPosition) + frames > c.dwLength) {
            overflow = DWORD(std::uint64_t(c.dwPosition) + frames - c.dwLength);
            frames -= overflow;
        }
        ReadSound(c, data, c.dwPosition, frames);
        c.dwPosition += frames;
        if (overflow > 0) {
            if (!c.bLoop) {
                c.dwPosition += overflow;
                std::memset(data + std::size_t(frames) * align, SilenceByteOf(c.nFormat),
                            std::size_t(overflow) * align);
                // Remembers the segment that holds the last of the sound; it must play out before
                // the buffer is stopped.
                c.dwEndMark = c.dwWriteOffset;
                c.bEndReached = true;
            } else {
                // The loop goes on from the start within the same segment.
                c.dwPosition = 0;
                ReadSound(c, data + std::size_t(frames) * align, 0, overflow);
                // One wrap is enough: a streamed sound is longer than the whole buffer, and so
                // longer than a segment.
                c.dwPosition = overflow;
            }
        }
        if (!c.pBuffer->Unlock())
            return;
    }
    // Moves on only after a successful write; when the lock or unlock fails, the offset stays on
    // this segment.
    c.dwWriteOffset = next;
}
