// Saved games read from arbitrary bytes, for fuzzing: a libFuzzer target
// serves its input as a file and calls RunSavedGameInput with that file's
// name.
#pragma once

#include <cstdint>
#include <vector>

// Opens the file (a path of the started file system) as a saved game and
// loads it into a small empty world with a lock-step session. A game loaded
// whole must save (under SAVE in the program folder), load into another empty
// world and save again to the same bytes; a refused one must leave no object
// behind. Stops the program (trap) when that breaks. Leaves nothing behind.
// The chunks of the definitions are read but not written: they would make
// every saved game larger than a megabyte. Returns 0.
int RunSavedGameInput(const char* fileName);
// A saved game (without the definitions' chunks) of a few objects with
// programs, messages and a holder, for seeds. Needs the started file system.
std::vector<std::uint8_t> MakeSavedGameSeed();
// The saved game of a file (a path of the started file system) loaded and
// saved again with its spell class table filled and a fire-rain spawner
// waiting for its next drop, for seeds; empty when the file does not load.
std::vector<std::uint8_t> MakeSpellSavedGameSeed(const char* baseFileName);
// The saved game of a file (a path of the started file system) loaded and
// saved again with the weather object, a rain growing with its sound loop
// and two windows in the rain mask, for seeds; empty when the file does not
// load.
std::vector<std::uint8_t> MakeWeatherSavedGameSeed(const char* baseFileName);
// The same with a resource bundle, a bonus item, a magic book, a scroll, a
// soul and a potion lying on the map and listed as its items.
std::vector<std::uint8_t> MakeItemsSavedGameSeed(const char* baseFileName);
// The same with the map's item list holding the objects of the base file,
// which are no items (their nodes outlive the objects when the game ends).
std::vector<std::uint8_t> MakeListedObjectsSavedGameSeed(const char* baseFileName);
// The same with a tower of every kind standing on the map, every other one
// holding fire.
std::vector<std::uint8_t> MakeTowersSavedGameSeed(const char* baseFileName);
// The same with a whirlpool and a crusade anchor standing on the map.
std::vector<std::uint8_t> MakeSpellObjectsSavedGameSeed(const char* baseFileName);
// The same with a tavern paying out nothing yet (its conversion values set)
// and a market holding a trader, both without menus or offers: their offer
// slots are where a fuzzer starts.
std::vector<std::uint8_t> MakeTradeSavedGameSeed(const char* baseFileName);
// The same with objects of the building classes that keep fields of their
// own (a healing castle, a dummy, a harbour with a trader, a vertical bridge,
// a deposit's fake, an academy).
std::vector<std::uint8_t> MakeBuildingClassesSavedGameSeed(const char* baseFileName);
// The base file with two fishing grounds in the registry of chunk 'fish'.
std::vector<std::uint8_t> MakeFishSavedGameSeed(const char* baseFileName);
