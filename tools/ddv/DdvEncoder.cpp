/*
 * Builds a DDV movie in memory from pictures and 16-bit samples. AddFrame transforms, quantises
 * and bit-codes a picture at once, whereas AddSamples only collects sound, which is coded part by
 * part when Finish or CompandedBlocks runs. Frames have to arrive in playing order, because a
 * block may be written as differences from the levels held for the preceding frame. Finish changes
 * no encoder state: it codes the sound, works out the maxima and writes the header, the size
 * tables, the preloaded sound and the frame chunks.
 */
#include "tools/ddv/DdvEncoder.h"

#include "engine/core/ByteOrder.h"
#include "game/platform/video/DdvFormat.h"
#include "game/platform/video/DdvTables.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <stdexcept>

namespace {

// ---- Bit writers ----

// Most significant bit first into 16-bit little-endian words (pictures).
class CWordBitWriter {
public:
    // Between calls at most 15 bits wait in m_nWord, since the sixteenth triggers Flush. Codes may
    // therefore straddle words freely.
    void Put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            m_nWord = (m_nWord << 1) | ((value >> i) & 1);
            if (++m_nCount == 16)
                Flush();
        }
    }
    std::vector<std::uint8_t> Finish() {
        // Pending bits move to the top of the word and zeros fill the rest. After Put(5, 3) alone
        // the last word is 0xA000.
        if (m_nCount > 0) {
            m_nWord <<= (16 - m_nCount);
            Flush();
        }
        // The buffer is moved out, so the writer is spent after this call.
        return std::move(m_Bytes);
    }

private:
    void Flush() {
        ByteWriter(m_Bytes).U16(static_cast<std::uint16_t>(m_nWord));
        m_nWord = 0;
        m_nCount = 0;
    }
    std::vector<std::uint8_t> m_Bytes;
    std::uint32_t m_nWord = 0;
    int m_nCount = 0;
};

// Least significant bit first (sound).
class CLsbBitWriter {
public:
    void Put(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (m_nCount == 0)
                m_Bytes.push_back(0);
            // Bit i of the value lands at position m_nCount. On a new byte Put(5, 3) gives 0x05,
            // and Put(1, 2) after it sets bit 3, giving 0x0D.
            m_Bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << m_nCount);
            m_nCount = (m_nCount + 1) & 7;
        }
    }
    // A zero count makes the next Put append a byte. The unused high bits stay zero, and nothing
    // is added when the position is already aligned.
    void AlignToByte() { m_nCount = 0; }
    std::vector<std::uint8_t> Take() { return std::move(m_Bytes); }

private:
    std::vector<std::uint8_t> m_Bytes;
    // Next free bit in the last byte; 0 means that a new byte has to be appended first.
    int m_nCount = 0;
};

// ---- Coefficient codes ----

struct TCodeEntry {
    std::uint16_t bits = 0;
    std::uint8_t length = 0; // 0: not in the table
};

// Code of (run, level magnitude) for runs 0-31 and magnitudes 1-40.
struct TCodeLookup {
    // Filled without range checks, so each table entry must keep run below 32 and level at 40 or
    // less.
    TCodeEntry codes[32][41];
    TCodeLookup() {
        for (const DdvRunLevelCode& c : kDdvRunLevelCodes)
            codes[c.run][c.level] = {c.bits, c.length};
    }
};

const TCodeLookup& Codes() {
    // Built on the first call and shared by every encoder afterwards.
    static const TCodeLookup lookup;
    return lookup;
}

// Bits a token costs, sign included.
int TokenBits(int run, int level) {
    const int m = std::abs(level);
    // Has to take the same branch as PutToken, because CodeFrame picks the form of a block from
    // these sums before writing anything.
    if (run < 32 && m >= 1 && m <= 40 && Codes().codes[run][m].length != 0)
        return Codes().codes[run][m].length + 1;
    return kDdvCodeEscapeLength + 16;
}

// Writes one token; counts it when it needs the escape.
void PutToken(CWordBitWriter& w, int run, int level, int& escapes) {
    const int m = std::abs(level);
    if (run < 32 && m >= 1 && m <= 40 && Codes().codes[run][m].length != 0) {
        const TCodeEntry& e = Codes().codes[run][m];
        w.Put(e.bits, e.length);
        // The table knows magnitudes only, so the sign follows as a bit of its own, 1 for
        // negative.
        w.Put(level < 0 ? 1 : 0, 1);
        return;
    }
    // Reached for runs of 32 or more, magnitudes above 40 and pairs that have no code. The 16-bit
    // token then carries run and signed level together.
    w.Put(kDdvCodeEscape, kDdvCodeEscapeLength);
    w.Put(DdvMakeToken(run, level), 16);
    ++escapes;
}

// Wraps a level difference into the 10-bit range; the decoder adds it modulo 1024.
int Wrap10(int v) {
    // Levels stay within -511..511, so a difference can reach 1022 either way. For example 700
    // becomes -324, and -324 + 1024 is 700 again.
    return ((v + 512) & 1023) - 512;
}

// A non-zero level and the number of zero levels skipped before it.
struct TToken {
    int run;
    int level;
};

// ---- Transform ----

// Forward DCT of an 8 by 8 block of samples (row-major); the result is in
// natural order, row = vertical frequency.
void ForwardDct(const double* in, double* out) {
    struct TCosines {
        double c[8][8]; // c[u][x] = C(u) / 2 * cos((2x + 1) u pi / 16)
        TCosines() {
            for (int u = 0; u < 8; ++u)
                for (int x = 0; x < 8; ++x)
                    c[u][x] = (u == 0 ? (1.0 / std::numbers::sqrt2) : 1.0) * 0.5 *
                              std::cos((2 * x + 1) * u * std::numbers::pi / 16.0);
        }
    };
    static const TCosines cosines;
    // The transform is separable: rows first, then columns, at 512 products per pass instead of
    // 4096 in one. A flat block of value 100 gives out[0] = 800, eight times its mean, and zeros
    // elsewhere apart from rounding error.
    double rows[64];
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int x = 0; x < 8; ++x)
                sum += in[y * 8 + x] * cosines.c[u][x];
            rows[y * 8 + u] = sum;
        }
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                sum += rows[y * 8 + u] * cosines.c[v][y];
            out[v * 8 + u] = sum;
        }
}

// With base 16 and scale 4 the step is 8, so a coefficient of 30 becomes round(3.75) = 4. Scale 0
// would give a zero step and selects a fixed step of 2 instead. The base must not be zero, as it
// ends up in the divisor.
int Quantise(double coefficient, int base, int scale) {
    const double step = scale == 0 ? 2.0 : base * scale / 8.0;
    const long level = std::lround(coefficient / step);
    return static_cast<int>(std::clamp<long>(level, -511, 511));
}

} // namespace

CDdvEncoder::CDdvEncoder(const DdvEncoderSettings& settings) : m_Settings(settings) {
    if (m_Settings.hasVideo) {
        if (m_Settings.width <= 0 || m_Settings.height <= 0 || m_Settings.width > 4096 ||
            m_Settings.height > 4096)
            throw std::invalid_argument("movie size out of range");
        // Partial macroblocks count as whole ones: a width of 100 gives 7 columns, 112 coded
        // pixels.
        m_nMbCols = (m_Settings.width + 15) / 16;
        m_nMbRows = (m_Settings.height + 15) / 16;
        // Six blocks per macroblock, two chroma and four luma. Both arrays must keep this size,
        // since CodeFrame indexes them in parallel.
        m_Previous.resize(static_cast<std::size_t>(m_nMbCols) * m_nMbRows * 6);
        m_Wanted = m_Previous;
    }
    if (m_Settings.hasAudio) {
        if (m_Settings.channels < 1 || m_Settings.channels > 2 ||
            (m_Settings.bitsPerSample != 8 && m_Settings.bitsPerSample != 16))
            throw std::invalid_argument("sound format out of range");
        // Without an explicit size, a part covers one frame's time, rounded down: 22050 Hz at 12
        // frames per second gives 1837 samples. The max avoids a division by zero.
        m_dwSamplesPerPart = m_Settings.samplesPerPart != 0
                                 ? m_Settings.samplesPerPart
                                 : m_Settings.sampleRate / std::max<DWORD>(1, m_Settings.frameRate);
        // CodeAudioPart stores the first three samples of a block as they are and predicts the
        // others from them.
        if (m_dwSamplesPerPart < 3)
            throw std::invalid_argument("a sound part needs at least three samples");
    }
    m_nGroupScale = m_Settings.quantScale;
}

// Replaces every block in `blocks`, which must already hold six per macroblock. The held levels of
// the previous frame are not touched, so this can run before CodeFrame compares the two.
void CDdvEncoder::CodePicture(const DdvPicture& picture, std::vector<TBlockLevels>& blocks, int scale) const {
    if (picture.width != m_Settings.width || picture.height != m_Settings.height ||
        picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3)
        throw std::invalid_argument("picture does not match the movie");
    const int pw = m_nMbCols * 16;
    const int ph = m_nMbRows * 16;
    // Luma and full-resolution chroma, the edges repeated into the padding.
    std::vector<double> lum(static_cast<std::size_t>(pw) * ph), cu(lum.size()), cv(lum.size());
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            const int sx = std::min(x, picture.width - 1);
            const int sy = std::min(y, picture.height - 1);
            const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(sy) * picture.width + sx) * 3];
            // Solving the green equation with U = (b - Y) / 2 and V = (r - Y) / 2 gives Y = (2r +
            // 4g + b) / 7. Pure red 255 yields Y = 72.86 and V = 91.07, and Y + 2V returns 255.
            const double r = p[0], g = p[1], b = p[2];
            // The decoder forms red = Y + 2V, blue = Y + 2U, green = Y - V - U/2.
            const double yy = (2 * r + 4 * g + b) / 7.0;
            const std::size_t i = static_cast<std::size_t>(y) * pw + x;
            lum[i] = yy;
            cu[i] = (b - yy) / 2;
            cv[i] = (r - yy) / 2;
        }
    }
    double samples[64], coeffs[64];
    for (int col = 0; col < m_nMbCols; ++col) {
        for (int row = 0; row < m_nMbRows; ++row) {
            // Macroblocks run down each column before moving right. With 15 rows, column 2 and row
            // 3 start at block (2 * 15 + 3) * 6 = 198.
            TBlockLevels* mb = &blocks[(static_cast<std::size_t>(col) * m_nMbRows + row) * 6];
            for (int b = 0; b < 6; ++b) {
                // Blocks 0 and 1 hold U and V, blocks 2 to 5 the luma quarters.
                const bool luma = b >= 2;
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        double s;
                        if (luma) {
                            // b - 2 splits into a horizontal and a vertical bit: block 3 is top
                            // right, block 4 bottom left.
                            const int lx = col * 16 + ((b - 2) & 1) * 8 + x;
                            const int ly = row * 16 + ((b - 2) >> 1) * 8 + y;
                            s = lum[static_cast<std::size_t>(ly) * pw + lx];
                        } else {
                            const std::vector<double>& plane = b == 0 ? cu : cv;
                            const int lx = col * 16 + x * 2;
                            const int ly = row * 16 + y * 2;
                            const std::size_t i = static_cast<std::size_t>(ly) * pw + lx;
                            // Each chroma sample averages a 2 by 2 square. The padded planes are
                            // multiples of 16 in size, so i + pw + 1 stays inside them.
                            s = (plane[i] + plane[i + 1] + plane[i + pw] + plane[i + pw + 1]) / 4;
                        }
                        samples[y * 8 + x] = s;
                    }
                }
                ForwardDct(samples, coeffs);
                // The transform's results are floored; half a step of DC
                // centres them.
                const double dc = luma ? (coeffs[0] + 4 - 1024) / 2 : (coeffs[0] + 4) / 2;
                // DC has a fixed step of 2 whatever the scale. White luma 255 transforms to 2040,
                // and (2040 + 4 - 1024) / 2 = 510 is just the upper limit.
                mb[b].dc = static_cast<int>(std::clamp<long>(std::lround(dc), -512, 510));
                // Levels are stored in zigzag order, while the base step is looked up by natural
                // position. Index 0 is skipped because DC is kept separately.
                for (int k = 1; k < 64; ++k)
                    mb[b].levels[k] =
                        Quantise(coeffs[kDdvZigZag[k]], DdvBaseQuant(luma, kDdvZigZag[k]), scale);
            }
        }
    }
}

// Codes every block both in full and as differences, then writes the shorter form. It also
// advances m_Previous, so call it exactly once per frame and in order.
CDdvEncoder::TFrame CDdvEncoder::CodeFrame(const std::vector<TBlockLevels>& wanted, bool key, int scale) {
    TFrame frame;
    CWordBitWriter w;
    const bool keepLevels = m_Settings.keyInterval >= 2;
    std::vector<TToken> full, delta;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const TBlockLevels& want = wanted[i];
        TBlockLevels& held = m_Previous[i];
        full.clear();
        delta.clear();
        int fullBits = 0, deltaBits = 0, run = 0, deltaRun = 0;
        for (int k = 1; k < 64; ++k) {
            if (want.levels[k] != 0) {
                // Levels 0, 0, 5, 0, -1 become the tokens (2, 5) and (1, -1). Zeros after the last
                // token are not written; the end-of-block code stands for them.
                full.push_back({run, want.levels[k]});
                fullBits += TokenBits(run, want.levels[k]);
                run = 0;
            } else {
                ++run;
            }
            const int d = Wrap10(want.levels[k] - held.levels[k]);
            if (d != 0) {
                delta.push_back({deltaRun, d});
                deltaBits += TokenBits(deltaRun, d);
                deltaRun = 0;
            } else {
                ++deltaRun;
            }
        }
        // A tie goes to the full form. Key frames never use differences, so they can be decoded
        // without an earlier frame.
        const bool useDelta = !key && keepLevels && deltaBits < fullBits;
        // DC is sent as an absolute value even in a difference block, in ten bits above the mode
        // flag. A DC of -3 with differences gives (1021 << 1) | 1 = 2043.
        const std::uint32_t dcToken = (static_cast<std::uint32_t>(want.dc & 0x3FF) << 1) | (useDelta ? 1 : 0);
        // The end-of-block code is written ahead of each later block and once after the loop, so
        // every block ends up with exactly one.
        if (i == 0) {
            w.Put(dcToken, 11);
        } else {
            w.Put(kDdvCodeEndOfBlock, kDdvCodeEndOfBlockLength);
            w.Put(dcToken, 11);
        }
        const std::vector<TToken>& tokens = useDelta ? delta : full;
        for (const TToken& t : tokens)
            PutToken(w, t.run, t.level, m_nEscapes);
        // The extra two match the DC token and the end-of-block code of each block.
        frame.tokens += 2 + static_cast<DWORD>(tokens.size());
        if (useDelta)
            ++m_nDeltaBlocks;
        // Needed after full blocks too, as the next frame's differences start from these levels.
        // They are exact integers, so no error builds up from frame to frame.
        held = want;
    }
    w.Put(kDdvCodeEndOfBlock, kDdvCodeEndOfBlockLength);
    // The end marker takes the 11 bits where another DC token would stand.
    w.Put(kDdvEndOfFrame, 11);
    const std::vector<std::uint8_t> bits = w.Finish();
    ByteWriter video(frame.video);
    video.U16(static_cast<std::uint16_t>(scale));
    video.Raw(bits.data(), bits.size());
    return frame;
}

// quantScale counts only on the first frame of a group, where a negative value selects the
// setting. With a key interval of 15, a scale passed with frame 7 is ignored.
void CDdvEncoder::AddFrame(const DdvPicture* picture, EDdvFrameCoding coding, int quantScale) {
    TFrame frame;
    if (m_Settings.hasVideo) {
        const DWORD index = static_cast<DWORD>(m_Frames.size());
        // The first test also keeps an interval of 0 away from the modulo.
        const bool groupStart = m_Settings.keyInterval < 2 || index % m_Settings.keyInterval == 0;
        if (groupStart)
            m_nGroupScale = quantScale >= 0 ? quantScale : m_Settings.quantScale;
        // CodeFrame stores the scale in 16 bits.
        m_nGroupScale = std::clamp(m_nGroupScale, 0, 65535);
        // Unchanged leaves m_Wanted as it was and needs no picture; inside a group every level
        // difference is then zero.
        if (coding != EDdvFrameCoding::Unchanged) {
            if (!picture)
                throw std::invalid_argument("a coded frame needs a picture");
            CodePicture(*picture, m_Wanted, m_nGroupScale);
        }
        frame = CodeFrame(m_Wanted, groupStart || coding == EDdvFrameCoding::Key, m_nGroupScale);
    }
    // A movie without video still gets an empty frame per call, which gives its sound a chunk to
    // travel in.
    m_Frames.push_back(std::move(frame));
}

// `frames` counts sampling instants, so `samples` must hold frames * channels interleaved values.
// Calls need not line up with AddFrame: missing samples become silence, and those past the last
// frame's part are left out.
void CDdvEncoder::AddSamples(const std::int16_t* samples, std::size_t frames) {
    if (!m_Settings.hasAudio)
        return;
    m_Samples.insert(m_Samples.end(), samples, samples + frames * m_Settings.channels);
}

// Codes the whole sound track again on each call. Channels count separately, so a stereo part can
// add two.
int CDdvEncoder::CompandedBlocks() const {
    int n = 0;
    for (DWORD part = 0; part < FrameCount(); ++part) {
        int companded = 0;
        CodeAudioPart(part, &companded);
        n += companded;
    }
    return n;
}

// One audio part: every channel block of part `part` of the sound track.
std::vector<std::uint8_t> CDdvEncoder::CodeAudioPart(DWORD part, int* companded) const {
    const DWORD n = m_dwSamplesPerPart;
    const int channels = m_Settings.channels;
    const bool eight = m_Settings.bitsPerSample == 8;
    const std::int16_t silence = eight ? 128 : 0;
    CLsbBitWriter w;
    std::vector<std::int32_t> target(n), residuals;
    for (int ch = 0; ch < channels; ++ch) {
        for (DWORD k = 0; k < n; ++k) {
            const std::size_t i = (static_cast<std::size_t>(part) * n + k) * channels + ch;
            target[k] = i < m_Samples.size() ? m_Samples[i] : silence;
            // Eight-bit samples are unsigned and occupy the low byte, with 128 as silence.
            if (eight)
                target[k] &= 0xFF;
        }
        // Residuals of both modes, following what the decoder will hold.
        auto code = [&](bool compand, std::vector<std::int32_t>& out) {
            // Clearing here also discards what a companded attempt left behind when it gave up
            // midway.
            out.clear();
            std::int32_t s1 = target[2], s2 = target[1], s3 = target[0];
            for (DWORD k = 3; k < n; ++k) {
                // Extends a curve through the last three values: after 10, 12, 14 it predicts (70
                // - 48 + 10) >> 1 = 16. The shift rounds down for negative sums as well.
                const std::int32_t p = (5 * s1 - 4 * s2 + s3) >> 1;
                std::int32_t r;
                std::int16_t v;
                if (compand) {
                    // The companded code of a prediction outside -32767..32767
                    // has no 16-bit meaning.
                    if (p < -32767 || p > 32767)
                        return false;
                    // The difference is taken between companded codes, which loses precision.
                    // Predicting from the expanded value v instead of the true sample keeps that
                    // loss from piling up.
                    r = DdvCompress(std::clamp(target[k], -32767, 32767)) - DdvCompress(p);
                    v = DdvExpand(DdvCompress(p) + r);
                } else if (eight) {
                    // Wraps to eight bits. For target 250 and prediction -2 the residual is -4,
                    // and v = -6 has 250 as its low byte.
                    r = static_cast<std::int8_t>(static_cast<std::uint8_t>(target[k] - p));
                    v = static_cast<std::int16_t>(static_cast<std::uint32_t>(p + r));
                } else {
                    // Wrapping modulo 65536 lets v come back to the target exactly.
                    r = static_cast<std::int16_t>(static_cast<std::uint16_t>(target[k] - p));
                    v = static_cast<std::int16_t>(static_cast<std::uint32_t>(p + r));
                }
                out.push_back(r);
                s3 = s2;
                s2 = s1;
                s1 = v;
            }
            return true;
        };
        // One prediction out of range makes the whole channel block fall back to plain residuals.
        bool compand = m_Settings.companded && code(true, residuals);
        if (!compand)
            code(false, residuals);
        if (compand && companded)
            ++*companded;

        // Widths: the three code lengths that make the block shortest.
        int count[33] = {};
        int maxWidth = 1;
        for (std::int32_t r : residuals) {
            // Magnitude bits plus a sign bit: 5 and -5 both need width 4. The writing loop below
            // must use the same formula.
            const int width = r == 0 ? 1 : DdvBitLength(static_cast<std::uint32_t>(std::abs(r))) + 1;
            ++count[width];
            maxWidth = std::max(maxWidth, width);
        }
        // The third width stays at the maximum, so every residual fits somewhere.
        int bestA = maxWidth, bestB = maxWidth, bestC = maxWidth;
        long bestBits = -1;
        // Tries every pair a <= b. Working from the counts per width keeps the cost independent of
        // the block length, and ties keep the first pair found.
        for (int a = 1; a <= maxWidth; ++a) {
            for (int b = a; b <= maxWidth; ++b) {
                long bits = 0;
                for (int width = 1; width <= maxWidth; ++width) {
                    // A longer residual also pays for the escapes before it. With widths 3, 6 and
                    // 9, a residual of width 2 costs 3 bits, width 5 costs 9 and width 8 costs 18.
                    const long each = width <= a ? a : width <= b ? a + b : a + b + maxWidth;
                    bits += each * count[width];
                }
                if (bestBits < 0 || bits < bestBits) {
                    bestBits = bits;
                    bestA = a;
                    bestB = b;
                }
            }
        }
        // Each channel block opens with seven 16-bit fields, 14 bytes: mode, three widths and
        // three starting samples.
        w.Put(compand ? 1 : 0, 16);
        w.Put(static_cast<std::uint32_t>(bestA), 16);
        w.Put(static_cast<std::uint32_t>(bestB), 16);
        w.Put(static_cast<std::uint32_t>(bestC), 16);
        for (int k = 0; k < 3; ++k)
            w.Put(static_cast<std::uint16_t>(target[k]), 16);
        auto putValue = [&](std::int32_t r, int width) {
            // Sign and magnitude, with the sign in the top bit: -5 in width 5 is 10101 in binary.
            const std::uint32_t m = static_cast<std::uint32_t>(std::abs(r));
            w.Put(m | (r < 0 ? 1u << (width - 1) : 0u), width);
        };
        for (std::int32_t r : residuals) {
            const int width = r == 0 ? 1 : DdvBitLength(static_cast<std::uint32_t>(std::abs(r))) + 1;
            if (width <= bestA) {
                putValue(r, bestA);
                continue;
            }
            // The escape is a set sign bit with magnitude zero, 100 for width 3. putValue never
            // produces it, because zero is written with the sign clear.
            w.Put(1u << (bestA - 1), bestA);
            if (width <= bestB) {
                putValue(r, bestB);
                continue;
            }
            w.Put(1u << (bestB - 1), bestB);
            putValue(r, bestC);
        }
        // Lets the next channel start on a byte boundary.
        w.AlignToByte();
    }
    return w.Take();
}

std::vector<std::uint8_t> CDdvEncoder::Finish() const {
    const DWORD frames = FrameCount();
    const bool video = m_Settings.hasVideo;
    const bool audio = m_Settings.hasAudio;
    // A movie shorter than the preload count has all its sound placed ahead of the frames.
    const DWORD preload = audio ? std::min(m_Settings.preloadCount, frames) : 0;

    // The movie's sound: frame-count parts, the first `preload` of them ahead
    // of the frames; the last `preload` frame chunks carry no sound.
    std::vector<std::vector<std::uint8_t>> parts;
    if (audio)
        for (DWORD i = 0; i < frames; ++i)
            parts.push_back(CodeAudioPart(i, nullptr));

    // These go into the header, so all frames and parts must be coded before the first byte is
    // written.
    DWORD maxVideo = 0, maxAudio = 0, capacity = 0;
    for (const TFrame& f : m_Frames) {
        maxVideo = std::max(maxVideo, static_cast<DWORD>(f.video.size()));
        capacity = std::max(capacity, f.tokens);
    }
    for (const auto& p : parts)
        maxAudio = std::max(maxAudio, static_cast<DWORD>(p.size()));

    std::vector<std::uint8_t> out;
    ByteWriter w(out);
    w.U32(kDdvMagic);
    w.U32(kDdvVersion);
    w.U32((video ? kDdvFlagVideo : 0) | (audio ? kDdvFlagAudio : 0));
    w.U32(m_Settings.frameRate);
    w.U32(frames);
    // The optional sections follow the 20 common bytes in this fixed order, 24 bytes for video and
    // 20 for sound, so a movie with both has a 64-byte header.
    if (video) {
        w.U32(0);
        w.U32(static_cast<DWORD>(m_Settings.width));
        w.U32(static_cast<DWORD>(m_Settings.height));
        w.U32(maxVideo);
        w.U32(capacity);
        w.U32(m_Settings.keyInterval);
    }
    if (audio) {
        w.U32((m_Settings.channels == 2 ? kDdvAudioStereo : 0) |
              (m_Settings.bitsPerSample == 16 ? kDdvAudioSixteenBit : 0));
        w.U32(m_Settings.sampleRate);
        w.U32(maxAudio);
        w.U32(m_dwSamplesPerPart);
        w.U32(preload);
    }

    // With 100 frames and a preload of 10, frame 0 carries part 10, frame 89 carries part 99, and
    // frames 90 to 99 get null.
    auto frameAudio = [&](DWORD i) -> const std::vector<std::uint8_t>* {
        return audio && i + preload < frames ? &parts[i + preload] : nullptr;
    };
    // Both size tables come before any data, in the same order as the data they describe.
    for (DWORD i = 0; i < preload; ++i)
        w.U32(static_cast<DWORD>(parts[i].size()));
    for (DWORD i = 0; i < frames; ++i) {
        const std::vector<std::uint8_t>* a = frameAudio(i);
        w.U32(static_cast<DWORD>(m_Frames[i].video.size() + (a ? a->size() : 0)));
    }
    for (DWORD i = 0; i < preload; ++i)
        w.Raw(parts[i].data(), parts[i].size());
    for (DWORD i = 0; i < frames; ++i) {
        const std::vector<std::uint8_t>& v = m_Frames[i].video;
        // Within a shared chunk this length tells where the video ends and the sound begins. The
        // sizes in the table above count only the two payloads, not these four bytes.
        if (video && audio)
            w.U32(static_cast<DWORD>(v.size()));
        w.Raw(v.data(), v.size());
        if (const std::vector<std::uint8_t>* a = frameAudio(i))
            w.Raw(a->data(), a->size());
    }
    return out;
}
