// The main view's painting on the memory terminal (1024 x 768, 16 bits) over
// the starter map "Eight Realms" with its eight armies, the whole map
// explored so that every cell is drawn:
//   FullRepaint        every block of the view dirty, one repaint pass
//   UnitMovedFrame     one soldier in view moves two pixels, one pass
//   FrameMemcpy        a memcpy of one whole 1024 x 768 frame, the reference
// Reported besides the time: the painted rectangles and draw-list nodes.
#include "tests/support/HeadlessGame.h"

#include "engine/graphics/Bitmap.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/display/MemoryTerminal.h"
#include "game/platform/windows/Desktop.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/InGameInterface.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct TViewRig {
    std::unique_ptr<CHeadlessGame> game;
    CWndMsgQueue* queue = nullptr;
    CMemoryTerminal* terminal = nullptr;
    CGameViewServices services;
    CGameView* view = nullptr;
    CWVisualObject* mover = nullptr;
    bool ready = false;

    TViewRig() {
        game = std::make_unique<CHeadlessGame>(8);
        if (!game->IsReady() || game->StartMap("Eight Realms") != 0)
            return;
        queue = new CWndMsgQueue(100, 10);
        terminal = new CMemoryTerminal(queue, kWidth, kHeight, PIXEL_KIND_565);
        COSWindow* window = terminal->CreateWindow();
        window->SetBackBuffer(PIXEL_KIND_565);
        window->Open();
        auto* desktop = new CDesktop(window);
        // Every corner explored by every player.
        const int size = GetMapSize();
        for (int y = 0; y <= size; ++y)
            for (int x = 0; x <= size; ++x)
                SetSightCorner(x, y, GetSightCorner(x, y) | kExploredBits);
        SetViewServices(&services);
        const TRect rect{0, 0, kWidth - 1, kHeight - 1};
        view = new CGameView(desktop, &rect);
        view->RefreshBlocks();
        // The view over the first army.
        const std::vector<CWVisualObject*> soldiers = game->Soldiers(1);
        if (soldiers.empty())
            return;
        mover = soldiers.front();
        view->ScrollTo(mover->pixelX, mover->pixelY, true, true);
        view->Repaint(false);
        ready = true;
    }
    ~TViewRig() {
        delete view;
        SetViewServices(nullptr);
        game.reset();
        delete terminal;
        delete queue;
    }
};

TViewRig& Rig() {
    static TViewRig rig;
    return rig;
}

int DrawNodes(const CGameView& view) {
    int nodes = 0;
    for (const TViewNode* n = view.GetFirstNode(); n; n = n->next)
        ++nodes;
    return nodes;
}

void FullRepaint(benchmark::State& state) {
    TViewRig& rig = Rig();
    if (!rig.ready) {
        state.SkipWithError("no game");
        return;
    }
    for (auto _ : state) {
        rig.view->InvalidateViewArea(0, 0, 0, 0);
        rig.view->Repaint(false);
    }
    state.counters["rects"] = rig.view->GetLastPaintCount();
    state.counters["nodes"] = DrawNodes(*rig.view);
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond);

void UnitMovedFrame(benchmark::State& state) {
    TViewRig& rig = Rig();
    if (!rig.ready) {
        state.SkipWithError("no game");
        return;
    }
    const std::int16_t x = rig.mover->pixelX;
    const std::int16_t y = rig.mover->pixelY;
    int step = 0;
    for (auto _ : state) {
        rig.mover->SetPixelPosition(static_cast<std::int16_t>(x + ((++step & 1) ? 2 : 0)), y);
        rig.view->Repaint(false);
    }
    rig.mover->SetPixelPosition(x, y);
    rig.view->Repaint(false);
    state.counters["rects"] = rig.view->GetLastPaintCount();
}
BENCHMARK(UnitMovedFrame)->Unit(benchmark::kMillisecond);

void FrameMemcpy(benchmark::State& state) {
    std::vector<std::uint16_t> from(std::size_t(kWidth) * kHeight, 0x1234);
    std::vector<std::uint16_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FrameMemcpy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
