// The credits screen's files: the credits text, its font description, the
// background and the pictures that typed words call up, all under
// IMAGES\screens\S_Credits (the words and places are the game's own table).
#include "tools/content/ContentGenerator.h"
#include "tools/content/ImageFiles.h"

#include <string>

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kPictureSize = 96;

// A dark blue field, lighter towards the middle column where the text runs,
// in a sand-coloured frame.
CCanvas CreditsBack() {
    CCanvas c(kScreenWidth, kScreenHeight);
    for (int x = 0; x < kScreenWidth; ++x) {
        const int distance = x < kScreenWidth / 2 ? kScreenWidth / 2 - x : x - kScreenWidth / 2;
        const int shade = 5 - distance / 80;
        c.FillRect(x, 0, x, kScreenHeight - 1, Shade(RAMP_BLUE, shade < 1 ? 1 : shade));
    }
    for (int i = 0; i < 6; ++i) {
        const int colour = Shade(RAMP_SAND, 6 + i);
        c.Line(i, i, kScreenWidth - 1 - i, i, colour);
        c.Line(i, kScreenHeight - 1 - i, kScreenWidth - 1 - i, kScreenHeight - 1 - i, colour);
        c.Line(i, i, i, kScreenHeight - 1 - i, colour);
        c.Line(kScreenWidth - 1 - i, i, kScreenWidth - 1 - i, kScreenHeight - 1 - i, colour);
    }
    return c;
}

// A framed plate with a simple emblem; `kind` chooses the emblem's shape.
CCanvas Emblem(int kind, int ramp) {
    const int s = kPictureSize;
    CCanvas c(s, s);
    c.ShadedRect(0, 0, s - 1, s - 1, RAMP_BROWN, 5);
    c.FillRect(4, 4, s - 5, s - 5, Shade(RAMP_GREY, 3));
    const int light = Shade(ramp, 12);
    const int dark = Shade(ramp, 6);
    switch (kind % 7) {
    case 0: // towers
        c.FillRect(20, 40, 76, 80, light);
        for (int x = 20; x <= 68; x += 16)
            c.FillRect(x, 30, x + 8, 40, light);
        c.FillRect(42, 60, 54, 80, dark);
        break;
    case 1: // a round body
        c.ShadedEllipse(48, 50, 30, 24, ramp, 10);
        c.FillTriangle(70, 40, 88, 20, 80, 50, dark);
        break;
    case 2: // a shield
        c.FillTriangle(22, 24, 74, 24, 48, 84, light);
        c.Line(48, 28, 48, 74, dark, 3);
        break;
    case 3: // a pointed hat
        c.FillTriangle(48, 12, 24, 76, 72, 76, light);
        c.FillRect(16, 76, 80, 82, dark);
        break;
    case 4: // a tall tower with a light
        c.FillRect(38, 30, 58, 84, light);
        c.ShadedEllipse(48, 22, 10, 10, RAMP_SAND, 14);
        break;
    case 5: // sails
        c.FillTriangle(46, 14, 46, 64, 20, 64, light);
        c.FillTriangle(50, 20, 50, 64, 76, 64, light);
        c.FillRect(16, 66, 80, 78, dark);
        break;
    default: // a ring
        c.ShadedEllipse(48, 48, 32, 32, ramp, 11);
        c.ShadedEllipse(48, 48, 18, 18, RAMP_GREY, 3);
        break;
    }
    return c;
}

struct TCreditsPictureFile {
    const char* name;
    int ramp;
};

// The pictures of the table, in its order.
const TCreditsPictureFile kPictureFiles[] = {
    {"castle", RAMP_GREY},    {"dragon", RAMP_RED},    {"knight", RAMP_BLUE},    {"wizard", RAMP_BLUE},
    {"catapult", RAMP_BROWN}, {"windmill", RAMP_SAND}, {"lighthouse", RAMP_RED}, {"galleon", RAMP_SAND},
    {"crown", RAMP_SAND},     {"banner", RAMP_RED},    {"anvil", RAMP_GREY},     {"owl", RAMP_BROWN},
    {"lantern", RAMP_SAND},   {"compass", RAMP_GREEN},
};

const char kCreditsText[] = "QUOR\n"
                            "\n"
                            "Game design\n"
                            "The design team\n"
                            "\n"
                            "Engine and tools\n"
                            "The engine team\n"
                            "\n"
                            "Game programming\n"
                            "The game team\n"
                            "\n"
                            "Computer players\n"
                            "The strategy team\n"
                            "\n"
                            "Network play\n"
                            "The network team\n"
                            "\n"
                            "Pictures, fonts and sounds\n"
                            "Made in code by the content generator\n"
                            "\n"
                            "Maps and scenarios\n"
                            "The content team\n"
                            "\n"
                            "Testing\n"
                            "The test team and every player who sent a report\n"
                            "\n"
                            "Thank you for playing!\n";

} // namespace

void WriteCredits(CContentTree& tree) {
    tree.WriteText("LOCAL\\credits.txt", kCreditsText);
    // The font of the text: "font" the .fnt file (anti-aliased), "colour" the
    // text colour as red, green, blue.
    tree.WriteText("DATA\\creditsfnt.ini", "[credits]\n"
                                           "font = LOCAL\\FONTS\\Arial14B_aa.fnt\n"
                                           "colour = 240, 224, 176\n");
    tree.WriteBytes("IMAGES\\screens\\S_Credits\\back.bmp", Bmp8(CreditsBack()));
    int kind = 0;
    for (const TCreditsPictureFile& file : kPictureFiles)
        tree.WriteBytes(std::string("IMAGES\\screens\\S_Credits\\") + file.name + ".bmp",
                        Bmp8(Emblem(kind++, file.ramp)));
}
