/*
 * Builds the settings record of a new random map and converts it to and from its 56-byte stored
 * form. CreateMapStruct settles the random choices, seed and races, so the record then holds
 * concrete values that storing and loading carry unchanged. Both conversions use the same offsets
 * and the same option list, which keeps them in step; a change to either changes the stored
 * format.
 */
#include "gamedata/randommap/MapSettings.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/randommap/RandomMapState.h"

#include <array>
#include <cstring>

tagNewMapSettings* CreateMapStruct(tagNewMapSettings* record, WORD mapSize, BYTE playerCount, BYTE style,
                                   DWORD seed, BYTE plainMap, BYTE plainKind, BYTE patches, BYTE rocks,
                                   BYTE cliffs, BYTE animals, BYTE option7, BYTE trees, BYTE resources,
                                   BYTE items, BYTE towers, BYTE startResources, BYTE option13, BYTE ruins,
                                   WORD value16, DWORD value32, BYTE value8, const BYTE* races,
                                   const BYTE* orders, const BYTE* numbers, BYTE gateways) {
    // A record allocated here belongs to the caller, who releases it with DeleteMapStruct. One
    // passed in stays the caller's own and must not go there unless it came from new.
    if (!record)
        record = new tagNewMapSettings;
    std::memset(record, 0, sizeof(*record));
    CParityRnd& rnd = RandomMapLibraryRnd();
    record->mapSize = mapSize;
    record->playerCount = playerCount;
    // Zero stands for "no seed given", so a fresh seed that happens to be 0 is stored as 1. A
    // given seed does not reseed the library's generator: races drawn below then come from
    // whatever state it is in, and the same seed can give different races.
    if (seed == 0) {
        rnd.Randomize();
        seed = rnd.GetSeed();
        if (seed == 0)
            seed = 1;
    }
    record->seed = seed;
    record->style = style;
    record->plainMap = plainMap;
    record->plainKind = plainKind;
    record->patches = patches;
    record->rocks = rocks;
    record->cliffs = cliffs;
    record->animals = animals;
    record->option7 = option7;
    record->trees = trees;
    record->resources = resources;
    record->items = items;
    record->towers = towers;
    record->startResources = startResources;
    record->option13 = option13;
    record->ruins = ruins;
    record->value16 = value16;
    record->value32 = value32;
    record->value8 = value8;
    for (int i = 0; i < kRandomMapPlayers; ++i) {
        // Not only 0 but any value outside 1-3 is replaced, so 7 is drawn anew as well. A valid
        // race makes no draw, so the number of draws depends on the input.
        BYTE race = races ? races[i] : 0;
        if (race < 1 || race > 3)
            race = BYTE(rnd.Get(1, 3));
        record->race[i] = race;
        record->order[i] = orders ? orders[i] : 0;
        record->number[i] = numbers ? numbers[i] : BYTE(i + 1);
    }
    record->gateways = gateways;
    return record;
}

// Null is allowed and does nothing.
void DeleteMapStruct(tagNewMapSettings* record) {
    delete record;
}

namespace {

// Offsets of the stored record.
constexpr int kOffSize = 0;
constexpr int kOffPlayers = 2;
constexpr int kOffSeed = 4;
constexpr int kOffStyle = 8;
// They fill 9 to 22; byte 23 is padding so that value16 starts on an even offset.
constexpr int kOffOptions = 9; // fourteen bytes, plainMap to ruins
constexpr int kOffValue16 = 24;
constexpr int kOffValue32 = 26;
constexpr int kOffValue8 = 30;
constexpr int kOffRace = 31;
constexpr int kOffOrder = kOffRace + kRandomMapPlayers;
constexpr int kOffNumber = kOffOrder + kRandomMapPlayers;
constexpr int kOffGateways = kOffNumber + kRandomMapPlayers;
// With eight players the arrays start at 31, 39 and 47, which puts gateways at 55, the last of the
// 56 bytes.
static_assert(kOffGateways + 1 == kNewMapSettingsStoredSize);

// The fourteen option bytes in record order.
template <class Settings> auto OptionFields(Settings& s) {
    // Yields pointers into s, const ones for a const record, so storing and loading can share the
    // list. The pointers are valid only as long as s is.
    return std::array{&s.plainMap, &s.plainKind,      &s.patches,  &s.rocks,     &s.cliffs,
                      &s.animals,  &s.option7,        &s.trees,    &s.resources, &s.items,
                      &s.towers,   &s.startResources, &s.option13, &s.ruins};
}

} // namespace

// The caller provides at least kNewMapSettingsStoredSize bytes. Clearing them first gives the pad
// bytes 3 and 23 a fixed value, so equal settings give equal bytes.
void StoreNewMapSettings(const tagNewMapSettings& settings, BYTE* out) {
    std::memset(out, 0, kNewMapSettingsStoredSize);
    StoreLE16(out + kOffSize, settings.mapSize);
    out[kOffPlayers] = settings.playerCount;
    StoreLE32(out + kOffSeed, settings.seed);
    out[kOffStyle] = settings.style;
    const auto options = OptionFields(settings);
    for (std::size_t i = 0; i < options.size(); ++i)
        out[kOffOptions + i] = *options[i];
    StoreLE16(out + kOffValue16, settings.value16);
    StoreLE32(out + kOffValue32, settings.value32);
    out[kOffValue8] = settings.value8;
    std::memcpy(out + kOffRace, settings.race, kRandomMapPlayers);
    std::memcpy(out + kOffOrder, settings.order, kRandomMapPlayers);
    std::memcpy(out + kOffNumber, settings.number, kRandomMapPlayers);
    out[kOffGateways] = settings.gateways;
}

// Takes the values as stored, without range checks: a seed or race of 0 stays 0 here, as only
// CreateMapStruct replaces them.
tagNewMapSettings LoadNewMapSettings(const BYTE* in) {
    tagNewMapSettings settings{};
    settings.mapSize = LoadLE16(in + kOffSize);
    settings.playerCount = in[kOffPlayers];
    settings.seed = LoadLE32(in + kOffSeed);
    settings.style = in[kOffStyle];
    const auto options = OptionFields(settings);
    for (std::size_t i = 0; i < options.size(); ++i)
        *options[i] = in[kOffOptions + i];
    settings.value16 = LoadLE16(in + kOffValue16);
    settings.value32 = LoadLE32(in + kOffValue32);
    settings.value8 = in[kOffValue8];
    std::memcpy(settings.race, in + kOffRace, kRandomMapPlayers);
    std::memcpy(settings.order, in + kOffOrder, kRandomMapPlayers);
    std::memcpy(settings.number, in + kOffNumber, kRandomMapPlayers);
    settings.gateways = in[kOffGateways];
    return settings;
}
