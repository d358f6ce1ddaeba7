// Speed of the palette tables and of blits through the row converters.
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"

#include <benchmark/benchmark.h>

namespace {

// Returns a palette made with new. BM_BuildInverseTable deletes its own after each build; BM_Blit
// hands its palettes to the bitmaps' Create.
CPalette* MakePalette() {
    CPalette* pal = new CPalette;
    pal->SetSize(256);
    for (DWORD i = 0; i < 256; ++i) {
        // The multiplier is odd, so the low 24 bits differ for all 256 entries: 0 gives 0 and 1
        // gives 0x3779B1.
        DWORD e = (i * 2654435761u) & 0xFFFFFF;
        pal->SetEntry(i, &e);
    }
    return pal;
}

void FillBitmap(CBitmap& bmp) {
    for (int y = 0; y < bmp.GetHeight(); ++y)
        for (int x = 0; x < bmp.GetWidth(); ++x)
            bmp.PutPixel(x, y, DWORD(x * 31 + y * 17));
}

void BM_BuildInverseTable(benchmark::State& state) {
    for (auto _ : state) {
        // A new palette for each iteration keeps a build from finding tables left by the last one.
        // Its creation and deletion are therefore part of the measured time.
        CPalette* pal = MakePalette();
        if (state.range(0))
            pal->BuildCellLists();
        pal->BuildInverseTable();
        delete pal;
    }
}
BENCHMARK(BM_BuildInverseTable)->Arg(0)->Arg(1);

// Source kind x 8 + destination kind.
void BM_Blit(benchmark::State& state) {
    // Undoes the packing of the two kinds: 1 * 8 + 6 = 14 gives source 14 / 8 = 1 and destination
    // 14 % 8 = 6. This holds only while kinds stay below 8.
    const int srcKind = int(state.range(0) / 8);
    const int dstKind = int(state.range(0) % 8);
    CBitmap src, dst;
    src.Create(640, 480, srcKind, srcKind == PIXEL_KIND_8 ? MakePalette() : nullptr, 1, 0);
    dst.Create(640, 480, dstKind, dstKind == PIXEL_KIND_8 ? MakePalette() : nullptr, -1, 0);
    FillBitmap(src);
    CMemoryDC dc(&dst);
    const DWORD key = state.range(1) ? 5 : COLOR_KEY_NONE;
    for (auto _ : state)
        dc.Blit(&src, 0, 0, 640, 480, 0, 0, key, nullptr);
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_Blit)
    ->Args({1 * 8 + 1, 0})
    ->Args({1 * 8 + 1, 1})
    ->Args({1 * 8 + 6, 0})
    ->Args({3 * 8 + 3, 0})
    ->Args({3 * 8 + 1, 0})
    ->Args({4 * 8 + 5, 0})
    ->Args({4 * 8 + 1, 1});

// Each line starts above the bitmap at y = -20 and ends below it at y = 500, so the parts outside
// are in the measured work. One iteration is a hundred lines.
void BM_DrawLine(benchmark::State& state) {
    CBitmap dst;
    dst.Create(640, 480, PIXEL_KIND_565, nullptr, 1, 0);
    CMemoryDC dc(&dst);
    for (auto _ : state)
        for (int i = 0; i < 100; ++i)
            dc.DrawLine(-50 + i, -20, 700 - i * 3, 500, 0xFFFF, 0xF0F0);
}
BENCHMARK(BM_DrawLine);

} // namespace

BENCHMARK_MAIN();
