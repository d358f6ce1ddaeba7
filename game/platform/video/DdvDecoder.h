// The .ddv movie decoder: one CDdvDecoder per open movie. It reads the file
// through the process-wide file hooks with one chunk of read-ahead in a
// double buffer, and decodes each chunk's picture into 16-bit pixels and its
// sound into PCM samples. Timing, presentation and sound output belong to the
// player.
//
// Calling order: install the hooks; DdvOpen; DdvSetOutputFormat; the audio
// preload (DdvReadPreloadChunk + DdvDecodeAudio, preload-count times);
// DdvReadChunk once to prime; then per shown frame DdvReadChunk,
// DdvDecodeAudio and either DdvDecodeFrame or DdvSkipFrame; DdvClose.
//
// A damaged movie never makes the decoder read or write outside its buffers:
// DdvOpen refuses a bad header, and a bad chunk or frame marks the decoder
// damaged, after which DdvReadChunk answers 0 so that the player ends.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/video/DdvFormat.h"

#include <cstdint>
#include <memory>

class CDdvDecoder {
public:
    tagDdvFileHooks m_Hooks{}; // the hooks the movie was opened with
    void* m_pStream = nullptr;
    tagDdvFileHeader m_File{};
    tagDdvVideoHeader m_Video{};
    tagDdvAudioHeader m_Audio{};

    const BYTE* m_pVideoPart = nullptr; // into the chunk buffer; null when the chunk has none
    DWORD m_dwVideoPartSize = 0;
    std::unique_ptr<std::uint16_t[]> m_pTokens; // token capacity entries

    const BYTE* m_pAudioPart = nullptr;
    DWORD m_dwAudioPartSize = 0;
    std::unique_ptr<BYTE[]> m_pAudioOut; // samples per part x channels x bytes per sample
    DWORD m_dwAudioOutSize = 0;

    int m_nChannels = 0;
    int m_nBitsPerSample = 0;
    int m_nMbCols = 0;
    int m_nMbRows = 0;
    BYTE m_bHasAudio = 0;
    BYTE m_bHasVideo = 0;

    DWORD m_dwAudioPartsDecoded = 0;
    DWORD m_dwChunksRead = 0;
    DWORD m_dwFramesDecoded = 0;

    std::unique_ptr<DWORD[]> m_pIndex;
    DWORD m_dwIndexCount = 0;
    DWORD m_dwIndexCursor = 0;

    std::unique_ptr<BYTE[]> m_pChunkBuffer; // two halves
    DWORD m_dwHalfSize = 0;
    DWORD m_dwCurrentHalf = 0;        // offset of the current half: 0 or the half size
    DWORD m_adwHalfChunk[2] = {0, 0}; // bytes of the chunk each half holds
    BYTE m_abHalfValid[2] = {0, 0};   // the half holds a chunk that was read

    std::unique_ptr<std::int32_t[]> m_pStore; // coefficient store
    DWORD m_dwStoreStride = 0;                // coefficients per block: 64, or 0 for the shared store
    // The macroblocks the store holds: every one of the picture, or as many
    // as the tokens of the largest video part can reach (a frame stops where
    // its tokens end).
    std::size_t m_nStoreMacroblocks = 0;
    // The token buffer's entries: the header's capacity, or fewer when the
    // largest video part cannot expand to that many.
    DWORD m_dwTokenCapacity = 0;

    // Set when a chunk or frame turned out to be damaged; playback ends.
    bool m_bDamaged = false;
};

// Opens a movie through the open hook. On success the three out pointers
// point at the decoder's copies of the headers (valid until DdvClose; a
// missing video or audio header reads as zeros) and *pError is 0. On failure
// returns null with *pError 1 to 4 (see DDV_ERR_*).
CDdvDecoder* DdvOpen(const char* fileName, const tagDdvFileHeader** ppFile, const tagDdvVideoHeader** ppVideo,
                     const tagDdvAudioHeader** ppAudio, int* pError);
// Closes the stream and frees the decoder; null is ignored.
void DdvClose(CDdvDecoder* decoder);
// Reads the next frame chunk ahead and makes the previous one current. Non-zero
// while there is a chunk to show; 0 after the last one, on a read failure or
// when the movie is damaged.
BOOL DdvReadChunk(CDdvDecoder* decoder);
// Reads the next audio preload chunk and makes it the current audio part;
// 1 on success, 0 when the read fails or every preload chunk has been read.
BOOL DdvReadPreloadChunk(CDdvDecoder* decoder);
// Decodes the current video part into the pixels at `destination` (the
// top-left output pixel; the output settings of DdvSetOutputFormat apply).
// The destination holds the picture's rows at the output pitch, each row and
// the row count doubled as the output flags say. Answers 1 when a picture was
// drawn; 0 when there was none to decode, when no output format or destination
// was given or the pitch is shorter than one output row (the frame's
// coefficients are still taken in, so later delta frames stay right), or when
// the frame is damaged (which also ends playback).
BOOL DdvDecodeFrame(CDdvDecoder* decoder, void* destination);
// Advances over the current video part without producing pixels, keeping the
// coefficient store right for the following delta frames. Answers 0 when the
// frame was damaged.
BOOL DdvSkipFrame(CDdvDecoder* decoder);
// Decodes the current audio part into the decoder's output buffer (interleaved
// PCM) and returns it; null when the file has no audio, when frame-count parts
// have been decoded, or when the part is missing or damaged.
const void* DdvDecodeAudio(CDdvDecoder* decoder);
// Bytes in the buffer DdvDecodeAudio returns.
DWORD DdvAudioBufferSize(const CDdvDecoder* decoder);
// Process-wide output settings: row pitch in bytes, pixel format 1 to 4 and
// the doubling/dither flags. Builds the colour tables.
void DdvSetOutputFormat(LONG pitch, int pixelFormat, DWORD flags);

// Process-wide hooks. The table starts out as DdvDefaultFileHooks().
void DdvSetFileHooks(const tagDdvFileHooks& hooks);
const tagDdvFileHooks& DdvGetFileHooks();
// Hooks that read files through the engine's file layer.
const tagDdvFileHooks& DdvDefaultFileHooks();

// Restores every process-wide setting of the decoder (hooks, output format,
// quantiser cache) to its start state.
void DdvInitModule();
