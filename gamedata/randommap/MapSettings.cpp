#include "gamedata/randommap/MapSettings.h"

#include "gamedata/randommap/RandomMapState.h"

#include <cstring>

tagNewMapSettings* CreateMapStruct(tagNewMapSettings* record, WORD mapSize, BYTE playerCount, BYTE style,
                                   DWORD seed, BYTE plainMap, BYTE plainKind, BYTE patches, BYTE rocks,
                                   BYTE cliffs, BYTE animals, BYTE option7, BYTE trees, BYTE resources,
                                   BYTE items, BYTE towers, BYTE startResources, BYTE option13, BYTE ruins,
                                   WORD value16, DWORD value32, BYTE value8, const BYTE* races,
                                   const BYTE* orders, const BYTE* numbers, BYTE gateways) {
    if (!record)
        record = new tagNewMapSettings;
    std::memset(record, 0, sizeof(*record));
    CParityRnd& rnd = RandomMapLibraryRnd();
    record->mapSize = mapSize;
    record->playerCount = playerCount;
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

void DeleteMapStruct(tagNewMapSettings* record) {
    delete record;
}
