/*
 * Fills in a draw definition by hand and caches a bitmap made in memory under it, in the place of
 * one read from disk.
 */
#include "tests/support/TestPictures.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/Palette.h"
#include "gamedata/defs/DrawDefs.h"

#include <gtest/gtest.h>

#include <cstdio>

tagDrawDef* AddTestPicture(const char* name, int columns, int rows, int fps) {
    char path[64];
    std::snprintf(path, sizeof path, "IMAGES\\animtest\\%s.bmp", name);
    tagDrawDef* def = AddDrawDef(path);
    EXPECT_NE(def, nullptr);
    if (!def)
        return nullptr;
    std::snprintf(def->name, sizeof def->name, "%s", name);
    def->groundKind = GROUND_PATCH;
    def->cols = BYTE(columns);
    def->rows = BYTE(rows);
    def->fps = BYTE(fps);
    def->depth = -1;
    def->objWidth = def->objHeight = 1;
    def->imageKind = DRAWDEF_IMAGE_BMP;
    def->colorKey = 0;
    def->footprintLoaded = 1; // no footprint file to read
    auto* palette = new CPalette;
    palette->SetSize(256);
    auto* bitmap = new CBitmap;
    // Three columns and two rows, for example, make a bitmap of 96 x 64 pixels.
    bitmap->Create(columns * 32, rows * 32, PIXEL_KIND_8, palette, 1, 0);
    auto* item = new CCachedBitmap(def, bitmap);
    // Null means that the cache took the item. The release comes after the add, when the cache
    // holds the item for the definition.
    EXPECT_EQ(AddCachedImage(item), nullptr);
    ReleaseCachedImage(item);
    return def;
}
