// The pictures of the in-game interface and the front end: every screen and
// dialog background, button sheet, frame, row, check box and icon sheet the
// screens read, painted with the art kit; the HUD of each layout style and
// screen size with DATA\layout.ini; the mouse cursors; and the compositions
// the screens sheet shows.
#pragma once

#include "tools/content/ArtKit.h"
#include "tools/content/ContentTree.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// One picture file: its path, its frame grid and its painter. The file is
// columns x frameWidth wide and rows x frameHeight high.
struct TUiPicture {
    std::string path;
    int frameWidth = 0;
    int frameHeight = 0;
    int columns = 1;
    int rows = 1;
    std::function<CCanvas()> paint;
};

// Every interface picture the generator writes, in a fixed order.
const std::vector<TUiPicture>& InterfacePictures();
// The picture of a path (case-insensitive), painted; a 1 x 1 canvas when the
// path is not one of ours.
CCanvas PaintInterfacePicture(const std::string& path);

// One HUD: layout style (1 bottom bar, 2 left column, 3 right column) at a
// screen width, with the boxes DATA\layout.ini gives (x, y, w, h each).
struct THudBox {
    int x, y, w, h;
};
struct THudLayout {
    int style;
    int width, height;
    std::string section; // "LAYOUT800H" ...
    std::string image;   // below IMAGES\screens\S_View
    THudBox view, minimap, frame;
    THudBox res[4]; // gold, stone, wood, food
    THudBox poplimit, clock, menu, diplomacy, chat;
};
const std::vector<THudLayout>& HudLayouts();
// The full-screen HUD background of a layout.
CCanvas PaintHudBackground(const THudLayout& layout);

// Writers, each called once by the generator.
void WriteInterfacePictures(CContentTree& tree);
void WriteHud(CContentTree& tree);
// Frame f (0-29) of the marker the End key shows at a destination, 32 x 32.
CCanvas PaintEndMarker(int frame);
// The cursor pictures; returns their draw definitions for DATA\images.ini.
std::string WriteCursors(CContentTree& tree);
