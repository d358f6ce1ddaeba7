// The process-wide tables of the special draw modes: blend maps by level (made
// on first use), the light curve, the luminance map of every 16-bit pixel, the
// colour ramps, the sine table and the key colours of the screen format.
// InitGraphics builds them for the screen kind and 5-6-5 flag of the graphics
// settings; DoneGraphics frees them.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"

#include <cstdint>

constexpr int kBlendLevels = 101; // levels 0..100
constexpr int kBlendMapSize = 32 * 32;
constexpr int kRampCount = 13;
constexpr int kRampSize = 256;
constexpr int kSineCount = 1024;
constexpr int kLightCurveSize = 32 * 32;

// Builds every table (the QuorInitGraphics body). Returns 0.
TError InitGraphics();
// Frees every blend map, the luminance map and the ramps.
void DoneGraphics();

// The map of a level (0..100) for a 5-bit source s and destination d at
// s x 32 + d; made on first use. Null for a level out of range or when no
// memory can be had.
const BYTE* BlendMapA(int level);
const BYTE* BlendMapB(int level);
const BYTE* BlendMapC(int level);

// Ramp n (0..12) of 256 pixels in the screen format; null out of range or
// before InitGraphics.
const WORD* Ramp(int n);
// The luminance of every 16-bit pixel; `*pSize` receives the entry count
// (65536 for 5-6-5, 32768 for 5-5-5). Null before InitGraphics.
const BYTE* GetLuminanceMap(DWORD* pSize);
// Intensity of channel value c (0..31) under light level d (0..31) at d x 32 + c.
const BYTE* GetLightCurve();
// sin(k x 2 pi / 1024) x 65536 for k in 0..1023.
const std::int32_t* GetSineTable();
// Green and magenta in the screen format.
WORD GetKeyGreen();
WORD GetKeyMagenta();

// One pixel through a blend map, channel by channel: the result channel is
// map[source channel x 32 + destination channel]. In 5-6-5 the green field is
// taken on its top five bits.
inline WORD BlendPixel555(DWORD s, DWORD d, const BYTE* map) {
    const DWORD b = map[(s & 31) * 32 + (d & 31)];
    const DWORD g = map[((s >> 5) & 31) * 32 + ((d >> 5) & 31)];
    const DWORD r = map[((s >> 10) & 31) * 32 + ((d >> 10) & 31)];
    return WORD((r & 31) << 10 | (g & 31) << 5 | (b & 31));
}
inline WORD BlendPixel565(DWORD s, DWORD d, const BYTE* map) {
    const DWORD b = map[(s & 31) * 32 + (d & 31)];
    const DWORD g = map[((s >> 6) & 31) * 32 + ((d >> 6) & 31)];
    const DWORD r = map[((s >> 11) & 31) * 32 + ((d >> 11) & 31)];
    return WORD((r & 31) << 11 | (g & 31) << 6 | (b & 31));
}

// A colour given as 0xRRGGBB in the 16-bit format (5-6-5 when `use565`).
WORD RgbTo16(DWORD rgb, bool use565);
