// quorcontent: writes the starter content into a program folder.
//   quorcontent <program folder> <folder of the computer-player scripts>
#include "tools/content/ContentGenerator.h"

#include <chrono>
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quorcontent <program folder> <computer-player script folder>\n");
        return 2;
    }
    TContentOptions options;
    options.root = argv[1];
    options.aiScripts = argv[2];
    // The generator reports its own time: the whole tree should take well
    // under ten seconds of one core.
    const auto wallStart = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    const std::string error = GenerateContent(options);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("quorcontent: wrote %s in %.2f s (%.2f s of processor time)\n", options.root.c_str(), wall,
                cpu);
    if (!error.empty()) {
        std::fprintf(stderr, "quorcontent: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
