/*
 * Checks how RleData loads, refuses and converts run-length pictures. SmallPicture and the writer
 * make well-formed input, ReadBytes passes it through an in-memory file, and the outcome is
 * examined through the fields of RleData and by drawing into a bitmap. Damaged input comes from
 * spoiling single bytes of one good file, so each refusal has one cause. The last part walks
 * encoded rows with a plain reader that checks its bounds, because the layout promises a run
 * header after the last pixels of each row.
 */
#include "engine/graphics/RleData.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Palette.h"
#include "engine/graphics/RleBlitters.h"
#include "tests/engine/graphics/TestFile.h"
#include "tools/rle/RleWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TRleWriterImage SmallPicture(int kind) {
    TRleWriterImage image;
    image.kind = kind;
    image.width = 5;
    image.height = 6;
    image.columns = 2;
    image.rows = 3;
    image.extra = 0x12345678;
    // Every fourth pixel is transparent. As a row has five pixels, the gap shifts from row to row,
    // and the last row, pixels 25 to 29, ends on an opaque one.
    for (int i = 0; i < 30; ++i)
        image.pixels.push_back(i % 4 == 0 ? -1 : (kind == PIXEL_KIND_8 ? i : 0x7C00 + i));
    if (kind == PIXEL_KIND_8)
        image.palette = {0x000000, 0x112233, 0x445566};
    return image;
}

TError ReadBytes(const std::vector<std::uint8_t>& bytes, RleData* data, TRleFileHeader* header = nullptr) {
    // The file object ends with this call, so everything used later must already be held by the
    // data.
    CBytesTestFile file(bytes);
    return data->Read(&file, header);
}

// Overwrites four bytes in little-endian order. The vector is not enlarged, so all four must
// already exist.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}

TEST(RleDataTest, ReadsHeaderPaletteAndRuns) {
    std::vector<std::uint8_t> bytes = BuildRleFile(SmallPicture(PIXEL_KIND_8));
    RleData data;
    TRleFileHeader header;
    ASSERT_EQ(ReadBytes(bytes, &data, &header), nullptr);
    EXPECT_EQ(header.columns, 2);
    EXPECT_EQ(header.rows, 3);
    EXPECT_EQ(data.width, 5);
    EXPECT_EQ(data.height, 6);
    EXPECT_EQ(data.kind, PIXEL_KIND_8);
    EXPECT_EQ(data.bitsPerPixel, 8);
    EXPECT_EQ(data.extra, 0x12345678u);
    ASSERT_NE(data.pPalette, nullptr);
    EXPECT_EQ(data.pPalette->GetCount(), 3u);
    DWORD entry = 0;
    data.pPalette->GetEntry(2, &entry);
    EXPECT_EQ(entry, 0x445566u);

    CBitmap dst;
    ASSERT_EQ(dst.Create(5, 6, PIXEL_KIND_8, nullptr, 1, 0), nullptr);
    // 0xEE is 238, beyond the largest pixel value, 29, so an untouched pixel cannot be mistaken
    // for a drawn one.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x)
            dst.PutPixel(x, y, 0xEE);
    // The table has to be chosen before drawing, as it supplies the blitter for this pair of
    // kinds.
    data.pTable = GetRleTable(RLE_TABLE_PLAIN);
    data.DrawClipped(&dst, 0, 0, 5, 6, 0, 0, nullptr);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(dst.GetPixel(i % 5, i / 5), i % 4 == 0 ? 0xEE : i);
}

TEST(RleDataTest, ShadowKindHasNoPayload) {
    TRleWriterImage image = SmallPicture(RLE_KIND_SHADOW);
    RleData data;
    ASSERT_EQ(ReadBytes(BuildRleFile(image), &data), nullptr);
    EXPECT_EQ(data.bitsPerPixel, 0);
    // Six row offsets, and per row at most a few two-byte run headers.
    EXPECT_LT(data.size, 6u * 4 + 6 * 8);
}

TEST(RleDataTest, CorruptFilesAreRefused) {
    const std::vector<std::uint8_t> good = BuildRleFile(SmallPicture(PIXEL_KIND_555));
    // Where the run data starts in a file without palette. It opens with a table of four-byte row
    // offsets, so data + 4 is the offset of the second row.
    const std::size_t data = 16 + 22; // no palette
    struct TCase {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    // The spoiled values sit just on the wrong side of a rule: 257 palette entries where an index
    // has eight bits, or 8 bytes of data where six row offsets need 24. The sign bit of the height
    // is the top bit of byte 23. For the overlong run, the low byte of the first row offset leads
    // to the first run header, whose second byte is the pixel count.
    const TCase cases[] = {
        {"magic", [](auto& b) { b[17] = 'X'; }},
        {"no columns", [](auto& b) { Put32(b, 4, 0x100); }},
        {"no rows", [](auto& b) { Put32(b, 8, 0x200); }},
        {"zero width", [](auto& b) { b[20] = b[21] = 0; }},
        {"negative height", [](auto& b) { b[23] = 0x80; }},
        {"unknown kind", [](auto& b) { b[24] = 2; }},
        {"huge palette", [](auto& b) { Put32(b, 30, 257); }},
        {"data smaller than the row table", [](auto& b) { Put32(b, 26, 8); }},
        {"data size past the end", [](auto& b) { Put32(b, 26, std::uint32_t(b.size())); }},
        {"row offset past the data", [data](auto& b) { Put32(b, data + 4, 0x7FFFFFF0); }},
        {"row offset inside the table", [data](auto& b) { Put32(b, data + 4, 0); }},
        {"runs past the data", [data](auto& b) { b[data + b[data] + 1] = 200; }},
        {"row ends short",
         [data](auto& b) {
             // The last row ends at the data's end: cut its closing header
             // and its last run short.
             b.resize(b.size() - 4);
             // The size field is reduced along with the file, so the sizes agree and only a walk
             // through the runs can find that the last row is too short.
             Put32(b, 26, std::uint32_t(b.size() - data));
         }},
        {"truncated header", [](auto& b) { b.resize(30); }},
        {"truncated data", [](auto& b) { b.resize(b.size() - 1); }},
        {"empty", [](auto& b) { b.clear(); }},
    };
    for (const TCase& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.spoil(bytes);
        RleData rle;
        EXPECT_NE(ReadBytes(bytes, &rle), nullptr) << c.name;
        // A failed read must leave neither data nor palette behind, even when the fault lies after
        // the palette.
        EXPECT_EQ(rle.hData, 0u) << c.name;
        EXPECT_EQ(rle.pPalette, nullptr) << c.name;
    }
    // The unspoiled file still loads, which shows that the refusals above come from the damage.
    RleData rle;
    EXPECT_EQ(ReadBytes(good, &rle), nullptr);
}

TEST(RleDataTest, Convert555To565WalksPastTheRowTable) {
    TRleWriterImage image = SmallPicture(PIXEL_KIND_555);
    std::vector<std::uint8_t> runs = EncodeRleRuns(image);
    RleData data;
    ASSERT_EQ(data.SetRuns(5, 6, PIXEL_KIND_555, runs.data(), DWORD(runs.size())), nullptr);
    ASSERT_EQ(data.Convert555To565(), nullptr);
    EXPECT_EQ(data.kind, PIXEL_KIND_565);
    // A second conversion would shift the channels again, so it is refused once the kind is 5-6-5.
    // The pixels checked below also show that the refused call changed nothing.
    EXPECT_NE(data.Convert555To565(), nullptr);
    CBitmap dst;
    ASSERT_EQ(dst.Create(5, 6, PIXEL_KIND_565, nullptr, -1, 0), nullptr);
    data.pTable = GetRleTable(RLE_TABLE_PLAIN);
    data.DrawClipped(&dst, 0, 0, 5, 6, 0, 0, nullptr);
    for (int i = 0; i < 30; ++i) {
        // Transparent pixels are never written, and this test gives the bitmap no background, so
        // there is nothing to compare.
        if (i % 4 == 0)
            continue;
        const DWORD v = DWORD(0x7C00 + i);
        // Red and green move up one bit together and green's new lowest bit is zero: 0x7C01
        // becomes 0xF801.
        EXPECT_EQ(DWORD(dst.GetPixel(i % 5, i / 5)), ((v >> 5) << 6) | (v & 0x1F));
    }
}

} // namespace

namespace {

// The row walk of the blitters over whole rows, written plainly: after each
// run the next run header is read, and every byte read must lie in the data.
// Gives the pixels (-1 transparent) of 8-bit run data.
bool WalkWholeRows(const std::vector<std::uint8_t>& runs, int width, int height, std::vector<int>* pixels) {
    pixels->assign(std::size_t(width) * height, -1);
    for (int y = 0; y < height; ++y) {
        // Takes the low two bytes of the four-byte row offset, so offsets must stay below 65536,
        // as they do for these small pictures. The table itself is read without a check and must
        // be complete.
        std::size_t at = std::size_t(runs[std::size_t(y) * 4]) | std::size_t(runs[std::size_t(y) * 4 + 1])
                                                                     << 8;
        // Fetches one byte and steps on, or reports failure at the end of the data instead of
        // reading past it.
        auto next = [&](int* value) {
            if (at >= runs.size())
                return false;
            *value = runs[at++];
            return true;
        };
        int skip = 0;
        int count = 0;
        if (!next(&skip) || !next(&count))
            return false;
        int position = skip;
        // Each pass consumes at least the two header bytes, so even a chain of empty runs ends
        // when the data does. Empty runs are legitimate: a gap of 300 can be stored as skip 255
        // with count 0, then skip 45.
        while (position <= width - 1) {
            for (int i = 0; i < count && position + i < width; ++i) {
                int value = 0;
                if (!next(&value))
                    return false;
                (*pixels)[std::size_t(y) * width + std::size_t(position + i)] = value;
            }
            // The next header overwrites count, but the length of the run just copied is still
            // needed to move on.
            const int previous = count;
            if (!next(&skip) || !next(&count))
                return false;
            // A row of seven opaque pixels starts at 0 with count 7; the closing header adds
            // nothing, and position 7 ends the loop.
            position += previous + skip;
        }
    }
    return true;
}

} // namespace

// Rows that end on opaque pixels end with an empty run header, so the walk's
// last read of each row stays inside the data, the last row's too.
TEST(RleDataTest, EveryRowEndsWithARunHeader) {
    struct TCase {
        const char* name;
        int width;
        std::function<int(int x, int y)> pixel;
    };
    // In the long case, rows 0 and 2 have 301 transparent pixels followed by 299 opaque ones, so
    // both the gap and the run exceed a byte, while row 1 is empty throughout. All opaque values
    // fit in eight bits.
    const TCase cases[] = {
        {"opaque", 7, [](int x, int) { return x + 1; }},
        {"transparent end", 7, [](int x, int) { return x < 4 ? x + 1 : -1; }},
        {"transparent start", 7, [](int x, int) { return x < 3 ? -1 : x; }},
        {"mixed", 9, [](int x, int y) { return (x + y) % 3 == 0 ? -1 : x * 10 + y; }},
        {"long runs", 600, [](int x, int y) { return y == 1 ? -1 : (x > 300 ? x % 200 + 1 : -1); }},
        {"all transparent", 5, [](int, int) { return -1; }},
    };
    for (const TCase& c : cases) {
        TRleWriterImage image;
        image.kind = PIXEL_KIND_8;
        image.width = c.width;
        image.height = 3;
        image.columns = 1;
        image.rows = 1;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < c.width; ++x)
                image.pixels.push_back(c.pixel(x, y));
        const std::vector<std::uint8_t> runs = EncodeRleRuns(image);
        std::vector<int> pixels;
        // Checked before the pixels, since a walk that stops early leaves the rest at -1 and would
        // hide the real cause.
        ASSERT_TRUE(WalkWholeRows(runs, c.width, 3, &pixels)) << c.name << ": read past the data";
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], image.pixels[i]) << c.name << " pixel " << i;
    }
}
