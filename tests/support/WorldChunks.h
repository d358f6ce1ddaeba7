// The object core's module chunks of a whole world, in the order a saved
// game holds them, for the tests and fuzz targets that save a world and load
// it into an empty state.
#pragma once

#include "game/objects/core/DefinitionSave.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/world/ObjectHash.h"

// The state: objects, kingdoms, the position hash, tick sources, the game
// clock, the scheduled messages and the random generator.
inline bool SaveWorldStateChunks(CSaveWriter& w) {
    return SaveWorldObjects(w) == kSaveOk && SaveKingdoms(w) == kSaveOk && SaveObjectHash(w) == kSaveOk &&
           SaveTickSources(w) == kSaveOk && SaveGameClock(w) == kSaveOk && SaveThreadManager(w) == kSaveOk &&
           SaveGameRandom(w) == kSaveOk;
}

inline int LoadWorldStateChunks(CSaveReader& r) {
    for (int (*load)(CSaveReader&) : {LoadWorldObjects, LoadKingdoms, LoadObjectHash, LoadTickSources,
                                      LoadGameClock, LoadThreadManager, LoadGameRandom}) {
        if (const int result = load(r); result != kLoadOk)
            return result;
    }
    return kLoadOk;
}

// The definitions as the game changed them, then the state.
inline bool SaveWorldChunks(CSaveWriter& w) {
    return SaveClasses(w) == kSaveOk && SaveObjectDefs(w) == kSaveOk && SaveWorldStateChunks(w);
}

inline int LoadWorldChunks(CSaveReader& r) {
    for (int (*load)(CSaveReader&) : {LoadClasses, LoadSavedObjectDefs}) {
        if (const int result = load(r); result != kLoadOk)
            return result;
    }
    return LoadWorldStateChunks(r);
}
