// Rectangle operations and rectangle lists of the window system.
//
// Every rectangle is four i16 with inclusive edges (TRect); a rectangle whose
// left lies right of its right edge, or whose top lies below its bottom, is
// empty, and the canonical empty rectangle is (1, 1, 0, 0). A rectangle list is
// an array of rectangles with a count and a capacity; the lists built here never
// overlap. Clipping, repaint bookkeeping, visible parts of windows and the
// terminal's clip region all use these routines.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "engine/graphics/DC.h"

#include <cstdint>

constexpr TRect EMPTY_RECT = {1, 1, 0, 0};

// Capacity of the working lists of visible parts and clip regions.
constexpr int RECT_LIST_CAPACITY = 128;

inline bool IsRectEmpty(const TRect& r) {
    return r.left > r.right || r.top > r.bottom;
}
inline bool IsSameRect(const TRect& a, const TRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Pixels covered; 0 for an empty rectangle.
std::int64_t RectArea(const TRect& r);
// Edges included.
bool PtInRect(const TRect& r, int x, int y);
// True when the two share at least one pixel.
bool RectsOverlap(const TRect& a, const TRect& b);
// The common part; the canonical empty rectangle when there is none. Returns
// whether the result is non-empty.
bool IntersectRect(TRect* out, const TRect& a, const TRect& b);
// Smallest rectangle holding both; an empty one is ignored.
TRect BoundingRect(const TRect& a, const TRect& b);
// Adds (dx, dy) to all four edges.
void OffsetRect(TRect* r, int dx, int dy);

// The four pieces of `a` outside `b`, each possibly empty (canonical empty):
// above, below, left, right. Together they cover exactly a less b.
void SubtractRect(const TRect& a, const TRect& b, TRect pieces[4]);

// Moves `rect` so that its centre is the centre of `bounds`.
void CenterRect(TRect* rect, const TRect& bounds);
// Moves `rect` so that its centre lies on the point.
void CenterRectOnPoint(TRect* rect, int x, int y);
// Clamps the point into the rectangle; 1 when it was inside already.
int ClampPointToRect(TPoint* point, const TRect& rect);
// True when `inner` lies wholly inside `outer`.
bool RectInRect(const TRect& inner, const TRect& outer);
// Shifts `rect`, keeping its size, so that each edge lies inside `bounds`,
// left before right and top before bottom; 1 when no move was needed.
int MoveRectInside(TRect* rect, const TRect& bounds);

// Cuts every entry to `clip`, dropping the empty ones and closing up in order;
// returns the new count (a count below 1 gives 0).
int CutRectList(TRect* rects, int count, const TRect& clip);

// Subtracts each of `subtract` (taken from the last to the first) from the
// list: entries that meet a rectangle are replaced by their non-empty pieces.
// ERR_BUFFERTOOSMALL when the pieces would not fit the capacity; the list is
// then left as it was.
TError SubtractRectList(TRect* rects, int* count, int capacity, const TRect* subtract, int subtractCount);

// Adds each rectangle of `add` less what the list already covers, so that the
// list never overlaps. ERR_BUFFERTOOSMALL when the capacity is reached; the
// rectangles added before that stay, the one that did not fit is left out whole.
TError AddRectList(TRect* rects, int* count, int capacity, const TRect* add, int addCount);

// Normalises rectangles (which may overlap) into horizontal bands: a minimal
// list of non-overlapping rectangles covering the same pixels, ordered by band
// and then by left; vertically touching bands with the same span are joined.
// Writes at most `capacity` rectangles to `out` and their number to
// `outCount`; ERR_BUFFERTOOSMALL (and outCount 0) when they do not fit.
// `out` may not be `in`.
TError NormalizeRectList(const TRect* in, int count, TRect* out, int capacity, int* outCount);

// Appends to `out` (holding `outCount` of `capacity`) the parts of `in` that
// lie inside `clip`; returns the new count. Parts beyond the capacity are
// left out.
int ClipRectList(const TRect* in, int count, const TRect& clip, TRect* out, int outCount, int capacity);
