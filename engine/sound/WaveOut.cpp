/*
 * Keeps a wave-out device supplied with sound mixed in software. SetDevice, SetFormat and
 * SetBufferFrames have to run in that order before Open, because each relies on what the one
 * before stored; Init does this itself. Open queues both device buffers, and each one the device
 * returns then reaches OnDone, which mixes new sound into it and queues it again. A mix pass runs
 * under m_outputLock and takes m_lock inside it, and other methods that need both take them in the
 * same order. m_stateLock is held briefly, for the flags by which a closing thread and the
 * callback thread avoid waiting for each other.
 */
#include "engine/sound/WaveOut.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace {

// Output formats in order of preference, ended by SAMPLEFORMAT_NONE.
const TSampleFormat kPreferredFormats[] = {11, 10, 7, 6, 9, 8, 5, 4, 3, 2, 1, 0, SAMPLEFORMAT_NONE};

// Numbers below zero select the system's wave mapper, as does the initial m_nDevice of -1.
UINT DeviceId(int nDevice) {
    return nDevice < 0 ? WAVE_MAPPER : UINT(nDevice);
}

} // namespace

CWaveOut::CWaveOut() = default;

CWaveOut::~CWaveOut() {
    {
        // The flag is raised before the output lock is requested, so a callback polling for that
        // lock gives up and no new mix pass starts while the channels are freed.
        std::lock_guard<std::mutex> state(m_stateLock);
        m_bStopping = true;
    }
    {
        std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (int i = 0; i < m_nChannels; ++i)
            FreeChannel(i);
    }
    // Runs after both locks are dropped, since CloseDevice waits for the driver and its callback
    // may be trying for the output lock.
    if (m_hWaveOut)
        CloseDevice();
}

// Refused while the device is open, because the queued headers point into these vectors and
// resizing could move the memory under the driver. For 6000 frames of 16-bit stereo the mix buffer
// gets 12002 values, the clip buffer 12000 and each device buffer 24008 bytes, of which 24000 are
// played.
int CWaveOut::SetBufferFrames(DWORD dwFrames) {
    std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
    if (m_hWaveOut)
        return SOUND_ALREADY_OPEN;
    if (dwFrames == 0 || m_nOutputFormat == SAMPLEFORMAT_NONE)
        return SOUND_DEVICE_FAILED;
    const std::size_t channels = IsStereoFormat(m_nOutputFormat) ? 2 : 1;
    const std::size_t bytes = std::size_t(dwFrames) * BytesPerFrameOf(m_nOutputFormat);
    try {
        m_mixBuffer.assign(std::size_t(dwFrames) * channels + 2, 0);
        m_clipBuffer.assign(std::size_t(dwFrames) * channels, 0);
        for (auto& buffer : m_deviceBuffers)
            buffer.assign(bytes + 8, 0);
    } catch (const std::bad_alloc&) {
        // Running out of memory leaves no half-sized set: the buffers are emptied and the frame
        // count drops to 0, which makes a later Open return SOUND_NOT_OPEN.
        m_mixBuffer.clear();
        m_clipBuffer.clear();
        for (auto& buffer : m_deviceBuffers)
            buffer.clear();
        m_dwBufferFrames = m_dwBufferBytes = 0;
        return SOUND_DEVICE_FAILED;
    }
    m_dwBufferFrames = dwFrames;
    m_dwBufferBytes = DWORD(bytes);
    return SOUND_OK;
}

int CWaveOut::GetDeviceCount() {
    return int(waveOutGetNumDevs());
}

// The result points into m_szDeviceName, so the next successful GetDeviceName or SetDevice
// overwrites it. A negative number asks for the mapper's name.
const char* CWaveOut::GetDeviceName(int nDevice) {
    if (nDevice >= GetDeviceCount())
        return nullptr;
    WAVEOUTCAPS caps;
    if (waveOutGetDevCaps(DeviceId(nDevice), &caps, sizeof caps) != MMSYSERR_NOERROR)
        return nullptr;
    std::memcpy(m_szDeviceName, caps.szPname, sizeof m_szDeviceName);
    m_szDeviceName[sizeof m_szDeviceName - 1] = '\0';
    return m_szDeviceName;
}

int CWaveOut::SetDevice(int nDevice) {
    std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
    if (m_hWaveOut)
        return SOUND_ALREADY_OPEN;
    if (nDevice != -1 && (nDevice < 0 || nDevice >= GetDeviceCount()))
        return SOUND_BAD_DEVICE;
    WAVEOUTCAPS caps;
    if (waveOutGetDevCaps(DeviceId(nDevice), &caps, sizeof caps) != MMSYSERR_NOERROR)
        return SOUND_BAD_DEVICE;
    // The two masks feed Supports and HasVolumeControl. Both are 0 until a device has been set, so
    // SetFormat finds no usable format before that.
    m_nDevice = nDevice;
    m_dwFormats = caps.dwFormats;
    m_dwSupport = caps.dwSupport;
    std::memcpy(m_szDeviceName, caps.szPname, sizeof m_szDeviceName);
    m_szDeviceName[sizeof m_szDeviceName - 1] = '\0';
    return SOUND_OK;
}

int CWaveOut::Init(int nChannels, TSampleFormat format, int nBuffers, int nDevice) {
    if (SetDevice(nDevice) != SOUND_OK)
        return SOUND_SETUP_FAILED;
    // A format set earlier wins over the argument, which counts only when none has been chosen.
    if (m_nOutputFormat == SAMPLEFORMAT_NONE && SetFormat(format) != SOUND_OK)
        return SOUND_SETUP_FAILED;
    // Only the low byte counts: 258 gives 2 units, while 256 gives 0 and fails.
    const DWORD units = DWORD(nBuffers) & 0xFF;
    if (units == 0)
        return SOUND_SETUP_FAILED;
    DWORD frames;
    // The frame count follows the rate so that a unit lasts about 136 ms at each: 1504 frames at
    // 11025 Hz, 3008 at 22050 Hz, 6000 at 44100 Hz. Two units at 22050 Hz make buffers of 6016
    // frames.
    switch (RateCodeOf(m_nOutputFormat)) {
    case 0:
        frames = units * WAVEOUT_FRAMES_11K;
        break;
    case 4:
        frames = units * WAVEOUT_FRAMES_22K;
        break;
    default:
        frames = units * WAVEOUT_FRAMES_44K;
        break;
    }
    const int result = SetBufferFrames(frames);
    if (result != SOUND_OK)
        return result;
    CreateChannels(nChannels);
    return Open();
}

// Holding both locks keeps the callback from rendering out of a ring while Refill writes into it.
int CWaveOut::Update() {
    std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (int i = 0; i < m_nChannels; ++i) {
        TSoundChannel& channel = m_channels[std::size_t(i)];
        if (channel.pSound && !channel.pSound->IsWhole())
            channel.pSound->Refill();
        if (channel.nEndCount) {
            // Cleared before Notify, so a GetChannelPosition made during the notification no
            // longer reports the finished run. Several ends since the last Update give one event.
            channel.nEndCount = 0;
            Notify(SOUND_EVENT_END, i);
        }
    }
    return SOUND_OK;
}

bool CWaveOut::HasVolumeControl(int nKind) const {
    switch (nKind) {
    case SOUND_VOLUME_MASTER:
        return (m_dwSupport & WAVECAPS_VOLUME) != 0;
    case SOUND_VOLUME_LEFTRIGHT:
        return (m_dwSupport & WAVECAPS_LRVOLUME) != 0;
    default:
        return false;
    }
}

TSampleFormat CWaveOut::ChooseFormat() const {
    for (TSampleFormat format : kPreferredFormats) {
        if (format == SAMPLEFORMAT_NONE)
            break;
        if (Supports(format))
            return format;
    }
    return SAMPLEFORMAT_NONE;
}

// The format number is a bit index into the device's mask: format 5 tests 0x20. The range test
// comes first, as a shift by a negative count is undefined.
bool CWaveOut::Supports(int nFormat) const {
    return nFormat >= 0 && nFormat < 12 && (m_dwFormats >> nFormat) & 1;
}

bool CWaveOut::IsDeviceOpen() const {
    return m_hWaveOut != nullptr;
}

void CWaveOut::CALLBACK_Done(HWAVEOUT, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR) {
    // The driver also reports opening and closing through this function; only WOM_DONE carries a
    // WAVEHDR in dwParam1. dwInstance is the object pointer that Open passed.
    if (uMsg != WOM_DONE)
        return;
    reinterpret_cast<CWaveOut*>(dwInstance)->OnDone(reinterpret_cast<WAVEHDR*>(dwParam1));
}

bool CWaveOut::OnCallbackThread() const {
    return m_bHaveCallbackThread && m_callbackThread == std::this_thread::get_id();
}

void CWaveOut::SetMixing(bool bMixing) {
    std::lock_guard<std::mutex> state(m_stateLock);
    m_bMixing = bMixing;
    if (!bMixing)
        m_mixDone.notify_all();
}

void CWaveOut::WaitForMix() {
    std::unique_lock<std::mutex> state(m_stateLock);
    // The callback thread would be waiting for a pass that it runs itself and would never wake, so
    // it returns at once.
    if (m_bHaveCallbackThread && m_callbackThread == std::this_thread::get_id())
        return;
    m_mixDone.wait(state, [&] { return !m_bMixing; });
}

void CWaveOut::OnDone(WAVEHDR* pHeader) {
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        // The first completed buffer reveals the driver's thread, which WaitForMix and
        // OnCallbackThread compare against.
        if (!m_bHaveCallbackThread) {
            m_bHaveCallbackThread = true;
            m_callbackThread = std::this_thread::get_id();
        }
    }
    // The output lock, unless the output closes meanwhile: a close from the
    // caller's thread (even from within a notification, with the output lock
    // held) waits for this thread to leave.
    std::unique_lock<std::recursive_timed_mutex> output(m_outputLock, std::defer_lock);
    while (!output.try_lock_for(std::chrono::milliseconds(2))) {
        std::lock_guard<std::mutex> state(m_stateLock);
        if (m_bClosing || m_bStopping) {
            m_bMissed = true;
            return;
        }
    }
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        // The flags are tested again because a close may have begun since the lock was won.
        // Testing them and setting m_bMixing under one hold of m_stateLock means that CloseDevice
        // either stops this pass here or sees it and waits for it.
        if (m_bMixing || m_bClosing || m_bStopping || !m_hWaveOut) {
            m_bMissed = true;
            return;
        }
        m_bMixing = true;
    }
    const int index = pHeader == &m_headers[1] ? 1 : 0;
    // The header is unprepared before its memory is rewritten and prepared again before it is
    // queued. Only successful writes are counted, because GetChannelPosition works out the queued
    // frames from m_dwWritten.
    if (pHeader == &m_headers[index] &&
        waveOutUnprepareHeader(m_hWaveOut, pHeader, sizeof *pHeader) == MMSYSERR_NOERROR) {
        MixPass(index);
        if (waveOutPrepareHeader(m_hWaveOut, pHeader, sizeof *pHeader) == MMSYSERR_NOERROR &&
            waveOutWrite(m_hWaveOut, pHeader, sizeof *pHeader) == MMSYSERR_NOERROR)
            ++m_dwWritten;
    }
    // Reached even when a device call failed; otherwise WaitForMix would block for good.
    SetMixing(false);
}

// Adds up to dwFrames frames of one channel to the mix buffer. With length 1000, position 900 and
// 300 frames wanted, a looping channel adds 100, restarts at 0, adds 200 and stops at position
// 200. A channel that does not loop adds the 100, ends, and leaves the rest of the buffer to the
// others.
void CWaveOut::MixChannel(int nChannel, DWORD dwFrames) {
    TSoundChannel& channel = m_channels[std::size_t(nChannel)];
    const int outChannels = IsStereoFormat(m_nOutputFormat) ? 2 : 1;
    std::int32_t* dst = m_mixBuffer.data();
    DWORD left = dwFrames;
    while (left > 0 && channel.bPlaying && channel.pSound) {
        bool stalled = false;
        if (channel.dwPosition < channel.dwLength) {
            DWORD n = std::min(left, channel.dwLength - channel.dwPosition);
            // Render may return fewer frames than asked, so the request is repeated for the
            // remainder until it is met or nothing comes back.
            while (n > 0) {
                const std::int32_t got =
                    channel.pSound->Render(m_nOutputFormat, dst, channel.volumeTable.data(),
                                           channel.dwPosition, std::int32_t(n), MIXKIND_ADD);
                if (got <= 0) {
                    stalled = true;
                    break;
                }
                channel.dwPosition += DWORD(got);
                dst += std::size_t(got) * outChannels;
                n -= DWORD(got);
                left -= DWORD(got);
            }
        }
        if (channel.dwPosition >= channel.dwLength) {
            // The length test keeps an empty looping sound from circling here forever.
            if (channel.bLoop && channel.dwLength > 0) {
                // A looping channel goes on filling the buffer from the start; a
                // stream's ring already continues with the start of its data.
                channel.dwPosition = 0;
                continue;
            }
            ResetPlaying(nChannel);
            // The end is only counted here; the notification waits for Update, so no handler runs
            // inside the mix pass.
            ++channel.nEndCount;
            break;
        }
        if (stalled)
            break; // a stream ran dry: it goes on when Update has refilled it
    }
}

void CWaveOut::MixPass(int nBuffer) {
    std::uint8_t* out = m_deviceBuffers[nBuffer].data();
    const bool out16 = Is16BitFormat(m_nOutputFormat);
    // 8-bit PCM is unsigned with its midpoint at 128, while 16-bit PCM is signed around 0.
    const int silence = out16 ? 0 : 128;
    // While paused, channels keep their positions and the capture receives nothing. The device
    // still gets full buffers, so completions keep coming and Resume needs no restart.
    if (m_bPaused) {
        std::memset(out, silence, m_dwBufferBytes);
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_nPlaying == 0) {
        std::memset(out, silence, m_dwBufferBytes);
        if (m_pCapture)
            m_pCapture->Capture(out, m_dwBufferBytes);
        return;
    }
    const std::int32_t samples = std::int32_t(m_dwBufferFrames * (IsStereoFormat(m_nOutputFormat) ? 2 : 1));
    // Channels are added on top of one another, so the last pass has to be cleared first. The sums
    // stay 32 bits wide and are clipped once, after the last channel.
    std::fill(m_mixBuffer.begin(), m_mixBuffer.begin() + samples, 0);
    for (int i = 0; i < m_nChannels; ++i)
        if (m_channels[std::size_t(i)].bPlaying)
            MixChannel(i, m_dwBufferFrames);
    if (out16) {
        ClipToOutput16(m_clipBuffer.data(), m_mixBuffer.data(), samples);
        std::memcpy(out, m_clipBuffer.data(), std::size_t(samples) * 2);
    } else {
        ClipToOutput8(out, m_mixBuffer.data(), samples);
    }
    if (m_pCapture)
        m_pCapture->Capture(out, m_dwBufferBytes);
}

int CWaveOut::Open() {
    // A failure is only noted inside the block and handled after it, so that CloseDevice runs once
    // this scope has released the output lock.
    bool failed = false;
    {
        std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
        if (m_dwBufferFrames == 0 || m_nOutputFormat == SAMPLEFORMAT_NONE)
            return SOUND_NOT_OPEN;
        if (m_hWaveOut)
            return SOUND_ALREADY_OPEN;
        WAVEFORMATEX wfx{};
        wfx.wFormatTag = WAVE_FORMAT_PCM;
        wfx.nChannels = IsStereoFormat(m_nOutputFormat) ? 2 : 1;
        wfx.nSamplesPerSec = SampleRateOf(m_nOutputFormat);
        wfx.wBitsPerSample = Is16BitFormat(m_nOutputFormat) ? 16 : 8;
        // 16-bit stereo gives 2 * 16 / 8 = 4 bytes per frame, and at 22050 Hz 88200 bytes per
        // second.
        wfx.nBlockAlign = WORD(wfx.nChannels * wfx.wBitsPerSample / 8);
        wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
        HWAVEOUT handle = nullptr;
        if (waveOutOpen(&handle, DeviceId(m_nDevice), &wfx, reinterpret_cast<DWORD_PTR>(&CALLBACK_Done),
                        reinterpret_cast<DWORD_PTR>(this),
                        CALLBACK_FUNCTION | WAVE_ALLOWSYNC) != MMSYSERR_NOERROR)
            return SOUND_OPEN_FAILED;
        {
            std::lock_guard<std::mutex> state(m_stateLock);
            m_bClosing = m_bStopping = m_bMissed = false;
        }
        // Set before the first write, since OnDone drops a buffer while the handle is null. The
        // output lock stays held until both buffers are queued, so an early completion waits and
        // then counts on from the 2 set below.
        m_hWaveOut = handle;
        m_bOpen = true;
        m_dwWritten = 0;
        // Both buffers are queued at the start, so that one plays while the other is being mixed.
        for (int i = 0; i < 2 && !failed; ++i) {
            MixPass(i);
            WAVEHDR& header = m_headers[i];
            header = WAVEHDR{};
            header.lpData = reinterpret_cast<char*>(m_deviceBuffers[i].data());
            header.dwBufferLength = m_dwBufferBytes;
            failed = waveOutPrepareHeader(handle, &header, sizeof header) != MMSYSERR_NOERROR ||
                     waveOutWrite(handle, &header, sizeof header) != MMSYSERR_NOERROR;
        }
        if (!failed)
            m_dwWritten = 2;
    }
    if (failed) {
        CloseDevice();
        return SOUND_DEVICE_FAILED;
    }
    return SOUND_OK;
}

void CWaveOut::CloseDevice() {
    {
        std::lock_guard<std::mutex> state(m_stateLock);
        // Raised before the wait, so that no new pass can begin between the end of the running one
        // and the reset.
        m_bClosing = true;
    }
    WaitForMix();
    HWAVEOUT handle = m_hWaveOut;
    if (handle) {
        // No lock is held here: the device's driver thread may still be
        // returning buffers, which see the closing flag and leave.
        waveOutReset(handle);
        // The reset must come first, because a header still queued cannot be unprepared and a
        // device with queued buffers refuses to close.
        for (WAVEHDR& header : m_headers)
            if (header.dwFlags & WHDR_PREPARED)
                waveOutUnprepareHeader(handle, &header, sizeof header);
        waveOutClose(handle);
    }
    std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
    m_hWaveOut = nullptr;
    m_bOpen = false;
    m_bPaused = false;
    std::lock_guard<std::mutex> state(m_stateLock);
    m_bClosing = false;
}

bool CWaveOut::IsClosing() const {
    std::lock_guard<std::mutex> state(m_stateLock);
    return m_bClosing;
}

int CWaveOut::Close() {
    if (!m_hWaveOut)
        return SOUND_NOT_OPEN;
    CloseDevice();
    return SOUND_OK;
}

// The device is not stopped: later passes write silence, and sound that is already queued still
// plays out. The output lock is dropped before the wait because a running pass holds it.
int CWaveOut::Pause() {
    {
        std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
        if (m_bPaused)
            return SOUND_ALREADY_PAUSED;
        m_bPaused = true;
    }
    WaitForMix();
    return SOUND_OK;
}

bool CWaveOut::IsPaused() const {
    return m_bPaused;
}

int CWaveOut::Resume() {
    std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
    if (!m_bPaused)
        return SOUND_NOT_PAUSED;
    m_bPaused = false;
    return SOUND_OK;
}

// An unsupported format is replaced by the best one the device offers, so the format in use may
// differ from the one requested. Buffer sizes derive from it, so SetBufferFrames has to follow.
int CWaveOut::SetFormat(TSampleFormat format) {
    std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
    if (m_hWaveOut)
        return SOUND_ALREADY_OPEN;
    if (format == -1 || !Supports(format))
        format = ChooseFormat();
    if (format == SAMPLEFORMAT_NONE)
        return SOUND_NO_FORMAT;
    m_nOutputFormat = format;
    return SOUND_OK;
}

int CWaveOut::SetVolume(int nLeft, int nRight) {
    if (!HasVolumeControl(SOUND_VOLUME_MASTER) ||
        (nLeft != nRight && !HasVolumeControl(SOUND_VOLUME_LEFTRIGHT)))
        return SOUND_NO_VOLUME;
    if (!m_hWaveOut)
        return SOUND_NOT_OPEN;
    // The left level fills the low word and the right the high word: 0x8000 and 0xFFFF give
    // 0xFFFF8000.
    const DWORD volume = (DWORD(nLeft) & 0xFFFF) | ((DWORD(nRight) & 0xFFFF) << 16);
    return waveOutSetVolume(m_hWaveOut, volume) == MMSYSERR_NOERROR ? SOUND_OK : SOUND_DEVICE_FAILED;
}

int CWaveOut::GetVolume(int* pLeft, int* pRight) {
    DWORD volume = 0;
    if (!m_hWaveOut || waveOutGetVolume(m_hWaveOut, &volume) != MMSYSERR_NOERROR) {
        if (pLeft)
            *pLeft = 0;
        if (pRight)
            *pRight = 0;
        return SOUND_DEVICE_FAILED;
    }
    if (pLeft)
        *pLeft = int(volume & 0xFFFF);
    if (pRight)
        *pRight = int(volume >> 16);
    return SOUND_OK;
}

// This override and the next three add just the output lock, taken ahead of the base class call,
// so a channel cannot change in the middle of a mix pass.
int CWaveOut::Attach(CWaveData* pSound, int nChannel) {
    std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
    return CSoundManager::Attach(pSound, nChannel);
}

int CWaveOut::Start(int nChannel) {
    std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
    return CSoundManager::Start(nChannel);
}

int CWaveOut::Reset(int nChannel) {
    std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
    return CSoundManager::Reset(nChannel);
}

int CWaveOut::Stop(int nChannel) {
    std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
    return CSoundManager::Stop(nChannel);
}

int CWaveOut::GetChannelPosition(int nChannel, DWORD* pPosition) {
    std::lock_guard<std::recursive_timed_mutex> output(m_outputLock);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!ValidChannel(nChannel))
        return SOUND_CHANNEL_EMPTY;
    const TSoundChannel& channel = m_channels[std::size_t(nChannel)];
    // An empty sound gives 0 here, which keeps the clamp range below valid.
    const std::int64_t last = channel.dwLength > 0 ? std::int64_t(channel.dwLength) - 1 : 0;
    std::int64_t position;
    // The mix has passed the end but Update has not reported it yet, so the last frame is given.
    if (channel.nEndCount) {
        position = last;
    } else {
        std::int64_t queued = 0;
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        // The driver may answer in another time unit than the one requested; the queue then counts
        // as empty. With 5 buffers of 6000 frames written and 20000 frames played, 10000 are
        // queued, so a mixed position of 12000 is heard as 2000.
        if (m_hWaveOut && waveOutGetPosition(m_hWaveOut, &time, sizeof time) == MMSYSERR_NOERROR &&
            time.wType == TIME_SAMPLES)
            queued = std::int64_t(m_dwWritten) * m_dwBufferFrames - std::int64_t(time.u.sample);
        // The arithmetic is signed and 64 bits wide because the difference can fall below zero,
        // where a DWORD would wrap to a huge position.
        position = std::clamp<std::int64_t>(
            std::int64_t(channel.dwPosition) - std::max<std::int64_t>(queued, 0), 0, last);
    }
    if (pPosition)
        *pPosition = DWORD(position);
    return SOUND_OK;
}
