// CAAFont: the anti-aliased font of the game. Its glyph pixels are coverage
// levels instead of colours: 0 leaves the surface as it is, 7 is the solid
// text colour, 1 to 6 blend the text colour into the surface with weight
// level / 7 through the blend tables of the render cache (RenderCache.h),
// which must exist (CreateRenderCache) for anything to be drawn. Levels are
// taken modulo 8, so no glyph pixel reads outside a table.
//
// The class has no class id of its own: it answers as a CBMPFont.
#pragma once

#include "game/platform/windows/Font.h"

class CAAFont : public CBMPFont {
public:
    CAAFont();

    // Blends the first colour into the surface; draws nothing without a
    // colour, without a render cache or for a pixel kind without tables. The
    // line (cell height rows from y) is cut to the clip rectangle first; when
    // nothing remains the surface is not touched (nor locked).
    void DrawTextColoured(CDC* dc, int x, int y, const char* text, int length, const TColorRGB* colours,
                          int count) override;
};
