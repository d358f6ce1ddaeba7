#include "gamedata/randommap/RandomMap.h"

#include "gamedata/randommap/RandomMapBuilder.h"

#include <cstdio>
#include <cstring>

namespace {

void PutU32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}

void PutI16(BYTE* p, int v) {
    p[0] = BYTE(v & 0xFF);
    p[1] = BYTE((v >> 8) & 0xFF);
}

} // namespace

TError BuildRandomMap(tagNewMapSettings& settings, const CRandomMapSource& source, CRnd& rnd,
                      TRandomMap& map) {
    CRandomMapBuilder builder(settings, source, rnd, map);
    return builder.Run();
}

void MakeRandomKingdomInfo(const TRandomMap& map, const tagNewMapSettings& settings,
                           const std::array<DWORD, 4>& start, std::array<BYTE, kKingdomInfoSize>& out) {
    out.fill(0);
    for (int k = 0; k < kRandomMapPlayers; ++k) {
        BYTE* r = out.data() + k * kKingdomRecordSize;
        char name[32];
        std::snprintf(name, sizeof(name), "Kingdom%d", k);
        std::memcpy(r, name, std::strlen(name));
        const bool active = k < settings.playerCount;
        r[64] = active ? 1 : 0;
        r[66] = BYTE(k + 1);
        r[67] = BYTE(k + 1);
        if (active) {
            for (int i = 0; i < 4; ++i)
                PutU32(r + 68 + 4 * i, start[std::size_t(i)]);
        }
        PutI16(r + 84, -1);
        PutI16(r + 86, -1);
        r[88] = 1;
        r[121] = 3;
    }
    // The players' castles and civilisations go to the kingdoms of their numbers.
    for (int slot = 0; slot < settings.playerCount; ++slot) {
        const int k = settings.number[slot] - 1;
        if (k < 0 || k >= kRandomMapPlayers)
            continue;
        BYTE* r = out.data() + k * kKingdomRecordSize;
        r[88] = settings.race[slot];
        if (std::size_t(slot) < map.castleX.size() && map.castleX[std::size_t(slot)] >= 0) {
            PutI16(r + 84, map.castleX[std::size_t(slot)]);
            PutI16(r + 86, map.castleY[std::size_t(slot)]);
        }
    }
}
