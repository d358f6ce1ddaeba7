// The contact sheet: one picture showing a frame of every unit and building
// of every civilisation, in that civilisation's player colour, so that a
// person can look over the content at a glance.
#pragma once

#include "tools/content/Canvas.h"

#include <cstdint>
#include <vector>

// Cells of 104 x 124 pixels, 16 to a row; each civilisation starts a new row.
CCanvas BuildContactSheet();
// The sheet as an 8-bit .bmp.
std::vector<std::uint8_t> ContactSheetBmp();
// The ground sheet: the terrain set's plain grounds, its transitions and
// its trees on grass with their shadows, as a 24-bit .bmp.
std::vector<std::uint8_t> GroundSheetBmp();
