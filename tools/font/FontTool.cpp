// quorfont: writes a .fnt font of the game from the glyphs drawn by our own
// code.
//
//   quorfont output.fnt plain|aa scale stroke [overlap [line gap [name]]]
//
// scale: pixels per grid unit (capitals are 6 units high); stroke: the width
// of the strokes in pixels.
#include "tools/common/ToolInput.h"
#include "tools/font/FontWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] = "usage: quorfont output.fnt plain|aa scale stroke [overlap [line gap [name]]]\n"
                      "  plain or aa: crisp or anti-aliased glyphs\n"
                      "  scale: pixels per grid unit, 0.5 to 8 (capitals are 6 units high)\n"
                      "  stroke: the width of the strokes in pixels, 0.5 to 16\n"
                      "  overlap: 0 to 8; line gap: -64 to 64; name: the font's name\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The four required arguments make argc at least 5, so argv[1] to argv[4] can be read from
    // here on.
    if (argc < 5) {
        std::fprintf(stderr, "quorfont: %s\n%s",
                     argc < 2 ? "the output file is missing" : "the kind, scale and stroke are needed",
                     kUsage);
        return 2;
    }
    // A leading dash is taken for a mistyped option, not a file name; an empty name is refused
    // too.
    if (argv[1][0] == '-' || argv[1][0] == 0) {
        std::fprintf(stderr, "quorfont: \"%s\" is no output file\n%s", argv[1], kUsage);
        return 2;
    }
    TFontStyle style;
    const std::string kind = argv[2];
    if (kind != "plain" && kind != "aa") {
        std::fprintf(stderr, "quorfont: the kind is plain or aa\n");
        return 2;
    }
    style.antialiased = kind == "aa";
    double scale = 0, stroke = 0;
    // Both stay 0 when their arguments are left out.
    std::int64_t overlap = 0, lineGap = 0;
    std::string error;
    // Evaluation stops at the first value refused, so the message printed is about that one. The
    // argc tests come before the optional values so that argv is not read past its end.
    if (!tool::ParseDecimal(argv[3], "the scale", 0.5, 8, &scale, &error) ||
        !tool::ParseDecimal(argv[4], "the stroke", 0.5, 16, &stroke, &error) ||
        (argc > 5 && !tool::ParseInteger(argv[5], "the overlap", 0, 8, &overlap, &error)) ||
        (argc > 6 && !tool::ParseInteger(argv[6], "the line gap", -64, 64, &lineGap, &error))) {
        std::fprintf(stderr, "quorfont: %s\n", error.c_str());
        return 2;
    }
    style.scale = scale;
    style.stroke = stroke;
    // The ranges accepted above, 0 to 8 and -64 to 64, fit an int, so narrowing from 64 bits loses
    // nothing.
    style.overlap = static_cast<int>(overlap);
    style.lineGap = static_cast<int>(lineGap);
    style.name = argc > 7 ? argv[7] : "";
    // Surplus arguments are noticed only after the others have been parsed, but still before the
    // output file is opened.
    if (argc > 8) {
        std::fprintf(stderr, "quorfont: too many arguments\n");
        return 2;
    }
    // Exit code 1 is kept for a failed write; everything wrong with the command line gives 2.
    if (!WriteFontFile(argv[1], style)) {
        std::fprintf(stderr, "quorfont: \"%s\" cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
