// CSoundManager: the sound output's channel table and its locking. Each
// channel holds one wave sound with its position, volume and balance; a device
// (CWaveOut) derives it, mixes the playing channels and drives the hardware.
//
// The operations are one virtual interface shared by every sound device, in
// this order; the base answers SOUND_NOT_SUPPORTED for device operations and
// implements the channel table itself.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/sound/Mixer.h"
#include "engine/sound/WaveData.h"

#include <cstdint>
#include <mutex>
#include <vector>

// Numeric results of the sound output; 0 is success.
constexpr int SOUND_OK = 0;
constexpr int SOUND_DEVICE_FAILED = 0x6600; // device or memory failure
constexpr int SOUND_NO_FORMAT = 0x6601;     // no suitable format
constexpr int SOUND_NO_VOLUME = 0x6602;     // volume not supported
constexpr int SOUND_CHANNEL_EMPTY = 0x6603;
constexpr int SOUND_NO_FREE_CHANNEL = 0x6604;
constexpr int SOUND_CHANNEL_BUSY = 0x6606;
constexpr int SOUND_NOT_OPEN = 0x6607;
constexpr int SOUND_OPEN_FAILED = 0x6609; // the device did not open
constexpr int SOUND_NOT_SUPPORTED = 0x660A;
constexpr int SOUND_ALREADY_OPEN = 0x660B;
constexpr int SOUND_BAD_DEVICE = 0x660C;
constexpr int SOUND_SETUP_FAILED = 0x660D; // device or format could not be set up
constexpr int SOUND_ALREADY_PAUSED = 0x6613;
constexpr int SOUND_NOT_PAUSED = 0x6614;

// Notification events; the mask of wanted events uses the same bits.
constexpr int SOUND_EVENT_END = 1;   // a channel played to its end (sent from Update)
constexpr int SOUND_EVENT_START = 4; // a channel started
constexpr int SOUND_EVENT_STOP = 8;  // a channel stopped

// Volume kinds of HasVolumeControl.
constexpr int SOUND_VOLUME_MASTER = 1;
constexpr int SOUND_VOLUME_LEFTRIGHT = 4;

class CSoundManager;

// (device, event, channel, the argument given to SetNotify)
using TSoundNotify = void (*)(CSoundManager* pManager, int nEvent, int nChannel, void* pArgument);

// Receives every mixed device buffer (set by a host that records the output).
class ISoundCapture {
public:
    virtual ~ISoundCapture() = default;
    virtual void Capture(const void* pBuffer, DWORD dwBytes) = 0;
};

// One channel. A freed channel is cleared, with unit volume on both sides.
struct TSoundChannel {
    CWaveData* pSound = nullptr; // owned by the channel
    DWORD dwPosition = 0;        // output frames
    DWORD dwLength = 0;          // output frames
    DWORD bLoop = 0;
    DWORD bPlaying = 0;
    std::vector<std::uint8_t> volumeTable; // one half per output channel, left first
    std::int16_t nLeftVolume = VOLUME_UNITY;
    std::int16_t nRightVolume = VOLUME_UNITY;
    std::int16_t nLeftBalance = 0;
    std::int16_t nRightBalance = 0;
    std::int16_t nEndCount = 0; // ends waiting for their notification
};

class CSoundManager {
public:
    CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;
    // Frees every channel and its sound.
    virtual ~CSoundManager();

    virtual bool IsOpen() const;
    virtual int SetBufferFrames(DWORD dwFrames);
    virtual int GetDeviceCount();
    // The device's name, or null for a number past the count.
    virtual const char* GetDeviceName(int nDevice);
    virtual int SetDevice(int nDevice);
    virtual int Reserved6();
    virtual int Init(int nChannels, TSampleFormat format, int nBuffers, int nDevice);
    virtual int Update();
    virtual bool HasVolumeControl(int nKind) const;
    virtual TSampleFormat GetFormat() const;
    virtual TSampleFormat ChooseFormat() const;
    virtual bool Supports(int nFormat) const;
    virtual bool IsDeviceOpen() const;
    // Copies of sounds kept in device memory; no device of the engine has any.
    virtual int LoadStaticSound(CWaveData* pSound);
    virtual int UnloadStaticSound(CWaveData* pSound);
    // Without a callback the mask is 0.
    virtual void SetNotify(TSoundNotify pfnNotify, void* pArgument, int nMask);
    virtual void SetValue(DWORD dwValue);
    virtual int Open();
    virtual int Pause();
    virtual bool IsPaused() const;
    virtual int Resume();
    virtual int Close();
    virtual int SetFormat(TSampleFormat format);
    virtual int SetVolume(int nLeft, int nRight);
    virtual int SetVolume(int nBoth);
    virtual int GetVolume(int* pLeft, int* pRight);
    virtual int FindFreeChannel();
    // Puts `pSound` on a channel, which owns it from then on (a refused sound
    // stays the caller's); a null sound frees the channel and deletes its sound.
    virtual int Attach(CWaveData* pSound, int nChannel);
    virtual CWaveData* GetChannelSound(int nChannel);
    virtual int Detach(int nChannel);
    virtual int Start(int nChannel);
    // Stops the channel and rewinds its sound to the start.
    virtual int Reset(int nChannel);
    // Stops the channel where it is.
    virtual int Stop(int nChannel);
    virtual int SetLoop(int nChannel, bool bLoop);
    // Playing, or an end waiting for its notification.
    virtual bool IsChannelActive(int nChannel);
    virtual bool GetLoop(int nChannel);
    virtual int SetChannelVolume(int nChannel, int nBoth);
    virtual int SetChannelVolume(int nChannel, int nLeft, int nRight);
    virtual int SetChannelBalance(int nChannel, int nBalance);
    virtual int GetChannelPosition(int nChannel, DWORD* pPosition);
    virtual TError Reserved41();
    virtual int GetChannelLength(int nChannel, DWORD* pLength);

    int GetChannelCount() const { return m_nChannels; }
    int GetPlayingCount() const { return m_nPlaying; }
    int GetLastChannel() const { return m_nLastChannel; }
    void SetCaptureHook(ISoundCapture* pCapture) { m_pCapture = pCapture; }
    DWORD GetValue() const { return m_dwValue; }

protected:
    // Allocates `nChannels` cleared channels (none for a count below 1).
    void CreateChannels(int nChannels);
    bool ValidChannel(int nChannel) const { return nChannel >= 0 && nChannel < m_nChannels; }
    // Takes a channel off the playing count, remembering the last one left.
    void LeavePlaying(int nChannel);
    // Clears playing, rewinds the sound and sets the position to 0 (no notification).
    void ResetPlaying(int nChannel);
    // Rebuilds a channel's volume table for its sound and the output format.
    void BuildChannelTable(TSoundChannel& channel);
    void Notify(int nEvent, int nChannel);
    // Frees the channel and deletes its sound.
    void FreeChannel(int nChannel);

    bool m_bOpen = false;
    std::int16_t m_nPlaying = 0;
    std::int16_t m_nChannels = 0;
    std::vector<TSoundChannel> m_channels;
    TSoundNotify m_pfnNotify = nullptr;
    void* m_pNotifyArgument = nullptr;
    int m_nNotifyMask = 0;
    int m_nLastChannel = -1;
    TSampleFormat m_nOutputFormat = SAMPLEFORMAT_NONE;
    ISoundCapture* m_pCapture = nullptr;
    DWORD m_dwValue = 0;
    // The manager's lock around the channel table (re-entrant, like the
    // notification callbacks that call back into the manager).
    mutable std::recursive_mutex m_lock;
};
