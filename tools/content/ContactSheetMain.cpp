// quorcontactsheet: writes the contact sheet of the starter content and,
// when a second file is named, the sheet of its ground and trees.
//   quorcontactsheet <output .bmp> [<ground sheet .bmp>]
//
// Exit codes: 0 written, 1 a file could not be written, 2 bad arguments.
#include "tools/content/ContactSheet.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

const char kUsage[] = "usage: quorcontactsheet <output.bmp> [<ground sheet.bmp>]\n"
                      "  writes the contact sheet of the starter content's pictures and, when a\n"
                      "  second file is named, the sheet of its grounds and trees\n";

int Fail(const char* message, const char* argument) {
    std::fprintf(stderr, "quorcontactsheet: %s%s\n%s", message, argument, kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2)
        return Fail("the output file is missing", "");
    if (argc > 3)
        return Fail("too many arguments from ", argv[3]);
    // A file name that starts with '-' is taken for an option, not written.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' || argv[i][0] == 0)
            return Fail(argv[i][0] ? "unknown option " : "an empty file name", argv[i]);
    for (int i = 1; i < argc; ++i) {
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
