/*
 * Encodes an image into rows of transparent gaps and opaque runs and wraps them in a headed file.
 * EncodeRleRuns checks the image and produces a table of row offsets followed by the runs;
 * BuildRleFile puts the header and palette before that, and WriteRleFile saves the result. An
 * empty vector is the failure sign passed along this chain. Numbers are stored low byte first.
 */
#include "tools/rle/RleWriter.h"

#include <cstdio>

namespace {

// 0 is a valid answer, for a kind that keeps only the shape; -1 marks an unknown kind and makes
// Valid refuse the image.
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

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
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
    // Reserves one 32-bit offset per row ahead of the runs. A valid image has at least one row, so
    // its result is never empty.
    out.resize(std::size_t(image.height) * 4);
    for (int y = 0; y < image.height; ++y) {
        // Offsets count from the start of the table itself: with two rows, the first row's runs
        // begin at 8.
        const std::uint32_t offset = std::uint32_t(out.size());
        for (int i = 0; i < 4; ++i)
            out[std::size_t(y) * 4 + i] = std::uint8_t(offset >> (8 * i));
        const std::int32_t* row = image.pixels.data() + std::size_t(y) * image.width;
        int x = 0;
        bool endsOpaque = false;
        while (x < image.width) {
            int gap = 0;
            while (x + gap < image.width && row[x + gap] < 0)
                ++gap;
            // A gap has one byte, so longer ones are split with empty runs: 600 becomes (255, 0),
            // (255, 0) and then 90 with the pixels that follow.
            while (gap > 255) {
                out.push_back(255);
                out.push_back(0);
                gap -= 255;
                x += 255;
            }
            x += gap;
            int count = 0;
            // Stops at 255 because the count is one byte as well. 300 opaque pixels become (0,
            // 255) and (0, 45), the second with no gap.
            while (x + count < image.width && row[x + count] >= 0 && count < 255)
                ++count;
            out.push_back(std::uint8_t(gap));
            out.push_back(std::uint8_t(count));
            for (int i = 0; i < count; ++i)
                for (int b = 0; b < bytes; ++b)
                    out.push_back(std::uint8_t(std::uint32_t(row[x + i]) >> (8 * b)));
            x += count;
            // A row that ends in transparent pixels closes with a count of 0, which already serves
            // as the empty run, so none is added.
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

// The fixed header takes 38 bytes, then come four per palette entry and the runs. With 256 entries
// the runs start at 38 + 1024 = 1062, and the row offsets are relative to that point.
std::vector<std::uint8_t> BuildRleFile(const TRleWriterImage& image) {
    std::vector<std::uint8_t> runs = EncodeRleRuns(image);
    std::vector<std::uint8_t> out;
    if (runs.empty())
        return out;
    Put32(out, 0);
    Put32(out, std::uint32_t(image.columns));
    Put32(out, std::uint32_t(image.rows));
    Put32(out, 0);
    out.push_back('R');
    out.push_back('L');
    out.push_back('E');
    out.push_back(0);
    Put16(out, std::uint32_t(image.width));
    Put16(out, std::uint32_t(image.height));
    Put16(out, std::uint32_t(image.kind));
    Put32(out, std::uint32_t(runs.size()));
    Put32(out, std::uint32_t(image.palette.size()));
    Put32(out, image.extra);
    for (std::uint32_t entry : image.palette)
        Put32(out, entry);
    out.insert(out.end(), runs.begin(), runs.end());
    return out;
}

bool WriteRleFile(const char* path, const TRleWriterImage& image) {
    std::vector<std::uint8_t> bytes = BuildRleFile(image);
    // Tested before fopen, which would empty an existing file even though there is nothing to
    // write.
    if (bytes.empty() || !path)
        return false;
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed after a short write too. Its
    // result counts because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}
