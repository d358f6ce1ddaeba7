// Presents frames of a 1024 x 768 back bitmap through the SDL terminal under
// the window system's offscreen driver (set here unless the caller chose
// another), and reports frames per second (items_per_second) and the pixels
// shown per second. "Time" is the wall time of one present, "CPU" this
// process's processor time; in a real window the difference is mostly the
// wait for the display server. To present into an X window:
//
//   DISPLAY=:N SDL_VIDEODRIVER=x11 bench_display
//
// and, beside it, SDL_RENDER_DRIVER=opengl (or software) to time a renderer
// of one's choice: the program keeps a renderer chosen that way.
//
//   FullFrame/kind      a whole-window present of a back bitmap of that pixel
//                       kind (3 5-5-5, 6 5-6-5, 1 8-bit through the palette)
//   DirtyRects          sixteen 64 x 64 rectangles of a 5-6-5 back bitmap
//   Windowed565         a whole-window present of the windowed terminal
//   FullFrameWaiting    FullFrame/6 with presents waiting for the retrace
#include "game/platform/display/SDLTerminal.h"

#include "engine/graphics/Bitmap.h"
#include "engine/graphics/Palette.h"
#include "game/platform/support/MsgHeap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A terminal with one open 1024 x 768 window whose back bitmap holds a pattern.
class CBenchScreen {
public:
    CBenchScreen(bool fullScreen, int kind, bool waitForRetrace) {
        terminal.reset(fullScreen ? CreateDXTerminal(&queue, 0) : CreateOSTerminal(&queue));
        if (!terminal)
            return;
        terminal->SetOption(TOPT_FLIP, waitForRetrace ? 1 : 0);
        const WORD mode = FindMode(terminal.get(), kWidth, kHeight, kind);
        if (mode == NO_DISPLAY_MODE || !terminal->SetMode(mode))
            return;
        window = terminal->CreateWindow();
        if (!window)
            return;
        const TRect rect = {0, 0, kWidth - 1, kHeight - 1};
        window->SetRect(&rect, 1);
        if (window->SetBackBuffer(kind) != nullptr || window->Open() != nullptr)
            return;
        if (kind == PIXEL_KIND_8) {
            CPalette palette;
            palette.SetSize(256);
            for (DWORD i = 0; i < 256; ++i) {
                const DWORD entry = i * 0x010203u;
                palette.SetEntry(i, &entry);
            }
            window->SetPalette(&palette, 0, 0, 256);
        }
        CBitmap* back = window->GetBackBitmap();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                back->PutPixel(x, y, DWORD(x * 31 + y * 17));
        terminal->Pump();
        ready = true;
    }

    CMsgHeap queue{100, 10};
    std::unique_ptr<CTerminal> terminal;
    COSWindow* window = nullptr;
    bool ready = false;
};

void Present(benchmark::State& state, bool fullScreen, int kind, const TRect* rects, int count, int pixels,
             bool waitForRetrace = false) {
    CBenchScreen screen(fullScreen, kind, waitForRetrace);
    if (!screen.ready) {
        state.SkipWithError("the display cannot be used here");
        return;
    }
    for (auto _ : state)
        screen.window->Present(screen.window->GetDC(TRUE), rects, count);
    state.SetItemsProcessed(state.iterations());
    state.counters["pixels_per_second"] =
        benchmark::Counter(double(state.iterations()) * pixels, benchmark::Counter::kIsRate);
}

void FullFrame(benchmark::State& state) {
    Present(state, true, int(state.range(0)), nullptr, 0, kWidth * kHeight);
}
BENCHMARK(FullFrame)
    ->Arg(PIXEL_KIND_565)
    ->Arg(PIXEL_KIND_555)
    ->Arg(PIXEL_KIND_8)
    ->Unit(benchmark::kMillisecond);

void DirtyRects(benchmark::State& state) {
    TRect rects[16];
    for (int i = 0; i < 16; ++i) {
        const int x = (i % 4) * 250 + 10;
        const int y = (i / 4) * 180 + 20;
        rects[i] = {std::int16_t(x), std::int16_t(y), std::int16_t(x + 63), std::int16_t(y + 63)};
    }
    Present(state, true, PIXEL_KIND_565, rects, 16, 16 * 64 * 64);
}
BENCHMARK(DirtyRects)->Unit(benchmark::kMillisecond);

void Windowed565(benchmark::State& state) {
    Present(state, false, PIXEL_KIND_565, nullptr, 0, kWidth * kHeight);
}
BENCHMARK(Windowed565)->Unit(benchmark::kMillisecond);

// As the game's start-up leaves it, whole-window presents do not wait for the
// retrace; with the option set they ask to (the software renderer of the
// offscreen driver has no retrace to wait for).
void FullFrameWaiting(benchmark::State& state) {
    Present(state, true, PIXEL_KIND_565, nullptr, 0, kWidth * kHeight, true);
}
BENCHMARK(FullFrameWaiting)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
