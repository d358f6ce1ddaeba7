/*
 * Translates plain handles and image records into engine bitmaps, drawing contexts and images, and
 * hands the work to them. New bitmaps come from NewBitmap, a copy or the file loader; for a
 * record, WrapBitmap then takes the bitmap over, locks its pixels and has FillInfo write the
 * header. That lock lasts until ZykDestroyImg, and the header is a snapshot that later changes to
 * the bitmap do not update. Drawing calls first resolve their arguments and do nothing when one of
 * them gives null. A memory context draws into its bitmap without owning it.
 */
#include "gamedata/ExportedImages.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/Pools.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/BmpFile.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "engine/graphics/RowConverters.h"
#include "gamedata/ExportedHandles.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The pixel kind of a kind number or a bit count; 0 for neither.
int KindOfType(int type) {
    // Kind numbers and bit counts share one parameter, which works because no value is used for
    // both.
    switch (type) {
    case PIXEL_KIND_8:
    case PIXEL_KIND_555:
    case PIXEL_KIND_24:
    case PIXEL_KIND_32:
    case PIXEL_KIND_565:
        return type;
    case 8:
        return PIXEL_KIND_8;
    // Both counts choose 5-5-5 pixels; 5-6-5 can be asked for only by its kind number.
    case 15:
    case 16:
        return PIXEL_KIND_555;
    case 24:
        return PIXEL_KIND_24;
    case 32:
        return PIXEL_KIND_32;
    default:
        return 0;
    }
}

// Fills the record's header and colour table from its bitmap.
void FillInfo(TImg* img) {
    CBitmap* bitmap = img->pBitmap;
    // Header fields and colour entries that are not written below rely on this and stay 0.
    std::memset(img->info, 0, sizeof img->info);
    BYTE* h = img->info;
    StoreLE32(h, kImgHeaderSize);
    StoreLE32(h + 4, DWORD(bitmap->GetWidth()));
    std::int32_t height = bitmap->GetHeight();
    // Row 0 first in memory is a top-down bitmap.
    if (bitmap->GetStride() > 0)
        height = -height;
    // The sign carries the row order: a bitmap 480 rows high with a positive stride is stored as
    // -480, in two's complement.
    StoreLE32(h + 8, DWORD(height));
    StoreLE16(h + 12, 1);
    StoreLE16(h + 14, WORD(bitmap->GetBitsPerPixel()));
    BYTE* table = h + kImgHeaderSize;
    if (bitmap->GetKind() == PIXEL_KIND_565) {
        StoreLE32(h + 16, 3);
        // The masks for red, green and blue take the first 12 bytes after the header, where a
        // palette would otherwise start.
        StoreLE32(table, 0xF800);
        StoreLE32(table + 4, 0x07E0);
        StoreLE32(table + 8, 0x001F);
    }
    if (CPalette* palette = bitmap->GetPalette()) {
        // At most (2048 - 40) / 4 = 502 entries fit behind the header, so a larger palette is cut
        // there.
        DWORD count = std::min<DWORD>(palette->GetCount(), (kImgInfoSize - kImgHeaderSize) / 4);
        for (DWORD i = 0; i < count; ++i) {
            DWORD entry = 0;
            // GetEntry gives null on success; an entry that cannot be read is left as 0.
            if (!palette->GetEntry(i, &entry))
                StoreLE32(table + 4 * i, entry);
        }
    }
}

// Wraps a bitmap into a new record (taking it over); null and the bitmap
// destroyed when its block cannot be locked.
TImg* WrapBitmap(CBitmap* bitmap) {
    // Null passes straight through, so callers can hand over the result of NewBitmap or
    // LoadBitmapFile without testing it.
    if (!bitmap)
        return nullptr;
    // The braces null pBits, which later tells ZykDestroyImg whether there is a lock to release. A
    // bitmap without a bits handle still gives a valid record.
    auto* img = new TImg{};
    img->pBitmap = bitmap;
    if (bitmap->GetBitsHandle()) {
        img->pBits = static_cast<BYTE*>(LockHandle(bitmap->GetBitsHandle()));
        if (!img->pBits) {
            delete bitmap;
            delete img;
            return nullptr;
        }
    }
    FillInfo(img);
    return img;
}

CBitmap* NewBitmap(int width, int height, int type, CPalette* palette) {
    int kind = KindOfType(type);
    if (!kind || width <= 0 || height <= 0)
        return nullptr;
    auto* bitmap = new CBitmap;
    // The bitmap gets a palette of its own, so the one passed in stays with the caller and later
    // changes to it have no effect here.
    CPalette* copy = palette ? new CPalette(*palette) : nullptr;
    if (bitmap->Create(width, height, kind, copy, 1, 0)) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

CBitmap* BitmapOf(TImg* img) {
    return img ? img->pBitmap : nullptr;
}

// Copies a rectangle of `source` into `dest` through a temporary context.
void CopyRect(CBitmap* dest, int dx, int dy, int width, int height, CBitmap* source, int sx, int sy) {
    if (!dest || !source)
        return;
    // The context lives only for this call. The engine's CopyRect takes the source first and its
    // position last, unlike the parameters of this function.
    CMemoryDC dc(dest);
    dc.CopyRect(source, dx, dy, width, height, sx, sy);
}

void DrawImageInto(CBitmap* dest, CImage* image, int x, int y, int width, int height, int sx, int sy) {
    if (!dest || !image)
        return;
    CMemoryDC dc(dest);
    image->Draw(&dc, x, y, width, height, sx, sy);
}

void Blit(CDC* dc, CBitmap* source, int dx, int dy, int sx, int sy, int width, int height, DWORD key,
          const BYTE* colorMap) {
    if (!dc || !source)
        return;
    // The order changes here: the exported functions give the source position before the size,
    // while the context wants the size first.
    dc->Blit(source, dx, dy, width, height, sx, sy, key, colorMap);
}

} // namespace

// ---- Image records ----

TImg* ZykCreateImg(std::int16_t width, std::int16_t height, std::int16_t type, CPalette* palette) {
    return WrapBitmap(NewBitmap(width, height, type, palette));
}

TImg* ZykCreateImgFromImg(TImg* source) {
    if (!source || !source->pBitmap)
        return nullptr;
    // The record owns a full copy, so source and copy are destroyed independently of each other.
    return WrapBitmap(new CBitmap(*source->pBitmap));
}

TImg* ZykCreateImgFromBitmap(void* bitmap) {
    CBitmap* source = AsBitmap(bitmap);
    return source ? WrapBitmap(new CBitmap(*source)) : nullptr;
}

TImg* ZykLoadImg(const char* path) {
    if (!path)
        return nullptr;
    TError err = nullptr;
    // The loader's error value is dropped; a failed load shows only as a null record.
    return WrapBitmap(LoadBitmapFile(path, &err, false));
}

TError ZykSaveImg(TImg* img, const char* path) {
    if (!img || !img->pBitmap || !path)
        return ERR_BADPARAMS;
    return WriteBmpFile(path, img->pBitmap, FALSE);
}

void ZykDestroyImg(TImg* img) {
    if (!img)
        return;
    // The lock must be released before the bitmap is deleted, because the handle is obtained from
    // the bitmap.
    if (img->pBits)
        UnlockHandle(img->pBitmap->GetBitsHandle());
    delete img->pBitmap;
    delete img;
}

std::int16_t ZykImgWidth(TImg* img) {
    return img ? std::int16_t(img->pBitmap->GetWidth()) : 0;
}

std::int16_t ZykImgHeight(TImg* img) {
    if (!img)
        return 0;
    int height = img->pBitmap->GetHeight();
    // Uses the same sign rule as the header written by FillInfo, so both agree. ZykBitmapHeight
    // returns the height without this sign.
    return std::int16_t(img->pBitmap->GetStride() > 0 ? -height : height);
}

void* ZykImgBits(TImg* img) {
    return img ? img->pBits : nullptr;
}

void* ZykImgInfo(TImg* img) {
    return img ? img->info : nullptr;
}

void* ZykImgPalette(TImg* img) {
    if (!img || !img->pBitmap->GetPalette())
        return nullptr;
    // Points into the record itself, so it is valid only while the record lives. Writing there
    // changes the header's copy of the colours and not the bitmap's palette.
    return img->info + kImgHeaderSize;
}

std::int32_t ZykGetPixel(TImg* img, std::int16_t x, std::int16_t y) {
    CBitmap* bitmap = BitmapOf(img);
    // A null record gives -1, the same value as a position outside the picture.
    return bitmap ? bitmap->GetPixel(x, y) : -1;
}

std::int32_t ZykGetPixel(void* bitmap, std::int16_t x, std::int16_t y) {
    CBitmap* b = AsBitmap(bitmap);
    return b ? b->GetPixel(x, y) : -1;
}

void ZykPutPixel(TImg* img, std::int16_t x, std::int16_t y, DWORD color) {
    if (CBitmap* bitmap = BitmapOf(img))
        bitmap->PutPixel(x, y, color);
}

void ZykPutPixel(void* bitmap, std::int16_t x, std::int16_t y, DWORD color) {
    if (CBitmap* b = AsBitmap(bitmap))
        b->PutPixel(x, y, color);
}

// ---- Drawing contexts ----

void* ZykCreateMemDC(TImg* img) {
    CBitmap* bitmap = BitmapOf(img);
    // ToHandle converts to CObject before the type is lost. AsDC and AsBitmap cast the handle back
    // to CObject, so storing the derived pointer directly would be wrong wherever the two
    // addresses differ.
    return bitmap ? ToHandle(new CMemoryDC(bitmap)) : nullptr;
}

void* ZykCreateMemDC(void* bitmap) {
    CBitmap* b = AsBitmap(bitmap);
    return b ? ToHandle(new CMemoryDC(b)) : nullptr;
}

void ZykDestroyDC(void*& dc) {
    // A handle of another class gives null here, so its object is not deleted, yet the caller's
    // variable is still nulled.
    delete AsDC(dc);
    dc = nullptr;
}

void ZykDrawRect(void* dc, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                 DWORD color) {
    CDC* d = AsDC(dc);
    // Empty sizes must stop here because BoxRect builds inclusive edges: x 10 with width 5 ends at
    // 14, but width 0 would end at 9, left of its start.
    if (!d || width <= 0 || height <= 0)
        return;
    TRect r = BoxRect(x, y, width, height);
    d->DrawFrame(&r, color, LINE_PATTERN_SOLID);
}

void ZykDrawBox(void* dc, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                DWORD color) {
    CDC* d = AsDC(dc);
    if (!d || width <= 0 || height <= 0)
        return;
    TRect r = BoxRect(x, y, width, height);
    d->FillRect(&r, color);
}

void ZykDrawLine(void* dc, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, DWORD color,
                 WORD pattern) {
    if (CDC* d = AsDC(dc))
        d->DrawLine(x1, y1, x2, y2, color, pattern);
}

void ZykSetClipRect(void* dc, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
    if (CDC* d = AsDC(dc)) {
        TRect r = BoxRect(x, y, width, height);
        d->SetClipRect(&r);
    }
}

void ZykDraw(void* dc, TImg* img, std::int16_t dx, std::int16_t dy, std::int16_t sx, std::int16_t sy,
             std::int16_t width, std::int16_t height, DWORD key, const BYTE* colorMap) {
    Blit(AsDC(dc), BitmapOf(img), dx, dy, sx, sy, width, height, key, colorMap);
}

void ZykDraw(void* dc, void* bitmap, std::int16_t dx, std::int16_t dy, std::int16_t sx, std::int16_t sy,
             std::int16_t width, std::int16_t height, DWORD key, const BYTE* colorMap) {
    Blit(AsDC(dc), AsBitmap(bitmap), dx, dy, sx, sy, width, height, key, colorMap);
}

// ---- Bitmaps ----

void* ZykCreateBitmap(std::int16_t width, std::int16_t height, std::int16_t type) {
    CBitmap* bitmap = NewBitmap(width, height, type, nullptr);
    return bitmap ? ToHandle(bitmap) : nullptr;
}

void* ZykCreateBitmapFromBitmap(void* bitmap, std::int16_t x, std::int16_t y, std::int16_t width,
                                std::int16_t height) {
    CBitmap* source = AsBitmap(bitmap);
    if (!source)
        return nullptr;
    // The rectangle is cut to the source, and the sums are made in int so they cannot wrap at 16
    // bits. With x -5, width 20 and a source 100 wide, left is 0 and right is 15, so the result is
    // 15 wide and starts at the first pixel inside the source.
    int left = std::max<int>(x, 0);
    int top = std::max<int>(y, 0);
    int right = std::min<int>(x + width, source->GetWidth());
    int bottom = std::min<int>(y + height, source->GetHeight());
    if (right <= left || bottom <= top)
        return nullptr;
    // Taking kind and palette from the source keeps the pixel values meaningful in the new bitmap;
    // NewBitmap copies the palette.
    CBitmap* part = NewBitmap(right - left, bottom - top, source->GetKind(), source->GetPalette());
    if (!part)
        return nullptr;
    CopyRect(part, 0, 0, right - left, bottom - top, source, left, top);
    return ToHandle(part);
}

void* ZykCreateBitmapFromImage(CImage* image, std::int16_t frame, std::int16_t x, std::int16_t y,
                               std::int16_t width, std::int16_t height) {
    CImage* source = image;
    if (!source)
        return nullptr;
    int left = std::max<int>(x, 0);
    int top = std::max<int>(y, 0);
    int right = std::min<int>(x + width, source->GetWidth());
    int bottom = std::min<int>(y + height, source->GetHeight());
    if (right <= left || bottom <= top)
        return nullptr;
    int kind = int(source->GetParam(IMAGE_PARAM_KIND));
    // An image whose kind is not recognised gets a 5-5-5 bitmap, since NewBitmap would refuse the
    // unknown kind.
    if (!KindOfType(kind))
        kind = PIXEL_KIND_555;
    CBitmap* part = NewBitmap(right - left, bottom - top, kind, source->GetBitmapPalette());
    if (!part)
        return nullptr;
    // The part starts cleared; the frame is drawn over it.
    {
        // The inner block ends this context before DrawImageInto opens another one on the same
        // bitmap. Pixels that the frame does not draw keep the value 0.
        CMemoryDC dc(part);
        TRect all = {0, 0, std::int16_t(right - left - 1), std::int16_t(bottom - top - 1)};
        dc.FillRect(&all, 0);
    }
    // The column is state of the caller's image, so it is saved and put back after drawing. Frame
    // 3 selects column 2; a frame of 0 or less draws the current column and changes nothing.
    int column = source->GetFrameColumn();
    if (frame > 0)
        source->SetFrameColumn(frame - 1);
    DrawImageInto(part, source, 0, 0, right - left, bottom - top, left, top);
    if (frame > 0)
        source->SetFrameColumn(column);
    return ToHandle(part);
}

void* ZykLoadBitmap(const char* path) {
    if (!path)
        return nullptr;
    TError err = nullptr;
    CBitmap* bitmap = LoadBitmapFile(path, &err, false);
    return bitmap ? ToHandle(bitmap) : nullptr;
}

TError ZykSaveBitmap(void* bitmap, const char* path) {
    CBitmap* b = AsBitmap(bitmap);
    if (!b || !path)
        return ERR_BADPARAMS;
    return WriteBmpFile(path, b, FALSE);
}

void ZykDestroyBitmap(void*& bitmap) {
    // As with ZykDestroyDC, only an object of the expected class is deleted, while the reference
    // is nulled in every case.
    delete AsBitmap(bitmap);
    bitmap = nullptr;
}

void* ZykGetBitmapBits(void* bitmap) {
    CBitmap* b = AsBitmap(bitmap);
    if (!b || !b->GetBitsHandle())
        return nullptr;
    void* bits = LockHandle(b->GetBitsHandle());
    if (bits)
        UnlockHandle(b->GetBitsHandle());
    return bits;
}

std::int16_t ZykBitmapWidth(void* bitmap) {
    CBitmap* b = AsBitmap(bitmap);
    return b ? std::int16_t(b->GetWidth()) : 0;
}

std::int16_t ZykBitmapHeight(void* bitmap) {
    CBitmap* b = AsBitmap(bitmap);
    return b ? std::int16_t(b->GetHeight()) : 0;
}

CPalette* ZykBitmapPalette(void* bitmap) {
    CBitmap* b = AsBitmap(bitmap);
    // This is the bitmap's own palette and not a copy, so the caller must not delete it.
    return b ? b->GetPalette() : nullptr;
}

void ZykCopyImgToImg(TImg* dest, std::int16_t dx, std::int16_t dy, std::int16_t width, std::int16_t height,
                     TImg* source, std::int16_t sx, std::int16_t sy) {
    // The four copy functions differ only in how each side is resolved: BitmapOf for a record,
    // AsBitmap for a handle. If either side gives null, nothing is copied.
    CopyRect(BitmapOf(dest), dx, dy, width, height, BitmapOf(source), sx, sy);
}

void ZykCopyBitmapToBitmap(void* dest, std::int16_t dx, std::int16_t dy, std::int16_t width,
                           std::int16_t height, void* source, std::int16_t sx, std::int16_t sy) {
    CopyRect(AsBitmap(dest), dx, dy, width, height, AsBitmap(source), sx, sy);
}

void ZykCopyBitmapToImg(TImg* dest, std::int16_t dx, std::int16_t dy, std::int16_t width, std::int16_t height,
                        void* source, std::int16_t sx, std::int16_t sy) {
    CopyRect(BitmapOf(dest), dx, dy, width, height, AsBitmap(source), sx, sy);
}

void ZykCopyImgToBitmap(void* dest, std::int16_t dx, std::int16_t dy, std::int16_t width, std::int16_t height,
                        TImg* source, std::int16_t sx, std::int16_t sy) {
    CopyRect(AsBitmap(dest), dx, dy, width, height, BitmapOf(source), sx, sy);
}

void ZykCopyImageToImg(TImg* dest, CImage* image, std::int16_t x, std::int16_t y, std::int16_t width,
                       std::int16_t height, std::int16_t sx, std::int16_t sy) {
    // The image comes as a typed pointer and is checked only for null, without the class test that
    // handles get. To draw another frame, the caller selects it on the image first.
    DrawImageInto(BitmapOf(dest), image, x, y, width, height, sx, sy);
}

void ZykCopyImageToBitmap(void* dest, CImage* image, std::int16_t x, std::int16_t y, std::int16_t width,
                          std::int16_t height, std::int16_t sx, std::int16_t sy) {
    DrawImageInto(AsBitmap(dest), image, x, y, width, height, sx, sy);
}
