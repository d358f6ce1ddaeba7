// CDC: the abstract drawing surface of the engine. An origin that is added to
// every coordinate passed in, an inclusive clip rectangle and the bounds of the
// surface, with virtual operations for pixels, lines, filled rectangles and
// blits, and composite operations (frames, bevels, sprites, tiled fills and
// framed panels) built on them. Drawing never fails: what lies outside the clip
// rectangle, empty sizes and missing pixel blocks end an operation quietly.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Object.h"
#include "engine/graphics/RowConverters.h"

#include <cstdint>

class CBitmap;

// Inclusive rectangle.
struct TRect {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
};

struct TPoint {
    std::int16_t x;
    std::int16_t y;
};

// A bitmap drawn with its hot spot at a point, skipping pixels equal to its key.
struct TSprite {
    CBitmap* pBitmap;
    std::int16_t hotX;
    std::int16_t hotY;
    DWORD key;
};

// One blit: the destination position and size and the source position. Before
// clipping the destination is relative to the origin; after it, in surface
// coordinates.
struct TBlitArea {
    int x;
    int y;
    int width;
    int height;
    int srcX;
    int srcY;
};

// Solid line pattern.
constexpr WORD LINE_PATTERN_SOLID = 0xFFFF;

class CDC : public CObject {
public:
    CDC();
    ~CDC() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    virtual void GetOrigin(TPoint* pOrigin) const;
    virtual void MoveOrigin(int dx, int dy);
    // The clip rectangle relative to the origin.
    virtual void GetClipRect(TRect* pRect) const;
    // Clip = rect + origin, intersected with the bounds side by side.
    virtual void SetClipRect(const TRect* pRect);
    virtual void GetBounds(TRect* pRect) const;
    // Both give the empty rectangle (1, 1, 0, 0).
    virtual void GetReservedRect8(TRect* pRect) const;
    virtual void GetReservedRect9(TRect* pRect) const;
    // Colour bytes are blue, green, red.
    virtual void ColorToPixel(const BYTE* pColor, DWORD* pPixel) const;
    virtual void PixelToColor(DWORD pixel, BYTE* pColor) const;
    virtual std::int32_t GetPixel(int x, int y) const;
    virtual void PutPixel(int x, int y, DWORD value);
    // `pattern` is a 16-bit mask drawn from its top bit, one bit per pixel.
    virtual void DrawLine(int x1, int y1, int x2, int y2, DWORD color, WORD pattern);
    virtual void FillRect(const TRect* pRect, DWORD value);
    // Row copy without conversion or key, only between bitmaps of the same depth.
    virtual void CopyRect(CBitmap* pSource, int x, int y, int width, int height, int srcX, int srcY);
    virtual void Blit(CBitmap* pSource, int x, int y, int width, int height, int srcX, int srcY, DWORD key,
                      const BYTE* pRemap);
    virtual void Reserved18();
    virtual void BlitConvert(CBitmap* pSource, const TRowConverter* pTable, int x, int y, int width,
                             int height, int srcX, int srcY, DWORD key, const BYTE* pRemap);
    virtual void Reserved20();
    virtual void Reserved21();
    virtual CBitmap* GetBitmap() const;
    virtual void DrawFrame(const TRect* pRect, DWORD color, WORD pattern);
    virtual void DrawBevel(const TRect* pRect, DWORD light, DWORD dark);
    virtual void DrawSprite(const TSprite* pSprite, const TPoint* pPoint);
    // Fills the rectangle from `pTopLeft` to `pBottomRight` with copies of the
    // source rectangle of `pBitmap`, on a grid anchored at the left and top
    // minus the absolute phases.
    virtual void TileBlit(const TPoint* pTopLeft, const TPoint* pBottomRight, CBitmap* pBitmap,
                          const TRect* pSource, DWORD key, const BYTE* pRemap, int phaseX, int phaseY);
    // Nine-slice panel: corners at their size, edges and centre tiled.
    virtual void DrawPanel(const TRect* pDest, CBitmap* pBitmap, const TRect* pSource, int leftWidth,
                           int middleWidth, int topHeight, int middleHeight, DWORD key, const BYTE* pRemap);

    // Clips a blit against the source bitmap's size and this context's clip
    // rectangle, as every blit does; returns false when nothing is left.
    bool ClipBlitArea(const CBitmap* pSource, TBlitArea* pArea) const;

protected:
    TRect m_clip = {0, 0, 0, 0};
    TRect m_bounds = {0, 0, 0, 0};
    TPoint m_origin = {0, 0};
};

// Centre of a rectangle, each division truncating.
void GetRectCenter(TPoint* pCenter, const TRect* pRect);

// A task-modal message box without an owner window; returns the button pressed.
int ShowMessageBox(const char* caption, const char* text, UINT flags);
