// Memory-backed file hooks for the movie decoder tests: files are byte vectors
// registered by name; reads past the end fail.
#pragma once

#include "engine/core/ByteOrder.h"
#include "game/platform/video/DdvDecoder.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

class CDdvMemoryFiles {
public:
    CDdvMemoryFiles() {
        s_pActive = this;
        DdvSetFileHooks({&Close, &Status, &Seek, &Open, &Read, &Size});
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
    static int Seek(void*, LONG, int) { return 0; }
    static DWORD Size(void* stream) {
        return static_cast<DWORD>(static_cast<TStream*>(stream)->data->size());
    }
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

// Builds .ddv files field by field for crafted cases.
struct DdvFileBuilder {
    DWORD version = 1;
    DWORD flags = 0;
    DWORD frameRate = 15;
    DWORD frameCount = 0;
    tagDdvVideoHeader video{};
    tagDdvAudioHeader audio{};
    std::vector<DWORD> index;
    std::vector<std::uint8_t> chunks;

    // Appends a chunk and its index entry (`entry` overrides the size stored).
    void AddChunk(const std::vector<std::uint8_t>& bytes) {
        index.push_back(static_cast<DWORD>(bytes.size()));
        chunks.insert(chunks.end(), bytes.begin(), bytes.end());
    }
    std::vector<std::uint8_t> Build() const {
        ByteWriter w;
        w.U32(0x00564444);
        w.U32(version);
        w.U32(flags);
        w.U32(frameRate);
        w.U32(frameCount);
        if (flags & 1)
            for (DWORD v : {video.dwReserved, video.dwWidth, video.dwHeight, video.dwMaxVideoSize,
                            video.dwTokenCapacity, video.dwKeyInterval})
                w.U32(v);
        if (flags & 2)
            for (DWORD v : {audio.dwFormat, audio.dwRate, audio.dwMaxAudioSize, audio.dwSamplesPerPart,
                            audio.dwPreloadCount})
                w.U32(v);
        for (DWORD e : index)
            w.U32(e);
        w.Raw(chunks.data(), chunks.size());
        return w.Bytes();
    }
};

// Most significant bit first into 16-bit little-endian words, as the picture
// bitstream is read.
class DdvWordPacker {
public:
    void Put(std::uint32_t v, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            m_nWord = (m_nWord << 1) | ((v >> i) & 1);
            if (++m_nCount == 16)
                Flush();
        }
    }
    // A video part: the 16-bit quantiser scale and the padded bitstream.
    std::vector<std::uint8_t> Part(std::uint16_t scale) {
        if (m_nCount > 0) {
            m_nWord <<= 16 - m_nCount;
            Flush();
        }
        ByteWriter w;
        w.U16(scale);
        w.Raw(m_Bytes.data(), m_Bytes.size());
        return w.Bytes();
    }
    void Dc(int value, bool delta) {
        Put((static_cast<std::uint32_t>(value & 0x3FF) << 1) | (delta ? 1 : 0), 11);
    }
    void EndOfBlock() { Put(0b10, 2); }
    void EndOfFrame() { Put(0x3FF, 11); }

private:
    void Flush() {
        ByteWriter(m_Bytes).U16(static_cast<std::uint16_t>(m_nWord));
        m_nWord = 0;
        m_nCount = 0;
    }
    std::vector<std::uint8_t> m_Bytes;
    std::uint32_t m_nWord = 0;
    int m_nCount = 0;
};
