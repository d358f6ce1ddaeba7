// The local random sequence: for choices that only this machine makes and
// that change nothing of the game's state (which variant of a sound plays,
// a look of the interface). It is a generator of its own beside the game's
// sequence (GameRandom.h) and never feeds the simulation: one machine may
// draw here and another not without the two going out of step, whereas a
// draw from the game's sequence on one machine only would put it out of step
// with the others.
#pragma once

#include <cstdint>

constexpr std::uint32_t kLocalRandomSeed = 1;

// Starts the local sequence at `seed`.
void SeedLocalRandom(std::uint32_t seed);
// A number from lo to hi, both included (lo when hi <= lo, without a draw).
std::int32_t GetLocalRandom(std::int32_t lo, std::int32_t hi);
