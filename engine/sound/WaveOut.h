// CWaveOut: the sound output over one wave-out device. The playing channels
// are mixed in software into two alternating device buffers from the device's
// completion callback; Update (called by the host every frame) refills the
// streamed sounds and sends the end notifications.
#pragma once

#include "compat/WaveOutDevice.h"
#include "compat/WinTypes.h"
#include "engine/sound/SoundManager.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Frames of each device buffer per unit of Init's buffer count, by output rate.
constexpr DWORD WAVEOUT_FRAMES_11K = 1504;
constexpr DWORD WAVEOUT_FRAMES_22K = 3008;
constexpr DWORD WAVEOUT_FRAMES_44K = 6000;

class CWaveOut : public CSoundManager {
public:
    CWaveOut();
    // Stops and frees every channel, closes the device and frees the buffers.
    ~CWaveOut() override;

    int SetBufferFrames(DWORD dwFrames) override;
    int GetDeviceCount() override;
    const char* GetDeviceName(int nDevice) override;
    int SetDevice(int nDevice) override;
    // Selects the device and (when none is set) the format, sizes the buffers
    // to `nBuffers` units, creates `nChannels` channels and opens the device.
    int Init(int nChannels, TSampleFormat format, int nBuffers, int nDevice) override;
    int Update() override;
    bool HasVolumeControl(int nKind) const override;
    TSampleFormat ChooseFormat() const override;
    bool Supports(int nFormat) const override;
    bool IsDeviceOpen() const override;
    int Open() override;
    // Silences the output; waits for a running mix pass unless called from the callback.
    int Pause() override;
    bool IsPaused() const override;
    int Resume() override;
    int Close() override;
    int SetFormat(TSampleFormat format) override;
    int SetVolume(int nLeft, int nRight) override;
    using CSoundManager::SetVolume;
    int GetVolume(int* pLeft, int* pRight) override;
    int Attach(CWaveData* pSound, int nChannel) override;
    int Start(int nChannel) override;
    int Reset(int nChannel) override;
    int Stop(int nChannel) override;
    // The position the listener hears: the mixed position less what is still
    // queued in the device, within 0 .. length - 1.
    int GetChannelPosition(int nChannel, DWORD* pPosition) override;

    HWAVEOUT GetHandle() const { return m_hWaveOut; }
    DWORD GetBufferFrames() const { return m_dwBufferFrames; }
    // Device buffers written since the device opened.
    DWORD GetWrittenCount() const { return m_dwWritten; }
    // A completed buffer was returned while the output was busy, closing or stopping.
    bool WasMissed() const { return m_bMissed; }
    // A close has begun and not yet ended (it may be waiting for a mix pass).
    bool IsClosing() const;

private:
    static void CALLBACK_Done(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                              DWORD_PTR dwParam2);
    void OnDone(WAVEHDR* pHeader);
    // Fills one device buffer. Called under the output lock.
    void MixPass(int nBuffer);
    void MixChannel(int nChannel, DWORD dwFrames);
    bool OnCallbackThread() const;
    // Waits until no mix pass runs (not on the callback thread).
    void WaitForMix();
    void SetMixing(bool bMixing);
    void CloseDevice();

    HWAVEOUT m_hWaveOut = nullptr;
    int m_nDevice = -1;
    DWORD m_dwFormats = 0;
    DWORD m_dwSupport = 0;
    WAVEHDR m_headers[2] = {};
    std::vector<std::uint8_t> m_deviceBuffers[2];
    std::vector<std::int32_t> m_mixBuffer;
    std::vector<std::int16_t> m_clipBuffer; // 16-bit samples on their way to a device buffer
    DWORD m_dwBufferFrames = 0;
    DWORD m_dwBufferBytes = 0;
    bool m_bPaused = false;
    DWORD m_dwWritten = 0;
    char m_szDeviceName[MAXPNAMELEN] = {};

    // The output's lock (taken before the manager's), the mix state it guards,
    // and the wait for a running mix pass to end.
    mutable std::recursive_timed_mutex m_outputLock;
    mutable std::mutex m_stateLock;
    std::condition_variable m_mixDone;
    bool m_bMixing = false;
    bool m_bClosing = false;
    bool m_bStopping = false;
    bool m_bMissed = false;
    bool m_bHaveCallbackThread = false;
    std::thread::id m_callbackThread;
};
