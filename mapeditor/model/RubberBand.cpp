/*
 * Darkens the part of the box that lies on the target, then outlines the box and, for handle
 * styles, the handles.
 */
#include "mapeditor/model/RubberBand.h"

#include "mapeditor/model/DrawTarget.h"

#include <algorithm>

void DrawRubberBand(CEditDrawTarget& target, const TEditRect& box, unsigned style,
                    const std::vector<TEditRect>& handles) {
    TEditRect dark = box;
    dark.left = std::max(dark.left, 0);
    dark.top = std::max(dark.top, 0);
    dark.right = std::min(dark.right, target.Width());
    dark.bottom = std::min(dark.bottom, target.Height());
    if (!dark.IsEmpty())
        target.FillTransl50(dark.left, dark.top, dark.Width(), dark.Height());
    // The outline lies one pixel outside the box: edges 10 to 20 give 9 to 21.
    std::vector<TEditRect> outlines{{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}};
    if (style & kTrackerHandleStyles)
        outlines.insert(outlines.end(), handles.begin(), handles.end());
    // Shadows go first, so none covers another outline's white line.
    for (const TEditRect& r : outlines)
        target.DrawRect(r.left + 1, r.top + 1, r.Width(), r.Height(), 0);
    for (const TEditRect& r : outlines)
        target.DrawRect(r.left, r.top, r.Width(), r.Height(), 0xFFFFFFFFu);
}
