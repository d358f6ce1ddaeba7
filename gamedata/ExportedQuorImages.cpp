/*
 * Wraps the methods of CImage in free functions and works out what an untyped drawing target is
 * before anything is drawn. Images reach a target through DrawInto or, for a bitmap, through
 * DrawIntoBitmap, which sets up a CMemoryDC for the one call. Dimming and the terrain blits need a
 * bitmap instead, and TargetBitmap finds it behind either kind of handle. A null image gives a
 * neutral answer: nothing happens, or the result is null, 0, -1 or ERR_BADPARAMS. No state is kept
 * here between calls.
 */
#include "gamedata/ExportedQuorImages.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/TerrainDraw.h"
#include "gamedata/ExportedHandles.h"
#include "gamedata/ExportedImages.h"

#include <algorithm>

namespace {

// Every image class answers the id of CImage, so the definition-bound kind is
// told by its type.
CDefImage* AsDefImage(CImage* image) {
    // The cast gives null for a null image as well as for an image of another class, so callers
    // need only one test.
    return dynamic_cast<CDefImage*>(image);
}

void DrawInto(CDC* dc, CImage* image, int x, int y, int width, int height, int sx, int sy) {
    if (dc && image)
        image->Draw(dc, x, y, width, height, sx, sy);
}

void DrawIntoBitmap(CBitmap* bitmap, CImage* image, int x, int y, int width, int height, int sx, int sy) {
    if (!bitmap || !image)
        return;
    // The context is a local object, so it is gone again before the caller gets control back.
    CMemoryDC dc(bitmap);
    image->Draw(&dc, x, y, width, height, sx, sy);
}

// Clips the box before darkening it. The far edges are computed from the unclipped x and y, so
// moving a negative corner to 0 shrinks the box and does not shift it: x = -10 with width 30 gives
// left 0 and right 20, and 20 columns are darkened.
void FillHalf(CBitmap* bitmap, int x, int y, int width, int height) {
    if (!bitmap)
        return;
    int left = std::max(x, 0);
    int top = std::max(y, 0);
    int right = std::min(x + width, bitmap->GetWidth());
    int bottom = std::min(y + height, bitmap->GetHeight());
    // The last two tests also catch zero and negative sizes, and boxes that end before the bitmap
    // begins: x = -10 with width 5 gives left 0 and right -5.
    if (left >= bitmap->GetWidth() || top >= bitmap->GetHeight() || right <= left || bottom <= top)
        return;
    CMemoryDC dc(bitmap);
    FillHalfDark(&dc, left, top, right - left, bottom - top);
}

// The bitmap behind a handle: a bitmap itself or a drawing context's bitmap.
CBitmap* TargetBitmap(void* handle) {
    if (CBitmap* bitmap = AsBitmap(handle))
        return bitmap;
    CDC* dc = AsDC(handle);
    return dc ? dc->GetBitmap() : nullptr;
}

} // namespace

CImage* QuorLoadImage(tagDrawDef* def) {
    return def ? LoadDrawDefImage(def) : nullptr;
}

CImage* QuorLoadImage(const char* fileName, const char* defName) {
    // Either name may be missing, but not both, as there would be nothing to look up.
    if (!fileName && !defName)
        return nullptr;
    return GetImage(fileName, defName);
}

// The pointer is taken by reference so that the caller's variable is cleared together with the
// delete; a second call on it then deletes null, which does nothing. Other copies of the pointer
// are not cleared and must not be used afterwards.
void QuorDestroyImage(CImage*& image) {
    delete image;
    image = nullptr;
}

void QuorDrawImage(void* target, CImage* image, std::int16_t x, std::int16_t y, std::int16_t width,
                   std::int16_t height, std::int16_t sx, std::int16_t sy) {
    // A handle that is no context is tried as a bitmap. If it is not that either, the null from
    // AsBitmap makes DrawIntoBitmap return without drawing.
    if (CDC* dc = AsDC(target))
        DrawInto(dc, image, x, y, width, height, sx, sy);
    else
        DrawIntoBitmap(AsBitmap(target), image, x, y, width, height, sx, sy);
}

// The overload is picked by the static type of the argument: a TImg* lands here and is read
// through pBitmap, while the same pointer held as void* would go to the handle lookup above.
void QuorDrawImage(TImg* target, CImage* image, std::int16_t x, std::int16_t y, std::int16_t width,
                   std::int16_t height, std::int16_t sx, std::int16_t sy) {
    DrawIntoBitmap(target ? target->pBitmap : nullptr, image, x, y, width, height, sx, sy);
}

// Only AsBitmap is asked here, so unlike QuorDrawImage this does not look for a drawing context
// behind the handle.
void QuorCopyImageToBmp(void* bitmap, CImage* image, std::int16_t x, std::int16_t y, std::int16_t width,
                        std::int16_t height, std::int16_t sx, std::int16_t sy) {
    DrawIntoBitmap(AsBitmap(bitmap), image, x, y, width, height, sx, sy);
}

std::int32_t QuorGetPixel(CImage* image, std::int16_t x, std::int16_t y) {
    // A null image gives the same -1 as a point outside the frame, so the caller cannot tell the
    // two apart.
    return image ? image->GetPixel(x, y) : -1;
}

std::int16_t QuorGetWidth(CImage* image) {
    return image ? std::int16_t(image->GetWidth()) : 0;
}

std::int16_t QuorGetHeight(CImage* image) {
    return image ? std::int16_t(image->GetHeight()) : 0;
}

TError QuorSetSize(CImage* image, std::int16_t width, std::int16_t height) {
    return image ? image->SetSize(width, height) : ERR_BADPARAMS;
}

tagDrawDef* QuorGetDrawDef(CImage* image) {
    // The draw definition is asked of a CDefImage only; an image of another class gives null, just
    // as a null image does.
    CDefImage* def = AsDefImage(image);
    return def ? def->GetDrawDef() : nullptr;
}

const void* QuorGetColorMap(CImage* image) {
    CDefImage* def = AsDefImage(image);
    return def ? def->GetColorMap() : nullptr;
}

TError QuorSetParam(CImage* image, int id, std::intptr_t value) {
    return image ? image->SetParam(id, value) : ERR_BADPARAMS;
}

std::intptr_t QuorGetParam(CImage* image, int id) {
    // The 0 for a null image looks the same as a parameter whose value is 0.
    return image ? image->GetParam(id) : 0;
}

void QuorSetDrawMode(CImage* image, int mode, int level, int index) {
    if (image)
        image->SetDrawMode(mode, level, index);
}

TError QuorSetFrame(CImage* image, std::int16_t column, std::int16_t row) {
    return image ? image->SetFrame(column, row) : ERR_BADPARAMS;
}

TError QuorSetFrameX(CImage* image, std::int16_t column) {
    return image ? image->SetFrameColumn(column) : ERR_BADPARAMS;
}

TError QuorSetFrameY(CImage* image, std::int16_t row) {
    return image ? image->SetFrameRow(row) : ERR_BADPARAMS;
}

std::int16_t QuorGetFrameX(CImage* image) {
    return image ? std::int16_t(image->GetFrameColumn()) : 0;
}

std::int16_t QuorGetFrameY(CImage* image) {
    return image ? std::int16_t(image->GetFrameRow()) : 0;
}

void QuorSetFrameCount(CImage* image, std::int16_t columns, std::int16_t rows) {
    if (image)
        image->SetGrid(columns, rows);
}

std::int16_t QuorGetFrameCountX(CImage* image) {
    return image ? std::int16_t(image->GetColumns()) : 0;
}

std::int16_t QuorGetFrameCountY(CImage* image) {
    return image ? std::int16_t(image->GetRows()) : 0;
}

void QuorFillTransl50(void* target, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
    FillHalf(TargetBitmap(target), x, y, width, height);
}

void QuorFillTransl50(TImg* target, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
    FillHalf(target ? target->pBitmap : nullptr, x, y, width, height);
}

void QuorDrawEdge_cpp(void* dest, std::int16_t x, std::int16_t y, void* sheet, std::int16_t sx,
                      std::int16_t sy, std::int16_t width, std::int16_t height, void* texture1,
                      std::int16_t x1, std::int16_t y1, void* texture2, std::int16_t x2, std::int16_t y2,
                      DWORD key1, DWORD key2) {
    // The destination may be a bitmap or a context, but the sheet and both textures have to be
    // bitmaps themselves.
    CBitmap* d = TargetBitmap(dest);
    CBitmap* s = AsBitmap(sheet);
    CBitmap* t1 = AsBitmap(texture1);
    CBitmap* t2 = AsBitmap(texture2);
    // Every bitmap must resolve and the size must be positive. The offsets are not tested here and
    // are passed on as given.
    if (!d || !s || !t1 || !t2 || width <= 0 || height <= 0)
        return;
    DrawTerrainEdge(d, x, y, s, sx, sy, width, height, t1, x1, y1, t2, x2, y2, key1, key2);
}

void QuorDrawEdge(void* dest, std::int16_t x, std::int16_t y, void* sheet, std::int16_t sx, std::int16_t sy,
                  std::int16_t width, std::int16_t height, void* texture1, std::int16_t x1, std::int16_t y1,
                  void* texture2, std::int16_t x2, std::int16_t y2, DWORD key1, DWORD key2) {
    QuorDrawEdge_cpp(dest, x, y, sheet, sx, sy, width, height, texture1, x1, y1, texture2, x2, y2, key1,
                     key2);
}

void QuorDrawCliff(void* dest, std::int16_t x, std::int16_t y, void* sheet, std::int16_t sx, std::int16_t sy,
                   std::int16_t width, std::int16_t height, void* texture, std::int16_t tx, std::int16_t ty,
                   DWORD key) {
    CBitmap* d = TargetBitmap(dest);
    CBitmap* s = AsBitmap(sheet);
    CBitmap* t = AsBitmap(texture);
    if (!d || !s || !t || width <= 0 || height <= 0)
        return;
    // The key is a 5-5-5 colour, as the sheets are stored; a sheet moved to
    // 5-6-5 on loading holds it moved alike.
    if (s->GetKind() == PIXEL_KIND_565 && key <= 0x7FFF)
        key = ((key >> 5) << 6) | (key & 0x1F);
    // On a 5-6-5 sheet the key has been widened by now: red and green moved up one bit, blue
    // stayed, and the new lowest green bit is 0. So 0x03E0 became 0x07C0 and 0x7FFF became 0xFFDF.
    // A key above 0x7FFF does not fit in 15 bits and is passed on unchanged.
    DrawTerrainCliff(d, x, y, s, sx, sy, width, height, t, tx, ty, key);
}

TError QuorInitGraphics() {
    return InitGraphics();
}

void QuorDoneGraphics() {
    DoneGraphics();
}

TError QuorInitImages() {
    return InitImages();
}

void QuorDoneImages() {
    DoneImages();
}
