/*
 * Draws into a bitmap whose pixels stay locked for as long as the context lives. Pixel, line and
 * fill calls add the origin, cut to the clip rectangle with its inclusive edges and write through
 * SurfaceAddress. Bitmap copies first pass through ClipBlitArea; CopyRect then moves raw rows
 * between equal depths, while Blit and BlitConvert use a converter chosen by the two pixel kinds.
 * A context without locked bits ignores drawing calls.
 */
#include "engine/graphics/MemoryDC.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/Palette.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CMemoryDC::CMemoryDC(CBitmap* pBitmap) : m_bitmap(pBitmap), m_bits(nullptr) {
    if (m_bitmap && m_bitmap->GetBitsHandle())
        m_bits = static_cast<BYTE*>(LockHandle(m_bitmap->GetBitsHandle()));
    const int width = m_bitmap ? m_bitmap->GetWidth() : 0;
    const int height = m_bitmap ? m_bitmap->GetHeight() : 0;
    // Right and bottom are the last valid pixels. Without a bitmap they become -1, which makes the
    // rectangle empty and every coordinate fall outside it.
    m_bounds = {0, 0, std::int16_t(width - 1), std::int16_t(height - 1)};
    m_clip = m_bounds;
}

CMemoryDC::~CMemoryDC() {
    // The handle is asked from the bitmap again, so the bitmap must outlive this context and keep
    // the same handle.
    if (m_bits)
        UnlockHandle(m_bitmap->GetBitsHandle());
}

TClassID CMemoryDC::GetClassID() const {
    return CLASSID_CMemoryDC;
}

void* CMemoryDC::IsA(TClassID id) {
    return id == CLASSID_CMemoryDC ? this : CDC::IsA(id);
}

CBitmap* CMemoryDC::GetBitmap() const {
    return m_bitmap;
}

// Does no checks: callers must have clipped the point and made sure that the bits are locked.
BYTE* CMemoryDC::SurfaceAddress(int x, int y) const {
    return m_bits + m_bitmap->RowOffset(y) + std::ptrdiff_t(x) * m_bitmap->GetBytesPerPixel();
}

// Expects surface coordinates, with the origin already added.
void CMemoryDC::PlotClipped(int x, int y, DWORD value) {
    if (x < m_clip.left || x > m_clip.right || y < m_clip.top || y > m_clip.bottom || !m_bits)
        return;
    WritePixelAt(SurfaceAddress(x, y), m_bitmap->GetBytesPerPixel(), value);
}

// Takes bytes in the order blue, green, red. In 5-6-5, red 200, green 100 and blue 50 give fields
// 25, 25 and 6, or 0xCB26. For an unknown kind `*pPixel` is not written, so the caller must give
// it a value beforehand.
void CMemoryDC::ColorToPixel(const BYTE* c, DWORD* pPixel) const {
    const DWORD blue = c[0];
    const DWORD green = c[1];
    const DWORD red = c[2];
    switch (m_bitmap ? m_bitmap->GetKind() : 0) {
    case PIXEL_KIND_8: {
        DWORD index = 0;
        if (m_bitmap->GetPalette())
            m_bitmap->GetPalette()->FindNearest(c, &index);
        *pPixel = index;
        break;
    }
    case PIXEL_KIND_555:
        *pPixel = (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
        break;
    case PIXEL_KIND_565:
        *pPixel = (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3;
        break;
    case PIXEL_KIND_24:
    case PIXEL_KIND_32:
        *pPixel = blue | green << 8 | red << 16;
        break;
    default:
        break;
    }
}

void CMemoryDC::PixelToColor(DWORD pixel, BYTE* c) const {
    switch (m_bitmap ? m_bitmap->GetKind() : 0) {
    case PIXEL_KIND_8: {
        DWORD entry = 0;
        // A missing palette or a failed lookup gives black.
        if (!m_bitmap->GetPalette() || m_bitmap->GetPalette()->GetEntry(pixel, &entry) != nullptr)
            entry = 0;
        StoreLE24(c, entry);
        break;
    }
    case PIXEL_KIND_555:
        // The three lost bits are filled with 3, near the middle of their range: 0 becomes 3 and
        // 31 becomes 251. ColorToPixel shifts them out again, so a pixel survives the round trip.
        c[0] = BYTE((pixel & 0x1F) << 3 | 3);
        c[1] = BYTE((pixel >> 5 & 0x1F) << 3 | 3);
        c[2] = BYTE((pixel >> 10 & 0x1F) << 3 | 3);
        break;
    case PIXEL_KIND_565:
        c[0] = BYTE((pixel & 0x1F) << 3 | 3);
        // Green has six bits here and loses only two, filled with 1: 63 becomes 253.
        c[1] = BYTE((pixel >> 5 & 0x3F) << 2 | 1);
        c[2] = BYTE((pixel >> 11 & 0x1F) << 3 | 3);
        break;
    case PIXEL_KIND_24:
    case PIXEL_KIND_32:
        StoreLE24(c, pixel);
        break;
    default:
        break;
    }
}

std::int32_t CMemoryDC::GetPixel(int x, int y) const {
    x += m_origin.x;
    y += m_origin.y;
    // Tested against the whole bitmap, not the clip rectangle, so pixels that drawing may not
    // touch can still be read.
    if (x < m_bounds.left || x > m_bounds.right || y < m_bounds.top || y > m_bounds.bottom || !m_bits)
        return -1;
    const int bytes = m_bitmap->GetBytesPerPixel();
    if (bytes < 1 || bytes > 4)
        return -1;
    return std::int32_t(ReadPixelAt(SurfaceAddress(x, y), bytes));
}

void CMemoryDC::PutPixel(int x, int y, DWORD value) {
    PlotClipped(x + m_origin.x, y + m_origin.y, value);
}

void CMemoryDC::FillRect(const TRect* r, DWORD value) {
    // The edges of the rectangle are inclusive too. Left 5 and right 20 with origin -10 become -5
    // and 10; a clip edge at 0 leaves 0 to 10, which is 11 pixels.
    const int left = std::max(r->left + m_origin.x, int(m_clip.left));
    const int top = std::max(r->top + m_origin.y, int(m_clip.top));
    const int right = std::min(r->right + m_origin.x, int(m_clip.right));
    const int bottom = std::min(r->bottom + m_origin.y, int(m_clip.bottom));
    if (left > right || top > bottom || !m_bits)
        return;
    const int bytes = m_bitmap->GetBytesPerPixel();
    const int count = right - left + 1;
    for (int y = top; y <= bottom; ++y) {
        BYTE* p = SurfaceAddress(left, y);
        // The usual pixel sizes are written in loops of their own, which the
        // compiler turns into wide stores.
        switch (bytes) {
        case 1:
            std::memset(p, int(value & 0xFF), std::size_t(count));
            break;
        case 2:
            for (int x = 0; x < count; ++x)
                StoreLE16(p + 2 * x, std::uint16_t(value));
            break;
        case 4:
            for (int x = 0; x < count; ++x)
                StoreLE32(p + 4 * x, value);
            break;
        // Other sizes, such as 3 bytes, are written pixel by pixel.
        default:
            for (int x = 0; x < count; ++x, p += bytes)
                WritePixelAt(p, bytes, value);
            break;
        }
    }
}

void CMemoryDC::DrawLine(int x1, int y1, int x2, int y2, DWORD color, WORD pattern) {
    if (m_clip.left > m_clip.right || m_clip.top > m_clip.bottom)
        return;
    // A single point ignores the pattern. Leaving here also keeps the slope below from dividing by
    // zero.
    if (x1 == x2 && y1 == y2) {
        PutPixel(x1, y1, color);
        return;
    }
    // 16.16 fixed point at pixel centres.
    const std::int64_t one = 65536;
    std::int64_t fx[2] = {(x1 + m_origin.x) * one + 0x8000, (x2 + m_origin.x) * one + 0x8000};
    std::int64_t fy[2] = {(y1 + m_origin.y) * one + 0x8000, (y2 + m_origin.y) * one + 0x8000};
    const std::int64_t left = m_clip.left * one;
    // One pixel is added because the clip edge is inclusive, so this is the first position
    // outside.
    const std::int64_t right = (m_clip.right + 1) * one;
    const std::int64_t top = m_clip.top * one;
    const std::int64_t bottom = (m_clip.bottom + 1) * one;
    // Rejects a line only when both ends lie beyond the same side. A diagonal may pass this test
    // and still miss the rectangle; PlotClipped then drops its pixels.
    if ((fx[0] < left && fx[1] < left) || (fx[0] >= right && fx[1] >= right) ||
        (fy[0] < top && fy[1] < top) || (fy[0] >= bottom && fy[1] >= bottom))
        return;

    // The line is stepped from its unclipped start, one pixel along the major
    // axis at a time, adding the 16.16 slope to the fraction of the minor axis.
    // Clipping only skips the steps before the clip rectangle (computing the
    // position there directly) and stops after it, so a clipped line draws
    // exactly the pixels, and the pattern phase, of the whole line.
    const std::int64_t dxAll = fx[1] - fx[0];
    const std::int64_t dyAll = fy[1] - fy[0];
    // At exactly 45 degrees the test is false and the line is stepped along y.
    const bool majorX = std::llabs(dyAll) < std::llabs(dxAll);
    const std::int64_t majorAll = majorX ? dxAll : dyAll;
    const std::int64_t minorAll = majorX ? dyAll : dxAll;
    const std::int64_t minorStart = majorX ? fy[0] : fx[0];
    // At most 65536, so one major step moves at most one minor pixel. From (0, 0) to (4, 2) the
    // slope is 32768 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2).
    const std::int64_t slope = std::llabs(minorAll) * 65536 / std::llabs(majorAll);
    const int majorStep = majorAll < 0 ? -1 : 1;
    const int minorStep = minorAll < 0 ? -1 : 1;
    const int majorFirst = majorX ? x1 + m_origin.x : y1 + m_origin.y;
    const int majorLast = majorX ? x2 + m_origin.x : y2 + m_origin.y;
    const int clipLow = majorX ? m_clip.left : m_clip.top;
    const int clipHigh = majorX ? m_clip.right : m_clip.bottom;
    const int steps = std::abs(majorLast - majorFirst) + 1;
    // With a clip edge at 10 and a start at 4 going up, 6 steps are skipped. Going down, the
    // distance is measured from the high edge instead.
    const int skip = std::max(0, majorStep > 0 ? clipLow - majorFirst : majorFirst - clipHigh);
    const int last = std::min(steps - 1, majorStep > 0 ? clipHigh - majorFirst : majorFirst - clipLow);
    if (skip > last)
        return;

    // The fraction of the way to the next minor pixel in the minor direction;
    // after each step it lies in 1..65536, so the skipped steps have a closed form.
    const std::int64_t fraction0 = minorStep > 0 ? (minorStart & 0xFFFF) : (0xFFFF - (minorStart & 0xFFFF));
    const std::int64_t total = fraction0 + std::int64_t(skip) * slope;
    // One is subtracted because a fraction of exactly 65536 has not moved on yet. Slope 32768 with
    // 3 steps skipped gives a total of 131072, so 1 minor step and a fraction of 65536, just as
    // the loop would reach.
    const std::int64_t minorSteps = total >= 1 && skip > 0 ? (total - 1) / 65536 : 0;
    std::int64_t fraction = total - minorSteps * 65536;
    std::int64_t pn = (minorStart >> 16) + minorSteps * minorStep;
    std::int64_t pm = majorFirst + std::int64_t(skip) * majorStep;
    const int cut = skip % 16;
    // Turns the pattern left by the skipped steps modulo 16, since it repeats every 16 pixels: 20
    // skipped steps turn it by 4, and 0xF0F0 becomes 0x0F0F.
    pattern = WORD((pattern << cut | pattern >> (16 - cut)) & 0xFFFF);
    for (int i = skip; i <= last; ++i) {
        // The top bit decides the current pixel, and a clear bit leaves the surface as it is. The
        // step range covers only the major axis, so PlotClipped is still needed for the minor one.
        if (pattern & 0x8000)
            PlotClipped(int(majorX ? pm : pn), int(majorX ? pn : pm), color);
        fraction += slope;
        // The limit is 65537 and not 65536, to match the closed form for skipped steps; changing
        // one without the other would shift clipped lines.
        if (fraction >= 65537) {
            fraction -= 65536;
            pn += minorStep;
        }
        pm += majorStep;
        pattern = WORD((pattern << 1 | pattern >> 15) & 0xFFFF);
    }
}

void CMemoryDC::CopyRect(CBitmap* pSource, int x, int y, int width, int height, int srcX, int srcY) {
    if (!pSource || !pSource->GetBitsHandle() || !m_bits)
        return;
    // Pixel values are copied as they are, with no colour conversion or palette mapping, so the
    // depths must agree.
    if (pSource->GetBitsPerPixel() != m_bitmap->GetBitsPerPixel())
        return;
    TBlitArea a = {x, y, width, height, srcX, srcY};
    // Clipping may change all six numbers, so everything below reads them from the area and not
    // from the parameters.
    if (!ClipBlitArea(pSource, &a))
        return;
    CHandleLock lock(pSource->GetBitsHandle());
    if (!lock.Get())
        return;
    const int bytes = m_bitmap->GetBytesPerPixel();
    for (int row = 0; row < a.height; ++row) {
        // Both row starts are looked up for each row, so the two bitmaps may have different
        // strides.
        const BYTE* s = lock.Get() + pSource->RowOffset(a.srcY + row) + std::ptrdiff_t(a.srcX) * bytes;
        // memmove allows source and destination to overlap within a row, as when a bitmap is
        // copied onto itself.
        std::memmove(SurfaceAddress(a.x, a.y + row), s, std::size_t(a.width) * bytes);
    }
}

void CMemoryDC::Blit(CBitmap* pSource, int x, int y, int width, int height, int srcX, int srcY, DWORD key,
                     const BYTE* pRemap) {
    BlitConvert(pSource, GetRowConverters(), x, y, width, height, srcX, srcY, key, pRemap);
}

void CMemoryDC::BlitConvert(CBitmap* pSource, const TRowConverter* pTable, int x, int y, int width,
                            int height, int srcX, int srcY, DWORD key, const BYTE* pRemap) {
    if (!pSource || !pSource->GetBitsHandle())
        return;
    TBlitArea a = {x, y, width, height, srcX, srcY};
    if (!ClipBlitArea(pSource, &a) || !m_bits)
        return;
    // A pair of pixel kinds without a converter draws nothing.
    TRowConverter convert = FindRowConverter(pTable, pSource->GetKind(), m_bitmap->GetKind());
    if (!convert)
        return;
    CHandleLock lock(pSource->GetBitsHandle());
    if (!lock.Get())
        return;
    // Uses the pixel size of the source, which may differ from that of the destination. Only the
    // first pixel is located here; the converter walks the rows by the two strides.
    const BYTE* s =
        lock.Get() + pSource->RowOffset(a.srcY) + std::ptrdiff_t(a.srcX) * pSource->GetBytesPerPixel();
    convert(s, SurfaceAddress(a.x, a.y), pSource->GetStride(), m_bitmap->GetStride(), a.width, a.height, key,
            pRemap, pSource->GetPalette(), m_bitmap->GetPalette());
}
