// Inside the wave-out device: the open device, and the back ends that play it
// (SDL audio in WaveOutSdl.cpp, the null device in WaveOutNull.cpp).
#pragma once

#include "compat/AudioDevice.h"
#include "compat/WaveOutDevice.h"

#include <cstdint>
#include <memory>
#include <vector>

struct HWAVEOUT__;

// A back end is made for one device and lives as long as it.
class CWaveOutBackend : public CAudioBackend {
public:
    // Sets up the output for `dev`, whose format and callback are set.
    virtual MMRESULT Open(HWAVEOUT__* dev) = 0;
};

struct TWaveOutTraits {
    using THeader = WAVEHDR;
    using THandle = HWAVEOUT;
    using TCallback = WAVEOUTCALLBACK;
    using TBackend = CWaveOutBackend;
    static constexpr DWORD kPrepared = WHDR_PREPARED;
    static constexpr DWORD kInQueue = WHDR_INQUEUE;
    static constexpr DWORD kDone = WHDR_DONE;
    static constexpr UINT kMsgOpen = WOM_OPEN;
    static constexpr UINT kMsgClose = WOM_CLOSE;
    static constexpr UINT kMsgDone = WOM_DONE;
    static constexpr MMRESULT kUnprepared = WAVERR_UNPREPARED;
    static constexpr MMRESULT kStillPlaying = WAVERR_STILLPLAYING;
    static HWAVEOUT Handle(CAudioDevice<TWaveOutTraits>* dev);
};

struct HWAVEOUT__ : CAudioDevice<TWaveOutTraits> {
    WAVEFORMATEX format{};
    DWORD dwHeadPlayed = 0;    // bytes of the oldest buffer already played
    std::uint64_t nPlayed = 0; // bytes played since open or reset
};

inline HWAVEOUT TWaveOutTraits::Handle(CAudioDevice<TWaveOutTraits>* dev) {
    return static_cast<HWAVEOUT>(dev);
}

// The open devices.
CAudioDeviceRegistry<HWAVEOUT__>& WaveOutDevices();

// Takes `bytes` off the front of the queue; buffers played to their end go to
// `finished`. Called under the device lock.
void WaveOutConsume(HWAVEOUT__* dev, DWORD bytes, std::vector<WAVEHDR*>& finished);

// SDL audio.
std::unique_ptr<CWaveOutBackend> MakeSdlWaveOut();
void SdlWaveOutCaps(WAVEOUTCAPS* pCaps);

// The null device.
std::unique_ptr<CWaveOutBackend> MakeNullWaveOut();
void NullWaveOutCaps(WAVEOUTCAPS* pCaps);
// Whether the null device takes a format (its capability bits) and, unless
// only asked (`query`), whether this open is to fail.
MMRESULT NullWaveOutCheckOpen(const WAVEFORMATEX* pFormat, bool query);
