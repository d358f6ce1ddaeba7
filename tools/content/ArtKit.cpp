/*
 * Paints the interface's panels, frames, buttons, check boxes and lettering onto a CCanvas as
 * palette indices. A material is a colour ramp plus a shade computed for each pixel; FillMaterial
 * joins the two, and the larger painters lay bevels, outlines, glyphs and text over that fill, so
 * later calls cover earlier ones. StateSheet runs ButtonFace once per state letter, and KeyedBmp
 * turns a finished canvas into file bytes. Texture depends on the pixel's place on the canvas, not
 * within the shape, so neighbouring fills of one material join without a break.
 */
#include "tools/content/ArtKit.h"

#include "tools/content/ImageFiles.h"
#include "tools/font/StrokeGlyphs.h"

#include <algorithm>

namespace {

// A fixed hash of a pixel position: the texture noise of the materials, the
// same on every run.
std::uint32_t Noise(int x, int y) {
    // Unsigned arithmetic wraps, so the products may overflow and a negative coordinate still
    // gives a defined value. Callers reduce the result with a remainder: n % 5 == 0 picks about
    // one pixel in five.
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 1274126177u;
    return h ^ (h >> 16);
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The base shade of a material and the shade variation at a pixel.
int MaterialShade(EMaterial material, int x, int y, bool seams) {
    // x and y must not be negative, or the remainders below would go negative too; FillMaterial
    // clips to the canvas before it calls.
    const std::uint32_t n = Noise(x, y);
    switch (material) {
    case MAT_STONE: {
        // Blocks 24 x 12, every other course shifted by half a block.
        const int course = y / 12;
        // Adding 12 on odd courses shifts the joints by half a block. For x = 14, y = 13 the
        // course is 1, bx is 26 % 24 = 2 and by is 1, so the pixel lies on the lit upper rim.
        const int bx = (x + (course & 1) * 12) % 24;
        const int by = y % 12;
        if (seams && (by == 0 || bx == 0))
            return 4; // mortar
        // Hashing the block's column and course instead of the pixel gives a whole block one tone,
        // 7 to 9, before single pixels are darkened by one. The shift must match the one in bx, or
        // tones would change in the middle of a block.
        const int block = int(Noise((x + (course & 1) * 12) / 24, course) % 3);
        int s = 7 + block - int(n % 5 == 0);
        if (by == 1 || bx == 1)
            s += 2; // the lit upper and left rim of a block
        if (by == 11 || bx == 23)
            s -= 1;
        return s;
    }
    case MAT_WOOD: {
        // Planks 16 pixels high, each with its own grain offset: a dark gap
        // below, a lit edge above, thin grain lines and a joint now and then.
        const int plank = y / 16, by = y % 16;
        // The gap and the lit edge are decided before `seams` is looked at, so they also appear on
        // a wooden button; only the plank ends depend on it.
        if (by == 15)
            return 3;
        if (by == 0)
            return 9;
        // The seed, 0 to 96, is the same along a whole plank, so joints and grain move together
        // within it but differ between planks.
        const int seed = int(Noise(plank, 7) % 97);
        if (seams && (x + seed * 5) % 131 < 2)
            return 4; // the end of a plank
        int s = 7;
        // The square of the row bends the grain into a curve: it is offset by 0 pixels at row 0, 3
        // at row 3 and 12 at row 6. Lines are two pixels wide and repeat every 29.
        if ((x + seed + by * by / 3) % 29 < 2)
            s = 6; // grain
        if (n % 13 == 0)
            s -= 1;
        return s;
    }
    case MAT_PARCHMENT:
        // Two layers of mottling: single darker pixels, and 6 x 6 patches that share one hash.
        // Shades run from 9 to 11.
        return 11 - int(n % 9 == 0) - int(Noise(x / 6, y / 6) % 4 == 0);
    case MAT_METAL: {
        // A soft band of sheen across the upper third.
        const int sheen = y % 40 < 8 ? 2 : 0;
        return 8 + sheen - int(n % 11 == 0);
    }
    case MAT_CLOTH:
        // Two crossing diagonals, one lighter and one darker, make the weave; where both fall on a
        // pixel they cancel to 7. The mask also works when x - y is negative, where a remainder
        // would give a negative result for some pixels.
        return 7 + (((x + y) & 3) == 0 ? 1 : 0) - (((x - y) & 3) == 0 ? 1 : 0);
    }
    return 8;
}

// Fills a convex triangle through the canvas helper.
void Triangle(CCanvas& c, int x0, int y0, int x1, int y1, int x2, int y2, int colour) {
    c.FillTriangle(x0, y0, x1, y1, x2, y2, colour);
}

} // namespace

// Only shade 0 of the grey ramp yields index 0, the key colour, so it is moved up to 1. Shade 0 of
// another ramp stays as it is, such as 16 for brown.
int Ink(int ramp, int shade) {
    const int index = Shade(ramp, shade);
    return index == 0 ? 1 : index;
}

int MaterialRamp(EMaterial material) {
    switch (material) {
    case MAT_STONE:
        return RAMP_GREY;
    case MAT_WOOD:
        return RAMP_BROWN;
    case MAT_PARCHMENT:
        return RAMP_SAND;
    case MAT_METAL:
        return RAMP_BLUE;
    case MAT_CLOTH:
        return RAMP_RED;
    }
    return RAMP_GREY;
}

// Clipping the loop bounds first keeps the coordinates non-negative for MaterialShade. The clamp
// comes after `light` is added, so a wood gap of shade 3 with light -2 becomes 1, and no pixel
// falls to shade 0.
void FillMaterial(CCanvas& c, int x0, int y0, int x1, int y1, EMaterial material, int light, bool seams) {
    const int ramp = MaterialRamp(material);
    for (int y = std::max(y0, 0); y <= std::min(y1, c.Height() - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, c.Width() - 1); ++x)
            c.Set(x, y, Ink(ramp, Clamp(MaterialShade(material, x, y, seams) + light, 1, 15)));
}

// Draws one ring per step, each a pixel further in and a shade closer to the middle: raised, the
// lit side goes 13, 12 and the dark side 2, 3. The dark lines come last, so they own the top right
// and bottom left corners.
void Bevel(CCanvas& c, int x0, int y0, int x1, int y1, int width, bool raised, int ramp) {
    for (int i = 0; i < width; ++i) {
        const int lit = Ink(ramp, raised ? 13 - i : 2 + i);
        const int dark = Ink(ramp, raised ? 2 + i : 13 - i);
        c.Line(x0 + i, y0 + i, x1 - i, y0 + i, lit);
        c.Line(x0 + i, y0 + i, x0 + i, y1 - i, lit);
        c.Line(x0 + i, y1 - i, x1 - i, y1 - i, dark);
        c.Line(x1 - i, y0 + i, x1 - i, y1 - i, dark);
    }
}

void Panel(CCanvas& c, int x0, int y0, int x1, int y1, EMaterial material, int bevel, int light) {
    FillMaterial(c, x0, y0, x1, y1, material, light);
    // The bevel starts one pixel in, which leaves the outermost ring for the outline.
    Bevel(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, bevel, true, MaterialRamp(material));
    const int outline = Ink(RAMP_GREY, 1);
    c.Line(x0, y0, x1, y0, outline);
    c.Line(x0, y1, x1, y1, outline);
    c.Line(x0, y0, x0, y1, outline);
    c.Line(x1, y0, x1, y1, outline);
}

// About one pixel in 13 is a shade lighter, which keeps the floor from looking flat. The loops are
// not clipped here; Set drops what falls outside the canvas.
void Well(CCanvas& c, int x0, int y0, int x1, int y1, int depth) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            c.Set(x, y, Ink(RAMP_GREY, 2 + int(Noise(x, y) % 13 == 0)));
    Bevel(c, x0, y0, x1, y1, depth, false, RAMP_BROWN);
}

void Frame(CCanvas& c, int x0, int y0, int x1, int y1, int border, EMaterial material) {
    const int ramp = MaterialRamp(material);
    // The strips overlap in the corners, which does no harm: the texture depends on the canvas
    // position, so the second fill writes the same pixels again.
    FillMaterial(c, x0, y0, x1, y0 + border - 1, material);
    FillMaterial(c, x0, y1 - border + 1, x1, y1, material);
    FillMaterial(c, x0, y0, x0 + border - 1, y1, material);
    FillMaterial(c, x1 - border + 1, y0, x1, y1, material);
    const int rim = std::max(1, border / 3);
    Bevel(c, x0, y0, x1, y1, rim, true, ramp);
    // The sunk inner bevel ends exactly on the last border pixel. With border 6 and x0 = 0 the rim
    // is 2, so it covers columns 4 and 5 and the inside starts untouched at 6.
    Bevel(c, x0 + border - rim, y0 + border - rim, x1 - border + rim, y1 - border + rim, rim, false, ramp);
    // Studs in the corners, lit from the top left.
    if (border >= 6) {
        const int r = border / 3;
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of `corner` chooses the right side and bit 1 the bottom. With border 6 the
            // centre is 3 pixels in and the radius 2, so a stud stays within the border.
            const int cx = (corner & 1) ? x1 - border / 2 : x0 + border / 2;
            const int cy = (corner & 2) ? y1 - border / 2 : y0 + border / 2;
            c.ShadedEllipse(cx, cy, r, r, RAMP_SAND, 10);
        }
    }
}

CCanvas NineSlice(const CCanvas& source, int border, int width, int height) {
    CCanvas out(width, height);
    const int sw = source.Width(), sh = source.Height();
    // At least 1, so the remainders below never divide by zero when the source is nothing but
    // corners.
    const int midW = std::max(sw - 2 * border, 1), midH = std::max(sh - 2 * border, 1);
    for (int y = 0; y < height; ++y) {
        // Maps an output row to a source row: the top corner counts from the start, the bottom one
        // from the end, and the rest repeats the middle. For columns, which work alike, a source
        // 24 wide with border 6 drawn 100 wide takes x = 20 from 6 + 14 % 12 = 8 and x = 94 from
        // 24 - 6 = 18.
        int sy;
        if (y < border)
            sy = y;
        else if (y >= height - border)
            sy = sh - (height - y);
        else
            sy = border + (y - border) % midH;
        for (int x = 0; x < width; ++x) {
            int sx;
            if (x < border)
                sx = x;
            else if (x >= width - border)
                sx = sw - (width - x);
            else
                sx = border + (x - border) % midW;
            const std::int32_t v = source.At(sx, sy);
            if (v >= 0)
                out.Set(x, y, v);
        }
    }
    return out;
}

// Shapes are built from q, a quarter of the box, around the centre; size 24 gives q = 6, h = 12
// and strokes 3 thick. The lower limits keep tiny glyphs from collapsing, so below size 8 a glyph
// may outgrow its box. Some parts use fixed inks and ignore `colour`, and the knob ignores it
// altogether.
void Glyph(CCanvas& c, int cx, int cy, int size, EGlyph glyph, int colour) {
    const int h = std::max(size / 2, 3);
    const int q = std::max(size / 4, 2);
    const int t = size >= 24 ? 3 : 2;
    switch (glyph) {
    case GLYPH_NONE:
        break;
    case GLYPH_UP:
        Triangle(c, cx, cy - q, cx - q - 2, cy + q, cx + q + 2, cy + q, colour);
        break;
    case GLYPH_DOWN:
        Triangle(c, cx, cy + q, cx - q - 2, cy - q, cx + q + 2, cy - q, colour);
        break;
    case GLYPH_LEFT:
        Triangle(c, cx - q, cy, cx + q, cy - q - 2, cx + q, cy + q + 2, colour);
        break;
    case GLYPH_RIGHT:
        Triangle(c, cx + q, cy, cx - q, cy - q - 2, cx - q, cy + q + 2, colour);
        break;
    case GLYPH_CHECK:
        c.Line(cx - q - 1, cy, cx - 1, cy + q, colour, t);
        c.Line(cx - 1, cy + q, cx + q + 1, cy - q - 1, colour, t);
        break;
    case GLYPH_CROSS:
        c.Line(cx - q, cy - q, cx + q, cy + q, colour, t);
        c.Line(cx - q, cy + q, cx + q, cy - q, colour, t);
        break;
    case GLYPH_PLUS:
        c.Line(cx - q, cy, cx + q, cy, colour, t);
        c.Line(cx, cy - q, cx, cy + q, colour, t);
        break;
    case GLYPH_KNOB:
        c.ShadedEllipse(cx, cy, q + 1, q + 1, RAMP_SAND, 10);
        break;
    case GLYPH_SHIELD:
        c.FillRect(cx - q, cy - q, cx + q, cy, colour);
        Triangle(c, cx - q, cy, cx + q, cy, cx, cy + q + 2, colour);
        c.Line(cx, cy - q + 1, cx, cy + q, Ink(RAMP_SAND, 14));
        break;
    case GLYPH_SCROLL:
        c.FillRect(cx - q, cy - q + 1, cx + q, cy + q - 1, Ink(RAMP_SAND, 12));
        c.Line(cx - q - 1, cy - q, cx + q + 1, cy - q, colour, 2);
        c.Line(cx - q - 1, cy + q, cx + q + 1, cy + q, colour, 2);
        c.Line(cx - q + 2, cy - 1, cx + q - 2, cy - 1, Ink(RAMP_GREY, 4));
        c.Line(cx - q + 2, cy + 2, cx + q - 3, cy + 2, Ink(RAMP_GREY, 4));
        break;
    case GLYPH_EYE:
        c.FillEllipse(cx, cy, q + 2, q - 1, Ink(RAMP_SAND, 14));
        c.FillEllipse(cx, cy, q / 2 + 1, q / 2 + 1, colour);
        break;
    case GLYPH_CHEST:
        c.FillRect(cx - q - 1, cy - q / 2, cx + q + 1, cy + q, Ink(RAMP_BROWN, 7));
        // The lid is drawn after the body and takes the row they share; the lock then covers the
        // seam.
        c.FillRect(cx - q - 1, cy - q, cx + q + 1, cy - q / 2, Ink(RAMP_BROWN, 10));
        c.FillRect(cx - 1, cy - 1, cx + 1, cy + 1, colour);
        break;
    case GLYPH_SWORDS:
        c.Line(cx - q - 1, cy - q - 1, cx + q + 1, cy + q + 1, colour, t);
        c.Line(cx + q + 1, cy - q - 1, cx - q - 1, cy + q + 1, colour, t);
        // The hilts cross the lower ends of the blades and must be drawn after them to show on
        // top.
        c.Line(cx - q - 1, cy + q - 2, cx - q + 2, cy + q + 1, Ink(RAMP_BROWN, 8), t);
        c.Line(cx + q + 1, cy + q - 2, cx + q - 2, cy + q + 1, Ink(RAMP_BROWN, 8), t);
        break;
    case GLYPH_DOVE:
        c.FillEllipse(cx, cy, q + 1, q / 2 + 1, colour);
        Triangle(c, cx - 1, cy, cx - q, cy - q - 1, cx + 2, cy - 1, colour);
        c.FillEllipse(cx + q, cy - q / 2, q / 2, q / 2, colour);
        break;
    case GLYPH_SPEECH:
        c.FillEllipse(cx, cy - 1, q + 3, q, colour);
        Triangle(c, cx - q, cy + q - 2, cx - q + 4, cy + q - 2, cx - q - 2, cy + q + 3, colour);
        break;
    case GLYPH_CROWN:
        c.FillRect(cx - q - 1, cy, cx + q + 1, cy + q / 2 + 1, colour);
        Triangle(c, cx - q - 1, cy, cx - q - 1, cy - q, cx - q + 3, cy, colour);
        Triangle(c, cx - 2, cy, cx, cy - q - 1, cx + 2, cy, colour);
        Triangle(c, cx + q + 1, cy, cx + q + 1, cy - q, cx + q - 3, cy, colour);
        break;
    case GLYPH_GEAR:
        c.FillEllipse(cx, cy, q + 1, q + 1, colour);
        // The two bars reach h - 1 from the centre, past the disc's q + 1, and so form four teeth:
        // 11 against 7 at size 24. The dark hub comes last, or the bars would cover it.
        c.Line(cx - h + 1, cy, cx + h - 1, cy, colour, t + 1);
        c.Line(cx, cy - h + 1, cx, cy + h - 1, colour, t + 1);
        c.FillEllipse(cx, cy, q / 2, q / 2, Ink(RAMP_GREY, 3));
        break;
    }
}

// The state changes the material, the light, the direction of the bevel and the ink, while the
// geometry stays the same except for the pressed shift. Glyph and label share one centre, so when
// both are given the label lies over the glyph.
void ButtonFace(CCanvas& c, int x0, int y0, int x1, int y1, EMaterial material, EButtonState state,
                EGlyph glyph, const std::string& label) {
    const bool disabled = state == BTN_DISABLED;
    const EMaterial face = disabled ? MAT_STONE : material;
    const int ramp = MaterialRamp(face);
    const int light = state == BTN_ROLLOVER ? 2 : (state == BTN_PRESSED ? -2 : (disabled ? -1 : 0));
    // One piece of material: no plank ends or mortar across a button.
    FillMaterial(c, x0, y0, x1, y1, face, light, false);
    const int outline = Ink(RAMP_GREY, 1);
    c.Line(x0, y0, x1, y0, outline);
    c.Line(x0, y1, x1, y1, outline);
    c.Line(x0, y0, x0, y1, outline);
    c.Line(x1, y0, x1, y1, outline);
    const int bevel = (std::min(x1 - x0, y1 - y0) >= 20) ? 2 : 1;
    Bevel(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, bevel, state != BTN_PRESSED, ramp);
    if (state == BTN_ROLLOVER) {
        // A gold rim tells the lit button apart at a glance.
        const int gold = Ink(RAMP_SAND, 13);
        // The bevel fills offsets 1 to `bevel` behind the outline, so the gold rim takes the first
        // ring inside it.
        const int i = bevel + 1;
        c.Line(x0 + i, y0 + i, x1 - i, y0 + i, gold);
        c.Line(x0 + i, y1 - i, x1 - i, y1 - i, gold);
        c.Line(x0 + i, y0 + i, x0 + i, y1 - i, gold);
        c.Line(x1 - i, y0 + i, x1 - i, y1 - i, gold);
    }
    const int shift = state == BTN_PRESSED ? 1 : 0;
    const int cx = (x0 + x1) / 2 + shift, cy = (y0 + y1) / 2 + shift;
    const int ink =
        disabled ? Ink(RAMP_GREY, 6) : (state == BTN_ROLLOVER ? Ink(RAMP_SAND, 15) : Ink(RAMP_SAND, 13));
    const int size = std::min(x1 - x0, y1 - y0) + 1;
    if (glyph != GLYPH_NONE) {
        // The shadow is the same glyph one pixel down and right, drawn first so that the face
        // covers most of it. A disabled button goes without, which makes it look flat.
        if (!disabled)
            Glyph(c, cx + 1, cy + 1, size, glyph, Ink(RAMP_GREY, 1));
        Glyph(c, cx, cy, size, glyph, ink);
    }
    if (!label.empty()) {
        const int scale = (y1 - y0) >= 30 ? 2 : 1;
        if (!disabled)
            Text(c, cx - TextWidth(label, scale) / 2 + 1, cy - 3 * scale + 1, label, scale,
                 Ink(RAMP_GREY, 1));
        Text(c, cx - TextWidth(label, scale) / 2, cy - 3 * scale, label, scale, ink);
    }
}

void CheckFace(CCanvas& c, int x0, int y0, int x1, int y1, bool checked, bool lit, bool disabled) {
    // Taken from the width and used on all four sides. A face with x1 - x0 = 24 gets an inset of 4
    // and a tick of size 16.
    const int inset = std::max((x1 - x0) / 6, 2);
    // The box sits in a small wooden plate.
    Panel(c, x0, y0, x1, y1, disabled ? MAT_STONE : MAT_WOOD, 1, lit ? 2 : 0);
    Well(c, x0 + inset, y0 + inset, x1 - inset, y1 - inset, 1);
    if (checked) {
        const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        const int size = x1 - x0 - 2 * inset;
        Glyph(c, cx, cy, size, GLYPH_CHECK, disabled ? Ink(RAMP_GREY, 7) : Ink(RAMP_GREEN, lit ? 14 : 12));
    }
}

// Must advance exactly as Text does, or centred lettering would drift. Each glyph counts its
// columns plus one unit of gap, and the gap after the last is taken off: columns 4 and 5 at scale
// 2 give 10 + 12 - 2 = 20. An empty text gives 0.
int TextWidth(const std::string& text, int scale) {
    const std::vector<TStrokeGlyph>& glyphs = StrokeGlyphs();
    int width = 0;
    for (char ch : text) {
        // A plain char may be signed; the cast turns bytes from 128 up into positive codes, which
        // the next test treats as spaces instead of using them as an index.
        const int code = static_cast<unsigned char>(ch);
        if (code == ' ' || code < 32 || code > 126) {
            width += kStrokeSpaceUnits * scale;
            continue;
        }
        width += (glyphs[std::size_t(code - 32)].columns + 1) * scale;
    }
    return width > 0 ? width - scale : 0;
}

void Text(CCanvas& c, int x, int y, const std::string& text, int scale, int colour, int thickness) {
    const std::vector<TStrokeGlyph>& glyphs = StrokeGlyphs();
    for (char ch : text) {
        const int code = static_cast<unsigned char>(ch);
        if (code == ' ' || code < 32 || code > 126) {
            x += kStrokeSpaceUnits * scale;
            continue;
        }
        const TStrokeGlyph& g = glyphs[std::size_t(code - 32)];
        for (const TStroke& stroke : g.strokes) {
            // A stroke of one point has no segment for the loop below, so it is drawn as a square
            // dot as wide as the pen.
            if (stroke.size() == 1)
                c.FillRect(x + stroke[0].x * scale, y + stroke[0].y * scale,
                           x + stroke[0].x * scale + thickness - 1, y + stroke[0].y * scale + thickness - 1,
                           colour);
            for (std::size_t i = 1; i < stroke.size(); ++i)
                c.Line(x + stroke[i - 1].x * scale, y + stroke[i - 1].y * scale, x + stroke[i].x * scale,
                       y + stroke[i].y * scale, colour, thickness);
        }
        x += (g.columns + 1) * scale;
    }
}

void TextCentred(CCanvas& c, int cx, int cy, const std::string& text, int scale, int colour) {
    const int thickness = scale >= 3 ? 2 : 1;
    const int x = cx - TextWidth(text, scale) / 2;
    const int y = cy - kStrokeGridBaseline * scale / 2;
    // The shadow goes first so that the lettering lies over it; both use the same thickness to
    // keep their shapes equal.
    Text(c, x + 1, y + 1, text, scale, Ink(RAMP_GREY, 1), thickness);
    Text(c, x, y, text, scale, colour, thickness);
}

// Frames follow the order of the letters, and a letter other than R, S or D gives the normal look.
// Side by side with width 40, frame 2 covers x = 80 to 119.
CCanvas StateSheet(int width, int height, const std::string& states, bool stacked, EMaterial material,
                   EGlyph glyph, const std::string& label) {
    const int n = int(states.size());
    CCanvas sheet(stacked ? width : width * n, stacked ? height * n : height);
    for (int i = 0; i < n; ++i) {
        EButtonState state = BTN_NORMAL;
        switch (states[std::size_t(i)]) {
        case 'R':
            state = BTN_ROLLOVER;
            break;
        case 'S':
            state = BTN_PRESSED;
            break;
        case 'D':
            state = BTN_DISABLED;
            break;
        default:
            break;
        }
        const int x0 = stacked ? 0 : i * width, y0 = stacked ? i * height : 0;
        ButtonFace(sheet, x0, y0, x0 + width - 1, y0 + height - 1, material, state, glyph, label);
    }
    return sheet;
}

std::vector<std::uint8_t> KeyedBmp(const CCanvas& canvas) {
    std::vector<std::uint8_t> bytes = Bmp8(canvas);
    // The palette follows the 14-byte file header and the 40-byte info
    // header; entry 0 is blue, green, red, 0.
    if (bytes.size() >= 58) {
        bytes[54] = 0;
        bytes[55] = 255;
        bytes[56] = 0;
    }
    return bytes;
}
