// Speed of the run-length blitters: a screen's worth of 64 x 64 sprites drawn
// into a 1024 x 768 16-bit bitmap, in pixels per second, beside a plain memcpy
// of the same number of pixels.
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/GraphicsSettings.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/MemoryDC.h"
#include "engine/graphics/Palette.h"
#include "engine/graphics/RleBlitters.h"
#include "engine/graphics/RleData.h"
#include "tools/rle/RleWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kSprite = 64;
constexpr std::int64_t kScreenPixels = std::int64_t(kScreenWidth) * kScreenHeight;

// A 64 x 64 sprite: solid (shape 0) or a disc with a ragged edge and a few
// holes, as unit pictures are (shape 1).
void MakeSprite(RleData* data, int kind, int shape) {
    TRleWriterImage image;
    image.kind = kind;
    image.width = kSprite;
    image.height = kSprite;
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            const int dx = x - 32, dy = y - 32;
            const bool opaque =
                shape == 0 || (dx * dx + dy * dy < 30 * 30 + (x * 7 % 40) && (x + y) % 23 != 0);
            const std::int32_t value =
                kind == PIXEL_KIND_8 ? (x * 3 + y) & 0xFF : (x * 977 + y * 131) & 0xFFFF;
            image.pixels.push_back(opaque ? value : -1);
        }
    }
    std::vector<std::uint8_t> runs = EncodeRleRuns(image);
    data->SetRuns(kSprite, kSprite, kind, runs.data(), DWORD(runs.size()));
    if (kind == PIXEL_KIND_8) {
        data->pPalette = new CPalette;
        data->pPalette->SetSize(256);
        for (DWORD i = 0; i < 256; ++i) {
            DWORD e = (i * 2654435761u) & 0xFFFFFF;
            data->pPalette->SetEntry(i, &e);
        }
        data->pPalette->Build565Table();
    }
}

// state.range(0): 0 copy, 1 colour table, 2 translucent; range(1): sprite shape.
void BM_RleScreen(benchmark::State& state) {
    ResetGraphicsSettings();
    InitGraphics();
    const int mode = int(state.range(0));
    RleData sprite;
    MakeSprite(&sprite, mode == 1 ? PIXEL_KIND_8 : PIXEL_KIND_565, int(state.range(1)));
    sprite.pTable = GetRleTable(mode == 2 ? RLE_TABLE_TRANSLUCENT : RLE_TABLE_PLAIN);
    CBitmap screen;
    screen.Create(kScreenWidth, kScreenHeight, PIXEL_KIND_565, nullptr, 1, 0);
    CMemoryDC dc(&screen);
    for (auto _ : state) {
        for (int y = 0; y < kScreenHeight; y += kSprite)
            for (int x = 0; x < kScreenWidth; x += kSprite)
                sprite.Draw(&dc, x, y, kSprite, kSprite, 0, 0, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScreenPixels);
    state.SetLabel(mode == 0 ? "copy" : mode == 1 ? "colour table" : "translucent");
    DoneGraphics();
}
BENCHMARK(BM_RleScreen)->ArgsProduct({{0, 1, 2}, {0, 1}});

// The yardstick: memcpy of the same number of 16-bit pixels.
void BM_MemcpyScreen(benchmark::State& state) {
    std::vector<std::uint16_t> from(kScreenPixels, 0x1234), to(kScreenPixels);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), std::size_t(kScreenPixels) * 2);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScreenPixels);
}
BENCHMARK(BM_MemcpyScreen);

} // namespace

BENCHMARK_MAIN();
