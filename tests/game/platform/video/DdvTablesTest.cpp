// Known values of the codec's fixed tables, written down independently of the
// tables themselves, so that a wrong entry shared by encoder and decoder shows.
#include "game/platform/video/DdvTables.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

TEST(DdvTables, ZigZagIsTheStandardScan) {
    const int start[] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(kDdvZigZag[k], start[k]) << k;
    EXPECT_EQ(kDdvZigZag[35], 56);
    EXPECT_EQ(kDdvZigZag[62], 62);
    EXPECT_EQ(kDdvZigZag[63], 63);
    std::set<int> seen(std::begin(kDdvZigZag), std::end(kDdvZigZag));
    EXPECT_EQ(seen.size(), 64u);
}

TEST(DdvTables, QuantisationMatricesAreTransposedPublishedTables) {
    // Published luminance table: row 0 is 16 11 10 16 24 40 51 61, column 0 is
    // 16 12 14 14 18 24 49 72; the last entry 99.
    EXPECT_EQ(DdvBaseQuant(true, 0), 16);
    EXPECT_EQ(DdvBaseQuant(true, 1), 12); // row 0, column 1 <- published row 1, column 0
    EXPECT_EQ(DdvBaseQuant(true, 8), 11); // row 1, column 0 <- published row 0, column 1
    EXPECT_EQ(DdvBaseQuant(true, 7), 72);
    EXPECT_EQ(DdvBaseQuant(true, 56), 61);
    EXPECT_EQ(DdvBaseQuant(true, 6 * 8 + 5), 113); // published row 5, column 6
    EXPECT_EQ(DdvBaseQuant(true, 63), 99);
    // Published chrominance table: row 0 is 17 18 24 47 99 ...
    EXPECT_EQ(DdvBaseQuant(false, 0), 17);
    EXPECT_EQ(DdvBaseQuant(false, 1), 18);
    EXPECT_EQ(DdvBaseQuant(false, 9), 21);
    EXPECT_EQ(DdvBaseQuant(false, 3 * 8 + 1), 66);
    EXPECT_EQ(DdvBaseQuant(false, 4), 99);
}

TEST(DdvTables, RunLevelCodesPinnedValues) {
    struct Pin {
        int run, level, length;
        unsigned bits;
    };
    // Codes without the sign bit.
    const Pin pins[] = {
        {0, 1, 2, 0b11},
        {1, 1, 3, 0b011},
        {0, 2, 4, 0b0100},
        {2, 1, 4, 0b0101},
        {0, 3, 5, 0b00101},
        {4, 1, 5, 0b00110},
        {0, 5, 8, 0b00100110},
        {13, 1, 8, 0b00100000},
        {16, 1, 10, 0b0000001000},
        {0, 8, 12, 0b000000011101},
        {21, 1, 12, 0b000000010110},
        {0, 12, 13, 0b0000000011010},
        {0, 16, 14, 0b00000000011111},
        {0, 40, 15, 0b000000000010000},
        {1, 14, 15, 0b000000000011001},
        {1, 18, 16, 0b0000000000010000},
        {31, 1, 16, 0b0000000000011011},
    };
    for (const Pin& p : pins) {
        bool found = false;
        for (const DdvRunLevelCode& c : kDdvRunLevelCodes) {
            if (c.run == p.run && c.level == p.level) {
                EXPECT_EQ(c.length, p.length) << p.run << "/" << p.level;
                EXPECT_EQ(c.bits, p.bits) << p.run << "/" << p.level;
                found = true;
            }
        }
        EXPECT_TRUE(found) << p.run << "/" << p.level;
    }
    EXPECT_EQ(kDdvRunLevelCodeCount, 111);
    EXPECT_EQ(kDdvCodeEndOfBlock, 0b10);
    EXPECT_EQ(kDdvCodeEscape, 0b000001);
}

TEST(DdvTables, RunLevelCodesFormACompletePrefixCode) {
    // With the end of block and the escape, the codes (each with its sign bit)
    // fill the whole code space except the 12-zero prefix, and no code is the
    // prefix of another.
    std::vector<std::pair<unsigned, int>> codes = {{kDdvCodeEndOfBlock, 2}, {kDdvCodeEscape, 6}};
    std::set<std::pair<int, int>> pairs;
    for (const DdvRunLevelCode& c : kDdvRunLevelCodes) {
        codes.push_back({static_cast<unsigned>(c.bits) << 1, c.length + 1});
        codes.push_back({(static_cast<unsigned>(c.bits) << 1) | 1, c.length + 1});
        pairs.insert({c.run, c.level});
    }
    EXPECT_EQ(pairs.size(), 111u);
    std::uint64_t sum = 0; // in units of 2^-17
    for (auto& [bits, len] : codes)
        sum += 1ull << (17 - len);
    EXPECT_EQ(sum, (1ull << 17) - (1ull << 5));
    for (auto& [a, la] : codes) {
        for (auto& [b, lb] : codes) {
            if (la < lb) {
                EXPECT_NE(b >> (lb - la), a) << "prefix clash";
            }
        }
    }
}

TEST(DdvTables, TokensAndCompanding) {
    EXPECT_EQ(DdvMakeToken(63, -512), kDdvTokenEndOfBlock);
    EXPECT_EQ(DdvMakeToken(31, 31), kDdvTokenEscape);
    EXPECT_EQ(DdvTokenRun(DdvMakeToken(5, -3)), 5);
    EXPECT_EQ(DdvTokenLevel(DdvMakeToken(5, -3)), -3);
    EXPECT_EQ(DdvTokenLevel(DdvMakeToken(0, 511)), 511);

    EXPECT_EQ(DdvBitLength(0), 0);
    EXPECT_EQ(DdvBitLength(1), 1);
    EXPECT_EQ(DdvBitLength(3), 2);
    EXPECT_EQ(DdvBitLength(128), 8);
    EXPECT_EQ(DdvBitLength(255), 8);

    EXPECT_EQ(DdvCompress(300), 331);
    EXPECT_EQ(DdvCompress(-300), -331);
    EXPECT_EQ(DdvCompress(100), 100);
    EXPECT_EQ(DdvExpand(331), 301);
    EXPECT_EQ(DdvExpand(-331), -301);
    EXPECT_EQ(DdvExpand(100), 100);
    EXPECT_EQ(DdvExpand(DdvCompress(32767)), 32576);
    // Far outside the 16-bit range nothing is left in the low 16 bits.
    EXPECT_EQ(DdvExpand(1 << 20), 0);
    for (int x = -32767; x <= 32767; x += 7) {
        const int back = DdvExpand(DdvCompress(x));
        EXPECT_LE(std::abs(back - x), std::abs(x) / 64 + 1) << x;
    }
}
