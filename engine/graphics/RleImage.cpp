/*
 * Connects a cached run-length image to the blitter table and colour map its draw mode calls for.
 * Load takes the shared data from the image cache, or reads it, adapts it to the screen and adds
 * it there. SetDrawMode then chooses m_pTable and m_pColorMap, filling the colour buffer through
 * FillModeColors where the mode needs it. Draw writes the table into the shared RleData, turns the
 * current column and row into a range of rows and hands over to RleData::Draw.
 */
#include "engine/graphics/RleImage.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/GameDataServices.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/Palette.h"
#include "engine/graphics/RleBlitters.h"

#include <algorithm>
#include <cstring>

CRleImage::CRleImage() : m_pTable(GetRleTable(RLE_TABLE_PLAIN)) {}

CRleImage::~CRleImage() {
    ReleaseData();
}

// The colour map is cleared with the buffer because it may point into it. Load and the destructor
// both come through here, so each pointer is nulled after its release.
void CRleImage::ReleaseData() {
    if (m_pCached)
        ReleaseCachedImage(m_pCached);
    m_pCached = nullptr;
    delete m_pColorBuffer;
    m_pColorBuffer = nullptr;
    m_pColorMap = nullptr;
}

const RleData* CRleImage::GetData() const {
    return m_pCached ? &m_pCached->data : nullptr;
}

int CRleImage::GetWidth() const {
    return m_pCached ? m_pCached->data.width : 0;
}

int CRleImage::GetHeight() const {
    if (!m_pCached)
        return 0;
    // Frames are stacked in one tall image: 240 rows in a grid of 4 columns and 3 rows give 20
    // rows per frame. The lower bound of 1 keeps the divisor from being zero.
    return m_pCached->data.height / (std::max<int>(m_nColumns, 1) * std::max<int>(m_nRows, 1));
}

CPalette* CRleImage::GetBitmapPalette() const {
    return m_pCached ? m_pCached->data.pPalette : nullptr;
}

void CRleImage::SetTable(const void* table) {
    if (table)
        m_pTable = static_cast<const TRleBlitter*>(table);
}

namespace {

// The 16-bit form of the screen's tables: 5-5-5 on a 5-5-5 screen, 5-6-5
// otherwise.
int ScreenTableKind() {
    return GetScreenKind() == PIXEL_KIND_555 ? PIXEL_KIND_555 : PIXEL_KIND_565;
}

bool Is16BitKind(int kind) {
    return kind == PIXEL_KIND_555 || kind == PIXEL_KIND_565;
}

// A colour of one 16-bit form in the other, as the run data is converted.
WORD ConvertColor(WORD c, int from, int to) {
    if (from == to)
        return c;
    return to == PIXEL_KIND_565 ? WORD(((c >> 5) << 6) | (c & 0x1F)) : WORD(((c >> 6) << 5) | (c & 0x1F));
}

} // namespace

void CRleImage::Draw(CDC* dc, int x, int y, int width, int height, int srcX, int srcY) {
    if (!dc || !m_pCached || m_nMode == IMAGE_MODE_HIDDEN)
        return;
    RleData& data = m_pCached->data;
    // Images that share this data can have different tables, so the table is set again before each
    // draw.
    data.pTable = m_pTable;
    const int frameHeight = GetHeight();
    // A negative source row moves the destination down instead, so that no
    // row of the frame above is drawn.
    if (srcY < 0) {
        y -= srcY;
        height += srcY;
        srcY = 0;
    }
    height = std::min(height, frameHeight - srcY);
    if (height <= 0)
        return;
    // Frames are stacked column by column: with 20 rows per frame and 3 grid rows, column 2, row 1
    // starts at 20 * (3 * 2 + 1) = 140. RleData::Draw knows nothing of frames, so srcY and height
    // are limited to one frame before this is added.
    const int frameRow = frameHeight * (m_nRows * m_nColumn + m_nRow);
    // The colour buffer holds the screen's form; a surface of the other
    // 16-bit form (the map editor's pictures) gets the mode's colours made
    // in its own form for this drawing.
    const void* colorMap = m_pColorMap;
    WORD colors[256];
    TRleEffectMap effect = m_effect;
    CBitmap* dst = dc->GetBitmap();
    const int kind = dst ? dst->GetKind() : 0;
    if (Is16BitKind(kind) && kind != ScreenTableKind() && UsesColorBuffer() && FillModeColors(kind, colors)) {
        if (m_pColorMap == &m_effect) {
            effect.pColors = colors;
            colorMap = &effect;
        } else {
            colorMap = colors;
        }
    }
    data.Draw(dc, x, y, width, height, srcX, srcY + frameRow, colorMap);
}

bool CRleImage::UsesColorBuffer() const {
    if (!m_pColorBuffer)
        return false;
    const WORD* buffer = m_pColorBuffer->colors;
    // The buffer is reached either directly or through the effect record. A bare ramp, or a record
    // without colours, gives false, and Draw then passes the map on as it is.
    return m_pColorMap == buffer || (m_pColorMap == &m_effect && m_effect.pColors == buffer);
}

bool CRleImage::FillColors(const BYTE* remap, int kind, WORD* out) const {
    CPalette* palette = GetBitmapPalette();
    if (!palette)
        return false;
    const bool use565 = kind != PIXEL_KIND_555;
    if (use565 ? palette->Build565Table() : palette->Build555Table())
        return false;
    CHandleLock table(use565 ? palette->Get565TableHandle() : palette->Get555TableHandle());
    if (!table.Get())
        return false;
    const DWORD count = std::min<DWORD>(palette->GetCount(), 256);
    for (DWORD i = 0; i < 256; ++i) {
        const DWORD from = remap ? remap[i] : i;
        // Table entries are two bytes apart. An index at or beyond the palette's count gives 0, so
        // a remap may name entries that a short palette does not have.
        out[i] = from < count ? LoadLE16(table.Get() + from * 2) : WORD(0);
    }
    return true;
}

bool CRleImage::FillModeColors(int kind, WORD* out) const {
    switch (m_nMode) {
    case IMAGE_MODE_NORMAL:
    case IMAGE_MODE_BLEND: {
        // The player colours: each palette index through the player's map.
        if (m_nModeIndex <= 0)
            return false;
        const TGameDataServices& services = GetGameDataServices();
        const BYTE* playerMap = services.getColorMap ? services.getColorMap(m_nModeIndex) : nullptr;
        return FillColors(playerMap, kind, out);
    }
    case IMAGE_MODE_RECOLOR: {
        // The ramps and the luminance map are made in the screen's form.
        const WORD* ramp = Ramp(m_nModeLevel);
        DWORD lumSize = 0;
        const BYTE* lum = GetLuminanceMap(&lumSize);
        const int screen = ScreenTableKind();
        if (!ramp || !lum || lumSize == 0 || !FillColors(nullptr, screen, out))
            return false;
        // Goes from palette colour to luminance to ramp: the screen colour in out[i] indexes lum,
        // whose value picks the ramp colour. The index is held at lumSize - 1, and the conversion
        // to `kind` comes last.
        for (int i = 0; i < 256; ++i)
            out[i] = ConvertColor(ramp[lum[std::min<DWORD>(out[i], lumSize - 1)]], screen, kind);
        return true;
    }
    default:
        return false;
    }
}

void CRleImage::SetDrawMode(int mode, int level, int index) {
    // The three values must be stored before the switch, since FillModeColors reads the members
    // instead of taking parameters. A mode without a case below keeps the earlier table and colour
    // map.
    m_nMode = BYTE(mode);
    m_nModeLevel = level;
    m_nModeIndex = index;
    const int screen = ScreenTableKind();
    switch (mode) {
    case IMAGE_MODE_NORMAL:
        if (index == 0 || !m_pColorBuffer) {
            m_pTable = GetRleTable(RLE_TABLE_PLAIN);
            m_pColorMap = nullptr;
        } else {
            m_pTable = GetRleTable(RLE_TABLE_COLORMAPPED);
            FillModeColors(screen, m_pColorBuffer->colors);
            m_pColorMap = m_pColorBuffer->colors;
        }
        break;
    case IMAGE_MODE_BLEND:
    case IMAGE_MODE_LIGHTEN:
    case IMAGE_MODE_BRIGHTEN:
    case IMAGE_MODE_SHADOW: {
        // The blend modes take a record of the colours and the blend map.
        TRleEffectMap& effect = m_effect;
        // Cleared first so that colours from an earlier mode do not carry over; they are set again
        // only for a blend with a positive index and a filled buffer.
        effect.pColors = nullptr;
        if (mode == IMAGE_MODE_BLEND) {
            effect.pMap = BlendMapA(level);
            if (index > 0 && m_pColorBuffer && FillModeColors(screen, m_pColorBuffer->colors))
                effect.pColors = m_pColorBuffer->colors;
            // Level 50 takes the translucent table and other levels the lightmapped one. The
            // shadow mode below instead takes the shadow table at 50 and the translucent one
            // otherwise.
            m_pTable = level == 50 ? GetRleTranslucentTable() : GetRleTable(RLE_TABLE_LIGHTMAPPED);
        } else if (mode == IMAGE_MODE_LIGHTEN) {
            effect.pMap = BlendMapC(level);
            m_pTable = GetRleTable(RLE_TABLE_LIGHTMAPPED);
        } else if (mode == IMAGE_MODE_BRIGHTEN) {
            effect.pMap = BlendMapB(level);
            m_pTable = GetRleTable(RLE_TABLE_LIGHTMAPPED);
        } else {
            effect.pMap = BlendMapA(level);
            m_pTable = level == 50 ? GetRleShadowTable() : GetRleTranslucentTable();
        }
        m_pColorMap = &effect;
        break;
    }
    case IMAGE_MODE_RECOLOR:
        m_pTable = GetRleTable(RLE_TABLE_RECOLOR);
        // The ramp is the fallback map; with a palette the buffer replaces it with finished
        // colours, one for each palette index.
        m_pColorMap = Ramp(level);
        if (m_pColorMap && m_pColorBuffer && FillModeColors(screen, m_pColorBuffer->colors))
            m_pColorMap = m_pColorBuffer->colors;
        break;
    default:
        break;
    }
}

TError CRleImage::SetParam(int id, std::intptr_t value) {
    if (id == IMAGE_PARAM_INDEX) {
        SetDrawMode(m_nMode, m_nModeLevel, int(value));
        return nullptr;
    }
    return ERR_NOTIMPLEMENTED;
}

std::intptr_t CRleImage::GetParam(int id) const {
    if (!m_pCached)
        return 0;
    const RleData& data = m_pCached->data;
    switch (id) {
    case IMAGE_PARAM_KEY:
        return std::intptr_t(data.extra);
    case IMAGE_PARAM_INDEX:
        // Not the index that SetParam takes under this id, but the address of the colour buffer,
        // which stays owned by the image.
        return m_pColorBuffer ? reinterpret_cast<std::intptr_t>(m_pColorBuffer->colors) : 0;
    case IMAGE_PARAM_PALETTE:
        return reinterpret_cast<std::intptr_t>(data.pPalette);
    case IMAGE_PARAM_KIND:
        return data.kind;
    case IMAGE_PARAM_BITS:
        // The handle of the run data, not a bit count.
        return std::intptr_t(data.hData);
    default:
        return 0;
    }
}

TError CRleImage::Load(tagDrawDef* def) {
    ReleaseData();
    if (!def)
        return ERR_BADPARAMS;
    m_pDrawDef = def;
    if (CImageCacheItem* item = TakeCachedImage(def)) {
        // The cast relies on the item kept for this draw definition being a CCacheRle. The grid
        // comes from the cache entry, as RleData does not hold it.
        m_pCached = static_cast<CCacheRle*>(item);
        m_nColumns = m_pCached->columns;
        m_nRows = m_pCached->rows;
    } else {
        TError err = nullptr;
        CFile* file = VfsOpen(def->image, FILEMODE_READ_SHAREALL, &err);
        if (!file) {
            m_pDrawDef = nullptr;
            return err ? err : ERR_FILE_FILENOTFOUND;
        }
        auto* entry = new CCacheRle(def);
        TRleFileHeader header = {};
        err = entry->data.Read(file, &header);
        delete file;
        if (err) {
            delete entry;
            m_pDrawDef = nullptr;
            return err;
        }
        entry->columns = header.columns;
        entry->rows = header.rows;
        RleData& data = entry->data;
        // A full palette takes the reserved colours from the master palette.
        const TGameDataServices& services = GetGameDataServices();
        CPalette* master = services.getMasterPalette ? services.getMasterPalette() : nullptr;
        if (data.pPalette && data.pPalette->GetCount() == 256 && master && services.getReservedColors) {
            DWORD first = 0, count = 0;
            services.getReservedColors(&first, &count);
            // Stops at 256 and at the master's end whatever range is reported: first 240 and count
            // 32 replace entries 240 to 255 of a full palette. This comes before the screen table
            // is built, so that the table is made from the replaced colours.
            for (DWORD i = first; i < first + count && i < 256 && i < master->GetCount(); ++i) {
                DWORD entry = 0;
                if (!master->GetEntry(i, &entry))
                    data.pPalette->SetEntry(i, &entry);
            }
        }
        if (GetScreenKind() == PIXEL_KIND_565 && data.kind == PIXEL_KIND_555)
            data.Convert555To565();
        BuildScreenPaletteTable(data.pPalette);
        // The entry is adapted before it is cached, so a later hit uses it as it stands. When
        // adding fails, the entry is still this function's to delete.
        err = AddCachedImage(entry);
        if (err) {
            delete entry;
            m_pDrawDef = nullptr;
            return err;
        }
        m_pCached = entry;
        m_nColumns = entry->columns;
        m_nRows = entry->rows;
    }
    if (m_pCached->data.pPalette)
        m_pColorBuffer = new TRleColorBuffer{};
    return nullptr;
}
