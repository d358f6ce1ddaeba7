// The .ddv movie file: header records, the chunk layout constants, the error
// codes of DdvOpen and the file-access hooks through which the decoder reads.
#pragma once

#include "compat/WinTypes.h"

inline constexpr DWORD kDdvMagic = 0x00564444; // "DDV\0"
inline constexpr DWORD kDdvVersion = 1;
inline constexpr DWORD kDdvFlagVideo = 1;
inline constexpr DWORD kDdvFlagAudio = 2;
inline constexpr DWORD kDdvAudioStereo = 1;
inline constexpr DWORD kDdvAudioSixteenBit = 2;

// Byte sizes of the stored records.
inline constexpr DWORD kDdvFileHeaderSize = 16; // after the 4-byte magic
inline constexpr DWORD kDdvVideoHeaderSize = 24;
inline constexpr DWORD kDdvAudioHeaderSize = 20;

// Limits a file must keep to. They are far above anything the game plays and
// keep a damaged header from asking for absurd amounts of memory.
inline constexpr DWORD kDdvMaxDimension = 4096;
inline constexpr DWORD kDdvMaxPartSize = 0x1000000;    // 16 MB for one video or audio part
inline constexpr DWORD kDdvMaxIndexEntries = 0x100000; // frames + preload chunks
inline constexpr DWORD kDdvMaxSamplesPerPart = 0x100000;

// Error codes of DdvOpen.
enum : int {
    DDV_OK = 0,
    DDV_ERR_READ = 1,    // could not open or read the file
    DDV_ERR_MEMORY = 2,  // out of memory
    DDV_ERR_NOTDDV = 3,  // not a .ddv file (magic, or header values a movie cannot have)
    DDV_ERR_VERSION = 4, // unsupported version
};

struct tagDdvFileHeader {
    DWORD dwVersion;
    DWORD dwFlags;
    DWORD dwFrameRate; // frames per second; read by the player only
    DWORD dwFrameCount;
};

struct tagDdvVideoHeader {
    DWORD dwReserved; // not read by the decoder
    DWORD dwWidth;
    DWORD dwHeight;
    DWORD dwMaxVideoSize;  // largest video part of any chunk
    DWORD dwTokenCapacity; // most 16-bit tokens any frame expands to
    DWORD dwKeyInterval;   // frames per group; below 2 every frame stands alone
};

struct tagDdvAudioHeader {
    DWORD dwFormat;         // bit 0 stereo, bit 1 16-bit samples
    DWORD dwRate;           // samples per second
    DWORD dwMaxAudioSize;   // largest audio part of any chunk
    DWORD dwSamplesPerPart; // samples per channel in each audio part
    DWORD dwPreloadCount;   // audio-only chunks before the frame chunks
};

// The five process-wide file hooks, in table order. Streams are opaque to the
// decoder. Status answers non-zero while the stream is good; read answers
// non-zero when all bytes were read. The seek hook (stream, offset, origin:
// FILESEEK_*) is part of the table but the decoder never calls it.
//
// After the five, the size hook answers the stream's length in bytes (0 when
// it cannot tell, as when the hook is null): the decoder allocates nothing a
// file of that length could not fill.
struct tagDdvFileHooks {
    void (*pfnClose)(void* stream);
    int (*pfnStatus)(void* stream);
    int (*pfnSeek)(void* stream, LONG offset, int origin);
    void* (*pfnOpen)(const char* fileName);
    int (*pfnRead)(void* stream, void* buffer, DWORD count);
    DWORD (*pfnSize)(void* stream) = nullptr;
};

// Output flags of DdvSetOutputFormat.
enum : DWORD {
    DDV_OUT_DOUBLE_DITHER = 1, // each pixel as 2 by 2, with ordered dither
    DDV_OUT_DITHER_TABLES = 2, // dithered colour tables without a doubling mode of their own
    DDV_OUT_DOUBLE_WIDTH = 4,  // each pixel twice side by side
    DDV_OUT_DOUBLE = 8,        // each pixel as 2 by 2 (no dither)
};

// Pixel formats of DdvSetOutputFormat (each channel 5 bits).
enum : int {
    DDV_PIXEL_RGB555 = 1, // red at bit 10, green at 5, blue at 0
    DDV_PIXEL_RGB565 = 2, // red at bit 11, green at 6, blue at 0
    DDV_PIXEL_BGR555 = 3, // blue at bit 10, green at 5, red at 0
    DDV_PIXEL_BGR565 = 4, // blue at bit 11, green at 6, red at 0
};
