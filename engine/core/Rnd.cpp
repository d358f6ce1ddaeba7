#include "engine/core/Rnd.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

// The first 32-bit little-endian word of a block; missing bytes count as zero.
DWORD FirstWord(const void* data, DWORD length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    DWORD word = 0;
    if (bytes == nullptr)
        return 0;
    for (DWORD i = 0; i < 4 && i < length; ++i)
        word |= static_cast<DWORD>(bytes[i]) << (8 * i);
    return word;
}

DWORD TimeSeed() {
    return static_cast<DWORD>(std::time(nullptr)) & 0xFFF;
}

} // namespace

// ---- CRnd ----

CRnd::~CRnd() = default;

void CRnd::Reset() {
    SetSeed(m_dwSeed);
}

DWORD CRnd::GetSeed() const {
    return m_dwSeed;
}

LONG CRnd::Scale(LONG lo, LONG hi, DWORD r) const {
    if (lo == hi)
        return lo;
    const std::int64_t base = lo < hi ? lo : hi;
    const std::int64_t range = lo < hi ? std::int64_t{hi} - lo : std::int64_t{lo} - hi;
    const std::int64_t m = m_dwRangeMax;
    if (m == 0)
        return static_cast<LONG>(base);
    // The product is taken in 64 bits: it equals the 32-bit product wherever
    // that does not overflow, and keeps the result inside [lo, hi] for wide
    // ranges, where a 32-bit product would wrap.
    const std::int64_t p = range * static_cast<std::int64_t>(r);
    std::int64_t result = base + p / m;
    if (p % m > m / 2)
        ++result;
    return static_cast<LONG>(result);
}

// ---- CStdRnd ----

CStdRnd::CStdRnd() {
    m_dwRangeMax = 0x7FFF;
}

void CStdRnd::SetSeed(const void* data, DWORD length) {
    SetSeed(FirstWord(data, length));
}

void CStdRnd::SetSeed(DWORD seed) {
    m_dwSeed = seed;
    std::srand(seed);
}

LONG CStdRnd::Get(LONG lo, LONG hi) {
    if (lo == hi)
        return lo;
    // The range maximum is 15 bits; this C library's rand gives more, so keep
    // the low 15.
    const DWORD r = static_cast<DWORD>(std::rand()) & 0x7FFF;
    return Scale(lo, hi, r);
}

void CStdRnd::Randomize() {
    SetSeed(TimeSeed());
}

// ---- CRCRnd ----

CRCRnd::CRCRnd() {
    m_dwRangeMax = 0xFFFF;
}

CRCRnd::CRCRnd(WORD multiplier, WORD increment) : m_wIncrement(increment), m_wMultiplier(multiplier) {
    m_dwRangeMax = 0xFFFF;
}

void CRCRnd::SetSeed(const void* data, DWORD length) {
    SetSeed(FirstWord(data, length));
}

void CRCRnd::SetSeed(DWORD seed) {
    m_dwSeed = seed;
}

WORD CRCRnd::RandomCode() {
    const WORD state = static_cast<WORD>(m_dwSeed);
    const WORD next = static_cast<WORD>(static_cast<DWORD>(m_wMultiplier) * state + m_wIncrement);
    m_dwSeed = next;
    return next;
}

LONG CRCRnd::Get(LONG lo, LONG hi) {
    if (lo == hi)
        return lo;
    return Scale(lo, hi, RandomCode());
}

void CRCRnd::Randomize() {
    SetSeed(TimeSeed());
}

// ---- CParityRnd ----

void CParityRnd::SetSeed(const void*, DWORD) {}

void CParityRnd::SetSeed(DWORD seed) {
    m_dwSeed = seed;
    m_dwParitySeed = seed;
}

DWORD CParityRnd::GetSeed() const {
    return m_dwParitySeed;
}

LONG CParityRnd::Get(LONG lo, LONG hi) {
    if (lo >= hi)
        return lo;
    // The span hi - lo + 1 is 2^32 only for the full range, where it wraps to 0:
    // every value is then in range and no remainder is taken.
    const DWORD span = static_cast<DWORD>(hi) - static_cast<DWORD>(lo) + 1;
    const DWORD r = Random();
    const DWORD offset = span == 0 ? r : r % span;
    return static_cast<LONG>(static_cast<DWORD>(lo) + offset);
}

void CParityRnd::Randomize() {
    SetSeed(Random());
}
