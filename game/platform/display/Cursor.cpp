/*
 * Holds a cursor's image, hot spot and transparent value, and turns the image into what a system
 * pointer is made from: a pair of 1-bit masks or a block of 32-bit colours. Both builders read the
 * cursor through its getters, lock the image's bits while they copy, and check their input before
 * they write any output.
 */
#include "game/platform/display/Cursor.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/Palette.h"

#include <algorithm>
#include <cstring>

// The casts keep the sign of each half: 0x00050003 gives x 3 and y 5, and a low half of 0xFFFF
// gives x -1.
CCursor::CCursor(CBitmap* image, DWORD hotspot, DWORD transparent)
    : m_pImage(image), m_nHotX(std::int16_t(hotspot & 0xFFFF)), m_nHotY(std::int16_t(hotspot >> 16)),
      m_dwTransparent(transparent) {}

CCursor::~CCursor() = default;

TClassID CCursor::GetClassID() const {
    return CLASSID_CCursor;
}

void* CCursor::IsA(TClassID id) {
    return id == CLASSID_CCursor ? this : CObject::IsA(id);
}

bool BuildCursorMasks(const CCursor* cursor, int size, BYTE* andMask, BYTE* xorMask) {
    const CBitmap* image = cursor ? cursor->GetImage() : nullptr;
    if (!image || image->GetKind() != PIXEL_KIND_8 || size <= 0 || !andMask || !xorMask)
        return false;
    CHandleLock lock(image->GetBitsHandle());
    if (!lock.Get())
        return false;
    const int rowBytes = (size + 7) / 8;
    // AND 1 with XOR 0 leaves the screen unchanged, so the area beyond an image smaller than the
    // cursor stays transparent.
    std::memset(andMask, 0xFF, std::size_t(rowBytes) * std::size_t(size));
    std::memset(xorMask, 0, std::size_t(rowBytes) * std::size_t(size));
    const int width = std::min(size, image->GetWidth());
    const int height = std::min(size, image->GetHeight());
    for (int y = 0; y < height; ++y) {
        const BYTE* row = lock.Get() + image->RowOffset(y);
        for (int x = 0; x < width; ++x) {
            const DWORD value = row[x];
            if (value == cursor->GetTransparent())
                continue;
            // Pixel x = 10 falls in byte 1 of its row, under bit 0x20.
            const std::size_t at = std::size_t(y) * std::size_t(rowBytes) + std::size_t(x / 8);
            const BYTE bit = BYTE(0x80 >> (x % 8));
            andMask[at] = BYTE(andMask[at] & ~bit);
            if (value != 0)
                xorMask[at] |= bit;
        }
    }
    return true;
}

bool BuildCursorColours(const CCursor* cursor, std::vector<DWORD>& argb, int& width, int& height) {
    const CBitmap* image = cursor ? cursor->GetImage() : nullptr;
    const CPalette* palette = image ? image->GetPalette() : nullptr;
    if (!image || !palette || image->GetKind() != PIXEL_KIND_8 || image->GetWidth() <= 0 ||
        image->GetHeight() <= 0)
        return false;
    CHandleLock lock(image->GetBitsHandle());
    if (!lock.Get())
        return false;
    DWORD colours[256];
    for (DWORD i = 0; i < 256; ++i) {
        DWORD entry = 0;
        // An index for which the palette reports an error becomes opaque black.
        colours[i] =
            palette->GetEntry(i, &entry) == nullptr ? (0xFF000000u | (entry & 0xFFFFFFu)) : 0xFF000000u;
    }
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    std::vector<DWORD> pixels(std::size_t(w) * std::size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const BYTE* row = lock.Get() + image->RowOffset(y);
        for (int x = 0; x < w; ++x) {
            const DWORD value = row[x];
            if (value != cursor->GetTransparent())
                pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = colours[value & 0xFF];
        }
    }
    // The outputs change only here, after the last step that can fail.
    argb.swap(pixels);
    width = w;
    height = h;
    return true;
}
