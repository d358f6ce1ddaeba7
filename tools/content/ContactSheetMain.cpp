// quorcontactsheet: writes the contact sheet of the starter content.
//   quorcontactsheet <output .bmp>
#include "tools/content/ContactSheet.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorcontactsheet <output.bmp>\n");
        return 2;
    }
    const std::vector<std::uint8_t> bytes = ContactSheetBmp();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "quorcontactsheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
