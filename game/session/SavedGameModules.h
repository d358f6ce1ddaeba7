// The modules of a saved game, in the fixed order in which their chunks stand
// in the data area, and the save and load of a whole game through them.
//
// Each module writes one chunk that opens with its four-letter tag and reads
// it back. A module's entry holds its save and load routines and the routine
// that takes its state down when a load fails. Modules of subsystems that are
// not built yet have null routines: nothing is written for them, and a save
// that holds their chunk is refused. Each such subsystem fills in its own
// entry when it lands: in the built-in table when it lies below the session,
// with SetSavedGameModule at start-up when it lies above it (the main view).
#pragma once

#include "game/session/SavedGame.h"

#include <cstddef>
#include <cstdint>

struct TSavedGameModule {
    std::uint32_t tag;
    // Appends the module's chunk; kSaveOk or kSaveFailed. Null: nothing written.
    int (*save)(CSaveWriter& writer);
    // Reads the chunk at the cursor (its tag included); kLoadOk, or
    // kLoadFailed having changed nothing. Null: the module reads nothing.
    int (*load)(CSaveReader& reader);
    // Takes the module's state down after a failed load (to what a game is
    // loaded into, or to nothing); null when there is nothing to take down.
    void (*takeDown)();
};

// The 22 modules of the game in saved-game order, then the path finder's
// route cache ('path') and the game random sequence ('rand').
constexpr std::size_t kSavedGameModuleCount = 24;
// The main view's entry, which the interface fills in at start-up.
constexpr std::size_t kMainViewModule = 21;

const TSavedGameModule& GetSavedGameModule(std::size_t index);
// Puts in the routines of the module with that tag; false for a tag that is
// not in the table.
bool SetSavedGameModule(const TSavedGameModule& module);
// Puts the built-in routines back.
void ResetSavedGameModules();

// Writes the running game: every module's chunk in order, then the file
// (WriteSaveFile). kSavedGameNoGame, writing nothing, when no game runs; the
// first failure of a module, of the writer or of the file otherwise. The
// session's lock-step session, when given, writes chunk 'ntev'.
ESavedGameResult SaveGame(CSavedGameWriter& writer, const TSavedGameSession& session);

// Loads a save opened by the reader into a game that has been set up empty:
// runs the module loaders in order on one cursor over the module area. A
// module whose tag does not stand at the cursor is passed over and keeps its
// state (older saves stay loadable); a chunk that its loader refuses, a
// chunk of a module that cannot read it, bytes left in the module area, or a
// record of a single owner that no owner took refuse the save with
// kSavedGameBadChunk. Chunk 'ntev' goes to `netSession` (refused without
// one).
//
// A load that fails takes down everything it restored: restored objects that
// stand nowhere in the world are destroyed, then every module takes its state
// down (the world's objects first), the records that no owner took are
// freed, and the definitions are put back as they stood before the load.
// Runs once per reader.
ESavedGameResult LoadGame(CSavedGameReader& reader, TNetSession* netSession);
