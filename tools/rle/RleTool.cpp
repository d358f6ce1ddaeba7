// rlewrite: turns an uncompressed .bmp (8-bit with palette, 16-bit 5-5-5 or
// 24-bit) into a run-length image file. Pixels equal to the colour key are
// transparent.
//
//   rlewrite input.bmp output.rle [key] [columns rows] [-shadow]
#include "tools/rle/RleWriter.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::uint32_t Get(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint32_t(b[at + i]) << (8 * i);
    return v;
}

// Reads the picture; false with a message on anything it cannot take.
bool ReadBmp(const std::vector<std::uint8_t>& b, TRleWriterImage* image, std::string* error) {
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
    const std::int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (infoSize < 40 || compression != 0 || width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) {
        *error = "unsupported bitmap header";
        return false;
    }
    if (bits != 8 && bits != 16 && bits != 24) {
        *error = "only 8, 16 and 24-bit bitmaps are taken";
        return false;
    }
    const int bytes = bits / 8;
    const std::size_t stride = (std::size_t(width) * bytes + 3) & ~std::size_t(3);
    if (offset > b.size() || stride * std::size_t(height) > b.size() - offset) {
        *error = "bitmap file is truncated";
        return false;
    }
    image->width = width;
    image->height = height;
    image->kind = bits == 8 ? 1 : bits == 16 ? 3 : 4;
    if (bits == 8) {
        const std::size_t table = 14 + std::size_t(infoSize);
        const std::size_t entries = offset > table ? std::min<std::size_t>((offset - table) / 4, 256) : 0;
        for (std::size_t i = 0; i < entries; ++i)
            image->palette.push_back(Get(b, table + i * 4, 4) & 0xFFFFFF);
    }
    image->pixels.resize(std::size_t(width) * height);
    for (std::int32_t y = 0; y < height; ++y) {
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
        if (std::strcmp(argv[i], "-shadow") == 0)
            shadow = true;
        else
            args.push_back(argv[i]);
    }
    if (args.size() != 2 && args.size() != 3 && args.size() != 5) {
        std::fprintf(stderr, "usage: rlewrite input.bmp output.rle [key] [columns rows] [-shadow]\n");
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "rlewrite: cannot open %s\n", args[0].c_str());
        return 1;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TRleWriterImage image;
    std::string error;
    if (!ReadBmp(bytes, &image, &error)) {
        std::fprintf(stderr, "rlewrite: %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    if (args.size() >= 3) {
        const long key = std::strtol(args[2].c_str(), nullptr, 0);
        for (std::int32_t& p : image.pixels)
            if (p == key)
                p = -1;
    }
    if (args.size() == 5) {
        image.columns = std::atoi(args[3].c_str());
        image.rows = std::atoi(args[4].c_str());
    }
    if (shadow) {
        image.kind = 7;
        image.palette.clear();
    }
    if (!WriteRleFile(args[1].c_str(), image)) {
        std::fprintf(stderr, "rlewrite: cannot write %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}
