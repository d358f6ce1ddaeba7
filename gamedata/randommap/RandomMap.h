// The random map generator: builds a complete map (tiles, players' castles
// and towers, resources, trees, animals, items and decorations, kingdom
// records) from a settings record and a seeded generator. The same settings
// and seed give the same map.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "gamedata/randommap/MapSettings.h"
#include "gamedata/randommap/RandomCliffs.h"

#include <array>
#include <string>
#include <vector>

class CRnd;
class CRandomMapSource;

constexpr int kKingdomRecordSize = 152;
constexpr int kKingdomInfoSize = kKingdomRecordSize * kRandomMapPlayers; // 1216

// The kinds of creation record a placed object is written as.
enum ERandomMapRecord : int {
    RMREC_BASE = 0,    // base record
    RMREC_RESOURCE,    // resource record with an amount
    RMREC_ANIMATION,   // ground patches and objects, position in pixels
    RMREC_ITEM_MAGIC,  // magic book: values magic number, a, b
    RMREC_ITEM_WEAPON, // bow, shield or sword: value bonus (a bow's in the high byte)
    RMREC_ITEM_POTION, // potion: value slot j, strength
    RMREC_RUIN,        // base record followed by the draw definition's name
    RMREC_FISH,        // base record followed by the amount
};

struct TRandomMapObject {
    int record; // ERandomMapRecord
    WORD classId;
    int x; // tiles (pixels for animation records)
    int y;
    BYTE race;
    BYTE block;
    int resourceKind; // 0 gold, 1 stone
    DWORD amount;
    std::string name; // item, animation or ruin name
    int value;        // animation value; item values below
    std::array<int, 3> values;
};

// The generated map, ready to be written.
struct TRandomMap {
    int mapSize = 0;
    DWORD seed = 0;
    int playerCount = 0; // as stored in the header
    std::string terrainSetName;
    std::vector<WORD> tiles;               // n x n tile codes
    std::vector<TRandomMapObject> objects; // in the order they are written
    std::array<BYTE, kKingdomInfoSize> kingdomInfo{};
    // What the generation decided, for callers and tests.
    std::vector<TShapeBox> shapeBoxes; // per player slot; empty box when none
    std::vector<int> areaOfSlot;
    std::vector<int> castleX; // per player slot, -1 without castle
    std::vector<int> castleY;
    std::uint32_t cornersA = 0;
    std::uint32_t cornersB = 0;
    int cliffs = 0;
    std::vector<std::string> debug;
};

// Builds the map into `map`. `settings` gets the seed used and, for one
// player, the player count 0. Null, or ERR_BADPARAMS for an unknown map size
// or player count above 8, or ERR_INVALIDFORMAT when the terrain set has no
// usable random generation table.
TError BuildRandomMap(tagNewMapSettings& settings, const CRandomMapSource& source, CRnd& rnd,
                      TRandomMap& map);

// The 8 kingdom records of 152 bytes as a random map writes them.
void MakeRandomKingdomInfo(const TRandomMap& map, const tagNewMapSettings& settings,
                           const std::array<DWORD, 4>& start, std::array<BYTE, kKingdomInfoSize>& out);
