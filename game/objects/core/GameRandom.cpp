#include "game/objects/core/GameRandom.h"

#include "engine/core/Rnd.h"

namespace {

struct TGameRandomModule {
    CParityRnd generator;
    TGameRandomTrace trace = nullptr;
    void* traceContext = nullptr;
};

TGameRandomModule& Module() {
    static TGameRandomModule module;
    return module;
}

} // namespace

void InitGameRandom() {
    TGameRandomModule& m = Module();
    m.generator = CParityRnd();
    m.generator.SetSeed(kGameRandomSeed);
}

void DoneGameRandom() {
    TGameRandomModule& m = Module();
    m.generator = CParityRnd();
    m.trace = nullptr;
    m.traceContext = nullptr;
}

std::int32_t GetGameRandom(std::int32_t lo, std::int32_t hi, std::int32_t tag) {
    TGameRandomModule& m = Module();
    const std::int32_t result = m.generator.Get(lo, hi);
    if (m.trace)
        m.trace(tag, result, m.traceContext);
    return result;
}

void SetGameRandomTrace(TGameRandomTrace trace, void* context) {
    TGameRandomModule& m = Module();
    m.trace = trace;
    m.traceContext = trace ? context : nullptr;
}
