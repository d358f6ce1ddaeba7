// Files for the sound tests, built in memory: a read-only file over a byte
// vector and a WAVE file writer.
#pragma once

#include "engine/files/File.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A read-only CFile over bytes the test owns.
class CBytesFile : public CFile {
public:
    // The vector is taken by value, so the file keeps its own bytes. It counts as open from the
    // start.
    explicit CBytesFile(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) { m_bOpen = true; }

    // A short read still delivers its bytes but returns ERR_FILE_EOF: at position 8 of 10, asking
    // for 4 gives 2 bytes, done = 2 and that error. Asking for 0 bytes succeeds, even at the end.
    TError Read(void* buffer, DWORD count, DWORD* done) override {
        ++m_reads;
        // Seek allows positions past the end, where a plain subtraction would wrap to a huge
        // count.
        const DWORD left = m_pos < m_bytes.size() ? DWORD(m_bytes.size() - m_pos) : 0;
        const DWORD n = std::min(left, count);
        if (n)
            std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        if (done)
            *done = n;
        return n < count ? ERR_FILE_EOF : nullptr;
    }
    // An origin other than begin or current counts from the end. The sum is made in 64 bits, so a
    // target before the start shows up as negative, and the position then stays unchanged.
    TError Seek(LONG offset, int origin) override {
        std::int64_t base = origin == FILESEEK_BEGIN     ? 0
                            : origin == FILESEEK_CURRENT ? m_pos
                                                         : m_bytes.size();
        const std::int64_t to = base + offset;
        if (to < 0)
            return ERR_FILE_SEEKFAIL;
        m_pos = DWORD(to);
        return nullptr;
    }
    DWORD GetSize() override { return DWORD(m_bytes.size()); }
    DWORD Tell() override { return m_pos; }

    int Reads() const { return m_reads; }

private:
    std::vector<std::uint8_t> m_bytes;
    DWORD m_pos = 0;
    int m_reads = 0;
};

// Low byte first, as RIFF files store numbers; bits above the low 16 are dropped.
inline void PutU16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(std::uint8_t(x));
    v.push_back(std::uint8_t(x >> 8));
}
inline void PutU32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    PutU16(v, x & 0xFFFF);
    PutU16(v, x >> 16);
}
// Copies four characters and no terminator, so the tag must have at least four.
inline void PutTag(std::vector<std::uint8_t>& v, const char* tag) {
    v.insert(v.end(), tag, tag + 4);
}

struct TWaveDesc {
    std::uint16_t formatTag = 1; // 1 PCM
    std::uint32_t rate = 22050;
    std::uint16_t channels = 1;
    std::uint16_t bits = 16;
    // Above 16 the format chunk is padded with zeros to this length; below 16 the 16 bytes of
    // fields are written all the same.
    std::uint32_t fmtLength = 16;
    std::vector<std::uint8_t> data;
    // Inserted as they are, so they must bring their own tags and lengths.
    std::vector<std::uint8_t> before;            // chunks placed between fmt and data
    std::uint32_t dataLengthField = 0xFFFFFFFFu; // the length written in the data chunk, when set
};

inline std::vector<std::uint8_t> MakeWave(const TWaveDesc& desc) {
    std::vector<std::uint8_t> v;
    PutTag(v, "RIFF");
    // Placeholder for the RIFF length, filled in at offset 4 once the total size is known.
    PutU32(v, 0);
    PutTag(v, "WAVE");
    PutTag(v, "fmt ");
    PutU32(v, desc.fmtLength);
    PutU16(v, desc.formatTag);
    PutU16(v, desc.channels);
    PutU32(v, desc.rate);
    PutU32(v, desc.rate * desc.channels * desc.bits / 8);
    PutU16(v, desc.channels * desc.bits / 8);
    PutU16(v, desc.bits);
    for (std::uint32_t i = 16; i < desc.fmtLength; ++i)
        v.push_back(0);
    v.insert(v.end(), desc.before.begin(), desc.before.end());
    PutTag(v, "data");
    PutU32(v, desc.dataLengthField != 0xFFFFFFFFu ? desc.dataLengthField : std::uint32_t(desc.data.size()));
    v.insert(v.end(), desc.data.begin(), desc.data.end());
    // The length leaves out the first tag and the length field itself: with 128 data bytes and a
    // 16-byte format chunk the file has 172 bytes, and 164 is stored.
    const std::uint32_t riff = std::uint32_t(v.size() - 8);
    std::memcpy(v.data() + 4, &riff, 4);
    return v;
}

// 16-bit samples as little-endian bytes.
inline std::vector<std::uint8_t> Samples16(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> v;
    for (std::int16_t s : samples)
        PutU16(v, std::uint16_t(s));
    return v;
}

// A ramp of `count` 16-bit samples: distinct values that survive the volume table's lost low bits.
inline std::vector<std::int16_t> Ramp16(int count, int step = 16, int start = 0) {
    // With step 16 each value is one table index above the last. Sample 2048 wraps to -32768, and
    // the values repeat from sample 4096 on.
    std::vector<std::int16_t> v;
    for (int i = 0; i < count; ++i)
        v.push_back(std::int16_t(start + i * step));
    return v;
}
