// The session's chunk 'data' of a saved game: the bytes are read as the chunk
// over an open map of 8 x 8 cells. A refused chunk must leave the session as
// it was; a taken one must save, load into a fresh session and save again to
// the same bytes.
#include "fuzz/FuzzSupport.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/SightMap.h"
#include "game/objects/world/GameMap.h"
#include "game/session/CommandLine.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/Quests.h"
#include "game/session/SessionData.h"

#include <vector>

namespace {

constexpr std::int16_t kFuzzMapSize = 8;

void StartSession() {
    InitGameSessionState();
    InitPlayerSetupTable();
    InitStartSettings();
    FreeQuests();
    if (CreateGameMap(kFuzzMapSize) != 0 || InitSightMap(kFuzzMapSize) != 0)
        FuzzFail("no map");
}

void EndSession() {
    TakeDownSessionData();
    DoneSightMap();
    DestroyGameMap();
    InitGameSessionState();
    InitPlayerSetupTable();
    InitStartSettings();
}

std::vector<std::uint8_t> Save() {
    CByteSaveWriter writer;
    if (SaveSessionData(writer) != kSaveOk)
        FuzzFail("the session cannot be saved");
    return writer.out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StartSession();
    const std::vector<std::uint8_t> before = Save();
    CByteSaveReader reader(data, size);
    const int result = LoadSessionData(reader);
    if (result != kLoadOk) {
        if (Save() != before)
            FuzzFail("a refused chunk changed the session");
        EndSession();
        return 0;
    }
    const std::vector<std::uint8_t> first = Save();
    EndSession();
    StartSession();
    CByteSaveReader again(first.data(), first.size());
    if (LoadSessionData(again) != kLoadOk)
        FuzzFail("a saved chunk was refused");
    if (Save() != first)
        FuzzFail("the chunk did not save back to the same bytes");
    EndSession();
    return 0;
}
