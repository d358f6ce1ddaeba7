// rlewrite: turns an uncompressed .bmp (8-bit with palette, 16-bit 5-5-5 or
// 24-bit) into a run-length image file. Pixels equal to the colour key are
// transparent.
//
//   rlewrite input.bmp output.rle [key] [columns rows] [-shadow]
#include "tools/common/ToolInput.h"
#include "tools/rle/RleWriter.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: rlewrite input.bmp output.rle [key] [columns rows] [-shadow]\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "rlewrite: %s\n", message.c_str());
    return 1;
}

// Puts together a little-endian number of up to four bytes: 0x34 0x12 gives 0x1234. It does no
// bounds check, so ReadBmp compares sizes with the file before reading.
std::uint32_t Get(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint32_t(b[at + i]) << (8 * i);
    return v;
}

// Reads the picture; false with a message on anything it cannot take.
bool ReadBmp(const std::vector<std::uint8_t>& b, TRleWriterImage* image, std::string* error) {
    // 54 bytes are the 14-byte file header and the 40-byte info header, which covers the fixed
    // fields read below.
    if (b.size() < 54 || !((b[0] == 'B' && b[1] == 'M') || (b[0] == 'M' && b[1] == 'B'))) {
        *error = "not a bitmap file";
        return false;
    }
    const std::uint32_t offset = Get(b, 10, 4);
    const std::uint32_t infoSize = Get(b, 14, 4);
    const std::int32_t width = std::int32_t(Get(b, 18, 4));
    const std::int32_t rawHeight = std::int32_t(Get(b, 22, 4));
    const int bits = int(Get(b, 28, 2));
    const std::uint32_t compression = Get(b, 30, 4);
    // A negative height marks a picture whose rows are stored from the top down; the sign is used
    // again when the rows are copied.
    const std::int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    // The size limit of 0x7FFF is the one the writer's Valid applies as well.
    if (infoSize < 40 || compression != 0 || width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) {
        *error = "unsupported bitmap header";
        return false;
    }
    if (bits != 8 && bits != 16 && bits != 24) {
        *error = "only 8, 16 and 24-bit bitmaps are taken";
        return false;
    }
    const int bytes = bits / 8;
    // Bitmap rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and a
    // stride of 16.
    const std::size_t stride = (std::size_t(width) * bytes + 3) & ~std::size_t(3);
    // The offset is tested first so that the subtraction cannot wrap. Passing this check keeps the
    // pixel reads below inside the file.
    if (offset > b.size() || stride * std::size_t(height) > b.size() - offset) {
        *error = "bitmap file is truncated";
        return false;
    }
    image->width = width;
    image->height = height;
    // These kinds must agree with BytesPerPixel in the writer, which gives 1, 2 and 3 bytes for
    // them.
    image->kind = bits == 8 ? 1 : bits == 16 ? 3 : 4;
    if (bits == 8) {
        const std::size_t table = 14 + std::size_t(infoSize);
        // The entry count comes from the space between the headers and the pixels, not from the
        // header's colour count. With pixels at 1078 and a table at 54 it is 1024 / 4 = 256. As
        // the table ends by the pixel offset, its reads stay inside the file.
        const std::size_t entries = offset > table ? std::min<std::size_t>((offset - table) / 4, 256) : 0;
        for (std::size_t i = 0; i < entries; ++i)
            image->palette.push_back(Get(b, table + i * 4, 4) & 0xFFFFFF);
    }
    image->pixels.resize(std::size_t(width) * height);
    for (std::int32_t y = 0; y < height; ++y) {
        // Bottom-up files are flipped: at height 3, picture row 0 comes from file row 2.
        const std::int32_t fileRow = rawHeight < 0 ? y : height - 1 - y;
        const std::size_t row = offset + std::size_t(fileRow) * stride;
        for (std::int32_t x = 0; x < width; ++x)
            image->pixels[std::size_t(y) * width + x] =
                std::int32_t(Get(b, row + std::size_t(x) * bytes, bytes));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool shadow = false;
    for (int i = 1; i < argc; ++i) {
        // Taken out wherever it stands, so the argument counts below see only the positional ones.
        if (std::strcmp(argv[i], "-shadow") == 0)
            shadow = true;
        else
            args.push_back(argv[i]);
    }
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::printf("%s", kUsage);
        return 0;
    }
    // Four arguments are refused because columns and rows go together, and they can follow only a
    // key.
    if (args.size() != 2 && args.size() != 3 && args.size() != 5) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    tool::Bytes bytes;
    std::string error;
    if (!tool::ReadFile(args[0], &bytes, &error))
        return Fail(error);
    TRleWriterImage image;
    if (!ReadBmp(bytes, &image, &error))
        return Fail("\"" + args[0] + "\": " + error);
    if (args.size() >= 3) {
        // The key is a pixel value of the picture's own kind: a palette
        // index, a 5-5-5 colour or a 24-bit colour.
        const std::int64_t maxKey = image.kind == 1 ? 0xFF : image.kind == 3 ? 0x7FFF : 0xFFFFFF;
        std::int64_t key = 0;
        if (!tool::ParseInteger(args[2], "the colour key", 0, maxKey, &key, &error))
            return Fail(error);
        // The encoder treats negative values as transparent, and -1 can never be a pixel read from
        // these depths. Without a key the whole picture stays opaque.
        for (std::int32_t& p : image.pixels)
            if (p == key)
                p = -1;
    }
    // The grid is only recorded for the header; the pixels are not cut up. The limit of 255
    // matches the writer's own check.
    if (args.size() == 5) {
        std::int64_t columns = 1;
        std::int64_t rows = 1;
        if (!tool::ParseInteger(args[3], "the number of columns", 1, 255, &columns, &error) ||
            !tool::ParseInteger(args[4], "the number of rows", 1, 255, &rows, &error))
            return Fail(error);
        image.columns = static_cast<int>(columns);
        image.rows = static_cast<int>(rows);
    }
    // Has to come after the key step, which needs the original kind to choose its range. Kind 7
    // stores no pixel bytes, only the run lengths, so the palette has no use.
    if (shadow) {
        image.kind = 7;
        image.palette.clear();
    }
    // False covers both an image the encoder refuses and a file that could not be written.
    if (!WriteRleFile(args[1].c_str(), image))
        return Fail("\"" + args[1] + "\" cannot be written");
    return 0;
}
