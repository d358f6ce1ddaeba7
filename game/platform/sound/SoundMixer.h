// CSoundMixer: the game's software mixer over one wave-out device. It makes
// sound buffers (CSoundBuffer), mixes every playing one into the output
// format through the engine's converters and volume tables, applies the
// master volume and balance, adds the room reverb, and hands the result to
// the wave-out device in a ring of small device buffers. Each returned device
// buffer is mixed again from the completion callback; that mix pass moves
// the play cursors of the buffers and gives their notifications.
//
// It also keeps the listener of the 3D sound and the speaker configuration.
// Locking: one mutex guards the mixer and every buffer; the completion
// callback takes it, and so does every buffer operation. Notifications are
// set under it (CChannelSignals takes its own lock, never the mixer's).
#pragma once

#include "compat/WaveOutDevice.h"
#include "compat/WinTypes.h"
#include "engine/sound/Mixer.h"
#include "game/platform/sound/Reverb.h"
#include "game/platform/sound/SoundBuffer.h"
#include "game/platform/sound/SoundLevels.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Results of the mixer's operations.
constexpr int SOUNDMIX_OK = 0;
constexpr int SOUNDMIX_FAILED = 1;    // the device failed, or the mixer is not set up
constexpr int SOUNDMIX_BADFORMAT = 2; // the output refused the format
constexpr int SOUNDMIX_BADPARAM = 3;

// Capability flags of the output.
constexpr DWORD SOUNDCAPS_PRIMARYMONO = 0x00000001;
constexpr DWORD SOUNDCAPS_PRIMARYSTEREO = 0x00000002;
constexpr DWORD SOUNDCAPS_PRIMARY8BIT = 0x00000004;
constexpr DWORD SOUNDCAPS_PRIMARY16BIT = 0x00000008;
constexpr DWORD SOUNDCAPS_CONTINUOUSRATE = 0x00000010;
constexpr DWORD SOUNDCAPS_EMULDRIVER = 0x00000020;
constexpr DWORD SOUNDCAPS_SECONDARYMONO = 0x00000100;
constexpr DWORD SOUNDCAPS_SECONDARYSTEREO = 0x00000200;
constexpr DWORD SOUNDCAPS_SECONDARY8BIT = 0x00000400;
constexpr DWORD SOUNDCAPS_SECONDARY16BIT = 0x00000800;

// What the output can do. Everything is mixed in software: no buffer is ever
// mixed or kept by hardware, so the hardware figures stay 0.
struct TSoundCaps {
    DWORD dwFlags = 0;
    DWORD dwMinSecondaryRate = 0;
    DWORD dwMaxSecondaryRate = 0;
    DWORD dwFreeHwMemBytes = 0;
    DWORD dwFreeHwStaticBuffers = 0;
    DWORD dwFreeHw3DStaticBuffers = 0;
};

// Speaker configurations: the kind in the low byte, a stereo arc in degrees
// in the next byte.
constexpr DWORD SOUNDSPEAKER_HEADPHONE = 1;
constexpr DWORD SOUNDSPEAKER_MONO = 2;
constexpr DWORD SOUNDSPEAKER_QUAD = 3;
constexpr DWORD SOUNDSPEAKER_STEREO = 4;
constexpr DWORD SOUNDSPEAKER_SURROUND = 5;
inline DWORD SoundSpeakerCombined(DWORD dwKind, DWORD dwArc) {
    return (dwArc << 16) | dwKind;
}

// Device buffers in flight, and the frames of each per 11,025 Hz of output rate.
constexpr int SOUNDMIX_DEVICE_BUFFERS = 4;
constexpr DWORD SOUNDMIX_PASS_FRAMES_11K = 256;

class CSoundMixer {
public:
    CSoundMixer();
    CSoundMixer(const CSoundMixer&) = delete;
    CSoundMixer& operator=(const CSoundMixer&) = delete;
    // Stops and closes the output and releases every buffer.
    ~CSoundMixer();

    // Binds the mixer to a wave-out device (WAVE_MAPPER for the default) and
    // reads its capabilities; nothing is opened yet.
    int Create(UINT uDevice);
    // The capabilities, read again from the device.
    int GetCaps(TSoundCaps* pCaps);

    // (Re)opens the output in `format`; a playing output goes on playing.
    // SOUNDMIX_BADFORMAT when the device refuses it (the output is then closed).
    int SetFormat(TSampleFormat format);
    TSampleFormat GetFormat() const;
    // Bytes of the output ring (every device buffer together), and of one pass.
    DWORD GetOutputBytes() const;
    DWORD GetPassFrames() const;
    DWORD GetPassBytes() const;

    // Starts the output: every device buffer is mixed and queued, and the ring
    // keeps going until Stop.
    int Play();
    // Stops the output and waits until every device buffer has come back.
    int Stop();
    bool IsPlaying() const;

    // Master volume and balance (levels, see SoundLevels.h).
    int SetVolume(LONG lLevel);
    LONG GetVolume() const;
    int SetPan(LONG lBalance);
    LONG GetPan() const;

    // A buffer of `dwBytes` bytes (whole frames of `format`, silent), or null.
    CSoundBuffer* CreateBuffer(DWORD dwFlags, TSampleFormat format, DWORD dwBytes);
    // Stops and frees a buffer made here.
    void ReleaseBuffer(CSoundBuffer* pBuffer);

    // The listener of the 3D sound. Buffers in head-relative mode are placed
    // relative to the listener, so its place and orientation do not change
    // what they sound like.
    void SetListenerPosition(const TSoundVector& position, bool bDeferred);
    void SetListenerOrientation(const TSoundVector& front, const TSoundVector& top, bool bDeferred);
    TSoundVector GetListenerPosition() const;
    void GetListenerOrientation(TSoundVector* pFront, TSoundVector* pTop) const;
    // Applies every deferred setting of the listener and the buffers.
    void CommitDeferred();

    DWORD GetSpeakerConfig() const;
    void SetSpeakerConfig(DWORD dwConfig);

    // The room reverb: off until enabled; while off, no buffer sends to it.
    void EnableReverb(bool bEnable);
    bool IsReverbEnabled() const;
    void SetReverb(const TReverbParams& params);
    TReverbParams GetReverb() const;

    // The wave-out device (null while the output is closed); hosts that drive
    // the device themselves (the null device in tests) move it through this.
    HWAVEOUT GetWaveOut() const;

private:
    friend class CSoundBuffer;
    struct TListener {
        TSoundVector position{0.0f, 0.0f, 0.0f};
        TSoundVector front{0.0f, 0.0f, 1.0f};
        TSoundVector top{0.0f, 1.0f, 0.0f};
    };

    static void CALLBACK_Done(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                              DWORD_PTR dwParam2);
    void OnDone(WAVEHDR* pHeader);
    // Stops and closes the output. Called without the lock.
    void CloseOutput();
    // The following are called under the lock.
    void MixPass(std::uint8_t* pOut);
    void MixBuffer(CSoundBuffer& buffer, DWORD dwFrames);
    void MarkTablesDirty();

    mutable std::mutex m_lock;
    std::condition_variable m_returned;
    UINT m_uDevice = WAVE_MAPPER;
    bool m_bCreated = false;
    TSampleFormat m_nFormat = SAMPLEFORMAT_NONE;
    HWAVEOUT m_hWaveOut = nullptr;
    bool m_bPlaying = false;
    bool m_bStopping = false;
    int m_nOutstanding = 0;
    WAVEHDR m_headers[SOUNDMIX_DEVICE_BUFFERS] = {};
    std::vector<std::uint8_t> m_deviceBuffers[SOUNDMIX_DEVICE_BUFFERS];
    DWORD m_dwPassFrames = 0;
    std::vector<std::int32_t> m_mix;
    std::vector<std::int32_t> m_send;
    std::vector<std::int16_t> m_clip;
    LONG m_lVolume = SOUNDLEVEL_FULL;
    LONG m_lPan = 0;
    std::vector<std::unique_ptr<CSoundBuffer>> m_buffers;

    TListener m_listener;
    TListener m_listenerPending;
    bool m_bListenerPending = false;
    DWORD m_dwSpeakerConfig = SOUNDSPEAKER_STEREO;

    bool m_bReverb = false;
    CReverb m_reverb;
};

class CFile;

// The sound dump: while a file is set, every mixed pass is also written to it,
// in the output format, as it goes to the device. The file stays the
// caller's; setting null (or another file) stops the writing before it
// returns, so the caller may then close the old one.
void SetSoundCaptureFile(CFile* file);
CFile* GetSoundCaptureFile();
