/*
 * Loads arbitrary bytes as saved path state on a fresh small map, works whatever was accepted, and
 * traps when a rule is broken. FuzzPathChunk builds the map, hands the bytes after the first two
 * to the land half or the search half, and then destroys the map. MakePathFuzzSeeds produces
 * inputs of that same layout from real saves. Both entries replace the one global game map, so
 * their calls must not overlap.
 */
#include "game/objects/path/PathFuzz.h"

#include "game/objects/core/ByteSave.h"
#include "game/objects/path/AreaSearch.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"

#include <cstring>
#include <memory>

namespace {

int AcceptCell(CAreaSearch*, std::int32_t, std::int32_t, int*) {
    return 1;
}

// A small map: land, a lake with a shore, a cliff.
void MakeSeedMap(std::int16_t side) {
    CreateGameMap(side);
    SetMapHeightLimit(10);
    for (std::int32_t y = 0; y < side; ++y) {
        for (std::int32_t x = 0; x < side; ++x) {
            // A side of 16 puts the shore at x = 7 and water from x = 8. Even the smallest side,
            // 8, has its shore at x = 3, so the cliff at x = 2 stays on land.
            std::uint32_t word = kPathClassLand << kCellClassShift;
            if (x >= side / 2)
                word = kPathClassWater << kCellClassShift;
            else if (x == side / 2 - 1)
                word = kPathClassMixed << kCellClassShift;
            else if (x == 2 && y > 2)
                word |= 31u << kCellHeightShift;
            GetMapCell(x, y)->word = word;
        }
    }
}

void FuzzLand(const std::uint8_t* data, std::size_t size) {
    CLandAnalysis land;
    CByteSaveReader reader(data, size);
    if (land.Load(reader) != 0)
        return;
    // Saved again at once (the queries below mark the regions they visit,
    // which the save holds), the same bytes.
    CByteSaveWriter writer;
    land.Save(writer);
    // Only the bytes that Load consumed are compared, as input may follow the chunk. The size test
    // comes first, so memcmp runs on equal lengths.
    if (writer.out.size() != reader.Pos() || std::memcmp(writer.out.data(), data, writer.out.size()) != 0)
        __builtin_trap();
    const std::int32_t side = GetMapSize();
    // Walk what loaded: every pair of regions, every coast, the border
    // queries and freed ground.
    for (std::uint32_t a = 1; a < land.GetRegionCount(); ++a) {
        for (std::uint32_t b = 1; b < land.GetRegionCount(); ++b)
            land.AreRegionsConnected(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
        if (land.GetRegionCoast(static_cast<std::uint8_t>(a)).size() > land.GetCoasts().size())
            __builtin_trap();
    }
    // The corners at -1 and at side lie outside cells 0 to side - 1 on purpose.
    land.AreRectsConnected(TLandRect{-1, -1, side / 2, side / 2}, TLandRect{side / 2, 0, side, side});
    FindNearestRegion(-2, -2, side + 1, side + 1, 0);
    UpdateRegionsForRect(1, 1, 2, 2);
    land.FreeCell(0, 0);
}

void FuzzSearch(const std::uint8_t* data, std::size_t size) {
    CAreaSearch search;
    CByteSaveReader reader(data, size);
    if (search.Load(reader) != 0)
        return;
    if (search.GetCount() > search.GetCapacity())
        __builtin_trap();
    search.SetCallbacks(AcceptCell, nullptr, nullptr);
    search.SetCellsPerStep(kAreaSearchNoLimit);
    search.Step();
    // Not compared with the input, unlike the land half: Step has run since the load.
    CByteSaveWriter writer;
    search.Save(writer);
}

} // namespace

int FuzzPathChunk(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The remainder is 0 to 56, which gives 8 to 64; a byte of 60 leaves 3 and gives 11.
    const std::int16_t side = static_cast<std::int16_t>(8 + data[1] % 57);
    MakeSeedMap(side);
    if (data[0] & 1)
        FuzzSearch(data + 2, size - 2);
    else
        FuzzLand(data + 2, size - 2);
    DestroyGameMap();
    return 0;
}

std::vector<std::vector<std::uint8_t>> MakePathFuzzSeeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    const std::int16_t side = 16;
    MakeSeedMap(side);
    {
        CLandAnalysis land;
        land.Build();
        CByteSaveWriter writer;
        // The selector and the side byte go in ahead of the chunk. Here side - 8 is 8, which
        // FuzzPathChunk turns back into 16.
        writer.out = {0, static_cast<std::uint8_t>(side - 8)};
        land.Save(writer);
        seeds.push_back(writer.out);
    }
    {
        CAreaSearch search;
        search.SetStart(3, 3);
        search.SetRect(1, 1, 10, 12);
        search.SetCallbacks(AcceptCell, nullptr, nullptr);
        search.SetCellsPerStep(20);
        search.Start();
        search.Step();
        CByteSaveWriter writer;
        writer.out = {1, static_cast<std::uint8_t>(side - 8)};
        search.Save(writer);
        seeds.push_back(writer.out);
    }
    DestroyGameMap();
    return seeds;
}
