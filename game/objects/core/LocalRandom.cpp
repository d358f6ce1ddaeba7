/*
 * Wraps one generator that is seeded with kLocalRandomSeed on first use, so draws made before
 * SeedLocalRandom follow a fixed sequence.
 */
#include "game/objects/core/LocalRandom.h"

#include "engine/core/Rnd.h"

namespace {

CParityRnd& Generator() {
    static CParityRnd generator = [] {
        CParityRnd seeded;
        seeded.SetSeed(kLocalRandomSeed);
        return seeded;
    }();
    return generator;
}

} // namespace

void SeedLocalRandom(std::uint32_t seed) {
    Generator().SetSeed(seed);
}

std::int32_t GetLocalRandom(std::int32_t lo, std::int32_t hi) {
    return Generator().Get(lo, hi);
}
