// Fonts of the window system.
//
// CFont is the abstract font: it measures text with a width per character
// code and a fixed overlap (the pixels by which every character's advance is
// reduced), and declares the loading, saving and drawing operations. CBMPFont
// keeps its glyphs as cells of one palettised bitmap, stored together with the
// font header in a .fnt file: a 562-byte header followed at once by the glyph
// bitmap as a .bmp stream.
//
// Glyph cell n occupies the bitmap's rows n * height to n * height + height - 1,
// from column 0, as wide as the character's width. Glyph pixels equal to the
// transparent value (the bitmap's pixel at (0, 0)) are not drawn. A text length
// of -1 means the text runs up to its terminating zero, in every operation that
// takes one.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"

#include <cstdint>

class CBitmap;
class CDC;
class CFile;

extern const char* const CLASSID_CFont;
extern const char* const CLASSID_CBMPFont;
// Class-name words of two font kinds that have no class of their own.
extern const char* const CLASSID_COffFont;
extern const char* const CLASSID_CSFont;

// A colour as fonts and text controls take it: blue | green << 8 | red << 16,
// that is the bytes blue, green, red in memory order; the fourth byte is not
// used.
using TColorRGB = DWORD;
constexpr TColorRGB MakeColorRGB(int red, int green, int blue) {
    return TColorRGB(blue & 0xFF) | TColorRGB(green & 0xFF) << 8 | TColorRGB(red & 0xFF) << 16;
}

// The .fnt header: its size and the offsets of the fields the game reads.
// Bytes 0-31, 34-39 and 42-45 are not read; Save writes them back unchanged.
constexpr int FONT_HEADER_SIZE = 562;
constexpr int FONTHDR_HEIGHT = 32;    // i16: cell height, also the line height
constexpr int FONTHDR_LINEGAP = 40;   // i16: extra pixels between lines of wrapped text
constexpr int FONTHDR_OVERLAP = 46;   // u16: pixels by which each advance is reduced
constexpr int FONTHDR_CELLCOUNT = 48; // i16: glyph cells in the bitmap
constexpr int FONTHDR_WIDTHS = 50;    // 256 x u8: width of each character code
constexpr int FONTHDR_CELLS = 306;    // 256 x u8: cell of each code; not below the count: no glyph

// DrawTextColoured takes at most this many colours.
constexpr int FONT_MAX_COLOURS = 256;

class CFont : public CObject {
public:
    // A font with an all-zero header: every text measures 0.
    CFont();
    ~CFont() override;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // The base answers ERR_NOTIMPLEMENTED for the three.
    virtual TError Create(CBitmap* bitmap, const BYTE* header);
    virtual TError Load(CFile* file);
    virtual TError Save(CFile* file);
    // The sum over the characters of (width - overlap), kept in 16 bits; 0
    // when that sum is 0, else the overlap plus the sum. 0 for a null text.
    virtual int GetTextWidth(const char* text, int length) const;
    virtual int GetCharWidth(BYTE character) const;
    // The cell height, which is also the line height.
    virtual int GetHeight() const;
    // How many leading characters fit into `width`: a running value starts at
    // width and each character adds overlap - width; the count stops before
    // the character that makes it negative. 0 for a null text.
    virtual int FitChars(int width, const char* text, int length) const;
    // The base draws nothing.
    virtual void DrawText(CDC* dc, int x, int y, const char* text, int length, DWORD flags);
    // The base draws nothing.
    virtual void DrawTextColoured(CDC* dc, int x, int y, const char* text, int length,
                                  const TColorRGB* colours, int count);

    const BYTE* GetHeader() const { return m_header; }
    int GetLineGap() const;
    int GetOverlap() const;
    int GetCellCount() const;
    // The glyph cell of a character code; not below GetCellCount(): no glyph.
    int GetCellIndex(BYTE character) const { return m_header[FONTHDR_CELLS + character]; }

protected:
    BYTE m_header[FONT_HEADER_SIZE] = {};
};

class CBMPFont : public CFont {
public:
    CBMPFont();
    // Deletes the glyph bitmap.
    ~CBMPFont() override;

    TClassID GetClassID() const override;
    void* IsA(TClassID id) override;

    // Releases the current bitmap, takes `bitmap` (owned from now on, also
    // when null) and copies the 562-byte header (when given). The transparent
    // value is the new bitmap's pixel at (0, 0).
    TError Create(CBitmap* bitmap, const BYTE* header) override;
    // Releases the current bitmap, reads the header and the glyph bitmap from
    // the file's current position and checks that they agree (see
    // ValidateFont). A read error is returned as it is; a malformed font gives
    // ERR_FILE_BADFILEFORMAT and leaves the font empty (no bitmap, zero header).
    TError Load(CFile* file) override;
    // Writes the header and then the bitmap as a .bmp stream; ERR_BADPARAMS
    // without a bitmap.
    TError Save(CFile* file) override;
    // Each character with a glyph is blitted from its cell with the
    // transparent value as colour key (palette to display conversion by the
    // context); x advances by width - overlap. Characters without a glyph are
    // skipped and do not advance. `flags` is accepted for the callers' sake;
    // the context's blits take none.
    void DrawText(CDC* dc, int x, int y, const char* text, int length, DWORD flags) override;
    // Converts at most 256 colours to the context's pixel values and draws
    // with DrawTextRemapped.
    void DrawTextColoured(CDC* dc, int x, int y, const char* text, int length, const TColorRGB* colours,
                          int count) override;
    // Glyph pixel i is drawn in values[i] (a pixel value of the context).
    // Transparent pixels and pixels not below `count` are left alone. Glyphs
    // are placed as DrawText places them.
    virtual void DrawTextRemapped(CDC* dc, int x, int y, const char* text, int length, const DWORD* values,
                                  int count);

    CBitmap* GetBitmap() const { return m_pBitmap; }
    DWORD GetTransparent() const { return m_dwTransparent; }

protected:
    void ReleaseBitmap();

    CBitmap* m_pBitmap = nullptr;
    DWORD m_dwTransparent = 0xFFFFFFFF;
};

// Opens the file through the virtual file system, creates a CBMPFont and
// loads it; the font, or null (the font deleted) when the file cannot be
// opened or read. The file is closed in every case.
CBMPFont* LoadFont(const char* path);

// Checks a font header against its glyph bitmap, so that no drawing can read
// outside the bitmap: a cell height of at least 1, a cell count of at least 0,
// an 8-bit glyph bitmap, count x height rows within the bitmap, and every
// character that has a glyph no wider than the bitmap. Null when they agree,
// else ERR_FILE_BADFILEFORMAT.
TError ValidateFont(const BYTE* header, const CBitmap* bitmap);

// The length of a text argument: -1 runs to the terminating zero, other
// negative lengths and a null text give 0.
int FontTextLength(const char* text, int length);
