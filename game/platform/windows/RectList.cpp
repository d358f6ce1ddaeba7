/*
 * Does arithmetic on rectangles with 16-bit edges, whose right column and bottom row belong to
 * them, and on lists of them in arrays the caller owns. Cutting and clipping a list rest on
 * IntersectRect, adding and subtracting lists on SubtractRect. NormalizeRectList stands apart: it
 * sweeps downwards and turns overlapping input into disjoint bands. When a capacity runs out the
 * list functions return an error, except ClipRectList, which just stops.
 */
#include "game/platform/windows/RectList.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// A rectangle from int edges; the canonical empty one when it is empty (so
// that edges beyond the 16-bit range, which only empty pieces can have, never
// wrap).
TRect MakeRect(int left, int top, int right, int bottom) {
    if (left > right || top > bottom)
        return EMPTY_RECT;
    return {std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)};
}

} // namespace

std::int64_t RectArea(const TRect& r) {
    if (IsRectEmpty(r))
        return 0;
    // A side can reach 65536 (32767 + 32768 + 1), and the product of two such sides needs more
    // than 32 bits.
    return std::int64_t(int(r.right) - r.left + 1) * std::int64_t(int(r.bottom) - r.top + 1);
}

bool PtInRect(const TRect& r, int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

bool RectsOverlap(const TRect& a, const TRect& b) {
    return !IsRectEmpty(a) && !IsRectEmpty(b) && a.left <= b.right && b.left <= a.right &&
           a.top <= b.bottom && b.top <= a.bottom;
}

bool IntersectRect(TRect* out, const TRect& a, const TRect& b) {
    *out = MakeRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom));
    return !IsRectEmpty(*out);
}

TRect BoundingRect(const TRect& a, const TRect& b) {
    if (IsRectEmpty(a))
        return b;
    if (IsRectEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

void OffsetRect(TRect* r, int dx, int dy) {
    r->left = std::int16_t(r->left + dx);
    r->right = std::int16_t(r->right + dx);
    r->top = std::int16_t(r->top + dy);
    r->bottom = std::int16_t(r->bottom + dy);
}

// The pieces do not overlap: above and below b over the full width of a, then left and right of b
// in the rows both share. With a at 0 to 9 each way and b at columns 3 to 5, rows 4 to 6, their
// areas are 40 + 30 + 9 + 12 = 91, that is 100 - 9. A side with nothing left gives an empty piece,
// which callers filter out.
void SubtractRect(const TRect& a, const TRect& b, TRect pieces[4]) {
    const int rowsTop = std::max<int>(a.top, b.top);
    const int rowsBottom = std::min<int>(a.bottom, b.bottom);
    pieces[0] = MakeRect(a.left, a.top, a.right, std::min<int>(a.bottom, b.top - 1));
    pieces[1] = MakeRect(a.left, std::max<int>(a.top, b.bottom + 1), a.right, a.bottom);
    pieces[2] = MakeRect(a.left, rowsTop, std::min<int>(a.right, b.left - 1), rowsBottom);
    pieces[3] = MakeRect(std::max<int>(a.left, b.right + 1), rowsTop, a.right, rowsBottom);
}

void CenterRect(TRect* rect, const TRect& bounds) {
    TPoint centre;
    GetRectCenter(&centre, &bounds);
    CenterRectOnPoint(rect, centre.x, centre.y);
}

void CenterRectOnPoint(TRect* rect, int x, int y) {
    TPoint centre;
    GetRectCenter(&centre, rect);
    OffsetRect(rect, x - centre.x, y - centre.y);
}

int ClampPointToRect(TPoint* point, const TRect& rect) {
    const bool inside = PtInRect(rect, point->x, point->y);
    point->x = std::int16_t(std::max<int>(rect.left, std::min<int>(point->x, rect.right)));
    point->y = std::int16_t(std::max<int>(rect.top, std::min<int>(point->y, rect.bottom)));
    return inside ? 1 : 0;
}

bool RectInRect(const TRect& inner, const TRect& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// The right and bottom edges are treated last and win when the rectangle is larger than the
// bounds: columns -5 to 14 in 0 to 9 first get dx 5, then -5, and end at -10 to 9. Returns 1 when
// nothing had to move.
int MoveRectInside(TRect* rect, const TRect& bounds) {
    int dx = 0;
    int dy = 0;
    if (rect->left < bounds.left)
        dx = bounds.left - rect->left;
    if (rect->right + dx > bounds.right)
        dx = bounds.right - rect->right;
    if (rect->top < bounds.top)
        dy = bounds.top - rect->top;
    if (rect->bottom + dy > bounds.bottom)
        dy = bounds.bottom - rect->bottom;
    if (dx == 0 && dy == 0)
        return 1;
    OffsetRect(rect, dx, dy);
    return 0;
}

// Works in place: kept does not pass i, so no entry is overwritten before it is read.
int CutRectList(TRect* rects, int count, const TRect& clip) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        TRect cut;
        if (IntersectRect(&cut, rects[i], clip))
            rects[kept++] = cut;
    }
    return kept;
}

// Each pass takes one subtract entry out of what the passes before it left. As they change rects
// directly, a failure copies the original list back, and the caller finds it unchanged.
TError SubtractRectList(TRect* rects, int* count, int capacity, const TRect* subtract, int subtractCount) {
    const std::vector<TRect> original(rects, rects + std::max(*count, 0));
    std::vector<TRect> unread;
    int n = std::max(*count, 0);
    for (int s = subtractCount - 1; s >= 0; --s) {
        const TRect& b = subtract[s];
        if (IsRectEmpty(b))
            continue;
        unread.assign(rects, rects + n);
        int written = 0;
        for (int i = 0; i < n; ++i) {
            // Room is demanded for the unread entries even if they would vanish: with two entries
            // and a capacity of 4, splitting the first into four pieces asks for 4 + 1 and fails.
            const int stillUnread = n - i - 1;
            const TRect& e = unread[std::size_t(i)];
            TRect pieces[4];
            int pieceCount = 0;
            if (!RectsOverlap(e, b)) {
                pieces[pieceCount++] = e;
            } else {
                TRect cut[4];
                SubtractRect(e, b, cut);
                for (const TRect& piece : cut)
                    if (!IsRectEmpty(piece))
                        pieces[pieceCount++] = piece;
            }
            // The pieces may not run into the entries still to be read.
            if (written + pieceCount + stillUnread > capacity) {
                std::copy(original.begin(), original.end(), rects);
                *count = int(original.size());
                return ERR_BUFFERTOOSMALL;
            }
            for (int p = 0; p < pieceCount; ++p)
                rects[written++] = pieces[p];
        }
        n = written;
    }
    *count = n;
    return nullptr;
}

// Appends just the parts of each new rectangle that the list does not cover yet: with columns 0 to
// 9 listed, adding 5 to 14 in the same rows appends 10 to 14. As n grows, later rectangles are
// also cut against earlier ones. On failure the earlier additions stay, and nothing of the one
// that did not fit is added.
TError AddRectList(TRect* rects, int* count, int capacity, const TRect* add, int addCount) {
    int n = std::max(*count, 0);
    std::vector<TRect> fresh;
    std::vector<TRect> next;
    for (int a = 0; a < addCount; ++a) {
        if (IsRectEmpty(add[a]))
            continue;
        fresh.assign(1, add[a]);
        for (int i = 0; i < n && !fresh.empty(); ++i) {
            next.clear();
            for (const TRect& f : fresh) {
                if (!RectsOverlap(f, rects[i])) {
                    next.push_back(f);
                    continue;
                }
                TRect cut[4];
                SubtractRect(f, rects[i], cut);
                for (const TRect& piece : cut)
                    if (!IsRectEmpty(piece))
                        next.push_back(piece);
            }
            fresh.swap(next);
        }
        if (n + int(fresh.size()) > capacity) {
            *count = n;
            return ERR_BUFFERTOOSMALL;
        }
        for (const TRect& f : fresh)
            rects[n++] = f;
    }
    *count = n;
    return nullptr;
}

// Pending holds the entries not reached yet, active those crossing row y, and each round handles
// one band of rows. Columns 0 to 9 in rows 0 to 9 with columns 5 to 14 in rows 5 to 14 give 0 to 9
// in rows 0 to 4, 0 to 14 in rows 5 to 9 and 5 to 14 in rows 10 to 14.
TError NormalizeRectList(const TRect* in, int count, TRect* out, int capacity, int* outCount) {
    *outCount = 0;
    std::vector<TRect> pending;
    for (int i = 0; i < count; ++i)
        if (!IsRectEmpty(in[i]))
            pending.push_back(in[i]);
    std::sort(pending.begin(), pending.end(), [](const TRect& a, const TRect& b) {
        if (a.top != b.top)
            return a.top < b.top;
        return a.left < b.left;
    });

    struct TSpan {
        int left;
        int right;
    };
    std::vector<TRect> active;
    std::vector<TSpan> spans;
    std::vector<int> previousBand; // output entries that end on the row above
    std::vector<int> currentBand;
    int previousBandBottom = INT_MIN;
    int written = 0;
    std::size_t next = 0;
    int y = 0;
    while (next < pending.size() || !active.empty()) {
        // With nothing active, jump over the gap to the next entry, which then becomes active and
        // gives the band a real bottom.
        if (active.empty())
            y = pending[next].top;
        while (next < pending.size() && pending[next].top <= y)
            active.push_back(pending[next++]);

        // The band runs to the first row where the set of active entries changes.
        int bandBottom = INT_MAX;
        for (const TRect& r : active)
            bandBottom = std::min<int>(bandBottom, r.bottom);
        if (next < pending.size())
            bandBottom = std::min<int>(bandBottom, pending[next].top - 1);

        std::sort(active.begin(), active.end(),
                  [](const TRect& a, const TRect& b) { return a.left < b.left; });
        spans.clear();
        for (const TRect& r : active) {
            // The + 1 joins spans that merely touch, such as 0 to 4 and 5 to 9. This relies on the
            // order by left edge.
            if (!spans.empty() && r.left <= spans.back().right + 1)
                spans.back().right = std::max<int>(spans.back().right, r.right);
            else
                spans.push_back({r.left, r.right});
        }

        currentBand.clear();
        const bool touchesAbove = previousBandBottom == y - 1;
        for (const TSpan& span : spans) {
            int joined = -1;
            if (touchesAbove) {
                for (int index : previousBand) {
                    if (out[index].left == span.left && out[index].right == span.right) {
                        joined = index;
                        break;
                    }
                }
            }
            if (joined >= 0) {
                // The same columns directly above: lengthen that entry instead of writing a new
                // one. Its index joins the current band so that the next band can lengthen it
                // again.
                out[joined].bottom = std::int16_t(bandBottom);
                currentBand.push_back(joined);
                continue;
            }
            if (written >= capacity) {
                *outCount = 0;
                return ERR_BUFFERTOOSMALL;
            }
            out[written] = {std::int16_t(span.left), std::int16_t(y), std::int16_t(span.right),
                            std::int16_t(bandBottom)};
            currentBand.push_back(written++);
        }
        previousBand.swap(currentBand);
        previousBandBottom = bandBottom;

        y = bandBottom + 1;
        // Drop the finished entries before the next round; one left behind would put the band's
        // bottom above y.
        active.erase(
            std::remove_if(active.begin(), active.end(), [y](const TRect& r) { return r.bottom < y; }),
            active.end());
    }
    *outCount = written;
    return nullptr;
}

// Appends behind the outCount entries already in out and returns the new count. A full array ends
// the loop without an error, so a result equal to capacity may be incomplete.
int ClipRectList(const TRect* in, int count, const TRect& clip, TRect* out, int outCount, int capacity) {
    for (int i = 0; i < count && outCount < capacity; ++i) {
        TRect cut;
        if (IntersectRect(&cut, in[i], clip))
            out[outCount++] = cut;
    }
    return outCount;
}
