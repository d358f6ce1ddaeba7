/*
 * Keeps one generator and an optional trace hook in a function-local static, and sends draws,
 * state access and saving through it. Loading reads the tag and the state before it touches the
 * generator, so a failed load leaves the sequence where it was.
 */
#include "game/objects/core/GameRandom.h"

#include "engine/core/Rnd.h"
#include "game/objects/core/SaveFields.h"

namespace {

const std::uint32_t kRandomChunkTag = MakeChunkTag("rand");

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
    // The trace hook stays installed when the sequence restarts.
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
    // The hook runs after the draw, so GetGameRandomState called from it gives the state for the
    // next number. A call with hi <= lo reaches the hook too, although the generator does not
    // move.
    if (m.trace)
        m.trace(tag, result, m.traceContext);
    return result;
}

void SetGameRandomTrace(TGameRandomTrace trace, void* context) {
    TGameRandomModule& m = Module();
    m.trace = trace;
    m.traceContext = trace ? context : nullptr;
}

TGameRandomTrace GetGameRandomTrace() {
    return Module().trace;
}

std::uint32_t GetGameRandomState() {
    return Module().generator.GetSeed();
}

void SetGameRandomState(std::uint32_t state) {
    Module().generator.SetSeed(state);
}

int SaveGameRandom(CSaveWriter& writer) {
    WriteSaveU32(writer, kRandomChunkTag);
    WriteSaveU32(writer, GetGameRandomState());
    return kSaveOk;
}

int LoadGameRandom(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kRandomChunkTag)
        return kLoadWrongTag;
    const std::uint32_t state = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    SetGameRandomState(state);
    return kLoadOk;
}
