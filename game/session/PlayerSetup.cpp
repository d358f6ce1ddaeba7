/*
 * Keeps the one process-wide player setup table, fills it from eight setup rows and converts
 * single records to and from their stored bytes. Opening a map resets records 1 to 8, outcome
 * flags included; WritePlayerSetup then numbers the taken rows densely and notes which player each
 * row became, which GetSlotPlayerNumber reads later. WritePlayerSetup leaves the outcome flags as
 * they are, so clearing them depends on a reset beforehand.
 */
#include "game/session/PlayerSetup.h"

#include "engine/core/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

TPlayerSetupTable g_playerSetup;

void CopyName(char* target, std::size_t size, const char* text) {
    // Zeroing the whole field first makes a null text an empty one; at most size - 1 bytes are
    // then copied, so the last byte stays zero.
    std::memset(target, 0, size);
    if (!text)
        return;
    std::size_t len = strnlen(text, size - 1);
    std::memcpy(target, text, len);
}

} // namespace

void StorePlayerSetup(const tagPlayerSetup& record, std::uint8_t* out) {
    // The order of the writes is the format: 4 + 6 + 4 + 64 + 28 bytes make 106, and
    // LoadPlayerSetup must read in the same order.
    FixedByteWriter w(out, kPlayerSetupRecordSize);
    w.U32(record.inUse);
    w.U8(record.playerNumber);
    w.U8(record.colour);
    w.U8(record.civilisation);
    w.U8(record.slotKind);
    w.U8(record.team);
    w.U8(record.padding);
    w.U16(record.reserved);
    w.U16(record.controller);
    w.FixedString(std::string_view(record.name, strnlen(record.name, kPlayerNameSize)), kPlayerNameSize);
    w.U32(record.defeated);
    w.U32(record.resigned);
    w.U32(record.gone);
    w.U32(record.won);
    w.U32(record.out);
    w.U32(record.statusA);
    w.U32(record.statusB);
}

bool LoadPlayerSetup(const std::uint8_t* data, std::size_t size, tagPlayerSetup& record) {
    if (!data || size < kPlayerSetupRecordSize)
        return false;
    ByteReader r(data, kPlayerSetupRecordSize);
    // Filled aside and copied out only once the reader reports success, so a failed read leaves
    // the caller's record alone.
    tagPlayerSetup p;
    p.inUse = r.U32();
    p.playerNumber = r.U8();
    p.colour = r.U8();
    p.civilisation = r.U8();
    p.slotKind = r.U8();
    p.team = r.U8();
    p.padding = r.U8();
    p.reserved = r.U16();
    p.controller = r.U16();
    std::string_view name = r.FixedString(kPlayerNameSize);
    // A full 64-byte name loses its last byte so that the text always ends.
    std::memcpy(p.name, name.data(), name.size() < kPlayerNameSize ? name.size() : kPlayerNameSize - 1);
    p.defeated = r.U32();
    p.resigned = r.U32();
    p.gone = r.U32();
    p.won = r.U32();
    p.out = r.U32();
    p.statusA = r.U32();
    p.statusB = r.U32();
    if (!r.Ok())
        return false;
    record = p;
    return true;
}

TPlayerSetupTable& GetPlayerSetupTable() {
    return g_playerSetup;
}

void InitPlayerSetupTable() {
    g_playerSetup = TPlayerSetupTable{};
}

tagPlayerSetup* GetPlayerSetup(int playerNumber) {
    if (playerNumber < 0 || playerNumber >= kPlayerSetupCount)
        return nullptr;
    return &g_playerSetup.players[playerNumber];
}

std::uint8_t GetSlotPlayerNumber(int slot) {
    if (slot < 0 || slot >= kMaxPlayers)
        return 0;
    const std::uint8_t* rows = g_playerSetup.rowPlayer;
    // With all rows zero there is no numbering, so slot 2 gives player 3; once one row has a
    // number, a zero row stays 0.
    if (std::all_of(rows, rows + kMaxPlayers, [](std::uint8_t n) { return n == 0; }))
        return std::uint8_t(slot + 1);
    return rows[slot];
}

void ResetPlayerSetupForMap() {
    for (int n = 1; n <= kMaxPlayers; ++n) {
        tagPlayerSetup& p = g_playerSetup.players[n];
        p = tagPlayerSetup{};
        p.playerNumber = std::uint8_t(n);
        p.team = kTeamNone;
    }
    g_playerSetup.localPlayer = 0;
}

void ClearTeamsOfUnusedPlayers() {
    for (int n = 0; n <= kMaxPlayers; ++n) {
        if (!g_playerSetup.players[n].inUse)
            g_playerSetup.players[n].team = kTeamNone;
    }
}

bool IsSlotTaken(const TPlayerSetupSlot& slot) {
    return slot.kind == kSlotComputer || (slot.kind == kSlotPerson && slot.takesPart);
}

int WritePlayerSetup(TPlayerSetupSlot (&slots)[kMaxPlayers], int localSlot, CPlayerSetupSource& source) {
    TPlayerSetupTable& t = g_playerSetup;

    // The local player number: the local row less the rows before it that nobody takes.
    int local = localSlot;
    // With localSlot 4 and only row 2 untaken, local drops from 4 to 3, the number the loop below
    // gives that row.
    for (int i = 0; i < kMaxPlayers && i < localSlot - 1; ++i) {
        if (!IsSlotTaken(slots[i]))
            --local;
    }
    t.localPlayer = std::uint8_t(local > 0 ? local : 0);

    int c = 0;
    for (int i = 0; i < kMaxPlayers; ++i) {
        TPlayerSetupSlot& slot = slots[i];
        const bool taken = IsSlotTaken(slot);
        // Only taken rows still at 0 draw, in row order: one draw more or less would shift the
        // generator's later numbers. The result must be settled before HeroName is asked for a
        // name of that civilisation.
        if (taken && slot.civilisation == 0)
            slot.civilisation = std::uint8_t(source.Random(1, 3));
        else if (!taken)
            slot.civilisation = 0;
        t.rowPlayer[i] = 0;
        if (!taken)
            continue;

        t.rowPlayer[i] = std::uint8_t(c + 1);
        tagPlayerSetup& p = t.players[c + 1];
        p.reserved = 0;
        p.controller = slot.kind == kSlotComputer ? kControllerComputer : kControllerPerson;
        p.inUse = 1;
        CopyName(p.name, kPlayerNameSize,
                 slot.kind == kSlotComputer ? source.HeroName(slot.civilisation) : slot.name);
        p.colour = std::uint8_t(slot.colourIndex + 1);
        p.civilisation = slot.civilisation;
        p.playerNumber = std::uint8_t(c + 1);
        p.team = slot.team;
        CopyName(t.aiScript[c], kPlayerAiScriptSize, slot.aiScript);
        ++c;
    }
    // Every player number past the last one is unused, up to and including 8.
    for (int n = c + 1; n <= kMaxPlayers; ++n)
        t.players[n].inUse = 0;
    t.playerCount = std::uint16_t(c);
    return 0;
}
