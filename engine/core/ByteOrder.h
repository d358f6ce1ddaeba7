// Little-endian loads and stores of fixed widths, and a bounds-checked byte
// reader and writer. Every stored or sent format (files, saves, demos, packets)
// goes through these: no other file spells out byte order itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

// Raw loads and stores at an unaligned address. The caller has checked that the
// bytes are there.
inline std::uint16_t LoadLE16(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
inline std::uint32_t LoadLE32(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
inline std::uint64_t LoadLE64(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return static_cast<std::uint64_t>(LoadLE32(b)) | (static_cast<std::uint64_t>(LoadLE32(b + 4)) << 32);
}
inline std::uint32_t LoadLE24(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16);
}
inline void StoreLE16(void* p, std::uint16_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLE32(void* p, std::uint32_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
    b[2] = static_cast<std::uint8_t>(v >> 16);
    b[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void StoreLE64(void* p, std::uint64_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    StoreLE32(b, static_cast<std::uint32_t>(v));
    StoreLE32(b + 4, static_cast<std::uint32_t>(v >> 32));
}
inline void StoreLE24(void* p, std::uint32_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
    b[2] = static_cast<std::uint8_t>(v >> 16);
}

// Big-endian loads and stores, for the formats that keep their numbers high
// byte first (standard MIDI files, whose tempo is a 24-bit number; port
// numbers in network addresses).
inline std::uint16_t LoadBE16(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}
inline void StoreBE16(void* p, std::uint16_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    b[0] = static_cast<std::uint8_t>(v >> 8);
    b[1] = static_cast<std::uint8_t>(v);
}
inline std::uint32_t LoadBE24(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return (static_cast<std::uint32_t>(b[0]) << 16) | (static_cast<std::uint32_t>(b[1]) << 8) |
           static_cast<std::uint32_t>(b[2]);
}
inline std::uint32_t LoadBE32(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
           (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
}

// A value of `bytes` bytes, 1 to 4 (a pixel of any depth). Other widths load
// 0 and store nothing.
inline std::uint32_t LoadLEBytes(const void* p, int bytes) {
    switch (bytes) {
    case 1:
        return *static_cast<const std::uint8_t*>(p);
    case 2:
        return LoadLE16(p);
    case 3:
        return LoadLE24(p);
    case 4:
        return LoadLE32(p);
    default:
        return 0;
    }
}
inline void StoreLEBytes(void* p, int bytes, std::uint32_t v) {
    switch (bytes) {
    case 1:
        *static_cast<std::uint8_t*>(p) = static_cast<std::uint8_t>(v);
        break;
    case 2:
        StoreLE16(p, static_cast<std::uint16_t>(v));
        break;
    case 3:
        StoreLE24(p, v);
        break;
    case 4:
        StoreLE32(p, v);
        break;
    default:
        break;
    }
}

// A read cursor over a block of bytes. A read that would pass the end fails:
// it returns zero (or leaves the destination untouched), sets the failed flag,
// and every later read fails too, so a parser can read a whole record and test
// Ok() once.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, std::size_t size)
        : m_data(static_cast<const std::uint8_t*>(data)), m_size(size) {}
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    bool Ok() const { return !m_failed; }
    bool Failed() const { return m_failed; }
    std::size_t Pos() const { return m_pos; }
    std::size_t Size() const { return m_size; }
    std::size_t Remaining() const { return m_failed ? 0 : m_size - m_pos; }
    bool AtEnd() const { return m_pos == m_size; }
    const std::uint8_t* Data() const { return m_data; }
    // The unread bytes (empty after a failure).
    const std::uint8_t* Cursor() const { return m_data + m_pos; }

    // True when n more bytes can be read; a failed reader has none.
    bool Has(std::size_t n) const { return !m_failed && n <= m_size - m_pos; }

    std::uint8_t U8() {
        if (!Take(1))
            return 0;
        return m_data[m_pos - 1];
    }
    std::uint16_t U16() {
        if (!Take(2))
            return 0;
        return LoadLE16(m_data + m_pos - 2);
    }
    std::uint32_t U32() {
        if (!Take(4))
            return 0;
        return LoadLE32(m_data + m_pos - 4);
    }
    std::uint64_t U64() {
        if (!Take(8))
            return 0;
        return LoadLE64(m_data + m_pos - 8);
    }
    std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::int64_t I64() { return static_cast<std::int64_t>(U64()); }

    // Copies n bytes out; on failure the destination is left as it was.
    bool Bytes(void* out, std::size_t n) {
        if (!Take(n))
            return false;
        if (n)
            std::memcpy(out, m_data + m_pos - n, n);
        return true;
    }
    // Points at n bytes in place (null on failure).
    const std::uint8_t* View(std::size_t n) {
        if (!Take(n))
            return nullptr;
        return m_data + m_pos - n;
    }
    bool Skip(std::size_t n) { return Take(n); }
    // Moves to an absolute position inside the block; past the end fails.
    bool Seek(std::size_t pos) {
        if (m_failed || pos > m_size)
            return Fail();
        m_pos = pos;
        return true;
    }
    // A reader over the next n bytes, consumed from this one (a sub-record).
    ByteReader Sub(std::size_t n) {
        const std::uint8_t* p = View(n);
        ByteReader r(p, p ? n : 0);
        if (!p)
            r.m_failed = true;
        return r;
    }
    // Reads a fixed field of n bytes holding text; the text ends at the first
    // zero byte or at the field's end, whichever comes first.
    std::string_view FixedString(std::size_t n) {
        const std::uint8_t* p = View(n);
        if (!p)
            return {};
        std::size_t len = 0;
        while (len < n && p[len] != 0)
            ++len;
        return {reinterpret_cast<const char*>(p), len};
    }
    bool Fail() {
        m_failed = true;
        return false;
    }

private:
    bool Take(std::size_t n) {
        if (!Has(n))
            return Fail();
        m_pos += n;
        return true;
    }

    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// An appending writer into a growing byte vector.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::vector<std::uint8_t>& out) : m_out(&out) {}
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    std::vector<std::uint8_t>& Bytes() { return *m_out; }
    const std::vector<std::uint8_t>& Bytes() const { return *m_out; }
    std::size_t Size() const { return m_out->size(); }

    void U8(std::uint8_t v) { m_out->push_back(v); }
    void U16(std::uint16_t v) {
        std::uint8_t b[2];
        StoreLE16(b, v);
        Raw(b, 2);
    }
    void U32(std::uint32_t v) {
        std::uint8_t b[4];
        StoreLE32(b, v);
        Raw(b, 4);
    }
    void U64(std::uint64_t v) {
        std::uint8_t b[8];
        StoreLE64(b, v);
        Raw(b, 8);
    }
    void I8(std::int8_t v) { U8(static_cast<std::uint8_t>(v)); }
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void I64(std::int64_t v) { U64(static_cast<std::uint64_t>(v)); }
    // Grows the vector and copies in place: GCC 12's -O2 misreads a range
    // insert of a few bytes as an overflow.
    void Raw(const void* p, std::size_t n) {
        if (n == 0)
            return;
        const std::size_t at = m_out->size();
        m_out->resize(at + n);
        std::memcpy(m_out->data() + at, p, n);
    }
    void Zeros(std::size_t n) { m_out->resize(m_out->size() + n, 0); }
    // Writes text into a fixed field of n bytes: cut to n - 1 bytes so that the
    // field always holds its terminator, the rest zero-filled.
    void FixedString(std::string_view s, std::size_t n) {
        if (n == 0)
            return;
        std::size_t len = s.size() < n - 1 ? s.size() : n - 1;
        Raw(s.data(), len);
        Zeros(n - len);
    }
    // Overwrites bytes already written (a length filled in afterwards).
    void PatchU32(std::size_t pos, std::uint32_t v) { StoreLE32(m_out->data() + pos, v); }
    void PatchU16(std::size_t pos, std::uint16_t v) { StoreLE16(m_out->data() + pos, v); }

private:
    std::vector<std::uint8_t> m_own;
    std::vector<std::uint8_t>* m_out = &m_own;
};

// A writer into a fixed block that fails cleanly when the block is full.
class FixedByteWriter {
public:
    FixedByteWriter(void* data, std::size_t size) : m_data(static_cast<std::uint8_t*>(data)), m_size(size) {}

    bool Ok() const { return !m_failed; }
    std::size_t Pos() const { return m_pos; }
    std::size_t Remaining() const { return m_failed ? 0 : m_size - m_pos; }

    bool U8(std::uint8_t v) { return Raw(&v, 1); }
    bool U16(std::uint16_t v) {
        std::uint8_t b[2];
        StoreLE16(b, v);
        return Raw(b, 2);
    }
    bool U32(std::uint32_t v) {
        std::uint8_t b[4];
        StoreLE32(b, v);
        return Raw(b, 4);
    }
    bool I16(std::int16_t v) { return U16(static_cast<std::uint16_t>(v)); }
    bool I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    bool Raw(const void* p, std::size_t n) {
        if (m_failed || n > m_size - m_pos) {
            m_failed = true;
            return false;
        }
        if (n)
            std::memcpy(m_data + m_pos, p, n);
        m_pos += n;
        return true;
    }
    bool Zeros(std::size_t n) {
        if (m_failed || n > m_size - m_pos) {
            m_failed = true;
            return false;
        }
        std::memset(m_data + m_pos, 0, n);
        m_pos += n;
        return true;
    }
    bool FixedString(std::string_view s, std::size_t n) {
        if (n == 0)
            return true;
        std::size_t len = s.size() < n - 1 ? s.size() : n - 1;
        return Raw(s.data(), len) && Zeros(n - len);
    }

private:
    std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_failed = false;
};
