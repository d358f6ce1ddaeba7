// Writer of run-length image files (.rle): turns a picture given pixel by
// pixel into the row table and runs, and wraps them with the file header and
// palette. Used by the content tools and by the tests.
#pragma once

#include <cstdint>
#include <vector>

// One picture: every frame stacked vertically, column by column of the frame
// grid. A pixel of -1 is transparent; any other value is an opaque pixel of
// the picture's kind (palette index, 16-bit pixel, 0xRRGGBB ...). For the
// shadow kind (7) only opacity counts.
struct TRleWriterImage {
    int width = 0;
    int height = 0; // all frames together
    int kind = 1;
    int columns = 1;
    int rows = 1;
    std::uint32_t extra = 0;
    std::vector<std::uint32_t> palette; // entries blue | green << 8 | red << 16
    std::vector<std::int32_t> pixels;   // width x height, row by row
};

// The run data: one 32-bit offset per row, then the rows. Gaps and runs longer
// than 255 pixels are split. Empty when the picture is malformed.
std::vector<std::uint8_t> EncodeRleRuns(const TRleWriterImage& image);
// The whole file. Empty when the picture is malformed.
std::vector<std::uint8_t> BuildRleFile(const TRleWriterImage& image);
// Writes BuildRleFile's bytes to a host file; false on any failure.
bool WriteRleFile(const char* path, const TRleWriterImage& image);
