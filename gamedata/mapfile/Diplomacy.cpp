/*
 * Fills, stores and loads the players' relation table. Write and Read walk it in the same row
 * order, so entry [1][2] sits at byte 40 in both.
 */
#include "gamedata/mapfile/Diplomacy.h"

#include "engine/core/ByteOrder.h"

TDiplomacy::TDiplomacy() {
    for (int row = 0; row < kPlayers; ++row) {
        for (int col = 0; col < kPlayers; ++col)
            relation[row][col] = row == col ? 0 : kDefaultBetweenPlayers;
    }
}

void TDiplomacy::Write(BYTE* out) const {
    for (int row = 0; row < kPlayers; ++row) {
        for (int col = 0; col < kPlayers; ++col) {
            StoreLE32(out, relation[row][col]);
            out += 4;
        }
    }
}

bool TDiplomacy::Read(const BYTE* in, std::size_t size) {
    // Checked before anything is stored, so short input leaves the table unchanged.
    if (size < kStoredSize)
        return false;
    for (int row = 0; row < kPlayers; ++row) {
        for (int col = 0; col < kPlayers; ++col) {
            relation[row][col] = LoadLE32(in);
            in += 4;
        }
    }
    return true;
}
