/*
 * Holds one bitmap through an image cache entry and draws a single frame of its grid at a time.
 * Load and Create release the old pixels, set the draw definition, build and cache the bitmap,
 * then call SetTable so that the row converter fits the new pixel kind. SetDrawMode picks the
 * colour map and the converter table, and Draw combines both with the definition's colour key.
 * Mode and table may be set before there is a bitmap, since the table is remembered and applied
 * after loading. Without a bitmap the queries answer 0, -1 or null and Draw does nothing.
 */
#include "engine/graphics/BitmapImage.h"

#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/BmpFile.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/EffectConverters.h"
#include "engine/graphics/GameDataServices.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"

#include <algorithm>
#include <cstring>

CBitmapImage::CBitmapImage() = default;

CBitmapImage::~CBitmapImage() {
    ReleaseBitmap();
}

// The cache entry goes back before the image's own definition is freed, because the entry was
// built on that definition's address. A definition from elsewhere stays in m_pDrawDef, so the
// failure paths of Load and Create clear that pointer themselves.
void CBitmapImage::ReleaseBitmap() {
    if (m_pCached)
        ReleaseCachedImage(m_pCached);
    m_pCached = nullptr;
    m_pConverter = nullptr;
    if (m_pOwnDef) {
        if (m_pDrawDef == m_pOwnDef.get())
            m_pDrawDef = nullptr;
        m_pOwnDef.reset();
    }
}

CBitmap* CBitmapImage::GetBitmap() const {
    return m_pCached ? m_pCached->GetBitmap() : nullptr;
}

// Width of one frame, rounded down: 100 pixels in 3 columns give 33, and the last pixel column
// belongs to no frame. The lower bound of 1 keeps a zero count out of the division.
int CBitmapImage::GetWidth() const {
    CBitmap* bmp = GetBitmap();
    return bmp ? bmp->GetWidth() / std::max<int>(m_nColumns, 1) : 0;
}

int CBitmapImage::GetHeight() const {
    CBitmap* bmp = GetBitmap();
    return bmp ? bmp->GetHeight() / std::max<int>(m_nRows, 1) : 0;
}

std::int32_t CBitmapImage::GetPixel(int x, int y) const {
    CBitmap* bmp = GetBitmap();
    return bmp ? bmp->GetPixel(x, y) : -1;
}

CPalette* CBitmapImage::GetBitmapPalette() const {
    CBitmap* bmp = GetBitmap();
    return bmp ? bmp->GetPalette() : nullptr;
}

// The converter depends on the table, the bitmap's kind and the screen's kind, so this must run
// again after the bitmap is replaced or converted. Without a bitmap just the table is kept and the
// converter is null.
void CBitmapImage::SetTable(const void* table) {
    m_pTable = table ? static_cast<const TRowConverter*>(table) : GetRowConverters();
    CBitmap* bmp = GetBitmap();
    m_pConverter = bmp ? FindRowConverter(m_pTable, bmp->GetKind(), GetScreenKind()) : nullptr;
}

// Mode, level and index are stored first, so that SetParam can repeat the call with another index
// and the same mode and level.
void CBitmapImage::SetDrawMode(int mode, int level, int index) {
    m_nMode = BYTE(mode);
    m_nModeLevel = level;
    m_nModeIndex = index;
    const TGameDataServices& services = GetGameDataServices();
    switch (mode) {
    case IMAGE_MODE_NORMAL:
        m_pColorMap = services.getColorMap ? services.getColorMap(index) : nullptr;
        SetTable(GetRowConverters());
        break;
    case IMAGE_MODE_BLEND:
    case IMAGE_MODE_SHADOW:
        m_pColorMap = BlendMapA(level);
        // Level 50 has a converter table of its own; other levels share the blend converters and
        // differ by the colour map.
        SetTable(level == 50 ? GetTranslucentConverters() : GetBlendConverters());
        break;
    case IMAGE_MODE_LIGHTEN:
        m_pColorMap = BlendMapC(level);
        SetTable(GetBlendConverters());
        break;
    case IMAGE_MODE_BRIGHTEN:
        m_pColorMap = BlendMapB(level);
        SetTable(GetBlendConverters());
        break;
    case IMAGE_MODE_RECOLOR:
        m_pColorMap = Ramp(level);
        SetTable(GetRecolorConverters());
        break;
    // The light and overlay modes change the table but leave the colour map of the previous mode
    // in place.
    case IMAGE_MODE_LIGHT:
        SetTable(GetLightConverters());
        break;
    case IMAGE_MODE_OVERLAY:
        SetTable(GetOverlayConverters());
        break;
    // A mode without a case, such as IMAGE_MODE_HIDDEN, keeps the current map and table; Draw
    // tests the stored mode itself.
    default:
        break;
    }
}

// Limits the request to one frame, moves it to that frame's place in the bitmap, then either hands
// it to the DC or converts the rows straight into the DC's bitmap.
void CBitmapImage::Draw(CDC* dc, int x, int y, int width, int height, int srcX, int srcY) {
    CBitmap* src = GetBitmap();
    if (!dc || !src || m_nMode == IMAGE_MODE_HIDDEN)
        return;
    const int frameWidth = GetWidth();
    const int frameHeight = GetHeight();
    // A negative source position moves the destination instead, so that
    // nothing of a neighbouring frame is drawn.
    if (srcX < 0) {
        // With x 10, width 20 and srcX -5, this gives x 15, width 15 and srcX 0.
        x -= srcX;
        width += srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        y -= srcY;
        height += srcY;
        srcY = 0;
    }
    // In a frame 32 wide, 30 pixels asked from srcX 20 become 12. A start at or beyond the frame's
    // edge gives zero or less and ends the call.
    width = std::min(width, frameWidth - srcX);
    height = std::min(height, frameHeight - srcY);
    if (width <= 0 || height <= 0)
        return;
    // The shift to the current frame comes after the clamping, whose limits count from the frame's
    // corner. Column 2 of 32-pixel frames turns srcX 20 into 84.
    srcX += frameWidth * m_nColumn;
    srcY += frameHeight * m_nRow;
    const DWORD key = m_pDrawDef ? m_pDrawDef->colorKey : COLOR_KEY_NONE;
    const BYTE* map = static_cast<const BYTE*>(m_pColorMap);
    CBitmap* dst = dc->GetBitmap();
    // A DC without a bitmap has no memory to write to here, so its own Blit does the work and the
    // row converter is not used.
    if (!dst) {
        dc->Blit(src, x, y, width, height, srcX, srcY, key, map);
        return;
    }
    // ClipBlitArea receives the area by pointer and may change it, so the code below uses its
    // fields and no longer the parameters.
    TBlitArea area = {x, y, width, height, srcX, srcY};
    if (!m_pConverter || !dc->ClipBlitArea(src, &area))
        return;
    // The pixel blocks are moveable, so both stay locked until the function returns, after the
    // converter has used the raw addresses. The bounds test that follows is the last one before
    // memory is written.
    CHandleLock from(src->GetBitsHandle());
    CHandleLock to(dst->GetBitsHandle());
    if (!from.Get() || !to.Get() || area.x < 0 || area.y < 0 || area.x + area.width > dst->GetWidth() ||
        area.y + area.height > dst->GetHeight())
        return;
    // RowOffset accounts for the row order, and the signed strides passed below lead from row to
    // row in either order. Within the row, pixel 10 of a 24-bit bitmap starts 30 bytes in.
    const BYTE* s =
        from.Get() + src->RowOffset(area.srcY) + std::ptrdiff_t(area.srcX) * src->GetBytesPerPixel();
    BYTE* d = to.Get() + dst->RowOffset(area.y) + std::ptrdiff_t(area.x) * dst->GetBytesPerPixel();
    // The converter was chosen for the screen kind; a bitmap of another kind
    // gets the converter of its own kind from the same table.
    TRowConverter convert = dst->GetKind() == GetScreenKind()
                                ? m_pConverter
                                : FindRowConverter(m_pTable, src->GetKind(), dst->GetKind());
    // The table may have no converter for this pair of kinds; then nothing is drawn.
    if (convert)
        convert(s, d, src->GetStride(), dst->GetStride(), area.width, area.height, key, map,
                src->GetPalette(), dst->GetPalette());
}

TError CBitmapImage::SetParam(int id, std::intptr_t value) {
    switch (id) {
    case IMAGE_PARAM_KEY:
        // The key is kept in the definition, so it affects other images drawn from the same one.
        // Without a definition the value is dropped and the call still succeeds.
        if (m_pDrawDef)
            m_pDrawDef->colorKey = DWORD(value);
        return nullptr;
    case IMAGE_PARAM_INDEX:
        // The index reaches a colour map in normal mode; the other modes just store it.
        SetDrawMode(m_nMode, m_nModeLevel, int(value));
        return nullptr;
    case IMAGE_PARAM_PALETTE: {
        CBitmap* bmp = GetBitmap();
        if (!bmp)
            return ERR_BADPARAMS;
        auto* palette = reinterpret_cast<CPalette*>(value);
        // The bitmap takes ownership of the palette, so the caller must not free it afterwards.
        // Images sharing the cached bitmap see the change too.
        bmp->SetPalette(palette);
        BuildScreenPaletteTable(palette);
        return nullptr;
    }
    default:
        return ERR_NOTIMPLEMENTED;
    }
}

std::intptr_t CBitmapImage::GetParam(int id) const {
    CBitmap* bmp = GetBitmap();
    if (!bmp)
        return id == IMAGE_PARAM_KEY ? -1 : 0;
    switch (id) {
    case IMAGE_PARAM_SIZE:
        return bmp->GetSize();
    case IMAGE_PARAM_KEY:
        // The answer is green in the bitmap's own pixel format, not the key stored in the
        // definition. In 5-5-5 it is 31 << 5 = 992, in 24-bit 255 << 8 = 65280, and in 5-6-5 62 <<
        // 5 = 1984, which leaves the lowest green bit clear.
        switch (bmp->GetKind()) {
        case PIXEL_KIND_8: {
            CPalette* palette = bmp->GetPalette();
            const BYTE green[3] = {0, 255, 0};
            // Stays 0 when the bitmap has no palette to search.
            DWORD index = 0;
            if (palette)
                palette->FindNearest(green, &index);
            return std::intptr_t(index);
        }
        case PIXEL_KIND_555:
            return 992;
        case PIXEL_KIND_24:
            return 65280;
        case PIXEL_KIND_565:
            return 1984;
        default:
            return -1;
        }
    case IMAGE_PARAM_INDEX:
        // This is the address of the colour map, whereas SetParam takes an index under the same
        // id.
        return reinterpret_cast<std::intptr_t>(m_pColorMap);
    case IMAGE_PARAM_PALETTE:
        return reinterpret_cast<std::intptr_t>(bmp->GetPalette());
    case IMAGE_PARAM_KIND:
        return bmp->GetKind();
    case IMAGE_PARAM_BITS:
        return std::intptr_t(bmp->GetBitsHandle());
    case IMAGE_PARAM_BITMAP:
        return reinterpret_cast<std::intptr_t>(bmp);
    default:
        return 0;
    }
}

void CBitmapImage::SetGrid(int columns, int rows) {
    m_nColumns = WORD(std::max(columns, 1));
    m_nRows = WORD(std::max(rows, 1));
    if (!m_pDrawDef)
        return;
    m_pDrawDef->cols = 0;
    m_pDrawDef->rows = 0;
    const TGameDataServices& services = GetGameDataServices();
    // The use count is set aside while the service runs on the definition and put back afterwards,
    // so the call leaves the count as it was.
    const DWORD uses = m_pDrawDef->useCount;
    m_pDrawDef->useCount = 0;
    if (services.useDrawDef)
        services.useDrawDef(m_pDrawDef, this);
    m_pDrawDef->useCount = uses;
}

TError CBitmapImage::Create(int width, int height, int kind) {
    // The old pixels go first, so even a call refused for bad parameters leaves the image without
    // a bitmap.
    ReleaseBitmap();
    if (width <= 0 || height <= 0 || BitsPerPixelOfKind(kind) == 0)
        return ERR_BADPARAMS;
    const TGameDataServices& services = GetGameDataServices();
    // A definition from the service is preferred; if there is no service or it gives none, the
    // image makes and owns one.
    tagDrawDef* def = services.addDrawDef ? services.addDrawDef("") : nullptr;
    if (!def) {
        m_pOwnDef = std::make_unique<tagDrawDef>();
        std::memset(m_pOwnDef.get(), 0, sizeof(tagDrawDef));
        m_pOwnDef->frameCount = -1;
        m_pOwnDef->colorKey = COLOR_KEY_NONE;
        def = m_pOwnDef.get();
    }
    std::strcpy(def->name, "NewBitmap");
    def->imageKind = DRAWDEF_IMAGE_BMP;
    def->cols = 1;
    def->rows = 1;
    def->width = std::int16_t(width);
    def->height = std::int16_t(height);
    def->selX = 0;
    def->selY = 0;
    def->selWidth = std::int16_t(width);
    def->selHeight = std::int16_t(height);
    // Object size counts blocks of 32 pixels, rounded down: a width of 100 gives 3.
    def->objWidth = std::int16_t(width / 32);
    def->objHeight = std::int16_t(height / 32);
    def->hotX = std::int16_t(width / 2);
    def->hotY = std::int16_t(height / 2);
    m_pDrawDef = def;
    m_nColumns = 1;
    m_nRows = 1;

    auto* bitmap = new CBitmap;
    // CBitmap::Create takes the palette even when it fails, so the error path deletes the bitmap
    // alone.
    TError err = bitmap->Create(width, height, kind, kind == PIXEL_KIND_8 ? new CPalette : nullptr, 1, 0);
    if (err) {
        delete bitmap;
        // This frees a definition of the image's own; one from the service is merely forgotten by
        // the next line.
        ReleaseBitmap();
        m_pDrawDef = nullptr;
        return err;
    }
    if (kind == PIXEL_KIND_8)
        bitmap->GetPalette()->SetSize(256);
    BuildScreenPaletteTable(bitmap->GetPalette());
    {
        CHandleLock bits(bitmap->GetBitsHandle());
        // The fill works on bytes, so an 8-bit pixel becomes index 240 and a 16-bit pixel 0xF0F0.
        if (bits.Get())
            std::memset(bits.Get(), 0xF0, std::size_t(bitmap->GetSize()));
    }
    // A definition of this image's own is not shared: its address may come
    // back for another definition once this image is gone.
    auto* item = new CCachedBitmap(def, bitmap);
    err = AddCachedImage(item, !m_pOwnDef);
    if (err) {
        delete item;
        ReleaseBitmap();
        m_pDrawDef = nullptr;
        return err;
    }
    m_pCached = item;
    SetTable(m_pTable);
    return nullptr;
}

TError CBitmapImage::Load(tagDrawDef* def) {
    ReleaseBitmap();
    if (!def)
        return ERR_BADPARAMS;
    m_pDrawDef = def;
    // A zero count in the definition keeps the grid already set, which is 1 x 1 at first.
    if (def->cols)
        m_nColumns = def->cols;
    if (def->rows)
        m_nRows = def->rows;
    // A hit skips the file and the conversions below, which were done when the entry was first
    // loaded. The cast is unchecked: an entry cached under this definition must be a
    // CCachedBitmap.
    if (CImageCacheItem* item = TakeCachedImage(def)) {
        m_pCached = static_cast<CCachedBitmap*>(item);
        SetTable(m_pTable);
        return nullptr;
    }

    TError err = nullptr;
    CFile* file = VfsOpen(def->image, FILEMODE_READ_SHAREALL, &err);
    if (!file) {
        m_pDrawDef = nullptr;
        return err ? err : ERR_FILE_FILENOTFOUND;
    }
    CBitmap* bitmap = ReadBmp(file, &err, FALSE);
    // The file is closed before the result is tested, so success and failure both pass here.
    delete file;
    if (!bitmap) {
        m_pDrawDef = nullptr;
        return err ? err : ERR_BMP_BADFILEFORMAT;
    }
    const int screenKind = GetScreenKind();
    if (screenKind == PIXEL_KIND_24 || screenKind == PIXEL_KIND_32) {
        // Deep screens keep their images in 5-5-5.
        auto* redrawn = new CBitmap;
        err = redrawn->Create(bitmap->GetWidth(), bitmap->GetHeight(), PIXEL_KIND_555, nullptr, 1, 0);
        if (!err) {
            // The DC lives in this inner block so that it is gone before the bitmap it draws on
            // can be deleted.
            CMemoryDC dc(redrawn);
            dc.Blit(bitmap, 0, 0, bitmap->GetWidth(), bitmap->GetHeight(), 0, 0, COLOR_KEY_NONE, nullptr);
        }
        delete bitmap;
        // From here the name stands for the redrawn bitmap, so the error path frees that one; the
        // original is already gone.
        bitmap = redrawn;
        if (err) {
            delete bitmap;
            m_pDrawDef = nullptr;
            return err;
        }
    }
    auto* item = new CCachedBitmap(def, bitmap);
    err = AddCachedImage(item);
    if (err) {
        delete item;
        m_pDrawDef = nullptr;
        return err;
    }
    m_pCached = item;
    // The conversion must come before SetTable, which reads the bitmap's kind to choose the
    // converter. Palette bitmaps stay 8-bit.
    if (screenKind == PIXEL_KIND_565 && bitmap->GetKind() == PIXEL_KIND_555)
        bitmap->Convert555To565();
    BuildScreenPaletteTable(bitmap->GetPalette());
    SetTable(m_pTable);
    return nullptr;
}
