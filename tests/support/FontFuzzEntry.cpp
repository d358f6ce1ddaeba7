/*
 * Reads the same bytes once as a CBMPFont and once as a CAAFont, and puts each font that loads
 * through measuring, fitting and three ways of drawing. The surfaces are kept between runs and no
 * pixels are compared: a run only shows whether the code gets through.
 */
#include "tests/support/FontFuzzEntry.h"

#include "engine/files/MemFile.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "game/platform/windows/AAFont.h"
#include "game/platform/windows/RenderCache.h"

#include <memory>

namespace {

// One small surface of each pixel kind, made once (the 8-bit one's palette
// builds its colour tables only once).
struct TSurfaces {
    CBitmap bitmaps[5];
    TSurfaces() {
        const int kinds[] = {PIXEL_KIND_8, PIXEL_KIND_555, PIXEL_KIND_24, PIXEL_KIND_32, PIXEL_KIND_565};
        for (int i = 0; i < 5; ++i) {
            CPalette* palette = nullptr;
            if (kinds[i] == PIXEL_KIND_8) {
                palette = new CPalette;
                palette->SetSize(16);
            }
            bitmaps[i].Create(64, 32, kinds[i], palette, 1, 0);
        }
    }
};

void Exercise(CBMPFont& font) {
    static TSurfaces surfaces;
    char text[257];
    // The zero at index 255 counts as a character, because the calls below pass the length 256.
    for (int i = 0; i < 256; ++i)
        text[i] = char(255 - i); // every code, the terminating zero last
    text[256] = 0;
    font.GetTextWidth(text, 256);
    font.FitChars(100, text, 256);
    for (CBitmap& surface : surfaces.bitmaps) {
        if (!surface.GetBitsHandle())
            continue;
        CMemoryDC dc(&surface);
        const TColorRGB colours[2] = {MakeColorRGB(255, 200, 100), MakeColorRGB(1, 2, 3)};
        const DWORD values[3] = {1, 2, 3};
        // The origins (-5, -3) and (-40, 20) lie outside the 64 by 32 surface, so the drawing has
        // to clip.
        font.DrawText(&dc, -5, -3, text, 256, 0);
        font.DrawTextColoured(&dc, 3, 2, text, 256, colours, 2);
        font.DrawTextRemapped(&dc, -40, 20, text, 256, values, 3);
    }
}

} // namespace

int RunFontReaderInput(const std::uint8_t* data, std::size_t size) {
    // CreateRenderCache and Load both report success as null.
    if (!GetRenderCache() && CreateRenderCache() != nullptr)
        return 0;
    for (int antialiased = 0; antialiased < 2; ++antialiased) {
        CMemFile file(0, 0, MEMFILE_NOMAXSIZE, 4096, true);
        DWORD done = 0;
        if (size)
            file.Write(data, DWORD(size), &done);
        // Writing left the position at the end of the data; the font is read from the start.
        file.Seek(0, FILESEEK_BEGIN);
        std::unique_ptr<CBMPFont> font(antialiased ? new CAAFont : new CBMPFont);
        if (font->Load(&file) == nullptr)
            Exercise(*font);
    }
    return 0;
}
