// Draw states in saved games (save type 6): an object's image, saved by the
// name of its draw definition and made again by opening that definition's
// image through the image cache.
#pragma once

#include "game/objects/core/SaveTypes.h"

// The chunk: the draw definition's name and its zero (a single zero byte for
// an image without one), then the frame column and row (i16 each), the draw
// mode (u8), the mode level and the mode index (i32 each). A name that no
// draw definition bears, or whose image cannot be opened, restores nothing.
const TSaveTypeOps& GetDrawStateSaveOps();
