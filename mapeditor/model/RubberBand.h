// The select tool's rubber band drawn onto the view's back image: the box
// darkened, then its outline and handle outlines, each with a shadow one
// pixel down and right.
#pragma once

#include "mapeditor/model/EditGeometry.h"

#include <vector>

class CEditDrawTarget;

// Tracker styles whose handles are drawn.
constexpr unsigned kTrackerHandleStyles = 0x18;

// `box` in view pixels; `handles` the handle rectangles that the tracker's
// style and handle mask show (drawn only when `style` has kTrackerHandleStyles).
void DrawRubberBand(CEditDrawTarget& target, const TEditRect& box, unsigned style,
                    const std::vector<TEditRect>& handles);
