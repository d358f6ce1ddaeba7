// Posts and dispatches a million timed messages across 10,000 objects through
// the command-thread manager, frame by frame (a frame every 40 ms of game
// time), and reports messages per second (items_per_second) with the peak
// memory of the scheduler: its record pool and its heap array.
//
//   PostThenDispatch  100 one-shot messages per object, posted at once with
//                     delays of up to 10 s, then dispatched until none is left
//   Repeating         one repeating message per object (periods 100-1099 ms),
//                     dispatched until a million deliveries have been made
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TimedObject.h"
#include "game/platform/support/DebugLog.h"
#include "game/platform/support/NamedPool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

constexpr std::uint32_t kObjects = 10000;
constexpr std::uint32_t kMessages = 1000000;
constexpr std::uint32_t kFrame = 40;

class CBenchSession : public CSessionServices {
public:
    std::uint32_t GetGameTime() override { return time; }
    std::uint32_t time = 0;
};

std::uint64_t g_delivered = 0;

class CBenchObject : public CTimedObject {
public:
    std::uint32_t OnMessage(TCmdThread*) override {
        ++g_delivered;
        return repeat;
    }
    std::uint32_t repeat = 0;
};

// Delays from a fixed sequence, the same on every run.
class CDelays {
public:
    std::uint32_t Next(std::uint32_t range) {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % range;
    }

private:
    std::uint32_t m_state = 12345;
};

void DiscardLog(const char*, void*) {}

// Installs the benchmark's session and silences the pool statistics.
class CBenchGame {
public:
    CBenchGame() {
        SetDebugLogSink(DiscardLog, nullptr);
        SetSessionServices(&session);
    }
    ~CBenchGame() {
        SetSessionServices(nullptr);
        SetDebugLogSink(nullptr, nullptr);
    }
    void RunFrame(CThreadManager& manager) {
        session.time += kFrame;
        manager.SetTime(session.time);
        manager.RunStep();
    }
    CBenchSession session;
};

// The scheduler's memory at its peak: records in use at their most, and the
// heap array as grown.
std::size_t PeakBytes(const CThreadManager& manager) {
    return GetThreadPool()->GetPeakBytesInUse() + manager.GetCapacity() * sizeof(TCmdThread*);
}

void PostThenDispatch(benchmark::State& state) {
    CBenchGame game;
    std::size_t peak = 0;
    for (auto _ : state) {
        if (CreateThreadManager() != 0) {
            state.SkipWithError("no thread manager");
            break;
        }
        CThreadManager& manager = *GetThreadManager();
        auto objects = std::make_unique<CBenchObject[]>(kObjects);
        game.session.time = 0;
        CDelays delays;
        for (std::uint32_t i = 0; i < kMessages; ++i)
            manager.PostMessage(&objects[i % kObjects], delays.Next(10000), 1, 0, i);
        while (manager.GetCount() != 0)
            game.RunFrame(manager);
        peak = std::max(peak, PeakBytes(manager));
        objects.reset();
        DestroyThreadManager();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMessages);
    state.counters["peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(PostThenDispatch)->Unit(benchmark::kMillisecond);

void Repeating(benchmark::State& state) {
    CBenchGame game;
    std::size_t peak = 0;
    for (auto _ : state) {
        if (CreateThreadManager() != 0) {
            state.SkipWithError("no thread manager");
            break;
        }
        CThreadManager& manager = *GetThreadManager();
        auto objects = std::make_unique<CBenchObject[]>(kObjects);
        game.session.time = 0;
        CDelays delays;
        for (std::uint32_t i = 0; i < kObjects; ++i) {
            objects[i].repeat = 100 + delays.Next(1000);
            manager.PostMessage(&objects[i], objects[i].repeat, 1, 0, i);
        }
        g_delivered = 0;
        while (g_delivered < kMessages)
            game.RunFrame(manager);
        peak = std::max(peak, PeakBytes(manager));
        objects.reset();
        DestroyThreadManager();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMessages);
    state.counters["peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(Repeating)->Unit(benchmark::kMillisecond);

} // namespace
