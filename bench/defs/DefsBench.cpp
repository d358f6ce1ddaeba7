// LoadData(0x7FF) on the starter content, started as the map editor starts the
// library: file system, strings, terrain sets, graphics, images and colours.
// The content is written into a fresh temporary folder first.
//   BM_FirstLoadData  the first LoadData of a fresh process, as the game and
//                     the editors make it: the bench starts itself again for
//                     every iteration, and the new process times its one
//                     LoadData after the start-up ("first_ms" median and
//                     slowest); the start-up and the process are not timed
//   BM_LoadData       every definition loaded and freed again in this one
//                     warm process (what a later load costs)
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

std::string g_self;   // this program
std::string g_root;   // the content
std::string g_folder; // the temporary folder

// Starts the library on the content as the map editor does.
bool StartLibrary(const std::string& root) {
    SetProgramDirectoryOverride((root + "/").c_str());
    if (QuorInitFileSystem() != nullptr || QuorLoadStrings() != 0)
        return false;
    QuorLoadTerrainSets();
    InitGraphics();
    InitImages();
    QuorInitColors();
    return true;
}

void StopLibrary() {
    FreeData();
    QuorFreeTerrainSets();
    QuorFreeStrings();
    QuorDoneColors();
    DoneImages();
    DoneGraphics();
    QuorDoneFileSystem();
    SetProgramDirectoryOverride(nullptr);
}

// The child: one LoadData after the start-up, its milliseconds written to
// `out`.
int RunChild(const std::string& root, const std::string& out) {
    if (!StartLibrary(root))
        return 1;
    const auto begin = std::chrono::steady_clock::now();
    const bool loaded = LoadData(0x7FF) == nullptr;
    const auto end = std::chrono::steady_clock::now();
    StopLibrary();
    if (!loaded)
        return 1;
    std::ofstream(out) << std::chrono::duration<double, std::milli>(end - begin).count() << "\n";
    return 0;
}

void BM_FirstLoadData(benchmark::State& state) {
    std::vector<double> times;
    const std::string out = g_folder + "/first_ms.txt";
    for (auto _ : state) {
        std::filesystem::remove(out);
        const std::string command =
            "\"" + g_self + "\" --first-load-child \"" + g_root + "\" \"" + out + "\"";
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the child process failed");
            return;
        }
        double ms = 0;
        std::ifstream(out) >> ms;
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(times.begin(), times.end());
    state.counters["first_ms_median"] = times[times.size() / 2];
    state.counters["first_ms_max"] = times.back();
}
BENCHMARK(BM_FirstLoadData)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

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
    if (argc == 4 && std::string(argv[1]) == "--first-load-child")
        return RunChild(argv[2], argv[3]);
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
    g_self = std::filesystem::absolute(argv[0]).string();
    g_root = options.root;
    g_folder = folder.string();
    if (!StartLibrary(options.root)) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }

    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();

    StopLibrary();
    std::filesystem::remove_all(folder);
    return 0;
}
