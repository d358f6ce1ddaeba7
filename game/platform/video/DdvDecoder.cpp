// The .ddv container: header and chunk index, the double-buffered chunk
// reader with one chunk of read-ahead, and the audio part bookkeeping.
#include "game/platform/video/DdvDecoder.h"
#include "engine/core/ByteOrder.h"
#include "game/platform/video/DdvCodec.h"

#include <algorithm>
#include <new>

namespace {

bool HooksUsable(const tagDdvFileHooks& h) {
    return h.pfnClose && h.pfnStatus && h.pfnOpen && h.pfnRead;
}

// Reads `count` bytes and asks the status hook; false when either fails.
bool ReadBlock(CDdvDecoder* d, void* buffer, DWORD count) {
    if (count != 0 && !d->m_Hooks.pfnRead(d->m_pStream, buffer, count))
        return false;
    return d->m_Hooks.pfnStatus(d->m_pStream) != 0;
}

template <typename T> std::unique_ptr<T[]> Allocate(std::size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count == 0 ? 1 : count]());
}

// The most tokens a video part of `bytes` bytes can expand to: every code
// takes at least one bit and gives at most three tokens, the two words of
// the quantiser scale give none, and the first DC token is read before any
// code.
std::uint64_t MostTokens(DWORD bytes) {
    return std::uint64_t(bytes) * 8 * 3 + 2;
}

int OpenDecoder(CDdvDecoder* d, const char* fileName) {
    // The decoder keeps the hooks it was opened with, so that its stream is
    // read and closed by the same set.
    d->m_Hooks = DdvGetFileHooks();
    if (!HooksUsable(d->m_Hooks) || !fileName)
        return DDV_ERR_READ;
    d->m_pStream = d->m_Hooks.pfnOpen(fileName);
    if (!d->m_pStream)
        return DDV_ERR_READ;
    // What the file can hold bounds every size its headers announce.
    const std::uint64_t fileSize = d->m_Hooks.pfnSize ? d->m_Hooks.pfnSize(d->m_pStream) : 0;
    const auto fits = [fileSize](std::uint64_t bytes, std::uint64_t from) {
        return fileSize == 0 || (from <= fileSize && bytes <= fileSize - from);
    };

    BYTE raw[kDdvVideoHeaderSize];
    if (!ReadBlock(d, raw, 4))
        return DDV_ERR_READ;
    if (LoadLE32(raw) != kDdvMagic)
        return DDV_ERR_NOTDDV;
    if (!ReadBlock(d, raw, kDdvFileHeaderSize))
        return DDV_ERR_READ;
    std::uint64_t offset = 4 + kDdvFileHeaderSize;
    d->m_File.dwVersion = LoadLE32(raw);
    d->m_File.dwFlags = LoadLE32(raw + 4);
    d->m_File.dwFrameRate = LoadLE32(raw + 8);
    d->m_File.dwFrameCount = LoadLE32(raw + 12);
    if (d->m_File.dwVersion != kDdvVersion)
        return DDV_ERR_VERSION;
    const DWORD frames = d->m_File.dwFrameCount;
    if (frames > kDdvMaxIndexEntries)
        return DDV_ERR_NOTDDV;

    // The headers first, every size checked, and only then the buffers.
    std::size_t blocks = 0;
    if (d->m_File.dwFlags & kDdvFlagVideo) {
        if (!ReadBlock(d, raw, kDdvVideoHeaderSize))
            return DDV_ERR_READ;
        offset += kDdvVideoHeaderSize;
        tagDdvVideoHeader& v = d->m_Video;
        v.dwReserved = LoadLE32(raw);
        v.dwWidth = LoadLE32(raw + 4);
        v.dwHeight = LoadLE32(raw + 8);
        v.dwMaxVideoSize = LoadLE32(raw + 12);
        v.dwTokenCapacity = LoadLE32(raw + 16);
        v.dwKeyInterval = LoadLE32(raw + 20);
        if (v.dwWidth == 0 || v.dwHeight == 0 || v.dwWidth > kDdvMaxDimension ||
            v.dwHeight > kDdvMaxDimension || v.dwMaxVideoSize > kDdvMaxPartSize)
            return DDV_ERR_NOTDDV;
        d->m_nMbCols = static_cast<int>((v.dwWidth + 15) / 16);
        d->m_nMbRows = static_cast<int>((v.dwHeight + 15) / 16);
        blocks = static_cast<std::size_t>(d->m_nMbCols) * d->m_nMbRows * 6;
        // Each block expands to at most a DC token, 63 coefficients and its end.
        if (v.dwTokenCapacity > blocks * 65)
            return DDV_ERR_NOTDDV;
        d->m_bHasVideo = 1;
    }

    if (d->m_File.dwFlags & kDdvFlagAudio) {
        if (!ReadBlock(d, raw, kDdvAudioHeaderSize))
            return DDV_ERR_READ;
        offset += kDdvAudioHeaderSize;
        tagDdvAudioHeader& a = d->m_Audio;
        a.dwFormat = LoadLE32(raw);
        a.dwRate = LoadLE32(raw + 4);
        a.dwMaxAudioSize = LoadLE32(raw + 8);
        a.dwSamplesPerPart = LoadLE32(raw + 12);
        a.dwPreloadCount = LoadLE32(raw + 16);
        // A channel block always holds three raw samples.
        if (a.dwSamplesPerPart < 3 || a.dwSamplesPerPart > kDdvMaxSamplesPerPart ||
            a.dwMaxAudioSize > kDdvMaxPartSize || a.dwPreloadCount > kDdvMaxIndexEntries - frames)
            return DDV_ERR_NOTDDV;
        d->m_nChannels = (a.dwFormat & kDdvAudioStereo) ? 2 : 1;
        d->m_nBitsPerSample = (a.dwFormat & kDdvAudioSixteenBit) ? 16 : 8;
        d->m_dwAudioOutSize = a.dwSamplesPerPart * static_cast<DWORD>(d->m_nChannels) *
                              static_cast<DWORD>(d->m_nBitsPerSample / 8);
        d->m_bHasAudio = 1;
    }

    d->m_dwIndexCount = frames + (d->m_bHasAudio ? d->m_Audio.dwPreloadCount : 0);
    // The index follows the headers: a file too short for it is cut short.
    if (!fits(std::uint64_t(d->m_dwIndexCount) * 4, offset))
        return DDV_ERR_READ;
    // A part larger than the file cannot be in it.
    if ((d->m_bHasVideo && !fits(d->m_Video.dwMaxVideoSize, 0)) ||
        (d->m_bHasAudio && !fits(d->m_Audio.dwMaxAudioSize, 0)))
        return DDV_ERR_NOTDDV;

    if (d->m_bHasVideo) {
        const tagDdvVideoHeader& v = d->m_Video;
        d->m_dwTokenCapacity =
            static_cast<DWORD>(std::min<std::uint64_t>(v.dwTokenCapacity, MostTokens(v.dwMaxVideoSize)));
        d->m_pTokens = Allocate<std::uint16_t>(d->m_dwTokenCapacity);
        if (!d->m_pTokens)
            return DDV_ERR_MEMORY;
        if (v.dwKeyInterval < 2) {
            d->m_pStore = Allocate<std::int32_t>(6 * 64);
            d->m_dwStoreStride = 0;
            d->m_nStoreMacroblocks = blocks / 6;
        } else {
            // Every block a frame reaches takes its DC token and, unless the
            // tokens end in it, one more (its end or a coefficient).
            const std::size_t reached = std::min<std::size_t>(blocks, d->m_dwTokenCapacity / 2 + 1);
            d->m_nStoreMacroblocks = (reached + 5) / 6;
            d->m_pStore = Allocate<std::int32_t>(d->m_nStoreMacroblocks * 6 * 64);
            d->m_dwStoreStride = 64;
        }
        if (!d->m_pStore)
            return DDV_ERR_MEMORY;
    }
    if (d->m_bHasAudio) {
        d->m_pAudioOut = Allocate<BYTE>(d->m_dwAudioOutSize);
        if (!d->m_pAudioOut)
            return DDV_ERR_MEMORY;
    }

    DWORD half = 8 + (d->m_bHasVideo ? d->m_Video.dwMaxVideoSize : 0) +
                 (d->m_bHasAudio ? d->m_Audio.dwMaxAudioSize : 0);
    half = (half + 1) & ~1u;
    d->m_dwHalfSize = half;
    d->m_pChunkBuffer = Allocate<BYTE>(static_cast<std::size_t>(half) * 2);
    if (!d->m_pChunkBuffer)
        return DDV_ERR_MEMORY;

    d->m_pIndex = Allocate<DWORD>(d->m_dwIndexCount);
    std::unique_ptr<BYTE[]> rawIndex = Allocate<BYTE>(static_cast<std::size_t>(d->m_dwIndexCount) * 4);
    if (!d->m_pIndex || !rawIndex)
        return DDV_ERR_MEMORY;
    if (!ReadBlock(d, rawIndex.get(), d->m_dwIndexCount * 4))
        return DDV_ERR_READ;
    for (DWORD i = 0; i < d->m_dwIndexCount; ++i)
        d->m_pIndex[i] = LoadLE32(rawIndex.get() + i * 4);
    return DDV_OK;
}

// Points the part pointers at the chunk held by half `which`.
void SelectHalf(CDdvDecoder* d, int which) {
    d->m_pVideoPart = nullptr;
    d->m_dwVideoPartSize = 0;
    d->m_pAudioPart = nullptr;
    d->m_dwAudioPartSize = 0;
    if (!d->m_abHalfValid[which])
        return;
    const BYTE* chunk = d->m_pChunkBuffer.get() + (which ? d->m_dwHalfSize : 0);
    const DWORD size = d->m_adwHalfChunk[which];
    if (d->m_bHasVideo && d->m_bHasAudio) {
        const DWORD videoSize = LoadLE32(chunk); // checked when the chunk was read
        d->m_pVideoPart = chunk + 4;
        d->m_dwVideoPartSize = videoSize;
        d->m_pAudioPart = chunk + 4 + videoSize;
        d->m_dwAudioPartSize = size - 4 - videoSize;
    } else if (d->m_bHasVideo) {
        d->m_pVideoPart = chunk;
        d->m_dwVideoPartSize = size;
    } else if (d->m_bHasAudio) {
        d->m_pAudioPart = chunk;
        d->m_dwAudioPartSize = size;
    }
}

} // namespace

CDdvDecoder* DdvOpen(const char* fileName, const tagDdvFileHeader** ppFile, const tagDdvVideoHeader** ppVideo,
                     const tagDdvAudioHeader** ppAudio, int* pError) {
    CDdvDecoder* d = new (std::nothrow) CDdvDecoder;
    int error = d ? OpenDecoder(d, fileName) : DDV_ERR_MEMORY;
    if (error != DDV_OK) {
        DdvClose(d);
        d = nullptr;
    }
    if (pError)
        *pError = error;
    if (ppFile)
        *ppFile = d ? &d->m_File : nullptr;
    if (ppVideo)
        *ppVideo = d ? &d->m_Video : nullptr;
    if (ppAudio)
        *ppAudio = d ? &d->m_Audio : nullptr;
    return d;
}

void DdvClose(CDdvDecoder* d) {
    if (!d)
        return;
    if (d->m_pStream) {
        if (d->m_Hooks.pfnClose)
            d->m_Hooks.pfnClose(d->m_pStream);
        d->m_pStream = nullptr;
    }
    delete d;
}

BOOL DdvReadChunk(CDdvDecoder* d) {
    if (!d || d->m_bDamaged)
        return 0;
    const int fill = d->m_dwCurrentHalf ? 1 : 0;
    if (d->m_dwChunksRead < d->m_File.dwFrameCount) {
        if (d->m_dwIndexCursor >= d->m_dwIndexCount) {
            d->m_bDamaged = true;
            return 0;
        }
        DWORD size = d->m_pIndex[d->m_dwIndexCursor++];
        const bool both = d->m_bHasVideo && d->m_bHasAudio;
        // A chunk must fit one half of the buffer.
        if (size > d->m_dwHalfSize || (both && size > d->m_dwHalfSize - 4)) {
            d->m_bDamaged = true;
            return 0;
        }
        if (both)
            size += 4;
        BYTE* target = d->m_pChunkBuffer.get() + d->m_dwCurrentHalf;
        if (size != 0 && !ReadBlock(d, target, size)) {
            d->m_bDamaged = true;
            return 0;
        }
        // The video part's size word must leave room for itself.
        if (both && LoadLE32(target) > size - 4) {
            d->m_bDamaged = true;
            return 0;
        }
        d->m_adwHalfChunk[fill] = size;
        d->m_abHalfValid[fill] = 1;
    } else {
        d->m_adwHalfChunk[fill] = 0;
        d->m_abHalfValid[fill] = 0;
    }
    d->m_dwCurrentHalf = d->m_dwHalfSize - d->m_dwCurrentHalf;
    SelectHalf(d, d->m_dwCurrentHalf ? 1 : 0);
    ++d->m_dwChunksRead;
    return static_cast<std::uint64_t>(d->m_dwChunksRead) <
           static_cast<std::uint64_t>(d->m_File.dwFrameCount) + 2;
}

BOOL DdvReadPreloadChunk(CDdvDecoder* d) {
    if (!d || !d->m_bHasAudio || d->m_bDamaged || d->m_dwChunksRead != 0 ||
        d->m_dwIndexCursor >= d->m_Audio.dwPreloadCount)
        return 0;
    const DWORD size = d->m_pIndex[d->m_dwIndexCursor++];
    if (size > d->m_dwHalfSize) {
        d->m_bDamaged = true;
        return 0;
    }
    BYTE* target = d->m_pChunkBuffer.get();
    if (size != 0 && !ReadBlock(d, target, size)) {
        d->m_bDamaged = true;
        return 0;
    }
    // The first half now holds this audio part, not a frame chunk.
    d->m_abHalfValid[0] = 0;
    d->m_pVideoPart = nullptr;
    d->m_dwVideoPartSize = 0;
    d->m_pAudioPart = target;
    d->m_dwAudioPartSize = size;
    return 1;
}

const void* DdvDecodeAudio(CDdvDecoder* d) {
    if (!d || !d->m_bHasAudio)
        return nullptr;
    if (d->m_dwAudioPartsDecoded >= d->m_File.dwFrameCount)
        return nullptr;
    ++d->m_dwAudioPartsDecoded;
    if (!d->m_pAudioPart)
        return nullptr;
    if (!DdvDecodeAudioPart(d->m_pAudioPart, d->m_dwAudioPartSize, d->m_nChannels, d->m_nBitsPerSample,
                            d->m_Audio.dwSamplesPerPart, d->m_pAudioOut.get())) {
        d->m_bDamaged = true;
        return nullptr;
    }
    return d->m_pAudioOut.get();
}

DWORD DdvAudioBufferSize(const CDdvDecoder* d) {
    return d && d->m_bHasAudio ? d->m_dwAudioOutSize : 0;
}

void DdvInitModule() {
    DdvResetFileHooks();
    DdvResetVideoState();
}
