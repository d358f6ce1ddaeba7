// Screen rectangles written in ini files as "x, y, width, height".
#pragma once

#include "engine/core/Errors.h"
#include "engine/graphics/DC.h"

class CHashIni;

// The longest value read; the rest of a longer value is not looked at.
constexpr int kIniRectValueSize = 128;

// Reads the value of `key` in `section` into `rect` (inclusive: right = x +
// width - 1, bottom = y + height - 1). Blanks and tabs before each number are
// skipped, a number may carry a sign, and any text after a number up to the
// next comma is ignored. The error of the ini read comes back unchanged with
// the rectangle untouched; a comma missing before the second, third or fourth
// number gives INVALIDFORMAT with the edges read so far stored. BADPARAMS
// without an ini object or rectangle.
TError ReadIniRect(CHashIni* ini, const char* section, const char* key, TRect* rect);
