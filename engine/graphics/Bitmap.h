// CBitmap: the engine's pixel surface. A rectangle of 8-, 16-, 24- or 32-bit
// pixels in one moveable memory block, stored with row 0 first (positive
// stride) or row 0 last (negative stride), with an optional palette that the
// bitmap owns.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"

class CPalette;
struct TRect;

// Pixel kinds; the numbers are stored and passed by callers.
enum : std::int16_t {
    PIXEL_KIND_8 = 1,   // palette index
    PIXEL_KIND_555 = 3, // red bits 10-14, green 5-9, blue 0-4
    PIXEL_KIND_24 = 4,  // bytes blue, green, red
    PIXEL_KIND_32 = 5,  // 0x00RRGGBB
    PIXEL_KIND_565 = 6, // red bits 11-15, green 5-10, blue 0-4
};

// Bits per pixel of a kind; 0 for a kind that does not exist.
int BitsPerPixelOfKind(int kind);

class CBitmap : public CObject {
public:
    CBitmap();
    // Copies the palette, the size, kind, row order, extra bytes and the whole
    // pixel block. A copy whose creation fails is left empty.
    CBitmap(const CBitmap& source);
    CBitmap& operator=(const CBitmap&) = delete;
    ~CBitmap() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // Replaces the pixels: frees the current palette and block, takes ownership
    // of `palette` (also when creation fails), and allocates width x height
    // pixels of `kind` plus `extra` bytes, uncleared. `direction` >= 0 keeps
    // row 0 first in memory, < 0 row 0 last. Sizes whose row stride does not
    // fit 16 bits, and negative sizes, are refused with BADPARAMS. A bitmap of
    // no bytes at all has no block.
    virtual TError Create(int width, int height, int kind, CPalette* palette, int direction, int extra);
    // Reverses the row order in memory so that the stride's sign is that of
    // `direction`; nothing when they agree, direction is 0 or there are no bits.
    virtual void SetDirection(int direction);
    // Turns a 5-5-5 bitmap into 5-6-5; BMPBADTYPE for any other kind or no bits.
    virtual TError Convert555To565();
    // Address of pixel (x, y) through the block's current address, without a
    // lock and without a bounds test; null when the block is absent or not locked.
    virtual BYTE* PixelAddress(int x, int y) const;

    // -1 outside the bitmap, else the pixel (24-bit as blue | green << 8 | red << 16).
    std::int32_t GetPixel(int x, int y) const;
    // Nothing happens outside the bitmap.
    void PutPixel(int x, int y, DWORD value);
    // The whole bitmap: (0, 0, width - 1, height - 1).
    void GetRect(TRect* rect) const;

    DWORD GetBitsHandle() const { return m_hBits; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }
    int GetBytesPerPixel() const { return m_nBitsPerPixel / 8; }
    int GetStride() const { return m_nStride; }
    std::int32_t GetSize() const { return m_nSize; }
    int GetKind() const { return m_nKind; }
    CPalette* GetPalette() const { return m_pPalette; }
    // Takes ownership of `palette`, freeing the one held before (unless it is the same).
    void SetPalette(CPalette* palette);
    // Gives the palette to the caller; the bitmap no longer holds one.
    CPalette* DetachPalette();
    // Offset of row y within the block, by the row order.
    std::int32_t RowOffset(int y) const;

protected:
    DWORD m_hBits = 0;
    std::int16_t m_nWidth = 0;
    std::int16_t m_nHeight = 0;
    std::int16_t m_nBitsPerPixel = 0;
    std::int16_t m_nStride = 0;
    std::int32_t m_nSize = 0;
    std::int16_t m_nKind = 0;
    CPalette* m_pPalette = nullptr;
};

// Reads and writes one pixel of `bytesPerPixel` bytes at `p`, little-endian;
// 24-bit pixels are blue | green << 8 | red << 16.
DWORD ReadPixelAt(const BYTE* p, int bytesPerPixel);
void WritePixelAt(BYTE* p, int bytesPerPixel, DWORD value);
