// Picture decoding of .ddv movies: the coefficient bitstream, run/level tokens,
// dequantisation with delta coding across a key-frame group, the integer
// inverse DCT and the table-driven conversion to 16-bit pixels.
#include "engine/core/ByteOrder.h"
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
    // Colour tables for indexes -512 to 511: two words, each two pixels.
    std::uint32_t red[1024][2];
    std::uint32_t green[1024][2];
    std::uint32_t blue[1024][2];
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

void BuildColourTable(std::uint32_t (*table)[2], int shift, bool dither) {
    for (int i = -512; i < 512; ++i) {
        std::uint32_t v, a, b, c;
        if (i < 0) {
            v = a = b = c = 0;
        } else if (i > 255) {
            v = a = b = c = 31;
        } else {
            v = static_cast<std::uint32_t>(i >> 3);
            a = b = c = v;
            if (dither && v < 31) {
                const int f = (i >> 1) & 3;
                if (f >= 1)
                    a = v + 1;
                if (f >= 2)
                    b = v + 1;
                if (f == 3)
                    c = v + 1;
            }
        }
        table[i + 512][0] = (b << (shift + 16)) | (v << shift);
        table[i + 512][1] = (c << (shift + 16)) | (a << shift);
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
        while (cur < count) {
            const std::uint16_t t = tokens[cur++];
            if (t == kDdvTokenEndOfBlock)
                break;
            const int run = DdvTokenRun(t);
            if (pos + run + 1 > 63) {
                result = BLOCK_BAD;
                break;
            }
            for (int k = 0; k < run; ++k)
                slots[kDdvZigZag[++pos]] = 0;
            ++pos;
            const std::int32_t level = DdvTokenLevel(t);
            const std::int32_t value = Dequantise(level, quant[pos]);
            slots[kDdvZigZag[pos]] =
                keepLevels ? static_cast<std::int32_t>((static_cast<std::uint32_t>(level) << 22) |
                                                       (static_cast<std::uint32_t>(value) & 0xFFFFu))
                           : value;
            if (pos == 63)
                break;
        }
        for (int k = pos + 1; k < 64; ++k)
            slots[kDdvZigZag[k]] = 0;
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

// The transform reads the low 16 bits of each slot as a signed value; the
// results are 64 samples in natural order.
void InverseTransform(const std::int32_t* slots, std::int32_t* out) {
    std::int16_t in[64];
    for (int k = 0; k < 64; ++k)
        in[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(slots[k]));
    std::int32_t work[64];
    for (int c = 0; c < 8; ++c) {
        if (slots[8 + c] == 0 && slots[16 + c] == 0 && slots[24 + c] == 0 && slots[32 + c] == 0 &&
            slots[40 + c] == 0 && slots[48 + c] == 0 && slots[56 + c] == 0) {
            const std::int32_t dc = in[c] * (1 << kPass1Bits);
            for (int r = 0; r < 8; ++r)
                work[r * 8 + c] = dc;
            continue;
        }
        Butterfly(in + c, 8, work + c, 8, kConstBits - kPass1Bits);
    }
    for (int r = 0; r < 8; ++r)
        Butterfly(work + r * 8, 1, out + r * 8, 1, kConstBits + kPass1Bits + 3);
}

// ---- Colour conversion and output ----

inline int ClampIndex(std::int32_t i) {
    return std::clamp(i, -512, 511) + 512;
}

// Writes the current macroblock at `base`, `visW` by `visH` luma pixels of it
// (16 by 16 unless it lies on the picture's right or lower edge).
void WriteMacroblock(BYTE* base, int visW, int visH) {
    const tagDdvOutput& o = g_Output;
    const std::int32_t* uBlock = o.blocks[0];
    const std::int32_t* vBlock = o.blocks[1];
    const LONG pitch = o.pitch;
    int mode = 0;
    if (o.flags & DDV_OUT_DOUBLE_DITHER)
        mode = 1;
    else if (o.flags & DDV_OUT_DOUBLE_WIDTH)
        mode = 2;
    else if (o.flags & DDV_OUT_DOUBLE)
        mode = 3;

    for (int cy = 0; cy < 8; ++cy) {
        for (int cx = 0; cx < 8; ++cx) {
            const std::int32_t u = uBlock[cy * 8 + cx];
            const std::int32_t v = vBlock[cy * 8 + cx];
            const std::int32_t rOff = 2 * v;
            const std::int32_t gOff = -v + ((-u) >> 1);
            const std::int32_t bOff = 2 * u;
            for (int dy = 0; dy < 2; ++dy) {
                const int y = cy * 2 + dy;
                if (y >= visH)
                    break;
                const std::int32_t* lumaRow = o.blocks[2 + (y >= 8 ? 2 : 0)] + (y & 7) * 8;
                for (int dx = 0; dx < 2; ++dx) {
                    const int x = cx * 2 + dx;
                    if (x >= visW)
                        break;
                    const std::int32_t yv = lumaRow[(x >= 8 ? 64 : 0) + (x & 7)];
                    const int ri = ClampIndex(yv + rOff);
                    const int gi = ClampIndex(yv + gOff);
                    const int bi = ClampIndex(yv + bOff);
                    const std::uint32_t w0 = o.red[ri][0] | o.green[gi][0] | o.blue[bi][0];
                    switch (mode) {
                    case 0:
                        StoreLE16(base + y * pitch + x * 2, w0);
                        break;
                    case 1: {
                        const std::uint32_t w1 = o.red[ri][1] | o.green[gi][1] | o.blue[bi][1];
                        StoreLE32(base + 2 * y * pitch + x * 4, w0);
                        StoreLE32(base + (2 * y + 1) * pitch + x * 4, w1);
                        break;
                    }
                    case 2:
                        StoreLE32(base + y * pitch + x * 4, w0);
                        break;
                    default:
                        StoreLE32(base + 2 * y * pitch + x * 4, w0);
                        StoreLE32(base + (2 * y + 1) * pitch + x * 4, w0);
                        break;
                    }
                }
            }
        }
    }
}

// Decodes (or with `output` null only updates the store of) the frame whose
// tokens are in the decoder's buffer.
bool DecodeMacroblocks(CDdvDecoder* d, DWORD tokenCount, BYTE* output) {
    const bool keepLevels = d->m_dwStoreStride != 0;
    const std::uint16_t* tokens = d->m_pTokens.get();
    DWORD cursor = 0;
    const int width = static_cast<int>(d->m_Video.dwWidth);
    const int height = static_cast<int>(d->m_Video.dwHeight);
    for (int col = 0; col < d->m_nMbCols; ++col) {
        for (int row = 0; row < d->m_nMbRows; ++row) {
            std::int32_t* store = d->m_pStore.get() +
                                  static_cast<std::size_t>(col * d->m_nMbRows + row) * 6 * d->m_dwStoreStride;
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
    const DWORD capacity = d->m_Video.dwTokenCapacity;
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
    const bool dither = (flags & (DDV_OUT_DOUBLE_DITHER | DDV_OUT_DITHER_TABLES)) != 0;
    BuildColourTable(o.red, redShift, dither);
    BuildColourTable(o.green, greenShift, dither);
    BuildColourTable(o.blue, blueShift, dither);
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
