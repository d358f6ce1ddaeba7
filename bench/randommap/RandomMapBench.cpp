// Generation time of a complete random map (tiles, cliffs, trees, players and
// objects) for each map size, with four players and every option on.
#include "engine/core/Rnd.h"
#include "gamedata/randommap/MapSettings.h"
#include "gamedata/randommap/RandomMap.h"
#include "gamedata/randommap/RandomMapSource.h"

#include <benchmark/benchmark.h>

namespace {

// A three-kind terrain set whose shapes are made in memory.
class CBenchSource : public CRandomMapSource {
public:
    std::string TerrainSetName() const override { return "bench"; }
    int WaterCount() const override { return 1; }
    // Each ordered pair of kinds from 0 to 2 is present, a kind with itself included; a negative
    // index or one above 2 is answered with false.
    bool IsTerrainPresent(int i, int j) const override { return i >= 0 && j >= 0 && i < 3 && j < 3; }
    std::vector<TRandomTerrainRow> RandomTerrainRows() const override {
        return {{0, 1, 110, 0, 1, 1}, {2, 1, 0, 80, 2, 1}};
    }
    std::array<int, 8> RandomTreeRow(int) const override { return {0, 90, 1, 1, 4000, 5, 2, 50}; }
    std::vector<int> TreesAllowedOn(int kind) const override {
        return kind == 1 ? std::vector<int>{1, 2, 3} : (kind == 2 ? std::vector<int>{4} : std::vector<int>{});
    }
    std::vector<TRandomMapDrawDef> DrawDefs() const override {
        return {{"e_castle", true, 0, 4, 4},
                {"e_wood_tower", true, 0, 2, 2},
                {"gp_flowers", true, 1, 2, 1},
                {"go_rock", true, 2, 2, 2},
                {"gr_ruin1", false, 4, 3, 3}};
    }
    std::vector<TRandomMapObjectDef> ObjectDefs() const override {
        return {{72, 0, 1, 3, 3},     {76, 0, 1, 2, 2},     {78, 0, 1, 2, 2},
                {81, 4, 1, 1, 1},     {104, 4, 1, 1, 1},    {106, 4, 1, 1, 1},
                {111, 0x20, 1, 1, 1}, {112, 0x20, 0, 1, 1}, {115, 0, 2, 1, 1}};
    }
    // No file is read: the picture is made from the character at index 17 of the path, which must
    // therefore be at least 18 characters long. A '3' there gives 30 x 30, a '4' gives 40 x 40 and
    // any other character 60 x 60.
    bool LoadShape(const char* path, TRandomMapShape& shape) const override {
        const int s = path[17] == '3' ? 30 : (path[17] == '4' ? 40 : 60);
        shape.width = s;
        shape.height = s;
        shape.pixels.assign(std::size_t(s) * s, 0);
        // Centres a block of 12 x 12 pixels: a side of 30 gives c0 = 9, so the block covers 9 to
        // 20 in both directions; a side of 60 gives 24 to 35. It never reaches the one-pixel
        // border.
        const int c0 = s / 2 - 6;
        for (int y = 0; y < s; ++y) {
            for (int x = 0; x < s; ++x) {
                WORD v = 0;
                if (x == 0 || y == 0 || x == s - 1 || y == s - 1)
                    v = 32767;
                else if (x >= c0 && x < c0 + 12 && y >= c0 && y < c0 + 12)
                    v = 992;
                shape.pixels[std::size_t(y) * s + x] = v;
            }
        }
        return true;
    }
    std::array<DWORD, 4> StartingResources(int) const override { return {1000, 800, 600, 400}; }
};

void BM_GenerateRandomMap(benchmark::State& state) {
    const CBenchSource source;
    const int size = int(state.range(0));
    // The first map uses seed 1 and each further one the next number, so the time is an average
    // over different maps, while equal iteration counts repeat the same series.
    DWORD seed = 1;
    for (auto _ : state) {
        tagNewMapSettings settings;
        CreateMapStruct(&settings, WORD(size), 4, 0, seed++, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0,
                        0, nullptr, nullptr, nullptr, 1);
        // A new generator and an empty map for each pass keep one map from influencing the next;
        // making and destroying them is part of the measured time.
        CParityRnd rnd;
        TRandomMap map;
        benchmark::DoNotOptimize(BuildRandomMap(settings, source, rnd, map));
        benchmark::DoNotOptimize(map.tiles.data());
    }
}
BENCHMARK(BM_GenerateRandomMap)
    ->Arg(64)
    ->Arg(96)
    ->Arg(128)
    ->Arg(192)
    ->Arg(256)
    ->Arg(384)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond);

} // namespace
