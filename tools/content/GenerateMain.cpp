// quorcontent: writes the starter content into a program folder.
//
//   quorcontent <program folder> <folder of the computer-player scripts>
//
// The tree is written into a new folder beside the program folder and moved
// into place only when it is complete, so a failure leaves the program folder
// as it was. Files of the program folder that the generator does not write
// (the game program, logs, saved games) stay.
#include "tools/content/ContentGenerator.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char kUsage[] = "usage: quorcontent <program folder> <computer-player script folder>\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "quorcontent: %s\n", message.c_str());
    return 1;
}

// Moves every entry of `from` into `to`, replacing an entry of the same name.
// An entry replaced is first renamed aside, so that it is removed only once
// its successor stands.
bool MoveEntries(const fs::path& from, const fs::path& to, std::string* error) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) {
        *error = "\"" + to.string() + "\" cannot be made: " + ec.message();
        return false;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = to / entry.path().filename();
        const fs::path aside = to / (".old." + entry.path().filename().string());
        std::error_code statusError;
        const bool existed = fs::exists(fs::symlink_status(target, statusError));
        if (existed) {
            fs::remove_all(aside, ec);
            fs::rename(target, aside, ec);
        }
        if (!ec)
            fs::rename(entry.path(), target, ec);
        if (ec) {
            *error = "\"" + target.string() + "\" cannot be replaced: " + ec.message();
            return false;
        }
        if (existed)
            fs::remove_all(aside, ec);
    }
    if (ec) {
        *error = "\"" + from.string() + "\" cannot be read: " + ec.message();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    std::error_code ec;
    const fs::path root = fs::absolute(argv[1], ec);
    if (ec || root.filename().empty())
        return Fail(std::string("\"") + argv[1] + "\" cannot be the program folder");
    if (fs::exists(root, ec) && !fs::is_directory(root, ec))
        return Fail("\"" + root.string() + "\" is a file; give the program folder to write");
    if (!fs::is_directory(argv[2], ec))
        return Fail(std::string("the computer-player script folder \"") + argv[2] + "\" does not exist");

    fs::create_directories(root.parent_path(), ec);
    const fs::path partial =
        root.parent_path() / ("." + root.filename().string() + ".partial." + std::to_string(::getpid()));
    fs::remove_all(partial, ec);
    TContentOptions options;
    options.root = partial.string();
    options.aiScripts = argv[2];
    // The generator reports its own time: the whole tree should take well
    // under ten seconds of one core.
    const auto wallStart = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    std::string error = GenerateContent(options);
    if (error.empty() && !MoveEntries(partial, root, &error))
        error = "the finished tree could not be moved into place: " + error;
    fs::remove_all(partial, ec);
    if (!error.empty())
        return Fail(error);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("quorcontent: wrote %s in %.2f s (%.2f s of processor time)\n", root.string().c_str(), wall,
                cpu);
    return 0;
}
