#include "engine/core/Rnd.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

// ---- CRCRnd ----

TEST(RndTest, RCRndStatesFollowTheSixteenBitRecurrence) {
    struct Case {
        WORD multiplier, increment;
        DWORD seed;
        std::vector<WORD> states;
    };
    const Case cases[] = {
        {3, 7, 0, {7, 28, 91, 280, 847}},  {3, 7, 0xFFFF, {4, 19}}, // 3 * 65535 + 7 wraps to 4
        {3, 7, 0x10005, {22, 73}}, // only the low 16 bits of a seed are the state
        {0x41C6, 0x3039, 0x1234, {30833}}, {1, 0, 500, {500, 500}},
    };
    for (const Case& c : cases) {
        CRCRnd rnd(c.multiplier, c.increment);
        rnd.SetSeed(c.seed);
        for (WORD expected : c.states) {
            EXPECT_EQ(rnd.RandomCode(), expected) << "seed " << c.seed;
            EXPECT_EQ(rnd.GetSeed(), expected);
        }
    }
    CRCRnd defaults;
    defaults.SetSeed(0u);
    EXPECT_EQ(defaults.RandomCode(), 7);
}

TEST(RndTest, RCRndGetOfFullSixteenBitRangeIsTheState) {
    CRCRnd rnd;
    rnd.SetSeed(0u);
    for (LONG expected : {7, 28, 91, 280, 847})
        EXPECT_EQ(rnd.Get(0, 65535), expected);
    // 43688 leads to the state 65535: the product 65535 * 65535 does not fit a
    // signed 32-bit number, and the result must still be the state.
    rnd.SetSeed(43688u);
    EXPECT_EQ(rnd.Get(0, 65535), 65535);
    EXPECT_EQ(rnd.GetSeed(), 65535u);
}

TEST(RndTest, RCRndGetScalesAndRoundsToTheNearestStep) {
    // Multiplier 1 and increment 0 keep the state at the seed, so each case
    // names the raw value directly.
    struct Case {
        LONG lo, hi;
        DWORD raw;
        LONG expected;
    };
    const Case cases[] = {
        {0, 2, 0, 0},
        {0, 2, 16383, 0},
        {0, 2, 16384, 1}, // remainder 32768 > 32767 rounds up
        {0, 2, 49151, 1}, // remainder 32767 does not
        {0, 2, 49152, 2},
        {0, 2, 65535, 2},
        {2, 0, 49152, 2}, // ends exchanged
        {-50, 50, 0, -50},
        {-50, 50, 65535, 50},
        {INT_MIN, INT_MAX, 0, INT_MIN},
        {INT_MIN, INT_MAX, 1, -2147418111},
        {INT_MIN, INT_MAX, 32768, 32768},
        {INT_MIN, INT_MAX, 65534, 2147418110},
        {INT_MIN, INT_MAX, 65535, INT_MAX},
        {INT_MAX, INT_MIN, 65535, INT_MAX},
        {7, 7, 12345, 7},
    };
    for (const Case& c : cases) {
        CRCRnd rnd(1, 0);
        rnd.SetSeed(c.raw);
        EXPECT_EQ(rnd.Get(c.lo, c.hi), c.expected) << c.lo << ".." << c.hi << " raw " << c.raw;
    }
}

TEST(RndTest, RCRndSequenceOfMixedRanges) {
    CRCRnd rnd;
    rnd.SetSeed(0u);
    EXPECT_EQ(rnd.Get(0, 10000), 1);
    EXPECT_EQ(rnd.Get(10000, 0), 4);
    EXPECT_EQ(rnd.Get(-50, 50), -50);
    EXPECT_EQ(rnd.Get(1, 6), 1);
    EXPECT_EQ(rnd.Get(3, 3), 3); // equal ends do not advance the state
    EXPECT_EQ(rnd.GetSeed(), 280u);
}

TEST(RndTest, SeedFromBytesTakesTheFirstLittleEndianWord) {
    const std::uint8_t bytes[] = {0x34, 0x12, 0x00, 0x80, 0xFF, 0xFF};
    CRCRnd rnd;
    rnd.SetSeed(bytes, sizeof bytes);
    EXPECT_EQ(rnd.GetSeed(), 0x80001234u);
    rnd.SetSeed(bytes, 2); // a short block is padded with zeros, never overread
    EXPECT_EQ(rnd.GetSeed(), 0x1234u);
    rnd.SetSeed(nullptr, 4);
    EXPECT_EQ(rnd.GetSeed(), 0u);

    CStdRnd std;
    std.SetSeed(bytes, 3);
    EXPECT_EQ(std.GetSeed(), 0x1234u);

    CParityRnd parity;
    parity.SetSeed(666u);
    parity.SetSeed(bytes, sizeof bytes); // seeded by number only
    EXPECT_EQ(parity.GetSeed(), 666u);
}

// ---- CParityRnd ----

TEST(RndTest, ParityRndSequenceFromSeed666) {
    CParityRnd rnd;
    EXPECT_EQ(rnd.GetSeed(), 0u);
    rnd.SetSeed(666u);
    const DWORD expected[] = {0xF5A,      0x23DA,     0xC8DA,     0x2B2DA,    0xFAEDA,
                              0x21E6DA,   0xC456DA,   0x299F6DA,  0xF5436DA,  0x23F8B6DA,
                              0xC813B6D8, 0xB069B6D5, 0xA175B6F7, 0xC73DB612, 0x928DB469};
    for (DWORD value : expected) {
        EXPECT_EQ(rnd.Random(), value);
        EXPECT_EQ(rnd.GetSeed(), value);
    }
}

// The register stepped one bit at a time, as the generator is defined.
DWORD ParityStepByBit(DWORD seed) {
    DWORD x = seed + 1;
    for (int i = 0; i < 32; ++i) {
        x <<= 1;
        x |= ((x >> 31) ^ (x >> 30)) & 1;
    }
    return x;
}

TEST(RndTest, ParityRndMatchesTheBitByBitRegister) {
    // Chained outputs from many seeds, and seeds with every single bit, every
    // pair of neighbouring bits and the extremes.
    std::vector<DWORD> seeds = {0, 1, 2, 3, 666, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    for (int b = 0; b < 32; ++b) {
        seeds.push_back(DWORD{1} << b);
        seeds.push_back(DWORD{3} << b);
        seeds.push_back(~(DWORD{1} << b));
    }
    DWORD mix = 12345;
    for (int i = 0; i < 2000; ++i) {
        mix = mix * 1664525u + 1013904223u;
        seeds.push_back(mix);
    }
    for (DWORD seed : seeds) {
        CParityRnd rnd;
        rnd.SetSeed(seed);
        DWORD expected = seed;
        for (int step = 0; step < 50; ++step) {
            expected = ParityStepByBit(expected);
            ASSERT_EQ(rnd.Random(), expected) << "seed " << seed << " step " << step;
        }
    }
}

TEST(RndTest, ParityRndWrapsAtThirtyTwoBits) {
    struct Case {
        DWORD seed, next;
    };
    const Case cases[] = {{0, 6}, {0xFFFFFFFF, 0}, {0xFFFFFFFE, 2}};
    for (const Case& c : cases) {
        CParityRnd rnd;
        rnd.SetSeed(c.seed);
        EXPECT_EQ(rnd.Random(), c.next) << c.seed;
    }
}

TEST(RndTest, ParityRndGetRules) {
    CParityRnd rnd;
    rnd.SetSeed(666u);
    EXPECT_EQ(rnd.Get(5, 5), 5);
    EXPECT_EQ(rnd.Get(10, 3), 10);
    EXPECT_EQ(rnd.GetSeed(), 666u); // neither advanced the sequence

    for (LONG expected : {30, 78, 18, 58, 2, 86, 90, 34})
        EXPECT_EQ(rnd.Get(0, 99), expected);

    // The full range takes no remainder (its span of 2^32 does not fit 32 bits).
    rnd.SetSeed(666u);
    EXPECT_EQ(rnd.Get(INT_MIN, INT_MAX), INT_MIN + 0xF5A);
    rnd.SetSeed(666u);
    EXPECT_EQ(rnd.Get(-1, 0), -1 + 0xF5A % 2);
    EXPECT_EQ(rnd.Get(INT_MAX - 1, INT_MAX), INT_MAX - 1 + 0x23DA % 2);
}

TEST(RndTest, ParityRndResetStartsTheSequenceAgain) {
    CParityRnd rnd;
    rnd.SetSeed(666u);
    rnd.Random();
    rnd.Random();
    rnd.Reset();
    EXPECT_EQ(rnd.GetSeed(), 666u);
    EXPECT_EQ(rnd.Random(), 0xF5Au);

    CParityRnd copy(rnd);
    EXPECT_EQ(copy.Random(), rnd.Random());
    copy.Reset();
    EXPECT_EQ(copy.Random(), 0xF5Au);

    CParityRnd assigned;
    assigned = rnd;
    EXPECT_EQ(assigned.GetSeed(), rnd.GetSeed());

    // Randomize seeds from the sequence itself: reproducible too.
    CParityRnd a, b;
    a.SetSeed(666u);
    b.SetSeed(666u);
    a.Randomize();
    b.Randomize();
    EXPECT_EQ(a.GetSeed(), 0xF5Au);
    EXPECT_EQ(a.Random(), b.Random());
}

// ---- CStdRnd ----

TEST(RndTest, StdRndStaysInRangeAndRepeatsWithTheSameSeed) {
    CStdRnd rnd;
    rnd.SetSeed(1234u);
    std::vector<LONG> first;
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const LONG v = rnd.Get(10, 3);
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 10);
        sawLow |= v == 3;
        sawHigh |= v == 10;
        first.push_back(v);
    }
    EXPECT_TRUE(sawLow);
    EXPECT_TRUE(sawHigh);
    for (int i = 0; i < 200; ++i) {
        const LONG v = rnd.Get(INT_MIN, INT_MAX);
        (void)v; // any value is in range; the sanitizers check the arithmetic
    }

    rnd.Reset();
    EXPECT_EQ(rnd.GetSeed(), 1234u);
    for (LONG expected : first)
        ASSERT_EQ(rnd.Get(10, 3), expected);

    CRnd& base = rnd;
    EXPECT_EQ(base.Get(4, 4), 4);
}

} // namespace
