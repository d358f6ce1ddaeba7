// TDiplomacy: the relations between the eight players of a map, as the map's
// `diplomacy` section stores them (8 x 8 u32 flags, row after row).
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

struct QUOR_API TDiplomacy {
    static constexpr int kPlayers = 8;
    static constexpr DWORD kDefaultBetweenPlayers = 0x10;
    static constexpr std::size_t kStoredSize = kPlayers * kPlayers * 4;

    DWORD relation[kPlayers][kPlayers];

    // All entries 0, then 0x10 between every two different players.
    TDiplomacy();
    TDiplomacy(const TDiplomacy&) = default;
    TDiplomacy& operator=(const TDiplomacy&) = default;

    // The 256 stored bytes, little-endian; Read returns false when fewer are given.
    void Write(BYTE* out) const;
    bool Read(const BYTE* in, std::size_t size);
};
static_assert(sizeof(TDiplomacy) == TDiplomacy::kStoredSize);
