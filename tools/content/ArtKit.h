// The art kit of the interface: a few materials on the master palette and the
// painters every screen, dialog and HUD picture is made of (panels, bevelled
// and nine-slice frames, wells, buttons in their states, check boxes, scroll
// parts, lettering), so that the whole interface has one look. Light always
// falls from the top left: upper and left edges are lit, lower and right ones
// in shadow, and pressed parts are sunk and moved a pixel down and right.
//
// Palette entry 0 is the key colour of the interface pictures (written as
// pure green by KeyedBmp); the painters never draw it except as "transparent".
#pragma once

#include "tools/content/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

enum EMaterial {
    MAT_STONE,     // grey blocks with mortar lines
    MAT_WOOD,      // brown planks with grain
    MAT_PARCHMENT, // pale sand, faintly mottled
    MAT_METAL,     // blue steel with a sheen
    MAT_CLOTH,     // red woven cloth
};

// The four looks of a button, in the order of the state letters "NRSD".
enum EButtonState { BTN_NORMAL, BTN_ROLLOVER, BTN_PRESSED, BTN_DISABLED };

// What a button or slot shows on its face.
enum EGlyph {
    GLYPH_NONE,
    GLYPH_UP,
    GLYPH_DOWN,
    GLYPH_LEFT,
    GLYPH_RIGHT,
    GLYPH_CHECK,
    GLYPH_CROSS,
    GLYPH_PLUS,
    GLYPH_KNOB,
    GLYPH_SHIELD,
    GLYPH_SCROLL,
    GLYPH_EYE,
    GLYPH_CHEST,
    GLYPH_SWORDS,
    GLYPH_DOVE,
    GLYPH_SPEECH,
    GLYPH_CROWN,
    GLYPH_GEAR,
};

// A palette index of a ramp that is never the key colour.
int Ink(int ramp, int shade);
// The colour ramp of a material.
int MaterialRamp(EMaterial material);

// Fills a rectangle with a material's texture; `light` lifts (or lowers) the
// shades; without `seams` wood has no plank ends and stone no mortar (one
// piece, as a button). Coordinates are inclusive.
void FillMaterial(CCanvas& c, int x0, int y0, int x1, int y1, EMaterial material, int light = 0,
                  bool seams = true);
// Edges `width` pixels wide: lit top-left and dark bottom-right when raised,
// the other way round when sunk. Draws on top of what is there.
void Bevel(CCanvas& c, int x0, int y0, int x1, int y1, int width, bool raised, int ramp);
// A raised panel of a material with a bevelled rim and a dark outline.
void Panel(CCanvas& c, int x0, int y0, int x1, int y1, EMaterial material, int bevel = 2, int light = 0);
// A sunken dark slot (icon wells, text fields, map frames).
void Well(CCanvas& c, int x0, int y0, int x1, int y1, int depth = 2);
// A frame `border` pixels wide around a rectangle; the inside is left as it
// is (transparent on a fresh canvas). Metal studs sit on the corners.
void Frame(CCanvas& c, int x0, int y0, int x1, int y1, int border, EMaterial material);
// A frame drawn once small and stretched to any size: corners kept, edges and
// middle repeated. The nine-slice of `source` with corners `border` pixels.
CCanvas NineSlice(const CCanvas& source, int border, int width, int height);
// A small glyph centred at (cx, cy) within a box of `size` pixels.
void Glyph(CCanvas& c, int cx, int cy, int size, EGlyph glyph, int colour);
// The face of a button of a material in one state, with a glyph and a label.
void ButtonFace(CCanvas& c, int x0, int y0, int x1, int y1, EMaterial material, EButtonState state,
                EGlyph glyph = GLYPH_NONE, const std::string& label = std::string());
// A check box face: empty or ticked, lit or not.
void CheckFace(CCanvas& c, int x0, int y0, int x1, int y1, bool checked, bool lit, bool disabled);

// Lettering with the stroke glyphs of the fonts. `scale` is pixels per grid
// unit; returns the width drawn.
int TextWidth(const std::string& text, int scale);
void Text(CCanvas& c, int x, int y, const std::string& text, int scale, int colour, int thickness = 1);
// Centred on (cx, cy), with a dark shadow below right.
void TextCentred(CCanvas& c, int cx, int cy, const std::string& text, int scale, int colour);

// A sheet of button frames: one frame per state letter ("NS", "NRSD"),
// side by side or stacked.
CCanvas StateSheet(int width, int height, const std::string& states, bool stacked, EMaterial material,
                   EGlyph glyph = GLYPH_NONE, const std::string& label = std::string());

// An 8-bit .bmp whose palette entry 0 is pure green (0, 255, 0): the key colour.
std::vector<std::uint8_t> KeyedBmp(const CCanvas& canvas);
