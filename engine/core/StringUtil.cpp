/*
 * Fills, copies, compares and case-folds bytes and NUL-terminated text, and scales numbers.
 * Nothing is kept between calls except the gain table, which is built on first use and only read
 * afterwards. The comparisons all reduce their result to -1, 0 or 1, so callers may test for those
 * exact values. No function knows the size of its destination: the caller must provide the room.
 */
#include "engine/core/StringUtil.h"

#include "compat/DataPath.h"

#include <array>
#include <cmath>
#include <cstring>

void MemFill(void* dest, int byte, std::size_t n) {
    std::memset(dest, byte, n);
}

void MemCopy(void* dest, const void* src, std::size_t n) {
    auto* d = static_cast<unsigned char*>(dest);
    const auto* s = static_cast<const unsigned char*>(src);
    // This overlap must not reach memmove, which would preserve the source. With "abcd", the
    // source at 0, the destination at 1 and n = 3, each pass reads the byte the last one wrote,
    // giving "aaaa".
    if (d > s && d < s + n) {
        for (std::size_t i = 0; i < n; ++i)
            d[i] = s[i];
        return;
    }
    if (n)
        std::memmove(d, s, n);
}

void MemMove(void* dest, const void* src, std::size_t n) {
    if (n == 0 || dest == src)
        return;
    std::memmove(dest, src, n);
}

int MemCompare(const void* a, const void* b, std::size_t n) {
    int r = n ? std::memcmp(a, b, n) : 0;
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void MemSwap(void* a, void* b, std::size_t n) {
    auto* x = static_cast<unsigned char*>(a);
    auto* y = static_cast<unsigned char*>(b);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char t = x[i];
        x[i] = y[i];
        y[i] = t;
    }
}

std::size_t StrLength(const char* s) {
    return std::strlen(s);
}

char* StrCopy(char* dest, const char* src) {
    std::memmove(dest, src, std::strlen(src) + 1);
    return dest;
}

char* StrAppend(char* dest, const char* src) {
    StrCopy(dest + std::strlen(dest), src);
    return dest;
}

char* StrCopyN(char* dest, const char* src, std::size_t n) {
    std::size_t i = 0;
    for (; i < n && src[i]; ++i)
        dest[i] = src[i];
    if (i < n)
        dest[i] = '\0';
    return dest;
}

namespace {

int Sign(int d) {
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

signed char FoldAZ(char c) {
    return static_cast<signed char>(FoldCase(c));
}

} // namespace

int StrCompare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // As signed values, bytes from 0x80 up sort below ASCII: 0xE9 is -23 and comes before 'A'
        // at 65.
        auto x = static_cast<signed char>(*a);
        auto y = static_cast<signed char>(*b);
        if (x != y)
            return Sign(x - y);
        if (!x)
            return 0;
    }
}

int StrCompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        signed char x = FoldAZ(*a);
        signed char y = FoldAZ(*b);
        if (x != y)
            return Sign(x - y);
        if (!x)
            return 0;
    }
}

int StrCompareNoCaseN(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        signed char x = FoldAZ(a[i]);
        signed char y = FoldAZ(b[i]);
        if (x != y)
            return Sign(x - y);
        if (!x)
            return 0;
    }
    return 0;
}

char* StrUpper(char* s) {
    for (char* p = s; *p; ++p) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - ('a' - 'A'));
    }
    return s;
}

char* StrFindLastChar(const char* s, int c) {
    return const_cast<char*>(std::strrchr(s, c));
}

std::int32_t MulDivLong(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0)
        return 0;
    // The quotient is cut toward zero, so 7 x -1 / 2 gives -3.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(a) * b / c);
}

namespace {

constexpr int kGainLow = -7224;
constexpr int kGainHigh = 2408;

const std::array<WORD, kGainHigh - kGainLow + 1>& GainTable() {
    static const auto table = [] {
        std::array<WORD, kGainHigh - kGainLow + 1> t{};
        // Within the bounds the result fits a WORD and is never 0: -7224 gives floor(1.0008) = 1
        // and 2408 gives 65517, while 2409 would pass 65535. Level 0 sits at index 7224 and holds
        // 4096.
        for (int x = kGainLow; x <= kGainHigh; ++x)
            t[x - kGainLow] = static_cast<WORD>(std::floor(4096.0L * std::pow(10.0L, x / 2000.0L)));
        return t;
    }();
    return table;
}

} // namespace

WORD DecibelToGain(std::int16_t level) {
    if (level < kGainLow)
        return 0;
    if (level > kGainHigh)
        return 0xFFFF;
    return GainTable()[level - kGainLow];
}
