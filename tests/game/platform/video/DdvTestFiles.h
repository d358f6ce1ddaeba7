// Memory-backed file hooks for the movie decoder tests: files are byte vectors
// registered by name; reads past the end fail.
#pragma once

#include "game/platform/video/DdvDecoder.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

class CDdvMemoryFiles {
public:
    CDdvMemoryFiles() {
        s_pActive = this;
        DdvSetFileHooks({&Close, &Status, &Seek, &Open, &Read});
    }
    ~CDdvMemoryFiles() {
        DdvInitModule();
        s_pActive = nullptr;
    }

    void Add(const std::string& name, std::vector<std::uint8_t> bytes) { m_Files[name] = std::move(bytes); }
    int OpenStreams() const { return m_nOpen; }
    // Bytes read by every stream so far.
    std::size_t BytesRead() const { return m_nBytesRead; }
    // Makes the status hook answer 0 from the next call on.
    void FailStatus(bool fail) { m_bFailStatus = fail; }

private:
    struct TStream {
        const std::vector<std::uint8_t>* data;
        std::size_t pos;
    };
    static void* Open(const char* name) {
        auto it = s_pActive->m_Files.find(name);
        if (it == s_pActive->m_Files.end())
            return nullptr;
        ++s_pActive->m_nOpen;
        return new TStream{&it->second, 0};
    }
    static void Close(void* stream) {
        --s_pActive->m_nOpen;
        delete static_cast<TStream*>(stream);
    }
    static int Status(void*) { return s_pActive->m_bFailStatus ? 0 : 1; }
    static int Seek(void*, LONG) { return 0; }
    static int Read(void* stream, void* buffer, DWORD count) {
        TStream* s = static_cast<TStream*>(stream);
        if (count > s->data->size() - s->pos)
            return 0;
        std::memcpy(buffer, s->data->data() + s->pos, count);
        s->pos += count;
        s_pActive->m_nBytesRead += count;
        return 1;
    }

    static inline CDdvMemoryFiles* s_pActive = nullptr;
    std::map<std::string, std::vector<std::uint8_t>> m_Files;
    int m_nOpen = 0;
    std::size_t m_nBytesRead = 0;
    bool m_bFailStatus = false;
};
