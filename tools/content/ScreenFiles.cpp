// The pictures of the interface toolkit under IMAGES\screens that the
// interface pictures do not draw: the help buttons (50 x 43 and 57 x 74
// frames, two columns and two rows: normal and disabled, lit and idle), the
// fishing nets, the colour bars and the splash picture. The help texts of
// LOCAL\Help.ini go with them.
//
// Their transparent parts are palette entry 0, which these sheets make pure
// green: the colour an 8-bit image reports as its transparent colour, so that
// the controls' pixel tests and the image's drawing agree on what is see-through.
#include "tools/content/ContentGenerator.h"
#include "tools/content/ImageFiles.h"
#include "tools/content/InterfaceTexts.h"

namespace {

// A help button sheet: a round plate with a question mark; column 0 normal,
// column 1 disabled (grey); row 0 lit (help mode on), row 1 idle.
CCanvas HelpSheet(int width, int height) {
    CCanvas sheet(2 * width, 2 * height);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            const int cx = column * width + width / 2;
            const int cy = row * height + height / 2;
            const int ramp = column ? RAMP_GREY : RAMP_BLUE;
            sheet.ShadedEllipse(cx, cy, width / 2 - 2, height / 2 - 2, ramp, row ? 8 : 13);
            const int mark = Shade(RAMP_SAND, 15);
            sheet.Line(cx - 4, cy - 6, cx + 4, cy - 6, mark, 2);
            sheet.Line(cx + 4, cy - 6, cx + 4, cy - 1, mark, 2);
            sheet.Line(cx + 4, cy - 1, cx, cy + 2, mark, 2);
            sheet.FillRect(cx - 1, cy + 6, cx + 1, cy + 8, mark);
        }
    return sheet;
}

// A fishing net laid over a 2 x 2 cell ground: a diamond mesh of rope on a
// transparent sheet, each of the three nets a little shifted.
CCanvas NetSheet(int variant) {
    CCanvas sheet(64, 64);
    const int rope = Shade(RAMP_SAND, 9 + variant);
    const int shift = 4 * variant;
    for (int d = -64; d <= 64; d += 16) {
        sheet.Line(8, 8 + d + shift, 56, 56 + d + shift, rope);
        sheet.Line(8, 56 - d - shift, 56, 8 - d - shift, rope);
    }
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            if (x < 8 || x > 56 || y < 8 || y > 56)
                sheet.Set(x, y, 0);
    return sheet;
}

// An 8-bit .bmp whose palette entry 0 is pure green.
std::vector<std::uint8_t> KeyedBmp(const CCanvas& canvas) {
    std::vector<std::uint8_t> bytes = Bmp8(canvas);
    // The palette follows the 14-byte file header and the 40-byte info
    // header; entry 0 is blue, green, red, 0.
    bytes[54] = 0;
    bytes[55] = 255;
    bytes[56] = 0;
    return bytes;
}

} // namespace

void WriteScreens(CContentTree& tree) {
    for (int net = 1; net <= 3; ++net)
        tree.WriteBytes("IMAGES\\anims\\net" + std::to_string(net) + ".bmp", KeyedBmp(NetSheet(net - 1)));
    tree.WriteBytes("IMAGES\\screens\\common\\Btn_help_s.bmp", KeyedBmp(HelpSheet(50, 43)));
    tree.WriteBytes("IMAGES\\screens\\common\\Btn_help_b.bmp", KeyedBmp(HelpSheet(57, 74)));
    // The map editor reads its player colours from these bars.
    tree.WriteBytes("IMAGES\\screens\\common\\COLOR BARS.BMP", ColourBarsBmp());
    tree.WriteBytes("IMAGES\\screens\\splash.bmp", SplashBmp());
    // The help texts: section HELP, one key per control or dialog that has one.
    tree.WriteText("LOCAL\\Help.ini", "[HELP]\n"
                                      "D_HELP = Click here, then point at anything to learn what it does. "
                                      "Right-click to leave help.\n"
                                      "D_CLOSE = Closes this window.\n"
                                      "D_OK = Accepts and closes this window.\n"
                                      "D_CANCEL = Closes this window without changes.\n"
                                      "D_MESSAGE = A message from the scenario.\n" +
                                          InterfaceHelpLines(InterfaceHelpKeys()));
}
