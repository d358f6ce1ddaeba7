// Images and sprite sheets made in code for the toolkit's tests: 16-bit
// (5-6-5) images whose pixels a function gives, so that a test on a 5-6-5
// memory desktop reads back exactly the values it drew.
#pragma once

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/BitmapImage.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"

#include <functional>

inline CBitmapImage* MakeTestImage(int width, int height, const std::function<DWORD(int, int)>& pixel) {
    auto* image = new CBitmapImage;
    if (image->Create(width, height, PIXEL_KIND_565) != nullptr) {
        delete image;
        return nullptr;
    }
    CBitmap* bitmap = image->GetBitmap();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->PutPixel(x, y, pixel(x, y));
    return image;
}

// A sheet of `columns` x `rows` solid frames: frame (c, r) has the value
// FrameValue(c, r); `key` (when not SHEET_NO_KEY) is set as its colour key.
constexpr DWORD FrameValue(int column, int row) {
    return DWORD(0x1000 + 0x100 * column + 0x10 * row + 0x5);
}

inline tagSpriteSheet* MakeSolidSheet(int frameWidth, int frameHeight, int columns, int rows,
                                      DWORD key = SHEET_NO_KEY) {
    CBitmapImage* image = MakeTestImage(frameWidth * columns, frameHeight * rows, [&](int x, int y) {
        return FrameValue(x / frameWidth, y / frameHeight);
    });
    return InitSpriteSheet(nullptr, image, frameWidth, frameHeight, columns, rows, key, key != SHEET_NO_KEY);
}
