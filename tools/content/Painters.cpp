#include "tools/content/Painters.h"

#include "tools/content/InterfacePictures.h"

#include <algorithm>
#include <cstdlib>

namespace {

const int kDirX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int kDirY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

const int kOutline = 0; // palette index 0: black

int ArmourRamp(int race) {
    return race == 1 ? RAMP_SAND : race == 2 ? RAMP_RED : RAMP_GREY;
}
int RoofRamp(int race) {
    return race == 1 ? RAMP_SAND : race == 2 ? RAMP_GREEN : RAMP_RED;
}
int WallRamp(int race) {
    return race == 1 ? RAMP_SKIN : race == 2 ? RAMP_BROWN : RAMP_GREY;
}

// A small number that differs from class to class, for varying details.
int Variant(const TContentClass& cls, int modulo) {
    return (cls.id * 7 + 3) % modulo;
}

// A small mark of the class in the owner's colour: its id as a 4 x 2 pattern
// of bright and dark dots, so that no two classes look the same.
void Emblem(CCanvas& c, int x, int y, int id) {
    for (int bit = 0; bit < 8; ++bit)
        c.Set(x + bit % 4, y + bit / 4, Shade(RAMP_PLAYER, (id >> bit) & 1 ? 15 : 5));
}

void PaintHeadgear(CCanvas& c, const TContentClass& cls, int race, int hx, int hy, int r) {
    if (cls.weapon == WEAPON_STAFF) { // tall pointed hat or hood of the casters
        c.FillTriangle(hx - r - 1, hy - r / 2, hx + r + 1, hy - r / 2, hx, hy - r * 3,
                       Shade(RAMP_BLUE, 6 + race * 2));
        return;
    }
    if (cls.id == 13 || cls.id == 14) { // hooded
        c.FillEllipse(hx, hy - 1, r + 1, r, Shade(RAMP_GREY, 3));
        return;
    }
    if (cls.weapon == WEAPON_TOOL || cls.id == 36)
        return; // bare head
    switch (race) {
    case 1:
        c.ShadedEllipse(hx, hy - r / 2, r + 1, r - 1, RAMP_GREY, 13);
        break; // wrapped cloth
    case 2:
        c.FillTriangle(hx - r - 3, hy - r / 3, hx + r + 3, hy - r / 3, hx, hy - r * 2, Shade(RAMP_SAND, 7));
        break;
    default:
        c.ShadedEllipse(hx, hy - r / 2, r, r - 1, RAMP_GREY, 9);
        break; // round helmet
    }
}

void PaintWeapon(CCanvas& c, EContentWeapon w, int x, int y, int dx, int dy, int len, int swing) {
    const int ex = x + dx * len + (dy != 0 ? swing : 0);
    const int ey = y + dy * len - (dx != 0 ? swing : 0) - (dx == 0 && dy == 0 ? len : 0);
    switch (w) {
    case WEAPON_SWORD:
    case WEAPON_DAGGER:
        c.Line(x, y, x + (ex - x) * (w == WEAPON_DAGGER ? 1 : 2) / 2,
               y + (ey - y) * (w == WEAPON_DAGGER ? 1 : 2) / 2, Shade(RAMP_GREY, 13), 2);
        break;
    case WEAPON_MACE:
        c.Line(x, y, ex, ey, Shade(RAMP_BROWN, 5), 2);
        c.ShadedEllipse(ex, ey, 3, 3, RAMP_GREY, 8);
        break;
    case WEAPON_SPEAR:
        c.Line(x - dx * len / 2, y - dy * len / 2, ex + dx * 4, ey + dy * 4, Shade(RAMP_BROWN, 7), 1);
        c.FillEllipse(ex + dx * 4, ey + dy * 4, 1, 1, Shade(RAMP_GREY, 14));
        break;
    case WEAPON_BOW:
        c.Line(x + dy * 6, y - dx * 6 - 4, x + dx * 4, y + dy * 4, Shade(RAMP_BROWN, 6), 2);
        c.Line(x + dx * 4, y + dy * 4, x - dy * 6, y + dx * 6 + 4, Shade(RAMP_BROWN, 6), 2);
        if (swing)
            c.Line(x, y, ex, ey, Shade(RAMP_SAND, 12), 1);
        break;
    case WEAPON_STAFF:
        c.Line(x, y + 8, x + dx * 2, y - 14, Shade(RAMP_BROWN, 8), 2);
        c.ShadedEllipse(x + dx * 2, y - 15, 2 + (swing ? 1 : 0), 2 + (swing ? 1 : 0), RAMP_BLUE, 12);
        break;
    case WEAPON_TOOL:
        c.Line(x, y, ex, ey, Shade(RAMP_BROWN, 7), 2);
        c.Line(ex - 3, ey - 2, ex + 3, ey + 2, Shade(RAMP_GREY, 11), 2);
        break;
    case WEAPON_NONE:
        break;
    }
}

// A figure on foot, centred at cx, standing on groundY.
void PaintFigure(CCanvas& c, const TContentClass& cls, int race, int cx, int groundY, int scale, int dir,
                 int action, int phase) {
    const int dx = kDirX[dir], dy = kDirY[dir];
    const int h = (28 + Variant(cls, 5)) * scale / 10;
    const int hipY = groundY - h * 4 / 10;
    const int step = action == ACTION_WALK ? (phase % 2 == 0 ? 0 : (phase == 1 ? 3 : -3)) : 0;
    // Legs.
    const int legRamp = cls.weapon == WEAPON_TOOL ? RAMP_BROWN : ArmourRamp(race);
    c.Line(cx - 2, hipY, cx - 3 + step, groundY, Shade(legRamp, 5), 3);
    c.Line(cx + 2, hipY, cx + 3 - step, groundY, Shade(legRamp, 4), 3);
    // Torso: a player-coloured tunic, armour over it for soldiers.
    const int torsoY = hipY - h * 2 / 10;
    const int tw = h / 5 + (cls.kind == KIND_BEAST ? 4 : 0);
    if (cls.id % 3 == 0) // a cape behind the shoulders
        c.FillTriangle(cx - tw - 1, torsoY - h / 6, cx + tw + 1, torsoY - h / 6, cx - dx * 3, hipY + 2,
                       Shade(RAMP_PLAYER, 7));
    c.ShadedEllipse(cx, torsoY, tw, h / 4, RAMP_PLAYER, 11);
    if (cls.weapon != WEAPON_TOOL && cls.weapon != WEAPON_STAFF && cls.id != 14 && cls.id != 13)
        c.ShadedEllipse(cx, torsoY - h / 16, tw - 2, h / 7, ArmourRamp(race), 9);
    if (cls.id == 36) // bones: a pale rib cage
        c.ShadedEllipse(cx, torsoY, tw - 1, h / 5, RAMP_GREY, 13);
    // Shield on the far side.
    if (cls.weapon == WEAPON_SWORD || cls.weapon == WEAPON_MACE) {
        if ((cls.id + race) % 2 == 0 || cls.id == 3)
            c.ShadedEllipse(cx - dx * tw - (dx == 0 ? tw : 0), torsoY, 4, 5, RAMP_PLAYER, 13);
    }
    // Head.
    const int headR = std::max(3, h / 10);
    const int headY = torsoY - h / 4 - headR + 2;
    const int skin = cls.id == 36 ? RAMP_GREY : (cls.kind == KIND_BEAST ? RAMP_GREEN : RAMP_SKIN);
    c.ShadedEllipse(cx + dx, headY, headR, headR, skin, cls.id == 36 ? 13 : 9);
    PaintHeadgear(c, cls, race, cx + dx, headY, headR);
    if (cls.weapon == WEAPON_SWORD || cls.weapon == WEAPON_SPEAR || cls.weapon == WEAPON_MACE) // crest
        c.Line(cx + dx, headY - headR, cx + dx - dx * 2, headY - headR - 2 - cls.id % 4, Shade(RAMP_RED, 10),
               1);
    Emblem(c, cx - 2, torsoY + h / 8, cls.id);
    // Weapon in the near hand, swung while attacking or working.
    const int swing = (action == ACTION_ATTACK || action == ACTION_WORK) ? (phase - 1) * 5 : 0;
    const int handX = cx + (dx != 0 ? dx * tw : tw);
    PaintWeapon(c, cls.weapon, handX, torsoY, dx == 0 && dy == 0 ? 1 : dx, dy, h / 3 + 2, swing);
}

void PaintMount(CCanvas& c, int race, int cx, int groundY, int dir, int phase, bool walking) {
    const int dx = kDirX[dir], dy = kDirY[dir];
    const int body = race == 1 ? RAMP_SAND : RAMP_BROWN;
    const int rx = dx != 0 ? 13 : 7, ry = dy != 0 && dx == 0 ? 10 : 7;
    const int by = groundY - 12;
    const int kick = walking ? (phase % 2 ? 2 : -2) : 0;
    for (int leg = -1; leg <= 1; leg += 2) {
        c.Line(cx + leg * (rx - 3), by, cx + leg * (rx - 3) + kick, groundY, Shade(body, 4), 2);
        c.Line(cx + leg * (rx - 6), by, cx + leg * (rx - 6) - kick, groundY, Shade(body, 5), 2);
    }
    c.ShadedEllipse(cx, by, rx, ry, body, 8);
    c.ShadedEllipse(cx + dx * (rx + 2), by - 6 + dy * 3, 4, 4, body, 9); // head
    c.FillRect(cx - 3, by - 3, cx + 3, by + 1, Shade(RAMP_PLAYER, 12));  // saddle cloth
}

void PaintMachine(CCanvas& c, const TContentClass& cls, int race, int size, int dir, int action, int phase) {
    const int dx = kDirX[dir], dy = kDirY[dir];
    const int cx = size / 2, gy = size - 8;
    const int rx = (dx != 0 ? size * 4 / 10 : size / 4), ry = (dx == 0 ? size * 3 / 10 : size / 5);
    const int wood = race == 2 ? RAMP_RED : RAMP_BROWN;
    // Wheels at the corners, then the frame.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2)
            c.ShadedEllipse(cx + sx * (rx - 3), gy - ry + sy * (ry - 3) + ry / 2, 4, 4, RAMP_GREY, 4);
    c.ShadedRect(cx - rx + 3, gy - ry * 2 + 4, cx + rx - 3, gy - 4, wood, 8);
    const int swing = action == ACTION_ATTACK ? phase * 5 : 0;
    switch (cls.id) {
    case 2: // a cart with sacks
        c.ShadedEllipse(cx - 4, gy - ry - 4, 5, 4, RAMP_SAND, 10);
        c.ShadedEllipse(cx + 4, gy - ry - 5, 5, 4, RAMP_SAND, 11);
        c.ShadedEllipse(cx - dx * (rx + 6), gy - ry, 6, 5, RAMP_BROWN, 8); // the beast pulling it
        break;
    case 21: // a great crossbow
        c.Line(cx - dy * 12, gy - ry - 8 + dx * 12, cx + dy * 12, gy - ry - 8 - dx * 12, Shade(RAMP_BROWN, 6),
               3);
        c.Line(cx, gy - ry - 8, cx + dx * 16, gy - ry - 8 + dy * 16, Shade(RAMP_GREY, 12), 2);
        break;
    case 37: // a war cart with a scythe wheel and a horse
        c.ShadedEllipse(cx + dx * (rx + 6), gy - ry, 7, 5, RAMP_BROWN, 9);
        c.Line(cx - rx, gy - 4, cx + rx, gy - 4, Shade(RAMP_GREY, 13), 1);
        break;
    default: { // a throwing arm with a bucket
        const int ax = cx - dx * 6 + (swing * (dx == 0 ? 1 : dx)) / 3;
        const int ay = gy - ry - 16 - (cls.id == 20 ? 6 : 0) + swing / 2;
        c.Line(cx + dx * 6, gy - ry, ax, ay, Shade(RAMP_BROWN, 9), 3);
        c.ShadedEllipse(ax, ay, 4, 3, RAMP_GREY, 6);
        break;
    }
    }
    c.Line(cx + rx - 4, gy - ry * 2 + 4, cx + rx - 4, gy - ry * 2 - 8, Shade(RAMP_BROWN, 4), 1);
    c.FillRect(cx + rx - 3, gy - ry * 2 - 8, cx + rx + 3, gy - ry * 2 - 4, Shade(RAMP_PLAYER, 13)); // pennant
}

void PaintShip(CCanvas& c, const TContentClass& cls, int race, int size, int dir, int phase) {
    const int dx = kDirX[dir], dy = kDirY[dir];
    const int cx = size / 2, cy = size * 6 / 10 + (phase % 2);
    const int rx = dx != 0 ? size * 4 / 10 : size / 5, ry = dx == 0 ? size * 4 / 10 : size / 6;
    c.ShadedEllipse(cx, cy, rx, ry, race == 2 ? RAMP_RED : RAMP_BROWN, 7);
    c.ShadedEllipse(cx, cy - 2, rx - 3, ry - 3, RAMP_BROWN, 11); // deck
    const int masts = cls.id == 23 ? 2 : 1;
    for (int m = 0; m < masts; ++m) {
        const int mx = cx + (m == 0 ? 0 : -dx * rx / 2), my = cy - (m == 0 ? 0 : -dy * ry / 2);
        c.Line(mx, my, mx, my - size / 2 + 6, Shade(RAMP_BROWN, 4), 2);
        if (race == 1 || cls.id == 25) // a slanted sail
            c.FillTriangle(mx, my - size / 2 + 6, mx, my - 6, mx + size / 5, my - 8, Shade(RAMP_PLAYER, 12));
        else
            c.ShadedRect(mx - size / 6, my - size / 2 + 8, mx + size / 6, my - 10, RAMP_PLAYER, 12);
    }
    if (cls.id == 136) // a net over the side
        c.Line(cx + rx - 2, cy, cx + rx + 6, cy + 6, Shade(RAMP_SAND, 12), 1);
}

void PaintFlyer(CCanvas& c, const TContentClass& cls, int size, int dir, int phase) {
    const int dx = kDirX[dir];
    const int cx = size / 2, cy = size / 2 + (phase % 2 ? 2 : -2);
    const int flap = phase % 2 ? size / 6 : -size / 6;
    int ramp = RAMP_GREY, shade = 4;
    switch (cls.id) {
    case 15:
        ramp = RAMP_GREY;
        shade = 3;
        break;
    case 22:
        ramp = RAMP_PLAYER;
        shade = 11;
        break;
    case 30:
        ramp = RAMP_BLUE;
        shade = 10;
        break;
    case 31:
        ramp = RAMP_GREY;
        shade = 13;
        break;
    case 32:
        ramp = RAMP_RED;
        shade = 8;
        break;
    default:
        break;
    }
    c.FillEllipse(cx, size - 6, size / 5, 3, Shade(RAMP_GREY, 2)); // shadow on the ground
    if (cls.id == 22) {                                            // a flat rug with a rider
        c.ShadedRect(cx - size / 3, cy, cx + size / 3, cy + 6 + flap / 4, ramp, shade);
        c.ShadedEllipse(cx, cy - 6, 5, 7, RAMP_SAND, 11);
        c.ShadedEllipse(cx, cy - 15, 4, 4, RAMP_SKIN, 9);
        return;
    }
    if (cls.id == 30 || cls.id == 31) { // floating spirits: a tail below a body
        c.FillTriangle(cx - 6, cy, cx + 6, cy, cx - dx * 4, cy + size / 3, Shade(ramp, shade - 2));
        c.ShadedEllipse(cx, cy - 4, size / 6, size / 5, ramp, shade);
        c.ShadedEllipse(cx + dx * 2, cy - size / 4, 4, 4, ramp, shade + 2);
        return;
    }
    c.FillTriangle(cx - 3, cy, cx - size / 2 + 2, cy + flap, cx - size / 4, cy + 4, Shade(ramp, shade + 1));
    c.FillTriangle(cx + 3, cy, cx + size / 2 - 2, cy + flap, cx + size / 4, cy + 4, Shade(ramp, shade + 1));
    c.ShadedEllipse(cx, cy, size / 8, size / 6, ramp, shade);
    c.ShadedEllipse(cx + dx * size / 10, cy - size / 6, size / 12 + 1, size / 12 + 1, ramp, shade + 1);
}

void PaintAnimal(CCanvas& c, const TContentClass& cls, int size, int dir, int phase) {
    const int dx = kDirX[dir];
    const int cx = size / 2, gy = size - 6;
    switch (cls.id) {
    case 110: // cow: a white body with brown patches
        PaintMount(c, 0, cx, gy, dir, phase, true);
        c.ShadedEllipse(cx, gy - 12, dx != 0 ? 12 : 7, 7, RAMP_GREY, 13);
        c.FillEllipse(cx - 3, gy - 13, 3, 2, Shade(RAMP_BROWN, 5));
        break;
    case 111:
        c.ShadedEllipse(cx, size / 2, 8, 4, RAMP_BLUE, 10);
        c.FillTriangle(cx - dx * 8, size / 2, cx - dx * 13 - (dx == 0 ? 5 : 0), size / 2 - 4,
                       cx - dx * 13 - (dx == 0 ? 5 : 0), size / 2 + 4, Shade(RAMP_BLUE, 8));
        break;
    default: { // birds
        const int flap = phase % 2 ? 6 : -6;
        const int ramp = cls.id == 119 ? RAMP_BROWN : RAMP_GREY;
        c.FillTriangle(cx, size / 2, cx - size / 2 + 3, size / 2 + flap, cx - 3, size / 2 + 3,
                       Shade(ramp, 9));
        c.FillTriangle(cx, size / 2, cx + size / 2 - 3, size / 2 + flap, cx + 3, size / 2 + 3,
                       Shade(ramp, 9));
        c.ShadedEllipse(cx, size / 2, 3, 4, ramp, 11);
        break;
    }
    }
}

CCanvas PaintUnitFrame(const TContentClass& cls, int race, int action, int dir, int phase) {
    const int size = cls.size;
    CCanvas c(size, size);
    if (action == ACTION_DIE && phase > 0) {
        // Falling over: the figure sinks and ends as a body on the ground.
        const int ramp = cls.kind == KIND_SHIP || cls.kind == KIND_MACHINE ? RAMP_BROWN : ArmourRamp(race);
        const int flat = phase * size / 8;
        c.ShadedEllipse(size / 2, size - 8 - (phase == 1 ? size / 6 : 0), size / 5 + flat / 2,
                        std::max(3, size / 5 - flat / 2), ramp, 6 - phase);
        c.FillRect(size / 2 - 2, size - 10, size / 2 + 2, size - 8, Shade(RAMP_PLAYER, 10));
        c.Outline(kOutline);
        return c;
    }
    const bool walking = action == ACTION_WALK;
    switch (cls.kind) {
    case KIND_FOOT:
    case KIND_BEAST:
        if (cls.id == 26) { // a bear goes on all fours
            PaintMount(c, 0, size / 2, size - 6, dir, phase, walking);
            c.ShadedEllipse(size / 2, size - 18, 13, 9, RAMP_BROWN, 5);
            Emblem(c, size / 2 - 2, size - 20, cls.id);
            break;
        }
        PaintFigure(c, cls, race, size / 2, size - 4, cls.kind == KIND_BEAST ? (cls.id == 27 ? 9 : 14) : 10,
                    dir, action, phase);
        break;
    case KIND_MOUNTED:
        PaintMount(c, race, size / 2, size - 4, dir, phase, walking);
        PaintFigure(c, cls, race, size / 2, size - 16, 7, dir, action, phase);
        break;
    case KIND_MACHINE:
        PaintMachine(c, cls, race, size, dir, action, phase);
        Emblem(c, size / 2 - 2, size - 16, cls.id);
        break;
    case KIND_SHIP:
        PaintShip(c, cls, race, size, dir, phase);
        Emblem(c, size / 2 - 2, size * 6 / 10, cls.id);
        break;
    case KIND_FLYER:
        PaintFlyer(c, cls, size, dir, phase);
        Emblem(c, size / 2 - 2, size / 2 - 1, cls.id);
        break;
    case KIND_ANIMAL:
        PaintAnimal(c, cls, size, dir, phase);
        break;
    default:
        break;
    }
    c.Outline(kOutline);
    return c;
}

// A building of w x h tiles in a frame one tile taller, with a roof and
// the features of its class.
CCanvas PaintBuilding(const TContentClass& cls, int race, bool damaged) {
    const int w = cls.size * 32, h = cls.size * 32 + 32;
    CCanvas c(w, h);
    const int wall = WallRamp(race), roof = RoofRamp(race);
    const int base = h - 4, top = 32 + 8;
    if (cls.kind == KIND_WALL) {
        switch (cls.id) {
        case 63: // field: rows of crops
            c.ShadedRect(2, top, w - 3, base, RAMP_BROWN, 7);
            for (int y = top + 4; y < base; y += 6)
                c.Line(4, y, w - 5, y, Shade(RAMP_GREEN, 9 + (y / 6) % 3), 2);
            break;
        case 64: // bridge: planks between rails
            c.ShadedRect(0, top + 8, w - 1, base - 8, RAMP_BROWN, 9);
            for (int x = 4; x < w; x += 6)
                c.Line(x, top + 8, x, base - 8, Shade(RAMP_BROWN, 5), 1);
            c.Line(0, top + 8, w - 1, top + 8, Shade(RAMP_BROWN, 3), 2);
            c.Line(0, base - 8, w - 1, base - 8, Shade(RAMP_BROWN, 3), 2);
            break;
        default: { // walls and gates
            const int ramp = (cls.id == 62 || cls.id == 67) ? RAMP_BROWN : RAMP_GREY;
            c.ShadedRect(2, top - 8, w - 3, base, ramp, 9);
            for (int x = 2; x < w - 2; x += 8)
                c.FillRect(x, top - 14, x + 4, top - 8, Shade(ramp, 10)); // battlements
            c.FillRect(w / 2 - 3, top, w / 2 + 2, top + 3, Shade(RAMP_PLAYER, 12));
            if (cls.id == 67 || cls.id == 68) {
                c.FillEllipse(w / 2, base - 10, 9, 12, Shade(RAMP_BROWN, 3));
                c.FillRect(w / 2 - 2, top - 22, w / 2 + 2, top - 16, Shade(RAMP_PLAYER, 12));
            }
            break;
        }
        }
    } else if (cls.kind == KIND_TOWER) {
        const int ramp = (cls.id == 40 || cls.id == 41) ? RAMP_BROWN : RAMP_GREY;
        c.FillEllipse(w / 2, base - 4, w / 2 - 4, 6, Shade(RAMP_GREY, 2));
        c.ShadedRect(w / 2 - 14, 14, w / 2 + 14, base - 4, ramp, 9);
        c.ShadedRect(w / 2 - 18, 8, w / 2 + 18, 18, ramp, 11);
        if (cls.id == 41 || cls.id == 40)
            c.FillTriangle(w / 2 - 20, 10, w / 2 + 20, 10, w / 2, 0, Shade(roof, 8));
        if (cls.id == 43)
            c.ShadedEllipse(w / 2, 6, 5, 5, RAMP_RED, 13);
        c.FillRect(w / 2 - 3, 30, w / 2 + 3, 40, Shade(RAMP_GREY, 1)); // window
        if (cls.id == 41 || cls.id == 42) {                            // the larger towers: a second gallery
            c.ShadedRect(w / 2 - 18, 44, w / 2 + 18, 50, ramp, 12);
            c.FillRect(w / 2 - 18, 40, w / 2 - 14, 44, Shade(ramp, 12));
            c.FillRect(w / 2 + 14, 40, w / 2 + 18, 44, Shade(ramp, 12));
        }
        Emblem(c, w / 2 - 2, 54, cls.id);
        c.FillRect(w / 2 + 10, 0, w / 2 + 16, 5, Shade(RAMP_PLAYER, 12));
    } else {
        // Body of the building and its roof, by civilisation.
        const int bodyTop = top + (h - top) / 4;
        c.FillEllipse(w / 2, base - 2, w / 2 - 2, 6, Shade(RAMP_GREY, 2));
        c.ShadedRect(6, bodyTop, w - 7, base - 4, wall, 10);
        switch (race) {
        case 1: // flat roof and a dome
            c.ShadedRect(4, bodyTop - 6, w - 5, bodyTop + 2, wall, 12);
            c.ShadedEllipse(w / 2, bodyTop - 6, w / 5, w / 6, RAMP_GREY, 13);
            break;
        case 2: // layered roofs with wide eaves
            c.FillTriangle(0, bodyTop + 4, w - 1, bodyTop + 4, w / 2, bodyTop - w / 5, Shade(roof, 7));
            c.FillTriangle(w / 6, bodyTop - w / 8, w - 1 - w / 6, bodyTop - w / 8, w / 2, bodyTop - w / 3,
                           Shade(roof, 9));
            break;
        default: // a steep gable roof
            c.FillTriangle(2, bodyTop + 2, w - 3, bodyTop + 2, w / 2, bodyTop - w / 3, Shade(roof, 8));
            c.FillTriangle(w / 2, bodyTop - w / 3, w - 3, bodyTop + 2, w / 2, bodyTop + 2, Shade(roof, 6));
            break;
        }
        // Door and windows.
        c.FillRect(w / 2 - 5, base - 18, w / 2 + 5, base - 5, Shade(RAMP_BROWN, 3));
        Emblem(c, w / 2 - 2, base - 22, cls.id);
        for (int x = 14; x < w - 14; x += 14 + 4 * (cls.id % 3))
            c.FillRect(x, bodyTop + 8, x + 4, bodyTop + 13, Shade(RAMP_GREY, 1));
        // The class's own feature, so that every building has its own outline.
        switch (cls.id) {
        case 44:
        case 73: // corner towers
            for (int side = 0; side < 2; ++side) {
                const int x = side ? w - 16 : 4;
                c.ShadedRect(x, 16, x + 12, base - 4, cls.id == 73 ? RAMP_GREY : wall, cls.id == 73 ? 3 : 9);
                c.FillTriangle(x - 2, 18, x + 14, 18, x + 6, 4, Shade(cls.id == 73 ? RAMP_RED : roof, 6));
            }
            break;
        case 47: // farm: a silo
            c.ShadedRect(w - 22, top - 8, w - 8, base - 4, RAMP_SAND, 10);
            c.ShadedEllipse(w - 15, top - 8, 7, 5, RAMP_RED, 7);
            break;
        case 46: // sawmill: a log pile
            for (int i = 0; i < 3; ++i)
                c.ShadedEllipse(14 + i * 8, base - 6, 4, 4, RAMP_BROWN, 7);
            break;
        case 49:
        case 55: // chapel and temple: a steeple
            c.ShadedRect(w / 2 - 6, 4, w / 2 + 6, top + 10, wall, 11);
            c.FillTriangle(w / 2 - 8, 6, w / 2 + 8, 6, w / 2, 0, Shade(roof, 7));
            break;
        case 53: // market: awnings
            for (int i = 0; i < 3; ++i)
                c.FillTriangle(8 + i * 28, base - 22, 30 + i * 28, base - 22, 19 + i * 28, base - 32,
                               Shade(i % 2 ? RAMP_PLAYER : RAMP_SAND, 12));
            break;
        case 54:
        case 57: // harbor and shipyard: a pier into water
            c.ShadedRect(0, base - 10, w - 1, base, RAMP_BLUE, 8);
            c.ShadedRect(w / 2 - 4, base - 16, w / 2 + 4, base, RAMP_BROWN, 9);
            break;
        case 58: // forge: a chimney with glow
            c.ShadedRect(w - 20, 8, w - 10, bodyTop, RAMP_GREY, 6);
            c.ShadedEllipse(w - 15, 6, 4, 3, RAMP_RED, 13);
            break;
        case 60:
        case 69: // mage tower and enchanter: an orb on a spire
            c.ShadedRect(w / 2 - 5, 10, w / 2 + 5, bodyTop, RAMP_BLUE, 8);
            c.ShadedEllipse(w / 2, 8, 6, 6, RAMP_BLUE, 13);
            break;
        case 71: // domed temple: a great dome
            c.ShadedEllipse(w / 2, bodyTop - 4, w / 3, w / 4, RAMP_SAND, 12);
            break;
        case 72: // portal: a ring
            c.FillEllipse(w / 2, bodyTop + 6, w / 4, w / 4, Shade(RAMP_BLUE, 12));
            c.FillEllipse(w / 2, bodyTop + 6, w / 6, w / 6, Shade(RAMP_BLUE, 4));
            break;
        case 50: // stables: a fenced yard
            c.Line(4, base - 8, w - 5, base - 8, Shade(RAMP_BROWN, 5), 2);
            break;
        default: {
            // A sign board whose shape depends on the class.
            const int v = Variant(cls, 4);
            const int sx = 10 + v * 8;
            c.ShadedRect(sx, bodyTop + 16, sx + 10 + v * 2, bodyTop + 24, RAMP_SAND, 12 - v);
            break;
        }
        }
        // The owner's banner.
        c.Line(w - 10, 2, w - 10, 20, Shade(RAMP_BROWN, 4), 1);
        c.FillRect(w - 9, 2, w - 2, 8, Shade(RAMP_PLAYER, 13));
    }
    if (damaged) {
        for (int i = 0; i < 6; ++i) {
            const int x = (i * 37 + cls.id * 11) % std::max(w - 10, 1) + 5;
            const int y = top + (i * 23 + cls.id * 5) % std::max(h - top - 10, 1);
            if (c.At(x, y) >= 0) {
                c.FillEllipse(x, y, 4, 3, Shade(RAMP_GREY, 1));
                c.FillTriangle(x - 3, y, x + 3, y, x, y - 8, Shade(RAMP_RED, 12));
            }
        }
    }
    c.Outline(kOutline);
    return c;
}

// The class of the object that stands for a selected tree cell.
constexpr int kTreeSelectionClass = 102;

CCanvas PaintOther(const TContentClass& cls, int phase) {
    const int s = cls.kind == KIND_RESOURCE ? cls.size * 32 : cls.size;
    CCanvas c(s, s);
    const int m = s / 2;
    switch (cls.kind) {
    case KIND_RESOURCE:
        if (cls.id == 115) { // fish in dark water
            c.FillEllipse(m, m, m - 4, m / 2, Shade(RAMP_BLUE, 5));
            c.ShadedEllipse(m - 8, m, 5, 2, RAMP_BLUE, 12);
            c.ShadedEllipse(m + 8, m + 4, 5, 2, RAMP_BLUE, 12);
        } else {
            const int ramp = cls.id == 76 ? RAMP_SAND : RAMP_GREY;
            c.ShadedEllipse(m, m + 6, m - 6, m / 2, RAMP_GREY, 6);
            for (int i = 0; i < 5; ++i)
                c.ShadedEllipse(m - 16 + i * 8, m + (i % 2) * 6, 7, 6, ramp, cls.id == 76 ? 11 : 9);
        }
        break;
    case KIND_ITEM:
        switch (cls.id) {
        case 106:
            c.ShadedEllipse(m, m + 3, 7, 8, RAMP_RED, 11);
            c.FillRect(m - 2, m - 10, m + 2, m - 4, Shade(RAMP_BROWN, 8));
            break;
        case 103:
            c.ShadedRect(m - 10, m - 6, m + 10, m + 6, RAMP_SAND, 13);
            break;
        case 135:
            c.Line(m - 6, 4, m - 6, s - 4, Shade(RAMP_BROWN, 5), 2);
            c.FillRect(m - 5, 4, m + 8, 14, Shade(RAMP_PLAYER, 13));
            break;
        case 125:
            c.ShadedEllipse(m, m, 8, 8, RAMP_BLUE, 12);
            break;
        default:
            c.ShadedRect(m - 10, m - 6, m + 10, m + 8, RAMP_BROWN, 8 + cls.id % 3);
            c.FillRect(m - 10, m - 1, m + 10, m, Shade(RAMP_SAND, 12));
            break;
        }
        break;
    case KIND_MISSILE:
        if (cls.id == 96 || cls.id == 132)
            c.ShadedEllipse(m, m, m / 2, m / 2, cls.id == 96 ? RAMP_GREY : RAMP_RED, cls.id == 96 ? 5 : 12);
        else
            c.Line(1, s - 2, s - 2, 1,
                   Shade(cls.id == 124   ? RAMP_BLUE
                         : cls.id == 121 ? RAMP_RED
                                         : RAMP_BROWN,
                         10),
                   2);
        break;
    case KIND_EFFECT: {
        const int r = std::max(2, m * (phase + 2) / 6);
        const int ramp = cls.id == 84                       ? RAMP_GREY
                         : (cls.id == 130 || cls.id == 105) ? RAMP_BLUE
                         : (cls.id == 83 || cls.id == 87)   ? RAMP_BROWN
                                                            : RAMP_RED;
        if (cls.id == 101)
            c.Line(m + 4, 0, m - 4 + phase * 2, s - 1, Shade(RAMP_SAND, 14), 2);
        else
            c.ShadedEllipse(m, m, std::min(r, m - 1), std::min(r, m - 1) * 2 / 3, ramp,
                            cls.id == 84 ? 13 : 11 - phase);
        break;
    }
    case KIND_COMMAND: // a marker on the ground: a ring with a tick
        c.FillEllipse(m, m + 4, 10, 5, Shade(RAMP_GREEN + (cls.id % 2) * 3, 11));
        c.FillEllipse(m, m + 4, 7, 3, -1);
        c.Line(m, m + 4, m, m - 10, Shade(RAMP_GREY, 14), 1);
        break;
    default: // markers: a dashed square with a dot
        // A tree's mark is the view's own frame round its trunk: the object
        // that stands for the tree shows nothing itself.
        if (cls.id == kTreeSelectionClass)
            return c;
        for (int i = 2; i < s - 2; i += 4) {
            c.Set(i, 2, Shade(RAMP_GREY, 14));
            c.Set(i, s - 3, Shade(RAMP_GREY, 14));
            c.Set(2, i, Shade(RAMP_GREY, 14));
            c.Set(s - 3, i, Shade(RAMP_GREY, 14));
        }
        c.ShadedEllipse(m, m, 3, 3, cls.id == 142 ? RAMP_PLAYER : RAMP_SAND, 12);
        return c;
    }
    c.Outline(kOutline);
    return c;
}

} // namespace

std::string ContentPictureBase(const TContentClass& cls) {
    // The towers read better with the material first.
    switch (cls.id) {
    case 39:
        return "stone_tower";
    case 40:
        return "wood_tower";
    case 41:
        return "wood_tower2";
    case 42:
        return "stone_tower2";
    case 43:
        return "rocket_tower";
    default:
        return ContentClassName(cls.id);
    }
}

namespace {

TSpriteSheet UnitSheet(const TContentClass& cls, int race, int action, int rows) {
    TSpriteSheet sheet;
    sheet.columns = 8;
    sheet.rows = rows;
    sheet.frameWidth = sheet.frameHeight = cls.size;
    for (int dir = 0; dir < 8; ++dir)
        for (int phase = 0; phase < rows; ++phase)
            sheet.frames.push_back(PaintUnitFrame(cls, race, action, dir, phase));
    return sheet;
}

} // namespace

std::vector<TContentPicture> MakeClassPictures(const TContentClass& cls, int race) {
    std::vector<TContentPicture> pictures;
    const std::string prefix = race >= 0 ? std::string(ContentRaces()[race].prefix) + "_" : std::string();
    const std::string base = prefix + ContentPictureBase(cls);
    auto add = [&](const std::string& key, const std::string& suffix, const char* folder,
                   TSpriteSheet sheet) {
        TContentPicture p;
        p.key = key;
        p.name = base + suffix;
        p.file = std::string(folder) + "\\" + base + suffix;
        p.sheet = std::move(sheet);
        pictures.push_back(std::move(p));
        return &pictures.back();
    };
    if (IsUnitKind(cls.kind) || cls.kind == KIND_ANIMAL) {
        const int s = cls.size;
        const bool animal = cls.kind == KIND_ANIMAL;
        std::vector<std::pair<std::string, int>> sheets = {{"image", ACTION_WALK}};
        if (!animal && cls.kind != KIND_SHIP)
            sheets.push_back({"image_attack", ACTION_ATTACK});
        sheets.push_back({"image_die", ACTION_DIE});
        if (cls.id == 1) {
            sheets.push_back({"image_build", ACTION_WORK});
            sheets.push_back({"image_chop", ACTION_WORK});
            sheets.push_back({"image_mine", ACTION_WORK});
        }
        for (const auto& [key, action] : sheets) {
            const int rows = action == ACTION_WALK ? 4 : 3;
            const std::string suffix = key == "image" ? "" : key.substr(5);
            TContentPicture* p =
                add(key, suffix, animal ? "animals" : "units", UnitSheet(cls, race, action, rows));
            const int tiles = s >= 64 ? 2 : 1;
            p->objW = p->objH = tiles * 32;
            p->objX = (s - p->objW) / 2;
            p->objY = s - p->objH - (s >= 64 ? 4 : 2);
            if (p->objY < 0)
                p->objY = 0;
            // The hot spot is the point of the picture that stands at the
            // unit's position, the top-left corner of the cells it stands
            // on: the object box covers those cells.
            p->hotX = p->objX;
            p->hotY = p->objY;
            p->animTime = action == ACTION_WALK ? 800 : 600;
        }
        return pictures;
    }
    if (IsBuildingKind(cls.kind)) {
        TSpriteSheet sheet;
        sheet.columns = 1;
        sheet.rows = 2;
        sheet.frames.push_back(PaintBuilding(cls, race, false));
        sheet.frames.push_back(PaintBuilding(cls, race, true));
        sheet.frameWidth = sheet.frames[0].Width();
        sheet.frameHeight = sheet.frames[0].Height();
        TContentPicture* p = add("image", "", "buildings", std::move(sheet));
        p->objX = 0;
        p->objY = 32;
        p->objW = cls.size * 32;
        p->objH = cls.size * 32;
        // The footprint's top-left corner: the picture stands on the cells
        // the building takes, its roof rising over the row behind them.
        p->hotX = p->objX;
        p->hotY = p->objY;
        // The colour overlay ("<picture>_c"): the picture's own player band
        // alone, frame for frame, which the map editor draws in the owner's
        // colour over the picture drawn in neutral colours. Its hot spot is
        // its place in the picture.
        TSpriteSheet band = p->sheet;
        int banded = 0;
        for (CCanvas& frame : band.frames)
            for (int y = 0; y < frame.Height(); ++y)
                for (int x = 0; x < frame.Width(); ++x) {
                    if (frame.At(x, y) < Shade(RAMP_PLAYER, 0))
                        frame.Set(x, y, -1);
                    else
                        ++banded;
                }
        if (banded == 0)
            return pictures;
        const int objW = p->objW, objH = p->objH;
        TContentPicture* c = add("image_c", "_c", "buildings", std::move(band));
        c->objX = 0;
        c->objY = 32;
        c->objW = objW;
        c->objH = objH;
        return pictures;
    }
    TSpriteSheet sheet;
    // The cursor object is the marker the End key leaves at a unit's
    // destination: 30 frames of a ring closing on the spot.
    const bool marker = ContentClassName(cls.id) == "cursor";
    const int frames = cls.kind == KIND_EFFECT ? 4 : (marker ? 30 : 1);
    sheet.columns = 1;
    sheet.rows = frames;
    for (int f = 0; f < frames; ++f)
        sheet.frames.push_back(marker ? PaintEndMarker(f) : PaintOther(cls, f));
    sheet.frameWidth = sheet.frames[0].Width();
    sheet.frameHeight = sheet.frames[0].Height();
    TContentPicture* p = add("image", "", "objects", std::move(sheet));
    const int tiles = std::max(1, p->sheet.frameWidth / 32);
    p->objW = p->objH = tiles * 32;
    p->objX = (p->sheet.frameWidth - p->objW) / 2;
    p->objY = (p->sheet.frameHeight - p->objH) / 2;
    if (p->objX < 0 || p->objY < 0) {
        // Small pictures (missiles) take one tile around their middle.
        p->objX = p->objY = 0;
    }
    if (cls.kind == KIND_RESOURCE || cls.kind == KIND_ITEM || cls.id == kTreeSelectionClass) {
        // Deposits and items lie on cells: the box on them; so does the
        // object that stands for a tree cell.
        p->hotX = p->objX;
        p->hotY = p->objY;
    } else {
        // Missiles, effects and markers stand at a point: their middle.
        p->hotX = p->sheet.frameWidth / 2;
        p->hotY = p->sheet.frameHeight / 2;
    }
    return pictures;
}

CCanvas PaintPreview(const TContentClass& cls, int race) {
    if (IsUnitKind(cls.kind) || cls.kind == KIND_ANIMAL)
        return PaintUnitFrame(cls, race, ACTION_WALK, 3, 0);
    if (IsBuildingKind(cls.kind))
        return PaintBuilding(cls, race, false);
    return PaintOther(cls, 0);
}

CCanvas PaintIcon(const TContentClass& cls) {
    const CCanvas preview = PaintPreview(cls, 0);
    CCanvas icon(32, 32);
    icon.FillRect(0, 0, 31, 31, Shade(RAMP_GREY, 4));
    icon.FillRect(1, 1, 30, 30, Shade(RAMP_GREY, 7));
    // Scale the preview down into the frame, nearest pixel.
    const int src = std::max(preview.Width(), preview.Height());
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const int v = preview.At(x * src / 30, y * src / 30);
            if (v >= 0)
                icon.Set(x + 1, y + 1, v);
        }
    }
    return icon;
}

namespace {

const TContentClass* FindContentClass(int id) {
    for (const TContentClass& c : ContentClasses())
        if (c.id == id)
            return &c;
    return nullptr;
}

// The rain's drop pictures (see MakeNamedPictures).
CCanvas PaintRainDrops(bool drops) {
    // White: the drawing blends a drop half and half with the ground.
    const int light = Shade(RAMP_GREY, 15);
    const int pale = Shade(RAMP_GREY, 13);
    if (drops) {
        CCanvas c(20, 4);
        for (int d = 0; d < 5; ++d) {
            // A streak two pixels wide leaning with the wind, its top upwind:
            // a bright core and a pale side, so that the half-and-half blend
            // still shows on light grass.
            for (int row = 0; row < 4; ++row) {
                const int x = std::clamp((3 + (2 - d) * (3 - 2 * row) / 2) / 2, 0, 2);
                c.Set(4 * d + x, row, light);
                c.Set(4 * d + x + 1, row, row == 0 ? pale : light);
            }
        }
        return c;
    }
    CCanvas c(8, 12);
    // Ground: the drop bursts, spreads and settles. Water: rings that widen.
    c.Set(1, 3, light);
    c.Set(2, 3, light);
    c.Set(1, 2, pale);
    c.Set(0, 7, pale);
    c.Set(3, 7, pale);
    c.Set(1, 6, light);
    c.Set(2, 6, light);
    c.Set(0, 11, pale);
    c.Set(3, 11, pale);
    c.Set(4 + 1, 3, light);
    c.Set(4 + 2, 3, light);
    for (int x : {0, 3})
        c.Set(4 + x, 6, pale);
    for (int x : {1, 2})
        c.Set(4 + x, 5, light);
    for (int x : {1, 2}) {
        c.Set(4 + x, 8, pale);
        c.Set(4 + x, 11, pale);
    }
    c.Set(4, 9, pale);
    c.Set(4, 10, pale);
    c.Set(7, 9, pale);
    c.Set(7, 10, pale);
    return c;
}

// A still picture of one of the helper shapes the game names directly.
CCanvas PaintNamedFrame(const std::string& name, int w, int h, int frame) {
    CCanvas c(w, h);
    const auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    if (has("bridge")) {
        const bool vertical = has("vert");
        const int ramp = has("demol") ? RAMP_GREY : RAMP_BROWN;
        if (vertical)
            c.ShadedRect(w / 4, 0, w - 1 - w / 4, h - 1, ramp, 9);
        else
            c.ShadedRect(0, h / 4, w - 1, h - 1 - h / 4, ramp, 9);
        for (int i = 3; i < (vertical ? h : w); i += 6)
            vertical ? c.Line(w / 4, i, w - 1 - w / 4, i, Shade(ramp, 5), 1)
                     : c.Line(i, h / 4, i, h - 1 - h / 4, Shade(ramp, 5), 1);
        if (has("build") || has("demol"))
            for (int i = 0; i < 4; ++i)
                c.FillEllipse((i * 37 + frame * 5) % w, (i * 23) % h, 3, 2, -1);
    } else if (has("build")) { // a building site: posts and beams
        c.ShadedRect(2, h / 3, w - 3, h - 3, RAMP_SAND, 6 + frame);
        for (int x = 4; x < w - 2; x += 12)
            c.Line(x, h / 3 - 8, x, h - 4, Shade(RAMP_BROWN, 6), 2);
        c.Line(2, h / 3 - 6, w - 3, h / 3 - 6, Shade(RAMP_BROWN, 8), 2);
    } else if (has("debris") || has("demol")) {
        for (int i = 0; i < w / 6 + 2; ++i)
            c.ShadedEllipse(4 + (i * 29) % std::max(w - 8, 1), h / 3 + (i * 17) % std::max(h / 2, 1), 4, 3,
                            RAMP_GREY, 5 + i % 4);
    } else if (has("walls_")) {
        const int ramp = has("wood") ? RAMP_BROWN : RAMP_GREY;
        if (has("horz"))
            c.ShadedRect(0, h / 3, w - 1, h - 4, ramp, 9);
        else if (has("vert"))
            c.ShadedRect(w / 4, 0, w - 1 - w / 4, h - 4, ramp, 9);
        else if (has("tower"))
            c.ShadedRect(4, 0, w - 5, h - 4, ramp, 11);
        else
            c.ShadedRect(2, h / 2, w - 3, h - 4, ramp, 6 + frame);
    } else if (has("field")) {
        c.ShadedRect(2, 2, w - 3, h - 3, RAMP_BROWN, 7);
        for (int y = 5; y < h - 3; y += 6)
            c.Line(4, y, w - 5, y, Shade(RAMP_GREEN, 5 + frame * 3), 2);
    } else if (has("flag")) {
        // A pole with a knob and a banner in the owner's colour that waves
        // from frame to frame: lit where the cloth turns to the light.
        const int pole = w / 4;
        c.Line(pole, 3, pole, h - 2, Shade(RAMP_BROWN, 5), 2);
        c.FillEllipse(pole, 2, 1, 1, Shade(RAMP_SAND, 13));
        c.FillEllipse(pole, h - 2, 3, 1, Shade(RAMP_GREY, 5));
        const int top = 4, depth = h / 2 - 2;
        for (int x = pole + 2; x < w - 3; ++x) {
            const int along = x - pole - 2;
            const int wave = ((along + frame * 3) / 3) % 4;
            const int lift = wave == 1 || wave == 2 ? 1 : 0;
            const int shade = wave == 0 ? 13 : wave == 1 ? 11 : wave == 2 ? 9 : 11;
            // The fly end is cut in a swallow tail.
            const int tail = along > w - pole - 12 ? (along - (w - pole - 12)) : 0;
            for (int y = top + lift; y < top + lift + depth; ++y) {
                const int mid = top + lift + depth / 2;
                if (std::abs(y - mid) < tail)
                    continue;
                c.Set(x, y, Shade(RAMP_PLAYER, y == top + lift + depth / 2 ? shade - 3 : shade));
            }
        }
        c.Outline(Shade(RAMP_GREY, 2));
    } else if (has("icon")) {
        c.Line(w / 3, 2, w / 3, h - 3, Shade(RAMP_BROWN, 5), 2);
        c.FillRect(w / 3 + 1, 3, w - 4, h / 2, Shade(RAMP_PLAYER, 12 - frame % 3));
    } else if (has("res")) {
        const int ramp = has("gold")    ? RAMP_SAND
                         : has("stone") ? RAMP_GREY
                         : has("wood")  ? RAMP_BROWN
                         : has("fish")  ? RAMP_BLUE
                                        : RAMP_RED;
        c.ShadedEllipse(w / 2, h / 2, w / 3, h / 3, ramp, 11);
    } else if (has("item_bow")) { // a bow bent to the left, and its string
        for (int k = -h / 3; k <= h / 3; ++k)
            c.Set(w / 2 + 2 - (h * h / 9 - k * k) / 12, h / 2 + k, Shade(RAMP_BROWN, 9));
        c.Line(w / 2 + 2, h / 2 - h / 3, w / 2 + 2, h / 2 + h / 3, Shade(RAMP_GREY, 13), 1);
    } else if (has("item_shield")) { // a round shield with its boss
        c.ShadedEllipse(w / 2, h / 2, w / 3, h / 3, RAMP_GREY, 10);
        c.ShadedEllipse(w / 2, h / 2, w / 10, h / 10, RAMP_SAND, 13);
    } else if (has("item_sword")) { // a sword, point up
        c.Line(w / 2, h / 6, w / 2, h * 2 / 3, Shade(RAMP_GREY, 14), 2);
        c.Line(w / 2 - w / 6, h * 2 / 3, w / 2 + w / 6, h * 2 / 3, Shade(RAMP_SAND, 11), 2);
        c.Line(w / 2, h * 2 / 3, w / 2, h * 5 / 6, Shade(RAMP_BROWN, 8), 2);
    } else if (has("item_potion")) { // a round flask of red drink (green: the one that teaches)
        const int ramp = has("potion3") ? RAMP_GREEN : RAMP_RED;
        c.ShadedEllipse(w / 2, h * 3 / 5, w / 4, h / 4, ramp, 11);
        c.ShadedRect(w / 2 - 2, h / 5, w / 2 + 2, h * 2 / 5, RAMP_GREY, 12);
    } else if (has("item")) {
        const int ramp = has("book") ? RAMP_BLUE : has("milk") ? RAMP_GREY : RAMP_SKIN;
        c.ShadedRect(w / 4, h / 4, w - 1 - w / 4, h - 1 - h / 4, ramp, 11);
        if (has("book")) // the spine
            c.ShadedRect(w / 4, h / 4, w / 4 + 3, h - 1 - h / 4, RAMP_BLUE, 6);
    } else if (has("rain")) {
        for (int i = 0; i < 12; ++i) {
            const int x = (i * 13 + frame * 3) % w, y = (i * 29 + frame * 7) % h;
            c.Line(x, y, x - 1, y + 4, Shade(RAMP_BLUE, 13), 1);
        }
    } else if (has("trail") || has("fire") || has("spell")) {
        c.ShadedEllipse(w / 2, h / 2, std::max(2, w / 3 - frame), std::max(2, h / 3 - frame),
                        has("fire") ? RAMP_RED : RAMP_BLUE, 12);
    } else if (has("cb_metal")) {
        c.ShadedEllipse(w / 2, h / 2, w / 3, h / 4, has("shadow") ? RAMP_GREY : RAMP_GREY,
                        has("shadow") ? 2 : 12);
    } else if (has("fish")) {
        c.ShadedEllipse(w / 2, h / 2, w / 4, h / 8, RAMP_BLUE, 10 + frame % 2);
    } else if (has("arrow")) {
        c.Line(1, h - 2, w - 2, 1, Shade(RAMP_RED, 10), 2);
    } else { // placeholders such as "anim_none"
        c.Set(w / 2, h / 2, Shade(RAMP_GREY, 8));
    }
    c.Outline(kOutline);
    return c;
}

} // namespace

CCanvas PaintNamedIcon(const std::string& name) {
    CCanvas icon(32, 32);
    icon.FillRect(0, 0, 31, 31, Shade(RAMP_GREY, 4));
    icon.FillRect(1, 1, 30, 30, Shade(RAMP_GREY, 7));
    if (name.find("hand") != std::string::npos) { // a fist
        icon.ShadedEllipse(16, 17, 8, 7, RAMP_SKIN, 10);
        for (int x = 11; x <= 20; x += 3)
            icon.Line(x, 11, x, 15, Shade(RAMP_SKIN, 6), 1);
    } else if (name.find("bow") != std::string::npos) { // a bow and its string
        for (int i = 0; i < 20; ++i)
            icon.Set(10 + (i - 10) * (i - 10) / 10, 6 + i, Shade(RAMP_BROWN, 8));
        icon.Line(10, 6, 10, 25, Shade(RAMP_GREY, 12), 1);
    } else if (name.find("population") != std::string::npos) { // a small figure
        icon.ShadedEllipse(16, 9, 5, 5, RAMP_SKIN, 10);
        icon.ShadedRect(10, 15, 22, 27, RAMP_BLUE, 9);
    } else {
        const int ramp = name.find("gold") != std::string::npos    ? RAMP_SAND
                         : name.find("stone") != std::string::npos ? RAMP_GREY
                         : name.find("wood") != std::string::npos  ? RAMP_BROWN
                         : name.find("milk") != std::string::npos  ? RAMP_BLUE
                         : name.find("meat") != std::string::npos  ? RAMP_RED
                                                                   : RAMP_GREEN;
        icon.ShadedEllipse(16, 16, 10, 8, ramp, 11);
    }
    icon.Outline(kOutline);
    return icon;
}

std::vector<TContentPicture> MakeNamedPictures() {
    std::vector<TContentPicture> pictures;
    // A picture of something that stands at a point (a flag, a trail, a
    // spark) has its hot spot in its middle; one of something that takes
    // cells, at the top-left corner of its object box (the box covers the
    // cells, a taller picture rises over the cells behind them).
    auto still = [&](const std::string& name, int w, int h, int rows, bool onCells = false) {
        TContentPicture p;
        p.key = "image";
        p.name = name;
        p.file = "misc\\" + name;
        p.sheet.columns = 1;
        p.sheet.rows = rows;
        p.sheet.frameWidth = w;
        p.sheet.frameHeight = h;
        for (int f = 0; f < rows; ++f)
            p.sheet.frames.push_back(PaintNamedFrame(name, w, h, f));
        p.objW = std::max(32, w / 32 * 32);
        p.objH = std::max(32, h / 32 * 32);
        p.objX = w >= 32 ? (w - p.objW) / 2 : 0;
        p.objY = h >= 32 ? (h - p.objH) / 2 : 0;
        p.hotX = w / 2;
        p.hotY = h / 2;
        if (onCells) {
            p.objY = h - p.objH;
            p.hotX = p.objX;
            p.hotY = p.objY;
        }
        pictures.push_back(std::move(p));
    };
    // A strip of frames side by side (columns) rather than stacked.
    auto strip = [&](const std::string& name, int w, int h, int columns, bool onCells = false) {
        still(name, w, h, columns, onCells);
        TContentPicture& p = pictures.back();
        p.sheet.columns = columns;
        p.sheet.rows = 1;
    };
    // A bridge is three cells across: walkers cross on its middle row (or
    // column) between the two closed edges.
    for (const char* n : {"bridge_horz", "bridge_horz1", "bridge_horz_build", "bridge_horz_demol"})
        still(n, 64, 96, 1, true);
    for (const char* n : {"bridge_vert", "bridge_vert_build", "bridge_vert_demol"})
        still(n, 96, 64, 1, true);
    for (int s = 1; s <= 4; ++s) {
        still("build" + std::to_string(s) + "x" + std::to_string(s), 32 * s, 32 * s, 3, true);
        still("debris" + std::to_string(s) + "x" + std::to_string(s), 32 * s, 32 * s, 1, true);
    }
    for (const char* n : {"walls_stone_horz", "walls_stone_vert", "walls_stone_tower", "walls_wood_horz",
                          "walls_wood_vert", "walls_wood_tower"})
        still(n, 32, 48, 1, true);
    for (const char* n : {"walls_stone_build", "walls_wood_build", "dummy1_build"})
        still(n, 32, 48, 3, true);
    // Damaged pieces: four frames from nearly whole to nearly gone.
    for (const char* n : {"walls_stone_horz_dest", "walls_stone_vert_dest", "walls_stone_tower_dest",
                          "walls_wood_horz_dest", "walls_wood_vert_dest", "walls_wood_tower_dest"})
        strip(n, 32, 48, 4, true);
    for (const char* n : {"walls_stone_debris", "walls_wood_debris"})
        still(n, 32, 32, 1, true);
    // Gates: seven cells across and three deep, or turned. The finished
    // picture holds the wing positions 0-6, the broken gate 7 and the
    // standing gate 8.
    for (const char* material : {"gw", "gs"}) {
        for (int o = 0; o < 4; ++o) {
            const int w = o > 1 ? 96 : 224;
            const int h = o > 1 ? 224 : 96;
            const std::string base = std::string(material) + std::to_string(o);
            strip(base + "_anim", w, h, 9, true);
            still(base + "_build", w, h, 1, true);
            still(base + "_demol", w, h, 1, true);
        }
    }
    still("dummy1_demol", 32, 48, 1, true);
    still("field_grow", 64, 64, 4, true);
    for (const char* n : {"gath_flag", "wp_flag", "flag_capture"})
        still(n, 32, 32, 4);
    for (const char* n : {"levelicon", "powericon", "resicon"})
        still(n, 16, 16, 1);
    for (const char* n : {"resgold", "resstone", "resfood", "reswood", "resfish"})
        still(n, 16, 16, 1);
    // The items on the ground, each of its kind: the item shop's bow,
    // shield, sword and three potions, the spell book, meat and milk.
    for (const char* n : {"item_potion1", "item_potion2", "item_potion3", "item_book1", "item_bow1",
                          "item_shield1", "item_sword1", "item_meat", "item_milk"})
        still(n, 32, 32, 1, true);
    // The rain's drops, read pixel by pixel in 4 x 4 blocks: "raindrops"
    // holds a falling drop for each of the five wind directions side by side
    // (hard to the left ... hard to the right), "rainfalls" the three moves
    // of a drop hitting the ground (left column) or water (right column).
    for (const char* n : {"raindrops", "rainfalls"}) {
        const bool drops = n[4] == 'd';
        still(n, drops ? 20 : 8, drops ? 4 : 12, 1);
        TContentPicture& p = pictures.back();
        p.rle = false;
        p.deep = true;
        p.sheet.frames[0] = PaintRainDrops(drops);
    }
    for (const char* n : {"trail", "rocket_trail", "cb_fire", "summon_spell"})
        still(n, 32, 32, 4);
    for (const char* n : {"cb_metal", "cb_metal_shadow", "anim_none"})
        still(n, 32, 32, 1);
    still("arrow_rocket", 16, 16, 1);
    still("fish_1", 32, 32, 2, true);
    // The shoals of the fishing grounds (2 x 2 cells).
    for (int s = 2; s <= 5; ++s)
        still("fish_" + std::to_string(s), 64, 64, 4, true);
    // Named variants of unit sheets: extra actions of a few classes.
    auto unit = [&](const std::string& name, int classId, int race, int action) {
        const TContentClass* cls = FindContentClass(classId);
        if (!cls)
            return;
        TContentPicture p;
        p.key = "image";
        p.name = name;
        p.file = std::string(cls->kind == KIND_ANIMAL ? "animals" : "units") + "\\" + name;
        p.sheet = UnitSheet(*cls, race, action, 3);
        p.objW = p.objH = 32;
        p.objX = (cls->size - 32) / 2;
        p.objY = cls->size - 34;
        p.hotX = p.objX;
        p.hotY = p.objY;
        p.animTime = 600;
        pictures.push_back(std::move(p));
    };
    unit("a_ninja_jump", 13, 2, ACTION_WALK);
    unit("a_peon_attack3", 1, 2, ACTION_ATTACK);
    unit("cow_idle", 110, -1, ACTION_WALK);
    unit("cow_eat", 110, -1, ACTION_WORK);
    unit("cow_down", 110, -1, ACTION_DIE);
    // Births: summoned creatures appear, raised skeletons climb out.
    unit("spawn", 16, -1, ACTION_DIE);
    unit("skeleton_rise", 36, -1, ACTION_DIE);
    return pictures;
}
