// Fractal height maps: midpoint displacement over an n x n grid, drawn from a
// seeded generator so that the same seed gives the same heights.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

class CRnd;

// Fills `out` (n x n bytes, row by row) with heights between `minimum` and
// `maximum` (0-255). The roughness is R / D: a displacement over a span of s
// cells has the amplitude R x s / D. Nothing happens for n < 1, a null output
// or D = 0.
QUOR_API void GenerateFractalHeightMap(int n, BYTE* out, CRnd& rnd, int roughnessNum, int roughnessDen,
                                       int minimum, int maximum);
