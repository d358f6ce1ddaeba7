/*
 * Checks the string, memory and arithmetic helpers against fixed results, mostly at their limits:
 * a copy that fills its count, overlapping memory, a product beyond 32 bits, a gain that
 * saturates.
 */
#include "engine/core/StringUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(StringUtilTest, StrCopyNWritesNoNulAtTheLimit) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // Three characters use up the count, so buf[3] keeps its x and no terminator follows.
    StrCopyN(buf, "abc", 3);
    EXPECT_EQ(std::memcmp(buf, "abcx", 4), 0);
    StrCopyN(buf, "ab", 3);
    EXPECT_STREQ(buf, "ab");
}

TEST(StringUtilTest, Comparisons) {
    struct Case {
        const char* a;
        const char* b;
        // Characters compare as signed, so \xE9 sorts before a. Ignoring case folds to lower case:
        // [ (0x5B) is below a (0x61) but would be above A (0x41).
        int exact, noCase;
    } cases[] = {
        {"abc", "abc", 0, 0},  {"ABC", "abc", -1, 0}, {"abd", "abc", 1, 1},    {"ab", "abc", -1, -1},
        {"\xE9", "a", -1, -1}, {"[", "a", -1, -1},    {"Zed", "apple", -1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrCompare(c.a, c.b), c.exact) << c.a << " " << c.b;
        EXPECT_EQ(StrCompareNoCase(c.a, c.b), c.noCase) << c.a << " " << c.b;
    }
    EXPECT_EQ(StrCompareNoCaseN("DATA\\x", "data\\y", 5), 0);
    EXPECT_EQ(StrCompareNoCaseN("DATA\\x", "data\\y", 6), -1);
    // Memory compares as unsigned bytes, so 0xFF is above 0x02.
    EXPECT_EQ(MemCompare("\x01\xFF", "\x01\x02", 2), 1);
}

TEST(StringUtilTest, EditingRoutines) {
    char s[32] = "Peon 12 z";
    StrUpper(s);
    EXPECT_STREQ(s, "PEON 12 Z");
    StrAppend(s, "!");
    EXPECT_STREQ(s, "PEON 12 Z!");

    const char* path = "a\\b\\c";
    EXPECT_EQ(StrFindLastChar(path, '\\'), path + 3);
    EXPECT_EQ(StrFindLastChar(path, '/'), nullptr);

    unsigned char run[8] = {1, 2, 0, 0, 0, 0, 0, 0};
    MemCopy(run + 2, run, 6); // forward copy repeats the pattern
    EXPECT_EQ(std::memcmp(run, "\x01\x02\x01\x02\x01\x02\x01\x02", 8), 0);
    char m[] = "abcdef";
    MemMove(m + 1, m, 5);
    EXPECT_STREQ(m, "aabcde");
    char x[] = "12", y[] = "ab";
    MemSwap(x, y, 2);
    EXPECT_STREQ(x, "ab");
    EXPECT_STREQ(y, "12");
    MemFill(m, 'q', 3);
    EXPECT_EQ(std::memcmp(m, "qqqcde", 6), 0);
}

TEST(StringUtilTest, Arithmetic) {
    EXPECT_EQ(MulDivLong(100000, 100000, 1000), 10000000);
    // The quotient -10.5 gives -10, not -11.
    EXPECT_EQ(MulDivLong(-7, 3, 2), -10);
    EXPECT_EQ(MulDivLong(5, 5, 0), 0);
    // Levels are hundredths of a decibel and 4096 is unity, so 2000 gives ten times that.
    // Fractions are dropped (409.6 to 409), and 2409 would pass 65535.
    struct Case {
        std::int16_t level;
        WORD gain;
    } cases[] = {{-7225, 0},    {-7224, 1},    {-2000, 409},  {0, 4096},
                 {2000, 40960}, {2408, 65517}, {2409, 0xFFFF}};
    for (const Case& c : cases)
        EXPECT_EQ(DecibelToGain(c.level), c.gain) << c.level;
}

} // namespace
