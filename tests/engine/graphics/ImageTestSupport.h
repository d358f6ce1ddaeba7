// Test scaffolding for images: files served from memory through the file
// system's entry points, a small draw-definition table behind the game-data
// services, and a missing-file handler that records the names it gets.
#pragma once

#include "engine/core/ByteOrder.h"
#include "engine/core/FatalError.h"
#include "engine/core/StringUtil.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/GameDataServices.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/RowConverters.h"
#include "tests/engine/graphics/TestFile.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct TImageTestWorld {
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::map<std::string, int> opens;
    std::vector<std::unique_ptr<tagDrawDef>> defs;
    std::vector<std::string> missing;
    BYTE colorMap[256];
};

// The hooks are plain functions and captureless lambdas, so they reach the current world through
// this pointer. It comes back by reference so that CImageTestScope can set and clear it; outside a
// scope it is null, and the hooks do not check for that.
inline TImageTestWorld*& ImageTestWorld() {
    static TImageTestWorld* world = nullptr;
    return world;
}

inline CFile* ImageTestOpen(const char* path, DWORD, TError* error) {
    TImageTestWorld* w = ImageTestWorld();
    auto it = w->files.find(path);
    if (it == w->files.end()) {
        if (error)
            *error = ERR_FILE_FILENOTFOUND;
        return nullptr;
    }
    // Only successful opens are counted, since a failed lookup has already returned.
    ++w->opens[path];
    return new CBytesTestFile(it->second);
}

inline int ImageTestExists(const char* path) {
    return ImageTestWorld()->files.count(path) ? 1 : 0;
}

inline tagDrawDef* ImageTestAddDef(const char* imagePath) {
    auto def = std::make_unique<tagDrawDef>();
    // Zeroing also gives useCount 0, which ImageTestUse requires, and start frame column 0, row 0.
    // Names number the definitions in the order they are added: 00000000, 00000001 and so on.
    // frameCount stays -1 until ImageTestUse works it out.
    std::memset(def.get(), 0, sizeof(tagDrawDef));
    std::snprintf(def->name, sizeof(def->name), "%08d", int(ImageTestWorld()->defs.size()));
    std::snprintf(def->image, sizeof(def->image), "%s", imagePath);
    def->frameCount = -1;
    def->colorKey = COLOR_KEY_NONE;
    ImageTestWorld()->defs.push_back(std::move(def));
    // The vector holds unique_ptrs, so this raw pointer stays valid when later additions make it
    // grow.
    return ImageTestWorld()->defs.back().get();
}

// Case is ignored, and the earliest added definition wins when several match.
inline tagDrawDef* ImageTestFind(const char* name, bool byImage) {
    for (auto& def : ImageTestWorld()->defs)
        if (StrCompareNoCase(byImage ? def->image : def->name, name) == 0)
            return def.get();
    return nullptr;
}

// Attaches the geometry of the image, as the definition table does.
inline tagDrawDef* ImageTestUse(tagDrawDef* def, CImage* image) {
    if (!def || !image)
        return nullptr;
    // A definition already in use keeps its geometry and the caller gets null. useCount is only
    // read here.
    if (def->useCount != 0)
        return nullptr;
    def->cols = BYTE(image->GetColumns());
    def->rows = BYTE(image->GetRows());
    def->frameCount = image->GetColumns() * image->GetRows();
    def->width = std::int16_t(image->GetWidth());
    def->height = std::int16_t(image->GetHeight());
    image->SetFrame(def->startCol, def->startRow);
    return def;
}

// A bottom-up (or top-down when `topDown`) 16-bit 5-5-5 .bmp file.
inline std::vector<std::uint8_t> Bmp555(int width, int height, bool topDown) {
    ByteWriter w;
    // Rows are padded to four bytes: width 3 needs 6 bytes, (6 + 3) & ~3 gives 8, and two zeros
    // follow each row.
    const int stride = (width * 2 + 3) & ~3;
    w.Raw("BM", 2);
    w.U32(54 + stride * height);
    w.U32(0);
    w.U32(54);
    w.U32(40);
    w.U32(std::uint32_t(width));
    w.U32(std::uint32_t(topDown ? -height : height));
    w.U16(1);
    w.U16(16);
    // Six zero fields complete the 40-byte info header. The first is the compression, where 0 at
    // 16 bits per pixel means 5-5-5.
    for (int i = 0; i < 6; ++i)
        w.U32(0);
    for (int r = 0; r < height; ++r) {
        // The value follows the picture row y, not the storage row, so pixel (2, 3) holds 302 in
        // either order.
        const int y = topDown ? r : height - 1 - r;
        for (int x = 0; x < width; ++x)
            w.U16(std::uint16_t(y * 100 + x));
        w.Zeros(std::size_t(stride - width * 2));
    }
    return w.Bytes();
}

class CImageTestScope {
public:
    CImageTestScope() {
        // The world must be in place before the hooks, which dereference it on their first call.
        ImageTestWorld() = &m_world;
        for (int i = 0; i < 256; ++i)
            m_world.colorMap[i] = BYTE(255 - i);
        ResetGraphicsSettings();
        InitGraphics();
        InitImages();
        GetVfsEntryPoints().pfnOpen = ImageTestOpen;
        GetVfsEntryPoints().pfnExists = ImageTestExists;
        TGameDataServices services = {};
        services.findDrawDef = [](const char* name) { return ImageTestFind(name, false); };
        services.findDrawDefByImage = [](const char* path) { return ImageTestFind(path, true); };
        services.addDrawDef = ImageTestAddDef;
        services.useDrawDef = ImageTestUse;
        services.getColorMap = [](int) -> const BYTE* { return ImageTestWorld()->colorMap; };
        SetGameDataServices(&services);
        SetMissingFileHandler([](const char* name) { ImageTestWorld()->missing.push_back(name); });
    }
    // The hooks come off before images and graphics shut down, and the world pointer is cleared
    // last. m_world is destroyed only after this body, so the definitions still exist while
    // DoneImages runs.
    ~CImageTestScope() {
        SetMissingFileHandler(nullptr);
        SetGameDataServices(nullptr);
        ResetVfsEntryPoints();
        DoneImages();
        DoneGraphics();
        ResetGraphicsSettings();
        ImageTestWorld() = nullptr;
    }
    // The global pointer holds the address of m_world, which a copy would not update.
    CImageTestScope(const CImageTestScope&) = delete;
    CImageTestScope& operator=(const CImageTestScope&) = delete;

    TImageTestWorld& World() { return m_world; }

private:
    TImageTestWorld m_world;
};
