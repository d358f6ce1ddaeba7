/*
 * Loads the input over a fixed table of two kingdoms and compares saves taken before and after, so
 * the saved bytes serve as the state being checked. Input that does not open as a save skips the
 * checks. The table is process-wide, so each run rebuilds it first and clears it last.
 */
#include "tests/support/KingdomsFuzzEntry.h"

#include "game/objects/core/ObjList.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "tests/support/TestSave.h"

namespace {

void SetUpKingdoms() {
    ClearKingdoms();
    ClearDiplomacy();
    InitKingdom(1, "Player 1", "North", 0);
    InitKingdom(2, "Player 2", "South", 0);
    SetDiplomacy(1, 2, kDiploAlly | kDiploSharedVision);
    SetDiplomacy(2, 2, kDiploSharedResources);
    if (CTreasury* treasury = GetKingdomTreasury(2))
        treasury->Set(kResourceGold, 500);
    if (ObjList* units = GetKingdomUnits(1))
        units->AddHandle(17);
}

std::vector<std::uint8_t> SaveState() {
    std::vector<std::uint8_t> bytes;
    if (!WriteTestSave([](CSaveWriter& w) { return SaveKingdoms(w) == kSaveOk; }, bytes))
        __builtin_trap();
    return bytes;
}

void TearDownKingdoms() {
    ResetKingdoms();
    ClearDiplomacy();
}

} // namespace

int RunKingdomsChunkInput(const std::uint8_t* data, std::size_t size) {
    SetUpKingdoms();
    const std::vector<std::uint8_t> before = SaveState();
    {
        CTestSaveLoad load(std::vector<std::uint8_t>(data, data + size));
        if (load.IsOpen()) {
            const int result = LoadKingdoms(load.Modules());
            const std::vector<std::uint8_t> after = SaveState();
            if (result != kLoadOk) {
                if (after != before)
                    __builtin_trap();
            } else {
                // Clearing first makes the second load start without the kingdoms just loaded, so
                // matching bytes cannot come from leftovers.
                TearDownKingdoms();
                CTestSaveLoad again(after);
                // The order counts: SaveState runs only after LoadKingdoms has filled the table
                // from the first save's bytes.
                if (!again.IsOpen() || LoadKingdoms(again.Modules()) != kLoadOk || SaveState() != after)
                    __builtin_trap();
            }
        }
    }
    TearDownKingdoms();
    return 0;
}

std::vector<std::uint8_t> MakeKingdomsChunkSeed() {
    SetUpKingdoms();
    std::vector<std::uint8_t> bytes = SaveState();
    TearDownKingdoms();
    return bytes;
}
