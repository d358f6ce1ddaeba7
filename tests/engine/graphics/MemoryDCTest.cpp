/*
 * Checks drawing into a bitmap through CMemoryDC: clipping, fills, blits between pixel kinds,
 * lines, sprites, tiles and panels. Most tests create small bitmaps, draw through a device context
 * and read the pixels back with GetPixel, comparing them with values worked out separately. For
 * blits, FillSource supplies the pixels and Expected redoes the conversion one channel at a time,
 * with Nearest for palette targets. Line tests draw on a cleared Canvas and compare it as text
 * through Picture. Rectangles are inclusive throughout, and a context's coordinates are relative
 * to its origin.
 */
#include "engine/graphics/MemoryDC.h"

#include "compat/MessageBox.h"
#include "engine/core/ByteOrder.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Packs a colour as 0x00RRGGBB, the layout of palette entries and of 24- and 32-bit pixel values
// here: Rgb(250, 120, 70) is 0xFA7846.
DWORD Rgb(int r, int g, int b) {
    return DWORD(b) | DWORD(g) << 8 | DWORD(r) << 16;
}

// A palette of `n` entries spread over the colour cube.
CPalette* MakePalette(int n, int seed) {
    CPalette* pal = new CPalette;
    pal->SetSize(DWORD(n));
    for (int i = 0; i < n; ++i) {
        // The seed shifts every channel, so two palettes differ at the same index. With seed 1,
        // entry 1 is (48, 96, 54).
        DWORD e = Rgb((i * 37 + seed * 11) % 256, (i * 91 + seed * 5) % 256, (i * 53 + seed) % 256);
        pal->SetEntry(DWORD(i), &e);
    }
    return pal;
}

// The distance is the largest difference in any one channel, not a sum: (255, 128, 64) against
// (250, 120, 70) is max(5, 8, 6) = 8. The strict comparison keeps the lowest index on a tie, and
// an empty palette gives 0.
DWORD Nearest(const CPalette* pal, int r, int g, int b) {
    int best = 1 << 30;
    DWORD found = 0;
    for (DWORD i = 0; i < pal->GetCount(); ++i) {
        DWORD e = 0;
        pal->GetEntry(i, &e);
        int d = std::max({std::abs(int(e & 0xFF) - b), std::abs(int(e >> 8 & 0xFF) - g),
                          std::abs(int(e >> 16 & 0xFF) - r)});
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

// The bits that a pixel of this kind can hold; the top byte of a 32-bit pixel stays clear.
DWORD Mask(int kind) {
    switch (kind) {
    case PIXEL_KIND_8:
        return 0xFF;
    case PIXEL_KIND_555:
        return 0x7FFF;
    case PIXEL_KIND_565:
        return 0xFFFF;
    default:
        return 0xFFFFFF;
    }
}

// What one source pixel becomes in the destination, worked out from the colour
// channels on their own.
DWORD Expected(int srcKind, int dstKind, DWORD v, const CPalette* srcPal, const CPalette* dstPal,
               const BYTE* remap) {
    int r = 0, g = 0, b = 0;
    // Pixels of the same direct-colour kind are copied bit for bit. Palette pixels go on, because
    // a remap table may still change them.
    if (srcKind == dstKind && srcKind != PIXEL_KIND_8)
        return v;
    switch (srcKind) {
    case PIXEL_KIND_8: {
        // The remap acts on the source index before any palette lookup. The colour key is not
        // handled here; the caller tests it on the raw pixel first.
        if (remap)
            v = remap[v];
        // Between two palette bitmaps the index itself is copied, even when the palettes differ.
        // Colours are matched only if the caller asks for a remap.
        if (dstKind == PIXEL_KIND_8)
            return v;
        if (srcKind == dstKind)
            return v;
        // FillSource yields indices up to 255 while the blit test's source palette has 40 entries,
        // so the colour starts out black.
        DWORD e = 0;
        srcPal->GetEntry(v, &e);
        b = e & 0xFF, g = e >> 8 & 0xFF, r = e >> 16 & 0xFF;
        break;
    }
    case PIXEL_KIND_555:
        // This pair skips the 8-bit channels below, which would lose the repeated bit: green 1
        // must become 3 in six bits, but 1 << 3 >> 2 gives 2.
        if (dstKind == PIXEL_KIND_565) // green's low bit repeated
            return ((v >> 10 & 31) << 11) | ((v >> 5 & 31) << 6) | ((v >> 5 & 1) << 5) | (v & 31);
        // Five bits are widened by shifting alone, so full intensity 31 becomes 248 and not 255.
        b = (v & 31) << 3, g = (v >> 5 & 31) << 3, r = (v >> 10 & 31) << 3;
        break;
    case PIXEL_KIND_565:
        // Only the upper five of green's six bits are read; shifting by 6 instead of 5 drops the
        // lowest.
        b = (v & 31) << 3, g = (v >> 6 & 31) << 3, r = (v >> 11 & 31) << 3;
        break;
    default:
        b = v & 0xFF, g = v >> 8 & 0xFF, r = v >> 16 & 0xFF;
        break;
    }
    switch (dstKind) {
    case PIXEL_KIND_8:
        // The search uses channels cut to their top five bits, for 24-bit sources too: red 255 is
        // matched as 248. This can pick another entry than the full colour would.
        return Nearest(dstPal, r & 0xF8, g & 0xF8, b & 0xF8);
    case PIXEL_KIND_555:
        return DWORD(r >> 3) << 10 | DWORD(g >> 3) << 5 | DWORD(b >> 3);
    case PIXEL_KIND_565:
        // Green keeps six bits here, red and blue five, so 255 becomes 63 in green and 31 in the
        // others.
        return DWORD(r >> 3) << 11 | DWORD(g >> 2) << 5 | DWORD(b >> 3);
    default:
        return Rgb(r, g, b);
    }
}

struct Blitted {
    CBitmap src;
    CBitmap dst;
};

// The unsigned arithmetic wraps, which gives scattered but repeatable values. In 8 bits, pixel (0,
// 0) is 57 and pixel (1, 0) is 234.
void FillSource(CBitmap& src, int kind) {
    for (int y = 0; y < src.GetHeight(); ++y)
        for (int x = 0; x < src.GetWidth(); ++x)
            src.PutPixel(x, y, DWORD((x * 2654435761u + y * 40503u + 12345u) & Mask(kind)));
}

// Fits in one byte, so the same number is a valid pixel in every kind.
const int kBackground = 0x5A;

TEST(MemoryDCTest, ClassIdentityAndInitialClip) {
    CBitmap bmp;
    ASSERT_EQ(bmp.Create(10, 6, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    CMemoryDC dc(&bmp);
    EXPECT_EQ(dc.GetClassID(), CLASSID_CMemoryDC);
    EXPECT_EQ(dc.IsA(CLASSID_CDC), static_cast<CDC*>(&dc));
    EXPECT_EQ(dc.IsA(CLASSID_CObject), static_cast<CObject*>(&dc));
    EXPECT_EQ(dc.IsA(CLASSID_CBitmap), nullptr);
    EXPECT_EQ(dc.GetBitmap(), &bmp);
    TRect r;
    dc.GetBounds(&r);
    // Bounds are inclusive: a 10 x 6 bitmap ends at column 9 and row 5.
    EXPECT_EQ(r.right, 9);
    EXPECT_EQ(r.bottom, 5);
    dc.GetReservedRect8(&r);
    // Left beyond right marks an empty rectangle, so nothing is reserved at first.
    EXPECT_GT(r.left, r.right);
    CDC base;
    EXPECT_EQ(base.GetClassID(), CLASSID_CDC);
    EXPECT_EQ(base.GetBitmap(), nullptr);
    // The base class answers 0 for a pixel, unlike CMemoryDC, which gives -1 when the point is off
    // the bitmap.
    EXPECT_EQ(base.GetPixel(0, 0), 0);
}

TEST(MemoryDCTest, OriginAndClipRect) {
    CBitmap bmp;
    ASSERT_EQ(bmp.Create(10, 8, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    CMemoryDC dc(&bmp);
    dc.MoveOrigin(2, 3);
    TPoint o;
    dc.GetOrigin(&o);
    EXPECT_EQ(o.x, 2);
    EXPECT_EQ(o.y, 3);
    TRect want = {-5, 1, 20, 2};
    dc.SetClipRect(&want); // surface (-3, 4)..(22, 5), cut to the bounds
    TRect got;
    dc.GetClipRect(&got);
    // The clip comes back relative to the origin: surface (0, 4)..(9, 5) less (2, 3) is (-2,
    // 1)..(7, 2).
    EXPECT_EQ(got.left, -2);
    EXPECT_EQ(got.top, 1);
    EXPECT_EQ(got.right, 7);
    EXPECT_EQ(got.bottom, 2);

    // Covers the whole surface once the origin is added, (0, 0)..(9, 7), but the clip leaves only
    // rows 4 and 5 open to the fill.
    TRect all = {-2, -3, 7, 4};
    dc.FillRect(&all, 9);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(bmp.GetPixel(x, y), (y == 4 || y == 5) ? 9 : bmp.GetPixel(x, y)) << x << "," << y;
    bmp.PutPixel(0, 0, 77);
    EXPECT_EQ(dc.GetPixel(-2, -3), 77); // outside the clip, inside the bounds: read
    dc.PutPixel(-2, -3, 1);             // but not written
    EXPECT_EQ(bmp.GetPixel(0, 0), 77);
    // These two points fall just outside the bitmap, at surface (-1, 0) and (10, 3), where -1
    // stands for no pixel.
    EXPECT_EQ(dc.GetPixel(-3, -3), -1);
    EXPECT_EQ(dc.GetPixel(8, 0), -1);
}

// In every pixel size: each byte of a pixel is written, and none past the
// rectangle's last pixel.
TEST(MemoryDCTest, FillRectIsInclusiveAndClipped) {
    const struct {
        int kind;
        DWORD value;
    } cases[] = {
        {PIXEL_KIND_565, 0xF81F},
        {PIXEL_KIND_8, 0xA5},
        {PIXEL_KIND_24, 0x12A5C3},
        {PIXEL_KIND_32, 0x12A5C3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CBitmap bmp;
        ASSERT_EQ(bmp.Create(6, 5, c.kind, nullptr, -1, 0), nullptr);
        CMemoryDC dc(&bmp);
        TRect bg = {0, 0, 5, 4};
        dc.FillRect(&bg, 0);
        // Runs past the right edge at column 5, so only columns 4 and 5 may be filled and nothing
        // may spill into the following row.
        TRect r = {4, 1, 9, 2};
        dc.FillRect(&r, c.value);
        // Ends inside the row, so a write one byte too far would show up in column 3.
        TRect middle = {1, 3, 2, 3};
        dc.FillRect(&middle, c.value);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool filled = (x >= 4 && y >= 1 && y <= 2) || (y == 3 && x >= 1 && x <= 2);
                EXPECT_EQ(bmp.GetPixel(x, y), std::int32_t(filled ? c.value : 0)) << x << "," << y;
            }
        // With inclusive edges, right == left is still one pixel wide; right == left - 1 is the
        // empty case.
        TRect empty = {3, 3, 2, 3};
        dc.FillRect(&empty, 1);
        EXPECT_EQ(bmp.GetPixel(3, 3), 0);
    }
}

TEST(MemoryDCTest, ColorAndPixelPerKind) {
    const BYTE color[3] = {0x40, 0x80, 0xFF}; // blue, green, red
    struct Case {
        int kind;
        DWORD pixel;
        // PixelToColor fills the lost low bits with about half a step: five-bit 8 returns as 8 * 8
        // + 3 = 0x43, and six-bit green 32 as 32 * 4 + 1 = 0x81. The row converters leave those
        // bits at zero instead.
        BYTE back[3];
    } cases[] = {
        {PIXEL_KIND_555, (31u << 10) | (16u << 5) | 8u, {0x43, 0x83, 0xFB}},
        {PIXEL_KIND_565, (31u << 11) | (32u << 5) | 8u, {0x43, 0x81, 0xFB}},
        {PIXEL_KIND_24, 0xFF8040, {0x40, 0x80, 0xFF}},
        {PIXEL_KIND_32, 0xFF8040, {0x40, 0x80, 0xFF}},
    };
    for (const Case& c : cases) {
        CBitmap bmp;
        ASSERT_EQ(bmp.Create(1, 1, c.kind, nullptr, 1, 0), nullptr);
        CMemoryDC dc(&bmp);
        DWORD pixel = 0;
        dc.ColorToPixel(color, &pixel);
        EXPECT_EQ(pixel, c.pixel) << c.kind;
        BYTE back[3] = {};
        dc.PixelToColor(pixel, back);
        EXPECT_EQ(std::vector<BYTE>(back, back + 3), std::vector<BYTE>(c.back, c.back + 3)) << c.kind;
    }
    CBitmap bmp;
    CPalette* pal = new CPalette;
    pal->SetSize(3);
    DWORD e1 = Rgb(250, 120, 70);
    pal->SetEntry(1, &e1);
    ASSERT_EQ(bmp.Create(1, 1, PIXEL_KIND_8, pal, 1, 0), nullptr);
    CMemoryDC dc(&bmp);
    // Starts at a value that is no valid answer, so a call that leaves it unwritten fails the
    // check.
    DWORD pixel = 9;
    dc.ColorToPixel(color, &pixel);
    EXPECT_EQ(pixel, 1u);
    BYTE back[3] = {1, 1, 1};
    dc.PixelToColor(1, back);
    EXPECT_EQ(back[2], 250);
    // The buffer still holds the colour of entry 1, so zeros prove that black was really written.
    dc.PixelToColor(3, back); // past the end: black
    EXPECT_EQ(back[0] | back[1] | back[2], 0);
}

// Every pair of pixel kinds, with a colour key, an origin, a clip rectangle and
// negative source coordinates: each destination pixel is compared with what
// the conversion table says it must be, and pixels outside stay untouched.
TEST(MemoryDCTest, ClippedBlitsThroughEveryConverter) {
    const int kinds[] = {PIXEL_KIND_8, PIXEL_KIND_555, PIXEL_KIND_24, PIXEL_KIND_32, PIXEL_KIND_565};
    struct Pair {
        int src, dst;
    };
    // Kinds by number: 1 is 8-bit, 3 is 5-5-5, 4 is 24-bit, 5 is 32-bit and 6 is 5-6-5. These 16
    // of the 25 pairs can be converted; 5 never appears as a source. For the remaining pairs the
    // blit must leave the background as it is.
    std::vector<Pair> withConverter = {{1, 1}, {1, 3}, {1, 6}, {1, 4}, {1, 5}, {3, 1}, {3, 3}, {3, 6},
                                       {3, 4}, {3, 5}, {4, 1}, {4, 3}, {4, 4}, {4, 5}, {6, 3}, {6, 6}};
    for (int sk : kinds) {
        for (int dk : kinds) {
            bool converts = std::any_of(withConverter.begin(), withConverter.end(),
                                        [&](const Pair& p) { return p.src == sk && p.dst == dk; });
            // Source and destination get opposite directions, so each blit has to walk the rows of
            // the two bitmaps in opposite memory order.
            for (int direction : {1, -1}) {
                CBitmap src;
                CBitmap dst;
                ASSERT_EQ(
                    src.Create(9, 7, sk, sk == PIXEL_KIND_8 ? MakePalette(40, 1) : nullptr, direction, 0),
                    nullptr);
                ASSERT_EQ(
                    dst.Create(12, 10, dk, dk == PIXEL_KIND_8 ? MakePalette(64, 2) : nullptr, -direction, 0),
                    nullptr);
                FillSource(src, sk);
                // Taking the key from a real pixel ensures that at least one visible pixel is
                // skipped: source (4, 3), which would land on surface (6, 3).
                const DWORD key = DWORD(src.GetPixel(4, 3));
                CMemoryDC dc(&dst);
                TRect full = {0, 0, 11, 9};
                // The fill comes before the origin and clip are changed, so it reaches the entire
                // surface.
                dc.FillRect(&full, kBackground);
                dc.MoveOrigin(1, -1);
                TRect clip = {0, 1, 8, 7}; // surface (1, 0)..(9, 6)
                dc.SetClipRect(&clip);
                // Source (-2, -1): the picture moves 2 right and 1 down and loses as much.
                const int x = -1, y = 0, sx = -2, sy = -1;
                dc.Blit(&src, x, y, 20, 20, sx, sy, key, nullptr);
                for (int Y = 0; Y < 10; ++Y) {
                    for (int X = 0; X < 12; ++X) {
                        // Surface pixel -> source pixel.
                        int px = X - (x + 1) + sx;
                        int py = Y - (y - 1) + sy;
                        bool inside =
                            X >= 1 && X <= 9 && Y >= 0 && Y <= 6 && px >= 0 && py >= 0 && px < 9 && py < 7;
                        DWORD want = kBackground;
                        if (converts && inside) {
                            DWORD v = DWORD(src.GetPixel(px, py));
                            // The key is compared with the raw source value, before conversion to
                            // the destination kind.
                            if (v != key)
                                want = Expected(sk, dk, v, src.GetPalette(), dst.GetPalette(), nullptr);
                        }
                        ASSERT_EQ(DWORD(dst.GetPixel(X, Y)), want) << "kinds " << sk << "->" << dk << " dir "
                                                                   << direction << " at " << X << "," << Y;
                    }
                }
            }
        }
    }
}

TEST(MemoryDCTest, BlitWithNegativeSourceXDrawsFurtherRightAndNarrower) {
    CBitmap src, dst;
    ASSERT_EQ(src.Create(10, 1, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    ASSERT_EQ(dst.Create(20, 1, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    for (int i = 0; i < 10; ++i)
        src.PutPixel(i, 0, DWORD(i + 1));
    CMemoryDC dc(&dst);
    TRect all = {0, 0, 19, 0};
    dc.FillRect(&all, 0);
    // The five missing source columns move the start to 5 and cut the width from 8 to 3, so
    // columns 5 to 7 receive source pixels 0 to 2, with values 1 to 3. The source is wide enough
    // that only the requested width limits the result.
    dc.Blit(&src, 0, 0, 8, 1, -5, 0, COLOR_KEY_NONE, nullptr);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(dst.GetPixel(i, 0), (i >= 5 && i < 8) ? i - 4 : 0) << i;
}

TEST(MemoryDCTest, RemapGivenAndBuiltFromPalettes) {
    CBitmap src, dst;
    CPalette* sp = new CPalette;
    sp->SetSize(3);
    const DWORD se[3] = {Rgb(0, 0, 0), Rgb(200, 0, 0), Rgb(0, 0, 200)};
    for (DWORD i = 0; i < 3; ++i)
        sp->SetEntry(i, &se[i]);
    CPalette* dp = new CPalette;
    dp->SetSize(4);
    const DWORD de[4] = {Rgb(255, 255, 255), Rgb(0, 0, 190), Rgb(190, 0, 0), Rgb(0, 0, 0)};
    for (DWORD i = 0; i < 4; ++i)
        dp->SetEntry(i, &de[i]);
    ASSERT_EQ(src.Create(3, 1, PIXEL_KIND_8, sp, 1, 0), nullptr);
    ASSERT_EQ(dst.Create(3, 2, PIXEL_KIND_8, dp, 1, 0), nullptr);
    for (int i = 0; i < 3; ++i)
        src.PutPixel(i, 0, DWORD(i));
    CMemoryDC dc(&dst);
    // RemapFromPalettes() asks the blit to build the table by nearest colour: black 0 goes to 3,
    // red 1 to 2 and blue 2 to 1. With a null remap the indices would be copied as they are.
    dc.Blit(&src, 0, 0, 3, 1, 0, 0, COLOR_KEY_NONE, RemapFromPalettes());
    EXPECT_EQ(dst.GetPixel(0, 0), 3);
    EXPECT_EQ(dst.GetPixel(1, 0), 2);
    EXPECT_EQ(dst.GetPixel(2, 0), 1);
    BYTE remap[256];
    for (int i = 0; i < 256; ++i)
        remap[i] = BYTE(255 - i);
    dc.Blit(&src, 0, 1, 3, 1, 0, 0, 1, remap); // key 1 is compared before the remap
    EXPECT_EQ(dst.GetPixel(0, 1), 255);
    // The test writes nothing to row 1 beforehand, so it can only rule out the remapped value 254
    // and not name what should remain.
    EXPECT_NE(dst.GetPixel(1, 1), 254);
    EXPECT_EQ(dst.GetPixel(2, 1), 253);
}

TEST(MemoryDCTest, ShortSourcePaletteIsNeverReadPastItsEnd) {
    CBitmap src, dst;
    CPalette* sp = new CPalette;
    sp->SetSize(2);
    DWORD white = Rgb(255, 255, 255);
    sp->SetEntry(1, &white);
    ASSERT_EQ(src.Create(3, 1, PIXEL_KIND_8, sp, 1, 0), nullptr);
    ASSERT_EQ(dst.Create(3, 1, PIXEL_KIND_24, nullptr, 1, 0), nullptr);
    src.PutPixel(0, 0, 1);
    // Indices 200 and 255 lie far beyond the two entries and must come out black rather than as
    // whatever follows the palette in memory.
    src.PutPixel(1, 0, 200);
    src.PutPixel(2, 0, 255);
    CMemoryDC dc(&dst);
    dc.Blit(&src, 0, 0, 3, 1, 0, 0, COLOR_KEY_NONE, nullptr);
    EXPECT_EQ(dst.GetPixel(0, 0), 0xFFFFFF);
    EXPECT_EQ(dst.GetPixel(1, 0), 0);
    EXPECT_EQ(dst.GetPixel(2, 0), 0);
}

TEST(MemoryDCTest, ConverterEdgeValues) {
    const TRowConverter* table = GetRowConverters();
    // Converts a single pixel held in a four-byte buffer; sb and db are the bytes per pixel on
    // each side. `before` preloads the destination, which reveals bytes that the converter leaves
    // unwritten.
    auto run = [&](int sk, int dk, DWORD v, int sb, int db, DWORD before) {
        BYTE s[4];
        BYTE d[4];
        StoreLE32(s, v);
        StoreLE32(d, before);
        TRowConverter c = FindRowConverter(table, sk, dk);
        EXPECT_NE(c, nullptr);
        // EXPECT_NE does not stop the lambda, so the null pointer must be kept from being called.
        if (c)
            c(s, d, sb, db, 1, 1, COLOR_KEY_NONE, nullptr, nullptr, nullptr);
        return ReadPixelAt(d, db);
    };
    EXPECT_EQ(run(3, 6, 0x7FFF, 2, 2, 0), 0xFFFFu);
    EXPECT_EQ(run(3, 6, 0x7FDF, 2, 2, 0), 0xFF9Fu);
    EXPECT_EQ(run(6, 3, 0xFFFF, 2, 2, 0), 0x7FFFu);
    // Five-bit white becomes 0xF8 per channel: the converter shifts and does not stretch the range
    // to 0xFF.
    EXPECT_EQ(run(3, 5, 0x7FFF, 2, 4, 0), 0xF8F8F8u);
    // The preloaded 0xFF in the fourth byte must be gone, so the unused top byte is written as
    // zero.
    EXPECT_EQ(run(4, 5, 0x123456, 3, 4, 0xFFFFFFFF), 0x00123456u); // 0x00RRGGBB
    // A 32-bit source has no converter, not even to its own kind, and an unknown kind such as 9
    // gives null as well.
    EXPECT_EQ(FindRowConverter(table, 5, 5), nullptr);
    EXPECT_EQ(FindRowConverter(table, 6, 1), nullptr);
    EXPECT_EQ(FindRowConverter(table, 9, 1), nullptr);
}

TEST(MemoryDCTest, CopyRectNeedsTheSameDepth) {
    CBitmap a, b, c;
    ASSERT_EQ(a.Create(4, 4, PIXEL_KIND_555, nullptr, 1, 0), nullptr);
    ASSERT_EQ(b.Create(4, 4, PIXEL_KIND_565, nullptr, -1, 0), nullptr);
    ASSERT_EQ(c.Create(4, 4, PIXEL_KIND_24, nullptr, 1, 0), nullptr);
    FillSource(a, PIXEL_KIND_555);
    CMemoryDC dcb(&b);
    TRect all = {0, 0, 3, 3};
    dcb.FillRect(&all, 0);
    // 5-5-5 and 5-6-5 both take 16 bits, which is enough for CopyRect; the raw values are copied
    // without conversion. The 10 x 10 request is cut to the 3 x 3 pixels that fit from (1, 1).
    dcb.CopyRect(&a, 1, 1, 10, 10, 0, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(b.GetPixel(x, y), (x && y) ? a.GetPixel(x - 1, y - 1) : 0);
    CMemoryDC dcc(&c);
    dcc.FillRect(&all, 0);
    // From 16 to 24 bits nothing is copied. Source pixel (0, 0) holds 12345, so a copy would show
    // against the zero background.
    dcc.CopyRect(&a, 0, 0, 4, 4, 0, 0);
    EXPECT_EQ(c.GetPixel(0, 0), 0);
}

// Pixels set in an 8-bit bitmap, as a string of '#' and '.' rows.
std::string Picture(const CBitmap& bmp, int value) {
    std::string s;
    for (int y = 0; y < bmp.GetHeight(); ++y) {
        for (int x = 0; x < bmp.GetWidth(); ++x)
            s += bmp.GetPixel(x, y) == value ? '#' : '.';
        s += '\n';
    }
    return s;
}

// An 8-bit bitmap cleared by hand to 0, so a nonzero pixel must come from the drawing under test.
struct Canvas {
    CBitmap bmp;
    explicit Canvas(int w, int h) {
        bmp.Create(w, h, PIXEL_KIND_8, nullptr, 1, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bmp.PutPixel(x, y, 0);
    }
};

TEST(MemoryDCTest, LinesAndPatterns) {
    {
        Canvas c(8, 3);
        CMemoryDC dc(&c.bmp);
        // The pattern is read from its highest bit, one bit per pixel: 0xAAAA starts 1010, so the
        // first pixel is set and the second is not.
        dc.DrawLine(0, 1, 7, 1, 1, 0xAAAA);
        dc.DrawLine(3, 0, 3, 0, 1, 0); // one point: the pattern is not used
        EXPECT_EQ(Picture(c.bmp, 1), "...#....\n#.#.#.#.\n........\n");
    }
    {
        Canvas c(5, 5), d(5, 5);
        CMemoryDC dc(&c.bmp);
        dc.DrawLine(4, 0, 0, 4, 1, LINE_PATTERN_SOLID);
        EXPECT_EQ(Picture(c.bmp, 1), "....#\n...#.\n..#..\n.#...\n#....\n");
        CMemoryDC dcd(&d.bmp);
        // A steep line advances along y. At row 2 the exact x is 0.5, and this tie stays in column
        // 0; the step to column 1 comes at row 3.
        dcd.DrawLine(0, 0, 1, 4, 2, LINE_PATTERN_SOLID);
        EXPECT_EQ(Picture(d.bmp, 2), "#....\n#....\n#....\n.#...\n.#...\n");
    }
    {
        // Wholly outside: nothing.
        Canvas c(4, 4);
        CMemoryDC dc(&c.bmp);
        dc.DrawLine(-10, -1, 20, -1, 1, LINE_PATTERN_SOLID);
        // Its rows cross the bitmap, but x starts at 10 and only grows, so it never reaches
        // columns 0 to 3.
        dc.DrawLine(10, -5, 30, 20, 1, LINE_PATTERN_SOLID);
        EXPECT_EQ(Picture(c.bmp, 1), "....\n....\n....\n....\n");
    }
}

// A line clipped at its start draws, inside the clip rectangle, exactly the
// pixels the unclipped line draws there.
TEST(MemoryDCTest, ClippedLinesKeepTheirPatternPhase) {
    struct Line {
        int x1, y1, x2, y2;
        WORD pattern;
    };
    std::vector<Line> lines = {
        {-7, 2, 25, 2, 0xF0F0}, {-3, -9, 14, 20, 0xCCCC}, {30, 1, -12, 9, 0xE4E4}, {5, 40, 6, -20, 0x9249}};
    unsigned seed = 5;
    // A generator with a fixed seed, so a failing line comes up again on every run. The result
    // lies in -range/2..range/2 - 1 only for the range used here: 40 gives -20..19.
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int(seed >> 16) % range - 20;
    };
    // Values in braces are evaluated left to right, which keeps the order of the four calls fixed.
    // The shift by 0 to 4 varies the pattern between lines.
    for (int i = 0; i < 300; ++i)
        lines.push_back({next(40), next(40), next(40), next(40), WORD(0xF3A1 >> (i % 5))});
    for (const Line& l : lines) {
        Canvas big(60, 60);
        Canvas small(16, 12);
        {
            CMemoryDC dc(&big.bmp);
            // Puts coordinates -20..39 on the 60 x 60 surface, so the random lines fit there whole
            // and serve as the reference for the small canvas.
            dc.MoveOrigin(20, 20);
            dc.DrawLine(l.x1, l.y1, l.x2, l.y2, 1, l.pattern);
        }
        CMemoryDC dc(&small.bmp);
        dc.DrawLine(l.x1, l.y1, l.x2, l.y2, 1, l.pattern);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                if (small.bmp.GetPixel(x, y) != big.bmp.GetPixel(x + 20, y + 20)) {
                    // Both pictures are built only after a mismatch; FAIL then leaves the test, so
                    // just the first bad line is reported.
                    std::string a, b;
                    for (int yy = 0; yy < 12; ++yy) {
                        for (int xx = 0; xx < 16; ++xx) {
                            a += small.bmp.GetPixel(xx, yy) ? '#' : '.';
                            b += big.bmp.GetPixel(xx + 20, yy + 20) ? '#' : '.';
                        }
                        a += '\n';
                        b += '\n';
                    }
                    FAIL() << l.x1 << "," << l.y1 << "\n" << a << "\n" << b;
                }
    }
}

TEST(MemoryDCTest, FrameAndBevel) {
    Canvas c(5, 4);
    CMemoryDC dc(&c.bmp);
    TRect r = {0, 0, 4, 3};
    // The sides run clockwise, top, right, bottom, left, and each begins at a corner that the one
    // before has drawn.
    dc.DrawBevel(&r, 1, 2);
    // Each side overwrites the corner where it starts.
    EXPECT_EQ(Picture(c.bmp, 1), "####.\n#....\n#....\n#....\n");
    EXPECT_EQ(Picture(c.bmp, 2), "....#\n....#\n....#\n.####\n");
    Canvas f(5, 4);
    CMemoryDC dcf(&f.bmp);
    dcf.DrawFrame(&r, 3, 0xAAAA);
    // Top: 1010 1; the right side starts where the top ended (rotated by 4).
    EXPECT_EQ(Picture(f.bmp, 3).substr(0, 6), "#.#.#\n");
    // The right side starts at pattern bit 4, which is set and falls on the corner; bit 5 is clear
    // at row 1 and bit 6 is set at row 2.
    EXPECT_EQ(f.bmp.GetPixel(4, 1), 0);
    EXPECT_EQ(f.bmp.GetPixel(4, 2), 3);
}

TEST(MemoryDCTest, SpriteAndTiles) {
    CBitmap tile;
    ASSERT_EQ(tile.Create(4, 3, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            tile.PutPixel(x, y, DWORD(10 + y * 4 + x));
    {
        Canvas c(6, 6);
        CMemoryDC dc(&c.bmp);
        // Hot spot (1, 1) and key 15. Drawn at (2, 2), the tile's corner lands on (1, 1), and the
        // tile pixel 10 + 4 + 1 = 15 falls on (2, 2) and is skipped.
        TSprite s = {&tile, 1, 1, 15};
        TPoint at = {2, 2};
        dc.DrawSprite(&s, &at);
        EXPECT_EQ(c.bmp.GetPixel(1, 1), 10);
        EXPECT_EQ(c.bmp.GetPixel(4, 3), 21);
        EXPECT_EQ(c.bmp.GetPixel(2, 2), 0); // the key
    }
    {
        Canvas c(12, 9);
        CMemoryDC dc(&c.bmp);
        dc.MoveOrigin(1, 0);
        // Wider than the tiled area, so the corners tl and br set the limits: surface (2, 1)..(9,
        // 6).
        TRect clip = {0, 0, 9, 7};
        dc.SetClipRect(&clip);
        TPoint tl = {1, 1}, br = {8, 6};
        TRect src = {1, 0, 3, 1}; // a 3 x 2 tile
        dc.TileBlit(&tl, &br, &tile, &src, COLOR_KEY_NONE, nullptr, -1, 3);
        TRect after;
        dc.GetClipRect(&after);
        EXPECT_EQ(after.right, 9); // restored
        // Grid anchored at surface (2 - 1, 1 - 3).
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                bool inside = x >= 2 && x <= 9 && y >= 1 && y <= 6;
                // The outer modulo keeps the offset non-negative left of or above the anchor. At
                // surface (2, 1), tx is 1 and ty is 1, so the value is 10 + 4 + 1 + 1 = 16: the
                // pattern starts partway through a tile.
                int tx = ((x - 1) % 3 + 3) % 3, ty = ((y + 2) % 2 + 2) % 2;
                EXPECT_EQ(c.bmp.GetPixel(x, y), inside ? 10 + ty * 4 + 1 + tx : 0) << x << "," << y;
            }
    }
}

TEST(MemoryDCTest, NineSlicePanel) {
    // Source 5 x 5: columns of widths 1, 2, 2 and rows of heights 2, 1, 2.
    CBitmap src;
    ASSERT_EQ(src.Create(5, 5, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    // Numbers the nine slices 1 to 9 by rows, which leaves 0 for the untouched background.
    auto slice = [](int x, int y) {
        int col = x < 1 ? 0 : x < 3 ? 1 : 2;
        int row = y < 2 ? 0 : y < 3 ? 1 : 2;
        return row * 3 + col + 1;
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            src.PutPixel(x, y, DWORD(slice(x, y)));
    Canvas c(10, 9);
    CMemoryDC dc(&c.bmp);
    TRect d = {1, 1, 8, 7};
    TRect s = {0, 0, 4, 4};
    // The four numbers cover the first two columns and rows; the last of each takes the rest, 5 -
    // 1 - 2 = 2 and 5 - 2 - 1 = 2. The target is 8 x 7: corners keep their size while the middle
    // fills 8 - 1 - 2 = 5 columns and 7 - 2 - 2 = 3 rows.
    dc.DrawPanel(&d, &src, &s, 1, 2, 2, 1, COLOR_KEY_NONE, nullptr);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 10; ++x) {
            int want = 0;
            if (x >= 1 && x <= 8 && y >= 1 && y <= 7) {
                int col = x < 2 ? 0 : x <= 6 ? 1 : 2;
                int row = y < 3 ? 0 : y <= 5 ? 1 : 2;
                want = row * 3 + col + 1;
            }
            EXPECT_EQ(c.bmp.GetPixel(x, y), want) << x << "," << y;
        }
}

TEST(MemoryDCTest, NothingDrawnWithoutPixels) {
    CBitmap empty;
    // This bitmap was never given any pixels. The drawing calls have no result to compare, so they
    // pass by returning without touching memory.
    CMemoryDC dc(&empty);
    TRect r = {0, 0, 5, 5};
    dc.FillRect(&r, 1);
    dc.DrawLine(0, 0, 5, 5, 1, LINE_PATTERN_SOLID);
    dc.PutPixel(0, 0, 1);
    EXPECT_EQ(dc.GetPixel(0, 0), -1);
    CBitmap src;
    ASSERT_EQ(src.Create(2, 2, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    dc.Blit(&src, 0, 0, 2, 2, 0, 0, COLOR_KEY_NONE, nullptr);
}

TEST(MemoryDCTest, RectCenterAndMessageBox) {
    TRect r = {-3, 1, 4, 4};
    TPoint p;
    GetRectCenter(&p, &r);
    // Half values are cut: (-3 + 4) / 2 gives 0 and (1 + 4) / 2 gives 2.
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 2);
    // The log is emptied first so that text from an earlier message box cannot satisfy the search
    // below.
    ClearHeadlessMessageBoxLog();
    EXPECT_EQ(ShowMessageBox("QUOR", "Out of colours", MB_OK), IDOK);
    EXPECT_NE(GetHeadlessMessageBoxLog().find("Out of colours"), std::string::npos);
}

} // namespace
