/*
 * Checks bitmap fonts from measuring through drawing to file loading, using tiny fonts whose
 * widths and pixels are known exactly. Drawing tests render text onto a 12 by 6 surface, build a
 * second surface from a plain model of glyph placement, and compare the two pixel by pixel. File
 * tests save a good font to bytes, damage copies of them and expect loading to fail and leave the
 * font empty. The last fixture writes fonts into a temporary folder and loads them by data path,
 * which needs the file system services started in order and stopped in reverse.
 */
#include "game/platform/windows/Font.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/DiskService.h"
#include "engine/files/MemFile.h"
#include "engine/files/Vfs.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "game/platform/windows/AAFont.h"
#include "game/platform/windows/RenderCache.h"
#include "tests/support/TempFolder.h"
#include "tests/support/FontFuzzEntry.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Measuring

// Overlap 2; 'a' 5 wide, 'b' 7, 'c' 2 (the overlap), 'd' 3; 'x' 4 without a glyph.
std::unique_ptr<CBMPFont> MeasureFont() {
    // A character's advance is its width minus the overlap, so these give 'a' 3, 'b' 5, 'c' 0, 'd'
    // 1 and 'x' 2. The expectations in both measuring tables follow from those numbers. The widths
    // reach below, at and above the overlap plus one on purpose, so keep 'c' equal to the overlap
    // if you change them.
    TTestFontDef def;
    def.height = 1;
    def.overlap = 2;
    def.glyphs = {{'a', {"#"}, 5}, {'b', {"#"}, 7}, {'c', {"#"}, 2}, {'d', {"#"}, 3}};
    def.otherWidths = {{'x', 4}};
    return std::unique_ptr<CBMPFont>(MakeTestFont<CBMPFont>(def));
}

// A length of -1 measures up to the terminator, while any other value limits how many characters
// count. The table also expects another negative length, -5, to measure as 0, so only -1 has the
// special meaning here.
struct TWidthCase {
    const char* text;
    int length;
    int expected;
};

// The width is the sum of the advances plus one overlap for the last glyph's full extent: "ab"
// gives 3 + 5 + 2 = 10. If the advances add up to nothing, the overlap is not added either, which
// is why "cc" gives 0 and not 2, while "cac" gives 3 + 2 = 5.
TEST(FontMeasureTest, TextWidthSumsAdvancesAndAddsTheOverlapOnce) {
    auto font = MeasureFont();
    const TWidthCase cases[] = {
        {nullptr, -1, 0}, {"", -1, 0},   {"ab", 0, 0},   {"a", -1, 5},
        {"ab", -1, 10},   {"ba", 2, 10}, {"abc", 2, 10}, {"cc", -1, 0}, // every width equals the overlap
        {"cac", -1, 5},   {"x", -1, 4},  {"dd", -1, 4},  {"ab", -5, 0},
    };
    for (const TWidthCase& c : cases)
        EXPECT_EQ(font->GetTextWidth(c.text, c.length), c.expected)
            << (c.text ? c.text : "(null)") << " length " << c.length;
    EXPECT_EQ(font->GetCharWidth('b'), 7);
    // A character the font does not define reports the overlap as its width, so its advance is 0
    // and it leaves the text width unchanged.
    EXPECT_EQ(font->GetCharWidth('z'), 2);
    EXPECT_EQ(font->GetHeight(), 1);
}

struct TFitCase {
    int width;
    const char* text;
    int length;
    int expected;
};

// Fitting compares running advances with the width and leaves out the final overlap that
// GetTextWidth adds. So "ab" fits in 8 (3 + 5) although it measures 10, and adding 'd' needs 9. A
// negative width takes no characters, even one whose advance is 0.
TEST(FontMeasureTest, FitCharsStopsBeforeTheCharacterThatDoesNotFit) {
    auto font = MeasureFont();
    const TFitCase cases[] = {
        {2, "a", -1, 0}, // narrower than the first advance (3)
        {3, "a", -1, 1},    {7, "ab", -1, 1},      {8, "ab", -1, 2}, {8, "abd", -1, 2},
        {9, "abd", -1, 3},  {0, "cc", -1, 2}, // zero-width advances always fit
        {100, "abd", 2, 2}, {100, nullptr, -1, 0}, {-1, "c", -1, 0}, {100, "abab", 0, 0},
    };
    for (const TFitCase& c : cases)
        EXPECT_EQ(font->FitChars(c.width, c.text, c.length), c.expected)
            << (c.text ? c.text : "(null)") << " in " << c.width;
}

TEST(FontMeasureTest, TheBaseFontMeasuresNothingAndImplementsNoFileOperations) {
    CFont font;
    EXPECT_EQ(font.Create(nullptr, nullptr), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(font.Load(nullptr), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(font.Save(nullptr), ERR_NOTIMPLEMENTED);
    EXPECT_EQ(font.GetTextWidth("abc", -1), 0);
    // With no widths every advance is 0, so all three characters fit even in a width of 0.
    EXPECT_EQ(font.FitChars(0, "abc", -1), 3);
    EXPECT_EQ(font.GetClassID(), CLASSID_CFont);

    CBMPFont bmp;
    // IsA gives a pointer to the part of the object that is of the requested class, or null if the
    // object is not of that class. The casts to void* make the test compare exact addresses.
    EXPECT_EQ(bmp.IsA(CLASSID_CFont), static_cast<void*>(static_cast<CFont*>(&bmp)));
    EXPECT_EQ(bmp.IsA(CLASSID_CBMPFont), static_cast<void*>(&bmp));
    EXPECT_EQ(bmp.IsA(CLASSID_COffFont), nullptr);
    CAAFont aa;
    // CAAFont reports the class ID of CBMPFont and has none of its own, so code that goes by the
    // ID cannot tell the two apart.
    EXPECT_EQ(aa.GetClassID(), CLASSID_CBMPFont);
}

// ---------------------------------------------------------------------------
// Drawing

// Height 3, overlap 1, transparent 9: 'A' 3 wide, 'B' 2 wide, 'Z' 5 wide
// without a glyph (its cell is the cell count).
TTestFontDef PatternFontDef() {
    // Digits in the rows are palette indices of the glyph bitmap and '.' is a transparent pixel.
    // 'A', 'B' and 'C' use different values so that a misplaced or swapped glyph shows in the
    // comparison, and 'C' uses value 0 to prove that index 0 is drawn like any other.
    TTestFontDef def;
    def.height = 3;
    def.overlap = 1;
    def.transparent = 9;
    def.glyphs = {{'A', {"1.2", ".3.", "4.4"}}, {'B', {"55", "5."}}, {'C', {"0.0", "000", "0.0"}}};
    def.otherWidths = {{'Z', 5}};
    return def;
}

constexpr int kSurfaceW = 12;
constexpr int kSurfaceH = 6;

// Where each glyph pixel of a text lands, as DrawText places it.
template <typename Fn>
void ForEachGlyphPixel(const TTestFontDef& def, const char* text, int x, int y, Fn fn) {
    // This is the tests' own model of text layout, kept independent of the font code it checks. A
    // character without a glyph matches nothing in the inner loop, so it neither calls fn nor
    // moves x. Pixels are reported in text order, so where cells overlap a caller that writes them
    // in turn lets the later glyph win.
    for (const char* p = text; *p; ++p) {
        for (const TTestGlyph& g : def.glyphs) {
            if (g.code != BYTE(*p))
                continue;
            for (std::size_t r = 0; r < g.rows.size(); ++r)
                for (std::size_t c = 0; c < g.rows[r].size(); ++c)
                    if (g.rows[r][c] != '.')
                        fn(x + int(c), y + int(r), g.rows[r][c] == '#' ? 0 : g.rows[r][c] - '0');
            // The advance comes from the first row, so that row must have the glyph's full width.
            // 'A' is 3 wide with overlap 1 and moves x by 2, which puts the next glyph on its last
            // column.
            x += int(g.rows[0].size()) - def.overlap;
        }
    }
}

std::unique_ptr<CBitmap> Surface(int kind, DWORD fill) {
    auto bitmap = std::make_unique<CBitmap>();
    CPalette* palette = nullptr;
    if (kind == PIXEL_KIND_8) {
        palette = new CPalette;
        palette->SetSize(256);
        for (DWORD i = 0; i < 256; ++i) {
            // A grey ramp has equal red, green and blue, so the order of the colour bytes in an
            // entry does not matter.
            const DWORD grey = i | i << 8 | i << 16;
            palette->SetEntry(i, &grey);
        }
    }
    bitmap->Create(kSurfaceW, kSurfaceH, kind, palette, 1, 0);
    // Every pixel is filled so that those the text must leave alone have a known value to compare
    // with.
    for (int y = 0; y < kSurfaceH; ++y)
        for (int x = 0; x < kSurfaceW; ++x)
            bitmap->PutPixel(x, y, fill);
    return bitmap;
}

std::vector<std::int32_t> Pixels(const CBitmap& bitmap) {
    // Row by row from the top, so two results are equal only if the bitmaps agree in each pixel
    // and in their number of pixels.
    std::vector<std::int32_t> out;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            out.push_back(bitmap.GetPixel(x, y));
    return out;
}

// The fill has to differ from the values the text writes in that kind, or a missing pixel would
// look the same as a drawn one. For 8 bits it is 200, while the table values there run from 10 to
// 15.
DWORD Background(int kind) {
    switch (kind) {
    case PIXEL_KIND_8:
        return 200;
    case PIXEL_KIND_24:
        return 0x203040;
    case PIXEL_KIND_32:
        return 0x00506070;
    default:
        return 0x1234;
    }
}

// A pixel value of the kind for table entry i.
DWORD TableValue(int kind, int i) {
    // Each entry gets its own value that fits the pixel format, so that reading the wrong table
    // entry is noticed. With 15 or 16 bits, entry 5 is 0x7000 + 5 * 0x111 = 0x7555, which leaves
    // the top bit clear for the 555 format.
    switch (kind) {
    case PIXEL_KIND_8:
        return DWORD(10 + i);
    case PIXEL_KIND_24:
        return DWORD(0x102030 * (i + 1)) & 0xFFFFFF;
    case PIXEL_KIND_32:
        return 0x00ABCDE0u + DWORD(i);
    default:
        return 0x7000u + DWORD(i) * 0x111;
    }
}

// The palette entry of a test glyph bitmap in a pixel kind, as the context's
// conversion gives it.
DWORD ConvertEntry(const CBitmap& glyphs, int kind, int index) {
    DWORD entry = 0;
    glyphs.GetPalette()->GetEntry(DWORD(index), &entry);
    // Blue is the lowest byte of an entry and red the third. The 16-bit kinds keep the high bits
    // of each component: 5 each for 555, and 6 for green in 565.
    const DWORD b = entry & 0xFF, g = entry >> 8 & 0xFF, r = entry >> 16 & 0xFF;
    switch (kind) {
    case PIXEL_KIND_8:
        // On an 8-bit surface the glyph's index is stored as it is, with no search for a matching
        // colour in the surface's palette.
        return DWORD(index);
    case PIXEL_KIND_555:
        return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case PIXEL_KIND_565:
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    default:
        return entry & 0xFFFFFF;
    }
}

const int kKinds[] = {PIXEL_KIND_8, PIXEL_KIND_555, PIXEL_KIND_24, PIXEL_KIND_32, PIXEL_KIND_565};

TEST(FontDrawTest, DrawTextBlitsGlyphCellsInEveryPixelKind) {
    const TTestFontDef def = PatternFontDef();
    auto font = std::unique_ptr<CBMPFont>(MakeTestFont<CBMPFont>(def));
    for (int kind : kKinds) {
        auto surface = Surface(kind, Background(kind));
        {
            CMemoryDC dc(surface.get());
            // 'Z' has no glyph: neither drawn nor advanced over.
            font->DrawText(&dc, 1, 2, "AZBC", -1, 0);
        }
        auto expected = Surface(kind, Background(kind));
        // The model starts 'A' at column 1, 'B' at 3 and 'C' at 4. 'A' and 'B' both ink pixel (3,
        // 2), with values 2 and 5, so this also checks that the later glyph is drawn over the
        // earlier one.
        ForEachGlyphPixel(def, "AZBC", 1, 2, [&](int x, int y, int v) {
            expected->PutPixel(x, y, ConvertEntry(*font->GetBitmap(), kind, v));
        });
        EXPECT_EQ(Pixels(*surface), Pixels(*expected)) << "kind " << kind;
    }
}

// The table holds raw pixel values of the surface's kind, indexed by glyph pixel, so no palette
// conversion takes place. A glyph pixel with no table entry acts as transparent. With 5 entries,
// pixel (2, 1), shared by 'A' and 'B', keeps table[2] from 'A'; with 6 it becomes table[5] from
// 'B'.
TEST(FontDrawTest, DrawTextRemappedTakesPixelValuesFromTheTableInEveryPixelKind) {
    const TTestFontDef def = PatternFontDef();
    auto font = std::unique_ptr<CBMPFont>(MakeTestFont<CBMPFont>(def));
    // With 5 entries the 'B' pixels (value 5) are beyond the table and stay.
    for (int count : {6, 5}) {
        for (int kind : kKinds) {
            std::vector<DWORD> table;
            for (int i = 0; i < count; ++i)
                table.push_back(TableValue(kind, i));
            auto surface = Surface(kind, Background(kind));
            {
                CMemoryDC dc(surface.get());
                font->DrawTextRemapped(&dc, 0, 1, "ABZC", -1, table.data(), count);
            }
            auto expected = Surface(kind, Background(kind));
            ForEachGlyphPixel(def, "ABZC", 0, 1, [&](int x, int y, int v) {
                if (v < count)
                    expected->PutPixel(x, y, table[std::size_t(v)]);
            });
            EXPECT_EQ(Pixels(*surface), Pixels(*expected)) << "kind " << kind << ", " << count << " values";
        }
    }
}

TEST(FontDrawTest, RemappedTextFollowsTheOriginAndStaysInsideTheClip) {
    const TTestFontDef def = PatternFontDef();
    auto font = std::unique_ptr<CBMPFont>(MakeTestFont<CBMPFont>(def));
    // No entry is 0, the surface's fill, so each drawn pixel can be told from the background.
    const DWORD table[6] = {1, 2, 3, 4, 5, 6};
    auto surface = Surface(PIXEL_KIND_8, 0);
    {
        CMemoryDC dc(surface.get());
        // The origin moves first, and both the clip and the text position are then relative to it.
        // The text at (-2, 0) lands on surface column 1, row 1, so the clip removes the first
        // column of 'C' and the bottom row of all three glyphs.
        dc.MoveOrigin(3, 1);
        const TRect clip = {-1, 0, 3, 1}; // surface columns 2..6, rows 1..2
        dc.SetClipRect(&clip);
        font->DrawTextRemapped(&dc, -2, 0, "CAB", -1, table, 6);
    }
    auto expected = Surface(PIXEL_KIND_8, 0);
    ForEachGlyphPixel(def, "CAB", 1, 1, [&](int x, int y, int v) {
        if (x >= 2 && x <= 6 && y >= 1 && y <= 2)
            expected->PutPixel(x, y, table[v]);
    });
    EXPECT_EQ(Pixels(*surface), Pixels(*expected));
}

TEST(FontDrawTest, DrawTextColouredConvertsAtMost256Colours) {
    const TTestFontDef def = PatternFontDef();
    auto font = std::unique_ptr<CBMPFont>(MakeTestFont<CBMPFont>(def));
    // More colours than an 8-bit glyph pixel can index. Only the first differs from black, so the
    // visible result depends on entry 0 alone.
    std::vector<TColorRGB> colours(300, MakeColorRGB(0, 0, 0));
    colours[0] = MakeColorRGB(0xF8, 0x00, 0x08); // 'C' is all value 0
    auto surface = Surface(PIXEL_KIND_565, 0);
    {
        CMemoryDC dc(surface.get());
        font->DrawTextColoured(&dc, 0, 0, "C", 1, colours.data(), int(colours.size()));
    }
    // In 565 red 0xF8 becomes 31 << 11 = 0xF800 and blue 0x08 becomes 1, together 0xF801. Pixel
    // (1, 0) is the transparent gap in the top row of 'C' and keeps the fill.
    EXPECT_EQ(surface->GetPixel(0, 0), 0xF801);
    EXPECT_EQ(surface->GetPixel(1, 0), 0);
    EXPECT_EQ(surface->GetPixel(1, 1), 0xF801);

    // No colours, no text, no context: nothing happens.
    CMemoryDC dc(surface.get());
    font->DrawTextColoured(&dc, 0, 3, "C", 1, colours.data(), 0);
    font->DrawTextColoured(&dc, 0, 3, nullptr, -1, colours.data(), 1);
    font->DrawTextColoured(nullptr, 0, 3, "C", 1, colours.data(), 1);
    EXPECT_EQ(surface->GetPixel(0, 3), 0);
}

// ---------------------------------------------------------------------------
// Loading and saving

TEST(FontFileTest, SavedFontLoadsBackWithEveryHeaderByte) {
    TTestFontDef def = PatternFontDef();
    // A negative gap checks that the value keeps its sign through the file.
    def.lineGap = -2;
    def.name = "kept as it is";
    auto font = std::unique_ptr<CBMPFont>(MakeTestFont<CBMPFont>(def));
    // Bytes the game does not read are written back unchanged.
    BYTE header[FONT_HEADER_SIZE];
    std::memcpy(header, font->GetHeader(), FONT_HEADER_SIZE);
    header[35] = 0xAB;
    header[44] = 0xCD;
    font->Create(new CBitmap(*font->GetBitmap()), header);
    const std::vector<std::uint8_t> bytes = SaveTestFont(*font);
    ASSERT_GT(bytes.size(), std::size_t(FONT_HEADER_SIZE));
    // The glyph bitmap follows the font header directly as an ordinary BMP file, which starts with
    // the letters BM. The corruption table relies on this layout for its offsets.
    EXPECT_EQ(bytes[FONT_HEADER_SIZE], 'B');
    EXPECT_EQ(bytes[FONT_HEADER_SIZE + 1], 'M');

    CBMPFont loaded;
    // Loading returns null on success and an error otherwise, so the checks for refusal further
    // down expect a value that is not null.
    ASSERT_EQ(LoadTestFont(loaded, bytes), nullptr);
    EXPECT_EQ(std::memcmp(loaded.GetHeader(), header, FONT_HEADER_SIZE), 0);
    EXPECT_EQ(loaded.GetLineGap(), -2);
    EXPECT_EQ(loaded.GetTransparent(), 9u);
    EXPECT_EQ(Pixels(*loaded.GetBitmap()), Pixels(*font->GetBitmap()));
    // Saving the loaded font again must give identical bytes, which also covers the parts of the
    // file no accessor shows.
    EXPECT_EQ(SaveTestFont(loaded), bytes);

    CBMPFont empty;
    CMemFile file(0, 0, MEMFILE_NOMAXSIZE, 64, true);
    EXPECT_EQ(empty.Save(&file), ERR_BADPARAMS);
}

struct TCorruption {
    const char* name;
    // Changes the good bytes of PatternFontDef's font.
    void (*apply)(std::vector<std::uint8_t>& bytes);
};

void SetHeader16(std::vector<std::uint8_t>& b, int offset, int value) {
    // The cast stores negative values in two's complement, so -3 is written as 0xFFFD and tests
    // that the reader takes the field as signed.
    StoreLE16(b.data() + offset, std::uint16_t(value));
}

// Each entry damages a fresh copy of the same good file, so one fault is tested at a time. Offsets
// added to FONT_HEADER_SIZE are fields of the BMP headers: 18 is the width, 22 the height and 28
// the bits per pixel. A change to PatternFontDef can make the cell count, height and width entries
// valid again.
const TCorruption kCorruptions[] = {
    {"empty file", [](std::vector<std::uint8_t>& b) { b.clear(); }},
    {"short header", [](std::vector<std::uint8_t>& b) { b.resize(FONT_HEADER_SIZE - 1); }},
    {"no bitmap", [](std::vector<std::uint8_t>& b) { b.resize(FONT_HEADER_SIZE); }},
    {"truncated bitmap", [](std::vector<std::uint8_t>& b) { b.resize(b.size() - 3); }},
    {"not a bitmap", [](std::vector<std::uint8_t>& b) { b[FONT_HEADER_SIZE] = 'X'; }},
    {"height 0", [](std::vector<std::uint8_t>& b) { SetHeader16(b, FONTHDR_HEIGHT, 0); }},
    {"negative height", [](std::vector<std::uint8_t>& b) { SetHeader16(b, FONTHDR_HEIGHT, -3); }},
    {"negative cell count", [](std::vector<std::uint8_t>& b) { SetHeader16(b, FONTHDR_CELLCOUNT, -1); }},
    // Four cells of 3 rows fill the bitmap's 12 rows; five do not.
    {"cells past the bitmap", [](std::vector<std::uint8_t>& b) { SetHeader16(b, FONTHDR_CELLCOUNT, 5); }},
    {"height past the bitmap", [](std::vector<std::uint8_t>& b) { SetHeader16(b, FONTHDR_HEIGHT, 4); }},
    {"glyph wider than the bitmap", [](std::vector<std::uint8_t>& b) { b[FONTHDR_WIDTHS + 'A'] = 4; }},
    {"bitmap claims more rows than the file holds",
     [](std::vector<std::uint8_t>& b) { StoreLE32(b.data() + FONT_HEADER_SIZE + 22, 30000); }},
    {"bitmap claims a huge width",
     [](std::vector<std::uint8_t>& b) { StoreLE32(b.data() + FONT_HEADER_SIZE + 18, 0x7FFFFFFF); }},
    {"bitmap size beyond 64 bits",
     [](std::vector<std::uint8_t>& b) {
         // Width times height times depth is about 2^31 * 2^31 * 2^16 = 2^78 bits, so the size
         // would wrap in 64-bit arithmetic and could look small.
         StoreLE32(b.data() + FONT_HEADER_SIZE + 18, 0x7FFFFFFF);
         StoreLE32(b.data() + FONT_HEADER_SIZE + 22, 0x7FFFFFFF);
         StoreLE16(b.data() + FONT_HEADER_SIZE + 28, 0xFFFF);
     }},
    {"16-bit glyph bitmap",
     [](std::vector<std::uint8_t>& b) { StoreLE16(b.data() + FONT_HEADER_SIZE + 28, 16); }},
};

TEST(FontFileTest, CorruptFontsAreRefusedAndLeaveTheFontEmpty) {
    auto good = std::unique_ptr<CBMPFont>(MakeTestFont<CBMPFont>(PatternFontDef()));
    const std::vector<std::uint8_t> bytes = SaveTestFont(*good);
    {
        // The unchanged bytes must load first; otherwise each refusal below could come from the
        // good file and not from the damage.
        CBMPFont font;
        ASSERT_EQ(LoadTestFont(font, bytes), nullptr);
    }
    for (const TCorruption& c : kCorruptions) {
        std::vector<std::uint8_t> bad = bytes;
        c.apply(bad);
        // A font that held glyphs before loses them too.
        auto font = std::unique_ptr<CBMPFont>(MakeTestFont<CBMPFont>(PatternFontDef()));
        EXPECT_NE(LoadTestFont(*font, bad), nullptr) << c.name;
        EXPECT_EQ(font->GetBitmap(), nullptr) << c.name;
        EXPECT_EQ(font->GetTextWidth("AB", -1), 0) << c.name;
        auto surface = Surface(PIXEL_KIND_8, 0);
        CMemoryDC dc(surface.get());
        const DWORD table[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        // A font without a bitmap must accept draw calls and do nothing. The surface is all 0 and
        // the table all 1, so a single pixel written by the remapped call would show.
        font->DrawText(&dc, 0, 0, "ABC", -1, 0);
        font->DrawTextRemapped(&dc, 0, 0, "ABC", -1, table, 8);
        EXPECT_EQ(Pixels(*surface), Pixels(*Surface(PIXEL_KIND_8, 0))) << c.name;
    }
}

// The fuzz entry over the corrupt fonts and over many small random changes
// of a good one, mostly in its header and the bitmap's headers: whatever
// loads is measured and drawn in every pixel kind without reading or writing
// outside a buffer.
TEST(FontFileTest, ChangedFontsAreReadAndDrawnSafely) {
    auto good = std::unique_ptr<CBMPFont>(MakeTestFont<CBMPFont>(PatternFontDef()));
    const std::vector<std::uint8_t> bytes = SaveTestFont(*good);
    RunFontReaderInput(bytes.data(), bytes.size());
    for (const TCorruption& c : kCorruptions) {
        std::vector<std::uint8_t> bad = bytes;
        c.apply(bad);
        RunFontReaderInput(bad.data(), bad.size());
    }
    // The fixed seed makes every run use the same inputs, so a failure can be repeated. Adding or
    // removing a call to random() changes all the inputs after it.
    std::mt19937 random(20240611);
    const std::size_t headers = FONT_HEADER_SIZE + 54;
    for (int round = 0; round < 1500; ++round) {
        std::vector<std::uint8_t> changed = bytes;
        const int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i) {
            // Half of the changes hit bytes 32 to 49 of the font header, a third fall anywhere in
            // the two headers, and a sixth anywhere in the file. The 54 bytes added to the font
            // header size are the BMP file header (14) and info header (40).
            const std::size_t at = random() % 2   ? 32 + random() % 18
                                   : random() % 3 ? random() % headers
                                                  : random() % changed.size();
            changed[at] = std::uint8_t(random());
        }
        // One round in eight also cuts the file to a random shorter length, which may be 0.
        if (random() % 8 == 0)
            changed.resize(random() % changed.size());
        RunFontReaderInput(changed.data(), changed.size());
    }
    DestroyRenderCache();
}

TEST(FontFileTest, ValidationAcceptsCellsThatFillTheBitmapExactly) {
    auto font = std::unique_ptr<CBMPFont>(MakeTestFont<CBMPFont>(PatternFontDef()));
    BYTE header[FONT_HEADER_SIZE];
    std::memcpy(header, font->GetHeader(), FONT_HEADER_SIZE);
    EXPECT_EQ(ValidateFont(header, font->GetBitmap()), nullptr);
    // A character without a glyph may be wider than the bitmap.
    header[FONTHDR_WIDTHS + 'Z'] = 200;
    EXPECT_EQ(ValidateFont(header, font->GetBitmap()), nullptr);
    // Pointing 'Z' at cell 0 gives it a glyph, so its width of 200 now counts against the bitmap
    // and the same header is refused.
    header[FONTHDR_CELLS + 'Z'] = 0;
    EXPECT_EQ(ValidateFont(header, font->GetBitmap()), ERR_FILE_BADFILEFORMAT);
    EXPECT_EQ(ValidateFont(header, nullptr), ERR_FILE_BADFILEFORMAT);
}

// A malformed font made in code (no validation) still never draws outside
// its glyph bitmap.
TEST(FontDrawTest, GlyphsReachingPastTheBitmapAreCutToIt) {
    TTestFontDef def = PatternFontDef();
    BYTE header[FONT_HEADER_SIZE];
    BuildTestFontHeader(def, header);
    header[FONTHDR_WIDTHS + 'C'] = 250;
    header[FONTHDR_CELLS + 'B'] = 3; // 'C''s cell
    // The cell count has to rise as well: a cell number below it means the character has a glyph.
    // With 100 cells, cell 60 of 'Z' is treated as one and starts at row 60 * 3 = 180, while the
    // bitmap has 12 rows.
    StoreLE16(header + FONTHDR_CELLCOUNT, 100);
    header[FONTHDR_CELLS + 'Z'] = 60; // far past the bitmap
    CBMPFont font;
    font.Create(BuildTestGlyphBitmap(def), header);
    const DWORD table[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    auto surface = Surface(PIXEL_KIND_8, 0);
    CMemoryDC dc(surface.get());
    font.DrawTextRemapped(&dc, 0, 0, "CZB", -1, table, 8);
    font.DrawText(&dc, 0, 3, "CZB", -1, 0);
    // The part of 'C' that does lie in the bitmap is still drawn: cutting a glyph does not drop
    // it.
    EXPECT_EQ(surface->GetPixel(0, 0), 7);
    EXPECT_EQ(surface->GetPixel(2, 1), 7);
}

// ---------------------------------------------------------------------------
// LoadFont through the virtual file system

class LoadFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto font = std::unique_ptr<CBMPFont>(MakeTestFont<CBMPFont>(PatternFontDef()));
        const std::vector<std::uint8_t> bytes = SaveTestFont(*font);
        tmp.Write("Game/Local/Fonts/Test.fnt", std::string(bytes.begin(), bytes.end()));
        // The broken font is the first 600 bytes of the good one, so the saved font must stay
        // longer than that.
        tmp.Write("Game/Local/Fonts/broken.fnt", std::string(bytes.begin(), bytes.begin() + 600));
        // The program directory is redirected before anything is started, because the mount below
        // takes its path from GetProgramDirectory. The calls signal success differently: 0, null,
        // and for the mount a value other than 0.
        SetProgramDirectoryOverride((tmp.Dir() + "Game").c_str());
        ASSERT_EQ(InitRootTable(32), 0);
        ASSERT_EQ(InitDiskService(), nullptr);
        ASSERT_EQ(InitBuiltinRoots(), nullptr);
        ASSERT_NE(MountPackFile(GetProgramDirectory(), MOUNT_PROGRAM, 0), 0u);
    }
    void TearDown() override {
        // The steps of SetUp are undone in reverse. GoogleTest runs this even if an assertion in
        // SetUp failed, so it may follow a partial start. The temporary folder is a member and is
        // deleted only afterwards, once nothing is mounted from it.
        UnmountPackFile(0);
        DoneBuiltinRoots();
        DoneDiskService();
        DoneRootTable();
        SetProgramDirectoryOverride(nullptr);
    }

    CTempFolder tmp;
};

TEST_F(LoadFontTest, LoadsByDataPathAndGivesNullForMissingOrBrokenFiles) {
    // The path uses backslashes and a different case from the file on disk, so the lookup must
    // accept both. The caller owns the returned font.
    std::unique_ptr<CBMPFont> font(LoadFont("LOCAL\\FONTS\\test.fnt"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetHeight(), 3);
    // 'A' advances 2 and 'B' 1, plus the overlap of 1, which shows that the widths came from the
    // file.
    EXPECT_EQ(font->GetTextWidth("AB", -1), 4);
    EXPECT_EQ(std::unique_ptr<CBMPFont>(LoadFont("LOCAL\\FONTS\\none.fnt")), nullptr);
    EXPECT_EQ(std::unique_ptr<CBMPFont>(LoadFont("LOCAL\\FONTS\\broken.fnt")), nullptr);
    EXPECT_EQ(std::unique_ptr<CBMPFont>(LoadFont(nullptr)), nullptr);
}

} // namespace
