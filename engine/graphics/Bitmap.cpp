/*
 * Keeps an image as rows of pixels in one handle-allocated block, together with a palette it owns
 * and deletes. Create sets the geometry fields and the block that the other methods rely on. The
 * sign of the stride gives the row order: positive for top row first, negative for bottom row
 * first. RowOffset hides that order from the pixel methods, which lock the handle before they
 * touch the block.
 */
#include "engine/graphics/Bitmap.h"

#include "engine/core/Pools.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/Palette.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// 0 stands for an unknown kind, which Create turns into an error. 555 counts as 16 because its
// pixels fill two bytes.
int BitsPerPixelOfKind(int kind) {
    switch (kind) {
    case PIXEL_KIND_8:
        return 8;
    case PIXEL_KIND_555:
    case PIXEL_KIND_565:
        return 16;
    case PIXEL_KIND_24:
        return 24;
    case PIXEL_KIND_32:
        return 32;
    default:
        return 0;
    }
}

// Assembles the value low byte first, so bytes 0x34 0x12 give 0x1234, and `p` needs no alignment.
DWORD ReadPixelAt(const BYTE* p, int bytesPerPixel) {
    switch (bytesPerPixel) {
    case 1:
        return p[0];
    case 2:
        return DWORD(p[0]) | DWORD(p[1]) << 8;
    case 3:
        return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16;
    case 4:
        return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
    default:
        return 0;
    }
}

void WritePixelAt(BYTE* p, int bytesPerPixel, DWORD value) {
    for (int i = 0; i < bytesPerPixel && i < 4; ++i)
        p[i] = BYTE(value >> (8 * i));
}

CBitmap::CBitmap() = default;

// Deep copy: palette and pixels are duplicated, so either bitmap can be destroyed first.
CBitmap::CBitmap(const CBitmap& source) : CObject() {
    CPalette* palette = source.m_pPalette ? new CPalette(*source.m_pPalette) : nullptr;
    int absStride = std::abs(source.m_nStride);
    // Bytes beyond the rows are passed on as `extra`, so both blocks have the same size for the
    // memcpy.
    int extra = source.m_nSize - source.m_nHeight * absStride;
    if (Create(source.m_nWidth, source.m_nHeight, source.m_nKind, palette, source.m_nStride < 0 ? -1 : 1,
               extra) != nullptr)
        return;
    if (!m_hBits || !source.m_hBits)
        return;
    CHandleLock from(source.m_hBits);
    CHandleLock to(m_hBits);
    if (from.Get() && to.Get())
        std::memcpy(to.Get(), from.Get(), std::size_t(m_nSize));
}

CBitmap::~CBitmap() {
    delete m_pPalette;
    if (m_hBits)
        FreeHandle(m_hBits);
}

TClassID CBitmap::GetClassID() const {
    return CLASSID_CBitmap;
}

void* CBitmap::IsA(TClassID id) {
    return id == CLASSID_CBitmap ? this : CObject::IsA(id);
}

// Takes ownership of `palette` before any check, so it belongs to the bitmap even when an error is
// returned.
TError CBitmap::Create(int width, int height, int kind, CPalette* palette, int direction, int extra) {
    delete m_pPalette;
    m_pPalette = palette;
    if (m_hBits)
        FreeHandle(m_hBits);
    m_hBits = 0;
    m_nWidth = m_nHeight = m_nBitsPerPixel = m_nStride = 0;
    m_nSize = 0;
    m_nKind = std::int16_t(kind);

    int bits = BitsPerPixelOfKind(kind);
    if (bits == 0)
        return ERR_GRAPHICS_BMPBADTYPE;
    if (width < 0 || height < 0 || extra < 0 || width > 32767 || height > 32767)
        return ERR_BADPARAMS;
    // The stride is kept in 16 bits: wider rows cannot be addressed.
    std::int64_t absStride = (std::int64_t(width) * (bits / 8) + 3) & ~std::int64_t(3);
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and get a stride of 16. At 32
    // bits the widest row is 8191 pixels, 32764 bytes.
    if (absStride > 32767)
        return ERR_BADPARAMS;
    std::int64_t size = std::int64_t(extra) + std::int64_t(height) * absStride;
    if (size > 0x7FFFFFFF)
        return ERR_BADPARAMS;

    m_nWidth = std::int16_t(width);
    m_nHeight = std::int16_t(height);
    m_nBitsPerPixel = std::int16_t(bits);
    m_nStride = std::int16_t(direction < 0 ? -absStride : absStride);
    m_nSize = std::int32_t(size);
    // An image without bytes is a success with no block, so a null handle alone doesn't mean
    // failure.
    if (size == 0)
        return nullptr;
    m_hBits = AllocHandle(DWORD(size));
    if (!m_hBits) {
        m_nSize = 0;
        return ERR_GRAPHICS_BMPNOMEM;
    }
    return nullptr;
}

// Swaps rows in place and negates the stride, so GetPixel returns the same values as before.
void CBitmap::SetDirection(int direction) {
    if (direction == 0 || !m_hBits)
        return;
    if ((direction < 0) == (m_nStride < 0))
        return;
    CHandleLock lock(m_hBits);
    if (!lock.Get())
        return;
    const std::size_t rowBytes = std::size_t(std::abs(m_nStride));
    std::vector<BYTE> row(rowBytes);
    // Works outward from the middle: with 5 rows it swaps 1 and 3, then 0 and 4, and row 2 stays.
    for (int top = m_nHeight / 2 - 1, bottom = m_nHeight - m_nHeight / 2; top >= 0; --top, ++bottom) {
        BYTE* a = lock.Get() + std::size_t(top) * rowBytes;
        BYTE* b = lock.Get() + std::size_t(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
    m_nStride = std::int16_t(-m_nStride);
}

TError CBitmap::Convert555To565() {
    if (m_nKind != PIXEL_KIND_555 || !m_hBits)
        return ERR_GRAPHICS_BMPBADTYPE;
    CHandleLock lock(m_hBits);
    if (!lock.Get())
        return ERR_LOCKFAIL;
    BYTE* p = lock.Get();
    for (std::int32_t i = 0; i + 1 < m_nSize; i += 2) {
        WORD v = WORD(p[i] | p[i + 1] << 8);
        // Moves red and green up one bit and leaves the new lowest green bit 0: 0x7FFF becomes
        // 0xFFDF.
        v = WORD(((v >> 5) << 6) | (v & 0x1F));
        p[i] = BYTE(v);
        p[i + 1] = BYTE(v >> 8);
    }
    m_nKind = PIXEL_KIND_565;
    return nullptr;
}

// With height 4 and stride -12, row 0 starts at byte 36 and row 3 at 0. `y` isn't checked.
std::int32_t CBitmap::RowOffset(int y) const {
    if (m_nStride > 0)
        return std::int32_t(y) * m_nStride;
    return std::int32_t(m_nHeight - 1 - y) * -std::int32_t(m_nStride);
}

// Unlike GetPixel, neither checks the coordinates nor takes a lock.
BYTE* CBitmap::PixelAddress(int x, int y) const {
    if (!m_hBits)
        return nullptr;
    BYTE* base = static_cast<BYTE*>(GetHandleAddress(m_hBits));
    if (!base)
        return nullptr;
    return base + RowOffset(y) + std::ptrdiff_t(x) * (m_nBitsPerPixel / 8);
}

std::int32_t CBitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return -1;
    int bytes = m_nBitsPerPixel / 8;
    if (bytes < 1 || bytes > 4)
        return -1;
    CHandleLock lock(m_hBits);
    if (!lock.Get())
        return -1;
    return std::int32_t(ReadPixelAt(lock.Get() + RowOffset(y) + std::ptrdiff_t(x) * bytes, bytes));
}

void CBitmap::PutPixel(int x, int y, DWORD value) {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return;
    int bytes = m_nBitsPerPixel / 8;
    CHandleLock lock(m_hBits);
    if (!lock.Get())
        return;
    WritePixelAt(lock.Get() + RowOffset(y) + std::ptrdiff_t(x) * bytes, bytes, value);
}

// The last two values are inclusive: a width of 640 gives 639, an empty bitmap -1.
void CBitmap::GetRect(TRect* rect) const {
    *rect = {0, 0, std::int16_t(m_nWidth - 1), std::int16_t(m_nHeight - 1)};
}

void CBitmap::SetPalette(CPalette* palette) {
    // Setting the palette already held must not delete it.
    if (m_pPalette != palette)
        delete m_pPalette;
    m_pPalette = palette;
}

// Ownership passes to the caller; the destructor then finds null.
CPalette* CBitmap::DetachPalette() {
    CPalette* palette = m_pPalette;
    m_pPalette = nullptr;
    return palette;
}
