// The fonts under LOCAL\FONTS: the small plain font and the anti-aliased
// interface and title fonts, drawn by our own font writer.
#include "tools/content/ContentGenerator.h"
#include "tools/font/FontWriter.h"

namespace {

struct TStarterFont {
    const char* path;
    TFontStyle style;
};

const TStarterFont kFonts[] = {
    // The small plain font: 5 by 7 pixel capitals, a cell 10 rows high.
    {"LOCAL\\FONTS\\small.fnt", {"Quor small", false, 1.0, 1.0, 0, 0}},
    // The interface fonts by size: 10 regular, 12 and 14 bold.
    {"LOCAL\\FONTS\\Arial10_aa.fnt", {"Quor interface 10", true, 1.25, 1.2, 1, 0}},
    {"LOCAL\\FONTS\\Arial12B_aa.fnt", {"Quor interface 12 bold", true, 1.45, 1.9, 1, 0}},
    {"LOCAL\\FONTS\\Arial14B_aa.fnt", {"Quor interface 14 bold", true, 1.7, 2.2, 1, 0}},
    // The large title font.
    {"LOCAL\\FONTS\\cgb_22b.fnt", {"Quor title 22 bold", true, 2.7, 3.4, 1, 0}},
};

} // namespace

TFontStyle StarterFontStyle(const std::string& path) {
    for (const TStarterFont& font : kFonts)
        if (path == font.path)
            return font.style;
    return kFonts[0].style;
}

void WriteFonts(CContentTree& tree) {
    for (const TStarterFont& font : kFonts)
        tree.WriteBytes(font.path, BuildFontFile(RenderFont(font.style)));
}
