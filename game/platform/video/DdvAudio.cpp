// Sound decoding of .ddv movies: per channel three raw samples, then a
// third-order predictor with residuals in three escalating code widths,
// optionally applied in a companded (logarithmic) domain.
#include "engine/core/ByteOrder.h"
#include "game/platform/video/DdvCodec.h"
#include "game/platform/video/DdvTables.h"

#include <cstring>

namespace {

// Reads 16-bit little-endian words, least significant bit first. Past the end
// of the part it reads zeros and counts them, so that an overread shows.
class CAudioBitReader {
public:
    CAudioBitReader(const BYTE* data, DWORD size) : m_pData(data), m_dwSize(size) {}

    // n from 0 to 32.
    std::uint32_t Read(int n) {
        while (m_nCount < n)
            LoadWord();
        const std::uint32_t v = n == 0 ? 0u : static_cast<std::uint32_t>(m_qwBits & ((1ull << n) - 1));
        m_qwBits >>= n;
        m_nCount -= n;
        m_qwUsed += static_cast<std::uint64_t>(n);
        return v;
    }
    // Drops bits up to the next byte boundary of the part.
    void AlignToByte() { Read(static_cast<int>((8 - (m_qwUsed & 7)) & 7)); }
    bool Overread() const { return m_qwUsed > static_cast<std::uint64_t>(m_dwSize) * 8; }

private:
    void LoadWord() {
        // A last odd byte reads as a word with a zero high byte; past the end, zero.
        std::uint32_t word = 0;
        if (m_dwPos + 1 < m_dwSize)
            word = LoadLE16(m_pData + m_dwPos);
        else if (m_dwPos < m_dwSize)
            word = m_pData[m_dwPos];
        m_dwPos += 2;
        m_qwBits |= static_cast<std::uint64_t>(word) << m_nCount;
        m_nCount += 16;
    }

    const BYTE* m_pData;
    DWORD m_dwSize;
    DWORD m_dwPos = 0;
    std::uint64_t m_qwBits = 0;
    int m_nCount = 0;
    std::uint64_t m_qwUsed = 0;
};

// A sign-and-magnitude value of `width` bits: the top bit is the sign.
inline std::int32_t SignMagnitude(std::uint32_t v, int width) {
    if (width == 0)
        return 0;
    const std::int32_t magnitude = static_cast<std::int32_t>(v & ((1u << (width - 1)) - 1));
    return ((v >> (width - 1)) & 1) ? -magnitude : magnitude;
}

// The escape of a width: only its top bit set. A width of 0 has none.
inline bool IsEscape(std::uint32_t v, int width) {
    return width != 0 && v == (1u << (width - 1));
}

std::int32_t ReadResidual(CAudioBitReader& reader, int widthA, int widthB, int widthC) {
    const std::uint32_t a = reader.Read(widthA);
    if (!IsEscape(a, widthA))
        return SignMagnitude(a, widthA);
    const std::uint32_t b = reader.Read(widthB);
    if (!IsEscape(b, widthB))
        return SignMagnitude(b, widthB);
    return SignMagnitude(reader.Read(widthC), widthC);
}

inline void PutSample(BYTE* out, DWORD slot, int bits, std::int16_t s) {
    if (bits == 16) {
        StoreLE16(out + slot * 2, static_cast<std::uint16_t>(s));
    } else {
        out[slot] = static_cast<BYTE>(static_cast<std::uint16_t>(s));
    }
}

// Decodes one channel block. False when the block is invalid: a companded
// prediction of -32768, which has no log code.
bool DecodeChannel(CAudioBitReader& reader, DWORD samples, int channels, int channel, int bits, BYTE* out) {
    const std::uint32_t mode = reader.Read(16);
    // Only the low 5 bits of a width count.
    const int widthA = static_cast<int>(reader.Read(16) & 31);
    const int widthB = static_cast<int>(reader.Read(16) & 31);
    const int widthC = static_cast<int>(reader.Read(16) & 31);
    std::int16_t s[3];
    for (int k = 0; k < 3; ++k) {
        s[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(reader.Read(16)));
        if (static_cast<DWORD>(k) < samples)
            PutSample(out, static_cast<DWORD>(k) * channels + channel, bits, s[k]);
    }
    if (samples >= 4) {
        std::int32_t s1 = s[2], s2 = s[1], s3 = s[0];
        for (DWORD k = 3; k < samples; ++k) {
            const std::int32_t p = (5 * s1 - 4 * s2 + s3) >> 1;
            const std::int32_t r = ReadResidual(reader, widthA, widthB, widthC);
            std::int16_t v;
            if (mode == 0) {
                v = static_cast<std::int16_t>(static_cast<std::uint32_t>(p + r));
            } else {
                // The log code is taken of the prediction as a 16-bit sample.
                const std::int16_t p16 = static_cast<std::int16_t>(static_cast<std::uint32_t>(p));
                if (p16 == -32768)
                    return false;
                v = DdvExpand(DdvCompress(p16) + r);
            }
            PutSample(out, k * channels + channel, bits, v);
            s3 = s2;
            s2 = s1;
            s1 = v;
        }
    }
    reader.AlignToByte();
    return true;
}

} // namespace

bool DdvDecodeAudioPart(const BYTE* part, DWORD size, int channels, int bits, DWORD samples, BYTE* out) {
    CAudioBitReader reader(part, size);
    for (int ch = 0; ch < channels; ++ch) {
        if (!DecodeChannel(reader, samples, channels, ch, bits, out))
            return false;
    }
    return !reader.Overread();
}
