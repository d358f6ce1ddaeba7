/*
 * Snaps a dragged area rectangle to the 32-pixel tile grid and keeps the one current receiver of
 * picked areas in a file-wide pointer.
 */
#include "mapeditor/model/AreaPicking.h"

#include <utility>

namespace {

CAreaPickTarget* g_areaPickTarget = nullptr;

// Tile boundaries below and above a pixel; floor division, so that edges
// dragged past the map's top or left edge snap the same way.
int Down(int v) {
    // Plain division would round -5 up to 0; this gives -32, while 40 gives 32 and -32 stays.
    return (v >= 0 ? v / 32 : -((-v + 31) / 32)) * 32;
}

int Up(int v) {
    return Down(v) + 32;
}

} // namespace

TEditRect SnapAreaRect(const TEditRect& rect, int hitCode) {
    TEditRect r = rect;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    const bool left =
        hitCode == AREAHIT_TOP_LEFT || hitCode == AREAHIT_BOTTOM_LEFT || hitCode == AREAHIT_LEFT;
    const bool top = hitCode == AREAHIT_TOP_LEFT || hitCode == AREAHIT_TOP_RIGHT || hitCode == AREAHIT_TOP;
    const bool right =
        hitCode == AREAHIT_TOP_RIGHT || hitCode == AREAHIT_BOTTOM_RIGHT || hitCode == AREAHIT_RIGHT;
    const bool bottom =
        hitCode == AREAHIT_BOTTOM_RIGHT || hitCode == AREAHIT_BOTTOM_LEFT || hitCode == AREAHIT_BOTTOM;
    if (hitCode == AREAHIT_MIDDLE) {
        // One offset moves both sides, so the size holds: left 40 and right 72 become 32 and 64.
        const int dx = r.left - Down(r.left), dy = r.top - Down(r.top);
        return {r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
    }
    if (left)
        r.left = Down(r.left);
    if (top)
        r.top = Down(r.top);
    if (right)
        r.right = Up(r.right);
    if (bottom)
        r.bottom = Up(r.bottom);
    return r;
}

// Only stores the pointer: the former target is neither deleted nor told, and null clears it.
void SetAreaPickTarget(CAreaPickTarget* target) {
    g_areaPickTarget = target;
}

CAreaPickTarget* GetAreaPickTarget() {
    return g_areaPickTarget;
}
