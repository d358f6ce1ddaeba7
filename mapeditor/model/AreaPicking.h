// The area rectangle that the area tool lets the designer pick for a rule's
// area page: snapped to whole tiles by the tracker handle that was dragged,
// and handed to whoever asked for it (the rules dialog while one of its
// area pages is picking).
#pragma once

#include "mapeditor/model/EditGeometry.h"

// Tracker hit codes of the handles.
enum : int {
    AREAHIT_TOP_LEFT = 0,
    AREAHIT_TOP_RIGHT = 1,
    AREAHIT_BOTTOM_RIGHT = 2,
    AREAHIT_BOTTOM_LEFT = 3,
    AREAHIT_TOP = 4,
    AREAHIT_RIGHT = 5,
    AREAHIT_BOTTOM = 6,
    AREAHIT_LEFT = 7,
    AREAHIT_MIDDLE = 8,
};

// The rectangle (map pixels, normalised first) snapped for a drag of the
// handle: edges that were dragged go down to the tile boundary at or before
// them (left, top) or up to the boundary after them (right, bottom; an edge
// already on a boundary grows by a tile); a move puts the top-left corner on
// a tile corner and keeps the size. Other hit codes only normalise.
TEditRect SnapAreaRect(const TEditRect& rect, int hitCode);

// Who takes the picked areas: the rules dialog registers itself while one of
// its area pages is picking.
class CAreaPickTarget {
public:
    virtual ~CAreaPickTarget() = default;
    // A new area, in map pixels.
    virtual void OnAreaPicked(const TEditRect& area) = 0;
    // The area tool is no longer current: the picking ends.
    virtual void EndAreaPicking() = 0;
};

// Null when nobody picks.
void SetAreaPickTarget(CAreaPickTarget* target);
CAreaPickTarget* GetAreaPickTarget();
