#include "tools/rle/RleWriter.h"

#include "engine/core/ByteOrder.h"

#include <cstdio>

namespace {

int BytesPerPixel(int kind) {
    switch (kind) {
    case 1:
        return 1;
    case 3:
    case 6:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    case 7:
        return 0;
    default:
        return -1;
    }
}

bool Valid(const TRleWriterImage& image) {
    return image.width > 0 && image.height > 0 && image.width <= 0x7FFF && image.height <= 0x7FFF &&
           BytesPerPixel(image.kind) >= 0 && image.columns > 0 && image.columns <= 255 && image.rows > 0 &&
           image.rows <= 255 && image.palette.size() <= 256 &&
           image.pixels.size() == std::size_t(image.width) * std::size_t(image.height);
}

} // namespace

std::vector<std::uint8_t> EncodeRleRuns(const TRleWriterImage& image) {
    std::vector<std::uint8_t> out;
    if (!Valid(image))
        return out;
    const int bytes = BytesPerPixel(image.kind);
    out.resize(std::size_t(image.height) * 4);
    for (int y = 0; y < image.height; ++y) {
        StoreLE32(out.data() + std::size_t(y) * 4, std::uint32_t(out.size()));
        const std::int32_t* row = image.pixels.data() + std::size_t(y) * image.width;
        int x = 0;
        bool endsOpaque = false;
        while (x < image.width) {
            int gap = 0;
            while (x + gap < image.width && row[x + gap] < 0)
                ++gap;
            while (gap > 255) {
                out.push_back(255);
                out.push_back(0);
                gap -= 255;
                x += 255;
            }
            x += gap;
            int count = 0;
            while (x + count < image.width && row[x + count] >= 0 && count < 255)
                ++count;
            out.push_back(std::uint8_t(gap));
            out.push_back(std::uint8_t(count));
            for (int i = 0; i < count; ++i) {
                out.resize(out.size() + std::size_t(bytes));
                StoreLEBytes(out.data() + out.size() - std::size_t(bytes), bytes, std::uint32_t(row[x + i]));
            }
            x += count;
            endsOpaque = count > 0;
        }
        // Readers take the header after every run: a row that ends on opaque
        // pixels ends with an empty one.
        if (endsOpaque) {
            out.push_back(0);
            out.push_back(0);
        }
    }
    return out;
}

std::vector<std::uint8_t> BuildRleFile(const TRleWriterImage& image) {
    std::vector<std::uint8_t> runs = EncodeRleRuns(image);
    std::vector<std::uint8_t> out;
    if (runs.empty())
        return out;
    ByteWriter w(out);
    w.U32(0);
    w.U32(std::uint32_t(image.columns));
    w.U32(std::uint32_t(image.rows));
    w.U32(0);
    w.Raw("RLE", 4);
    w.U16(std::uint16_t(image.width));
    w.U16(std::uint16_t(image.height));
    w.U16(std::uint16_t(image.kind));
    w.U32(std::uint32_t(runs.size()));
    w.U32(std::uint32_t(image.palette.size()));
    w.U32(image.extra);
    for (std::uint32_t entry : image.palette)
        w.U32(entry);
    w.Raw(runs.data(), runs.size());
    return out;
}

bool WriteRleFile(const char* path, const TRleWriterImage& image) {
    std::vector<std::uint8_t> bytes = BuildRleFile(image);
    if (bytes.empty() || !path)
        return false;
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
