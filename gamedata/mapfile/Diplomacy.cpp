#include "gamedata/mapfile/Diplomacy.h"

TDiplomacy::TDiplomacy() {
    for (int row = 0; row < kPlayers; ++row) {
        for (int col = 0; col < kPlayers; ++col)
            relation[row][col] = row == col ? 0 : kDefaultBetweenPlayers;
    }
}

void TDiplomacy::Write(BYTE* out) const {
    for (int row = 0; row < kPlayers; ++row) {
        for (int col = 0; col < kPlayers; ++col) {
            DWORD v = relation[row][col];
            for (int b = 0; b < 4; ++b)
                *out++ = BYTE(v >> (8 * b));
        }
    }
}

bool TDiplomacy::Read(const BYTE* in, std::size_t size) {
    if (size < kStoredSize)
        return false;
    for (int row = 0; row < kPlayers; ++row) {
        for (int col = 0; col < kPlayers; ++col) {
            relation[row][col] = DWORD(in[0]) | DWORD(in[1]) << 8 | DWORD(in[2]) << 16 | DWORD(in[3]) << 24;
            in += 4;
        }
    }
    return true;
}
