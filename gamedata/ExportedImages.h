// The flat image, bitmap and drawing functions that the editors call. Bitmaps,
// drawing contexts and engine images travel as plain `void*` handles; an image
// record (`TImg`) is a bitmap together with its device-independent header.
// Coordinates and sizes are 16-bit; rectangles are given as x, y, width and
// height. A handle of the wrong kind is treated like a null one.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/QuorApi.h"

#include <cstdint>

class CBitmap;
class CImage;
class CPalette;
struct tagDrawDef;

constexpr DWORD kImgInfoSize = 2048;
constexpr DWORD kImgHeaderSize = 40;

// A bitmap and its device-independent header with colour table: header size
// 40, width, height (negative for a top-down bitmap), 1 plane, bits per pixel,
// the compression code (3 with the three colour masks for 5-6-5 pixels, else
// 0), the rest zero; the colour table follows the header. The pixel block
// stays locked while the record lives, so ZykImgBits is a stable address.
struct TImg {
    CBitmap* pBitmap;
    BYTE info[kImgInfoSize];
    BYTE* pBits;
};

// ---- Image records ----
// `type` is a pixel kind (1 8-bit, 3 5-5-5, 4 24-bit, 5 32-bit, 6 5-6-5) or a
// bit count (8, 15, 16, 24, 32). The palette is copied. Null on failure.
QUOR_API TImg* ZykCreateImg(std::int16_t width, std::int16_t height, std::int16_t type, CPalette* palette);
QUOR_API TImg* ZykCreateImgFromImg(TImg* source);
QUOR_API TImg* ZykCreateImgFromBitmap(void* bitmap);
// A .bmp read through the file system; null on failure.
QUOR_API TImg* ZykLoadImg(const char* path);
QUOR_API TError ZykSaveImg(TImg* img, const char* path);
QUOR_API void ZykDestroyImg(TImg* img);
QUOR_API std::int16_t ZykImgWidth(TImg* img);
// Negative for a top-down image.
QUOR_API std::int16_t ZykImgHeight(TImg* img);
QUOR_API void* ZykImgBits(TImg* img);
QUOR_API void* ZykImgInfo(TImg* img);
// The colour table, null for an image without palette.
QUOR_API void* ZykImgPalette(TImg* img);
// -1 outside the picture.
QUOR_API std::int32_t ZykGetPixel(TImg* img, std::int16_t x, std::int16_t y);
QUOR_API std::int32_t ZykGetPixel(void* bitmap, std::int16_t x, std::int16_t y);
QUOR_API void ZykPutPixel(TImg* img, std::int16_t x, std::int16_t y, DWORD color);
QUOR_API void ZykPutPixel(void* bitmap, std::int16_t x, std::int16_t y, DWORD color);

// ---- Drawing contexts ----
QUOR_API void* ZykCreateMemDC(TImg* img);
QUOR_API void* ZykCreateMemDC(void* bitmap);
QUOR_API void ZykDestroyDC(void*& dc);
QUOR_API void ZykDrawRect(void* dc, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                          DWORD color);
QUOR_API void ZykDrawBox(void* dc, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                         DWORD color);
QUOR_API void ZykDrawLine(void* dc, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                          DWORD color, WORD pattern);
QUOR_API void ZykSetClipRect(void* dc, std::int16_t x, std::int16_t y, std::int16_t width,
                             std::int16_t height);
// Blits a rectangle of the source, skipping pixels equal to `key`
// (0xFFFFFFFF: none), through the 8-bit colour map when one is given.
QUOR_API void ZykDraw(void* dc, TImg* img, std::int16_t dx, std::int16_t dy, std::int16_t sx, std::int16_t sy,
                      std::int16_t width, std::int16_t height, DWORD key, const BYTE* colorMap);
QUOR_API void ZykDraw(void* dc, void* bitmap, std::int16_t dx, std::int16_t dy, std::int16_t sx,
                      std::int16_t sy, std::int16_t width, std::int16_t height, DWORD key,
                      const BYTE* colorMap);

// ---- Bitmaps ----
QUOR_API void* ZykCreateBitmap(std::int16_t width, std::int16_t height, std::int16_t type);
// A new bitmap holding that part of the source (cut to it), with a copy of
// its palette; null when nothing is left.
QUOR_API void* ZykCreateBitmapFromBitmap(void* bitmap, std::int16_t x, std::int16_t y, std::int16_t width,
                                         std::int16_t height);
// A new bitmap holding that part of a frame of an engine image (frame 0: the
// image's current frame; frame n: column n - 1 of the current row), cut to the
// frame, with the image's palette.
QUOR_API void* ZykCreateBitmapFromImage(CImage* image, std::int16_t frame, std::int16_t x, std::int16_t y,
                                        std::int16_t width, std::int16_t height);
QUOR_API void* ZykLoadBitmap(const char* path);
QUOR_API TError ZykSaveBitmap(void* bitmap, const char* path);
QUOR_API void ZykDestroyBitmap(void*& bitmap);
// The pixel block's address, valid while the bitmap keeps its size.
QUOR_API void* ZykGetBitmapBits(void* bitmap);
QUOR_API std::int16_t ZykBitmapWidth(void* bitmap);
QUOR_API std::int16_t ZykBitmapHeight(void* bitmap);
QUOR_API CPalette* ZykBitmapPalette(void* bitmap);

// Copies of rectangles (destination position and size, then the source and
// its position), through a temporary drawing context on the destination.
QUOR_API void ZykCopyImgToImg(TImg* dest, std::int16_t dx, std::int16_t dy, std::int16_t width,
                              std::int16_t height, TImg* source, std::int16_t sx, std::int16_t sy);
QUOR_API void ZykCopyBitmapToBitmap(void* dest, std::int16_t dx, std::int16_t dy, std::int16_t width,
                                    std::int16_t height, void* source, std::int16_t sx, std::int16_t sy);
QUOR_API void ZykCopyBitmapToImg(TImg* dest, std::int16_t dx, std::int16_t dy, std::int16_t width,
                                 std::int16_t height, void* source, std::int16_t sx, std::int16_t sy);
QUOR_API void ZykCopyImgToBitmap(void* dest, std::int16_t dx, std::int16_t dy, std::int16_t width,
                                 std::int16_t height, TImg* source, std::int16_t sx, std::int16_t sy);
// Draws an image's current frame at (x, y): `width` and `height` limit it,
// (sx, sy) is the position inside the frame.
QUOR_API void ZykCopyImageToImg(TImg* dest, CImage* image, std::int16_t x, std::int16_t y, std::int16_t width,
                                std::int16_t height, std::int16_t sx, std::int16_t sy);
QUOR_API void ZykCopyImageToBitmap(void* dest, CImage* image, std::int16_t x, std::int16_t y,
                                   std::int16_t width, std::int16_t height, std::int16_t sx, std::int16_t sy);
