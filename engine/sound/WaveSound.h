// CWaveSound: one .wav file read through the virtual file system, either
// wholly into memory or streamed through a ring buffer that Refill tops up.
// PCM only: 11,025, 22,050 or 44,100 Hz (within a small tolerance), 8 or 16
// bits, mono or stereo.
#pragma once

#include "compat/WinTypes.h"
#include "engine/files/File.h"
#include "engine/sound/WaveData.h"

#include <cstdint>

// Default amount read from the file by one Refill.
constexpr DWORD WAVE_REFILL_CHUNK = 20000;
// Length that asks for all of the data.
constexpr DWORD WAVE_WHOLE_LENGTH = 0xFFFFFFFFu;

class CWaveSound : public CWaveData {
public:
    CWaveSound();
    ~CWaveSound() override;

    // Opens `path` and reads its header: `dwBufferSize` bytes of buffer at
    // most; `bLoadWhole` reads the data at once (no more than the buffer
    // holds), else it is streamed; `dwStart` and `dwLength` pick a byte range
    // of the data. Returns 1 on success, 0 on failure (the reason goes to the
    // engine trace, and GetLoadError gives it).
    int Load(const char* path, DWORD dwBufferSize, int bLoadWhole, DWORD dwStart, DWORD dwLength);
    // The same from a file already open; `bOwnsFile` hands it over (it is
    // destroyed with the sound or on failure).
    int LoadFromFile(CFile* pFile, bool bOwnsFile, DWORD dwBufferSize, int bLoadWhole, DWORD dwStart,
                     DWORD dwLength);

    std::int32_t Render(TSampleFormat targetFormat, void* pDest, const void* pVolumeTable, DWORD dwPosition,
                        std::int32_t nFrames, int nMixKind) override;
    DWORD GetLength() const override;
    void Refill() override;
    bool IsWhole() const override;
    void Rewind() override;

    // Bytes of sample data the sound plays.
    DWORD GetDataLength() const { return m_dwDataLength; }
    DWORD GetDataStart() const { return m_dwDataStart; }
    const char* GetName() const { return m_szName; }
    // The message of the last failed Load, or null.
    const char* GetLoadError() const { return m_pszLoadError; }
    void SetRefillChunk(DWORD dwBytes) { m_dwRefillChunk = dwBytes; }

private:
    bool Parse(DWORD dwBufferSize, int bLoadWhole, DWORD dwStart, DWORD dwLength);
    // Reports a failure and leaves the object empty.
    bool Fail(const char* message);
    void Reset();
    bool ReadWhole();

    CFile* m_pFile = nullptr;
    bool m_bOwnsFile = false;
    bool m_bWhole = false;
    DWORD m_dwDataStart = 0;
    DWORD m_dwDataLength = 0;
    DWORD m_dwRefillChunk = WAVE_REFILL_CHUNK;
    DWORD m_dwFilePos = 0;
    char m_szName[256] = {};
    const char* m_pszLoadError = nullptr;
};
