// quorcontent: writes the starter content into a program folder.
//   quorcontent <program folder> <folder of the computer-player scripts>
#include "tools/content/ContentGenerator.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quorcontent <program folder> <computer-player script folder>\n");
        return 2;
    }
    TContentOptions options;
    options.root = argv[1];
    options.aiScripts = argv[2];
    const std::string error = GenerateContent(options);
    if (!error.empty()) {
        std::fprintf(stderr, "quorcontent: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
