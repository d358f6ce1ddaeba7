// CCursor: a cursor picture for the system's pointer: an 8-bit image, the hot
// spot (the pixel that points) and the pixel value that is transparent. The
// terminals make the system cursor from it: pixels of the transparent value
// let the screen through, pixels of value 0 are black and all others white.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Object.h"

#include <vector>

class CBitmap;

class CCursor : public CObject {
public:
    // `hotspot` holds x in its low 16 bits and y in its high 16 bits, each
    // signed. The image is not owned: it must outlive the cursor.
    CCursor(CBitmap* image, DWORD hotspot, DWORD transparent);
    ~CCursor() override;
    CCursor(const CCursor&) = delete;
    CCursor& operator=(const CCursor&) = delete;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    CBitmap* GetImage() const { return m_pImage; }
    int GetHotX() const { return m_nHotX; }
    int GetHotY() const { return m_nHotY; }
    DWORD GetTransparent() const { return m_dwTransparent; }

private:
    CBitmap* m_pImage;
    std::int16_t m_nHotX;
    std::int16_t m_nHotY;
    DWORD m_dwTransparent;
};

// The two masks of a system cursor of size x size pixels made from the
// cursor's image, rows of (size + 7) / 8 bytes, the leftmost pixel in the
// highest bit. The AND mask starts all ones and the XOR mask all zeros; every
// image pixel inside both the size and the image whose value differs from the
// transparent value clears its AND bit, and sets its XOR bit when the value is
// not 0. False, with the masks left alone, when the image is not an 8-bit
// image with pixels.
bool BuildCursorMasks(const CCursor* cursor, int size, BYTE* andMask, BYTE* xorMask);

// The cursor's image in its own colours, for a window system that shows
// coloured cursors: width x height pixels of 0xAARRGGBB, row by row, the
// transparent value fully transparent and every other pixel its palette
// colour, opaque. False, with the pixels left alone, when the image is not an
// 8-bit image with pixels and a palette.
bool BuildCursorColours(const CCursor* cursor, std::vector<DWORD>& argb, int& width, int& height);
