// CSoundBuffer: one sound buffer of the game's software mixer. It holds
// samples in one format, plays them once or looping from its play cursor,
// tells position notifications when the cursor passes their offsets (and stop
// notifications when it stops), and carries a volume, a balance, the place of
// a 3D sound and a reverb send. The mixer (CSoundMixer) makes, mixes and
// releases buffers; every operation takes the mixer's lock.
#pragma once

#include "compat/WinTypes.h"
#include "engine/sound/Mixer.h"
#include "game/platform/sound/ChannelSignals.h"
#include "game/platform/sound/SoundLevels.h"

#include <cstdint>
#include <vector>

class CSoundMixer;

// Capability flags of a buffer, given when it is made.
constexpr DWORD SOUNDBUFFER_PRIMARY = 0x00000001;
constexpr DWORD SOUNDBUFFER_STATIC = 0x00000002;
constexpr DWORD SOUNDBUFFER_LOCHARDWARE = 0x00000004;
constexpr DWORD SOUNDBUFFER_CTRL3D = 0x00000010;
constexpr DWORD SOUNDBUFFER_CTRLPAN = 0x00000040;
constexpr DWORD SOUNDBUFFER_CTRLVOLUME = 0x00000080;
constexpr DWORD SOUNDBUFFER_CTRLPOSITIONNOTIFY = 0x00000100;
constexpr DWORD SOUNDBUFFER_STICKYFOCUS = 0x00004000;
constexpr DWORD SOUNDBUFFER_GETCURRENTPOSITION2 = 0x00010000;

// Status bits.
constexpr DWORD SOUNDBUFFER_PLAYING = 0x1;
constexpr DWORD SOUNDBUFFER_LOOPING = 0x4;

// The offset of a notification given when the buffer stops.
constexpr DWORD SOUNDNOTIFY_STOP = 0xFFFFFFFFu;

// 3D modes.
constexpr DWORD SOUND3D_MODE_NORMAL = 0;
constexpr DWORD SOUND3D_MODE_HEADRELATIVE = 1;
constexpr DWORD SOUND3D_MODE_DISABLE = 2;

// Reverb mix that follows the distance of a 3D sound.
constexpr float SOUNDREVERB_MIX_AUTO = -1.0f;

// The byte of silence of a format: 0x80 for 8-bit samples, 0 for 16-bit ones.
inline std::uint8_t SilenceByteOf(TSampleFormat format) {
    return Is16BitFormat(format) ? 0x00 : 0x80;
}

struct TSoundNotifyPosition {
    DWORD dwOffset; // byte offset the play cursor reaches, or SOUNDNOTIFY_STOP
    CChannelSignals* pSignals;
    CChannelSignals::EEvent event;
};

// The 3D settings of a buffer.
struct TSound3DParams {
    DWORD dwMode = SOUND3D_MODE_NORMAL;
    TSoundVector position{0.0f, 0.0f, 0.0f};
    float fMinDistance = SOUND3D_DEFAULT_MIN_DISTANCE;
    float fMaxDistance = SOUND3D_DEFAULT_MAX_DISTANCE;
};

class CSoundBuffer {
public:
    CSoundBuffer(const CSoundBuffer&) = delete;
    CSoundBuffer& operator=(const CSoundBuffer&) = delete;

    DWORD GetFlags() const { return m_dwFlags; }
    TSampleFormat GetFormat() const { return m_nFormat; }
    DWORD GetSize() const { return m_dwSize; }
    DWORD GetBlockAlign() const { return BytesPerFrameOf(m_nFormat); }

    // Hands out the `dwBytes` bytes from `dwOffset` (going round the end into
    // the second part) for writing; Unlock puts them in place. The bytes handed
    // out hold the buffer's present contents. One lock at a time; false for a
    // range that does not fit the buffer.
    bool Lock(DWORD dwOffset, DWORD dwBytes, void** ppFirst, DWORD* pFirstBytes, void** ppSecond,
              DWORD* pSecondBytes);
    bool Unlock();

    // Plays from the play cursor, once to the end of the buffer or looping.
    bool Play(bool bLooping);
    // Stops where it is; a playing buffer gives its stop notifications.
    bool Stop();
    DWORD GetStatus() const;
    // The play cursor is the next byte to be mixed; the write cursor lies one
    // mix pass ahead of it: bytes from the play cursor up to the write cursor
    // are already promised to the output and are not written.
    bool GetCurrentPosition(DWORD* pPlay, DWORD* pWrite) const;
    bool SetCurrentPosition(DWORD dwOffset);

    // Need SOUNDBUFFER_CTRLVOLUME and SOUNDBUFFER_CTRLPAN; levels are clamped.
    bool SetVolume(LONG lLevel);
    LONG GetVolume() const;
    bool SetPan(LONG lBalance);
    LONG GetPan() const;

    // Needs SOUNDBUFFER_CTRLPOSITIONNOTIFY; not while the buffer plays.
    bool SetNotificationPositions(const TSoundNotifyPosition* pPositions, int nCount);

    // 3D settings (need SOUNDBUFFER_CTRL3D). A deferred setting waits for the
    // mixer's CommitDeferred; the getters give the settings in effect.
    bool Set3DMode(DWORD dwMode, bool bDeferred);
    bool Set3DPosition(const TSoundVector& position, bool bDeferred);
    bool SetMinDistance(float fDistance, bool bDeferred);
    bool SetMaxDistance(float fDistance, bool bDeferred);
    TSound3DParams Get3DParams() const;

    // The reverb mix of the buffer: 0.0..1.0, or SOUNDREVERB_MIX_AUTO.
    void SetReverbMix(float fMix);
    float GetReverbMix() const;

    // The levels the buffer is heard with now (volume, balance and 3D place).
    TSideLevels GetLevels() const;

private:
    friend class CSoundMixer;
    CSoundBuffer(CSoundMixer* pMixer, DWORD dwFlags, TSampleFormat format, DWORD dwSize);

    // The following need the mixer's lock held.
    TSideLevels LevelsLocked() const;
    void StopLocked();
    void Notify(DWORD dwFrom, DWORD dwBytes);
    void NotifyStop();
    void RebuildTables(TSampleFormat outputFormat, bool bSend);
    const void* Table() const;
    const void* SendTable() const;

    CSoundMixer* m_pMixer;
    DWORD m_dwFlags;
    TSampleFormat m_nFormat;
    DWORD m_dwSize;
    std::vector<std::uint8_t> m_data; // m_dwSize bytes and a few of padding
    std::vector<std::uint8_t> m_staging;
    bool m_bLocked = false;
    DWORD m_dwLockOffset = 0;
    DWORD m_dwLockBytes = 0;

    bool m_bPlaying = false;
    bool m_bLooping = false;
    DWORD m_dwPlay = 0;
    LONG m_lVolume = SOUNDLEVEL_FULL;
    LONG m_lPan = 0;
    std::vector<TSoundNotifyPosition> m_notify;

    TSound3DParams m_3d;
    TSound3DParams m_3dPending;
    bool m_b3DPending = false;
    float m_fReverbMix = SOUNDREVERB_MIX_AUTO;

    // Volume tables of the mixer (one half per output side; the send table
    // one half), rebuilt when a level or the output changes.
    std::vector<std::int16_t> m_table16; // a 16-bit source
    std::vector<std::uint8_t> m_table8;  // an 8-bit source
    std::vector<std::int16_t> m_sendTable16;
    std::vector<std::uint8_t> m_sendTable8;
    bool m_bTableDirty = true;
    TSampleFormat m_nTableFormat = SAMPLEFORMAT_NONE;
};
