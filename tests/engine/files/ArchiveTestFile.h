// A file in a byte vector for the archive tests: reads, writes, seeks and
// truncates like a disk file, and can be told to fail writes.
#pragma once

#include "engine/files/File.h"

#include <cstring>
#include <vector>

// Stands in for a disk file. Tests that pass one to a pool keep the pointer to inspect Data() or
// to turn on write failures later.
class CArchiveTestFile : public CFile {
public:
    // Marks the file open at once, since no Open call precedes its use.
    explicit CArchiveTestFile(std::vector<BYTE> data = {}) : m_data(std::move(data)) {
        m_bOpen = true;
        m_dwOpenMode = FILEMODE_RW_SHAREREAD;
    }

    // A short read delivers what is left, sets done to that count and returns ERR_FILE_EOF.
    // Reading 0 bytes succeeds even at the end.
    TError Read(void* buffer, DWORD count, DWORD* done) override {
        DWORD n = 0;
        if (m_pos < m_data.size()) {
            const std::size_t left = m_data.size() - m_pos;
            n = static_cast<DWORD>(count < left ? count : left);
            std::memcpy(buffer, m_data.data() + m_pos, n);
        }
        m_pos += n;
        if (done != nullptr)
            *done = n;
        return n == count ? nullptr : ERR_FILE_EOF;
    }
    TError Write(const void* buffer, DWORD count, DWORD* done) override {
        if (done != nullptr)
            *done = 0;
        if (m_failWrites)
            return ERR_FILE_WRITEFAIL;
        // Writing beyond the end fills the gap with zeros: with 10 bytes and position 14, writing
        // 2 gives 16 bytes.
        if (m_pos + count > m_data.size())
            m_data.resize(m_pos + count);
        if (count != 0)
            std::memcpy(m_data.data() + m_pos, buffer, count);
        m_pos += count;
        if (done != nullptr)
            *done = count;
        return nullptr;
    }
    // The position may lie past the end; a target below 0 is refused and leaves it unchanged.
    TError Seek(LONG offset, int origin) override {
        std::int64_t base = origin == FILESEEK_CURRENT ? static_cast<std::int64_t>(m_pos)
                            : origin == FILESEEK_END   ? static_cast<std::int64_t>(m_data.size())
                                                       : 0;
        if (base + offset < 0)
            return ERR_FILE_SEEKFAIL;
        m_pos = static_cast<std::size_t>(base + offset);
        return nullptr;
    }
    DWORD GetSize() override { return static_cast<DWORD>(m_data.size()); }
    DWORD Tell() override { return static_cast<DWORD>(m_pos); }
    TError Truncate() override {
        if (m_failWrites)
            return ERR_FILE_TRUNCFAIL;
        m_data.resize(m_pos);
        return nullptr;
    }

    std::vector<BYTE>& Data() { return m_data; }
    // Affects Write and Truncate; reads and seeks go on working.
    void SetFailWrites(bool fail) { m_failWrites = fail; }

private:
    std::vector<BYTE> m_data;
    std::size_t m_pos = 0;
    bool m_failWrites = false;
};
