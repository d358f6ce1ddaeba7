// quorfont: writes a .fnt font of the game from the glyphs drawn by our own
// code.
//
//   quorfont output.fnt plain|aa scale stroke [overlap [line gap [name]]]
//
// scale: pixels per grid unit (capitals are 6 units high); stroke: the width
// of the strokes in pixels.
#include "tools/font/FontWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: quorfont output.fnt plain|aa scale stroke [overlap [line gap [name]]]\n");
        return 2;
    }
    TFontStyle style;
    const std::string kind = argv[2];
    if (kind != "plain" && kind != "aa") {
        std::fprintf(stderr, "quorfont: the kind is plain or aa\n");
        return 2;
    }
    style.antialiased = kind == "aa";
    style.scale = std::atof(argv[3]);
    style.stroke = std::atof(argv[4]);
    style.overlap = argc > 5 ? std::atoi(argv[5]) : 0;
    style.lineGap = argc > 6 ? std::atoi(argv[6]) : 0;
    style.name = argc > 7 ? argv[7] : "";
    if (!(style.scale >= 0.5 && style.scale <= 8) || !(style.stroke >= 0.5 && style.stroke <= 16) ||
        style.overlap < 0 || style.overlap > 8) {
        std::fprintf(stderr, "quorfont: scale 0.5 to 8, stroke 0.5 to 16, overlap 0 to 8\n");
        return 2;
    }
    if (!WriteFontFile(argv[1], style)) {
        std::fprintf(stderr, "quorfont: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
