/*
 * Draws text whose glyph pixels are coverage levels, by table lookup instead of arithmetic on each
 * pixel. DrawTextColoured locks the text line, asks the render cache for the table of the colour
 * and pixel kind, locks the glyph bits and picks two small routines that know the table's layout.
 * BlendGlyphs then walks the glyph parts and calls one of the two for each covered pixel.
 */
#include "game/platform/windows/AAFont.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/HandleLock.h"
#include "game/platform/windows/FontSurface.h"
#include "game/platform/windows/RenderCache.h"

namespace {

// One routine per pixel kind: `blend(destination, level)` for levels 1 to 6
// and `solid(destination)` for level 7.
template <typename Blend, typename Solid>
void BlendGlyphs(const CAAFont& font, const CBitmap& glyphs, const BYTE* glyphBits, CFontSurface& surface,
                 int x, int y, const char* text, int length, Blend blend, Solid solid) {
    const int srcBytes = glyphs.GetBytesPerPixel();
    const int dstBytes = surface.BytesPerPixel();
    // The loops below do no bounds check of their own: they rely on WalkGlyphs, which is given the
    // clip rectangle, for parts that lie inside it.
    WalkGlyphs(font, glyphs, surface.Clip(), x, y, text, length, [&](const TGlyphPart& p) {
        for (int row = 0; row < p.height; ++row) {
            const BYTE* s = glyphBits + glyphs.RowOffset(p.srcY + row) + std::ptrdiff_t(p.srcX) * srcBytes;
            BYTE* d = surface.Pixel(p.dstX, p.dstY + row);
            for (int col = 0; col < p.width; ++col, s += srcBytes, d += dstBytes) {
                // Only the low three bits count, so a glyph pixel of 9 acts as level 1.
                const int level = int(ReadPixelAt(s, srcBytes) & 7);
                if (level == 7)
                    solid(d);
                else if (level != 0)
                    blend(d, level);
            }
        }
    });
}

} // namespace

CAAFont::CAAFont() = default;

void CAAFont::DrawTextColoured(CDC* dc, int x, int y, const char* text, int length, const TColorRGB* colours,
                               int count) {
    length = FontTextLength(text, length);
    CRenderCache* cache = GetRenderCache();
    if (!dc || !m_pBitmap || !colours || count < 1 || length == 0 || !cache)
        return;
    CFontSurface surface(dc);
    if (!surface.LockLine(y, GetHeight()))
        return;
    const int kind = surface.Kind();
    const void* table = cache->GetTable(colours[0], kind, surface.Bitmap()->GetPalette());
    if (!table)
        return;
    CHandleLock glyphs(m_pBitmap->GetBitsHandle());
    if (!glyphs.Get())
        return;
    // LockLine took the caller's y; the origin is added only now, for addressing pixels.
    x += surface.OriginX();
    y += surface.OriginY();
    switch (kind) {
    case PIXEL_KIND_8: {
        // Eight entries per surface index: index 10 at level 3 reads t[83]. Level 7 ignores the
        // background, so the entry for index 0 serves all.
        const BYTE* t = static_cast<const BYTE*>(table);
        BlendGlyphs(
            *this, *m_pBitmap, glyphs.Get(), surface, x, y, text, length,
            [t](BYTE* d, int level) { *d = t[*d * 8 + level]; }, [t](BYTE* d) { *d = t[7]; });
        break;
    }
    case PIXEL_KIND_555:
    case PIXEL_KIND_565: {
        // Two tables lie end to end: 32 values of the top channel times 8 levels give 256 entries,
        // then come the entries for all lower bits taken together.
        const std::uint16_t* top = static_cast<const std::uint16_t*>(table);
        const std::uint16_t* low = top + 256;
        const int shift = kind == PIXEL_KIND_555 ? 10 : 11;
        const DWORD lowMask = (1u << shift) - 1;
        const WORD pure = WORD(top[7] | low[7]);
        BlendGlyphs(
            *this, *m_pBitmap, glyphs.Get(), surface, x, y, text, length,
            [=](BYTE* d, int level) {
                const DWORD v = ReadPixelAt(d, 2);
                WritePixelAt(d, 2,
                             DWORD(top[((v >> shift) & 0x1F) * 8 + DWORD(level)] |
                                   low[(v & lowMask) * 8 + DWORD(level)]));
            },
            [=](BYTE* d) { WritePixelAt(d, 2, pure); });
        break;
    }
    case PIXEL_KIND_24:
    case PIXEL_KIND_32: {
        // Bytes of a pixel in memory: blue (colour byte 0), green, red.
        const BYTE* t = static_cast<const BYTE*>(table);
        // Each channel has 8 levels of 256 backgrounds, 2048 bytes. A fourth byte of the pixel is
        // left as it was.
        const BYTE pure[3] = {t[2 * 2048 + 7 * 256], t[1 * 2048 + 7 * 256], t[7 * 256]};
        BlendGlyphs(
            *this, *m_pBitmap, glyphs.Get(), surface, x, y, text, length,
            [t](BYTE* d, int level) {
                d[0] = t[2 * 2048 + level * 256 + d[0]];
                d[1] = t[1 * 2048 + level * 256 + d[1]];
                d[2] = t[level * 256 + d[2]];
            },
            [&pure](BYTE* d) {
                d[0] = pure[0];
                d[1] = pure[1];
                d[2] = pure[2];
            });
        break;
    }
    default:
        break;
    }
}
