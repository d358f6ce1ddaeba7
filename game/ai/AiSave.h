// The computer players in a saved game. The module chunk 'w_ai' holds the
// AI manager's id (0 when no AI runs); the manager (save type 26) and each
// computer player (save type 25) are saved objects of their own, written once
// however often they are referred to (the scheduled think messages refer to
// the players too).
#pragma once

#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"

#include <cstdint>

constexpr std::uint16_t kSaveTypeAiManager = 26;
constexpr std::uint32_t kAiChunkTag = MakeChunkTag("w_ai");

// The module writer: the tag and the manager's id, the manager registered
// with the save.
int SaveAi(CSaveWriter& writer);
// The module reader: another tag is kLoadWrongTag and changes nothing.
// Otherwise the running manager goes and the saved one takes its place; an id
// that names no manager, or one that cannot be restored, fails the load
// (kLoadFailed) and leaves no manager. An id of 0 leaves no AI.
int LoadAi(CSaveReader& reader);
// A failed load: the manager it made (or the one that ran) goes.
void TakeDownAi();

// The save types of the manager and the computer players, registered when
// the program installs its computer players.
bool RegisterAiSaveTypes();
const TSaveTypeOps& GetPlayerAiSaveOps();
const TSaveTypeOps& GetAiManagerSaveOps();
