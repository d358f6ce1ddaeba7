// Fixed tables of the .ddv movie codec: the zig-zag scan, the base quantisation
// matrices, the run/level code table of the coefficients and the companding
// pair of the sound codec. Both the decoder and the movie encoder of tools/ddv
// read them from here; tests pin known values of each so that a wrong entry
// cannot hide by being shared.
#pragma once

#include <cstdint>

// Natural (row-major, row = vertical frequency) index of each zig-zag position.
inline constexpr std::uint8_t kDdvZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Luminance and chrominance quantisation matrices in the published row-major
// layout. The codec uses them transposed (see DdvBaseQuant).
inline constexpr std::uint8_t kDdvLumaQuantPublished[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  //
    12, 12, 14, 19, 26,  58,  60,  55,  //
    14, 13, 16, 24, 40,  57,  69,  56,  //
    14, 17, 22, 29, 51,  87,  80,  62,  //
    18, 22, 37, 56, 68,  109, 103, 77,  //
    24, 35, 55, 64, 81,  104, 113, 92,  //
    49, 64, 78, 87, 103, 121, 120, 101, //
    72, 92, 95, 98, 112, 100, 103, 99,  //
};
inline constexpr std::uint8_t kDdvChromaQuantPublished[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, //
    18, 21, 26, 66, 99, 99, 99, 99, //
    24, 26, 56, 99, 99, 99, 99, 99, //
    47, 66, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, //
};

// Base quantiser of a coefficient slot (natural index): the published value
// with row and column swapped.
constexpr int DdvBaseQuant(bool luma, int naturalIndex) {
    const int r = naturalIndex >> 3;
    const int c = naturalIndex & 7;
    return luma ? kDdvLumaQuantPublished[c * 8 + r] : kDdvChromaQuantPublished[c * 8 + r];
}

// Tokens: bits 15..10 run, bits 9..0 level (10-bit two's complement).
inline constexpr std::uint16_t kDdvTokenEndOfBlock = 0xFE00;
inline constexpr std::uint16_t kDdvTokenEscape = 0x7C1F;
// The 11 raw bits after an end of block that end the frame.
inline constexpr std::uint32_t kDdvEndOfFrame = 0x3FF;

constexpr std::uint16_t DdvMakeToken(int run, int level) {
    return static_cast<std::uint16_t>(((run & 63) << 10) | (level & 0x3FF));
}
constexpr int DdvTokenRun(std::uint16_t token) {
    return token >> 10;
}
constexpr int DdvTokenLevel(std::uint16_t token) {
    const int l = token & 0x3FF;
    return l >= 512 ? l - 1024 : l;
}

// One variable-length code of the coefficient table: `bits` holds the code
// (without its sign bit) in its low `length` bits; the sign bit follows the
// code, 1 for a negative level.
struct DdvRunLevelCode {
    std::uint16_t bits;
    std::uint8_t length;
    std::uint8_t run;
    std::uint8_t level;
};

// End of block "10", escape "000001" (then 16 literal bits: the token).
inline constexpr std::uint16_t kDdvCodeEndOfBlock = 0b10;
inline constexpr int kDdvCodeEndOfBlockLength = 2;
inline constexpr std::uint16_t kDdvCodeEscape = 0b000001;
inline constexpr int kDdvCodeEscapeLength = 6;

// Run/level codes of the coefficients after the first (the "11s" form of
// run 0, level 1). Sorted by length.
inline constexpr DdvRunLevelCode kDdvRunLevelCodes[] = {
    {0b11, 2, 0, 1},
    {0b011, 3, 1, 1},
    {0b0100, 4, 0, 2},
    {0b0101, 4, 2, 1},
    {0b00101, 5, 0, 3},
    {0b00111, 5, 3, 1},
    {0b00110, 5, 4, 1},
    {0b000110, 6, 1, 2},
    {0b000111, 6, 5, 1},
    {0b000101, 6, 6, 1},
    {0b000100, 6, 7, 1},
    {0b0000110, 7, 0, 4},
    {0b0000100, 7, 2, 2},
    {0b0000111, 7, 8, 1},
    {0b0000101, 7, 9, 1},
    {0b00100110, 8, 0, 5},
    {0b00100001, 8, 0, 6},
    {0b00100101, 8, 1, 3},
    {0b00100100, 8, 3, 2},
    {0b00100111, 8, 10, 1},
    {0b00100011, 8, 11, 1},
    {0b00100010, 8, 12, 1},
    {0b00100000, 8, 13, 1},
    {0b0000001010, 10, 0, 7},
    {0b0000001100, 10, 1, 4},
    {0b0000001011, 10, 2, 3},
    {0b0000001111, 10, 4, 2},
    {0b0000001001, 10, 5, 2},
    {0b0000001110, 10, 14, 1},
    {0b0000001101, 10, 15, 1},
    {0b0000001000, 10, 16, 1},
    {0b000000011101, 12, 0, 8},
    {0b000000011000, 12, 0, 9},
    {0b000000010011, 12, 0, 10},
    {0b000000010000, 12, 0, 11},
    {0b000000011011, 12, 1, 5},
    {0b000000010100, 12, 2, 4},
    {0b000000011100, 12, 3, 3},
    {0b000000010010, 12, 4, 3},
    {0b000000011110, 12, 6, 2},
    {0b000000010101, 12, 7, 2},
    {0b000000010001, 12, 8, 2},
    {0b000000011111, 12, 17, 1},
    {0b000000011010, 12, 18, 1},
    {0b000000011001, 12, 19, 1},
    {0b000000010111, 12, 20, 1},
    {0b000000010110, 12, 21, 1},
    {0b0000000011010, 13, 0, 12},
    {0b0000000011001, 13, 0, 13},
    {0b0000000011000, 13, 0, 14},
    {0b0000000010111, 13, 0, 15},
    {0b0000000010110, 13, 1, 6},
    {0b0000000010101, 13, 1, 7},
    {0b0000000010100, 13, 2, 5},
    {0b0000000010011, 13, 3, 4},
    {0b0000000010010, 13, 5, 3},
    {0b0000000010001, 13, 9, 2},
    {0b0000000010000, 13, 10, 2},
    {0b0000000011111, 13, 22, 1},
    {0b0000000011110, 13, 23, 1},
    {0b0000000011101, 13, 24, 1},
    {0b0000000011100, 13, 25, 1},
    {0b0000000011011, 13, 26, 1},
    {0b00000000011111, 14, 0, 16},
    {0b00000000011110, 14, 0, 17},
    {0b00000000011101, 14, 0, 18},
    {0b00000000011100, 14, 0, 19},
    {0b00000000011011, 14, 0, 20},
    {0b00000000011010, 14, 0, 21},
    {0b00000000011001, 14, 0, 22},
    {0b00000000011000, 14, 0, 23},
    {0b00000000010111, 14, 0, 24},
    {0b00000000010110, 14, 0, 25},
    {0b00000000010101, 14, 0, 26},
    {0b00000000010100, 14, 0, 27},
    {0b00000000010011, 14, 0, 28},
    {0b00000000010010, 14, 0, 29},
    {0b00000000010001, 14, 0, 30},
    {0b00000000010000, 14, 0, 31},
    {0b000000000011000, 15, 0, 32},
    {0b000000000010111, 15, 0, 33},
    {0b000000000010110, 15, 0, 34},
    {0b000000000010101, 15, 0, 35},
    {0b000000000010100, 15, 0, 36},
    {0b000000000010011, 15, 0, 37},
    {0b000000000010010, 15, 0, 38},
    {0b000000000010001, 15, 0, 39},
    {0b000000000010000, 15, 0, 40},
    {0b000000000011111, 15, 1, 8},
    {0b000000000011110, 15, 1, 9},
    {0b000000000011101, 15, 1, 10},
    {0b000000000011100, 15, 1, 11},
    {0b000000000011011, 15, 1, 12},
    {0b000000000011010, 15, 1, 13},
    {0b000000000011001, 15, 1, 14},
    {0b0000000000010011, 16, 1, 15},
    {0b0000000000010010, 16, 1, 16},
    {0b0000000000010001, 16, 1, 17},
    {0b0000000000010000, 16, 1, 18},
    {0b0000000000010100, 16, 6, 3},
    {0b0000000000011010, 16, 11, 2},
    {0b0000000000011001, 16, 12, 2},
    {0b0000000000011000, 16, 13, 2},
    {0b0000000000010111, 16, 14, 2},
    {0b0000000000010110, 16, 15, 2},
    {0b0000000000010101, 16, 16, 2},
    {0b0000000000011111, 16, 27, 1},
    {0b0000000000011110, 16, 28, 1},
    {0b0000000000011101, 16, 29, 1},
    {0b0000000000011100, 16, 30, 1},
    {0b0000000000011011, 16, 31, 1},
};
inline constexpr int kDdvRunLevelCodeCount = sizeof(kDdvRunLevelCodes) / sizeof(kDdvRunLevelCodes[0]);

// Number of significant bits of a non-negative value (0 for 0).
constexpr int DdvBitLength(std::uint32_t v) {
    int n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

// Sound companding: a 16-bit sample to a signed log code and back. The
// exponent is the bit length of the magnitude's top part; values beyond the
// 16-bit range are handled by the same rule without limit so that a damaged
// stream cannot index out of any table.
constexpr std::int32_t DdvCompress(std::int32_t x) {
    const std::uint32_t m = x < 0 ? 0u - static_cast<std::uint32_t>(x) : static_cast<std::uint32_t>(x);
    const int e = DdvBitLength(m >> 7);
    const std::int32_t code = static_cast<std::int32_t>((m >> e) | (static_cast<std::uint32_t>(e) << 7));
    return x < 0 ? -code : code;
}

// Result kept to 16 bits (wrapping). Exponents of 18 and more leave nothing in
// the low 16 bits.
constexpr std::int16_t DdvExpand(std::int32_t y) {
    const std::uint32_t m = y < 0 ? 0u - static_cast<std::uint32_t>(y) : static_cast<std::uint32_t>(y);
    std::uint32_t e = m >> 7;
    if (e > 18)
        e = 18;
    std::uint32_t v = (m & 127u) << e;
    if (e >= 2)
        v += 1u << (e - 2);
    if (y < 0)
        v = 0u - v;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}
