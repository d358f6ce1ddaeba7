// Picture decoding of .ddv movies: the coefficient bitstream, run/level tokens,
// dequantisation with delta coding across a key-frame group, the integer
// inverse DCT and the table-driven conversion to 16-bit pixels.
#include "engine/core/ByteOrder.h"
#include "engine/core/VectorClones.h"
#include "game/platform/video/DdvCodec.h"
#include "game/platform/video/DdvDecoder.h"
#include "game/platform/video/DdvTables.h"

#include <algorithm>
#include <cstring>

namespace {

// ---- Code tables of the bitstream ----

enum : std::uint8_t {
    GROUP_PLAIN = 0,  // only tokens
    GROUP_EOB = 1,    // ends with an end of block: 11 raw bits follow
    GROUP_ESCAPE = 2, // ends with an escape: a 16-bit literal token follows
    GROUP_LONG = 3,   // 8 leading zeros: look up the long-code table
};

// One entry of the 13-bit table: up to three whole codes decoded at once.
struct TCodeGroup {
    std::uint8_t length; // bits used by the group
    std::uint8_t count;  // tokens in the group
    std::uint8_t end;    // GROUP_*
    std::uint16_t tokens[3];
};

// One entry of the 9-bit table of codes that start with 8 zeros; length 0
// marks a bit pattern that is no code.
struct TLongCode {
    std::uint8_t length; // bits after the 8 zeros
    std::uint16_t token;
};

struct TCodeTables {
    TCodeGroup groups[8192];
    TLongCode longCodes[512];
};

// Matches one code (with its sign bit) at the top of the `avail` bits of
// `bits`. Returns its length or 0; sets `token` and `end`.
int MatchCode(std::uint32_t bits, int avail, std::uint16_t& token, std::uint8_t& end) {
    auto top = [&](int len) { return (bits >> (avail - len)) & ((1u << len) - 1); };
    if (avail >= kDdvCodeEndOfBlockLength && top(kDdvCodeEndOfBlockLength) == kDdvCodeEndOfBlock) {
        token = kDdvTokenEndOfBlock;
        end = GROUP_EOB;
        return kDdvCodeEndOfBlockLength;
    }
    if (avail >= kDdvCodeEscapeLength && top(kDdvCodeEscapeLength) == kDdvCodeEscape) {
        token = 0;
        end = GROUP_ESCAPE;
        return kDdvCodeEscapeLength;
    }
    for (const DdvRunLevelCode& c : kDdvRunLevelCodes) {
        const int len = c.length + 1;
        if (len > avail)
            continue;
        const std::uint32_t v = top(len);
        if ((v >> 1) == c.bits) {
            const int level = (v & 1) ? -c.level : c.level;
            token = DdvMakeToken(c.run, level);
            end = GROUP_PLAIN;
            return len;
        }
    }
    return 0;
}

TCodeTables BuildCodeTables() {
    TCodeTables t{};
    for (std::uint32_t v = 0; v < 8192; ++v) {
        TCodeGroup& g = t.groups[v];
        if ((v >> 5) == 0) {
            g.end = GROUP_LONG;
            continue;
        }
        int used = 0;
        while (g.count < 3) {
            const int avail = 13 - used;
            std::uint16_t token = 0;
            std::uint8_t end = GROUP_PLAIN;
            const int len = MatchCode(v & ((1u << avail) - 1), avail, token, end);
            if (len == 0)
                break;
            used += len;
            if (end == GROUP_ESCAPE) {
                g.end = GROUP_ESCAPE;
                break;
            }
            g.tokens[g.count++] = token;
            if (end == GROUP_EOB) {
                g.end = GROUP_EOB;
                break;
            }
        }
        g.length = static_cast<std::uint8_t>(used);
    }
    for (std::uint32_t v = 0; v < 512; ++v) {
        // Codes of 13 to 17 bits whose first 8 bits are zero: the 9 bits after
        // those zeros hold the rest.
        for (const DdvRunLevelCode& c : kDdvRunLevelCodes) {
            const int len = c.length + 1;
            if (len <= 8 || (c.bits >> (c.length - 8)) != 0)
                continue;
            const int rest = len - 8;
            const std::uint32_t bitsRest = v >> (9 - rest);
            if ((bitsRest >> 1) == (c.bits & ((1u << (c.length - 8)) - 1))) {
                const int level = (bitsRest & 1) ? -c.level : c.level;
                t.longCodes[v].length = static_cast<std::uint8_t>(rest);
                t.longCodes[v].token = DdvMakeToken(c.run, level);
                break;
            }
        }
    }
    return t;
}

const TCodeTables& CodeTables() {
    static const TCodeTables tables = BuildCodeTables();
    return tables;
}

// ---- Process-wide output state ----

struct tagDdvOutput {
    std::int32_t blocks[6][64]; // transformed samples of the current macroblock
    LONG pitch = 0;
    DWORD columnStep = 32; // bytes to the next macroblock column
    DWORD rowStep = 16;    // output rows to the next macroblock row
    DWORD flags = 0;
    int pixelFormat = DDV_PIXEL_RGB555;
    bool formatSet = false;
    std::int32_t quantScale = -1;  // -1 until the first frame
    std::uint32_t lumaQuant[64];   // by zig-zag position
    std::uint32_t chromaQuant[64]; // by zig-zag position
    // Bit positions of the three 5-bit channels in a pixel, and whether the
    // doubled rows take the ordered dither.
    int redShift = 10;
    int greenShift = 5;
    int blueShift = 0;
    bool dither = false;
};

tagDdvOutput g_Output;

void RebuildQuantTables(std::int32_t scale) {
    g_Output.quantScale = scale;
    for (int k = 0; k < 64; ++k) {
        if (k == 0 || scale == 0) {
            g_Output.lumaQuant[k] = 16;
            g_Output.chromaQuant[k] = 16;
        } else {
            g_Output.lumaQuant[k] = static_cast<std::uint32_t>(DdvBaseQuant(true, kDdvZigZag[k]) * scale);
            g_Output.chromaQuant[k] = static_cast<std::uint32_t>(DdvBaseQuant(false, kDdvZigZag[k]) * scale);
        }
    }
}

// ---- Coefficients ----

// Dequantised value of a level, kept to 16 bits (signed).
inline std::int32_t Dequantise(std::int32_t level, std::uint32_t quant) {
    const std::uint32_t product = static_cast<std::uint32_t>(level) * quant + 4u;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(product >> 3));
}

enum EBlockResult { BLOCK_OK, BLOCK_NONE, BLOCK_BAD };

// Decodes one block's coefficients from the tokens at `*cursor` into `slots`.
// With `keepLevels` the top 10 bits of each AC slot hold its accumulated level.
EBlockResult DecodeBlock(const std::uint16_t* tokens, DWORD count, DWORD* cursor, std::int32_t* slots,
                         const std::uint32_t* quant, bool luma, bool keepLevels) {
    DWORD cur = *cursor;
    while (cur < count && tokens[cur] == kDdvTokenEndOfBlock)
        ++cur;
    if (cur >= count) {
        *cursor = cur;
        return BLOCK_NONE;
    }
    const std::uint16_t dc = tokens[cur++];
    std::int32_t dcValue = (dc >> 1) & 0x3FF;
    if (dcValue >= 512)
        dcValue -= 1024;
    slots[0] = 2 * dcValue + (luma ? 1024 : 0);

    EBlockResult result = BLOCK_OK;
    int pos = 0;
    if ((dc & 1) != 0) {
        // Delta: add to the levels of the previous frame.
        while (cur < count) {
            const std::uint16_t t = tokens[cur++];
            if (t == kDdvTokenEndOfBlock)
                break;
            pos += DdvTokenRun(t) + 1;
            if (pos > 63) {
                result = BLOCK_BAD;
                break;
            }
            const int n = kDdvZigZag[pos];
            const std::uint32_t slot =
                static_cast<std::uint32_t>(slots[n]) + (static_cast<std::uint32_t>(DdvTokenLevel(t)) << 22);
            const std::int32_t level = static_cast<std::int32_t>(slot) >> 22;
            const std::int32_t value = Dequantise(level, quant[pos]);
            slots[n] = static_cast<std::int32_t>((slot & 0xFFC00000u) |
                                                 (static_cast<std::uint32_t>(value) & 0xFFFFu));
            if (pos == 63)
                break;
        }
    } else {
        // A whole block: every term it does not name is zero.
        for (int k = 1; k < 64; ++k)
            slots[k] = 0;
        while (cur < count) {
            const std::uint16_t t = tokens[cur++];
            if (t == kDdvTokenEndOfBlock)
                break;
            const int run = DdvTokenRun(t);
            if (pos + run + 1 > 63) {
                result = BLOCK_BAD;
                break;
            }
            pos += run + 1;
            const std::int32_t level = DdvTokenLevel(t);
            const std::int32_t value = Dequantise(level, quant[pos]);
            slots[kDdvZigZag[pos]] =
                keepLevels ? static_cast<std::int32_t>((static_cast<std::uint32_t>(level) << 22) |
                                                       (static_cast<std::uint32_t>(value) & 0xFFFFu))
                           : value;
            if (pos == 63)
                break;
        }
    }
    if (result == BLOCK_OK && pos == 63) {
        // A full block: its end of block (and anything a damaged stream put
        // before it) still belongs to this block.
        while (cur < count && tokens[cur++] != kDdvTokenEndOfBlock) {
        }
    }
    *cursor = cur;
    return result;
}

// ---- Inverse transform ----

constexpr std::int64_t FIX_0_298631336 = 2446;
constexpr std::int64_t FIX_0_390180644 = 3196;
constexpr std::int64_t FIX_0_541196100 = 4433;
constexpr std::int64_t FIX_0_765366865 = 6270;
constexpr std::int64_t FIX_0_899976223 = 7373;
constexpr std::int64_t FIX_1_175875602 = 9633;
constexpr std::int64_t FIX_1_501321110 = 12299;
constexpr std::int64_t FIX_1_847759065 = 15137;
constexpr std::int64_t FIX_1_961570560 = 16069;
constexpr std::int64_t FIX_2_053119869 = 16819;
constexpr std::int64_t FIX_2_562915447 = 20995;
constexpr std::int64_t FIX_3_072711026 = 25172;
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

// One 8-point butterfly: in[0..7] at stride `is`, out[0..7] at stride `os`,
// each result shifted right by `shift` (no rounding).
template <typename In> inline void Butterfly(const In* in, int is, std::int32_t* out, int os, int shift) {
    std::int64_t z2 = in[2 * is], z3 = in[6 * is];
    std::int64_t z1 = (z2 + z3) * FIX_0_541196100;
    std::int64_t tmp2 = z1 - z3 * FIX_1_847759065;
    std::int64_t tmp3 = z1 + z2 * FIX_0_765366865;
    z2 = in[0];
    z3 = in[4 * is];
    std::int64_t tmp0 = (z2 + z3) * (1 << kConstBits);
    std::int64_t tmp1 = (z2 - z3) * (1 << kConstBits);
    const std::int64_t tmp10 = tmp0 + tmp3;
    const std::int64_t tmp13 = tmp0 - tmp3;
    const std::int64_t tmp11 = tmp1 + tmp2;
    const std::int64_t tmp12 = tmp1 - tmp2;

    tmp0 = in[7 * is];
    tmp1 = in[5 * is];
    tmp2 = in[3 * is];
    tmp3 = in[1 * is];
    z1 = tmp0 + tmp3;
    z2 = tmp1 + tmp2;
    z3 = tmp0 + tmp2;
    std::int64_t z4 = tmp1 + tmp3;
    const std::int64_t z5 = (z3 + z4) * FIX_1_175875602;
    tmp0 *= FIX_0_298631336;
    tmp1 *= FIX_2_053119869;
    tmp2 *= FIX_3_072711026;
    tmp3 *= FIX_1_501321110;
    z1 *= -FIX_0_899976223;
    z2 *= -FIX_2_562915447;
    z3 = z3 * -FIX_1_961570560 + z5;
    z4 = z4 * -FIX_0_390180644 + z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;

    out[0 * os] = static_cast<std::int32_t>((tmp10 + tmp3) >> shift);
    out[7 * os] = static_cast<std::int32_t>((tmp10 - tmp3) >> shift);
    out[1 * os] = static_cast<std::int32_t>((tmp11 + tmp2) >> shift);
    out[6 * os] = static_cast<std::int32_t>((tmp11 - tmp2) >> shift);
    out[2 * os] = static_cast<std::int32_t>((tmp12 + tmp1) >> shift);
    out[5 * os] = static_cast<std::int32_t>((tmp12 - tmp1) >> shift);
    out[3 * os] = static_cast<std::int32_t>((tmp13 + tmp0) >> shift);
    out[4 * os] = static_cast<std::int32_t>((tmp13 - tmp0) >> shift);
}

// The same butterfly on eight lanes at once (x[k][lane] is input k of a
// lane), in 32-bit arithmetic that wraps. The products and sums are exact
// modulo 2^32, so each result equals the 64-bit one whenever that one fits in
// 32 bits: with every input within kLaneInputLimit it always does (the largest
// sum of the magnitudes of a result's coefficients is 61,214).
constexpr std::int32_t kLaneInputLimit = 35081;

// With `Low` inputs 4 to 7 are known to be zero and are not read.
template <bool Low>
inline void ButterflyLanes(const std::int32_t (&__restrict x)[8][8], std::int32_t (&__restrict out)[8][8],
                           int shift) {
    using U = std::uint32_t;
    constexpr U kC0 = FIX_0_541196100, kC1 = FIX_1_847759065, kC2 = FIX_0_765366865;
    constexpr U kO0 = FIX_0_298631336, kO1 = FIX_2_053119869, kO2 = FIX_3_072711026, kO3 = FIX_1_501321110;
    constexpr U kZ1 = FIX_0_899976223, kZ2 = FIX_2_562915447, kZ3 = FIX_1_961570560, kZ4 = FIX_0_390180644;
    constexpr U kZ5 = FIX_1_175875602;
    for (int l = 0; l < 8; ++l) {
        const U i0 = static_cast<U>(x[0][l]), i1 = static_cast<U>(x[1][l]), i2 = static_cast<U>(x[2][l]),
                i3 = static_cast<U>(x[3][l]);
        const U i4 = Low ? 0u : static_cast<U>(x[4][l]), i5 = Low ? 0u : static_cast<U>(x[5][l]),
                i6 = Low ? 0u : static_cast<U>(x[6][l]), i7 = Low ? 0u : static_cast<U>(x[7][l]);
        const U e1 = (i2 + i6) * kC0;
        const U e2 = e1 - i6 * kC1;
        const U e3 = e1 + i2 * kC2;
        const U e0 = (i0 + i4) << kConstBits;
        const U e4 = (i0 - i4) << kConstBits;
        const U t10 = e0 + e3, t13 = e0 - e3, t11 = e4 + e2, t12 = e4 - e2;

        const U z5 = (i7 + i3 + i5 + i1) * kZ5;
        const U z1 = (i7 + i1) * (0u - kZ1);
        const U z2 = (i5 + i3) * (0u - kZ2);
        const U z3 = (i7 + i3) * (0u - kZ3) + z5;
        const U z4 = (i5 + i1) * (0u - kZ4) + z5;
        const U o0 = i7 * kO0 + z1 + z3;
        const U o1 = i5 * kO1 + z2 + z4;
        const U o2 = i3 * kO2 + z2 + z3;
        const U o3 = i1 * kO3 + z1 + z4;

        out[0][l] = static_cast<std::int32_t>(t10 + o3) >> shift;
        out[7][l] = static_cast<std::int32_t>(t10 - o3) >> shift;
        out[1][l] = static_cast<std::int32_t>(t11 + o2) >> shift;
        out[6][l] = static_cast<std::int32_t>(t11 - o2) >> shift;
        out[2][l] = static_cast<std::int32_t>(t12 + o1) >> shift;
        out[5][l] = static_cast<std::int32_t>(t12 - o1) >> shift;
        out[3][l] = static_cast<std::int32_t>(t13 + o0) >> shift;
        out[4][l] = static_cast<std::int32_t>(t13 - o0) >> shift;
    }
}

// The transform reads the low 16 bits of each slot as a signed value; the
// results are 64 samples in natural order. The columns always fit the 32-bit
// lanes; the rows do unless a damaged or extreme block made the first pass's
// results too large, and those rows take the 64-bit butterfly.
QUOR_VECTOR_CLONES void InverseTransform(const std::int32_t* slots, std::int32_t* out) {
    // A block of only its DC term comes out flat: the first pass scales it by
    // 4 and the second by 1/32, rounding down.
    std::uint32_t ac = 0;
    for (int k = 1; k < 64; ++k)
        ac |= static_cast<std::uint32_t>(slots[k]) & 0xFFFFu;
    if (ac == 0) {
        const std::int32_t flat = static_cast<std::int16_t>(static_cast<std::uint16_t>(slots[0])) >> 3;
        for (int k = 0; k < 64; ++k)
            out[k] = flat;
        return;
    }
    std::int32_t in[8][8];
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            in[r][c] = static_cast<std::int16_t>(static_cast<std::uint16_t>(slots[r * 8 + c]));
    // Most blocks hold only low frequencies: with every term outside the top
    // left 4 by 4 zero, the last four inputs of both passes are zero (a zero
    // column stays zero through the first pass).
    std::int32_t high = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            high |= (r >= 4 || c >= 4) ? in[r][c] : 0;
    const bool low = high == 0;
    std::int32_t work[8][8];
    if (low)
        ButterflyLanes<true>(in, work, kConstBits - kPass1Bits);
    else
        ButterflyLanes<false>(in, work, kConstBits - kPass1Bits);

    std::int32_t largest = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            largest = std::max(largest, work[r][c] < 0 ? -work[r][c] : work[r][c]);
    if (largest > kLaneInputLimit) {
        for (int r = 0; r < 8; ++r)
            Butterfly(&work[r][0], 1, out + r * 8, 1, kConstBits + kPass1Bits + 3);
        return;
    }
    std::int32_t rows[8][8]; // rows[k][r]: input k of row r
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
            rows[k][r] = work[r][k];
    std::int32_t result[8][8]; // result[x][r]
    if (low)
        ButterflyLanes<true>(rows, result, kConstBits + kPass1Bits + 3);
    else
        ButterflyLanes<false>(rows, result, kConstBits + kPass1Bits + 3);
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x)
            out[r * 8 + x] = result[x][r];
}

// ---- Colour conversion and output ----

// One row of 16 pixels as two words each: the pixel's 5-bit channels (at
// their shifts, repeated 16 bits up), and for the dithered modes the second
// row's word. A channel's sample is clamped to 0..255 and takes its top 5 bits;
// with dither, bits 1 and 2 of the sample say in how many of the other three
// places of its 2 by 2 square it is one step brighter (never past 31).
struct TPixelRow {
    std::uint32_t w0[16];
    std::uint32_t w1[16];
};

template <bool Dither>
inline void AddChannel(const std::int32_t (&__restrict sample)[16], int shift, TPixelRow& __restrict row) {
    for (int x = 0; x < 16; ++x) {
        // Clamped to 0..255 with masks (the sign of a difference), which the
        // vector unit does in fewer steps than a minimum and a maximum.
        const std::int32_t s = sample[x];
        const std::int32_t pos = s & ~(s >> 31);
        const std::int32_t over = (255 - pos) >> 31;
        const std::uint32_t c = static_cast<std::uint32_t>((pos & ~over) | (255 & over));
        const std::uint32_t v = c >> 3;
        std::uint32_t a = v, b = v, d = v;
        if constexpr (Dither) {
            // One step brighter in one place of the square when bit 1 or 2
            // is set, in two when bit 2 is, in three when both are; not
            // from 31 (samples 248 and up).
            const std::uint32_t room =
                static_cast<std::uint32_t>((static_cast<std::int32_t>(c) - 248) >> 31) & 1;
            a = v + (((c >> 1) | (c >> 2)) & room);
            b = v + ((c >> 2) & room);
            d = v + ((c >> 1) & (c >> 2) & room);
        }
        row.w0[x] |= (b << (shift + 16)) | (v << shift);
        row.w1[x] |= (d << (shift + 16)) | (a << shift);
    }
}

// Converts luma row y of the current macroblock.
template <bool Dither> inline void ConvertRow(int y, TPixelRow& row) {
    const tagDdvOutput& o = g_Output;
    const std::int32_t* lumaLeft = o.blocks[2 + (y >= 8 ? 2 : 0)] + (y & 7) * 8;
    const std::int32_t* lumaRight = lumaLeft + 64;
    const std::int32_t* uRow = o.blocks[0] + (y >> 1) * 8;
    const std::int32_t* vRow = o.blocks[1] + (y >> 1) * 8;
    std::int32_t luma[16];
    for (int x = 0; x < 8; ++x) {
        luma[x] = lumaLeft[x];
        luma[x + 8] = lumaRight[x];
    }
    std::int32_t rOff[16], gOff[16], bOff[16];
    for (int cx = 0; cx < 8; ++cx) {
        const std::int32_t u = uRow[cx];
        const std::int32_t v = vRow[cx];
        rOff[2 * cx] = rOff[2 * cx + 1] = 2 * v;
        gOff[2 * cx] = gOff[2 * cx + 1] = -v + ((-u) >> 1);
        bOff[2 * cx] = bOff[2 * cx + 1] = 2 * u;
    }
    std::int32_t r[16], g[16], b[16];
    for (int x = 0; x < 16; ++x) {
        r[x] = luma[x] + rOff[x];
        g[x] = luma[x] + gOff[x];
        b[x] = luma[x] + bOff[x];
        row.w0[x] = 0;
        row.w1[x] = 0;
    }
    AddChannel<Dither>(r, o.redShift, row);
    AddChannel<Dither>(g, o.greenShift, row);
    AddChannel<Dither>(b, o.blueShift, row);
}

// Writes the current macroblock at `base`, `visW` by `visH` luma pixels of it
// (16 by 16 unless it lies on the picture's right or lower edge), in output
// mode `Mode` (0 plain, 1 doubled with dither, 2 double width, 3 doubled).
template <int Mode, bool Dither>
[[gnu::always_inline]] inline void WriteMacroblockIn(BYTE* base, int visW, int visH) {
    const LONG pitch = g_Output.pitch;
    TPixelRow row;
    for (int y = 0; y < visH; ++y) {
        ConvertRow<Dither>(y, row);
        BYTE* line0 = base + (Mode == 1 || Mode == 3 ? 2 * y : y) * pitch;
        BYTE* line1 = line0 + pitch;
        for (int x = 0; x < visW; ++x) {
            if constexpr (Mode == 0) {
                StoreLE16(line0 + x * 2, static_cast<std::uint16_t>(row.w0[x]));
            } else if constexpr (Mode == 1) {
                StoreLE32(line0 + x * 4, row.w0[x]);
                StoreLE32(line1 + x * 4, row.w1[x]);
            } else if constexpr (Mode == 2) {
                StoreLE32(line0 + x * 4, row.w0[x]);
            } else {
                StoreLE32(line0 + x * 4, row.w0[x]);
                StoreLE32(line1 + x * 4, row.w0[x]);
            }
        }
    }
}

template <bool Dither>
[[gnu::always_inline]] inline void WriteMacroblockWith(BYTE* base, int visW, int visH) {
    const DWORD flags = g_Output.flags;
    if (flags & DDV_OUT_DOUBLE_DITHER)
        WriteMacroblockIn<1, Dither>(base, visW, visH);
    else if (flags & DDV_OUT_DOUBLE_WIDTH)
        WriteMacroblockIn<2, Dither>(base, visW, visH);
    else if (flags & DDV_OUT_DOUBLE)
        WriteMacroblockIn<3, Dither>(base, visW, visH);
    else
        WriteMacroblockIn<0, Dither>(base, visW, visH);
}

QUOR_VECTOR_CLONES void WriteMacroblock(BYTE* base, int visW, int visH) {
    if (g_Output.dither)
        WriteMacroblockWith<true>(base, visW, visH);
    else
        WriteMacroblockWith<false>(base, visW, visH);
}

// Decodes (or with `output` null only updates the store of) the frame whose
// tokens are in the decoder's buffer.
QUOR_VECTOR_CLONES bool DecodeMacroblocks(CDdvDecoder* d, DWORD tokenCount, BYTE* output) {
    const bool keepLevels = d->m_dwStoreStride != 0;
    const std::uint16_t* tokens = d->m_pTokens.get();
    DWORD cursor = 0;
    const int width = static_cast<int>(d->m_Video.dwWidth);
    const int height = static_cast<int>(d->m_Video.dwHeight);
    for (int col = 0; col < d->m_nMbCols; ++col) {
        for (int row = 0; row < d->m_nMbRows; ++row) {
            // The store holds the macroblocks that the tokens can reach.
            const std::size_t macroblock = static_cast<std::size_t>(col) * d->m_nMbRows + row;
            if (keepLevels && macroblock >= d->m_nStoreMacroblocks)
                return cursor >= tokenCount;
            std::int32_t* store = d->m_pStore.get() + macroblock * 6 * d->m_dwStoreStride;
            for (int b = 0; b < 6; ++b) {
                const bool luma = b >= 2;
                const EBlockResult r =
                    DecodeBlock(tokens, tokenCount, &cursor, store,
                                luma ? g_Output.lumaQuant : g_Output.chromaQuant, luma, keepLevels);
                if (r == BLOCK_BAD)
                    return false;
                if (r == BLOCK_NONE)
                    return true; // the frame's stream ended early: the rest stays as it was
                if (output)
                    InverseTransform(store, g_Output.blocks[b]);
                store += d->m_dwStoreStride;
            }
            if (output) {
                const int x0 = col * 16;
                const int y0 = row * 16;
                BYTE* base = output + static_cast<std::ptrdiff_t>(row) * g_Output.rowStep * g_Output.pitch +
                             static_cast<std::ptrdiff_t>(col) * g_Output.columnStep;
                WriteMacroblock(base, std::min(16, width - x0), std::min(16, height - y0));
            }
        }
    }
    return true;
}

// Expands the tokens and refreshes the quantiser tables. False when damaged.
bool PrepareFrame(CDdvDecoder* d, DWORD* tokenCount) {
    const std::int32_t scale = DdvExpandTokens(d, tokenCount);
    if (scale < 0)
        return false;
    if (scale != g_Output.quantScale)
        RebuildQuantTables(scale);
    return true;
}

} // namespace

// ---- Bitstream ----

namespace {

// Reads 16-bit little-endian words, each from its most significant bit down.
// Past the end of the data it reads zeros and counts them, so that the caller
// can tell an overread from a good stream.
class CWordBitReader {
public:
    CWordBitReader(const BYTE* data, DWORD size) : m_pData(data), m_dwSize(size) {}

    void Refill() {
        while (m_nCount <= 48) {
            // A last odd byte reads as a word with a zero high byte; past the end, zero.
            std::uint32_t word = 0;
            if (m_dwPos + 1 < m_dwSize)
                word = LoadLE16(m_pData + m_dwPos);
            else if (m_dwPos < m_dwSize)
                word = m_pData[m_dwPos];
            m_dwPos += 2;
            m_qwBits |= static_cast<std::uint64_t>(word) << (48 - m_nCount);
            m_nCount += 16;
        }
    }
    // Up to 32 bits; call Refill first so that enough bits are held.
    std::uint32_t Peek(int n) const { return static_cast<std::uint32_t>(m_qwBits >> (64 - n)); }
    void Skip(int n) {
        m_qwBits <<= n;
        m_nCount -= n;
    }
    std::uint32_t Read(int n) {
        const std::uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    // True when more bits were used than the data holds.
    bool Overread() const {
        return static_cast<std::uint64_t>(m_dwPos) * 8 - static_cast<std::uint64_t>(m_nCount) >
               static_cast<std::uint64_t>(m_dwSize) * 8;
    }

private:
    const BYTE* m_pData;
    DWORD m_dwSize;
    DWORD m_dwPos = 0;
    std::uint64_t m_qwBits = 0;
    int m_nCount = 0;
};

} // namespace

std::int32_t DdvExpandTokens(CDdvDecoder* d, DWORD* tokenCount) {
    *tokenCount = 0;
    if (!d->m_pVideoPart || d->m_dwVideoPartSize < 2)
        return -1;
    const BYTE* part = d->m_pVideoPart;
    const std::int32_t scale = LoadLE16(part);
    CWordBitReader reader(part + 2, d->m_dwVideoPartSize - 2);
    const TCodeTables& tables = CodeTables();
    std::uint16_t* tokens = d->m_pTokens.get();
    const DWORD capacity = d->m_dwTokenCapacity;
    DWORD n = 0;

    reader.Refill();
    if (n >= capacity)
        return -1;
    tokens[n++] = static_cast<std::uint16_t>(reader.Read(11));
    for (;;) {
        reader.Refill();
        const TCodeGroup& g = tables.groups[reader.Peek(13)];
        if (g.end == GROUP_LONG) {
            const TLongCode& lc = tables.longCodes[reader.Peek(17) & 0x1FF];
            if (lc.length == 0)
                return -1;
            reader.Skip(8 + lc.length);
            if (n >= capacity)
                return -1;
            tokens[n++] = lc.token;
        } else {
            if (g.length == 0)
                return -1;
            reader.Skip(g.length);
            if (n + g.count > capacity)
                return -1;
            for (int k = 0; k < g.count; ++k)
                tokens[n++] = g.tokens[k];
            if (g.end == GROUP_EOB) {
                const std::uint32_t raw = reader.Read(11);
                if (raw == kDdvEndOfFrame) {
                    if (reader.Overread())
                        return -1;
                    break;
                }
                if (n >= capacity)
                    return -1;
                tokens[n++] = static_cast<std::uint16_t>(raw);
            } else if (g.end == GROUP_ESCAPE) {
                if (n >= capacity)
                    return -1;
                tokens[n++] = static_cast<std::uint16_t>(reader.Read(16));
            }
        }
        if (reader.Overread())
            return -1;
    }
    *tokenCount = n;
    return scale;
}

// ---- Entry points ----

void DdvSetOutputFormat(LONG pitch, int pixelFormat, DWORD flags) {
    tagDdvOutput& o = g_Output;
    o.pitch = pitch;
    o.flags = flags;
    o.pixelFormat =
        (pixelFormat >= DDV_PIXEL_RGB555 && pixelFormat <= DDV_PIXEL_BGR565) ? pixelFormat : DDV_PIXEL_RGB555;
    // A doubled picture takes twice the room in both directions; the 2 by 2
    // dither mode does too, so it steps like the doubled mode.
    const bool doubleWidth = (flags & (DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE_WIDTH | DDV_OUT_DOUBLE)) != 0;
    const bool doubleHeight = (flags & (DDV_OUT_DOUBLE_DITHER | DDV_OUT_DOUBLE)) != 0;
    o.columnStep = doubleWidth ? 64 : 32;
    o.rowStep = doubleHeight ? 32 : 16;

    int redShift = 10, greenShift = 5, blueShift = 0;
    switch (o.pixelFormat) {
    case DDV_PIXEL_RGB565:
        redShift = 11, greenShift = 6, blueShift = 0;
        break;
    case DDV_PIXEL_BGR555:
        redShift = 0, greenShift = 5, blueShift = 10;
        break;
    case DDV_PIXEL_BGR565:
        redShift = 0, greenShift = 6, blueShift = 11;
        break;
    default:
        break;
    }
    o.redShift = redShift;
    o.greenShift = greenShift;
    o.blueShift = blueShift;
    o.dither = (flags & (DDV_OUT_DOUBLE_DITHER | DDV_OUT_DITHER_TABLES)) != 0;
    o.formatSet = true;
    CodeTables();
}

BOOL DdvDecodeFrame(CDdvDecoder* d, void* destination) {
    if (!d || !d->m_bHasVideo)
        return 0;
    ++d->m_dwFramesDecoded;
    if (!d->m_pVideoPart)
        return 0;
    DWORD tokenCount = 0;
    // A pitch shorter than one output row would run each row into the next
    // and the last past the picture's area.
    const std::int64_t rowBytes =
        static_cast<std::int64_t>(d->m_Video.dwWidth) * 2 * (g_Output.columnStep == 64 ? 2 : 1);
    const bool draw = g_Output.formatSet && destination != nullptr && g_Output.pitch >= rowBytes;
    if (!PrepareFrame(d, &tokenCount) ||
        !DecodeMacroblocks(d, tokenCount, draw ? static_cast<BYTE*>(destination) : nullptr)) {
        d->m_bDamaged = true;
        return 0;
    }
    return draw ? 1 : 0;
}

BOOL DdvSkipFrame(CDdvDecoder* d) {
    if (!d || !d->m_bHasVideo)
        return 0;
    ++d->m_dwFramesDecoded;
    // Only a frame whose successor builds on it needs its levels.
    if (d->m_dwStoreStride == 0 || d->m_dwFramesDecoded % d->m_Video.dwKeyInterval == 0)
        return 1;
    if (!d->m_pVideoPart)
        return 0;
    DWORD tokenCount = 0;
    if (!PrepareFrame(d, &tokenCount) || !DecodeMacroblocks(d, tokenCount, nullptr)) {
        d->m_bDamaged = true;
        return 0;
    }
    return 1;
}

void DdvResetVideoState() {
    g_Output = tagDdvOutput{};
}
