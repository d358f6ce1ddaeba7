/*
 * Reads the generator's shape bitmaps and starting resources from game files, while the table
 * readers are left to derived classes. Both calls work from their arguments alone and keep no
 * state between them. A failed bitmap read returns false and leaves the shape untouched; a failed
 * resource read gives zeros.
 */
#include "gamedata/randommap/RandomMapSource.h"

#include "engine/files/HashIni.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/BmpFile.h"

#include <memory>

CRandomMapSource::~CRandomMapSource() = default;

bool CRandomMapSource::LoadShape(const char* path, TRandomMapShape& shape) const {
    TError error = nullptr;
    std::unique_ptr<CBitmap> bitmap(ReadBmpFile(path, &error, FALSE));
    if (!bitmap || error)
        return false;
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    const int kind = bitmap->GetKind();
    if (width <= 0 || height <= 0 ||
        (kind != PIXEL_KIND_555 && kind != PIXEL_KIND_565 && kind != PIXEL_KIND_24 && kind != PIXEL_KIND_32))
        return false;
    shape.width = width;
    shape.height = height;
    shape.pixels.assign(std::size_t(width) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const DWORD p = DWORD(bitmap->GetPixel(x, y));
            WORD v;
            // 5-6-5 pixels lose their lowest green bit in the shift, so 0xFFFF becomes 0x7FFF; the
            // wider kinds keep the top five bits of three bytes.
            if (kind == PIXEL_KIND_555)
                v = WORD(p & 0x7FFF);
            else if (kind == PIXEL_KIND_565)
                v = WORD((p >> 1 & 0x7C00) | (p >> 1 & 0x03E0) | (p & 0x1F));
            else
                v = WORD(((p >> 19) & 0x1F) << 10 | ((p >> 11) & 0x1F) << 5 | ((p >> 3) & 0x1F));
            shape.pixels[std::size_t(y) * width + x] = v;
        }
    }
    return true;
}

std::array<DWORD, 4> CRandomMapSource::StartingResources(int level) const {
    std::array<DWORD, 4> amounts{0, 0, 0, 0};
    static const char* const kRows[3] = {"Low", "Medium", "High"};
    if (level < 0 || level > 2)
        return amounts;
    CHashIni ini;
    // Load and Get report failure by a true result; a negative value leaves its amount at zero
    // too.
    if (ini.Load("DATA\\Res.ini"))
        return amounts;
    static const char* const kKeys[4] = {"gold", "stone", "food", "wood"};
    for (int i = 0; i < 4; ++i) {
        std::int32_t value = 0;
        if (!ini.Get(kRows[level], kKeys[i], value) && value > 0)
            amounts[std::size_t(i)] = DWORD(value);
    }
    return amounts;
}
