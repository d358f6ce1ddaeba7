// Process-wide settings of the graphics library that the host program sets
// before images load and before the graphics tables are built: the pixel kind
// of the display into which images are converted, whether 16-bit tables are
// made for 5-6-5, the preference for run-length image files, the flags word
// that picks the alternative blitter tables, and the general limit of the image
// cache.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

// Bit of the flags word that selects the alternative shadow and translucent
// run-length tables.
constexpr DWORD GRAPHICS_FLAG_ALT_RLE_TABLES = 0x800000;

// The general limit of the image cache: 32 MiB.
constexpr DWORD kImageCacheGeneralLimit = 32u * 1024u * 1024u;

struct TGraphicsSettings {
    int screenKind = 6;     // pixel kind of the display (3 or 6 for 16-bit screens)
    bool use565 = true;     // 16-bit colour tables are made in 5-6-5
    bool preferRle = false; // try ".rle" before ".bmp" when an image kind is unknown
    DWORD flags = 0;        // GRAPHICS_FLAG_...
    DWORD cacheLimit = kImageCacheGeneralLimit;
};

// The one settings record of the process.
QUOR_API TGraphicsSettings& GetGraphicsSettings();
// Puts every setting back to its default.
QUOR_API void ResetGraphicsSettings();
// The screen kind; the 5-6-5 flag follows it (kind 3 is 5-5-5, others 5-6-5).
QUOR_API void SetScreenKind(int kind);
QUOR_API int GetScreenKind();
