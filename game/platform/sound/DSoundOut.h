// CDSoundOut: the game's sound device. It is one implementation of the
// engine's sound output interface (CSoundManager), beside the engine's own
// wave-out device, so the game's sound code drives either through the same
// virtual operations: open a device with channels and an output format,
// attach a loaded sound to a channel, play, stop, pause, set volumes, and hear
// back through a callback when a channel finishes.
//
// Each channel has a buffer of the game's software mixer (CSoundMixer) that
// holds three segments of about 93 ms. A sound that fits the buffer is copied
// into it whole and plays from there; a longer one is streamed: a thread of
// the channel wakes whenever a segment has been played and refills it, so any
// length plays from a buffer of fixed size. Levels are attenuations in
// hundredths of a decibel (see SoundLevels.h).
//
// Threads: every operation runs on the game's thread; each channel also has
// its streaming thread, which shares the channel's lock with it. Callbacks run
// on the game's thread only.
#pragma once

#include "compat/WinTypes.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/WaveData.h"
#include "game/platform/sound/ChannelSignals.h"
#include "game/platform/sound/SoundMixer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Result codes of the device; 0 is success.
constexpr int DSOUND_NO_FORMAT = 26113;   // no supported format, or the output refused it
constexpr int DSOUND_REFUSED = 26114;     // refused, or not available here
constexpr int DSOUND_BAD_CHANNEL = 26115; // channel out of range, or without a valid sound
constexpr int DSOUND_NO_FREE_CHANNEL = 26116;
constexpr int DSOUND_BAD_SOUND = 26117;    // the sound is missing or not valid
constexpr int DSOUND_CHANNEL_BUSY = 26118; // attach to a playing channel; pause while all are paused
constexpr int DSOUND_NOT_OPEN = 26119;
constexpr int DSOUND_UNUSABLE = 26121;    // device not usable or not open; a resource could not be made
constexpr int DSOUND_NO_HARDWARE = 26122; // no hardware mixing
constexpr int DSOUND_BAD_DEVICE = 26125;  // device index out of range, or the format could not be set
constexpr int DSOUND_ALREADY_STATIC = 26126;
constexpr int DSOUND_BUFFER_FAILED =
    26127; // the channel's buffer could not be positioned, locked or unlocked
constexpr int DSOUND_VOLUME_ABOVE_FULL = 26128; // a channel volume above 0 (0 is set)
constexpr int DSOUND_PAUSED = 26131;            // everything is paused; pause of a channel that does not play
constexpr int DSOUND_NOT_PAUSED = 26132;
constexpr int DSOUND_ALREADY_STOPPED = 26133;
constexpr int DSOUND_EMULATED = 26134;     // success on an emulated output
constexpr int DSOUND_BAD_SPEAKERS = 26135; // speaker configuration not in the table
constexpr int DSOUND_NOT_STATIC = 26129;
constexpr int DSOUND_STATIC_IN_USE = 26130;

// Channel events of the callback, with the mask bit that lets each through.
constexpr int DSCHANNEL_EVENT_FINISHED = 1; // the channel finished by itself (from Update)
constexpr int DSCHANNEL_EVENT_STOPPED = 2;
constexpr int DSCHANNEL_EVENT_STARTED = 4;
constexpr int DSCHANNEL_EVENT_PAUSED = 8;

// HasCaps: the environment reverb is active.
constexpr DWORD DSOUND_CAPS_ENVIRONMENT = 0x100;

// The buffer flags of a channel of the plain device: position notifications,
// volume and balance.
constexpr DWORD DSOUND_CHANNEL_FLAGS = 0x141C0;

// The segment of a channel buffer for an output format code (about 93 ms of
// sound, at most 16384 bytes); a channel buffer holds three.
DWORD DSoundSegmentBytes(TSampleFormat format);

// Whether the streaming thread may write the segment of `dwSegment` bytes at
// `dwStart`: not while it overlaps the bytes from the play cursor up to the
// write cursor, which the output has already taken on.
bool DSoundSegmentWritable(DWORD dwStart, DWORD dwSegment, DWORD dwPlay, DWORD dwWrite);

// One channel.
struct TDSoundChannel {
    CWaveData* pSound = nullptr; // not owned
    DWORD dwPosition = 0;        // the next frame of the sound to be written
    DWORD dwLength = 0;          // frames, at the rate of the channel's format
    bool bLoop = false;
    bool bPlaying = false;
    bool bStopped = false;
    bool bFreeing = false;
    const void* pTable = nullptr; // conversion table handed to the sound's reads
    CSoundBuffer* pBuffer = nullptr;
    bool b3D = false;             // the buffer's 3D settings are used
    bool bReverb = false;         // the buffer sends to the room reverb
    bool bRewindPending = false;  // the next play refills the buffer from the start
    bool bSilencePending = false; // the next play clears the buffer first
    bool bEndReached = false;     // the end of a sound that does not loop has been written
    bool bDrained = false;        // the segment holding that end has been played
    bool bStopping = false;       // the thread stopped the buffer and waits for the stop
    DWORD dwWriteOffset = 0;      // the next segment to refill
    DWORD dwEndMark = 0;          // the segment that holds the end
    TSampleFormat nFormat = SAMPLEFORMAT_NONE;
    bool bPausedByAll = false;
    bool bFinished = false; // stopped by itself, for Update to report
    bool bStreaming = false;
    DWORD dwSegment = 0;
    DWORD dwBufferSize = 0;
};

class CDSoundOut : public CSoundManager {
public:
    // `hWnd` is the game's window (the software mixer does not need it);
    // `bWantEnvironment` turns the room reverb on when the device opens. The devices are listed here:
    // afterwards IsOpen tells whether the device can be opened at all.
    CDSoundOut(HWND hWnd, bool bWantEnvironment);
    // Stops and frees every channel, ends the streaming threads and closes.
    ~CDSoundOut() override;

    // ---- The device's operations ----

    // Opens device `nDevice` (-1 the default) with `nChannels` channels in
    // `format` (-1 chooses); `nUnused` is not used.
    virtual int Open(int nChannels, TSampleFormat format, int nUnused, int nDevice);
    int Update() override;
    // 1 when open, and, when `dwFlags` holds DSOUND_CAPS_ENVIRONMENT, the
    // environment is active.
    bool HasCaps(DWORD dwFlags) const;
    TSampleFormat GetFormat() const override;
    TSampleFormat GetBestFormat() const;
    bool IsFormatSupported(TSampleFormat format) const;
    bool GetPauseState() const;
    // Hardware copies of sounds: the mixer has no hardware, so these refuse.
    int LoadStaticSound(CWaveData* pSound) override;
    int UnloadStaticSound(CWaveData* pSound) override;
    // The callback gets (device, event, channel, `pUser`); without a function
    // nothing is called.
    int SetCallback(TSoundNotify pfnNotify, void* pUser, int nMask);
    int StartPrimary();
    int PauseAll();
    bool IsPaused() const override;
    int ResumeAll();
    int SetFormat(TSampleFormat format) override;
    // Device volumes 0..65535 per side.
    int SetMasterVolume(int nLeft, int nRight);
    int SetMasterVolumeMono(int nVolume);
    int GetMasterVolume(int* pLeft, int* pRight);

    int FindFreeChannel() override;
    virtual int AssignSound(CWaveData* pSound, int nChannel);
    CWaveData* GetChannelSound(int nChannel) override;
    int FreeChannel(int nChannel);
    int PlayChannel(int nChannel);
    int StopChannel(int nChannel);
    int PauseChannel(int nChannel);
    int SetChannelLoop(int nChannel, bool bLoop);
    bool IsChannelPlaying(int nChannel);
    bool IsChannelLooping(int nChannel);
    // A level: below -10000 becomes -10000; above 0 sets 0 and answers DSOUND_VOLUME_ABOVE_FULL.
    int SetChannelVolume(int nChannel, int nLevel) override;
    int SetChannelVolumes(int nChannel, int nLeft, int nRight);
    int SetChannelBalance(int nChannel, int nBalance) override;
    // The frame of the sound being heard, within 0 .. length - 1.
    int GetChannelPosition(int nChannel, DWORD* pPosition) override;
    int GetChannelLength(int nChannel, DWORD* pLength) override;

    // The room reverb (see Reverb.h): presets 0..26, and its settings one by one.
    int SetEnvironmentPreset(int nPreset);
    int SetEnvironment(int nPreset);
    int SetReverbVolume(float fVolume);
    int SetReverbDecayTime(float fSeconds);
    int SetReverbDamping(float fDamping);
    // 0.0..1.0, or -1.0 to follow the distance of a 3D sound.
    int SetChannelReverbMix(int nChannel, float fMix);
    int EnableEnvironment();
    int DisableEnvironment();
    // The transfer rate of hardware static buffers: 0, as there are none.
    DWORD MeasureHardwareRate();
    static bool CapsSupportFormat(TSampleFormat format, const TSoundCaps& caps);
    // The first code of the preference list that the capabilities support, or -2.
    static TSampleFormat ChooseFormat(const TSoundCaps& caps);

    // ---- The engine's sound output slots, as this device answers them ----
    int SetBufferFrames(DWORD) override { return DSOUND_REFUSED; }
    int GetDeviceCount() override;
    const char* GetDeviceName(int nDevice) override;
    int SetDevice(int) override { return DSOUND_REFUSED; }
    int Reserved6() override { return DSOUND_NO_HARDWARE; }
    int Init(int nChannels, TSampleFormat format, int nUnused, int nDevice) override {
        return Open(nChannels, format, nUnused, nDevice);
    }
    bool HasVolumeControl(int nFlags) const override { return HasCaps(DWORD(nFlags)); }
    TSampleFormat ChooseFormat() const override { return GetBestFormat(); }
    bool Supports(int nFormat) const override { return IsFormatSupported(TSampleFormat(nFormat)); }
    bool IsDeviceOpen() const override { return GetPauseState(); }
    void SetNotify(TSoundNotify pfnNotify, void* pArgument, int nMask) override {
        SetCallback(pfnNotify, pArgument, nMask);
    }
    int Open() override { return StartPrimary(); }
    int Pause() override { return PauseAll(); }
    int Resume() override { return ResumeAll(); }
    int Close() override { return 0; }
    int SetVolume(int nLeft, int nRight) override { return SetMasterVolume(nLeft, nRight); }
    int SetVolume(int nBoth) override { return SetMasterVolumeMono(nBoth); }
    int GetVolume(int* pLeft, int* pRight) override { return GetMasterVolume(pLeft, pRight); }
    int Attach(CWaveData* pSound, int nChannel) override { return AssignSound(pSound, nChannel); }
    int Detach(int nChannel) override { return FreeChannel(nChannel); }
    int Start(int nChannel) override { return PlayChannel(nChannel); }
    int Reset(int nChannel) override { return StopChannel(nChannel); }
    int Stop(int nChannel) override { return PauseChannel(nChannel); }
    int SetLoop(int nChannel, bool bLoop) override { return SetChannelLoop(nChannel, bLoop); }
    bool IsChannelActive(int nChannel) override { return IsChannelPlaying(nChannel); }
    bool GetLoop(int nChannel) override { return IsChannelLooping(nChannel); }
    int SetChannelVolume(int nChannel, int nLeft, int nRight) override {
        return SetChannelVolumes(nChannel, nLeft, nRight);
    }
    TError Reserved41() override { return nullptr; }

    // ---- For hosts that drive the output themselves, and for tests ----
    CSoundMixer* GetMixer() const { return m_pMixer.get(); }
    CSoundBuffer* GetChannelBuffer(int nChannel) const;
    // Waits until the channel's streaming thread has handled every signal
    // given so far.
    void WaitForChannelThread(int nChannel);
    int GetLiveThreadCount() const { return m_nLiveThreads.load(); }
    int GetChannelCount() const { return int(m_channels.size()); }
    TSampleFormat GetChannelFormat() const { return m_nChannelFormat; }
    DWORD GetSegmentSize() const { return m_dwSegment; }
    DWORD GetChannelBufferSize() const { return m_dwBufferSize; }
    bool IsEnvironmentActive() const { return m_bEnvironmentActive; }

protected:
    // Open, with a mixer, an output and its capabilities.
    bool IsReady() const;
    // 0, DSOUND_NOT_OPEN, or DSOUND_BAD_CHANNEL (also for a channel without a
    // valid sound and buffer when `bNeedSound`).
    int CheckChannel(int nChannel, bool bNeedSound) const;
    // Frees every channel, ends the threads and releases everything Open made.
    void CloseDevice();
    // Sends an event to the callback unless callbacks are held back (event 1 is never held back).
    void NotifyChannel(int nEvent, int nChannel);

    // Per channel, what Open makes and closing frees.
    struct TChannelResources {
        CSoundBuffer* pBuffer = nullptr;
        CChannelSignals signals;
        std::mutex section; // the channel's lock, shared with its thread
        std::thread thread;
        bool bReverb = false; // the buffer may send to the room reverb
        bool b3D = false;     // the buffer has 3D settings in use
    };

    bool m_bWantEnvironment = false;
    bool m_bEnvironmentActive = false;
    std::unique_ptr<CSoundMixer> m_pMixer;
    bool m_bPrimary = false;
    bool m_bCaps = false;
    TSoundCaps m_caps;
    TSampleFormat m_nFormat = SAMPLEFORMAT_NONE;        // the output's
    TSampleFormat m_nChannelFormat = SAMPLEFORMAT_NONE; // the channel buffers'
    DWORD m_dwSegment = 0;
    DWORD m_dwBufferSize = 0;
    DWORD m_dwChannelFlags = DSOUND_CHANNEL_FLAGS;

    std::vector<std::int16_t> m_table16; // the 16-bit conversion table: two halves of i x 16
    std::vector<std::uint8_t> m_table8;  // the byte table: two halves of 0..255

    std::vector<TDSoundChannel> m_channels;
    std::vector<std::unique_ptr<TChannelResources>> m_resources;
    std::atomic<int> m_nLiveThreads{0};
    // Game-thread state: callbacks held back, all paused, a resume under way.
    bool m_bHoldCallbacks = false;
    bool m_bAllPaused = false;
    bool m_bResuming = false;
    // Sounds are read under this lock, so that a sound shared by channels is
    // never read by two threads at once.
    std::mutex m_soundLock;

    // The devices found: real ones in the output's order, then the default.
    struct TDeviceEntry {
        UINT uDevice;
        std::string description;
    };
    bool m_bHasDefault = false;
    int m_nDeviceCount = 0;
    std::vector<TDeviceEntry> m_devices; // m_nDeviceCount + 1 entries

private:
    void StreamLoop(int nChannel, TChannelResources* pResources);
    void RefillSegment(TDSoundChannel& c, TChannelResources& r);
    // Reads `dwFrames` frames of the channel's sound from `dwFirst` into
    // `pDest` in the channel's format; what the sound cannot give is silence.
    void ReadSound(TDSoundChannel& c, std::uint8_t* pDest, DWORD dwFirst, DWORD dwFrames);
    // Fills the channel's buffer from frame 0 of its sound; false when the
    // buffer cannot be written.
    bool FillWholeBuffer(TDSoundChannel& c, bool bPadSilence);
    bool FillSilence(CSoundBuffer* pBuffer, DWORD dwOffset, DWORD dwBytes, TSampleFormat format);
    void WaitThreadStopped(TChannelResources& r, int nChannel);
};
