// quorscreenssheet: draws every screen and dialog of the interface at both
// screen sizes.
//   quorscreenssheet <sheet .bmp> [<folder for the full-size pictures>]
#include "tools/content/ArtKit.h"
#include "tools/content/ScreensSheet.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Replaces any existing file. A path that cannot be opened also ends in false, since writing to an
// unopened stream leaves it in a failed state.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

} // namespace

// Returns 2 for a missing argument, 1 for a file that cannot be written and 0 otherwise. The sheet
// is written before the single pictures, so it is already there if one of those fails.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorscreenssheet <sheet.bmp> [<folder>]\n");
        return 2;
    }
    const std::vector<TScreenShot> shots = BuildScreenShots();
    if (!WriteFile(argv[1], KeyedBmp(BuildScreensSheet(shots)))) {
        std::fprintf(stderr, "quorscreenssheet: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc >= 3) {
        std::error_code ec;
        // The error code keeps this call from throwing. A folder that could not be made shows up
        // as a failed write of the first shot.
        std::filesystem::create_directories(argv[2], ec);
        for (const TScreenShot& shot : shots) {
            const std::string path = std::string(argv[2]) + "/" + shot.name + ".bmp";
            if (!WriteFile(path, KeyedBmp(shot.picture))) {
                std::fprintf(stderr, "quorscreenssheet: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
