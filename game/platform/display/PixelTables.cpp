#include "game/platform/display/PixelTables.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/Palette.h"
#include "engine/graphics/TerrainDraw.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The bend of the colour curves: 1 / (the deepest (c - m) x c) of each channel
// width, as single-precision values.
constexpr float kBend5 = -0.004166667f;  // -1/240
constexpr float kBend6 = -0.0010080645f; // -1/992

// The grey level of widened components, cut toward zero.
int GreyOf(int red, int green, int blue) {
    return int(0.1 * blue + 0.6 * green + 0.3 * red);
}

// One widened component moved toward the grey level, back in 0 .. 255.
int Desaturate(int component, int grey, float factor) {
    const int value = int(float(component - grey) * factor + float(grey));
    return std::clamp(value, 0, 255);
}

// A channel level through its curve, in 0 .. top.
int Recolour(int level, int top, float weight, float bend, float scale) {
    const float curve = float((level - top) * level) * ((weight - 1.0f) * bend) + 1.0f;
    const int value = int(curve * float(level) * scale);
    return std::clamp(value, 0, top);
}

struct TLightTable {
    std::vector<WORD> table;
    int pixelKind = 0;
};

TLightTable& LightTable() {
    static TLightTable light;
    return light;
}

} // namespace

void BuildLightTable(int pixelKind, float redWeight, float greenWeight, float blueWeight, float scale,
                     float desaturation) {
    TLightTable& light = LightTable();
    light.table.resize(COLOR_TABLE_SIZE);
    if (pixelKind == PIXEL_KIND_565) {
        BuildColorTable565(light.table.data(), redWeight, greenWeight, blueWeight, scale, desaturation);
        light.pixelKind = PIXEL_KIND_565;
    } else {
        BuildColorTable555(light.table.data(), redWeight, greenWeight, blueWeight, scale, desaturation);
        light.pixelKind = PIXEL_KIND_555;
    }
}

const WORD* GetLightTable(int pixelKind) {
    const TLightTable& light = LightTable();
    if (light.table.empty() || pixelKind != light.pixelKind)
        return nullptr;
    return light.table.data();
}

void FreeLightTable() {
    TLightTable& light = LightTable();
    light.table.clear();
    light.table.shrink_to_fit();
    light.pixelKind = 0;
}

void DesaturatePixel555(WORD* pixel, float factor) {
    const int red = ((*pixel >> 10) & 31) << 3;
    const int green = ((*pixel >> 5) & 31) << 3;
    const int blue = (*pixel & 31) << 3;
    const int grey = GreyOf(red, green, blue);
    *pixel = WORD((Desaturate(red, grey, factor) >> 3) << 10 | (Desaturate(green, grey, factor) >> 3) << 5 |
                  (Desaturate(blue, grey, factor) >> 3));
}

void DesaturatePixel565(WORD* pixel, float factor) {
    const int red = ((*pixel >> 11) & 31) << 3;
    const int green = ((*pixel >> 5) & 63) << 2;
    const int blue = (*pixel & 31) << 3;
    const int grey = GreyOf(red, green, blue);
    *pixel = WORD((Desaturate(red, grey, factor) >> 3) << 11 | (Desaturate(green, grey, factor) >> 2) << 5 |
                  (Desaturate(blue, grey, factor) >> 3));
}

void BuildColorTable555(WORD* table, float redWeight, float greenWeight, float blueWeight, float scale,
                        float desaturation) {
    for (int r = 0; r < 32; ++r) {
        const int r2 = Recolour(r, 31, redWeight, kBend5, scale);
        for (int g = 0; g < 32; ++g) {
            const int g2 = Recolour(g, 31, greenWeight, kBend5, scale);
            for (int b = 0; b < 32; ++b) {
                const int b2 = Recolour(b, 31, blueWeight, kBend5, scale);
                const DWORD entry = DWORD(r << 10 | g << 5 | b);
                WORD pixel = WORD(r2 << 10 | g2 << 5 | b2);
                table[entry + COLOR_TABLE_555_PLAIN] = pixel;
                DesaturatePixel555(&pixel, desaturation);
                table[entry] = pixel;
            }
        }
    }
}

void BuildColorTable565(WORD* table, float redWeight, float greenWeight, float blueWeight, float scale,
                        float desaturation) {
    for (int r = 0; r < 32; ++r) {
        const int r2 = Recolour(r, 31, redWeight, kBend5, scale);
        for (int g = 0; g < 64; ++g) {
            const int g2 = Recolour(g, 63, greenWeight, kBend6, scale);
            for (int b = 0; b < 32; ++b) {
                const int b2 = Recolour(b, 31, blueWeight, kBend5, scale);
                WORD pixel = WORD(r2 << 11 | g2 << 5 | b2);
                DesaturatePixel565(&pixel, desaturation);
                table[r << 11 | g << 5 | b] = pixel;
            }
        }
    }
}

void RemapRect16(CBitmap* bitmap, const TRect* rect, const WORD* table) {
    if (!bitmap || !rect || !table || bitmap->GetBitsPerPixel() != 16)
        return;
    const int left = std::max<int>(rect->left, 0);
    const int top = std::max<int>(rect->top, 0);
    const int right = std::min<int>(rect->right, bitmap->GetWidth() - 1);
    const int bottom = std::min<int>(rect->bottom, bitmap->GetHeight() - 1);
    if (right < left || bottom < top)
        return;
    CHandleLock lock(bitmap->GetBitsHandle());
    if (!lock.Get())
        return;
    const int width = right - left + 1;
    for (int y = top; y <= bottom; ++y) {
        BYTE* p = lock.Get() + bitmap->RowOffset(y) + std::ptrdiff_t(left) * 2;
        for (int i = 0; i < width; ++i, p += 2)
            StoreLE16(p, table[LoadLE16(p)]);
    }
}

DWORD GetGreenPixelValue(int pixelKind, const CPalette* palette) {
    switch (pixelKind) {
    case PIXEL_KIND_8: {
        static const BYTE kGreen[3] = {0, 255, 0}; // blue, green, red
        DWORD index = 0;
        if (palette)
            palette->FindNearest(kGreen, &index);
        return index;
    }
    case PIXEL_KIND_555:
        return 992;
    case PIXEL_KIND_24:
        return 65280;
    case PIXEL_KIND_565:
        return 1984;
    default:
        return 0;
    }
}

DWORD GetGreenPixelValue(const CBitmap* bitmap) {
    return bitmap ? GetGreenPixelValue(bitmap->GetKind(), bitmap->GetPalette()) : 0;
}

void CopyWithinBitmap(CBitmap* bitmap, int fromX, int fromY, int toX, int toY, int width, int rows) {
    if (!bitmap || width <= 0 || rows <= 0)
        return;
    const int bytes = bitmap->GetBytesPerPixel();
    if (bytes < 1 || bytes > 4)
        return;
    // Cut both rectangles alike to the bitmap.
    const int shiftX = std::max({0, -fromX, -toX});
    const int shiftY = std::max({0, -fromY, -toY});
    fromX += shiftX, toX += shiftX, width -= shiftX;
    fromY += shiftY, toY += shiftY, rows -= shiftY;
    width = std::min({width, bitmap->GetWidth() - fromX, bitmap->GetWidth() - toX});
    rows = std::min({rows, bitmap->GetHeight() - fromY, bitmap->GetHeight() - toY});
    if (width <= 0 || rows <= 0)
        return;
    CHandleLock lock(bitmap->GetBitsHandle());
    if (!lock.Get())
        return;
    // Rows go bottom first when the destination lies below the source, so
    // that no source row is overwritten before it is copied.
    const bool bottomFirst = toY > fromY;
    for (int i = 0; i < rows; ++i) {
        const int r = bottomFirst ? rows - 1 - i : i;
        const BYTE* from = lock.Get() + bitmap->RowOffset(fromY + r) + std::ptrdiff_t(fromX) * bytes;
        BYTE* to = lock.Get() + bitmap->RowOffset(toY + r) + std::ptrdiff_t(toX) * bytes;
        std::memmove(to, from, std::size_t(width) * std::size_t(bytes));
    }
}

TError InitGameGraphics(bool gameExists) {
    TError error = InitGraphics();
    if (gameExists)
        SetBlockMover(CopyWithinBitmap);
    return error;
}
