// The pictures of the interface toolkit under IMAGES\screens: the scroll
// arrows and the thumb of the message windows' scroll bars (27 x 27 frames,
// two columns), the message window's background and button (210 x 27 frames,
// two columns), the message box's background, button frame and button
// (189 x 27 frames, two columns), and the help buttons (50 x 43 and 57 x 74
// frames, two columns and two rows: normal and disabled, lit and idle).
// Column 0 is the normal look, column 1 the pressed or lit one. The help
// texts of LOCAL\Help.ini go with them.
//
// Their transparent parts are palette entry 0, which these sheets make pure
// green: the colour an 8-bit image reports as its transparent colour, so that
// the controls' pixel tests and the image's drawing agree on what is see-through.
#include "tools/content/ContentGenerator.h"
#include "tools/content/ImageFiles.h"
#include "tools/content/InterfaceTexts.h"

namespace {

constexpr int kArrowSize = 27;
constexpr int kButtonWidth = 210;
constexpr int kButtonHeight = 27;
constexpr int kBoxButtonWidth = 189;
// The message window holds its text at (167, 45) to (452, 226) and its close
// button at (206, 258); the message box its text at (46, 88) to (423, 231)
// with room for a scroll bar beside it, and its buttons 35 pixels above its
// bottom edge.
constexpr int kMsgWndWidth = 480;
constexpr int kMsgWndHeight = 300;
constexpr int kMsgBoxWidth = 496;
constexpr int kMsgBoxHeight = 320;

// A rounded plate: the corners are left transparent so that a click there
// goes through to the window behind.
void Plate(CCanvas& c, int x0, int y0, int x1, int y1, int ramp, int shade) {
    c.ShadedRect(x0, y0, x1, y1, ramp, shade);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3 - i; ++j) {
            c.Set(x0 + i, y0 + j, -1);
            c.Set(x1 - i, y0 + j, -1);
            c.Set(x0 + i, y1 - j, -1);
            c.Set(x1 - i, y1 - j, -1);
        }
}

// Two frames side by side: a plate with an arrow pointing up or down, the
// second one darker and moved a pixel down and right, as pressed.
CCanvas ArrowSheet(bool up) {
    CCanvas sheet(2 * kArrowSize, kArrowSize);
    for (int frame = 0; frame < 2; ++frame) {
        const int x0 = frame * kArrowSize;
        const int press = frame;
        Plate(sheet, x0, 0, x0 + kArrowSize - 1, kArrowSize - 1, RAMP_BROWN, frame ? 6 : 9);
        const int cx = x0 + kArrowSize / 2 + press;
        const int tip = up ? 7 + press : 19 + press;
        const int base = up ? 18 + press : 8 + press;
        sheet.FillTriangle(cx, tip, cx - 7, base, cx + 7, base, Shade(RAMP_SAND, 14));
    }
    return sheet;
}

// The thumb: a round knob, plain and lit.
CCanvas ThumbSheet() {
    CCanvas sheet(2 * kArrowSize, kArrowSize);
    for (int frame = 0; frame < 2; ++frame)
        sheet.ShadedEllipse(frame * kArrowSize + kArrowSize / 2, kArrowSize / 2, 12, 12, RAMP_SAND,
                            frame ? 12 : 9);
    return sheet;
}

// The message window's button: a long plate, normal and pressed.
CCanvas ButtonSheet() {
    CCanvas sheet(2 * kButtonWidth, kButtonHeight);
    for (int frame = 0; frame < 2; ++frame) {
        const int x0 = frame * kButtonWidth;
        Plate(sheet, x0, 0, x0 + kButtonWidth - 1, kButtonHeight - 1, RAMP_BROWN, frame ? 5 : 8);
        sheet.Line(x0 + 3, 1, x0 + kButtonWidth - 4, 1, Shade(RAMP_SAND, frame ? 6 : 13));
    }
    return sheet;
}

// A dialog background: a dark plate with a light rim and inner panels.
CCanvas DialogBack(int width, int height, int textLeft, int textTop, int textRight, int textBottom) {
    CCanvas c(width, height);
    c.ShadedRect(0, 0, width - 1, height - 1, RAMP_BROWN, 4);
    c.Outline(Shade(RAMP_SAND, 12));
    c.ShadedRect(textLeft - 3, textTop - 3, textRight + 3, textBottom + 3, RAMP_BROWN, 2);
    return c;
}

// A frame around a message box button.
CCanvas ButtonFrame() {
    CCanvas c(kBoxButtonWidth + 10, kButtonHeight + 10);
    c.ShadedRect(0, 0, c.Width() - 1, c.Height() - 1, RAMP_SAND, 7);
    c.FillRect(5, 5, c.Width() - 6, c.Height() - 6, -1);
    return c;
}

// The message box's button: a long plate, normal and pressed.
CCanvas BoxButtonSheet() {
    CCanvas sheet(2 * kBoxButtonWidth, kButtonHeight);
    for (int frame = 0; frame < 2; ++frame) {
        const int x0 = frame * kBoxButtonWidth;
        Plate(sheet, x0, 0, x0 + kBoxButtonWidth - 1, kButtonHeight - 1, RAMP_BLUE, frame ? 5 : 8);
    }
    return sheet;
}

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
    tree.WriteBytes("IMAGES\\screens\\common\\btn up.bmp", KeyedBmp(ArrowSheet(true)));
    for (int net = 1; net <= 3; ++net)
        tree.WriteBytes("IMAGES\\anims\\net" + std::to_string(net) + ".bmp", KeyedBmp(NetSheet(net - 1)));
    tree.WriteBytes("IMAGES\\screens\\common\\btn down.bmp", KeyedBmp(ArrowSheet(false)));
    tree.WriteBytes("IMAGES\\screens\\common\\thumb vert.bmp", KeyedBmp(ThumbSheet()));
    tree.WriteBytes("IMAGES\\screens\\d_message\\btn.bmp", KeyedBmp(ButtonSheet()));
    tree.WriteBytes("IMAGES\\screens\\d_message\\back.bmp",
                    KeyedBmp(DialogBack(kMsgWndWidth, kMsgWndHeight, 167, 45, 452, 226)));
    tree.WriteBytes("IMAGES\\screens\\d_msgwnd\\back.bmp",
                    KeyedBmp(DialogBack(kMsgBoxWidth, kMsgBoxHeight, 46, 88, 423, 231)));
    tree.WriteBytes("IMAGES\\screens\\d_msgwnd\\btn_frame.bmp", KeyedBmp(ButtonFrame()));
    tree.WriteBytes("IMAGES\\screens\\d_msgwnd\\btn.bmp", KeyedBmp(BoxButtonSheet()));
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
                                      "D_ALLIES = Shows your allies and lets you change your alliances.\n"
                                      "D_MESSAGE = A message from the scenario.\n" +
                                          InterfaceHelpLines(InterfaceHelpKeys()));
}
