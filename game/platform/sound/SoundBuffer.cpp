/*
 * Holds one sound as a ring of bytes with a play cursor, together with the levels and notification
 * positions that go with it. Writers go through Lock and Unlock, which work on a staging copy,
 * while setters for volume, balance, 3D and reverb mark the volume tables dirty. RebuildTables
 * later turns the resulting levels into lookup tables for the output format. The mixer's m_lock
 * guards the changing state; the methods that do not take it themselves expect the caller to hold
 * it.
 */
#include "game/platform/sound/SoundBuffer.h"

#include "game/platform/sound/SoundMixer.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes after the samples that the rate-raising converters may read.
constexpr DWORD kPadding = 16;

} // namespace

// The ring starts as silence, so playing it before the first write is quiet. The padding lies
// beyond m_dwSize and is not part of the ring.
CSoundBuffer::CSoundBuffer(CSoundMixer* pMixer, DWORD dwFlags, TSampleFormat format, DWORD dwSize)
    : m_pMixer(pMixer), m_dwFlags(dwFlags), m_nFormat(format), m_dwSize(dwSize),
      m_data(std::size_t(dwSize) + kPadding, SilenceByteOf(format)) {}

// Copies the range into m_staging and hands out pointers to that copy, so the caller can write
// without holding the mixer's lock. The ring keeps its old samples until Unlock. Bytes the caller
// leaves alone are written back as they were.
bool CSoundBuffer::Lock(DWORD dwOffset, DWORD dwBytes, void** ppFirst, DWORD* pFirstBytes, void** ppSecond,
                        DWORD* pSecondBytes) {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    // There is one staging area, so a second Lock is refused until Unlock has run.
    if (m_bLocked || dwBytes == 0 || dwBytes > m_dwSize || dwOffset >= m_dwSize || !ppFirst || !pFirstBytes)
        return false;
    // A range past the end goes round to the start: in a ring of 100 bytes, 50 bytes at offset 80
    // split into 20 and 30.
    const DWORD first = std::min(dwBytes, m_dwSize - dwOffset);
    const DWORD second = dwBytes - first;
    if (second > 0 && (!ppSecond || !pSecondBytes))
        return false;
    m_staging.resize(dwBytes);
    std::memcpy(m_staging.data(), m_data.data() + dwOffset, first);
    if (second > 0)
        std::memcpy(m_staging.data() + first, m_data.data(), second);
    *ppFirst = m_staging.data();
    *pFirstBytes = first;
    if (ppSecond)
        *ppSecond = second > 0 ? m_staging.data() + first : nullptr;
    if (pSecondBytes)
        *pSecondBytes = second;
    m_bLocked = true;
    m_dwLockOffset = dwOffset;
    m_dwLockBytes = dwBytes;
    return true;
}

// Splits the range saved by Lock in the same way and copies it all back in one step under the
// lock.
bool CSoundBuffer::Unlock() {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    if (!m_bLocked)
        return false;
    const DWORD first = std::min(m_dwLockBytes, m_dwSize - m_dwLockOffset);
    std::memcpy(m_data.data() + m_dwLockOffset, m_staging.data(), first);
    if (m_dwLockBytes > first)
        std::memcpy(m_data.data(), m_staging.data() + first, m_dwLockBytes - first);
    m_bLocked = false;
    return true;
}

// Playing starts from the cursor as it stands; neither Play nor Stop rewinds it. A call while
// already playing just changes the loop flag.
bool CSoundBuffer::Play(bool bLooping) {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    m_bPlaying = true;
    m_bLooping = bLooping;
    return true;
}

bool CSoundBuffer::Stop() {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    StopLocked();
    return true;
}

// The caller holds the mixer's lock. A buffer that is not playing returns early, so a repeated
// stop sends no second signal.
void CSoundBuffer::StopLocked() {
    if (!m_bPlaying)
        return;
    m_bPlaying = false;
    m_bLooping = false;
    NotifyStop();
}

DWORD CSoundBuffer::GetStatus() const {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    DWORD status = 0;
    if (m_bPlaying)
        status |= SOUNDBUFFER_PLAYING;
    if (m_bPlaying && m_bLooping)
        status |= SOUNDBUFFER_LOOPING;
    return status;
}

bool CSoundBuffer::GetCurrentPosition(DWORD* pPlay, DWORD* pWrite) const {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    if (pPlay)
        *pPlay = m_dwPlay;
    if (pWrite) {
        // One pass of the output in this buffer's frames, at least one frame and
        // short of the whole buffer.
        const TSampleFormat output =
            m_pMixer->m_nFormat == SAMPLEFORMAT_NONE ? m_nFormat : m_pMixer->m_nFormat;
        // Until the mixer has a pass length, the 11K constant stands in for it.
        const DWORD pass = m_pMixer->m_dwPassFrames ? m_pMixer->m_dwPassFrames : SOUNDMIX_PASS_FRAMES_11K;
        const DWORD align = GetBlockAlign();
        const std::uint64_t frames =
            std::uint64_t(pass) * RateMultiplierOf(m_nFormat) / RateMultiplierOf(output);
        // At least 1, so that the clamp below has valid limits even for a tiny buffer. With a pass
        // of 512 frames, a buffer of twice the output's rate multiplier and 4 bytes a frame, the
        // lead is 1024 frames or 4096 bytes.
        const std::uint64_t most = std::max<std::uint64_t>(m_dwSize / align, 2) - 1;
        const DWORD lead = DWORD(std::clamp<std::uint64_t>(frames, 1, most) * align);
        *pWrite = (m_dwPlay + lead) % m_dwSize;
    }
    return true;
}

bool CSoundBuffer::SetCurrentPosition(DWORD dwOffset) {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    if (dwOffset >= m_dwSize)
        return false;
    // Rounds down to a whole frame: with 4-byte frames, 4099 becomes 4096. A cursor inside a frame
    // would mix up the bytes of neighbouring samples.
    m_dwPlay = dwOffset - dwOffset % GetBlockAlign();
    return true;
}

bool CSoundBuffer::SetVolume(LONG lLevel) {
    if (!(m_dwFlags & SOUNDBUFFER_CTRLVOLUME))
        return false;
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    // The level is limited here, while the tables wait for RebuildTables, so several changes in a
    // row cost one rebuild.
    m_lVolume = std::clamp(lLevel, SOUNDLEVEL_SILENT, SOUNDLEVEL_FULL);
    m_bTableDirty = true;
    return true;
}

LONG CSoundBuffer::GetVolume() const {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    return m_lVolume;
}

bool CSoundBuffer::SetPan(LONG lBalance) {
    if (!(m_dwFlags & SOUNDBUFFER_CTRLPAN))
        return false;
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    m_lPan = std::clamp(lBalance, SOUNDBALANCE_LEFT, SOUNDBALANCE_RIGHT);
    m_bTableDirty = true;
    return true;
}

LONG CSoundBuffer::GetPan() const {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    return m_lPan;
}

// Replaces the whole list; a count of 0 clears it. Each entry is checked before anything is
// stored, so a refused call leaves the earlier list in force.
bool CSoundBuffer::SetNotificationPositions(const TSoundNotifyPosition* pPositions, int nCount) {
    if (!(m_dwFlags & SOUNDBUFFER_CTRLPOSITIONNOTIFY) || nCount < 0 || (nCount > 0 && !pPositions))
        return false;
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    if (m_bPlaying)
        return false;
    for (int i = 0; i < nCount; ++i)
        if ((pPositions[i].dwOffset >= m_dwSize && pPositions[i].dwOffset != SOUNDNOTIFY_STOP) ||
            !pPositions[i].pSignals)
            return false;
    m_notify.assign(pPositions, pPositions + nCount);
    return true;
}

// A deferred change is written to m_3dPending alone and leaves the sound as it is. An immediate
// one goes into both sets, so the pending set does not keep an outdated mode. The other 3D setters
// work the same way.
bool CSoundBuffer::Set3DMode(DWORD dwMode, bool bDeferred) {
    if (!(m_dwFlags & SOUNDBUFFER_CTRL3D) || dwMode > SOUND3D_MODE_DISABLE)
        return false;
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    m_3dPending.dwMode = dwMode;
    if (bDeferred) {
        m_b3DPending = true;
    } else {
        m_3d.dwMode = dwMode;
        m_bTableDirty = true;
    }
    return true;
}

bool CSoundBuffer::Set3DPosition(const TSoundVector& position, bool bDeferred) {
    if (!(m_dwFlags & SOUNDBUFFER_CTRL3D))
        return false;
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    m_3dPending.position = position;
    if (bDeferred) {
        m_b3DPending = true;
    } else {
        m_3d.position = position;
        m_bTableDirty = true;
    }
    return true;
}

bool CSoundBuffer::SetMinDistance(float fDistance, bool bDeferred) {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // distances.
    if (!(m_dwFlags & SOUNDBUFFER_CTRL3D) || !(fDistance > 0.0f))
        return false;
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    m_3dPending.fMinDistance = fDistance;
    if (bDeferred) {
        m_b3DPending = true;
    } else {
        m_3d.fMinDistance = fDistance;
        m_bTableDirty = true;
    }
    return true;
}

bool CSoundBuffer::SetMaxDistance(float fDistance, bool bDeferred) {
    if (!(m_dwFlags & SOUNDBUFFER_CTRL3D) || !(fDistance > 0.0f))
        return false;
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    m_3dPending.fMaxDistance = fDistance;
    if (bDeferred) {
        m_b3DPending = true;
    } else {
        m_3d.fMaxDistance = fDistance;
        m_bTableDirty = true;
    }
    return true;
}

TSound3DParams CSoundBuffer::Get3DParams() const {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    return m_3d;
}

void CSoundBuffer::SetReverbMix(float fMix) {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    // The automatic value marks a mode and not an amount, so it must bypass the clamp.
    m_fReverbMix = fMix == SOUNDREVERB_MIX_AUTO ? fMix : std::clamp(fMix, 0.0f, 1.0f);
    m_bTableDirty = true;
}

float CSoundBuffer::GetReverbMix() const {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    return m_fReverbMix;
}

TSideLevels CSoundBuffer::GetLevels() const {
    std::lock_guard<std::mutex> guard(m_pMixer->m_lock);
    return LevelsLocked();
}

// The caller holds the mixer's lock. With 3D active the position decides the sides and m_lPan has
// no effect. Levels are attenuations, so they add: a volume of -600 and a place of -1000 give
// -1600, held at the silent level if the sum falls below it.
TSideLevels CSoundBuffer::LevelsLocked() const {
    if ((m_dwFlags & SOUNDBUFFER_CTRL3D) && m_3d.dwMode != SOUND3D_MODE_DISABLE) {
        // Head-relative buffers (the only mode in use) are placed relative to
        // the listener as they stand.
        const TSideLevels place = Spatial3DLevels(m_3d.position, m_3d.fMinDistance, m_3d.fMaxDistance);
        return {std::max(m_lVolume + place.lLeft, SOUNDLEVEL_SILENT),
                std::max(m_lVolume + place.lRight, SOUNDLEVEL_SILENT)};
    }
    return BalanceLevels(m_lVolume, m_lPan);
}

void CSoundBuffer::Notify(DWORD dwFrom, DWORD dwBytes) {
    if (dwBytes == 0)
        return;
    for (const TSoundNotifyPosition& n : m_notify) {
        if (n.dwOffset == SOUNDNOTIFY_STOP)
            continue;
        // The cursor passed from dwFrom to dwFrom + dwBytes: it reached every
        // offset in (dwFrom, dwFrom + dwBytes], going round the end.
        const DWORD distance = (n.dwOffset + m_dwSize - dwFrom - 1) % m_dwSize;
        // In a ring of 100 bytes, moving 20 bytes from 90 reaches offset 5, whose distance is 14.
        // Offset 90 itself has distance 99 and is not signalled again until a full round, so two
        // adjoining moves never report the same offset twice.
        if (dwBytes >= m_dwSize || distance < dwBytes)
            n.pSignals->Set(n.event);
    }
}

void CSoundBuffer::NotifyStop() {
    for (const TSoundNotifyPosition& n : m_notify)
        if (n.dwOffset == SOUNDNOTIFY_STOP)
            n.pSignals->Set(n.event);
}

// The table has two halves, the first for the left gain and the second for the right. It is empty
// until RebuildTables has run, and its entry type follows the buffer's own format.
const void* CSoundBuffer::Table() const {
    return Is16BitFormat(m_nFormat) ? static_cast<const void*>(m_table16.data())
                                    : static_cast<const void*>(m_table8.data());
}

const void* CSoundBuffer::SendTable() const {
    return Is16BitFormat(m_nFormat) ? static_cast<const void*>(m_sendTable16.data())
                                    : static_cast<const void*>(m_sendTable8.data());
}

void CSoundBuffer::RebuildTables(TSampleFormat outputFormat, bool bSend) {
    // The output format counts as well as the dirty flag, because mono and stereo outputs take
    // different gains from the same levels.
    if (!m_bTableDirty && m_nTableFormat == outputFormat)
        return;
    const TSideLevels levels = LevelsLocked();
    std::int32_t gains[2];
    if (IsStereoFormat(outputFormat)) {
        gains[0] = LevelToGain(levels.lLeft);
        gains[1] = LevelToGain(levels.lRight);
    } else {
        // Mono output takes the louder side, so a sound placed fully to one side stays audible.
        // Both halves get the same gain.
        gains[0] = gains[1] = LevelToGain(std::max(levels.lLeft, levels.lRight));
    }
    // The reverb send follows the level the buffer is heard with; the
    // automatic mix leaves out the distance, so that far sounds keep their
    // room while their direct sound fades.
    std::int32_t send = 0;
    // Without a send the gain stays 0, and the send table is still built, so SendTable has entries
    // to point to. A fixed mix of 0.5 halves the gain of the louder side.
    if (bSend) {
        if (m_fReverbMix == SOUNDREVERB_MIX_AUTO)
            send = LevelToGain(m_lVolume);
        else
            send = std::int32_t(float(LevelToGain(std::max(levels.lLeft, levels.lRight))) * m_fReverbMix);
    }
    if (Is16BitFormat(m_nFormat)) {
        m_table16.resize(2 * VOLUME_TABLE16_ENTRIES);
        m_sendTable16.resize(VOLUME_TABLE16_ENTRIES);
        BuildVolumeTable16(m_table16.data(), gains[0]);
        BuildVolumeTable16(m_table16.data() + VOLUME_TABLE16_ENTRIES, gains[1]);
        BuildVolumeTable16(m_sendTable16.data(), send);
    } else {
        m_table8.resize(2 * VOLUME_TABLE8_ENTRIES);
        m_sendTable8.resize(VOLUME_TABLE8_ENTRIES);
        BuildVolumeTable8(m_table8.data(), gains[0]);
        BuildVolumeTable8(m_table8.data() + VOLUME_TABLE8_ENTRIES, gains[1]);
        BuildVolumeTable8(m_sendTable8.data(), send);
    }
    m_bTableDirty = false;
    m_nTableFormat = outputFormat;
}
