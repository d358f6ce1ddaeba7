// The HUD of the running game: DATA\layout.ini with one section per layout
// style and screen width, the full-screen background of each, the menu,
// diplomacy and chat button pictures and the clock's day and night strip
// under IMAGES\screens\S_View; and the mouse cursors of both sets, with the
// cell file of each (its bound rectangle), and the marker the End key shows.
//
// Every layout has a strip 28 pixels high along the top with the resource
// and population counters, the clock and the three buttons. Style 1 puts a
// bar under the view with the minimap, the selection area and the orders;
// styles 2 and 3 put a column beside it. The selection area and the order
// grid lie where the orders panel places them.
#include "tools/content/InterfacePictures.h"

#include "engine/core/ByteOrder.h"
#include "tools/content/ImageFiles.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int kStrip = 28;
constexpr int kClock = 20;
constexpr int kMenuW = 96, kSmallW = 40, kButtonH = 22;

// The orders grid of a layout: rows, columns, gaps and its rectangle.
struct TGrid {
    int rows, columns, gapX, gapY, left, top;
};

TGrid OrdersGrid(int style, int width) {
    if (style == 1)
        return {2, 4, 8, 14, 401, width == 800 ? 465 : 633};
    if (style == 2)
        return {4, 2, 8, 3, 16, 332};
    return {4, 2, 8, 3, width == 800 ? 668 : 892, 332};
}

// The selection area of a layout: left, top, right and bottom in the four
// fields of the box.
THudBox InfoArea(int style, int width) {
    if (style == 1)
        return width == 800 ? THudBox{194, 465, 369, 591} : THudBox{194, 633, 369, 759};
    if (style == 2)
        return {6, 169, 123, 325};
    return width == 800 ? THudBox{657, 169, 774, 325} : THudBox{881, 169, 998, 325};
}

THudLayout MakeLayout(int style, int width) {
    THudLayout l;
    l.style = style;
    l.width = width;
    l.height = width == 800 ? 600 : 768;
    const char suffix = style == 1 ? 'H' : (style == 2 ? 'L' : 'R');
    l.section = "LAYOUT" + std::to_string(width) + suffix;
    l.image = "hud" + std::to_string(width) + char(suffix - 'A' + 'a') + ".bmp";
    const int h = l.height;
    // The columns are wide enough for two order buttons with their gap and
    // the stone rim of the board.
    const int column = 150;
    if (style == 1) {
        const int bar = h - (width == 800 ? 148 : 148);
        l.view = {0, kStrip, width, bar - kStrip};
        l.minimap = {24, bar + 8, 132, 132};
        l.frame = {0, bar, width, h - bar};
    } else if (style == 2) {
        l.view = {column, kStrip, width - column, h - kStrip};
        l.minimap = {11, kStrip + 6, 128, 128};
        l.frame = {0, kStrip, column, h - kStrip};
    } else {
        const int x = width - column;
        l.view = {0, kStrip, x, h - kStrip};
        l.minimap = {x + 11, kStrip + 6, 128, 128};
        l.frame = {x, kStrip, column, h - kStrip};
    }
    for (int i = 0; i < 4; ++i)
        l.res[i] = {4 + i * 96 + 22, 4, 68, 20};
    l.poplimit = {4 + 4 * 96 + 22, 4, 68, 20};
    l.clock = {4 + 5 * 96, 4, kClock, kClock};
    l.menu = {width - 282, 3, kMenuW, kButtonH};
    l.diplomacy = {width - 182, 3, kSmallW, kButtonH};
    l.chat = {width - 138, 3, kSmallW, kButtonH};
    return l;
}

std::string Box(const THudBox& b) {
    return std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.w) + ", " +
           std::to_string(b.h);
}

// The counter icons painted into the top strip: gold, stone, wood, food,
// then the population (a small figure).
void CounterIcon(CCanvas& c, int x, int y, int which) {
    switch (which) {
    case 0:
        c.ShadedEllipse(x + 9, y + 11, 7, 5, RAMP_SAND, 11);
        c.ShadedEllipse(x + 9, y + 7, 7, 5, RAMP_SAND, 12);
        break;
    case 1:
        c.ShadedRect(x + 2, y + 5, x + 16, y + 15, RAMP_GREY, 10);
        break;
    case 2:
        c.ShadedRect(x + 1, y + 5, x + 17, y + 8, RAMP_BROWN, 8);
        c.ShadedRect(x + 1, y + 10, x + 17, y + 13, RAMP_BROWN, 7);
        break;
    case 3:
        c.ShadedEllipse(x + 9, y + 10, 8, 6, RAMP_BROWN, 11);
        break;
    default:
        c.ShadedEllipse(x + 9, y + 5, 3, 3, RAMP_SKIN, 10);
        c.ShadedRect(x + 5, y + 9, x + 13, y + 17, RAMP_BLUE, 9);
        break;
    }
}

// The order cells of a layout as wells (each button fills origin + 3 to
// origin + 56).
void OrderWells(CCanvas& c, const THudLayout& l) {
    const TGrid g = OrdersGrid(l.style, l.width);
    for (int r = 0; r < g.rows; ++r)
        for (int col = 0; col < g.columns; ++col) {
            const int ox = g.left + col * (54 + g.gapX), oy = g.top + r * (54 + g.gapY);
            Well(c, ox + 2, oy + 2, ox + 57, oy + 57, 2);
        }
}

// The button pictures of the top strip: two frames (normal, pressed).
CCanvas HudButton(int w, EGlyph glyph) {
    return StateSheet(w, kButtonH, "NS", false, MAT_WOOD, glyph);
}

// The mouse cursors: 13 pictures shared by the hardware and the software
// set, each 32 x 32 with its hot spot.
struct TCursorSpec {
    const char* name;
    int hotX, hotY;
};

const TCursorSpec kCursors[] = {
    {"arrow", 1, 1},         {"pick", 1, 1},        {"attack", 16, 16},  {"guard", 16, 16},
    {"patrol_ex", 16, 16},   {"harvest", 4, 28},    {"move", 16, 16},    {"repair", 4, 4},
    {"attacktype", 16, 16},  {"attackset", 16, 16}, {"useitem", 16, 16}, {"magicharm", 16, 16},
    {"magicmodify", 16, 16},
};

// The arrow: a pale pointer with its tip at (1, 1), head and tail together
// rimmed in dark all round, so that the whole pointer keeps its outline on a
// pale ground (the snow of the winter maps).
void Pointer(CCanvas& c, int fill) {
    const int rim = Ink(RAMP_GREY, 1);
    c.FillTriangle(1, 1, 1, 22, 15, 15, fill);
    c.Line(5, 17, 10, 27, fill, 3);
    c.Outline(rim);
}

CCanvas CursorPicture(const std::string& name) {
    CCanvas c(32, 32);
    const int rim = Ink(RAMP_GREY, 1);
    if (name == "arrow") {
        Pointer(c, Ink(RAMP_SAND, 14));
    } else if (name == "pick") {
        Pointer(c, Ink(RAMP_SAND, 14));
        c.ShadedEllipse(24, 24, 6, 6, RAMP_GREEN, 10);
    } else if (name == "attack" || name == "attacktype" || name == "attackset") {
        // A red target ring; the kind and set variants carry a mark.
        c.FillEllipse(16, 16, 13, 13, Ink(RAMP_RED, 9));
        c.FillEllipse(16, 16, 10, 10, -1);
        c.FillEllipse(16, 16, 3, 3, Ink(RAMP_RED, 12));
        c.Line(16, 0, 16, 8, rim, 2);
        c.Line(16, 24, 16, 31, rim, 2);
        c.Line(0, 16, 8, 16, rim, 2);
        c.Line(24, 16, 31, 16, rim, 2);
        if (name == "attacktype")
            c.FillRect(22, 22, 30, 30, Ink(RAMP_SAND, 13));
        if (name == "attackset")
            c.FillTriangle(22, 30, 30, 30, 26, 22, Ink(RAMP_SAND, 13));
    } else if (name == "guard") {
        Glyph(c, 16, 16, 30, GLYPH_SHIELD, Ink(RAMP_BLUE, 10));
    } else if (name == "patrol_ex") {
        c.Line(4, 10, 26, 10, Ink(RAMP_GREEN, 12), 3);
        c.FillTriangle(28, 10, 22, 4, 22, 16, Ink(RAMP_GREEN, 12));
        c.Line(28, 22, 6, 22, Ink(RAMP_GREEN, 12), 3);
        c.FillTriangle(4, 22, 10, 16, 10, 28, Ink(RAMP_GREEN, 12));
    } else if (name == "harvest") {
        c.Line(4, 28, 20, 8, Ink(RAMP_BROWN, 8), 3);
        c.FillTriangle(14, 4, 28, 10, 20, 14, Ink(RAMP_GREY, 11));
    } else if (name == "move") {
        c.FillEllipse(16, 16, 12, 6, Ink(RAMP_GREEN, 10));
        c.FillEllipse(16, 16, 8, 3, -1);
        c.FillTriangle(16, 4, 11, 12, 21, 12, Ink(RAMP_GREEN, 13));
    } else if (name == "repair") {
        c.Line(6, 6, 26, 26, Ink(RAMP_BROWN, 8), 3);
        c.FillRect(1, 1, 12, 7, Ink(RAMP_GREY, 11));
    } else if (name == "useitem") {
        Glyph(c, 16, 16, 28, GLYPH_CHEST, Ink(RAMP_SAND, 13));
    } else if (name == "magicharm") {
        for (int i = 0; i < 8; ++i)
            c.Line(16, 16, 16 + (i % 3 - 1) * 13, 16 + ((i / 3) % 3 - 1) * 13, Ink(RAMP_RED, 12), 2);
        c.FillEllipse(16, 16, 5, 5, Ink(RAMP_SAND, 15));
    } else {
        for (int i = 0; i < 8; ++i)
            c.Line(16, 16, 16 + (i % 3 - 1) * 13, 16 + ((i / 3) % 3 - 1) * 13, Ink(RAMP_BLUE, 12), 2);
        c.FillEllipse(16, 16, 5, 5, Ink(RAMP_SAND, 15));
    }
    return c;
}

// A sheet of `n` frames stacked, each painted by `paint`.
CCanvas Stacked(int fw, int fh, int n, const std::function<void(CCanvas&, int, int, int)>& paint) {
    CCanvas c(fw, fh * n);
    for (int i = 0; i < n; ++i)
        paint(c, 0, i * fh, i);
    return c;
}

// The day and night strip of the clock: 24 square frames, one per hour. Each
// is a clock face whose hand points at the hour, on the sky of that hour
// (dark at night, bright at noon), the face lit by day and grey by night.
CCanvas DayNightStrip(int size) {
    return Stacked(size, size, 24, [size](CCanvas& c, int x, int y, int hour) {
        const int light = hour < 5 || hour > 20 ? 2 : (hour < 8 || hour > 17 ? 6 : 11);
        c.FillRect(x, y, x + size - 1, y + size - 1, Ink(RAMP_BLUE, light));
        const bool day = hour >= 6 && hour < 18;
        const int cx = x + size / 2, cy = y + size / 2;
        const int r = size / 2 - 2;
        c.FillEllipse(cx, cy, r, r, Ink(RAMP_GREY, 2));
        c.FillEllipse(cx, cy, r - 1, r - 1, day ? Ink(RAMP_SAND, 14) : Ink(RAMP_GREY, 9));
        // The marks of 12, 3, 6 and 9 o'clock.
        c.Set(cx, cy - r + 2, Ink(RAMP_GREY, 2));
        c.Set(cx + r - 2, cy, Ink(RAMP_GREY, 2));
        c.Set(cx, cy + r - 2, Ink(RAMP_GREY, 2));
        c.Set(cx - r + 2, cy, Ink(RAMP_GREY, 2));
        // The hand: the hour's place on a twelve-hour face, in whole pixels.
        static const int kHand[12][2] = {{0, -6}, {3, -5}, {5, -3}, {6, 0},  {5, 3},   {3, 5},
                                         {0, 6},  {-3, 5}, {-5, 3}, {-6, 0}, {-5, -3}, {-3, -5}};
        const int* hand = kHand[hour % 12];
        const int length = r - 2;
        c.Line(cx, cy, cx + hand[0] * length / 6, cy + hand[1] * length / 6, Ink(RAMP_RED, 4), 1);
        c.Set(cx, cy, Ink(RAMP_GREY, 2));
        Bevel(c, x, y, x + size - 1, y + size - 1, 1, false, RAMP_BROWN);
    });
}

} // namespace

CCanvas PaintEndMarker(int frame) {
    // A gold ring that shrinks onto the spot, with a green point in it.
    CCanvas c(32, 32);
    const int r = 15 - frame / 3;
    c.FillEllipse(16, 16, r, r * 2 / 3, Ink(RAMP_SAND, 13));
    if (r > 2)
        c.FillEllipse(16, 16, r - 2, r * 2 / 3 - 2, -1);
    c.FillRect(15, 15, 17, 17, Ink(RAMP_GREEN, 13));
    return c;
}

const std::vector<THudLayout>& HudLayouts() {
    static const std::vector<THudLayout> layouts = [] {
        std::vector<THudLayout> v;
        for (int width : {800, 1024})
            for (int style = 1; style <= 3; ++style)
                v.push_back(MakeLayout(style, width));
        return v;
    }();
    return layouts;
}

CCanvas PaintHudBackground(const THudLayout& l) {
    CCanvas c(l.width, l.height);
    // The view's place: dark, never seen while a game runs.
    c.FillRect(0, 0, l.width - 1, l.height - 1, Ink(RAMP_GREY, 2));
    // The top strip: a stone ledge with wells for the counters.
    Panel(c, 0, 0, l.width - 1, kStrip - 1, MAT_STONE, 2, -1);
    for (int i = 0; i < 5; ++i) {
        const THudBox& b = i < 4 ? l.res[i] : l.poplimit;
        CounterIcon(c, b.x - 21, 5, i);
        Well(c, b.x - 2, b.y, b.x + b.w - 1, b.y + b.h - 1, 1);
    }
    Well(c, l.clock.x - 1, l.clock.y - 1, l.clock.x + l.clock.w, l.clock.y + l.clock.h, 1);
    // The bar or column: a wooden board in a stone frame.
    const THudBox& f = l.frame;
    FillMaterial(c, f.x, f.y, f.x + f.w - 1, f.y + f.h - 1, MAT_WOOD, -2);
    Frame(c, f.x, f.y, f.x + f.w - 1, f.y + f.h - 1, 6, MAT_STONE);
    const THudBox& m = l.minimap;
    Well(c, m.x - 3, m.y - 3, m.x + m.w + 2, m.y + m.h + 2, 3);
    const THudBox info = InfoArea(l.style, l.width);
    Well(c, info.x, info.y, info.w, info.h, 2);
    OrderWells(c, l);
    // A crest where the board has room: right of the orders in the bar,
    // below them in a tall column.
    const int room = f.y + f.h - 6 - 562;
    if (l.style == 1 || room >= 110) {
        const int cx = l.style == 1 ? (650 + l.width) / 2 : f.x + f.w / 2;
        const int cy = l.style == 1 ? f.y + f.h / 2 : 562 + room / 2;
        c.ShadedEllipse(cx, cy, 42, 50, RAMP_RED, 7);
        Glyph(c, cx, cy, 60, GLYPH_CROWN, Ink(RAMP_SAND, 13));
    }
    return c;
}

void WriteHud(CContentTree& tree) {
    const std::string folder = "IMAGES\\screens\\S_View\\";
    std::string ini;
    for (const THudLayout& l : HudLayouts()) {
        tree.WriteBytes(folder + l.image, KeyedBmp(PaintHudBackground(l)));
        ini += "[" + l.section + "]\n";
        ini += "layout = " + std::to_string(l.style) + "\n";
        ini += "image = " + l.image + "\n";
        const char* res[4] = {"resgold", "resstone", "reswood", "resfood"};
        for (int i = 0; i < 4; ++i)
            ini += std::string(res[i]) + " = " + Box(l.res[i]) + "\n";
        ini += "poplimit = " + Box(l.poplimit) + "\n";
        ini += "clock = " + Box(l.clock) + "\n";
        ini += "menubutton = " + Box(l.menu) + "\n";
        ini += "diplomacybutton = " + Box(l.diplomacy) + "\n";
        ini += "chatbutton = " + Box(l.chat) + "\n";
        ini += "menuimage = btn_menu.bmp\ndiplomacyimage = btn_diplomacy.bmp\nchatimage = btn_chat.bmp\n";
        ini += "view = " + Box(l.view) + "\n";
        ini += "minimap = " + Box(l.minimap) + "\n";
        ini += "mscr1 = " + Box(l.frame) + "\n";
    }
    tree.WriteText("DATA\\layout.ini", ini);
    tree.WriteBytes(folder + "btn_menu.bmp", KeyedBmp(HudButton(kMenuW, GLYPH_NONE)));
    tree.WriteBytes(folder + "btn_diplomacy.bmp", KeyedBmp(HudButton(kSmallW, GLYPH_DOVE)));
    tree.WriteBytes(folder + "btn_chat.bmp", KeyedBmp(HudButton(kSmallW, GLYPH_SPEECH)));
    tree.WriteBytes("IMAGES\\screens\\s_view\\daynight.bmp", KeyedBmp(DayNightStrip(kClock)));
}

// The cell file beside a cursor picture, as the image definition tool saves
// it: no cell mask (eight zero bytes), then one bound rectangle, the box of
// the picture's drawn pixels.
std::vector<std::uint8_t> CursorCellFile(const CCanvas& picture) {
    int left = picture.Width(), top = picture.Height(), right = -1, bottom = -1;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.At(x, y) >= 0) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    if (right < left) {
        left = top = 0;
        right = picture.Width() - 1;
        bottom = picture.Height() - 1;
    }
    std::vector<std::uint8_t> bytes(8, 0);
    ByteWriter out(bytes);
    out.U16(1);
    for (int v : {left, top, right, bottom})
        out.I16(std::int16_t(v));
    return bytes;
}

std::string WriteCursors(CContentTree& tree) {
    std::string defs;
    for (const TCursorSpec& s : kCursors) {
        const std::string file = std::string("cursors\\") + s.name + ".bmp";
        const CCanvas picture = CursorPicture(s.name);
        tree.WriteBytes("IMAGES\\" + file, KeyedBmp(picture));
        tree.WriteBytes("IMAGES\\cursors\\" + std::string(s.name) + ".dat", CursorCellFile(picture));
        for (const char* set : {"ch_", "cs_"})
            defs += std::string("[") + set + s.name + "]\nimage = " + file + "\ncols = 1\nrows = 1\n" +
                    "object = 0, 0, 32, 32\nhotspot = " + std::to_string(s.hotX) + ", " +
                    std::to_string(s.hotY) + "\n";
    }
    return defs;
}
