// RleData: the pixels of one run-length image. Rows are stored as runs of
// opaque pixels between transparent gaps: a table of one 32-bit offset per
// row, then for each row a sequence of runs, each a skip byte (transparent
// pixels), a count byte (opaque pixels) and, except for the shadow kind, the
// count pixels. Frames are stacked vertically in the rows.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"

#include <cstdint>

class CBitmap;
class CDC;
class CFile;
class CPalette;
struct tagDrawDef;
struct RleData;

// Pixel kind of run data whose runs carry no pixels: a shadow mask.
constexpr std::int16_t RLE_KIND_SHADOW = 7;

// Size of the two header blocks of an .rle file: 16 leading bytes (frame grid)
// and 22 bytes that start with "RLE".
constexpr DWORD kRleLeadSize = 16;
constexpr DWORD kRleHeaderSize = 22;

// Draws `rows` rows of run data from row `srcRow` and column `srcX` on, `width`
// pixels wide, at (x, y) of the destination bitmap. Everything is already
// clipped: the rectangle lies inside both the run data and the bitmap.
using TRleBlitter = void (*)(const RleData* data, CBitmap* dst, int x, int y, int srcX, int srcRow, int width,
                             int rows, const void* colorMap);

// The colour map of the blend and translucent draw modes: the 16-bit colours
// of the palette indices (null: the palette's own table for the destination
// kind) and a 32 x 32 blend map.
struct TRleEffectMap {
    const WORD* pColors;
    const BYTE* pMap;
};

// The 16 leading bytes and the header of an .rle file as read.
struct TRleFileHeader {
    BYTE columns;
    BYTE rows;
    std::int16_t width;
    std::int16_t height;
    std::int16_t kind;
    DWORD dataSize;
    DWORD paletteEntries;
    DWORD extra;
};

struct RleData {
    DWORD hData = 0;                     // moveable handle of the run data, `size` bytes
    std::int16_t width = 0;              // pixels per row
    std::int16_t height = 0;             // rows of all frames together
    std::int16_t bitsPerPixel = 0;       // 8, 16, 24, 32, or 0 for the shadow kind
    std::int16_t kind = 0;               // pixel kind, or RLE_KIND_SHADOW
    DWORD size = 0;                      // bytes of run data
    CPalette* pPalette = nullptr;        // owned; null when the file has none
    DWORD extra = 0;                     // header value kept as read
    const TRleBlitter* pTable = nullptr; // set by every draw to the drawing image's table
    tagDrawDef* pDrawDef = nullptr;      // cache key

    RleData() = default;
    RleData(const RleData&) = delete;
    RleData& operator=(const RleData&) = delete;
    ~RleData();

    // Frees the run data and the palette.
    void Free();

    // Reads the header blocks, palette and run data from the file's current
    // position. Every count, size and run is checked: a file whose grid, size,
    // kind, row table or runs do not hold together is refused with
    // FILE_BADFILEFORMAT, a short file with FILE_EOF, and nothing is kept.
    // When `pHeader` is given it receives the header as read.
    TError Read(CFile* file, TRleFileHeader* pHeader);
    // Takes run data that is already in memory (the row table and the rows)
    // after checking it as Read does. The bytes are copied.
    TError SetRuns(int width, int height, int kind, const BYTE* runs, DWORD runSize);

    // Draws into a drawing context: clips against the run data, the context's
    // origin and clip rectangle, then draws through DrawClipped. Nothing when
    // the context has no bitmap.
    void Draw(CDC* dc, int x, int y, int width, int height, int srcX, int srcY, const void* colorMap);
    // Calls the blitter of the data's table for (data kind, destination kind);
    // nothing when that entry is empty or no table is set.
    void DrawClipped(CBitmap* dst, int x, int y, int width, int height, int srcX, int srcY,
                     const void* colorMap) const;
    // Turns kind-3 (5-5-5) run data into kind 6 (5-6-5) in place.
    TError Convert555To565();

    // Bytes that one pixel of the runs takes: 0 for the shadow kind.
    int PayloadBytes() const { return bitsPerPixel / 8; }
};

// Bits per pixel of run data of a kind: 8, 16, 24, 32, 0 for the shadow kind,
// -1 for a kind that run data cannot have.
int RleBitsPerPixel(int kind);

// Checks a block of run data: the row table fits, every row offset lies inside
// the data, and every row's runs reach the row's right end without leaving the
// data. Returns null or FILE_BADFILEFORMAT.
TError CheckRleRuns(const BYTE* runs, DWORD size, int width, int height, int payloadBytes);
