/*
 * Starts one map generation and fills the kingdom records stored with the map. The records get
 * defaults by kingdom index first, then the slots' races and castles are written over them, so the
 * second loop has to follow the first.
 */
#include "gamedata/randommap/RandomMap.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/randommap/RandomMapBuilder.h"

#include <cstdio>
#include <cstring>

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
        // Copied without its end mark; the zeros from the fill above end the name.
        std::memcpy(r, name, std::strlen(name));
        const bool active = k < settings.playerCount;
        r[64] = active ? 1 : 0;
        r[66] = BYTE(k + 1);
        r[67] = BYTE(k + 1);
        if (active) {
            for (int i = 0; i < 4; ++i)
                StoreLE32(r + 68 + 4 * i, start[std::size_t(i)]);
        }
        // 0xFFFF in both fields stays when no castle position is written below.
        StoreLE16(r + 84, 0xFFFF);
        StoreLE16(r + 86, 0xFFFF);
        r[88] = 1;
        r[121] = 3;
    }
    // The players' castles and civilisations go to the kingdoms of their numbers.
    for (int slot = 0; slot < settings.playerCount; ++slot) {
        // Numbers count from 1: number 3 goes to record 2, at byte 304. Numbers outside 1 to 8 are
        // skipped.
        const int k = settings.number[slot] - 1;
        if (k < 0 || k >= kRandomMapPlayers)
            continue;
        BYTE* r = out.data() + k * kKingdomRecordSize;
        r[88] = settings.race[slot];
        if (std::size_t(slot) < map.castleX.size() && map.castleX[std::size_t(slot)] >= 0) {
            StoreLE16(r + 84, WORD(map.castleX[std::size_t(slot)]));
            StoreLE16(r + 86, WORD(map.castleY[std::size_t(slot)]));
        }
    }
}
