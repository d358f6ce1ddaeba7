// What the image targets share: images loaded through the image cache as the
// game loads them (a draw definition made for the file on first use, the
// geometry attached from the image), and drawn in every draw mode, frame by
// frame, at clipped and unclipped places into bitmaps of every pixel kind.
#pragma once

#include "engine/core/FatalError.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/GameDataServices.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/RowConverters.h"
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace fuzzimage {

struct TWorld {
    std::vector<std::unique_ptr<tagDrawDef>> defs;
    BYTE colorMap[256];
};

inline TWorld& World() {
    static TWorld world;
    return world;
}

inline tagDrawDef* Find(const char* name, bool byImage) {
    for (auto& def : World().defs) {
        if (std::strcmp(byImage ? def->image : def->name, name) == 0) {
            return def.get();
        }
    }
    return nullptr;
}

inline tagDrawDef* Add(const char* imagePath) {
    auto def = std::make_unique<tagDrawDef>();
    std::memset(static_cast<void*>(def.get()), 0, sizeof(tagDrawDef));
    std::snprintf(def->name, sizeof(def->name), "%08d", static_cast<int>(World().defs.size()));
    std::snprintf(def->image, sizeof(def->image), "%s", imagePath);
    def->frameCount = -1;
    def->colorKey = COLOR_KEY_NONE;
    World().defs.push_back(std::move(def));
    return World().defs.back().get();
}

// Attaches the geometry of the image, as the definition table does.
inline tagDrawDef* Use(tagDrawDef* def, CImage* image) {
    if (def == nullptr || image == nullptr || def->useCount != 0) {
        return nullptr;
    }
    def->cols = static_cast<BYTE>(image->GetColumns());
    def->rows = static_cast<BYTE>(image->GetRows());
    def->frameCount = image->GetColumns() * image->GetRows();
    def->width = static_cast<std::int16_t>(image->GetWidth());
    def->height = static_cast<std::int16_t>(image->GetHeight());
    image->SetFrame(def->startCol, def->startRow);
    return def;
}

// Starts the graphics tables and the game-data services once per process.
inline void Start() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    for (int i = 0; i < 256; ++i) {
        World().colorMap[i] = static_cast<BYTE>(255 - i);
    }
    ResetGraphicsSettings();
    InitGraphics();
    static TGameDataServices services = {};
    services.findDrawDef = [](const char* name) { return Find(name, false); };
    services.findDrawDefByImage = [](const char* path) { return Find(path, true); };
    services.addDrawDef = Add;
    services.useDrawDef = Use;
    services.getColorMap = [](int) -> const BYTE* { return World().colorMap; };
    SetGameDataServices(&services);
    SetMissingFileHandler([](const char*) {});
}

// Draws the image into a bitmap of `kind` in the given draw modes, over two
// frames, at places inside, across and outside the bitmap.
inline void DrawEverywhere(CImage* image, int kind, bool everyMode) {
    CBitmap target;
    if (target.Create(64, 48, kind, nullptr, 1, 0) != nullptr) {
        return;
    }
    static const int kModes[][2] = {
        {IMAGE_MODE_NORMAL, 0},    {IMAGE_MODE_BLEND, 50},  {IMAGE_MODE_BLEND, 30},  {IMAGE_MODE_LIGHTEN, 20},
        {IMAGE_MODE_BRIGHTEN, 20}, {IMAGE_MODE_SHADOW, 50}, {IMAGE_MODE_SHADOW, 70}, {IMAGE_MODE_RECOLOR, 4},
        {IMAGE_MODE_LIGHT, 10},    {IMAGE_MODE_OVERLAY, 0}};
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    CMemoryDC dc(&target);
    for (const auto& mode : kModes) {
        image->SetDrawMode(mode[0], mode[1], 2);
        for (int frame = 0; frame < 2; ++frame) {
            image->SetFrame(frame, frame * 2);
            image->Draw(&dc, -3, -5, width, height, 1, 2);
            image->Draw(&dc, 60, 40, width, height, 0, -4);
            image->Draw(&dc, 10, 10, width / 2 + 1, height / 2 + 1, width / 3, height / 3);
        }
        if (!everyMode && mode[0] == IMAGE_MODE_BLEND) {
            break;
        }
    }
    image->SetDrawMode(IMAGE_MODE_NORMAL, 0, 0);
}

// Loads the served file `path` as the game loads an image, draws it into
// bitmaps of every kind and reads pixels back; then the cache is emptied and
// the definitions forgotten, so that every input starts clean.
inline void LoadAndDraw(const char* path, const std::uint8_t* data, std::size_t size) {
    Start();
    InitImages();
    FuzzServeFile(path, data, size);
    for (int pass = 0; pass < 2; ++pass) {
        // The second image of a definition takes the cached pixels.
        CImage* image = GetImage(path, nullptr);
        if (image == nullptr) {
            break;
        }
        // Every mode into the screen's kind, the plain and blended ones into the others.
        if (pass == 0) {
            for (int kind : {PIXEL_KIND_565, PIXEL_KIND_555, PIXEL_KIND_8, PIXEL_KIND_24, PIXEL_KIND_32}) {
                DrawEverywhere(image, kind, kind == PIXEL_KIND_565);
            }
        } else {
            DrawEverywhere(image, PIXEL_KIND_565, false);
        }
        image->GetPixel(0, 0);
        image->GetPixel(image->GetWidth() - 1, image->GetHeight() - 1);
        image->GetPixel(-1, 100000);
        image->GetBitmapPalette();
        delete image;
    }
    FuzzForgetServedFiles();
    DoneImages();
    World().defs.clear();
}

} // namespace fuzzimage
