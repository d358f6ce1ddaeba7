#include "game/objects/object/CircleTables.h"

#include "engine/core/ByteOrder.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::array<std::uint8_t*, kCircleTableCount> g_tables{};

// The scratch block that the pairs are gathered in before the table is cut
// to size.
constexpr std::size_t kScratchBytes = 100000;

} // namespace

std::uint8_t* BuildCircleTable(int radius) {
    if (radius < 0 || radius >= kCircleTableCount)
        return nullptr;
    std::vector<std::uint8_t> scratch;
    scratch.reserve(kScratchBytes);
    std::uint16_t count = 0;
    // (a, b) is inside when its centre, half a cell off the shared corner,
    // lies at most r away: (2a - 1)^2 + (2b - 1)^2 <= (2r)^2, in whole
    // numbers so that every machine builds the same tables.
    for (int a = 1 - radius; a <= radius; ++a) {
        for (int b = 1 - radius; b <= radius; ++b) {
            const int ha = 2 * a - 1;
            const int hb = 2 * b - 1;
            if (ha * ha + hb * hb > 4 * radius * radius)
                continue;
            std::uint8_t pair[4];
            StoreLE16(pair, static_cast<std::uint16_t>(static_cast<std::int16_t>(a)));
            StoreLE16(pair + 2, static_cast<std::uint16_t>(static_cast<std::int16_t>(b)));
            scratch.insert(scratch.end(), pair, pair + 4);
            ++count;
        }
    }
    auto* table = new (std::nothrow) std::uint8_t[std::size_t{count} * 4 + 2];
    if (!table)
        return nullptr;
    StoreLE16(table, count);
    if (!scratch.empty())
        std::memcpy(table + 2, scratch.data(), scratch.size());
    return table;
}

void BuildCircleTables() {
    for (int r = 0; r < kCircleTableCount; ++r) {
        delete[] g_tables[static_cast<std::size_t>(r)];
        g_tables[static_cast<std::size_t>(r)] = BuildCircleTable(r);
    }
}

void FreeCircleTables() {
    for (std::uint8_t*& table : g_tables) {
        delete[] table;
        table = nullptr;
    }
}

const std::uint8_t* GetCircleTable(int radius) {
    if (radius < 0 || radius >= kCircleTableCount)
        return nullptr;
    return g_tables[static_cast<std::size_t>(radius)];
}

std::uint16_t CircleTableCount(const std::uint8_t* table) {
    return table ? LoadLE16(table) : 0;
}

void CircleTablePair(const std::uint8_t* table, int i, std::int16_t& outer, std::int16_t& inner) {
    const std::uint8_t* pair = table + 2 + static_cast<std::size_t>(i) * 4;
    outer = static_cast<std::int16_t>(LoadLE16(pair));
    inner = static_cast<std::int16_t>(LoadLE16(pair + 2));
}
