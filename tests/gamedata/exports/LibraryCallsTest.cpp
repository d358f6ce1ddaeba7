// The library's exported functions called as the editors call them: this
// program links the shared library QuorEdit and nothing of the engine besides,
// and starts it on the small program folder that the build puts beside it
// (quor.ini, DATA, IMAGES). A table of cases, each run on the started library.
#include "gamedata/Colors.h"
#include "gamedata/ExportedImages.h"
#include "gamedata/ExportedQuorImages.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/TerrainSets.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The pixel of IMAGES\grid.bmp (8 x 8, 5-5-5) at (x, y), as the library keeps
// it in the image's pixel kind.
std::int32_t GridPixel(int x, int y, std::intptr_t kind) {
    // The picture's pixels count row by row, and each value is the index times 37 plus 5: (4, 4)
    // is index 36 and gives 1337. The largest, index 63, gives 2336, far below 0x7FFF, so the mask
    // cuts nothing and the 64 values all differ.
    const std::uint32_t v = std::uint32_t((y * 8 + x) * 37 + 5) & 0x7FFF;
    // Kind 6 has six green bits. Shifting red and green down by 5 and up by 6 moves them over blue
    // and leaves the lowest green bit zero: 1337 becomes 41 << 6 | 25 = 2649.
    return std::int32_t(kind == 6 ? ((v >> 5) << 6) | (v & 0x1F) : v);
}

// Packs a colour of 8 bits per channel. Unlike GridPixel it starts from full green, so kind 6
// keeps six green bits: 0x0AC81E (10, 200, 30) gives 1 << 11 | 50 << 5 | 3 = 3651 there, and 1 <<
// 10 | 25 << 5 | 3 = 1827 otherwise.
DWORD ToKind(DWORD rgb, std::intptr_t kind) {
    const DWORD r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return kind == 6 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
}

// Starts the library for each case and stops it afterwards, so no case sees another's frame
// settings or terrain. The members are public because the cases are plain lambdas that get the
// fixture by reference.
class LibraryCalls : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(QuorInitFileSystem(), nullptr);
        ASSERT_EQ(QuorInitGraphics(), nullptr);
        ASSERT_EQ(QuorInitImages(), nullptr);
        ASSERT_EQ(LoadData(0x1), nullptr);
        image = QuorLoadImage(nullptr, "grid");
        ASSERT_NE(image, nullptr);
        // The pixel kind is asked from the loaded image, and bitmaps and expected values follow
        // it. Kinds other than 3 and 6 stop the case here, as GridPixel and ToKind treat
        // everything but 6 as 5-5-5.
        kind = QuorGetParam(image, 5);
        ASSERT_TRUE(kind == 3 || kind == 6) << kind;
    }
    void TearDown() override {
        // Undoes SetUp in reverse: image first, file system last. Terrain is freed here too,
        // although only the colour case loads it, so that case need not clean up after a failed
        // ASSERT.
        QuorDestroyImage(image);
        QuorFreeTerrain();
        FreeData();
        QuorDoneImages();
        QuorDoneGraphics();
        QuorDoneFileSystem();
    }

    // A bitmap of the image's kind, filled with `fill`.
    void* Bitmap(int width, int height, std::int32_t fill = 0) const {
        // The caller owns the result and releases it with ZykDestroyBitmap. Each pixel is written,
        // also for a fill of 0, so a test does not depend on what a new bitmap holds.
        void* b = ZykCreateBitmap(std::int16_t(width), std::int16_t(height), std::int16_t(kind));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ZykPutPixel(b, std::int16_t(x), std::int16_t(y), DWORD(fill));
        return b;
    }

    CImage* image = nullptr;
    std::intptr_t kind = 0;
};

struct TCallCase {
    const char* name;
    std::function<void(LibraryCalls&)> run;
};

const TCallCase kCases[] = {
    {"ZykGetBitmapBits",
     [](LibraryCalls& t) {
         void* b = t.Bitmap(4, 3);
         auto* bits = static_cast<std::uint8_t*>(ZykGetBitmapBits(b));
         ASSERT_NE(bits, nullptr);
         // Rows are 4-byte aligned 16-bit pixels; a write shows in the pixel.
         bits[0] = 0x34;
         bits[1] = 0x12;
         // The first bytes of the block belong to row 0 if rows are stored top down, and to row 2,
         // the last of three, if bottom up; either order passes.
         const bool first = ZykGetPixel(b, 0, 0) == 0x1234 || ZykGetPixel(b, 0, 2) == 0x1234;
         EXPECT_TRUE(first);
         EXPECT_EQ(ZykGetBitmapBits(nullptr), nullptr);
         ZykDestroyBitmap(b);
         EXPECT_EQ(b, nullptr);
     }},
    {"ZykBitmapPalette",
     [](LibraryCalls&) {
         // An 8-bit picture read with its colour table has a palette; a
         // bitmap made without one, or of 16 bits, has none.
         void* loaded = ZykLoadBitmap("IMAGES\\pal8.bmp");
         void* made = ZykCreateBitmap(4, 4, 8);
         void* b16 = ZykCreateBitmap(4, 4, 16);
         ASSERT_NE(loaded, nullptr);
         ASSERT_NE(made, nullptr);
         EXPECT_NE(ZykBitmapPalette(loaded), nullptr);
         EXPECT_EQ(ZykBitmapPalette(made), nullptr);
         EXPECT_EQ(ZykBitmapPalette(b16), nullptr);
         EXPECT_EQ(ZykBitmapPalette(nullptr), nullptr);
         // A part of it keeps a copy of the palette.
         void* part = ZykCreateBitmapFromBitmap(loaded, 1, 1, 2, 2);
         ASSERT_NE(part, nullptr);
         EXPECT_NE(ZykBitmapPalette(part), nullptr);
         EXPECT_NE(ZykBitmapPalette(part), ZykBitmapPalette(loaded));
         // The loop variable is a copy, so ZykDestroyBitmap sets only that copy to null and the
         // four pointers outside keep their old values.
         for (void* b : {loaded, made, b16, part})
             ZykDestroyBitmap(b);
     }},
    {"ZykCopyBitmapToBitmap",
     [](LibraryCalls& t) {
         void* src = t.Bitmap(6, 6);
         for (int y = 0; y < 6; ++y)
             for (int x = 0; x < 6; ++x)
                 ZykPutPixel(src, std::int16_t(x), std::int16_t(y), DWORD(100 + y * 6 + x));
         void* dst = t.Bitmap(5, 5, 7);
         // Target corner and block size come first, then the source and its corner: 3 by 2 pixels
         // go from (2, 1) to (1, 2). Target (1, 2) therefore gets source (2, 1), which is 100 + 1
         // * 6 + 2 = 108.
         ZykCopyBitmapToBitmap(dst, 1, 2, 3, 2, src, 2, 1);
         for (int y = 0; y < 5; ++y)
             for (int x = 0; x < 5; ++x) {
                 const bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
                 EXPECT_EQ(ZykGetPixel(dst, std::int16_t(x), std::int16_t(y)),
                           inside ? 100 + (y - 1) * 6 + (x + 1) : 7)
                     << x << "," << y;
             }
         ZykDestroyBitmap(src);
         ZykDestroyBitmap(dst);
     }},
    {"ZykCopyImgToImg",
     [](LibraryCalls& t) {
         TImg* src = ZykCreateImg(4, 4, std::int16_t(t.kind), nullptr);
         TImg* dst = ZykCreateImg(4, 4, std::int16_t(t.kind), nullptr);
         ASSERT_NE(src, nullptr);
         for (int y = 0; y < 4; ++y)
             for (int x = 0; x < 4; ++x) {
                 ZykPutPixel(src, std::int16_t(x), std::int16_t(y), DWORD(1 + y * 4 + x));
                 ZykPutPixel(dst, std::int16_t(x), std::int16_t(y), 9);
             }
         ZykCopyImgToImg(dst, 0, 0, 2, 2, src, 2, 2);
         EXPECT_EQ(ZykGetPixel(dst, 0, 0), 1 + 2 * 4 + 2);
         EXPECT_EQ(ZykGetPixel(dst, 1, 1), 1 + 3 * 4 + 3);
         EXPECT_EQ(ZykGetPixel(dst, 2, 2), 9);
         ZykDestroyImg(src);
         ZykDestroyImg(dst);
     }},
    {"ZykCopyImageToBitmap",
     [](LibraryCalls& t) {
         ASSERT_EQ(QuorSetFrame(t.image, 1, 1), nullptr);
         void* dst = t.Bitmap(6, 6, 3);
         // Here the source corner comes last, after the size. Frame (1, 1) begins at picture pixel
         // (4, 4), and the 4 by 4 block placed at (1, 1) leaves a border one pixel wide that keeps
         // its 3.
         ZykCopyImageToBitmap(dst, t.image, 1, 1, 4, 4, 0, 0);
         for (int y = 0; y < 4; ++y)
             for (int x = 0; x < 4; ++x)
                 EXPECT_EQ(ZykGetPixel(dst, std::int16_t(1 + x), std::int16_t(1 + y)),
                           GridPixel(4 + x, 4 + y, t.kind))
                     << x << "," << y;
         EXPECT_EQ(ZykGetPixel(dst, 0, 0), 3);
         EXPECT_EQ(ZykGetPixel(dst, 5, 5), 3);
         ZykDestroyBitmap(dst);
     }},
    {"ZykCopyImageToImg",
     [](LibraryCalls& t) {
         ASSERT_EQ(QuorSetFrame(t.image, 1, 0), nullptr);
         TImg* dst = ZykCreateImg(4, 4, std::int16_t(t.kind), nullptr);
         // Two columns and rows from (1, 2) inside the frame.
         ZykCopyImageToImg(dst, t.image, 0, 0, 2, 2, 1, 2);
         EXPECT_EQ(ZykGetPixel(dst, 0, 0), GridPixel(4 + 1, 2, t.kind));
         EXPECT_EQ(ZykGetPixel(dst, 1, 1), GridPixel(4 + 2, 3, t.kind));
         ZykDestroyImg(dst);
     }},
    {"QuorCopyImageToBmp",
     [](LibraryCalls& t) {
         ASSERT_EQ(QuorSetFrame(t.image, 0, 1), nullptr);
         void* dst = t.Bitmap(4, 4, 0);
         QuorCopyImageToBmp(dst, t.image, 0, 0, 4, 4, 0, 0);
         for (int y = 0; y < 4; ++y)
             for (int x = 0; x < 4; ++x)
                 EXPECT_EQ(ZykGetPixel(dst, std::int16_t(x), std::int16_t(y)), GridPixel(x, 4 + y, t.kind));
         ZykDestroyBitmap(dst);
     }},
    {"ZykCreateBitmapFromImage",
     [](LibraryCalls& t) {
         ASSERT_EQ(QuorSetFrame(t.image, 0, 1), nullptr);
         // Frame 0: the current frame; the part is cut to the frame.
         void* part = ZykCreateBitmapFromImage(t.image, 0, 2, 1, 10, 2);
         ASSERT_NE(part, nullptr);
         // Ten columns were asked for, but from column 2 of a frame 4 wide only 2 remain; the
         // height of 2 fits below row 1 and stays.
         EXPECT_EQ(ZykBitmapWidth(part), 2);
         EXPECT_EQ(ZykBitmapHeight(part), 2);
         EXPECT_EQ(ZykGetPixel(part, 0, 0), GridPixel(2, 4 + 1, t.kind));
         EXPECT_EQ(ZykGetPixel(part, 1, 1), GridPixel(3, 4 + 2, t.kind));
         ZykDestroyBitmap(part);
         // Frame 2: column 1 of the current row, and the current frame stays.
         part = ZykCreateBitmapFromImage(t.image, 2, 0, 0, 1, 1);
         ASSERT_NE(part, nullptr);
         EXPECT_EQ(ZykGetPixel(part, 0, 0), GridPixel(4, 4, t.kind));
         EXPECT_EQ(QuorGetFrameX(t.image), 0);
         ZykDestroyBitmap(part);
         EXPECT_EQ(ZykCreateBitmapFromImage(t.image, 0, 4, 4, 2, 2), nullptr); // nothing left
         EXPECT_EQ(ZykCreateBitmapFromImage(nullptr, 0, 0, 0, 2, 2), nullptr);
     }},
    {"QuorGetParam",
     [](LibraryCalls& t) {
         EXPECT_EQ(QuorGetParam(t.image, 5), t.kind);
         EXPECT_EQ(QuorGetParam(t.image, 1), 8 * 8 * 2); // the block: 8 rows of 16 bytes
         // 992 is 0x3E0 and 1984 is 0x7C0, the five bits where GridPixel puts green in each kind.
         EXPECT_EQ(QuorGetParam(t.image, 2), t.kind == 6 ? 1984 : 992);
         EXPECT_NE(QuorGetParam(t.image, 777), 0);
         EXPECT_EQ(QuorGetParam(t.image, 4), 0); // no palette
         EXPECT_EQ(QuorGetParam(t.image, 12345), 0);
         EXPECT_EQ(QuorGetParam(nullptr, 5), 0);
     }},
    {"QuorSetFrameCount",
     [](LibraryCalls& t) {
         EXPECT_EQ(QuorGetFrameCountX(t.image), 2);
         EXPECT_EQ(QuorGetWidth(t.image), 4);
         QuorSetFrameCount(t.image, 4, 1);
         EXPECT_EQ(QuorGetFrameCountX(t.image), 4);
         EXPECT_EQ(QuorGetFrameCountY(t.image), 1);
         // The 8 by 8 picture is cut anew: 8 / 4 = 2 wide and 8 / 1 = 8 high. Frame 3 then begins
         // at column 6, and its pixel (1, 7) is the picture's last, (7, 7).
         EXPECT_EQ(QuorGetWidth(t.image), 2);
         EXPECT_EQ(QuorGetHeight(t.image), 8);
         ASSERT_EQ(QuorSetFrame(t.image, 3, 0), nullptr);
         void* dst = t.Bitmap(2, 8);
         QuorCopyImageToBmp(dst, t.image, 0, 0, 2, 8, 0, 0);
         EXPECT_EQ(ZykGetPixel(dst, 1, 7), GridPixel(7, 7, t.kind));
         ZykDestroyBitmap(dst);
         QuorSetFrameCount(nullptr, 1, 1);
     }},
    {"QuorSetSize",
     [](LibraryCalls& t) {
         // Images keep the size of their pictures.
         EXPECT_NE(QuorSetSize(t.image, 16, 16), nullptr);
         EXPECT_EQ(QuorGetWidth(t.image), 4);
         EXPECT_EQ(QuorGetHeight(t.image), 4);
     }},
    {"QuorDrawEdge",
     [](LibraryCalls& t) {
         const DWORD key1 = 0x1111, key2 = 0x2222;
         void* sheet = t.Bitmap(3, 1);
         ZykPutPixel(sheet, 0, 0, key1);
         ZykPutPixel(sheet, 1, 0, key2);
         ZykPutPixel(sheet, 2, 0, 0x0555);
         void* a = t.Bitmap(4, 4, 0x0AAA);
         void* b = t.Bitmap(4, 4, 0x0BBB);
         void* dst = t.Bitmap(5, 2, 0);
         // Sheet pixels equal to key1 are taken from the first picture, those equal to key2 from
         // the second, and others are drawn as they are. The three sheet pixels test one rule each
         // and land at (1, 1), (2, 1) and (3, 1).
         QuorDrawEdge(dst, 1, 1, sheet, 0, 0, 3, 1, a, 0, 0, b, 0, 0, key1, key2);
         EXPECT_EQ(ZykGetPixel(dst, 1, 1), 0x0AAA);
         EXPECT_EQ(ZykGetPixel(dst, 2, 1), 0x0BBB);
         EXPECT_EQ(ZykGetPixel(dst, 3, 1), 0x0555);
         EXPECT_EQ(ZykGetPixel(dst, 0, 0), 0);
         // Nothing for an empty block.
         QuorDrawEdge(dst, 0, 0, sheet, 0, 0, 0, 1, a, 0, 0, b, 0, 0, key1, key2);
         EXPECT_EQ(ZykGetPixel(dst, 0, 0), 0);
         for (void* p : {sheet, a, b, dst})
             ZykDestroyBitmap(p);
     }},
    {"QuorGetTrnColor and QuorGetTrnRGB",
     [](LibraryCalls& t) {
         // The colours come from the loaded terrain, so this must precede the lookups; unlike the
         // start-up calls it answers 0, not null, on success.
         ASSERT_EQ(QuorLoadTerrain("test", 0), 0);
         struct TColour {
             int index;
             DWORD rgb;
         };
         const TColour colours[] = {{0, 0x000080},  {1, 0x0AC81E},  {16, 0x005A00},
                                    {17, 0x010203}, {18, 0xFF0000}, {19, 0x040506}};
         for (const TColour& c : colours) {
             const tagRGB rgb = QuorGetTrnRGB(c.index);
             EXPECT_EQ(DWORD(rgb.red) << 16 | DWORD(rgb.green) << 8 | rgb.blue, c.rgb) << c.index;
             EXPECT_EQ(rgb.zero, 0) << c.index;
             EXPECT_EQ(QuorGetTrnColor(c.index), ToKind(c.rgb, t.kind)) << c.index;
         }
         for (int index : {-1, 20, 99}) {
             const tagRGB rgb = QuorGetTrnRGB(index);
             EXPECT_EQ(rgb.red | rgb.green | rgb.blue, 0) << index;
             EXPECT_EQ(QuorGetTrnColor(index), 0u) << index;
         }
     }},
};

class LibraryCallCase : public LibraryCalls, public ::testing::WithParamInterface<std::size_t> {};

// The parameter is an index into kCases, and the fixture hands itself to the chosen case once
// SetUp has succeeded.
TEST_P(LibraryCallCase, Runs) {
    kCases[GetParam()].run(*this);
}

// The range stops before std::size(kCases), so a new row in the table becomes a test without
// further change.
INSTANTIATE_TEST_SUITE_P(Library, LibraryCallCase, ::testing::Range<std::size_t>(0, std::size(kCases)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = kCases[info.param].name;
                             // GoogleTest wants plain, distinct test names, so spaces turn into
                             // underscores; two names that differ only in punctuation would
                             // collide.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
