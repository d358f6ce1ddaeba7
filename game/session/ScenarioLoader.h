// Loading a map into a game: the one road into a running game. A new game on
// a map file or a generated map, a restarted game, a saved game and a demo
// all pass through LoadScenarioStages, which the session reaches through its
// LoadScenario seam once InstallScenarioLoader has put it in.
//
// The load tears down the game that runs, sets the session's options,
// creates every game module in a fixed order, fills the world either from the
// map's sections or from the saved game's chunks, and starts the game. The
// loading screen shows a text key for each stage.
//
// Map sections read here (little-endian):
//   "kingdominfo"  8 records of 152 bytes: char[32] kingdom name, char[32]
//                  ruler name, u8 takes part, u8, u8 number, u8 start value,
//                  u32 gold, stone, food and wood to start with, i16 start x,
//                  i16 start y (-1: none), u8 civilisation, 63 further bytes
//   "diplomacy"    8 x 8 u32 relation words, row a holds a's words towards
//                  kingdoms 1 to 8
//   "objects"      the placed objects' creation records (map file services)
//   "sounds"       records of 112 bytes: char[32] name, char[64] text, u8,
//                  u8, u16, u16, u16, u8, one byte, u16 x, u16 y, u16
//   "forbidden.buildings", "forbidden.units", "forbidden.researches",
//   "forbidden.upgrades", "initial.researches"
//                  for kingdoms 1 to 8 in turn: class names, each ending with
//                  a zero byte, and one more zero byte that ends the kingdom
// A section that is missing is passed over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CSavedGameReader;
struct TDemoContext;
struct tagMapHandle;

constexpr std::uint32_t kKingdomInfoRecordSize = 152;
constexpr std::uint32_t kKingdomInfoRecords = 8;
constexpr std::uint32_t kDiplomacySectionSize = 256;
constexpr std::uint32_t kSoundRecordSize = 112;
// The sound objects' kind, and the deposits whose records carry an amount.
constexpr std::uint16_t kKindSoundObjectRecord = 131;

// The stages of a load, in the order the loading screen shows their texts.
// "game_destroy" comes first only when a game ran.
//   game_destroy, game_create, load_terrain, game_load_obj (saved game) or
//   load_objects, load_final (map), load_ai, load_done

// ---- The sections' readers (bounded: they never read past `size`) ----

// One record of "kingdominfo" as the load uses it.
struct TKingdomInfo {
    bool present = false; // the section holds the record
    char kingdomName[33] = {};
    std::uint32_t amounts[4] = {}; // gold, stone, food, wood to start with
    std::int16_t startX = -1;
    std::int16_t startY = -1;
    std::uint8_t civilisation = 0;
};
// The records the section holds whole (a record cut short is not present).
std::array<TKingdomInfo, kKingdomInfoRecords> ParseKingdomInfo(const std::uint8_t* bytes, std::size_t size);
// The 8 x 8 relation words; false (nothing written) for a section of
// another size.
bool ParseDiplomacy(const std::uint8_t* bytes, std::size_t size, std::uint32_t (&words)[8][8]);
// The places (x, y) of the whole sound records; a cut record is passed over.
std::vector<std::pair<std::int16_t, std::int16_t>> ParseSoundPlaces(const std::uint8_t* bytes,
                                                                    std::size_t size);
// The (kingdom 1-8, class name) pairs of a list section, in order. A name
// that does not end within the section ends the reading (the names before
// it are kept); bytes after the eighth list are ignored.
std::vector<std::pair<std::uint8_t, std::string>> ParseClassLists(const std::uint8_t* bytes,
                                                                  std::size_t size);

// Loads a map (or a saved game, or a demo's map) into a new game; see the
// file comment. Exactly one of `map` and `save` gives the world; a demo
// brings its own map. 0 on success, 1 on failure; a failure leaves the
// partly built modules to the next DestroyGame. The map handle, when given,
// belongs to the game from then on (DestroyGame closes it), also on failure.
int LoadScenarioStages(tagMapHandle* map, CSavedGameReader* save, TDemoContext* demo);

// The map checksum that a game took when it began, kept in the first eight
// bytes of the session's 48-byte block of a saved game (a mark, then the
// sum; StoreCommandState writes it). A loaded game takes it back instead of
// summing its grid again: objects stand on the loaded cells and the path
// areas' ids are the ones the saved game's rebuilds left, so a new sum would
// give the loaded game another synchronisation value than the game that
// saved it (and than a demo recorded across the save and the load). False
// for a block without the mark (an older save), whose game sums its grid.
constexpr std::uint32_t kKeptMapChecksumMark = 0x6B68636D; // "mchk"
void KeepMapChecksum(std::uint8_t* block48, std::uint32_t checksum);
bool GetKeptMapChecksum(const std::uint8_t* block48, std::uint32_t& checksum);

// What the program does once at start for loading maps: installs
// LoadScenarioStages behind the session's LoadScenario seam, registers the
// weather's save types, installs the rain mask as the window toolkit's
// weather services and installs the conversation module.
void InstallScenarioLoader();
// Takes out what InstallScenarioLoader put in (the save types stay
// registered): the loader, the appear action, the computer players and the
// conversations.
void RemoveScenarioLoader();

// The random-map settings (56 bytes) of the map about to be loaded, kept by
// the random-map screen so that the session records them and a restart
// generates the same map again; null forgets them. The next load copies them
// into the session when the map is a random one.
void KeepRandomMapSettings(const std::uint8_t* settings);
