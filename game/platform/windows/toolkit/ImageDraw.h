// Drawing parts of engine images with a colour key of the caller's choice,
// stretched or at their own size: what the framed screens need beyond an
// image's own draw operation.
#pragma once

#include "compat/WinTypes.h"
#include "engine/graphics/DC.h"

class CImage;

// The colour key that stands for "no key".
constexpr DWORD DRAW_NO_KEY = 0xFFFFFFFF;

// Draws the source rectangle of the image (inclusive, in the image's pixels)
// scaled to the destination rectangle (inclusive, in the context's
// coordinates), nearest pixel, leaving out source pixels equal to `key`.
// Empty rectangles draw nothing. An image without a bitmap of its own is drawn
// pixel by pixel through its own draw operation (with its own key).
void StretchDrawImage(CDC* dc, CImage* image, const TRect& dest, const TRect& source, DWORD key);
