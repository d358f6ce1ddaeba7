// Level arithmetic of the game's sound device. A level is an attenuation in
// hundredths of a decibel, from -10000 (silent) to 0 (full); a balance runs
// from -10000 (right side silent) through 0 to 10000 (left side silent) and
// attenuates the far side by its amount. The mixer turns levels into linear
// gains of 4096 for unity, the scale of the engine's volume tables.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>

constexpr LONG SOUNDLEVEL_SILENT = -10000;
constexpr LONG SOUNDLEVEL_FULL = 0;
constexpr LONG SOUNDBALANCE_LEFT = -10000; // right side silent
constexpr LONG SOUNDBALANCE_RIGHT = 10000; // left side silent

struct TSideLevels {
    LONG lLeft;
    LONG lRight;
};

// A position or direction, in distance units of the 3D sound (x to the right,
// y up, z to the front of the listener).
struct TSoundVector {
    float x;
    float y;
    float z;
};

// The levels of the two sides for a volume and a balance, each within
// -10000..0.
TSideLevels BalanceLevels(LONG lVolume, LONG lBalance);

// The linear gain of a level, 4096 for 0 and 0 for -10000.
std::int32_t LevelToGain(LONG lLevel);

// A device volume 0..65535 as a level: 0 is silent, any other v is
// 2000 x log10(v / 65535) truncated toward zero.
LONG VolumeToLevel(WORD wVolume);
// A level back as a device volume: 65535 x 10^(level / 2000), truncated.
WORD LevelToVolume(LONG lLevel);

// Distance defaults of a 3D sound.
constexpr float SOUND3D_DEFAULT_MIN_DISTANCE = 1.0f;
constexpr float SOUND3D_DEFAULT_MAX_DISTANCE = 1000000000.0f;

// The levels that the place of a sound relative to the listener adds: within
// the minimum distance nothing, farther out 2000 x log10(min / distance) on
// both sides, held from the maximum distance on; and on the side away from
// the sound, 1000 x log10(1 - |x| / distance) (the far side falls silent for a
// sound straight to one side). Each side within -10000..0.
TSideLevels Spatial3DLevels(const TSoundVector& position, float fMinDistance, float fMaxDistance);
