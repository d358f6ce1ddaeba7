// The interface pictures under IMAGES\screens, IMAGES\ORDERS and
// IMAGES\ICONS. Backgrounds are dark wood and stone, so that the interface's
// light text reads on them; buttons are wood plates whose four looks differ
// in light, rim and depth; every frame is lit from the top left.
#include "tools/content/InterfacePictures.h"

#include "tools/content/ClassCatalog.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/ImageFiles.h"
#include "tools/content/Painters.h"
#include "game/ui/frontend/ScreenPanels.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

// ---- painters shared by the table ----

// A dialog background: a stone frame with studs around dark wood.
CCanvas DialogBack(int w, int h) {
    CCanvas c(w, h);
    FillMaterial(c, 0, 0, w - 1, h - 1, MAT_WOOD, -3);
    Frame(c, 0, 0, w - 1, h - 1, 8, MAT_STONE);
    // A fine gold line inside the frame.
    const int gold = Ink(RAMP_SAND, 9);
    c.Line(11, 11, w - 12, 11, gold);
    c.Line(11, h - 12, w - 12, h - 12, gold);
    c.Line(11, 11, 11, h - 12, gold);
    c.Line(w - 12, 11, w - 12, h - 12, gold);
    return c;
}

// A dialog background with sunken wells at given rectangles (x, y, w, h).
CCanvas DialogWithWells(int w, int h, const std::vector<THudBox>& wells) {
    CCanvas c = DialogBack(w, h);
    for (const THudBox& b : wells)
        Well(c, b.x, b.y, b.x + b.w - 1, b.y + b.h - 1);
    return c;
}

// The landscape every front-end screen stands over: sky, far hills with a
// castle, near meadows; lit from the top left (the sun sits there).
void Landscape(CCanvas& c) {
    const int w = c.Width(), h = c.Height();
    // The sky: lighter towards the horizon, dithered between the shades so
    // that the palette shows no bands.
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < h; ++y) {
        const int level = 16 * 7 + y * 16 * 6 / std::max(h / 2, 1); // in sixteenths of a shade
        for (int x = 0; x < w; ++x) {
            const int shade = level / 16 + ((level % 16) > kBayer[y & 3][x & 3] ? 1 : 0);
            c.Set(x, y, Ink(RAMP_BLUE, std::min(shade, 13)));
        }
    }
    c.FillEllipse(70, 60, 30, 30, Ink(RAMP_SAND, 15));
    for (int x = 0; x < w; ++x) {
        const int far =
            h / 2 + int(18.0 * ((x * 7 % 97) / 97.0)) - (x % 240 < 120 ? x % 120 : 120 - x % 120) / 4;
        c.FillRect(x, far, x, h - 1, Ink(RAMP_GREEN, 5));
        const int near = h * 2 / 3 + (x % 300 < 150 ? x % 150 : 150 - x % 150) / 6;
        c.FillRect(x, near, x, h - 1, Ink(RAMP_GREEN, 7 + (x + near) % 3 / 2));
    }
    // A castle on the far hill.
    const int cx = w * 3 / 4, base = h / 2 + 10;
    const int wall = Ink(RAMP_GREY, 5);
    c.FillRect(cx - 60, base - 40, cx + 60, base, wall);
    for (int t = -1; t <= 1; ++t) {
        c.FillRect(cx + t * 55 - 12, base - 70, cx + t * 55 + 12, base, Ink(RAMP_GREY, 6 - t));
        for (int m = -12; m <= 8; m += 8)
            c.FillRect(cx + t * 55 + m, base - 76, cx + t * 55 + m + 3, base - 70, Ink(RAMP_GREY, 6 - t));
    }
    c.FillRect(cx - 8, base - 22, cx + 8, base, Ink(RAMP_GREY, 2));
}

// The game's name in heavy gold letters with a dark rim.
void Title(CCanvas& c, int cx, int cy, const std::string& text, int scale) {
    const int x = cx - TextWidth(text, scale) / 2, y = cy - 3 * scale;
    for (int dy = -2; dy <= 3; ++dy)
        for (int dx = -2; dx <= 3; ++dx)
            Text(c, x + dx, y + dy, text, scale, Ink(RAMP_BROWN, 2), 5);
    Text(c, x, y, text, scale, Ink(RAMP_SAND, 10), 5);
    Text(c, x - 1, y - 1, text, scale, Ink(RAMP_SAND, 13), 3);
}

// A full front-end screen: the landscape with a framed wooden board at
// (x0, y0)-(x1, y1) that carries the screen's controls, and wells inside it.
CCanvas ScreenBack(int x0, int y0, int x1, int y1, const std::vector<THudBox>& wells) {
    CCanvas c(kScreenW, kScreenH);
    Landscape(c);
    FillMaterial(c, x0, y0, x1, y1, MAT_WOOD, -3);
    Frame(c, x0, y0, x1, y1, 10, MAT_STONE);
    for (const THudBox& b : wells)
        Well(c, b.x, b.y, b.x + b.w - 1, b.y + b.h - 1);
    return c;
}

// A screen's board with its fields, from the boxes the screens lay their
// controls out in.
CCanvas PanelledBack(const TPanelBox& board, const std::vector<TPanelBox>& fields) {
    std::vector<THudBox> wells;
    for (const TPanelBox& f : fields)
        wells.push_back({f.x, f.y, f.w, f.h});
    return ScreenBack(board.x, board.y, board.x + board.w - 1, board.y + board.h - 1, wells);
}

// A dialog's background with its fields, from the boxes the dialog lays
// its controls out in.
CCanvas PanelledDialog(int w, int h, const std::vector<TPanelBox>& fields) {
    std::vector<THudBox> wells;
    for (const TPanelBox& f : fields)
        wells.push_back({f.x, f.y, f.w, f.h});
    return DialogWithWells(w, h, wells);
}

// A frame picture with a see-through middle (the key colour).
CCanvas FramePicture(int w, int h, int border, EMaterial material) {
    CCanvas c(w, h);
    Frame(c, 0, 0, w - 1, h - 1, border, material);
    return c;
}

// A row strip: a long wooden plank with a sunken middle.
CCanvas RowPicture(int w, int h, EMaterial material) {
    CCanvas c(w, h);
    Panel(c, 0, 0, w - 1, h - 1, material, 1, -1);
    Well(c, 4, 3, w - 5, h - 4, 1);
    return c;
}

// A sheet of `n` frames in a row (or stacked), each painted by `paint`.
CCanvas Strip(int fw, int fh, int n, bool stacked,
              const std::function<void(CCanvas&, int, int, int)>& paint) {
    CCanvas c(stacked ? fw : fw * n, stacked ? fh * n : fh);
    for (int i = 0; i < n; ++i)
        paint(c, stacked ? 0 : i * fw, stacked ? i * fh : 0, i);
    return c;
}

// Check boxes: unchecked and checked (two frames), or with lit and disabled
// looks (four frames: empty, ticked, lit, disabled).
CCanvas CheckSheet(int size, int frames, bool stacked) {
    return Strip(size, size, frames, stacked, [size](CCanvas& c, int x, int y, int i) {
        const bool checked = i == 1 || i == 2;
        CheckFace(c, x, y, x + size - 1, y + size - 1, checked, i == 2, i == 3);
    });
}

// A 48 x 48 icon well with a picture in it.
void IconCell(CCanvas& c, int x, int y, const CCanvas& picture) {
    Well(c, x, y, x + 47, y + 47, 2);
    const int ox = x + (48 - picture.Width()) / 2, oy = y + (48 - picture.Height()) / 2;
    c.Blit(picture, ox, oy);
}

// A glyph icon on a coloured plate, for orders without a class.
void GlyphIcon(CCanvas& c, int x, int y, EGlyph glyph, int ramp) {
    c.ShadedRect(x + 4, y + 4, x + 43, y + 43, ramp, 8);
    Bevel(c, x + 4, y + 4, x + 43, y + 43, 2, true, ramp);
    Glyph(c, x + 25, y + 25, 40, glyph, Ink(RAMP_GREY, 1));
    Glyph(c, x + 24, y + 24, 40, glyph, Ink(RAMP_SAND, 15));
}

// The picture of each order that has no class of its own: a glyph on a
// plate, no two orders alike.
struct TOrderLook {
    const char* order;
    EGlyph glyph;
    int ramp;
};

const TOrderLook kOrderLooks[] = {
    {"move", GLYPH_RIGHT, RAMP_GREEN},
    {"move_sneak", GLYPH_RIGHT, RAMP_GREY},
    {"patrol", GLYPH_LEFT, RAMP_GREEN},
    {"to_convertres", GLYPH_LEFT, RAMP_SAND},
    {"attack", GLYPH_SWORDS, RAMP_RED},
    {"attackground", GLYPH_SWORDS, RAMP_BROWN},
    {"murder", GLYPH_SWORDS, RAMP_GREY},
    {"tavern_merc", GLYPH_SWORDS, RAMP_SAND},
    {"stop", GLYPH_CROSS, RAMP_RED},
    {"die", GLYPH_CROSS, RAMP_GREY},
    {"guard", GLYPH_SHIELD, RAMP_BLUE},
    {"holdfire", GLYPH_SHIELD, RAMP_RED},
    {"harvest", GLYPH_DOWN, RAMP_BROWN},
    {"unload", GLYPH_DOWN, RAMP_BLUE},
    {"item_drop", GLYPH_DOWN, RAMP_SAND},
    {"attack_ground", GLYPH_DOWN, RAMP_RED},
    {"board", GLYPH_UP, RAMP_BLUE},
    {"upgrade", GLYPH_UP, RAMP_SAND},
    {"repair", GLYPH_GEAR, RAMP_GREY},
    {"capture", GLYPH_CROWN, RAMP_RED},
    {"tavern_hero", GLYPH_CROWN, RAMP_SAND},
    {"view_heroes", GLYPH_CROWN, RAMP_BLUE},
    {"explore", GLYPH_EYE, RAMP_GREEN},
    {"impersonate", GLYPH_EYE, RAMP_GREY},
    {"reveal_self", GLYPH_EYE, RAMP_SAND},
    {"view_spys", GLYPH_EYE, RAMP_BLUE},
    {"cast", GLYPH_SCROLL, RAMP_BLUE},
    {"view_quests", GLYPH_SCROLL, RAMP_SAND},
    {"trade", GLYPH_CHEST, RAMP_SAND},
    {"bribe", GLYPH_CHEST, RAMP_RED},
    {"loan", GLYPH_CHEST, RAMP_BLUE},
    {"loan_return", GLYPH_CHEST, RAMP_GREEN},
    {"market_items", GLYPH_CHEST, RAMP_BROWN},
    {"view_items", GLYPH_CHEST, RAMP_GREY},
    {"fishing", GLYPH_KNOB, RAMP_BLUE},
    {"gamble", GLYPH_KNOB, RAMP_SAND},
    {"item_use", GLYPH_CHECK, RAMP_SAND},
    {"item_use_instant", GLYPH_CHECK, RAMP_GREEN},
    {"attack_type", GLYPH_CHECK, RAMP_RED},
    {"build", GLYPH_PLUS, RAMP_BROWN},
    {"build_advanced", GLYPH_PLUS, RAMP_SAND},
    {"build_item", GLYPH_PLUS, RAMP_BLUE},
    {"pick_item", GLYPH_UP, RAMP_SAND},
    {"cloak", GLYPH_EYE, RAMP_RED},
    {"uncloak", GLYPH_EYE, RAMP_BROWN},
    {"become_priest", GLYPH_DOVE, RAMP_SAND},
    {"set_ai_none", GLYPH_SPEECH, RAMP_GREY},
    {"set_ai_eco", GLYPH_SPEECH, RAMP_GREEN},
    {"set_ai_war", GLYPH_SPEECH, RAMP_RED},
    {"set_ai_full", GLYPH_SPEECH, RAMP_BLUE},
};

const TOrderLook* OrderLook(const std::string& order) {
    for (const TOrderLook& look : kOrderLooks)
        if (order == look.order)
            return &look;
    return nullptr;
}

// The order icon sheet: frame i shows the order whose IMG is i.
CCanvas OrderIcons(int frames) {
    CCanvas c(48, 48 * frames);
    std::vector<const TContentOrder*> byImage(std::size_t(frames), nullptr);
    for (const TContentOrder& o : ContentOrders())
        if (o.image >= 0 && o.image < frames)
            byImage[std::size_t(o.image)] = &o;
    for (int i = 0; i < frames; ++i) {
        const int y = i * 48;
        Well(c, 0, y, 47, y + 47, 2);
        const TContentOrder* o = byImage[std::size_t(i)];
        if (o == nullptr) {
            GlyphIcon(c, 0, y, GLYPH_GEAR, RAMP_GREY);
            continue;
        }
        const TContentClass* cls = nullptr;
        for (const TContentClass& k : ContentClasses())
            if (!o->className.empty() && ContentClassName(k.id) == o->className)
                cls = &k;
        if (cls != nullptr) {
            IconCell(c, 0, y, PaintIcon(*cls));
            if (o->name.rfind("build_", 0) == 0)
                Glyph(c, 38, y + 38, 16, GLYPH_PLUS, Ink(RAMP_GREEN, 13));
            continue;
        }
        if (const TOrderLook* look = OrderLook(o->name)) {
            GlyphIcon(c, 0, y, look->glyph, look->ramp);
            continue;
        }
        // A research or a spell: its initials on a plate, blue for a
        // technology or a spell and sand for an improvement.
        const bool technology =
            o->action.rfind("technology te_", 0) == 0 || o->action.rfind("spell ", 0) == 0;
        const int ramp = technology ? RAMP_BLUE : RAMP_SAND;
        c.ShadedRect(4, y + 4, 43, y + 43, ramp, 8);
        Bevel(c, 4, y + 4, 43, y + 43, 2, true, ramp);
        std::string initials;
        bool start = true;
        for (char ch : o->displayName) {
            if (start && std::isalpha(static_cast<unsigned char>(ch)))
                initials += char(std::toupper(static_cast<unsigned char>(ch)));
            start = ch == ' ';
        }
        if (initials.empty())
            initials = "?";
        int scale = 4;
        while (scale > 1 && TextWidth(initials, scale) > 34)
            --scale;
        TextCentred(c, 24, y + 24, initials, scale, Ink(RAMP_SAND, 15));
    }
    return c;
}

// The object icon sheet: frame i shows the icon whose index is i in
// DATA\icons.ini (the classes in catalogue order, then the named icons).
CCanvas ObjectIcons(int frames, int cell) {
    CCanvas c(cell, cell * frames);
    int i = 0;
    auto put = [&](const CCanvas& icon) {
        if (i >= frames)
            return;
        if (cell == 48) {
            IconCell(c, 0, i * cell, icon);
        } else {
            // Small portraits: the icon shrunk to the cell.
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x)
                    c.Set(x, i * cell + y, icon.At(x * icon.Width() / cell, y * icon.Height() / cell));
            Bevel(c, 0, i * cell, cell - 1, i * cell + cell - 1, 1, true, RAMP_GREY);
        }
        ++i;
    };
    for (const TContentClass& k : ContentClasses())
        put(PaintIcon(k));
    for (const char* name : {"attackicon_hand", "attackicon_bow", "resgold",
                             "resstone",        "resfood",        "reswood",
                             "resmilk",         "resmeat",        "resistanceicon",
                             "defenceicon",     "powericon",      "mannaicon",
                             "levelicon",       "buildicon",      "holdicon",
                             "debit",           "respopulation",  "gold",
                             "stone",           "food",           "wood"})
        put(PaintNamedIcon(name));
    for (; i < frames;) {
        CCanvas blank(32, 32);
        blank.FillRect(0, 0, 31, 31, Ink(RAMP_GREY, 6));
        put(blank);
    }
    return c;
}

// A resource picture of the trade, tribute and exchange dialogs.
void ResourceMark(CCanvas& c, int cx, int cy, int r, int resource) {
    switch (resource) {
    case 0: // gold: a stack of coins
        for (int k = 2; k >= 0; --k)
            c.ShadedEllipse(cx, cy + k * 3 - 2, r, r * 2 / 3, RAMP_SAND, 11);
        break;
    case 1: // stone: a grey block
        c.ShadedRect(cx - r, cy - r * 2 / 3, cx + r, cy + r * 2 / 3, RAMP_GREY, 9);
        break;
    case 2: // food: a round loaf
        c.ShadedEllipse(cx, cy, r, r * 2 / 3, RAMP_BROWN, 10);
        break;
    default: // wood: two logs
        c.ShadedRect(cx - r, cy - 4, cx + r, cy - 1, RAMP_BROWN, 7);
        c.ShadedRect(cx - r, cy + 1, cx + r, cy + 4, RAMP_BROWN, 6);
        c.FillEllipse(cx + r, cy - 2, 2, 2, Ink(RAMP_SAND, 10));
        c.FillEllipse(cx + r, cy + 3, 2, 2, Ink(RAMP_SAND, 10));
        break;
    }
}

// A 48 x 48 slot of an order dialog: a framed well with a glyph.
CCanvas SlotPicture(int w, int h, EGlyph glyph, int ramp) {
    CCanvas c(w, h);
    ButtonFace(c, 0, 0, w - 1, h - 1, MAT_WOOD, BTN_NORMAL);
    Well(c, 4, 4, w - 5, h - 5, 1);
    if (glyph != GLYPH_NONE)
        Glyph(c, w / 2, h / 2, std::min(w, h) - 8, glyph, Ink(ramp, 13));
    return c;
}

// The dice: 15 frames of two tumbling dice.
CCanvas DiceSheet() {
    return Strip(93, 42, 15, true, [](CCanvas& c, int x, int y, int i) {
        FillMaterial(c, x, y, x + 92, y + 41, MAT_CLOTH, -2);
        for (int d = 0; d < 2; ++d) {
            const int cx = x + 26 + d * 40 + ((i * 7 + d * 3) % 5) - 2;
            const int cy = y + 21 + ((i * 5 + d * 11) % 7) - 3;
            const int s = 11 - (i + d) % 3;
            c.ShadedRect(cx - s, cy - s, cx + s, cy + s, RAMP_SAND, 13);
            const int pips = (i + d * 2) % 6 + 1;
            const int ink = Ink(RAMP_GREY, 1);
            const int off = s / 2;
            if (pips % 2 == 1)
                c.FillRect(cx - 1, cy - 1, cx + 1, cy + 1, ink);
            if (pips >= 2) {
                c.FillRect(cx - off - 1, cy - off - 1, cx - off + 1, cy - off + 1, ink);
                c.FillRect(cx + off - 1, cy + off - 1, cx + off + 1, cy + off + 1, ink);
            }
            if (pips >= 4) {
                c.FillRect(cx + off - 1, cy - off - 1, cx + off + 1, cy - off + 1, ink);
                c.FillRect(cx - off - 1, cy + off - 1, cx - off + 1, cy + off + 1, ink);
            }
            if (pips == 6) {
                c.FillRect(cx - off - 1, cy - 1, cx - off + 1, cy + 1, ink);
                c.FillRect(cx + off - 1, cy - 1, cx + off + 1, cy + 1, ink);
            }
        }
    });
}

// The win and lose pictures of the end of a game.
CCanvas EndPicture(bool won) {
    CCanvas c(140, 210);
    FillMaterial(c, 0, 0, 139, 209, MAT_CLOTH, won ? 0 : -3);
    Bevel(c, 0, 0, 139, 209, 2, true, RAMP_RED);
    // A banner with a crown (won) or a broken sword (lost).
    c.FillTriangle(0, 170, 139, 170, 70, 209, -1);
    if (won) {
        Glyph(c, 70, 80, 90, GLYPH_CROWN, Ink(RAMP_SAND, 13));
    } else {
        c.Line(40, 40, 85, 85, Ink(RAMP_GREY, 11), 5);
        c.Line(92, 92, 110, 110, Ink(RAMP_GREY, 9), 5);
        c.Line(30, 60, 60, 30, Ink(RAMP_BROWN, 6), 4);
    }
    return c;
}

// A picture for the loading screen and the title: a scene of the land.
CCanvas ScenePicture(int variant) {
    CCanvas c(kScreenW, kScreenH);
    Landscape(c);
    // Each loading picture shows a different band of the realm in front.
    const int ramps[6] = {RAMP_GREEN, RAMP_SAND, RAMP_BROWN, RAMP_BLUE, RAMP_GREEN, RAMP_GREY};
    const int ramp = ramps[variant % 6];
    for (int x = 0; x < kScreenW; ++x) {
        const int top =
            470 +
            ((x * (variant + 3)) % 160 < 80 ? (x * (variant + 3)) % 80 : 80 - (x * (variant + 3)) % 80) / 3;
        c.FillRect(x, top, x, kScreenH - 1, Ink(ramp, 6 + (x / 9 + variant) % 2));
    }
    for (int t = 0; t < 5 + variant; ++t) {
        const int tx = 40 + (t * 157 + variant * 61) % 720, ty = 470 + (t * 37) % 60;
        c.FillRect(tx - 2, ty, tx + 2, ty + 24, Ink(RAMP_BROWN, 5));
        c.ShadedEllipse(tx, ty - 6, 14, 16, RAMP_GREEN, 8);
    }
    return c;
}

// The title picture: the landscape with the game's name on a banner.
CCanvas TitlePicture() {
    CCanvas c = ScenePicture(0);
    FillMaterial(c, 150, 120, 649, 260, MAT_CLOTH, -1);
    Bevel(c, 150, 120, 649, 260, 3, true, RAMP_RED);
    c.FillTriangle(150, 260, 250, 260, 150, 300, Ink(RAMP_RED, 5));
    c.FillTriangle(649, 260, 549, 260, 649, 300, Ink(RAMP_RED, 5));
    Title(c, 400, 178, "QUOR", 14);
    TextCentred(c, 400, 240, "KINGDOMS AT WAR", 3, Ink(RAMP_SAND, 12));
    return c;
}

// A speech balloon: a rounded plate of dark leather whose outside is key
// colour; the balloon's text, in the light caption colour of the interface,
// reads on it.
CCanvas Balloon(int w, int h, bool frameOnly) {
    CCanvas c(w, h);
    const int r = 12;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x < r ? r - x : (x >= w - r ? x - (w - r - 1) : 0);
            const int dy = y < r ? r - y : (y >= h - r ? y - (h - r - 1) : 0);
            const int d2 = dx * dx + dy * dy;
            if (d2 > r * r)
                continue;
            const bool rim = d2 > (r - 3) * (r - 3) ||
                             (dx == 0 && dy == 0 && (x < 3 || y < 3 || x >= w - 3 || y >= h - 3));
            if (frameOnly && !rim)
                continue;
            c.Set(x, y, rim ? Ink(RAMP_BROWN, x + y < w / 2 ? 9 : 4) : Ink(RAMP_BROWN, 2));
        }
    return c;
}

// One row of a menu of answers: a parchment strip with a number plate.
CCanvas AnswerBalloon(int number, bool front) {
    CCanvas c(320, 24);
    Panel(c, 0, 0, 319, 23, front ? MAT_PARCHMENT : MAT_WOOD, 1, front ? 0 : -2);
    c.ShadedEllipse(12, 12, 9, 9, RAMP_BROWN, 7);
    TextCentred(c, 12, 12, std::to_string(number), 1, Ink(RAMP_SAND, 15));
    return c;
}

// ---- the table ----

void Add(std::vector<TUiPicture>& v, const std::string& path, int fw, int fh, int cols, int rows,
         std::function<CCanvas()> paint) {
    v.push_back(TUiPicture{path, fw, fh, cols, rows, std::move(paint)});
}

// A button sheet of state letters side by side (or stacked).
void AddButtons(std::vector<TUiPicture>& v, const std::string& path, int fw, int fh,
                const std::string& states, bool stacked = false, EMaterial material = MAT_WOOD,
                EGlyph glyph = GLYPH_NONE, const std::string& label = std::string()) {
    const int n = int(states.size());
    Add(v, path, fw, fh, stacked ? 1 : n, stacked ? n : 1,
        [=] { return StateSheet(fw, fh, states, stacked, material, glyph, label); });
}

// A single picture.
void AddOne(std::vector<TUiPicture>& v, const std::string& path, int w, int h,
            std::function<CCanvas()> paint) {
    Add(v, path, w, h, 1, 1, std::move(paint));
}

// The pictures of an order dialog (trade, exchange, gamble, build): the
// backgrounds over the orders panel, horizontal (bottom bar) and vertical.
void AddOrderDialogBacks(std::vector<TUiPicture>& v, const std::string& folder) {
    AddOne(v, folder + "back_h.bmp", 372, 128, [] {
        return DialogWithWells(372, 128, {{14, 14, 344, 100}});
    });
    AddOne(v, folder + "back_v.bmp", 132, 300, [] {
        return DialogWithWells(132, 300, {{12, 12, 108, 276}});
    });
}

std::vector<TUiPicture> MakePictures() {
    std::vector<TUiPicture> v;
    const std::string S = "IMAGES\\screens\\";
    const std::string common = S + "common\\";

    // The orders panel and the selection area.
    {
        // At least the 87 frames the panel's sheet starts with, and one for
        // every order's IMG.
        int frames = 87;
        for (const TContentOrder& o : ContentOrders())
            frames = std::max(frames, o.image + 1);
        Add(v, "IMAGES\\ORDERS\\buttons.bmp", 48, 48, 1, frames, [frames] { return OrderIcons(frames); });
    }
    {
        int icons = int(ContentClasses().size()) + 21;
        icons = std::max(icons, 98);
        Add(v, "IMAGES\\ICONS\\icons.bmp", 48, 48, 1, icons, [icons] { return ObjectIcons(icons, 48); });
        Add(v, "IMAGES\\ICONS\\multiselect.bmp", 20, 20, 1, icons,
            [icons] { return ObjectIcons(icons, 20); });
    }
    AddOne(v, "IMAGES\\ORDERS\\frame1.bmp", 54, 54, [] { return FramePicture(54, 54, 3, MAT_METAL); });
    AddOne(v, "IMAGES\\ORDERS\\frame2.bmp", 54, 54, [] { return FramePicture(54, 54, 3, MAT_WOOD); });
    AddButtons(v, "IMAGES\\ORDERS\\holder.bmp", 25, 25, "NRSD", false, MAT_WOOD, GLYPH_CHEST);
    AddButtons(v, "IMAGES\\ORDERS\\left.bmp", 25, 25, "NRSD", false, MAT_WOOD, GLYPH_LEFT);
    AddButtons(v, "IMAGES\\ORDERS\\right.bmp", 25, 25, "NRSD", false, MAT_WOOD, GLYPH_RIGHT);

    // The trade and exchange dialogs.
    for (const std::string folder : {"D_TRADE\\", "D_TRADE1\\"}) {
        const std::string f = "IMAGES\\SCREENS\\" + folder;
        AddOne(v, f + "trade.bmp", 48, 48, [] { return SlotPicture(48, 48, GLYPH_CHECK, RAMP_GREEN); });
        AddOne(v, f + "cancel.bmp", 48, 48, [] { return SlotPicture(48, 48, GLYPH_CROSS, RAMP_RED); });
        AddOne(v, f + "object.bmp", 48, 48, [] { return SlotPicture(48, 48, GLYPH_NONE, RAMP_GREY); });
        AddOrderDialogBacks(v, f);
    }
    AddOne(v, "IMAGES\\SCREENS\\D_TRADE\\amount.bmp", 99, 48,
           [] { return SlotPicture(99, 48, GLYPH_NONE, 0); });

    // The gamble dialog.
    {
        const std::string f = "IMAGES\\SCREENS\\D_GAMBLE\\";
        AddOne(v, f + "winlose.bmp", 99, 48, [] {
            CCanvas c = SlotPicture(99, 48, GLYPH_NONE, 0);
            Glyph(c, 30, 24, 36, GLYPH_CROWN, Ink(RAMP_SAND, 13));
            Glyph(c, 70, 24, 30, GLYPH_CROSS, Ink(RAMP_RED, 11));
            return c;
        });
        AddOne(v, f + "amount.bmp", 48, 48, [] {
            CCanvas c = SlotPicture(48, 48, GLYPH_NONE, 0);
            ResourceMark(c, 24, 24, 12, 0);
            return c;
        });
        Add(v, f + "prop.bmp", 99, 48, 1, 4, [] {
            // The odds: one to four dice marks on cloth.
            return Strip(99, 48, 4, true, [](CCanvas& c, int x, int y, int i) {
                FillMaterial(c, x, y, x + 98, y + 47, MAT_CLOTH, -1);
                for (int k = 0; k <= i; ++k)
                    c.ShadedRect(x + 12 + k * 20, y + 16, x + 26 + k * 20, y + 30, RAMP_SAND, 13);
            });
        });
        AddOne(v, f + "big frame.bmp", 107, 56, [] { return FramePicture(107, 56, 4, MAT_METAL); });
        AddOne(v, f + "gamble.bmp", 48, 48, [] { return SlotPicture(48, 48, GLYPH_CHECK, RAMP_GREEN); });
        AddOne(v, f + "cancel.bmp", 48, 48, [] { return SlotPicture(48, 48, GLYPH_CROSS, RAMP_RED); });
        Add(v, f + "zarove.bmp", 93, 42, 1, 15, [] { return DiceSheet(); });
        AddOrderDialogBacks(v, f);
    }

    // The item-build dialog.
    {
        const std::string f = "IMAGES\\SCREENS\\D_build\\";
        AddOne(v, f + "cancel.bmp", 48, 48, [] { return SlotPicture(48, 48, GLYPH_CROSS, RAMP_RED); });
        AddOne(v, f + "build.bmp", 48, 48, [] { return SlotPicture(48, 48, GLYPH_GEAR, RAMP_SAND); });
        AddOne(v, f + "amount.bmp", 99, 48, [] {
            CCanvas c = SlotPicture(99, 48, GLYPH_NONE, 0);
            ResourceMark(c, 20, 24, 12, 0);
            return c;
        });
        Add(v, f + "items.bmp", 48, 48, 1, 5, [] {
            // The five kinds the item shop makes, in the order of its kinds:
            // bow, book, shield, sword, potion.
            return Strip(48, 48, 5, true, [](CCanvas& c, int x, int y, int i) {
                Well(c, x, y, x + 47, y + 47, 2);
                const int cx = x + 24, cy = y + 24;
                switch (i) {
                case 0: // a bow bent to the left, and its string
                    for (int k = -16; k <= 16; ++k)
                        c.Line(cx + 6 - (256 - k * k) / 20, cy + k, cx + 8 - (256 - k * k) / 20, cy + k,
                               Ink(RAMP_BROWN, 9), 1);
                    c.Line(cx + 7, cy - 16, cx + 7, cy + 16, Ink(RAMP_GREY, 13), 1);
                    break;
                case 1: // a closed book: cover, spine and pages
                    c.ShadedRect(cx - 13, cy - 16, cx + 13, cy + 16, RAMP_BLUE, 9);
                    c.ShadedRect(cx - 13, cy - 16, cx - 9, cy + 16, RAMP_BLUE, 5);
                    c.Line(cx + 13, cy - 14, cx + 13, cy + 14, Ink(RAMP_SAND, 14), 2);
                    break;
                case 3: // a sword, point up
                    c.Line(cx, cy - 18, cx, cy + 8, Ink(RAMP_GREY, 14), 3);
                    c.Line(cx - 8, cy + 8, cx + 8, cy + 8, Ink(RAMP_SAND, 11), 3);
                    c.Line(cx, cy + 9, cx, cy + 17, Ink(RAMP_BROWN, 8), 3);
                    break;
                case 4: // a round flask of red drink with its neck and cork
                    c.ShadedEllipse(cx, cy + 6, 12, 12, RAMP_RED, 11);
                    c.ShadedRect(cx - 4, cy - 14, cx + 4, cy - 5, RAMP_GREY, 12);
                    c.ShadedRect(cx - 5, cy - 18, cx + 5, cy - 14, RAMP_BROWN, 8);
                    break;
                default:
                    Glyph(c, cx, cy, 40, GLYPH_SHIELD, Ink(RAMP_SAND, 12));
                    break;
                }
            });
        });
        AddOrderDialogBacks(v, f);
    }

    // The quests window.
    AddOne(v, S + "d_quests\\back.bmp", 420, 340, [] {
        return DialogWithWells(420, 340, {{24, 56, 372, 110}, {24, 176, 372, 110}});
    });
    AddButtons(v, S + "d_quests\\btn.bmp", 210, 27, "NS");
    AddButtons(v, common + "btn left.bmp", 27, 27, "NS", false, MAT_WOOD, GLYPH_LEFT);
    AddButtons(v, common + "btn right.bmp", 27, 27, "NS", false, MAT_WOOD, GLYPH_RIGHT);
    // The options' sliders: the knob and its greyed look while a slider is
    // out of use.
    AddButtons(v, common + "thumb horz.bmp", 27, 27, "ND", false, MAT_METAL, GLYPH_KNOB);
    // The vertical scroll bars' arrows and thumb.
    AddButtons(v, common + "btn up.bmp", 27, 27, "NS", false, MAT_WOOD, GLYPH_UP);
    AddButtons(v, common + "btn down.bmp", 27, 27, "NS", false, MAT_WOOD, GLYPH_DOWN);
    AddButtons(v, common + "thumb vert.bmp", 27, 27, "NS", false, MAT_METAL, GLYPH_KNOB);

    // The scenario's message window: the portrait (43, 45)-(138, 140) with
    // the speaker's name under it at (42, 167)-(137, 181), the text at
    // (167, 45)-(452, 226), the close button at (206, 258).
    AddOne(v, S + "d_message\\back.bmp", 480, 300, [] {
        return DialogWithWells(480, 300, {{40, 42, 102, 102}, {38, 163, 104, 23}, {163, 41, 294, 190}});
    });
    AddButtons(v, S + "d_message\\btn.bmp", 210, 27, "NS");
    // The message box: the title at (44, 48), 407 x 17, the text at
    // (46, 88)-(423, 231) with its scroll bar beside it, the buttons 35
    // pixels above the bottom edge in their frames.
    AddOne(v, S + "d_msgwnd\\back.bmp", 496, 320, [] {
        return DialogWithWells(496, 320, {{40, 44, 415, 25}, {42, 84, 416, 152}});
    });
    AddOne(v, S + "d_msgwnd\\btn_frame.bmp", 199, 37, [] {
        CCanvas c(199, 37);
        Frame(c, 0, 0, 198, 36, 5, MAT_STONE);
        return c;
    });
    AddButtons(v, S + "d_msgwnd\\btn.bmp", 189, 27, "NS");

    // The HUD buttons' pictures and the clock are written with the layouts.
    // The chat dialog.
    {
        const std::string f = "IMAGES\\SCREENS\\D_CHAT\\";
        AddOne(v, f + "back_big.bmp", 500, 300, [] {
            return DialogWithWells(500, 300, {{40, 54, 414, 24}, {30, 146, 440, 136}});
        });
        AddOne(v, f + "back_small.bmp", 500, 145, [] {
            return DialogWithWells(500, 145, {{40, 54, 414, 24}});
        });
        AddOne(v, f + "row.bmp", 200, 31, [] { return RowPicture(200, 31, MAT_WOOD); });
        const struct {
            const char* name;
            int ramp;
        } shields[] = {{"shield_green.bmp", RAMP_GREEN},
                       {"shield_red.bmp", RAMP_RED},
                       {"shield_neutral.bmp", RAMP_GREY}};
        for (const auto& s : shields) {
            const int ramp = s.ramp;
            AddOne(v, f + s.name, 20, 24, [ramp] {
                CCanvas c(20, 24);
                c.FillRect(1, 1, 18, 12, Ink(ramp, 9));
                c.FillTriangle(1, 12, 18, 12, 10, 23, Ink(ramp, 7));
                Bevel(c, 1, 1, 18, 12, 1, true, ramp);
                c.Line(10, 3, 10, 19, Ink(RAMP_SAND, 13));
                return c;
            });
        }
    }
    AddButtons(v, common + "Allies.bmp", 28, 28, "NS", false, MAT_WOOD, GLYPH_SHIELD);
    AddButtons(v, common + "Enemies.bmp", 28, 28, "NS", false, MAT_WOOD, GLYPH_SWORDS);
    AddButtons(v, common + "All.bmp", 28, 28, "NS", false, MAT_WOOD, GLYPH_CROWN);
    AddButtons(v, common + "custom.bmp", 28, 28, "NS", false, MAT_WOOD, GLYPH_CHECK);
    Add(v, common + "color bars.bmp", 13, 13, 8, 1, [] {
        return Strip(13, 13, 8, false, [](CCanvas& c, int x, int y, int i) {
            c.FillRect(x, y, x + 12, y + 12, 112 + i * 16 + 13);
            Bevel(c, x, y, x + 12, y + 12, 1, true, RAMP_GREY);
        });
    });
    Add(v, common + "teams.bmp", 13, 13, 5, 1, [] {
        // Teams 1 to 4 as numbered plates, then "no team" as a dash.
        return Strip(13, 13, 5, false, [](CCanvas& c, int x, int y, int i) {
            Panel(c, x, y, x + 12, y + 12, MAT_METAL, 1);
            if (i < 4)
                Text(c, x + 4, y + 3, std::to_string(i + 1), 1, Ink(RAMP_SAND, 15));
            else
                c.Line(x + 3, y + 6, x + 9, y + 6, Ink(RAMP_SAND, 15));
        });
    });
    Add(v, common + "chk.bmp", 31, 31, 1, 2, [] { return CheckSheet(31, 2, true); });
    Add(v, common + "chk ex.bmp", 31, 31, 1, 4, [] { return CheckSheet(31, 4, true); });
    Add(v, common + "ai.bmp", 20, 20, 2, 1, [] {
        // Human (a face) and computer (a gear).
        return Strip(20, 20, 2, false, [](CCanvas& c, int x, int y, int i) {
            Panel(c, x, y, x + 19, y + 19, i ? MAT_METAL : MAT_WOOD, 1);
            if (i)
                Glyph(c, x + 10, y + 10, 16, GLYPH_GEAR, Ink(RAMP_SAND, 13));
            else
                c.ShadedEllipse(x + 10, y + 10, 5, 6, RAMP_SKIN, 10);
        });
    });
    AddOne(v, common + "scroll ctrl.bmp", 27, 200, [] {
        CCanvas c(27, 200);
        Well(c, 0, 0, 26, 199, 2);
        c.Line(13, 4, 13, 195, Ink(RAMP_GREY, 4));
        return c;
    });

    // The diplomacy and tribute dialogs.
    {
        const std::string f = "IMAGES\\SCREENS\\D_DIPLOMACY\\";
        // The columns' names stand over the relation buttons (labels of the
        // dialog).
        AddOne(v, f + "back.bmp", 500, 400, [] { return DialogBack(500, 400); });
        AddOne(v, f + "row.bmp", 400, 30, [] { return RowPicture(400, 30, MAT_WOOD); });
        Add(v, f + "race.bmp", 20, 20, 3, 1, [] {
            return Strip(20, 20, 3, false, [](CCanvas& c, int x, int y, int i) {
                const int ramps[3] = {RAMP_BLUE, RAMP_SAND, RAMP_RED};
                Panel(c, x, y, x + 19, y + 19, MAT_METAL, 1);
                Glyph(c, x + 10, y + 10, 16, i == 0 ? GLYPH_SHIELD : (i == 1 ? GLYPH_KNOB : GLYPH_CROWN),
                      Ink(ramps[i], 12));
            });
        });
        const struct {
            const char* name;
            EGlyph glyph;
        } sheets[] = {{"Allies.bmp", GLYPH_SHIELD}, {"Enemies.bmp", GLYPH_SWORDS},
                      {"Neutral.bmp", GLYPH_DOVE},  {"Sh_vision.bmp", GLYPH_EYE},
                      {"Sh_res.bmp", GLYPH_CHEST},  {"Cmd_units.bmp", GLYPH_CROWN}};
        // Four frames, one under the other. A wish (ally, peace, war): none,
        // this kingdom's own, the other kingdom's, both. A shared right
        // (vision, goods, army): this kingdom's alone, none, both, the other
        // kingdom's alone. This kingdom's choice shows the button pressed
        // and lit with a gold rim; the other kingdom's shows a red corner.
        for (int i = 0; i < 6; ++i) {
            const bool wish = i < 3;
            const EGlyph glyph = sheets[i].glyph;
            Add(v, f + sheets[i].name, 28, 28, 1, 4, [wish, glyph] {
                return Strip(28, 28, 4, true, [wish, glyph](CCanvas& c, int x, int y, int frame) {
                    const bool mine = wish ? (frame == 1 || frame == 3) : (frame == 0 || frame == 2);
                    const bool theirs = frame >= 2;
                    ButtonFace(c, x, y, x + 27, y + 27, MAT_WOOD, mine ? BTN_PRESSED : BTN_NORMAL, glyph);
                    if (mine) {
                        const int gold = Ink(RAMP_SAND, 14);
                        c.Line(x + 1, y + 1, x + 26, y + 1, gold);
                        c.Line(x + 1, y + 26, x + 26, y + 26, gold);
                        c.Line(x + 1, y + 1, x + 1, y + 26, gold);
                        c.Line(x + 26, y + 1, x + 26, y + 26, gold);
                    }
                    if (theirs)
                        c.FillTriangle(x + 17, y + 2, x + 25, y + 2, x + 25, y + 10, Ink(RAMP_RED, 11));
                });
            });
        }
        AddButtons(v, f + "advanced.bmp", 149, 27, "NS");
        AddButtons(v, f + "btn.bmp", 189, 27, "NS");
    }
    {
        const std::string f = "IMAGES\\SCREENS\\D_ADVANCED\\";
        AddOne(v, f + "back.bmp", 600, 380, [] { return DialogBack(600, 380); });
        const char* names[4] = {"res_gold.bmp", "res_stone.bmp", "res_food.bmp", "res_wood.bmp"};
        for (int r = 0; r < 4; ++r)
            Add(v, f + names[r], 86, 27, 2, 1, [r] {
                CCanvas c = StateSheet(86, 27, "NS", false, MAT_WOOD);
                ResourceMark(c, 14, 13, 8, r);
                ResourceMark(c, 86 + 15, 14, 8, r);
                return c;
            });
    }

    // The end of a game, the disconnect and wait dialogs.
    AddOne(v, S + "d_endgame\\back.bmp", 480, 310, [] {
        return DialogWithWells(480, 310, {{38, 40, 162, 236}});
    });
    AddButtons(v, S + "d_endgame\\btn.bmp", 210, 27, "NS");
    AddOne(v, S + "win.bmp", 140, 210, [] { return EndPicture(true); });
    AddOne(v, S + "lose.bmp", 140, 210, [] { return EndPicture(false); });
    AddOne(v, S + "D_Disconnect\\back.bmp", 300, 180, [] { return DialogBack(300, 180); });
    AddButtons(v, S + "D_Disconnect\\disconnect.bmp", 150, 25, "NRSD");
    AddOne(v, S + "D_Wait4Players\\back.bmp", 300, 310, [] {
        return DialogWithWells(300, 310, {{22, 52, 256, 196}});
    });
    AddButtons(v, S + "D_Wait4Players\\quitbtn.bmp", 150, 25, "NRSD");

    // Speech balloons and the say dialog.
    {
        const std::string f = "IMAGES\\SCREENS\\D_SAY\\";
        AddOne(v, f + "back.bmp", 340, 124, [] { return Balloon(340, 124, false); });
        AddOne(v, f + "frame.bmp", 340, 124, [] { return Balloon(340, 124, true); });
        Add(v, f + "eye.bmp", 20, 20, 3, 1, [] {
            return Strip(20, 20, 3, false, [](CCanvas& c, int x, int y, int i) {
                Panel(c, x, y, x + 19, y + 19, MAT_WOOD, 1, i == 1 ? 2 : 0);
                if (i < 2)
                    Glyph(c, x + 10, y + 10, 16, GLYPH_EYE, Ink(RAMP_BLUE, 8));
                else
                    c.Line(x + 4, y + 10, x + 15, y + 10, Ink(RAMP_SAND, 13), 2);
            });
        });
        Add(v, f + "speaker.bmp", 20, 20, 1, 2, [] {
            return Strip(20, 20, 2, true, [](CCanvas& c, int x, int y, int i) {
                Panel(c, x, y, x + 19, y + 19, MAT_WOOD, 1);
                c.FillRect(x + 4, y + 7, x + 8, y + 12, Ink(RAMP_SAND, 13));
                c.FillTriangle(x + 8, y + 7, x + 13, y + 3, x + 13, y + 16, Ink(RAMP_SAND, 13));
                if (i == 1)
                    c.Line(x + 3, y + 16, x + 16, y + 3, Ink(RAMP_RED, 10), 2);
            });
        });
        for (int i = 1; i <= 8; ++i) {
            AddOne(v, f + "baloonF_" + std::to_string(i) + ".bmp", 320, 24,
                   [i] { return AnswerBalloon(i, true); });
            AddOne(v, f + "baloonB_" + std::to_string(i) + ".bmp", 320, 24,
                   [i] { return AnswerBalloon(i, false); });
        }
    }

    // The in-game menu and the options dialog.
    AddOne(v, S + "D_Menu\\back.bmp", 276, 380, [] { return DialogBack(276, 380); });
    for (const char* b : {"btn back.bmp", "btn instructions.bmp", "btn load.bmp", "btn save.bmp",
                          "btn options.bmp", "btn restart.bmp", "btn quit.bmp"})
        AddButtons(v, S + "D_Menu\\" + b, 150, 25, "NRSD");
    AddOne(v, "IMAGES\\SCREENS\\D_OPTIONS\\back.bmp", 460, 450, [] { return DialogBack(460, 450); });
    AddButtons(v, S + "d_options\\btn.bmp", 210, 27, "NS");
    // The options dialog's first picture chooses the HUD on the left, the
    // second the HUD on the right, the third the bar at the bottom: each
    // shows the layout it gives.
    const int shownStyles[3] = {2, 3, 1};
    for (int n = 1; n <= 3; ++n)
        Add(v, "IMAGES\\SCREENS\\d_options\\layout" + std::to_string(n) + ".bmp", 38, 27, 2, 2,
            [style = shownStyles[n - 1]] {
                // A tiny screen with the HUD drawn where the style puts it:
                // normal and pressed, then lit and disabled.
                CCanvas c(76, 54);
                for (int i = 0; i < 4; ++i) {
                    const int fx = (i % 2) * 38, fy = (i / 2) * 27;
                    const EButtonState st =
                        i == 0 ? BTN_NORMAL : (i == 1 ? BTN_PRESSED : (i == 2 ? BTN_ROLLOVER : BTN_DISABLED));
                    ButtonFace(c, fx, fy, fx + 37, fy + 26, MAT_WOOD, st);
                    const int hud = st == BTN_DISABLED ? Ink(RAMP_GREY, 8) : Ink(RAMP_SAND, 12);
                    const int view = st == BTN_DISABLED ? Ink(RAMP_GREY, 5) : Ink(RAMP_GREEN, 6);
                    const int sh = st == BTN_PRESSED ? 1 : 0;
                    c.FillRect(fx + 5 + sh, fy + 4 + sh, fx + 32 + sh, fy + 22 + sh, view);
                    if (style == 1)
                        c.FillRect(fx + 5 + sh, fy + 17 + sh, fx + 32 + sh, fy + 22 + sh, hud);
                    else if (style == 2)
                        c.FillRect(fx + 5 + sh, fy + 4 + sh, fx + 11 + sh, fy + 22 + sh, hud);
                    else
                        c.FillRect(fx + 26 + sh, fy + 4 + sh, fx + 32 + sh, fy + 22 + sh, hud);
                }
                return c;
            });

    // The front end: main menu and single-player menu (buttons at x 270 and
    // 299, 235 x 25), with boards behind the button columns.
    AddOne(v, S + "S_Main\\back.bmp", kScreenW, kScreenH, [] {
        CCanvas c = ScreenBack(240, 250, 535, 560, {});
        Title(c, 400, 150, "QUOR", 12);
        return c;
    });
    AddButtons(v, S + "S_Main\\btn.bmp", 235, 25, "NS");
    AddOne(v, S + "S_SinglePlayer\\back.bmp", kScreenW, kScreenH,
           [] { return ScreenBack(269, 110, 564, 566, {}); });
    AddButtons(v, S + "S_SinglePlayer\\btn.bmp", 235, 25, "NS");
    // Setup screens: a board with the player rows and the map frame.
    for (const char* folder : {"S_SingleSetup\\", "S_SingleRnd\\"}) {
        const std::string f = S + folder;
        // The random setup's settings fill the lower part of its board.
        const bool random = std::string(folder) == "S_SingleRnd\\";
        AddOne(v, f + "back.bmp", kScreenW, kScreenH, [random] {
            return PanelledBack(kSetupBoard, random ? RandomSetupPanels() : CustomSetupPanels());
        });
        AddOne(v, f + "row back.bmp", 660, 33, [] { return RowPicture(660, 33, MAT_WOOD); });
        AddOne(v, f + "frame.bmp", 220, 220, [] { return FramePicture(220, 220, 8, MAT_STONE); });
        AddButtons(v, f + "btn.bmp", 210, 27, "NS");
    }
    // The map list: its captions at the top (y 17 to 31) and over the
    // description (y 326 to 340) stand on the board inside its rim; wells
    // under the list with its bar, the title picture and the description
    // with its bar.
    AddOne(v, S + "S_SingleChooseMap\\back.bmp", kScreenW, kScreenH, [] {
        return ScreenBack(6, 4, 793, 595, {{74, 37, 290, 263}, {402, 37, 264, 263}, {74, 346, 702, 155}});
    });
    AddButtons(v, S + "S_SingleChooseMap\\btn.bmp", 235, 25, "NS");
    AddOne(v, S + "S_Campaign\\back.bmp", kScreenW, kScreenH, [] {
        return ScreenBack(20, 20, 779, 579, {{60, 60, 300, 420}, {400, 60, 340, 420}});
    });
    AddButtons(v, S + "S_Campaign\\btn.bmp", 235, 25, "NS");
    // Multiplayer: the setup table, the slot selector and the browse screen.
    {
        const std::string f = S + "S_MultiPlayer\\";
        AddOne(v, f + "back.bmp", kScreenW, kScreenH,
               [] { return PanelledBack(kSetupBoard, MultiSetupPanels()); });
        // The slot selector's list stands at (4, 1) to (123, 3 lines of 17
        // pixels) of its picture: a field with a thin rim round it, so that
        // the entries stand inside the rim.
        AddOne(v, f + "select.bmp", 128, 56, [] {
            CCanvas c(128, 56);
            Well(c, 0, 0, 127, 55, 1);
            return c;
        });
        AddOne(v, f + "row edit.bmp", 200, 24, [] { return RowPicture(200, 24, MAT_PARCHMENT); });
        AddOne(v, f + "row text.bmp", 200, 24, [] { return RowPicture(200, 24, MAT_WOOD); });
        AddOne(v, f + "row name.bmp", 200, 24, [] { return RowPicture(200, 24, MAT_METAL); });
        AddOne(v, f + "settings.bmp", 240, 130, [] { return FramePicture(240, 130, 6, MAT_STONE); });
    }
    // The browse screen: the names on the board, the big frame at (65, 118)
    // round the ways to search, the games found and their information, the
    // address frame (the setup's frame picture) at (65, 288) below it.
    AddOne(v, S + "S_MultiSetup\\back.bmp", kScreenW, kScreenH,
           [] { return PanelledBack(kBrowseBoard, BrowseFields()); });
    AddOne(v, S + "S_MultiSetup\\big frame.bmp", kBrowseBigFrame.w, kBrowseBigFrame.h, [] {
        return FramePicture(kBrowseBigFrame.w, kBrowseBigFrame.h, kBrowseBigFrame.frame, MAT_STONE);
    });
    AddButtons(v, S + "S_MultiSetup\\btn.bmp", 210, 27, "NS");
    AddOne(v, S + "D_MapSettings\\back.bmp", 600, 480, [] { return DialogBack(600, 480); });
    AddOne(v, S + "D_MapSettings\\frame.bmp", 220, 220, [] { return FramePicture(220, 220, 8, MAT_STONE); });
    for (const auto& [name, box] : {std::pair{"list field.bmp", kMapSettingsListField},
                                    std::pair{"text field.bmp", kMapSettingsTextField}})
        AddOne(v, S + "D_MapSettings\\" + name, box.w, box.h, [b = box] {
            CCanvas c(b.w, b.h);
            Well(c, 0, 0, b.w - 1, b.h - 1, b.frame);
            return c;
        });
    AddOne(v, S + "D_MapSettings\\big frame.bmp", 300, 360,
           [] { return FramePicture(300, 360, 8, MAT_STONE); });
    AddOne(v, "IMAGES\\SCREENS\\D_CHOOSEAI\\back.bmp", 400, 380, [] {
        return DialogWithWells(400, 380, {{30, 60, 310, 250}});
    });
    AddButtons(v, S + "d_chooseai\\btn.bmp", 150, 27, "NS");

    // Load and save dialogs: the list's well (its scroll bar at its right)
    // above the row of three buttons; the save dialog's title field beside
    // its caption.
    AddOne(v, S + "D_Load\\back.bmp", 548, 304,
           [] { return PanelledDialog(548, 304, {kFileDialogListField}); });
    AddOne(v, S + "D_Save\\back.bmp", 548, 304, [] {
        return PanelledDialog(548, 304, {kSaveDialogTitleField, kFileDialogListField});
    });
    for (const char* folder : {"D_Load\\", "D_Save\\"})
        AddButtons(v, S + folder + "btn.bmp", 137, 27, "NS");

    // The title picture and the loading pictures.
    AddOne(v, "IMAGES\\SCREENS\\title.bmp", kScreenW, kScreenH, [] { return TitlePicture(); });
    for (int i = 1; i <= 6; ++i)
        AddOne(v, S + "waitscr\\screen" + std::to_string(i) + ".bmp", kScreenW, kScreenH,
               [i] { return ScenePicture(i); });

    // The story scroll: with a picture (picture left, text right) and wide.
    AddOne(v, S + "S_Scrplay\\back.bmp", kScreenW, kScreenH, [] {
        CCanvas c = ScreenBack(20, 20, 779, 579, {});
        Frame(c, 79, 67, 391, 477, 8, MAT_METAL);
        // The text runs on a dark field, so that the light story text reads.
        Well(c, 497, 238, 759, 549, 2);
        Frame(c, 497, 238, 759, 549, 12, MAT_WOOD);
        return c;
    });
    AddOne(v, S + "S_Scrplay\\back1.bmp", kScreenW, kScreenH, [] {
        CCanvas c = ScreenBack(20, 20, 779, 579, {});
        Well(c, 321, 160, 559, 546, 2);
        Frame(c, 321, 160, 559, 546, 12, MAT_WOOD);
        return c;
    });
    // The picture beside the campaign's opening story: the lake between the
    // two camps at dawn, in a bevelled frame.
    AddOne(v, S + "S_Scrplay\\lake.bmp", 280, 380, [] {
        CCanvas c(280, 380);
        for (int y = 0; y < 150; ++y)
            c.FillRect(0, y, 279, y,
                       Ink(y < 90 ? RAMP_BLUE : RAMP_SAND, y < 90 ? 12 - y / 30 : 13 - (y - 90) / 20));
        c.ShadedEllipse(200, 140, 30, 30, RAMP_SAND, 13);
        c.FillRect(0, 150, 279, 379, Ink(RAMP_GREEN, 7));
        for (int x = 0; x < 280; x += 7)
            c.FillRect(x, 150 + (x * 11) % 220, x + 1, 152 + (x * 11) % 220, Ink(RAMP_GREEN, 9));
        c.ShadedEllipse(140, 250, 120, 60, RAMP_BLUE, 8);
        const int camps[2][3] = {{50, 190, RAMP_RED}, {220, 175, RAMP_BLUE}};
        for (const auto& camp : camps) {
            const int cx = camp[0], cy = camp[1];
            c.FillTriangle(cx - 22, cy, cx, cy - 30, cx + 22, cy, Ink(camp[2], 9));
            c.FillTriangle(cx - 6, cy, cx, cy - 14, cx + 6, cy, Ink(camp[2], 3));
            c.Line(cx, cy - 30, cx, cy - 42, Ink(RAMP_BROWN, 4), 2);
            c.FillRect(cx + 1, cy - 42, cx + 11, cy - 36, Ink(camp[2], 11));
        }
        for (int t = 0; t < 6; ++t) {
            const int tx = 20 + t * 47, ty = 330 + (t * 13) % 30;
            c.FillRect(tx - 2, ty, tx + 2, ty + 20, Ink(RAMP_BROWN, 5));
            c.ShadedEllipse(tx, ty - 6, 12, 14, RAMP_GREEN, 8);
        }
        Bevel(c, 0, 0, 279, 379, 3, true, RAMP_BROWN);
        return c;
    });
    // The second mission's picture: two rivers crossing the plain, a bridge
    // over each, and the halls of three realms beside the fords.
    AddOne(v, S + "S_Scrplay\\fords.bmp", 280, 380, [] {
        CCanvas c(280, 380);
        for (int y = 0; y < 110; ++y)
            c.FillRect(0, y, 279, y, Ink(RAMP_BLUE, 13 - y / 20));
        c.FillRect(0, 110, 279, 379, Ink(RAMP_GREEN, 8));
        for (int x = 0; x < 280; x += 9)
            c.FillRect(x, 115 + (x * 7) % 260, x + 1, 117 + (x * 7) % 260, Ink(RAMP_GREEN, 10));
        c.Line(0, 170, 279, 300, Ink(RAMP_BLUE, 8), 18);
        c.Line(150, 110, 110, 379, Ink(RAMP_BLUE, 8), 16);
        const int bridges[2][2] = {{60, 198}, {128, 262}};
        for (const auto& b : bridges) {
            c.FillRect(b[0] - 16, b[1] - 5, b[0] + 16, b[1] + 5, Ink(RAMP_BROWN, 7));
            c.Line(b[0] - 16, b[1] - 5, b[0] + 16, b[1] - 5, Ink(RAMP_BROWN, 3), 2);
        }
        const int halls[3][3] = {{220, 180, RAMP_BLUE}, {60, 320, RAMP_SAND}, {230, 340, RAMP_SKIN}};
        for (const auto& hall : halls) {
            const int cx = hall[0], cy = hall[1];
            c.FillRect(cx - 18, cy - 14, cx + 18, cy + 8, Ink(RAMP_GREY, 9));
            c.FillTriangle(cx - 22, cy - 14, cx, cy - 34, cx + 22, cy - 14, Ink(hall[2], 8));
            c.Line(cx, cy - 34, cx, cy - 46, Ink(RAMP_BROWN, 4), 2);
            c.FillRect(cx + 1, cy - 46, cx + 11, cy - 40, Ink(hall[2], 11));
        }
        c.FillTriangle(30, 150, 45, 118, 60, 150, Ink(RAMP_RED, 9));
        c.FillRect(45, 110, 55, 116, Ink(RAMP_RED, 11));
        Bevel(c, 0, 0, 279, 379, 3, true, RAMP_BROWN);
        return c;
    });
    // The last mission's picture: the strait at dusk, the far isle with the
    // rival's keep, and ships under sail crossing to it.
    AddOne(v, S + "S_Scrplay\\strait.bmp", 280, 380, [] {
        CCanvas c(280, 380);
        for (int y = 0; y < 140; ++y)
            c.FillRect(0, y, 279, y,
                       Ink(y < 70 ? RAMP_RED : RAMP_SAND, y < 70 ? 6 + y / 18 : 12 - (y - 70) / 18));
        c.ShadedEllipse(70, 128, 26, 26, RAMP_SAND, 14);
        for (int y = 140; y < 380; ++y)
            c.FillRect(0, y, 279, y, Ink(RAMP_BLUE, 6 + (y - 140) / 60));
        c.ShadedEllipse(210, 160, 80, 26, RAMP_GREEN, 7);
        c.FillRect(200, 122, 226, 150, Ink(RAMP_GREY, 8));
        c.FillTriangle(196, 122, 213, 100, 230, 122, Ink(RAMP_BLUE, 9));
        c.FillRect(214, 88, 224, 94, Ink(RAMP_BLUE, 11));
        c.Line(213, 100, 213, 88, Ink(RAMP_BROWN, 4), 2);
        const int ships[3][2] = {{70, 260}, {140, 310}, {60, 340}};
        for (const auto& s : ships) {
            const int x = s[0], y = s[1];
            c.FillTriangle(x - 24, y, x + 24, y, x + 14, y + 10, Ink(RAMP_BROWN, 6));
            c.FillRect(x - 24, y - 2, x + 24, y, Ink(RAMP_BROWN, 4));
            c.Line(x, y - 2, x, y - 40, Ink(RAMP_BROWN, 3), 2);
            c.FillTriangle(x + 2, y - 38, x + 2, y - 8, x + 22, y - 12, Ink(RAMP_RED, 10));
        }
        Bevel(c, 0, 0, 279, 379, 3, true, RAMP_BROWN);
        return c;
    });
    AddButtons(v, S + "S_Scrplay\\ok.bmp", 150, 25, "NRSD");
    AddButtons(v, S + "S_Scrplay\\ok1.bmp", 150, 25, "NRSD");

    // The image definition tool.
    {
        const std::string f = S + "S_Tool\\";
        AddOne(v, f + "back.bmp", kScreenW, kScreenH, [] {
            CCanvas c(kScreenW, kScreenH);
            FillMaterial(c, 0, 0, kScreenW - 1, kScreenH - 1, MAT_STONE, -3);
            Well(c, 30, 30, 545, 513, 2);
            Well(c, 574, 63, 769, 194, 2);
            Well(c, 574, 254, 769, 513, 2);
            return c;
        });
        AddOne(v, f + "cantmove.bmp", 32, 32, [] {
            CCanvas c(32, 32);
            c.Line(2, 2, 29, 29, Ink(RAMP_RED, 11), 2);
            c.Line(29, 2, 2, 29, Ink(RAMP_RED, 11), 2);
            return c;
        });
        AddOne(v, f + "cantdraw.bmp", 32, 32, [] {
            CCanvas c(32, 32);
            for (int i = 0; i < 32; i += 4)
                c.Line(i, 0, 0, i, Ink(RAMP_BLUE, 11));
            return c;
        });
        AddButtons(v, f + "new.bmp", 98, 34, "N", false, MAT_WOOD, GLYPH_NONE, "NEW");
        AddButtons(v, f + "delete.bmp", 98, 34, "N", false, MAT_WOOD, GLYPH_NONE, "DELETE");
        AddButtons(v, f + "save.bmp", 86, 34, "N", false, MAT_WOOD, GLYPH_NONE, "SAVE");
        AddButtons(v, f + "quit.bmp", 85, 34, "N", false, MAT_WOOD, GLYPH_NONE, "QUIT");
        AddButtons(v, f + "snap.bmp", 19, 19, "N", false, MAT_METAL, GLYPH_PLUS);
        AddButtons(v, f + "tran.bmp", 19, 19, "N", false, MAT_METAL, GLYPH_KNOB);
        AddButtons(v, f + "move.bmp", 19, 19, "N", false, MAT_METAL, GLYPH_RIGHT);
        AddButtons(v, f + "visb.bmp", 19, 19, "N", false, MAT_METAL, GLYPH_EYE);
        AddButtons(v, f + "up.bmp", 20, 20, "N", false, MAT_WOOD, GLYPH_UP);
        AddButtons(v, f + "dn.bmp", 20, 20, "N", false, MAT_WOOD, GLYPH_DOWN);
        AddButtons(v, f + "thumb.bmp", 20, 20, "N", false, MAT_METAL, GLYPH_KNOB);
        AddOne(v, f + "dlg.bmp", 360, 90, [] { return DialogWithWells(360, 90, {{20, 40, 320, 24}}); });
        // The terrain and trees settings: the map preview on the left, the
        // title and the value rows (three general, eight of the table) on
        // the right.
        AddOne(v, f + "setdlg.bmp", kScreenW, kScreenH, [] {
            CCanvas c(kScreenW, kScreenH);
            FillMaterial(c, 0, 0, kScreenW - 1, kScreenH - 1, MAT_STONE, -3);
            Bevel(c, 0, 0, kScreenW - 1, kScreenH - 1, 3, true, RAMP_GREY);
            Well(c, 20, 44, 535, 559, 2);
            Well(c, 546, 56, 789, 580, 2);
            for (int row = 0; row < 11; ++row) {
                const int top = row < 3 ? 100 + row * 26 : 190 + (row - 3) * 26;
                Well(c, 648, top - 2, 781, top + 18, 1);
            }
            return c;
        });
    }
    return v;
}

std::string Lower(std::string s) {
    for (char& ch : s)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

} // namespace

const std::vector<TUiPicture>& InterfacePictures() {
    static const std::vector<TUiPicture> pictures = MakePictures();
    return pictures;
}

CCanvas PaintInterfacePicture(const std::string& path) {
    const std::string wanted = Lower(path);
    for (const TUiPicture& p : InterfacePictures())
        if (Lower(p.path) == wanted)
            return p.paint();
    return CCanvas(1, 1);
}

void WriteInterfacePictures(CContentTree& tree) {
    for (const TUiPicture& p : InterfacePictures()) {
        const CCanvas c = p.paint();
        if (c.Width() != p.frameWidth * p.columns || c.Height() != p.frameHeight * p.rows) {
            tree.Fail("interface picture " + p.path + " has the wrong size");
            return;
        }
        tree.WriteBytes(p.path, KeyedBmp(c));
    }
}
