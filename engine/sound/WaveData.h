// CWaveData: a sound whose samples sit in a buffer (the whole sound, or a ring
// that a stream refills) and that renders them on request into the mixer's
// buffers in the output format, through the converters of the mixer.
#pragma once

#include "compat/WinTypes.h"
#include "engine/sound/Mixer.h"

#include <cstdint>

// Results of the buffer operations.
constexpr int SOUND_BUFFER_RELEASED = 0x6501;     // the buffer is already released
constexpr int SOUND_BUFFER_NOT_RELEASED = 0x6502; // the buffer is still held

class CWaveData {
public:
    CWaveData();
    CWaveData(const CWaveData&) = delete;
    CWaveData& operator=(const CWaveData&) = delete;
    virtual ~CWaveData();

    virtual bool IsLoaded() const;
    virtual TSampleFormat GetFormat() const;
    // Size of the sample buffer in bytes (the whole sound, or the ring).
    virtual DWORD GetBufferSize() const;
    // Renders `nFrames` frames of the output format `targetFormat` starting at
    // output frame `dwPosition` into `pDest`, through the volume table, with the
    // add, store or direct routine (MIXKIND_*). Returns the frames produced:
    // fewer when a stream has not enough data buffered.
    virtual std::int32_t Render(TSampleFormat targetFormat, void* pDest, const void* pVolumeTable,
                                DWORD dwPosition, std::int32_t nFrames, int nMixKind) = 0;
    // Length in frames of the sound's own rate.
    virtual DWORD GetLength() const = 0;
    // Reads the next part of a streamed sound into the free part of its ring.
    virtual void Refill() = 0;
    // Frees the sample buffer: 0, or SOUND_BUFFER_RELEASED.
    virtual int ReleaseBuffer();
    // Takes a sample buffer again and fills it: 0, or SOUND_BUFFER_NOT_RELEASED.
    virtual int AcquireBuffer();
    // The whole data is in the buffer.
    virtual bool IsWhole() const = 0;
    virtual void Rewind() = 0;
    virtual std::int16_t GetUserValue() const;
    virtual void SetUserValue(std::int16_t nValue);

protected:
    // Allocates the buffer of m_dwBufferSize bytes plus 8 zeroed bytes that the
    // rate-raising routines may read past the last frame; positions to 0.
    bool AllocBuffer();
    void FreeBuffer();
    // Picks the converters for a pair of formats when it differs from the last.
    void SelectConverters(TSampleFormat targetFormat);
    TMixRoutine ConverterFor(int nMixKind) const;

    TSampleFormat m_nLastSourceFormat = SAMPLEFORMAT_NONE;
    TSampleFormat m_nLastTargetFormat = SAMPLEFORMAT_NONE;
    TSampleFormat m_nFormat = SAMPLEFORMAT_NONE;
    bool m_bLoaded = false;
    TMixRoutine m_pfnAdd = nullptr;
    TMixRoutine m_pfnStore = nullptr;
    TMixRoutine m_pfnDirect = nullptr;
    TMixRoutine m_pfnCurrent = nullptr;
    // The buffer: for a whole sound its data from the start; for a stream a
    // ring whose bytes from the read position on, m_dwFill of them, are valid.
    std::uint8_t* m_pBuffer = nullptr;
    DWORD m_dwRead = 0;
    DWORD m_dwWrite = 0;
    DWORD m_dwFill = 0;
    DWORD m_dwBufferSize = 0;
    bool m_bReleased = false;
    std::int16_t m_nUserValue = -1;
};
