/*
 * Draws part of an image, scaled, by one of three routes. An image without a bitmap is drawn pixel
 * by pixel, equal sizes go straight to a blit, and any other size is first scaled into a temporary
 * bitmap that covers just the visible part.
 */
#include "game/platform/windows/toolkit/ImageDraw.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/Palette.h"

#include <algorithm>

namespace {

int Extent(int first, int last) {
    // Both ends count: 10 to 19 is 10 pixels, and a last before first gives 0 or less, which the
    // caller rejects.
    return last - first + 1;
}

} // namespace

void StretchDrawImage(CDC* dc, CImage* image, const TRect& dest, const TRect& source, DWORD key) {
    if (!dc || !image)
        return;
    const int destWidth = Extent(dest.left, dest.right);
    const int destHeight = Extent(dest.top, dest.bottom);
    const int srcWidth = Extent(source.left, source.right);
    const int srcHeight = Extent(source.top, source.bottom);
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return;
    auto* bitmap = reinterpret_cast<CBitmap*>(image->GetParam(IMAGE_PARAM_BITMAP));
    if (!bitmap) {
        for (int y = 0; y < destHeight; ++y)
            for (int x = 0; x < destWidth; ++x)
                image->Draw(dc, dest.left + x, dest.top + y, 1, 1, source.left + x * srcWidth / destWidth,
                            source.top + y * srcHeight / destHeight);
        return;
    }
    if (destWidth == srcWidth && destHeight == srcHeight) {
        dc->Blit(bitmap, dest.left, dest.top, destWidth, destHeight, source.left, source.top, key, nullptr);
        return;
    }
    // Only the part inside the clip rectangle is scaled.
    TRect clip;
    dc->GetClipRect(&clip);
    const int left = std::max<int>(dest.left, clip.left);
    const int top = std::max<int>(dest.top, clip.top);
    const int right = std::min<int>(dest.right, clip.right);
    const int bottom = std::min<int>(dest.bottom, clip.bottom);
    if (right < left || bottom < top)
        return;
    CPalette* palette = bitmap->GetPalette() ? new CPalette(*bitmap->GetPalette()) : nullptr;
    if (palette)
        BuildScreenPaletteTable(palette);
    CBitmap scaled;
    // A non-null result is treated as failure, and nothing is drawn.
    if (scaled.Create(Extent(left, right), Extent(top, bottom), bitmap->GetKind(), palette, 1, 0) != nullptr)
        return;
    for (int y = top; y <= bottom; ++y) {
        // Measured from dest.top, not from the clipped top, so clipping does not shift the
        // picture. For 50 source rows drawn over 100, the row 40 below dest.top reads source row
        // 20 wherever the clip starts.
        const int sy = source.top + int((std::int64_t(y) - dest.top) * srcHeight / destHeight);
        for (int x = left; x <= right; ++x) {
            const int sx = source.left + int((std::int64_t(x) - dest.left) * srcWidth / destWidth);
            // The temporary bitmap has the source's kind, so pixel values are copied unconverted
            // and the key can still be applied by the final blit.
            scaled.PutPixel(x - left, y - top, DWORD(bitmap->GetPixel(sx, sy)));
        }
    }
    dc->Blit(&scaled, left, top, Extent(left, right), Extent(top, bottom), 0, 0, key, nullptr);
}
