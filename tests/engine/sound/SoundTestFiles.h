// Files for the sound tests, built in memory: a read-only file over a byte
// vector and a WAVE file writer.
#pragma once

#include "engine/core/ByteOrder.h"
#include "engine/files/File.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A read-only CFile over bytes the test owns.
class CBytesFile : public CFile {
public:
    explicit CBytesFile(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) { m_bOpen = true; }

    TError Read(void* buffer, DWORD count, DWORD* done) override {
        ++m_reads;
        const DWORD left = m_pos < m_bytes.size() ? DWORD(m_bytes.size() - m_pos) : 0;
        const DWORD n = std::min(left, count);
        if (n)
            std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        if (done)
            *done = n;
        return n < count ? ERR_FILE_EOF : nullptr;
    }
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

// A chunk head: the four-letter tag and the length of what follows.
inline void PutChunkHead(std::vector<std::uint8_t>& v, const char* tag, std::uint32_t length) {
    ByteWriter w(v);
    w.Raw(tag, 4);
    w.U32(length);
}

struct TWaveDesc {
    std::uint16_t formatTag = 1; // 1 PCM
    std::uint32_t rate = 22050;
    std::uint16_t channels = 1;
    std::uint16_t bits = 16;
    std::uint32_t fmtLength = 16;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> before;            // chunks placed between fmt and data
    std::uint32_t dataLengthField = 0xFFFFFFFFu; // the length written in the data chunk, when set
};

inline std::vector<std::uint8_t> MakeWave(const TWaveDesc& desc) {
    ByteWriter w;
    w.Raw("RIFF", 4);
    w.U32(0);
    w.Raw("WAVE", 4);
    w.Raw("fmt ", 4);
    w.U32(desc.fmtLength);
    w.U16(desc.formatTag);
    w.U16(desc.channels);
    w.U32(desc.rate);
    w.U32(desc.rate * desc.channels * desc.bits / 8);
    w.U16(std::uint16_t(desc.channels * desc.bits / 8));
    w.U16(desc.bits);
    if (desc.fmtLength > 16)
        w.Zeros(desc.fmtLength - 16);
    w.Raw(desc.before.data(), desc.before.size());
    w.Raw("data", 4);
    w.U32(desc.dataLengthField != 0xFFFFFFFFu ? desc.dataLengthField : std::uint32_t(desc.data.size()));
    w.Raw(desc.data.data(), desc.data.size());
    w.PatchU32(4, std::uint32_t(w.Size() - 8));
    return w.Bytes();
}

// 16-bit samples as little-endian bytes.
inline std::vector<std::uint8_t> Samples16(const std::vector<std::int16_t>& samples) {
    ByteWriter w;
    for (std::int16_t s : samples)
        w.I16(s);
    return w.Bytes();
}

// A ramp of `count` 16-bit samples: distinct values that survive the volume table's lost low bits.
inline std::vector<std::int16_t> Ramp16(int count, int step = 16, int start = 0) {
    std::vector<std::int16_t> v;
    for (int i = 0; i < count; ++i)
        v.push_back(std::int16_t(start + i * step));
    return v;
}
