// The screens sheet: every front-end screen and dialog drawn as a player sees
// it, its background with the buttons, frames and captions in place, at the
// screen sizes 800 x 600 and 1024 x 768 (dialogs over the HUD of that size),
// so that a person can judge the look of the whole interface at a glance.
#pragma once

#include "tools/content/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

struct TScreenShot {
    std::string name; // "main_menu_800" ...
    CCanvas picture;
};

// Every screen at both sizes, full size.
std::vector<TScreenShot> BuildScreenShots();
// The sheet: the shots at half size, two to a row (800 left, 1024 right).
CCanvas BuildScreensSheet(const std::vector<TScreenShot>& shots);
