// What the font routines that write pixels themselves share: direct access to
// a drawing context's bitmap for the length of one text line, and the walk
// over the glyphs of a text that places each glyph as DrawText does and cuts
// it to the clip rectangle and to the glyph bitmap.
#pragma once

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/HandleLock.h"
#include "game/platform/windows/Font.h"

#include <algorithm>
#include <memory>

// The part of one glyph cell that is drawn: destination in surface
// coordinates, source in the glyph bitmap.
struct TGlyphPart {
    int dstX;
    int dstY;
    int srcX;
    int srcY;
    int width;
    int height;
};

class CFontSurface {
public:
    // Reads the context's bitmap, origin and clip rectangle (in surface
    // coordinates, cut to the bitmap). Nothing is locked yet.
    explicit CFontSurface(CDC* dc) {
        m_pBitmap = dc ? dc->GetBitmap() : nullptr;
        if (!m_pBitmap || !m_pBitmap->GetBitsHandle())
            return;
        TPoint origin;
        dc->GetOrigin(&origin);
        m_origin = {origin.x, origin.y};
        TRect clip;
        dc->GetClipRect(&clip);
        m_clip.left = std::max(clip.left + origin.x, 0);
        m_clip.top = std::max(clip.top + origin.y, 0);
        m_clip.right = std::min(clip.right + origin.x, m_pBitmap->GetWidth() - 1);
        m_clip.bottom = std::min(clip.bottom + origin.y, m_pBitmap->GetHeight() - 1);
        m_bValid = m_clip.left <= m_clip.right && m_clip.top <= m_clip.bottom;
    }
    CFontSurface(const CFontSurface&) = delete;
    CFontSurface& operator=(const CFontSurface&) = delete;

    // Whether rows y .. y + height - 1 (relative to the origin) meet the clip
    // rectangle; only then is the surface locked (false when it cannot be).
    bool LockLine(int y, int height) {
        if (!m_bValid || height < 1)
            return false;
        const int top = y + m_origin.y;
        if (top > m_clip.bottom || top + height - 1 < m_clip.top)
            return false;
        m_pLock = std::make_unique<CHandleLock>(m_pBitmap->GetBitsHandle());
        return m_pLock->Get() != nullptr;
    }

    int Kind() const { return m_pBitmap->GetKind(); }
    int BytesPerPixel() const { return m_pBitmap->GetBytesPerPixel(); }
    CBitmap* Bitmap() const { return m_pBitmap; }
    // Address of a pixel in surface coordinates; only while locked.
    BYTE* Pixel(int x, int y) const {
        return m_pLock->Get() + m_pBitmap->RowOffset(y) + std::ptrdiff_t(x) * m_pBitmap->GetBytesPerPixel();
    }
    int OriginX() const { return m_origin.x; }
    int OriginY() const { return m_origin.y; }
    struct TClip {
        int left, top, right, bottom;
    };
    const TClip& Clip() const { return m_clip; }

private:
    CBitmap* m_pBitmap = nullptr;
    struct {
        int x, y;
    } m_origin = {0, 0};
    TClip m_clip = {0, 0, -1, -1};
    bool m_bValid = false;
    std::unique_ptr<CHandleLock> m_pLock;
};

// Walks the characters of a text placed from (x, y) (surface coordinates):
// characters without a glyph are skipped without advancing; a glyph whose
// cell lies left of the clip rectangle only advances; one that starts right
// of it ends the line; any other gets `part(TGlyphPart)` for its visible
// part, cut to the glyph bitmap as well. x advances by width - overlap.
template <typename Fn>
void WalkGlyphs(const CFont& font, const CBitmap& glyphs, const CFontSurface::TClip& clip, int x, int y,
                const char* text, int length, Fn&& part) {
    const int height = font.GetHeight();
    const int overlap = font.GetOverlap();
    const int cells = font.GetCellCount();
    const int top = std::max(y, clip.top);
    const int bottom = std::min(y + height - 1, clip.bottom);
    for (int i = 0; i < length; ++i) {
        const BYTE c = BYTE(text[i]);
        const int cell = font.GetCellIndex(c);
        if (cell >= cells)
            continue;
        const int width = font.GetCharWidth(c);
        if (x > clip.right)
            break;
        if (x + width - 1 >= clip.left && top <= bottom) {
            TGlyphPart p;
            p.dstX = std::max(x, clip.left);
            p.dstY = top;
            p.srcX = p.dstX - x;
            p.srcY = cell * height + (top - y);
            const int right = std::min({x + width - 1, clip.right, x + glyphs.GetWidth() - 1});
            p.width = right - p.dstX + 1;
            p.height = std::min(bottom - top + 1, glyphs.GetHeight() - p.srcY);
            if (p.width > 0 && p.height > 0)
                part(p);
        }
        x += width - overlap;
    }
}
