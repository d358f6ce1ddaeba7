// quorcontactsheet: writes the contact sheet of the starter content and,
// when a second file is named, the sheet of its ground and trees.
//   quorcontactsheet <output .bmp> [<ground sheet .bmp>]
#include "tools/content/ContactSheet.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorcontactsheet <output.bmp>\n");
        return 2;
    }
    for (int i = 1; i < argc && i <= 2; ++i) {
        const std::vector<std::uint8_t> bytes = i == 1 ? ContactSheetBmp() : GroundSheetBmp();
        std::ofstream out(argv[i], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "quorcontactsheet: cannot write %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
