/*
 * Keeps a movie's sound in a ring of equal blocks and hands it to the mixer in the format the
 * mixer asks for. The constructor sizes and allocates the ring, WriteBlock then fills blocks by
 * rising index, and Render reads from a play position; both reduce their position modulo the ring,
 * so neither keeps a cursor. m_lock guards the ring's bytes and the hold flag, while the sizes are
 * fixed at construction.
 */
#include "game/ui/frontend/MovieSoundBuffer.h"

#include "game/platform/sound/SoundBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// The rate code of a sound track's rate, or -1 outside the three bands.
int RateCodeOfRate(DWORD rate) {
    if (rate >= 10000 && rate <= 12000)
        return 0;
    if (rate >= 21000 && rate <= 23000)
        return 4;
    if (rate >= 43000 && rate <= 45000)
        return 8;
    return -1;
}

} // namespace

CMovieSoundBuffer::CMovieSoundBuffer(DWORD rate, DWORD samplesPerBlock, DWORD blocks, bool sixteenBit,
                                     bool stereo, DWORD length)
    : m_samplesPerBlock(samplesPerBlock), m_blocks(blocks), m_length(length) {
    const int rateCode = RateCodeOfRate(rate);
    // The rate code is or-ed in beside the channel and width flags; -1 would set every bit, so an
    // unknown rate counts as 0 here and is refused below.
    m_nFormat = TSampleFormat((stereo ? SAMPLEFORMAT_STEREO : 0) | (sixteenBit ? SAMPLEFORMAT_16BIT : 0) |
                              (rateCode < 0 ? 0 : rateCode));
    // 64 bits keep a large product from wrapping under the limit: 0x10000 samples times 0x10000
    // blocks would be 0 in a DWORD.
    const std::uint64_t bytesPerBlock = std::uint64_t(samplesPerBlock) * BytesPerFrameOf(m_nFormat);
    const std::uint64_t size = bytesPerBlock * blocks;
    if (rateCode < 0 || size == 0 || size > kMovieSoundRingLimit)
        return;
    m_bytesPerBlock = DWORD(bytesPerBlock);
    m_totalSamples = samplesPerBlock * blocks;
    m_dwBufferSize = DWORD(size);
    if (!AllocBuffer())
        return;
    if (!Is16BitFormat(m_nFormat))
        std::memset(m_pBuffer, SilenceByteOf(m_nFormat), m_dwBufferSize);
    m_valid = true;
    m_bLoaded = true;
}

CMovieSoundBuffer::~CMovieSoundBuffer() {
    std::lock_guard<std::mutex> guard(m_lock);
    FreeBuffer();
}

std::int32_t CMovieSoundBuffer::Render(TSampleFormat targetFormat, void* pDest, const void* pVolumeTable,
                                       DWORD dwPosition, std::int32_t nFrames, int nMixKind) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_hold)
        m_hold = false;
    if (!m_valid || !m_pBuffer || nFrames <= 0)
        return 0;
    const std::uint64_t own = RateMultiplierOf(m_nFormat);
    const std::uint64_t out = RateMultiplierOf(targetFormat);
    // Output frames become ring samples: with own 2 and out 4, 1000 frames at position 3000 read
    // 500 samples from sample 1500.
    std::uint64_t count = std::uint64_t(nFrames) * own / out;
    const std::uint64_t start = std::uint64_t(dwPosition) * own / out;

    SelectConverters(targetFormat);
    if (nMixKind >= MIXKIND_ADD && nMixKind <= MIXKIND_DIRECT)
        m_pfnCurrent = ConverterFor(nMixKind);
    if (!m_pfnCurrent)
        return 0;

    const std::uint64_t frameBytes = BytesPerFrameOf(m_nFormat);
    const DWORD offset = DWORD(start * frameBytes % m_dwBufferSize);
    // Capped at one whole ring, the read wraps at most once, so two converter calls are enough: in
    // a ring of 1000 samples, 300 from sample 900 split into 100 and 200.
    count = std::min<std::uint64_t>(count, m_totalSamples);
    const std::uint64_t toEnd = m_dwBufferSize - offset;
    std::uint64_t first = count;
    std::uint64_t second = 0;
    if (count * frameBytes > toEnd) {
        first = toEnd / frameBytes;
        second = count - first;
    }
    const std::uint64_t firstOut = first * out / own;
    m_pfnCurrent(pDest, m_pBuffer + offset, pVolumeTable, std::int32_t(firstOut));
    if (second) {
        std::uint8_t* behind = static_cast<std::uint8_t*>(pDest) + firstOut * BytesPerFrameOf(targetFormat);
        m_pfnCurrent(behind, m_pBuffer, pVolumeTable, std::int32_t(second * out / own));
    }
    return std::int32_t((first + second) * out / own);
}

DWORD CMovieSoundBuffer::GetLength() const {
    return m_length;
}

int CMovieSoundBuffer::ReleaseBuffer() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_hold)
        return SOUND_BUFFER_RELEASED;
    m_hold = true;
    return 0;
}

int CMovieSoundBuffer::AcquireBuffer() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_hold)
        return SOUND_BUFFER_NOT_RELEASED;
    m_hold = false;
    return 0;
}

bool CMovieSoundBuffer::IsHeld() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hold;
}

std::uint8_t* CMovieSoundBuffer::GetBlockAddress(DWORD index) const {
    // Takes no lock itself, since WriteBlock calls it with m_lock held and one thread cannot lock
    // a std::mutex twice. In a ring of 4 blocks, index 5 gives block 1.
    if (!m_valid)
        return nullptr;
    return m_pBuffer + std::uint64_t(index) * m_bytesPerBlock % m_dwBufferSize;
}

void CMovieSoundBuffer::WriteBlock(DWORD index, const void* data, DWORD bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::uint8_t* block = GetBlockAddress(index);
    if (!block)
        return;
    const DWORD copied = data ? std::min(bytes, m_bytesPerBlock) : 0;
    if (copied)
        std::memcpy(block, data, copied);
    std::memset(block + copied, SilenceByteOf(m_nFormat), m_bytesPerBlock - copied);
}
