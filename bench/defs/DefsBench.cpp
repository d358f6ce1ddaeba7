// LoadData(0x7FF) on the starter content, started as the map editor starts the
// library: file system, strings, terrain sets, graphics, images and colours
// once, then every definition loaded and freed per iteration. The content is
// written into a fresh temporary folder first.
#include "tools/content/ContentGenerator.h"

#include "engine/files/DiskService.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/Colors.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

void BM_LoadData(benchmark::State& state) {
    for (auto _ : state) {
        if (LoadData(0x7FF) != nullptr) {
            state.SkipWithError("LoadData failed");
            break;
        }
        FreeData();
    }
}
BENCHMARK(BM_LoadData)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("quor_defs_bench_" + std::to_string(std::random_device{}()));
    TContentOptions options;
    options.root = (folder / "game").string();
    options.aiScripts = std::string(QUOR_SOURCE_DIR) + "/tools/content/ai";
    const std::string error = GenerateContent(options);
    if (!error.empty()) {
        std::fprintf(stderr, "content: %s\n", error.c_str());
        return 1;
    }
    SetProgramDirectoryOverride((options.root + "/").c_str());
    if (QuorInitFileSystem() != nullptr || QuorLoadStrings() != 0) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }
    QuorLoadTerrainSets();
    InitGraphics();
    InitImages();
    QuorInitColors();

    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();

    FreeData();
    QuorFreeTerrainSets();
    QuorFreeStrings();
    QuorDoneColors();
    DoneImages();
    DoneGraphics();
    QuorDoneFileSystem();
    SetProgramDirectoryOverride(nullptr);
    std::filesystem::remove_all(folder);
    return 0;
}
