// Rectangles and points of the map editor's model, in map pixels or tiles.
// A rectangle holds left and top and stops before right and bottom.
#pragma once

struct TEditPoint {
    int x = 0;
    int y = 0;

    bool operator==(const TEditPoint&) const = default;
};

struct TEditRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Both rectangles non-empty and overlapping.
    bool Intersects(const TEditRect& o) const {
        return !IsEmpty() && !o.IsEmpty() && left < o.right && o.left < right && top < o.bottom &&
               o.top < bottom;
    }
    bool Contains(TEditPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const TEditRect&) const = default;
};
