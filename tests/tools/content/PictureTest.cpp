// The procedural pictures: distinct outlines, sheets that match their
// definitions, the palette layout and the contact sheet.
#include "tools/content/ClassCatalog.h"
#include "engine/core/ByteOrder.h"
#include "tools/content/ContactSheet.h"
#include "tools/content/ImageFiles.h"
#include "tools/content/Painters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ContentPictureTest, EveryUnitAndBuildingHasItsOwnLookInEveryCivilisation) {
    for (int race = 0; race < 3; ++race) {
        // The set starts empty for each race, so classes are compared only within one
        // civilisation, and two races may share a picture without failing here.
        std::set<std::vector<std::int32_t>> seen;
        for (const TContentClass& c : ContentClasses()) {
            if (!HasRacePictures(c.kind))
                continue;
            const CCanvas preview = PaintPreview(c, race);
            std::vector<std::int32_t> key = preview.Pixels();
            // The width makes the shape part of the key. Without it a blank 2 x 3 canvas and a
            // blank 3 x 2 one would give the same six values and count as one look.
            key.push_back(preview.Width());
            EXPECT_TRUE(seen.insert(key).second) << ContentClassName(c.id) << " looks like another class";
            // Something is drawn, and some of it in the owner's colour.
            int opaque = 0, player = 0;
            // Each comparison adds 0 or 1. A negative value is an undrawn pixel, and values from
            // 240 up are the band that PixelRGB turns into the owner's colour.
            for (std::int32_t v : preview.Pixels()) {
                opaque += v >= 0;
                player += v >= 240;
            }
            // The limit is a twentieth of the area in whole numbers: a 64 x 64 preview gives 4096
            // / 20 = 204, so at least 205 pixels must be drawn.
            EXPECT_GT(opaque, preview.Width() * preview.Height() / 20) << ContentClassName(c.id);
            // Fields and bridges belong to no one.
            if (c.id != 63 && c.id != 64) {
                EXPECT_GT(player, 0) << ContentClassName(c.id);
            }
        }
    }
    // Ids start at 1 and the index at 0, so id 44 sits at index 43. The assertion stops the test
    // if the catalogue is reordered, before another class is compared.
    const TContentClass& castle = ContentClasses()[43];
    ASSERT_EQ(castle.id, 44);
    EXPECT_NE(PaintPreview(castle, 0).Pixels(), PaintPreview(castle, 1).Pixels());
}

TEST(ContentPictureTest, SheetsHoldTheirFramesAndEncodeWithTheirGrid) {
    const TContentClass& peon = ContentClasses()[0];
    ASSERT_EQ(peon.id, 1);
    const std::vector<TContentPicture> pictures = MakeClassPictures(peon, 1);
    std::set<std::string> keys;
    for (const TContentPicture& p : pictures) {
        keys.insert(p.key);
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.sheet.columns, 8);
        ASSERT_EQ(p.sheet.frames.size(), std::size_t(p.sheet.columns * p.sheet.rows));
        for (const CCanvas& f : p.sheet.frames) {
            EXPECT_EQ(f.Width(), p.sheet.frameWidth);
            EXPECT_EQ(f.Height(), p.sheet.frameHeight);
        }
        const std::vector<std::uint8_t> rle = SheetRle(p.sheet);
        // This has to be a fatal check, because the reads below go as far as byte 33 of the
        // buffer.
        ASSERT_GT(rle.size(), 38u + 1024u);
        EXPECT_EQ(LoadLE32(rle.data() + 4), std::uint32_t(p.sheet.columns));
        EXPECT_EQ(LoadLE32(rle.data() + 8), std::uint32_t(p.sheet.rows));
        EXPECT_EQ(std::string(rle.begin() + 16, rle.begin() + 19), "RLE");
        EXPECT_EQ(LoadLE16(rle.data() + 20), p.sheet.frameWidth);
        // The stored width is that of one frame, but the height is that of all frames stacked: 8
        // columns by 5 rows of frames 40 high would give 1600. The field has 16 bits, so the
        // product must stay below 65536.
        EXPECT_EQ(LoadLE16(rle.data() + 22), p.sheet.frameHeight * p.sheet.columns * p.sheet.rows);
        EXPECT_EQ(LoadLE32(rle.data() + 30), 256u);
        EXPECT_EQ(p.name.rfind("r_peon", 0), 0u);
    }
    // The comparison is exact, so a missing key fails and so does an extra one. A new kind of
    // picture for this class has to be added here.
    EXPECT_EQ(keys, (std::set<std::string>{"image", "image_attack", "image_die", "image_build", "image_chop",
                                           "image_mine"}));
    // Frames of one sheet differ: the figure walks and turns.
    EXPECT_NE(pictures[0].sheet.frames[0].Pixels(), pictures[0].sheet.frames[1].Pixels());
    EXPECT_NE(pictures[0].sheet.frames[0].Pixels(), pictures[0].sheet.frames[4].Pixels());

    // Work on a copy. With one frame gone the count no longer equals columns times rows, and
    // SheetRle must answer with an empty vector.
    TSpriteSheet broken = pictures[0].sheet;
    broken.frames.pop_back();
    EXPECT_TRUE(SheetRle(broken).empty());
}

TEST(ContentPictureTest, ThePaletteHasEightPlayerBandsAndThePictureBand) {
    const std::vector<TContentRGB>& pal = ContentPalette();
    ASSERT_EQ(pal.size(), 256u);
    std::set<std::uint32_t> ends;
    for (int player = 1; player <= 8; ++player) {
        // The last entry of a band: player 1 owns 112 to 127 and so ends at 127, while player 8
        // ends at 255.
        const TContentRGB c = pal[std::size_t(player * 16 + 112 - 1)];
        // The three channels are packed into one number so that the set can count distinct
        // colours.
        ends.insert(std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b);
        // Each band runs from dark to its full colour.
        const TContentRGB first = pal[std::size_t(player * 16 + 96)];
        EXPECT_LT(first.r + first.g + first.b, c.r + c.g + c.b);
    }
    EXPECT_EQ(ends.size(), 8u);
    // A picture pixel of the band shows in the owner's colour.
    const TContentRGB shown = PixelRGB(255, 2, {1, 2, 3});
    EXPECT_EQ(shown.b, pal[143].b);
    // A transparent pixel takes the background colour that is passed in.
    EXPECT_EQ(PixelRGB(-1, 2, {1, 2, 3}).b, 3);

    const std::vector<std::uint8_t> bmp = Bmp8(CCanvas(3, 2));
    EXPECT_EQ(bmp[28], 8);
    EXPECT_EQ(LoadLE32(bmp.data() + 46), 256u);
    // The headers take 54 bytes and the 256 palette entries four bytes each. A row of three pixels
    // is padded to four bytes, and there are two rows.
    EXPECT_EQ(bmp.size(), 54u + 1024u + 4u * 2u);
}

TEST(ContentPictureTest, TheContactSheetShowsEveryCivilisationInItsColour) {
    const CCanvas sheet = BuildContactSheet();
    ASSERT_GT(sheet.Width(), 1000);
    const int third = sheet.Height() / 3;
    for (int race = 0; race < 3; ++race) {
        int own = 0, other = 0;
        for (int y = race * third; y < (race + 1) * third; ++y) {
            for (int x = 0; x < sheet.Width(); ++x) {
                const int v = sheet.At(x, y);
                // Race 0 owns values 112 to 127, race 1 128 to 143 and race 2 144 to 159. Values
                // from 240 up count as neither own nor other.
                own += v >= 112 + race * 16 && v < 128 + race * 16;
                other += v >= 112 && v < 240 && !(v >= 112 + race * 16 && v < 128 + race * 16);
            }
        }
        EXPECT_GT(own, 1000) << race;
        EXPECT_EQ(other, 0) << race;
    }
    const std::vector<std::uint8_t> bmp = ContactSheetBmp();
    EXPECT_EQ(LoadLE32(bmp.data() + 18), std::uint32_t(sheet.Width()));
    EXPECT_EQ(LoadLE32(bmp.data() + 22), std::uint32_t(sheet.Height()));
}

} // namespace
