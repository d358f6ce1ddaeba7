/*
 * Supplies the coordinate, clipping and composition side of a drawing surface; the pixel
 * operations here are empty bodies for a concrete surface to override. Callers pass coordinates
 * relative to the origin, while the clip and bounds are held in surface coordinates. Frames and
 * bevels end in DrawLine; sprites, tiles and panels end in Blit, a panel's edges and centre going
 * through TileBlit. TileBlit narrows the shared clip while it runs, so it counts on the overriding
 * Blit to honour m_clip, for which ClipBlitArea is the helper.
 */
#include "engine/graphics/DC.h"

#include "compat/MessageBox.h"
#include "engine/graphics/Bitmap.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::int16_t Clamp16(int v) {
    return std::int16_t(std::clamp(v, -32768, 32767));
}

// Rotates a 16-bit pattern left by n, a negative n rotating right.
WORD RotatePattern(WORD pattern, int n) {
    // Brings n into 0..15 first, since % keeps the sign: -3 becomes 13. For n = 0 the right shift
    // is by 16, which is defined because the WORD is widened to int, and gives 0.
    n = ((n % 16) + 16) % 16;
    return WORD((pattern << n | pattern >> (16 - n)) & 0xFFFF);
}

} // namespace

// The zero rectangles are inclusive, so a fresh context covers the single pixel (0, 0) until
// m_bounds is set.
CDC::CDC() = default;
CDC::~CDC() = default;

TClassID CDC::GetClassID() const {
    return CLASSID_CDC;
}

void* CDC::IsA(TClassID id) {
    return id == CLASSID_CDC ? this : CObject::IsA(id);
}

void CDC::GetOrigin(TPoint* pOrigin) const {
    *pOrigin = m_origin;
}

// The clip stays where it is on the surface, so the rectangle GetClipRect reports shifts the other
// way.
void CDC::MoveOrigin(int dx, int dy) {
    m_origin.x = std::int16_t(m_origin.x + dx);
    m_origin.y = std::int16_t(m_origin.y + dy);
}

void CDC::GetClipRect(TRect* pRect) const {
    pRect->left = std::int16_t(m_clip.left - m_origin.x);
    pRect->top = std::int16_t(m_clip.top - m_origin.y);
    pRect->right = std::int16_t(m_clip.right - m_origin.x);
    pRect->bottom = std::int16_t(m_clip.bottom - m_origin.y);
}

// Cuts against the bounds, not the previous clip, so a call can widen the clip again. A rectangle
// wholly outside leaves left > right or top > bottom, which ClipBlitArea and TileBlit treat as
// empty.
void CDC::SetClipRect(const TRect* pRect) {
    m_clip.left = Clamp16(std::max<int>(pRect->left + m_origin.x, m_bounds.left));
    m_clip.top = Clamp16(std::max<int>(pRect->top + m_origin.y, m_bounds.top));
    m_clip.right = Clamp16(std::min<int>(pRect->right + m_origin.x, m_bounds.right));
    m_clip.bottom = Clamp16(std::min<int>(pRect->bottom + m_origin.y, m_bounds.bottom));
}

void CDC::GetBounds(TRect* pRect) const {
    *pRect = m_bounds;
}

void CDC::GetReservedRect8(TRect* pRect) const {
    *pRect = {1, 1, 0, 0};
}

void CDC::GetReservedRect9(TRect* pRect) const {
    *pRect = {1, 1, 0, 0};
}

// These defaults write nothing through the output pointers, so the caller's variable keeps its old
// value.
void CDC::ColorToPixel(const BYTE*, DWORD*) const {}
void CDC::PixelToColor(DWORD, BYTE*) const {}

std::int32_t CDC::GetPixel(int, int) const {
    return 0;
}

void CDC::PutPixel(int, int, DWORD) {}
void CDC::DrawLine(int, int, int, int, DWORD, WORD) {}
void CDC::FillRect(const TRect*, DWORD) {}
void CDC::CopyRect(CBitmap*, int, int, int, int, int, int) {}
void CDC::Blit(CBitmap*, int, int, int, int, int, int, DWORD, const BYTE*) {}
void CDC::Reserved18() {}
void CDC::BlitConvert(CBitmap*, const TRowConverter*, int, int, int, int, int, int, DWORD, const BYTE*) {}
void CDC::Reserved20() {}
void CDC::Reserved21() {}

CBitmap* CDC::GetBitmap() const {
    return nullptr;
}

// Trims in a fixed order: source edges, origin, clip. With x 10, width 20 and srcX -3, the area
// becomes x 13, width 17, srcX 0; a source 8 wide then cuts the width to 8. On false the area may
// already have been changed.
bool CDC::ClipBlitArea(const CBitmap* pSource, TBlitArea* a) const {
    if (a->srcX < 0) {
        a->x -= a->srcX;
        a->width += a->srcX;
        a->srcX = 0;
    }
    if (a->srcY < 0) {
        a->y -= a->srcY;
        a->height += a->srcY;
        a->srcY = 0;
    }
    a->width = std::min(a->width, pSource->GetWidth() - a->srcX);
    a->height = std::min(a->height, pSource->GetHeight() - a->srcY);
    a->x += m_origin.x;
    a->y += m_origin.y;
    if (a->x < m_clip.left) {
        int d = m_clip.left - a->x;
        a->width -= d;
        a->srcX += d;
        a->x = m_clip.left;
    }
    if (a->y < m_clip.top) {
        int d = m_clip.top - a->y;
        a->height -= d;
        a->srcY += d;
        a->y = m_clip.top;
    }
    // The clip's right and bottom edges are inclusive, hence the + 1.
    a->width = std::min(a->width, m_clip.right - a->x + 1);
    a->height = std::min(a->height, m_clip.bottom - a->y + 1);
    return a->width > 0 && a->height > 0;
}

void CDC::DrawFrame(const TRect* r, DWORD color, WORD pattern) {
    DrawLine(r->left, r->top, r->right, r->top, color, pattern);
    // Turns the pattern by the side's length so that the dashes run on round the corner: for right
    // - left = 20 it turns by 4, and the next side starts on the bit the corner pixel had.
    pattern = RotatePattern(pattern, (r->right - r->left) % 16);
    DrawLine(r->right, r->top, r->right, r->bottom, color, pattern);
    pattern = RotatePattern(pattern, (r->bottom - r->top) % 16);
    DrawLine(r->right, r->bottom, r->left, r->bottom, color, pattern);
    pattern = RotatePattern(pattern, (r->left - r->right) % 16);
    DrawLine(r->left, r->bottom, r->left, r->top, color, pattern);
}

// Where two sides share a corner the later line wins, so the top right ends dark and the bottom
// left light.
void CDC::DrawBevel(const TRect* r, DWORD light, DWORD dark) {
    DrawLine(r->left, r->top, r->right, r->top, light, LINE_PATTERN_SOLID);
    DrawLine(r->right, r->top, r->right, r->bottom, dark, LINE_PATTERN_SOLID);
    DrawLine(r->right, r->bottom, r->left, r->bottom, dark, LINE_PATTERN_SOLID);
    DrawLine(r->left, r->bottom, r->left, r->top, light, LINE_PATTERN_SOLID);
}

void CDC::DrawSprite(const TSprite* pSprite, const TPoint* pPoint) {
    if (!pSprite->pBitmap)
        return;
    // The size of 32000 stands for the whole bitmap and relies on Blit cutting it to the source.
    Blit(pSprite->pBitmap, pPoint->x - pSprite->hotX, pPoint->y - pSprite->hotY, 32000, 32000, 0, 0,
         pSprite->key, nullptr);
}

void CDC::TileBlit(const TPoint* pTopLeft, const TPoint* pBottomRight, CBitmap* pBitmap, const TRect* pSource,
                   DWORD key, const BYTE* pRemap, int phaseX, int phaseY) {
    const int tileWidth = pSource->right - pSource->left + 1;
    const int tileHeight = pSource->bottom - pSource->top + 1;
    if (!pBitmap || tileWidth <= 0 || tileHeight <= 0)
        return;
    const int left = pTopLeft->x + m_origin.x;
    const int top = pTopLeft->y + m_origin.y;
    const int clipLeft = std::max<int>(m_clip.left, left);
    const int clipTop = std::max<int>(m_clip.top, top);
    const int clipRight = std::min<int>(m_clip.right, pBottomRight->x + m_origin.x);
    const int clipBottom = std::min<int>(m_clip.bottom, pBottomRight->y + m_origin.y);
    if (clipLeft > clipRight || clipTop > clipBottom)
        return;

    // The narrowed clip cuts partial tiles at the edges and must be put back at the end. By now
    // the four values lie within the old clip, so they fit 16 bits.
    const TRect saved = m_clip;
    m_clip = {std::int16_t(clipLeft), std::int16_t(clipTop), std::int16_t(clipRight),
              std::int16_t(clipBottom)};
    const int anchorX = left - std::abs(phaseX);
    const int anchorY = top - std::abs(phaseY);
    // Steps to the last grid line at or before the clip edge, skipping hidden tiles: left 10,
    // phase 3, width 16 and clip edge 50 give anchor 7 and first tile 7 + 43 / 16 * 16 = 39.
    const int firstX = anchorX + (clipLeft - anchorX) / tileWidth * tileWidth;
    const int firstY = anchorY + (clipTop - anchorY) / tileHeight * tileHeight;
    for (int y = firstY; y <= clipBottom; y += tileHeight) {
        for (int x = firstX; x <= clipRight; x += tileWidth)
            Blit(pBitmap, x - m_origin.x, y - m_origin.y, tileWidth, tileHeight, pSource->left, pSource->top,
                 key, pRemap);
    }
    m_clip = saved;
}

void CDC::DrawPanel(const TRect* d, CBitmap* pBitmap, const TRect* s, int leftWidth, int middleWidth,
                    int topHeight, int middleHeight, DWORD key, const BYTE* pRemap) {
    if (!pBitmap)
        return;
    // The right and bottom slices get what the others leave: a source 30 wide with slices of 8 and
    // 14 leaves 8. On a destination 0..99 the right column then starts at 92 and the middle spans
    // 8..91.
    const int rightWidth = s->right - s->left + 1 - leftWidth - middleWidth;
    const int bottomHeight = s->bottom - s->top + 1 - topHeight - middleHeight;
    if (leftWidth < 0 || middleWidth < 0 || topHeight < 0 || middleHeight < 0 || rightWidth < 0 ||
        bottomHeight < 0)
        return;
    // Source columns and rows.
    const int sx[3] = {s->left, s->left + leftWidth, s->left + leftWidth + middleWidth};
    const int sw[3] = {leftWidth, middleWidth, rightWidth};
    const int sy[3] = {s->top, s->top + topHeight, s->top + topHeight + middleHeight};
    const int sh[3] = {topHeight, middleHeight, bottomHeight};
    // Destination columns and rows: the outer ones at the slices' own size.
    const int dx[3] = {d->left, d->left + leftWidth, d->right - rightWidth + 1};
    const int dxEnd[3] = {d->left + leftWidth - 1, d->right - rightWidth, d->right};
    const int dy[3] = {d->top, d->top + topHeight, d->bottom - bottomHeight + 1};
    const int dyEnd[3] = {d->top + topHeight - 1, d->bottom - bottomHeight, d->bottom};

    // Corners first, then the top and bottom edges, the left and right edges
    // and the centre, as (row, column) pairs.
    static const int kOrder[9][2] = {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {0, 1}, {2, 1}, {1, 0}, {1, 2}, {1, 1}};
    for (const auto& slice : kOrder) {
        const int row = slice[0];
        const int col = slice[1];
        if (sw[col] == 0 || sh[row] == 0)
            continue;
        if (row != 1 && col != 1) {
            Blit(pBitmap, dx[col], dy[row], sw[col], sh[row], sx[col], sy[row], key, pRemap);
            continue;
        }
        // If the panel is smaller than its two outer slices together, the middle ends before it
        // starts and TileBlit draws nothing.
        const TPoint topLeft = {Clamp16(dx[col]), Clamp16(dy[row])};
        const TPoint bottomRight = {Clamp16(dxEnd[col]), Clamp16(dyEnd[row])};
        const TRect source = {Clamp16(sx[col]), Clamp16(sy[row]), Clamp16(sx[col] + sw[col] - 1),
                              Clamp16(sy[row] + sh[row] - 1)};
        TileBlit(&topLeft, &bottomRight, pBitmap, &source, key, pRemap, 0, 0);
    }
}

void GetRectCenter(TPoint* pCenter, const TRect* pRect) {
    pCenter->x = std::int16_t((pRect->left + pRect->right) / 2);
    pCenter->y = std::int16_t((pRect->top + pRect->bottom) / 2);
}

int ShowMessageBox(const char* caption, const char* text, UINT flags) {
    // Caption and text swap places here: MessageBox takes the text first.
    return MessageBox(nullptr, text, caption, flags | MB_TASKMODAL);
}
