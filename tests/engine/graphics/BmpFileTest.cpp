/*
 * Checks reading and writing of .bmp files, first over a byte vector in memory, then by path
 * through a replaced open function and on disk. MakeBitmap fills a bitmap with a known pattern,
 * Written turns it into file bytes, and the tests look at header fields, read the bytes back or
 * damage them first. The last test stops a whole-file write at each of its steps and looks at what
 * is left in the folder. Tests that replace the entry points or start the disk service change
 * global state and undo it at their end.
 */
#include "engine/graphics/BmpFile.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "engine/files/WholeFileWrite.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/HandleLock.h"
#include "engine/graphics/Palette.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WriteFaults.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A file over a byte vector, as small as the reader and writer need.
class VectorFile : public CFile {
public:
    VectorFile() = default;
    explicit VectorFile(std::vector<BYTE> bytes) : data(std::move(bytes)) {}

    // Copies what is left when fewer bytes remain than asked for, and reports ERR_FILE_EOF for a
    // short read: with 10 bytes, position 8 and a count of 4, it gives 2 bytes and the error. A
    // position past the end gives none.
    TError Read(void* buffer, DWORD count, DWORD* done) override {
        DWORD n = pos >= data.size() ? 0 : std::min<DWORD>(count, DWORD(data.size()) - pos);
        if (n)
            std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        if (done)
            *done = n;
        return n == count ? nullptr : ERR_FILE_EOF;
    }
    // Overwrites from the current position and grows the vector just when the write passes its
    // end, so going back to patch a header field keeps what follows. A gap left by seeking past
    // the end is filled with zeros.
    TError Write(const void* buffer, DWORD count, DWORD* done) override {
        if (data.size() < pos + count)
            data.resize(pos + count);
        std::memcpy(data.data() + pos, buffer, count);
        pos += count;
        if (done)
            *done = count;
        return nullptr;
    }
    // Computes in 64 bits so that a negative offset cannot wrap round. A target before the start
    // fails and leaves the position alone; one past the end is accepted and shows as an end of
    // file on the next read.
    TError Seek(LONG offset, int origin) override {
        std::int64_t base = origin == FILESEEK_BEGIN ? 0 : origin == FILESEEK_CURRENT ? pos : data.size();
        if (base + offset < 0)
            return ERR_FILE_SEEKFAIL;
        pos = DWORD(base + offset);
        return nullptr;
    }
    DWORD GetSize() override { return DWORD(data.size()); }
    DWORD Tell() override { return pos; }

    std::vector<BYTE> data;
    DWORD pos = 0;
};

// Makes a bitmap whose every stored byte is known: byte i is i * 7 + 3, cut to 8 bits, so the
// block starts 3, 10, 17. With no palette entries the bitmap gets no palette at all. The palette
// is handed over to the bitmap, which frees it.
std::unique_ptr<CBitmap> MakeBitmap(int width, int height, int kind, int direction, int paletteEntries) {
    CPalette* pal = nullptr;
    if (paletteEntries) {
        pal = new CPalette;
        pal->SetSize(DWORD(paletteEntries));
        for (int i = 0; i < paletteEntries; ++i) {
            // Each colour byte rises at its own rate, so swapped channels would show: entry 2 is
            // 0x020406.
            DWORD e = DWORD(i * 0x010203) & 0xFFFFFF;
            pal->SetEntry(DWORD(i), &e);
        }
    }
    auto bmp = std::make_unique<CBitmap>();
    EXPECT_EQ(bmp->Create(width, height, kind, pal, direction, 0), nullptr);
    {
        // Padding bytes too, so that the whole block is defined.
        CHandleLock lock(bmp->GetBitsHandle());
        for (int i = 0; i < bmp->GetSize(); ++i)
            lock.Get()[i] = BYTE(i * 7 + 3);
    }
    return bmp;
}

// Gives the file bytes of a bitmap without converting it. With TRUE, WriteBmp would change a 5-5-5
// bitmap to 5-6-5 in place, and comparisons with the original would no longer hold.
std::vector<BYTE> Written(CBitmap* bmp) {
    VectorFile f;
    EXPECT_EQ(WriteBmp(&f, bmp, FALSE), nullptr);
    return f.data;
}

TEST(BmpFileTest, RoundTripIsByteExactInEveryDepthAndRowOrder) {
    struct Case {
        int width, height, kind, direction, entries;
    } cases[] = {
        {5, 3, PIXEL_KIND_8, -1, 256}, {5, 3, PIXEL_KIND_8, 1, 16},  {3, 4, PIXEL_KIND_555, -1, 0},
        {3, 4, PIXEL_KIND_555, 1, 0},  {7, 2, PIXEL_KIND_24, -1, 0}, {7, 2, PIXEL_KIND_24, 1, 0},
        {1, 1, PIXEL_KIND_8, 1, 0},
    };
    for (const Case& c : cases) {
        auto bmp = MakeBitmap(c.width, c.height, c.kind, c.direction, c.entries);
        std::vector<BYTE> bytes = Written(bmp.get());
        // A 14-byte file header and a 40-byte info header make 54, then come 4 bytes for each
        // colour and the pixel block. The first case has 54 + 1024 + 3 * 8 = 1102 bytes.
        ASSERT_EQ(bytes.size(), 54u + 4u * c.entries + DWORD(bmp->GetSize()));
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(LoadLE32(bytes.data() + 2), bytes.size());
        EXPECT_EQ(LoadLE32(bytes.data() + 10), 54u + 4u * c.entries);
        EXPECT_EQ(LoadLE32(bytes.data() + 14), 40u);
        // The sign of the height carries the row order: positive for bottom-up, which is a
        // negative stride in memory, and negative for top-down.
        EXPECT_EQ(std::int32_t(LoadLE32(bytes.data() + 22)), c.direction < 0 ? c.height : -c.height);
        EXPECT_EQ(LoadLE32(bytes.data() + 46), DWORD(c.entries));

        VectorFile in(bytes);
        TError err = ERR_UNKNOWN;
        std::unique_ptr<CBitmap> back(ReadBmp(&in, &err, FALSE));
        ASSERT_NE(back, nullptr) << err;
        EXPECT_EQ(err, nullptr);
        EXPECT_EQ(back->GetWidth(), c.width);
        EXPECT_EQ(back->GetHeight(), c.height);
        EXPECT_EQ(back->GetKind(), c.kind);
        EXPECT_EQ(back->GetStride(), bmp->GetStride());
        // The last case is an 8-bit bitmap without colours: its pixels follow the headers
        // directly, and no palette is made on reading.
        EXPECT_EQ(back->GetPalette() != nullptr, c.entries > 0);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(back->GetPixel(x, y), bmp->GetPixel(x, y));
        // Comparing pixels leaves out the padding at the ends of rows; writing the bitmap again
        // and comparing all bytes covers it.
        EXPECT_EQ(Written(back.get()), bytes);
    }
}

// A 5-6-5 bitmap is written with bit fields (compression 3 and the three
// masks after the header) and read back as 5-6-5, byte for byte; 5-5-5 files
// with or without bit fields, and masks inside a longer header, read too.
TEST(BmpFileTest, SixteenBitLayoutsAreWrittenAndReadWithTheirBitFields) {
    for (int direction : {-1, 1}) {
        auto bmp = MakeBitmap(3, 4, PIXEL_KIND_565, direction, 0);
        std::vector<BYTE> bytes = Written(bmp.get());
        // The three masks of 4 bytes each follow the 54 bytes of headers, which moves the pixels
        // to 66. Rows of 6 bytes are padded to 8, so the file has 66 + 32 = 98 bytes.
        ASSERT_EQ(bytes.size(), 66u + DWORD(bmp->GetSize()));
        EXPECT_EQ(LoadLE32(bytes.data() + 10), 66u);
        EXPECT_EQ(LoadLE32(bytes.data() + 14), 40u);
        EXPECT_EQ(LoadLE16(bytes.data() + 28), 16u);
        EXPECT_EQ(LoadLE32(bytes.data() + 30), 3u);
        EXPECT_EQ(LoadLE32(bytes.data() + 54), 0xF800u);
        EXPECT_EQ(LoadLE32(bytes.data() + 58), 0x07E0u);
        EXPECT_EQ(LoadLE32(bytes.data() + 62), 0x001Fu);
        VectorFile in(bytes);
        TError err = ERR_UNKNOWN;
        std::unique_ptr<CBitmap> back(ReadBmp(&in, &err, FALSE));
        ASSERT_NE(back, nullptr) << err;
        EXPECT_EQ(back->GetKind(), PIXEL_KIND_565);
        EXPECT_EQ(back->GetStride(), bmp->GetStride());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(back->GetPixel(x, y), bmp->GetPixel(x, y));
        EXPECT_EQ(Written(back.get()), bytes);
    }

    // The same pixels under 5-5-5 masks, after a 40-byte header and inside
    // a 108-byte one; unknown masks and masks cut off are refused.
    auto bmp = MakeBitmap(3, 2, PIXEL_KIND_555, -1, 0);
    const std::vector<BYTE> plain = Written(bmp.get());
    // Rebuilds the plain file with bit fields and an info header of the given length, keeping the
    // pixels and correcting the offset and size fields.
    auto withMasks = [&](DWORD infoSize, DWORD red, DWORD green, DWORD blue) {
        std::vector<BYTE> d(plain.begin(), plain.begin() + 54);
        StoreLE32(d.data() + 14, infoSize);
        StoreLE32(d.data() + 30, 3);
        d.resize(14 + infoSize, 0);
        // A header of at least 52 bytes has room for the masks behind its first 40, at offset 54
        // of the file. A 40-byte one ends at 54, so the masks are appended there and the data
        // grows to 66.
        const std::size_t at = infoSize >= 52 ? 54 : d.size();
        d.resize(std::max<std::size_t>(d.size(), at + 12), 0);
        StoreLE32(d.data() + at, red);
        StoreLE32(d.data() + at + 4, green);
        StoreLE32(d.data() + at + 8, blue);
        // Has to come before the pixels are appended, while the length is still the offset at
        // which they will start: 66 for a 40-byte header, 122 for a 108-byte one.
        StoreLE32(d.data() + 10, DWORD(d.size()));
        d.insert(d.end(), plain.begin() + 54, plain.end());
        StoreLE32(d.data() + 2, DWORD(d.size()));
        return d;
    };
    for (DWORD infoSize : {40u, 108u}) {
        VectorFile in(withMasks(infoSize, 0x7C00, 0x03E0, 0x001F));
        TError err = ERR_UNKNOWN;
        std::unique_ptr<CBitmap> back(ReadBmp(&in, &err, FALSE));
        ASSERT_NE(back, nullptr) << err;
        EXPECT_EQ(back->GetKind(), PIXEL_KIND_555) << infoSize;
        EXPECT_EQ(back->GetPixel(2, 1), bmp->GetPixel(2, 1));
    }
    {
        VectorFile in(withMasks(108, 0xF800, 0x07E0, 0x001F));
        std::unique_ptr<CBitmap> back(ReadBmp(&in, nullptr, FALSE));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetKind(), PIXEL_KIND_565);
    }
    {
        // Red and blue have changed places. The reader accepts the known mask sets and refuses
        // this one rather than showing wrong colours.
        VectorFile in(withMasks(40, 0x001F, 0x03E0, 0x7C00));
        TError err = nullptr;
        EXPECT_EQ(ReadBmp(&in, &err, FALSE), nullptr);
        EXPECT_EQ(err, ERR_BMP_BADFILEFORMAT);
    }
    {
        // The pixel offset still says 54, where the 40-byte header ends, so no bytes lie between
        // for the masks.
        std::vector<BYTE> d = plain;
        StoreLE32(d.data() + 30, 3); // bit fields said, but no room for them
        VectorFile in(d);
        TError err = nullptr;
        EXPECT_EQ(ReadBmp(&in, &err, FALSE), nullptr);
        EXPECT_EQ(err, ERR_BMP_BADFILEFORMAT);
    }
}

// A 5-6-5 picture as the game writes it, opened by an ordinary reader (the
// picture tool of tools/screenshots, which reads a .bmp as any viewer does:
// 16 bits without bit fields are 5-5-5) gives the colours that were drawn.
TEST(BmpFileTest, AnOrdinaryReaderSeesTheTrueColoursOfA565File) {
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no python3";
    CTempFolder tmp;
    CBitmap bmp;
    ASSERT_EQ(bmp.Create(4, 1, PIXEL_KIND_565, nullptr, 1, 0), nullptr);
    // Red, green, blue and an orange whose green uses the sixth bit.
    const DWORD pixels[4] = {0xF800, 0x07E0, 0x001F, (31u << 11) | (40u << 5) | 2u};
    for (int x = 0; x < 4; ++x)
        bmp.PutPixel(x, 0, pixels[x]);
    const std::vector<BYTE> bytes = Written(&bmp);
    const std::string path = tmp.Dir() + "shot.bmp";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the other program opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string out = tmp.Dir() + "rgb.txt";
    // Prints the first row as plain numbers, three for each pixel, which the stream below can read
    // one after another.
    const std::string command =
        std::string("python3 -c \"import sys; sys.path.insert(0, '") + QUOR_SOURCE_DIR +
        "/tools/screenshots'); import topng; w, h, rows = "
        "topng.read_bmp(open('" +
        path + "', 'rb').read()); print(' '.join(str(v) for v in rows[0]))\" > '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::vector<int> rgb;
    for (int v; in >> v;)
        rgb.push_back(v);
    // Each channel is stretched to 0..255: green 40 of 63 gives 162 and blue 2 of 31 gives 16.
    const std::vector<int> want = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 162, 16};
    EXPECT_EQ(rgb, want);
}

TEST(BmpFileTest, PixelsOf256ColourFileStartAt1078) {
    auto bmp = MakeBitmap(4, 4, PIXEL_KIND_8, -1, 256);
    std::vector<BYTE> bytes = Written(bmp.get());
    // 54 bytes of headers and 256 colours of 4 bytes make 1078. The byte found there is 3, the
    // first of the pattern from MakeBitmap.
    EXPECT_EQ(LoadLE32(bytes.data() + 10), 1078u);
    EXPECT_EQ(bytes[1078], BYTE(3));
}

// A 2 x 2 24-bit file made by hand, last row first: the top-left pixel is the
// first one of the second stored row.
TEST(BmpFileTest, ReadsAHandMadeBottomUpFile) {
    // Two 24-bit pixels take 6 bytes, padded to 8, so the two rows need 16 bytes after the
    // headers.
    std::vector<BYTE> d(54 + 16, 0);
    d[0] = 'M'; // "MB" is read like "BM"
    d[1] = 'B';
    StoreLE32(d.data() + 2, DWORD(d.size()));
    StoreLE32(d.data() + 10, 54);
    StoreLE32(d.data() + 14, 40);
    StoreLE32(d.data() + 18, 2);
    StoreLE32(d.data() + 22, 2);
    d[26] = 1;
    d[28] = 24;
    const BYTE rows[16] = {1, 2, 3, 4, 5, 6, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
    std::copy(rows, rows + 16, d.begin() + 54);
    d.insert(d.begin(), 5, BYTE(0xEE)); // the bitmap starts 5 bytes into the file
    VectorFile f(d);
    // The offset fields inside still count from the start of the bitmap, so the reader has to add
    // the position at which it was given the file.
    f.pos = 5;
    TError err = nullptr;
    std::unique_ptr<CBitmap> bmp(ReadBmp(&f, &err, FALSE));
    ASSERT_NE(bmp, nullptr) << err;
    EXPECT_EQ(bmp->GetKind(), PIXEL_KIND_24);
    EXPECT_EQ(bmp->GetStride(), -8);
    // Stored bytes run blue, green, red: 0x10, 0x20, 0x30 become 0x302010. They belong to the
    // second stored row, which is the top one.
    EXPECT_EQ(bmp->GetPixel(0, 0), 0x302010);
    EXPECT_EQ(bmp->GetPixel(1, 0), 0x605040);
    EXPECT_EQ(bmp->GetPixel(0, 1), 0x030201);
}

TEST(BmpFileTest, HeaderOnlyGivesSizeAndKindWithoutPixelsOrPalette) {
    auto bmp = MakeBitmap(6, 5, PIXEL_KIND_8, -1, 4);
    std::vector<BYTE> bytes = Written(bmp.get());
    // Keeps the headers and the four colours of 4 bytes each. The header still announces pixels,
    // which reading just the header must not check.
    bytes.resize(54 + 16); // no pixels at all
    VectorFile f(bytes);
    TError err = ERR_UNKNOWN;
    std::unique_ptr<CBitmap> head(ReadBmp(&f, &err, TRUE));
    ASSERT_NE(head, nullptr) << err;
    EXPECT_EQ(head->GetWidth(), 6);
    EXPECT_EQ(head->GetHeight(), 5);
    EXPECT_EQ(head->GetKind(), PIXEL_KIND_8);
    EXPECT_EQ(head->GetPalette(), nullptr);
    VectorFile again(bytes);
    EXPECT_EQ(ReadBmp(&again, &err, FALSE), nullptr); // the pixels are missing
    EXPECT_EQ(err, ERR_BMP_BADFILEFORMAT);
}

TEST(BmpFileTest, WriteErrorsAndConversion) {
    auto bmp = MakeBitmap(2, 2, PIXEL_KIND_555, 1, 0);
    bmp->PutPixel(0, 0, 0x7FFF);
    EXPECT_EQ(WriteBmp(nullptr, bmp.get(), FALSE), ERR_NOBMPFILE);
    VectorFile f;
    EXPECT_EQ(WriteBmp(&f, nullptr, FALSE), ERR_BADPARAMS);
    // The conversion is made in the caller's bitmap and not in a copy, as the changed kind below
    // shows.
    EXPECT_EQ(WriteBmp(&f, bmp.get(), TRUE), nullptr);
    EXPECT_EQ(bmp->GetKind(), PIXEL_KIND_565);
    // The pixel block is the last part of the file, so counting back by its size finds the first
    // pixel, where 0x7FFF has become 0xFFDF.
    EXPECT_EQ(LoadLE16(f.data.data() + f.data.size() - bmp->GetSize()), 0xFFDF);
    CBitmap empty;
    VectorFile g;
    // A bitmap that was never created has no block of pixels to lock.
    EXPECT_EQ(WriteBmp(&g, &empty, FALSE), ERR_LOCKFAIL);
    TError err = nullptr;
    EXPECT_EQ(ReadBmp(nullptr, &err, FALSE), nullptr);
    EXPECT_EQ(err, ERR_NOBMPFILE);
}

// Damaged and unsupported files are refused with an error and no bitmap.
TEST(BmpFileTest, CorruptHeadersAreRefused) {
    // The sound file has 54 bytes of headers, 8 colours in 32 bytes and 3 rows of 4 bytes: 98
    // bytes with the pixels at 86. The cases change one thing at a time, or two where needed. A
    // height of 3000, for instance, asks for 12000 bytes where there are 12.
    auto bmp = MakeBitmap(4, 3, PIXEL_KIND_8, -1, 8);
    const std::vector<BYTE> good = Written(bmp.get());
    struct Case {
        const char* what;
        void (*damage)(std::vector<BYTE>&);
        TError want; // null: any error
    } cases[] = {
        {"empty file", [](std::vector<BYTE>& d) { d.clear(); }, ERR_FILE_EOF},
        {"short file header", [](std::vector<BYTE>& d) { d.resize(10); }, ERR_FILE_EOF},
        {"short info header", [](std::vector<BYTE>& d) { d.resize(30); }, ERR_FILE_EOF},
        {"bad magic", [](std::vector<BYTE>& d) { d[0] = 'P'; }, ERR_BMP_BADFILEFORMAT},
        {"core header", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 14, 12); }, ERR_BMP_BADFILEFORMAT},
        {"huge info header", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 14, 0xFFFFFFF0); },
         ERR_BMP_BADFILEFORMAT},
        {"info header past the pixels", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 14, 200); },
         ERR_BMP_BADFILEFORMAT},
        {"run-length", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 30, 1); }, ERR_BMP_BADFILEFORMAT},
        {"bit fields", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 30, 3); }, ERR_BMP_BADFILEFORMAT},
        {"1 bit", [](std::vector<BYTE>& d) { d[28] = 1; }, ERR_GRAPHICS_BMPBADTYPE},
        {"4 bits", [](std::vector<BYTE>& d) { d[28] = 4; }, ERR_GRAPHICS_BMPBADTYPE},
        {"32 bits", [](std::vector<BYTE>& d) { d[28] = 32; }, ERR_GRAPHICS_BMPBADTYPE},
        {"zero width", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 18, 0); }, ERR_BMP_BADFILEFORMAT},
        {"negative width", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 18, DWORD(-4)); },
         ERR_BMP_BADFILEFORMAT},
        {"zero height", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 22, 0); }, ERR_BMP_BADFILEFORMAT},
        {"lowest height", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 22, 0x80000000); },
         ERR_BMP_BADFILEFORMAT},
        {"huge height", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 22, 100000); },
         ERR_BMP_BADFILEFORMAT},
        {"taller than the data", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 22, 3000); },
         ERR_BMP_BADFILEFORMAT},
        {"row wider than a stride",
         [](std::vector<BYTE>& d) {
             // 32767 pixels of 3 bytes need 98301 bytes a row, far more than a stride can hold.
             // The width alone would be accepted, so the error is about the parameters and not the
             // file format.
             StoreLE32(d.data() + 18, 32767);
             d[28] = 24;
         },
         ERR_BADPARAMS},
        {"pixel offset inside the headers", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 10, 20); },
         ERR_BMP_BADFILEFORMAT},
        {"pixel offset past the end", [](std::vector<BYTE>& d) { StoreLE32(d.data() + 10, 0x7FFFFFFF); },
         ERR_BMP_BADFILEFORMAT},
        {"truncated pixels", [](std::vector<BYTE>& d) { d.pop_back(); }, ERR_BMP_BADFILEFORMAT},
        {"truncated colour table", [](std::vector<BYTE>& d) { d.resize(60); }, ERR_BMP_BADFILEFORMAT},
    };
    for (const Case& c : cases) {
        // The damage is done to a fresh copy, so the cases do not add up.
        std::vector<BYTE> d = good;
        c.damage(d);
        VectorFile f(d);
        TError err = nullptr;
        CBitmap* read = ReadBmp(&f, &err, FALSE);
        EXPECT_EQ(read, nullptr) << c.what;
        // Frees a bitmap returned against expectation; deleting null does nothing.
        delete read;
        EXPECT_EQ(err, c.want) << c.what << ": " << (err ? err : "no error");
    }
}

TEST(BmpFileTest, ColourTableIsCappedAt256Entries) {
    // A gap of 300 entries between the headers and the pixels: 256 are read.
    auto bmp = MakeBitmap(2, 2, PIXEL_KIND_8, 1, 0);
    std::vector<BYTE> pixels(8);
    {
        CHandleLock lock(bmp->GetBitsHandle());
        std::copy(lock.Get(), lock.Get() + 8, pixels.begin());
    }
    std::vector<BYTE> d = Written(bmp.get());
    // 300 entries of 4 bytes push the pixels back by 1200 bytes. The size field at offset 2 keeps
    // its old value, and the file is read all the same.
    d.insert(d.begin() + 54, 300 * 4, BYTE(9));
    StoreLE32(d.data() + 10, 54 + 1200);
    VectorFile f(d);
    TError err = nullptr;
    std::unique_ptr<CBitmap> back(ReadBmp(&f, &err, FALSE));
    ASSERT_NE(back, nullptr) << err;
    ASSERT_NE(back->GetPalette(), nullptr);
    EXPECT_EQ(back->GetPalette()->GetCount(), 256u);
    // The 44 entries that are not read have to be skipped: the pixels are found by the offset in
    // the header and not where reading of the colours stopped.
    EXPECT_EQ(back->GetPixel(1, 1), bmp->GetPixel(1, 1));
}

// Files by path for the entry-point table: opened for reading when they
// exist, created by mode 15; their bytes are stored back when closed.
std::map<std::string, std::vector<BYTE>>& Store() {
    // Created on first use and shared by the tests of one run, so a test that uses it clears it
    // before and after.
    static std::map<std::string, std::vector<BYTE>> store;
    return store;
}

// Stands in for a file on disk: it works on its own copy of the bytes and puts them into the store
// under its path when destroyed. Until then the store shows the old contents, so a writer that
// forgot to close its file would be noticed.
class StoredFile : public VectorFile {
public:
    StoredFile(std::string path, std::vector<BYTE> bytes)
        : VectorFile(std::move(bytes)), m_path(std::move(path)) {}
    ~StoredFile() override { Store()[m_path] = data; }

private:
    std::string m_path;
};

CFile* OpenStored(const char* path, DWORD mode, TError* error) {
    auto it = Store().find(path);
    // Creation starts from no bytes whether or not the path is known, so this comes before the
    // check for a missing file.
    if (mode == FILEMODE_CREATE_RW)
        return new StoredFile(path, {});
    if (it == Store().end()) {
        *error = ERR_FILE_FILENOTFOUND;
        return nullptr;
    }
    return new StoredFile(path, it->second);
}

TEST(BmpFileTest, ByPathThroughTheFileSystem) {
    // With the open function replaced no root table is needed, and the path arrives whole, with
    // IMAGES still in front.
    GetVfsEntryPoints().pfnOpen = OpenStored;
    Store().clear();
    auto bmp = MakeBitmap(3, 2, PIXEL_KIND_24, 1, 0);
    EXPECT_EQ(WriteBmpFile("IMAGES\\test.bmp", bmp.get(), FALSE), nullptr);
    // The bytes are in the store just because WriteBmpFile has closed its file by the time it
    // returns.
    EXPECT_EQ(Store()["IMAGES\\test.bmp"], Written(bmp.get()));
    TError err = ERR_UNKNOWN;
    std::unique_ptr<CBitmap> back(ReadBmpFile("IMAGES\\test.bmp", &err, FALSE));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(err, nullptr);
    EXPECT_EQ(back->GetPixel(2, 1), bmp->GetPixel(2, 1));
    EXPECT_EQ(ReadBmpFile("IMAGES\\none.bmp", &err, FALSE), nullptr);
    EXPECT_EQ(err, ERR_FILE_FILENOTFOUND);
    // Puts the usual functions back, or later tests would open files from the store.
    ResetVfsEntryPoints();
    Store().clear();
}

TEST(BmpFileTest, ByPathOnDisk) {
    CTempFolder tmp;
    ASSERT_EQ(InitRootTable(32), 0);
    ASSERT_EQ(InitDiskService(), nullptr);
    auto bmp = MakeBitmap(5, 4, PIXEL_KIND_8, -1, 256);
    // The folder is made as IMAGES, written to as Images and read from as images, with backslashes
    // mixed in: the disk service has to find it under each spelling.
    const std::string path = tmp.Dir() + "Images\\Pic.bmp";
    tmp.MakeDir("IMAGES");
    EXPECT_EQ(WriteBmpFile(path.c_str(), bmp.get(), FALSE), nullptr);
    const std::vector<BYTE> want = Written(bmp.get());
    EXPECT_EQ(tmp.Read("IMAGES/Pic.bmp"), std::string(want.begin(), want.end()));
    TError err = ERR_UNKNOWN;
    std::unique_ptr<CBitmap> back(ReadBmpFile((tmp.Dir() + "images\\PIC.BMP").c_str(), &err, FALSE));
    ASSERT_NE(back, nullptr) << err;
    EXPECT_EQ(back->GetPixel(4, 3), bmp->GetPixel(4, 3));
    EXPECT_EQ(ReadBmpFile((tmp.Dir() + "missing.bmp").c_str(), &err, FALSE), nullptr);
    EXPECT_NE(err, nullptr);
    DoneDiskService();
    DoneRootTable();
}

// A picture of its own written over an older one is either the old or the
// new one, whole, wherever its write stops; a failed write says so and keeps
// the old one.
TEST(BmpFileTest, AWholeFilePictureIsOldOrNewWhereverItsWriteStops) {
    CTempFolder tmp;
    ASSERT_EQ(InitRootTable(32), 0);
    ASSERT_EQ(InitDiskService(), nullptr);
    // The two pictures differ in size and kind, giving files of 54 + 36 = 90 and 66 + 140 = 206
    // bytes. A mixture of both could not pass for either.
    auto older = MakeBitmap(4, 3, PIXEL_KIND_24, 1, 0);
    auto newer = MakeBitmap(9, 7, PIXEL_KIND_565, -1, 0);
    newer->PutPixel(1, 1, 0xF800);
    const std::vector<BYTE> oldBytes = Written(older.get());
    const std::vector<BYTE> newBytes = Written(newer.get());
    const std::string path = tmp.Dir() + "Shot.bmp";
    const auto onDisk = [&tmp] {
        const std::string read = tmp.Read("Shot.bmp");
        return std::vector<BYTE>(read.begin(), read.end());
    };
    // Lists everything in the folder, so a temporary file left beside the picture shows up.
    const auto names = [&tmp] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.Path()))
            found.push_back(entry.path().filename().string());
        return found;
    };
    int steps = 0;
    {
        ASSERT_EQ(WriteBmpFileWhole(path.c_str(), older.get(), FALSE), nullptr);
        // A run without a fault that counts the steps of one replacing write. It is made after the
        // old picture is written, so that write is not counted.
        CWriteFaults count(CWriteFaults::EFault::None, -1);
        ASSERT_EQ(WriteBmpFileWhole(path.c_str(), newer.get(), FALSE), nullptr);
        steps = count.Steps();
        EXPECT_EQ(onDisk(), newBytes);
        EXPECT_EQ(names(), std::vector<std::string>{"Shot.bmp"});
    }
    // Guards the loops below: with no steps counted they would run zero times and prove nothing.
    ASSERT_GE(steps, 3);
    for (const CWriteFaults::EFault fault : {CWriteFaults::EFault::Kill, CWriteFaults::EFault::Fail}) {
        for (int at = 0; at < steps; ++at) {
            SCOPED_TRACE(testing::Message()
                         << (fault == CWriteFaults::EFault::Kill ? "killed" : "failed") << " at step " << at);
            // Puts the old picture back before each fault, outside the block that holds the fault,
            // so this write is not disturbed.
            ASSERT_EQ(WriteBmpFileWhole(path.c_str(), older.get(), FALSE), nullptr);
            TError result = nullptr;
            bool killed = false;
            {
                // The fault is in force while this object lives. The block ends before the folder
                // is examined and before the next pass writes again.
                CWriteFaults faults(fault, at);
                try {
                    result = WriteBmpFileWhole(path.c_str(), newer.get(), FALSE);
                } catch (const TWriteKilled&) {
                    // A kill leaves the writer by an exception and gives no result, while a
                    // failing step comes back as an error in the result.
                    killed = true;
                }
                // Without this a step that was never reached would pass as a success.
                EXPECT_TRUE(faults.Hit());
            }
            EXPECT_EQ(killed, fault == CWriteFaults::EFault::Kill);
            const std::vector<BYTE> found = onDisk();
            // After a kill either picture is right, depending on whether the new file had already
            // taken its place. A reported failure is held to more: the old picture must still be
            // there, with nothing beside it.
            EXPECT_TRUE(found == oldBytes || found == newBytes) << found.size() << " bytes";
            if (fault == CWriteFaults::EFault::Fail) {
                EXPECT_NE(result, nullptr);
                EXPECT_EQ(found, oldBytes);
                EXPECT_EQ(names(), std::vector<std::string>{"Shot.bmp"});
            }
            // The next start clears what a kill left.
            VfsRemoveWriteLeftovers(tmp.Dir().c_str());
            EXPECT_EQ(names(), std::vector<std::string>{"Shot.bmp"});
        }
    }
    DoneDiskService();
    DoneRootTable();
}

} // namespace
