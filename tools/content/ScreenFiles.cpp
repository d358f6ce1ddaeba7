// The sheets of the interface toolkit under IMAGES\screens: the scroll arrows
// and the thumb of the message window's scroll bar (27 x 27 frames, two
// columns) and the message window's button (210 x 27 frames, two columns).
// Column 0 is the normal look, column 1 the pressed or lit one.
//
// Their transparent parts are palette entry 0, which these sheets make pure
// green: the colour an 8-bit image reports as its transparent colour, so that
// the controls' pixel tests and the image's drawing agree on what is see-through.
#include "tools/content/ContentGenerator.h"
#include "tools/content/ImageFiles.h"

namespace {

constexpr int kArrowSize = 27;
constexpr int kButtonWidth = 210;
constexpr int kButtonHeight = 27;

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
    tree.WriteBytes("IMAGES\\screens\\common\\btn down.bmp", KeyedBmp(ArrowSheet(false)));
    tree.WriteBytes("IMAGES\\screens\\common\\thumb vert.bmp", KeyedBmp(ThumbSheet()));
    tree.WriteBytes("IMAGES\\screens\\d_message\\btn.bmp", KeyedBmp(ButtonSheet()));
}
