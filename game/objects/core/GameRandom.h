// The game's random sequence: one shift-register generator, seeded with the
// same number at the start of every game, from which all simulation code
// draws. A lock-step game stays in step as long as every machine makes the
// same draws in the same order; nothing outside the simulation may draw here.
#pragma once

#include <cstdint>

constexpr std::uint32_t kGameRandomSeed = 666;

// Starts the sequence again from the seed (at game set-up and for every
// scenario loaded).
void InitGameRandom();
// Puts the module back as it was at program start (seed 0, no trace hook).
void DoneGameRandom();

// A number from lo to hi, both included (lo when hi <= lo, without a draw).
// `tag` names the call site; it goes to the trace hook with the result and
// does not change the result.
std::int32_t GetGameRandom(std::int32_t lo, std::int32_t hi, std::int32_t tag);

// A hook that sees every draw, for synchronisation debugging; null removes it.
using TGameRandomTrace = void (*)(std::int32_t tag, std::int32_t result, void* context);
void SetGameRandomTrace(TGameRandomTrace trace, void* context);
TGameRandomTrace GetGameRandomTrace();

// The generator's state: the number from which the next draw is made.
std::uint32_t GetGameRandomState();
void SetGameRandomState(std::uint32_t state);

class CSaveReader;
class CSaveWriter;

// Chunk 'rand' of a saved game: the tag and the state (u32), so that a
// loaded game draws the numbers the saved one would have drawn next.
int SaveGameRandom(CSaveWriter& writer);
// Reads the tag (consuming it) and answers kLoadWrongTag, changing nothing,
// for another one; a short chunk answers kLoadFailed, changing nothing.
int LoadGameRandom(CSaveReader& reader);
