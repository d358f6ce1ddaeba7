// CMovieSoundBuffer: the sound track of a movie on its way to the mixer. It
// is a ring of equal blocks: the movie player writes block after block on the
// game's thread, each at an ever-rising block index that wraps round the
// ring, and the mixer reads from its channel's play position, which wraps
// round the ring the same way, on the sound device's thread. One lock keeps a
// read from seeing a half-written block.
#pragma once

#include "compat/WinTypes.h"
#include "engine/sound/WaveData.h"

#include <cstdint>
#include <mutex>

// Rings larger than this are refused (the buffer is then not valid): no movie
// the game plays comes near it, and a damaged header cannot ask for more.
constexpr DWORD kMovieSoundRingLimit = 0x4000000;

class CMovieSoundBuffer : public CWaveData {
public:
    // `rate` in Hz: 10000-12000 is 11 kHz, 21000-23000 22 kHz, 43000-45000
    // 44 kHz; any other rate, an empty ring or one above the limit leaves the
    // buffer not valid. `length` is the sound track's length in samples.
    CMovieSoundBuffer(DWORD rate, DWORD samplesPerBlock, DWORD blocks, bool sixteenBit, bool stereo,
                      DWORD length);
    ~CMovieSoundBuffer() override;

    bool IsValid() const { return m_valid; }
    DWORD GetSamplesPerBlock() const { return m_samplesPerBlock; }
    DWORD GetBlockCount() const { return m_blocks; }
    DWORD GetBytesPerBlock() const { return m_bytesPerBlock; }
    // Samples the whole ring holds.
    DWORD GetTotalSamples() const { return m_totalSamples; }

    // The mixer's read: `count` output samples from output position
    // `position` (counted from the start of the sound track, wrapping round
    // the ring), converted into `pDest` by the routine that `mode` picks
    // (MIXKIND_*; any other mode keeps the routine of the read before). A read
    // that runs past the ring's end goes on from its start. Returns the output
    // samples produced: never more than the ring holds, and 0 for a buffer
    // that is not valid or a pair of formats that no routine converts.
    std::int32_t Render(TSampleFormat targetFormat, void* pDest, const void* pVolumeTable, DWORD dwPosition,
                        std::int32_t nFrames, int nMixKind) override;
    // The sound track's length in samples.
    DWORD GetLength() const override;
    // The player keeps the ring filled: nothing to read on.
    void Refill() override {}
    bool IsWhole() const override { return false; }
    void Rewind() override {}
    // The hold flag: setting it when set answers SOUND_BUFFER_RELEASED,
    // clearing it when clear SOUND_BUFFER_NOT_RELEASED; both leave it as it
    // was. The ring itself stays.
    int ReleaseBuffer() override;
    int AcquireBuffer() override;
    bool IsHeld() const;

    // Where block `index` lies in the ring; null for a buffer that is not valid.
    std::uint8_t* GetBlockAddress(DWORD index) const;
    // Copies up to one block of `bytes` bytes of `data` into block `index`;
    // the rest of the block, or all of it when `data` is null, becomes
    // silence.
    void WriteBlock(DWORD index, const void* data, DWORD bytes);

private:
    mutable std::mutex m_lock;
    bool m_valid = false;
    bool m_hold = false;
    DWORD m_samplesPerBlock = 0;
    DWORD m_blocks = 0;
    DWORD m_bytesPerBlock = 0;
    DWORD m_length = 0;
    DWORD m_totalSamples = 0;
};
