/*
 * Measures and draws text with glyphs stacked in one 8-bit bitmap, and loads and saves such fonts.
 * LoadFont opens the file and hands it to CBMPFont::Load, which fills m_header, reads the bitmap
 * and lets ValidateFont compare the two. Measuring and drawing then take widths and cells straight
 * from m_header and rely on that agreement. DrawText leaves the pixels to the context's blit,
 * while DrawTextColoured converts its colours and goes through DrawTextRemapped, which writes into
 * the locked surface.
 */
#include "game/platform/windows/Font.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/BmpFile.h"
#include "engine/graphics/DC.h"
#include "game/platform/windows/FontSurface.h"

#include <cstring>

namespace {

const char kCFont[] = "CFont";
const char kCBMPFont[] = "CBMPFont";
const char kCOffFont[] = "COffFont";
const char kCSFont[] = "CSFont";

// Reads exactly `count` bytes; a short read is EOF.
TError ReadExactly(CFile* file, void* buffer, DWORD count) {
    DWORD done = 0;
    TError err = file->Read(buffer, count, &done);
    if (err)
        return err;
    return done == count ? nullptr : ERR_FILE_EOF;
}

// Looks at the .bmp headers at the file's position (and goes back there) to
// refuse a glyph bitmap whose pixels could not be in the file before the
// bitmap reader allocates them.
TError CheckBitmapFits(CFile* file) {
    const DWORD start = file->Tell();
    const DWORD size = file->GetSize();
    BYTE head[BMP_FILEHEADER_SIZE + BMP_INFOHEADER_SIZE];
    DWORD done = 0;
    TError err = file->Read(head, sizeof head, &done);
    // Seek back before looking at the read result, so that the bitmap reader starts at the
    // bitmap's first byte; a failed seek outranks a failed read.
    TError back = file->Seek(LONG(start), FILESEEK_BEGIN);
    if (back)
        return back;
    if (err || done != sizeof head)
        return err ? err : ERR_FILE_EOF;
    ByteReader r(head, sizeof head);
    r.Skip(18);
    const std::int64_t width = r.I32();
    std::int64_t height = r.I32();
    r.Skip(2);
    const int bits = r.U16();
    if (height < 0)
        height = -height;
    // The picture reader takes no side above 32767 and no depth above 32; with
    // those bounds the size below cannot overflow.
    if (width <= 0 || width > 32767 || height <= 0 || height > 32767 || bits <= 0 || bits > 32)
        return ERR_FILE_BADFILEFORMAT;
    // Rows are padded to a multiple of 4 bytes: 10 pixels of 8 bits take 10 bytes, and (10 + 3) &
    // ~3 gives 12.
    const std::int64_t stride = ((width * bits / 8) + 3) & ~std::int64_t(3);
    const std::int64_t available = size > start ? std::int64_t(size - start) : 0;
    if (stride * height > available)
        return ERR_FILE_BADFILEFORMAT;
    return nullptr;
}

} // namespace

const char* const CLASSID_CFont = kCFont;
const char* const CLASSID_CBMPFont = kCBMPFont;
const char* const CLASSID_COffFont = kCOffFont;
const char* const CLASSID_CSFont = kCSFont;

int FontTextLength(const char* text, int length) {
    if (!text || length < -1)
        return 0;
    if (length == -1)
        return int(std::strlen(text) & 0x7FFFFFFF);
    return length;
}

TError ValidateFont(const BYTE* header, const CBitmap* bitmap) {
    if (!header || !bitmap || !bitmap->GetBitsHandle() || bitmap->GetKind() != PIXEL_KIND_8)
        return ERR_FILE_BADFILEFORMAT;
    const int height = std::int16_t(LoadLE16(header + FONTHDR_HEIGHT));
    const int cells = std::int16_t(LoadLE16(header + FONTHDR_CELLCOUNT));
    if (height < 1 || cells < 0 || std::int64_t(cells) * height > bitmap->GetHeight())
        return ERR_FILE_BADFILEFORMAT;
    // A code whose cell is not below the count is not drawn, so its width does not matter. For the
    // others a blit takes columns 0 to width - 1 of the bitmap, which must exist.
    for (int c = 0; c < 256; ++c) {
        if (header[FONTHDR_CELLS + c] < cells && header[FONTHDR_WIDTHS + c] > bitmap->GetWidth())
            return ERR_FILE_BADFILEFORMAT;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// CFont

CFont::CFont() = default;
CFont::~CFont() = default;

TClassID CFont::GetClassID() const {
    return CLASSID_CFont;
}

void* CFont::IsA(TClassID id) {
    return id == CLASSID_CFont ? this : CObject::IsA(id);
}

TError CFont::Create(CBitmap*, const BYTE*) {
    return ERR_NOTIMPLEMENTED;
}

TError CFont::Load(CFile*) {
    return ERR_NOTIMPLEMENTED;
}

TError CFont::Save(CFile*) {
    return ERR_NOTIMPLEMENTED;
}

int CFont::GetLineGap() const {
    return std::int16_t(LoadLE16(m_header + FONTHDR_LINEGAP));
}

int CFont::GetOverlap() const {
    return LoadLE16(m_header + FONTHDR_OVERLAP);
}

int CFont::GetCellCount() const {
    return std::int16_t(LoadLE16(m_header + FONTHDR_CELLCOUNT));
}

// The overlap taken off the last character is given back at the end, as nothing follows it: three
// characters of width 8 with overlap 1 add up to 21 and measure 22. A code without a glyph still
// counts with its width here.
int CFont::GetTextWidth(const char* text, int length) const {
    length = FontTextLength(text, length);
    if (length == 0)
        return 0;
    const int overlap = GetOverlap();
    // Negative steps wrap in 16 bits and the final addition undoes it: one character of width 2
    // with overlap 3 leaves 65535, and 3 + 65535 comes back as 2.
    std::uint16_t sum = 0;
    for (int i = 0; i < length; ++i)
        sum = std::uint16_t(sum + GetCharWidth(BYTE(text[i])) - overlap);
    if (sum == 0)
        return 0;
    return std::int16_t(std::uint16_t(overlap + sum));
}

int CFont::GetCharWidth(BYTE character) const {
    return m_header[FONTHDR_WIDTHS + character];
}

int CFont::GetHeight() const {
    return std::int16_t(LoadLE16(m_header + FONTHDR_HEIGHT));
}

int CFont::FitChars(int width, const char* text, int length) const {
    length = FontTextLength(text, length);
    const int overlap = GetOverlap();
    // Starting at 20 with characters of width 8 and overlap 1, the value goes 13, 6, -1, so two
    // characters fit. It is 64 bits wide because a character can add up to 65535, which in a long
    // text would exceed an int.
    std::int64_t room = width;
    int count = 0;
    for (; count < length; ++count) {
        room += overlap - GetCharWidth(BYTE(text[count]));
        if (room < 0)
            break;
    }
    return count;
}

void CFont::DrawText(CDC*, int, int, const char*, int, DWORD) {}

void CFont::DrawTextColoured(CDC*, int, int, const char*, int, const TColorRGB*, int) {}

// ---------------------------------------------------------------------------
// CBMPFont

CBMPFont::CBMPFont() = default;

CBMPFont::~CBMPFont() {
    ReleaseBitmap();
}

TClassID CBMPFont::GetClassID() const {
    return CLASSID_CBMPFont;
}

void* CBMPFont::IsA(TClassID id) {
    return id == CLASSID_CBMPFont ? this : CFont::IsA(id);
}

// May be called when there is no bitmap. The transparent value goes back to one that no 8-bit
// pixel can have.
void CBMPFont::ReleaseBitmap() {
    delete m_pBitmap;
    m_pBitmap = nullptr;
    m_dwTransparent = 0xFFFFFFFF;
}

// The old bitmap is deleted first, so `bitmap` must not be the one the font already holds. A null
// header leaves the previous header in place. ValidateFont is not called here: the caller passes a
// header that agrees with the bitmap.
TError CBMPFont::Create(CBitmap* bitmap, const BYTE* header) {
    ReleaseBitmap();
    m_pBitmap = bitmap;
    if (header)
        std::memcpy(m_header, header, FONT_HEADER_SIZE);
    if (m_pBitmap)
        m_dwTransparent = DWORD(m_pBitmap->GetPixel(0, 0));
    return nullptr;
}

TError CBMPFont::Load(CFile* file) {
    ReleaseBitmap();
    if (!file)
        return ERR_BADPARAMS;
    TError err = ReadExactly(file, m_header, FONT_HEADER_SIZE);
    if (!err)
        err = CheckBitmapFits(file);
    if (!err) {
        TError bmpErr = nullptr;
        m_pBitmap = ReadBmp(file, &bmpErr, FALSE);
        err = m_pBitmap ? ValidateFont(m_header, m_pBitmap) : (bmpErr ? bmpErr : ERR_FILE_BADFILEFORMAT);
    }
    // The old contents are gone by now, and the new header may be half read or not match. Clearing
    // both makes later measuring give 0 and drawing do nothing.
    if (err) {
        ReleaseBitmap();
        std::memset(m_header, 0, sizeof m_header);
        return err;
    }
    m_dwTransparent = DWORD(m_pBitmap->GetPixel(0, 0));
    return nullptr;
}

TError CBMPFont::Save(CFile* file) {
    if (!m_pBitmap || !file)
        return ERR_BADPARAMS;
    DWORD done = 0;
    TError err = file->Write(m_header, FONT_HEADER_SIZE, &done);
    if (err)
        return err;
    if (done != FONT_HEADER_SIZE)
        return ERR_FILE_WRITEFAIL;
    return WriteBmp(file, m_pBitmap, FALSE);
}

void CBMPFont::DrawText(CDC* dc, int x, int y, const char* text, int length, DWORD) {
    length = FontTextLength(text, length);
    if (!dc || !m_pBitmap || length == 0)
        return;
    const int height = GetHeight();
    const int overlap = GetOverlap();
    const int cells = GetCellCount();
    for (int i = 0; i < length; ++i) {
        const BYTE c = BYTE(text[i]);
        const int cell = GetCellIndex(c);
        if (cell >= cells)
            continue;
        const int width = GetCharWidth(c);
        // The cells are stacked: with a height of 16, cell 3 starts at row 48.
        dc->Blit(m_pBitmap, x, y, width, height, 0, cell * height, m_dwTransparent, nullptr);
        x += width - overlap;
    }
}

void CBMPFont::DrawTextColoured(CDC* dc, int x, int y, const char* text, int length, const TColorRGB* colours,
                                int count) {
    if (!dc || !colours || count <= 0)
        return;
    if (count > FONT_MAX_COLOURS)
        count = FONT_MAX_COLOURS;
    DWORD values[FONT_MAX_COLOURS];
    for (int i = 0; i < count; ++i) {
        // The lowest byte is blue, so despite its name the array holds blue, green, red.
        const BYTE rgb[3] = {BYTE(colours[i]), BYTE(colours[i] >> 8), BYTE(colours[i] >> 16)};
        values[i] = 0;
        dc->ColorToPixel(rgb, &values[i]);
    }
    DrawTextRemapped(dc, x, y, text, length, values, count);
}

void CBMPFont::DrawTextRemapped(CDC* dc, int x, int y, const char* text, int length, const DWORD* values,
                                int count) {
    length = FontTextLength(text, length);
    if (!dc || !m_pBitmap || !values || count <= 0 || length == 0)
        return;
    CFontSurface surface(dc);
    // LockLine adds the origin to y itself, whereas WalkGlyphs below works in surface coordinates
    // and needs the origin added here.
    if (!surface.LockLine(y, GetHeight()))
        return;
    CHandleLock glyphs(m_pBitmap->GetBitsHandle());
    if (!glyphs.Get())
        return;
    const int srcBytes = m_pBitmap->GetBytesPerPixel();
    const int dstBytes = surface.BytesPerPixel();
    const DWORD transparent = m_dwTransparent;
    const DWORD limit = DWORD(count);
    WalkGlyphs(*this, *m_pBitmap, surface.Clip(), x + surface.OriginX(), y + surface.OriginY(), text, length,
               [&](const TGlyphPart& p) {
                   // WalkGlyphs has already cut the part to the clip rectangle and the glyph
                   // bitmap, so these loops test no bounds.
                   for (int row = 0; row < p.height; ++row) {
                       const BYTE* s = glyphs.Get() + m_pBitmap->RowOffset(p.srcY + row) +
                                       std::ptrdiff_t(p.srcX) * srcBytes;
                       BYTE* d = surface.Pixel(p.dstX, p.dstY + row);
                       for (int col = 0; col < p.width; ++col, s += srcBytes, d += dstBytes) {
                           const DWORD v = ReadPixelAt(s, srcBytes);
                           // The limit also guards the lookup: with 4 values, a glyph pixel of 4
                           // or more leaves the surface as it was.
                           if (v != transparent && v < limit)
                               WritePixelAt(d, dstBytes, values[v]);
                       }
                   }
               });
}

// ---------------------------------------------------------------------------

CBMPFont* LoadFont(const char* path) {
    if (!path)
        return nullptr;
    TError err = nullptr;
    CFile* file = VfsOpen(path, FILEMODE_READONLY, &err);
    if (!file)
        return nullptr;
    CBMPFont* font = new CBMPFont;
    if (font->Load(file) != nullptr) {
        delete font;
        font = nullptr;
    }
    // Load keeps no reference to the file, so it can go whether or not the font was loaded.
    delete file;
    return font;
}
