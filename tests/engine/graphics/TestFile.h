// A read-only file over bytes held in memory, for tests that feed readers.
#pragma once

#include "engine/files/File.h"

#include <algorithm>
#include <cstring>
#include <vector>

class CBytesTestFile : public CFile {
public:
    explicit CBytesTestFile(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    TError Read(void* buffer, DWORD count, DWORD* done) override {
        // The subtraction cannot wrap, because m_pos never exceeds the size: Read advances by at
        // most the rest and Seek refuses targets outside. At the end a read succeeds with 0 bytes.
        const DWORD n = std::min<DWORD>(count, DWORD(m_bytes.size()) - m_pos);
        if (n)
            std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        if (done)
            *done = n;
        return nullptr;
    }
    TError Seek(LONG offset, int origin) override {
        const LONG base = origin == FILESEEK_BEGIN     ? 0
                          : origin == FILESEEK_CURRENT ? LONG(m_pos)
                                                       : LONG(m_bytes.size());
        // The end itself is a valid target. A refused seek leaves the position as it was: with 10
        // bytes, offset -11 from the end gives -1 and fails.
        const LONG to = base + offset;
        if (to < 0 || to > LONG(m_bytes.size()))
            return ERR_FILE_SEEKFAIL;
        m_pos = DWORD(to);
        return nullptr;
    }
    DWORD GetSize() override { return DWORD(m_bytes.size()); }
    DWORD Tell() override { return m_pos; }

private:
    std::vector<std::uint8_t> m_bytes;
    DWORD m_pos = 0;
};
