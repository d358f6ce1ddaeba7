/*
 * Clips, copies, darkens and lights blocks of 16-bit pixels in memory, prepares the terrain light
 * data, and widens map tile codes into records. The drawing routines share one path: reject
 * bitmaps that are not 16-bit, cut the block with ClipBlock, lock the pixels, then walk them row
 * by row. LoadTerrainLight fills the file-wide light state that ApplyLight and the getters read,
 * so ApplyLight draws nothing until a light map is held there. After loading, the map is kept only
 * with lighting setting 2, while the shade buffer and the size stay for the other nonzero settings
 * too.
 */
#include "engine/graphics/TerrainDraw.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/GameDataServices.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/ImageCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Accepts null, so the drawing routines can test their arguments with it before touching them. A
// bitmap without a pixel handle fails as well, so there is a handle to lock later.
bool Is16Bit(const CBitmap* bmp) {
    return bmp && bmp->GetBitsHandle() && bmp->GetBytesPerPixel() == 2;
}

// One rectangle of a bitmap taking part in a block operation.
struct TBlockPart {
    CBitmap* bitmap;
    int x;
    int y;
};

// Cuts a block so that it lies inside every bitmap; all parts move together.
// Returns false when nothing is left.
bool ClipBlock(TBlockPart* parts, int count, int* width, int* height) {
    // Parts are read at equal offsets, so a cut on one must shift them all. With x = -3 in one
    // part, x = 5 in another and width 10, they become 0 and 8 with width 7. Shifts only add, so a
    // part already at zero or above stays there.
    for (int i = 0; i < count; ++i) {
        TBlockPart& p = parts[i];
        if (p.x < 0) {
            const int d = -p.x;
            for (int j = 0; j < count; ++j)
                parts[j].x += d;
            *width -= d;
        }
        if (p.y < 0) {
            const int d = -p.y;
            for (int j = 0; j < count; ++j)
                parts[j].y += d;
            *height -= d;
        }
    }
    // Needs the origins made non-negative above. A part at x = 60 in a bitmap 64 wide limits the
    // width to 4; one that starts past the edge makes it zero or negative, which the final test
    // turns into false.
    for (int i = 0; i < count; ++i) {
        *width = std::min(*width, parts[i].bitmap->GetWidth() - parts[i].x);
        *height = std::min(*height, parts[i].bitmap->GetHeight() - parts[i].y);
    }
    return *width > 0 && *height > 0;
}

// A 16-bit pixel of kind `from` as kind `to`: 5-5-5 and 5-6-5 move the
// red and green bits as loading does; other pairs are left as they are.
WORD PixelAs(WORD pixel, int from, int to) {
    // Red and green move up one bit together and the lowest green bit of 5-6-5 is left 0: 0x7FFF
    // becomes 0xFFDF. Bit 15 of the source falls out in the cast to WORD.
    if (from == PIXEL_KIND_555 && to == PIXEL_KIND_565)
        return WORD(((pixel >> 5) << 6) | (pixel & 0x1F));
    // The lowest green bit is dropped, since 5-5-5 has no room for it: both 0xFFFF and 0xFFDF
    // become 0x7FFF.
    if (from == PIXEL_KIND_565 && to == PIXEL_KIND_555)
        return WORD(((pixel >> 6) << 5) | (pixel & 0x1F));
    return pixel;
}

// Light state of the whole process. The map is owned here and deleted by FreeTerrainLight or at
// the end of LoadTerrainLight. The size is stored apart from the map because the shade buffer,
// which is indexed by it, can outlive the map.
struct TTerrainLight {
    CBitmap* lightMap = nullptr;
    std::vector<BYTE> shade;
    int width = 0;
    int height = 0;
};

TTerrainLight g_light;
TBlockMover g_blockMover = nullptr;

} // namespace

void FillHalfDark(CDC* dc, int x, int y, int width, int height) {
    CBitmap* bmp = dc ? dc->GetBitmap() : nullptr;
    if (!Is16Bit(bmp))
        return;
    TPoint origin;
    dc->GetOrigin(&origin);
    TBlockPart part = {bmp, x + origin.x, y + origin.y};
    if (!ClipBlock(&part, 1, &width, &height))
        return;
    // The shift pushes the lowest bit of each channel into the top of the one below; the mask
    // clears those places. In 5-5-5, 0x7FFF >> 1 is 0x3FFF, and masking gives 0x3DEF, which is 15
    // in each channel.
    const WORD mask = GetScreenKind() == PIXEL_KIND_555 ? 0x3DEF : 0x7BEF;
    CHandleLock lock(bmp->GetBitsHandle());
    if (!lock.Get())
        return;
    for (int r = 0; r < height; ++r) {
        BYTE* p = lock.Get() + bmp->RowOffset(part.y + r) + std::ptrdiff_t(part.x) * 2;
        for (int i = 0; i < width; ++i, p += 2)
            StoreLE16(p, WORD((LoadLE16(p) >> 1) & mask));
    }
}

void DrawTerrainEdge(CBitmap* dst, int x, int y, CBitmap* mask, int maskX, int maskY, int width, int height,
                     CBitmap* imageB, int bX, int bY, CBitmap* imageC, int cX, int cY, DWORD key1,
                     DWORD key2) {
    if (width <= 0 || height <= 0 || !Is16Bit(dst) || !Is16Bit(mask) || !Is16Bit(imageB) || !Is16Bit(imageC))
        return;
    // All four blocks are clipped together, so a cut at the destination's edge also moves the
    // start in the mask and in both images.
    TBlockPart parts[4] = {{dst, x, y}, {mask, maskX, maskY}, {imageB, bX, bY}, {imageC, cX, cY}};
    if (!ClipBlock(parts, 4, &width, &height))
        return;
    CHandleLock d(dst->GetBitsHandle()), m(mask->GetBitsHandle()), b(imageB->GetBitsHandle()),
        c(imageC->GetBitsHandle());
    if (!d.Get() || !m.Get() || !b.Get() || !c.Get())
        return;
    const int dKind = dst->GetKind(), mKind = mask->GetKind(), bKind = imageB->GetKind(),
              cKind = imageC->GetKind();
    for (int r = 0; r < height; ++r) {
        BYTE* pd = d.Get() + dst->RowOffset(parts[0].y + r) + std::ptrdiff_t(parts[0].x) * 2;
        const BYTE* pm = m.Get() + mask->RowOffset(parts[1].y + r) + std::ptrdiff_t(parts[1].x) * 2;
        const BYTE* pb = b.Get() + imageB->RowOffset(parts[2].y + r) + std::ptrdiff_t(parts[2].x) * 2;
        const BYTE* pc = c.Get() + imageC->RowOffset(parts[3].y + r) + std::ptrdiff_t(parts[3].x) * 2;
        for (int i = 0; i < width; ++i) {
            // The keys are tested on the raw mask pixel, before any change of kind. When both keys
            // are equal, key1 wins and image B is used. A key above 0xFFFF, such as
            // COLOR_KEY_NONE, matches no 16-bit pixel.
            const WORD v = LoadLE16(pm + 2 * i);
            StoreLE16(pd + 2 * i, v == key1   ? PixelAs(LoadLE16(pb + 2 * i), bKind, dKind)
                                  : v == key2 ? PixelAs(LoadLE16(pc + 2 * i), cKind, dKind)
                                              : PixelAs(v, mKind, dKind));
        }
    }
}

void DrawTerrainCliff(CBitmap* dst, int x, int y, CBitmap* mask, int maskX, int maskY, int width, int height,
                      CBitmap* imageB, int bX, int bY, DWORD key) {
    if (width <= 0 || height <= 0 || !Is16Bit(dst) || !Is16Bit(mask) || !Is16Bit(imageB))
        return;
    // Same scheme as DrawTerrainEdge with one key and one image: clip the three blocks as one,
    // then choose per pixel on the mask's own value.
    TBlockPart parts[3] = {{dst, x, y}, {mask, maskX, maskY}, {imageB, bX, bY}};
    if (!ClipBlock(parts, 3, &width, &height))
        return;
    CHandleLock d(dst->GetBitsHandle()), m(mask->GetBitsHandle()), b(imageB->GetBitsHandle());
    if (!d.Get() || !m.Get() || !b.Get())
        return;
    const int dKind = dst->GetKind(), mKind = mask->GetKind(), bKind = imageB->GetKind();
    for (int r = 0; r < height; ++r) {
        BYTE* pd = d.Get() + dst->RowOffset(parts[0].y + r) + std::ptrdiff_t(parts[0].x) * 2;
        const BYTE* pm = m.Get() + mask->RowOffset(parts[1].y + r) + std::ptrdiff_t(parts[1].x) * 2;
        const BYTE* pb = b.Get() + imageB->RowOffset(parts[2].y + r) + std::ptrdiff_t(parts[2].x) * 2;
        for (int i = 0; i < width; ++i) {
            const WORD v = LoadLE16(pm + 2 * i);
            StoreLE16(pd + 2 * i,
                      v == key ? PixelAs(LoadLE16(pb + 2 * i), bKind, dKind) : PixelAs(v, mKind, dKind));
        }
    }
}

void MoveBlock(CBitmap* bitmap, int fromX, int fromY, int toX, int toY, int width, int rows) {
    if (!Is16Bit(bitmap) || width <= 0 || rows <= 0)
        return;
    // Source and destination are two parts of the same bitmap, so neither the rows read nor the
    // rows written leave it.
    TBlockPart parts[2] = {{bitmap, fromX, fromY}, {bitmap, toX, toY}};
    if (!ClipBlock(parts, 2, &width, &rows))
        return;
    CHandleLock lock(bitmap->GetBitsHandle());
    if (!lock.Get())
        return;
    // Rows can overlap, so a row must be read before it is overwritten. Moving three rows from y =
    // 0 to y = 1 copies 2 to 3, then 1 to 2, then 0 to 1; the other order would repeat row 0. When
    // both y are equal, the row order makes no difference.
    const bool bottomFirst = parts[1].y > parts[0].y || (parts[1].y == parts[0].y && parts[1].x > parts[0].x);
    for (int i = 0; i < rows; ++i) {
        const int r = bottomFirst ? rows - 1 - i : i;
        const BYTE* from = lock.Get() + bitmap->RowOffset(parts[0].y + r) + std::ptrdiff_t(parts[0].x) * 2;
        BYTE* to = lock.Get() + bitmap->RowOffset(parts[1].y + r) + std::ptrdiff_t(parts[1].x) * 2;
        // A copy within one row can overlap itself when the block moves sideways, which memmove
        // allows and memcpy does not.
        std::memmove(to, from, std::size_t(width) * 2);
    }
}

TBlockMover GetBlockMover() {
    return g_blockMover;
}

void SetBlockMover(TBlockMover mover) {
    g_blockMover = mover;
}

void ApplyLight(CBitmap* bitmap, int x, int y, int width, int height, int lightX, int lightY) {
    CBitmap* light = g_light.lightMap;
    if (!Is16Bit(bitmap) || !light || light->GetKind() != PIXEL_KIND_8 || light->GetWidth() <= 0 ||
        light->GetHeight() <= 0)
        return;
    TBlockPart part = {bitmap, x, y};
    const int startX = x, startY = y;
    if (!ClipBlock(&part, 1, &width, &height))
        return;
    // Clipping may have moved the start, and the light position must move as far or the pattern
    // would slide. With x = -5 and lightX = 0, drawing starts at x = 0 with light column 5.
    lightX += part.x - startX;
    lightY += part.y - startY;
    CHandleLock dst(bitmap->GetBitsHandle());
    CHandleLock map(light->GetBitsHandle());
    if (!dst.Get() || !map.Get())
        return;
    const BYTE* curve = GetLightCurve();
    const bool is565 = bitmap->GetKind() == PIXEL_KIND_565;
    const int lw = light->GetWidth(), lh = light->GetHeight();
    for (int r = 0; r < height; ++r) {
        BYTE* p = dst.Get() + bitmap->RowOffset(part.y + r) + std::ptrdiff_t(part.x) * 2;
        // The remainder of a negative number is negative in C++, hence the added height and second
        // remainder: with lh = 64, -1 becomes 63.
        const int ly = ((lightY + r) % lh + lh) % lh;
        const BYTE* levels = map.Get() + light->RowOffset(ly);
        for (int i = 0; i < width; ++i, p += 2) {
            const int lx = ((lightX + i) % lw + lw) % lw;
            // Each level owns 32 curve entries, one per channel value. Levels above 31 are held at
            // 31 to stay within the 32 rows.
            const BYTE* row = curve + std::min<int>(levels[lx], 31) * 32;
            const DWORD v = LoadLE16(p);
            // The curve takes five-bit values, so green in 5-6-5 is looked up by its upper five
            // bits and its lowest bit is written as 0.
            if (is565)
                StoreLE16(p, WORD(row[(v >> 11) & 31] << 11 | row[(v >> 6) & 31] << 6 | row[v & 31]));
            else
                StoreLE16(p, WORD(row[(v >> 10) & 31] << 10 | row[(v >> 5) & 31] << 5 | row[v & 31]));
        }
    }
}

// Can be called with nothing loaded. The swap gives the shade memory back, which clear() need not
// do. The stored width and height are left as they were.
void FreeTerrainLight() {
    delete g_light.lightMap;
    g_light.lightMap = nullptr;
    std::vector<BYTE>().swap(g_light.shade);
}

CBitmap* GetTerrainLightMap() {
    return g_light.lightMap;
}
int GetTerrainLightWidth() {
    return g_light.width;
}
int GetTerrainLightHeight() {
    return g_light.height;
}
const BYTE* GetTerrainShade() {
    // The pointer lasts until the next LoadTerrainLight or FreeTerrainLight, which may reallocate
    // or release the buffer.
    return g_light.shade.empty() ? nullptr : g_light.shade.data();
}

TError LoadTerrainLight(bool reload) {
    const TGameDataServices& services = GetGameDataServices();
    // ApplyLight writes into the tile pixels, so lighting a tile again would build on the earlier
    // result. Reading the tiles from their files first restores unlit pixels, and this comes
    // before the setting is looked at, so setting 0 also gets them.
    if (reload && services.getTerrainTile) {
        for (int group = 0; group < 10; ++group) {
            for (int entry = 0; entry < 9; ++entry) {
                TTerrainTile* tile = services.getTerrainTile(group, entry);
                if (!tile || !tile->pBitmap || !tile->path)
                    continue;
                // The old bitmap's handle is unlocked before the bitmap is deleted, and the new
                // one is locked again below, so the tile table goes on holding locked pixels.
                if (tile->pBitmap->GetBitsHandle())
                    UnlockHandle(tile->pBitmap->GetBitsHandle());
                delete tile->pBitmap;
                TError err = nullptr;
                tile->pBitmap = LoadBitmapFile(tile->path, &err, true);
                if (tile->pBitmap && tile->pBitmap->GetBitsHandle())
                    LockHandle(tile->pBitmap->GetBitsHandle());
            }
        }
    }
    const int setting = services.getLightingSetting ? services.getLightingSetting() : 0;
    if (setting == 0) {
        FreeTerrainLight();
        return nullptr;
    }
    // A map kept by an earlier call with setting 2 is used again without reading the file;
    // FreeTerrainLight makes the next call read it.
    if (!g_light.lightMap) {
        const char* set = services.getTerrainSetName ? services.getTerrainSetName() : nullptr;
        char path[256];
        std::snprintf(path, sizeof(path), "IMAGES\\terrain\\%s\\light.bmp", set ? set : "");
        TError err = nullptr;
        CBitmap* map = LoadBitmapFile(path, &err, false);
        // The light map holds one level per byte.
        if (map && (map->GetKind() != PIXEL_KIND_8 || map->GetWidth() <= 0 || map->GetHeight() <= 0)) {
            // The rejected map is deleted here because g_light has not taken ownership of it yet.
            delete map;
            map = nullptr;
            err = ERR_GRAPHICS_BMPBADTYPE;
        }
        // A loader that returns no map and no error must still not look like success, since null
        // is the success value here.
        if (!map)
            return err ? err : ERR_FILE_FILENOTFOUND;
        g_light.lightMap = map;
    }
    CBitmap* light = g_light.lightMap;
    const int lw = light->GetWidth(), lh = light->GetHeight();
    // Setting 2 leaves the tiles unlit and keeps the map for later use. Other nonzero settings
    // burn the light into the tile at (group, group) of the first eight groups, except marked
    // ones.
    if (setting != 2 && services.getTerrainTile) {
        for (int group = 0; group < 8; ++group) {
            TTerrainTile* tile = services.getTerrainTile(group, group);
            if (!tile || !tile->pBitmap || tile->marked)
                continue;
            CBitmap* bmp = tile->pBitmap;
            // The light map is repeated from the tile's top left corner, and ApplyLight cuts the
            // last copy. A tile 100 wide with a map 64 wide is lit at 0 for 64 pixels and at 64
            // for 36.
            for (int ty = 0; ty < bmp->GetHeight(); ty += lh)
                for (int tx = 0; tx < bmp->GetWidth(); tx += lw)
                    ApplyLight(bmp, tx, ty, lw, lh, 0, 0);
        }
    }
    // The shade of each light-map pixel: a distance-weighted blur of the
    // light over its 5 x 5 neighbourhood, wrapping round the edges.
    g_light.shade.assign(std::size_t(lw) * lh, 0);
    {
        CHandleLock map(light->GetBitsHandle());
        if (map.Get()) {
            for (int py = 0; py < lh; ++py) {
                for (int px = 0; px < lw; ++px) {
                    int s = 0, t = 0;
                    for (int dy = -2; dy <= 2; ++dy) {
                        const int ny = ((py + dy) % lh + lh) % lh;
                        const BYTE* row = map.Get() + light->RowOffset(ny);
                        for (int dx = -2; dx <= 2; ++dx) {
                            const int nx = ((px + dx) % lw + lw) % lw;
                            // The weight falls with the distance in steps: the centre divides by
                            // 1, a direct neighbour by 2, a corner of the square by 5.
                            const int w = std::abs(dx) + std::abs(dy) + 1;
                            s += (31 - std::min<int>(row[nx], 31)) / w;
                            t += 100 / w;
                        }
                    }
                    // Levels count darkness, so 31 - level turns them into brightness. The weights
                    // always sum to t = 844. With all levels 0, s is 251 and the result 25100 /
                    // 3376 = 7; with all levels 31 it is 0. Shades therefore run from 0 to 7.
                    g_light.shade[std::size_t(py) * lw + px] = BYTE((s * 100) / (t * 4));
                }
            }
        }
    }
    g_light.width = lw;
    g_light.height = lh;
    if (setting != 2) {
        delete g_light.lightMap;
        g_light.lightMap = nullptr;
    }
    return nullptr;
}

// Compares two terrain numbers in the code, bits 7-9 and bits 4-6; numbers below waterKinds are
// water. Their order matters: with waterKinds 2, the pair 1 and 5 (code 0x0D0) gives 3, but 5 and
// 1 (0x290) gives 1.
int ClassifyTileCode(WORD code, int waterKinds) {
    if (code & 0x400)
        return 0;
    const int a = (code >> 7) & 7;
    const int b = (code >> 4) & 7;
    if (a == b)
        return a < waterKinds ? 2 : 1;
    if (a >= waterKinds)
        return 1;
    return b < waterKinds ? 2 : 3;
}

int ExpandTileCodes(void* tiles, int width, int height, int flag, int fill) {
    if (!tiles || width <= 0 || height <= 0)
        return 0;
    const TGameDataServices& services = GetGameDataServices();
    // With a count of 0 no terrain is water, so unblocked codes all get class 1.
    const int water = services.getWaterTerrainCount ? services.getWaterTerrainCount() : 0;
    auto* bytes = static_cast<BYTE*>(tiles);
    const std::size_t count = std::size_t(width) * std::size_t(height);
    // From the last to the first: a record never overwrites a code still to come.
    for (std::size_t n = count; n-- > 0;) {
        // The code is loaded before the record is stored because for n = 0 the two share the same
        // bytes.
        const WORD code = LoadLE16(bytes + n * 2);
        const DWORD low = DWORD(code) | DWORD(ClassifyTileCode(code, water)) << 17;
        BYTE* rec = bytes + n * 8;
        StoreLE32(rec, low);
        StoreLE32(rec + 4, 0);
    }
    int mapSize = 0;
    DWORD* flags = services.getVertexFlags ? services.getVertexFlags(&mapSize) : nullptr;
    if (flags && mapSize > 0) {
        // The grid has one vertex more than tiles on each side, and its size comes from the
        // service, not from width and height.
        const std::size_t vertices = std::size_t(mapSize + 1) * std::size_t(mapSize + 1);
        for (std::size_t i = 0; i < vertices; ++i) {
            // Keeps bits 0-8 and 20-31 and clears bits 9-19. Then fill sets the low nine bits,
            // flag 0 sets bit 9, and bits 20-23 are forced to a fixed pattern. With fill 0 and
            // flag 1, 0xFFFFFFFF becomes 0xFFA001FF.
            DWORD v = flags[i] & (0x1FFu | 0xFFF00000u);
            if (fill)
                v |= 0x1FF;
            if (flag == 0)
                v |= 0x200;
            v &= ~((1u << 20) | (1u << 22));
            v |= (1u << 21) | (1u << 23);
            flags[i] = v;
        }
    }
    return 1;
}
