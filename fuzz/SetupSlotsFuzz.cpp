// A map's kingdom records as the custom-map setup takes them: the bytes are
// read as the eight 152-byte records (the last ones cut where the input
// ends), made into setup slots and written into the player setup table.
// Every slot must name a colour, civilisation, team and map player of the
// game, the human slot must be one of them, and the table must hold exactly
// the taking-part slots under their own player numbers.
#include "fuzz/FuzzSupport.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/frontend/CustomMapSetup.h"

#include <cstring>

namespace {

int First(int low, int) {
    return low;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto kingdoms = ParseMapKingdoms(data, size);
    TSetupSlots slots;
    FillSlotsFromKingdoms(slots, kingdoms);
    if (slots.slotCount < 0 || slots.slotCount > kSetupSlotCount || slots.players != slots.slotCount)
        FuzzFail("more slots than kingdoms");
    if (slots.slotCount > 0 && slots.humanSlot >= slots.slotCount)
        FuzzFail("the human slot lies outside the slots");
    for (int i = 0; i < slots.slotCount; ++i) {
        const TSetupSlot& s = slots.slots[i];
        if (s.colour >= kSetupColourCount || s.civilisation > 3 || s.team != kSetupNoTeam ||
            s.mapPlayer < 1 || s.mapPlayer > 8 || strnlen(s.name, kSetupTextSize) >= kSetupTextSize)
            FuzzFail("a slot holds a value the game does not know");
    }
    // One fewer player when there are enough, as the players list would give.
    if (slots.slotCount > 2) {
        slots.SetPlayersFromIndex(slots.slotCount - 2);
        slots.KeepHumanAmongPlayers();
    }
    InitPlayerSetupTable();
    FillCustomPlayerSetup(slots, "Fuzz", First);
    const TPlayerSetupTable& table = GetPlayerSetupTable();
    int inUse = 0;
    for (int n = 1; n <= kMaxPlayers; ++n) {
        const tagPlayerSetup& p = table.players[n];
        if (!p.inUse)
            continue;
        ++inUse;
        if (p.playerNumber != n || p.colour < 1 || p.colour > 8 || p.civilisation < 1 || p.civilisation > 3 ||
            strnlen(p.name, kPlayerNameSize) >= kPlayerNameSize)
            FuzzFail("a record of the table is not a player of the game");
    }
    if (inUse != table.playerCount || inUse != slots.players)
        FuzzFail("the table does not hold the players that take part");
    InitPlayerSetupTable();
    return 0;
}
